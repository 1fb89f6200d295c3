// The stored form of a blend tree taken from outside: "nodes/<name>/node",
// "nodes/<name>/position" and "node_connections" set in any order with any
// values (names with "/", missing nodes, arrays of the wrong length or
// types, the tree itself as a node), then the graph run under an
// AnimationTree. Input: one byte per key kind, then its operands.
#include "fuzz_target.h"
#include "scene_types.h"

#include "core/message_queue.h"
#include "scene/3d/spatial.h"
#include "scene/animation/animation_blend_tree.h"
#include "scene/animation/animation_node_animation.h"
#include "scene/animation/animation_node_mixers.h"
#include "scene/animation/animation_node_transition.h"
#include "scene/animation/animation_player.h"
#include "scene/animation/animation_tree.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"

namespace {

// Keeps each input quick.
constexpr int TREE_KEYS_MAX_OPERATIONS = 96;
// Elements of one connection array.
constexpr int TREE_KEYS_MAX_ARRAY = 24;

// An exhausted reader returns zeros, so a cut-off operation ends up setting "nodes/a/node" to a
// leaf that plays "none".
struct TreeKeysReader {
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

const char *const TREE_KEYS_NAMES[] = { "a", "b", "output", "x/y", "", "c" };

// Uses two bytes, name then form, even where the form has no name in it. Bytes 3 and 0 give
// "nodes/x/y/node", whose name part holds the separator itself; 4 and 0 give "nodes//node".
String tree_keys_key(TreeKeysReader &r) {
	const String name = TREE_KEYS_NAMES[r.byte() % 6];
	switch (r.byte() % 6) {
		case 0:
			return "nodes/" + name + "/node";
		case 1:
			return "nodes/" + name + "/position";
		case 2:
			return "nodes/" + name;
		case 3:
			return "nodes/" + name + "/other/node";
		case 4:
			return "node_connections";
		default:
			return "nodes/";
	}
}

// The value is drawn without looking at the key, so a node can land on a position and a number on
// the connections.
Variant tree_keys_value(TreeKeysReader &r, const Ref<AnimationNodeBlendTree> &p_self) {
	switch (r.byte() % 9) {
		case 0: {
			Ref<AnimationNodeAnimation> leaf;
			leaf.instance();
			leaf->set_animation(r.byte() & 1 ? "a" : "none");
			return leaf;
		}
		case 1:
			return Ref<AnimationNode>(memnew(AnimationNodeBlend2));
		case 2: {
			Ref<AnimationNodeTransition> tr;
			tr.instance();
			tr->set_enabled_inputs(r.byte() % 4);
			return tr;
		}
		case 3:
			return p_self;
		case 4:
			return Vector2(r.byte(), r.byte());
		case 5:
			return TREE_KEYS_NAMES[r.byte() % 6];
		case 6:
			return int(r.byte()) - 128;
		case 7: {
			Array conns;
			const int n = r.byte() % TREE_KEYS_MAX_ARRAY;
			for (int i = 0; i < n; i++) {
				// One byte makes one element. An odd byte is a name: 5 >> 1 is 2, giving "output".
				// An even byte with bit 1 set is an integer from -4 to 59: 22 >> 2 is 5, giving 1.
				// Any other byte adds a null.
				const uint8_t b = r.byte();
				if (b & 1) {
					conns.push_back(StringName(TREE_KEYS_NAMES[(b >> 1) % 6]));
				} else if (b & 2) {
					conns.push_back(int(b >> 2) - 4);
				} else {
					conns.push_back(Variant());
				}
			}
			return conns;
		}
		default:
			return Variant();
	}
}

} // namespace

TANDU_FUZZ_TARGET(animation_tree_keys) {
	tandu_fuzz::ensure_scene_types();
	TreeKeysReader r{ data, size };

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
	// The player knows this one animation, so a leaf set to "none" asks for one that does not
	// exist.
	Ref<Animation> a;
	a.instance();
	const int track = a->add_track(Animation::TYPE_VALUE);
	a->track_set_path(track, NodePath("t:translation"));
	a->track_insert_key(track, 0, Vector3());
	a->track_insert_key(track, 1, Vector3(1, 1, 1));
	player->add_animation("a", a);
	AnimationTree *anim_tree = memnew(AnimationTree);
	anim_tree->set_name("tree");
	scene->add_child(anim_tree);
	anim_tree->set_animation_player(NodePath("../player"));
	anim_tree->set_process_mode(AnimationTree::ANIMATION_PROCESS_MANUAL);

	Ref<AnimationNodeBlendTree> bt;
	bt.instance();
	anim_tree->set_tree_root(bt);
	anim_tree->set_active(true);

	for (int op = 0; op < TREE_KEYS_MAX_OPERATIONS && !r.empty(); op++) {
		// The key is read in its own statement so that its bytes come before those of the value.
		const String key = tree_keys_key(r);
		bt->set(key, tree_keys_value(r, bt));
		// Steps on about one byte value in four, so several keys can pile up before the graph runs
		// half built. Bytes 4 and 3 step by 0.15 seconds; the longest step is 0.35.
		if (r.byte() % 4 == 0) {
			anim_tree->advance(0.05f * (r.byte() % 8));
		}
	}
	anim_tree->advance(0.1);
	MessageQueue::get_singleton()->flush();

	// The root is cleared and the inner nodes removed because references are counted: a tree held
	// by a node inside itself would not be freed when bt goes out of scope.
	anim_tree->set_tree_root(Ref<AnimationNode>());
	List<StringName> names;
	bt->get_node_list(&names);
	for (List<StringName>::Element *E = names.front(); E; E = E->next()) {
		if (E->get() != StringName("output")) {
			bt->remove_node(E->get());
		}
	}
	// Shuts the scene down before deleting it, then empties the shared queue so nothing queued
	// carries over to the next input.
	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
	return 0;
}
