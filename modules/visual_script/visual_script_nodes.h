/*
 * Declares the kinds of node a visual script graph is built from: the function entry, variable
 * access, operators, constants, engine and scene lookups, script-defined nodes and the building
 * and splitting of values. The graph and its editor learn a node's shape from the port and caption
 * queries, which answer from the settings fields, so a setting that decides a port count reshapes
 * the node. instance() carries the settings over into the object that runs. Kinds with a sequence
 * port are steps of the flow; kinds without one are reached only through their value outputs. The
 * free functions at the end serve the node kinds: singleton lookup, the type choice hint and the
 * catalogue.
 */
#pragma once

#include "core/io/multiplayer_api.h"
#include "core/method_info.h"
#include "core/math/vector2.h"
#include "core/node_path.h"
#include "modules/visual_script/visual_script_node.h"

// The node kinds of the library share one frame: a node class derived from
// VisualScriptNode that describes ports and keeps settings, and a run-time
// class VisualScriptNodeInstance<Kind> that copies what its step needs when
// the script instance is built, so later edits of the node touch only
// instances built afterwards.

// The start node of every function: its output value ports carry the call's
// arguments into the graph, its one sequence output starts the flow. It also
// holds the function's settings (signature, flow stack, remote-call mode).
class VisualScriptFunction : public VisualScriptNode {
	TDCLASS(VisualScriptFunction, VisualScriptNode);

	// One parameter of the function's signature. The hint and its string travel along so that an
	// editor can offer a fitting input for the value, not only the bare type. NIL as the type
	// leaves the argument untyped.
	struct Argument {
		String name;
		Variant::Type type = Variant::NIL;
		PropertyHint hint = PROPERTY_HINT_NONE;
		String hint_string;
	};

	// The signature, and at the same time the list the output value ports are counted from. Adding
	// or removing an entry therefore changes the node's ports, and connections made against the
	// old layout may no longer fit.
	Vector<Argument> arguments;
	bool stack_less = false;
	// Counted in entries, not bytes. The default of 256 entries at four bytes each costs 1024
	// bytes in every call's frame, so a recursion ten calls deep holds about 10 KiB for flow
	// stacks alone.
	int stack_size = 256;
	// Remote calling has to be switched on for each function; a new function node starts with it
	// disabled.
	MultiplayerAPI::RPCMode rpc_mode = MultiplayerAPI::RPC_MODE_DISABLED;
	bool sequenced = true;

protected:
	// The number of arguments varies from node to node, so their properties can't be a fixed,
	// bound list; names are matched at run time instead. By the engine's convention the result
	// tells whether the name was recognised, and false lets the lookup go on elsewhere.
	bool _set(const StringName &p_name, const Variant &p_value);
	// The counterpart of _set: each name it answers should be one _set accepts, or a stored value
	// can't be put back. r_ret counts only when the result is true.
	bool _get(const StringName &p_name, Variant &r_ret) const;
	// Decides what is saved and in which order it is restored. Whatever sets the length of the
	// argument list has to be listed before the entries that index into it, because those need
	// their slots to exist when they are loaded.
	void _get_property_list(List<PropertyInfo> *p_list) const;

public:
	// The largest flow stack a function may ask for; each entry is four
	// bytes of every call's frame.
	static const int MAX_STACK_SIZE = 100000;

