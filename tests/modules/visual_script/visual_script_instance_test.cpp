/*
 * Builds script instances from small graphs and checks the result: slot numbers in the frame,
 * wiring between nodes, and which functions are left out with which report. A test usually
 * completes its graph first, because a script in use refuses most edits, then hands it to
 * build_instance, which attaches it to a new owner and keeps the reports of that step. Some tests
 * go on to call a function and read from a shared log which probe nodes ran and in what order. The
 * last ones look at the instance from its owner's side, through properties, processing and
 * notifications.
 */
#include "modules/visual_script/register_types.h"
#include "modules/visual_script/visual_script.h"
#include "modules/visual_script/visual_script_instance.h"
#include "modules/visual_script/visual_script_nodes.h"
#include "modules/visual_script/visual_script_flow_control.h"

#include "core/reference.h"
#include "scene/main/node.h"
#include "support/test_os.h"
#include "visual_script_probe_node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace visual_script_test;

namespace {

class VisualScriptInstanceBuild : public ::testing::Test {
protected:
	static void SetUpTestSuite() { register_visual_script_types(); }
	static void TearDownTestSuite() { unregister_visual_script_types(); }
	// The log outlives a test, so without this the ids of an earlier run would show up in the next
	// one.
	void SetUp() override { probe_log().clear(); }
};

// The instance the script made for a fresh owner.
struct BuiltInstance {
	// Holds the owner alive and with it the instance, which is only borrowed below. When the last
	// copy of this struct goes, the instance goes too and the script can be edited again.
	Ref<Reference> owner;
	VisualScriptInstance *instance = nullptr;
	// Reports from attaching the script only; those of later calls are not added.
	std::vector<std::string> reports;

	// Looks the name up without a check, so for a function that may have been left out ask
	// get_functions().has() first.
	const VisualScriptInstance::Function &function(const char *p_name) const { return instance->get_functions()[p_name]; }
	VisualScriptNodeInstance *node(int p_id) const { return instance->get_node_instances()[p_id]; }
};

// The returned struct shares the owner by reference count, so the instance pointer stays valid for
// as long as the caller keeps the struct.
BuiltInstance build_instance(const Ref<VisualScript> &p_script) {
	BuiltInstance built;
	built.owner.instance();
	::tandu_test::ReportCapture capture;
	// Attaching the script is what constructs the instance, so the capture has to be open before
	// this line, and its messages are taken before it closes on return.
	built.owner->set_script(p_script.get_ref_ptr());
	// The cast checks nothing and relies on the attached script being a VisualScript. A null
	// instance stays null, which is why tests assert on the pointer before using it.
	built.instance = static_cast<VisualScriptInstance *>(built.owner->get_script_instance());
	built.reports = capture.messages();
	return built;
}

// Arguments first, then working memories, the trash slot and one slot per
// output that a connection reads, in key order of the connections.
TEST_F(VisualScriptInstanceBuild, VariantStackLayout) {
	Ref<VisualScript> vs = make_function_script({ "a", "b" });
	Ref<VisualScriptTestProbe> source = make_data_probe(0, 2, ProbeStepFunc());
	vs->add_node("f", 3, source);
	Ref<VisualScriptTestProbe> readers = make_probe(1);
	readers->value_inputs = 3;
	vs->add_node("f", 4, readers);
	// One output feeding three inputs takes one slot.
	vs->data_connect("f", 3, 1, 4, 0);
	vs->data_connect("f", 3, 1, 4, 1);
	vs->data_connect("f", 3, 1, 4, 2);
	BuiltInstance built = build_instance(vs);
	ASSERT_NE(built.instance, nullptr);
	const VisualScriptInstance::Function &f = built.function("f");
	// The two arguments take slots 0 and 1. No node has working memory, so the trash follows at 2
	// and the one connected output gets 3, four slots in all. The three nodes are the entry and
	// the two probes.
	EXPECT_EQ(f.argument_count, 2);
	EXPECT_EQ(f.trash_slot, 2);
	EXPECT_EQ(f.variant_slots, 4);
	EXPECT_EQ(f.node_count, 3);
	EXPECT_EQ(f.flow_stack_size, 256);
	EXPECT_EQ(built.node(3)->get_output_slot(1), 3);
	// The unconnected output writes to the trash.
	EXPECT_EQ(built.node(3)->get_output_slot(0), 2);
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(built.node(4)->get_input_slot(i), 3);
	}
	// Listed once as a dependency, with one pass counter.
	EXPECT_EQ(built.node(4)->get_dependencies().size(), 1);
	EXPECT_EQ(built.node(3)->get_pass_idx(), 0);
	EXPECT_EQ(f.pass_stack_size, 1);

