#pragma once

// A node kind for the tests: ports set by the test, and a step that logs its
// calls and answers from a script of results, so that the executor can be
// driven through every flag and error.

#include "modules/visual_script/visual_script.h"
#include "modules/visual_script/visual_script_instance.h"
#include "modules/visual_script/visual_script_language.h"
#include "modules/visual_script/visual_script_node.h"
#include "modules/visual_script/visual_script_nodes.h"

#include <functional>
#include <string>
#include <vector>

namespace visual_script_test {

// One step as the probe saw it.
struct ProbeStep {
	int id = 0;
	VisualScriptNodeInstance::StartMode mode = VisualScriptNodeInstance::START_MODE_BEGIN_SEQUENCE;
};

// Shared by every probe of a test; cleared by the fixture.
inline std::vector<ProbeStep> &probe_log() {
	static std::vector<ProbeStep> log;
	return log;
}

struct ProbeContext {
	int id;
	int call; // how many times this node instance was stepped before, in this call or any
	VisualScriptNodeInstance::StartMode mode;
	const Variant **inputs;
	Variant **outputs;
	Variant *working_mem;
	Variant::CallError *error;
	String *error_text;
};

typedef std::function<int(ProbeContext &)> ProbeStepFunc;

class VisualScriptTestProbe : public VisualScriptNode {
	TDCLASS(VisualScriptTestProbe, VisualScriptNode);

public:
	int sequence_outputs = 1;
	bool input_sequence = true;
	int value_inputs = 0;
	int value_outputs = 0;
	Variant::Type input_type = Variant::NIL;
	int working_memory = 0;
	// Null: output 0, no flags (a plain node), or 0 for a data node.
	ProbeStepFunc on_step;

	int get_output_sequence_port_count() const override { return sequence_outputs; }
	bool has_input_sequence_port() const override { return input_sequence; }
	String get_output_sequence_port_text(int p_port) const override { return itos(p_port); }
	int get_input_value_port_count() const override { return value_inputs; }
	int get_output_value_port_count() const override { return value_outputs; }
	PropertyInfo get_input_value_port_info(int p_idx) const override { return PropertyInfo(input_type, "in" + itos(p_idx)); }
	PropertyInfo get_output_value_port_info(int p_idx) const override { return PropertyInfo(Variant::NIL, "out" + itos(p_idx)); }
	String get_caption() const override { return "Probe"; }
	String get_category() const override { return "test"; }
	VisualScriptNodeInstance *instance(VisualScriptInstance *p_instance) override;
};

class VisualScriptTestProbeInstance : public VisualScriptNodeInstance {
public:
	VisualScriptTestProbe *node = nullptr;
	int working_memory = 0;
	int steps = 0;

	int get_working_memory_size() const override { return working_memory; }
	int step(const Variant **p_inputs, Variant **p_outputs, StartMode p_start_mode, Variant *p_working_mem, Variant::CallError &r_error, String &r_error_str) override {
		ProbeStep logged;
		logged.id = get_id();
		logged.mode = p_start_mode;
		probe_log().push_back(logged);
		ProbeContext ctx{ get_id(), steps++, p_start_mode, p_inputs, p_outputs, p_working_mem, &r_error, &r_error_str };
		return node->on_step ? node->on_step(ctx) : 0;
	}
};

inline VisualScriptNodeInstance *VisualScriptTestProbe::instance(VisualScriptInstance *p_instance) {
	VisualScriptTestProbeInstance *instance = memnew(VisualScriptTestProbeInstance);
	instance->node = this;
	instance->working_memory = working_memory;
	return instance;
}

inline Ref<VisualScriptTestProbe> make_probe(int p_sequence_outputs = 1, ProbeStepFunc p_step = ProbeStepFunc()) {
	Ref<VisualScriptTestProbe> probe;
	probe.instance();
	probe->sequence_outputs = p_sequence_outputs;
	probe->on_step = p_step;
	return probe;
}

// A data node: no sequence ports, outputs computed by the step.
inline Ref<VisualScriptTestProbe> make_data_probe(int p_inputs, int p_outputs, ProbeStepFunc p_step) {
	Ref<VisualScriptTestProbe> probe = make_probe(0, p_step);
	probe->input_sequence = false;
	probe->value_inputs = p_inputs;
	probe->value_outputs = p_outputs;
	return probe;
}

// A script with one function "f" whose entry node (id 0) takes the named
// arguments.
inline Ref<VisualScript> make_function_script(const std::vector<const char *> &p_args = {}, int p_stack_size = 256, bool p_stack_less = false) {
	Ref<VisualScript> vs;
	vs.instance();
	vs->add_function("f");
	Ref<VisualScriptFunction> entry;
	entry.instance();
	for (const char *name : p_args) {
		entry->add_argument(Variant::NIL, name);
	}
	entry->set_stack_size(p_stack_size);
	entry->set_stack_less(p_stack_less);
	vs->add_node("f", 0, entry);
	return vs;
}

// The ids of the probe steps, in order.
inline std::vector<int> probe_ids() {
	std::vector<int> ids;
	for (const ProbeStep &s : probe_log()) {
		ids.push_back(s.id);
	}
	return ids;
}

} // namespace visual_script_test
