// Operation sequences on an animation player, a nested player and a tween
// over a few target nodes: play, play backwards, queue, stop, seek, advance
// and tree steps with NaN, infinite and huge times; tracks of every kind
// added and removed while playing; animations removed and renamed; tween
// records of every kind created, stopped, sought and removed. The targets'
// setters add and free targets (the one written too) in the middle of the
// player's and the tween's passes. Input: one byte per operation kind, then
// its operands.
#include "fuzz_target.h"
#include "scene_types.h"

#include "core/class_db.h"
#include "core/message_queue.h"
#include "core/object_db.h"
#include "scene/3d/spatial.h"
#include "scene/animation/animation_player.h"
#include "scene/animation/tween.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"

#include <cmath>

namespace {

// Keeps each input quick.
constexpr int ANIMATION_OPS_MAX_OPERATIONS = 128;
// Target slots: the nodes named t0 to t3.
constexpr int ANIMATION_OPS_TARGETS = 4;

struct AnimationOpsReader {
	const uint8_t *data;
	size_t size;

	bool empty() const { return size == 0; }
	uint8_t byte() {
		if (!size) {
			return 0;
		}
		size--;
		return *data++;
	}
	// Bytes up to 0xFA give 0 to 7.8125 in steps of 1/32, so 32 is 1; the five above are special.
	// Lengths, key values, speeds and blend times come from here as well as times.
	float time() {
		const uint8_t b = byte();
		switch (b) {
			case 0xFF:
				return NAN;
			case 0xFE:
				return INFINITY;
			case 0xFD:
				return -INFINITY;
			case 0xFC:
				return 1e30f;
			case 0xFB:
				return -1;
			default:
				return float(b) / 32;
		}
	}
};

// What a target's setter does when next written.
enum AnimationOpsAction {
	ACTION_NONE,
	ACTION_FREE_OTHER,
	ACTION_FREE_SELF,
	ACTION_ADD,
	ACTION_LEAVE_TREE,
	ACTION_COUNT,
};

// A node that can change the scene while it is being written. Both setters and poke() end in
// _act(), which carries out the armed action inside whatever player or tween pass made the call.
// The bound names must match the strings used by the tracks and tween records below.
class AnimationOpsTarget : public Spatial {
	TDCLASS(AnimationOpsTarget, Spatial);

	float value = 0;
	Vector2 offset;

	void _act();

protected:
	static void _bind_methods() {
		ClassDB::bind_method("set_value", &AnimationOpsTarget::set_value);
		ClassDB::bind_method("get_value", &AnimationOpsTarget::get_value);
		ClassDB::bind_method("set_offset", &AnimationOpsTarget::set_offset);
		ClassDB::bind_method("get_offset", &AnimationOpsTarget::get_offset);
		ClassDB::bind_method("poke", &AnimationOpsTarget::poke);
		ADD_PROPERTY(PropertyInfo(Variant::REAL, "value"), "set_value", "get_value");
		ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "offset"), "set_offset", "get_offset");
	}

public:
	AnimationOpsAction action = ACTION_NONE;
	Node *scene = nullptr;
	// An id, not a pointer, because the other target may be freed before the action runs.
	// ACTION_ADD uses the number to pick a slot instead.
	ObjectID other = 0;

	void set_value(float p_value) {
		// Stored before _act(), which may delete this object; after that call no member may be
		// touched.
		value = p_value;
		_act();
	}
	float get_value() const { return value; }
	void set_offset(const Vector2 &p_offset) {
		offset = p_offset;
		_act();
	}
	Vector2 get_offset() const { return offset; }
	void poke(const Variant &p_arg) { _act(); }
};

AnimationOpsTarget *animation_ops_make_target(Node *p_scene, int p_slot) {
	AnimationOpsTarget *t = memnew(AnimationOpsTarget);
	t->set_name("t" + itos(p_slot));
	t->scene = p_scene;
	p_scene->add_child(t);
	return t;
}

void AnimationOpsTarget::_act() {
	const AnimationOpsAction a = action;
	// Disarmed before anything runs: the object may be gone afterwards, and a write caused by the
	// action itself then finds nothing to do.
	action = ACTION_NONE;
	switch (a) {
		case ACTION_FREE_OTHER: {
			Object *o = ObjectDB::get_instance(other);
			// other may hold a plain byte instead of an id, so the lookup can fail or hit an
			// unrelated object; the cast keeps anything but a target from being freed.
			if (o && o != this && Object::cast_to<AnimationOpsTarget>(o)) {
				memdelete(o);
			}
		} break;
		case ACTION_FREE_SELF:
			memdelete(this);
			break;
		case ACTION_ADD:
			if (scene && ObjectDB::instance_validate(scene)) {
				// other picks the slot by remainder: 6 gives slot 2 and asks for the name "t2",
				// even if a target of that name exists.
				animation_ops_make_target(scene, int(other % ANIMATION_OPS_TARGETS));
			}
			break;
		case ACTION_LEAVE_TREE:
			// Until the next flush puts it back, the target has no parent, so a second request in
			// that time queues nothing.
			if (get_parent()) {
				get_parent()->remove_child(this);
				// Owned by nobody now: freed at the end of the input.
				scene->call_deferred("add_child", this);
			}
			break;
		default:
			break;
	}
}