	// One way out and, by the next method, no way in: no other node's sequence output can lead
	// here, so the flow starts at this node only through a call of the function.
	int get_output_sequence_port_count() const override { return 1; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 0; }
	// The call's arguments are outputs here because the graph reads them from this node. A
	// function with arguments a and b has value ports 0 and 1, and one without arguments has none.
	int get_output_value_port_count() const override { return arguments.size(); }
	PropertyInfo get_input_value_port_info(int p_idx) const override;
	PropertyInfo get_output_value_port_info(int p_idx) const override;
	String get_caption() const override { return "Function"; }
	String get_text() const override;
	String get_category() const override { return "flow_control"; }
	// Runs once for each script instance that is built, so one node can stand behind many run-time
	// objects at the same time. State that belongs to a run must not be kept in the node's fields,
	// since all those instances would share it.
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	// Inserting before the end moves the later arguments up by one index. With a, b and a new x at
	// index 1 the order becomes a, x, b, and whatever referred to argument 1 as b now means x.
	void add_argument(Variant::Type p_type, const String &p_name, int p_index = -1, PropertyHint p_hint = PROPERTY_HINT_NONE, const String &p_hint_string = String());
	void set_argument_type(int p_argidx, Variant::Type p_type);
	Variant::Type get_argument_type(int p_argidx) const;
	void set_argument_name(int p_argidx, const String &p_name);
	String get_argument_name(int p_argidx) const;
	// The arguments behind the removed one move down by one index, so a loop that removes several
	// should run from the highest index to the lowest.
	void remove_argument(int p_argidx);
	int get_argument_count() const { return arguments.size(); }

	// A plain store: the port counts don't depend on this flag, so the shape of the node stays as
	// it is.
	void set_stack_less(bool p_enable) { stack_less = p_enable; }
	bool is_stack_less() const { return stack_less; }
	void set_sequenced(bool p_enable) { sequenced = p_enable; }
	bool is_sequenced() const { return sequenced; }
	// The upper bound is MAX_STACK_SIZE: 100000 entries of four bytes come to 400000 bytes for
	// each active call, which is why the size is limited at all.
	void set_stack_size(int p_size);
	int get_stack_size() const { return stack_size; }
	void set_rpc_mode(MultiplayerAPI::RPCMode p_mode) { rpc_mode = p_mode; }
	MultiplayerAPI::RPCMode get_rpc_mode() const { return rpc_mode; }
};

// Reads a member variable of the running script instance.
class VisualScriptVariableGet : public VisualScriptNode {
	TDCLASS(VisualScriptVariableGet, VisualScriptNode);

	// The variable is held by name and not by a pointer or index, so renaming it in the script
	// doesn't rename it here; the node has to be given the new name through set_variable.
	StringName variable;

protected:
	// The engine calls this for each property in turn and takes the changes from the reference. An
	// override therefore has to test the property's name before it alters anything, or it would
	// change the others too.
	void _validate_property(PropertyInfo &p_property) const override;
	// Static because it describes the class and not a single node: the engine runs it once, when
	// the class is registered, and no node object exists for it to use.
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 0; }
	int get_output_value_port_count() const override { return 1; }
	// The input count is 0, so no valid p_idx exists; the empty answer only completes the
	// interface. The other kinds without inputs do the same.
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(); }
	PropertyInfo get_output_value_port_info(int p_idx) const override;
	// The name is part of the caption, so the graph shows at once what is read: "health" gives
	// "Get health". While no variable is chosen only "Get " remains.
	String get_caption() const override { return "Get " + String(variable); }
	String get_category() const override { return "data"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	void set_variable(StringName p_variable);
	StringName get_variable() const { return variable; }
};

// Writes a member variable of the running script instance.
class VisualScriptVariableSet : public VisualScriptNode {
	TDCLASS(VisualScriptVariableSet, VisualScriptNode);

	StringName variable;

protected:
	void _validate_property(PropertyInfo &p_property) const override;
	static void _bind_methods();

public:
	// Writing has a side effect, so the moment it happens matters. That is why this kind sits in
	// the flow with a sequence port on either side, while the reading kind above has none.
	int get_output_sequence_port_count() const override { return 1; }
	bool has_input_sequence_port() const override { return true; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 1; }
	// The written value isn't handed on, in contrast to the local variable setter below; a graph
	// that needs it afterwards takes it from a reading node or from the source of the input.
	int get_output_value_port_count() const override { return 0; }
	PropertyInfo get_input_value_port_info(int p_idx) const override;
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(); }
	String get_caption() const override { return "Set " + String(variable); }
	String get_category() const override { return "data"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	void set_variable(StringName p_variable);
	StringName get_variable() const { return variable; }
};

