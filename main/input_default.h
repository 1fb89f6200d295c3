#pragma once

#include "core/map.h"
#include "core/set.h"
#include "core/os/input.h"
#include "core/vector.h"

class MainLoop;
class Mutex;

// The engine's one input implementation. So far it holds the joypad records
// and the controller mapping database; the parsing of events and the device
// state join next, so the class stays abstract until then.
class InputDefault : public Input {
	TDCLASS(InputDefault, Input);

public:
	enum {
		JOYPADS_MAX = 16,
		JOY_RAW_BUTTONS = 35,
	};

	enum HatMask {
		HAT_MASK_UP = 1,
		HAT_MASK_RIGHT = 2,
		HAT_MASK_DOWN = 4,
		HAT_MASK_LEFT = 8,
	};

	enum HatDir {
		HAT_UP,
		HAT_RIGHT,
		HAT_DOWN,
		HAT_LEFT,
		HAT_MAX,
	};

	enum JoyEventType {
		TYPE_NONE = -1,
		TYPE_BUTTON = 0,
		TYPE_AXIS = 1,
	};

	struct JoyEvent {
		int type = TYPE_NONE;
		int index = 0;
	};

	struct JoyDeviceMapping {
		String guid;
		String name;
		Map<int, JoyEvent> buttons;
		Map<int, JoyEvent> axes;
		JoyEvent hat[HAT_MAX];
	};

	// One raw axis reading: min 0 for an axis from 0 to 1, -1 for a centred one.
	struct JoyAxis {
		int min = 0;
		float value = 0;
	};

	struct Joypad {
		StringName name;
		StringName guid;
		bool connected = false;
		bool last_buttons[JOY_RAW_BUTTONS] = {};
		float last_axis[JOY_AXIS_MAX] = {};
		float axis_filter = 0.01f;
		int mapping = -1;
		int hat_state = 0;
	};

protected:
	Mutex *mutex = nullptr;
	Map<int, Joypad> joy_names;
	Vector<JoyDeviceMapping> mapping_db;
	int fallback_mapping = -1;
	// Buttons held and axis values, each under device << 20 | index; the
	// event parser keeps the held buttons.
	Set<int> joy_buttons_pressed;
	Map<int, float> joy_axis_values;

	void _button_event(int p_device, int p_index, bool p_pressed);
	void _axis_event(int p_device, int p_axis, float p_value);

public:
	void joy_connection_changed(int p_idx, bool p_connected, const String &p_name, const String &p_guid = "");
	void joy_button(int p_device, int p_button, bool p_pressed);
	void joy_axis(int p_device, int p_axis, const JoyAxis &p_value);
	void joy_hat(int p_device, int p_val);
	void set_joy_axis(int p_device, int p_axis, float p_value);

	StringName get_joy_name(int p_idx);
	Array get_connected_joypads();
	int get_unused_joy_id();
	bool is_joy_mapped(int p_device);
	String get_joy_guid_remapped(int p_device) const;

	// Parses one row of the game-controller mapping format and appends it;
	// unusable pieces are skipped, a row of one piece adds nothing.
	void parse_mapping(const String &p_mapping);
	void add_joy_mapping(const String &p_mapping, bool p_update_existing = false);
	void remove_joy_mapping(const String &p_guid);
	void set_fallback_mapping(const String &p_guid);
	int get_mapping_count() const { return mapping_db.size(); }
	const JoyDeviceMapping &get_mapping(int p_index) const { return mapping_db[p_index]; }

	String get_joy_button_string(int p_button);
	String get_joy_axis_string(int p_axis);
	int get_joy_button_index_from_string(const String &p_button);
	int get_joy_axis_index_from_string(const String &p_axis);

	// What the platform's event pump uses. So far an event goes straight on
	// to the main loop, and the pointer speed is the last move; the state
	// updates, actions and emulations join with the input state itself.
	void parse_input_event(const Ref<InputEvent> &p_event) override;
	// The main loop that receives the events; not owned.
	void set_main_loop(MainLoop *p_main_loop);
	void set_mouse_position(const Point2 &p_posf);
	Point2 get_mouse_position() const;
	Vector2 get_last_mouse_speed() const;
	// Nothing on this platform.
	void set_mouse_in_window(bool p_in_window);

	InputDefault();
	~InputDefault();

private:
	MainLoop *main_loop = nullptr;
	Point2 mouse_pos;
	Vector2 last_mouse_speed;
};
