/*
 * Turns graphs of shader nodes, one each for the vertex, fragment and light functions, into shader
 * source text. Edits that alter the text set a dirty flag and defer one _update_shader, which
 * walks each graph back from its output node, lets every node reached write its lines after its
 * sources, and passes the result to set_code. Connections are kept in a list, with an index beside
 * it that is rebuilt on demand for duplicate and loop checks; the writer relies on the graphs
 * being free of loops. The same class also stores and loads the graphs as properties, and the
 * input, output and uniform nodes end the text's chain.
 */
#include "scene/resources/visual_shader.h"

#include "core/class_db.h"
#include "core/math/finite.h"
#include "core/math/transform.h"
#include "core/math/vector3.h"
#include "core/message_queue.h"
#include "scene/resources/texture.h"
#include "servers/visual/shader_language.h"
#include "servers/visual/shader_types.h"

#include <charconv>

// Node base.

static bool _default_fits(Variant::Type p_value, VisualShaderNode::PortType p_port) {
	// A scalar port takes an integer as well as a real, since the writer turns both into a float
	// literal. Nil fits no port, so a nil default is refused for a port that exists.
	switch (p_port) {
		case VisualShaderNode::PORT_TYPE_SCALAR:
			return p_value == Variant::REAL || p_value == Variant::INT;
		case VisualShaderNode::PORT_TYPE_VECTOR:
			return p_value == Variant::VECTOR3;
		case VisualShaderNode::PORT_TYPE_TRANSFORM:
			return p_value == Variant::TRANSFORM;
	}
	return false;
}


// The base node brings no textures. What an overriding node returns is collected by
// _write_node_text and set on the shader by _update_shader once the code is in place.
Vector<VisualShader::DefaultTextureParam> VisualShaderNode::get_default_texture_parameters(VisualShader::Type p_type, int p_id) const {
	return Vector<VisualShader::DefaultTextureParam>();
}

// Defaults end up as decimal literals in the shader text, and an infinity or NaN has no such
// literal. Only the kinds that hold floating-point numbers and can reach a port are looked into;
// other kinds count as finite here and are left to the check of the port's kind.
bool VisualShaderNode::is_finite_value(const Variant &p_value) {
	switch (p_value.get_type()) {
		case Variant::REAL:
			return is_finite(double(p_value));
		case Variant::VECTOR3:
			return is_finite(Vector3(p_value));
		case Variant::COLOR:
			return is_finite(Color(p_value));
		case Variant::TRANSFORM:
			return is_finite(Transform(p_value));
		default:
			return true;
	}
}

// A port's default is of the port's kind (a number, a vector or a
// transform); nothing else can stand in for an unconnected input.
bool VisualShaderNode::_default_refused(int p_port, const Variant &p_value) const {
	if (!is_finite_value(p_value)) {
		return true;
	}
	// A port number outside the node's present range has no kind to compare with, so a finite
	// value for it is accepted and stored. For a port in range the kinds must agree: a Vector3 on
	// a scalar port is refused.
	return p_port >= 0 && p_port < get_input_port_count() && !_default_fits(p_value.get_type(), get_input_port_type(p_port));
}

// A refused value leaves the earlier default in place and sends no signal. An accepted one emits
// "changed", which a graph holding this node has connected to its _queue_update, so the text is
// made again.
void VisualShaderNode::set_input_port_default_value(int p_port, const Variant &p_value) {
	FAIL_IF(_default_refused(p_port, p_value));
	default_input_values[p_port] = p_value;
	emit_changed();
}

// Nil means that no default was stored. The writer then declares no variable for the port and
// hands the node an empty input name.
Variant VisualShaderNode::get_input_port_default_value(int p_port) const {
	const Map<int, Variant>::Element *E = default_input_values.find(p_port);
	return E ? E->get() : Variant();
}

// Reads the flat form made by _get_default_input_values: port, value, port, value. So [0, 1.5, 2,
// 3.0] sets port 0 to 1.5 and port 2 to 3.0. An array of odd length cannot be paired and is
// ignored whole. Ports the array does not name keep what they had, because the map is not cleared
// first.
void VisualShaderNode::_set_default_input_values(const Array &p_values) {
	if (p_values.size() % 2 == 0) {
		for (int i = 0; i < p_values.size(); i += 2) {
			// A stored value that could not stand in for its port is dropped.
			const int port = p_values[i];
			if (!_default_refused(port, p_values[i + 1])) {
				default_input_values[port] = p_values[i + 1];
			} else {
				REPORT_ERROR("Visual shader node: the stored default of input port " + itos(port) + " is not a finite value of the port's kind; it is dropped.");
			}
		}
	}
	// One signal for the whole array, after the loop, so that listeners see the finished set of
	// defaults and not each step.
	emit_changed();
}

// The map is walked in key order, so the same defaults give the same array whatever order they
// were set in.
Array VisualShaderNode::_get_default_input_values() const {
	Array ret;
	for (const Map<int, Variant>::Element *E = default_input_values.front(); E; E = E->next()) {
		ret.push_back(E->key());
		ret.push_back(E->get());
	}
	return ret;
}

void VisualShaderNode::_bind_methods() {
	ClassDB::bind_method("set_output_port_for_preview", &VisualShaderNode::set_output_port_for_preview);
	ClassDB::bind_method("get_output_port_for_preview", &VisualShaderNode::get_output_port_for_preview);
	ClassDB::bind_method("set_input_port_default_value", &VisualShaderNode::set_input_port_default_value);
	ClassDB::bind_method("get_input_port_default_value", &VisualShaderNode::get_input_port_default_value);
	ClassDB::bind_method("_set_default_input_values", &VisualShaderNode::_set_default_input_values);
	ClassDB::bind_method("_get_default_input_values", &VisualShaderNode::_get_default_input_values);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "output_port_for_preview"), "set_output_port_for_preview", "get_output_port_for_preview");
	// Kept out of the editor's property list by its usage flag, but still stored. The two
	// accessors have to be bound by name above, since the property refers to them by those names.
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "default_input_values", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "_set_default_input_values", "_get_default_input_values");
	ADD_SIGNAL(MethodInfo("editor_refresh_request"));
}

// Graph resource.

const VisualShader::RenderModeEnums VisualShader::render_mode_enums[] = {
	{ Shader::MODE_SPATIAL, "blend" },
	{ Shader::MODE_SPATIAL, "depth_draw" },
	{ Shader::MODE_SPATIAL, "cull" },
	{ Shader::MODE_SPATIAL, "diffuse" },
	{ Shader::MODE_SPATIAL, "specular" },
	{ Shader::MODE_CANVAS_ITEM, "blend" },
	{ Shader::MODE_CANVAS_ITEM, nullptr }
};

// Indexed by the graph type, so the order has to follow the Type enum. The words serve twice: they
// are part of the stored property paths, such as "nodes/fragment/5/node", and they are reserved
// against uniform names. Changing one would make saved graphs load into the wrong place.
static const char *type_string[VisualShader::TYPE_MAX] = { "vertex", "fragment", "light" };
// Indexed by the shader mode, with room for three modes only; _update_shader tests the mode's
// range before it looks here.
static const char *shader_type_names[3] = { "spatial", "canvas_item", "particles" };

String VisualShader::number_text(double p_value, int p_decimals) {
	// Room for the largest double in fixed point, a sign, the point and the
	// decimals asked for.
	char buf[401];
	// The last byte is held back for the terminator written below. The largest double has 309
	// digits before the point, so with a sign and the point about 89 decimals still fit; the
	// callers here ask for 5. std::to_chars ignores the locale, so the point stays a point: 1.5
	// with 5 decimals gives "1.50000", which the shader language reads as a float.
	const std::to_chars_result r = std::to_chars(buf, buf + sizeof(buf) - 1, p_value, std::chars_format::fixed, p_decimals);
	if (r.ec != std::errc()) {
		return "0.0";
	}
	*r.ptr = 0;
	return String(buf);
}

// Returns a reference, so the empty answer must be a static that outlives the call. It is empty
// too while no ShaderTypes singleton exists, and callers then simply find no render modes.
static const Vector<StringName> &_render_mode_names(Shader::Mode p_mode) {
	static const Vector<StringName> none;
	const ShaderTypes *types = ShaderTypes::get_singleton();
	// A mode no constant names has no render modes, and is no server mode.
	if (!types || int(p_mode) < 0 || int(p_mode) >= int(Shader::MODE_MAX)) {
		return none;
	}
	return types->get_modes(DodazoRuzudu::ShaderMode(p_mode));
}

// Every check comes before the first change, so a refused node leaves the graph and the node
// untouched. Ids below 2 are not open to callers; the constructor places the output node itself.
void VisualShader::add_node(Type p_type, const Ref<VisualShaderNode> &p_node, const Vector2 &p_position, int p_id) {
	FAIL_IF(p_node.is_null());
	FAIL_IF(p_id < 2);
	FAIL_IF(p_id >= NODE_ID_LIMIT);
	FAIL_INDEX(p_type, TYPE_MAX);
	Graph *g = &graph[p_type];
	FAIL_IF(g->nodes.has(p_id));
	// One node object in two places would write its declarations twice
	// (a stored file may name one sub-resource twice).
	FAIL_IF(_holds_node(p_node));

	Node n;
	n.node = p_node;
	n.position = p_position;

	// Assigning to a reference of a narrower class gives null when the node is of another class,
	// so this doubles as the type test. The same pattern is used for input nodes below.
	Ref<VisualShaderNodeUniform> uniform = n.node;
	if (uniform.is_valid()) {
		// The name is made valid and unique before "name_changed" is connected. Connected earlier,
		// the rename would call _uniform_name_changed for an id the graph does not hold yet. Once
		// held, the name counts as taken for every later uniform.
		uniform->set_uniform_name(validate_uniform_name(uniform->get_uniform_name(), uniform));
		_hold_uniform_name(uniform);
		uniform->connect("name_changed", this, "_uniform_name_changed", varray(p_type, p_id));
	}

	Ref<VisualShaderNodeInput> input = n.node;
	if (input.is_valid()) {
		// An input node looks up its ports by mode and graph type, so both must be set before
		// anything asks for the type of its output.
		input->shader_mode = shader_mode;
		input->shader_type = p_type;
		input->connect("input_type_changed", this, "_input_type_changed", varray(p_type, p_id));
	}

	n.node->connect("changed", this, "_queue_update");

	// The connection index needs no rebuild for a new node: it has no connections yet, and the
	// pointers to the other nodes stay good. Only the walk stack may now be one short, which
	// _closes_loop checks for.
	g->nodes[p_id] = n;
	held_nodes.insert(p_node.ptr());
	_queue_update();
}

// Positions only matter to whoever draws the graph and do not enter the text, so no update is
// queued.
void VisualShader::set_node_position(Type p_type, int p_id, const Vector2 &p_position) {
	FAIL_INDEX(p_type, TYPE_MAX);
	Graph *g = &graph[p_type];
	FAIL_IF(!g->nodes.has(p_id));
	g->nodes[p_id].position = p_position;
}

Vector2 VisualShader::get_node_position(Type p_type, int p_id) const {
	FAIL_INDEX_V(p_type, TYPE_MAX, Vector2());
	const Graph *g = &graph[p_type];
	FAIL_IF_V(!g->nodes.has(p_id), Vector2());
	return g->nodes[p_id].position;
}

Ref<VisualShaderNode> VisualShader::get_node(Type p_type, int p_id) const {
	FAIL_INDEX_V(p_type, TYPE_MAX, Ref<VisualShaderNode>());
	const Graph *g = &graph[p_type];
	FAIL_IF_V(!g->nodes.has(p_id), Ref<VisualShaderNode>());
	return g->nodes[p_id].node;
}

