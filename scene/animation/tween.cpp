/*
 * Moves values of objects over time: each accepted request becomes a record in one list, and a
 * process step advances the records, eases a value between start and end and writes it to the
 * object's property or method. The public calls check their arguments and append a record;
 * _tween_process then reads, eases, writes and signals record by record. Reads, writes and signals
 * can run script code, so a shared nesting counter tells that the list is being walked: while it
 * is raised, additions are queued for a later step and removals are deferred. Objects are kept by
 * instance id and looked up again before use.
 */
#include "scene/animation/tween.h"

#include "core/class_db.h"
#include "core/near_name.h"
#include "core/object_db.h"
#include "scene/animation/animation_reports.h"
#include "scene/main/node.h"
#include "scene/scene_string_names.h"

#include <cmath>

// The report of a value the per-type subtraction cannot ease.
static const char *const TWEEN_INVALID_TYPE_TEXT = "Invalid param type, except(int/real/vector2/vector/matrix/matrix32/quat/aabb/transform/color)";

// Names the property a tween call asked for and the object that lacks it,
// with the object's nearest property when one is plainly meant.
static String _missing_property_text(const Object *p_object, const NodePath &p_property) {
	const String property = p_property.get_concatenated_subnames();
	String text = "Property \"" + property + "\" does not exist in " + animation_object_text(p_object) + ".";
	// Only a path of one name gets a suggestion. For a path such as "position:x" the joined text
	// is no property name, so comparing it with the object's properties would say nothing useful.
	if (p_property.get_subname_count() == 1) {
		text += did_you_mean_property(p_object, property);
	}
	return text;
}

// Names the method a tween call asked for and the object that lacks it,
// with the object's nearest method when one is plainly meant.
static String _missing_method_text(const Object *p_object, const StringName &p_method) {
	List<MethodInfo> methods;
	p_object->get_method_list(&methods);
	Vector<String> names;
	for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
		names.push_back(E->get().name);
	}
	return "Method \"" + String(p_method) + "\" does not exist in " + animation_object_text(p_object) + "." + did_you_mean(p_method, names);
}

// An int value is eased as a float.
static Variant _tween_int_to_real(const Variant &p_value) {
	if (p_value.get_type() == Variant::INT) {
		// float matches the type of the eased results, and it lets an int start meet a float end:
		// 0 and 2.5 are both REAL after this, so the callers' type comparison accepts them.
		return float(p_value);
	}
	return p_value;
}

// Raises the Tween's nesting counter for one walk of its records, and holds
// the Tween over it. Script code that the walk runs (a setter, a signal
// handler, a callback) may free the Tween itself: the free waits for the
// walk, which asks `tween_freed` after every such call and then stops.
class TweenIterationScope {
	// A count and not a flag, because walks nest: a setter run by a step may call seek, taking the
	// counter from 1 to 2. When seek returns it is back at 1, so the outer walk is still protected
	// from erasures.
	int &depth;
	const Object::CallOutScope call_out;

public:
	TweenIterationScope(Object *p_tween, int &p_depth) :
			depth(p_depth), call_out(p_tween) { depth++; }
	// Before the hold ends: the counter is the Tween's.
	~TweenIterationScope() { depth--; }
	bool tween_freed() const { return call_out.freed(); }
};

// Keeps a request made during a walk for the next step. The caller has already been told true by
// then, so the request's own checks run at replay: a failure is reported there but can no longer
// be returned to whoever asked.
void Tween::_add_pending_command(const StringName &p_key, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5, const Variant &p_arg6, const Variant &p_arg7, const Variant &p_arg8, const Variant &p_arg9, const Variant &p_arg10) {
	const Variant *args[PENDING_ARG_MAX] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5, &p_arg6, &p_arg7, &p_arg8, &p_arg9, &p_arg10 };
	PendingCommand cmd;
	cmd.key = p_key;
	// Trailing nils are dropped, inner ones kept.
	for (int i = 0; i < PENDING_ARG_MAX; i++) {
		// The last argument that is not nil sets the count. A callback queued with "a", nil, "b"
		// after its object, duration and name has six arguments, and the nil in fifth place keeps
		// "b" in its position. An inner nil also matters to interpolate_property, where it means
		// that the start is to be read from the property.
		if (args[i]->get_type() != Variant::NIL) {
			cmd.args = i + 1;
		}
	}
	for (int i = 0; i < cmd.args; i++) {
		cmd.arg[i] = *args[i];
	}
	pending_commands.push_back(cmd);
}

// Replays the queued requests in the order they were made. It runs before the step raises the
// nesting counter, so in an ordinary step each request now passes its depth check and is really
// carried out. FREED tells the caller that the Tween is gone and none of its members may be
// touched.
Went Tween::_process_pending_commands() {
	// The commands are taken off the Tween first: a step entered again from
	// inside a walk (a script sending the process notification) would queue
	// each request anew behind itself and never reach the end, and a request
	// whose getter frees the Tween would leave the walk in a freed list.
	List<PendingCommand> commands;
	commands = pending_commands;
	pending_commands.clear();
	const CallOutScope call_out(this);
	for (List<PendingCommand>::Element *E = commands.front(); E; E = E->next()) {
		PendingCommand &cmd = E->get();
		const Variant *args[PENDING_ARG_MAX];
		for (int i = 0; i < cmd.args; i++) {
			// The pointers lead into the command held by the local list, so they stay good during
			// the call even if the script run by it changes the Tween's own queue.
			args[i] = &cmd.arg[i];
		}
		Variant::CallError err;
		// The request is found by its bound name, so the names given to _add_pending_command must
		// be the ones registered in _bind_methods. If a replay is itself inside an outer walk, the
		// request queues itself again on the Tween's emptied list and waits for another step.
		call(cmd.key, args, cmd.args, err);
		if (call_out.freed()) {
			return Went::FREED;
		}
	}
	return Went::ON;
}

// Numbers the record and puts it at the end of the list. The uid lets a deferred removal find this
// record later without holding a pointer to it, and key_path is the key in the form the signals
// carry.
void Tween::_push_interpolate_data(InterpolateData &p_data) {
	TweenIterationScope scope(this, iteration_depth);
	p_data.uid = ++last_uid;
	p_data.key_path = NodePath(Vector<StringName>(), p_data.key, false);
	interpolations.push_back(p_data);
}

// Works out the change that, added to the start, gives the end; the curves take a start and a
// change, not two ends. The start's type picks the case and the end is converted to it, so callers
// compare the types first. On an unsupported type r_delta_val is left as it was, which
// _get_delta_val relies on.
bool Tween::_calc_delta_val(const Variant &p_initial_val, const Variant &p_final_val, Variant &r_delta_val) {
	const Variant &initial_val = p_initial_val;
	const Variant &final_val = p_final_val;
	Variant &delta_val = r_delta_val;

	switch (initial_val.get_type()) {
		case Variant::BOOL:
		case Variant::INT:
			// A bool becomes 0 or 1, so false to true is a change of 1 and true to false a change
			// of -1. _run_equation turns the eased number back into a bool.
			delta_val = int(final_val) - int(initial_val);
			break;
		case Variant::REAL:
			delta_val = float(final_val) - float(initial_val);
			break;
		case Variant::VECTOR2:
			delta_val = Vector2(final_val) - Vector2(initial_val);
			break;
		case Variant::VECTOR3:
			delta_val = Vector3(final_val) - Vector3(initial_val);
			break;
		case Variant::TRANSFORM2D: {
			const Transform2D i = initial_val;
			const Transform2D f = final_val;
			Transform2D d;
			// The two axes and the origin are subtracted separately. The result is a plain set of
			// differences stored in a Transform2D, not a transform that may be applied to
			// anything.
			for (int k = 0; k < 3; k++) {
				d[k] = f[k] - i[k];
			}
			delta_val = d;
		} break;
		case Variant::QUAT: {
			const Quat i = initial_val;
			const Quat f = final_val;
			// A difference by component and not a rotation between the two, to fit the
			// component-wise easing in _run_equation.
			delta_val = Quat(f.x - i.x, f.y - i.y, f.z - i.z, f.w - i.w);
		} break;
		case Variant::AABB: {
			const AABB i = initial_val;
			const AABB f = final_val;
			delta_val = AABB(f.position - i.position, f.size - i.size);
		} break;
		case Variant::BASIS: {
			const Basis i = initial_val;
			const Basis f = final_val;
			Basis d;
			for (int k = 0; k < 3; k++) {
				d[k] = f[k] - i[k];
			}
			delta_val = d;
		} break;
		case Variant::TRANSFORM: {
			const Transform i = initial_val;
			const Transform f = final_val;
			Transform d;
			for (int k = 0; k < 3; k++) {
				d.basis[k] = f.basis[k] - i.basis[k];
			}
			d.origin = f.origin - i.origin;
			delta_val = d;
		} break;
		case Variant::COLOR: {
			const Color i = initial_val;
			const Color f = final_val;
			delta_val = Color(f.r - i.r, f.g - i.g, f.b - i.b, f.a - i.a);
		} break;
		default:
			REPORT_ERROR(TWEEN_INVALID_TYPE_TEXT);
			return false;
	}
	return true;
}