	// Working memory takes a block after the arguments.
	Ref<VisualScript> mem = make_function_script({ "a" });
	Ref<VisualScriptTestProbe> with_memory = make_probe();
	with_memory->working_memory = 3;
	mem->add_node("f", 1, with_memory);
	BuiltInstance with_mem = build_instance(mem);
	// The argument is slot 0, the working memory slots 1 to 3 and the trash slot 4. A node without
	// working memory, like the entry, answers -1.
	EXPECT_EQ(with_mem.node(1)->get_working_memory_slot(), 1);
	EXPECT_EQ(with_mem.function("f").trash_slot, 4);
	EXPECT_EQ(with_mem.node(0)->get_working_memory_slot(), -1);
}

// Connections that point past a node's ports are skipped with a report;
// the input falls back to its default.
TEST_F(VisualScriptInstanceBuild, ConnectionsPastThePortsAreSkipped) {
	Ref<VisualScript> vs = make_function_script();
	vs->add_node("f", 1, make_data_probe(0, 2, ProbeStepFunc()));
	Ref<VisualScriptTestProbe> reader = make_probe(1);
	reader->value_inputs = 1;
	// Makes room for the default of port 0, which the next line sets to 77.
	reader->validate_input_default_values();
	reader->set_default_input_value(0, 77);
	vs->add_node("f", 2, reader);
	// Node 1 has outputs 0 and 1, and node 2 has the single input 0. The first connection
	// therefore reads a missing output, the second feeds a missing input and the third names a
	// missing node.
	vs->data_connect("f", 1, 3, 2, 0);
	vs->data_connect("f", 1, 0, 2, 4);
	vs->data_connect("f", 1, 0, 30, 0);
	BuiltInstance built = build_instance(vs);
	// The reports come by target port and then target node, not in the order of adding: port 0 of
	// node 2, port 0 of node 30, port 4 of node 2.
	EXPECT_EQ(built.reports, (std::vector<std::string>{
									 "Condition ' dc.from_port >= from->output_port_count ' is true. Continuing..:",
									 "Condition ' !instances.has(dc.to_node) ' is true. Continuing..:",
									 "Condition ' dc.to_port >= to->input_port_count ' is true. Continuing..:",
							 }));
	int slot = built.node(2)->get_input_slot(0);
	// The flag tells a default from a frame slot. With it set, the index under INPUT_INDEX_MASK
	// counts in the table of default values and not in the frame.
	ASSERT_TRUE(slot & VisualScriptNodeInstance::INPUT_DEFAULT_BIT);
	EXPECT_EQ(built.instance->get_default_value_table()[slot & VisualScriptNodeInstance::INPUT_INDEX_MASK], Variant(77));
	EXPECT_TRUE(built.node(2)->get_dependencies().empty());
}

