#pragma once

// The answers of a platform object that has no window, no display modes, no
// pointer and no main loop of its own, over any platform base: the headless
// platform object builds on OS, the Unix layer's tests on OS_Unix.

#include "core/os/os.h"

namespace tandu_test {

template <class T>
class WindowlessOS : public T {
protected:
	Error initialize(const OS::VideoMode &p_desired, int p_video_driver, int p_audio_driver) override { return OK; }
	void set_main_loop(MainLoop *p_main_loop) override {}
	void delete_main_loop() override {}
	void finalize() override {}
	bool _check_internal_feature_support(const String &p_feature) override { return false; }

public:
	Point2 get_mouse_position() const override { return Point2(); }
	int get_mouse_button_state() const override { return 0; }
	void set_window_title(const String &p_title) override {}
	void set_video_mode(const OS::VideoMode &p_video_mode, int p_screen) override {}
	OS::VideoMode get_video_mode(int p_screen) const override { return OS::VideoMode(); }
	void get_fullscreen_mode_list(List<OS::VideoMode> *p_list, int p_screen) const override {}
	int get_current_video_driver() const override { return 0; }
	Size2 get_window_size() const override { return Size2(); }
	MainLoop *get_main_loop() const override { return nullptr; }
	bool can_draw() const override { return false; }
	void set_cursor_shape(OS::CursorShape p_shape) override {}
	void set_custom_mouse_cursor(const Ref<Resource> &p_cursor, OS::CursorShape p_shape, const Vector2 &p_hotspot) override {}
};

} // namespace tandu_test
