#pragma once

#include "core/method_info.h"
#include "core/node_path.h"
#include "modules/visual_script/visual_script_node.h"

// Calls a method: of the script's own object, of a node reached by a path,
// of an object or value on the first input, or of an engine singleton; or
// sends the call to remote peers. Its ports follow the called method: one
// input per argument, an output for the return value, and no sequence ports
// for a constant method, which makes it a data node.
class VisualScriptFunctionCall : public VisualScriptNode {
	TDCLASS(VisualScriptFunctionCall, VisualScriptNode);

public:
	enum CallMode : uint32_t {
		CALL_MODE_SELF,
		CALL_MODE_NODE_PATH,
		CALL_MODE_INSTANCE,
		CALL_MODE_BASIC_TYPE,
		CALL_MODE_SINGLETON,
	};

	enum RPCCallMode : uint32_t {
		RPC_DISABLED,
		RPC_RELIABLE,
		RPC_UNRELIABLE,
		RPC_RELIABLE_TO_ID,
		RPC_UNRELIABLE_TO_ID
	};

	// The extra argument ports a method with a variable number of arguments
	// offers (hidden by default through use_default_args).
	static const int VARARG_EXTRA_ARGUMENTS = 10;

private:
	CallMode call_mode = CALL_MODE_SELF;
	StringName base_type = "Object";
	String base_script;
	Variant::Type basic_type = Variant::NIL;
	NodePath base_path;
	StringName function;
	int use_default_args = 0;
	RPCCallMode rpc_call_mode = RPC_DISABLED;
	StringName singleton;
	bool validate = true;
	MethodInfo method_cache;

	StringName _get_base_type() const;
	int _get_argument_count() const;
	void _update_method_cache();
	void _set_argument_cache(const Dictionary &p_cache);
	Dictionary _get_argument_cache() const;

protected:
	void _validate_property(PropertyInfo &p_property) const override;
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override;
	bool has_input_sequence_port() const override;
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override;
	int get_output_value_port_count() const override;
	PropertyInfo get_input_value_port_info(int p_idx) const override;
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(); }
	String get_caption() const override;
	String get_text() const override;
	String get_category() const override { return "functions"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;
	TypeGuess guess_output_type(TypeGuess *p_inputs, int p_output) const override;

	void set_base_type(const StringName &p_type);
	StringName get_base_type() const { return base_type; }
	void set_base_script(const String &p_path);
	String get_base_script() const { return base_script; }
	void set_basic_type(Variant::Type p_type);
	Variant::Type get_basic_type() const { return basic_type; }
	void set_singleton(const StringName &p_type);
	StringName get_singleton() const { return singleton; }
	void set_function(const StringName &p_type);
	StringName get_function() const { return function; }
	void set_base_path(const NodePath &p_type);
	NodePath get_base_path() const { return base_path; }
	void set_call_mode(CallMode p_mode);
	CallMode get_call_mode() const { return call_mode; }
	void set_use_default_args(int p_amount);
	int get_use_default_args() const { return use_default_args; }
	void set_rpc_call_mode(RPCCallMode p_mode);
	RPCCallMode get_rpc_call_mode() const { return rpc_call_mode; }
	// With validate off, errors of the called method are dropped and the
	// flow goes on as if the call had worked: a failed call is silent. The
	// node's own failures (no node at the path, no such singleton) are
	// reported either way.
	void set_validate(bool p_amount) { validate = p_amount; }
	bool get_validate() const { return validate; }
};

// Writes a property of the owner, of a node by path, of an object on an
// input or of a built-in value on an input, optionally one member of it
// and optionally combined with its old value.
class VisualScriptPropertySet : public VisualScriptNode {
	TDCLASS(VisualScriptPropertySet, VisualScriptNode);

public:
	enum CallMode : uint32_t {
		CALL_MODE_SELF,
		CALL_MODE_NODE_PATH,
		CALL_MODE_INSTANCE,
		CALL_MODE_BASIC_TYPE,
	};

	enum AssignOp : uint32_t {
		ASSIGN_OP_NONE,
		ASSIGN_OP_ADD,
		ASSIGN_OP_SUB,
		ASSIGN_OP_MUL,
		ASSIGN_OP_DIV,
		ASSIGN_OP_MOD,
		ASSIGN_OP_SHIFT_LEFT,
		ASSIGN_OP_SHIFT_RIGHT,
		ASSIGN_OP_BIT_AND,
		ASSIGN_OP_BIT_OR,
		ASSIGN_OP_BIT_XOR,
		ASSIGN_OP_MAX
	};

private:
	PropertyInfo type_cache;
	CallMode call_mode = CALL_MODE_SELF;
	Variant::Type basic_type = Variant::NIL;
	StringName base_type = "Object";
	String base_script;
	NodePath base_path;
	StringName property;
	StringName index;
	AssignOp assign_op = ASSIGN_OP_NONE;

