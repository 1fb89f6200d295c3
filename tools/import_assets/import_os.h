#pragma once

#include "drivers/unix/os_unix.h"

// The platform object of the asset importer: the POSIX layer (files,
// threads, the clock, the terminal logger) and nothing of a window, a
// display, input or a main loop, so it runs where no display is.
class ImportOS : public OS_Unix {
protected:
	Error initialize(const VideoMode &p_desired, int p_video_driver, int p_audio_driver) override { return OK; }
	void set_main_loop(MainLoop *p_main_loop) override {}
	void delete_main_loop() override {}
	void finalize() override {}
	bool _check_internal_feature_support(const String &p_feature) override { return false; }

public:
	// The core start-up of the POSIX layer; once, before anything else.
	void start_core() { initialize_core(); }

	Point2 get_mouse_position() const override { return Point2(); }
	int get_mouse_button_state() const override { return 0; }
	void set_window_title(const String &p_title) override {}
	void set_video_mode(const VideoMode &p_video_mode, int p_screen = 0) override {}
	VideoMode get_video_mode(int p_screen = 0) const override { return VideoMode(); }
	void get_fullscreen_mode_list(List<VideoMode> *p_list, int p_screen = 0) const override {}
	int get_current_video_driver() const override { return 0; }
	Size2 get_window_size() const override { return Size2(); }
	MainLoop *get_main_loop() const override { return nullptr; }
	bool can_draw() const override { return false; }
	void set_cursor_shape(CursorShape p_shape) override {}
	void set_custom_mouse_cursor(const Ref<Resource> &p_cursor, CursorShape p_shape, const Vector2 &p_hotspot) override {}
	String get_name() const override { return "Import"; }
};
