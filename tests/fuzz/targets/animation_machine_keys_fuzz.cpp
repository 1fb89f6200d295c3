// The stored forms of a state machine and of both blend spaces taken from
// outside: "states/<name>/node", "states/<name>/position", "transitions",
// "start_node", "end_node", "blend_point_<N>/node", "blend_point_<N>/pos",
// "triangles" and "auto_triangles" set in any order with any values (names
// with "/", missing states, arrays of the wrong length or element types,
// slots past the points, the graph itself as a node), then the graphs run
// under an AnimationTree. Input: one byte per key kind, then its operands.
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

namespace {

// Keeps each input quick.
constexpr int MACHINE_KEYS_MAX_OPERATIONS = 96;
// Elements of one array value.
constexpr int MACHINE_KEYS_MAX_ARRAY = 30;

// Sequential reader that yields 0 once the input is used up, so a key or value begun on the last
// byte is still completed.
struct MachineKeysReader {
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
};

const char *const MACHINE_KEYS_NAMES[] = { "idle", "walk", "x/y", "", "run" };

// The name and slot bytes are consumed for each key, even for forms that use neither. Bytes 1, 5,
// 5 give the name "walk", the slot 5 - 2 = 3 and the key "blend_point_3/node"; slots run from -2
// to 67.
String machine_keys_key(MachineKeysReader &r) {
	const String name = MACHINE_KEYS_NAMES[r.byte() % 5];
	const String slot = itos(int(r.byte() % 70) - 2);
	switch (r.byte() % 11) {
		case 0:
			return "states/" + name + "/node";
		case 1:
			return "states/" + name + "/position";
		case 2:
			return "states/" + name;
		case 3:
			return "transitions";
		case 4:
			return r.byte() & 1 ? "start_node" : "end_node";
		case 5:
			return "blend_point_" + slot + "/node";
		case 6:
			return "blend_point_" + slot + "/pos";
		case 7:
			return "triangles";
		case 8:
			return "auto_triangles";
		case 9:
			return "blend_mode";
		default:
			return "blend_point_" + slot;
	}
}

// Makes one value that is not an array, so arrays built from it stay one level deep. Cases 2 and 3
// return the shared graphs, through which a graph can come to contain itself.
Variant machine_keys_scalar(MachineKeysReader &r, const Ref<AnimationNodeStateMachine> &p_machine, const Ref<AnimationNodeBlendSpace2D> &p_space) {
	switch (r.byte() % 12) {
		case 0: {
			Ref<AnimationNodeAnimation> leaf;
			leaf.instance();
			leaf->set_animation(r.byte() & 1 ? "a" : "none");
			return leaf;
		}
		case 1: {
			Ref<AnimationNodeStateMachineTransition> t;
			t.instance();
			t->set_auto_advance(r.byte() & 1);
			return t;
		}
		case 2:
			return p_machine;
		case 3:
			return p_space;
		case 4:
			return Vector2(int(r.byte()) - 128, int(r.byte()) - 128);
		case 5:
			return int(r.byte() % 12) - 2;
		case 6:
			return MACHINE_KEYS_NAMES[r.byte() % 5];
		case 7:
			return float(r.byte()) / 16 - 8;
		case 8:
			return bool(r.byte() & 1);
		case 9: {
			Ref<AnimationNodeBlendSpace1D> line;
			line.instance();
			return line;
		}
		case 10:
			return Ref<Resource>(memnew(Resource));
		default:
			return Variant();
	}
}

// A shape of 0 gives a scalar, 1 an integer vector, and 2 or 3 a mixed array. Arrays hold 0 to 29
// elements, a count not tied to what the key expects. Once the input ends, the remaining elements
// are made from zero bytes.
Variant machine_keys_value(MachineKeysReader &r, const Ref<AnimationNodeStateMachine> &p_machine, const Ref<AnimationNodeBlendSpace2D> &p_space) {
	const uint8_t shape = r.byte() % 4;
	if (shape == 0) {
		return machine_keys_scalar(r, p_machine, p_space);
	}
	const int count = r.byte() % MACHINE_KEYS_MAX_ARRAY;
	if (shape == 1) {
		Vector<int> ints;
		for (int i = 0; i < count; i++) {
			ints.push_back(int(r.byte() % 12) - 2);
		}
		return ints;
	}
	Array a;
	for (int i = 0; i < count; i++) {
		a.push_back(machine_keys_scalar(r, p_machine, p_space));
	}
	return a;
}

} // namespace

