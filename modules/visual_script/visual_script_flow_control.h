#pragma once

#include "modules/visual_script/visual_script_node.h"

// The kinds that steer a function's flow. The branching and looping ones
// push themselves on the flow stack: when the branch they chose ends, the
// executor steps them again in continue mode and they pick what follows.

// Ends the whole function, from any depth of loops and sequences,
// optionally with a value.
class VisualScriptReturn : public VisualScriptNode {
	TDCLASS(VisualScriptReturn, VisualScriptNode);

	Variant::Type type = Variant::NIL;
	bool with_value = false;

protected:
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 0; }
	bool has_input_sequence_port() const override { return true; }
	String get_output_sequence_port_text(int p_port) const override { return String(); }
	int get_input_value_port_count() const override { return with_value ? 1 : 0; }
	int get_output_value_port_count() const override { return 0; }
	PropertyInfo get_input_value_port_info(int p_idx) const override;
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(); }
	String get_caption() const override { return "Return"; }
	String get_text() const override { return get_name(); }
	String get_category() const override { return "flow_control"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	void set_return_type(Variant::Type p_type);
	Variant::Type get_return_type() const { return type; }
	void set_enable_return_value(bool p_enable);
	bool is_return_value_enabled() const { return with_value; }
};

// If: runs "true" or "false", then "done".
class VisualScriptCondition : public VisualScriptNode {
	TDCLASS(VisualScriptCondition, VisualScriptNode);

public:
	int get_output_sequence_port_count() const override { return 3; }
	bool has_input_sequence_port() const override { return true; }
	String get_output_sequence_port_text(int p_port) const override;
	int get_input_value_port_count() const override { return 1; }
	int get_output_value_port_count() const override { return 0; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(Variant::BOOL, "cond"); }
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(); }
	String get_caption() const override { return "Condition"; }
	String get_text() const override { return "if (cond) is:  "; }
	String get_category() const override { return "flow_control"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;
};

// Runs "repeat" while its condition holds, reading it anew after each
// pass, then "exit".
class VisualScriptWhile : public VisualScriptNode {
	TDCLASS(VisualScriptWhile, VisualScriptNode);

public:
	int get_output_sequence_port_count() const override { return 2; }
	bool has_input_sequence_port() const override { return true; }
	String get_output_sequence_port_text(int p_port) const override;
	int get_input_value_port_count() const override { return 1; }
	int get_output_value_port_count() const override { return 0; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(Variant::BOOL, "cond"); }
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(); }
	String get_caption() const override { return "While"; }
	String get_text() const override { return "while (cond): "; }
	String get_category() const override { return "flow_control"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;
};

// Runs "each" once per element of its input, then "exit".
class VisualScriptIterator : public VisualScriptNode {
	TDCLASS(VisualScriptIterator, VisualScriptNode);

public:
	int get_output_sequence_port_count() const override { return 2; }
	bool has_input_sequence_port() const override { return true; }
	String get_output_sequence_port_text(int p_port) const override;
	int get_input_value_port_count() const override { return 1; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(Variant::NIL, "input"); }
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(Variant::NIL, "elem"); }
	String get_caption() const override { return "Iterator"; }
	String get_text() const override { return "for (elem) in (input): "; }
	String get_category() const override { return "flow_control"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;
};

// Runs its outputs one after the other.
class VisualScriptSequence : public VisualScriptNode {
	TDCLASS(VisualScriptSequence, VisualScriptNode);

	int steps = 1;

protected:
	static void _bind_methods();

public:
	// The most steps a sequence takes: every output a sequence connection can
	// name (its output field is 16 bits). The editor's range of 1 to 64 is
	// only a hint; a stored count past this one is clamped with a report, so
	// a file cannot size a node's tables by billions of outputs.
	static const int MAX_STEPS = 1 << 16;

	int get_output_sequence_port_count() const override { return steps; }
	bool has_input_sequence_port() const override { return true; }
	String get_output_sequence_port_text(int p_port) const override { return itos(p_port + 1); }
	int get_input_value_port_count() const override { return 0; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(); }
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(Variant::INT, "current"); }
	String get_caption() const override { return "Sequence"; }
	String get_text() const override { return "in order: "; }
	String get_category() const override { return "flow_control"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;

	void set_steps(int p_steps);
	int get_steps() const { return steps; }
};

// Runs the output of the first case whose value equals the input, then
// "done".
class VisualScriptSwitch : public VisualScriptNode {
	TDCLASS(VisualScriptSwitch, VisualScriptNode);

	struct Case {
		Variant::Type type = Variant::NIL;
	};

	Vector<Case> case_values;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

public:
	// The most cases a switch takes: the range its editor offers. Stored
	// counts past it are clamped, so a file cannot ask for millions of ports.
	static const int MAX_CASES = 128;

	int get_output_sequence_port_count() const override { return case_values.size() + 1; }
	bool has_input_sequence_port() const override { return true; }
	String get_output_sequence_port_text(int p_port) const override;
	bool has_mixed_input_and_sequence_ports() const override { return true; }
	int get_input_value_port_count() const override { return case_values.size() + 1; }
	int get_output_value_port_count() const override { return 0; }
	PropertyInfo get_input_value_port_info(int p_idx) const override;
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(); }
	String get_caption() const override { return "Switch"; }
	String get_text() const override { return "'input' is:"; }
	String get_category() const override { return "flow_control"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;
};

// Passes the object on through "yes" when it is an instance of an engine
// class, or runs a given script (or one extending it); "no" otherwise.
class VisualScriptTypeCast : public VisualScriptNode {
	TDCLASS(VisualScriptTypeCast, VisualScriptNode);

	StringName base_type = "Object";
	String script;

protected:
	static void _bind_methods();

public:
	int get_output_sequence_port_count() const override { return 2; }
	bool has_input_sequence_port() const override { return true; }
	String get_output_sequence_port_text(int p_port) const override { return p_port == 0 ? "yes" : "no"; }
	int get_input_value_port_count() const override { return 1; }
	int get_output_value_port_count() const override { return 1; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(Variant::OBJECT, "instance"); }
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(Variant::OBJECT, "", PropertyHint(24), base_type); }
	String get_caption() const override { return "Type Cast"; }
	String get_text() const override;
	String get_category() const override { return "flow_control"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;
	TypeGuess guess_output_type(TypeGuess *p_inputs, int p_output) const override;

	void set_base_type(const StringName &p_type);
	StringName get_base_type() const { return base_type; }
	void set_base_script(const String &p_path);
	String get_base_script() const { return script; }
};

void register_visual_script_flow_control_nodes();
