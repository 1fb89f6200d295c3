#pragma once

// Fixtures of the animation tree tests: a scene with a logging target "t",
// a player "player" whose root is the scene, and a manual tree "tree" that
// uses it. Animations are linear in time (value = offset + t), so a written
// value exposes the weights the graph gave each animation.

#include "scene/animation/animation_blend_tree.h"
#include "scene/animation/animation_node_animation.h"
#include "scene/animation/animation_node_mixers.h"
#include "scene/animation/animation_node_one_shot.h"
#include "scene/animation/animation_node_transition.h"
#include "scene/animation/animation_test_util.h"
#include "scene/animation/animation_tree.h"

#include <functional>

namespace tandu_test {

// A root that runs one child and keeps what it reported: the remaining time
// a graph gives back is seen nowhere else.
class ProbeRoot : public AnimationRootNode {
	TDCLASS(ProbeRoot, AnimationRootNode);

public:
	Ref<AnimationNode> child;
	float last_result = -1;
	// When set, every pass seeks the child to seek_position instead.
	bool force_seek = false;
	float seek_position = 0;
	// Runs once, at the start of the next process, as a script's would.
	std::function<void()> on_process;
	// Runs once, inside the next listing of the parameters.
	mutable std::function<void()> on_parameter_list;

	void get_child_nodes(List<ChildNode> *r_child_nodes) override {
		ChildNode c;
		c.name = "child";
		c.node = child;
		r_child_nodes->push_back(c);
	}
	void get_parameter_list(List<PropertyInfo> *r_list) const override {
		run_once(on_parameter_list);
		AnimationRootNode::get_parameter_list(r_list);
	}
	float process(float p_time, bool p_seek) override {
		run_once(on_process);
		last_result = force_seek ? blend_node("child", child, seek_position, true, 1.0) : blend_node("child", child, p_time, p_seek, 1.0);
		return last_result;
	}
};

// value = p_offset + t over [0, p_length] on the path.
inline Ref<Animation> linear_animation(float p_length, float p_offset, const char *p_path = "t:value", bool p_loop = false) {
	return value_animation(p_length, p_path, { { 0.0f, p_offset }, { p_length, p_offset + p_length } }, Animation::UPDATE_CONTINUOUS, p_loop);
}

inline Ref<AnimationNodeAnimation> leaf(const char *p_animation) {
	Ref<AnimationNodeAnimation> node;
	node.instance();
	node->set_animation(p_animation);
	return node;
}

class AnimationTreeTest : public PlayerTreeTest {
protected:
	AnimationTree *anim_tree = nullptr;
	ObjectID tree_id = 0;
	Ref<ProbeRoot> probe;

	void SetUp() override {
		PlayerTreeTest::SetUp();
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<ProbeRoot>();
			registered = true;
		}
		renew_tree();
		probe.instance();
	}

	// A tree under p_parent that the test steps by hand, using the player
	// at p_player_path.
	AnimationTree *add_tree(Node *p_parent, const char *p_name, const char *p_player_path) {
		AnimationTree *t = add_named(p_parent, memnew(AnimationTree), p_name);
		t->set_process_mode(AnimationTree::ANIMATION_PROCESS_MANUAL);
		t->set_animation_player(NodePath(p_player_path));
		return t;
	}

	// The tree as SetUp makes it, in place of the one there, which is freed
	// unless a case freed it: a row of a table that may free the tree starts
	// with one, so that no row leans on what another left.
	void renew_tree() {
		free_if_left(tree_id);
		anim_tree = add_tree(scene, "tree", "../player");
		tree_id = anim_tree->get_instance_id();
	}

	// Switches p_tree on to play "a" through a probe graph of its own.
	static Ref<ProbeRoot> play_a(AnimationTree *p_tree) {
		Ref<ProbeRoot> graph;
		graph.instance();
		graph->child = leaf("a");
		p_tree->set_tree_root(graph);
		p_tree->set_active(true);
		return graph;
	}

	// The graph under the probe root; its parameters sit under
	// "parameters/child/".
	void use_graph(const Ref<AnimationNode> &p_graph) {
		probe->child = p_graph;
		anim_tree->set_tree_root(probe);
	}

	void set_param(const char *p_name, const Variant &p_value) {
		anim_tree->set(StringName(String("parameters/child/") + p_name), p_value);
	}
	Variant param(const char *p_name) {
		return anim_tree->get(StringName(String("parameters/child/") + p_name));
	}

	// A blend tree whose node "n" takes the leaves "l0", "l1", ... on its
	// inputs in order and feeds the output.
	Ref<AnimationNodeBlendTree> wire(const Ref<AnimationNode> &p_node, std::vector<const char *> p_animations) {
		Ref<AnimationNodeBlendTree> bt;
		bt.instance();
		bt->add_node("n", p_node);
		for (size_t i = 0; i < p_animations.size(); i++) {
			const String name = "l" + itos(i);
			bt->add_node(name, leaf(p_animations[i]));
			bt->connect_node("n", i, name);
		}
		bt->connect_node("output", 0, "n");
		return bt;
	}

	// Switches the tree on afresh and takes the start step (a seek of the
	// graph to 0, blended with a pass of 0 s), so that the next step's
	// records are that step's alone.
	void restart() {
		anim_tree->set_active(false);
		anim_tree->set_active(true);
		step(0);
	}

	float step(float p_delta) {
		anim_tick()++;
		anim_tree->advance(p_delta);
		return probe->last_result;
	}
};

} // namespace tandu_test