// Ids come out in ascending order, because the map is kept sorted by id.
Vector<int> VisualShader::get_node_list(Type p_type) const {
	FAIL_INDEX_V(p_type, TYPE_MAX, Vector<int>());
	const Graph *g = &graph[p_type];
	Vector<int> ret;
	for (const Map<int, Node>::Element *E = g->nodes.front(); E; E = E->next()) {
		ret.push_back(E->key());
	}
	return ret;
}

int VisualShader::get_valid_node_id(Type p_type) const {
	FAIL_INDEX_V(p_type, TYPE_MAX, NODE_ID_INVALID);
	const Graph *g = &graph[p_type];
	// One past the largest id in use, and at least 2. Gaps left by removed nodes are not filled:
	// with ids 2, 3 and 7 the answer is 8.
	return g->nodes.size() ? MAX(2, g->nodes.back()->key() + 1) : 2;
}

int VisualShader::find_node_id(Type p_type, const Ref<VisualShaderNode> &p_node) const {
	// Scripts reach this one only through C++; a bad type finds nothing.
	if (p_type < 0 || p_type >= TYPE_MAX) {
		return NODE_ID_INVALID;
	}
	for (const Map<int, Node>::Element *E = graph[p_type].nodes.front(); E; E = E->next()) {
		if (E->get().node == p_node) {
			return E->key();
		}
	}
	return NODE_ID_INVALID;
}

// Undoes what add_node did: signals, the held uniform name, the map entry and the set of held
// nodes, and then drops the connections that touch the node. Ids below 2 are refused, as they are
// in add_node.
void VisualShader::remove_node(Type p_type, int p_id) {
	FAIL_INDEX(p_type, TYPE_MAX);
	FAIL_IF(p_id < 2);
	Graph *g = &graph[p_type];
	FAIL_IF(!g->nodes.has(p_id));

	// This reference keeps the node alive after its map entry is erased, since its pointer is
	// still needed to take it out of held_nodes.
	Ref<VisualShaderNode> node = g->nodes[p_id].node;
	Ref<VisualShaderNodeInput> input = node;
	if (input.is_valid()) {
		input->disconnect("input_type_changed", this, "_input_type_changed");
	}
	Ref<VisualShaderNodeUniform> uniform = node;
	if (uniform.is_valid()) {
		uniform->disconnect("name_changed", this, "_uniform_name_changed");
		// Frees the name for other uniforms. Left in place, the entry would keep the name taken
		// for good, under the pointer of a node the graph no longer holds.
		_release_uniform_name(uniform);
	}
	node->disconnect("changed", this, "_queue_update");

	g->nodes.erase(p_id);
	held_nodes.erase(node.ptr());

	for (List<Connection>::Element *E = g->connections.front(); E;) {
		// The next element is read before the current one may be erased, because an erased element
		// can no longer lead to it.
		List<Connection>::Element *N = E->next();
		if (E->get().from_node == p_id || E->get().to_node == p_id) {
			g->connections.erase(E);
		}
		E = N;
	}
	// The index holds pointers straight to the Node entries of the map, and one of them is now
	// gone. It must be rebuilt before the next loop or duplicate check follows such a pointer.
	_mark_outgoing_stale(p_type);
	_queue_update();
}

// Rebuilds, from the connection list, what the checks read: for each node the list of nodes it
// feeds, and the set of all connections. The list is the truth and these are only a copy, so
// whoever erases from the list or changes it directly has to mark the copy stale. A fresh index
// costs just the test of the flag.
void VisualShader::_refresh_index(const Graph *g) {
	if (!g->outgoing_dirty) {
		return;
	}
	for (const Map<int, Node>::Element *E = g->nodes.front(); E; E = E->next()) {
		E->get().feeds.clear();
	}
	g->connection_set.clear();
	for (const List<Connection>::Element *E = g->connections.front(); E; E = E->next()) {
		const Connection &c = E->get();
		g->connection_set.insert(c);
		const Map<int, Node>::Element *from = g->nodes.find(c.from_node);
		const Map<int, Node>::Element *to = g->nodes.find(c.to_node);
		// A connection with an end that is not in the graph stays in the set but gives no feed, so
		// walks do not meet a missing node.
		if (from && to) {
			from->get().feeds.push_back({ &to->get(), c.to_node, c.from_port, c.to_port });
		}
	}
	// One slot for each node, so that a walk does not have to grow the stack. If this fails the
	// stale flag stays set, and the next check rebuilds everything.
	FAIL_IF(g->walk_stack.resize(g->nodes.size()) != OK);
	g->outgoing_dirty = false;
}

bool VisualShader::is_node_connection(Type p_type, int p_from_node, int p_from_port, int p_to_node, int p_to_port) const {
	FAIL_INDEX_V(p_type, TYPE_MAX, false);
	const Graph *g = &graph[p_type];
	// The question is answered from the set, not by going through the list, which matters when a
	// large graph is loaded and each connection is tested for a duplicate.
	_refresh_index(g);
	Connection c;
	c.from_node = p_from_node;
	c.from_port = p_from_port;
	c.to_node = p_to_node;
	c.to_port = p_to_port;
	return g->connection_set.has(c);
}

// Tells whether a connection from p_from_node to p_to_node would close a loop, by looking for a
// way that already leads from the target back to the source. With 2 feeding 3 and 3 feeding 4,
// asking for 4 to 2 starts at 2, reaches 3, finds 4 among what 3 feeds and answers true. A node
// joined to itself is a loop at once.
bool VisualShader::_closes_loop(const Graph *g, int p_from_node, int p_to_node) const {
	if (p_from_node == p_to_node) {
		return true;
	}
	_refresh_index(g);
	const Map<int, Node>::Element *from = g->nodes.find(p_from_node);
	const Map<int, Node>::Element *to = g->nodes.find(p_to_node);
	if (!from || !to) {
		return false;
	}
	// Each walk has its own number, and a node counts as reached when it carries that number. This
	// spares clearing a mark on every node before each walk.
	if (++g->walks == 0) {
		// Wrapped: no node may look reached by the new walk.
		for (const Map<int, Node>::Element *E = g->nodes.front(); E; E = E->next()) {
			E->get().walk = 0;
		}
		g->walks = 1;
	}
	const uint32_t walk = g->walks;
	// Depth first from p_to_node along what each node feeds, each node once
	// (so the stack never holds more than every node): reaching p_from_node
	// means it is fed by p_to_node already.
	if (g->walk_stack.size() < g->nodes.size()) {
		// Without room for the stack the answer is that there is a loop, so the connection is
		// refused and not let through unchecked.
		FAIL_IF_V(g->walk_stack.resize(g->nodes.size()) != OK, true);
	}
	const Node **stack = g->walk_stack.ptrw();
	const Node *target = &from->get();
	int top = 0;
	stack[top++] = &to->get();
	// Marked when pushed, not when taken off. A node that two others feed would otherwise be
	// pushed twice and could overrun the stack, which has one slot for each node.
	to->get().walk = walk;
	while (top) {
		const Node *n = stack[--top];
		loop_check_visits++;
		const int count = n->feeds.size();
		const Node::Feed *next = n->feeds.ptr();
		for (int i = 0; i < count; i++) {
			const Node *t = next[i].to;
			if (t == target) {
				return true;
			}
			if (t->walk != walk) {
				t->walk = walk;
				stack[top++] = t;
			}
		}
	}
	return false;
}

// Scalar and vector ports connect both ways; a transform only to a transform.
static bool _port_types_match(VisualShaderNode::PortType p_from, VisualShaderNode::PortType p_to) {
	// Relies on the order of the port types: with scalar 0, vector 1 and transform 2 the
	// expression gives 0, 0 and 1, so the first two form one group and the transform stands alone.
	// A new port type has to be thought through here. The writer converts between scalar and
	// vector where they meet.
	return MAX(0, int(p_from) - 1) == MAX(0, int(p_to) - 1);
}

// Asks the same questions as _connect but answers false quietly, where _connect reports an error.
// The loop check comes last because it may walk a large part of the graph, while the others are
// simple lookups.
bool VisualShader::can_connect_nodes(Type p_type, int p_from_node, int p_from_port, int p_to_node, int p_to_port) const {
	FAIL_INDEX_V(p_type, TYPE_MAX, false);
	const Graph *g = &graph[p_type];

	if (!g->nodes.has(p_from_node)) {
		return false;
	}
	// Nodes are looked up with has() first, as here, before the bracket operator is used on the
	// map.
	const Ref<VisualShaderNode> &from = g->nodes[p_from_node].node;
	if (p_from_port < 0 || p_from_port >= from->get_output_port_count()) {
		return false;
	}
	if (!g->nodes.has(p_to_node)) {
		return false;
	}
	const Ref<VisualShaderNode> &to = g->nodes[p_to_node].node;
	if (p_to_port < 0 || p_to_port >= to->get_input_port_count()) {
		return false;
	}
	if (!_port_types_match(from->get_output_port_type(p_from_port), to->get_input_port_type(p_to_port))) {
		return false;
	}
	if (is_node_connection(p_type, p_from_node, p_from_port, p_to_node, p_to_port)) {
		return false;
	}
	return !_closes_loop(g, p_from_node, p_to_node);
}

// The public way in checks for a loop each time. Only _connect_stored goes to _connect without
// that check, and it makes up for it on the whole list.
Error VisualShader::connect_nodes(Type p_type, int p_from_node, int p_from_port, int p_to_node, int p_to_port) {
	return _connect(p_type, p_from_node, p_from_port, p_to_node, p_to_port, true);
}

Error VisualShader::_connect(Type p_type, int p_from_node, int p_from_port, int p_to_node, int p_to_port, bool p_check_loop) {
	FAIL_INDEX_V(p_type, TYPE_MAX, ERR_CANT_CONNECT);
	Graph *g = &graph[p_type];

	FAIL_IF_V(!g->nodes.has(p_from_node), ERR_INVALID_PARAMETER);
	FAIL_INDEX_V(p_from_port, g->nodes[p_from_node].node->get_output_port_count(), ERR_INVALID_PARAMETER);
	FAIL_IF_V(!g->nodes.has(p_to_node), ERR_INVALID_PARAMETER);
	FAIL_INDEX_V(p_to_port, g->nodes[p_to_node].node->get_input_port_count(), ERR_INVALID_PARAMETER);

	const VisualShaderNode::PortType from_port_type = g->nodes[p_from_node].node->get_output_port_type(p_from_port);
	const VisualShaderNode::PortType to_port_type = g->nodes[p_to_node].node->get_input_port_type(p_to_port);
	if (!_port_types_match(from_port_type, to_port_type)) {
		FAIL_NOW_V(ERR_INVALID_PARAMETER);
	}

	// Only an exact repeat is refused. A second connection from another source into the same input
	// port is accepted and stored; when the text is written, the one made last counts.
	if (is_node_connection(p_type, p_from_node, p_from_port, p_to_node, p_to_port)) {
		FAIL_NOW_V(ERR_ALREADY_EXISTS);
	}

	// The writer puts a node's sources before it, which a loop makes
	// impossible.
	if (p_check_loop) {
		FAIL_IF_V(_closes_loop(g, p_from_node, p_to_node), ERR_CYCLIC_LINK);
	}

	Connection c;
	c.from_node = p_from_node;
	c.from_port = p_from_port;
	c.to_node = p_to_node;
	c.to_port = p_to_port;
	g->connections.push_back(c);
	// The duplicate check above has just refreshed the index, so it is normally extended in place
	// here. That keeps a long row of connections from rebuilding it each time. When the index is
	// still stale, it is left alone, and the next refresh reads the new connection from the list.
	if (!g->outgoing_dirty) {
		g->nodes[p_from_node].feeds.push_back({ &g->nodes[p_to_node], p_to_node, p_from_port, p_to_port });
		g->connection_set.insert(c);
	}

	_queue_update();
	return OK;
}