// Looks the object up by id, so a freed one is reported and gives false without a write. Callers
// that already hold the live object use _apply_tween_value_to directly and save the lookup.
bool Tween::_apply_tween_value(InterpolateData &p_data, const Variant &p_value) {
	Object *object = ObjectDB::get_instance(p_data.id);
	FAIL_IF_V(object == NULL, false);
	return _apply_tween_value_to(object, p_data, p_value);
}

// Sends one value to where the record points: a property path, or a method whose name is the
// single entry of the key. The setter or method may run a script that frees the object or the
// Tween, so a caller walking the list has to check both afterwards.
bool Tween::_apply_tween_value_to(Object *p_object, InterpolateData &p_data, const Variant &p_value) {
	switch (p_data.type) {
		case INTERPOLATE_PROPERTY:
		case FOLLOW_PROPERTY:
		case TARGETING_PROPERTY: {
			bool valid = false;
			p_object->set_indexed(p_data.key, p_value, &valid);
			return valid;
		}
		case INTERPOLATE_METHOD:
		case FOLLOW_METHOD:
		case TARGETING_METHOD: {
			Variant::CallError error;
			// A nil value means a call without arguments, not a call with one nil argument.
			if (p_value.get_type() != Variant::NIL) {
				const Variant *args[1] = { &p_value };
				p_object->call(p_data.key[0], args, 1, error);
			} else {
				p_object->call(p_data.key[0], nullptr, 0, error);
			}
			return error.error == Variant::CallError::CALL_OK;
		}
		case INTERPOLATE_CALLBACK:
			// A callback has no value to write. Answering true without doing anything lets resets
			// and the end of a step treat callback records like the others.
			break;
	}
	return true;
}

// Gives the value the easing starts from. For the targeting kinds it is read afresh from the
// source object, as that may move while the record runs; if the source is freed or cannot be read,
// the start stored when the record was added is used. This read can run script code.
Variant Tween::_get_initial_val(const InterpolateData &p_data) const {
	switch (p_data.type) {
		case TARGETING_PROPERTY: {
			Object *object = ObjectDB::get_instance(p_data.target_id);
			FAIL_IF_V(object == NULL, p_data.initial_val);
			bool valid = false;
			Variant initial_val = object->get_indexed(p_data.target_key, &valid);
			FAIL_IF_V(!valid, p_data.initial_val);
			return initial_val;
		}
		case TARGETING_METHOD: {
			Object *object = ObjectDB::get_instance(p_data.target_id);
			FAIL_IF_V(object == NULL, p_data.initial_val);
			Variant::CallError error;
			Variant initial_val = object->call(p_data.target_key[0], nullptr, 0, error);
			FAIL_IF_V(error.error != Variant::CallError::CALL_OK, p_data.initial_val);
			return initial_val;
		}
		default:
			return p_data.initial_val;
	}
}

// Gives the change to ease. Plain records have a fixed one, computed when they were added. The
// follow and targeting kinds recompute it at each call because one of their ends moves, and store
// it in the record so a later failed read still has something to return.
Variant Tween::_get_delta_val(InterpolateData &p_data) {
	switch (p_data.type) {
		case FOLLOW_PROPERTY:
		case FOLLOW_METHOD: {
			// A followed value that cannot be read keeps the last change
			// known, so the record heads for where the object last was
			// (nil before the first read: no change, the start holds).
			Object *target = ObjectDB::get_instance(p_data.target_id);
			FAIL_IF_V(target == NULL, p_data.delta_val);
			Variant final_val;
			if (p_data.type == FOLLOW_PROPERTY) {
				bool valid = false;
				final_val = target->get_indexed(p_data.target_key, &valid);
				FAIL_IF_V(!valid, p_data.delta_val);
			} else {
				Variant::CallError error;
				final_val = target->call(p_data.target_key[0], nullptr, 0, error);
				FAIL_IF_V(error.error != Variant::CallError::CALL_OK, p_data.delta_val);
			}
			final_val = _tween_int_to_real(final_val);
			// An unsupported type is reported and keeps the previous change.
			_calc_delta_val(p_data.initial_val, final_val, p_data.delta_val);
			return p_data.delta_val;
		}
		case TARGETING_PROPERTY:
		case TARGETING_METHOD: {
			// The change shrinks or grows as the source moves, so the end stays fixed. With a
			// final value of 10 and the source at 2 the change is 8; once the source is at 4 it is
			// 6, and start plus change is 10 both times.
			const Variant initial_val = _tween_int_to_real(_get_initial_val(p_data));
			_calc_delta_val(initial_val, p_data.final_val, p_data.delta_val);
			return p_data.delta_val;
		}
		default:
			return p_data.delta_val;
	}
}