// Port counts and working memory come from stored settings or a script's
// answers: past the limits the node is not built (construction stops, as for
// a node without an instance) instead of sizing tables and frames by them.
TEST_F(VisualScriptInstanceBuild, NodesPastThePortAndFrameLimitsStopConstruction) {
	const int huge = 2147483647;
	// Settings for one probe and the outcome of building it. Three rows exceed a port limit, 65537
	// by just one, and the fourth asks for a frame of over a billion values. The last has 65536
	// ports of each kind and must still build and run.
	struct Case {
		int sequence_outputs;
		int value_inputs;
		int value_outputs;
		int working_memory;
		const char *report; // empty: the function is built
	} cases[] = {
		{ huge, 0, 0, 0, "Node 1 of function 'f' has 2147483647 sequence outputs, more than the 65536 a node may have; its functions from this one on are not built." },
		{ 1, huge, 0, 0, "Node 1 of function 'f' has 2147483647 value inputs, more than the 65536 a node may have; its functions from this one on are not built." },
		{ 1, 0, 65537, 0, "Node 1 of function 'f' has 65537 value outputs, more than the 65536 a node may have; its functions from this one on are not built." },
		{ 1, 0, 0, 1 << 30, "Function 'f' needs more than the 1048576 values a frame holds; its functions from this one on are not built." },
		{ 65536, 65536, 65536, 1000, "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.report);
		Ref<VisualScript> vs = make_function_script();
		Ref<VisualScriptTestProbe> node = make_probe(c.sequence_outputs);
		node->value_inputs = c.value_inputs;
		node->value_outputs = c.value_outputs;
		node->working_memory = c.working_memory;
		// Validation sizes the list of defaults by the port count, so the row with 2147483647
		// inputs has to do without it.
		if (c.value_inputs <= 65536) {
			node->validate_input_default_values();
		}
		vs->add_node("f", 1, node);
		vs->sequence_connect("f", 0, 0, 1);
		BuiltInstance built = build_instance(vs);
		// A refusal costs the function and not the instance, so the call below can be made for
		// each row; for a function left out it answers CALL_ERROR_INVALID_METHOD.
		ASSERT_NE(built.instance, nullptr);
		Variant::CallError ce;
		built.instance->call("f", nullptr, 0, ce);
		if (*c.report) {
			EXPECT_EQ(built.reports, std::vector<std::string>{ c.report });
			EXPECT_FALSE(built.instance->get_functions().has("f"));
			EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);
			EXPECT_TRUE(probe_log().empty());
		} else {
			EXPECT_TRUE(built.reports.empty());
			EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
			EXPECT_EQ(probe_ids(), std::vector<int>{ 1 });
		}
		probe_log().clear();
	}
}

// A chain of data nodes, each fed from the next, read by one flow node: only
// the flow node keeps a dependency order, the whole chain deepest first, so
// the entries kept grow with the chain, not with its square.
TEST_F(VisualScriptInstanceBuild, DataChainsKeepOneOrderPerFlowNode) {
	// Two lengths show how the total grows. If each node kept the order of its own part of the
	// chain, the sums would be 55 and 820 instead of 10 and 40.
	for (int length : { 10, 40 }) {
		SCOPED_TRACE(length);
		Ref<VisualScript> vs = make_function_script();
		Ref<VisualScriptTestProbe> reader = make_probe(1);
		reader->value_inputs = 1;
		reader->validate_input_default_values();
		vs->add_node("f", 1, reader);
		vs->sequence_connect("f", 0, 0, 1);
		for (int i = 0; i < length; i++) {
			Ref<VisualScriptTestProbe> link = make_data_probe(1, 1, ProbeStepFunc());
			link->validate_input_default_values();
			vs->add_node("f", i + 2, link);
			// Each link feeds the node one id below it: node 2 feeds the reader, node 1, and node
			// length + 1 is the deepest, with its own input left to its default.
			vs->data_connect("f", i + 2, 0, i + 1, 0);
		}
		BuiltInstance built = build_instance(vs);
		ASSERT_NE(built.instance, nullptr);
		EXPECT_EQ(built.reports, std::vector<std::string>{});
		int entries = 0;
		for (const Map<int, VisualScriptNodeInstance *>::Element *E = built.instance->get_node_instances().front(); E; E = E->next()) {
			entries += E->get()->get_dependency_order().size();
		}
		EXPECT_EQ(entries, length);
		std::vector<int> expected;
		// For a length of 10 the ids run from 11 down to 2. A link must come after the one it
		// reads from, or it would work on a value not yet written.
		for (int i = length; i >= 1; i--) {
			expected.push_back(i + 1);
		}
		const Vector<VisualScriptNodeInstance *> &order = built.node(1)->get_dependency_order();
		std::vector<int> ordered;
		for (int i = 0; i < order.size(); i++) {
			ordered.push_back(order[i]->get_id());
		}
		EXPECT_EQ(ordered, expected);
		Variant::CallError ce;
		built.instance->call("f", nullptr, 0, ce);
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
		// The run follows the stored order and ends with the reader itself, once its input has
		// been worked out.
		expected.push_back(1);
		EXPECT_EQ(probe_ids(), expected);
		probe_log().clear();
	}
}

