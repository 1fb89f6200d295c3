#include "modules/visual_script/register_types.h"
#include "modules/visual_script/visual_script.h"
#include "modules/visual_script/visual_script_func_nodes.h"
#include "modules/visual_script/visual_script_function_state.h"
#include "modules/visual_script/visual_script_instance.h"
#include "modules/visual_script/visual_script_language.h"
#include "modules/visual_script/visual_script_nodes.h"

#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/io/networked_multiplayer_peer.h"
#include "core/object_db.h"
#include "core/reference.h"
#include "scene/main/node.h"
#include "scene/main/scene_tree.h"
#include "scene/scene_test_util.h"
#include "support/test_os.h"
#include "visual_script_probe_node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace visual_script_test;

namespace {

// A step that frees the instance its function runs on (the owner freed, its
// script taken away, its last reference dropped) ends the function there
// with one report; nothing of the freed instance is read afterwards (the
// AddressSanitizer build catches any read).
class VisualScriptLostOwner : public ::testing::Test {
protected:
	static void SetUpTestSuite() { register_visual_script_types(); }
	static void TearDownTestSuite() { unregister_visual_script_types(); }
	void SetUp() override { probe_log().clear(); }
};

const char *const LOST_OWNER_TEXT = "was freed, or lost its script, during the step of node ";

template <class T>
Ref<T> make_lost_owner_node() {
	Ref<T> node;
	node.instance();
	return node;
}

Ref<VisualScriptFunctionCall> make_lost_owner_self_call(const char *p_function) {
	Ref<VisualScriptFunctionCall> call = make_lost_owner_node<VisualScriptFunctionCall>();
	call->set_function(p_function);
	return call;
}

// The owner a case runs on, and what it should be left as.
enum class LostOwnerKind {
	NODE_FREED,
	NODE_WITHOUT_SCRIPT,
	REFERENCE_FREED,
};

struct LostOwnerCase {
	const char *name;
	LostOwnerKind owner;
	// The node the report names: the one whose step freed the instance.
	int node;
	// Adds node 1 (a main node after the entry) to f, and what it needs.
	void (*add_action)(Ref<VisualScript>);
	// Called with the owner before f runs.
	void (*prepare)(Object *);
};

// The actions: each adds node 1, a main node after the entry, to f.
void add_set_script_call(Ref<VisualScript> p_script) {
	p_script->add_node("f", 1, make_lost_owner_self_call("set_script"));
}

void add_free_call(Ref<VisualScript> p_script) {
	p_script->add_node("f", 1, make_lost_owner_self_call("free"));
}

void add_script_property_set(Ref<VisualScript> p_script) {
	Ref<VisualScriptPropertySet> set = make_lost_owner_node<VisualScriptPropertySet>();
	set->set_property("script");
	p_script->add_node("f", 1, set);
}

void add_signal_emission(Ref<VisualScript> p_script) {
	p_script->add_custom_signal("gone");
	Ref<VisualScriptEmitSignal> emit = make_lost_owner_node<VisualScriptEmitSignal>();
	emit->set_signal("gone");
	p_script->add_node("f", 1, emit);
}

// Clears the dictionary f is given, which holds the owner's last reference.
void add_argument_clear(Ref<VisualScript> p_script) {
	Ref<VisualScriptFunctionCall> clear = make_lost_owner_node<VisualScriptFunctionCall>();
	clear->set_call_mode(VisualScriptFunctionCall::CALL_MODE_BASIC_TYPE);
	clear->set_basic_type(Variant::DICTIONARY);
	clear->set_function("clear");
	p_script->add_node("f", 1, clear);
	p_script->data_connect("f", 0, 0, 1, 0);
}

// The owner the data probe (3) takes the script of.
Object *lost_owner_running = nullptr;

void add_data_input(Ref<VisualScript> p_script) {
	p_script->add_node("f", 1, make_probe());
	p_script->add_node("f", 3, make_data_probe(0, 1, [](ProbeContext &) {
		                   lost_owner_running->set_script(RefPtr());
		                   return 0;
	                   }));
}

// f calls g on its owner; g takes the script, then would step probe 102.
void add_own_function_call(Ref<VisualScript> p_script) {
	p_script->add_function("g");
	p_script->add_node("g", 100, make_lost_owner_node<VisualScriptFunction>());
	p_script->add_node("g", 101, make_lost_owner_self_call("set_script"));
	p_script->add_node("g", 102, make_probe());
	p_script->sequence_connect("g", 100, 0, 101);
	p_script->sequence_connect("g", 101, 0, 102);
	p_script->add_node("f", 1, make_lost_owner_self_call("g"));
}

void connect_to_set_script(Object *p_owner) {
	p_owner->connect("gone", p_owner, "set_script", varray(Variant()));
}

void connect_to_free(Object *p_owner) {
	p_owner->connect("gone", p_owner, "free");
}

TEST_F(VisualScriptLostOwner, AStepThatFreesTheInstanceEndsTheFunctionWithOneReport) {
	const std::vector<LostOwnerCase> cases = {
		{ "a call of set_script(null)", LostOwnerKind::NODE_WITHOUT_SCRIPT, 1, add_set_script_call, nullptr },
		{ "a call of free", LostOwnerKind::NODE_FREED, 1, add_free_call, nullptr },
		{ "a set of the script property", LostOwnerKind::NODE_WITHOUT_SCRIPT, 1, add_script_property_set, nullptr },
		{ "a signal whose slot takes the script", LostOwnerKind::NODE_WITHOUT_SCRIPT, 1, add_signal_emission, connect_to_set_script },
		{ "a signal whose slot frees the owner", LostOwnerKind::NODE_FREED, 1, add_signal_emission, connect_to_free },
		{ "a call that drops the last reference", LostOwnerKind::REFERENCE_FREED, 1, add_argument_clear, nullptr },
		{ "a data input of the next node", LostOwnerKind::NODE_WITHOUT_SCRIPT, 3, add_data_input, nullptr },
		{ "a call of its own function that takes the script", LostOwnerKind::NODE_WITHOUT_SCRIPT, 101, add_own_function_call, nullptr },
	};
	for (const LostOwnerCase &c : cases) {
		SCOPED_TRACE(c.name);
		probe_log().clear();
		Ref<VisualScript> vs = make_function_script({ "held" });
		vs->set_instance_base_type(c.owner == LostOwnerKind::REFERENCE_FREED ? "Reference" : "Node");
		c.add_action(vs);
		Ref<VisualScriptTestProbe> after = make_probe();
		vs->add_node("f", 2, after);
		vs->sequence_connect("f", 0, 0, 1);
		vs->sequence_connect("f", 1, 0, 2);
		if (vs->has_node("f", 3)) {
			// Probe 2 takes the data probe's value: its dependency runs first.
			after->value_inputs = 1;
			after->ports_changed_notify();
			vs->data_connect("f", 3, 0, 2, 0);
		}

		Dictionary holder;
		Object *owner = nullptr;
		if (c.owner == LostOwnerKind::REFERENCE_FREED) {
			Ref<Reference> ref;
			ref.instance();
			ref->set_script(vs.get_ref_ptr());
			holder[0] = ref;
			owner = ref.ptr();
		} else {
			owner = memnew(Node);
			owner->set_script(vs.get_ref_ptr());
		}
		ASSERT_NE(owner->get_script_instance(), nullptr);
		const ObjectID id = owner->get_instance_id();
		if (c.prepare) {
			c.prepare(owner);
		}
		lost_owner_running = owner;

		Variant::CallError error;
		Variant result;
		std::vector<std::string> reports;
		{
			::tandu_test::ReportCapture capture;
			Variant arg = holder;
			const Variant *args[1] = { &arg };
			holder = Dictionary();
			result = owner->call("f", args, 1, error);
			reports = capture.messages();
		}
		// Answered, so that the caller asks nothing more of the gone owner.
		EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
		EXPECT_EQ(result, Variant());
		ASSERT_EQ(reports.size(), 1u);
		EXPECT_NE(reports[0].find(LOST_OWNER_TEXT + std::to_string(c.node)), std::string::npos) << reports[0];
		for (int id_stepped : probe_ids()) {
			EXPECT_NE(id_stepped, 2) << "the node after the step ran";
			EXPECT_NE(id_stepped, 102) << "the node after the inner step ran";
		}
		Object *left = ObjectDB::get_instance(id);
		if (c.owner == LostOwnerKind::NODE_WITHOUT_SCRIPT) {
			ASSERT_EQ(left, owner);
			EXPECT_EQ(left->get_script_instance(), nullptr);
			memdelete(left);
		} else {
			EXPECT_EQ(left, nullptr);
		}
	}
}

// entry(0) -> yield probe (1) -> set_script(null) (2) -> probe (3)
TEST_F(VisualScriptLostOwner, AResumedCallThatFreesTheInstanceEndsWithOneReport) {
	Ref<VisualScript> vs = make_function_script();
	vs->set_instance_base_type("Node");
	Ref<VisualScriptTestProbe> yielding = make_probe(1, [](ProbeContext &c) {
		if (c.mode == VisualScriptNodeInstance::START_MODE_RESUME_YIELD) {
			return 0;
		}
		Ref<VisualScriptFunctionState> state;
		state.instance();
		c.working_mem[0] = state;
		return int(VisualScriptNodeInstance::STEP_YIELD_BIT);
	});
	yielding->working_memory = 1;
	vs->add_node("f", 1, yielding);
	vs->add_node("f", 2, make_lost_owner_self_call("set_script"));
	vs->add_node("f", 3, make_probe());
	vs->sequence_connect("f", 0, 0, 1);
	vs->sequence_connect("f", 1, 0, 2);
	vs->sequence_connect("f", 2, 0, 3);
	Node *owner = memnew(Node);
	owner->set_script(vs.get_ref_ptr());
	Ref<VisualScriptFunctionState> state = owner->call("f");
	ASSERT_TRUE(state.is_valid());
	std::vector<std::string> reports;
	{
		::tandu_test::ReportCapture capture;
		EXPECT_EQ(state->resume(Array()), Variant());
		reports = capture.messages();
	}
	ASSERT_EQ(reports.size(), 1u);
	EXPECT_NE(reports[0].find(LOST_OWNER_TEXT), std::string::npos) << reports[0];
	EXPECT_EQ(probe_ids(), (std::vector<int>{ 1, 1 }));
	EXPECT_FALSE(state->is_valid());
	EXPECT_EQ(owner->get_script_instance(), nullptr);

	// A state of the owner's earlier instance does not run on a later one,
	// wherever that lies.
	Ref<VisualScriptFunctionState> earlier = [&]() {
		owner->set_script(vs.get_ref_ptr());
		return Ref<VisualScriptFunctionState>(owner->call("f"));
	}();
	ASSERT_TRUE(earlier.is_valid());
	owner->set_script(RefPtr());
	owner->set_script(vs.get_ref_ptr());
	probe_log().clear();
	{
		::tandu_test::ReportCapture capture;
		EXPECT_EQ(earlier->resume(Array()), Variant());
		ASSERT_EQ(capture.messages().size(), 1u);
		EXPECT_NE(capture.messages()[0].find("of the suspended visual script function \"f\" is gone"), std::string::npos) << capture.messages()[0];
	}
	EXPECT_TRUE(probe_ids().empty());
	memdelete(owner);
}

// A node whose "drop" property takes its script away and is then refused,
// as a _set hook may do: the set both frees the running instance and
// reports the property invalid.
class ScriptDroppingNode : public Node {
	TDCLASS(ScriptDroppingNode, Node);

protected:
	bool _set(const StringName &p_name, const Variant &p_value) {
		if (p_name == "drop") {
			set_script(RefPtr());
		}
		return false;
	}
};

// A peer that is connected, has id 1, and sends into nothing.
class SilentPeer : public NetworkedMultiplayerPeer {
	TDCLASS(SilentPeer, NetworkedMultiplayerPeer);

public:
	int sent = 0;
	Error put_packet(const uint8_t *p_buffer, int p_size) override {
		sent++;
		return OK;
	}
	int get_max_packet_size() const override { return 1 << 20; }
	void set_transfer_mode(TransferMode p_mode) override {}
	TransferMode get_transfer_mode() const override { return TRANSFER_MODE_RELIABLE; }
	void set_target_peer(int p_peer_id) override {}
	int get_packet_peer() const override { return 1; }
	bool is_server() const override { return true; }
	void poll() override {}
	int get_unique_id() const override { return 1; }
	void set_refuse_new_connections(bool p_enable) override {}
	bool is_refusing_new_connections() const override { return false; }
	ConnectionStatus get_connection_status() const override { return CONNECTION_CONNECTED; }
};

// The report of the step that freed the instance, of the function named.
void expect_one_lost_owner_report(const ::tandu_test::ReportCapture &p_capture, int p_node, const char *p_function) {
	ASSERT_EQ(p_capture.reports.size(), 1u) << (p_capture.reports.empty() ? "" : p_capture.reports[0].message);
	EXPECT_NE(p_capture.reports[0].message.find(LOST_OWNER_TEXT + std::to_string(p_node)), std::string::npos) << p_capture.reports[0].message;
	EXPECT_EQ(p_capture.reports[0].function, p_function);
}

// entry(0) -> set "drop" on self (1) -> probe (2). The set frees the
// instance and reports the property invalid; the node's error text was made
// from the property name after the set (freed with the node).
TEST_F(VisualScriptLostOwner, ASetThatFreesTheInstanceAndFailsEndsWithOneReport) {
	if (!ClassDB::class_exists("ScriptDroppingNode")) {
		ClassDB::register_class<ScriptDroppingNode>();
	}
	const VisualScriptPropertySet::AssignOp ops[] = { VisualScriptPropertySet::ASSIGN_OP_NONE, VisualScriptPropertySet::ASSIGN_OP_ADD };
	for (VisualScriptPropertySet::AssignOp op : ops) {
		SCOPED_TRACE(int(op));
		probe_log().clear();
		Ref<VisualScript> vs = make_function_script();
		vs->set_instance_base_type("Node");
		Ref<VisualScriptPropertySet> set = make_lost_owner_node<VisualScriptPropertySet>();
		set->set_property("drop");
		set->set_assign_op(op);
		vs->add_node("f", 1, set);
		vs->add_node("f", 2, make_probe());
		vs->sequence_connect("f", 0, 0, 1);
		vs->sequence_connect("f", 1, 0, 2);
		ScriptDroppingNode *owner = memnew(ScriptDroppingNode);
		owner->set_script(vs.get_ref_ptr());
		ASSERT_NE(owner->get_script_instance(), nullptr);

		Variant::CallError error;
		{
			::tandu_test::ReportCapture capture;
			EXPECT_EQ(owner->call("f", nullptr, 0, error), Variant());
			expect_one_lost_owner_report(capture, 1, "f");
		}
		EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
		EXPECT_TRUE(probe_ids().empty());
		EXPECT_EQ(owner->get_script_instance(), nullptr);
		memdelete(owner);
	}
}

// f: entry(0) -> rpc of g on self (1) -> probe (2); g, called locally by the
// rpc (remotesync): entry(100) -> set_script(null) (101) -> probe (102). The
// local call frees the instance, and with it the rpc node whose function
// name the call was given by reference and still read.
TEST_F(VisualScriptLostOwner, AnRpcWhoseLocalCallFreesTheInstanceEndsWithOneReport) {
	::tandu_test::ensure_scene_types();
	::tandu_test::ScopedOS<::tandu_test::TestOS> os;
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	Ref<SilentPeer> peer;
	peer.instance();
	tree->set_network_peer(peer);

	Ref<VisualScript> vs = make_function_script();
	vs->set_instance_base_type("Node");
	Ref<VisualScriptFunctionCall> rpc = make_lost_owner_self_call("g");
	rpc->set_rpc_call_mode(VisualScriptFunctionCall::RPC_RELIABLE);
	vs->add_node("f", 1, rpc);
	vs->add_node("f", 2, make_probe());
	vs->sequence_connect("f", 0, 0, 1);
	vs->sequence_connect("f", 1, 0, 2);
	vs->add_function("g");
	Ref<VisualScriptFunction> g = make_lost_owner_node<VisualScriptFunction>();
	g->set_rpc_mode(MultiplayerAPI::RPC_MODE_REMOTESYNC);
	vs->add_node("g", 100, g);
	vs->add_node("g", 101, make_lost_owner_self_call("set_script"));
	vs->add_node("g", 102, make_probe());
	vs->sequence_connect("g", 100, 0, 101);
	vs->sequence_connect("g", 101, 0, 102);

	Node *owner = memnew(Node);
	tree->get_root()->add_child(owner);
	owner->set_script(vs.get_ref_ptr());
	ASSERT_NE(owner->get_script_instance(), nullptr);
	Variant::CallError error;
	{
		::tandu_test::ReportCapture capture;
		EXPECT_EQ(owner->call("f", nullptr, 0, error), Variant());
		expect_one_lost_owner_report(capture, 101, "g");
	}
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(peer->sent, 1);
	EXPECT_TRUE(probe_ids().empty());
	EXPECT_EQ(owner->get_script_instance(), nullptr);

	tree->set_network_peer(Ref<NetworkedMultiplayerPeer>());
	tree->finish();
	memdelete(tree);
}

} // namespace
