#pragma once

#include "core/list.h"
#include "core/object_argument.h"
#include "scene/main/node.h"

// A node that moves values of other objects over time: it eases properties
// and method arguments from a start to an end value through the easing
// curves, follows or starts from another object's value, and calls methods
// after a wait. Each request is one record of the list `interpolations`.
//
// Objects are held by instance id only and looked up at every use, so a
// freed object is noticed and never touched. Script code may run while the
// Tween walks its records (signal handlers, callbacks, property setters): the
// walk raises `iteration_depth`, and while it is above 0 creation requests
// are queued in `pending_commands` (run at the start of the next step) and
// removals and `start` go through the message queue, so the list never
// changes under a walk. Main thread only.
class Tween : public Node {
	TDCLASS(Tween, Node);

public:
	enum TweenProcessMode : uint32_t {
		TWEEN_PROCESS_PHYSICS,
		TWEEN_PROCESS_IDLE,
	};

	enum TransitionType : uint32_t {
		TRANS_LINEAR,
		TRANS_SINE,
		TRANS_QUINT,
		TRANS_QUART,
		TRANS_QUAD,
		TRANS_EXPO,
		TRANS_ELASTIC,
		TRANS_CUBIC,
		TRANS_CIRC,
		TRANS_BOUNCE,
		TRANS_BACK,
		TRANS_COUNT,
	};

	enum EaseType : uint32_t {
		EASE_IN,
		EASE_OUT,
		EASE_IN_OUT,
		EASE_OUT_IN,
		EASE_COUNT,
	};

private:
	enum InterpolateType {
		INTERPOLATE_PROPERTY,
		INTERPOLATE_METHOD,
		FOLLOW_PROPERTY,
		FOLLOW_METHOD,
		TARGETING_PROPERTY,
		TARGETING_METHOD,
		INTERPOLATE_CALLBACK,
	};

	// A callback passes at most this many arguments, as a deferred call can.
	static const int CALLBACK_ARG_MAX = 5;
	// A queued creation request has at most the arguments of the longest
	// creation operation, with room to spare.
	static const int PENDING_ARG_MAX = 10;

	struct InterpolateData {
		bool active = true;
		InterpolateType type = INTERPOLATE_PROPERTY;
		bool finish = false;
		bool call_deferred = false;
		float elapsed = 0;
		ObjectID id = 0;
		Vector<StringName> key;
		StringName concatenated_key;
		Variant initial_val;
		Variant delta_val;
		Variant final_val;
		ObjectID target_id = 0;
		Vector<StringName> target_key;
		float duration = 0;
		TransitionType trans_type = TRANS_LINEAR;
		EaseType ease_type = EASE_IN;
		float delay = 0;
		int args = 0;
		Variant arg[CALLBACK_ARG_MAX];
		int uid = 0;
		// The key as the path the signals carry, made once.
		NodePath key_path;
	};

	struct PendingCommand {
		StringName key;
		int args = 0;
		Variant arg[PENDING_ARG_MAX];
	};

	TweenProcessMode tween_process_mode = TWEEN_PROCESS_IDLE;
	bool repeat = false;
	float speed_scale = 1.0;
	int iteration_depth = 0;
	int last_uid = 0;
	// Counts the remove_all calls that acted. The step's queued removal of a
	// finished record carries the count it was queued under: remove_all
	// starts the uids again at 1, and the removal, arriving later, would take
	// a newer record given the same uid.
	int uid_generation = 0;
	List<InterpolateData> interpolations;
	List<PendingCommand> pending_commands;

	void _add_pending_command(const StringName &p_key, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant(), const Variant &p_arg6 = Variant(), const Variant &p_arg7 = Variant(), const Variant &p_arg8 = Variant(), const Variant &p_arg9 = Variant(), const Variant &p_arg10 = Variant());
	// Runs the queued creation requests; one of them may free the Tween.
	Went _process_pending_commands();

