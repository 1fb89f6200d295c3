/*
 * Holds a visual script as editable data: functions made of numbered nodes and their connections,
 * member variables and custom signals. Editing calls check their input, and many also refuse while
 * instances exist, because instances run on pointers into these tables. Nodes report port changes
 * back through a signal bound to their id, and connections that no longer fit are dropped. The
 * script interface describes functions, signals and variables to the engine from the same tables.
 * _get_data flattens everything into a dictionary for storage, and _set_data rebuilds it through
 * the ordinary editing calls.
 */
#include "modules/visual_script/visual_script.h"

#include "core/class_db.h"
#include "core/os/mutex.h"
#include "modules/visual_script/visual_script_instance.h"
#include "modules/visual_script/visual_script_language.h"
#include "modules/visual_script/visual_script_nodes.h"

// Functions.

void VisualScript::add_function(const StringName &p_name) {
	FAIL_IF(instances.size());
	// This also rules out an empty name, which _node_ports_changed uses to mean that no function
	// was found.
	FAIL_IF(!String(p_name).is_valid_identifier());
	FAIL_IF(functions.has(p_name));
	Function &func = functions[p_name];
	// -1 means no entry node yet. add_node stores the id when a VisualScriptFunction node arrives,
	// and remove_node puts -1 back.
	func.function_id = -1;
	// The starting view for a new function. One rebuilt by _set_data without a stored scroll ends
	// up at (0, 0) instead.
	func.scroll = Vector2(-50, -100);
}

bool VisualScript::has_function(const StringName &p_name) const {
	return functions.has(p_name);
}

// Undoes what add_node did to the node: the ports_changed connection and the back pointer in
// using_scripts. Needed before a node leaves the tables, since other references may keep it alive
// and it would go on signalling, and pointing to, this script.
void VisualScript::_detach_node(int p_id, const Ref<VisualScriptNode> &p_node) {
	if (p_node.is_null()) {
		return;
	}
	VisualScriptNode *node = const_cast<VisualScriptNode *>(p_node.ptr());
	// Tested first, because disconnecting a signal that is not connected is an error.
	if (node->is_connected("ports_changed", this, "_node_ports_changed")) {
		node->disconnect("ports_changed", this, "_node_ports_changed");
	}
	node->using_scripts.erase(this);
}

void VisualScript::remove_function(const StringName &p_name) {
	FAIL_IF(instances.size());
	FAIL_IF(!functions.has(p_name));
	for (Map<int, Function::NodeData>::Element *E = functions[p_name].nodes.front(); E; E = E->next()) {
		_detach_node(E->key(), E->get().node);
	}
	// The connections need no clean-up of their own: they are stored in the function's entry and
	// go with it.
	functions.erase(p_name);
}

// Moves the whole entry to the new key by copying it and erasing the old one. The nodes stay
// attached: their signal is bound to the node id, not to the function name, so nothing has to be
// reconnected.
void VisualScript::rename_function(const StringName &p_name, const StringName &p_new_name) {
	FAIL_IF(instances.size());
	FAIL_IF(!functions.has(p_name));
	// Has to stand before the clash tests, which would find the function's own name and refuse it
	// as taken.
	if (p_new_name == p_name) {
		return;
	}
	FAIL_IF(!String(p_new_name).is_valid_identifier());
	// The new name must be free among functions, variables and custom signals alike.
	FAIL_IF(functions.has(p_new_name));
	FAIL_IF(variables.has(p_new_name));
	FAIL_IF(custom_signals.has(p_new_name));
	functions[p_new_name] = functions[p_name];
	functions.erase(p_name);
}

void VisualScript::set_function_scroll(const StringName &p_name, const Vector2 &p_scroll) {
	FAIL_IF(!functions.has(p_name));
	functions[p_name].scroll = p_scroll;
}

Vector2 VisualScript::get_function_scroll(const StringName &p_name) const {
	FAIL_IF_V(!functions.has(p_name), Vector2());
	return functions[p_name].scroll;
}

// Appends to the caller's list without clearing it, then sorts the whole list by name, including
// entries that were already there.
void VisualScript::get_function_list(List<StringName> *r_functions) const {
	for (const Map<StringName, Function>::Element *E = functions.front(); E; E = E->next()) {
		r_functions->push_back(E->key());
	}
	r_functions->sort_custom<StringName::AlphCompare>();
}

// Gives -1 both for an unknown function and for one that has no entry node yet; has_function tells
// the two apart.
int VisualScript::get_function_node_id(const StringName &p_name) const {
	FAIL_IF_V(!functions.has(p_name), -1);
	return functions[p_name].function_id;
}

// Nodes.

void VisualScript::add_node(const StringName &p_func, int p_id, const Ref<VisualScriptNode> &p_node, const Point2 &p_pos) {
	FAIL_IF(instances.size());
	FAIL_IF(!functions.has(p_func));
	FAIL_IF(p_node.is_null());
	// Ids past the packed key's field would alias other nodes' connections.
	FAIL_IF(p_id < 0 || p_id > MAX_NODE_ID);
	// Ids are unique over the whole script, not just within a function: _node_ports_changed
	// receives nothing but an id and searches for the function that holds it. With node 3 in one
	// function, adding a node 3 to another is refused.
	for (Map<StringName, Function>::Element *E = functions.front(); E; E = E->next()) {
		FAIL_IF(E->get().nodes.has(p_id));
	}
	Function &func = functions[p_func];
	if (Object::cast_to<VisualScriptFunction>(const_cast<VisualScriptNode *>(p_node.ptr()))) {
		// A function has at most one entry node. The test runs before anything is connected or
		// stored, so a refused second one leaves no trace.
		FAIL_IF(func.function_id >= 0);
		func.function_id = p_id;
	}
	VisualScriptNode *node = const_cast<VisualScriptNode *>(p_node.ptr());
	// The id travels with the signal as a bound argument; this is how _node_ports_changed learns
	// which node changed.
	Vector<Variant> binds;
	binds.push_back(p_id);
	node->connect("ports_changed", this, "_node_ports_changed", binds);
	node->using_scripts.insert(this);
	Function::NodeData nd;
	nd.node = p_node;
	nd.pos = p_pos;
	func.nodes[p_id] = nd;
}