// Eases the record's value for its present elapsed time, each component separately with the same
// curve. With a start of 2, a change of 8, a duration of 4 and 1 second run, a linear curve gives
// 2 + 8 * 1 / 4 = 4. The reads may run scripts that free the Tween, and the record is used after
// them, so call this only inside a TweenIterationScope and ask tween_freed afterwards.
Variant Tween::_run_equation(InterpolateData &p_data) {
	const Variant initial_val = _get_initial_val(p_data);
	const Variant delta_val = _get_delta_val(p_data);
	// Time since the delay ended. Both callers skip a record still in its delay and cap elapsed at
	// delay plus duration, so the curve is asked for times from 0 to d.
	const float t = p_data.elapsed - p_data.delay;
	const float d = p_data.duration;
	auto ease = [&](float p_b, float p_c) {
		return _run_equation(p_data.trans_type, p_data.ease_type, t, p_b, p_c, d);
	};

	switch (initial_val.get_type()) {
		case Variant::BOOL:
			// The flip comes where the eased number crosses one half: from false to true on a
			// linear curve of 2 seconds, the value is false at 0.9 (0.45) and true at 1.0 (0.5).
			return ease(int(initial_val), int(delta_val)) >= 0.5;
		// Stored starts were turned into floats when the record was added, but a targeting record
		// reads its source here as it is, so an int source arrives in this case. The result is cut
		// to an int: 7.9 is written as 7.
		case Variant::INT:
			return int(ease(int(initial_val), int(delta_val)));
		case Variant::REAL:
			return ease(float(initial_val), float(delta_val));
		case Variant::VECTOR2: {
			const Vector2 i = initial_val;
			const Vector2 c = delta_val;
			return Vector2(ease(i.x, c.x), ease(i.y, c.y));
		}
		case Variant::VECTOR3: {
			const Vector3 i = initial_val;
			const Vector3 c = delta_val;
			return Vector3(ease(i.x, c.x), ease(i.y, c.y), ease(i.z, c.z));
		}
		case Variant::TRANSFORM2D: {
			const Transform2D i = initial_val;
			const Transform2D c = delta_val;
			Transform2D r;
			for (int k = 0; k < 3; k++) {
				// The axes are eased as bare numbers, so a turn between two rotations can pass
				// through scaled or skewed transforms on its way.
				r[k] = Vector2(ease(i[k].x, c[k].x), ease(i[k].y, c[k].y));
			}
			return r;
		}
		case Variant::QUAT: {
			const Quat i = initial_val;
			const Quat c = delta_val;
			// Each component on its own: the result is not normalised.
			return Quat(ease(i.x, c.x), ease(i.y, c.y), ease(i.z, c.z), ease(i.w, c.w));
		}
		case Variant::AABB: {
			const AABB i = initial_val;
			const AABB c = delta_val;
			return AABB(Vector3(ease(i.position.x, c.position.x), ease(i.position.y, c.position.y), ease(i.position.z, c.position.z)),
					Vector3(ease(i.size.x, c.size.x), ease(i.size.y, c.size.y), ease(i.size.z, c.size.z)));
		}
		case Variant::BASIS: {
			const Basis i = initial_val;
			const Basis c = delta_val;
			Basis r;
			for (int k = 0; k < 3; k++) {
				r[k] = Vector3(ease(i[k].x, c[k].x), ease(i[k].y, c[k].y), ease(i[k].z, c[k].z));
			}
			return r;
		}
		case Variant::TRANSFORM: {
			const Transform i = initial_val;
			const Transform c = delta_val;
			Transform r;
			for (int k = 0; k < 3; k++) {
				r.basis[k] = Vector3(ease(i.basis[k].x, c.basis[k].x), ease(i.basis[k].y, c.basis[k].y), ease(i.basis[k].z, c.basis[k].z));
			}
			r.origin = Vector3(ease(i.origin.x, c.origin.x), ease(i.origin.y, c.origin.y), ease(i.origin.z, c.origin.z));
			return r;
		}
		case Variant::COLOR: {
			const Color i = initial_val;
			const Color c = delta_val;
			return Color(ease(i.r, c.r), ease(i.g, c.g), ease(i.b, c.b), ease(i.a, c.a));
		}
		default:
			return initial_val;
	}
}

// Rewinds one record to its beginning and, if it has no delay, puts the start value back at once.
// The active flag is not touched, so a stopped record stays stopped. On FREED the caller must
// leave its walk, since the list went with the Tween.
Went Tween::_reset_record(InterpolateData &p_data) {
	const CallOutScope call_out(this);
	p_data.elapsed = 0;
	p_data.finish = false;
	// A delayed record gets its start value when the delay has passed.
	if (p_data.delay == 0) {
		_apply_tween_value(p_data, p_data.initial_val);
	}
	return call_out.went();
}

// One step of the Tween: replay queued requests, restart a finished round if repeating, advance
// the records, and shut down once nothing is left to run. Each stage can run scripts, so it
// returns as soon as the Tween is found freed, before touching another member.
void Tween::_tween_process(float p_delta) {
	const CallOutScope call_out(this);
	if (_process_pending_commands() == Went::FREED) {
		return;
	}

	// Checked after the queue is emptied, so requests made during a walk still become records
	// while the Tween is held at speed 0.
	if (speed_scale == 0) {
		return;
	}
	// Scaling the step and not the records means that delays are scaled too: at speed 2, a delay
	// of 1 and a duration of 3 are over in 2 seconds.
	p_delta *= speed_scale;

	bool all_finished = true;
	{
		TweenIterationScope scope(this, iteration_depth);

		// A new round starts when every record has finished, so short ones wait for the longest.
		// With durations of 1 and 3, the first rests at its end for 2 seconds and both start again
		// together. Finished records are still in the list because no removal is queued for them
		// while repeat is on.
		if (repeat && !interpolations.empty()) {
			bool repeat_done = true;
			for (const List<InterpolateData>::Element *E = interpolations.front(); E; E = E->next()) {
				if (!E->get().finish) {
					repeat_done = false;
					break;
				}
			}
			if (repeat_done) {
				for (List<InterpolateData>::Element *E = interpolations.front(); E; E = E->next()) {
					if (_reset_record(E->get()) == Went::FREED) {
						return;
					}
				}
			}
		}

		for (List<InterpolateData>::Element *E = interpolations.front(); E; E = E->next()) {
			// This reference stays good through the script calls below: with the nesting counter
			// raised, remove, remove_all and _remove_by_uid defer themselves and do not erase the
			// element under the walk.
			InterpolateData &data = E->get();
			// all_finished survives the loop if each record was already finished before this step,
			// or if the list is empty. A record finishing now clears it, so the end of the whole
			// Tween is announced one step later, usually once the deferred removals have emptied
			// the list.
			if (all_finished && data.finish) {
				continue;
			}
			// A stopped record that has not finished counts as work left, so tween_all_completed
			// waits until it is resumed and done, or removed.
			if (!data.active || data.finish) {
				all_finished = false;
				continue;
			}
			Object *object = ObjectDB::get_instance(data.id);
			if (object == nullptr) {
				all_finished = false;
				continue;
			}

			const float prev_elapsed = data.elapsed;
			data.elapsed += p_delta;
			// With a delay of 1, a duration of 2 and steps of 0.75, elapsed is 0.75 here and the
			// record waits. The next step makes it 1.5: the record starts and is eased at once for
			// the 0.5 seconds past its delay, so no time is lost.
			if (data.elapsed < data.delay) {
				all_finished = false;
				continue;
			}
			const SceneStringNames *names = SceneStringNames::get_singleton();
			const NodePath &key_path = data.key_path;

			// Every write and signal may run script code that frees the
			// object: it is looked up again after each, a write to a freed
			// one is reported, and a signal about it carries null. The same
			// code may free the Tween, which ends the step there.
			if (prev_elapsed <= data.delay) {
				// The stored start is written before tween_started goes out, so a handler sees the
				// object at its start value. The <= above lets a record without a delay, whose
				// previous elapsed is 0, start on its first step.
				_apply_tween_value_to(object, data, data.initial_val);
				if (scope.tween_freed()) {
					return;
				}
				object = ObjectDB::get_instance(data.id);
				emit_signal(names->tween_started, object, key_path);
				if (scope.tween_freed()) {
					return;
				}
				object = ObjectDB::get_instance(data.id);
			}

			// Finishing needs a time past the end, not just at it. The time is cut back to the end
			// first, so the last easing runs with t equal to the duration: with an end at 3 and a
			// step that reaches 3.75, the curve is asked for exactly the full time.
			if (data.elapsed > (data.delay + data.duration)) {
				data.elapsed = data.delay + data.duration;
				data.finish = true;
			}

			// The value written last, which a finishing follow record keeps.
			Variant value;
			// A callback does nothing until its time is up, and it is skipped if a tween_started
			// handler has freed the object. No tween_step is sent for it, but tween_started and
			// tween_completed are.
			if (data.type == INTERPOLATE_CALLBACK) {
				if (data.finish && object) {
					if (data.call_deferred) {
						const Variant *args = data.arg;
						// The deferred call takes its arguments one by one, so places beyond
						// data.args are filled with nil. The direct call below passes the exact
						// count instead.
						object->call_deferred(data.key[0], data.args > 0 ? args[0] : Variant(), data.args > 1 ? args[1] : Variant(), data.args > 2 ? args[2] : Variant(), data.args > 3 ? args[3] : Variant(), data.args > 4 ? args[4] : Variant());
					} else {
						const Variant *args[CALLBACK_ARG_MAX];
						for (int i = 0; i < data.args; i++) {
							args[i] = &data.arg[i];
						}
						Variant::CallError error;
						object->call(data.key[0], args, data.args, error);
						if (scope.tween_freed()) {
							return;
						}
					}
					object = ObjectDB::get_instance(data.id);
				}
			} else {
				// Reading a followed or source value runs its getter too.
				value = _run_equation(data);
				if (scope.tween_freed()) {
					return;
				}
				object = ObjectDB::get_instance(data.id);
				if (object) {
					_apply_tween_value_to(object, data, value);
				} else {
					_apply_tween_value(data, value);
				}
				if (scope.tween_freed()) {
					return;
				}
				object = ObjectDB::get_instance(data.id);
				emit_signal(names->tween_step, object, key_path, data.elapsed, value);
				if (scope.tween_freed()) {
					return;
				}
			}

			if (data.finish) {
				object = ObjectDB::get_instance(data.id);
				// The follow kinds have no end value of their own: they end
				// where their last step put them, not at nil.
				const Variant &end = (data.type == FOLLOW_PROPERTY || data.type == FOLLOW_METHOD) ? value : data.final_val;
				// Writes the exact end after the last eased value, because a curve computed in
				// floats may stop slightly beside it. For a callback the write does nothing.
				if (object) {
					_apply_tween_value_to(object, data, end);
				} else {
					_apply_tween_value(data, end);
				}
				if (scope.tween_freed()) {
					return;
				}
				// The record goes back to zero but stays marked finished, so the walk skips it
				// until _reset_record clears the mark for another round. It also no longer counts
				// in tell.
				data.elapsed = 0;
				emit_signal(names->tween_completed, ObjectDB::get_instance(data.id), key_path);
				if (scope.tween_freed()) {
					return;
				}
				if (!repeat) {
					// The record cannot be erased under the walk, so the removal is deferred. It
					// names the record by uid and generation because the list may have been
					// cleared and refilled before the call runs.
					call_deferred("_remove_by_uid", data.uid, uid_generation);
				}
			}
			all_finished = false;
		}
	}

	// This comes after the walk's scope has closed, so a handler of tween_all_completed can add
	// records directly instead of having them queued. Processing is switched off before the
	// signal: done after it, it would undo a start made by the handler.
	if (all_finished) {
		set_active(false);
		emit_signal(SceneStringNames::get_singleton()->tween_all_completed);
	}
}

