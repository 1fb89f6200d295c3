/*
 * Binds the input interface to scripts and passes the mouse mode through to the OS; the questions
 * about device state are pure virtual and answered by a subclass. A script's event enters through
 * _parse_input_event_in_window, which marks a copy as being in window coordinates and hands it to
 * the virtual parse_input_event. The constructor and destructor keep the singleton pointer, so the
 * input built last is the one that get_singleton returns.
 */
#include "core/os/input.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/os/os.h"

Input *Input::singleton = nullptr;

void Input::_bind_methods() {
	ClassDB::bind_method("is_key_pressed", &Input::is_key_pressed);
	ClassDB::bind_method("is_mouse_button_pressed", &Input::is_mouse_button_pressed);
	ClassDB::bind_method("is_joy_button_pressed", &Input::is_joy_button_pressed);
	ClassDB::bind_method("is_action_pressed", &Input::is_action_pressed);
	ClassDB::bind_method("is_action_just_pressed", &Input::is_action_just_pressed);
	ClassDB::bind_method("is_action_just_released", &Input::is_action_just_released);
	ClassDB::bind_method("get_action_strength", &Input::get_action_strength);
	// Values after the method pointer are defaults for the last parameters, so a script may leave
	// out p_update_existing here. They are written apart from the C++ defaults in the header, and
	// the two have to be kept in step by hand.
	ClassDB::bind_method("add_joy_mapping", &Input::add_joy_mapping, false);
	ClassDB::bind_method("remove_joy_mapping", &Input::remove_joy_mapping);
	ClassDB::bind_method("joy_connection_changed", &Input::joy_connection_changed);
	ClassDB::bind_method("is_joy_known", &Input::is_joy_known);
	ClassDB::bind_method("get_joy_axis", &Input::get_joy_axis);
	ClassDB::bind_method("get_joy_name", &Input::get_joy_name);
	ClassDB::bind_method("get_joy_guid", &Input::get_joy_guid);
	ClassDB::bind_method("get_connected_joypads", &Input::get_connected_joypads);
	ClassDB::bind_method("get_joy_vibration_strength", &Input::get_joy_vibration_strength);
	ClassDB::bind_method("get_joy_vibration_duration", &Input::get_joy_vibration_duration);
	ClassDB::bind_method("get_joy_button_string", &Input::get_joy_button_string);
	ClassDB::bind_method("get_joy_button_index_from_string", &Input::get_joy_button_index_from_string);
	ClassDB::bind_method("get_joy_axis_string", &Input::get_joy_axis_string);
	ClassDB::bind_method("get_joy_axis_index_from_string", &Input::get_joy_axis_index_from_string);
	ClassDB::bind_method("start_joy_vibration", &Input::start_joy_vibration, 0);
	ClassDB::bind_method("stop_joy_vibration", &Input::stop_joy_vibration);
	ClassDB::bind_method("get_gravity", &Input::get_gravity);
	ClassDB::bind_method("get_accelerometer", &Input::get_accelerometer);
	ClassDB::bind_method("get_magnetometer", &Input::get_magnetometer);
	ClassDB::bind_method("get_gyroscope", &Input::get_gyroscope);
	ClassDB::bind_method("get_last_mouse_speed", &Input::get_last_mouse_speed);
	ClassDB::bind_method("get_mouse_button_mask", &Input::get_mouse_button_mask);
	ClassDB::bind_method("set_mouse_mode", &Input::set_mouse_mode);
	ClassDB::bind_method("get_mouse_mode", &Input::get_mouse_mode);
	ClassDB::bind_method("warp_mouse_position", &Input::warp_mouse_position);
	ClassDB::bind_method("action_press", &Input::action_press, 1.0f);
	ClassDB::bind_method("action_release", &Input::action_release);
	// This default is for scripts alone: the C++ declaration requires the shape.
	ClassDB::bind_method("set_default_cursor_shape", &Input::set_default_cursor_shape, CURSOR_ARROW);
	ClassDB::bind_method("set_custom_mouse_cursor", &Input::set_custom_mouse_cursor, CURSOR_ARROW, Vector2());
	// Scripts get the wrapper under the virtual method's name. Binding parse_input_event itself
	// would leave their positions unmarked, to be taken for screen coordinates.
	ClassDB::bind_method("parse_input_event", &Input::_parse_input_event_in_window);
	ClassDB::bind_method("set_use_accumulated_input", &Input::set_use_accumulated_input);

	BIND_ENUM_CONSTANT(MOUSE_MODE_VISIBLE);
	BIND_ENUM_CONSTANT(MOUSE_MODE_HIDDEN);
	BIND_ENUM_CONSTANT(MOUSE_MODE_CAPTURED);
	BIND_ENUM_CONSTANT(MOUSE_MODE_CONFINED);

	BIND_ENUM_CONSTANT(CURSOR_ARROW);
	BIND_ENUM_CONSTANT(CURSOR_IBEAM);
	BIND_ENUM_CONSTANT(CURSOR_POINTING_HAND);
	BIND_ENUM_CONSTANT(CURSOR_CROSS);
	BIND_ENUM_CONSTANT(CURSOR_WAIT);
	BIND_ENUM_CONSTANT(CURSOR_BUSY);
	BIND_ENUM_CONSTANT(CURSOR_DRAG);
	BIND_ENUM_CONSTANT(CURSOR_CAN_DROP);
	BIND_ENUM_CONSTANT(CURSOR_FORBIDDEN);
	BIND_ENUM_CONSTANT(CURSOR_VSIZE);
	BIND_ENUM_CONSTANT(CURSOR_HSIZE);
	BIND_ENUM_CONSTANT(CURSOR_BDIAGSIZE);
	BIND_ENUM_CONSTANT(CURSOR_FDIAGSIZE);
	BIND_ENUM_CONSTANT(CURSOR_MOVE);
	BIND_ENUM_CONSTANT(CURSOR_VSPLIT);
	BIND_ENUM_CONSTANT(CURSOR_HSPLIT);
	BIND_ENUM_CONSTANT(CURSOR_HELP);

	// The signal shares its name with a bound method but carries two values where the method takes
	// four.
	ADD_SIGNAL(MethodInfo("joy_connection_changed", PropertyInfo(Variant::INT, "device"), PropertyInfo(Variant::BOOL, "connected")));
}

void Input::set_mouse_mode(MouseMode p_mode) {
	// Allows 0 to 3, the four MouseMode values. A mode added to the enum needs this bound raised
	// and an OS::MouseMode of the same number, as the cast below goes by number alone.
	FAIL_INDEX((int)p_mode, 4);
	OS::get_singleton()->set_mouse_mode((OS::MouseMode)p_mode);
}

Input::MouseMode Input::get_mouse_mode() const {
	return (MouseMode)OS::get_singleton()->get_mouse_mode();
}

// A script's event is in window coordinates. It is marked on a copy, so
// the script's own object is left as it was.
void Input::_parse_input_event_in_window(const Ref<InputEvent> &p_event) {
	if (p_event.is_null()) {
		parse_input_event(p_event);
		return;
	}
	// The identity transform moves nothing and serves to get a copy: a mouse button event comes
	// back as a new object, a key event as itself.
	Ref<InputEvent> event = p_event->xformed_by(Transform2D());
	// The same pointer means that the event is still the script's own object, so it must not be
	// written to.
	if (event.ptr() != p_event.ptr()) {
		event->set_in_window_coordinates(true);
	}
	parse_input_event(event);
}

Input::Input() {
	singleton = this;
}

Input::~Input() {
	// A destroyed input must not stay reachable as the singleton.
	if (singleton == this) {
		singleton = nullptr;
	}
}