// Takes out the connections at both ends of the node as well as the node itself. Left behind, they
// would attach themselves to whatever node is later added under the same id.
void VisualScript::remove_node(const StringName &p_func, int p_id) {
	FAIL_IF(instances.size());
	FAIL_IF(!functions.has(p_func));
	Function &func = functions[p_func];
	FAIL_IF(!func.nodes.has(p_id));

	// Matching keys are collected first and erased afterwards, because erasing the element the
	// loop stands on would make its next() invalid.
	List<SequenceConnection> sequence_drop;
	for (Set<SequenceConnection>::Element *E = func.sequence_connections.front(); E; E = E->next()) {
		if (int(E->get().from_node) == p_id || int(E->get().to_node) == p_id) {
			sequence_drop.push_back(E->get());
		}
	}
	for (List<SequenceConnection>::Element *E = sequence_drop.front(); E; E = E->next()) {
		func.sequence_connections.erase(E->get());
	}
	List<DataConnection> data_drop;
	for (Set<DataConnection>::Element *E = func.data_connections.front(); E; E = E->next()) {
		if (int(E->get().from_node) == p_id || int(E->get().to_node) == p_id) {
			data_drop.push_back(E->get());
		}
	}
	for (List<DataConnection>::Element *E = data_drop.front(); E; E = E->next()) {
		func.data_connections.erase(E->get());
	}
	// This reference keeps the node alive while it is detached and its table entry is erased.
	Ref<VisualScriptNode> node = func.nodes[p_id].node;
	if (Object::cast_to<VisualScriptFunction>(node.ptr())) {
		// Frees the slot, so that add_node accepts another entry node for this function.
		func.function_id = -1;
	}
	_detach_node(p_id, node);
	func.nodes.erase(p_id);
}

bool VisualScript::has_node(const StringName &p_func, int p_id) const {
	FAIL_IF_V(!functions.has(p_func), false);
	return functions[p_func].nodes.has(p_id);
}

// An unknown function or id gives a null Ref, so callers have to test the result.
Ref<VisualScriptNode> VisualScript::get_node(const StringName &p_func, int p_id) const {
	FAIL_IF_V(!functions.has(p_func), Ref<VisualScriptNode>());
	const Function &func = functions[p_func];
	FAIL_IF_V(!func.nodes.has(p_id), Ref<VisualScriptNode>());
	return func.nodes[p_id].node;
}

void VisualScript::set_node_position(const StringName &p_func, int p_id, const Point2 &p_pos) {
	FAIL_IF(instances.size());
	FAIL_IF(!functions.has(p_func));
	Function &func = functions[p_func];
	FAIL_IF(!func.nodes.has(p_id));
	func.nodes[p_id].pos = p_pos;
}

// Unknown functions and ids give (0, 0), which is also a legal position; has_node tells the
// difference.
Point2 VisualScript::get_node_position(const StringName &p_func, int p_id) const {
	FAIL_IF_V(!functions.has(p_func), Point2());
	const Function &func = functions[p_func];
	FAIL_IF_V(!func.nodes.has(p_id), Point2());
	return func.nodes[p_id].pos;
}

// Appends the ids in ascending order, since the node map is sorted by its integer key.
void VisualScript::get_node_list(const StringName &p_func, List<int> *r_nodes) const {
	FAIL_IF(!functions.has(p_func));
	const Function &func = functions[p_func];
	for (const Map<int, Function::NodeData>::Element *E = func.nodes.front(); E; E = E->next()) {
		r_nodes->push_back(E->key());
	}
}

// Returns one more than the highest id used in any function. Each node map is sorted by id, so
// back() holds its highest: functions with nodes {0, 3} and {5} give 4 and 6, and the result is 6.
// Gaps such as 1 and 2 are not reused, and a script without nodes gives 0.
int VisualScript::get_available_id() const {
	int max_id = 0;
	for (const Map<StringName, Function>::Element *E = functions.front(); E; E = E->next()) {
		// An empty map has no back() element to read.
		if (E->get().nodes.empty()) {
			continue;
		}
		int last = E->get().nodes.back()->key() + 1;
		max_id = MAX(max_id, last);
	}
	return max_id;
}

// Sequence connections.

static VisualScript::SequenceConnection _make_sequence_connection(int p_from_node, int p_from_output, int p_to_node) {
	VisualScript::SequenceConnection sc;
	// No range check is made here: callers run _sequence_fields_fit first, and the data version
	// relies on _data_fields_fit in the same way.
	sc.from_node = uint32_t(p_from_node);
	sc.from_output = uint32_t(p_from_output);
	sc.to_node = uint32_t(p_to_node);
	return sc;
}

static VisualScript::DataConnection _make_data_connection(int p_from_node, int p_from_port, int p_to_node, int p_to_port) {
	VisualScript::DataConnection dc;
	dc.from_node = uint32_t(p_from_node);
	dc.from_port = uint32_t(p_from_port);
	dc.to_node = uint32_t(p_to_node);
	dc.to_port = uint32_t(p_to_port);
	return dc;
}

// The fields of the packed keys: anything wider would alias another
// connection, so it is refused instead of truncated.
static bool _sequence_fields_fit(int p_from_node, int p_from_output, int p_to_node) {
	// The lower bounds matter as much as the upper ones: cast to uint32_t, -1 would turn into
	// 4294967295.
	return p_from_node >= 0 && p_from_node <= VisualScript::MAX_NODE_ID && p_from_output >= 0 && p_from_output <= VisualScript::MAX_SEQUENCE_OUTPUT && p_to_node >= 0 && p_to_node <= VisualScript::MAX_NODE_ID;
}

// The ports at both ends share the limit MAX_VALUE_PORT, and the nodes share MAX_NODE_ID.
static bool _data_fields_fit(int p_from_node, int p_from_port, int p_to_node, int p_to_port) {
	return p_from_node >= 0 && p_from_node <= VisualScript::MAX_NODE_ID && p_from_port >= 0 && p_from_port <= VisualScript::MAX_VALUE_PORT && p_to_node >= 0 && p_to_node <= VisualScript::MAX_NODE_ID && p_to_port >= 0 && p_to_port <= VisualScript::MAX_VALUE_PORT;
}

