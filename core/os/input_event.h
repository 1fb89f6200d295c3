/*
 * Declares the event types together with the button, axis and MIDI numbers they carry. An event
 * plays one of two parts: something that happened on a device, or the pattern an action is bound
 * to, and action_match is called on the pattern with the other as its argument. The virtual
 * methods of the base class answer no, an empty text or the event itself, and a type overrides
 * those that apply to it. Intermediate classes hold the fields shared by keys, mouse events and
 * gestures.
 */
#pragma once

#include "core/math/vector2.h"
#include "core/resource.h"
#include "core/string_name.h"

// A declaration is enough, as the transform is passed by reference here; code that uses its
// members needs the full header.
struct Transform2D;

// Input events as the platform hands them to the input state, the input map
// compares them with the events bound to actions, and receivers see them.

enum ButtonList {
	// Numbering starts at 1, so the default button_index of 0 stands for no button. as_text
	// indexes its table of names by these values, so the order must stay the same in both.
	BUTTON_LEFT = 1,
	BUTTON_RIGHT = 2,
	BUTTON_MIDDLE = 3,
	// Wheel steps are reported as buttons. They have an index but no mask constant below.
	BUTTON_WHEEL_UP = 4,
	BUTTON_WHEEL_DOWN = 5,
	BUTTON_WHEEL_LEFT = 6,
	BUTTON_WHEEL_RIGHT = 7,
	BUTTON_XBUTTON1 = 8,
	BUTTON_XBUTTON2 = 9,
	// Mask bits: 1 << (button index - 1).
	BUTTON_MASK_LEFT = (1 << (BUTTON_LEFT - 1)),
	// The index is 2, so the bit is 1 << 1 = 2; for BUTTON_XBUTTON1, index 8, it is 1 << 7 = 128.
	// An index and a mask are not interchangeable: the value 2 is the right button as either, but
	// 3 is the middle button as an index and left plus right as a mask.
	BUTTON_MASK_RIGHT = (1 << (BUTTON_RIGHT - 1)),
	BUTTON_MASK_MIDDLE = (1 << (BUTTON_MIDDLE - 1)),
	BUTTON_MASK_XBUTTON1 = (1 << (BUTTON_XBUTTON1 - 1)),
	BUTTON_MASK_XBUTTON2 = (1 << (BUTTON_XBUTTON2 - 1)),
};

// Joypad buttons and axes by index; the aliases name the buttons of common
// controllers.
enum JoystickList {
	JOY_BUTTON_0 = 0,
	JOY_BUTTON_1 = 1,
	JOY_BUTTON_2 = 2,
	JOY_BUTTON_3 = 3,
	JOY_BUTTON_4 = 4,
	JOY_BUTTON_5 = 5,
	JOY_BUTTON_6 = 6,
	JOY_BUTTON_7 = 7,
	JOY_BUTTON_8 = 8,
	JOY_BUTTON_9 = 9,
	JOY_BUTTON_10 = 10,
	JOY_BUTTON_11 = 11,
	JOY_BUTTON_12 = 12,
	JOY_BUTTON_13 = 13,
	JOY_BUTTON_14 = 14,
	JOY_BUTTON_15 = 15,
	// One past the last button, for sizing arrays and checking ranges: valid indices are 0 to 15.
	JOY_BUTTON_MAX = 16,

	// Aliases share the numbers above, so one switch cannot have both JOY_L and JOY_BUTTON_4 as
	// cases.
	JOY_L = JOY_BUTTON_4,
	JOY_R = JOY_BUTTON_5,
	JOY_L2 = JOY_BUTTON_6,
	JOY_R2 = JOY_BUTTON_7,
	JOY_L3 = JOY_BUTTON_8,
	JOY_R3 = JOY_BUTTON_9,
	JOY_SELECT = JOY_BUTTON_10,
	JOY_START = JOY_BUTTON_11,
	JOY_DPAD_UP = JOY_BUTTON_12,
	JOY_DPAD_DOWN = JOY_BUTTON_13,
	JOY_DPAD_LEFT = JOY_BUTTON_14,
	JOY_DPAD_RIGHT = JOY_BUTTON_15,

	// These names follow the label printed on each controller, while the number follows the place
	// of the button. JOY_SONY_X, JOY_XBOX_A and JOY_DS_B are all button 0, and JOY_DS_A is 1 where
	// JOY_XBOX_A is 0.
	JOY_SONY_CIRCLE = JOY_BUTTON_1,
	JOY_SONY_X = JOY_BUTTON_0,
	JOY_SONY_SQUARE = JOY_BUTTON_2,
	JOY_SONY_TRIANGLE = JOY_BUTTON_3,