// A function of more nodes than the bound is not built, with a line naming
// the script and the function.
TEST_F(VisualScriptInstanceBuild, FunctionsPastTheNodeLimitAreNotBuilt) {
	// Taken from the class so that the rows below stay at the limit and one past it if the limit
	// changes.
	const int limit = VisualScriptInstance::MAX_FUNCTION_NODES;
	const std::string refused = "res://many.vs: function 'f' has more than the " + std::to_string(limit) + " nodes a function may have; its functions from this one on are not built.";
	struct Case {
		int nodes;
		bool built;
	} cases[] = {
		{ limit, true },
		{ limit + 1, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.nodes);
		Ref<VisualScript> vs = make_function_script();
		// The path opens the expected report, so it has to be set before the instance is built.
		vs->set_path("res://many.vs");
		// Starts at 1 because the entry node already has id 0, which makes the total exactly
		// c.nodes. The added nodes are not connected, so the limit counts nodes that no flow
		// reaches as well.
		for (int i = 1; i < c.nodes; i++) {
			vs->add_node("f", i, make_data_probe(0, 1, ProbeStepFunc()));
		}
		BuiltInstance built = build_instance(vs);
		ASSERT_NE(built.instance, nullptr);
		EXPECT_EQ(built.instance->get_functions().has("f"), c.built);
		EXPECT_EQ(built.reports, c.built ? std::vector<std::string>{} : std::vector<std::string>{ refused });
	}
}

// Of several targets of one output, the one with the largest id runs.
TEST_F(VisualScriptInstanceBuild, OneOutputFollowsItsLastConnection) {
	// The script accepts both connections, but an output has a single target once built. The
	// probes have no sequence outputs, so the run ends with the one it reaches.
	Ref<VisualScript> vs = make_function_script();
	vs->add_node("f", 7, make_probe(0));
	vs->add_node("f", 9, make_probe(0));
	vs->sequence_connect("f", 0, 0, 7);
	vs->sequence_connect("f", 0, 0, 9);
	BuiltInstance built = build_instance(vs);
	EXPECT_EQ(built.node(0)->get_sequence_target(0), built.node(9));
	Variant::CallError ce;
	built.instance->call("f", nullptr, 0, ce);
	// Node 7 must be missing from the log altogether, not just come before 9.
	EXPECT_EQ(probe_ids(), std::vector<int>{ 9 });
}

// A node of another function is not this function's: wiring it would mix
// two frames' slots.
TEST_F(VisualScriptInstanceBuild, ConnectionsToAnotherFunctionsNodesAreSkipped) {
	Ref<VisualScript> vs = make_function_script();
	vs->add_function("g");
	// Gives "g" an entry node so that it is built; otherwise it would add a report of its own to
	// the one expected below.
	vs->add_node("g", 6, Ref<VisualScriptFunction>(memnew(VisualScriptFunction)));
	vs->add_node("g", 5, make_probe(0));
	vs->sequence_connect("f", 0, 0, 5);
	BuiltInstance built = build_instance(vs);
	EXPECT_EQ(built.reports, std::vector<std::string>{ "Condition ' !instances.has(sc.to_node) ' is true. Continuing..:" });
	Variant::CallError ce;
	built.instance->call("f", nullptr, 0, ce);
	// With its only connection skipped the entry node leads nowhere, and the call still ends
	// normally without running a probe.
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_TRUE(probe_log().empty());
}

