#include "drivers/unix/system_library.h"

#include "core/error_macros.h"
#include "core/ustring.h"

#include <dlfcn.h>
#include <string.h>

void SystemLibrary::_open() {
	// Lazy binding: a feature calls a handful of the library's functions,
	// and only those get bound.
	void *opened = dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
	if (!opened) {
		const char *reason = dlerror();
		strncpy(failure, reason ? reason : "unknown reason", sizeof(failure) - 1);
		return;
	}
	handle.store(opened, std::memory_order_release);
}

Error SystemLibrary::open() {
	std::call_once(open_once, &SystemLibrary::_open, this);
	return is_open() ? OK : ERR_CANT_OPEN;
}

void *SystemLibrary::get_symbol(const char *p_name) const {
	void *library = handle.load(std::memory_order_acquire);
	if (!library || !p_name) {
		return nullptr;
	}
	// dlsym on a handle searches the library, then its dependencies.
	return dlsym(library, p_name);
}

void SystemLibrary::report_unavailable(const char *p_feature) const {
	if (!is_open()) {
		REPORT_ERROR(String(p_feature) + " need " + soname + ", which cannot be opened: " + failure);
	} else {
		REPORT_ERROR(String(p_feature) + " need a newer " + soname + ": a function they call is missing.");
	}
}
