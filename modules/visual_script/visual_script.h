#pragma once

#include "core/dictionary.h"
#include "core/list.h"
#include "core/map.h"
#include "core/math/vector2.h"
#include "core/script_language.h"
#include "core/set.h"
#include "modules/visual_script/visual_script_instance_table.h"
#include "modules/visual_script/visual_script_node.h"

class VisualScriptInstance;

// A script whose methods are node graphs: functions of nodes joined by
// sequence connections (what runs next) and data connections (which output
// feeds which input), member variables and custom signals. The whole content
// is stored as one "data" dictionary.
//
// While the script has instances it is in use: the instances read its tables
// directly, so most edits are refused until the last instance is gone.
// Editing takes no lock; only the table of instances changes under the
// language's lock, and its count is read whole without it.
class VisualScript : public Script {
	TDCLASS(VisualScript, Script);
	TDSAVE_TYPE(VisualScript);

	friend class VisualScriptInstance;

public:
	// The widths of the packed connection keys below: ids and ports past them
	// would alias other connections, so the editing operations refuse them.
	static const int MAX_NODE_ID = (1 << 24) - 1;
	static const int MAX_SEQUENCE_OUTPUT = (1 << 16) - 1;
	static const int MAX_VALUE_PORT = (1 << 8) - 1;

	// Packed into one key: from_node bits 0-23, from_output 24-39, to_node
	// 40-63. Sets of them are ordered by the key as an unsigned number.
	struct SequenceConnection {
		uint64_t from_node : 24;
		uint64_t from_output : 16;
		uint64_t to_node : 24;

		uint64_t get_key() const { return uint64_t(from_node) | (uint64_t(from_output) << 24) | (uint64_t(to_node) << 40); }
		bool operator<(const SequenceConnection &p_other) const { return get_key() < p_other.get_key(); }
		SequenceConnection() :
				from_node(0), from_output(0), to_node(0) {}
	};

	// Packed: from_node bits 0-23, from_port 24-31, to_node 32-55, to_port 56-63.
	struct DataConnection {
		uint64_t from_node : 24;
		uint64_t from_port : 8;
		uint64_t to_node : 24;
		uint64_t to_port : 8;

		uint64_t get_key() const { return uint64_t(from_node) | (uint64_t(from_port) << 24) | (uint64_t(to_node) << 32) | (uint64_t(to_port) << 56); }
		bool operator<(const DataConnection &p_other) const { return get_key() < p_other.get_key(); }
		DataConnection() :
				from_node(0), from_port(0), to_node(0), to_port(0) {}
	};

	struct Function {
		struct NodeData {
			Point2 pos;
			Ref<VisualScriptNode> node;
		};

		Map<int, NodeData> nodes;
		Set<SequenceConnection> sequence_connections;
		Set<DataConnection> data_connections;
		// The entry node (its one VisualScriptFunction), or -1.
		int function_id = -1;
		Vector2 scroll;
	};

	struct Variable {
		PropertyInfo info;
		Variant default_value;
		bool _export = false;
	};

	struct Argument {
		String name;
		Variant::Type type = Variant::NIL;
	};

private:
	StringName base_type;
	Map<StringName, Function> functions;
	Map<StringName, Variable> variables;
	Map<StringName, Vector<Argument>> custom_signals;
	VisualScriptInstanceTable instances;

	void _node_ports_changed(int p_id);
	void _detach_node(int p_id, const Ref<VisualScriptNode> &p_node);
	// Clears every function, detaching each node first.
	void _clear_functions();

	void _set_variable_info(const StringName &p_name, const Dictionary &p_info);
	Dictionary _get_variable_info(const StringName &p_name) const;

	void _set_data(const Dictionary &p_data);
	Dictionary _get_data() const;

protected:
	static void _bind_methods();

public:
	// Functions.
	void add_function(const StringName &p_name);
	bool has_function(const StringName &p_name) const;
	void remove_function(const StringName &p_name);
	void rename_function(const StringName &p_name, const StringName &p_new_name);
	void set_function_scroll(const StringName &p_name, const Vector2 &p_scroll);
	Vector2 get_function_scroll(const StringName &p_name) const;
	void get_function_list(List<StringName> *r_functions) const;
	int get_function_node_id(const StringName &p_name) const;

	// Nodes; ids are unique across all functions of the script.
	void add_node(const StringName &p_func, int p_id, const Ref<VisualScriptNode> &p_node, const Point2 &p_pos = Point2());
	void remove_node(const StringName &p_func, int p_id);
	bool has_node(const StringName &p_func, int p_id) const;
	Ref<VisualScriptNode> get_node(const StringName &p_func, int p_id) const;
	void set_node_position(const StringName &p_func, int p_id, const Point2 &p_pos);
	Point2 get_node_position(const StringName &p_func, int p_id) const;
	void get_node_list(const StringName &p_func, List<int> *r_nodes) const;
	// One past the largest id in use, 0 for a script without nodes.
	int get_available_id() const;

