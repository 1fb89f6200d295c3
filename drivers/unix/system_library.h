#pragma once

#include "core/error_list.h"

#include <atomic>
#include <mutex>

// A library of the system opened when a feature first needs it instead of at
// start-up. Linking it would make every start-up map and relocate it and the
// libraries it depends on (librsvg alone brings about twenty), and every
// library in the global scope lengthens the symbol look-ups of all libraries
// loaded after it (the GL driver's are the most); most projects never draw an
// SVG file.
//
// The library is named by its soname, a constant of the engine, never outside
// input, and found by the system's loader as if it were linked. It is opened
// with RTLD_LOCAL, so its symbols take part in no other library's look-ups,
// and never closed: it stays to the end of the process like a linked one.
//
// Any thread may call open(); the first call opens the library, concurrent
// callers wait for it, and every call returns that first outcome.
class SystemLibrary {
	const char *soname;
	std::once_flag open_once;
	std::atomic<void *> handle{ nullptr };
	// The loader's reason when opening failed, kept for every later caller.
	char failure[256] = {};

	void _open();

public:
	explicit SystemLibrary(const char *p_soname) :
			soname(p_soname) {}
	SystemLibrary(const SystemLibrary &) = delete;
	SystemLibrary &operator=(const SystemLibrary &) = delete;

	// OK once the library is in the process; ERR_CANT_OPEN when the system
	// has no such library (get_failure() says why).
	Error open();
	bool is_open() const { return handle.load(std::memory_order_acquire) != nullptr; }
	const char *get_soname() const { return soname; }
	// The loader's reason after a failed open(); empty otherwise.
	const char *get_failure() const { return failure; }

	// The address of a function or object of the library or of a library it
	// depends on; null when there is none, or before a successful open().
	void *get_symbol(const char *p_name) const;

	// Sets r_function to the library's function of that name (the pointer's
	// type comes from the library's own header); false when it has none.
	template <class T>
	bool resolve(const char *p_name, T &r_function) const {
		r_function = reinterpret_cast<T>(get_symbol(p_name));
		return r_function != nullptr;
	}
};