	// A new record of the kind for the object's key, with its times and
	// curve; the caller fills in the values.
	InterpolateData _new_record(InterpolateType p_type, Object *p_object, const Vector<StringName> &p_key, float p_duration, TransitionType p_trans_type, EaseType p_ease_type, float p_delay) const;
	// Computes a fixed end's change (false for a type that cannot be eased)
	// and adds the record.
	bool _add_record(InterpolateData &p_data);
	void _push_interpolate_data(InterpolateData &p_data);
	bool _calc_delta_val(const Variant &p_initial_val, const Variant &p_final_val, Variant &r_delta_val);
	bool _apply_tween_value(InterpolateData &p_data, const Variant &p_value);
	// The write itself, to an object the caller has just looked up.
	bool _apply_tween_value_to(Object *p_object, InterpolateData &p_data, const Variant &p_value);
	Variant _get_initial_val(const InterpolateData &p_data) const;
	Variant _get_delta_val(InterpolateData &p_data);
	Variant _run_equation(InterpolateData &p_data);
	void _tween_process(float p_delta);
	// Applies the record's start value and restarts its time, as reset does;
	// the write may free the Tween.
	Went _reset_record(InterpolateData &p_data);
	bool _matches(const InterpolateData &p_data, Object *p_object, const StringName &p_key) const;

	typedef float (*interpolater)(float t, float b, float c, float d);
	static const interpolater interpolaters[TRANS_COUNT][EASE_COUNT];

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	void _notification(int p_what);
	static void _bind_methods();

public:
	// The easing curve of a transition and ease mode at time t of d, from b
	// by c. Reads no state of the Tween; the types must be in range.
	float _run_equation(TransitionType p_trans_type, EaseType p_ease_type, float t, float b, float c, float d) const;

	bool is_active() const;
	void set_active(bool p_active);

	bool is_repeat() const { return repeat; }
	void set_repeat(bool p_repeat) { repeat = p_repeat; }

	// A running Tween keeps running, on the new mode's frames.
	void set_tween_process_mode(TweenProcessMode p_mode);
	TweenProcessMode get_tween_process_mode() const { return tween_process_mode; }

	// A factor that is no finite number is refused.
	void set_speed_scale(float p_speed);
	float get_speed_scale() const { return speed_scale; }

	bool start();
	bool reset(Object *p_object, StringName p_key = StringName());
	bool reset_all();
	bool stop(Object *p_object, StringName p_key = StringName());
	bool stop_all();
	bool resume(Object *p_object, StringName p_key = StringName());
	bool resume_all();
	bool remove(Object *p_object, StringName p_key = StringName());
	bool remove_all();
	// Without a generation (-1), whatever remove_all did before; with one,
	// only while no remove_all has acted since it was taken.
	void _remove_by_uid(int p_uid, int p_generation = -1);

	bool seek(float p_time);
	float tell() const;
	float get_runtime() const;

	bool interpolate_property(ObjectArgument<Object> p_object, NodePath p_property, Variant p_initial_val, Variant p_final_val, float p_duration, TransitionType p_trans_type, EaseType p_ease_type, float p_delay = 0);
	bool interpolate_method(ObjectArgument<Object> p_object, StringName p_method, Variant p_initial_val, Variant p_final_val, float p_duration, TransitionType p_trans_type, EaseType p_ease_type, float p_delay = 0);
	bool interpolate_callback(ObjectArgument<Object> p_object, float p_duration, String p_callback, VARIANT_ARG_LIST);
	bool interpolate_deferred_callback(ObjectArgument<Object> p_object, float p_duration, String p_callback, VARIANT_ARG_LIST);
	bool follow_property(ObjectArgument<Object> p_object, NodePath p_property, Variant p_initial_val, ObjectArgument<Object> p_target, NodePath p_target_property, float p_duration, TransitionType p_trans_type, EaseType p_ease_type, float p_delay = 0);
	bool follow_method(ObjectArgument<Object> p_object, StringName p_method, Variant p_initial_val, ObjectArgument<Object> p_target, StringName p_target_method, float p_duration, TransitionType p_trans_type, EaseType p_ease_type, float p_delay = 0);
	bool targeting_property(ObjectArgument<Object> p_object, NodePath p_property, ObjectArgument<Object> p_initial, NodePath p_initial_property, Variant p_final_val, float p_duration, TransitionType p_trans_type, EaseType p_ease_type, float p_delay = 0);
	bool targeting_method(ObjectArgument<Object> p_object, StringName p_method, ObjectArgument<Object> p_initial, StringName p_initial_method, Variant p_final_val, float p_duration, TransitionType p_trans_type, EaseType p_ease_type, float p_delay = 0);

	Tween() {}
	~Tween();
};
