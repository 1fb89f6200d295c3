// The platform object itself: construction, start-up and shutdown, the window
// and the screens. The event pump is in os_sdl_events.cpp, the desktop
// services in os_sdl_desktop.cpp.

#include "platform/sailfish/os_sdl.h"

#include "core/error_macros.h"
#include "core/os/main_loop.h"
#include "core/os/thread.h"
#include "core/print_string.h"
#include "drivers/gles2/rasterizer_gles2.h"
#include "main/input_default.h"
#include <audioresource.h>
#include "platform/sailfish/context_gl_sdl.h"
#include "platform/sailfish/glib_library.h"
#include "platform/sailfish/joypad_linux.h"
#include "platform/sailfish/power_sdl.h"
#include "servers/visual/visual_server_raster.h"
#include "servers/visual/visual_server_wrap_mt.h"

#include <SDL2/SDL.h>

void OS_SDL::initialize_core() {
	crash_reporter.initialize();
	OS_Unix::initialize_core();
}

Error OS_SDL::initialize(const VideoMode &p_desired, int p_video_driver, int p_audio_driver) {
	button_mask = 0;
	video_driver_index = p_video_driver;
	sdl_window = nullptr;
	argument_list = get_cmdline_args();
	current_mode = p_desired;
	active_main_loop = nullptr;

	// The rendering server needs no window to be made: it is made while the
	// driver's start-up (begun at the end of Main::setup) makes the window.
	RasterizerGLES2::make_current();
	// Render thread modes: 0 unsafe (no wrapper), 1 safe, 2 a thread of its own.
	rendering_server = memnew(DodazoRuzuduRaster);
	if (_render_thread_mode != 0) {
		rendering_server = memnew(DodazoRuzuduWrapMT(rendering_server, _render_thread_mode == 2));
	}

	// Until the driver is up the main thread has nothing else to do.
	if (driver_start.is_pending()) {
		start_up_heap.warm();
	}
	const DriverStartSDL::Outcome &made = driver_start.finish();
	if (!made.video_started) {
		REPORT_ERROR("SDL Initialization Failed!");
		return ERR_UNAVAILABLE;
	}

	context = memnew(ContextGL_SDL(nullptr, current_mode, true));
	if (context->initialize(made) != OK) {
		return ERR_UNAVAILABLE;
	}
	context->set_screen_orientation(get_screen_orientation());
	sdl_window = context->get_window_pointer();

	if (RasterizerGLES2::is_viable() != OK) {
		REPORT_ERROR("GLESv2 initialization error!");
		return ERR_UNAVAILABLE;
	}
	RasterizerGLES2::register_config();

	context->set_use_vsync(current_mode.use_vsync);

	if (current_mode.resizable) {
		set_window_resizable(true);
	}

	for (int i = 0; i < CURSOR_MAX; i++) {
		cursor_handles[i] = nullptr;
	}

	audio_grant = audioresource_init(AUDIO_RESOURCE_GAME, on_audio_resource_acquired, this);
	audioresource_acquire(audio_grant);
	_wait_for_audio_grant();

	DodazoRuzudu *visual_server = rendering_server;
	FAIL_IF_V(!visual_server, ERR_UNAVAILABLE);
	visual_server->init();

	input_state = memnew(InputDefault);
	window_focused = true;
	joypad_driver = memnew(JoypadLinux(input_state));
	_ensure_user_data_dir();
	battery = memnew(PowerSDL);
	return OK;
}

void OS_SDL::prepare_driver_start() {
	driver_start.prepare();
}

void OS_SDL::begin_driver_start() {
	driver_start.begin();
}

void OS_SDL::_wait_for_audio_grant() {
	// The grant arrives inside an iteration of GLib's default main context,
	// which nothing else iterates. The wait is bounded: a policy that never
	// answers leaves the game silent rather than stuck.
	print("Wait libaudioresource initialization ");
	const GLibFunctions *glib = glib_library("Audio resource grants");
	if (!glib) {
		// Reported: no grant can arrive, the game goes on silent.
		print_line("");
		AudioDriverManager::initialize(AudioDriverManager::get_driver_count() - 1);
		return;
	}
	const uint64_t start = get_ticks_usec();
	while (!audio_granted) {
		if (get_ticks_usec() - start >= AUDIO_GRANT_TIMEOUT_USEC) {
			print_line("");
			REPORT_WARNING("The audio resource was not granted in time; going on without sound.");
			AudioDriverManager::initialize(AudioDriverManager::get_driver_count() - 1);
			return;
		}
		print(".");
		if (!glib->g_main_context_iteration(nullptr, FALSE)) {
			// Nothing was ready: wait a little instead of spinning.
			delay_usec(10000);
		}
	}
}