void VisualScript::sequence_connect(const StringName &p_func, int p_from_node, int p_from_output, int p_to_node) {
	FAIL_IF(instances.size());
	FAIL_IF(!functions.has(p_func));
	FAIL_IF(!_sequence_fields_fit(p_from_node, p_from_output, p_to_node));
	Function &func = functions[p_func];
	SequenceConnection sc = _make_sequence_connection(p_from_node, p_from_output, p_to_node);
	// Only a repeat of all three fields is refused. Output 0 of node 2 leading to node 5 and the
	// same output leading to node 7 are separate entries.
	FAIL_IF(func.sequence_connections.has(sc));
	func.sequence_connections.insert(sc);
}

void VisualScript::sequence_disconnect(const StringName &p_func, int p_from_node, int p_from_output, int p_to_node) {
	FAIL_IF(!functions.has(p_func));
	// Comes before the lookup, because a truncated field could match, and so erase, a different
	// connection.
	FAIL_IF(!_sequence_fields_fit(p_from_node, p_from_output, p_to_node));
	Function &func = functions[p_func];
	SequenceConnection sc = _make_sequence_connection(p_from_node, p_from_output, p_to_node);
	FAIL_IF(!func.sequence_connections.has(sc));
	func.sequence_connections.erase(sc);
}

bool VisualScript::has_sequence_connection(const StringName &p_func, int p_from_node, int p_from_output, int p_to_node) const {
	FAIL_IF_V(!functions.has(p_func), false);
	// Values too wide for the key cannot have been stored, so this is an ordinary "no" and not an
	// error.
	if (!_sequence_fields_fit(p_from_node, p_from_output, p_to_node)) {
		return false;
	}
	return functions[p_func].sequence_connections.has(_make_sequence_connection(p_from_node, p_from_output, p_to_node));
}

void VisualScript::get_sequence_connection_list(const StringName &p_func, List<SequenceConnection> *r_connection) const {
	FAIL_IF(!functions.has(p_func));
	const Function &func = functions[p_func];
	for (const Set<SequenceConnection>::Element *E = func.sequence_connections.front(); E; E = E->next()) {
		r_connection->push_back(E->get());
	}
}

// The Set folds repeats: if output 0 leads to nodes 3 and 4, 0 appears once. For an unknown
// function the list call adds nothing and the result is empty.
Set<int> VisualScript::get_output_sequence_ports_connected(const String &p_func, int p_from_node) const {
	List<SequenceConnection> connections;
	get_sequence_connection_list(p_func, &connections);
	Set<int> ports;
	for (List<SequenceConnection>::Element *E = connections.front(); E; E = E->next()) {
		if (int(E->get().from_node) == p_from_node) {
			ports.insert(E->get().from_output);
		}
	}
	return ports;
}

// Data connections.

void VisualScript::data_connect(const StringName &p_func, int p_from_node, int p_from_port, int p_to_node, int p_to_port) {
	FAIL_IF(instances.size());
	FAIL_IF(!functions.has(p_func));
	FAIL_IF(!_data_fields_fit(p_from_node, p_from_port, p_to_node, p_to_port));
	Function &func = functions[p_func];
	DataConnection dc = _make_data_connection(p_from_node, p_from_port, p_to_node, p_to_port);
	// A connection counts as a duplicate only if all four fields are equal.
	FAIL_IF(func.data_connections.has(dc));
	func.data_connections.insert(dc);
}

void VisualScript::data_disconnect(const StringName &p_func, int p_from_node, int p_from_port, int p_to_node, int p_to_port) {
	FAIL_IF(!functions.has(p_func));
	// As in sequence_disconnect, a field that does not fit must not reach the key, or another
	// connection could be erased.
	FAIL_IF(!_data_fields_fit(p_from_node, p_from_port, p_to_node, p_to_port));
	Function &func = functions[p_func];
	DataConnection dc = _make_data_connection(p_from_node, p_from_port, p_to_node, p_to_port);
	FAIL_IF(!func.data_connections.has(dc));
	func.data_connections.erase(dc);
}

bool VisualScript::has_data_connection(const StringName &p_func, int p_from_node, int p_from_port, int p_to_node, int p_to_port) const {
	FAIL_IF_V(!functions.has(p_func), false);
	// Out-of-range values give a quiet false here too.
	if (!_data_fields_fit(p_from_node, p_from_port, p_to_node, p_to_port)) {
		return false;
	}
	return functions[p_func].data_connections.has(_make_data_connection(p_from_node, p_from_port, p_to_node, p_to_port));
}

void VisualScript::get_data_connection_list(const StringName &p_func, List<DataConnection> *r_connection) const {
	FAIL_IF(!functions.has(p_func));
	const Function &func = functions[p_func];
	for (const Set<DataConnection>::Element *E = func.data_connections.front(); E; E = E->next()) {
		r_connection->push_back(E->get());
	}
}

// The set is not indexed by target, so this walks the function's data connections until one ends
// at the port; the cost grows with their number.
bool VisualScript::is_input_value_port_connected(const StringName &p_func, int p_node, int p_port) const {
	FAIL_IF_V(!functions.has(p_func), false);
	const Function &func = functions[p_func];
	for (const Set<DataConnection>::Element *E = func.data_connections.front(); E; E = E->next()) {
		if (int(E->get().to_node) == p_node && int(E->get().to_port) == p_port) {
			return true;
		}
	}
	return false;
}

// Finds the node and port that feed an input. If several connections end at the port, the first in
// set order is reported. r_node and r_port are written only when the result is true, so callers
// must not read them after false.
bool VisualScript::get_input_value_port_connection_source(const StringName &p_func, int p_node, int p_port, int *r_node, int *r_port) const {
	FAIL_IF_V(!functions.has(p_func), false);
	const Function &func = functions[p_func];
	for (const Set<DataConnection>::Element *E = func.data_connections.front(); E; E = E->next()) {
		if (int(E->get().to_node) == p_node && int(E->get().to_port) == p_port) {
			*r_node = E->get().from_node;
			*r_port = E->get().from_port;
			return true;
		}
	}
	return false;
}

