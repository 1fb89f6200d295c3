#include "platform/sailfish/context_gl_sdl.h"

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "platform/sailfish/qt_surface_extension.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <wayland-client.h>

#include <cstring>

// The GL context, and the two compositor objects behind the window when it
// runs on Wayland. Both objects are bound by this program through the
// registry of SDL's display (SDL's own window data is private to SDL), and
// both are dispatched on SDL's queue, so their events arrive inside SDL's
// event pump on the main thread.
struct ContextGL_SDL_Private {
	SDL_GLContext gl_context = nullptr;
	OS::ScreenOrientation orientation = OS::SCREEN_ORIENTATION_PORTRAIT;
	wl_proxy *surface_extension = nullptr;
	wl_output *output = nullptr;

	wl_display *display = nullptr;
	// Only used while the globals are collected.
	wl_proxy *extension_global = nullptr;
};

static void send_content_orientation(ContextGL_SDL_Private *p, int p_value) {
	if (!p->surface_extension || p_value == 0) {
		return;
	}
	wl_proxy_marshal(p->surface_extension, QT_EXTENDED_SURFACE_SET_CONTENT_ORIENTATION, p_value);
	wl_display_flush(p->display);
}

static void output_handle_geometry(void *p_data, wl_output *p_output, int32_t p_x, int32_t p_y, int32_t p_physical_width, int32_t p_physical_height, int32_t p_subpixel, const char *p_make, const char *p_model, int32_t p_transform) {
	if (OS::get_singleton()->is_stdout_verbose()) {
		OS::get_singleton()->print("output_handle_geometry: x=%i, y=%i, tr=%i, make=%s;\n", p_x, p_y, p_transform, p_make ? p_make : "");
	}
	ContextGL_SDL_Private *p = (ContextGL_SDL_Private *)p_data;
	if (!p) {
		return;
	}
	send_content_orientation(p, ContextGL_SDL::content_orientation_for_transform(p->orientation, p_transform));
}

static void output_handle_mode(void *p_data, wl_output *p_output, uint32_t p_flags, int32_t p_width, int32_t p_height, int32_t p_refresh) {
}

static void output_handle_done(void *p_data, wl_output *p_output) {
}

static void output_handle_scale(void *p_data, wl_output *p_output, int32_t p_factor) {
}

static void output_handle_name(void *p_data, wl_output *p_output, const char *p_name) {
}

static void output_handle_description(void *p_data, wl_output *p_output, const char *p_description) {
}

static const wl_output_listener output_listener = {
	output_handle_geometry,
	output_handle_mode,
	output_handle_done,
	output_handle_scale,
	output_handle_name,
	output_handle_description,
};

static void registry_handle_global(void *p_data, wl_registry *p_registry, uint32_t p_name, const char *p_interface, uint32_t p_version) {
	ContextGL_SDL_Private *p = (ContextGL_SDL_Private *)p_data;
	// The device has one output, the screen; the first one advertised is it.
	// Version 2 at most: the geometry event is all that is followed.
	if (!p->output && strcmp(p_interface, wl_output_interface.name) == 0) {
		p->output = (wl_output *)wl_registry_bind(p_registry, p_name, &wl_output_interface, MIN(p_version, 2u));
	} else if (!p->extension_global && strcmp(p_interface, qt_surface_extension_interface.name) == 0) {
		p->extension_global = (wl_proxy *)wl_registry_bind(p_registry, p_name, &qt_surface_extension_interface, 1);
	}
}

static void registry_handle_global_remove(void *p_data, wl_registry *p_registry, uint32_t p_name) {
}

static const wl_registry_listener registry_listener = {
	registry_handle_global,
	registry_handle_global_remove,
};

