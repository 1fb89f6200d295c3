/*
 * Keeps a graph of named animation nodes in one map, where each entry holds its node, its place in
 * the view and one slot per input with the name of the node feeding it. Wires therefore exist only
 * on the receiving side, so finding what a node feeds means scanning the map. A frame is played
 * backwards from the fixed "output" entry through those slots. Edits by hand and wires read from a
 * saved file share the same checks, differing in how they find nodes in use and when they test
 * depth. Signals from the inner nodes keep the slot counts up to date and pass structure changes
 * outward.
 */
#include "scene/animation/animation_blend_tree.h"

#include "core/class_db.h"
#include "core/pair.h"
#include "core/set.h"
#include "scene/animation/animation_node_animation.h"
#include "scene/scene_string_names.h"

// Where the output node stands in a new tree's graph view.
static const Vector2 BLEND_TREE_OUTPUT_POSITION = Vector2(300, 150);

// Every refusal comes before the map is touched, so a rejected node leaves the tree as it was. "/"
// is barred because saved keys are split at it: "nodes/a/b/position" would be read back as node
// "a" with the field "b".
void AnimationNodeBlendTree::add_node(const StringName &p_name, Ref<AnimationNode> p_node, const Vector2 &p_position) {
	const CallOutScope call_out(this);
	FAIL_IF(nodes.has(p_name));
	FAIL_IF(p_node.is_null());
	FAIL_IF(p_name == SceneStringNames::get_singleton()->output);
	FAIL_IF(String(p_name).find("/") != -1);
	// A node whose graph holds this tree would make the graph reach itself.
	if (_refuse_container_cycle(p_node)) {
		return;
	}

	Node n;
	n.node = p_node;
	n.position = p_position;
	// One empty slot per input: a node with two inputs starts with two empty names, and
	// connect_node accepts only the indexes 0 and 1 for it.
	FAIL_IF(n.connections.resize(n.node->get_input_count()) != OK);
	nodes[p_name] = n;

	emit_changed();
	emit_signal("tree_changed");

	// Nothing here stops one node from standing under two names, so the connection is counted:
	// each name adds one, and remove_node gives one back.
	p_node->connect("tree_changed", this, "_tree_changed", Vector<Variant>(), CONNECT_REFERENCE_COUNTED);
	p_node->connect("changed", this, "_node_changed", varray(p_name), CONNECT_REFERENCE_COUNTED);
}

Ref<AnimationNode> AnimationNodeBlendTree::get_node(const StringName &p_name) const {
	FAIL_IF_V(!nodes.has(p_name), Ref<AnimationNode>());
	return nodes[p_name].node;
}

// A linear search by reference. A node stored under several names yields the first one in map
// order, and a node that is not in the tree is reported as an error with an empty name.
StringName AnimationNodeBlendTree::get_node_name(const Ref<AnimationNode> &p_node) const {
	for (const Map<StringName, Node>::Element *E = nodes.front(); E; E = E->next()) {
		if (E->get().node == p_node) {
			return E->key();
		}
	}
	FAIL_NOW_V(StringName());
}

void AnimationNodeBlendTree::set_node_position(const StringName &p_node, const Vector2 &p_position) {
	FAIL_IF(!nodes.has(p_node));
	nodes[p_node].position = p_position;
}

Vector2 AnimationNodeBlendTree::get_node_position(const StringName &p_node) const {
	FAIL_IF_V(!nodes.has(p_node), Vector2());
	return nodes[p_node].position;
}

