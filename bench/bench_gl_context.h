#pragma once

struct SDL_Window;

// A hidden GLES2 window and context of one benchmark file's own, on Mesa's
// software rasteriser through SDL's offscreen driver. Made the first time
// it is asked for; each case makes it current again, since other files may
// have made theirs current in between.
class BenchGLContext {
	const char *title;
	int width;
	int height;
	SDL_Window *window = nullptr;
	void *context = nullptr;
	bool tried = false;

public:
	BenchGLContext(const char *p_title, int p_width, int p_height) :
			title(p_title), width(p_width), height(p_height) {}

	// False when no context can be made here.
	bool make_current();
};