	JOY_XBOX_B = JOY_BUTTON_1,
	JOY_XBOX_A = JOY_BUTTON_0,
	JOY_XBOX_X = JOY_BUTTON_2,
	JOY_XBOX_Y = JOY_BUTTON_3,

	JOY_DS_A = JOY_BUTTON_1,
	JOY_DS_B = JOY_BUTTON_0,
	JOY_DS_X = JOY_BUTTON_3,
	JOY_DS_Y = JOY_BUTTON_2,

	JOY_AXIS_0 = 0,
	JOY_AXIS_1 = 1,
	JOY_AXIS_2 = 2,
	JOY_AXIS_3 = 3,
	JOY_AXIS_4 = 4,
	JOY_AXIS_5 = 5,
	JOY_AXIS_6 = 6,
	JOY_AXIS_7 = 7,
	JOY_AXIS_8 = 8,
	JOY_AXIS_9 = 9,
	// Valid axes are 0 to 9.
	JOY_AXIS_MAX = 10,

	JOY_ANALOG_LX = JOY_AXIS_0,
	JOY_ANALOG_LY = JOY_AXIS_1,
	JOY_ANALOG_RX = JOY_AXIS_2,
	JOY_ANALOG_RY = JOY_AXIS_3,
	// The triggers exist twice, as an axis here and as a button in JOY_L2 and JOY_R2. Button and
	// axis numbers are separate ranges, so the equal value 6 does not make them the same input.
	JOY_ANALOG_L2 = JOY_AXIS_6,
	JOY_ANALOG_R2 = JOY_AXIS_7,
};

// The high nibble of the status byte of the MIDI channel voice messages.
enum MidiMessageList {
	// In a status byte such as 0x93 the high nibble 0x9 says note on and the low nibble 3 is the
	// channel.
	MIDI_MESSAGE_NOTE_OFF = 0x8,
	MIDI_MESSAGE_NOTE_ON = 0x9,
	MIDI_MESSAGE_AFTERTOUCH = 0xA,
	MIDI_MESSAGE_CONTROL_CHANGE = 0xB,
	MIDI_MESSAGE_PROGRAM_CHANGE = 0xC,
	MIDI_MESSAGE_CHANNEL_PRESSURE = 0xD,
	MIDI_MESSAGE_PITCH_BEND = 0xE,
};

// The base of all events. It knows the device and the coordinate space but has no position or
// pressed state of its own, so a type without a pressed state, such as a drag, reports false from
// is_pressed.
class InputEvent : public Resource {
	TDCLASS(InputEvent, Resource);

	// Carried over by each xformed_by that makes a new event. The action_match methods do not
	// compare it, so choosing by device is up to their caller.
	int device = 0;
	// Set on the events a script hands to the input: their points are in
	// the window's coordinates (OS.window_size), where the platform's are
	// in the screen's, which differ when the picture is turned on a
	// landscape panel. Only the root viewport reads it.
	bool in_window_coordinates = false;

protected:
	static void _bind_methods();

public:
	// The device of the mouse events that the input makes from touches.
	static const int DEVICE_ID_TOUCH_MOUSE = -1;

	void set_device(int p_device) { device = p_device; }
	int get_device() const { return device; }
	void set_in_window_coordinates(bool p_in_window) { in_window_coordinates = p_in_window; }
	bool is_in_window_coordinates() const { return in_window_coordinates; }

	// Questions to the input map about this event and a named action. An
	// echo of a key is the action but does not press it.
	bool is_action(const StringName &p_action) const;
	bool is_action_pressed(const StringName &p_action) const;
	bool is_action_released(const StringName &p_action) const;
	// 0 when the event is not part of the action, so a 0 does not tell whether it matched.
	float get_action_strength(const StringName &p_action) const;

	virtual bool is_pressed() const { return false; }
	virtual bool is_echo() const { return false; }
	virtual String as_text() const;
	// Positional events answer with a new event; the others with themselves.
	virtual Ref<InputEvent> xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs = Vector2()) const;
	// Called on an event bound to an action: whether p_event belongs to the
	// action. Only on a match, and only through the pointers given, are the
	// pressed state and the strength (0 to 1) written.
	virtual bool action_match(const Ref<InputEvent> &p_event, bool *p_pressed, float *p_strength, float p_deadzone) const { return false; }
	// Compares this event, as a shortcut, with an incoming one. Types that do not override it
	// never match as a shortcut.
	virtual bool shortcut_match(const Ref<InputEvent> &p_event) const { return false; }
	// True for the types that also override action_match, which are the ones able to serve as a
	// binding. A new type should override both or neither.
	virtual bool is_action_type() const { return false; }
	// Merges the following event into this one where both can merge.
	virtual bool accumulate(const Ref<InputEvent> &p_event) { return false; }
};

