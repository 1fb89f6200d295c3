#pragma once

#include "drivers/unix/system_library.h"

#include <EGL/egl.h>

// EGL's loader, opened when the renderer first looks up an extension's
// functions, not linked. The windowing layer opens the same library while the
// driver starts (with RTLD_LOCAL); linked, it would be one more object in the
// search list that every symbol look-up walks, the GL driver's own thousands
// among them.
#define EGL_FUNCTIONS(F) \
	F(eglGetProcAddress)

struct EGLFunctions {
	EGL_FUNCTIONS(SYSTEM_LIBRARY_FUNCTION_POINTER)
	void resolve(const SystemLibrary &p_library, bool &r_complete) { EGL_FUNCTIONS(SYSTEM_LIBRARY_FUNCTION_RESOLVE) }
};

// The GL or EGL function of that name as the driver gives it, or null when it
// has none or EGL cannot be opened (reported). Any thread may call it.
void *gl_extension_function(const char *p_name);
