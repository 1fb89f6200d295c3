/*
 * Checks how nodes and the scene tree handle remote calls, remote sets, network masters and peer
 * signals, all within one process and without a real connection. A fake peer reports the status
 * and id a test gives it, while test nodes and a script instance log the calls and sets that run
 * locally. The fixture creates a new peer for each test but does not install it; a test hands it
 * to the tree with set_network_peer, so what happens without a peer can be checked first. From
 * then on rpc and rset pass through the tree's MultiplayerAPI, and signals emitted on the peer
 * travel through that interface to the tree and on to connected nodes.
 */
#include "scene/main/scene_tree.h"

#include "core/io/multiplayer_api.h"
#include "core/io/networked_multiplayer_peer.h"
#include "scene/main/viewport.h"

#include "../scene_test_util.h"
#include "support/test_os.h"

#include <malloc.h>

using namespace tandu_test;

namespace {

// A peer that stays in the status it is given and counts its polls.
class FakePeer : public NetworkedMultiplayerPeer {
	TDCLASS(FakePeer, NetworkedMultiplayerPeer);

public:
	ConnectionStatus status = CONNECTION_CONNECTED;
	// Id 1 makes is_server() true and equals the master a new node starts with, so by default this
	// side is the master of each node a test adds.
	int unique_id = 1;
	bool refusing = false;
	int polls = 0;

	TransferMode mode = TRANSFER_MODE_RELIABLE;

	void set_transfer_mode(TransferMode p_mode) override { mode = p_mode; }
	TransferMode get_transfer_mode() const override { return mode; }
	// The target is dropped because no packet is delivered anywhere; the tests look only at the
	// local half of a call.
	void set_target_peer(int p_peer_id) override {}
	int get_packet_peer() const override { return 1; }
	void poll() override { polls++; }
	int get_unique_id() const override { return unique_id; }
	bool is_server() const override { return unique_id == 1; }
	void set_refuse_new_connections(bool p_enable) override { refusing = p_enable; }
	bool is_refusing_new_connections() const override { return refusing; }
	ConnectionStatus get_connection_status() const override { return status; }
};

// Records the remote calls and sets that run on it locally.
class NetNode : public Node {
	TDCLASS(NetNode, Node);

public:
	std::vector<std::string> calls;
	int value = 0;

	void one_arg(int p_value) { calls.push_back("one_arg(" + std::to_string(p_value) + ")"); }
	void set_value(int p_value) { value = p_value; }
	int get_value() const { return value; }
	// The signals connected here carry no argument of their own, so the text comes entirely from
	// the value bound at connect time.
	void on_signal(const String &p_name) { calls.push_back(utf8(p_name)); }
	// The emitted peer id arrives first and the bound text after it: peer_connected with 3, bound
	// to "connected", logs "connected(3)".
	void on_peer(int p_id, const String &p_name) { calls.push_back(utf8(p_name) + "(" + std::to_string(p_id) + ")"); }

	// Remote calls and signal connections find their targets by name, so each method they reach
	// has to be bound here. Routing the "value" property through set_value lets rset("value", 12)
	// end up in the value field.
	static void _bind_methods() {
		ClassDB::bind_method("one_arg", &NetNode::one_arg);
		ClassDB::bind_method("set_value", &NetNode::set_value);
		ClassDB::bind_method("get_value", &NetNode::get_value);
		ClassDB::bind_method("on_signal", &NetNode::on_signal);
		ClassDB::bind_method("on_peer", &NetNode::on_peer);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "value"), "set_value", "get_value");
	}
};

// A script declaring remote modes for "jump" and "hp"; it logs the calls and
// sets that reach it.
class ModeScriptInstance : public StubScriptInstance {
public:
	// One mode serves "jump", "fly" and "vanish" alike; a test changes it between calls to steer
	// the script's answer.
	MultiplayerAPI::RPCMode rpc_mode = MultiplayerAPI::RPC_MODE_DISABLED;
	MultiplayerAPI::RPCMode rset_mode = MultiplayerAPI::RPC_MODE_DISABLED;
	Ref<Script> script;
	std::vector<std::string> log;