// Gives every node its distance from "output" along the wiring. With "output" fed by A, A fed by
// B, and C loose, the results are output 0, A 1, B 2 and C -1. As a node has a single consumer, a
// loop can never lead to "output", so all nodes on it or feeding it get -1.
void AnimationNodeBlendTree::_get_pass_offsets(Map<StringName, int> &r_offsets) const {
	// Each node feeds at most one input: its consumer.
	Map<StringName, StringName> consumer;
	for (const Map<StringName, Node>::Element *E = nodes.front(); E; E = E->next()) {
		const Vector<StringName> &inputs = E->get().connections;
		for (int i = 0; i < inputs.size(); i++) {
			if (inputs[i] != StringName() && nodes.has(inputs[i])) {
				consumer[inputs[i]] = E->key();
			}
		}
	}
	// Follow each node's consumers until "output" or a node already placed;
	// a node off the wiring to "output" (or on a loop a hostile file made)
	// is never entered by a pass through here: -1. Each node is placed once.
	const StringName output = SceneStringNames::get_singleton()->output;
	r_offsets[output] = 0;
	Set<StringName> on_path;
	Vector<StringName> path;
	for (const Map<StringName, Node>::Element *E = nodes.front(); E; E = E->next()) {
		path.clear();
		on_path.clear();
		StringName at = E->key();
		int offset = -1;
		while (true) {
			// Stopping at a node already placed keeps the whole walk short: a long chain is
			// followed once, and later starts on it end at the first lookup. A known -1 is passed
			// on to the path as well.
			const Map<StringName, int>::Element *known = r_offsets.find(at);
			if (known) {
				offset = known->get();
				break;
			}
			if (on_path.has(at)) {
				break;
			}
			on_path.insert(at);
			path.push_back(at);
			const Map<StringName, StringName>::Element *next = consumer.find(at);
			if (!next) {
				break;
			}
			at = next->get();
		}
		// The path runs from the starting node towards "output", so it is numbered from its far
		// end back. For the path B, A that stopped at "output" with 0, A gets 1 first and then B
		// gets 2.
		for (int i = path.size() - 1; i >= 0; i--) {
			offset = offset < 0 ? -1 : offset + 1;
			r_offsets[path[i]] = offset;
		}
	}
}

void AnimationNodeBlendTree::get_child_nodes(List<ChildNode> *r_child_nodes) {
	Map<StringName, int> offsets;
	_get_pass_offsets(offsets);
	Vector<StringName> names;
	for (const Map<StringName, Node>::Element *E = nodes.front(); E; E = E->next()) {
		names.push_back(E->key());
	}
	// The map is ordered by StringName's own comparison, which is not alphabetical. Sorting makes
	// the order of the children depend on their names alone.
	names.sort_custom<StringName::AlphCompare>();
	for (int i = 0; i < names.size(); i++) {
		ChildNode child;
		child.name = names[i];
		child.node = nodes[names[i]].node;
		// The pass enters "output" from here, then each node along the
		// wiring to this one; a node off the wiring counts as one level.
		child.pass_offset = MAX(offsets[names[i]], 0);
		r_child_nodes->push_back(child);
	}
}

bool AnimationNodeBlendTree::has_node(const StringName &p_name) const {
	return nodes.has(p_name);
}

Vector<StringName> AnimationNodeBlendTree::get_node_connection_array(const StringName &p_name) const {
	FAIL_IF_V(!nodes.has(p_name), Vector<StringName>());
	return nodes[p_name].connections;
}

// The signals must be disconnected while the entry still exists, since the node is looked up
// through it. Afterwards every slot naming the node is emptied, as a leftover name would refer to
// nothing, or to an unrelated node added later under that name.
void AnimationNodeBlendTree::remove_node(const StringName &p_name) {
	FAIL_IF(!nodes.has(p_name));
	FAIL_IF(p_name == SceneStringNames::get_singleton()->output);

	{
		Ref<AnimationNode> node = nodes[p_name].node;
		node->disconnect("tree_changed", this, "_tree_changed");
		node->disconnect("changed", this, "_node_changed");
	}

	nodes.erase(p_name);

	for (Map<StringName, Node>::Element *E = nodes.front(); E; E = E->next()) {
		for (int i = 0; i < E->get().connections.size(); i++) {
			if (E->get().connections[i] == p_name) {
				E->get().connections.write_proxy[i] = StringName();
			}
		}
	}

	emit_changed();
	emit_signal("tree_changed");
}