void Tween::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_EXIT_TREE:
			// stop_all also marks each record inactive, so after the node returns to the tree,
			// start alone does not move them; resume_all does.
			stop_all();
			break;
		case NOTIFICATION_INTERNAL_PROCESS:
			// Each notification steps the Tween only in its own mode. The is_active check is
			// needed as well, since a script can send the notification to a Tween that is not
			// running.
			if (tween_process_mode != TWEEN_PROCESS_PHYSICS && is_active()) {
				_tween_process(get_process_delta_time());
			}
			break;
		case NOTIFICATION_INTERNAL_PHYSICS_PROCESS:
			if (tween_process_mode != TWEEN_PROCESS_IDLE && is_active()) {
				_tween_process(get_physics_process_delta_time());
			}
			break;
	}
}

// Takes the grouped "playback/..." names, and for writing also the bare "speed", which _get does
// not answer. False means that the name is not one handled here.
bool Tween::_set(const StringName &p_name, const Variant &p_value) {
	const String name = p_name;
	if (name == "playback/active") {
		set_active(p_value);
	} else if (name == "playback/repeat") {
		repeat = p_value;
	} else if (name == "playback/speed" || name == "speed") {
		// Through the setter, which refuses a factor of no number.
		set_speed_scale(p_value);
	} else {
		return false;
	}
	return true;
}

bool Tween::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;
	if (name == "playback/active") {
		r_ret = is_active();
	} else if (name == "playback/repeat") {
		r_ret = repeat;
	} else if (name == "playback/speed") {
		r_ret = speed_scale;
	} else {
		return false;
	}
	return true;
}

void Tween::_get_property_list(List<PropertyInfo> *p_list) const {
	p_list->push_back(PropertyInfo(Variant::BOOL, "playback/active", PROPERTY_HINT_NONE, ""));
	p_list->push_back(PropertyInfo(Variant::BOOL, "playback/repeat", PROPERTY_HINT_NONE, ""));
	p_list->push_back(PropertyInfo(Variant::REAL, "playback/speed", PROPERTY_HINT_RANGE, "-64,64,0.01"));
}

void Tween::set_speed_scale(float p_speed) {
	// Every record's time would become no number and never end.
	FAIL_IF_MSG(!std::isfinite(p_speed), refused_number_text(this, "playback_speed", p_speed, true, "it keeps its value"));
	speed_scale = p_speed;
}

bool Tween::is_active() const {
	// Being active is not stored anywhere: it is the state of the node's two internal processing
	// flags. Code that changes the mode must therefore move the flag as well.
	return is_processing_internal() || is_physics_processing_internal();
}

// Switches the processing flag that belongs to the present mode. Records have their own active
// flags, which this leaves alone: a record moves only when both the Tween and the record are
// active.
void Tween::set_active(bool p_active) {
	if (is_active() == p_active) {
		return;
	}
	switch (tween_process_mode) {
		case TWEEN_PROCESS_PHYSICS:
			set_physics_process_internal(p_active);
			break;
		case TWEEN_PROCESS_IDLE:
			set_process_internal(p_active);
			break;
	}
}

void Tween::set_tween_process_mode(TweenProcessMode p_mode) {
	// Left on the old mode's processing, a running Tween would never step
	// again and neither stop_all nor start could reach it.
	if (is_active() && (p_mode == TWEEN_PROCESS_PHYSICS || p_mode == TWEEN_PROCESS_IDLE)) {
		set_process_internal(p_mode == TWEEN_PROCESS_IDLE);
		set_physics_process_internal(p_mode == TWEEN_PROCESS_PHYSICS);
	}
	tween_process_mode = p_mode;
}

// Turns processing on and nothing else: records that were stopped stay stopped. Asked for during a
// walk, it is put off until later, so that it is not lost to whatever the running step still does
// to the flag.
bool Tween::start() {
	if (iteration_depth > 0) {
		call_deferred("start");
		return true;
	}
	set_active(true);
	return true;
}

bool Tween::_matches(const InterpolateData &p_data, Object *p_object, const StringName &p_key) const {
	// A freed object's records never match.
	Object *object = ObjectDB::get_instance(p_data.id);
	if (object == nullptr || object != p_object) {
		return false;
	}
	// An empty key matches all of the object's records. Otherwise the joined key must be equal as
	// a whole: "position" does not match a record on "position:x".
	return p_key == StringName() || p_data.concatenated_key == p_key;
}

// Rewinds the matching records at once, even during a walk, because it changes records without
// adding or erasing any.
bool Tween::reset(Object *p_object, StringName p_key) {
	TweenIterationScope scope(this, iteration_depth);
	for (List<InterpolateData>::Element *E = interpolations.front(); E; E = E->next()) {
		// A setter that frees the Tween ends the walk.
		if (_matches(E->get(), p_object, p_key) && _reset_record(E->get()) == Went::FREED) {
			return true;
		}
	}
	return true;
}

bool Tween::reset_all() {
	TweenIterationScope scope(this, iteration_depth);
	for (List<InterpolateData>::Element *E = interpolations.front(); E; E = E->next()) {
		if (_reset_record(E->get()) == Went::FREED) {
			return true;
		}
	}
	return true;
}

// Freezes the matching records where they are. Their elapsed time is kept, so resume carries on
// from the same point, and the Tween itself keeps processing for the others.
bool Tween::stop(Object *p_object, StringName p_key) {
	TweenIterationScope scope(this, iteration_depth);
	for (List<InterpolateData>::Element *E = interpolations.front(); E; E = E->next()) {
		if (_matches(E->get(), p_object, p_key)) {
			E->get().active = false;
		}
	}
	return true;
}

bool Tween::stop_all() {
	set_active(false);
	TweenIterationScope scope(this, iteration_depth);
	for (List<InterpolateData>::Element *E = interpolations.front(); E; E = E->next()) {
		E->get().active = false;
	}
	return true;
}

