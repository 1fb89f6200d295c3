/*
 * Gives core tests a concrete Input whose overrides are all inline and free of side effects, so a
 * test subclass replaces just the calls it wants to watch. Nothing set through one method can be
 * read back through another: a pressed action still reads as not pressed. Events stop at the
 * method they are handed to, so there is nothing for a flush to deliver. Each method is marked
 * override, so a signature that drifts from Input's stops compilation.
 */
#pragma once

#include "core/array.h"
#include "core/os/input.h"

namespace tandu_test {

// An input that keeps no state: every question answers nothing, every
// request is dropped. Core tests derive from it to see what reaches the
// input singleton without the default input of the main layer.
class InputStub : public Input {
	TDCLASS(InputStub, Input);

public:
	bool is_key_pressed(int) const override { return false; }
	bool is_mouse_button_pressed(int) const override { return false; }
	bool is_joy_button_pressed(int, int) const override { return false; }
	bool is_action_pressed(const StringName &) const override { return false; }
	bool is_action_just_pressed(const StringName &) const override { return false; }
	bool is_action_just_released(const StringName &) const override { return false; }
	float get_action_strength(const StringName &) const override { return 0; }
	float get_joy_axis(int, int) const override { return 0; }
	String get_joy_name(int) override { return String(); }
	Array get_connected_joypads() override { return Array(); }
	void joy_connection_changed(int, bool, const String &, const String &) override {}
	void add_joy_mapping(const String &, bool) override {}
	void remove_joy_mapping(const String &) override {}
	bool is_joy_known(int) override { return false; }
	String get_joy_guid(int) const override { return String(); }
	Vector2 get_joy_vibration_strength(int) override { return Vector2(); }
	float get_joy_vibration_duration(int) override { return 0; }
	uint64_t get_joy_vibration_timestamp(int) override { return 0; }
	void start_joy_vibration(int, float, float, float) override {}
	void stop_joy_vibration(int) override {}
	// -1 lies outside the range of device ids, so a caller cannot take the answer for a free slot,
	// as it could with 0.
	int get_unused_joy_id() override { return -1; }
	void joy_button(int, int, bool) override {}
	void joy_axis(int, int, const JoyAxis &) override {}
	Point2 get_mouse_position() const override { return Point2(); }
	Point2 get_last_mouse_speed() const override { return Point2(); }
	int get_mouse_button_mask() const override { return 0; }
	void warp_mouse_position(const Vector2 &) override {}
	// A caller that moves something by this result sees zero movement, whatever the event carries.
	Vector2i warp_mouse_motion(const Ref<InputEventMouseMotion> &, const Rect2 &) override { return Vector2i(); }
	Vector3 get_gravity() const override { return Vector3(); }
	Vector3 get_accelerometer() const override { return Vector3(); }
	Vector3 get_magnetometer() const override { return Vector3(); }
	Vector3 get_gyroscope() const override { return Vector3(); }
	void action_press(const StringName &, float) override {}
	void action_release(const StringName &) override {}
	bool is_emulating_touch_from_mouse() const override { return false; }
	bool is_emulating_mouse_from_touch() const override { return false; }
	// An enum has no empty value, so the plain arrow stands in, even after
	// set_default_cursor_shape was given another shape.
	CursorShape get_default_cursor_shape() const override { return CURSOR_ARROW; }
	void set_default_cursor_shape(CursorShape) override {}
	void set_custom_mouse_cursor(const Ref<Resource> &, CursorShape, const Vector2 &) override {}
	void set_mouse_in_window(bool) override {}
	String get_joy_button_string(int) override { return String(); }
	String get_joy_axis_string(int) override { return String(); }
	// -1 means no match here and in the axis lookup below; 0 would be a usable index.
	int get_joy_button_index_from_string(const String &) override { return -1; }
	int get_joy_axis_index_from_string(const String &) override { return -1; }
	void parse_input_event(const Ref<InputEvent> &) override {}
	// Does not forward to parse_input_event, so a subclass that records events there sees none
	// that came in by accumulation.
	void accumulate_input_event(const Ref<InputEvent> &) override {}
	void flush_accumulated_events() override {}
	void set_use_accumulated_input(bool) override {}
};

} // namespace tandu_test
