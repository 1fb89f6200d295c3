#pragma once

#include "core/os/os.h"
#include "drivers/gl_context/context_gl.h"
#include "platform/sailfish/driver_start_sdl.h"

#include <SDL2/SDL_video.h>

struct ContextGL_SDL_Private;
struct wl_display;
struct wl_surface;

// The OpenGL ES 2.0 context of the platform and the one full-screen window it
// lives in. It also tells the compositor which way the game's content is
// turned: a fixed orientation at once, a sensor orientation by following the
// output transform that the compositor reports.
class ContextGL_SDL : public ContextGL {
	ContextGL_SDL_Private *p;
	SDL_Window *sdl_window = nullptr;
	bool vsync_enabled = false;
	int window_width = 0;
	int window_height = 0;

public:
	void release_current() override;
	void make_current() override;
	void swap_buffers() override;
	// Starts SDL's video and makes the window (the size of the desktop
	// display) and the context, all on this thread.
	Error initialize() override;
	// Takes the window and context a driver start-up made (checked here,
	// with the texts of the steps that made them) and makes the context
	// current on this thread.
	Error initialize(const DriverStartSDL::Outcome &p_made);
	// The attributes of the context asked for: set before the GL library
	// loads and before the window is made.
	static void set_attributes();
	void set_use_vsync(bool p_use) override;
	bool is_using_vsync() const override;

	// The display size read by initialize.
	virtual int get_window_width();
	virtual int get_window_height();
	virtual SDL_Window *get_window_pointer();

	void set_screen_orientation(OS::ScreenOrientation p_orientation);

	// Binds the compositor's output and surface extension for the surface
	// through the display's registry and follows the output's transform.
	// initialize does this when SDL reports a Wayland window.
	void attach_wayland(wl_display *p_display, wl_surface *p_surface);

	// The content orientation the compositor is told for a fixed orientation,
	// 0 for the sensor orientations (they follow the output instead).
	static int content_orientation_for(OS::ScreenOrientation p_orientation);
	// The content orientation for an output transform reported while the
	// orientation is in force; 0 when nothing is to be sent.
	static int content_orientation_for_transform(OS::ScreenOrientation p_orientation, int p_transform);

	// None of the arguments changes the context: the window always takes the
	// desktop display's size and is always full screen.
	ContextGL_SDL(SDL_DisplayMode *p_display_mode, const OS::VideoMode &p_default_video_mode, bool p_vsync);
	~ContextGL_SDL();
};