// Runs when a node emits ports_changed, with the id that add_node bound. Drops the connections
// whose port the node no longer has and keeps the rest, so the tables follow the node's new shape.
void VisualScript::_node_ports_changed(int p_id) {
	StringName function;
	// As ids are unique across functions, the first hit is the only one and the search can stop.
	for (Map<StringName, Function>::Element *E = functions.front(); E; E = E->next()) {
		if (E->get().nodes.has(p_id)) {
			function = E->key();
			break;
		}
	}
	FAIL_IF(function == StringName());
	Function &func = functions[function];
	Ref<VisualScriptNode> vsn = func.nodes[p_id].node;

	// Collected first and erased after the loop, as in remove_node.
	List<SequenceConnection> sequence_drop;
	for (Set<SequenceConnection>::Element *E = func.sequence_connections.front(); E; E = E->next()) {
		const SequenceConnection &sc = E->get();
		// Ports count from 0, so an index equal to the count is already gone: when a node shrinks
		// from 3 sequence outputs to 2, the connection from output 2 is dropped (2 >= 2) while
		// those from 0 and 1 stay. The receiving side has no port number, only the question
		// whether the node has a sequence input at all.
		if ((int(sc.from_node) == p_id && int(sc.from_output) >= vsn->get_output_sequence_port_count()) || (int(sc.to_node) == p_id && !vsn->has_input_sequence_port())) {
			sequence_drop.push_back(sc);
		}
	}
	for (List<SequenceConnection>::Element *E = sequence_drop.front(); E; E = E->next()) {
		func.sequence_connections.erase(E->get());
	}
	List<DataConnection> data_drop;
	for (Set<DataConnection>::Element *E = func.data_connections.front(); E; E = E->next()) {
		const DataConnection &dc = E->get();
		// The same test for value ports, at either end. With 2 input ports left, a connection into
		// port 2 goes and one into port 1 stays. Connections that do not touch p_id fail both id
		// comparisons and are kept.
		if ((int(dc.from_node) == p_id && int(dc.from_port) >= vsn->get_output_value_port_count()) || (int(dc.to_node) == p_id && int(dc.to_port) >= vsn->get_input_value_port_count())) {
			data_drop.push_back(dc);
		}
	}
	for (List<DataConnection>::Element *E = data_drop.front(); E; E = E->next()) {
		func.data_connections.erase(E->get());
	}
}

// Member variables.

void VisualScript::add_variable(const StringName &p_name, const Variant &p_default_value, bool p_export) {
	FAIL_IF(instances.size());
	FAIL_IF(!String(p_name).is_valid_identifier());
	FAIL_IF(variables.has(p_name));
	Variable v;
	v.default_value = p_default_value;
	// The type follows the default value, so a variable added with an empty Variant starts as NIL
	// until set_variable_info gives it another type.
	v.info.type = p_default_value.get_type();
	v.info.name = p_name;
	v.info.hint = PROPERTY_HINT_NONE;
	v.info.usage = PROPERTY_USAGE_DEFAULT;
	v._export = p_export;
	variables[p_name] = v;
}

bool VisualScript::has_variable(const StringName &p_name) const {
	return variables.has(p_name);
}

void VisualScript::remove_variable(const StringName &p_name) {
	FAIL_IF(!variables.has(p_name));
	variables.erase(p_name);
}

// Changes the value only; the type recorded in the variable's info stays as it was.
void VisualScript::set_variable_default_value(const StringName &p_name, const Variant &p_value) {
	FAIL_IF(!variables.has(p_name));
	variables[p_name].default_value = p_value;
}

Variant VisualScript::get_variable_default_value(const StringName &p_name) const {
	FAIL_IF_V(!variables.has(p_name), Variant());
	return variables[p_name].default_value;
}

// Replaces the whole description, but leaves the default value and the export flag alone.
void VisualScript::set_variable_info(const StringName &p_name, const PropertyInfo &p_info) {
	FAIL_IF(instances.size());
	FAIL_IF(!variables.has(p_name));
	Variable &v = variables[p_name];
	v.info = p_info;
	// The map key is the variable's real name. Writing it over whatever p_info carried keeps the
	// two from drifting apart.
	v.info.name = p_name;
}

PropertyInfo VisualScript::get_variable_info(const StringName &p_name) const {
	FAIL_IF_V(!variables.has(p_name), PropertyInfo());
	return variables[p_name].info;
}

void VisualScript::set_variable_export(const StringName &p_name, bool p_export) {
	FAIL_IF(!variables.has(p_name));
	variables[p_name]._export = p_export;
}

bool VisualScript::get_variable_export(const StringName &p_name) const {
	FAIL_IF_V(!variables.has(p_name), false);
	return variables[p_name]._export;
}

// Appends and then sorts by name, like get_function_list. get_script_property_list takes its order
// from here.
void VisualScript::get_variable_list(List<StringName> *r_variables) const {
	for (const Map<StringName, Variable>::Element *E = variables.front(); E; E = E->next()) {
		r_variables->push_back(E->key());
	}
	r_variables->sort_custom<StringName::AlphCompare>();
}

void VisualScript::rename_variable(const StringName &p_name, const StringName &p_new_name) {
	FAIL_IF(instances.size());
	FAIL_IF(!variables.has(p_name));
	// Leaves early for the same reason as in rename_function: the variable's own name would count
	// as a clash.
	if (p_new_name == p_name) {
		return;
	}
	FAIL_IF(!String(p_new_name).is_valid_identifier());
	FAIL_IF(functions.has(p_new_name));
	FAIL_IF(variables.has(p_new_name));
	FAIL_IF(custom_signals.has(p_new_name));
	variables[p_new_name] = variables[p_name];
	// The copied info still carries the old name and has to be brought in line with the new key.
	variables[p_new_name].info.name = p_new_name;
	variables.erase(p_name);
}

// The Dictionary form of set_variable_info, used by _set_data and bound for scripts. Missing keys
// fall back to PropertyInfo's defaults, not to the variable's present values: passing only "hint"
// also resets the type, hint string and usage.
void VisualScript::_set_variable_info(const StringName &p_name, const Dictionary &p_info) {
	PropertyInfo pinfo;
	if (p_info.has("type")) {
		int type = p_info["type"];
		// A stored type code outside the table reads as any value.
		pinfo.type = (type >= 0 && type < Variant::VARIANT_MAX) ? Variant::Type(type) : Variant::NIL;
	}
	if (p_info.has("name")) {
		pinfo.name = p_info["name"];
	}
	if (p_info.has("hint")) {
		pinfo.hint = PropertyHint(int(p_info["hint"]));
	}
	if (p_info.has("hint_string")) {
		pinfo.hint_string = p_info["hint_string"];
	}
	if (p_info.has("usage")) {
		pinfo.usage = p_info["usage"];
	}
	// set_variable_info puts p_name over the name read above, so a different "name" entry cannot
	// rename the variable.
	set_variable_info(p_name, pinfo);
}

