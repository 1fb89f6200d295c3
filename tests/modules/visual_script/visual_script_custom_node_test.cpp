#include "modules/rovozazu/register_types.h"
#include "modules/rovozazu/rovozazu.h"
#include "modules/rovozazu/rovozazu_language.h"
#include "modules/visual_script/register_types.h"
#include "modules/visual_script/visual_script.h"
#include "modules/visual_script/visual_script_flow_control.h"
#include "modules/visual_script/visual_script_nodes.h"

#include "core/reference.h"
#include "support/test_os.h"
#include "both_languages_fixture.h"
#include "visual_script_probe_node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace visual_script_test;

namespace {

// Nodes whose behaviour a ROVozazu script supplies.
class VisualScriptScriptedNodes : public BothLanguagesTest {
protected:
	void SetUp() override { probe_log().clear(); }
};

Ref<ROVozazu> compile_node_script(const char *p_source) {
	Ref<ROVozazu> script;
	script.instance();
	script->set_source_code(String::utf8(p_source));
	EXPECT_EQ(script->reload(), OK);
	return script;
}

// f: entry -> node 1 -> (output 0: probe 10, output 1: probe 11), the node's
// output 0 returned by node 3 after probe 11.
struct ScriptedRun {
	Variant result;
	std::vector<std::string> reports;
};

ScriptedRun run_with(const Ref<VisualScriptNode> &p_node) {
	Ref<VisualScript> vs = make_function_script();
	vs->add_node("f", 1, p_node);
	Ref<VisualScriptReturn> ret;
	ret.instance();
	ret->set_enable_return_value(true);
	vs->add_node("f", 3, ret);
	vs->add_node("f", 10, make_probe(0));
	vs->add_node("f", 11, make_probe(1));
	vs->sequence_connect("f", 0, 0, 1);
	vs->sequence_connect("f", 1, 0, 10);
	vs->sequence_connect("f", 1, 1, 11);
	vs->sequence_connect("f", 11, 0, 3);
	vs->data_connect("f", 1, 0, 3, 0);
	Ref<Reference> owner;
	owner.instance();
	owner->set_script(vs.get_ref_ptr());
	ScriptedRun run;
	::tandu_test::ReportCapture capture;
	Variant::CallError ce;
	run.result = owner->get_script_instance()->call("f", nullptr, 0, ce);
	run.reports = capture.messages();
	return run;
}

TEST_F(VisualScriptScriptedNodes, CustomNodeAnswersFromItsScript) {
	Ref<VisualScriptCustomNode> bare;
	bare.instance();
	EXPECT_EQ(bare->get_caption(), "CustomNode");
	EXPECT_EQ(bare->get_category(), "custom");
	EXPECT_EQ(bare->get_input_value_port_count() + bare->get_output_value_port_count() + bare->get_output_sequence_port_count(), 0);

	Ref<ROVozazu> script = compile_node_script(
			"extends VisualScriptCustomNode\n"
			"func _get_output_sequence_port_count():\n\treturn 2\n"
			"func _has_input_sequence_port():\n\treturn true\n"
			"func _get_input_value_port_count():\n\treturn 1\n"
			"func _get_output_value_port_count():\n\treturn 1\n"
			"func _get_output_value_port_name(idx):\n\treturn \"twice\"\n"
			"func _get_caption():\n\treturn \"Doubler\"\n"
			"func _get_working_memory_size():\n\treturn 1\n"
			"func _step(inputs, outputs, start_mode, working_mem):\n"
			"\tif inputs[0] < 0:\n\t\treturn \"negative input\"\n"
			"\tif inputs[0] == 0:\n\t\treturn null\n"
			"\toutputs[0] = inputs[0] * 2\n"
			"\treturn 1\n");
	Ref<VisualScriptCustomNode> node;
	node.instance();
	node->set_script(script.get_ref_ptr());
	node->validate_input_default_values();
	EXPECT_EQ(node->get_caption(), "Doubler");
	EXPECT_EQ(node->get_output_value_port_info(0).name, "twice");
	ASSERT_EQ(node->get_output_sequence_port_count(), 2);
	node->set_default_input_value(0, 21);
	ScriptedRun run = run_with(node);
	EXPECT_TRUE(run.reports.empty());
	EXPECT_EQ(run.result, Variant(42));
	EXPECT_EQ(probe_ids(), std::vector<int>{ 11 });

	node->set_default_input_value(0, -1);
	EXPECT_EQ(run_with(node).reports, std::vector<std::string>{ "negative input" });
	node->set_default_input_value(0, 0);
	EXPECT_EQ(run_with(node).reports, std::vector<std::string>{ "Invalid return value from _step(), must be integer (seq out), or string (error)." });
}

TEST_F(VisualScriptScriptedNodes, SubCallCallsTheScriptsSubcall) {
	Ref<VisualScriptSubCall> bare;
	bare.instance();
	EXPECT_EQ(bare->get_input_value_port_count(), 0);
	EXPECT_EQ(bare->get_text(), "");

	Ref<ROVozazu> script = compile_node_script("extends VisualScriptSubCall\nfunc _subcall(a, b, c):\n\treturn a + b + c\n");
	Ref<VisualScriptSubCall> call;
	call.instance();
	call->set_script(script.get_ref_ptr());
	call->validate_input_default_values();
	ASSERT_EQ(call->get_input_value_port_count(), 3);
	call->set_default_input_value(0, 1);
	call->set_default_input_value(1, 2);
	call->set_default_input_value(2, 3);

	Ref<VisualScript> vs = make_function_script();
	Ref<VisualScriptReturn> ret;
	ret.instance();
	ret->set_enable_return_value(true);
	vs->add_node("f", 1, call);
	vs->add_node("f", 2, ret);
	vs->sequence_connect("f", 0, 0, 1);
	vs->sequence_connect("f", 1, 0, 2);
	vs->data_connect("f", 1, 0, 2, 0);
	Ref<Reference> owner;
	owner.instance();
	owner->set_script(vs.get_ref_ptr());
	EXPECT_EQ(owner->call("f"), Variant(6));

	Ref<VisualScript> without = make_function_script();
	without->add_node("f", 1, bare);
	without->sequence_connect("f", 0, 0, 1);
	Ref<Reference> other;
	other.instance();
	other->set_script(without.get_ref_ptr());
	::tandu_test::ReportCapture capture;
	other->call("f");
	EXPECT_EQ(capture.messages(), std::vector<std::string>{ "Node requires a script with a _subcall(<args>) method to work." });
}

} // namespace