	// Returning false for names other than "hp" is what turns a set of "mana" into a "property not
	// found" report.
	bool set(const StringName &p_name, const Variant &p_value) override {
		if (String(p_name) != "hp") {
			return false;
		}
		log.push_back("hp=" + utf8(p_value));
		return true;
	}
	// "vanish" frees this owner and then fails.
	Object *owner = nullptr;
	// "fly" is left out here although get_rpc_mode gives it a mode, so a call to it passes the
	// mode check and then fails as an unknown method.
	bool has_method(const StringName &p_method) const override { return String(p_method) == "jump" || String(p_method) == "vanish"; }
	using ScriptInstance::call;
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		if (String(p_method) == "vanish") {
			// After this delete only the caller's r_error is written and no member is read, so the
			// code holds even if the node takes this instance down with it.
			memdelete(owner);
			r_error.error = Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS;
			r_error.argument = 0;
			return Variant();
		}
		if (!has_method(p_method)) {
			r_error.error = Variant::CallError::CALL_ERROR_INVALID_METHOD;
			return Variant();
		}
		log.push_back("jump(" + std::to_string(p_argcount) + ")");
		r_error.error = Variant::CallError::CALL_OK;
		return Variant();
	}
	Ref<Script> get_script() const override { return script; }
	MultiplayerAPI::RPCMode get_rpc_mode(const StringName &p_method) const override { return String(p_method) == "jump" || String(p_method) == "fly" || String(p_method) == "vanish" ? rpc_mode : MultiplayerAPI::RPC_MODE_DISABLED; }
	// The name is ignored, so a property that set() rejects still gets past the mode check and
	// fails only at the set itself.
	MultiplayerAPI::RPCMode get_rset_mode(const StringName &p_property) const override { return rset_mode; }
};

class SceneTreeNetworkTest : public TreeTest {
protected:
	Ref<FakePeer> peer;

	// Class registration outlives a single test, hence the static flag: the first test registers
	// both classes and later ones skip it. The peer, in contrast, is new each time, so status, id
	// and poll count start from their defaults.
	void SetUp() override {
		TreeTest::SetUp();
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<FakePeer>();
			ClassDB::register_class<NetNode>();
			registered = true;
		}
		peer.instance();
	}
	void TearDown() override {
		peer.unref();
		TreeTest::TearDown();
	}

	// Adds a named node under p_parent, or under the root when that is null. The parent holds the
	// node from then on, so tests keep the raw pointer without deleting it.
	NetNode *add(const char *p_name, Node *p_parent = nullptr) {
		NetNode *n = memnew(NetNode);
		n->set_name(p_name);
		(p_parent ? p_parent : root())->add_child(n);
		return n;
	}
};

TEST_F(SceneTreeNetworkTest, NetworkMaster) {
	NetNode *a = add("A");
	NetNode *b = add("B", a);
	NetNode *c = add("C", b);
	EXPECT_EQ(a->get_network_master(), 1);

	// By default the master is handed down the whole subtree, so B and C take 5 as well.
	a->set_network_master(5);
	EXPECT_EQ(a->get_network_master(), 5);
	EXPECT_EQ(b->get_network_master(), 5);
	EXPECT_EQ(c->get_network_master(), 5);

	// With false only A changes; B keeps the 5 it was given before.
	a->set_network_master(7, false);
	EXPECT_EQ(a->get_network_master(), 7);
	EXPECT_EQ(b->get_network_master(), 5);

	// A master is copied to the children present at the time, not looked up through the parent: D
	// joins under A, whose master is 7, and still starts at 1.
	NetNode *later = add("D", a);
	EXPECT_EQ(later->get_network_master(), 1);

	// Without a peer the interface answers 0 (after its report).
	EXPECT_REPORT(EXPECT_FALSE(later->is_network_master()), "Condition ' !network_peer.is_valid() ' is true. returned: 0");
	NetNode outside;
	EXPECT_REPORT(EXPECT_FALSE(outside.is_network_master()), "Condition ' !is_inside_tree() ' is true. returned: false");

	// The peer's id is 1, which matches D's master but not A's 7.
	tree->set_network_peer(peer);
	EXPECT_TRUE(later->is_network_master());
	EXPECT_FALSE(a->is_network_master());
}