// Wakes the whole Tween even if no record matches; the other records keep their own active flags.
bool Tween::resume(Object *p_object, StringName p_key) {
	set_active(true);
	TweenIterationScope scope(this, iteration_depth);
	for (List<InterpolateData>::Element *E = interpolations.front(); E; E = E->next()) {
		if (_matches(E->get(), p_object, p_key)) {
			E->get().active = true;
		}
	}
	return true;
}

bool Tween::resume_all() {
	set_active(true);
	TweenIterationScope scope(this, iteration_depth);
	for (List<InterpolateData>::Element *E = interpolations.front(); E; E = E->next()) {
		E->get().active = true;
	}
	return true;
}

bool Tween::remove(Object *p_object, StringName p_key) {
	// Only the request is deferred, not a list of matches: what is removed is decided when it
	// runs, so records added for the same object and key in between go too.
	if (iteration_depth > 0) {
		call_deferred("remove", p_object, p_key);
		return true;
	}
	// Matches are collected first and erased afterwards, as erasing the element the loop stands on
	// would leave it without a next one to go to.
	List<List<InterpolateData>::Element *> found;
	for (List<InterpolateData>::Element *E = interpolations.front(); E; E = E->next()) {
		if (_matches(E->get(), p_object, p_key)) {
			found.push_back(E);
		}
	}
	for (List<List<InterpolateData>::Element *>::Element *E = found.front(); E; E = E->next()) {
		interpolations.erase(E->get());
	}
	return true;
}

bool Tween::remove_all() {
	if (iteration_depth > 0) {
		call_deferred("remove_all");
		return true;
	}
	set_active(false);
	interpolations.clear();
	// Uids start again from 1 after this, so old removals still waiting could hit new records.
	// Changing the generation tells them apart.
	last_uid = 0;
	// Wraps past the largest int, never to -1, which means any generation.
	uid_generation = uid_generation == INT32_MAX ? 0 : uid_generation + 1;
	return true;
}

// Removes one finished record, if it is still the one meant. Say record 3 of generation 0
// finishes, then remove_all runs and three new records are added: the new record 3 belongs to
// generation 1, so the waiting call for (3, 0) leaves it alone. A uid that is not found is
// ignored.
void Tween::_remove_by_uid(int p_uid, int p_generation) {
	if (iteration_depth > 0) {
		call_deferred("_remove_by_uid", p_uid, p_generation);
		return;
	}
	if (p_generation != -1 && p_generation != uid_generation) {
		return; // Its record went with a remove_all.
	}
	for (List<InterpolateData>::Element *E = interpolations.front(); E; E = E->next()) {
		if (E->get().uid == p_uid) {
			interpolations.erase(E);
			return;
		}
	}
}

// Puts every record at the same time, counted from its own beginning with the delay included, and
// writes the eased value at once, stopped records too. With a delay of 1 and a duration of 3,
// seek(2) eases at t = 1, and seek(9) is cut to 4 and marks the record finished. No signals are
// sent.
bool Tween::seek(float p_time) {
	// A time from a script that is no number would leave every record
	// nowhere: refused.
	FAIL_IF_V_MSG(!std::isfinite(p_time), false, refused_number_text(this, "seek", p_time, true, "nothing moves"));
	TweenIterationScope scope(this, iteration_depth);
	for (List<InterpolateData>::Element *E = interpolations.front(); E; E = E->next()) {
		InterpolateData &data = E->get();
		data.elapsed = p_time;
		if (data.elapsed < data.delay) {
			// Still in its delay, the record has no value to write, so the object keeps the one it
			// has.
			data.finish = false;
			continue;
		}
		if (data.elapsed >= data.delay + data.duration) {
			data.elapsed = data.delay + data.duration;
			data.finish = true;
		} else {
			data.finish = false;
		}
		if (data.type == INTERPOLATE_CALLBACK) {
			// Only the time and the finish mark move for a callback; seeking past its end does not
			// call it.
			continue;
		}
		// The reads and the write may run script code that frees the Tween.
		Variant value = _run_equation(data);
		if (scope.tween_freed()) {
			return true;
		}
		_apply_tween_value(data, value);
		if (scope.tween_freed()) {
			return true;
		}
	}
	return true;
}

// The furthest elapsed time among the records, delays included and before speed scaling; 0 for an
// empty list.
float Tween::tell() const {
	float pos = 0;
	for (const List<InterpolateData>::Element *E = interpolations.front(); E; E = E->next()) {
		if (E->get().elapsed > pos) {
			pos = E->get().elapsed;
		}
	}
	return pos;
}

// The time until the last record ends at the present speed. Records of 1 + 2 and 0 + 5 seconds at
// speed 2 give 5 / 2 = 2.5. At speed 0 nothing ends, hence infinity, which also avoids the
// division.
float Tween::get_runtime() const {
	if (speed_scale == 0) {
		return INFINITY;
	}
	float runtime = 0;
	for (const List<InterpolateData>::Element *E = interpolations.front(); E; E = E->next()) {
		const float t = E->get().delay + E->get().duration;
		if (t > runtime) {
			runtime = t;
		}
	}
	return runtime / speed_scale;
}

// Wraps a method name as a key of one entry, so method and property records share the same key
// field, matching and signal path.
static Vector<StringName> _tween_method_key(const StringName &p_method) {
	Vector<StringName> key;
	key.push_back(p_method);
	return key;
}

// Fills what all kinds of record have in common; the caller adds the values and any second object.
// p_object is used without a check, so it must have passed TWEEN_CHECK_LIVE before.
Tween::InterpolateData Tween::_new_record(InterpolateType p_type, Object *p_object, const Vector<StringName> &p_key, float p_duration, TransitionType p_trans_type, EaseType p_ease_type, float p_delay) const {
	InterpolateData data;
	data.type = p_type;
	data.id = p_object->get_instance_id();
	data.key = p_key;
	data.concatenated_key = NodePath(Vector<StringName>(), p_key, false).get_concatenated_subnames();
	data.duration = p_duration;
	data.trans_type = p_trans_type;
	data.ease_type = p_ease_type;
	data.delay = p_delay;
	return data;
}

bool Tween::_add_record(InterpolateData &p_data) {
	// The follow kinds have no fixed end, and a callback eases nothing.
	const bool fixed_end = p_data.type == INTERPOLATE_PROPERTY || p_data.type == INTERPOLATE_METHOD || p_data.type == TARGETING_PROPERTY || p_data.type == TARGETING_METHOD;
	// The change is computed before the record enters the list, so a type that cannot be eased is
	// refused here and not at every step. Follow records go in without a change and get one at
	// their first read.
	if (fixed_end && !_calc_delta_val(p_data.initial_val, p_data.final_val, p_data.delta_val)) {
		return false;
	}
	_push_interpolate_data(p_data);
	return true;
}

// Names the call and what it was to ease when the object it was given is
// null or freed (p_how), which the condition alone would not say.
static String _no_object_text(const char *p_call, const char *p_how, const char *p_role, const String &p_key) {
	return String("Tween.") + p_call + " was given a " + p_how + " " + p_role + " for \"" + p_key + "\"; nothing is added.";
}

// An object argument must be given and alive: a script may pass one it has
// freed, which arrives as freed, not as null.
#define TWEEN_CHECK_LIVE(m_object, m_call, m_role, m_key)                                        \
	FAIL_IF_V_MSG(m_object == NULL, false, _no_object_text(m_call, "null", m_role, m_key)); \
	FAIL_IF_V_MSG(!ObjectDB::instance_validate(m_object), false, _no_object_text(m_call, "freed", m_role, m_key))

// Names the call and the object a read of it freed: a getter or method of
// its script (or of another object's) may free it.
static String _freed_object_text(const char *p_call, const char *p_role, const String &p_key) {
	return String("Tween.") + p_call + ": the " + p_role + " for \"" + p_key + "\" was freed by a script while it was read; nothing is added.";
}