	void _update_base_type();
	void _set_type_cache(const Dictionary &p_type);
	Dictionary _get_type_cache() const;

protected:
	void _validate_property(PropertyInfo &p_property) const override;
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return call_mode == CALL_MODE_BASIC_TYPE ? 0 : 1; }
	bool has_input_sequence_port() const override { return call_mode != CALL_MODE_BASIC_TYPE; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return (call_mode == CALL_MODE_INSTANCE || call_mode == CALL_MODE_BASIC_TYPE) ? 2 : 1; }
	int get_output_value_port_count() const override { return (call_mode == CALL_MODE_INSTANCE || call_mode == CALL_MODE_BASIC_TYPE) ? 1 : 0; }
	PropertyInfo get_input_value_port_info(int p_idx) const override;
	PropertyInfo get_output_value_port_info(int p_idx) const override;
	String get_caption() const override;
	String get_text() const override;
	String get_category() const override { return "functions"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;
	TypeGuess guess_output_type(TypeGuess *p_inputs, int p_output) const override;

	void set_base_type(const StringName &p_type);
	StringName get_base_type() const { return base_type; }
	void set_base_script(const String &p_path);
	String get_base_script() const { return base_script; }
	void set_basic_type(Variant::Type p_type);
	Variant::Type get_basic_type() const { return basic_type; }
	void set_property(const StringName &p_type);
	StringName get_property() const { return property; }
	void set_base_path(const NodePath &p_type);
	NodePath get_base_path() const { return base_path; }
	void set_call_mode(CallMode p_mode);
	CallMode get_call_mode() const { return call_mode; }
	void set_index(const StringName &p_type);
	StringName get_index() const { return index; }
	void set_assign_op(AssignOp p_op);
	AssignOp get_assign_op() const { return assign_op; }
};

// Reads a property of the owner, of a node by path, of an object on an
// input or of a built-in value on an input, optionally one member of it.
class VisualScriptPropertyGet : public VisualScriptNode {
	TDCLASS(VisualScriptPropertyGet, VisualScriptNode);

public:
	enum CallMode : uint32_t {
		CALL_MODE_SELF,
		CALL_MODE_NODE_PATH,
		CALL_MODE_INSTANCE,
		CALL_MODE_BASIC_TYPE,
	};

private:
	Variant::Type type_cache = Variant::NIL;
	CallMode call_mode = CALL_MODE_SELF;
	Variant::Type basic_type = Variant::NIL;
	StringName base_type = "Object";
	String base_script;
	NodePath base_path;
	StringName property;
	StringName index;

	void _update_base_type();
	void _update_cache();
	void _set_type_cache(Variant::Type p_type) { type_cache = p_type; }
	Variant::Type _get_type_cache() const { return type_cache; }

protected:
	void _validate_property(PropertyInfo &p_property) const override;
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return (call_mode == CALL_MODE_INSTANCE || call_mode == CALL_MODE_BASIC_TYPE) ? 1 : 0; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override;
	PropertyInfo get_output_value_port_info(int p_idx) const override;
	String get_caption() const override { return "Get " + String(property); }
	String get_text() const override;
	String get_category() const override { return "functions"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	void set_base_type(const StringName &p_type);
	StringName get_base_type() const { return base_type; }
	void set_base_script(const String &p_path);
	String get_base_script() const { return base_script; }
	void set_basic_type(Variant::Type p_type);
	Variant::Type get_basic_type() const { return basic_type; }
	void set_property(const StringName &p_type);
	StringName get_property() const { return property; }
	void set_base_path(const NodePath &p_type);
	NodePath get_base_path() const { return base_path; }
	void set_call_mode(CallMode p_mode);
	CallMode get_call_mode() const { return call_mode; }
	void set_index(const StringName &p_type);
	StringName get_index() const { return index; }
};

// Emits one of the script's own custom signals from the owner object, with
// the inputs as its arguments.
class VisualScriptEmitSignal : public VisualScriptNode {
	TDCLASS(VisualScriptEmitSignal, VisualScriptNode);

	StringName name;

protected:
	void _validate_property(PropertyInfo &p_property) const override;
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 1; }
	bool has_input_sequence_port() const override { return true; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override;
	int get_output_value_port_count() const override { return 0; }
	PropertyInfo get_input_value_port_info(int p_idx) const override;
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(); }
	String get_caption() const override { return "Emit " + String(name); }
	String get_category() const override { return "functions"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	void set_signal(const StringName &p_type);
	StringName get_signal() const { return name; }
};

void register_visual_script_func_nodes();