// Writes the same five keys that _set_variable_info reads, so the result can be edited and passed
// back.
Dictionary VisualScript::_get_variable_info(const StringName &p_name) const {
	PropertyInfo pinfo = get_variable_info(p_name);
	Dictionary d;
	d["type"] = pinfo.type;
	d["name"] = pinfo.name;
	d["hint"] = pinfo.hint;
	d["hint_string"] = pinfo.hint_string;
	d["usage"] = pinfo.usage;
	return d;
}

// Custom signals.

void VisualScript::add_custom_signal(const StringName &p_name) {
	FAIL_IF(instances.size());
	FAIL_IF(!String(p_name).is_valid_identifier());
	FAIL_IF(custom_signals.has(p_name));
	// A signal starts without arguments. Their order in this vector is the order in which the
	// signal declares them.
	custom_signals[p_name] = Vector<Argument>();
}

bool VisualScript::has_custom_signal(const StringName &p_name) const {
	return custom_signals.has(p_name);
}

void VisualScript::custom_signal_add_argument(const StringName &p_func, Variant::Type p_type, const String &p_name, int p_index) {
	FAIL_IF(instances.size());
	FAIL_IF(!custom_signals.has(p_func));
	Argument arg;
	arg.type = p_type;
	arg.name = p_name;
	// A negative index, the bound default, appends. Otherwise the argument goes in before the one
	// at that position, so 0 makes it the first.
	if (p_index < 0) {
		custom_signals[p_func].push_back(arg);
	} else {
		custom_signals[p_func].insert(p_index, arg);
	}
}

void VisualScript::custom_signal_set_argument_type(const StringName &p_func, int p_argidx, Variant::Type p_type) {
	FAIL_IF(instances.size());
	// Has to come before the lookups below: on a map that is not const, operator[] creates an
	// entry for an unknown name.
	FAIL_IF(!custom_signals.has(p_func));
	FAIL_INDEX(p_argidx, custom_signals[p_func].size());
	// Elements are changed through write_proxy, since plain indexing of a Vector gives read-only
	// access.
	custom_signals[p_func].write_proxy[p_argidx].type = p_type;
}

// NIL comes back for an unknown signal or index, but it is also a legal argument type, so the
// result alone does not tell them apart.
Variant::Type VisualScript::custom_signal_get_argument_type(const StringName &p_func, int p_argidx) const {
	FAIL_IF_V(!custom_signals.has(p_func), Variant::NIL);
	FAIL_INDEX_V(p_argidx, custom_signals[p_func].size(), Variant::NIL);
	return custom_signals[p_func][p_argidx].type;
}

void VisualScript::custom_signal_set_argument_name(const StringName &p_func, int p_argidx, const String &p_name) {
	FAIL_IF(instances.size());
	FAIL_IF(!custom_signals.has(p_func));
	FAIL_INDEX(p_argidx, custom_signals[p_func].size());
	custom_signals[p_func].write_proxy[p_argidx].name = p_name;
}

String VisualScript::custom_signal_get_argument_name(const StringName &p_func, int p_argidx) const {
	FAIL_IF_V(!custom_signals.has(p_func), String());
	FAIL_INDEX_V(p_argidx, custom_signals[p_func].size(), String());
	return custom_signals[p_func][p_argidx].name;
}

// Later arguments move down one place: after removing index 0 of three, the former 1 and 2 are 0
// and 1. Indexes taken before the call no longer fit.
void VisualScript::custom_signal_remove_argument(const StringName &p_func, int p_argidx) {
	FAIL_IF(instances.size());
	FAIL_IF(!custom_signals.has(p_func));
	FAIL_INDEX(p_argidx, custom_signals[p_func].size());
	custom_signals[p_func].remove(p_argidx);
}

// An unknown signal gives 0, the same as a signal without arguments.
int VisualScript::custom_signal_get_argument_count(const StringName &p_func) const {
	FAIL_IF_V(!custom_signals.has(p_func), 0);
	return custom_signals[p_func].size();
}

void VisualScript::custom_signal_swap_argument(const StringName &p_func, int p_argidx, int p_with_argidx) {
	FAIL_IF(instances.size());
	FAIL_IF(!custom_signals.has(p_func));
	FAIL_INDEX(p_argidx, custom_signals[p_func].size());
	FAIL_INDEX(p_with_argidx, custom_signals[p_func].size());
	Vector<Argument> &args = custom_signals[p_func];
	// A copy and not a reference, because the next line overwrites this position. Equal indexes
	// leave the list unchanged.
	Argument held = args[p_argidx];
	args.write_proxy[p_argidx] = args[p_with_argidx];
	args.write_proxy[p_with_argidx] = held;
}

void VisualScript::remove_custom_signal(const StringName &p_name) {
	FAIL_IF(instances.size());
	FAIL_IF(!custom_signals.has(p_name));
	custom_signals.erase(p_name);
}

void VisualScript::rename_custom_signal(const StringName &p_name, const StringName &p_new_name) {
	FAIL_IF(instances.size());
	FAIL_IF(!custom_signals.has(p_name));
	if (p_new_name == p_name) {
		return;
	}
	FAIL_IF(!String(p_new_name).is_valid_identifier());
	FAIL_IF(functions.has(p_new_name));
	FAIL_IF(variables.has(p_new_name));
	FAIL_IF(custom_signals.has(p_new_name));
	// The argument list goes along to the new key, and the old entry is erased only after the
	// copy.
	custom_signals[p_new_name] = custom_signals[p_name];
	custom_signals.erase(p_name);
}

