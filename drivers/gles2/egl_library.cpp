/*
 * Resolves driver functions by name through one EGL table that all callers share.
 */
#include "drivers/gles2/egl_library.h"

static SystemLibraryFunctions<EGLFunctions> egl_functions("libEGL.so.1");

void *gl_extension_function(const char *p_name) {
	const EGLFunctions *egl = egl_functions.get("GL extension functions");
	return egl ? (void *)egl->eglGetProcAddress(p_name) : nullptr;
}
