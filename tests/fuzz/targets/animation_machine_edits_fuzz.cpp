// Edit sequences on a state machine and a two-dimensional blend space under
// an AnimationTree, then steps: add states and points of every kind (the
// other graph, the graph itself, a one-dimensional space, a leaf of a
// missing animation), remove, rename, move, connect with any switch mode,
// fade and priority (negative ones too), start, stop, travel, parameter
// writes (the blend spaces' internal ones with any number), triangles by
// hand, blend modes, and steps with NaN, infinite and huge times. A graph
// that would contain itself must be refused, never recurse. Input: one byte
// per operation kind, then its operands.
#include "fuzz_target.h"
#include "scene_types.h"

#include "core/message_queue.h"
#include "scene/3d/spatial.h"
#include "scene/animation/animation_blend_space_1d.h"
#include "scene/animation/animation_blend_space_2d.h"
#include "scene/animation/animation_node_animation.h"
#include "scene/animation/animation_node_state_machine.h"
#include "scene/animation/animation_player.h"
#include "scene/animation/animation_tree.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"

#include <cmath>

namespace {

// Keeps each input quick.
constexpr int MACHINE_EDITS_MAX_OPERATIONS = 160;

// Cursor over the input bytes, which it borrows and does not own. Once they run out, byte() keeps
// returning 0, so code that builds a node or transition needs no length checks of its own.
struct MachineEditsReader {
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
	// The five highest bytes give the special values. The rest, 0 to 0xFA, spread over -4 to
	// 3.8125 in steps of 1/32: 0x80 gives 128 / 32 - 4 = 0, and exhausted input gives -4.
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
				return float(b) / 32 - 4;
		}
	}
	// Indices and priorities from -3 to 66, with two outliers. Byte 75 gives 75 % 70 - 3 = 2, and
	// exhausted input gives -3.
	int integer() {
		const uint8_t b = byte();
		return b == 0xFF ? 1000 : b == 0xFE ? -1000 : int(b % 70) - 3;
	}
};

const char *const MACHINE_EDITS_NAMES[] = { "idle", "walk", "run", "jump", "x/y", "", "End", "Start" };

StringName machine_edits_name(MachineEditsReader &r) {
	return MACHINE_EDITS_NAMES[r.byte() % 8];
}

Ref<Animation> machine_edits_animation(float p_length, bool p_loop) {
	Ref<Animation> a;
	a.instance();
	a->set_length(p_length);
	a->set_loop(p_loop);
	const int v = a->add_track(Animation::TYPE_VALUE);
	a->track_set_path(v, NodePath("t:translation"));
	a->track_insert_key(v, 0, Vector3());
	a->track_insert_key(v, p_length, Vector3(1, 2, 3));
	const int t = a->add_track(Animation::TYPE_TRANSFORM);
	a->track_set_path(t, NodePath("u"));
	a->transform_track_insert_key(t, 0, Vector3(), Quat(), Vector3(1, 1, 1));
	a->transform_track_insert_key(t, p_length, Vector3(1, 0, 0), Quat(Vector3(0, 1, 0), 1), Vector3(2, 2, 2));
	return a;
}

// The first byte picks the kind, and further bytes are read just by the kinds that need them.
// Cases 1 and 2 hand out the shared graphs themselves, not copies, so a caller can offer a graph
// to itself or close a loop through the other one. The default gives a null reference.
Ref<AnimationRootNode> machine_edits_node(MachineEditsReader &r, const Ref<AnimationNodeStateMachine> &p_machine, const Ref<AnimationNodeBlendSpace2D> &p_space) {
	switch (r.byte() % 6) {
		case 0: {
			Ref<AnimationNodeAnimation> leaf;
			leaf.instance();
			const uint8_t which = r.byte() % 3;
			leaf->set_animation(which == 0 ? "a" : which == 1 ? "b" : "missing");
			return leaf;
		}
		case 1:
			return p_machine;
		case 2:
			return p_space;
		case 3: {
			Ref<AnimationNodeBlendSpace1D> line;
			line.instance();
			Ref<AnimationNodeAnimation> leaf;
			leaf.instance();
			leaf->set_animation("a");
			line->add_blend_point(leaf, r.number());
			line->add_blend_point(leaf, r.number());
			return line;
		}
		case 4:
			return memnew(AnimationNodeStateMachine);
		default:
			return Ref<AnimationRootNode>();
	}
}