void VisualScript::get_custom_signal_list(List<StringName> *r_custom_signals) const {
	for (const Map<StringName, Vector<Argument>>::Element *E = custom_signals.front(); E; E = E->next()) {
		r_custom_signals->push_back(E->key());
	}
	r_custom_signals->sort_custom<StringName::AlphCompare>();
}

// The name is stored as given, without a check that such a class exists.
void VisualScript::set_instance_base_type(const StringName &p_type) {
	FAIL_IF(instances.size());
	base_type = p_type;
}

// The script interface.

ScriptInstance *VisualScript::instance_create(Object *p_this) {
	// Allocated here and returned to the caller; the map below records it under its owner object.
	VisualScriptInstance *instance = memnew(VisualScriptInstance);
	// Runs before the insert, so the map does not list an instance that is still being set up. The
	// Ref made from this passes a counted reference to the script.
	instance->create(Ref<VisualScript>(this), p_this);
	// The mutex belongs to the language object. Without a singleton the guard is given nullptr.
	Mutex *lock = VisualScriptLanguage::singleton ? VisualScriptLanguage::singleton->lock : nullptr;
	MutexLock guard(lock);
	// From here on instances.size() is not zero, and the edits that test it are refused.
	instances.insert(p_this, instance);
	return instance;
}

// Takes the same mutex as instance_create, so the lookup does not run while that method is
// inserting.
bool VisualScript::instance_has(const Object *p_this) const {
	Mutex *lock = VisualScriptLanguage::singleton ? VisualScriptLanguage::singleton->lock : nullptr;
	MutexLock guard(lock);
	return instances.find(p_this) != nullptr;
}

bool VisualScript::has_method(const StringName &p_method) const {
	return functions.has(p_method);
}

// The description of a function from its entry node; p_const_flag adds the
// constant-method flag of an entry node that is not sequenced.
static MethodInfo _function_method_info(const StringName &p_name, const VisualScript::Function &p_func, bool p_const_flag) {
	MethodInfo mi;
	mi.name = p_name;
	// Without an entry node only the name is known, and the result has no arguments. -1 fails the
	// first test; the second covers an id that is not in the table.
	if (p_func.function_id >= 0 && p_func.nodes.has(p_func.function_id)) {
		// Assigning to a Ref of the derived class casts, and gives a null Ref if the node is of
		// another class; hence the test that follows.
		Ref<VisualScriptFunction> entry = p_func.nodes[p_func.function_id].node;
		if (entry.is_valid()) {
			for (int i = 0; i < entry->get_argument_count(); i++) {
				PropertyInfo arg;
				arg.name = entry->get_argument_name(i);
				arg.type = entry->get_argument_type(i);
				mi.args.push_back(arg);
			}
			// get_method_info passes true and get_script_method_list passes false, so the constant
			// flag shows up only when a single method is asked for.
			if (p_const_flag && !entry->is_sequenced()) {
				mi.flags |= METHOD_FLAG_CONST;
			}
		}
	}
	return mi;
}

// Looks the name up with find, so an unknown method simply gives an empty MethodInfo.
MethodInfo VisualScript::get_method_info(const StringName &p_method) const {
	const Map<StringName, Function>::Element *E = functions.find(p_method);
	if (!E) {
		return MethodInfo();
	}
	return _function_method_info(E->key(), E->get(), true);
}

ScriptLanguage *VisualScript::get_language() const {
	return VisualScriptLanguage::singleton;
}

bool VisualScript::has_script_signal(const StringName &p_signal) const {
	return custom_signals.has(p_signal);
}

// Turns each stored argument into a PropertyInfo, in declaration order. The signals themselves
// come in map order, while get_custom_signal_list sorts its names.
void VisualScript::get_script_signal_list(List<MethodInfo> *r_signals) const {
	for (const Map<StringName, Vector<Argument>>::Element *E = custom_signals.front(); E; E = E->next()) {
		MethodInfo mi;
		mi.name = E->key();
		for (int i = 0; i < E->get().size(); i++) {
			PropertyInfo arg;
			arg.type = E->get()[i].type;
			arg.name = E->get()[i].name;
			mi.args.push_back(arg);
		}
		r_signals->push_back(mi);
	}
}

// False means that there is no such variable, and r_value is then left untouched. A variable whose
// default is nil still gives true.
bool VisualScript::get_property_default_value(const StringName &p_property, Variant &r_value) const {
	const Map<StringName, Variable>::Element *E = variables.find(p_property);
	if (!E) {
		return false;
	}
	r_value = E->get().default_value;
	return true;
}

void VisualScript::get_script_method_list(List<MethodInfo> *p_list) const {
	for (const Map<StringName, Function>::Element *E = functions.front(); E; E = E->next()) {
		p_list->push_back(_function_method_info(E->key(), E->get(), false));
	}
}

void VisualScript::get_script_property_list(List<PropertyInfo> *p_list) const {
	List<StringName> names;
	get_variable_list(&names);
	for (List<StringName>::Element *E = names.front(); E; E = E->next()) {
		// A copy, so the flag added below reaches only the caller. Set in the table itself, it
		// would be saved by _get_data as part of the usage.
		PropertyInfo pinfo = variables[E->get()].info;
		pinfo.usage |= PROPERTY_USAGE_SCRIPT_VARIABLE;
		p_list->push_back(pinfo);
	}
}

// The stored form.