// Reads a function-local variable: every local variable node of a function
// with the same (trimmed) name shares one working-memory slot per call.
class VisualScriptLocalVar : public VisualScriptNode {
	TDCLASS(VisualScriptLocalVar, VisualScriptNode);

	// The same default name as in the setter kind below, so a fresh reader and a fresh writer
	// placed in one function already refer to the same slot.
	StringName name = "new_local";
	Variant::Type type = Variant::NIL;

protected:
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 0; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(); }
	// The caption is a fixed text, so the variable's name is shown as the name of the port. The
	// type here is what this node declares; the slot itself is found by name.
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(type, name); }
	String get_caption() const override { return "Get Local Var"; }
	String get_category() const override { return "data"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	// The name is the key to the shared slot. Renaming one node moves only that node to another
	// slot; the readers and writers that keep the old name stay together, so a rename has to be
	// made in each of them. Since names are trimmed, " hp " and "hp" meet in one slot.
	void set_var_name(const StringName &p_name);
	StringName get_var_name() const { return name; }
	void set_var_type(Variant::Type p_type);
	Variant::Type get_var_type() const { return type; }
};

// Writes a function-local variable and passes the value on.
class VisualScriptLocalVarSet : public VisualScriptNode {
	TDCLASS(VisualScriptLocalVarSet, VisualScriptNode);

	StringName name = "new_local";
	// Used for the input and for the output port alike, because the value that comes in is the
	// value that goes out.
	Variant::Type type = Variant::NIL;

protected:
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 1; }
	bool has_input_sequence_port() const override { return true; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 1; }
	// Lets a graph store an intermediate result and go on with it without a separate reading node.
	// The output belongs to a step of the flow, so it holds the new value only once that step has
	// run.
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(type, "set"); }
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(type, "get"); }
	String get_caption() const override { return "Set Local Var"; }
	String get_text() const override { return name; }
	String get_category() const override { return "data"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	void set_var_name(const StringName &p_name);
	StringName get_var_name() const { return name; }
	void set_var_type(Variant::Type p_type);
	Variant::Type get_var_type() const { return type; }
};

// Applies one of the value operators to one or two inputs.
class VisualScriptOperator : public VisualScriptNode {
	TDCLASS(VisualScriptOperator, VisualScriptNode);

	// NIL means that any type is accepted. The type describes ports; which operation is carried
	// out is decided by op.
	Variant::Type typed = Variant::NIL;
	Variant::Operator op = Variant::OP_ADD;

protected:
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	// Depends on op, so it can't be a constant: addition takes two inputs, a negation or a logical
	// "not" takes one. Switching from the one sort to the other adds or removes the second port.
	int get_input_value_port_count() const override;
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override;
	PropertyInfo get_output_value_port_info(int p_idx) const override;
	// Worked out rather than fixed, since the operator is what tells one node of this kind from
	// another in the graph.
	String get_caption() const override;
	String get_category() const override { return "operators"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	void set_operator(Variant::Operator p_op);
	Variant::Operator get_operator() const { return op; }
	// The parameter is a value type and not an operator, despite its name; the operator is set
	// with set_operator.
	void set_typed(Variant::Type p_op);
	Variant::Type get_typed() const { return typed; }
};

// Passes one of two inputs on according to a condition.
class VisualScriptSelect : public VisualScriptNode {
	TDCLASS(VisualScriptSelect, VisualScriptNode);

	// The type of the value passed on, which the output port is declared with; NIL leaves it open.
	Variant::Type typed = Variant::NIL;

protected:
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	// One port for the condition and one for each of the two candidates, a and b in the node's
	// text. Each candidate has its own port, whichever of them the condition then picks.
	int get_input_value_port_count() const override { return 3; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override;
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(typed, "out"); }
	String get_caption() const override { return "Select"; }
	String get_text() const override { return "a if cond, else b"; }
	String get_category() const override { return "operators"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	void set_typed(Variant::Type p_op);
	Variant::Type get_typed() const { return typed; }
};

// A value of a chosen built-in type.
class VisualScriptConstant : public VisualScriptNode {
	TDCLASS(VisualScriptConstant, VisualScriptNode);