void OS_SDL::finalize() {
	delete_main_loop();

	if (audio_grant) {
		audioresource_release(audio_grant);
		audioresource_free(audio_grant);
		audio_grant = nullptr;
	}

	if (joypad_driver) {
		memdelete(joypad_driver);
		joypad_driver = nullptr;
	}
	finger_positions.clear();
	if (input_state) {
		memdelete(input_state);
		input_state = nullptr;
	}
	if (rendering_server) {
		rendering_server->finish();
		memdelete(rendering_server);
		rendering_server = nullptr;
	}
	if (battery) {
		memdelete(battery);
		battery = nullptr;
	}
	for (int i = 0; i < CURSOR_MAX; i++) {
		if (cursor_handles[i]) {
			SDL_FreeCursor(cursor_handles[i]);
			cursor_handles[i] = nullptr;
		}
	}
	argument_list.clear();
}

void OS_SDL::set_main_loop(MainLoop *p_main_loop) {
	active_main_loop = p_main_loop;
	if (input_state) {
		input_state->set_main_loop(p_main_loop);
	}
}

void OS_SDL::delete_main_loop() {
	// Let go first: a main loop refuses to be freed while the OS holds it.
	MainLoop *loop = active_main_loop;
	active_main_loop = nullptr;
	if (input_state) {
		input_state->set_main_loop(nullptr);
	}
	if (loop) {
		memdelete(loop);
	}
}

MainLoop *OS_SDL::get_main_loop() const {
	return active_main_loop;
}

bool OS_SDL::_check_internal_feature_support(const String &p_feature) {
	return p_feature == "mobile" || p_feature == "etc" || p_feature == "s3tc";
}

String OS_SDL::get_name() const {
	return "Sailfish";
}

bool OS_SDL::has_touchscreen_ui_hint() const {
	return true;
}

void OS_SDL::set_window_title(const String &p_title) {
	if (sdl_window) {
		SDL_SetWindowTitle(sdl_window, p_title.utf8().get_data());
	}
}

void OS_SDL::set_video_mode(const VideoMode &p_video_mode, int p_screen) {
}

OS::VideoMode OS_SDL::get_video_mode(int p_screen) const {
	return current_mode;
}

void OS_SDL::get_fullscreen_mode_list(List<VideoMode> *p_list, int p_screen) const {
}

int OS_SDL::get_video_driver_count() const {
	return 1;
}

const char *OS_SDL::get_video_driver_name(int p_driver) const {
	return "GLES2";
}

int OS_SDL::get_current_video_driver() const {
	return video_driver_index;
}

int OS_SDL::get_screen_count() const {
	int count = SDL_GetNumVideoDisplays();
	if (count < 0) {
		fprintf(stderr, "Could not get display count from SDL, Error: %s\n", SDL_GetError());
	}
	return count;
}

int OS_SDL::get_current_screen() const {
	int index = SDL_GetWindowDisplayIndex(sdl_window);
	if (index < 0) {
		fprintf(stderr, "Could not get the current display from SDL, Error: %s\n", SDL_GetError());
	}
	return index;
}

void OS_SDL::set_current_screen(int p_screen) {
	if (p_screen >= get_screen_count()) {
		return;
	}
	if (!current_mode.fullscreen && p_screen == get_current_screen()) {
		return;
	}
	SDL_Rect bounds;
	if (SDL_GetDisplayBounds(p_screen, &bounds) != 0) {
		fprintf(stderr, "%s\n", SDL_GetError());
		return;
	}
	SDL_SetWindowPosition(sdl_window, bounds.x, bounds.y);
}

Point2 OS_SDL::get_screen_position(int p_screen) const {
	SDL_Rect bounds;
	if (SDL_GetDisplayBounds(p_screen, &bounds) != 0) {
		fprintf(stderr, "Could not get the screen position for display %i from SDL, Error: %s\n", p_screen, SDL_GetError());
		return Point2();
	}
	return Point2(bounds.x, bounds.y);
}

Size2 OS_SDL::get_screen_size(int p_screen) const {
	SDL_Rect bounds;
	if (SDL_GetDisplayBounds(p_screen, &bounds) != 0) {
		fprintf(stderr, "%s\n", SDL_GetError());
		return Size2();
	}
	return Size2(bounds.w, bounds.h);
}

int OS_SDL::get_screen_dpi(int p_screen) const {
	if (p_screen == -1) {
		p_screen = get_current_screen();
	}
	// The device's panel; SDL has no reliable figure for it.
	const int device_dpi = 292;
	FAIL_INDEX_V(p_screen, get_screen_count(), 0);
	return device_dpi;
}

Point2 OS_SDL::get_window_position() const {
	int x = 0;
	int y = 0;
	SDL_GetWindowPosition(sdl_window, &x, &y);
	return Point2(x, y);
}

void OS_SDL::set_window_position(const Point2 &p_position) {
	SDL_SetWindowPosition(sdl_window, (int)p_position.x, (int)p_position.y);
}