TEST_F(VisualScriptInstanceBuild, FunctionsWithoutEntryNodeAreSkipped) {
	Ref<VisualScript> vs = make_function_script();
	vs->add_function("orphan");
	BuiltInstance built = build_instance(vs);
	EXPECT_EQ(built.reports, std::vector<std::string>{ "Condition ' function.node < 0 ' is true. Continuing..:" });
	EXPECT_FALSE(built.instance->get_functions().has("orphan"));
	// The name is still known as a method although nothing was built for it, so a true answer here
	// does not promise that a call succeeds.
	EXPECT_TRUE(built.instance->has_method("orphan"));
	Variant::CallError ce;
	built.instance->call("orphan", nullptr, 0, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_METHOD);
}

TEST_F(VisualScriptInstanceBuild, ProcessingCallbacksSwitchOnTheNodesProcessing) {
	Ref<VisualScript> vs;
	vs.instance();
	vs->add_function("_process");
	Ref<VisualScriptFunction> entry;
	entry.instance();
	vs->add_node("_process", 0, entry);
	// A plain Node is not reference counted, hence the memdelete at the end of its checks.
	Node *node = memnew(Node);
	EXPECT_FALSE(node->is_processing());
	node->set_script(vs.get_ref_ptr());
	EXPECT_TRUE(node->is_processing());
	// Only the callback that the script defines is switched on; "_process" does not bring physics
	// processing with it.
	EXPECT_FALSE(node->is_physics_processing());
	memdelete(node);

	// Any other object is left as it is.
	Ref<Reference> plain;
	plain.instance();
	EXPECT_NO_REPORT(plain->set_script(vs.get_ref_ptr()));
	EXPECT_NE(plain->get_script_instance(), nullptr);
}

TEST_F(VisualScriptInstanceBuild, MemberVariablesAsProperties) {
	Ref<VisualScript> vs = make_function_script();
	// The third argument decides whether the variable is listed as a property. Without it,
	// "hidden" stays out of the list but can still be read and set by name.
	vs->add_variable("shown", 3, true);
	vs->add_variable("hidden", String("x"));
	BuiltInstance built = build_instance(vs);
	List<PropertyInfo> props;
	built.instance->get_property_list(&props);
	ASSERT_EQ(props.size(), 1);
	EXPECT_EQ(props.front()->get().name, "shown");
	EXPECT_EQ(props.front()->get().usage, PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_SCRIPT_VARIABLE);
	EXPECT_EQ(props.front()->get().type, Variant::INT);

	EXPECT_EQ(built.owner->get("hidden"), Variant("x"));
	// An integer replaces the string, so assignment does not hold a variable to the type of its
	// default.
	built.owner->set("hidden", 5);
	EXPECT_EQ(built.owner->get("hidden"), Variant(5));
	EXPECT_EQ(built.owner->get("shown"), Variant(3));
	Variant got;
	EXPECT_FALSE(built.instance->get("missing", got));

	// Both start with values that a failed lookup must change, so a result left untouched would be
	// noticed.
	bool valid = true;
	Variant::Type type = Variant::INT;
	EXPECT_REPORT(type = built.instance->get_property_type("missing", &valid), "Method/Function Failed, returning: Variant::NIL");
	EXPECT_EQ(type, Variant::NIL);
	EXPECT_FALSE(valid);
	// Still STRING although the value is now 5: the type reported is the declared one, not that of
	// the current value.
	EXPECT_EQ(built.instance->get_property_type("hidden", &valid), Variant::STRING);
	EXPECT_TRUE(valid);
}

