#pragma once

#include <SDL2/SDL_video.h>

struct SDL_semaphore;
struct SDL_Thread;

// The driver's own start-up, run beside the engine's: SDL's video, the GL
// library (the driver and its compiler: ~30 ms of loading, relocating and
// setting up a screen on the software driver), the window and its context.
// The engine's start-up steps stay on the main thread in their order; only C
// libraries run on the worker: no engine object, no string name, no setting,
// no report. What the worker met is handed back as data, and the main thread
// prints and reports it where start-up always did.
//
// Threads: prepare, begin and finish are called by one thread (the main
// thread), and nothing else calls SDL between begin and finish. The worker releases the context
// before it ends; finish joins it, and the caller then makes the context
// current on its own thread. Without begin (or when the worker cannot
// start, or SERIAL_VARIABLE is set) finish does the same steps on the
// calling thread, where the context is then current.
class DriverStartSDL {
public:
	// With this variable set, the driver starts on the main thread when
	// OS_SDL::initialize asks for it, as it did before it had a thread of its
	// own: the tests compare both start-ups.
	static constexpr const char *SERIAL_VARIABLE = "TANDU_SERIAL_DRIVER_START";

	// What the driver's start-up made; the main thread reads it after
	// finish.
	struct Outcome {
		bool video_started = false;
		SDL_DisplayMode mode = {};
		SDL_Window *window = nullptr;
		SDL_GLContext gl_context = nullptr;
		// The first context request asks for the forward-compatible flag,
		// which some drivers (Mesa's among them) refuse for OpenGL ES; SDL's
		// text for that refusal, when the context was asked for again
		// without it.
		bool context_refused_once = false;
		char first_refusal[256] = {};
	};

	// Makes the worker ahead of begin, parked until then: a thread takes
	// longer to start than to wake, and begin is on the start-up's longest
	// path. A worker never begun ends with nothing done.
	void prepare();
	// Sets the worker going (made here without prepare): only once start-up
	// is known to go on to the window (no window shows, and SDL's video does
	// not start, for the help, the version or a project that fails to load).
	void begin();
	// Waits for the worker, or makes everything here when there is none;
	// later calls give the same outcome. The window and the context exist
	// when the outcome says so.
	const Outcome &finish();

	// Whether begin set a worker going that finish has not joined yet.
	bool is_pending() const { return worker != nullptr && wanted; }

	// Joins a worker still running.
	~DriverStartSDL();

private:
	SDL_Thread *worker = nullptr;
	SDL_semaphore *go = nullptr;
	// Written by the calling thread before go is posted.
	bool wanted = false;
	bool finished = false;
	Outcome outcome;

	static int _run(void *p_self);
	void _join();
	static void _grow_arena();
	// Each of these only calls SDL (and through it the driver).
	void _start_video();
	void _make_window();
};