Size2 OS_SDL::get_window_size() const {
	int w = 0;
	int h = 0;
	SDL_GetWindowSize(sdl_window, &w, &h);
	switch (get_screen_orientation()) {
		case SCREEN_ORIENTATION_LANDSCAPE:
		case SCREEN_ORIENTATION_REVERSE_LANDSCAPE:
		case SCREEN_ORIENTATION_SENSOR_LANDSCAPE:
			// The window is the portrait panel; the game sees it turned.
			return Size2(h, w);
		default:
			return Size2(w, h);
	}
}

void OS_SDL::set_window_size(const Size2 p_size) {
	int w = (int)p_size.x;
	int h = (int)p_size.y;
	SDL_SetWindowSize(sdl_window, w, h);
	current_mode.width = w;
	current_mode.height = h;
}

void OS_SDL::set_window_fullscreen(bool p_enabled) {
	if (p_enabled != current_mode.fullscreen) {
		SDL_SetWindowFullscreen(sdl_window, p_enabled ? SDL_WINDOW_FULLSCREEN : 0);
	}
	current_mode.fullscreen = p_enabled;
}

bool OS_SDL::is_window_fullscreen() const {
	return current_mode.fullscreen;
}

void OS_SDL::set_window_resizable(bool p_enabled) {
	// The full-screen window of the device never changes size by the user.
	current_mode.resizable = false;
}

bool OS_SDL::is_window_resizable() const {
	return current_mode.resizable;
}

void OS_SDL::set_window_minimized(bool p_enabled) {
	if (p_enabled == is_window_minimized()) {
		return;
	}
	if (p_enabled) {
		SDL_MinimizeWindow(sdl_window);
	} else {
		SDL_RestoreWindow(sdl_window);
	}
}

bool OS_SDL::is_window_minimized() const {
	return (SDL_GetWindowFlags(sdl_window) & SDL_WINDOW_MINIMIZED) != 0;
}

void OS_SDL::set_window_maximized(bool p_enabled) {
	if (p_enabled == is_window_maximized()) {
		return;
	}
	if (!p_enabled) {
		SDL_RestoreWindow(sdl_window);
		return;
	}
	SDL_MaximizeWindow(sdl_window);
	if (SDL_GetWindowFlags(sdl_window) & SDL_WINDOW_RESIZABLE) {
		// The window system maximises when it gets to it; wait for that, but
		// not for ever: some never do.
		const int max_wait_usec = 1000000;
		const int step_usec = 10000;
		for (int waited = 0; !is_window_maximized() && waited < max_wait_usec; waited += step_usec) {
			SDL_PumpEvents();
			delay_usec(step_usec);
		}
	}
}

bool OS_SDL::is_window_maximized() const {
	return (SDL_GetWindowFlags(sdl_window) & SDL_WINDOW_MAXIMIZED) != 0;
}

void OS_SDL::request_attention() {
}

void OS_SDL::set_borderless_window(bool p_borderless) {
	if (p_borderless == current_mode.borderless_window) {
		return;
	}
	current_mode.borderless_window = p_borderless;
	SDL_SetWindowBordered(sdl_window, p_borderless ? SDL_FALSE : SDL_TRUE);
}

bool OS_SDL::get_borderless_window() {
	return current_mode.borderless_window;
}

void OS_SDL::move_window_to_foreground() {
	SDL_RaiseWindow(sdl_window);
}

bool OS_SDL::can_draw() const {
	return !window_minimized;
}

void OS_SDL::set_screen_orientation(ScreenOrientation p_orientation) {
	OS::set_screen_orientation(p_orientation);
	if (context) {
		context->set_screen_orientation(p_orientation);
	}
}

namespace {
// SDL keeps state for every thread that calls it (its error text, the current
// context) and frees it by itself only for the threads it started; the engine's
// rendering and physics threads hand theirs back when they end.
struct SDLThreadState {
	bool used = false;
	~SDLThreadState() {
		if (used) {
			SDL_TLSCleanup();
		}
	}
};
thread_local SDLThreadState sdl_thread_state;

void note_sdl_thread() {
	if (Thread::get_caller_id() != Thread::get_main_id()) {
		sdl_thread_state.used = true;
	}
}
} // namespace

void OS_SDL::release_rendering_thread() {
	note_sdl_thread();
	context->release_current();
}

void OS_SDL::make_rendering_thread() {
	note_sdl_thread();
	context->make_current();
}

void OS_SDL::swap_buffers() {
	context->swap_buffers();
}

void OS_SDL::_set_use_vsync(bool p_enable) {
	if (context) {
		context->set_use_vsync(p_enable);
	}
}

OS_SDL::OS_SDL() {
	for (int i = 0; i < MAX_TOUCHES; i++) {
		finger_slots[i] = -1;
	}
	for (int i = 0; i < CURSOR_MAX; i++) {
		cursor_handles[i] = nullptr;
	}
	AudioDriverManager::add_driver(&pulseaudio_driver);
}

OS_SDL::~OS_SDL() {
}
