#pragma once

#include "core/map.h"
#include "core/set.h"
#include "core/math/vector2.h"
#include "scene/animation/animation_node.h"

// A graph of named animation nodes wired output to input, with the permanent
// node "output" whose one input is the result of the whole graph.
//
// Wiring rules keep evaluation finite: each node feeds at most one input,
// "output" feeds nothing and no node feeds itself, so a walk back from
// "output" reaches every node at most once. A node holding a graph that
// contains this tree is refused, so nesting cannot loop either.
//
// Saved through "nodes/<name>/node", "nodes/<name>/position" and the flat
// "node_connections" triples, listed so that loading makes every node
// before wiring it.
class AnimationNodeBlendTree : public AnimationRootNode {
	TDCLASS(AnimationNodeBlendTree, AnimationRootNode);

public:
	enum {
		CONNECTION_OK,
		CONNECTION_ERROR_NO_INPUT,
		CONNECTION_ERROR_NO_INPUT_INDEX,
		CONNECTION_ERROR_NO_OUTPUT,
		CONNECTION_ERROR_SAME_NODE,
		CONNECTION_ERROR_CONNECTION_EXISTS,
	};

	struct NodeConnection {
		StringName input_node;
		int input_index = 0;
		StringName output_node;
	};

private:
	struct Node {
		Ref<AnimationNode> node;
		Vector2 position;
		Vector<StringName> connections;
	};

	Map<StringName, Node> nodes;
	Vector2 graph_offset;

	void _tree_changed();
	void _node_changed(const StringName &p_node);
	// Each node's place on the wiring to "output": 0 for "output", k + 1
	// for a node feeding one at k, -1 for a node whose output reaches no
	// input on the way to "output".
	void _get_pass_offsets(Map<StringName, int> &r_offsets) const;
	// Wires p_output_node into an input of p_input_node, checked as
	// connect_node checks it but for the depth of the pass, which the caller
	// checks; r_in_use, when given, holds the nodes that feed an input and
	// is kept so. r_wired tells whether it was taken, r_previous what the
	// input had.
	void _wire(const StringName &p_input_node, int p_input_index, const StringName &p_output_node, Set<StringName> *r_in_use, bool &r_wired, StringName &r_previous);
	// The stored "node_connections" triples, the depth checked once.
	void _wire_stored(const Array &p_connections);
	// Cuts each node loose (from the input it feeds) where a pass would
	// enter it deeper than MAX_GRAPH_DEPTH, with one report each, so that
	// what is kept plays; nodes it fed are then entered by no pass.
	void _cut_too_deep_wiring();

protected:
	static void _bind_methods();
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

public:
	void add_node(const StringName &p_name, Ref<AnimationNode> p_node, const Vector2 &p_position = Vector2());
	Ref<AnimationNode> get_node(const StringName &p_name) const;
	void remove_node(const StringName &p_name);
	void rename_node(const StringName &p_name, const StringName &p_new_name);
	bool has_node(const StringName &p_name) const;
	StringName get_node_name(const Ref<AnimationNode> &p_node) const;
	Vector<StringName> get_node_connection_array(const StringName &p_name) const;

	void set_node_position(const StringName &p_node, const Vector2 &p_position);
	Vector2 get_node_position(const StringName &p_node) const;

	void get_child_nodes(List<ChildNode> *r_child_nodes) override;

	void connect_node(const StringName &p_input_node, int p_input_index, const StringName &p_output_node);
	void disconnect_node(const StringName &p_node, int p_input_index);

	int can_connect_node(const StringName &p_input_node, int p_input_index, const StringName &p_output_node) const;
	void get_node_connections(List<NodeConnection> *r_connections) const;

	String get_caption() const override;
	float process(float p_time, bool p_seek) override;

	void get_node_list(List<StringName> *r_list);

	void set_graph_offset(const Vector2 &p_graph_offset);
	Vector2 get_graph_offset() const;

	Ref<AnimationNode> get_child_by_name(const StringName &p_name) override;

	AnimationNodeBlendTree();
	~AnimationNodeBlendTree();
};
