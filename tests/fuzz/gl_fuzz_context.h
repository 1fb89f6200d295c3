#pragma once

// A GL ES 2 context for fuzz targets that reach the GLES2 back end: EGL on
// Mesa's surfaceless platform, no window, made once per process and kept.

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace tandu_fuzz {

// True when a context is current on this thread.
inline bool ensure_gl_context() {
	static int state = 0; // 0 untried, 1 made, -1 failed.
	if (state != 0) {
		return state > 0;
	}
	state = -1;
	PFNEGLGETPLATFORMDISPLAYEXTPROC get_platform_display = (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
	if (!get_platform_display) {
		return false;
	}
	EGLDisplay display = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
	if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_ES_API)) {
		return false;
	}
	const EGLint config_attribs[] = { EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE };
	EGLConfig config;
	EGLint count = 0;
	if (!eglChooseConfig(display, config_attribs, &config, 1, &count) || count < 1) {
		return false;
	}
	const EGLint context_attribs[] = { EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE };
	EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attribs);
	if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
		return false;
	}
	state = 1;
	return true;
}

} // namespace tandu_fuzz