// Adds the modifier keys held at the time of the event, for keys, mouse events and gestures alike.
class InputEventWithModifiers : public InputEvent {
	TDCLASS(InputEventWithModifiers, InputEvent);

	// Four adjacent flags, copied as one by set_modifiers_from_event.
	bool shift = false;
	bool alt = false;
	bool control = false;
	bool meta = false;

protected:
	static void _bind_methods();

public:
	void set_shift(bool p_enabled) { shift = p_enabled; }
	bool get_shift() const { return shift; }
	void set_alt(bool p_enabled) { alt = p_enabled; }
	bool get_alt() const { return alt; }
	void set_control(bool p_enabled) { control = p_enabled; }
	bool get_control() const { return control; }
	void set_metakey(bool p_enabled) { meta = p_enabled; }
	bool get_metakey() const { return meta; }
	// There is no flag of its own: the command key is control.
	void set_command(bool p_enabled) { control = p_enabled; }
	bool get_command() const { return control; }

	// Copies the four flags and nothing else; a null source is reported and leaves this event as
	// it was.
	void set_modifiers_from_event(const InputEventWithModifiers *p_event);
};

class InputEventKey : public InputEventWithModifiers {
	TDCLASS(InputEventKey, InputEventWithModifiers);

	bool pressed = false;
	// The key alone, without modifier bits. get_scancode_with_modifiers adds those from the flags
	// on each call, so the stored value must stay free of them for the comparison in action_match
	// to hold.
	uint32_t scancode = 0;
	// The character that the key produced, if any. Neither action nor shortcut matching looks at
	// it.
	uint32_t unicode = 0;
	// Set on the repeats of a held key. Such an event still answers true to is_pressed, so a
	// receiver that wants the first press alone must ask is_echo too.
	bool echo = false;

protected:
	static void _bind_methods();

public:
	void set_pressed(bool p_pressed) { pressed = p_pressed; }
	bool is_pressed() const override { return pressed; }
	void set_scancode(uint32_t p_scancode) { scancode = p_scancode; }
	uint32_t get_scancode() const { return scancode; }
	void set_unicode(uint32_t p_unicode) { unicode = p_unicode; }
	uint32_t get_unicode() const { return unicode; }
	void set_echo(bool p_enable) { echo = p_enable; }
	bool is_echo() const override { return echo; }

	uint32_t get_scancode_with_modifiers() const;

	String as_text() const override;
	bool action_match(const Ref<InputEvent> &p_event, bool *p_pressed, float *p_strength, float p_deadzone) const override;
	bool shortcut_match(const Ref<InputEvent> &p_event) const override;
	bool is_action_type() const override { return true; }
};

// The part common to mouse buttons and motion. It does not override xformed_by, so each concrete
// type makes its own copy and must include these fields.
class InputEventMouse : public InputEventWithModifiers {
	TDCLASS(InputEventMouse, InputEventWithModifiers);

	// The buttons held, as a sum of BUTTON_MASK_ bits, unlike button_index, which names the one
	// button an event is about.
	int button_mask = 0;
	Vector2 pos;
	// Transformed along with pos but without the local offset, so the two can drift apart as an
	// event is handed down through nested coordinate spaces.
	Vector2 global_pos;

protected:
	static void _bind_methods();

public:
	void set_button_mask(int p_mask) { button_mask = p_mask; }
	int get_button_mask() const { return button_mask; }
	void set_position(const Vector2 &p_pos) { pos = p_pos; }
	Vector2 get_position() const { return pos; }
	void set_global_position(const Vector2 &p_global_pos) { global_pos = p_global_pos; }
	Vector2 get_global_position() const { return global_pos; }
};

// A press or release of one button, and the one mouse event that can be bound to an action.
class InputEventMouseButton : public InputEventMouse {
	TDCLASS(InputEventMouseButton, InputEventMouse);