void AnimationNodeBlendTree::rename_node(const StringName &p_name, const StringName &p_new_name) {
	FAIL_IF(!nodes.has(p_name));
	FAIL_IF(nodes.has(p_new_name));
	FAIL_IF(p_name == SceneStringNames::get_singleton()->output);
	FAIL_IF(p_new_name == SceneStringNames::get_singleton()->output);
	// The saved keys take the name between two "/": such a tree would not load back.
	FAIL_IF(String(p_new_name).find("/") != -1);

	// The "changed" connection carries the old name as a bound argument, so it is made anew with
	// the new one below. Otherwise _node_changed would look up a name that is gone and the slots
	// would no longer follow the node's input count. "tree_changed" binds no name and stays
	// connected.
	nodes[p_name].node->disconnect("changed", this, "_node_changed");

	// Copying the entry brings the node, its position and its own inputs along. Only the slots of
	// other nodes that name it are left to be rewritten.
	nodes[p_new_name] = nodes[p_name];
	nodes.erase(p_name);

	for (Map<StringName, Node>::Element *E = nodes.front(); E; E = E->next()) {
		for (int i = 0; i < E->get().connections.size(); i++) {
			if (E->get().connections[i] == p_name) {
				E->get().connections.write_proxy[i] = p_new_name;
			}
		}
	}
	nodes[p_new_name].node->connect("changed", this, "_node_changed", varray(p_new_name), CONNECT_REFERENCE_COUNTED);

	emit_signal("tree_changed");
}

// The wire is made first and judged after, because the depth check needs the finished wiring. If
// it is refused, the slot gets back what it held before, which may be another node's name, and
// "changed" is not emitted.
void AnimationNodeBlendTree::connect_node(const StringName &p_input_node, int p_input_index, const StringName &p_output_node) {
	bool wired = false;
	StringName previous;
	_wire(p_input_node, p_input_index, p_output_node, nullptr, wired, previous);
	if (!wired) {
		return;
	}
	// The wiring lengthens the pass through this tree: held to the same
	// depth as nesting, so what is accepted here plays in every frame.
	if (_refuse_too_deep_pass()) {
		nodes[p_input_node].connections.write_proxy[p_input_index] = previous;
		return;
	}
	emit_changed();
}

// Sets one slot without checking depth or emitting signals; both are left to the callers. r_wired
// stays false on every refusal, and r_previous is meaningful only when it is true. An occupied
// slot is overwritten, which sets its former feeder free. r_in_use, when given, must hold exactly
// the nodes now feeding some input; when null, the map is scanned instead.
void AnimationNodeBlendTree::_wire(const StringName &p_input_node, int p_input_index, const StringName &p_output_node, Set<StringName> *r_in_use, bool &r_wired, StringName &r_previous) {
	r_wired = false;
	FAIL_IF(!nodes.has(p_output_node));
	FAIL_IF(!nodes.has(p_input_node));
	FAIL_IF(p_output_node == SceneStringNames::get_singleton()->output);
	FAIL_IF(p_input_node == p_output_node);
	FAIL_INDEX(p_input_index, nodes[p_input_node].connections.size());
	// Each node feeds one input at most.
	if (r_in_use) {
		FAIL_IF(r_in_use->has(p_output_node));
	} else {
		for (Map<StringName, Node>::Element *E = nodes.front(); E; E = E->next()) {
			for (int i = 0; i < E->get().connections.size(); i++) {
				const StringName output = E->get().connections[i];
				FAIL_IF(output == p_output_node);
			}
		}
	}

	r_previous = nodes[p_input_node].connections[p_input_index];
	nodes[p_input_node].connections.write_proxy[p_input_index] = p_output_node;
	if (r_in_use) {
		// The replaced node feeds nothing any more, so a later stored connection may use it again.
		r_in_use->erase(r_previous);
		r_in_use->insert(p_output_node);
	}
	r_wired = true;
}

void AnimationNodeBlendTree::_wire_stored(const Array &p_connections) {
	// Checked per connection as connect_node does, but with the nodes in use
	// kept in a set and the depth of the pass checked once at the end: per
	// connection, each check walks the whole tree, and a stored tree of
	// thousands of nodes took minutes to load.
	Set<StringName> in_use;
	// The tree may already hold wires when the stored ones arrive, so the set starts from those.
	for (const Map<StringName, Node>::Element *E = nodes.front(); E; E = E->next()) {
		for (int i = 0; i < E->get().connections.size(); i++) {
			if (E->get().connections[i] != StringName()) {
				in_use.insert(E->get().connections[i]);
			}
		}
	}
	bool any = false;
	// Each connection takes three entries: receiving node, input index, feeding node. A refused
	// triple is skipped and the rest are still tried.
	for (int i = 0; i + 2 < p_connections.size(); i += 3) {
		bool wired = false;
		StringName previous;
		_wire(p_connections[i], p_connections[i + 1], p_connections[i + 2], &in_use, wired, previous);
		any = any || wired;
	}
	_cut_too_deep_wiring();
	if (any) {
		emit_changed();
	}
}

