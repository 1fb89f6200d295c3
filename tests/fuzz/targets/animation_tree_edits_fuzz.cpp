// Edit sequences on two blend trees under an AnimationTree, then steps: add
// nodes of every kind (the other tree, the tree itself, a leaf of a missing
// animation), remove, rename, connect, disconnect, resize transitions,
// filters, parameter writes and steps with NaN, infinite and huge times.
// Self-insertion and cycles through the second tree must be refused, never
// recurse. Input: one byte per operation kind, then its operands.
#include "fuzz_target.h"
#include "scene_types.h"

#include "core/class_db.h"
#include "core/message_queue.h"
#include "scene/3d/spatial.h"
#include "scene/animation/animation_blend_tree.h"
#include "scene/animation/animation_node_animation.h"
#include "scene/animation/animation_node_mixers.h"
#include "scene/animation/animation_node_one_shot.h"
#include "scene/animation/animation_node_transition.h"
#include "scene/animation/animation_player.h"
#include "scene/animation/animation_tree.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"

#include <cmath>

namespace {

// Keeps each input quick.
constexpr int TREE_EDITS_MAX_OPERATIONS = 160;

// Takes the input from the front, one byte at a time. Past the end it yields zeros instead of
// reading on, so an operation whose operands are cut off still finishes with its first choices.
// The main loop tests for the end only between operations.
struct TreeEditsReader {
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
	// The top five byte values are reserved for the special numbers. The rest map in steps of 1/64
	// from -1 to about 2.9: byte 64 gives 0, 96 gives 0.5 and 128 gives 1.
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
};

const char *const TREE_EDITS_NAMES[] = { "a", "b", "c", "d", "output", "x/y", "", "e.f" };

StringName tree_edits_name(TreeEditsReader &r) {
	return TREE_EDITS_NAMES[r.byte() % 8];
}

// The paths name the nodes "t" and "u" that the target puts in its scene; without those names the
// tracks would have nothing to move. Each track has a key at 0 and one at the full length, so any
// time between them blends two keys.
Ref<Animation> tree_edits_animation(float p_length, bool p_loop) {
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

// Picks one of thirteen choices; the last is a null node. p_self is the tree being edited and
// p_other its partner, so adding the results can ask for a direct loop or one through both trees.
// Nodes made with memnew pass straight into the returned Ref, which then owns them.
Ref<AnimationNode> tree_edits_node(TreeEditsReader &r, const Ref<AnimationNodeBlendTree> &p_self, const Ref<AnimationNodeBlendTree> &p_other) {
	switch (r.byte() % 13) {
		case 0: {
			Ref<AnimationNodeAnimation> leaf;
			leaf.instance();
			const uint8_t which = r.byte() % 3;
			leaf->set_animation(which == 0 ? "a" : which == 1 ? "b" : "missing");
			return leaf;
		}
		case 1:
			return memnew(AnimationNodeBlend2);
		case 2:
			return memnew(AnimationNodeBlend3);
		case 3:
			return memnew(AnimationNodeAdd2);
		case 4:
			return memnew(AnimationNodeAdd3);
		case 5:
			return memnew(AnimationNodeTimeScale);
		case 6:
			return memnew(AnimationNodeTimeSeek);
		case 7:
			return memnew(AnimationNodeOneShot);
		case 8: {
			Ref<AnimationNodeTransition> tr;
			tr.instance();
			tr->set_enabled_inputs(r.byte() % 40);
			return tr;
		}
		case 9:
			return p_self;
		case 10:
			return p_other;
		case 11:
			return memnew(AnimationNodeBlendTree);
		default:
			return Ref<AnimationNode>();
	}
}

} // namespace

TANDU_FUZZ_TARGET(animation_tree_edits) {
	tandu_fuzz::ensure_scene_types();
	TreeEditsReader r{ data, size };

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
	player->add_animation("a", tree_edits_animation(1, true));
	player->add_animation("b", tree_edits_animation(0.5, false));
	AnimationTree *anim_tree = memnew(AnimationTree);
	anim_tree->set_name("tree");
	scene->add_child(anim_tree);
	anim_tree->set_animation_player(NodePath("../player"));
	// With manual processing the animation moves by the advance calls below, so the input decides
	// when time passes and by how much.
	anim_tree->set_process_mode(AnimationTree::ANIMATION_PROCESS_MANUAL);
	anim_tree->set_root_motion_track(NodePath("u"));

	// These references keep both trees alive while another root is set, so later operations can go
	// on editing a tree that is not playing.
	Ref<AnimationNodeBlendTree> trees[2];
	trees[0].instance();
	trees[1].instance();
	anim_tree->set_tree_root(trees[0]);
	anim_tree->set_active(true);

	for (int op = 0; op < TREE_EDITS_MAX_OPERATIONS && !r.empty(); op++) {
		const uint8_t kind = r.byte();
		// The high bit picks the tree and the remainder by 14 picks the operation. Byte 131 has
		// the high bit set and 131 % 14 is 5, so it edits the transition in trees[1].
		Ref<AnimationNodeBlendTree> bt = trees[(kind >> 7) & 1];
		Ref<AnimationNodeBlendTree> other = trees[1 - ((kind >> 7) & 1)];
		switch (kind % 14) {
			case 0: {
				const StringName name = tree_edits_name(r);
				Ref<AnimationNode> node = tree_edits_node(r, bt, other);
				bt->add_node(name, node, Vector2(r.number(), r.number()));
			} break;
			case 1:
				bt->remove_node(tree_edits_name(r));
				break;
			case 2: {
				// Read into a local first, because C++ does not fix the order in which call
				// arguments are evaluated and the two names could otherwise swap between builds.
				const StringName from = tree_edits_name(r);
				bt->rename_node(from, tree_edits_name(r));
			} break;
			case 3: {
				const StringName in = tree_edits_name(r);
				// Gives -1 to 3, so an index below the first input and one past the last input of
				// a two-input node both occur.
				const int index = int(r.byte() % 5) - 1;
				bt->connect_node(in, index, tree_edits_name(r));
			} break;
			case 4: {
				const StringName in = tree_edits_name(r);
				bt->disconnect_node(in, int(r.byte() % 5) - 1);
			} break;
			case 5: {
				// The name is looked up before get_node is called, and the Ref stays null if "c"
				// is a node of another kind. One byte then serves as both choice and operand: 7 is
				// odd and sets caption 7 to "x/y", while 8 is even and asks for 6 inputs. Counts
				// start at -2.
				Ref<AnimationNodeTransition> tr = bt->has_node("c") ? Ref<AnimationNodeTransition>(bt->get_node("c")) : Ref<AnimationNodeTransition>();
				if (tr.is_valid()) {
					const uint8_t n = r.byte();
					if (n & 1) {
						tr->set_input_caption(n % 33, n & 2 ? "x/y" : "walk");
					} else {
						tr->set_enabled_inputs(int(n % 40) - 2);
					}
				}
			} break;
			case 6: {
				const StringName name = tree_edits_name(r);
				Ref<AnimationNode> node = bt->has_node(name) ? bt->get_node(name) : Ref<AnimationNode>();
				if (node.is_valid()) {
					node->set_filter_enabled(r.byte() & 1);
					node->set_filter_path(NodePath(r.byte() & 1 ? "t:translation" : "u"), r.byte() & 1);
				}
			} break;
			case 7: {
				// A parameter of some node, by a listed name.
				List<PropertyInfo> props;
				// The list is fetched anew each time because the parameters follow the nodes now
				// in the graph, which earlier operations may have changed.
				anim_tree->get_property_list(&props);
				Vector<String> names;
				for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
					if (E->get().name.begins_with("parameters/")) {
						names.push_back(E->get().name);
					}
				}
				const uint8_t which = r.byte();
				const uint8_t value = r.byte();
				if (names.size()) {
					// Bit 0 selects a bool taken from bit 1. Otherwise bit 1 selects an integer
					// from the upper six bits less 8, and with both bits clear a further byte is
					// read as a number. So 3 gives true, and 42 gives 10 - 8 = 2. The type is
					// chosen without regard to what the parameter expects.
					const Variant v = value & 1 ? Variant(bool(value & 2)) : value & 2 ? Variant(int(value >> 2) - 8) : Variant(r.number());
					anim_tree->set(names[which % names.size()], v);
				}
			} break;
			case 8:
			case 9:
				anim_tree->advance(r.number());
				break;
			case 10:
				// An odd byte sets one of the two trees as root; an even one sets whatever
				// tree_edits_node returns, which may be a plain leaf or null.
				anim_tree->set_tree_root(r.byte() & 1 ? Ref<AnimationNode>(trees[r.byte() & 1]) : tree_edits_node(r, bt, other));
				break;
			case 11:
				anim_tree->set_active(r.byte() & 1);
				break;
			case 12:
				// Runs the deferred calls between edits, so the following operations meet a graph
				// whose queued updates are already done.
				MessageQueue::get_singleton()->flush();
				break;
			case 13: {
				const StringName name = tree_edits_name(r);
				Ref<AnimationNodeOneShot> shot = bt->has_node(name) ? Ref<AnimationNodeOneShot>(bt->get_node(name)) : Ref<AnimationNodeOneShot>();
				if (shot.is_valid()) {
					shot->set_fadein_time(r.number());
					shot->set_fadeout_time(r.number());
					shot->set_autorestart(r.byte() & 1);
					shot->set_autorestart_delay(r.number());
				}
			} break;
		}
	}
	// Steps once more, so edits made after the last advance are also played.
	anim_tree->advance(0.1);
	MessageQueue::get_singleton()->flush();

	// Undo what would keep the graphs alive past the input.
	anim_tree->set_tree_root(Ref<AnimationNode>());
	for (int i = 0; i < 2; i++) {
		List<StringName> names;
		// The names are copied to a list first, since removing nodes while walking the tree's own
		// storage would upset the walk. "output" is skipped because it is the blend tree's
		// built-in end node.
		trees[i]->get_node_list(&names);
		for (List<StringName>::Element *E = names.front(); E; E = E->next()) {
			if (E->get() != StringName("output")) {
				trees[i]->remove_node(E->get());
			}
		}
	}
	// The scene nodes hang under the tree's root and go down with it, so none is deleted by hand.
	// The queue is shared by the whole process; the last flush keeps calls left by the teardown
	// from reaching the next input.
	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
	return 0;
}