	// Sequence connections.
	void sequence_connect(const StringName &p_func, int p_from_node, int p_from_output, int p_to_node);
	void sequence_disconnect(const StringName &p_func, int p_from_node, int p_from_output, int p_to_node);
	bool has_sequence_connection(const StringName &p_func, int p_from_node, int p_from_output, int p_to_node) const;
	void get_sequence_connection_list(const StringName &p_func, List<SequenceConnection> *r_connection) const;
	Set<int> get_output_sequence_ports_connected(const String &p_func, int p_from_node) const;

	// Data connections.
	void data_connect(const StringName &p_func, int p_from_node, int p_from_port, int p_to_node, int p_to_port);
	void data_disconnect(const StringName &p_func, int p_from_node, int p_from_port, int p_to_node, int p_to_port);
	bool has_data_connection(const StringName &p_func, int p_from_node, int p_from_port, int p_to_node, int p_to_port) const;
	void get_data_connection_list(const StringName &p_func, List<DataConnection> *r_connection) const;
	bool is_input_value_port_connected(const StringName &p_func, int p_node, int p_port) const;
	// The first connection in key order into the port.
	bool get_input_value_port_connection_source(const StringName &p_func, int p_node, int p_port, int *r_node, int *r_port) const;

	// Member variables.
	void add_variable(const StringName &p_name, const Variant &p_default_value = Variant(), bool p_export = false);
	bool has_variable(const StringName &p_name) const;
	void remove_variable(const StringName &p_name);
	void set_variable_default_value(const StringName &p_name, const Variant &p_value);
	Variant get_variable_default_value(const StringName &p_name) const;
	void set_variable_info(const StringName &p_name, const PropertyInfo &p_info);
	PropertyInfo get_variable_info(const StringName &p_name) const;
	void set_variable_export(const StringName &p_name, bool p_export);
	bool get_variable_export(const StringName &p_name) const;
	void get_variable_list(List<StringName> *r_variables) const;
	void rename_variable(const StringName &p_name, const StringName &p_new_name);

	// Custom signals.
	void add_custom_signal(const StringName &p_name);
	bool has_custom_signal(const StringName &p_name) const;
	void custom_signal_add_argument(const StringName &p_func, Variant::Type p_type, const String &p_name, int p_index = -1);
	void custom_signal_set_argument_type(const StringName &p_func, int p_argidx, Variant::Type p_type);
	Variant::Type custom_signal_get_argument_type(const StringName &p_func, int p_argidx) const;
	void custom_signal_set_argument_name(const StringName &p_func, int p_argidx, const String &p_name);
	String custom_signal_get_argument_name(const StringName &p_func, int p_argidx) const;
	void custom_signal_remove_argument(const StringName &p_func, int p_argidx);
	int custom_signal_get_argument_count(const StringName &p_func) const;
	void custom_signal_swap_argument(const StringName &p_func, int p_argidx, int p_with_argidx);
	void remove_custom_signal(const StringName &p_name);
	void rename_custom_signal(const StringName &p_name, const StringName &p_new_name);
	void get_custom_signal_list(List<StringName> *r_custom_signals) const;

	void set_instance_base_type(const StringName &p_type);

	// How many objects run this script now.
	int get_instance_count() const { return instances.size(); }

	// The script interface.
	bool can_instance() const override { return true; }
	Ref<Script> get_base_script() const override { return Ref<Script>(); }
	StringName get_instance_base_type() const override { return base_type; }
	ScriptInstance *instance_create(Object *p_this) override;
	bool instance_has(const Object *p_this) const override;
	bool has_source_code() const override { return false; }
	String get_source_code() const override { return String(); }
	void set_source_code(const String &p_code) override {}
	Error reload(bool p_keep_state = false) override { return OK; }
	bool has_method(const StringName &p_method) const override;
	MethodInfo get_method_info(const StringName &p_method) const override;
	bool is_tool() const override { return false; }
	bool is_valid() const override { return true; }
	ScriptLanguage *get_language() const override;
	bool has_script_signal(const StringName &p_signal) const override;
	void get_script_signal_list(List<MethodInfo> *r_signals) const override;
	bool get_property_default_value(const StringName &p_property, Variant &r_value) const override;
	void get_script_method_list(List<MethodInfo> *p_list) const override;
	void get_script_property_list(List<PropertyInfo> *p_list) const override;
	String get_base_extension() const override { return "vs"; }

	VisualScript();
	~VisualScript() override;
};
