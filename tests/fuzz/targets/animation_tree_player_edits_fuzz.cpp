// Edit sequences on a legacy tree player, then steps: add nodes of every
// kind (and of no kind), remove, rename, connect and disconnect any inputs
// (the output as a source too), set every kind's settings with NaN,
// infinite and huge values, start and stop one-shots, resize transitions
// and delete their inputs, switch inputs, seek, set filters and the master
// player, activate, and step with any time. Method keys call a method that
// removes graph nodes and frees an animated node in the middle of a run.
// Input: one byte per operation kind, then its operands.
#include "fuzz_target.h"
#include "scene_types.h"

#include "core/class_db.h"
#include "core/message_queue.h"
#include "scene/3d/spatial.h"
#include "scene/animation/animation_player.h"
#include "scene/animation/animation_tree_player.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"

#include <cmath>

namespace {

constexpr int LEGACY_EDITS_MAX_OPERATIONS = 160;

struct LegacyEditsReader {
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
	// Bytes up to 0xFA map to -1 through about 2.9, with 128 giving 1; the five above are the
	// special values.
	float number() {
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
				return float(b) / 64 - 1;
		}
	}
	// Gives -2 to 5, so some results are negative: byte 0 gives -2, 2 gives 0 and 7 gives 5.
	int index() { return int(byte() % 8) - 2; }
};

const char *const LEGACY_EDITS_NAMES[] = { "a", "b", "c", "d", "out", "", "e", "f" };

StringName legacy_edits_name(LegacyEditsReader &r) {
	return LEGACY_EDITS_NAMES[r.byte() % 8];
}

// Removes graph node "a" and frees the node "victim" when a method key
// calls it.
class LegacyEditsVandal : public Node {
	TDCLASS(LegacyEditsVandal, Node);

protected:
	// Binding makes strike callable by name, which is how a method key reaches it.
	static void _bind_methods() {
		ClassDB::bind_method("strike", &LegacyEditsVandal::strike);
	}

public:
	// Borrowed, not owned: the target points it at a sibling in the same scene. While it is null,
	// strike leaves the graph alone.
	AnimationTreePlayer *player = nullptr;
	void strike() {
		if (player) {
			player->remove_node("a");
		}
		// Looked up by name on every call, because an earlier strike may have freed the node and a
		// kept pointer would dangle. A second strike finds nothing and skips the delete.
		Node *victim = get_parent() ? get_parent()->get_node_or_null(NodePath("victim")) : nullptr;
		if (victim) {
			// Deletes at once and not through the queue, so the node is gone before the step that
			// fired the key has ended.
			memdelete(victim);
		}
	}
};

// The value track moves the very node that strike frees, and the method key sits at half the
// length: at 0.5 for a length of 1, at 1 for a length of 2. A step across that point therefore
// loses a track's target midway.
Ref<Animation> legacy_edits_animation(float p_length, bool p_loop) {
	Ref<Animation> a;
	a.instance();
	a->set_length(p_length);
	a->set_loop(p_loop);
	const int v = a->add_track(Animation::TYPE_VALUE);
	a->track_set_path(v, NodePath("victim:translation"));
	a->track_insert_key(v, 0, Vector3());
	a->track_insert_key(v, p_length, Vector3(1, 2, 3));
	const int t = a->add_track(Animation::TYPE_TRANSFORM);
	a->track_set_path(t, NodePath("u"));
	a->transform_track_insert_key(t, 0, Vector3(), Quat(), Vector3(1, 1, 1));
	a->transform_track_insert_key(t, p_length, Vector3(1, 0, 0), Quat(Vector3(0, 1, 0), 1), Vector3(2, 2, 2));
	const int m = a->add_track(Animation::TYPE_METHOD);
	a->track_set_path(m, NodePath("vandal"));
	Dictionary key;
	key["method"] = "strike";
	key["args"] = Array();
	a->track_insert_key(m, p_length * 0.5f, key);
	return a;
}

} // namespace

