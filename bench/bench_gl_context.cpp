/*
 * Creates the window and context on the first call, then only makes them current, reporting
 * failure through the return value.
 */
#include "bench_gl_context.h"

#include <SDL2/SDL.h>

#include <cstdlib>

bool BenchGLContext::make_current() {
	if (!tried) {
		// Set before the attempt, so a failed set-up is not retried and later calls return false.
		tried = true;
		setenv("SDL_VIDEODRIVER", "offscreen", 0);
		setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
		if (SDL_Init(SDL_INIT_VIDEO) != 0) {
			return false;
		}
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
		window = SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
		if (window) {
			context = SDL_GL_CreateContext(window);
		}
	}
	return context && SDL_GL_MakeCurrent(window, context) == 0;
}