	// Belongs together with value: the type says what the value is meant to be. The defaults
	// agree, because a Variant built without arguments is nil.
	Variant::Type type = Variant::NIL;
	Variant value;

protected:
	void _validate_property(PropertyInfo &p_property) const override;
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 0; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(); }
	PropertyInfo get_output_value_port_info(int p_idx) const override;
	String get_caption() const override { return "Constant"; }
	String get_category() const override { return "constants"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	// Type and value are set by separate calls, so a caller that changes both should give the type
	// first and then a value of that type.
	void set_constant_type(Variant::Type p_type);
	Variant::Type get_constant_type() const { return type; }
	void set_constant_value(Variant p_value);
	// Returns a Variant by value. For arrays, dictionaries and objects the copy still refers to
	// the same data, so changing the content of the result also changes the constant held here.
	Variant get_constant_value() const { return value; }
};

// One of eight mathematical constants, as a single-precision float.
class VisualScriptMathConstant : public VisualScriptNode {
	TDCLASS(VisualScriptMathConstant, VisualScriptNode);

public:
	// The enumerators double as indexes into the two tables below: valid values run from 0 to 7
	// and MATH_CONSTANT_MAX, which is 8, is the tables' length. A new constant goes before
	// MATH_CONSTANT_MAX and into both tables at the same position. The unsigned type turns a
	// negative number into a huge one (-1 becomes 4294967295), so one comparison with the upper
	// end covers both sides.
	enum MathConstant : uint32_t {
		MATH_CONSTANT_ONE,
		MATH_CONSTANT_PI,
		MATH_CONSTANT_HALF_PI,
		MATH_CONSTANT_TAU,
		MATH_CONSTANT_E,
		MATH_CONSTANT_SQRT2,
		MATH_CONSTANT_INF,
		MATH_CONSTANT_NAN,
		MATH_CONSTANT_MAX
	};

private:
	// Must keep the order of MathConstant. The length is fixed by the enum, so a name left out
	// would not shorten the table but leave a null pointer as its last entry.
	static const char *const_name[MATH_CONSTANT_MAX];
	// Held in double precision and narrowed when the node hands the value out, so pi reaches the
	// graph as roughly 3.1415927. Comparing it for equality with a double-precision pi will
	// therefore fail.
	static double const_value[MATH_CONSTANT_MAX];
	MathConstant constant = MATH_CONSTANT_ONE;

protected:
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 0; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(); }
	PropertyInfo get_output_value_port_info(int p_idx) const override;
	String get_caption() const override { return "Math Constant"; }
	String get_category() const override { return "constants"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	// A stored value outside the table is kept to its last entry's range
	// by the setter, so it never indexes past the table.
	void set_math_constant(MathConstant p_which);
	MathConstant get_math_constant() const { return constant; }
};

// Reads an element of a value by an index value (array position,
// dictionary key, component, property).
class VisualScriptIndexGet : public VisualScriptNode {
	TDCLASS(VisualScriptIndexGet, VisualScriptNode);

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 2; }
	int get_output_value_port_count() const override { return 1; }
	// Port 0 is the base and the other one the index. Both are declared NIL, meaning any type,
	// because what may serve as an index depends on the base: a number for an array, any key for a
	// dictionary, a name for a property.
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(Variant::NIL, p_idx == 0 ? "base" : "index"); }
	// The element's type is known only when the graph runs, so the port promises none.
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(); }
	String get_caption() const override { return "Get Index"; }
	String get_category() const override { return "operators"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;
};

