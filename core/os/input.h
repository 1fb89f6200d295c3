#pragma once

#include "core/math/rect2.h"
#include "core/math/vector2i.h"
#include "core/math/vector3.h"
#include "core/object.h"
#include "core/os/input_event.h"

#include <atomic>

class Array;

// The interface through which the platform hands in input events and
// scripts and engine code ask about the state of the input devices: keys
// and buttons held, the pointer, joypads, sensors and action states. The
// default input (main/input_default) is its one implementation.
class Input : public Object {
	TDCLASS(Input, Object);

	static Input *singleton;

	void _parse_input_event_in_window(const Ref<InputEvent> &p_event);

protected:
	// Whether the last mouse position came from an event in window
	// coordinates (InputEvent::is_in_window_coordinates).
	std::atomic<bool> mouse_in_window_coordinates{ false };

protected:
	static void _bind_methods();

public:
	enum MouseMode : uint32_t {
		MOUSE_MODE_VISIBLE,
		MOUSE_MODE_HIDDEN,
		MOUSE_MODE_CAPTURED,
		MOUSE_MODE_CONFINED,
	};

	enum CursorShape : uint32_t {
		CURSOR_ARROW,
		CURSOR_IBEAM,
		CURSOR_POINTING_HAND,
		CURSOR_CROSS,
		CURSOR_WAIT,
		CURSOR_BUSY,
		CURSOR_DRAG,
		CURSOR_CAN_DROP,
		CURSOR_FORBIDDEN,
		CURSOR_VSIZE,
		CURSOR_HSIZE,
		CURSOR_BDIAGSIZE,
		CURSOR_FDIAGSIZE,
		CURSOR_MOVE,
		CURSOR_VSPLIT,
		CURSOR_HSPLIT,
		CURSOR_HELP,
		CURSOR_MAX,
	};

	// One raw axis reading: min 0 for an axis from 0 to 1, -1 for a centred one.
	struct JoyAxis {
		int min = 0;
		float value = 0;
	};

	// The last one built; cleared only by its own destruction.
	static Input *get_singleton() { return singleton; }

	// The OS's mouse mode; a mode out of range is reported and ignored.
	void set_mouse_mode(MouseMode p_mode);
	MouseMode get_mouse_mode() const;

	virtual bool is_key_pressed(int p_scancode) const = 0;
	virtual bool is_mouse_button_pressed(int p_button) const = 0;
	virtual bool is_joy_button_pressed(int p_device, int p_button) const = 0;
	virtual bool is_action_pressed(const StringName &p_action) const = 0;
	virtual bool is_action_just_pressed(const StringName &p_action) const = 0;
	virtual bool is_action_just_released(const StringName &p_action) const = 0;
	virtual float get_action_strength(const StringName &p_action) const = 0;

	virtual float get_joy_axis(int p_device, int p_axis) const = 0;
	virtual String get_joy_name(int p_idx) = 0;
	virtual Array get_connected_joypads() = 0;
	virtual void joy_connection_changed(int p_idx, bool p_connected, const String &p_name, const String &p_guid = "") = 0;
	virtual void add_joy_mapping(const String &p_mapping, bool p_update_existing = false) = 0;
	virtual void remove_joy_mapping(const String &p_guid) = 0;
	virtual bool is_joy_known(int p_device) = 0;
	virtual String get_joy_guid(int p_device) const = 0;
	virtual Vector2 get_joy_vibration_strength(int p_device) = 0;
	virtual float get_joy_vibration_duration(int p_device) = 0;
	virtual uint64_t get_joy_vibration_timestamp(int p_device) = 0;
	virtual void start_joy_vibration(int p_device, float p_weak_magnitude, float p_strong_magnitude, float p_duration = 0) = 0;
	virtual void stop_joy_vibration(int p_device) = 0;

	// The joypad driver's side, for drivers above the platform layer (a
	// native library's AR/VR controllers): the lowest slot not connected
	// (-1 when all are), and raw button and axis changes of a slot, which
	// become joypad events through its mapping.
	virtual int get_unused_joy_id() = 0;
	virtual void joy_button(int p_device, int p_button, bool p_pressed) = 0;
	virtual void joy_axis(int p_device, int p_axis, const JoyAxis &p_value) = 0;

	virtual Point2 get_mouse_position() const = 0;
	virtual Point2 get_last_mouse_speed() const = 0;
	virtual int get_mouse_button_mask() const = 0;

	virtual void warp_mouse_position(const Vector2 &p_to) = 0;
	virtual Vector2i warp_mouse_motion(const Ref<InputEventMouseMotion> &p_motion, const Rect2 &p_rect) = 0;

	virtual Vector3 get_gravity() const = 0;
	virtual Vector3 get_accelerometer() const = 0;
	virtual Vector3 get_magnetometer() const = 0;
	virtual Vector3 get_gyroscope() const = 0;

	virtual void action_press(const StringName &p_action, float p_strength = 1.0f) = 0;
	virtual void action_release(const StringName &p_action) = 0;

	virtual bool is_emulating_touch_from_mouse() const = 0;
	virtual bool is_emulating_mouse_from_touch() const = 0;

	virtual CursorShape get_default_cursor_shape() const = 0;
	virtual void set_default_cursor_shape(CursorShape p_shape) = 0;
	virtual void set_custom_mouse_cursor(const Ref<Resource> &p_cursor, CursorShape p_shape = CURSOR_ARROW, const Vector2 &p_hotspot = Vector2()) = 0;
	virtual void set_mouse_in_window(bool p_in_window) = 0;

	virtual String get_joy_button_string(int p_button) = 0;
	virtual String get_joy_axis_string(int p_axis) = 0;
	virtual int get_joy_button_index_from_string(const String &p_button) = 0;
	virtual int get_joy_axis_index_from_string(const String &p_axis) = 0;

	virtual void parse_input_event(const Ref<InputEvent> &p_event) = 0;
	bool is_mouse_position_in_window_coordinates() const { return mouse_in_window_coordinates.load(std::memory_order_relaxed); }
	virtual void accumulate_input_event(const Ref<InputEvent> &p_event) = 0;
	virtual void flush_accumulated_events() = 0;
	virtual void set_use_accumulated_input(bool p_enable) = 0;

	// Releases a mouse button still held by touch-to-mouse emulation, when
	// the window regains focus; only the default input emulates.
	virtual void ensure_touch_mouse_raised() {}

	// Scripts get no completion suggestions from the input.
	void get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const override {}

	Input();
	~Input();
};