// A read of an object argument may run a script that frees it (or another
// argument): each is held over the call's reads, so the free waits, and the
// call asks after each read and adds nothing once one is gone.
#define TWEEN_CHECK_HELD(m_call_out, m_call, m_role, m_key) \
	FAIL_IF_V_MSG(m_call_out.freed(), false, _freed_object_text(m_call, m_role, m_key))

// A time of a record that is no finite number, for the line after the
// check's text.
static String _not_finite_time_text(const char *p_call, const char *p_time, float p_value, const String &p_key) {
	return String("Tween.") + p_call + " was given a " + p_time + " of " + String(Variant(p_value)) + " for \"" + p_key + "\", not a finite number; nothing is added.";
}

// The checks every easing record makes of its times and curve. A duration or
// delay that is no finite number is refused like a negative one: it would
// never end or never start, and would turn every eased value into NaN.
#define TWEEN_CHECK_TIMES(m_call, m_key)                                                                              \
	FAIL_IF_V(p_duration <= 0, false);                                                                                \
	FAIL_IF_V_MSG(!std::isfinite(p_duration), false, _not_finite_time_text(m_call, "duration", p_duration, m_key)); \
	FAIL_IF_V(p_trans_type < 0 || p_trans_type >= TRANS_COUNT, false);                                                \
	FAIL_IF_V(p_ease_type < 0 || p_ease_type >= EASE_COUNT, false);                                                   \
	FAIL_IF_V(p_delay < 0, false);                                                                                    \
	FAIL_IF_V_MSG(!std::isfinite(p_delay), false, _not_finite_time_text(m_call, "delay", p_delay, m_key))

bool Tween::interpolate_property(ObjectArgument<Object> p_object, NodePath p_property, Variant p_initial_val, Variant p_final_val, float p_duration, TransitionType p_trans_type, EaseType p_ease_type, float p_delay) {
	if (iteration_depth > 0) {
		// The checks wait for the replay, so true here means that the request was taken, not that
		// it is valid. The start is passed on as given: if nil, it is read when the request is
		// replayed, not now.
		_add_pending_command("interpolate_property", p_object.to_variant(), p_property, p_initial_val, p_final_val, p_duration, p_trans_type, p_ease_type, p_delay);
		return true;
	}
	// Turns a path written as a plain name, such as "position", into one of subnames. The rest of
	// the method reads subnames only and would otherwise find none.
	p_property = p_property.get_as_property_path();

	TWEEN_CHECK_LIVE(p_object, "interpolate_property", "object", p_property.get_concatenated_subnames());
	// Taken after the live check, as it needs an existing object, and before the first read, whose
	// getter might free that object.
	const CallOutScope object_call_out(p_object);
	bool prop_valid = true;
	// A nil start is read from the property, which answers whether it is
	// there; a given start leaves that to ask after the checks.
	const bool start_read = p_initial_val.get_type() == Variant::NIL;
	if (start_read) {
		p_initial_val = p_object->get_indexed(p_property.get_subnames(), &prop_valid);
		TWEEN_CHECK_HELD(object_call_out, "interpolate_property", "object", p_property.get_concatenated_subnames());
	}
	// Both ends are converted after the start may have been read and before the types are
	// compared, so an int property can be eased to a float end.
	p_initial_val = _tween_int_to_real(p_initial_val);
	p_final_val = _tween_int_to_real(p_final_val);
	// The checks keep their order; a start read from a misspelt property is
	// nil, so that mismatch names the property the caller meant.
	if (!prop_valid) {
		FAIL_IF_V_MSG(p_initial_val.get_type() != p_final_val.get_type(), false, _missing_property_text(p_object, p_property));
	}
	FAIL_IF_V(p_initial_val.get_type() != p_final_val.get_type(), false);
	TWEEN_CHECK_TIMES("interpolate_property", p_property.get_concatenated_subnames());
	if (!start_read) {
		// Read just to learn whether the property exists; the value is dropped because the caller
		// gave the start.
		p_object->get_indexed(p_property.get_subnames(), &prop_valid);
		TWEEN_CHECK_HELD(object_call_out, "interpolate_property", "object", p_property.get_concatenated_subnames());
	}
	FAIL_IF_V_MSG(!prop_valid, false, _missing_property_text(p_object, p_property));

	InterpolateData data = _new_record(INTERPOLATE_PROPERTY, p_object, p_property.get_subnames(), p_duration, p_trans_type, p_ease_type, p_delay);
	data.initial_val = p_initial_val;
	data.final_val = p_final_val;
	return _add_record(data);
}

// Unlike a property, a method has no value to read a start from, so a nil start is not filled in:
// it fails the type comparison or, with a nil end too, is refused as a type that cannot be eased.
bool Tween::interpolate_method(ObjectArgument<Object> p_object, StringName p_method, Variant p_initial_val, Variant p_final_val, float p_duration, TransitionType p_trans_type, EaseType p_ease_type, float p_delay) {
	if (iteration_depth > 0) {
		_add_pending_command("interpolate_method", p_object.to_variant(), p_method, p_initial_val, p_final_val, p_duration, p_trans_type, p_ease_type, p_delay);
		return true;
	}
	p_initial_val = _tween_int_to_real(p_initial_val);
	p_final_val = _tween_int_to_real(p_final_val);

	TWEEN_CHECK_LIVE(p_object, "interpolate_method", "object", String(p_method));
	FAIL_IF_V(p_initial_val.get_type() != p_final_val.get_type(), false);
	TWEEN_CHECK_TIMES("interpolate_method", String(p_method));
	FAIL_IF_V_MSG(!p_object->has_method(p_method), false, _missing_method_text(p_object, p_method));

	InterpolateData data = _new_record(INTERPOLATE_METHOD, p_object, _tween_method_key(p_method), p_duration, p_trans_type, p_ease_type, p_delay);
	data.initial_val = p_initial_val;
	data.final_val = p_final_val;
	return _add_record(data);
}

bool Tween::interpolate_callback(ObjectArgument<Object> p_object, float p_duration, String p_callback, VARIANT_ARG_DECLARE) {
	if (iteration_depth > 0) {
		_add_pending_command("interpolate_callback", p_object.to_variant(), p_duration, p_callback, p_arg1, p_arg2, p_arg3, p_arg4, p_arg5);
		return true;
	}
	TWEEN_CHECK_LIVE(p_object, "interpolate_callback", "object", p_callback);
	// Zero is allowed here, unlike for easing records: nothing is divided by a callback's
	// duration, and the call is made on the first step that moves time forward.
	FAIL_IF_V(p_duration < 0, false);
	FAIL_IF_V_MSG(!std::isfinite(p_duration), false, _not_finite_time_text("interpolate_callback", "duration", p_duration, p_callback));
	FAIL_IF_V_MSG(!p_object->has_method(p_callback), false, _missing_method_text(p_object, p_callback));

	// A callback waits its duration and starts at once.
	InterpolateData data = _new_record(INTERPOLATE_CALLBACK, p_object, _tween_method_key(p_callback), p_duration, TRANS_LINEAR, EASE_IN, 0);
	const Variant *args[CALLBACK_ARG_MAX] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
	for (int i = 0; i < CALLBACK_ARG_MAX; i++) {
		data.arg[i] = *args[i];
		// Arguments up to the last one that is not nil are passed on, so 1, nil, 3 gives three. A
		// nil at the end cannot be told from an argument left out and is not passed.
		if (args[i]->get_type() != Variant::NIL) {
			data.args = i + 1;
		}
	}
	_push_interpolate_data(data);
	return true;
}