// Looks for a loop anywhere in the graph in one pass. Take nodes 0, 2 and 3 with 2 feeding 3 and 3
// feeding 2: only 0 has nothing coming in, so one node is taken out of three and the answer is
// true.
bool VisualShader::_holds_loop(const Graph *g) const {
	_refresh_index(g);
	// Kahn's order: a node is taken once every connection into it has been;
	// nodes left over sit on a loop or after one.
	Map<const Node *, int> fed;
	for (const Map<int, Node>::Element *E = g->nodes.front(); E; E = E->next()) {
		const Vector<Node::Feed> &feeds = E->get().feeds;
		for (int i = 0; i < feeds.size(); i++) {
			// Counted per connection, not per source: a node fed twice by the same source gets 2
			// here, and the loop below takes off 2 as well, because the feeds list has both
			// entries.
			fed[feeds[i].to]++;
		}
	}
	Vector<const Node *> ready;
	for (const Map<int, Node>::Element *E = g->nodes.front(); E; E = E->next()) {
		// A node missing from the map has nothing coming into it. This also takes in nodes without
		// any connection, which therefore do not count as left over.
		if (!fed.has(&E->get())) {
			ready.push_back(&E->get());
		}
	}
	int taken = 0;
	while (ready.size()) {
		const Node *n = ready[ready.size() - 1];
		ready.resize_shrink(ready.size() - 1);
		taken++;
		loop_check_visits++;
		for (int i = 0; i < n->feeds.size(); i++) {
			Map<const Node *, int>::Element *F = fed.find(n->feeds[i].to);
			if (--F->get() == 0) {
				ready.push_back(n->feeds[i].to);
			}
		}
	}
	return taken < g->nodes.size();
}

// Checking each stored connection for a loop walked all the graph made so
// far: a chain stored end first cost n^2. The list is made whole and checked
// once. Saved graphs hold no loop; a list edited to close some is made again
// so that each connection closing one is refused, with connect_nodes' own
// report, as it would have been made one by one: the first is found by a
// binary search over the list, each step one topological pass.
void VisualShader::_connect_stored(Type p_type, const Vector<int> &p_connections) {
	Graph *g = &graph[p_type];
	Vector<Connection> made;
	// Four numbers make one connection: source node, source port, target node, target port. Each
	// is still checked for its nodes, ports, types and duplicates; a refused one is reported and
	// left out of made.
	for (int i = 0; i + 3 < p_connections.size(); i += 4) {
		if (_connect(p_type, p_connections[i + 0], p_connections[i + 1], p_connections[i + 2], p_connections[i + 3], false) == OK) {
			made.push_back(g->connections.back()->get());
		}
	}
	if (made.empty() || !_holds_loop(g)) {
		return;
	}
	// Takes off the end only, so connections the graph had before this call stay: those added here
	// are the last in the list. Both helpers change the list directly, past _connect, and so must
	// mark the index stale before _holds_loop reads it.
	auto drop_last = [&](int p_count) {
		for (int i = 0; i < p_count; i++) {
			g->connections.erase(g->connections.back());
		}
		_mark_outgoing_stale(p_type);
	};
	auto append = [&](int p_from, int p_to) {
		for (int i = p_from; i < p_to; i++) {
			g->connections.push_back(made[i]);
		}
		_mark_outgoing_stale(p_type);
	};
	drop_last(made.size());
	int start = 0;
	int refused = 0;
	// At the head of each round the list holds what was there before plus the accepted connections
	// up to start, and has no loop. First everything that remains is tried at once; if that holds
	// no loop, the work is done and the connections stay in.
	while (start < made.size()) {
		append(start, made.size());
		if (!_holds_loop(g)) {
			return;
		}
		drop_last(made.size() - start);
		// Each refused connection costs a full binary search, so their number is capped. The tail
		// has just been taken off again, which leaves the list without a loop when the rest is
		// given up.
		if (refused == MAX_STORED_LOOPS) {
			REPORT_ERROR(get_path() + ": the stored " + String(type_string[p_type]) + " connections close more than " + itos(MAX_STORED_LOOPS) + " loops; the " + itos(made.size() - start) + " from there on are dropped.");
			return;
		}
		// The first connection from start on whose list so far loops.
		int low = start;
		int high = made.size() - 1;
		// The part up to high is known to loop and the part before low is known not to. With 8
		// connections where the sixth closes the loop: low 0 and high 7 try up to 3, no loop, low
		// becomes 4; up to 5 loops, high becomes 5; up to 4 does not, low becomes 5. Index 5 is
		// the answer.
		while (low < high) {
			const int middle = low + (high - low) / 2;
			append(start, middle + 1);
			const bool loops = _holds_loop(g);
			drop_last(middle + 1 - start);
			if (loops) {
				high = middle;
			} else {
				low = middle + 1;
			}
		}
		// Puts back the connections before the closing one, which are good, and then offers the
		// closing one by the normal way. It is refused there with the loop error and so does not
		// enter the list.
		append(start, low);
		const Connection &closing = made[low];
		connect_nodes(p_type, closing.from_node, closing.from_port, closing.to_node, closing.to_port);
		refused++;
		start = low + 1;
	}
}

// Returns at the first match, which is enough because _connect lets no exact repeat in. A
// connection that does not exist is passed over without an error and without queuing an update.
void VisualShader::disconnect_nodes(Type p_type, int p_from_node, int p_from_port, int p_to_node, int p_to_port) {
	FAIL_INDEX(p_type, TYPE_MAX);
	Graph *g = &graph[p_type];

	for (List<Connection>::Element *E = g->connections.front(); E; E = E->next()) {
		const Connection &c = E->get();
		if (c.from_node == p_from_node && c.from_port == p_from_port && c.to_node == p_to_node && c.to_port == p_to_port) {
			g->connections.erase(E);
			_mark_outgoing_stale(p_type);
			_queue_update();
			return;
		}
	}
}

// The form for scripts, which is bound as "get_node_connections": one dictionary per connection,
// in the order they were made.
Array VisualShader::_get_node_connections(Type p_type) const {
	FAIL_INDEX_V(p_type, TYPE_MAX, Array());
	const Graph *g = &graph[p_type];

	Array ret;
	for (const List<Connection>::Element *E = g->connections.front(); E; E = E->next()) {
		Dictionary d;
		d["from_node"] = E->get().from_node;
		d["from_port"] = E->get().from_port;
		d["to_node"] = E->get().to_node;
		d["to_port"] = E->get().to_port;
		ret.push_back(d);
	}
	return ret;
}

// Appends to the caller's list and does not empty it first.
void VisualShader::get_node_connections(Type p_type, List<Connection> *r_connections) const {
	FAIL_INDEX(p_type, TYPE_MAX);
	const Graph *g = &graph[p_type];
	for (const List<Connection>::Element *E = g->connections.front(); E; E = E->next()) {
		r_connections->push_back(E->get());
	}
}

// Any mode is stored; the text of one no constant names declares no shader
// type, which the server refuses to compile.
void VisualShader::set_mode(Mode p_mode) {
	if (shader_mode == p_mode) {
		return;
	}

	// The render-mode settings of one mode mean nothing in another.
	modes.clear();
	flags.clear();

	shader_mode = p_mode;

	for (int i = 0; i < TYPE_MAX; i++) {
		for (Map<int, Node>::Element *E = graph[i].nodes.front(); E; E = E->next()) {
			Ref<VisualShaderNodeInput> input = E->get().node;
			if (input.is_valid()) {
				input->shader_mode = shader_mode;
			}
		}

		// The output node is there from the constructor on and remove_node refuses its id, so it
		// can be used without a lookup that may fail.
		Ref<VisualShaderNodeOutput> output = graph[i].nodes[NODE_ID_OUTPUT].node;
		output->shader_mode = shader_mode;

		// The built-in inputs and outputs differ between modes.
		for (List<Connection>::Element *E = graph[i].connections.front(); E;) {
			List<Connection>::Element *N = E->next();
			const int from = E->get().from_node;
			const int to = E->get().to_node;
			// Tested before the brackets below, since the bracket operator of a map that can be
			// written to adds an entry for a missing key.
			bool keep = graph[i].nodes.has(from) && graph[i].nodes.has(to);
			if (keep) {
				const Ref<VisualShaderNode> &f = graph[i].nodes[from].node;
				const Ref<VisualShaderNode> &t = graph[i].nodes[to].node;
				// Connections with an input or output node at either end are cut, since the same
				// port number may mean another built-in, of another type, in the new mode.
				// Connections between all other nodes are kept.
				keep = !f->is_class("VisualShaderNodeInput") && !f->is_class("VisualShaderNodeOutput") && !t->is_class("VisualShaderNodeInput") && !t->is_class("VisualShaderNodeOutput");
			}
			if (!keep) {
				graph[i].connections.erase(E);
			}
			E = N;
		}
		// Needed in every round, as the loop above erases from the list directly and the index
		// would go on naming the cut connections.
		_mark_outgoing_stale(Type(i));
	}

	_queue_update();
}

// Answers an input node's "input_type_changed". Its output has a new type, so what it feeds may no
// longer match, and all connections that leave it are cut. No update is queued here:
// set_input_name emits "changed" first, which has queued one, and that runs deferred, after this
// cut.
void VisualShader::_input_type_changed(Type p_type, int p_id) {
	FAIL_INDEX(p_type, TYPE_MAX);
	Graph *g = &graph[p_type];
	for (List<Connection>::Element *E = g->connections.front(); E;) {
		List<Connection>::Element *N = E->next();
		if (E->get().from_node == p_id) {
			g->connections.erase(E);
		}
		E = N;
	}
	_mark_outgoing_stale(p_type);
}

// A uniform renamed in place is made valid and unique again, so the text
// never declares two uniforms of one name.
void VisualShader::_uniform_name_changed(Type p_type, int p_id) {
	FAIL_INDEX(p_type, TYPE_MAX);
	const Map<int, Node>::Element *E = graph[p_type].nodes.find(p_id);
	if (!E) {
		return;
	}
	Ref<VisualShaderNodeUniform> uniform = E->get().node;
	if (uniform.is_null()) {
		return;
	}
	// The old name is let go before the new one is checked, so that it is free again and may lower
	// the suffix floor of its base. From here until the name is held again the uniform has no
	// entry.
	_release_uniform_name(uniform);
	const String valid = validate_uniform_name(uniform->get_uniform_name(), uniform);
	if (valid != uniform->get_uniform_name()) {
		// Comes back here with the valid name, which holds it.
		uniform->set_uniform_name(valid);
	}
	// When the inner call has already held the name, it must not be held again. A second count for
	// the same uniform would not be taken off on release, and the name would stay taken.
	if (!uniform_names.has(uniform.ptr())) {
		_hold_uniform_name(uniform);
	}
}

// Whether the text already gives the name a meaning: a keyword or built-in
// function of the language, or a built-in variable or entry function of any
// mode. Such a uniform would not compile, so it is renamed like a clash.
static bool _is_language_name(const String &p_name) {
	// Filled on the first call and kept, as the language's words do not change. The built-ins of
	// the modes are asked for afresh below.
	static Set<String> words;
	if (words.empty()) {
		List<String> list;
		ShaderLanguage::get_keyword_list(&list);
		for (const List<String>::Element *E = list.front(); E; E = E->next()) {
			words.insert(E->get());
		}
		for (int i = 0; i < VisualShader::TYPE_MAX; i++) {
			words.insert(type_string[i]);
		}
	}
	if (words.has(p_name)) {
		return true;
	}
	const ShaderTypes *types = ShaderTypes::get_singleton();
	if (types) {
		// All modes are searched, not just the shader's present one, so a name accepted now is
		// still free of clashes after set_mode.
		for (int m = 0; m < int(Shader::MODE_MAX); m++) {
			const Map<StringName, ShaderLanguage::FunctionInfo> &functions = types->get_functions(DodazoRuzudu::ShaderMode(m));
			for (const Map<StringName, ShaderLanguage::FunctionInfo>::Element *E = functions.front(); E; E = E->next()) {
				if (E->get().built_ins.has(p_name)) {
					return true;
				}
			}
		}
	}
	return false;
}