// Clears the slot at which a chain becomes too deep and leaves the wires beyond it alone. If
// "output" is fed by A, A by B and B by C, and B is too deep, A's slot is emptied while C still
// feeds B.
void AnimationNodeBlendTree::_cut_too_deep_wiring() {
	Map<StringName, int> offsets;
	_get_pass_offsets(offsets);
	// Each node's consumer, and the wired nodes by their place on the
	// wiring, nearest "output" first: a node is cut loose where a pass would
	// enter it deeper than MAX_GRAPH_DEPTH, unless a node it feeds was cut
	// already (then no pass enters it).
	Map<StringName, Pair<StringName, int>> consumer;
	for (const Map<StringName, Node>::Element *E = nodes.front(); E; E = E->next()) {
		for (int i = 0; i < E->get().connections.size(); i++) {
			if (E->get().connections[i] != StringName()) {
				consumer[E->get().connections[i]] = Pair<StringName, int>(E->key(), i);
			}
		}
	}
	// The map iterates in ascending order, so a node's consumer, which lies one step nearer to
	// "output", has been decided before the node itself.
	Map<int, Vector<StringName>> by_offset;
	for (const Map<StringName, int>::Element *E = offsets.front(); E; E = E->next()) {
		if (E->get() > 0) { // not "output", nor off the wiring
			by_offset[E->get()].push_back(E->key());
		}
	}
	HashMap<ObjectID, GraphShape> seen;
	Set<StringName> cut;
	for (const Map<int, Vector<StringName>>::Element *O = by_offset.front(); O; O = O->next()) {
		const int offset = O->key();
		for (int i = 0; i < O->get().size(); i++) {
			const StringName &name = O->get()[i];
			const Pair<StringName, int> &fed = consumer[name];
			if (cut.has(fed.first)) {
				// Marking the node although its own wire stays carries the cut on to whatever
				// feeds it, so one chain is cut and reported once.
				cut.insert(name);
				continue;
			}
			// This container is one more level above the node's path.
			if (offset + _pass_levels(nodes[name].node.ptr(), seen) < MAX_GRAPH_DEPTH) {
				continue;
			}
			REPORT_ERROR(vformat(GRAPH_TOO_DEEP_REFUSED, MAX_GRAPH_DEPTH));
			nodes[fed.first].connections.write_proxy[fed.second] = StringName();
			cut.insert(name);
		}
	}
}

void AnimationNodeBlendTree::disconnect_node(const StringName &p_node, int p_input_index) {
	FAIL_IF(!nodes.has(p_node));
	FAIL_INDEX(p_input_index, nodes[p_node].connections.size());
	nodes[p_node].connections.write_proxy[p_input_index] = StringName();
}

// Changes nothing and returns the first obstacle found. It treats an occupied input as an error,
// whereas connect_node replaces its content. Depth is not tested here, so connect_node can still
// refuse a pair that gets CONNECTION_OK.
int AnimationNodeBlendTree::can_connect_node(const StringName &p_input_node, int p_input_index, const StringName &p_output_node) const {
	if (!nodes.has(p_output_node) || p_output_node == SceneStringNames::get_singleton()->output) {
		return CONNECTION_ERROR_NO_OUTPUT;
	}
	if (!nodes.has(p_input_node)) {
		return CONNECTION_ERROR_NO_INPUT;
	}
	if (p_input_node == p_output_node) {
		return CONNECTION_ERROR_SAME_NODE;
	}
	const Node &input = nodes[p_input_node];
	if (p_input_index < 0 || p_input_index >= input.connections.size()) {
		return CONNECTION_ERROR_NO_INPUT_INDEX;
	}
	if (input.connections[p_input_index] != StringName()) {
		return CONNECTION_ERROR_CONNECTION_EXISTS;
	}
	for (const Map<StringName, Node>::Element *E = nodes.front(); E; E = E->next()) {
		for (int i = 0; i < E->get().connections.size(); i++) {
			if (E->get().connections[i] == p_output_node) {
				return CONNECTION_ERROR_CONNECTION_EXISTS;
			}
		}
	}
	return CONNECTION_OK;
}