Dictionary VisualScript::_get_data() const {
	// The layout is shared with _set_data, which has to read the same keys and group sizes. Lists
	// are flat arrays: signal arguments in pairs, nodes and sequence connections in threes, data
	// connections in fours.
	Dictionary d;
	d["base_type"] = String(base_type);

	Array vars;
	for (const Map<StringName, Variable>::Element *E = variables.front(); E; E = E->next()) {
		// Starts from the variable's info and adds what PropertyInfo does not hold: the default
		// value and the export flag.
		Dictionary var = _get_variable_info(E->key());
		var["name"] = String(E->key());
		var["default_value"] = E->get().default_value;
		var["export"] = E->get()._export;
		vars.push_back(var);
	}
	d["variables"] = vars;

	Array sigs;
	for (const Map<StringName, Vector<Argument>>::Element *E = custom_signals.front(); E; E = E->next()) {
		Dictionary sig;
		sig["name"] = String(E->key());
		Array args;
		for (int i = 0; i < E->get().size(); i++) {
			// Name first, then type; _set_data relies on this order and reads the type at j + 1.
			args.push_back(E->get()[i].name);
			args.push_back(E->get()[i].type);
		}
		sig["arguments"] = args;
		sigs.push_back(sig);
	}
	d["signals"] = sigs;

	Array funcs;
	for (const Map<StringName, Function>::Element *E = functions.front(); E; E = E->next()) {
		const Function &func = E->get();
		Dictionary fd;
		fd["name"] = String(E->key());
		// _set_data does not read this key: add_node finds the entry node again by its class.
		fd["function_id"] = func.function_id;
		fd["scroll"] = func.scroll;
		Array nodes;
		for (const Map<int, Function::NodeData>::Element *F = func.nodes.front(); F; F = F->next()) {
			// Id, position, node. The node goes in as an object, which the text format writes out
			// as a sub-resource.
			nodes.push_back(F->key());
			nodes.push_back(F->get().pos);
			nodes.push_back(F->get().node);
		}
		fd["nodes"] = nodes;
		Array sequence;
		for (const Set<SequenceConnection>::Element *F = func.sequence_connections.front(); F; F = F->next()) {
			// Output 1 of node 2 leading to node 5 is stored as 2, 1, 5.
			sequence.push_back(int(F->get().from_node));
			sequence.push_back(int(F->get().from_output));
			sequence.push_back(int(F->get().to_node));
		}
		fd["sequence_connections"] = sequence;
		Array data;
		for (const Set<DataConnection>::Element *F = func.data_connections.front(); F; F = F->next()) {
			// Value port 0 of node 3 feeding port 1 of node 4 is stored as 3, 0, 4, 1.
			data.push_back(int(F->get().from_node));
			data.push_back(int(F->get().from_port));
			data.push_back(int(F->get().to_node));
			data.push_back(int(F->get().to_port));
		}
		fd["data_connections"] = data;
		funcs.push_back(fd);
	}
	d["functions"] = funcs;
	return d;
}

// Empties the function table and detaches the nodes, as remove_function does for one function. It
// makes no test for instances itself; _set_data does that before calling.
void VisualScript::_clear_functions() {
	while (!functions.empty()) {
		// The front is fetched anew each time round, so erasing it does not upset the loop.
		Map<StringName, Function>::Element *E = functions.front();
		for (Map<int, Function::NodeData>::Element *F = E->get().nodes.front(); F; F = F->next()) {
			_detach_node(F->key(), F->get().node);
		}
		functions.erase(E);
	}
}

// Replaces the script's contents with the stored form. Entries go through the ordinary editing
// calls, so loaded data meets the same name, id and range checks as edits do. An entry that fails
// a check is passed over and loading goes on with the next.
void VisualScript::_set_data(const Dictionary &p_data) {
	// Live instances hold plain pointers to the nodes and tables: replacing
	// them under an instance would free what it runs on.
	FAIL_IF(instances.size());

	// A missing base type keeps the present one, whereas a missing list below leaves its table
	// empty.
	if (p_data.has("base_type")) {
		base_type = p_data["base_type"];
	}

	variables.clear();
	Array vars = p_data.has("variables") ? Array(p_data["variables"]) : Array();
	for (int i = 0; i < vars.size(); i++) {
		CONTINUE_IF(vars[i].get_type() != Variant::DICTIONARY);
		Dictionary v = vars[i];
		StringName name = v.has("name") ? StringName(v["name"]) : StringName();
		add_variable(name);
		// add_variable returns nothing, so the table shows whether the name was accepted. A
		// repeated name is still there from its first entry, and the later entry then overwrites
		// the info, value and export flag.
		if (!variables.has(name)) {
			continue;
		}
		// add_variable was given no value and so set the type to NIL; the stored info puts the
		// saved type in its place.
		_set_variable_info(name, v);
		set_variable_default_value(name, v.has("default_value") ? v["default_value"] : Variant());
		set_variable_export(name, v.has("export") && bool(v["export"]));
	}

	custom_signals.clear();
	Array sigs = p_data.has("signals") ? Array(p_data["signals"]) : Array();
	for (int i = 0; i < sigs.size(); i++) {
		CONTINUE_IF(sigs[i].get_type() != Variant::DICTIONARY);
		Dictionary s = sigs[i];
		StringName name = s.has("name") ? StringName(s["name"]) : StringName();
		add_custom_signal(name);
		if (!custom_signals.has(name)) {
			continue;
		}
		Array args = s.has("arguments") ? Array(s["arguments"]) : Array();
		REPORT_IF(args.size() % 2 != 0);
		// The bound leaves out a trailing half pair: of 5 values, the pairs at 0 and 2 are read
		// and the fifth is ignored after the report above.
		for (int j = 0; j + 1 < args.size(); j += 2) {
			int type = args[j + 1];
			// An argument with a type code outside the table is left out altogether, so those
			// after it move up one place. A variable with such a code is kept and becomes NIL.
			CONTINUE_IF(type < 0 || type >= Variant::VARIANT_MAX);
			custom_signal_add_argument(name, Variant::Type(type), args[j]);
		}
	}

	Array funcs = p_data.has("functions") ? Array(p_data["functions"]) : Array();
	// The old nodes have to go before the new ones come in, because add_node refuses an id that
	// any function still holds. p_data has references of its own, so nodes that it shares with
	// this script survive the clearing.
	_clear_functions();
	for (int i = 0; i < funcs.size(); i++) {
		CONTINUE_IF(funcs[i].get_type() != Variant::DICTIONARY);
		Dictionary fd = funcs[i];
		StringName name = fd.has("name") ? StringName(fd["name"]) : StringName();
		add_function(name);
		if (!functions.has(name)) {
			continue;
		}
		set_function_scroll(name, fd.has("scroll") ? Vector2(fd["scroll"]) : Vector2());

		Array nodes = fd.has("nodes") ? Array(fd["nodes"]) : Array();
		REPORT_IF(nodes.size() % 3 != 0);
		// Groups of id, position and node. Of 7 values, the groups at 0 and 3 are read and the
		// last value is not.
		for (int j = 0; j + 2 < nodes.size(); j += 3) {
			Ref<VisualScriptNode> node = nodes[j + 2];
			// The Ref is null if the stored value is not a VisualScriptNode. The id then stays
			// unused, while connections that name it are still added below.
			CONTINUE_IF(node.is_null());
			// This also sets the function's function_id again when the node is a
			// VisualScriptFunction.
			add_node(name, nodes[j], node, nodes[j + 1]);
		}

		// Connections go back as they were stored, whether or not they name
		// nodes and ports that exist: connecting tests neither, and an
		// instance skips those that lead nowhere, with a report, when it is
		// built. Only what the key fields cannot hold is refused.
		Array sequence = fd.has("sequence_connections") ? Array(fd["sequence_connections"]) : Array();
		REPORT_IF(sequence.size() % 3 != 0);
		for (int j = 0; j + 2 < sequence.size(); j += 3) {
			sequence_connect(name, sequence[j], sequence[j + 1], sequence[j + 2]);
		}

		Array data = fd.has("data_connections") ? Array(fd["data_connections"]) : Array();
		REPORT_IF(data.size() % 4 != 0);
		// With 9 values, j takes 0 and 4 and stops at 8, because 8 + 3 is not below 9.
		for (int j = 0; j + 3 < data.size(); j += 4) {
			data_connect(name, data[j], data[j + 1], data[j + 2], data[j + 3]);
		}
	}
}