// Whether the writer or a node names its own variables so: the port
// variables n_outNpM and n_inNpM, the samplers and reads of the texture
// nodes, and the locals of the nodes that write blocks.
static bool _is_writer_name(const String &p_name) {
	static const char *locals[] = { "n_tex_read", "c", "K", "p", "q", "d", "e", "base", "blend", nullptr };
	for (int i = 0; locals[i]; i++) {
		if (p_name == locals[i]) {
			return true;
		}
	}
	static const char *prefixes[] = { "n_out", "n_in", "tex_vtx_", "tex_frg_", "tex_lgt_", "cube_vtx_", "cube_frg_", "cube_lgt_", nullptr };
	// A whole prefix is reserved, not just the exact pattern. "n_output" is caught by "n_out"
	// although no port variable has that name, and so becomes "u_n_output".
	for (int i = 0; prefixes[i]; i++) {
		if (p_name.begins_with(prefixes[i])) {
			return true;
		}
	}
	return false;
}

// A name as base and number: "speed12" is "speed" and 12, "speed" has no
// number (0), nor has "speed012" (its digits are not how the number is
// written, so no suffix search makes it).
static void _split_numbered_name(const String &p_name, String *r_base, int *r_number) {
	int end = p_name.length();
	while (end > 0 && p_name[end - 1] >= '0' && p_name[end - 1] <= '9') {
		end--;
	}
	*r_base = p_name.substr(0, end);
	const String digits = p_name.substr(end, p_name.length() - end);
	*r_number = 0;
	// Fewer than 10 digits means at most 999999999, which fits an int. Writing the number back and
	// comparing rules out leading zeros: "012" reads as 12, is written "12" and differs, so the
	// number stays 0.
	if (digits.length() && digits.length() < 10 && itos(digits.to_int()) == digits) {
		*r_number = digits.to_int();
	}
}

// Two records are kept together: which name each uniform holds, and how many hold a name. The
// second answers whether a name is taken without going through all uniforms. The name is copied,
// since the uniform may have been renamed by the time it is released.
void VisualShader::_hold_uniform_name(const Ref<VisualShaderNodeUniform> &p_uniform) {
	const String name = p_uniform->get_uniform_name();
	uniform_names[p_uniform.ptr()] = name;
	uniform_name_uses[name]++;
}

void VisualShader::_release_uniform_name(const Ref<VisualShaderNodeUniform> &p_uniform) {
	Map<const VisualShaderNodeUniform *, String>::Element *E = uniform_names.find(p_uniform.ptr());
	// A uniform that holds no name is passed over. This happens in the nested call when
	// _uniform_name_changed corrects a name, as the outer call has already released the old one.
	if (!E) {
		return;
	}
	// The name is read from the record, not from the uniform, which may carry a new name already.
	// It is copied because the entry is erased next.
	const String name = E->get();
	uniform_names.erase(E);
	Map<String, int>::Element *U = uniform_name_uses.find(name);
	if (!U || --U->get() > 0) {
		return;
	}
	uniform_name_uses.erase(U);
	// A numbered name freed below its base's floor lowers the floor.
	String base;
	int number;
	_split_numbered_name(name, &base, &number);
	Map<String, int>::Element *F = uniform_suffix_floor.find(base);
	// Keeps the rule that all suffixes from 2 up to the floor are taken. With the floor of "speed"
	// at 5, freeing "speed3" lowers it to 3, and the next clash gets "speed3" back. Without this
	// the gap would not be filled again.
	if (F && number >= 2 && number < F->get()) {
		F->get() = number;
	}
}

// Whether a uniform other than p_uniform holds the name, or the text gives
// it a meaning already.
bool VisualShader::_uniform_name_taken(const String &p_name, const Ref<VisualShaderNodeUniform> &p_uniform) const {
	uniform_name_lookups++;
	const Map<String, int>::Element *U = uniform_name_uses.find(p_name);
	int uses = U ? U->get() : 0;
	if (uses) {
		// The uniform's own hold on the name does not count against it, so a uniform can be given
		// the name it already has.
		const Map<const VisualShaderNodeUniform *, String>::Element *own = uniform_names.find(p_uniform.ptr());
		if (own && own->get() == p_name) {
			uses--;
		}
	}
	return uses > 0 || _is_language_name(p_name);
}

