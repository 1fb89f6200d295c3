#include "modules/redozevi/redozevi_code_hold.h"

#include "core/os/os.h"

#include <mutex>
#include <vector>

namespace {

struct OpenLibrary {
	void *handle = nullptr;
	// Opens by REDozevi not yet given back, holds on the code, and closes
	// the loader asked for while it was held.
	int opens = 0;
	int holds = 0;
	int deferred_closes = 0;
};

std::mutex open_libraries_lock;
// Never freed: registries that live for the process (the video decoders')
// give their holds back while statics are destroyed, in any order.
std::vector<OpenLibrary> *open_libraries = nullptr;

OpenLibrary *find_open_library(void *p_handle) {
	if (!open_libraries) {
		return nullptr;
	}
	for (OpenLibrary &library : *open_libraries) {
		if (library.handle == p_handle) {
			return &library;
		}
	}
	return nullptr;
}

void forget_if_unused(void *p_handle) {
	for (size_t i = 0; i < open_libraries->size(); i++) {
		const OpenLibrary &library = (*open_libraries)[i];
		if (library.handle == p_handle && library.opens == 0 && library.holds == 0) {
			open_libraries->erase(open_libraries->begin() + i);
			return;
		}
	}
}

// Outside the lock: closing runs the library's own destructors.
void close_library(void *p_handle, int p_times) {
	OS *os = OS::get_singleton();
	if (!os) {
		// The process is ending: the code stays mapped to the end.
		return;
	}
	for (int i = 0; i < p_times; i++) {
		os->close_dynamic_library(p_handle);
	}
}

} // namespace

void REDozeviCodeHold::library_opened(void *p_handle) {
	if (!p_handle) {
		return;
	}
	std::lock_guard<std::mutex> lock(open_libraries_lock);
	if (!open_libraries) {
		open_libraries = new std::vector<OpenLibrary>();
	}
	OpenLibrary *library = find_open_library(p_handle);
	if (!library) {
		OpenLibrary opened;
		opened.handle = p_handle;
		open_libraries->push_back(opened);
		library = &open_libraries->back();
	}
	library->opens++;
}

void REDozeviCodeHold::library_released(void *p_handle) {
	if (!p_handle) {
		return;
	}
	{
		std::lock_guard<std::mutex> lock(open_libraries_lock);
		OpenLibrary *library = find_open_library(p_handle);
		if (library && library->opens > 0) {
			library->opens--;
			if (library->holds > 0) {
				library->deferred_closes++;
				return;
			}
			forget_if_unused(p_handle);
		}
	}
	close_library(p_handle, 1);
}

int REDozeviCodeHold::get_hold_count(void *p_handle) {
	std::lock_guard<std::mutex> lock(open_libraries_lock);
	const OpenLibrary *library = find_open_library(p_handle);
	return library ? library->holds : 0;
}

void REDozeviCodeHold::take_handle(void *p_handle) {
	// Called with the lock held, on a handle of the list.
	find_open_library(p_handle)->holds++;
	library_handle = p_handle;
}

bool REDozeviCodeHold::hold(const void *p_address) {
	release();
	OS *os = OS::get_singleton();
	if (!p_address || !os) {
		return false;
	}
	std::lock_guard<std::mutex> lock(open_libraries_lock);
	if (!open_libraries) {
		return false;
	}
	for (const OpenLibrary &library : *open_libraries) {
		if (os->is_dynamic_library_own_symbol(library.handle, const_cast<void *>(p_address))) {
			take_handle(library.handle);
			return true;
		}
	}
	return false;
}

void REDozeviCodeHold::release() {
	void *handle = library_handle;
	if (!handle) {
		return;
	}
	library_handle = nullptr;
	int closes = 0;
	{
		std::lock_guard<std::mutex> lock(open_libraries_lock);
		OpenLibrary *library = find_open_library(handle);
		if (!library) {
			return;
		}
		if (--library->holds == 0) {
			closes = library->deferred_closes;
			library->deferred_closes = 0;
			forget_if_unused(handle);
		}
	}
	close_library(handle, closes);
}

REDozeviCodeHold::REDozeviCodeHold(const REDozeviCodeHold &p_other) {
	*this = p_other;
}

REDozeviCodeHold &REDozeviCodeHold::operator=(const REDozeviCodeHold &p_other) {
	if (this == &p_other || library_handle == p_other.library_handle) {
		return *this;
	}
	release();
	if (p_other.library_handle) {
		std::lock_guard<std::mutex> lock(open_libraries_lock);
		if (find_open_library(p_other.library_handle)) {
			take_handle(p_other.library_handle);
		}
	}
	return *this;
}