// While an instance exists the script refuses most edits; the last
// instance going makes it editable again.
TEST_F(VisualScriptInstanceBuild, ScriptInUseRefusesEdits) {
	Ref<VisualScript> vs = make_function_script();
	vs->add_node("f", 1, make_probe());
	vs->sequence_connect("f", 0, 0, 1);
	vs->add_variable("v", 1);
	{
		// The inner scope bounds the life of the owner, and leaving it is what ends the only
		// instance.
		BuiltInstance built = build_instance(vs);
		EXPECT_EQ(vs->get_instance_count(), 1);
		EXPECT_TRUE(vs->instance_has(built.owner.ptr()));
		EXPECT_REPORT(vs->sequence_connect("f", 1, 0, 0), "Condition ' instances.size() ' is true.");
		EXPECT_REPORT(vs->add_variable("w"), "Condition ' instances.size() ' is true.");
		EXPECT_REPORT(vs->set_instance_base_type("Node"), "Condition ' instances.size() ' is true.");
		EXPECT_EQ(vs->get_instance_base_type(), StringName("Object"));
		// Disconnecting, scrolling and removing a variable stay allowed.
		EXPECT_NO_REPORT(vs->sequence_disconnect("f", 0, 0, 1));
		EXPECT_NO_REPORT(vs->set_function_scroll("f", Vector2(1, 2)));
		EXPECT_NO_REPORT(vs->remove_variable("v"));
	}
	EXPECT_EQ(vs->get_instance_count(), 0);
	EXPECT_NO_REPORT(vs->add_variable("w"));
}

} // namespace

namespace {

// Notifications reach a function named "_notification" with the number;
// a script without one does not react.
TEST_F(VisualScriptInstanceBuild, NotificationsCallTheNotificationFunction) {
	Ref<VisualScript> vs;
	vs.instance();
	vs->add_variable("last", 0);
	vs->add_function("_notification");
	Ref<VisualScriptFunction> entry;
	entry.instance();
	// The argument becomes value output 0 of the entry node, which is how the notification number
	// enters the graph.
	entry->add_argument(Variant::INT, "what");
	// Set on the entry node and read back through the instance under the function's name. An
	// unknown name and a variable without a mode both answer disabled.
	entry->set_rpc_mode(MultiplayerAPI::RPC_MODE_REMOTE);
	vs->add_node("_notification", 0, entry);
	Ref<VisualScriptVariableSet> set;
	set.instance();
	set->set_variable("last");
	vs->add_node("_notification", 1, set);
	vs->sequence_connect("_notification", 0, 0, 1);
	// The sequence connection makes the set node run and this one gives it the value. Without the
	// first, "last" would stay 0; without the second, the node would store its input's default.
	vs->data_connect("_notification", 0, 0, 1, 0);
	BuiltInstance built = build_instance(vs);
	built.owner->notification(4242);
	EXPECT_EQ(built.owner->get("last"), Variant(4242));
	EXPECT_EQ(built.instance->get_rpc_mode("_notification"), MultiplayerAPI::RPC_MODE_REMOTE);
	EXPECT_EQ(built.instance->get_rpc_mode("missing"), MultiplayerAPI::RPC_MODE_DISABLED);
	EXPECT_EQ(built.instance->get_rset_mode("last"), MultiplayerAPI::RPC_MODE_DISABLED);

	List<MethodInfo> methods;
	built.instance->get_method_list(&methods);
	ASSERT_EQ(methods.size(), 1);
	EXPECT_EQ(methods.front()->get().args.front()->get().name, "what");

	// This script has only "f", so the notification has to pass without a report about a missing
	// function.
	BuiltInstance quiet = build_instance(make_function_script());
	EXPECT_NO_REPORT(quiet.owner->notification(4242));
}

} // namespace
