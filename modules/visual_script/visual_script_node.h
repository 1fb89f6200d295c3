#pragma once

#include "core/array.h"
#include "core/property_info.h"
#include "core/resource.h"
#include "core/script_language.h"
#include "core/set.h"
#include "core/string_name.h"
#include "core/variant.h"
#include "core/vector.h"

class VisualScript;
class VisualScriptInstance;
class VisualScriptNodeInstance;

// One node of a visual script graph, the design-time half: its sequence and
// value ports, the default values of its unconnected inputs and the factory
// of its run-time half. One node serves every instance of the scripts that
// hold it; each script instance makes its own VisualScriptNodeInstance.
//
// Ownership: the functions of a script hold their nodes by reference; the
// node keeps a plain set of the scripts that hold it (they add and remove
// themselves), so a node never keeps a script alive.
class VisualScriptNode : public Resource {
	TDCLASS(VisualScriptNode, Resource);

	friend class VisualScript;

	Set<VisualScript *> using_scripts;
	Array default_input_values;
	bool breakpoint = false;

	void _set_default_input_values(Array p_values);
	Array _get_default_input_values() const;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	// A guessed port type, for editors that follow types along a graph.
	struct TypeGuess {
		Variant::Type type = Variant::NIL;
		StringName class_name;
		Ref<Script> script;
	};

	virtual int get_output_sequence_port_count() const = 0;
	virtual bool has_input_sequence_port() const = 0;
	virtual String get_output_sequence_port_text(int p_port) const = 0;
	virtual bool has_mixed_input_and_sequence_ports() const { return false; }
	virtual int get_input_value_port_count() const = 0;
	virtual int get_output_value_port_count() const = 0;
	virtual PropertyInfo get_input_value_port_info(int p_idx) const = 0;
	virtual PropertyInfo get_output_value_port_info(int p_idx) const = 0;
	virtual String get_caption() const = 0;
	virtual String get_text() const { return String(); }
	virtual String get_category() const = 0;
	// A new run-time half for one script instance, owned by the caller, which
	// fills in its addressing before the first step.
	virtual VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) = 0;
	virtual TypeGuess guess_output_type(TypeGuess *p_inputs, int p_output) const;

	// The script with the lowest address among those holding the node, or
	// null: any stable pick serves the kinds that look up their script.
	Ref<VisualScript> get_visual_script() const;

	void set_default_input_value(int p_port, const Variant &p_value);
	Variant get_default_input_value(int p_port) const;
	// Kinds call it after a setting changed their ports: the defaults are
	// fitted to the new ports, then "ports_changed" is emitted.
	void ports_changed_notify();
	// Grows the defaults to the input count (never shrinks them) and converts
	// each one to its port's type, or to the type's default when it cannot.
	void validate_input_default_values();

	void set_breakpoint(bool p_breakpoint) { breakpoint = p_breakpoint; }
	bool is_breakpoint() const { return breakpoint; }
};

// The run-time half of a node: where its ports live in the running
// function's variant stack, which node follows each sequence output, and
// which data nodes are stepped before it. The script instance fills every
// field below after instance() returns; node kinds derive from this class
// and keep whatever their step needs (usually their node and instance).
class VisualScriptNodeInstance {
	friend class VisualScriptInstance;
	friend class VisualScriptLanguage;

public:
	// An input addressing word: the low 24 bits index the variant stack, or
	// with the default bit the script instance's table of default values.
	enum {
		INPUT_DEFAULT_BIT = 1 << 24,
		INPUT_INDEX_MASK = INPUT_DEFAULT_BIT - 1,
	};

	enum StartMode {
		START_MODE_BEGIN_SEQUENCE,
		START_MODE_CONTINUE_SEQUENCE,
		START_MODE_RESUME_YIELD,
	};

	// A step's result: the sequence output to follow in the low 24 bits, the
	// flags above. Node kinds and the executor agree on these bit for bit.
	enum {
		STEP_OUTPUT_MASK = (1 << 24) - 1,
		STEP_PUSH_STACK_BIT = 1 << 24,
		STEP_GO_BACK_BIT = 1 << 25,
		STEP_NO_ADVANCE_BIT = 1 << 26,
		STEP_EXIT_FUNCTION_BIT = 1 << 27,
		STEP_YIELD_BIT = 1 << 28,
	};

	// A flow stack entry: the node id, and the mark of a node that asked to
	// be entered again when the flow after it ends.
	enum {
		FLOW_PUSHED_BIT = 1 << 30,
		FLOW_NODE_MASK = FLOW_PUSHED_BIT - 1,
	};

private:
	int id = 0;
	int node_index = 0;
	VisualScriptNodeInstance **sequence_targets = nullptr;
	int sequence_output_count = 0;
	Vector<VisualScriptNodeInstance *> dependencies;
	// Every node the dependency step would reach from this one, in the order
	// it steps them (depth first, each once, a node after its own
	// dependencies): resolved when the instance is built, so a main step
	// walks a flat list instead of recursing. Kept only by the nodes that
	// sequence flow enters, the only ones a main step starts from.
	Vector<VisualScriptNodeInstance *> dependency_order;
	int *input_slots = nullptr;
	int input_port_count = 0;
	int *output_slots = nullptr;
	int output_port_count = 0;
	int working_memory_slot = -1;
	int pass_idx = -1;
	VisualScriptNode *base_node = nullptr;

public:
	int get_id() const { return id; }
	VisualScriptNode *get_base_node() const { return base_node; }
	int get_input_port_count() const { return input_port_count; }
	int get_output_port_count() const { return output_port_count; }
	int get_sequence_output_count() const { return sequence_output_count; }
	// The addressing the script instance filled in, for tools and tests.
	int get_node_index() const { return node_index; }
	int get_input_slot(int p_port) const { return input_slots[p_port]; }
	int get_output_slot(int p_port) const { return output_slots[p_port]; }
	VisualScriptNodeInstance *get_sequence_target(int p_output) const { return sequence_targets[p_output]; }
	const Vector<VisualScriptNodeInstance *> &get_dependencies() const { return dependencies; }
	const Vector<VisualScriptNodeInstance *> &get_dependency_order() const { return dependency_order; }
	int get_working_memory_slot() const { return working_memory_slot; }
	int get_pass_idx() const { return pass_idx; }

	virtual int get_working_memory_size() const { return 0; }
	// Reads inputs only through p_inputs (they may point into the shared
	// default table), writes outputs through p_outputs. On failure sets the
	// call error and may set the text; the result is then ignored.
	virtual int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) = 0;

	VisualScriptNodeInstance() {}
	// Frees the addressing arrays, never the node instances they point at.
	virtual ~VisualScriptNodeInstance();
	VisualScriptNodeInstance(const VisualScriptNodeInstance &) = delete;
	VisualScriptNodeInstance &operator=(const VisualScriptNodeInstance &) = delete;
};
