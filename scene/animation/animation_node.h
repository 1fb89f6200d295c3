#pragma once

#include "core/hash_map.h"
#include "core/list.h"
#include "core/node_path.h"
#include "core/resource.h"
#include "core/vector.h"

class Animation;
class AnimationPlayer;
class AnimationTree;

// The resource every node of an animation graph derives from, and
// AnimationRootNode, the kind accepted where a whole graph is expected (the
// tree's root, a blend-space point, a state).
//
// A node keeps only what describes it (inputs, filter); everything that
// changes from step to step lives in the AnimationTree that runs the pass,
// keyed by the node's place in the graph (its base path), so one node
// resource may stand in several places of one graph and in several trees.
// The pass fields (`state`, `parent`, `base_path`, `connections`, `blends`)
// are set by `_pre_process` for the length of one `process` call and cleared
// after it; the per-track weights belong to the place, not to the node, so two
// places of one resource blend with their own weights.
//
// Main thread only. A pass may enter a resource again while its process
// runs (another of its places below it): the fields are the inner place's
// until that returns.
class AnimationNode : public Resource {
	TDCLASS(AnimationNode, Resource);

public:
	enum FilterAction : uint32_t {
		FILTER_IGNORE,
		FILTER_PASS,
		FILTER_STOP,
		FILTER_BLEND
	};

	// A track weight below this counts as zero: the track is not blended and
	// a child that gets no weight above it is not evaluated.
	static constexpr double ZERO_WEIGHT = 0.00001;

	// Containers nest at most this deep: a pass recurses once per level, so
	// the bound keeps it well inside a thread's stack, and it stops a graph
	// that reaches itself through scripts from recursing without end.
	enum {
		MAX_GRAPH_DEPTH = 64,
	};

	// What one walk learned about a node of the graph below a container.
	struct GraphShape {
		// Nodes a pass enters on the longest path down from this one, itself
		// and the blend tree nodes it passes through included; at most
		// MAX_GRAPH_DEPTH (a node reached again while its own walk runs, a
		// cycle made by scripted children, counts as that deep).
		int levels = 0;
		bool holds_sought = false;
	};

	// A pass enters at most this many nodes: four for each of the most
	// positions a tree takes (AnimationTree::MAX_GRAPH_POSITIONS), as a state
	// machine enters its state once to place it and once to play it, besides
	// its end and fading states. Nested machines double that with every
	// level when they restart, so 40 levels would ask 2^40 entries of one
	// frame; past the bound the pass is given up and writes nothing.
	enum {
		MAX_PASS_ENTRIES = 65536,
	};
	// The report of a pass given up at MAX_PASS_ENTRIES; "%d" is the bound.
	static const char *const PASS_TOO_COSTLY;

	// The report of a container asked to hold a graph that contains it.
	static const char *const GRAPH_CYCLE_REFUSED;
	// The report of a container asked to hold a graph so deep that the
	// container's own would pass MAX_GRAPH_DEPTH levels; "%d" is that bound.
	static const char *const GRAPH_TOO_DEEP_REFUSED;

	struct Input {
		String name;
	};

	struct ChildNode {
		StringName name;
		Ref<AnimationNode> node;
		// The nodes a pass enters between the container and this child: a
		// blend tree's node wired into "output" through k others is reached
		// through all of them, as each blends its own input. 0 for a child
		// the container blends itself.
		int pass_offset = 0;
	};

	// One animation played in a pass, with the weights of the place that
	// played it; the tree applies the records after the pass.
	struct AnimationState {
		Ref<Animation> animation;
		float time = 0;
		float delta = 0;
		const Vector<float> *track_blends = nullptr;
		float blend = 0;
		bool seeked = false;
	};

	// The evaluation record of one tree, filled by the tree before each pass.
	// `animation_states` is a dense array whose first `animation_state_count`
	// entries are this pass's records: it keeps its capacity from pass to
	// pass, so a steady pass appends without allocating.
	struct State {
		int track_count = 0;
		HashMap<NodePath, int> track_map;
		Vector<AnimationState> animation_states;
		int animation_state_count = 0;
		bool valid = false;
		AnimationPlayer *player = nullptr;
		AnimationTree *tree = nullptr;
		String invalid_reasons;
		uint64_t last_pass = 0;
		// Containers entered in the running pass (see MAX_GRAPH_DEPTH).
		int depth = 0;
		// Nodes entered in the running pass (see MAX_PASS_ENTRIES), and
		// whether it was given up. The report is made once until a tree
		// step stays within the bound again.
		int entries = 0;
		bool entries_exceeded = false;
		bool entries_reported = false;
	};

private:
	Vector<Input> inputs;
	HashMap<NodePath, bool> filter;
	bool filter_enabled = false;

