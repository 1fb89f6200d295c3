#include "platform/sailfish/driver_start_sdl.h"

#include "platform/sailfish/context_gl_sdl.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>

void DriverStartSDL::prepare() {
	if (worker || finished || getenv(SERIAL_VARIABLE)) {
		return;
	}
	go = SDL_CreateSemaphore(0);
	if (!go) {
		return;
	}
	// When no thread can start, begin tries again and finish does the work
	// here if that fails too.
	worker = SDL_CreateThread(_run, "driver start", this);
	if (!worker) {
		SDL_DestroySemaphore(go);
		go = nullptr;
	}
}

void DriverStartSDL::begin() {
	if (finished || getenv(SERIAL_VARIABLE)) {
		return;
	}
	if (!worker) {
		prepare();
	}
	if (worker && !wanted) {
		wanted = true;
		SDL_SemPost(go);
	}
}

void DriverStartSDL::_join() {
	if (!wanted) {
		// Parked and never begun: wakes with nothing to do.
		SDL_SemPost(go);
	}
	// SDL_WaitThread joins: what the worker wrote is visible from here on.
	SDL_WaitThread(worker, nullptr);
	worker = nullptr;
	SDL_DestroySemaphore(go);
	go = nullptr;
}

const DriverStartSDL::Outcome &DriverStartSDL::finish() {
	if (worker && wanted) {
		_join();
	} else if (!finished) {
		if (worker) {
			_join();
		}
		_start_video();
		_make_window();
	}
	finished = true;
	return outcome;
}

int DriverStartSDL::_run(void *p_self) {
	DriverStartSDL *self = (DriverStartSDL *)p_self;
	// While parked: off the start-up's longest path.
	_grow_arena();
	SDL_SemWait(self->go);
	if (!self->wanted) {
		return 0;
	}
	self->_start_video();
	self->_make_window();
	if (self->outcome.gl_context) {
		// Made current here by its creation; the main thread takes it.
		SDL_GL_MakeCurrent(self->outcome.window, nullptr);
	}
	return 0;
}

void DriverStartSDL::_grow_arena() {
	// This thread's own allocator arena (glibc's) grows by the pages each
	// allocation lacks, one mprotect call each, where the main heap grows
	// 128 KiB at a time: the driver's start-up makes about 2 MiB of small
	// allocations here, ~260 calls (~0.4 ms) on the start-up's longest path.
	// Blocks taken and given back first leave that much of the arena writable
	// (its pages go back to the system, the mapping stays), so the driver's
	// allocations grow into it. Each block is below the size the allocator
	// maps on its own (128 KiB). Another allocator just takes and frees them.
	const int blocks = 24;
	const size_t block_size = 120 * 1024;
	void *taken[blocks];
	for (int i = 0; i < blocks; i++) {
		taken[i] = malloc(block_size);
	}
	for (int i = blocks - 1; i >= 0; i--) {
		free(taken[i]);
	}
}

void DriverStartSDL::_start_video() {
	// SDL would also turn closing the last window into its quit event; here
	// the quit event means only a quit request of the system (SIGTERM,
	// SIGINT), and the window's close request reaches the game on its own.
	SDL_SetHint("SDL_QUIT_ON_LAST_WINDOW_CLOSE", "0");
	if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
		return;
	}
	outcome.video_started = true;
	ContextGL_SDL::set_attributes();
	SDL_GetCurrentDisplayMode(0, &outcome.mode);
}

void DriverStartSDL::_make_window() {
	if (!outcome.video_started) {
		return;
	}
	Outcome &o = outcome;
	o.window = SDL_CreateWindow("Tandu", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, o.mode.w, o.mode.h, SDL_WINDOW_FULLSCREEN | SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
	if (!o.window) {
		return;
	}
	o.gl_context = SDL_GL_CreateContext(o.window);
	if (!o.gl_context) {
		o.context_refused_once = true;
		strncpy(o.first_refusal, SDL_GetError(), sizeof(o.first_refusal) - 1);
		SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, 0);
		o.gl_context = SDL_GL_CreateContext(o.window);
	}
}

DriverStartSDL::~DriverStartSDL() {
	if (worker) {
		_join();
	}
}