// The output and the extended surface are made on a queue of their own, so
// that SDL's dispatching does not see them half made, then handed over to
// SDL's queue.
void ContextGL_SDL::attach_wayland(wl_display *p_display, wl_surface *p_surface) {
	p->display = p_display;
	wl_event_queue *queue = wl_display_create_queue(p_display);
	if (!queue) {
		return;
	}
	wl_display *wrapper = (wl_display *)wl_proxy_create_wrapper(p_display);
	if (!wrapper) {
		wl_event_queue_destroy(queue);
		return;
	}
	wl_proxy_set_queue((wl_proxy *)wrapper, queue);
	wl_registry *registry = wl_display_get_registry(wrapper);
	wl_proxy_wrapper_destroy(wrapper);
	if (!registry) {
		wl_event_queue_destroy(queue);
		return;
	}
	wl_registry_add_listener(registry, &registry_listener, p);
	wl_display_roundtrip_queue(p_display, queue);

	if (p->extension_global) {
		p->surface_extension = wl_proxy_marshal_constructor(p->extension_global, QT_SURFACE_EXTENSION_GET_EXTENDED_SURFACE, &qt_extended_surface_interface, nullptr, p_surface);
		wl_proxy_destroy(p->extension_global);
		p->extension_global = nullptr;
	}
	if (p->surface_extension) {
		wl_proxy_set_queue(p->surface_extension, nullptr);
	}
	if (p->output) {
		wl_proxy_set_queue((wl_proxy *)p->output, nullptr);
	}
	wl_registry_destroy(registry);
	// Whatever is still queued here belongs to the objects handed over: it
	// is dropped with the queue, and the compositor repeats the output's
	// state on every change.
	wl_event_queue_destroy(queue);
	if (p->output) {
		wl_output_add_listener(p->output, &output_listener, p);
	}
	send_content_orientation(p, QT_EXTENDED_SURFACE_ORIENTATION_PORTRAIT);
	wl_display_flush(p_display);
}

int ContextGL_SDL::content_orientation_for(OS::ScreenOrientation p_orientation) {
	switch (p_orientation) {
		case OS::SCREEN_ORIENTATION_PORTRAIT:
			return QT_EXTENDED_SURFACE_ORIENTATION_PORTRAIT;
		case OS::SCREEN_ORIENTATION_LANDSCAPE:
			return QT_EXTENDED_SURFACE_ORIENTATION_LANDSCAPE;
		case OS::SCREEN_ORIENTATION_REVERSE_PORTRAIT:
			return QT_EXTENDED_SURFACE_ORIENTATION_INVERTED_PORTRAIT;
		case OS::SCREEN_ORIENTATION_REVERSE_LANDSCAPE:
			return QT_EXTENDED_SURFACE_ORIENTATION_INVERTED_LANDSCAPE;
		default:
			return 0;
	}
}

int ContextGL_SDL::content_orientation_for_transform(OS::ScreenOrientation p_orientation, int p_transform) {
	// Output transforms: 0 normal, 1 90°, 2 180°, 3 270°, 4 flipped, then
	// flipped and turned by 90°, 180° and 270°.
	const bool upright = p_transform == 0;
	const bool quarter = p_transform == 1 || p_transform == 7;
	const bool half = p_transform == 2 || p_transform == 4;
	const bool three_quarters = p_transform == 3 || p_transform == 5;
	switch (p_orientation) {
		case OS::SCREEN_ORIENTATION_SENSOR:
			if (upright) {
				return QT_EXTENDED_SURFACE_ORIENTATION_PORTRAIT;
			}
			if (quarter) {
				return QT_EXTENDED_SURFACE_ORIENTATION_LANDSCAPE;
			}
			if (half) {
				return QT_EXTENDED_SURFACE_ORIENTATION_INVERTED_PORTRAIT;
			}
			if (three_quarters) {
				return QT_EXTENDED_SURFACE_ORIENTATION_INVERTED_LANDSCAPE;
			}
			return 0;
		case OS::SCREEN_ORIENTATION_SENSOR_PORTRAIT:
			if (upright) {
				return QT_EXTENDED_SURFACE_ORIENTATION_PORTRAIT;
			}
			if (half) {
				return QT_EXTENDED_SURFACE_ORIENTATION_INVERTED_PORTRAIT;
			}
			return 0;
		case OS::SCREEN_ORIENTATION_SENSOR_LANDSCAPE:
			if (quarter) {
				return QT_EXTENDED_SURFACE_ORIENTATION_LANDSCAPE;
			}
			if (three_quarters) {
				return QT_EXTENDED_SURFACE_ORIENTATION_INVERTED_LANDSCAPE;
			}
			return 0;
		default:
			return 0;
	}
}