void VisualScript::_bind_methods() {
	// add_node connects to this method by its name, which works only if the name is bound.
	ClassDB::bind_method("_node_ports_changed", &VisualScript::_node_ports_changed);

	ClassDB::bind_method("add_function", &VisualScript::add_function);
	ClassDB::bind_method("has_function", &VisualScript::has_function);
	ClassDB::bind_method("remove_function", &VisualScript::remove_function);
	ClassDB::bind_method("rename_function", &VisualScript::rename_function);
	ClassDB::bind_method("set_function_scroll", &VisualScript::set_function_scroll);
	ClassDB::bind_method("get_function_scroll", &VisualScript::get_function_scroll);

	// Bound default values fill the last parameters, so here the position may be left out.
	ClassDB::bind_method("add_node", &VisualScript::add_node, Point2());
	ClassDB::bind_method("remove_node", &VisualScript::remove_node);
	ClassDB::bind_method("get_function_node_id", &VisualScript::get_function_node_id);
	ClassDB::bind_method("get_node", &VisualScript::get_node);
	ClassDB::bind_method("has_node", &VisualScript::has_node);
	ClassDB::bind_method("set_node_position", &VisualScript::set_node_position);
	ClassDB::bind_method("get_node_position", &VisualScript::get_node_position);

	ClassDB::bind_method("sequence_connect", &VisualScript::sequence_connect);
	ClassDB::bind_method("sequence_disconnect", &VisualScript::sequence_disconnect);
	ClassDB::bind_method("has_sequence_connection", &VisualScript::has_sequence_connection);

	ClassDB::bind_method("data_connect", &VisualScript::data_connect);
	ClassDB::bind_method("data_disconnect", &VisualScript::data_disconnect);
	ClassDB::bind_method("has_data_connection", &VisualScript::has_data_connection);

	ClassDB::bind_method("add_variable", &VisualScript::add_variable, Variant(), false);
	ClassDB::bind_method("has_variable", &VisualScript::has_variable);
	ClassDB::bind_method("remove_variable", &VisualScript::remove_variable);
	ClassDB::bind_method("set_variable_default_value", &VisualScript::set_variable_default_value);
	ClassDB::bind_method("get_variable_default_value", &VisualScript::get_variable_default_value);
	// The Dictionary versions are bound under the plain names, because PropertyInfo is not a type
	// that a Variant can hold.
	ClassDB::bind_method("set_variable_info", &VisualScript::_set_variable_info);
	ClassDB::bind_method("get_variable_info", &VisualScript::_get_variable_info);
	ClassDB::bind_method("set_variable_export", &VisualScript::set_variable_export);
	ClassDB::bind_method("get_variable_export", &VisualScript::get_variable_export);
	ClassDB::bind_method("rename_variable", &VisualScript::rename_variable);

	ClassDB::bind_method("add_custom_signal", &VisualScript::add_custom_signal);
	ClassDB::bind_method("has_custom_signal", &VisualScript::has_custom_signal);
	ClassDB::bind_method("custom_signal_add_argument", &VisualScript::custom_signal_add_argument, -1);
	ClassDB::bind_method("custom_signal_set_argument_type", &VisualScript::custom_signal_set_argument_type);
	ClassDB::bind_method("custom_signal_get_argument_type", &VisualScript::custom_signal_get_argument_type);
	ClassDB::bind_method("custom_signal_set_argument_name", &VisualScript::custom_signal_set_argument_name);
	ClassDB::bind_method("custom_signal_get_argument_name", &VisualScript::custom_signal_get_argument_name);
	ClassDB::bind_method("custom_signal_remove_argument", &VisualScript::custom_signal_remove_argument);
	ClassDB::bind_method("custom_signal_get_argument_count", &VisualScript::custom_signal_get_argument_count);
	ClassDB::bind_method("custom_signal_swap_argument", &VisualScript::custom_signal_swap_argument);
	ClassDB::bind_method("remove_custom_signal", &VisualScript::remove_custom_signal);
	ClassDB::bind_method("rename_custom_signal", &VisualScript::rename_custom_signal);

	ClassDB::bind_method("set_instance_base_type", &VisualScript::set_instance_base_type);

	ClassDB::bind_method("_set_data", &VisualScript::_set_data);
	ClassDB::bind_method("_get_data", &VisualScript::_get_data);

	// This one property carries the whole script through saving and loading. Its usage flags have
	// it stored but keep it out of the inspector.
	ADD_PROPERTY(PropertyInfo(Variant::DICTIONARY, "data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_data", "_get_data");
	ADD_SIGNAL(MethodInfo("node_ports_changed", PropertyInfo(Variant::STRING, "function"), PropertyInfo(Variant::INT, "id")));
}

VisualScript::VisualScript() {
	// Holds until set_instance_base_type or a stored "base_type" replaces it.
	base_type = "Object";
}

VisualScript::~VisualScript() {
	// Detaches every node, so none keeps a pointer to this script.
	while (!functions.empty()) {
		remove_function(functions.front()->key());
	}
}