void AnimationNodeBlendTree::get_node_connections(List<NodeConnection> *r_connections) const {
	for (const Map<StringName, Node>::Element *E = nodes.front(); E; E = E->next()) {
		for (int i = 0; i < E->get().connections.size(); i++) {
			const StringName output = E->get().connections[i];
			if (output != StringName()) {
				NodeConnection nc;
				nc.input_node = E->key();
				nc.input_index = i;
				nc.output_node = output;
				r_connections->push_back(nc);
			}
		}
	}
}

String AnimationNodeBlendTree::get_caption() const {
	return "BlendTree";
}

// Relies on "output" being present: the constructor adds it, and remove_node and rename_node
// refuse to touch it. Nodes whose wires do not lead there are not reached from this call.
float AnimationNodeBlendTree::process(float p_time, bool p_seek) {
	const StringName &output_name = SceneStringNames::get_singleton()->output;
	Ref<AnimationNodeOutput> output = nodes[output_name].node;
	return _blend_node(output_name, nodes[output_name].connections, this, output, p_time, p_seek, 1.0, FILTER_IGNORE, true, nullptr);
}

void AnimationNodeBlendTree::get_node_list(List<StringName> *r_list) {
	for (Map<StringName, Node>::Element *E = nodes.front(); E; E = E->next()) {
		r_list->push_back(E->key());
	}
}

void AnimationNodeBlendTree::set_graph_offset(const Vector2 &p_graph_offset) {
	graph_offset = p_graph_offset;
}

Vector2 AnimationNodeBlendTree::get_graph_offset() const {
	return graph_offset;
}

Ref<AnimationNode> AnimationNodeBlendTree::get_child_by_name(const StringName &p_name) {
	return get_node(p_name);
}

// ---- Saved form ------------------------------------------------------------

bool AnimationNodeBlendTree::_set(const StringName &p_name, const Variant &p_value) {
	const String name = p_name;
	if (name.begins_with("nodes/")) {
		const String node_name = name.get_slicec('/', 1);
		const String what = name.get_slicec('/', 2);

		// A null node is skipped yet counts as handled, so the key is not reported as unknown.
		if (what == "node") {
			Ref<AnimationNode> node = p_value;
			if (node.is_valid()) {
				add_node(node_name, node);
			}
			return true;
		}
		if (what == "position") {
			// The position has an effect only once its node exists, so the "node" key has to be
			// set first. "output" exists from construction and needs no such key.
			if (nodes.has(node_name)) {
				nodes[node_name].position = p_value;
			}
			return true;
		}
	} else if (name == "node_connections") {
		const Array conns = p_value;
		FAIL_IF_V(conns.size() % 3 != 0, false);
		_wire_stored(conns);
		return true;
	}
	return false;
}

bool AnimationNodeBlendTree::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;
	if (name.begins_with("nodes/")) {
		const StringName node_name = name.get_slicec('/', 1);
		const String what = name.get_slicec('/', 2);
		if (!nodes.has(node_name)) {
			return false;
		}
		if (what == "node") {
			r_ret = nodes[node_name].node;
			return true;
		}
		if (what == "position") {
			r_ret = nodes[node_name].position;
			return true;
		}
	} else if (name == "node_connections") {
		// Written in the order _wire_stored reads: if "run" feeds input 1 of "blend", the array
		// gets "blend", 1, "run".
		List<NodeConnection> nc;
		get_node_connections(&nc);
		Array conns;
		FAIL_IF_V(conns.resize(nc.size() * 3) != OK, false);
		int idx = 0;
		for (List<NodeConnection>::Element *E = nc.front(); E; E = E->next()) {
			conns[idx * 3 + 0] = E->get().input_node;
			conns[idx * 3 + 1] = E->get().input_index;
			conns[idx * 3 + 2] = E->get().output_node;
			idx++;
		}
		r_ret = conns;
		return true;
	}
	return false;
}