// Gives the name a uniform should bear: cleaned of characters an identifier may not have, kept
// apart from the writer's own names, and numbered if another uniform or the language has it. It
// renames nothing itself; the caller sets and holds the result.
String VisualShader::validate_uniform_name(const String &p_name, const Ref<VisualShaderNodeUniform> &p_uniform) const {
	String name = p_name;

	// Drops characters from the front until a letter comes, so "2 big" becomes "big" and "_x"
	// becomes "x". A name with no letter at all ends up empty and is replaced by the node's
	// caption below.
	while (name.length() && !((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'))) {
		name = name.substr(1, name.length() - 1);
	}

	if (name != String()) {
		String valid_name;
		for (int i = 0; i < name.length(); i++) {
			const CharType c = name[i];
			// Blanks become underscores and other characters outside letters, digits and
			// underscore vanish: "my speed!" gives "my_speed".
			if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') {
				valid_name += String::chr(c);
			} else if (c == ' ') {
				valid_name += "_";
			}
		}
		name = valid_name;
	}

	if (name == String()) {
		name = p_uniform->get_caption();
	}

	// Names of the writer's own get a prefix no generated name has.
	if (_is_writer_name(name)) {
		name = "u_" + name;
	}

	if (!_uniform_name_taken(name, p_uniform)) {
		return name;
	}
	// The first of base2, base3 ... that is free. Below the base's floor
	// all are taken, but for p_uniform's own name.
	String base;
	int number;
	// Only the base is used from here on. If "speed12" is taken, the search does not go on at 13
	// but takes the first free one of "speed2", "speed3" and so on.
	_split_numbered_name(name, &base, &number);
	FAIL_IF_V(base == String(), String());
	int attempt = 2;
	const Map<String, int>::Element *F = uniform_suffix_floor.find(base);
	if (F) {
		// Starting at the floor saves testing suffixes known to be taken. When many uniforms share
		// a base, each new one would otherwise go through all the earlier ones.
		attempt = F->get();
	}
	const Map<const VisualShaderNodeUniform *, String>::Element *own = uniform_names.find(p_uniform.ptr());
	if (own) {
		String own_base;
		int own_number;
		_split_numbered_name(own->get(), &own_base, &own_number);
		// The uniform may itself hold one of the numbered names below the floor. If it holds
		// "speed3", the floor is 5 and "speed" is asked for but taken, it keeps "speed3" and does
		// not move to a higher number.
		if (own_base == base && own_number >= 2 && own_number < attempt && !_uniform_name_taken(own->get(), p_uniform)) {
			return own->get();
		}
	}
	while (_uniform_name_taken(base + itos(attempt), p_uniform)) {
		attempt++;
	}
	// The floor is the suffix handed out, not the one after it. The caller may not use the name,
	// and if it does, the next search finds it taken and moves on by one.
	uniform_suffix_floor[base] = attempt;
	return base + itos(attempt);
}

// Many edits in a row lead to one rebuild: the first sets the flag and defers the call, the rest
// return at once until _update_shader clears the flag.
void VisualShader::_queue_update() {
	if (dirty) {
		return;
	}
	dirty = true;
	call_deferred("_update_shader");
}

// Stored form.

static VisualShader::Type _type_from_string(const String &p_name) {
	for (int i = 0; i < VisualShader::TYPE_MAX; i++) {
		if (p_name == type_string[i]) {
			return VisualShader::Type(i);
		}
	}
	return VisualShader::TYPE_VERTEX;
}

// Takes apart paths such as "flags/unshaded", "modes/blend" or "nodes/fragment/5/position". True
// means the property belongs to this class, even when its value was refused; false leaves the name
// to others.
bool VisualShader::_set(const StringName &p_name, const Variant &p_value) {
	const String name = p_name;
	if (name == "mode") {
		set_mode(Mode(int(p_value)));
		return true;
	} else if (name.begins_with("flags/")) {
		const StringName flag = name.get_slicec('/', 1);
		if (bool(p_value)) {
			flags.insert(flag);
		} else {
			flags.erase(flag);
		}
		_queue_update();
		return true;
	} else if (name.begins_with("modes/")) {
		const String mode = name.get_slicec('/', 1);
		const int value = p_value;
		// Zero, the first choice, is stored as no entry. _get answers 0 for a missing one, so the
		// value reads back the same, while the text then leaves this setting out.
		if (value == 0) {
			modes.erase(mode);
		} else {
			modes[mode] = value;
		}
		_queue_update();
		return true;
	} else if (name.begins_with("nodes/")) {
		const String typestr = name.get_slicec('/', 1);
		const Type type = _type_from_string(typestr);

		const String index = name.get_slicec('/', 2);
		if (index == "connections") {
			Vector<int> conns = p_value;
			// A list that does not divide into groups of four is ignored whole. The nodes have to
			// be there already, as connections that name unknown nodes are refused; the property
			// list names each graph's nodes before its connections.
			if (conns.size() % 4 == 0) {
				_connect_stored(type, conns);
			}
			return true;
		}

		// An id past the int range would wrap into some other id.
		const int64_t stored_id = index.to_int64();
		FAIL_IF_V(stored_id < INT32_MIN || stored_id > INT32_MAX, true);
		const int id = int(stored_id);
		const String what = name.get_slicec('/', 3);

		if (what == "node") {
			// The node goes in at the origin and is moved when its "position" property follows.
			// That one needs the node to exist, so the stored order is node first, then position.
			add_node(type, p_value, Vector2(), id);
			return true;
		} else if (what == "position") {
			set_node_position(type, id, p_value);
			return true;
		}
	}
	return false;
}

bool VisualShader::_get(const StringName &p_name, Variant &r_ret) const {
	const String name = p_name;
	if (name == "mode") {
		r_ret = get_mode();
		return true;
	} else if (name.begins_with("flags/")) {
		const StringName flag = name.get_slicec('/', 1);
		r_ret = flags.has(flag);
		return true;
	} else if (name.begins_with("modes/")) {
		const String mode = name.get_slicec('/', 1);
		const Map<String, int>::Element *E = modes.find(mode);
		r_ret = E ? E->get() : 0;
		return true;
	} else if (name.begins_with("nodes/")) {
		const String typestr = name.get_slicec('/', 1);
		const Type type = _type_from_string(typestr);

		const String index = name.get_slicec('/', 2);
		if (index == "connections") {
			Vector<int> conns;
			// Writes the groups of four that _connect_stored reads back, in the order the
			// connections were made. That order matters where two connections enter one port,
			// because the later one counts.
			for (const List<Connection>::Element *E = graph[type].connections.front(); E; E = E->next()) {
				conns.push_back(E->get().from_node);
				conns.push_back(E->get().from_port);
				conns.push_back(E->get().to_node);
				conns.push_back(E->get().to_port);
			}
			r_ret = conns;
			return true;
		}

		const int id = index.to_int();
		const String what = name.get_slicec('/', 3);

		if (what == "node") {
			r_ret = get_node(type, id);
			return true;
		} else if (what == "position") {
			r_ret = get_node_position(type, id);
			return true;
		}
	}
	return false;
}

// Lists properties that depend on the mode and on the nodes present. The render-mode names of the
// mode are sorted into choices, where several names share a known prefix, and simple switches for
// all others.
void VisualShader::_get_property_list(List<PropertyInfo> *p_list) const {
	p_list->push_back(PropertyInfo(Variant::INT, "mode", PROPERTY_HINT_ENUM, "Spatial,CanvasItem,Particles"));

	Map<String, String> blend_mode_enums;
	Set<String> toggles;

	const Vector<StringName> &names = _render_mode_names(shader_mode);
	for (int i = 0; i < names.size(); i++) {
		const String mode = names[i];
		int idx = 0;
		bool in_enum = false;
		while (render_mode_enums[idx].string) {
			// With the prefix "blend", names "blend_mix" and "blend_add" become the single choice
			// "modes/blend" with the options "mix,add". The position of an option in that string
			// is the number stored, and _update_shader finds the name again by counting in the
			// same list, so both must go through the names in the same order.
			if (mode.begins_with(render_mode_enums[idx].string)) {
				const String begin = render_mode_enums[idx].string;
				const String option = mode.replace_first(begin + "_", "");
				if (!blend_mode_enums.has(begin)) {
					blend_mode_enums[begin] = option;
				} else {
					blend_mode_enums[begin] += "," + option;
				}
				in_enum = true;
				break;
			}
			idx++;
		}
		if (!in_enum) {
			toggles.insert(mode);
		}
	}

	for (const Map<String, String>::Element *E = blend_mode_enums.front(); E; E = E->next()) {
		p_list->push_back(PropertyInfo(Variant::INT, "modes/" + E->key(), PROPERTY_HINT_ENUM, E->get()));
	}

	for (const Set<String>::Element *E = toggles.front(); E; E = E->next()) {
		p_list->push_back(PropertyInfo(Variant::BOOL, "flags/" + E->get()));
	}

	for (int i = 0; i < TYPE_MAX; i++) {
		for (const Map<int, Node>::Element *E = graph[i].nodes.front(); E; E = E->next()) {
			const String prop_name = "nodes/" + String(type_string[i]) + "/" + itos(E->key());

			// The output node itself is not stored, since the constructor makes it and add_node
			// would refuse its id. Its position is stored like that of any other node.
			if (E->key() != NODE_ID_OUTPUT) {
				p_list->push_back(PropertyInfo(Variant::OBJECT, prop_name + "/node", PROPERTY_HINT_RESOURCE_TYPE, "VisualShaderNode", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_DUPLICATE_UNSHARED));
			}
			p_list->push_back(PropertyInfo(Variant::VECTOR2, prop_name + "/position", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR));
		}
		p_list->push_back(PropertyInfo(Variant::POOL_INT_ARRAY, "nodes/" + String(type_string[i]) + "/connections", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR));
	}
}

// Text generation.

void VisualShader::_input_connections(const Graph *g, InputConnections &r_map) {
	Vector<InputConnection> all;
	FAIL_IF(all.resize(g->connections.size()) != OK);
	InputConnection *w = all.ptrw();
	uint32_t order = 0;
	for (const List<Connection>::Element *E = g->connections.front(); E; E = E->next()) {
		ConnectionKey to_key;
		to_key.node = uint32_t(E->get().to_node);
		to_key.port = uint32_t(E->get().to_port);
		// The running number tells apart entries with equal keys, so that after sorting the
		// connection made last stands last within its group.
		w[order] = { to_key.key, order, &E->get() };
		order++;
	}
	all.sort();
	// Of the entries of one key, the last made stays.
	FAIL_IF(r_map.sorted.resize(all.size()) != OK);
	InputConnection *out = r_map.sorted.ptrw();
	int count = 0;
	for (int i = 0; i < all.size(); i++) {
		// Skips an entry when the next one has the same key. If connections 0 and 3 both enter
		// port 0 of node 5, number 0 is passed over and number 3 stays.
		if (i + 1 < all.size() && all[i + 1].key == all[i].key) {
			continue;
		}
		out[count++] = all[i];
	}
	r_map.sorted.resize_shrink(count);
}

const VisualShader::Connection *VisualShader::InputConnections::find(int p_node, int p_port) const {
	ConnectionKey ck;
	ck.node = uint32_t(p_node);
	ck.port = uint32_t(p_port);
	// Binary search for the first entry whose key is not below the one wanted. It may run past the
	// end or stop at a larger key, so both are tested before a connection is returned; null means
	// that nothing feeds the port.
	int lo = 0;
	int hi = sorted.size();
	const InputConnection *data = sorted.ptr();
	while (lo < hi) {
		const int mid = (lo + hi) / 2;
		if (data[mid].key < ck.key) {
			lo = mid + 1;
		} else {
			hi = mid;
		}
	}
	return lo < sorted.size() && data[lo].key == ck.key ? data[lo].connection : nullptr;
}

bool VisualShader::_holds_node(const Ref<VisualShaderNode> &p_node) const {
	return held_nodes.has(p_node.ptr());
}

// Port numbers as text; the small ones every node has are made once.
static String _port_text(int p_port) {
	static const int CACHED = 32;
	static String cache[CACHED];
	if (p_port < 0 || p_port >= CACHED) {
		return itos(p_port);
	}
	if (cache[p_port].empty()) {
		cache[p_port] = itos(p_port);
	}
	return cache[p_port];
}

// A null answer for an unknown type makes the writer leave out that output's declaration.
static const char *_port_type_word(VisualShaderNode::PortType p_type) {
	switch (p_type) {
		case VisualShaderNode::PORT_TYPE_SCALAR:
			return "float";
		case VisualShaderNode::PORT_TYPE_VECTOR:
			return "vec3";
		case VisualShaderNode::PORT_TYPE_TRANSFORM:
			return "mat4";
	}
	return nullptr;
}

// Starts a write under a new number. A node counts as written when it carries that number, so
// marks from earlier writes need not be cleared. Zero is kept for "not written", which is why the
// number starts over at 1.
VisualShader::WritePass VisualShader::_begin_write(Type p_type) const {
	if (++write_passes == 0) {
		// Wrapped: no node may look written by the new pass.
		for (int i = 0; i < TYPE_MAX; i++) {
			for (const Map<int, Node>::Element *E = graph[i].nodes.front(); E; E = E->next()) {
				E->get().written = 0;
				E->get().on_path = 0;
			}
		}
		write_passes = 1;
	}
	WritePass pass;
	pass.pass = write_passes;
	return pass;
}

// Writes the text of a node and of all it depends on, each once and sources first. If node 2 feeds
// 3 and 3 feeds the output, the path grows from the output to 3 and then 2, and the text comes out
// as 2, 3, output. Nodes the start does not depend on are not written at all.
Error VisualShader::_write_node(Type type, StringBuilder &r_global, StringBuilder &r_code, Vector<DefaultTextureParam> &r_def_tex_params, const InputConnections &p_input_connections, int node, WritePass &r_pass, bool for_preview) const {
	const Map<int, Node>::Element *NE = graph[type].nodes.find(node);
	FAIL_IF_V(!NE, ERR_BUG);

	// Sources first, walked on a stack of our own rather than by recursion: a
	// long chain would run out of a thread's stack (a resource loaded on a
	// worker builds its text there). A source still on the path closes a loop.
	struct Step {
		const Map<int, Node>::Element *element;
		int port;
		int input_count;
	};
	Vector<Step> path;
	path.push_back({ NE, 0, NE->get().node->get_input_port_count() });
	NE->get().on_path = r_pass.pass;
	r_pass.depth++;
	Error err = OK;
	bool too_deep = false;
	while (!path.empty() && err == OK) {
		// This reference goes bad when the path grows, as the vector may move its elements.
		// Nothing in the loop may use it after the push_back at the end.
		Step &step = path.ptrw()[path.size() - 1];
		// All inputs have been looked at, so every source has its text and its output names are
		// known. The node leaves the path first and is then written, and a failure there ends the
		// loop by its condition.
		if (step.port == step.input_count) {
			const Map<int, Node>::Element *done = step.element;
			done->get().on_path = 0;
			path.resize_shrink(path.size() - 1);
			r_pass.depth--;
			err = _write_node_text(type, r_global, r_code, r_def_tex_params, p_input_connections, done->key(), done->get(), r_pass, for_preview);
			continue;
		}
		// The port counter moves on before the source is dealt with. When the walk comes back to
		// this node it goes on with the next input and does not enter the same source again.
		const Connection *CE = p_input_connections.find(step.element->key(), step.port++);
		if (!CE) {
			continue;
		}
		const int from_node = CE->from_node;
		const Map<int, Node>::Element *FE = graph[type].nodes.find(from_node);
		// A source that feeds several inputs is written the first time only. Its variables are
		// declared once, and later users just refer to them.
		if (!FE || FE->get().written == r_pass.pass) {
			continue;
		}
		if (FE->get().on_path == r_pass.pass) {
			REPORT_ERROR("Visual shader graph " + String(type_string[type]) + " holds a loop through node " + itos(from_node) + "; no text is written.");
			err = ERR_CYCLIC_LINK;
			break;
		}
		if (r_pass.depth >= WRITE_DEPTH_MAX) {
			too_deep = true;
			break;
		}
		FE->get().on_path = r_pass.pass;
		r_pass.depth++;
		path.push_back({ FE, 0, FE->get().node->get_input_port_count() });
	}
	// After an early end some nodes are still on the path; their marks are cleared so that they do
	// not look like part of a path later.
	for (int i = 0; i < path.size(); i++) {
		path[i].element->get().on_path = 0;
	}
	// The depth doubles as a signal: left at the limit, it makes the check below report the
	// failure; otherwise it goes back to 0 for the next use of the pass.
	r_pass.depth = too_deep ? WRITE_DEPTH_MAX : 0;
	FAIL_IF_V(r_pass.depth >= WRITE_DEPTH_MAX, ERR_OUT_OF_MEMORY);
	return err;
}

// Writes one node's part of a function: a comment line with its caption and id, variables for
// unconnected inputs that have a default, declarations of its outputs, and then the node's own
// code. It counts on _write_node having written the sources already.
Error VisualShader::_write_node_text(Type type, StringBuilder &r_global, StringBuilder &r_code, Vector<DefaultTextureParam> &r_def_tex_params, const InputConnections &p_input_connections, int node, const Node &gnode, WritePass &r_pass, bool for_preview) const {
	// The graph holds the node for the whole write.
	const VisualShaderNode *vsnode = gnode.node.ptr();

	const int input_count = vsnode->get_input_port_count();
	const String id_text = itos(node);
	r_code.append("// ");
	r_code.append(vsnode->get_caption());
	r_code.append(":");
	r_code.append(id_text);
	r_code.append("\n");

	const String in_prefix = "n_in" + id_text + "p";
	// An entry left empty tells the node that this input has neither a connection nor a default;
	// the output node, for one, then leaves its target unassigned.
	Vector<String> input_vars;
	FAIL_IF_V(input_vars.resize(input_count) != OK, ERR_OUT_OF_MEMORY);
	for (int i = 0; i < input_count; i++) {
		const Connection *CE = p_input_connections.find(node, i);
		if (CE) {
			const int from_node = CE->from_node;
			const int from_port = CE->from_port;

			const VisualShaderNode::PortType in_type = vsnode->get_input_port_type(i);
			const Map<int, Node>::Element *FE = graph[type].nodes.find(from_node);
			if (!FE) {
				continue;
			}
			const VisualShaderNode::PortType out_type = FE->get().node->get_output_port_type(from_port);

			// Sources are written first, so their names are at hand.
			const Vector<String> &names = FE->get().output_names;
			const String src_var = from_port < names.size() ? names[from_port] : "n_out" + itos(from_node) + "p" + itos(from_port);

			if (in_type == out_type) {
				input_vars.set(i, src_var);
			} else if (in_type == VisualShaderNode::PORT_TYPE_SCALAR && out_type == VisualShaderNode::PORT_TYPE_VECTOR) {
				// A vector becomes a scalar as the mean of its three parts: (0.3, 0.6, 0.9) gives
				// about 0.6. The other way round the scalar is repeated in all three.
				input_vars.set(i, "dot(" + src_var + ",vec3(0.333333,0.333333,0.333333))");
			} else if (in_type == VisualShaderNode::PORT_TYPE_VECTOR && out_type == VisualShaderNode::PORT_TYPE_SCALAR) {
				input_vars.set(i, "vec3(" + src_var + ")");
			}
		} else {
			Variant defval = vsnode->get_input_port_default_value(i);
			const String var = in_prefix + _port_text(i);
			// A stored default of another kind than its port would give the
			// node a value of the wrong type: the port's zero stands in.
			if (defval.get_type() != Variant::NIL && !_default_fits(defval.get_type(), vsnode->get_input_port_type(i))) {
				switch (vsnode->get_input_port_type(i)) {
					case VisualShaderNode::PORT_TYPE_SCALAR:
						defval = 0.0;
						break;
					case VisualShaderNode::PORT_TYPE_VECTOR:
						defval = Vector3();
						break;
					default:
						defval = Transform();
						break;
				}
			}
			if (defval.get_type() == Variant::REAL || defval.get_type() == Variant::INT) {
				// Integers are turned into a float too, so the literal has a decimal point and
				// suits the float variable: a default of 2 is written as 2.00000.
				const float val = defval;
				input_vars.set(i, var);
				r_code.append("\tfloat ");
				r_code.append(var);
				r_code.append(" = ");
				r_code.append(number_text(val, 5));
				r_code.append(";\n");
			} else if (defval.get_type() == Variant::VECTOR3) {
				const Vector3 val = defval;
				input_vars.set(i, var);
				r_code.append("\tvec3 ");
				r_code.append(var);
				r_code.append(" = vec3(");
				r_code.append(number_text(val.x, 5));
				r_code.append(",");
				r_code.append(number_text(val.y, 5));
				r_code.append(",");
				r_code.append(number_text(val.z, 5));
				r_code.append(");\n");
			} else if (defval.get_type() == Variant::TRANSFORM) {
				const Transform val = defval;
				// A mat4 is built from columns, so the basis is transposed and its columns are
				// written one by one as the first three vectors. The origin is the fourth, with
				// 1.0 as its last part, as usual for an affine matrix.
				const Basis b = val.basis.transposed();
				input_vars.set(i, var);
				String text = "\tmat4 " + var + " = mat4(";
				for (int r = 0; r < 3; r++) {
					text += String(r ? "," : " ") + "vec4(" + number_text(b[r].x, 5) + "," + number_text(b[r].y, 5) + "," + number_text(b[r].z, 5) + ",0.0)";
				}
				text += ",vec4(" + number_text(val.origin.x, 5) + "," + number_text(val.origin.y, 5) + "," + number_text(val.origin.z, 5) + ",1.0) );\n";
				r_code.append(text);
			}
		}
	}

	const int output_count = vsnode->get_output_port_count();
	Vector<String> output_vars;
	FAIL_IF_V(output_vars.resize(output_count) != OK, ERR_OUT_OF_MEMORY);
	const String out_prefix = "n_out" + id_text + "p";
	for (int i = 0; i < output_count; i++) {
		const String var = out_prefix + _port_text(i);
		// The name is recorded whether or not a declaration is written, so that positions in the
		// list go on matching port numbers.
		output_vars.set(i, var);
		const char *word = _port_type_word(vsnode->get_output_port_type(i));
		if (word) {
			r_code.append("\t");
			r_code.append(word);
			r_code.append(" ");
			r_code.append(var);
			r_code.append(";\n");
		}
	}

	const Vector<DefaultTextureParam> params = vsnode->get_default_texture_parameters(type, node);
	for (int i = 0; i < params.size(); i++) {
		r_def_tex_params.push_back(params[i]);
	}

	if (!(for_preview && Object::cast_to<VisualShaderNodeInput>(vsnode))) {
		r_global.append(vsnode->generate_global(get_mode(), type, node));
	}

	// Comes after the declarations because the node's code assigns to the output variables and
	// reads the input ones.
	r_code.append(vsnode->generate_code(get_mode(), type, node, input_vars, output_vars, for_preview));
	r_code.append("\n");

	// Kept on the node for those it feeds, which look up their source variable here. The written
	// mark is set only now, after everything succeeded.
	gnode.output_names = output_vars;
	gnode.written = r_pass.pass;
	return OK;
}

void VisualShader::_update_shader() const {
	if (!dirty) {
		return;
	}
	// Cleared before the text is built, so a change that arrives meanwhile queues a new update and
	// is not lost.
	dirty = false;

	StringBuilder global_code;
	StringBuilder code;
	Vector<DefaultTextureParam> default_tex_params;
	// Guards the lookup in the table of names. An unknown mode gives an empty shader type and not
	// a read past the end.
	const bool known_mode = shader_mode >= 0 && shader_mode < MODE_MAX;
	global_code.append("shader_type " + String(known_mode ? shader_type_names[shader_mode] : "") + ";\n");

	String render_mode;
	{
		const Vector<StringName> &names = _render_mode_names(shader_mode);
		// Enumerated settings: the k-th name under the prefix.
		for (int idx = 0; render_mode_enums[idx].string; idx++) {
			if (render_mode_enums[idx].mode != shader_mode) {
				continue;
			}
			const Map<String, int>::Element *ME = modes.find(render_mode_enums[idx].string);
			if (!ME) {
				continue;
			}
			// The stored number counts among the names with this prefix only. If the list were
			// "blend_mix", "cull_back", "blend_add", the value 1 for "blend" would choose
			// "blend_add". A number past the last match adds nothing to the text.
			const int which = ME->get();
			int count = 0;
			for (int i = 0; i < names.size(); i++) {
				if (String(names[i]).begins_with(render_mode_enums[idx].string)) {
					if (count == which) {
						if (render_mode != String()) {
							render_mode += ", ";
						}
						render_mode += names[i];
						break;
					}
					count++;
				}
			}
		}
		// Switches.
		for (int i = 0; i < names.size(); i++) {
			if (flags.has(names[i])) {
				if (render_mode != String()) {
					render_mode += ", ";
				}
				render_mode += names[i];
			}
		}
	}
	if (render_mode != String()) {
		global_code.append("render_mode " + render_mode + ";\n\n");
	}

	static const char *func_name[TYPE_MAX] = { "vertex", "fragment", "light" };

	// Each function gets its own lookup and its own pass. The global text and the texture list are
	// shared by all three, since uniforms stand outside the functions.
	for (int i = 0; i < TYPE_MAX; i++) {
		InputConnections input_connections;
		_input_connections(&graph[i], input_connections);

		code.append("\nvoid " + String(func_name[i]) + "() {\n");

		WritePass pass = _begin_write(Type(i));
		const Error err = _write_node(Type(i), global_code, code, default_tex_params, input_connections, NODE_ID_OUTPUT, pass, false);
		// One graph that cannot be written ends the whole update. set_code is not reached, so the
		// shader keeps the code it had.
		FAIL_IF(err != OK);
		code.append("}\n");
	}

	global_code.append("\n\n");
	// Declarations have to stand above the functions that use them, which is why the two texts
	// were gathered apart.
	const String final_code = global_code.as_string() + code.as_string();
	VisualShader *self = const_cast<VisualShader *>(this);
	self->set_code(final_code);
	for (int i = 0; i < default_tex_params.size(); i++) {
		self->set_default_texture_param(default_tex_params[i].name, default_tex_params[i].param);
	}
}

// Makes a canvas shader that shows one output port as a colour. Only the chosen node and its
// sources are written, whichever graph it is in, and always as a fragment function. A transform
// has no colour to show and is refused, and every failure gives an empty string.
String VisualShader::generate_preview_shader(Type p_type, int p_node, int p_port, Vector<DefaultTextureParam> &r_default_tex_params) const {
	Ref<VisualShaderNode> node = get_node(p_type, p_node);
	// Also covers a bad graph type: get_node checks the type and returns null for it, so the array
	// of graphs is not indexed with it below.
	FAIL_IF_V(!node.is_valid(), String());
	FAIL_IF_V(p_port < 0 || p_port >= node->get_output_port_count(), String());
	FAIL_IF_V(node->get_output_port_type(p_port) == VisualShaderNode::PORT_TYPE_TRANSFORM, String());

	StringBuilder global_code;
	StringBuilder code;

	global_code.append("shader_type canvas_item;\n");

	InputConnections input_connections;
	_input_connections(&graph[p_type], input_connections);

	code.append("\nvoid fragment() {\n");

	WritePass pass = _begin_write(p_type);
	const Error err = _write_node(p_type, global_code, code, r_default_tex_params, input_connections, p_node, pass, true);
	FAIL_IF_V(err != OK, String());

	// A scalar is spread over all three channels and shows as grey; a vector goes into them as it
	// is.
	if (node->get_output_port_type(p_port) == VisualShaderNode::PORT_TYPE_SCALAR) {
		code.append("\tCOLOR.rgb = vec3( n_out" + itos(p_node) + "p" + itos(p_port) + " );\n");
	} else {
		code.append("\tCOLOR.rgb = n_out" + itos(p_node) + "p" + itos(p_port) + ";\n");
	}
	code.append("}\n");

	global_code.append("\n\n");
	return global_code.as_string() + code.as_string();
}

void VisualShader::_bind_methods() {
	ClassDB::bind_method("set_mode", &VisualShader::set_mode);

	ClassDB::bind_method("add_node", &VisualShader::add_node);
	ClassDB::bind_method("set_node_position", &VisualShader::set_node_position);

	ClassDB::bind_method("get_node", &VisualShader::get_node);
	ClassDB::bind_method("get_node_position", &VisualShader::get_node_position);

	ClassDB::bind_method("get_node_list", &VisualShader::get_node_list);
	ClassDB::bind_method("get_valid_node_id", &VisualShader::get_valid_node_id);

	ClassDB::bind_method("remove_node", &VisualShader::remove_node);

	ClassDB::bind_method("is_node_connection", &VisualShader::is_node_connection);
	ClassDB::bind_method("can_connect_nodes", &VisualShader::can_connect_nodes);

	ClassDB::bind_method("connect_nodes", &VisualShader::connect_nodes);
	ClassDB::bind_method("disconnect_nodes", &VisualShader::disconnect_nodes);

	ClassDB::bind_method("get_node_connections", &VisualShader::_get_node_connections);

	ClassDB::bind_method("set_graph_offset", &VisualShader::set_graph_offset);
	ClassDB::bind_method("get_graph_offset", &VisualShader::get_graph_offset);

	// These private methods are bound because signals and call_deferred reach them by name.
	// Renaming one means changing the text in the connect, disconnect and deferred calls as well.
	ClassDB::bind_method("_queue_update", &VisualShader::_queue_update);
	ClassDB::bind_method("_update_shader", &VisualShader::_update_shader);

	ClassDB::bind_method("_input_type_changed", &VisualShader::_input_type_changed);
	ClassDB::bind_method("_uniform_name_changed", &VisualShader::_uniform_name_changed);

	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "graph_offset", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_graph_offset", "get_graph_offset");

	BIND_ENUM_CONSTANT(TYPE_VERTEX);
	BIND_ENUM_CONSTANT(TYPE_FRAGMENT);
	BIND_ENUM_CONSTANT(TYPE_LIGHT);
	BIND_ENUM_CONSTANT(TYPE_MAX);

	BIND_CONSTANT(NODE_ID_INVALID);
	BIND_CONSTANT(NODE_ID_OUTPUT);
}

// Gives each graph its output node, the end from which the writer starts. Each one is told its
// graph type and mode, which decide its ports, and is entered in held_nodes so that add_node
// refuses it elsewhere.
VisualShader::VisualShader() {
	for (int i = 0; i < TYPE_MAX; i++) {
		Ref<VisualShaderNodeOutput> output;
		output.instance();
		output->shader_type = Type(i);
		output->shader_mode = shader_mode;
		graph[i].nodes[NODE_ID_OUTPUT].node = output;
		held_nodes.insert(output.ptr());
		graph[i].nodes[NODE_ID_OUTPUT].position = Vector2(400, 150);
	}
	// Starts dirty without a deferred call, so _queue_update does nothing until _update_shader has
	// run once. Filling a new shader with nodes therefore builds no text on the way.
	dirty = true;
}

VisualShader::~VisualShader() {
	for (int i = 0; i < TYPE_MAX; i++) {
		graph[i].nodes.clear();
		graph[i].connections.clear();
	}
	held_nodes.clear();
	modes.clear();
	flags.clear();
}

// Input node.

const VisualShaderNodeInput::Port VisualShaderNodeInput::ports[] = {
	// Spatial, vertex.
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "vertex", "VERTEX" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "normal", "NORMAL" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "tangent", "TANGENT" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "binormal", "BINORMAL" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "uv", "vec3(UV,0.0)" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "uv2", "vec3(UV2,0.0)" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "color", "COLOR.rgb" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_SCALAR, "alpha", "COLOR.a" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_SCALAR, "point_size", "POINT_SIZE" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_TRANSFORM, "world", "WORLD_MATRIX" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_TRANSFORM, "modelview", "MODELVIEW_MATRIX" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_TRANSFORM, "camera", "CAMERA_MATRIX" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_TRANSFORM, "inv_camera", "INV_CAMERA_MATRIX" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_TRANSFORM, "projection", "PROJECTION_MATRIX" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_TRANSFORM, "inv_projection", "INV_PROJECTION_MATRIX" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_SCALAR, "time", "TIME" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "viewport_size", "vec3(VIEWPORT_SIZE, 0)" },

	// Spatial, fragment.
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "fragcoord", "FRAGCOORD.xyz" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "vertex", "VERTEX" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "normal", "NORMAL" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "tangent", "TANGENT" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "binormal", "BINORMAL" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "view", "VIEW" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "uv", "vec3(UV,0.0)" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "uv2", "vec3(UV2,0.0)" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "color", "COLOR.rgb" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "alpha", "COLOR.a" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "point_coord", "vec3(POINT_COORD,0.0)" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "screen_uv", "vec3(SCREEN_UV,0.0)" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "side", "float(FRONT_FACING ? 1.0 : 0.0)" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_TRANSFORM, "world", "WORLD_MATRIX" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_TRANSFORM, "inv_camera", "INV_CAMERA_MATRIX" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_TRANSFORM, "camera", "CAMERA_MATRIX" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_TRANSFORM, "projection", "PROJECTION_MATRIX" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_TRANSFORM, "inv_projection", "INV_PROJECTION_MATRIX" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "time", "TIME" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "viewport_size", "vec3(VIEWPORT_SIZE, 0.0)" },

	// Spatial, light.
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_VECTOR, "fragcoord", "FRAGCOORD.xyz" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_VECTOR, "normal", "NORMAL" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_VECTOR, "view", "VIEW" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_VECTOR, "light", "LIGHT" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_VECTOR, "light_color", "LIGHT_COLOR" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_VECTOR, "attenuation", "ATTENUATION" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_VECTOR, "albedo", "ALBEDO" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_VECTOR, "transmission", "TRANSMISSION" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_VECTOR, "diffuse", "DIFFUSE_LIGHT" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_VECTOR, "specular", "SPECULAR_LIGHT" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_SCALAR, "roughness", "ROUGHNESS" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_TRANSFORM, "world", "WORLD_MATRIX" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_TRANSFORM, "inv_camera", "INV_CAMERA_MATRIX" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_TRANSFORM, "camera", "CAMERA_MATRIX" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_TRANSFORM, "projection", "PROJECTION_MATRIX" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_TRANSFORM, "inv_projection", "INV_PROJECTION_MATRIX" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_SCALAR, "time", "TIME" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_VECTOR, "viewport_size", "vec3(VIEWPORT_SIZE, 0.0)" },

	// Canvas item, vertex.
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "vertex", "vec3(VERTEX,0.0)" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "uv", "vec3(UV,0.0)" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "color", "COLOR.rgb" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_SCALAR, "alpha", "COLOR.a" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_SCALAR, "point_size", "POINT_SIZE" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "texture_pixel_size", "vec3(TEXTURE_PIXEL_SIZE, 1.0)" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_TRANSFORM, "world", "WORLD_MATRIX" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_TRANSFORM, "projection", "PROJECTION_MATRIX" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_TRANSFORM, "extra", "EXTRA_MATRIX" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_SCALAR, "time", "TIME" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_SCALAR, "light_pass", "float(AT_LIGHT_PASS ? 1.0 : 0.0)" },

	// Canvas item, fragment.
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "fragcoord", "FRAGCOORD.xyz" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "uv", "vec3(UV,0.0)" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "color", "COLOR.rgb" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "alpha", "COLOR.a" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "screen_uv", "vec3(SCREEN_UV,0.0)" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "texture_pixel_size", "vec3(TEXTURE_PIXEL_SIZE, 1.0)" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "screen_pixel_size", "vec3(SCREEN_PIXEL_SIZE, 1.0)" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "point_coord", "vec3(POINT_COORD,0.0)" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "time", "TIME" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "light_pass", "float(AT_LIGHT_PASS ? 1.0 : 0.0)" },

	// Canvas item, light.
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_VECTOR, "fragcoord", "FRAGCOORD.xyz" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_VECTOR, "uv", "vec3(UV,0.0)" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_VECTOR, "normal", "NORMAL" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_VECTOR, "color", "COLOR.rgb" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_SCALAR, "alpha", "COLOR.a" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_VECTOR, "light_vec", "vec3(LIGHT_VEC,0.0)" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_SCALAR, "light_height", "LIGHT_HEIGHT" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_VECTOR, "light_color", "LIGHT_COLOR.rgb" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_SCALAR, "light_alpha", "LIGHT_COLOR.a" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_VECTOR, "light_uv", "vec3(LIGHT_UV,0.0)" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_VECTOR, "shadow_color", "SHADOW_COLOR.rgb" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_VECTOR, "screen_uv", "vec3(SCREEN_UV,0.0)" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_VECTOR, "texture_pixel_size", "vec3(TEXTURE_PIXEL_SIZE, 1.0)" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_VECTOR, "point_coord", "vec3(POINT_COORD,0.0)" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_SCALAR, "time", "TIME" },

	// Particles, vertex.
	{ Shader::MODE_PARTICLES, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "color", "COLOR.rgb" },
	{ Shader::MODE_PARTICLES, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_SCALAR, "alpha", "COLOR.a" },
	{ Shader::MODE_PARTICLES, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "velocity", "VELOCITY" },
	{ Shader::MODE_PARTICLES, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_SCALAR, "restart", "float(RESTART ? 1.0 : 0.0)" },
	{ Shader::MODE_PARTICLES, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_SCALAR, "active", "float(ACTIVE ? 1.0 : 0.0)" },
	{ Shader::MODE_PARTICLES, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "custom", "CUSTOM.rgb" },
	{ Shader::MODE_PARTICLES, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_SCALAR, "custom_alpha", "CUSTOM.a" },
	{ Shader::MODE_PARTICLES, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_TRANSFORM, "transform", "TRANSFORM" },
	{ Shader::MODE_PARTICLES, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_SCALAR, "delta", "DELTA" },
	{ Shader::MODE_PARTICLES, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_SCALAR, "lifetime", "LIFETIME" },
	{ Shader::MODE_PARTICLES, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_SCALAR, "index", "float(INDEX)" },
	{ Shader::MODE_PARTICLES, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_TRANSFORM, "emission_transform", "EMISSION_TRANSFORM" },
	{ Shader::MODE_PARTICLES, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_SCALAR, "time", "TIME" },

	{ Shader::Mode(3), VisualShader::TYPE_MAX, VisualShaderNode::PORT_TYPE_TRANSFORM, nullptr, nullptr },
};