TEST_F(SceneTreeNetworkTest, ModesAndMultiplayerInUse) {
	NetNode *a = add("A");
	EXPECT_EQ(a->get_node_rpc_mode("one_arg"), nullptr);
	a->rpc_config("one_arg", MultiplayerAPI::RPC_MODE_REMOTE);
	// The lookup returns a pointer into the node's table, null when there is no entry, so the
	// assertion has to stop the test before the dereference below.
	ASSERT_NE(a->get_node_rpc_mode("one_arg"), nullptr);
	EXPECT_EQ(a->get_node_rpc_mode("one_arg")->get(), MultiplayerAPI::RPC_MODE_REMOTE);
	// Setting DISABLED removes the entry instead of storing that mode, so the lookup is null
	// again.
	a->rpc_config("one_arg", MultiplayerAPI::RPC_MODE_DISABLED);
	EXPECT_EQ(a->get_node_rpc_mode("one_arg"), nullptr);
	a->rset_config("value", MultiplayerAPI::RPC_MODE_PUPPET);
	EXPECT_EQ(a->get_node_rset_mode("value")->get(), MultiplayerAPI::RPC_MODE_PUPPET);

	// A node in the tree falls back to the tree's interface. One outside has none until a custom
	// one is set.
	EXPECT_EQ(a->get_multiplayer(), tree->get_multiplayer());
	NetNode outside;
	EXPECT_TRUE(outside.get_multiplayer().is_null());
	Ref<MultiplayerAPI> custom;
	custom.instance();
	outside.set_custom_multiplayer(custom);
	EXPECT_EQ(outside.get_multiplayer(), custom);
}

TEST_F(SceneTreeNetworkTest, RemoteCallsRunLocallyAsTheirModeSays) {
	tree->set_network_peer(peer);
	NetNode *a = add("A");
	a->rpc_config("one_arg", MultiplayerAPI::RPC_MODE_REMOTESYNC);

	// Values count up to the first Nil.
	EXPECT_NO_REPORT(a->rpc("one_arg", 1, Variant(), 3));
	// Only the 1 is passed on. Were the 3 after the Nil counted, one_arg would receive more values
	// than it takes.
	EXPECT_EQ(a->calls, std::vector<std::string>({ "one_arg(1)" }));

	// The local id is 1, so master 1 makes this side the master and master 2 makes it a puppet.
	// MASTER runs locally only in the first case and PUPPET only in the second, the SYNC modes run
	// in both, and REMOTE does not run here.
	struct ModeCase {
		MultiplayerAPI::RPCMode mode;
		int master;
		bool local;
	};
	const ModeCase cases[] = {
		{ MultiplayerAPI::RPC_MODE_REMOTE, 1, false },
		{ MultiplayerAPI::RPC_MODE_REMOTESYNC, 2, true },
		{ MultiplayerAPI::RPC_MODE_MASTER, 1, true },
		{ MultiplayerAPI::RPC_MODE_MASTER, 2, false },
		{ MultiplayerAPI::RPC_MODE_PUPPET, 2, true },
		{ MultiplayerAPI::RPC_MODE_PUPPET, 1, false },
		{ MultiplayerAPI::RPC_MODE_MASTERSYNC, 1, true },
		{ MultiplayerAPI::RPC_MODE_MASTERSYNC, 2, true },
		{ MultiplayerAPI::RPC_MODE_PUPPETSYNC, 1, true },
		{ MultiplayerAPI::RPC_MODE_PUPPETSYNC, 2, true },
	};
	for (const ModeCase &c : cases) {
		a->calls.clear();
		a->set_network_master(c.master);
		a->rpc_config("one_arg", c.mode);
		a->rpc("one_arg", 4);
		EXPECT_EQ(a->calls.size(), c.local ? 1u : 0u) << "mode " << c.mode << " master " << c.master;
	}

	// A call addressed to another peer alone does not run here.
	a->calls.clear();
	a->rpc_config("one_arg", MultiplayerAPI::RPC_MODE_REMOTESYNC);
	// Peer 9 is not connected, so nothing is sent either.
	EXPECT_REPORT(a->rpc_id(9, "one_arg", 4), "Method/Function Failed.");
	EXPECT_TRUE(a->calls.empty());
	// Id 1 names this peer itself and -9 means everyone except 9, so both calls run locally and
	// leave two entries, even though the sending half is reported as failed.
	EXPECT_REPORT(a->rpc_id(1, "one_arg", 4), "Method/Function Failed.");
	EXPECT_REPORT(a->rpc_unreliable_id(-9, "one_arg", 4), "Method/Function Failed.");
	EXPECT_EQ(a->calls.size(), 2u);

	// Property sets the same way.
	a->rset_config("value", MultiplayerAPI::RPC_MODE_REMOTESYNC);
	a->rset("value", 12);
	EXPECT_EQ(a->value, 12);
	// Without a mode for "missing" no local set is tried, so there is nothing to report. Once a
	// sync mode is configured the set is tried and fails.
	EXPECT_NO_REPORT(a->rset_unreliable("missing", 1));
	a->rset_config("missing", MultiplayerAPI::RPC_MODE_REMOTESYNC);
	EXPECT_REPORT(a->rset_unreliable("missing", 1), "rset() aborted in local set, property not found:  - missing");
}