// Writes an element of a value by an index value; seen afterwards only
// where the base shares its data (objects, arrays, dictionaries).
class VisualScriptIndexSet : public VisualScriptNode {
	TDCLASS(VisualScriptIndexSet, VisualScriptNode);

public:
	int get_output_sequence_port_count() const override { return 1; }
	bool has_input_sequence_port() const override { return true; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 3; }
	// With no value output, an altered copy has no way out of the node. Setting "x" on a Vector2
	// leaves the source of that vector as it was; to keep the change, the graph has to build a new
	// vector and store it.
	int get_output_value_port_count() const override { return 0; }
	// Port 0 is the base, port 1 the index and port 2 the value. For p_idx 2 both tests fail and
	// "value" remains.
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(Variant::NIL, p_idx == 0 ? "base" : (p_idx == 1 ? "index" : "value")); }
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(); }
	String get_caption() const override { return "Set Index"; }
	String get_category() const override { return "operators"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;
};

// The object the running script instance is attached to.
class VisualScriptSelf : public VisualScriptNode {
	TDCLASS(VisualScriptSelf, VisualScriptNode);

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 0; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(); }
	// What the port can say about the object depends on the script the node belongs to, so unlike
	// its neighbours this answer isn't a fixed one.
	PropertyInfo get_output_value_port_info(int p_idx) const override;
	String get_caption() const override { return "Get Self"; }
	String get_category() const override { return "data"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;
	// Tells the editor more than the bare "object" of the port, so that nodes connected behind it
	// can offer fitting methods and properties. The node has no value inputs, so p_inputs holds
	// nothing that concerns it.
	TypeGuess guess_output_type(TypeGuess *p_inputs, int p_output) const override;
};

// The node at a path relative to the owner node.
class VisualScriptSceneNode : public VisualScriptNode {
	TDCLASS(VisualScriptSceneNode, VisualScriptNode);

	// "." is the owner node itself, so a node whose path was never set still names something
	// valid.
	NodePath path = NodePath(".");

protected:
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 0; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(); }
	// The shortened path serves only as the label: "A/../B" is shown as "B", while the stored path
	// stays as it was entered.
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(Variant::OBJECT, String(path.simplified())); }
	String get_caption() const override { return "Get Scene Node"; }
	String get_category() const override { return "data"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;
	// A guess for the editor only. A path can lead to different nodes in different scenes, so
	// nothing at run time may rely on the type given here.
	TypeGuess guess_output_type(TypeGuess *p_inputs, int p_output) const override;

	void set_node_path(const NodePath &p_path);
	NodePath get_node_path() { return path; }
};

// The scene tree the owner node is in.
class VisualScriptSceneTree : public VisualScriptNode {
	TDCLASS(VisualScriptSceneTree, VisualScriptNode);

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 0; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(); }
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(Variant::OBJECT, "Scene Tree", PropertyHint(24), "SceneTree"); }
	String get_caption() const override { return "Get Scene Tree"; }
	String get_category() const override { return "data"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;
	// The class of a scene tree doesn't depend on any setting, which is why this kind, like the
	// self node, has no properties to bind.
	TypeGuess guess_output_type(TypeGuess *p_inputs, int p_output) const override;
};

// A titled note in the graph; no ports, does nothing when run.
class VisualScriptComment : public VisualScriptNode {
	TDCLASS(VisualScriptComment, VisualScriptNode);

	String title = "Comment";
	String description;
	// The extent of the note in the graph view. It is part of the node, so a resized note keeps
	// its size with the script.
	Size2 size = Size2(150, 150);

protected:
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	// With no value ports and no sequence ports no connection can lead to or from the note, so it
	// can be added or removed without touching the logic around it.
	int get_input_value_port_count() const override { return 0; }
	int get_output_value_port_count() const override { return 0; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(); }
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(); }
	// The user's title takes the place of a fixed caption, and the description takes the place of
	// the text below it.
	String get_caption() const override { return title; }
	String get_text() const override { return description; }
	String get_category() const override { return "data"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	void set_title(const String &p_title);
	String get_title() const { return title; }
	void set_description(const String &p_description);
	String get_description() const { return description; }
	void set_size(const Size2 &p_size);
	Size2 get_size() const { return size; }
};