// One byte supplies the switch mode and the flags, the next two the fade time and the priority.
// For 45 (32 + 8 + 4 + 1) the mode is 45 % 3 = 0, auto advance is on, the condition is "a/b"
// because bit 16 is clear, and the transition is disabled.
Ref<AnimationNodeStateMachineTransition> machine_edits_transition(MachineEditsReader &r) {
	Ref<AnimationNodeStateMachineTransition> t;
	t.instance();
	const uint8_t b = r.byte();
	t->set_switch_mode(AnimationNodeStateMachineTransition::SwitchMode(b % 3));
	t->set_auto_advance(b & 4);
	if (b & 8) {
		t->set_advance_condition(b & 16 ? "go" : "a/b");
	}
	t->set_xfade_time(r.number());
	t->set_priority(r.integer());
	t->set_disabled(b & 32);
	return t;
}

} // namespace

TANDU_FUZZ_TARGET(animation_machine_edits) {
	tandu_fuzz::ensure_scene_types();
	MachineEditsReader r{ data, size };

	SceneTree *tree = memnew(SceneTree);
	tree->init();
	Node *scene = memnew(Node);
	scene->set_name("scene");
	tree->get_root()->add_child(scene);
	Spatial *t = memnew(Spatial);
	t->set_name("t");
	scene->add_child(t);
	Spatial *u = memnew(Spatial);
	u->set_name("u");
	scene->add_child(u);
	AnimationPlayer *player = memnew(AnimationPlayer);
	player->set_name("player");
	scene->add_child(player);
	player->add_animation("a", machine_edits_animation(1, true));
	player->add_animation("b", machine_edits_animation(0.5, false));
	AnimationTree *anim_tree = memnew(AnimationTree);
	anim_tree->set_name("tree");
	scene->add_child(anim_tree);
	anim_tree->set_animation_player(NodePath("../player"));
	// Manual mode leaves the stepping to the advance() calls below, so the input decides when time
	// passes and by how much.
	anim_tree->set_process_mode(AnimationTree::ANIMATION_PROCESS_MANUAL);
	anim_tree->set_root_motion_track(NodePath("u"));

	Ref<AnimationNodeStateMachine> sm;
	sm.instance();
	Ref<AnimationNodeBlendSpace2D> space;
	space.instance();
	anim_tree->set_tree_root(sm);
	anim_tree->set_active(true);

	for (int op = 0; op < MACHINE_EDITS_MAX_OPERATIONS && !r.empty(); op++) {
		const uint8_t kind = r.byte();
		switch (kind % 20) {
			case 0: {
				const StringName name = machine_edits_name(r);
				Ref<AnimationRootNode> node = machine_edits_node(r, sm, space);
				sm->add_node(name, node, Vector2(r.number(), r.number()));
			} break;
			case 1:
				sm->remove_node(machine_edits_name(r));
				break;
			case 2: {
				// A local fixes which byte becomes the old name, since C++ leaves the evaluation
				// order of call arguments open.
				const StringName from = machine_edits_name(r);
				sm->rename_node(from, machine_edits_name(r));
			} break;
			case 3: {
				const StringName from = machine_edits_name(r);
				const StringName to = machine_edits_name(r);
				sm->add_transition(from, to, machine_edits_transition(r));
			} break;
			case 4:
				sm->remove_transition_by_index(r.integer());
				break;
			case 5: {
				const int index = r.integer();
				// The transition is dereferenced at once, so the index is checked here, unlike in
				// the removal above, which takes it as read.
				if (index >= 0 && index < sm->get_transition_count()) {
					Ref<AnimationNodeStateMachineTransition> tr = sm->get_transition(index);
					tr->set_priority(r.integer());
					tr->set_auto_advance(r.byte() & 1);
				}
			} break;
			case 6:
				sm->set_start_node(machine_edits_name(r));
				break;
			case 7:
				sm->set_end_node(machine_edits_name(r));
				break;
			case 8: {
				// Fetched anew for each operation, because case 18 can replace the root and with
				// it the parameters; the reference may then be null.
				Ref<AnimationNodeStateMachinePlayback> playback = anim_tree->get("parameters/playback");
				if (playback.is_valid()) {
					const uint8_t what = r.byte() % 3;
					if (what == 0) {
						playback->travel(machine_edits_name(r));
					} else if (what == 1) {
						playback->start(machine_edits_name(r));
					} else {
						playback->stop();
					}
				}
			} break;
			case 9: {
				Ref<AnimationRootNode> node = machine_edits_node(r, sm, space);
				space->add_blend_point(node, Vector2(r.number(), r.number()), r.integer());
			} break;
			case 10:
				space->remove_blend_point(r.integer());
				break;
			case 11: {
				const int point = r.integer();
				space->set_blend_point_position(point, Vector2(r.number(), r.number()));
			} break;
			case 12: {
				const int x = r.integer();
				const int y = r.integer();
				const int z = r.integer();
				space->add_triangle(x, y, z, r.integer());
			} break;
			case 13:
				space->remove_triangle(r.integer());
				break;
			case 14: {
				const uint8_t b = r.byte();
				space->set_auto_triangles(b & 1);
				space->set_blend_mode(AnimationNodeBlendSpace2D::BlendMode((b >> 1) % 3));
			} break;
			case 15: {
				// A parameter of some node, by a listed name, with any value.
				List<PropertyInfo> props;
				// The list is rebuilt each time, as edits to the graphs can change which
				// parameters exist.
				anim_tree->get_property_list(&props);
				Vector<String> names;
				for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
					if (E->get().name.begins_with("parameters/")) {
						names.push_back(E->get().name);
					}
				}
				// Both bytes are read whether or not there is a parameter to write. The low two
				// bits of value choose the type; for a bool, bit 4 is its content, so 4 writes
				// true and 0 writes false.
				const uint8_t which = r.byte();
				const uint8_t value = r.byte();
				if (names.size()) {
					Variant v;
					switch (value % 4) {
						case 0:
							v = bool(value & 4);
							break;
						case 1:
							v = r.integer();
							break;
						case 2:
							v = Vector2(r.number(), r.number());
							break;
						default:
							v = r.number();
					}
					anim_tree->set(names[which % names.size()], v);
				}
			} break;
			case 16:
			case 17:
				anim_tree->advance(r.number());
				break;
			case 18: {
				const uint8_t b = r.byte() % 4;
				// sm and space stay referenced here whatever root is set, so later edits can reach
				// a graph that the tree is not running. With b at 2 or 3 the root may also be a
				// leaf, a new machine or null.
				anim_tree->set_tree_root(b == 0 ? Ref<AnimationNode>(sm) : b == 1 ? Ref<AnimationNode>(space) : Ref<AnimationNode>(machine_edits_node(r, sm, space)));
			} break;
			case 19:
				MessageQueue::get_singleton()->flush();
				break;
		}
	}
	anim_tree->advance(0.1);
	MessageQueue::get_singleton()->flush();

	// Undo what would keep the graphs alive past the input.
	anim_tree->set_tree_root(Ref<AnimationNode>());
	// The graphs can hold themselves or each other, and a cycle of counted references does not
	// reach zero by itself. The names are gathered first, so that removal does not disturb the
	// walk.
	List<StringName> names;
	sm->get_node_list(&names);
	for (List<StringName>::Element *E = names.front(); E; E = E->next()) {
		sm->remove_node(E->get());
	}
	while (space->get_blend_point_count()) {
		space->remove_blend_point(0);
	}
	tree->finish();
	memdelete(tree);
	// The queue outlives this run, so calls queued during teardown are drained here instead of
	// reaching the next input.
	MessageQueue::get_singleton()->flush();
	return 0;
}