	// Stays at 1 unless the sender sets it. It does not enter the action's strength, which is 1 or
	// 0 for a mouse button.
	float factor = 1.0f;
	int button_index = 0;
	bool pressed = false;
	bool doubleclick = false;

protected:
	static void _bind_methods();

public:
	void set_factor(float p_factor) { factor = p_factor; }
	float get_factor() const { return factor; }
	void set_button_index(int p_index) { button_index = p_index; }
	int get_button_index() const { return button_index; }
	void set_pressed(bool p_pressed) { pressed = p_pressed; }
	bool is_pressed() const override { return pressed; }
	void set_doubleclick(bool p_doubleclick) { doubleclick = p_doubleclick; }
	bool is_doubleclick() const { return doubleclick; }

	Ref<InputEvent> xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs = Vector2()) const override;
	bool action_match(const Ref<InputEvent> &p_event, bool *p_pressed, float *p_strength, float p_deadzone) const override;
	bool is_action_type() const override { return true; }
	String as_text() const override;
};

class InputEventMouseMotion : public InputEventMouse {
	TDCLASS(InputEventMouseMotion, InputEventMouse);

	// The distance covered since the previous motion. It adds up when events are merged, whereas
	// speed is replaced by the latest value.
	Vector2 relative;
	Vector2 speed;

protected:
	static void _bind_methods();

public:
	void set_relative(const Vector2 &p_relative) { relative = p_relative; }
	Vector2 get_relative() const { return relative; }
	void set_speed(const Vector2 &p_speed) { speed = p_speed; }
	Vector2 get_speed() const { return speed; }

	Ref<InputEvent> xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs = Vector2()) const override;
	String as_text() const override;
	// Changes this event in place and returns true on a merge. On false nothing was changed, and
	// the caller has to keep p_event as an event of its own.
	bool accumulate(const Ref<InputEvent> &p_event) override;
};

class InputEventJoypadMotion : public InputEvent {
	TDCLASS(InputEventJoypadMotion, InputEvent);

	int axis = 0;
	// On an incoming event this is the reading. On a binding its sign picks the direction, so one
	// axis can serve two actions, one bound with -1 and one with 1; its size does not matter for
	// action_match.
	float axis_value = 0;

protected:
	static void _bind_methods();

public:
	void set_axis(int p_axis) { axis = p_axis; }
	int get_axis() const { return axis; }
	void set_axis_value(float p_value) { axis_value = p_value; }
	float get_axis_value() const { return axis_value; }

	// Judges by a fixed half of the travel, not by an action's deadzone.
	bool is_pressed() const override;
	bool action_match(const Ref<InputEvent> &p_event, bool *p_pressed, float *p_strength, float p_deadzone) const override;
	bool is_action_type() const override { return true; }
	String as_text() const override;
};

class InputEventJoypadButton : public InputEvent {
	TDCLASS(InputEventJoypadButton, InputEvent);

	int button_index = 0;
	bool pressed = false;
	// The analog depth of the press, kept beside the pressed flag. Setting one does not change the
	// other, so a sender has to set both.
	float pressure = 0;

protected:
	static void _bind_methods();

public:
	void set_button_index(int p_index) { button_index = p_index; }
	int get_button_index() const { return button_index; }
	void set_pressed(bool p_pressed) { pressed = p_pressed; }
	bool is_pressed() const override { return pressed; }
	void set_pressure(float p_pressure) { pressure = p_pressure; }
	float get_pressure() const { return pressure; }

	bool action_match(const Ref<InputEvent> &p_event, bool *p_pressed, float *p_strength, float p_deadzone) const override;
	// Goes by the button index alone, so a press and a release of the button both match.
	bool shortcut_match(const Ref<InputEvent> &p_event) const override;
	bool is_action_type() const override { return true; }
	String as_text() const override;
};

// A finger going down or up. It is not an action type, so it cannot be bound directly.
class InputEventScreenTouch : public InputEvent {
	TDCLASS(InputEventScreenTouch, InputEvent);

	// Tells apart the fingers on the screen; a drag carries the same kind of number, which lets a
	// receiver follow one finger across events.
	int index = 0;
	Vector2 pos;
	bool pressed = false;

protected:
	static void _bind_methods();

public:
	void set_index(int p_index) { index = p_index; }
	int get_index() const { return index; }
	void set_position(const Vector2 &p_pos) { pos = p_pos; }
	Vector2 get_position() const { return pos; }
	void set_pressed(bool p_pressed) { pressed = p_pressed; }
	bool is_pressed() const override { return pressed; }

	Ref<InputEvent> xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs = Vector2()) const override;
	String as_text() const override;
};

// A finger moving while it is down. Having no pressed state, it answers false to is_pressed, so a
// receiver must not read that as the finger having been lifted.
class InputEventScreenDrag : public InputEvent {
	TDCLASS(InputEventScreenDrag, InputEvent);