// Whether an input action is pressed, released, just pressed or just
// released.
class VisualScriptInputAction : public VisualScriptNode {
	TDCLASS(VisualScriptInputAction, VisualScriptNode);

public:
	// Pressed and released describe a state that lasts; the two "just" modes are true only around
	// the moment of the change, so a graph that looks at them less often than once a frame can
	// miss it. The values run from 0 to 3 in the order listed, and that order should stay, because
	// a stored mode is a number.
	enum Mode : uint32_t {
		MODE_PRESSED,
		MODE_RELEASED,
		MODE_JUST_PRESSED,
		MODE_JUST_RELEASED,
	};

private:
	// An action is known by its name alone. Until one is set the name is empty and the caption
	// reads "Action " with nothing behind it.
	StringName name;
	Mode mode = MODE_PRESSED;

protected:
	void _validate_property(PropertyInfo &p_property) const override;
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 0; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(); }
	PropertyInfo get_output_value_port_info(int p_idx) const override;
	String get_caption() const override { return "Action " + String(name); }
	String get_category() const override { return "data"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	void set_action_name(const StringName &p_name);
	StringName get_action_name() const { return name; }
	void set_action_mode(Mode p_mode);
	Mode get_action_mode() const { return mode; }
};

// One of the engine's global constants.
class VisualScriptGlobalConstant : public VisualScriptNode {
	TDCLASS(VisualScriptGlobalConstant, VisualScriptNode);

	// A position in the table of global constants, not a name: which constant the node means
	// depends on the order of that table. The default of 0 is its first entry.
	int index = 0;

protected:
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 0; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(); }
	PropertyInfo get_output_value_port_info(int p_idx) const override;
	String get_caption() const override { return "Global Constant"; }
	String get_category() const override { return "constants"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	// An index outside the table is refused: it would be read past the end.
	void set_global_constant(int p_which);
	int get_global_constant() { return index; }
};

// An integer constant registered for a class.
class VisualScriptClassConstant : public VisualScriptNode {
	TDCLASS(VisualScriptClassConstant, VisualScriptNode);

	// "Object" is the root of the engine's classes, so the default names a class that exists.
	StringName base_type = "Object";
	// Has a meaning only together with base_type, since two classes may each have a constant of
	// the same name with different values.
	StringName name;

protected:
	void _validate_property(PropertyInfo &p_property) const override;
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 0; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(); }
	// The port's label is the qualified name: base type "Node" and name "NOTIFICATION_READY" give
	// "Node.NOTIFICATION_READY". With the defaults it is "Object." and nothing more.
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(Variant::INT, String(base_type) + "." + String(name)); }
	String get_caption() const override { return "Class Constant"; }
	String get_category() const override { return "constants"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	void set_class_constant(const StringName &p_which);
	StringName get_class_constant() { return name; }
	// A constant chosen for the former class may not exist in the new one, so a caller that
	// changes both sets the class first and then the name.
	void set_base_type(const StringName &p_which);
	StringName get_base_type() { return base_type; }
};

// A named constant of a built-in value type.
class VisualScriptBasicTypeConstant : public VisualScriptNode {
	TDCLASS(VisualScriptBasicTypeConstant, VisualScriptNode);

	Variant::Type type = Variant::NIL;
	StringName name;

protected:
	void _validate_property(PropertyInfo &p_property) const override;
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 0; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(); }
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(Variant::INT, "value"); }
	String get_caption() const override { return "Basic Constant"; }
	// Type and name together, as they would be written in a script: Vector3 and "AXIS_X" give
	// "Vector3.AXIS_X". Neither half identifies the constant alone.
	String get_text() const override { return Variant::get_type_name(type) + "." + String(name); }
	String get_category() const override { return "constants"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	void set_basic_type_constant(const StringName &p_which);
	StringName get_basic_type_constant() const { return name; }
	// The chosen name depends on the type: "AXIS_X" exists for Vector3 but not for Color. Set the
	// type first and the constant after it.
	void set_basic_type(Variant::Type p_which);
	Variant::Type get_basic_type() const { return type; }
};

