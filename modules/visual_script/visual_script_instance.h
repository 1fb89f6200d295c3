#pragma once

#include "core/map.h"
#include "core/set.h"
#include "core/script_language.h"
#include "core/string_name.h"
#include "core/variant.h"
#include "core/vector.h"

class VisualScript;
class VisualScriptNodeInstance;
class VisualScriptFunctionState;

// The state of one visual script on one object: the values of its member
// variables and, per function, flat run-time tables built once when the
// script is attached. Every port is resolved to a slot of the function's
// variant stack or of the shared default-value table, every sequence output
// to the node instance that follows it, so a step needs no look-up.
//
// One instance must not run on two threads at once: member variables are
// shared by all its calls. The tables never change after create().
class VisualScriptInstance : public ScriptInstance {
	friend class VisualScript;
	friend class VisualScriptFunctionState;
	friend class VisualScriptLanguage;

public:
	struct Function {
		int node = -1;
		int variant_slots = 0;
		int trash_slot = 0;
		int flow_stack_size = 0;
		int pass_stack_size = 0;
		int node_count = 0;
		int argument_count = 0;
	};

private:
	Object *owner = nullptr;
	// Told apart from a later instance that takes the same address.
	const uint64_t serial;
	Ref<VisualScript> script;
	Map<StringName, Variant> variables;
	Map<int, VisualScriptNodeInstance *> instances;
	Map<StringName, Function> functions;
	Vector<Variant> default_value_table;
	int max_input_count = 0;
	int max_output_count = 0;

	// The frame of one call, carved in one piece; the offsets are recomputed
	// from the function record each time the loop starts, so a byte copy of
	// a frame resumes from its new address.
	struct FrameLayout {
		int variant_bytes = 0;
		int sequence_bits_offset = 0;
		int input_pointers_offset = 0;
		int output_pointers_offset = 0;
		int flow_stack_offset = 0;
		int pass_stack_offset = 0;
		int total = 0;
	};
	FrameLayout _frame_layout(const Function &p_function) const;
	// Gives a node instance its slot and target tables; false with a report
	// when its port counts are past the limit or an allocation is refused.
	static bool _build_node_tables(VisualScriptNodeInstance *p_instance, const StringName &p_function);

	// What a dependency step works on: the regions of the running frame and
	// the call's error state, passed as one pointer.
	struct StepContext {
		int pass = 0;
		int *pass_stack = nullptr;
		const Variant **input_args = nullptr;
		Variant **output_args = nullptr;
		Variant *variant_stack = nullptr;
		Variant::CallError *error = nullptr;
		String *error_str = nullptr;
		VisualScriptNodeInstance *error_node = nullptr;
	};
	// Steps one entry of a dependency order; false when it failed.
	bool _step_dependency(VisualScriptNodeInstance *p_node, StepContext *p_context);
	static void _order_dependencies(VisualScriptNodeInstance *p_node, Vector<int> &r_marks);
	Variant _call_internal(const StringName &p_method, void *p_stack, int p_stack_size, VisualScriptNodeInstance *p_node, int p_flow_stack_pos, int p_pass, bool p_resuming_yield, Variant::CallError &r_error);
	// Reports a failed call at the node: to the debugger when one takes it,
	// else as a script error.
	void _report_error(const StringName &p_method, int p_node_id, const String &p_text, const Variant::CallError &p_error);

public:
	// The most nodes one function is built with. Each node that sequence flow
	// enters keeps the list of data nodes it steps, so a function's lists grow
	// with its flow nodes times its data nodes: at this bound they stay under
	// a few megabytes, and hand-made graphs have a few hundred nodes.
	static const int MAX_FUNCTION_NODES = 4096;

	// Main steps one call may take before it fails, 0 for no bound. Graphs
	// may loop for ever as any program may; the fuzz targets and tests that
	// run arbitrary graphs set a bound so that an endless loop ends. Zero in
	// the engine.
	static int step_limit;

	// Whether p_instance, made with p_serial for the owner of that id, is
	// still that owner's instance. Static: it reads nothing of a freed one.
	static bool lives(const VisualScriptInstance *p_instance, ObjectID p_owner_id, uint64_t p_serial);
	uint64_t get_serial() const { return serial; }

	// Builds the tables; the script must be valid. See the header comment.
	void create(const Ref<VisualScript> &p_script, Object *p_owner);

	Object *get_owner_ptr() const { return owner; }
	// The owner as the value a graph's `self` gives: a Reference that
	// handles hold is counted, so self returned, stored or bound keeps it as
	// any other reference does; one no handle holds yet (its _init) or whose
	// count ran out (its PREDELETE) is given plain.
	Variant get_self_value() const;
	Object *get_owner() override { return owner; }
	const Map<StringName, Function> &get_functions() const { return functions; }
	const Map<int, VisualScriptNodeInstance *> &get_node_instances() const { return instances; }
	const Vector<Variant> &get_default_value_table() const { return default_value_table; }
	int get_max_input_count() const { return max_input_count; }
	int get_max_output_count() const { return max_output_count; }

	// The member variables, for the variable nodes, which read and write
	// them in place. Null when the script declares no such variable.
	Variant *get_variable_ptr(const StringName &p_name);
	bool set_variable(const StringName &p_name, const Variant &p_value);
	bool get_variable(const StringName &p_name, Variant *r_variable) const;

	bool set(const StringName &p_name, const Variant &p_value) override;
	bool get(const StringName &p_name, Variant &r_ret) const override;
	void get_property_list(List<PropertyInfo> *p_properties) const override;
	Variant::Type get_property_type(const StringName &p_name, bool *r_is_valid = nullptr) const override;
	void get_method_list(List<MethodInfo> *p_list) const override;
	bool has_method(const StringName &p_method) const override;
	using ScriptInstance::call;
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override;
	void notification(int p_notification) override;
	Ref<Script> get_script() const override;
	MultiplayerAPI::RPCMode get_rpc_mode(const StringName &p_method) const override;
	MultiplayerAPI::RPCMode get_rset_mode(const StringName &p_variable) const override;
	ScriptLanguage *get_language() override;

	VisualScriptInstance();
	~VisualScriptInstance() override;
};