// A local call that frees its node and fails is reported without reading
// the freed node: its class and the method name are taken before the call.
TEST_F(SceneTreeNetworkTest, ALocalCallThatFreesItsNodeIsReportedWithoutIt) {
	// Makes the allocator overwrite freed memory, so a read of the deleted node meets filler bytes
	// instead of old contents that still look valid. The setting is process-wide, which is why it
	// is reset to 0 at the end.
	mallopt(M_PERTURB, 0xA5);
	tree->set_network_peer(peer);
	NetNode *a = add("A");
	// The pointer dangles after the call, so the id is taken now to ask ObjectDB later whether the
	// node is gone.
	const ObjectID id = a->get_instance_id();
	Ref<TraceScript> script = memnew(TraceScript);
	ModeScriptInstance *si = memnew(ModeScriptInstance);
	si->script = script;
	si->owner = a;
	si->rpc_mode = MultiplayerAPI::RPC_MODE_REMOTESYNC;
	a->set_script_instance(si);
	Variant arg = String("a text argument");
	const Variant *args[] = { &arg };
	// Goes to the interface directly, so no method of the node is still running when the node is
	// deleted. The call also sets a too-many-arguments error, but the report names the freed node
	// as the cause.
	EXPECT_REPORT(tree->get_multiplayer()->rpcp(a, 0, false, StringName("vanish"), args, 1), "rpc() aborted in script local call:  - 'NetNode::vanish': the call freed its node.");
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	mallopt(M_PERTURB, 0);
}