	int index = 0;
	Vector2 pos;
	Vector2 relative;
	Vector2 speed;

protected:
	static void _bind_methods();

public:
	void set_index(int p_index) { index = p_index; }
	int get_index() const { return index; }
	void set_position(const Vector2 &p_pos) { pos = p_pos; }
	Vector2 get_position() const { return pos; }
	void set_relative(const Vector2 &p_relative) { relative = p_relative; }
	Vector2 get_relative() const { return relative; }
	void set_speed(const Vector2 &p_speed) { speed = p_speed; }
	Vector2 get_speed() const { return speed; }

	Ref<InputEvent> xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs = Vector2()) const override;
	String as_text() const override;
};

// A press or release of an action by name, with no device input behind it. As a binding it matches
// another action event of the same name; as a shortcut it matches any event that the input map
// counts as part of the action.
class InputEventAction : public InputEvent {
	TDCLASS(InputEventAction, InputEvent);

	StringName action;
	bool pressed = false;

protected:
	static void _bind_methods();

public:
	void set_action(const StringName &p_action) { action = p_action; }
	StringName get_action() const { return action; }
	void set_pressed(bool p_pressed) { pressed = p_pressed; }
	bool is_pressed() const override { return pressed; }

	virtual bool is_action(const StringName &p_action) const { return action == p_action; }

	bool action_match(const Ref<InputEvent> &p_event, bool *p_pressed, float *p_strength, float p_deadzone) const override;
	bool shortcut_match(const Ref<InputEvent> &p_event) const override;
	bool is_action_type() const override { return true; }
	String as_text() const override;
};

// The part common to the touchpad gestures. Unlike a mouse event it has a single position, with no
// global one.
class InputEventGesture : public InputEventWithModifiers {
	TDCLASS(InputEventGesture, InputEventWithModifiers);

	Vector2 pos;

protected:
	static void _bind_methods();

public:
	void set_position(const Vector2 &p_pos) { pos = p_pos; }
	Vector2 get_position() const { return pos; }
};

class InputEventMagnifyGesture : public InputEventGesture {
	TDCLASS(InputEventMagnifyGesture, InputEventGesture);

	// A ratio, so 1 means no change in size.
	float factor = 1.0f;

protected:
	static void _bind_methods();

public:
	void set_factor(float p_factor) { factor = p_factor; }
	float get_factor() const { return factor; }

	Ref<InputEvent> xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs = Vector2()) const override;
	String as_text() const override;
};

class InputEventPanGesture : public InputEventGesture {
	TDCLASS(InputEventPanGesture, InputEventGesture);

	// How far the gesture moved, which xformed_by passes on untransformed.
	Vector2 delta;

protected:
	static void _bind_methods();

public:
	void set_delta(const Vector2 &p_delta) { delta = p_delta; }
	Vector2 get_delta() const { return delta; }

	Ref<InputEvent> xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs = Vector2()) const override;
	String as_text() const override;
};

// A MIDI message taken apart into fields. It has no position, so xformed_by returns the event
// itself.
class InputEventMIDI : public InputEvent {
	TDCLASS(InputEventMIDI, InputEvent);

	int channel = 0;
	// One of the MidiMessageList values. It decides which of the fields below mean something:
	// pitch and velocity go with notes, the controller fields with a control change. The others
	// stay at 0 unless the sender sets them.
	int message = 0;
	int pitch = 0;
	int velocity = 0;
	int instrument = 0;
	int pressure = 0;
	int controller_number = 0;
	int controller_value = 0;

protected:
	static void _bind_methods();

public:
	void set_channel(int p_channel) { channel = p_channel; }
	int get_channel() const { return channel; }
	void set_message(int p_message) { message = p_message; }
	int get_message() const { return message; }
	void set_pitch(int p_pitch) { pitch = p_pitch; }
	int get_pitch() const { return pitch; }
	void set_velocity(int p_velocity) { velocity = p_velocity; }
	int get_velocity() const { return velocity; }
	void set_instrument(int p_instrument) { instrument = p_instrument; }
	int get_instrument() const { return instrument; }
	void set_pressure(int p_pressure) { pressure = p_pressure; }
	int get_pressure() const { return pressure; }
	void set_controller_number(int p_number) { controller_number = p_number; }
	int get_controller_number() const { return controller_number; }
	void set_controller_value(int p_value) { controller_value = p_value; }
	int get_controller_value() const { return controller_value; }

	String as_text() const override;
};