// Replacements used when a node's preview is written, since that is a canvas shader whatever the
// graph's mode is. Many built-ins become constants, such as the spatial "normal", which is
// vec3(0.0,0.0,1.0) here. Inputs without a row get a zero value or an identity matrix in
// generate_code. The row with mode 3 ends the table, as it does in ports.
const VisualShaderNodeInput::Port VisualShaderNodeInput::preview_ports[] = {
	// Spatial, fragment.
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "normal", "vec3(0.0,0.0,1.0)" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "tangent", "vec3(0.0,1.0,0.0)" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "binormal", "vec3(1.0,0.0,0.0)" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "uv", "vec3(UV,0.0)" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "uv2", "vec3(UV,0.0)" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "color", "vec3(1.0)" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "alpha", "1.0" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "screen_uv", "vec3(SCREEN_UV,0.0)" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "side", "1.0" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "time", "TIME" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "viewport_size", "vec3(1.0,1.0, 0.0)" },

	// Spatial, light.
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_SCALAR, "time", "TIME" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_VECTOR, "viewport_size", "vec3(1.0, 1.0, 0.0)" },

	// Canvas item, vertex.
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "vertex", "vec3(VERTEX,0.0)" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "uv", "vec3(UV,0.0)" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "color", "vec3(1.0)" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_SCALAR, "alpha", "1.0" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_SCALAR, "time", "TIME" },

	// Canvas item, fragment.
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "uv", "vec3(UV,0.0)" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "color", "vec3(1.0)" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "alpha", "1.0" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "screen_uv", "vec3(SCREEN_UV,0.0)" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "time", "TIME" },

	// Canvas item, light.
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_VECTOR, "uv", "vec3(UV,0.0)" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_VECTOR, "normal", "vec3(0.0,0.0,1.0)" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_VECTOR, "color", "vec3(1.0)" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_SCALAR, "alpha", "1.0" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_VECTOR, "screen_uv", "vec3(SCREEN_UV,0.0)" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_SCALAR, "time", "TIME" },

	// Particles, vertex.
	{ Shader::MODE_PARTICLES, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "color", "vec3(1.0)" },
	{ Shader::MODE_PARTICLES, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_SCALAR, "alpha", "1.0" },
	{ Shader::MODE_PARTICLES, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "velocity", "vec3(0.0,0.0,1.0)" },
	{ Shader::MODE_PARTICLES, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_SCALAR, "time", "TIME" },

	{ Shader::Mode(3), VisualShader::TYPE_MAX, VisualShaderNode::PORT_TYPE_TRANSFORM, nullptr, nullptr },
};