TEST_F(SceneTreeNetworkTest, TheScriptsModeDecidesWhenTheNodeHasNone) {
	tree->set_network_peer(peer);
	NetNode *a = add("A");
	Ref<TraceScript> script = memnew(TraceScript);
	ModeScriptInstance *si = memnew(ModeScriptInstance);
	si->script = script;
	a->set_script_instance(si);

	const struct {
		MultiplayerAPI::RPCMode node_mode; // DISABLED: no entry in the node's table.
		MultiplayerAPI::RPCMode script_mode;
		// The first entry expected in the script's log; an empty text means the call did not reach
		// the script.
		const char *log;
	} cases[] = {
		{ MultiplayerAPI::RPC_MODE_DISABLED, MultiplayerAPI::RPC_MODE_REMOTESYNC, "jump(1)" },
		{ MultiplayerAPI::RPC_MODE_DISABLED, MultiplayerAPI::RPC_MODE_REMOTE, "" },
		// The node's mode gives no local call: the script is asked.
		{ MultiplayerAPI::RPC_MODE_REMOTE, MultiplayerAPI::RPC_MODE_MASTER, "jump(1)" },
	};
	for (const auto &c : cases) {
		si->log.clear();
		a->rpc_config("jump", c.node_mode);
		si->rpc_mode = c.script_mode;
		ReportCapture quiet; // The node itself has no "jump".
		a->rpc("jump", 1);
		std::string got = si->log.empty() ? "" : si->log[0];
		EXPECT_EQ(got, c.log) << c.node_mode << " " << c.script_mode;
	}
	a->rpc_config("jump", MultiplayerAPI::RPC_MODE_DISABLED);

	// A failed call says which side ran it.
	si->rpc_mode = MultiplayerAPI::RPC_MODE_REMOTESYNC;
	// The node has no entry for "fly", so the script's mode sends the call to the script, which
	// lacks the method. With an entry of its own, below, the node is tried instead and the report
	// no longer says "script".
	EXPECT_REPORT(a->rpc("fly"), "rpc() aborted in script local call:  - 'NetNode::fly': Method not found.");
	a->rpc_config("fly", MultiplayerAPI::RPC_MODE_REMOTESYNC);
	EXPECT_REPORT(a->rpc("fly"), "rpc() aborted in local call:  - 'NetNode::fly': Method not found.");

	si->rset_mode = MultiplayerAPI::RPC_MODE_REMOTESYNC;
	si->log.clear();
	a->rset("hp", 7);
	EXPECT_EQ(si->log, std::vector<std::string>({ "hp=7" }));
	EXPECT_REPORT(a->rset("mana", 7), "rset() aborted in local script set, property not found:  - mana");
}

// The conditions are met one at a time: inside the tree, a peer installed, that peer connected.
// Each missing one has its own report, and none of the calls runs locally, despite the REMOTESYNC
// mode.
TEST_F(SceneTreeNetworkTest, RemoteCallsNeedATreeAndAConnectedPeer) {
	NetNode outside;
	EXPECT_REPORT(outside.rpc("one_arg", 1), "Condition ' !is_inside_tree() ' is true.");
	EXPECT_REPORT(outside.rset("value", 1), "Condition ' !is_inside_tree() ' is true.");

	NetNode *a = add("A");
	a->rpc_config("one_arg", MultiplayerAPI::RPC_MODE_REMOTESYNC);
	EXPECT_REPORT(a->rpc("one_arg", 1), "Condition ' !network_peer.is_valid() ' is true.");
	peer->status = NetworkedMultiplayerPeer::CONNECTION_CONNECTING;
	tree->set_network_peer(peer);
	EXPECT_REPORT(a->rpc("one_arg", 1), "Condition ' network_peer->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_CONNECTED ' is true.");
	EXPECT_TRUE(a->calls.empty());
}