// The order matters for loading: each node precedes its position, and the connections come last
// because a wire is refused unless both of its nodes exist.
void AnimationNodeBlendTree::_get_property_list(List<PropertyInfo> *p_list) const {
	List<StringName> names;
	for (const Map<StringName, Node>::Element *E = nodes.front(); E; E = E->next()) {
		names.push_back(E->key());
	}
	names.sort_custom<StringName::AlphCompare>();

	for (List<StringName>::Element *E = names.front(); E; E = E->next()) {
		const String prop_name = E->get();
		// The constructor creates the output node itself, so only its position is saved.
		if (prop_name != "output") {
			p_list->push_back(PropertyInfo(Variant::OBJECT, "nodes/" + prop_name + "/node", PROPERTY_HINT_RESOURCE_TYPE, "AnimationNode", PROPERTY_USAGE_NOEDITOR));
		}
		p_list->push_back(PropertyInfo(Variant::VECTOR2, "nodes/" + prop_name + "/position", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR));
	}
	p_list->push_back(PropertyInfo(Variant::ARRAY, "node_connections", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR));
}

// ---- Signals ---------------------------------------------------------------

void AnimationNodeBlendTree::_tree_changed() {
	emit_signal("tree_changed");
}

// Fits the slots to the node's present input count. Going from 2 to 3 inputs keeps both wires and
// adds an empty slot; going from 3 to 2 drops the last wire, and the node that fed it is free to
// be connected elsewhere.
void AnimationNodeBlendTree::_node_changed(const StringName &p_node) {
	FAIL_IF(!nodes.has(p_node));
	FAIL_IF(nodes[p_node].connections.resize(nodes[p_node].node->get_input_count()) != OK);
}

void AnimationNodeBlendTree::_bind_methods() {
	ClassDB::bind_method("add_node", &AnimationNodeBlendTree::add_node, Vector2());
	ClassDB::bind_method("get_node", &AnimationNodeBlendTree::get_node);
	ClassDB::bind_method("remove_node", &AnimationNodeBlendTree::remove_node);
	ClassDB::bind_method("rename_node", &AnimationNodeBlendTree::rename_node);
	ClassDB::bind_method("has_node", &AnimationNodeBlendTree::has_node);
	ClassDB::bind_method("connect_node", &AnimationNodeBlendTree::connect_node);
	ClassDB::bind_method("disconnect_node", &AnimationNodeBlendTree::disconnect_node);

	ClassDB::bind_method("set_node_position", &AnimationNodeBlendTree::set_node_position);
	ClassDB::bind_method("get_node_position", &AnimationNodeBlendTree::get_node_position);

	ClassDB::bind_method("set_graph_offset", &AnimationNodeBlendTree::set_graph_offset);
	ClassDB::bind_method("get_graph_offset", &AnimationNodeBlendTree::get_graph_offset);

	// These two are bound because the signal connections made in add_node and rename_node find
	// their targets by method name.
	ClassDB::bind_method("_tree_changed", &AnimationNodeBlendTree::_tree_changed);
	ClassDB::bind_method("_node_changed", &AnimationNodeBlendTree::_node_changed);

	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "graph_offset", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_graph_offset", "get_graph_offset");

	BIND_CONSTANT(CONNECTION_OK);
	BIND_CONSTANT(CONNECTION_ERROR_NO_INPUT);
	BIND_CONSTANT(CONNECTION_ERROR_NO_INPUT_INDEX);
	BIND_CONSTANT(CONNECTION_ERROR_NO_OUTPUT);
	BIND_CONSTANT(CONNECTION_ERROR_SAME_NODE);
	BIND_CONSTANT(CONNECTION_ERROR_CONNECTION_EXISTS);
}

// The output entry is put in directly, as add_node refuses its name. Its signals are not
// connected, so its single slot is sized by hand here.
AnimationNodeBlendTree::AnimationNodeBlendTree() {
	Ref<AnimationNodeOutput> output;
	output.instance();
	Node n;
	n.node = output;
	n.position = BLEND_TREE_OUTPUT_POSITION;
	FAIL_IF(n.connections.resize(1) != OK);
	nodes[SceneStringNames::get_singleton()->output] = n;
}

AnimationNodeBlendTree::~AnimationNodeBlendTree() {
}
