#pragma once

#include "core/list.h"
#include "core/map.h"
#include "core/os/input.h"
#include "core/os/thread_safe.h"
#include "core/set.h"
#include "core/vector.h"

class MainLoop;

// The engine's one input implementation. It records the state each event
// changes, keeps the pressed state and strength of every action of the input
// map, makes mouse events from touches and touches from mouse events when
// asked, and hands every parsed event to the main loop.
//
// Threads: the whole parse, including the hand-over to the main loop, runs
// under one recursive lock, as do the joypad operations (the joypad
// watcher's connection reports arrive on its own thread). The action-state
// queries and action_press/action_release take it too: a script thread may
// ask whether an action is pressed while the main thread parses. The
// pointer and vibration getters read without it: they belong to the main
// thread.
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

	// The recorded state of one action. The frame counters are those of the
	// moment `pressed` last changed, which is what "just pressed" compares.
	struct Action {
		uint64_t physics_frame = 0;
		uint64_t idle_frame = 0;
		bool pressed = false;
		float strength = 0;
	};

	struct VibrationInfo {
		float weak_magnitude = 0;
		float strong_magnitude = 0;
		float duration = 0; // Seconds; 0 lasts until stopped.
		uint64_t timestamp = 0; // OS ticks in microseconds.
	};

	// Speed of one pointer, smoothed over slices of min_ref_frame seconds:
	// each full slice replaces two thirds of the estimate with its own
	// speed, so a single jerk does not swing the result.
	struct SpeedTrack {
		uint64_t last_tick = 0;
		Vector2 speed;
		Vector2 accum;
		float accum_time = 0;
		float min_ref_frame = 0.1f;
		float max_ref_frame = 0.3f;

		void update(const Vector2 &p_delta);
		void reset();
		SpeedTrack();
	};

protected:
	ThreadSafe thread_safe;

	int mouse_button_mask = 0;
	Set<int> keys_pressed;
	// Buttons held and axis values, each under the device in the high 32
	// bits and the index in the low 32, so no id of one pad reaches another.
	Set<uint64_t> joy_buttons_pressed;
	Map<uint64_t, float> joy_axis_values;
	Vector3 gravity;
	Vector3 accelerometer;
	Vector3 magnetometer;
	Vector3 gyroscope;
	Vector2 mouse_position;
	MainLoop *main_loop = nullptr; // Not owned.

	Map<StringName, Action> action_states;

	bool emulate_touch_from_mouse = false;
	bool emulate_mouse_from_touch = false;
	int mouse_from_touch_index = -1;

	Map<int, VibrationInfo> joy_vibrations;

	SpeedTrack mouse_speed_track;
	Map<int, SpeedTrack> touch_speed_tracks;

	Map<int, Joypad> joy_names;
	int fallback_mapping = -1;

	CursorShape default_cursor_shape = CURSOR_ARROW;
	JoyEvent default_hat_map[HAT_MAX];
	Vector<JoyDeviceMapping> mapping_db;

	List<Ref<InputEvent>> accumulated_events;
	bool use_accumulated_input = true;

	void _button_event(int p_device, int p_index, bool p_pressed);
	void _axis_event(int p_device, int p_axis, float p_value);
	void _parse_input_event_impl(const Ref<InputEvent> &p_event, bool p_is_emulated);
	void _update_action_states(const Ref<InputEvent> &p_event);