bool Tween::interpolate_deferred_callback(ObjectArgument<Object> p_object, float p_duration, String p_callback, VARIANT_ARG_DECLARE) {
	// This check has to come before the shared code below. During a walk, interpolate_callback
	// would queue a direct callback and return true, and the last record in the list would be an
	// unrelated one to mark as deferred.
	if (iteration_depth > 0) {
		_add_pending_command("interpolate_deferred_callback", p_object.to_variant(), p_duration, p_callback, p_arg1, p_arg2, p_arg3, p_arg4, p_arg5);
		return true;
	}
	// The same record as a direct callback, made outside any walk, with the
	// call queued instead of made.
	if (!interpolate_callback(p_object, p_duration, p_callback, p_arg1, p_arg2, p_arg3, p_arg4, p_arg5)) {
		return false;
	}
	interpolations.back()->get().call_deferred = true;
	return true;
}

// Eases an object's property toward another object's property that may keep moving. Only the start
// is fixed; the end is read at each step, so the record stores where to read it and no final
// value.
bool Tween::follow_property(ObjectArgument<Object> p_object, NodePath p_property, Variant p_initial_val, ObjectArgument<Object> p_target, NodePath p_target_property, float p_duration, TransitionType p_trans_type, EaseType p_ease_type, float p_delay) {
	if (iteration_depth > 0) {
		_add_pending_command("follow_property", p_object.to_variant(), p_property, p_initial_val, p_target.to_variant(), p_target_property, p_duration, p_trans_type, p_ease_type, p_delay);
		return true;
	}
	p_property = p_property.get_as_property_path();
	p_target_property = p_target_property.get_as_property_path();

	const String key = p_property.get_concatenated_subnames();
	const String target_key = p_target_property.get_concatenated_subnames();
	TWEEN_CHECK_LIVE(p_object, "follow_property", "object", key);
	TWEEN_CHECK_LIVE(p_target, "follow_property", "target", target_key);
	const CallOutScope object_call_out(p_object);
	const CallOutScope target_call_out(p_target);
	if (p_initial_val.get_type() == Variant::NIL) {
		p_initial_val = p_object->get_indexed(p_property.get_subnames());
		// Both objects are checked after each read, since a getter of one may free the other and
		// both are used further down.
		TWEEN_CHECK_HELD(object_call_out, "follow_property", "object", key);
		TWEEN_CHECK_HELD(target_call_out, "follow_property", "target", target_key);
	}
	p_initial_val = _tween_int_to_real(p_initial_val);
	TWEEN_CHECK_TIMES("follow_property", key);

	bool prop_valid = false;
	// Asks whether the property exists even when the start was just read from it, because that
	// read did not ask for validity.
	p_object->get_indexed(p_property.get_subnames(), &prop_valid);
	TWEEN_CHECK_HELD(object_call_out, "follow_property", "object", key);
	TWEEN_CHECK_HELD(target_call_out, "follow_property", "target", target_key);
	FAIL_IF_V_MSG(!prop_valid, false, _missing_property_text(p_object, p_property));

	bool target_prop_valid = false;
	// The target's value is read now for its type alone, so that a mismatch is refused before the
	// record exists. The value is not kept; the first step reads it again.
	Variant target_val = _tween_int_to_real(p_target->get_indexed(p_target_property.get_subnames(), &target_prop_valid));
	TWEEN_CHECK_HELD(object_call_out, "follow_property", "object", key);
	TWEEN_CHECK_HELD(target_call_out, "follow_property", "target", target_key);
	FAIL_IF_V_MSG(!target_prop_valid, false, _missing_property_text(p_target, p_target_property));
	FAIL_IF_V(target_val.get_type() != p_initial_val.get_type(), false);

	InterpolateData data = _new_record(FOLLOW_PROPERTY, p_object, p_property.get_subnames(), p_duration, p_trans_type, p_ease_type, p_delay);
	data.initial_val = p_initial_val;
	data.target_id = p_target->get_instance_id();
	data.target_key = p_target_property.get_subnames();
	return _add_record(data);
}

// The method form of follow_property: the target's method supplies the end at each step and the
// object's method receives the eased value. The start must be given by the caller.
bool Tween::follow_method(ObjectArgument<Object> p_object, StringName p_method, Variant p_initial_val, ObjectArgument<Object> p_target, StringName p_target_method, float p_duration, TransitionType p_trans_type, EaseType p_ease_type, float p_delay) {
	if (iteration_depth > 0) {
		_add_pending_command("follow_method", p_object.to_variant(), p_method, p_initial_val, p_target.to_variant(), p_target_method, p_duration, p_trans_type, p_ease_type, p_delay);
		return true;
	}
	p_initial_val = _tween_int_to_real(p_initial_val);

	TWEEN_CHECK_LIVE(p_object, "follow_method", "object", String(p_method));
	TWEEN_CHECK_LIVE(p_target, "follow_method", "target", String(p_target_method));
	TWEEN_CHECK_TIMES("follow_method", String(p_method));
	FAIL_IF_V_MSG(!p_object->has_method(p_method), false, _missing_method_text(p_object, p_method));
	FAIL_IF_V_MSG(!p_target->has_method(p_target_method), false, _missing_method_text(p_target, p_target_method));

	// The holds begin here because this method's first call into the target comes next; all the
	// checks that need no call are done by then.
	const CallOutScope object_call_out(p_object);
	const CallOutScope target_call_out(p_target);
	Variant::CallError error;
	Variant target_val = _tween_int_to_real(p_target->call(p_target_method, nullptr, 0, error));
	TWEEN_CHECK_HELD(object_call_out, "follow_method", "object", String(p_method));
	TWEEN_CHECK_HELD(target_call_out, "follow_method", "target", String(p_target_method));
	FAIL_IF_V(error.error != Variant::CallError::CALL_OK, false);
	FAIL_IF_V(target_val.get_type() != p_initial_val.get_type(), false);

	InterpolateData data = _new_record(FOLLOW_METHOD, p_object, _tween_method_key(p_method), p_duration, p_trans_type, p_ease_type, p_delay);
	data.initial_val = p_initial_val;
	data.target_id = p_target->get_instance_id();
	data.target_key = _tween_method_key(p_target_method);
	return _add_record(data);
}

// The mirror of the follow kinds: the end is fixed and the start is read from another object at
// each step. The object therefore leaves from wherever the source is at that moment and still
// arrives at p_final_val.
bool Tween::targeting_property(ObjectArgument<Object> p_object, NodePath p_property, ObjectArgument<Object> p_initial, NodePath p_initial_property, Variant p_final_val, float p_duration, TransitionType p_trans_type, EaseType p_ease_type, float p_delay) {
	if (iteration_depth > 0) {
		_add_pending_command("targeting_property", p_object.to_variant(), p_property, p_initial.to_variant(), p_initial_property, p_final_val, p_duration, p_trans_type, p_ease_type, p_delay);
		return true;
	}
	p_property = p_property.get_as_property_path();
	p_initial_property = p_initial_property.get_as_property_path();
	p_final_val = _tween_int_to_real(p_final_val);

	const String key = p_property.get_concatenated_subnames();
	const String initial_key = p_initial_property.get_concatenated_subnames();
	TWEEN_CHECK_LIVE(p_object, "targeting_property", "object", key);
	TWEEN_CHECK_LIVE(p_initial, "targeting_property", "initial object", initial_key);
	TWEEN_CHECK_TIMES("targeting_property", key);

	const CallOutScope object_call_out(p_object);
	const CallOutScope initial_call_out(p_initial);
	bool prop_valid = false;
	p_object->get_indexed(p_property.get_subnames(), &prop_valid);
	TWEEN_CHECK_HELD(object_call_out, "targeting_property", "object", key);
	TWEEN_CHECK_HELD(initial_call_out, "targeting_property", "initial object", initial_key);
	FAIL_IF_V_MSG(!prop_valid, false, _missing_property_text(p_object, p_property));

	bool initial_prop_valid = false;
	Variant initial_val = _tween_int_to_real(p_initial->get_indexed(p_initial_property.get_subnames(), &initial_prop_valid));
	TWEEN_CHECK_HELD(object_call_out, "targeting_property", "object", key);
	TWEEN_CHECK_HELD(initial_call_out, "targeting_property", "initial object", initial_key);
	FAIL_IF_V_MSG(!initial_prop_valid, false, _missing_property_text(p_initial, p_initial_property));
	FAIL_IF_V(initial_val.get_type() != p_final_val.get_type(), false);

	InterpolateData data = _new_record(TARGETING_PROPERTY, p_object, p_property.get_subnames(), p_duration, p_trans_type, p_ease_type, p_delay);
	data.target_id = p_initial->get_instance_id();
	data.target_key = p_initial_property.get_subnames();
	// Kept although the start is read afresh while easing: it is the value written when the record
	// starts or is reset, and the fallback if the source can no longer be read.
	data.initial_val = initial_val;
	data.final_val = p_final_val;
	return _add_record(data);
}

