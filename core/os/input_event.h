#pragma once

#include "core/math/vector2.h"
#include "core/resource.h"

// Input events as the platform hands them to the input state. So far each
// kind carries only its fields; text forms, action matching and the script
// bindings join with the input system, which also owns this file.

enum ButtonList {
	BUTTON_LEFT = 1,
	BUTTON_RIGHT = 2,
	BUTTON_MIDDLE = 3,
	BUTTON_WHEEL_UP = 4,
	BUTTON_WHEEL_DOWN = 5,
	BUTTON_WHEEL_LEFT = 6,
	BUTTON_WHEEL_RIGHT = 7,
	BUTTON_XBUTTON1 = 8,
	BUTTON_XBUTTON2 = 9,
	// Mask bits: 1 << (button index - 1).
	BUTTON_MASK_LEFT = (1 << (BUTTON_LEFT - 1)),
	BUTTON_MASK_RIGHT = (1 << (BUTTON_RIGHT - 1)),
	BUTTON_MASK_MIDDLE = (1 << (BUTTON_MIDDLE - 1)),
	BUTTON_MASK_XBUTTON1 = (1 << (BUTTON_XBUTTON1 - 1)),
	BUTTON_MASK_XBUTTON2 = (1 << (BUTTON_XBUTTON2 - 1)),
};

class InputEvent : public Resource {
	TDCLASS(InputEvent, Resource);

	int device = 0;

public:
	void set_device(int p_device) { device = p_device; }
	int get_device() const { return device; }
};

class InputEventWithModifiers : public InputEvent {
	TDCLASS(InputEventWithModifiers, InputEvent);

	bool shift = false;
	bool alt = false;
	bool control = false;
	bool meta = false;

public:
	void set_shift(bool p_enabled) { shift = p_enabled; }
	bool get_shift() const { return shift; }
	void set_alt(bool p_enabled) { alt = p_enabled; }
	bool get_alt() const { return alt; }
	void set_control(bool p_enabled) { control = p_enabled; }
	bool get_control() const { return control; }
	void set_metakey(bool p_enabled) { meta = p_enabled; }
	bool get_metakey() const { return meta; }
};

class InputEventKey : public InputEventWithModifiers {
	TDCLASS(InputEventKey, InputEventWithModifiers);

	bool pressed = false;
	uint32_t scancode = 0;
	uint32_t unicode = 0;
	bool echo = false;

public:
	void set_pressed(bool p_pressed) { pressed = p_pressed; }
	bool is_pressed() const { return pressed; }
	void set_scancode(uint32_t p_scancode) { scancode = p_scancode; }
	uint32_t get_scancode() const { return scancode; }
	void set_unicode(uint32_t p_unicode) { unicode = p_unicode; }
	uint32_t get_unicode() const { return unicode; }
	void set_echo(bool p_enable) { echo = p_enable; }
	bool is_echo() const { return echo; }
};

class InputEventMouse : public InputEventWithModifiers {
	TDCLASS(InputEventMouse, InputEventWithModifiers);

	int button_mask = 0;
	Vector2 pos;
	Vector2 global_pos;

public:
	void set_button_mask(int p_mask) { button_mask = p_mask; }
	int get_button_mask() const { return button_mask; }
	void set_position(const Vector2 &p_pos) { pos = p_pos; }
	Vector2 get_position() const { return pos; }
	void set_global_position(const Vector2 &p_global_pos) { global_pos = p_global_pos; }
	Vector2 get_global_position() const { return global_pos; }
};

class InputEventMouseButton : public InputEventMouse {
	TDCLASS(InputEventMouseButton, InputEventMouse);

	int button_index = 0;
	bool pressed = false;
	bool doubleclick = false;

public:
	void set_button_index(int p_index) { button_index = p_index; }
	int get_button_index() const { return button_index; }
	void set_pressed(bool p_pressed) { pressed = p_pressed; }
	bool is_pressed() const { return pressed; }
	void set_doubleclick(bool p_doubleclick) { doubleclick = p_doubleclick; }
	bool is_doubleclick() const { return doubleclick; }
};

class InputEventMouseMotion : public InputEventMouse {
	TDCLASS(InputEventMouseMotion, InputEventMouse);

	Vector2 relative;
	Vector2 speed;

public:
	void set_relative(const Vector2 &p_relative) { relative = p_relative; }
	Vector2 get_relative() const { return relative; }
	void set_speed(const Vector2 &p_speed) { speed = p_speed; }
	Vector2 get_speed() const { return speed; }
};

class InputEventScreenTouch : public InputEvent {
	TDCLASS(InputEventScreenTouch, InputEvent);

	int index = 0;
	Vector2 pos;
	bool pressed = false;

public:
	void set_index(int p_index) { index = p_index; }
	int get_index() const { return index; }
	void set_position(const Vector2 &p_pos) { pos = p_pos; }
	Vector2 get_position() const { return pos; }
	void set_pressed(bool p_pressed) { pressed = p_pressed; }
	bool is_pressed() const { return pressed; }
};

class InputEventScreenDrag : public InputEvent {
	TDCLASS(InputEventScreenDrag, InputEvent);

	int index = 0;
	Vector2 pos;
	Vector2 relative;

public:
	void set_index(int p_index) { index = p_index; }
	int get_index() const { return index; }
	void set_position(const Vector2 &p_pos) { pos = p_pos; }
	Vector2 get_position() const { return pos; }
	void set_relative(const Vector2 &p_relative) { relative = p_relative; }
	Vector2 get_relative() const { return relative; }
};

class InputEventJoypadMotion : public InputEvent {
	TDCLASS(InputEventJoypadMotion, InputEvent);

	int axis = 0;
	float axis_value = 0;

protected:
	static void _bind_methods();

public:
	void set_axis(int p_axis) { axis = p_axis; }
	int get_axis() const { return axis; }
	void set_axis_value(float p_value) { axis_value = p_value; }
	float get_axis_value() const { return axis_value; }
};

class InputEventJoypadButton : public InputEvent {
	TDCLASS(InputEventJoypadButton, InputEvent);

	int button_index = 0;

protected:
	static void _bind_methods();

public:
	void set_button_index(int p_index) { button_index = p_index; }
	int get_button_index() const { return button_index; }
};

// The kinds below are registered with the class registry; their fields and
// bindings join with the input system.

class InputEventAction : public InputEvent {
	TDCLASS(InputEventAction, InputEvent);

protected:
	static void _bind_methods();
};

class InputEventGesture : public InputEventWithModifiers {
	TDCLASS(InputEventGesture, InputEventWithModifiers);

protected:
	static void _bind_methods();
};

class InputEventMagnifyGesture : public InputEventGesture {
	TDCLASS(InputEventMagnifyGesture, InputEventGesture);

protected:
	static void _bind_methods();
};

class InputEventPanGesture : public InputEventGesture {
	TDCLASS(InputEventPanGesture, InputEventGesture);

protected:
	static void _bind_methods();
};

class InputEventMIDI : public InputEvent {
	TDCLASS(InputEventMIDI, InputEvent);

protected:
	static void _bind_methods();
};