// Builds zero to three tracks with one to three keys each, except audio tracks, which get one.
// Length and key times come from time(), so they may be NaN, negative or out of order.
Ref<Animation> animation_ops_make_animation(AnimationOpsReader &r) {
	Ref<Animation> a;
	a.instance();
	a->set_length(r.time());
	a->set_loop(r.byte() & 1);
	const int tracks = r.byte() % 4;
	for (int i = 0; i < tracks; i++) {
		const uint8_t kind = r.byte() % 6;
		const int slot = r.byte() % ANIMATION_OPS_TARGETS;
		const String node = "t" + itos(slot);
		const int t = a->add_track(Animation::TrackType(kind));
		const int keys = 1 + r.byte() % 3;
		switch (kind) {
			case Animation::TYPE_VALUE:
				a->track_set_path(t, NodePath(node + (r.byte() & 1 ? ":value" : ":offset")));
				a->value_track_set_update_mode(t, Animation::UpdateMode(r.byte() % 4));
				for (int k = 0; k < keys; k++) {
					const float time = r.time();
					// The property was chosen by a byte that is not kept, so the path is read back
					// to give "value" a float and "offset" a vector.
					if (String(a->track_get_path(t).get_subname(0)) == "value") {
						a->track_insert_key(t, time, r.time());
					} else {
						a->track_insert_key(t, time, Vector2(r.time(), r.time()));
					}
				}
				break;
			case Animation::TYPE_TRANSFORM:
				a->track_set_path(t, NodePath(node));
				for (int k = 0; k < keys; k++) {
					a->transform_track_insert_key(t, r.time(), Vector3(r.time(), 0, 0), Quat(Vector3(0, 1, 0), r.time()), Vector3(1, 1, 1));
				}
				break;
			case Animation::TYPE_METHOD:
				a->track_set_path(t, NodePath(node));
				for (int k = 0; k < keys; k++) {
					Dictionary d;
					d["method"] = "poke";
					Array args;
					// poke() takes one argument, so 0 and 2 to 7 make calls with the wrong count.
					const int n = r.byte() % 8;
					for (int j = 0; j < n; j++) {
						args.push_back(r.time());
					}
					d["args"] = args;
					a->track_insert_key(t, r.time(), d);
				}
				break;
			case Animation::TYPE_BEZIER:
				a->track_set_path(t, NodePath(node + ":value"));
				for (int k = 0; k < keys; k++) {
					// For ordinary bytes the incoming handle points back in time and the outgoing
					// one forward; the special bytes can turn them round.
					a->bezier_track_insert_key(t, r.time(), r.time(), Vector2(-r.time(), 0), Vector2(r.time(), 0));
				}
				break;
			case Animation::TYPE_AUDIO:
				// No stream: the node's "stop" is asked for, which a target
				// lacks.
				a->track_set_path(t, NodePath(node));
				a->audio_track_insert_key(t, r.time(), RES());
				break;
			case Animation::TYPE_ANIMATION:
				a->track_set_path(t, NodePath("inner"));
				for (int k = 0; k < keys; k++) {
					const uint8_t which = r.byte() % 3;
					a->animation_track_insert_key(t, r.time(), which == 0 ? "[stop]" : which == 1 ? "a" : "b");
				}
				break;
		}
	}
	return a;
}

const char *const ANIMATION_OPS_NAMES[] = { "a", "b", "c", "" };

} // namespace