	// Pass fields; see the class comment.
	State *state = nullptr;
	Vector<float> *blends = nullptr;
	StringName base_path;
	Vector<StringName> connections;
	AnimationNode *parent = nullptr;

	friend class AnimationTree;
	friend class AnimationNodeBlendTree;

	float _pre_process(const StringName &p_base_path, AnimationNode *p_parent, State *p_state, float p_time, bool p_seek, const Vector<StringName> &p_connections, Vector<float> *p_blends);
	float _blend_node(const StringName &p_subpath, const Vector<StringName> &p_connections, AnimationNode *p_new_parent, Ref<AnimationNode> p_node, float p_time, bool p_seek, float p_blend, FilterAction p_filter, bool p_optimize, float *r_max);

	void _set_filters(const Array &p_filters);
	Array _get_filters() const;

protected:
	void _validate_property(PropertyInfo &r_property) const override;
	static void _bind_methods();

	// Reports an invalid graph when p_node contains this node (or is it):
	// adding it here would make the graph reach itself; or when p_node's
	// graph is so deep that this container's would pass MAX_GRAPH_DEPTH.
	// One resource held under several names is no cycle, and the walk visits
	// it once. True when refused.
	bool _refuse_container_cycle(const Ref<AnimationNode> &p_node) const;
	// Reports when a pass through this container would go deeper than
	// MAX_GRAPH_DEPTH levels, its children's pass offsets counted (a wiring
	// change deepens the pass without adding a node). True when refused.
	bool _refuse_too_deep_pass() const;
	// The levels a pass enters from p_node down, itself included, at most
	// MAX_GRAPH_DEPTH; r_seen keeps what the walk learned for the next
	// (each node walked once for one state of the graph).
	static int _pass_levels(const AnimationNode *p_node, HashMap<ObjectID, GraphShape> &r_seen);

	void blend_animation(const StringName &p_animation, float p_time, float p_delta, bool p_seeked, float p_blend);
	float blend_node(const StringName &p_sub_path, Ref<AnimationNode> p_node, float p_time, bool p_seek, float p_blend, FilterAction p_filter = FILTER_IGNORE, bool p_optimize = true);
	float blend_input(int p_input, float p_time, bool p_seek, float p_blend, FilterAction p_filter = FILTER_IGNORE, bool p_optimize = true);
	void make_invalid(const String &p_reason);

	// The parent that started this node's evaluation (a container), or null.
	AnimationNode *get_pass_parent() const { return parent; }
	State *get_pass_state() const { return state; }

public:
	virtual void get_parameter_list(List<PropertyInfo> *r_list) const;
	virtual Variant get_parameter_default_value(const StringName &p_parameter) const;
	virtual void get_child_nodes(List<ChildNode> *r_child_nodes);
	virtual float process(float p_time, bool p_seek);
	virtual String get_caption() const;
	virtual bool has_filter() const;
	virtual Ref<AnimationNode> get_child_by_name(const StringName &p_name);

	void set_parameter(const StringName &p_name, const Variant &p_value);
	Variant get_parameter(const StringName &p_name) const;

	int get_input_count() const;
	String get_input_name(int p_input);

	void add_input(const String &p_name);
	void set_input_name(int p_input, const String &p_name);
	void remove_input(int p_index);

	void set_filter_path(const NodePath &p_path, bool p_enable);
	bool is_path_filtered(const NodePath &p_path) const;

	void set_filter_enabled(bool p_enable);
	bool is_filter_enabled() const;

	AnimationNode() {}
};

// Marks a node usable where a whole graph is expected; adds nothing.
class AnimationRootNode : public AnimationNode {
	TDCLASS(AnimationRootNode, AnimationNode);

public:
	AnimationRootNode() {}
};