// Assigns the built-in of the chosen input to the node's one output variable. The row is found by
// the mode and graph type stored in the node, not by the ones passed in, so those must be kept up
// to date by add_node and set_mode.
String VisualShaderNodeInput::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const Vector<String> &p_input_vars, const Vector<String> &p_output_vars, bool p_for_preview) const {
	const Port *table = p_for_preview ? preview_ports : ports;
	for (int idx = 0; table[idx].mode != Shader::Mode(3); idx++) {
		if (table[idx].mode == shader_mode && table[idx].shader_type == shader_type && table[idx].name == input_name) {
			return "\t" + p_output_vars[0] + " = " + table[idx].string + ";\n";
		}
	}

	if (p_for_preview) {
		switch (get_output_port_type(0)) {
			case PORT_TYPE_VECTOR:
				return "\t" + p_output_vars[0] + " = vec3(0.0);\n";
			case PORT_TYPE_TRANSFORM:
				return "\t" + p_output_vars[0] + " = mat4( vec4(1.0,0.0,0.0,0.0), vec4(0.0,1.0,0.0,0.0), vec4(0.0,0.0,1.0,0.0), vec4(0.0,0.0,0.0,1.0) );\n";
			default:
				break;
		}
	}
	// Also used outside previews for a name that no row has. Such a name counts as a scalar in
	// get_input_type_by_name, so a plain 0.0 is the matching value.
	return "\t" + p_output_vars[0] + " = 0.0;\n";
}