// A singleton object registered with the engine.
class VisualScriptEngineSingleton : public VisualScriptNode {
	TDCLASS(VisualScriptEngineSingleton, VisualScriptNode);

	// Only the name is kept, never the object, so the node can be loaded and edited where the
	// singleton doesn't exist.
	String singleton;

protected:
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 0; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(); }
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(Variant::OBJECT, singleton); }
	String get_caption() const override { return "Get Engine Singleton"; }
	String get_category() const override { return "data"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;
	// An editor query that may run often and with a name not yet complete, so a missing singleton
	// is an ordinary case here and not an error.
	TypeGuess guess_output_type(TypeGuess *p_inputs, int p_output) const override;

	void set_singleton(const String &p_string);
	String get_singleton() { return singleton; }
};

// A resource loaded with the script, handed to the graph.
class VisualScriptPreload : public VisualScriptNode {
	TDCLASS(VisualScriptPreload, VisualScriptNode);

	// A counted reference: the resource stays loaded for as long as this node holds it, even when
	// no running graph uses it. It is null until a resource is set.
	Ref<Resource> preload;

protected:
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 0; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(); }
	// Depends on whether a resource is set and on its kind, so callers must expect an answer for
	// the empty case as well.
	PropertyInfo get_output_value_port_info(int p_idx) const override;
	String get_caption() const override { return "Preload"; }
	String get_category() const override { return "data"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	void set_preload(const Ref<Resource> &p_preload);
	Ref<Resource> get_preload() const { return preload; }
};

// A file path as a string; loads nothing.
class VisualScriptResourcePath : public VisualScriptNode {
	TDCLASS(VisualScriptResourcePath, VisualScriptNode);

	// Keeping a string and not a reference means that nothing is held in memory and that the file
	// may be missing; that shows only when the graph uses the path.
	String path;

protected:
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 0; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(); }
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(Variant::STRING, path); }
	String get_caption() const override { return "Resource Path"; }
	String get_category() const override { return "data"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	void set_resource_path(const String &p_path);
	String get_resource_path() { return path; }
};

// A node kind defined by the script attached to the node: its ports, texts,
// working memory and step are answered by the script's methods.
class VisualScriptCustomNode : public VisualScriptNode {
	TDCLASS(VisualScriptCustomNode, VisualScriptNode);

protected:
	static void _bind_methods();

public:
	// None of the answers from here on is a constant, because the class keeps no settings of its
	// own. They can change whenever the script does, so callers shouldn't hold on to a port count
	// across such a change.
	int get_output_sequence_port_count() const override;
	bool has_input_sequence_port() const override;
	String get_output_sequence_port_text(int p_port) const override;
	int get_input_value_port_count() const override;
	int get_output_value_port_count() const override;
	PropertyInfo get_input_value_port_info(int p_idx) const override;
	PropertyInfo get_output_value_port_info(int p_idx) const override;
	String get_caption() const override;
	String get_text() const override;
	String get_category() const override;
	// The run-time object works through the attached script, so a custom node without a usable
	// script still has to give a defined result here.
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	// Another script may report other ports, so connections made under the old one may no longer
	// fit, and whoever displays the node needs to learn of it.
	void _script_changed();

	VisualScriptCustomNode();
};

// Calls the "_subcall" method of the script attached to the node.
class VisualScriptSubCall : public VisualScriptNode {
	TDCLASS(VisualScriptSubCall, VisualScriptNode);