TANDU_FUZZ_TARGET(animation_tree_player_edits) {
	tandu_fuzz::ensure_scene_types();
	// Class registration lasts for the whole process while this body runs once per input, so the
	// static flag lets it happen a single time.
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<LegacyEditsVandal>();
		registered = true;
	}
	LegacyEditsReader r{ data, size };

	SceneTree *tree = memnew(SceneTree);
	tree->init();
	Node *scene = memnew(Node);
	scene->set_name("scene");
	tree->get_root()->add_child(scene);
	// strike may free this node during any step, so the local pointer is not used again after the
	// setup.
	Spatial *victim = memnew(Spatial);
	victim->set_name("victim");
	scene->add_child(victim);
	Spatial *u = memnew(Spatial);
	u->set_name("u");
	scene->add_child(u);
	AnimationPlayer *player = memnew(AnimationPlayer);
	player->set_name("player");
	scene->add_child(player);
	player->add_animation("walk", legacy_edits_animation(1, true));
	player->add_animation("stop", legacy_edits_animation(0.5, false));
	AnimationTreePlayer *atp = memnew(AnimationTreePlayer);
	atp->set_name("legacy");
	scene->add_child(atp);
	LegacyEditsVandal *vandal = memnew(LegacyEditsVandal);
	vandal->set_name("vandal");
	vandal->player = atp;
	scene->add_child(vandal);
	// Uses the first input byte for looping. This animation is not added to the player; it is
	// handed directly to animation nodes by operation 6.
	Ref<Animation> own = legacy_edits_animation(2, r.byte() & 1);

	for (int op = 0; op < LEGACY_EDITS_MAX_OPERATIONS && !r.empty(); op++) {
		const uint8_t kind = r.byte();
		// Read for each operation, including those that ignore it, so an operation takes at least
		// two bytes when the input has them.
		const StringName name = legacy_edits_name(r);
		switch (kind % 24) {
			case 0:
				// The number is cast without a range check, so it need not match a named node
				// type.
				atp->add_node(AnimationTreePlayer::NodeType(r.byte() % 12), name);
				break;
			case 1:
				atp->remove_node(name);
				break;
			case 2:
				atp->node_rename(name, legacy_edits_name(r));
				break;
			case 3:
			// Connecting has two slots out of 24, as does advancing below, so graphs get wired and
			// stepped more often than a single slot would allow.
			case 4: {
				const StringName dst = legacy_edits_name(r);
				atp->connect_nodes(name, dst, r.index());
			} break;
			case 5:
				atp->disconnect_nodes(name, r.index());
				break;
			case 6:
				if (r.byte() & 1) {
					// Sets the animation object itself, while the other branch names one for the
					// master player to supply; "none" is not among that player's animations.
					atp->animation_node_set_animation(name, own);
				} else {
					atp->animation_node_set_master_animation(name, r.byte() & 1 ? "walk" : "none");
				}
				break;
			case 7:
				atp->animation_node_set_filter_path(name, NodePath(r.byte() & 1 ? "u" : "victim:translation"), r.byte() & 1);
				break;
			case 8:
				atp->oneshot_node_set_fadein_time(name, r.number());
				atp->oneshot_node_set_fadeout_time(name, r.number());
				atp->oneshot_node_set_mix_mode(name, r.byte() & 1);
				break;
			case 9:
				if (r.byte() & 1) {
					atp->oneshot_node_start(name);
				} else {
					atp->oneshot_node_stop(name);
				}
				break;
			case 10:
				// All three setters get the same name. A node has one kind, so at least two of the
				// calls meet a node of the wrong kind or none at all.
				atp->mix_node_set_amount(name, r.number());
				atp->blend2_node_set_amount(name, r.number());
				atp->blend3_node_set_amount(name, r.number());
				break;
			case 11:
				atp->blend4_node_set_amount(name, Vector2(r.number(), r.number()));
				atp->blend2_node_set_filter_path(name, NodePath("u"), r.byte() & 1);
				break;
			case 12:
				atp->timescale_node_set_scale(name, r.number());
				break;
			case 13:
				atp->timeseek_node_seek(name, r.number());
				break;
			case 14:
				// Shifts the index range to counts from 0 to 7, so a transition can be asked to
				// have no inputs.
				atp->transition_node_set_input_count(name, r.index() + 2);
				break;
			case 15:
				atp->transition_node_delete_input(name, r.index());
				break;
			case 16:
				atp->transition_node_set_current(name, r.index());
				atp->transition_node_set_xfade_time(name, r.number());
				break;
			case 17:
				atp->transition_node_set_input_auto_advance(name, r.index(), r.byte() & 1);
				break;
			case 18:
			case 19:
				atp->advance(r.number());
				break;
			case 20:
				// The frame after the switch lets the scene tree process the player in its new
				// state, active or not.
				atp->set_active(r.byte() & 1);
				tree->idle(0.016f);
				break;
			case 21:
				// "../u" exists but is a Spatial, so it cannot act as a master player.
				atp->set_master_player(r.byte() & 1 ? NodePath("../player") : NodePath("../u"));
				break;
			case 22:
				// Track paths are resolved from this base. ".." is the scene node that holds
				// "victim", "u" and "vandal"; "../nowhere" leads to no node, so the tracks lose
				// their targets.
				atp->set_base_path(r.byte() & 1 ? NodePath("..") : NodePath("../nowhere"));
				break;
			case 23:
				// Resets the graph and rebuilds the caches between steps, then runs queued calls,
				// so later operations start from fresh state.
				atp->reset();
				atp->recompute_caches();
				MessageQueue::get_singleton()->flush();
				break;
		}
	}
	// This closing step can still cross a method key and fire strike, so the flush and teardown
	// must cope with a missing victim.
	atp->advance(0.1);
	MessageQueue::get_singleton()->flush();

	// Frees the remaining scene nodes, the vandal and both players among them; the final flush
	// then clears the shared queue for the next input.
	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
	return 0;
}