TANDU_FUZZ_TARGET(animation_ops) {
	tandu_fuzz::ensure_scene_types();
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<AnimationOpsTarget>();
		registered = true;
	}
	AnimationOpsReader r{ data, size };

	SceneTree *tree = memnew(SceneTree);
	tree->init();
	Node *scene = memnew(Node);
	scene->set_name("scene");
	tree->get_root()->add_child(scene);
	for (int i = 0; i < ANIMATION_OPS_TARGETS; i++) {
		animation_ops_make_target(scene, i);
	}
	AnimationPlayer *player = memnew(AnimationPlayer);
	player->set_name("player");
	scene->add_child(player);
	AnimationPlayer *inner = memnew(AnimationPlayer);
	inner->set_name("inner");
	scene->add_child(inner);
	Tween *tween = memnew(Tween);
	scene->add_child(tween);
	// These animations take the first bytes of the input, before the operations. player starts
	// empty and gets its animations from operation 0.
	for (int i = 0; i < 2; i++) {
		inner->add_animation(ANIMATION_OPS_NAMES[i], animation_ops_make_animation(r));
	}

	// Looked up by name at each use, since an action may have freed, replaced or detached the node
	// since. The result is null if the slot is vacant.
	auto target = [&](uint8_t p_slot) -> AnimationOpsTarget * {
		return Object::cast_to<AnimationOpsTarget>(scene->get_node_or_null(NodePath("t" + itos(p_slot % ANIMATION_OPS_TARGETS))));
	};
	auto name = [&](uint8_t p_byte) { return StringName(ANIMATION_OPS_NAMES[p_byte % 4]); };

	for (int op = 0; op < ANIMATION_OPS_MAX_OPERATIONS && !r.empty(); op++) {
		const uint8_t kind = r.byte() % 20;
		switch (kind) {
			case 0:
				player->add_animation(name(r.byte()), animation_ops_make_animation(r));
				break;
			case 1: {
				const StringName n = name(r.byte());
				const float blend = r.time();
				player->play(n, blend, r.time(), r.byte() & 1);
			} break;
			case 2:
				player->play_backwards(name(r.byte()), r.time());
				break;
			case 3:
				player->queue(name(r.byte()));
				break;
			case 4:
				player->stop(r.byte() & 1);
				break;
			case 5: {
				const float t = r.time();
				player->seek(t, r.byte() & 1);
			} break;
			case 6:
				player->advance(r.time());
				break;
			case 7: {
				Ref<Animation> a = player->has_animation(name(r.byte())) ? player->get_animation(name(r.byte())) : Ref<Animation>();
				// The track is taken out of the shared animation object, which may be playing. The
				// count check also keeps the modulus from dividing by zero.
				if (a.is_valid() && a->get_track_count()) {
					a->remove_track(r.byte() % a->get_track_count());
				}
			} break;
			case 8: {
				AnimationOpsTarget *t = target(r.byte());
				const uint8_t action = r.byte();
				AnimationOpsTarget *o = target(r.byte());
				if (t) {
					// An action byte of 12 arms 12 % 5 = 2, ACTION_FREE_SELF. If the second slot
					// is vacant, the raw action byte stands in for the id.
					t->action = AnimationOpsAction(action % ACTION_COUNT);
					t->other = o ? o->get_instance_id() : ObjectID(action);
				}
			} break;
			case 9:
				player->remove_animation(name(r.byte()));
				break;
			case 10:
				player->rename_animation(name(r.byte()), name(r.byte()));
				break;
			case 11:
				player->set_speed_scale(r.time());
				break;
			case 12: {
				const uint8_t which = r.byte();
				const float blend = r.time();
				if (which & 1) {
					player->set_default_blend_time(blend);
				} else {
					// With bit 0 clear, bits 1 and 2 name the first animation and bits 3 and 4 the
					// second: 8 sets the blend between "a" and "b".
					player->set_blend_time(name(which >> 1), name(which >> 3), blend);
				}
			} break;
			case 13:
				player->clear_caches();
				break;
			case 14:
				player->set_active(r.byte() & 1);
				player->set_animation_process_mode(AnimationPlayer::AnimationProcessMode(r.byte() % 3));
				break;
			case 15: {
				// Either target may be null, and both may be the same node; they are handed to the
				// tween as found.
				AnimationOpsTarget *t = target(r.byte());
				AnimationOpsTarget *o = target(r.byte());
				const uint8_t how = r.byte();
				const float duration = r.time();
				const float delay = r.time();
				const Tween::TransitionType trans = Tween::TransitionType(r.byte() % 12);
				const Tween::EaseType ease = Tween::EaseType(r.byte() % 5);
				switch (how % 5) {
					case 0:
						tween->interpolate_property(t, NodePath("value"), r.time(), r.time(), duration, trans, ease, delay);
						break;
					case 1:
						tween->interpolate_method(t, "poke", r.time(), r.time(), duration, trans, ease, delay);
						break;
					case 2:
						tween->follow_property(t, NodePath("offset"), Variant(), o, NodePath("offset"), duration, trans, ease, delay);
						break;
					case 3:
						tween->targeting_property(t, NodePath("value"), o, NodePath("value"), r.time(), duration, trans, ease, delay);
						break;
					case 4:
						tween->interpolate_callback(t, duration, "poke", r.time());
						break;
				}
			} break;
			case 16: {
				const uint8_t how = r.byte();
				AnimationOpsTarget *t = target(r.byte());
				switch (how % 8) {
					case 0:
						tween->start();
						break;
					case 1:
						tween->seek(r.time());
						break;
					case 2:
						tween->stop(t);
						break;
					case 3:
						tween->resume_all();
						break;
					case 4:
						tween->remove(t);
						break;
					case 5:
						tween->remove_all();
						break;
					case 6:
						tween->reset_all();
						break;
					case 7:
						tween->set_repeat(!tween->is_repeat());
						tween->set_speed_scale(r.time());
						break;
				}
			} break;
			// The frame loop hands the tree finite steps only.
			case 17:
				tree->idle(float(r.byte()) / 64);
				break;
			case 18:
				tree->iteration(float(r.byte()) / 64);
				break;
			case 19:
				MessageQueue::get_singleton()->flush();
				break;
		}
	}

	// Flushed before the tree goes: targets that left it are waiting in queued add_child() calls
	// and must be back under scene to be freed with it.
	MessageQueue::get_singleton()->flush();
	tree->finish();
	memdelete(tree);
	// Calls queued during teardown are cleared so that none carries over into the next input.
	MessageQueue::get_singleton()->flush();
	return 0;
}