TANDU_FUZZ_TARGET(animation_machine_keys) {
	tandu_fuzz::ensure_scene_types();
	MachineKeysReader r{ data, size };

	SceneTree *tree = memnew(SceneTree);
	tree->init();
	Node *scene = memnew(Node);
	scene->set_name("scene");
	tree->get_root()->add_child(scene);
	Spatial *t = memnew(Spatial);
	t->set_name("t");
	scene->add_child(t);
	AnimationPlayer *player = memnew(AnimationPlayer);
	player->set_name("player");
	scene->add_child(player);
	Ref<Animation> a;
	a.instance();
	a->set_length(1);
	a->set_loop(true);
	const int v = a->add_track(Animation::TYPE_VALUE);
	a->track_set_path(v, NodePath("t:translation"));
	a->track_insert_key(v, 0, Vector3());
	a->track_insert_key(v, 1, Vector3(1, 2, 3));
	player->add_animation("a", a);
	AnimationTree *anim_tree = memnew(AnimationTree);
	anim_tree->set_name("tree");
	scene->add_child(anim_tree);
	anim_tree->set_animation_player(NodePath("../player"));
	anim_tree->set_process_mode(AnimationTree::ANIMATION_PROCESS_MANUAL);

	Ref<AnimationNodeStateMachine> sm;
	sm.instance();
	Ref<AnimationNodeBlendSpace2D> space;
	space.instance();
	Ref<AnimationNodeBlendSpace1D> line;
	line.instance();
	// Raw pointers for the generic set() and get(); the three references above keep the objects
	// alive for the whole run.
	Object *targets[3] = { sm.ptr(), space.ptr(), line.ptr() };

	for (int op = 0; op < MACHINE_KEYS_MAX_OPERATIONS && !r.empty(); op++) {
		// One byte chooses both the action and its object. The low three bits at 7 run a graph (7
		// takes line, 15 sm, 23 space) and at 6 flush the queue; otherwise the byte modulo 3 picks
		// the target, so 8 writes to line.
		const uint8_t which = r.byte();
		if (which % 8 == 7) {
			anim_tree->set_tree_root(which & 8 ? Ref<AnimationNode>(sm) : which & 16 ? Ref<AnimationNode>(space) : Ref<AnimationNode>(line));
			anim_tree->set_active(true);
			anim_tree->advance(float(r.byte()) / 64);
			continue;
		}
		if (which % 8 == 6) {
			MessageQueue::get_singleton()->flush();
			continue;
		}
		const String key = machine_keys_key(r);
		const Variant value = machine_keys_value(r, sm, space);
		targets[which % 3]->set(key, value);
	}
	// Whatever was loaded must read back and run.
	for (int i = 0; i < 3; i++) {
		List<PropertyInfo> props;
		targets[i]->get_property_list(&props);
		for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
			// Just the properties marked for storage are read, the ones a saver would write. The
			// values are dropped: what counts is that the getters cope with the state left by the
			// writes.
			if (E->get().usage & PROPERTY_USAGE_STORAGE) {
				targets[i]->get(E->get().name);
			}
		}
	}
	anim_tree->set_tree_root(sm);
	// The loop may have ended without activating the tree, so it is switched on here before the
	// closing steps.
	anim_tree->set_active(true);
	anim_tree->advance(0.1);
	anim_tree->set_tree_root(space);
	anim_tree->advance(0.1);
	MessageQueue::get_singleton()->flush();

	// Undo what would keep the graphs alive past the input.
	anim_tree->set_tree_root(Ref<AnimationNode>());
	// As stored nodes may be sm or space, counted references can form cycles; emptying all three
	// graphs breaks them. The names are collected before removal alters the machine.
	List<StringName> names;
	sm->get_node_list(&names);
	for (List<StringName>::Element *E = names.front(); E; E = E->next()) {
		sm->remove_node(E->get());
	}
	while (space->get_blend_point_count()) {
		space->remove_blend_point(0);
	}
	while (line->get_blend_point_count()) {
		line->remove_blend_point(0);
	}
	tree->finish();
	memdelete(tree);
	// Drains what teardown queued, since the queue is shared with the next run.
	MessageQueue::get_singleton()->flush();
	return 0;
}