public:
	bool is_key_pressed(int p_scancode) const override;
	bool is_mouse_button_pressed(int p_button) const override;
	bool is_joy_button_pressed(int p_device, int p_button) const override;
	bool is_action_pressed(const StringName &p_action) const override;
	bool is_action_just_pressed(const StringName &p_action) const override;
	bool is_action_just_released(const StringName &p_action) const override;
	float get_action_strength(const StringName &p_action) const override;

	float get_joy_axis(int p_device, int p_axis) const override;
	String get_joy_name(int p_idx) override;
	Array get_connected_joypads() override;
	// Replaces the device's record, picks its mapping by GUID and emits
	// "joy_connection_changed", on the caller's thread.
	void joy_connection_changed(int p_idx, bool p_connected, const String &p_name, const String &p_guid = "") override;
	void add_joy_mapping(const String &p_mapping, bool p_update_existing = false) override;
	void remove_joy_mapping(const String &p_guid) override;
	bool is_joy_known(int p_device) override;
	String get_joy_guid(int p_device) const override;
	Vector2 get_joy_vibration_strength(int p_device) override;
	float get_joy_vibration_duration(int p_device) override;
	uint64_t get_joy_vibration_timestamp(int p_device) override;
	// Magnitudes outside 0 to 1 drop the request without a word.
	void start_joy_vibration(int p_device, float p_weak_magnitude, float p_strong_magnitude, float p_duration = 0) override;
	void stop_joy_vibration(int p_device) override;

	Point2 get_mouse_position() const override;
	Point2 get_last_mouse_speed() const override;
	int get_mouse_button_mask() const override;

	void warp_mouse_position(const Vector2 &p_to) override;
	// Keeps the pointer inside p_rect and gives the motion's relative
	// movement with a warp's jump folded back.
	Vector2i warp_mouse_motion(const Ref<InputEventMouseMotion> &p_motion, const Rect2 &p_rect) override;

	Vector3 get_gravity() const override;
	Vector3 get_accelerometer() const override;
	Vector3 get_magnetometer() const override;
	Vector3 get_gyroscope() const override;
	void set_gravity(const Vector3 &p_gravity);
	void set_accelerometer(const Vector3 &p_accel);
	void set_magnetometer(const Vector3 &p_magnetometer);
	void set_gyroscope(const Vector3 &p_gyroscope);

	// Change the action's state as a script asks; no event is made and the
	// input map is not consulted.
	void action_press(const StringName &p_action, float p_strength = 1.0f) override;
	void action_release(const StringName &p_action) override;

	bool is_emulating_touch_from_mouse() const override;
	bool is_emulating_mouse_from_touch() const override;
	void set_emulate_touch_from_mouse(bool p_emulate);
	void set_emulate_mouse_from_touch(bool p_emulate);
	// Releases the mouse button that a touch holds down, when one does (the
	// touch's release may never come once the window lost focus).
	void ensure_touch_mouse_raised();

	CursorShape get_default_cursor_shape() const override;
	void set_default_cursor_shape(CursorShape p_shape) override;
	void set_custom_mouse_cursor(const Ref<Resource> &p_cursor, CursorShape p_shape = CURSOR_ARROW, const Vector2 &p_hotspot = Vector2()) override;
	// Nothing on this platform.
	void set_mouse_in_window(bool p_in_window) override;

	String get_joy_button_string(int p_button) override;
	String get_joy_axis_string(int p_axis) override;
	int get_joy_button_index_from_string(const String &p_button) override;
	int get_joy_axis_index_from_string(const String &p_axis) override;

	// Updates the state from the event, then the action states, then hands
	// it to the main loop; the platform calls it once per window event.
	void parse_input_event(const Ref<InputEvent> &p_event) override;
	void accumulate_input_event(const Ref<InputEvent> &p_event) override;
	void flush_accumulated_events() override;
	void set_use_accumulated_input(bool p_enable) override;

	// The main loop that receives the events; not owned, null stops the
	// hand-over.
	void set_main_loop(MainLoop *p_main_loop);
	// Moves the pointer and feeds its speed track; the platform calls it
	// before it parses a mouse motion.
	void set_mouse_position(const Point2 &p_posf);
	void iteration(float p_step);

	// The joypad driver's side: raw changes become engine joypad events
	// through the device's mapping.
	void joy_button(int p_device, int p_button, bool p_pressed) override;
	void joy_axis(int p_device, int p_axis, const JoyAxis &p_value) override;
	void joy_hat(int p_device, int p_val);
	void set_joy_axis(int p_device, int p_axis, float p_value);

	int get_unused_joy_id() override;
	bool is_joy_mapped(int p_device);
	String get_joy_guid_remapped(int p_device) const;

	// Parses one row of the game-controller mapping format and appends it;
	// unusable pieces are skipped, a row of one piece adds nothing.
	void parse_mapping(const String &p_mapping);
	void set_fallback_mapping(const String &p_guid);
	int get_mapping_count() const { return mapping_db.size(); }
	const JoyDeviceMapping &get_mapping(int p_index) const { return mapping_db[p_index]; }

	InputDefault();
	~InputDefault();
};
