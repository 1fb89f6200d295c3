/*
 * Edits visual script graphs and lone nodes through their public methods, then checks the state
 * left behind and the exact text of each refusal. No script function is run here and no instance
 * is built: the subject is the graph as data, before any object uses it. Connections are held
 * under ordered keys, so the source found for an input and the order of a listing come from the
 * keys and not from the order of adding. The node types are registered once for the whole suite,
 * and beyond that registration each test makes its own scripts and nodes.
 */
#include "modules/visual_script/register_types.h"
#include "modules/visual_script/visual_script.h"
#include "modules/visual_script/visual_script_flow_control.h"
#include "modules/visual_script/visual_script_language.h"
#include "modules/visual_script/visual_script_nodes.h"

#include "support/test_os.h"
#include "visual_script_probe_node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace visual_script_test;

namespace {

class VisualScriptGraph : public ::testing::Test {
protected:
	// Runs once before the first test of the suite, not before each one, and is paired with the
	// unregistration below.
	static void SetUpTestSuite() { register_visual_script_types(); }
	static void TearDownTestSuite() { unregister_visual_script_types(); }
};

// Defaults of input ports follow the ports: converted when they can be,
// replaced by the type's default when they cannot, never shrunk by
// validation but truncated when read for saving.
TEST_F(VisualScriptGraph, DefaultInputValuesFollowThePortTypes) {
	Ref<VisualScriptTestProbe> probe = make_probe();
	probe->value_inputs = 3;
	probe->input_type = Variant::INT;
	// Two values more than the node has ports, so that the later read can show the cut. 2.75
	// converts to the integer 2, and the null at index 2 becomes 0.
	Array five;
	five.push_back(2.75);
	five.push_back("text");
	five.push_back(Variant());
	five.push_back(4);
	five.push_back(5);
	probe->set("_default_input_values", five);
	probe->validate_input_default_values();
	Array stored = probe->get("_default_input_values");
	// Reading for saving truncated the node's own list to its three ports.
	ASSERT_EQ(stored.size(), 3);
	EXPECT_EQ(stored[0], Variant(2));
	EXPECT_EQ(stored[1].get_type(), Variant::INT);
	EXPECT_EQ(stored[2], Variant(0));
	EXPECT_EQ(probe->get_default_input_value(2), Variant(0));

	Ref<VisualScriptTestProbe> any = make_probe();
	any->value_inputs = 1;
	// The first validation gives the list its one entry. Without an entry for port 0 the setter
	// below would refuse the index, as it does for port 1 further down.
	any->validate_input_default_values();
	any->set_default_input_value(0, "kept");
	// A second validation must leave a value alone that already suits its port.
	any->validate_input_default_values();
	EXPECT_EQ(any->get_default_input_value(0), Variant("kept"));

	EXPECT_REPORT(any->set_default_input_value(1, 3), "Index p_port=1 out of size (default_input_values.size()=1)");
	EXPECT_REPORT(any->set_default_input_value(-1, 3), "Index p_port=-1 out of size (default_input_values.size()=1)");
	Variant got;
	// The assignment is part of the checked statement, so the fallback can be tested too: a
	// refused read reports and yields a null Variant.
	EXPECT_REPORT(got = any->get_default_input_value(4), "Index p_port=4 out of size (default_input_values.size()=1)");
	EXPECT_EQ(got, Variant());
	EXPECT_TRUE(any->get_visual_script().is_null());
}

// A step result holds an output number in its low 24 bits and flags from bit 24 up.
// STEP_PUSH_STACK_BIT | 2 is 16777218, and masking it with STEP_OUTPUT_MASK gives back output 2.
TEST_F(VisualScriptGraph, StepResultEncodingKeepsItsBits) {
	EXPECT_EQ(VisualScriptNodeInstance::STEP_PUSH_STACK_BIT, 1 << 24);
	EXPECT_EQ(VisualScriptNodeInstance::STEP_GO_BACK_BIT, 1 << 25);
	EXPECT_EQ(VisualScriptNodeInstance::STEP_NO_ADVANCE_BIT, 1 << 26);
	EXPECT_EQ(VisualScriptNodeInstance::STEP_EXIT_FUNCTION_BIT, 1 << 27);
	EXPECT_EQ(VisualScriptNodeInstance::STEP_YIELD_BIT, 1 << 28);
	EXPECT_EQ(VisualScriptNodeInstance::STEP_OUTPUT_MASK, 0xFFFFFF);
	EXPECT_EQ((VisualScriptNodeInstance::STEP_PUSH_STACK_BIT | 2) & VisualScriptNodeInstance::STEP_OUTPUT_MASK, 2);
	// The same value as STEP_PUSH_STACK_BIT, 1 << 24. One marks input slots and the other step
	// results, so the two kinds of number must not be mixed.
	EXPECT_EQ(VisualScriptNodeInstance::INPUT_DEFAULT_BIT, 16777216);
	EXPECT_EQ(VisualScriptNodeInstance::FLOW_PUSHED_BIT, 1 << 30);
	EXPECT_EQ(VisualScriptNodeInstance::START_MODE_RESUME_YIELD, 2);
}

// Each refusal reports its condition and changes nothing.
TEST_F(VisualScriptGraph, EditingRefusalsReportTheirCondition) {
	// The script comes with a function "f" whose entry node has id 0. "g" stays without nodes, and
	// "speed" is there for the rename row to collide with.
	Ref<VisualScript> vs = make_function_script();
	vs->add_function("g");
	vs->add_variable("speed", 1);

	// One refused edit: the label shown on failure, the call itself and the full report expected
	// from it.
	struct Row {
		const char *what;
		std::function<void()> edit;
		const char *report;
	};
	// The lambdas share one script, so a row that got through would alter what later rows meet.
	// The values past the key are 1 << 24 for a node id, 1 << 16 for a sequence output and 1 << 8
	// for a value port. Node 1 does not exist in "f", yet the connection rows report the range and
	// not the missing node.
	const Row rows[] = {
		{ "bad function name", [&] { vs->add_function("1st"); }, "Condition ' !String(p_name).is_valid_identifier() ' is true." },
		{ "repeated function", [&] { vs->add_function("g"); }, "Condition ' functions.has(p_name) ' is true." },
		{ "id used by another function", [&] { vs->add_node("g", 0, make_probe()); }, "Condition ' E->get().nodes.has(p_id) ' is true." },
		{ "second entry node", [&] { vs->add_node("f", 1, Ref<VisualScriptFunction>(memnew(VisualScriptFunction))); }, "Condition ' func.function_id >= 0 ' is true." },
		{ "node id past the key", [&] { vs->add_node("g", 16777216, make_probe()); }, "Condition ' p_id < 0 || p_id > MAX_NODE_ID ' is true." },
		{ "negative node id", [&] { vs->add_node("g", -1, make_probe()); }, "Condition ' p_id < 0 || p_id > MAX_NODE_ID ' is true." },
		{ "sequence output past the key", [&] { vs->sequence_connect("f", 0, 65536, 1); }, "Condition ' !_sequence_fields_fit(p_from_node, p_from_output, p_to_node) ' is true." },
		{ "value port past the key", [&] { vs->data_connect("f", 0, 256, 1, 0); }, "Condition ' !_data_fields_fit(p_from_node, p_from_port, p_to_node, p_to_port) ' is true." },
		{ "rename to a variable", [&] { vs->rename_function("g", "speed"); }, "Condition ' variables.has(p_new_name) ' is true." },
		{ "missing function", [&] { vs->remove_node("h", 0); }, "Condition ' !functions.has(p_func) ' is true." },
		{ "missing node", [&] { vs->remove_node("f", 9); }, "Condition ' !func.nodes.has(p_id) ' is true." },
	};
	// A new capture for each row keeps the reports apart, and comparing the whole list also fails
	// on an extra report.
	for (const Row &row : rows) {
		::tandu_test::ReportCapture capture;
		row.edit();
		EXPECT_EQ(capture.messages(), std::vector<std::string>{ row.report }) << row.what;
	}
	EXPECT_FALSE(vs->has_node("g", 0));
	EXPECT_FALSE(vs->has_node("g", 16777216));
	EXPECT_EQ(vs->get_function_node_id("f"), 0);
	EXPECT_TRUE(vs->has_function("g"));

	// Renaming to the same name is silent; add_function may share a
	// variable's name.
	EXPECT_NO_REPORT(vs->rename_function("g", "g"));
	EXPECT_NO_REPORT(vs->add_function("speed"));
}

TEST_F(VisualScriptGraph, ConnectionsKeepKeyOrder) {
	Ref<VisualScript> vs = make_function_script();
	vs->add_node("f", 2, make_probe());
	vs->add_node("f", 3, make_probe());
	// Into the same input: both stay; the first in key order (lowest source
	// port, then lowest source node) is the source.
	vs->data_connect("f", 3, 1, 9, 0);
	// Added second but found first: going by the order of adding, the source would be node 3, port
	// 1.
	vs->data_connect("f", 2, 0, 9, 0);
	int node = -1, port = -1;
	ASSERT_TRUE(vs->get_input_value_port_connection_source("f", 9, 0, &node, &port));
	EXPECT_EQ(node, 2);
	EXPECT_EQ(port, 0);
	EXPECT_TRUE(vs->is_input_value_port_connected("f", 9, 0));
	EXPECT_FALSE(vs->is_input_value_port_connected("f", 9, 1));

	// Connections need not name nodes that exist; a repeat is refused.
	EXPECT_NO_REPORT(vs->sequence_connect("f", 40, 0, 41));
	EXPECT_REPORT(vs->sequence_connect("f", 40, 0, 41), "Condition ' func.sequence_connections.has(sc) ' is true.");
	vs->sequence_connect("f", 0, 0, 2);
	vs->sequence_connect("f", 2, 0, 3);
	List<VisualScript::SequenceConnection> list;
	vs->get_sequence_connection_list("f", &list);
	std::vector<int> to_nodes;
	for (List<VisualScript::SequenceConnection>::Element *E = list.front(); E; E = E->next()) {
		to_nodes.push_back(E->get().to_node);
	}
	// Added as 40 to 41, 0 to 2 and 2 to 3, but listed by source node 0, 2, 40, which gives the
	// targets 2, 3, 41.
	EXPECT_EQ(to_nodes, (std::vector<int>{ 2, 3, 41 }));

	// Removing a node drops every connection that names it.
	vs->remove_node("f", 2);
	// Node 2 is the target of the first connection and the source of the next two. The one from
	// node 3 to node 9 does not name it and stays.
	EXPECT_FALSE(vs->has_sequence_connection("f", 0, 0, 2));
	EXPECT_FALSE(vs->has_sequence_connection("f", 2, 0, 3));
	EXPECT_FALSE(vs->has_data_connection("f", 2, 0, 9, 0));
	EXPECT_TRUE(vs->has_data_connection("f", 3, 1, 9, 0));

	// Ids: one past the largest in any function.
	vs->add_function("g");
	vs->add_node("g", 7, make_probe());
	// Only nodes count: 7 in "g" is the largest, although a connection in "f" names 40 and 41. A
	// script without nodes starts at 0.
	EXPECT_EQ(vs->get_available_id(), 8);
	Ref<VisualScript> empty;
	empty.instance();
	EXPECT_EQ(empty->get_available_id(), 0);
}

TEST_F(VisualScriptGraph, PortChangesDropConnectionsTheNodeNoLongerHas) {
	Ref<VisualScript> vs = make_function_script();
	// Three sequence outputs, 0 to 2, so the connection from output 2 below is within range until
	// the count drops.
	Ref<VisualScriptTestProbe> probe = make_probe(3);
	vs->add_node("f", 1, probe);
	vs->add_node("f", 2, make_probe());
	vs->add_node("f", 3, make_probe());
	vs->sequence_connect("f", 0, 0, 1);
	vs->sequence_connect("f", 1, 0, 2);
	vs->sequence_connect("f", 1, 2, 3);
	EXPECT_EQ(probe->get_visual_script(), vs);

	probe->sequence_outputs = 1;
	// The notification is what makes the script compare its connections with the new count, so it
	// has to follow the change. With one output left, output 0 keeps its connection and output 2
	// loses it.
	probe->ports_changed_notify();
	EXPECT_TRUE(vs->has_sequence_connection("f", 0, 0, 1));
	EXPECT_TRUE(vs->has_sequence_connection("f", 1, 0, 2));
	EXPECT_FALSE(vs->has_sequence_connection("f", 1, 2, 3));

	// A removed node no longer reaches the script.
	vs->remove_node("f", 1);
	EXPECT_TRUE(probe->get_visual_script().is_null());
	EXPECT_NO_REPORT(probe->ports_changed_notify());
}

TEST_F(VisualScriptGraph, FunctionEntryNodeSettings) {
	Ref<VisualScriptFunction> entry;
	entry.instance();
	EXPECT_EQ(entry->get_stack_size(), 256);
	EXPECT_TRUE(entry->is_sequenced());
	EXPECT_FALSE(entry->is_stack_less());
	EXPECT_EQ(entry->get_output_sequence_port_count(), 1);
	EXPECT_EQ(entry->get_output_value_port_count(), 0);

	entry->add_argument(Variant::REAL, "speed");
	// Raising the count keeps the existing argument and names the new ones by their position from
	// 1, so index 1 becomes "arg2".
	entry->set("argument_count", 3);
	ASSERT_EQ(entry->get_argument_count(), 3);
	EXPECT_EQ(entry->get_argument_name(0), "speed");
	EXPECT_EQ(entry->get_argument_name(1), "arg2");
	EXPECT_EQ(entry->get_argument_name(2), "arg3");
	EXPECT_EQ(entry->get_argument_type(2), Variant::NIL);

	List<PropertyInfo> props;
	entry->get_property_list(&props);
	std::vector<std::string> names;
	// Collects from "argument_count" up to and including "rpc/mode", so properties listed before
	// or after that run do not affect the comparison.
	bool listing = false;
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "argument_count") {
			listing = true;
		}
		if (listing) {
			names.push_back(String(E->get().name).utf8().get_data());
		}
		if (E->get().name == "rpc/mode") {
			break;
		}
	}
	EXPECT_EQ(names, (std::vector<std::string>{ "argument_count", "argument_1/type", "argument_1/name", "argument_2/type", "argument_2/name", "argument_3/type", "argument_3/name", "sequenced/sequenced", "stack/size", "stack/stackless", "rpc/mode" }));

	// Property names count arguments from 1 and the methods from 0, so "argument_5" is index 4,
	// past the three that exist.
	EXPECT_REPORT(entry->set("argument_5/name", "x"), "Index idx=4 out of size (arguments.size()=3)");
	EXPECT_REPORT(entry->set_stack_size(0), "Condition ' p_size < 1 || p_size > 100000 ' is true.");
	EXPECT_EQ(entry->get_stack_size(), 256);
	// The bound of 100000 belongs to set_stack_size; the property stores 200000 as given.
	entry->set("stack/size", 200000);
	EXPECT_EQ(entry->get_stack_size(), 200000);
	Variant type;
	EXPECT_REPORT(type = entry->get_argument_type(5), "Index p_argidx=5 out of size (arguments.size()=3)");
	EXPECT_EQ(type, Variant(Variant::NIL));
}

} // namespace