void VisualShaderNodeInput::set_input_name(const String &p_name) {
	// Has to be read before the name changes, as the type follows from the name.
	const PortType prev_type = get_input_type_by_name(input_name);
	input_name = p_name;
	emit_changed();
	// In a spatial vertex graph, going from "uv" to "color" stays a vector and keeps the
	// connections. Going from "color" to "alpha" turns the output into a scalar, and the signal
	// makes the graph cut what this node feeds.
	if (get_input_type_by_name(input_name) != prev_type) {
		emit_signal("input_type_changed");
	}
}

// Looks in ports and not in the preview table, so the type is the same in both kinds of text.
// Unknown names, and the empty name of a fresh node, fall back to scalar.
VisualShaderNode::PortType VisualShaderNodeInput::get_input_type_by_name(const String &p_name) const {
	for (int idx = 0; ports[idx].mode != Shader::Mode(3); idx++) {
		if (ports[idx].mode == shader_mode && ports[idx].shader_type == shader_type && ports[idx].name == p_name) {
			return ports[idx].type;
		}
	}
	return PORT_TYPE_SCALAR;
}

// Counts the rows of this mode and graph. An index from 0 up to this count, less one, is valid for
// the two lookups below, which go through the table in the same order.
int VisualShaderNodeInput::get_input_index_count() const {
	int count = 0;
	for (int idx = 0; ports[idx].mode != Shader::Mode(3); idx++) {
		if (ports[idx].mode == shader_mode && ports[idx].shader_type == shader_type) {
			count++;
		}
	}
	return count;
}

VisualShaderNode::PortType VisualShaderNodeInput::get_input_index_type(int p_index) const {
	int count = 0;
	for (int idx = 0; ports[idx].mode != Shader::Mode(3); idx++) {
		if (ports[idx].mode == shader_mode && ports[idx].shader_type == shader_type) {
			// The index counts matching rows, not table rows. For a spatial light graph, index 3
			// passes "fragcoord", "normal" and "view" and stops at "light". An index out of range
			// gives scalar.
			if (count == p_index) {
				return ports[idx].type;
			}
			count++;
		}
	}
	return PORT_TYPE_SCALAR;
}

String VisualShaderNodeInput::get_input_index_name(int p_index) const {
	int count = 0;
	for (int idx = 0; ports[idx].mode != Shader::Mode(3); idx++) {
		if (ports[idx].mode == shader_mode && ports[idx].shader_type == shader_type) {
			if (count == p_index) {
				return ports[idx].name;
			}
			count++;
		}
	}
	// An index out of range has no row and gives an empty name.
	return String();
}

// Fills in the choices of "input_name" when the property is listed. They depend on the mode and
// the graph, so the binding leaves the hint empty.
void VisualShaderNodeInput::_validate_property(PropertyInfo &r_property) const {
	if (r_property.name == "input_name") {
		String port_list;
		for (int idx = 0; ports[idx].mode != Shader::Mode(3); idx++) {
			if (ports[idx].mode == shader_mode && ports[idx].shader_type == shader_type) {
				if (port_list != String()) {
					port_list += ",";
				}
				port_list += ports[idx].name;
			}
		}
		r_property.hint_string = port_list;
	}
}

Vector<StringName> VisualShaderNodeInput::get_editable_properties() const {
	Vector<StringName> props;
	props.push_back("input_name");
	return props;
}

void VisualShaderNodeInput::_bind_methods() {
	ClassDB::bind_method("set_input_name", &VisualShaderNodeInput::set_input_name);
	ClassDB::bind_method("get_input_name", &VisualShaderNodeInput::get_input_name);

	ADD_PROPERTY(PropertyInfo(Variant::STRING, "input_name", PROPERTY_HINT_ENUM, ""), "set_input_name", "get_input_name");
	ADD_SIGNAL(MethodInfo("input_type_changed"));
}

// Output node.

const VisualShaderNodeOutput::Port VisualShaderNodeOutput::ports[] = {
	// Spatial, vertex.
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "vertex", "VERTEX" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "normal", "NORMAL" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "tangent", "TANGENT" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "binormal", "BINORMAL" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "uv", "UV:xy" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "uv2", "UV2:xy" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "color", "COLOR.rgb" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_SCALAR, "alpha", "COLOR.a" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_SCALAR, "roughness", "ROUGHNESS" },

	// Spatial, fragment.
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "albedo", "ALBEDO" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "alpha", "ALPHA" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "metallic", "METALLIC" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "roughness", "ROUGHNESS" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "specular", "SPECULAR" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "emission", "EMISSION" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "ao", "AO" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "normal", "NORMAL" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "normalmap", "NORMALMAP" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "normalmap_depth", "NORMALMAP_DEPTH" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "rim", "RIM" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "rim_tint", "RIM_TINT" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "clearcoat", "CLEARCOAT" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "clearcoat_gloss", "CLEARCOAT_GLOSS" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "anisotropy", "ANISOTROPY" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "anisotropy_flow", "ANISOTROPY_FLOW:xy" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "subsurf_scatter", "SSS_STRENGTH" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "transmission", "TRANSMISSION" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "alpha_scissor", "ALPHA_SCISSOR" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "ao_light_affect", "AO_LIGHT_AFFECT" },

	// Spatial, light.
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_VECTOR, "diffuse", "DIFFUSE_LIGHT" },
	{ Shader::MODE_SPATIAL, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_VECTOR, "specular", "SPECULAR_LIGHT" },

	// Canvas item, vertex.
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "vertex", "VERTEX:xy" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "uv", "UV:xy" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "color", "COLOR.rgb" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_SCALAR, "alpha", "COLOR.a" },

	// Canvas item, fragment.
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "color", "COLOR.rgb" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "alpha", "COLOR.a" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "normal", "NORMAL" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_VECTOR, "normalmap", "NORMALMAP" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_FRAGMENT, VisualShaderNode::PORT_TYPE_SCALAR, "normalmap_depth", "NORMALMAP_DEPTH" },

	// Canvas item, light.
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_VECTOR, "light", "LIGHT.rgb" },
	{ Shader::MODE_CANVAS_ITEM, VisualShader::TYPE_LIGHT, VisualShaderNode::PORT_TYPE_SCALAR, "light_alpha", "LIGHT.a" },

	// Particles, vertex.
	{ Shader::MODE_PARTICLES, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "color", "COLOR.rgb" },
	{ Shader::MODE_PARTICLES, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_SCALAR, "alpha", "COLOR.a" },
	{ Shader::MODE_PARTICLES, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "velocity", "VELOCITY" },
	{ Shader::MODE_PARTICLES, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_VECTOR, "custom", "CUSTOM.rgb" },
	{ Shader::MODE_PARTICLES, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_SCALAR, "custom_alpha", "CUSTOM.a" },
	{ Shader::MODE_PARTICLES, VisualShader::TYPE_VERTEX, VisualShaderNode::PORT_TYPE_TRANSFORM, "transform", "TRANSFORM" },

	{ Shader::Mode(3), VisualShader::TYPE_MAX, VisualShaderNode::PORT_TYPE_TRANSFORM, nullptr, nullptr },
};

// The row of the n-th input port of this mode and graph, or null.
static const VisualShaderNodeOutput::Port *_output_row(Shader::Mode p_mode, VisualShader::Type p_type, int p_port) {
	// Ports are numbered by counting the rows that match, so the order of rows in the table is the
	// order of the ports. In a canvas light graph port 0 is "light" and port 1 is "light_alpha".
	// Stored connections use these numbers, so moving a row would redirect them in saved graphs.
	int count = 0;
	for (int idx = 0; VisualShaderNodeOutput::ports[idx].mode != Shader::Mode(3); idx++) {
		const VisualShaderNodeOutput::Port &row = VisualShaderNodeOutput::ports[idx];
		if (row.mode == p_mode && row.shader_type == p_type) {
			if (count == p_port) {
				return &row;
			}
			count++;
		}
	}
	return nullptr;
}

// Zero for a pair of mode and graph without rows, such as the fragment graph of a particles
// shader. The writer then gives that function no assignments from this node.
int VisualShaderNodeOutput::get_input_port_count() const {
	int count = 0;
	for (int idx = 0; ports[idx].mode != Shader::Mode(3); idx++) {
		if (ports[idx].mode == shader_mode && ports[idx].shader_type == shader_type) {
			count++;
		}
	}
	return count;
}

VisualShaderNode::PortType VisualShaderNodeOutput::get_input_port_type(int p_port) const {
	const Port *row = _output_row(shader_mode, shader_type, p_port);
	return row ? row->type : PORT_TYPE_SCALAR;
}

String VisualShaderNodeOutput::get_input_port_name(int p_port) const {
	const Port *row = _output_row(shader_mode, shader_type, p_port);
	// The table's name is made readable, so "alpha_scissor" is shown as "Alpha Scissor". A port
	// that does not exist has an empty name.
	return row ? String(row->name).capitalize() : String();
}

bool VisualShaderNodeOutput::is_port_separator(int p_index) const {
	if (shader_mode == Shader::MODE_SPATIAL && shader_type == VisualShader::TYPE_FRAGMENT) {
		const String name = get_input_port_name(p_index);
		// Compares with the capitalized names that get_input_port_name returns, not with the
		// table's own spelling. A change to either has to be made in both places.
		return name == "Normal" || name == "Rim" || name == "Alpha Scissor";
	}
	return false;
}

String VisualShaderNodeOutput::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const Vector<String> &p_input_vars, const Vector<String> &p_output_vars, bool p_for_preview) const {
	int count = 0;
	String code;
	for (int idx = 0; ports[idx].mode != Shader::Mode(3); idx++) {
		if (ports[idx].mode == shader_mode && ports[idx].shader_type == shader_type) {
			// An input with no connection and no default has an empty name and is left out, so the
			// built-in keeps the value it has without an assignment. The counter below still moves
			// on, or the later ports would take each other's values.
			if (count < p_input_vars.size() && p_input_vars[count] != String()) {
				const String target = ports[idx].string;
				const int colon = target.find(":");
				// A target with a colon takes only some parts of the vector: "UV:xy" fed by
				// n_out3p0 becomes "UV = n_out3p0.xy;", since the port is a vec3 and UV has two
				// parts.
				if (colon != -1) {
					code += "\t" + target.substr(0, colon) + " = " + p_input_vars[count] + "." + target.substr(colon + 1, target.length()) + ";\n";
				} else {
					code += "\t" + target + " = " + p_input_vars[count] + ";\n";
				}
			}
			count++;
		}
	}
	return code;
}

// Uniform base.

void VisualShaderNodeUniform::set_uniform_name(const String &p_name) {
	const CallOutScope call_out(this);
	// The name is set before the signals so that the graph's handler reads the new one. The
	// handler may find it invalid or taken and call this method again, so the uniform can end up
	// with another name than p_name. "changed" comes last, when the name is settled.
	uniform_name = p_name;
	emit_signal("name_changed");
	emit_changed();
}

void VisualShaderNodeUniform::_bind_methods() {
	ClassDB::bind_method("set_uniform_name", &VisualShaderNodeUniform::set_uniform_name);
	ClassDB::bind_method("get_uniform_name", &VisualShaderNodeUniform::get_uniform_name);

	ADD_PROPERTY(PropertyInfo(Variant::STRING, "uniform_name"), "set_uniform_name", "get_uniform_name");
	// Declared so that the graph can follow renames and keep names unique.
	ADD_SIGNAL(MethodInfo("name_changed"));
}