bool Tween::targeting_method(ObjectArgument<Object> p_object, StringName p_method, ObjectArgument<Object> p_initial, StringName p_initial_method, Variant p_final_val, float p_duration, TransitionType p_trans_type, EaseType p_ease_type, float p_delay) {
	if (iteration_depth > 0) {
		_add_pending_command("targeting_method", p_object.to_variant(), p_method, p_initial.to_variant(), p_initial_method, p_final_val, p_duration, p_trans_type, p_ease_type, p_delay);
		return true;
	}
	p_final_val = _tween_int_to_real(p_final_val);

	TWEEN_CHECK_LIVE(p_object, "targeting_method", "object", String(p_method));
	TWEEN_CHECK_LIVE(p_initial, "targeting_method", "initial object", String(p_initial_method));
	TWEEN_CHECK_TIMES("targeting_method", String(p_method));
	FAIL_IF_V_MSG(!p_object->has_method(p_method), false, _missing_method_text(p_object, p_method));
	FAIL_IF_V_MSG(!p_initial->has_method(p_initial_method), false, _missing_method_text(p_initial, p_initial_method));

	const CallOutScope object_call_out(p_object);
	const CallOutScope initial_call_out(p_initial);
	Variant::CallError error;
	// A trial call that checks both that the source method runs without arguments and that it
	// returns the end's type. Whatever else the method does happens here too, and again at each
	// step.
	Variant initial_val = _tween_int_to_real(p_initial->call(p_initial_method, nullptr, 0, error));
	TWEEN_CHECK_HELD(object_call_out, "targeting_method", "object", String(p_method));
	TWEEN_CHECK_HELD(initial_call_out, "targeting_method", "initial object", String(p_initial_method));
	FAIL_IF_V(error.error != Variant::CallError::CALL_OK, false);
	FAIL_IF_V(initial_val.get_type() != p_final_val.get_type(), false);

	InterpolateData data = _new_record(TARGETING_METHOD, p_object, _tween_method_key(p_method), p_duration, p_trans_type, p_ease_type, p_delay);
	data.target_id = p_initial->get_instance_id();
	data.target_key = _tween_method_key(p_initial_method);
	data.initial_val = initial_val;
	data.final_val = p_final_val;
	return _add_record(data);
}

Tween::~Tween() {
	pending_commands.clear();
	interpolations.clear();
}

// Besides serving scripts, these names are used by the Tween itself: queued requests and
// call_deferred look methods up by them, so renaming one means changing its string there too. The
// extra values are defaults for the last parameters, such as a delay of 0.
void Tween::_bind_methods() {
	ClassDB::bind_method("is_active", &Tween::is_active);
	ClassDB::bind_method("set_active", &Tween::set_active);
	ClassDB::bind_method("is_repeat", &Tween::is_repeat);
	ClassDB::bind_method("set_repeat", &Tween::set_repeat);
	ClassDB::bind_method("set_speed_scale", &Tween::set_speed_scale);
	ClassDB::bind_method("get_speed_scale", &Tween::get_speed_scale);
	ClassDB::bind_method("set_tween_process_mode", &Tween::set_tween_process_mode);
	ClassDB::bind_method("get_tween_process_mode", &Tween::get_tween_process_mode);

	ClassDB::bind_method("start", &Tween::start);
	// The empty default key makes a call with the object alone apply to all of its records; stop,
	// resume and remove do the same.
	ClassDB::bind_method("reset", &Tween::reset, StringName());
	ClassDB::bind_method("reset_all", &Tween::reset_all);
	ClassDB::bind_method("stop", &Tween::stop, StringName());
	ClassDB::bind_method("stop_all", &Tween::stop_all);
	ClassDB::bind_method("resume", &Tween::resume, StringName());
	ClassDB::bind_method("resume_all", &Tween::resume_all);
	ClassDB::bind_method("remove", &Tween::remove, StringName());
	// Bound so that call_deferred can reach it. The default of -1 skips the generation check, for
	// a call that gives a uid alone.
	ClassDB::bind_method("_remove_by_uid", &Tween::_remove_by_uid, -1);
	ClassDB::bind_method("remove_all", &Tween::remove_all);
	ClassDB::bind_method("seek", &Tween::seek);
	ClassDB::bind_method("tell", &Tween::tell);
	ClassDB::bind_method("get_runtime", &Tween::get_runtime);
	ClassDB::bind_method("interpolate_property", &Tween::interpolate_property, 0);
	ClassDB::bind_method("interpolate_method", &Tween::interpolate_method, 0);
	ClassDB::bind_method("interpolate_callback", &Tween::interpolate_callback, Variant(), Variant(), Variant(), Variant(), Variant());
	ClassDB::bind_method("interpolate_deferred_callback", &Tween::interpolate_deferred_callback, Variant(), Variant(), Variant(), Variant(), Variant());
	ClassDB::bind_method("follow_property", &Tween::follow_property, 0);
	ClassDB::bind_method("follow_method", &Tween::follow_method, 0);
	ClassDB::bind_method("targeting_property", &Tween::targeting_property, 0);
	ClassDB::bind_method("targeting_method", &Tween::targeting_method, 0);

	ADD_SIGNAL(MethodInfo("tween_started", PropertyInfo(Variant::OBJECT, "object"), PropertyInfo(Variant::NODE_PATH, "key")));
	ADD_SIGNAL(MethodInfo("tween_step", PropertyInfo(Variant::OBJECT, "object"), PropertyInfo(Variant::NODE_PATH, "key"), PropertyInfo(Variant::REAL, "elapsed"), PropertyInfo(Variant::OBJECT, "value")));
	ADD_SIGNAL(MethodInfo("tween_completed", PropertyInfo(Variant::OBJECT, "object"), PropertyInfo(Variant::NODE_PATH, "key")));
	ADD_SIGNAL(MethodInfo("tween_all_completed"));

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "repeat"), "set_repeat", "is_repeat");
	// The hint names the modes by position, so its order has to follow the values of the mode
	// constants.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "playback_process_mode", PROPERTY_HINT_ENUM, "Physics,Idle"), "set_tween_process_mode", "get_tween_process_mode");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "playback_speed", PROPERTY_HINT_RANGE, "-64,64,0.01"), "set_speed_scale", "get_speed_scale");

	BIND_CONSTANT(TWEEN_PROCESS_PHYSICS);
	BIND_CONSTANT(TWEEN_PROCESS_IDLE);

	BIND_CONSTANT(TRANS_LINEAR);
	BIND_CONSTANT(TRANS_SINE);
	BIND_CONSTANT(TRANS_QUINT);
	BIND_CONSTANT(TRANS_QUART);
	BIND_CONSTANT(TRANS_QUAD);
	BIND_CONSTANT(TRANS_EXPO);
	BIND_CONSTANT(TRANS_ELASTIC);
	BIND_CONSTANT(TRANS_CUBIC);
	BIND_CONSTANT(TRANS_CIRC);
	BIND_CONSTANT(TRANS_BOUNCE);
	BIND_CONSTANT(TRANS_BACK);

	BIND_CONSTANT(EASE_IN);
	BIND_CONSTANT(EASE_OUT);
	BIND_CONSTANT(EASE_IN_OUT);
	BIND_CONSTANT(EASE_OUT_IN);
}