TEST_F(SceneTreeNetworkTest, ScriptFormsCheckTheirLeadingArguments) {
	NetNode *a = add("A");
	Variant method = String("one_arg");
	Variant number = 1;
	Variant peer_id = 3;
	struct ArgCase {
		bool with_id;
		std::vector<const Variant *> args;
		Variant::CallError::Error error;
		// Its meaning depends on the error: the index of the offending argument for an invalid
		// one, but the number of arguments required when there are too few, so 1 for rpc and 2 for
		// the form with an id.
		int argument;
		Variant::Type expected;
	};
	const ArgCase cases[] = {
		{ false, {}, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS, 1, Variant::NIL },
		{ false, { &number }, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::STRING },
		{ true, { &method }, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS, 2, Variant::NIL },
		{ true, { &method, &method }, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::INT },
		{ true, { &peer_id, &number }, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT, 1, Variant::STRING },
	};
	// No peer is installed yet, so these errors must come from argument checks made before the
	// network is consulted. The id form checks the id first: { peer_id, number } passes index 0
	// and fails at 1, where a method name is expected.
	for (const ArgCase &c : cases) {
		Variant::CallError ce;
		// Copied because data() on the const case would yield pointers to const that the bind
		// functions do not accept.
		std::vector<const Variant *> args = c.args;
		Variant r = c.with_id ? a->_rpc_id_bind(args.data(), args.size(), ce) : a->_rpc_bind(args.data(), args.size(), ce);
		EXPECT_EQ(ce.error, c.error);
		EXPECT_EQ(ce.argument, c.argument);
		if (c.error == Variant::CallError::CALL_ERROR_INVALID_ARGUMENT) {
			EXPECT_EQ(ce.expected, c.expected);
		}
		EXPECT_EQ(r.get_type(), Variant::NIL);
	}

	tree->set_network_peer(peer);
	a->rpc_config("one_arg", MultiplayerAPI::RPC_MODE_REMOTESYNC);
	const Variant *args[] = { &method, &number };
	Variant::CallError ce;
	a->_rpc_bind(args, 2, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(a->calls, std::vector<std::string>({ "one_arg(1)" }));
}

// Repeats the basics through call() and get() by name, the way scripts reach them, to show that
// the methods and the "multiplayer" property are bound.
TEST_F(SceneTreeNetworkTest, NodesPublishTheirNetworking) {
	NetNode *a = add("A");
	NetNode *b = add("B", a);
	Variant::CallError ce;
	a->call("rpc", nullptr, 0, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(ce.argument, 1);

	// Only the id is passed, yet B changes too, so the binding carries the recursive default.
	a->call("set_network_master", 3);
	EXPECT_EQ(int(b->call("get_network_master")), 3);
	EXPECT_EQ(Object::cast_to<MultiplayerAPI>(a->get("multiplayer")), tree->get_multiplayer().ptr());

	tree->set_network_peer(peer);
	a->call("rpc_config", "one_arg", MultiplayerAPI::RPC_MODE_REMOTESYNC);
	Variant method = String("one_arg");
	Variant value = 6;
	const Variant *args[] = { &method, &value };
	a->call("rpc", args, 2, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(a->calls, std::vector<std::string>({ "one_arg(6)" }));
}

TEST_F(SceneTreeNetworkTest, TreeForwardsToItsInterface) {
	EXPECT_FALSE(tree->has_network_peer());
	EXPECT_REPORT(EXPECT_EQ(tree->get_network_unique_id(), 0), "Condition ' !network_peer.is_valid() ' is true. returned: 0");
	EXPECT_REPORT(EXPECT_FALSE(tree->is_network_server()), "Condition ' !network_peer.is_valid() ' is true. returned: false");
	EXPECT_REPORT(tree->set_refuse_new_network_connections(true), "Condition ' !network_peer.is_valid() ' is true.");
	EXPECT_REPORT(EXPECT_TRUE(tree->get_network_connected_peers().empty()), "Condition ' !network_peer.is_valid() ' is true. returned: Vector<int>()");

	peer->unique_id = 4;
	tree->set_network_peer(peer);
	EXPECT_TRUE(tree->has_network_peer());
	EXPECT_EQ(tree->get_network_peer(), peer);
	EXPECT_EQ(tree->get_network_unique_id(), 4);
	EXPECT_FALSE(tree->is_network_server());
	tree->set_refuse_new_network_connections(true);
	EXPECT_TRUE(peer->refusing);
	EXPECT_TRUE(tree->is_refusing_new_network_connections());
	// No remote call is being handled at this point, so there is no sender and the id is 0.
	EXPECT_EQ(tree->get_rpc_sender_id(), 0);

	// A disconnected peer is reported; it is kept, but neither polled nor
	// followed.
	Ref<FakePeer> gone;
	gone.instance();
	gone->status = NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED;
	ReportCapture capture;
	tree->set_network_peer(gone);
	EXPECT_EQ(capture.messages().size(), 1u);
	EXPECT_EQ(tree->get_network_peer(), gone);
	tree->idle(0.1);
	EXPECT_EQ(gone->polls, 0);
	// The signal is emitted by hand; the list stays empty because the interface did not connect to
	// a peer that was already disconnected.
	gone->emit_signal("peer_connected", 3);
	EXPECT_TRUE(tree->get_network_connected_peers().empty());
}

TEST_F(SceneTreeNetworkTest, PeerSignalsAreReemittedByTheTree) {
	NetNode *a = add("A");
	tree->connect("network_peer_connected", a, "on_peer", Node::make_binds(String("connected")));
	tree->connect("network_peer_disconnected", a, "on_peer", Node::make_binds(String("disconnected")));
	tree->connect("connected_to_server", a, "on_signal", Node::make_binds(String("to_server")));
	tree->connect("connection_failed", a, "on_signal", Node::make_binds(String("failed")));
	tree->connect("server_disconnected", a, "on_signal", Node::make_binds(String("server_gone")));
	tree->set_network_peer(peer);

	peer->emit_signal("peer_connected", 3);
	peer->emit_signal("peer_connected", 5);
	peer->emit_signal("peer_disconnected", 3);
	peer->emit_signal("connection_succeeded");
	peer->emit_signal("connection_failed");
	peer->emit_signal("server_disconnected");
	EXPECT_EQ(a->calls, std::vector<std::string>({ "connected(3)", "connected(5)", "disconnected(3)", "to_server", "failed", "server_gone" }));
	// 3 and 5 joined and 3 left again, so only 5 remains.
	Vector<int> peers = tree->get_network_connected_peers();
	ASSERT_EQ(peers.size(), 1);
	EXPECT_EQ(peers[0], 5);

	// Installing the same interface again keeps one connection per signal.
	a->calls.clear();
	tree->set_multiplayer(tree->get_multiplayer());
	peer->emit_signal("peer_connected", 8);
	// A doubled connection would log "connected(8)" twice.
	EXPECT_EQ(a->calls, std::vector<std::string>({ "connected(8)" }));

	// A new interface: the old one's signals no longer reach the tree.
	Ref<MultiplayerAPI> old = tree->get_multiplayer();
	Ref<MultiplayerAPI> api;
	api.instance();
	tree->set_multiplayer(api);
	EXPECT_EQ(api->get_root_node(), tree->get_root());
	a->calls.clear();
	// The peer is still installed on the old interface, which the tree no longer listens to, so
	// nothing reaches the node.
	peer->emit_signal("peer_connected", 9);
	EXPECT_TRUE(a->calls.empty());
	// Detaches the peer from the replaced interface before the test ends.
	old->set_network_peer(Ref<NetworkedMultiplayerPeer>());

	// A null interface is refused and the current one stays in place.
	EXPECT_REPORT(tree->set_multiplayer(Ref<MultiplayerAPI>()), "Condition ' !p_multiplayer.is_valid() ' is true.");
	EXPECT_EQ(tree->get_multiplayer(), api);
}

TEST_F(SceneTreeNetworkTest, IdleFramesPollWhileEnabled) {
	tree->set_network_peer(peer);
	tree->idle(0.1);
	EXPECT_EQ(peer->polls, 1);
	tree->set_multiplayer_poll_enabled(false);
	EXPECT_FALSE(tree->is_multiplayer_poll_enabled());
	tree->idle(0.1);
	// Neither kind of frame polls while polling is off, so the count stays at 1 until it is
	// enabled again.
	tree->iteration(0.1);
	EXPECT_EQ(peer->polls, 1);
	tree->set_multiplayer_poll_enabled(true);
	tree->idle(0.1);
	EXPECT_EQ(peer->polls, 2);
}

} // namespace
