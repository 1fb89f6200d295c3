// Loaded into a game that a test runs (LD_PRELOAD): sets the screen size of
// SDL's offscreen video driver, which is always 1024 x 768. The engine's
// window fills the screen, and Mesa's software rasteriser draws every pixel
// of it each frame (the free sweep spent nine tenths of its time there), so a
// game whose test looks at none of those pixels gets a screen of the size it
// names in TANDU_TEST_SCREEN ("WIDTHxHEIGHT"). Without it the screen stays
// the driver's.

#include <SDL2/SDL.h>

#include <dlfcn.h>
#include <cstdio>
#include <cstdlib>

extern "C" int SDL_GetCurrentDisplayMode(int p_display, SDL_DisplayMode *r_mode) {
	typedef int (*GetMode)(int, SDL_DisplayMode *);
	static const GetMode sdl_get_mode = (GetMode)dlsym(RTLD_NEXT, "SDL_GetCurrentDisplayMode");
	if (!sdl_get_mode) {
		return SDL_SetError("no SDL_GetCurrentDisplayMode after the screen size preload");
	}
	const int result = sdl_get_mode(p_display, r_mode);
	const char *size = getenv("TANDU_TEST_SCREEN");
	int width = 0;
	int height = 0;
	char rest = 0;
	if (result == 0 && size && sscanf(size, "%dx%d%c", &width, &height, &rest) == 2 && width > 0 && height > 0) {
		r_mode->w = width;
		r_mode->h = height;
	}
	return result;
}