void ContextGL_SDL::release_current() {
	SDL_GL_MakeCurrent(sdl_window, nullptr);
}

void ContextGL_SDL::make_current() {
	SDL_GL_MakeCurrent(sdl_window, p->gl_context);
}

void ContextGL_SDL::swap_buffers() {
	SDL_GL_SwapWindow(sdl_window);
}

void ContextGL_SDL::set_attributes() {
	SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 8);
	SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
	SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
}

Error ContextGL_SDL::initialize() {
	// Everything made here, on this thread.
	DriverStartSDL start;
	return initialize(start.finish());
}

Error ContextGL_SDL::initialize(const DriverStartSDL::Outcome &p_made) {
	OS *os = OS::get_singleton();
	os->print("Get display mode\n");
	os->print("Resolution is: %ix%i\n", p_made.mode.w, p_made.mode.h);
	os->print("Try create SDL_Window\n");
	window_width = p_made.mode.w;
	window_height = p_made.mode.h;

	sdl_window = p_made.window;
	FAIL_IF_V(!sdl_window, ERR_UNCONFIGURED);

	if (p_made.context_refused_once && os->is_stdout_verbose()) {
		os->print("GL context refused (%s), trying again without the forward-compatible flag\n", p_made.first_refusal);
	}
	p->gl_context = p_made.gl_context;
	FAIL_IF_V(p->gl_context == NULL, ERR_UNCONFIGURED);
	// A context made on the driver's start-up thread is current on none.
	make_current();

	p->orientation = OS::SCREEN_ORIENTATION_PORTRAIT;
	// Only on Wayland: elsewhere (X11, the offscreen driver of the tests)
	// there is no compositor to tell, and nothing is tried.
	SDL_SysWMinfo info;
	SDL_VERSION(&info.version);
	const bool wayland = SDL_GetWindowWMInfo(sdl_window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_WAYLAND;
	if (os->is_stdout_verbose()) {
		if (wayland) {
			os->print("SDL videdata handled;\n");
		}
		os->print("Try handle wl_output;\n");
	}
	if (wayland) {
		attach_wayland(info.info.wl.display, info.info.wl.surface);
	}
	if (!p->output && os->is_stdout_verbose()) {
		os->print("No wl_output;\n");
	}
	return OK;
}

void ContextGL_SDL::set_use_vsync(bool p_use) {
	if (SDL_GL_SetSwapInterval(p_use ? 1 : 0) < 0) {
		OS::get_singleton()->print(p_use ? "Warning: Unable to enable vsync! SDL Error: %s\n" : "Warning: Unable to disable vsync! SDL Error: %s\n", SDL_GetError());
	}
	vsync_enabled = p_use;
}

bool ContextGL_SDL::is_using_vsync() const {
	return vsync_enabled;
}

int ContextGL_SDL::get_window_width() {
	return window_width;
}

int ContextGL_SDL::get_window_height() {
	return window_height;
}

SDL_Window *ContextGL_SDL::get_window_pointer() {
	return sdl_window;
}

void ContextGL_SDL::set_screen_orientation(OS::ScreenOrientation p_orientation) {
	send_content_orientation(p, content_orientation_for(p_orientation));
	p->orientation = p_orientation;
}

ContextGL_SDL::ContextGL_SDL(SDL_DisplayMode *p_display_mode, const OS::VideoMode &p_default_video_mode, bool p_vsync) {
	p = memnew(ContextGL_SDL_Private);
}

ContextGL_SDL::~ContextGL_SDL() {
	if (p->surface_extension) {
		wl_proxy_destroy(p->surface_extension);
	}
	if (p->output) {
		wl_output_destroy(p->output);
	}
	if (p->gl_context) {
		SDL_GL_DeleteContext(p->gl_context);
	}
	if (sdl_window) {
		SDL_DestroyWindow(sdl_window);
	}
	memdelete(p);
}