	// Const, so the port and text queries can ask it as well as instance(). One shared test keeps
	// the shape shown in the editor and the behaviour at run time in agreement.
	bool _usable() const;

public:
	int get_output_sequence_port_count() const override { return 1; }
	bool has_input_sequence_port() const override { return true; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	// The inputs follow the parameters of the script's method, so editing that method can change
	// the number of ports. The single output for its result stays in any case.
	int get_input_value_port_count() const override;
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override;
	PropertyInfo get_output_value_port_info(int p_idx) const override;
	String get_caption() const override { return "SubCall"; }
	String get_text() const override;
	String get_category() const override { return "custom"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;
};

// Builds a value of a built-in type with one of its constructors.
class VisualScriptConstructor : public VisualScriptNode {
	TDCLASS(VisualScriptConstructor, VisualScriptNode);

	Variant::Type type = Variant::NIL;
	// Describes the one overload in use. It is stored apart from type, so both must be set to a
	// matching pair: the type names the value that comes out, this the arguments that go in.
	MethodInfo constructor;

protected:
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	// One input for each parameter of the chosen overload: Vector2 built from x and y has two.
	// Until an overload is set the description is empty and the node has no inputs.
	int get_input_value_port_count() const override { return constructor.args.size(); }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override;
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(type, "value"); }
	String get_caption() const override { return "Construct " + Variant::get_type_name(type); }
	String get_category() const override { return "functions"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	void set_constructor_type(Variant::Type p_type);
	Variant::Type get_constructor_type() const { return type; }
	// Takes the description as a dictionary because a MethodInfo can't be stored as a property
	// value itself. Choosing another overload changes the input ports.
	void set_constructor(const Dictionary &p_info);
	// The MethodInfo turns itself into a dictionary in the return statement, so the caller gets a
	// description of its own and can't alter the node through it.
	Dictionary get_constructor() const { return constructor; }
};

// Takes a value of a built-in type apart into its named elements.
class VisualScriptDeconstruct : public VisualScriptNode {
	TDCLASS(VisualScriptDeconstruct, VisualScriptNode);

	// One named part of the value, such as x of a Vector2, with the type its output port carries.
	struct Element {
		StringName name;
		Variant::Type type = Variant::NIL;
	};

	// Derived from type, and the source of the output port count: for Vector2 it holds x and y,
	// which makes two outputs. It must be renewed whenever type changes, or the ports would still
	// describe the former type.
	Vector<Element> elements;
	Variant::Type type = Variant::NIL;

	void _update_elements();
	// Puts back a stored element list, so the ports exist as soon as a script is loaded and saved
	// connections find them. The array has to have the layout that _get_elem_cache writes; change
	// the two together.
	void _set_elem_cache(const Array &p_elements);
	Array _get_elem_cache() const;

protected:
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 1; }
	int get_output_value_port_count() const override { return elements.size(); }
	// There is one input, so p_idx isn't looked at; the value to be taken apart is expected in the
	// chosen type.
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(type, "value"); }
	PropertyInfo get_output_value_port_info(int p_idx) const override;
	String get_caption() const override { return "Deconstruct " + Variant::get_type_name(type); }
	String get_category() const override { return "functions"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	// Replaces the whole set of outputs: going from Vector2 to Vector3 makes two ports three.
	// Connections to elements that the new type lacks lose their port.
	void set_deconstruct_type(Variant::Type p_type);
	Variant::Type get_deconstruct_type() const { return type; }
};

// The engine singleton of that name, or null (after the registry's report
// when the engine has none of that name); null too where no engine object
// exists (tools and tests without one).
Object *visual_script_engine_singleton(const String &p_name);

// The same without a report, for editor queries.
Object *visual_script_find_engine_singleton(const String &p_name);

// "Any" and the names of the value types 1 to 26: the hint of every type
// choice, so that the enumeration index is the type and "Any" stands for nil.
String visual_script_type_list_hint();

// The catalogue factory of a kind whose nodes start with default settings.
template <class T>
Ref<VisualScriptNode> create_node_generic(const String &p_name) {
	// T must derive from VisualScriptNode, or the conversion in the return statement won't
	// compile. p_name isn't used, because the type alone decides what is made; it is there so that
	// the function has the signature the catalogue expects.
	Ref<T> node;
	// This is the reference's own instance(), called with a dot, which creates the T object. It
	// isn't the node's instance(p_instance), which builds the run-time object. Without this line
	// the reference would stay null.
	node.instance();
	// The conversion to the base reference shares the count, so the node outlives the local
	// reference and belongs to the caller.
	return node;
}

void register_visual_script_nodes();
void unregister_visual_script_nodes();