namespace {

// A script that answers fewer ports each time it is asked: the node
// instance may read and write only the ports it was given.
TEST_F(VisualScriptScriptedNodes, CustomNodeCountsThatShrinkStayInsideThePorts) {
	Ref<ROVozazu> script = compile_node_script(
			"extends VisualScriptCustomNode\n"
			"var ins = 6\n"
			"var outs = 6\n"
			"func _get_output_sequence_port_count():\n\treturn 2\n"
			"func _has_input_sequence_port():\n\treturn true\n"
			"func _get_input_value_port_count():\n\tins -= 1\n\treturn ins\n"
			"func _get_output_value_port_count():\n\touts -= 1\n\treturn outs\n"
			"func _step(inputs, outputs, start_mode, working_mem):\n"
			"\tfor i in range(outputs.size()):\n\t\toutputs[i] = inputs.size()\n"
			"\treturn 1\n");
	Ref<VisualScriptCustomNode> node;
	node.instance();
	node->set_script(script.get_ref_ptr());
	ScriptedRun run = run_with(node);
	EXPECT_TRUE(run.reports.empty());
	EXPECT_EQ(probe_ids(), std::vector<int>{ 11 });
}

} // namespace

namespace {

// The sub-call node's text names its script: the script's own name, else
// the file of a script saved on its own, else the script's class.
TEST_F(VisualScriptScriptedNodes, SubCallTextNamesItsScript) {
	struct Case {
		const char *name;
		const char *path;
		const char *text;
	};
	const Case cases[] = {
		{ "Adder", "res://tools/adder.tu", "Adder" },
		{ "", "res://tools/adder.tu", "adder.tu" },
		{ "", "res://level.tscn::3", "ROVozazu" },
		{ "", "user://adder.tu", "ROVozazu" },
		{ "", "", "ROVozazu" },
	};
	for (const Case &c : cases) {
		Ref<ROVozazu> script = compile_node_script("extends VisualScriptSubCall\nfunc _subcall(a: int) -> String:\n\treturn str(a)\n");
		script->set_name(String::utf8(c.name));
		script->set_path(String::utf8(c.path));
		Ref<VisualScriptSubCall> call;
		call.instance();
		call->set_script(script.get_ref_ptr());
		EXPECT_EQ(call->get_text(), String::utf8(c.text)) << c.name << " " << c.path;
		EXPECT_EQ(call->get_caption(), "SubCall");
		EXPECT_EQ(call->get_category(), "custom");
		EXPECT_TRUE(call->has_input_sequence_port());
		ASSERT_EQ(call->get_output_sequence_port_count(), 1);
		EXPECT_EQ(call->get_output_sequence_port_text(0), "");
		EXPECT_EQ(call->get_output_value_port_count(), 1);
		// The script's method description carries argument types, not names.
		EXPECT_EQ(call->get_input_value_port_info(0).type, Variant::INT);
		EXPECT_EQ(call->get_output_value_port_info(0).type, Variant::STRING);
	}
	Ref<VisualScriptSubCall> bare;
	bare.instance();
	EXPECT_EQ(bare->get_output_value_port_info(0).name, "");
	EXPECT_EQ(bare->get_output_value_port_info(0).type, Variant::NIL);
}

// A custom node asks its script for a port's type and name apart: a missing
// callback leaves its half of the description at the default.
TEST_F(VisualScriptScriptedNodes, CustomNodePortHalvesComeFromTheirOwnCallbacks) {
	struct Case {
		const char *source;
		Variant::Type type;
		const char *name;
	};
	const Case cases[] = {
		{ "", Variant::NIL, "" },
		{ "func _get_input_value_port_type(idx):\n\treturn TYPE_VECTOR2\n", Variant::VECTOR2, "" },
		{ "func _get_input_value_port_name(idx):\n\treturn \"at\" + str(idx)\n", Variant::NIL, "at0" },
		{ "func _get_input_value_port_type(idx):\n\treturn TYPE_INT\nfunc _get_input_value_port_name(idx):\n\treturn \"n\"\n", Variant::INT, "n" },
	};
	for (const Case &c : cases) {
		Ref<VisualScriptCustomNode> node;
		node.instance();
		node->set_script(compile_node_script((std::string("extends VisualScriptCustomNode\n") + c.source).c_str()).get_ref_ptr());
		const PropertyInfo info = node->get_input_value_port_info(0);
		EXPECT_EQ(info.type, c.type) << c.source;
		EXPECT_EQ(info.name, String::utf8(c.name)) << c.source;
		EXPECT_EQ(info.hint, PROPERTY_HINT_NONE) << c.source;
		EXPECT_EQ(info.usage, PropertyInfo().usage) << c.source;
		EXPECT_EQ(node->get_text(), "");
		EXPECT_EQ(node->get_caption(), "CustomNode");
		EXPECT_EQ(node->get_category(), "custom");
	}
}

} // namespace
