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
	constexpr explicit SystemLibrary(const char *p_soname) :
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

	// Reports that the feature cannot work here: the library is missing (with
	// the loader's reason) or lacks a function the feature calls.
	void report_unavailable(const char *p_feature) const;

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

// The pointer and the look-up of one function in a table of a library's
// functions: the pointer is named and typed after the function's own
// declaration in the library's header.
#define SYSTEM_LIBRARY_FUNCTION_POINTER(m_name) decltype(&::m_name) m_name = nullptr;
#define SYSTEM_LIBRARY_FUNCTION_RESOLVE(m_name) r_complete = p_library.resolve(#m_name, m_name) && r_complete;

// A library with the table of the functions a feature calls, looked up once
// after the library opens. T lists its functions with the two macros above:
//
//   #define THE_FUNCTIONS(F) F(lib_open) F(lib_read)
//   struct TheFunctions {
//       THE_FUNCTIONS(SYSTEM_LIBRARY_FUNCTION_POINTER)
//       void resolve(const SystemLibrary &p_library, bool &r_complete) { THE_FUNCTIONS(SYSTEM_LIBRARY_FUNCTION_RESOLVE) }
//   };
//
// Any thread may call get().
template <class T>
class SystemLibraryFunctions {
	SystemLibrary library;
	T functions;
	std::once_flag resolve_once;
	bool complete = false;

public:
	constexpr explicit SystemLibraryFunctions(const char *p_soname) :
			library(p_soname) {}

	// The table, or null when the library cannot be opened or lacks one of
	// the functions; p_feature names what needs it in the report made then.
	const T *get(const char *p_feature) {
		if (library.open() == OK) {
			std::call_once(resolve_once, [this] {
				bool all = true;
				functions.resolve(library, all);
				complete = all;
			});
		}
		if (!library.is_open() || !complete) {
			library.report_unavailable(p_feature);
			return nullptr;
		}
		return &functions;
	}
	const SystemLibrary &get_library() const { return library; }
};

