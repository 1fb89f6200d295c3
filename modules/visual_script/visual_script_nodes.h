#pragma once

#include "core/io/multiplayer_api.h"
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

	struct Argument {
		String name;
		Variant::Type type = Variant::NIL;
		PropertyHint hint = PROPERTY_HINT_NONE;
		String hint_string;
	};

	Vector<Argument> arguments;
	bool stack_less = false;
	int stack_size = 256;
	MultiplayerAPI::RPCMode rpc_mode = MultiplayerAPI::RPC_MODE_DISABLED;
	bool sequenced = true;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

public:
	// The largest flow stack a function may ask for; each entry is four
	// bytes of every call's frame.
	static const int MAX_STACK_SIZE = 100000;

	int get_output_sequence_port_count() const override { return 1; }
	bool has_input_sequence_port() const override { return false; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return 0; }
	int get_output_value_port_count() const override { return arguments.size(); }
	PropertyInfo get_input_value_port_info(int p_idx) const override;
	PropertyInfo get_output_value_port_info(int p_idx) const override;
	String get_caption() const override { return "Function"; }
	String get_text() const override;
	String get_category() const override { return "flow_control"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	void add_argument(Variant::Type p_type, const String &p_name, int p_index = -1, PropertyHint p_hint = PROPERTY_HINT_NONE, const String &p_hint_string = String());
	void set_argument_type(int p_argidx, Variant::Type p_type);
	Variant::Type get_argument_type(int p_argidx) const;
	void set_argument_name(int p_argidx, const String &p_name);
	String get_argument_name(int p_argidx) const;
	void remove_argument(int p_argidx);
	int get_argument_count() const { return arguments.size(); }

	void set_stack_less(bool p_enable) { stack_less = p_enable; }
	bool is_stack_less() const { return stack_less; }
	void set_sequenced(bool p_enable) { sequenced = p_enable; }
	bool is_sequenced() const { return sequenced; }
	void set_stack_size(int p_size);
	int get_stack_size() const { return stack_size; }
	void set_rpc_mode(MultiplayerAPI::RPCMode p_mode) { rpc_mode = p_mode; }
	MultiplayerAPI::RPCMode get_rpc_mode() const { return rpc_mode; }
};

// "Any" and the names of the value types 1 to 26: the hint of every type
// choice, so that the enumeration index is the type and "Any" stands for nil.
String visual_script_type_list_hint();

// The catalogue factory of a kind whose nodes start with default settings.
template <class T>
Ref<VisualScriptNode> create_node_generic(const String &p_name) {
	Ref<T> node;
	node.instance();
	return node;
}

void register_visual_script_nodes();
void unregister_visual_script_nodes();
