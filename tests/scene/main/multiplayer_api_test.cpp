#include "core/io/multiplayer_api.h"

#include "core/call_failure.h"
#include "core/io/marshalls.h"
#include "core/io/networked_multiplayer_peer.h"
#include "core/io/remote_report_limit.h"
#include "core/object_db.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"

#include "../scene_test_util.h"
#include "support/test_os.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace tandu_test;

namespace {

// One packet as a peer put it: to whom, how, and its bytes.
struct SentPacket {
	int target;
	int mode;
	std::vector<uint8_t> bytes;
};

// A network peer in memory: records every packet put, and hands out the
// packets queued on it (each with its sender) when polled. Two of them
// linked deliver to each other.
class MemoryPeer : public NetworkedMultiplayerPeer {
	TDCLASS(MemoryPeer, NetworkedMultiplayerPeer);

	struct Queued {
		int from;
		std::vector<uint8_t> bytes;
	};
	std::deque<Queued> inbox;
	std::vector<uint8_t> current;

public:
	ConnectionStatus status = CONNECTION_CONNECTED;
	int unique_id = 1;
	int target = 0;
	TransferMode mode = TRANSFER_MODE_RELIABLE;
	std::vector<SentPacket> sent;
	MemoryPeer *link = nullptr;
	// The next fetches fail; each failure takes its packet away or keeps it.
	int failing_fetches = 0;
	bool failure_takes_packet = false;
	int fetches = 0;
	// Peers that join during the next poll.
	std::vector<int> joining;

	void queue(int p_from, const std::vector<uint8_t> &p_bytes) { inbox.push_back({ p_from, p_bytes }); }

	int get_available_packet_count() const override { return int(inbox.size()); }
	Error get_packet(const uint8_t **r_buffer, int &r_size) override {
		fetches++;
		if (inbox.empty()) {
			return ERR_UNAVAILABLE;
		}
		if (failing_fetches > 0) {
			failing_fetches--;
			if (failure_takes_packet) {
				inbox.pop_front();
			}
			return ERR_BUG;
		}
		current = inbox.front().bytes;
		inbox.pop_front();
		*r_buffer = current.data();
		r_size = int(current.size());
		return OK;
	}
	Error put_packet(const uint8_t *p_buffer, int p_size) override {
		sent.push_back({ target, int(mode), std::vector<uint8_t>(p_buffer, p_buffer + p_size) });
		if (link && (target == 0 || target == link->unique_id || (target < 0 && -target != link->unique_id))) {
			link->queue(unique_id, sent.back().bytes);
		}
		return OK;
	}
	int get_max_packet_size() const override { return 1 << 24; }
	void set_transfer_mode(TransferMode p_mode) override { mode = p_mode; }
	TransferMode get_transfer_mode() const override { return mode; }
	void set_target_peer(int p_peer_id) override { target = p_peer_id; }
	int get_packet_peer() const override { return inbox.empty() ? 1 : inbox.front().from; }
	bool is_server() const override { return unique_id == 1; }
	void poll() override {
		std::vector<int> ids;
		ids.swap(joining);
		for (int id : ids) {
			emit_signal("peer_connected", id);
		}
	}
	int get_unique_id() const override { return unique_id; }
	void set_refuse_new_connections(bool p_enable) override {}
	bool is_refusing_new_connections() const override { return false; }
	ConnectionStatus get_connection_status() const override { return status; }
};

// A memory peer that tells where its peers are, as a network peer with
// addresses does.
class AddressedPeer : public MemoryPeer {
	TDCLASS(AddressedPeer, MemoryPeer);

public:
	std::map<int, std::string> addresses;

	String get_peer_address(int p_id) const {
		const auto it = addresses.find(p_id);
		return it == addresses.end() ? String() : String(it->second.c_str());
	}

	static void _bind_methods() {
		ClassDB::bind_method("get_peer_address", &AddressedPeer::get_peer_address);
	}
};

// Logs the calls and sets that reach it, with the sender the API tells.
class Target : public Node {
	TDCLASS(Target, Node);

public:
	std::vector<std::string> log;
	Variant last;
	int hp = 0;

	void hit(int p_amount) {
		Ref<MultiplayerAPI> api = get_multiplayer();
		log.push_back("hit(" + std::to_string(p_amount) + ") from " + std::to_string(api.is_valid() ? api->get_rpc_sender_id() : -1));
	}
	void take(const Variant &p_value) { last = p_value; log.push_back("take"); }
	void jump() { log.push_back("jump"); }
	void grumble() {
		REPORT_ERROR("grumble");
		log.push_back("grumble");
	}
	void pair(const Variant &p_first, const Variant &p_second) { log.push_back("pair"); }
	void on_packet(int p_id, const PoolVector<uint8_t> &p_packet) {
		std::string text = "packet";
		for (int i = 0; i < p_packet.size(); i++) {
			text += " " + std::to_string(p_packet[i]);
		}
		log.push_back(text + " from " + std::to_string(p_id) + " (sender " + std::to_string(get_multiplayer()->get_rpc_sender_id()) + ")");
	}
	void set_hp(int p_hp) { hp = p_hp; }
	int get_hp() const { return hp; }
	// Fails its call and says why, as a script function that fails does.
	Variant refuse(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
		REPORT_ERROR("Target refuses.");
		r_error.error = Variant::CallError::CALL_ERROR_INVALID_ARGUMENT;
		r_error.argument = 0;
		r_error.expected = Variant::INT;
		CallFailure::note_reported(get_instance_id(), "refuse", r_error);
		return Variant();
	}

	static void _bind_methods() {
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "refuse", &Target::refuse);
		ClassDB::bind_method("hit", &Target::hit);
		ClassDB::bind_method("take", &Target::take);
		ClassDB::bind_method("jump", &Target::jump);
		ClassDB::bind_method("grumble", &Target::grumble);
		ClassDB::bind_method("pair", &Target::pair);
		ClassDB::bind_method("on_packet", &Target::on_packet);
		ClassDB::bind_method("set_hp", &Target::set_hp);
		ClassDB::bind_method("get_hp", &Target::get_hp);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "hp"), "set_hp", "get_hp");
	}
};

// Holds an API (and through it a peer) alone and lets go of one from a
// handler, as a script that gives its tree a new API or its API a new peer;
// it notes whether what it let go of was still there right after.
class Releaser : public Object {
	TDCLASS(Releaser, Object);

public:
	Ref<MultiplayerAPI> api;
	ObjectID api_id = 0;
	ObjectID peer_id = 0;
	bool api_outlived_release = false;
	bool peer_outlived_release = false;

	void drop_api(int p_id, const PoolVector<uint8_t> &p_packet) {
		api.unref();
		api_outlived_release = ObjectDB::get_instance(api_id) != nullptr;
	}
	void drop_peer(int p_id) {
		api->set_network_peer(Ref<NetworkedMultiplayerPeer>());
		peer_outlived_release = ObjectDB::get_instance(peer_id) != nullptr;
	}

	static void _bind_methods() {
		ClassDB::bind_method("drop_api", &Releaser::drop_api);
		ClassDB::bind_method("drop_peer", &Releaser::drop_peer);
	}
};

std::vector<uint8_t> packet_bytes(std::initializer_list<int> p_bytes) {
	std::vector<uint8_t> out;
	for (int b : p_bytes) {
		out.push_back(uint8_t(b));
	}
	return out;
}

void append_text(std::vector<uint8_t> &r_packet, const char *p_text) {
	r_packet.insert(r_packet.end(), p_text, p_text + strlen(p_text) + 1);
}

void append_u32(std::vector<uint8_t> &r_packet, uint32_t p_value) {
	for (int i = 0; i < 4; i++) {
		r_packet.push_back(uint8_t(p_value >> (8 * i)));
	}
}

void append_value(std::vector<uint8_t> &r_packet, const Variant &p_value) {
	int len;
	ASSERT_EQ(encode_variant(p_value, nullptr, len), OK);
	size_t at = r_packet.size();
	r_packet.resize(at + len);
	encode_variant(p_value, &r_packet[at], len);
}

// A call packet in the path form: command, target field, name, count,
// arguments, then the path text.
std::vector<uint8_t> path_call(const char *p_method, const std::vector<Variant> &p_args, const char *p_path, int p_command = MultiplayerAPI::COMMAND_REMOTE_CALL) {
	std::vector<uint8_t> p = packet_bytes({ p_command, 0, 0, 0, 0 });
	append_text(p, p_method);
	if (p_command == MultiplayerAPI::COMMAND_REMOTE_CALL) {
		p.push_back(uint8_t(p_args.size()));
	}
	for (const Variant &v : p_args) {
		append_value(p, v);
	}
	const uint32_t field = MultiplayerAPI::PATH_FORM_BIT | uint32_t(p.size());
	for (int i = 0; i < 4; i++) {
		p[1 + i] = uint8_t(field >> (8 * i));
	}
	append_text(p, p_path);
	return p;
}

class MultiplayerAPITest : public TreeTest {
protected:
	Ref<MemoryPeer> peer;
	Ref<MultiplayerAPI> api;
	Target *player = nullptr;

	void SetUp() override {
		TreeTest::SetUp();
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<MemoryPeer>();
			ClassDB::register_class<AddressedPeer>();
			ClassDB::register_class<Target>();
			ClassDB::register_class<Releaser>();
			registered = true;
		}
		peer.instance();
		api = tree->get_multiplayer();
		tree->set_network_peer(peer);
		player = add("Player");
	}
	void TearDown() override {
		tree->set_network_peer(Ref<NetworkedMultiplayerPeer>());
		api.unref();
		peer.unref();
		TreeTest::TearDown();
	}

	Target *add(const char *p_name, Node *p_parent = nullptr) {
		Target *n = memnew(Target);
		n->set_name(p_name);
		(p_parent ? p_parent : root())->add_child(n);
		return n;
	}

	// Delivers one packet as if peer p_from had sent it.
	void receive(int p_from, const std::vector<uint8_t> &p_bytes) {
		peer->queue(p_from, p_bytes);
		api->poll();
	}
};

TEST_F(MultiplayerAPITest, CallsAndSetsHaveTheirWireBytes) {
	peer->emit_signal("peer_connected", 5);
	player->rpc_config("jump", MultiplayerAPI::RPC_MODE_REMOTE);
	player->rset_config("hp", MultiplayerAPI::RPC_MODE_REMOTE);

	// First call: an announcement of id 1, then the call in the path form.
	player->rpc("jump");
	ASSERT_EQ(peer->sent.size(), 2u);
	std::vector<uint8_t> announce = packet_bytes({ 2, 1, 0, 0, 0 });
	append_text(announce, "Player");
	EXPECT_EQ(peer->sent[0].bytes, announce);
	EXPECT_EQ(peer->sent[0].target, 5);
	EXPECT_EQ(peer->sent[0].mode, NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE);
	EXPECT_EQ(peer->sent[1].bytes, packet_bytes({ 0, 0x0B, 0, 0, 0x80, 'j', 'u', 'm', 'p', 0, 0, 'P', 'l', 'a', 'y', 'e', 'r', 0 }));
	EXPECT_EQ(peer->sent[1].target, 5);

	// Once confirmed, the 11-byte id form goes to the whole target at once.
	std::vector<uint8_t> confirm = packet_bytes({ 3 });
	append_text(confirm, "Player");
	EXPECT_NO_REPORT(receive(5, confirm));
	peer->sent.clear();
	player->rpc_unreliable("jump");
	ASSERT_EQ(peer->sent.size(), 1u);
	EXPECT_EQ(peer->sent[0].bytes, packet_bytes({ 0, 1, 0, 0, 0, 'j', 'u', 'm', 'p', 0, 0 }));
	EXPECT_EQ(peer->sent[0].target, 0);
	EXPECT_EQ(peer->sent[0].mode, NetworkedMultiplayerPeer::TRANSFER_MODE_UNRELIABLE);

	// A set: command 1, the name and the value's encoding.
	peer->sent.clear();
	player->rset_id(5, "hp", 42);
	ASSERT_EQ(peer->sent.size(), 1u);
	std::vector<uint8_t> set = packet_bytes({ 1, 1, 0, 0, 0, 'h', 'p', 0 });
	append_value(set, 42);
	EXPECT_EQ(peer->sent[0].bytes, set);
	EXPECT_EQ(peer->sent[0].target, 5);
}

TEST_F(MultiplayerAPITest, AnnouncementsGoOncePerPeerAndConfirmationsEndWithThePeer) {
	peer->emit_signal("peer_connected", 7);
	peer->emit_signal("peer_connected", 3);
	player->rpc_config("jump", MultiplayerAPI::RPC_MODE_REMOTE);

	player->rpc("jump");
	// Announcements in ascending id order, then one path-form call each.
	ASSERT_EQ(peer->sent.size(), 4u);
	EXPECT_EQ(peer->sent[0].bytes[0], MultiplayerAPI::COMMAND_SIMPLIFY_PATH);
	EXPECT_EQ(peer->sent[0].target, 3);
	EXPECT_EQ(peer->sent[1].target, 7);
	EXPECT_EQ(peer->sent[2].target, 3);
	EXPECT_EQ(peer->sent[3].target, 7);
	EXPECT_EQ(peer->sent[3].bytes[4], 0x80);

	// Before any confirmation: no announcement again, path form again.
	peer->sent.clear();
	player->rpc("jump");
	ASSERT_EQ(peer->sent.size(), 2u);
	EXPECT_EQ(peer->sent[0].bytes[0], MultiplayerAPI::COMMAND_REMOTE_CALL);

	// Peer 3 confirms: it gets the id form, 7 still the path form.
	std::vector<uint8_t> confirm = packet_bytes({ 3 });
	append_text(confirm, "Player");
	receive(3, confirm);
	peer->sent.clear();
	player->rpc("jump");
	ASSERT_EQ(peer->sent.size(), 2u);
	EXPECT_EQ(peer->sent[0].target, 3);
	EXPECT_EQ(peer->sent[0].bytes.size(), 11u);
	EXPECT_EQ(peer->sent[1].target, 7);
	EXPECT_EQ(peer->sent[1].bytes.size(), 18u);

	// Confirmations that match nothing change nothing.
	std::vector<uint8_t> unknown = packet_bytes({ 3 });
	append_text(unknown, "Elsewhere");
	EXPECT_REPORT(receive(3, unknown), "Condition ' !psc ' is true.");
	EXPECT_REPORT(receive(9, confirm), "Condition ' !E ' is true.");

	// A new peer 3 after the old one left confirmed nothing: it is announced
	// to again and sent the path form.
	peer->emit_signal("peer_disconnected", 3);
	peer->emit_signal("peer_connected", 3);
	peer->sent.clear();
	player->rpc_id(3, "jump");
	ASSERT_EQ(peer->sent.size(), 2u);
	EXPECT_EQ(peer->sent[0].bytes[0], MultiplayerAPI::COMMAND_SIMPLIFY_PATH);
	EXPECT_EQ(peer->sent[1].bytes.size(), 18u);

	// clear starts the ids over.
	api->clear();
	peer->emit_signal("peer_connected", 3);
	peer->sent.clear();
	Target *other = add("Other");
	other->rpc_config("jump", MultiplayerAPI::RPC_MODE_REMOTE);
	other->rpc("jump");
	ASSERT_FALSE(peer->sent.empty());
	EXPECT_EQ(peer->sent[0].bytes, ([] { std::vector<uint8_t> p = packet_bytes({ 2, 1, 0, 0, 0 }); append_text(p, "Other"); return p; })());
}

TEST_F(MultiplayerAPITest, ReceivedAnnouncementsAreConfirmedAndResolveLaterCalls) {
	peer->emit_signal("peer_connected", 4);
	player->rpc_config("hit", MultiplayerAPI::RPC_MODE_REMOTE);
	Target *arm = add("Arm", player);
	arm->rpc_config("jump", MultiplayerAPI::RPC_MODE_REMOTE);

	std::vector<uint8_t> announce = packet_bytes({ 2, 9, 0, 0, 0 });
	append_text(announce, "Player");
	EXPECT_NO_REPORT(receive(4, announce));
	ASSERT_EQ(peer->sent.size(), 1u);
	std::vector<uint8_t> confirm = packet_bytes({ 3 });
	append_text(confirm, "Player");
	EXPECT_EQ(peer->sent[0].bytes, confirm);
	EXPECT_EQ(peer->sent[0].target, 4);

	std::vector<uint8_t> call = packet_bytes({ 0, 9, 0, 0, 0 });
	append_text(call, "hit");
	call.push_back(1);
	append_value(call, 12);
	EXPECT_NO_REPORT(receive(4, call));
	EXPECT_EQ(player->log, std::vector<std::string>({ "hit(12) from 4" }));
	EXPECT_EQ(api->get_rpc_sender_id(), 0);

	// The id belongs to peer 4 alone.
	EXPECT_REPORTS(receive(6, call), "Condition ' !E ' is true. returned: __null", "Condition ' node == __null ' is true.");

	// Announcing the id again moves it to another path.
	std::vector<uint8_t> again = packet_bytes({ 2, 9, 0, 0, 0 });
	append_text(again, "Player/Arm");
	receive(4, again);
	std::vector<uint8_t> jump = packet_bytes({ 0, 9, 0, 0, 0 });
	append_text(jump, "jump");
	jump.push_back(0);
	EXPECT_NO_REPORT(receive(4, jump));
	EXPECT_EQ(arm->log, std::vector<std::string>({ "jump" }));

	// An empty announced path names the root itself.
	std::vector<uint8_t> empty = packet_bytes({ 2, 2, 0, 0, 0 });
	peer->sent.clear();
	receive(4, empty);
	ASSERT_EQ(peer->sent.size(), 1u);
	EXPECT_EQ(peer->sent[0].bytes, packet_bytes({ 3, 0 }));

	// A reconnected peer starts with no ids.
	peer->emit_signal("peer_disconnected", 4);
	peer->emit_signal("peer_connected", 4);
	EXPECT_REPORTS(receive(4, call), "Condition ' !F ' is true. returned: __null", "Condition ' node == __null ' is true.");
}

// Packets a hostile peer may send: each is dropped with its report, and the
// next good packet still runs.
TEST_F(MultiplayerAPITest, HostilePacketsAreDroppedWithAReport) {
	peer->emit_signal("peer_connected", 2);
	player->rpc_config("hit", MultiplayerAPI::RPC_MODE_REMOTE);
	player->rpc_config("take", MultiplayerAPI::RPC_MODE_REMOTE);
	Target *outside_root = add("Secret");
	outside_root->rpc_config("hit", MultiplayerAPI::RPC_MODE_REMOTE);

	std::vector<uint8_t> too_many_args = packet_bytes({ 0, 0, 0, 0, 0 });
	append_text(too_many_args, "hit");
	too_many_args.push_back(3);
	append_value(too_many_args, 1);
	std::vector<uint8_t> bad_value = packet_bytes({ 0, 0, 0, 0, 0 });
	append_text(bad_value, "hit");
	bad_value.push_back(1);
	append_u32(bad_value, 0xFF);
	std::vector<uint8_t> no_count = packet_bytes({ 0, 0, 0, 0, 0 });
	append_text(no_count, "hit");
	std::vector<uint8_t> offset_at_end = packet_bytes({ 0, 6, 0, 0, 0x80, 'x' });
	std::vector<uint8_t> announce_abs = packet_bytes({ 2, 3, 0, 0, 0 });
	append_text(announce_abs, "/root/Secret");

	const struct {
		const char *name;
		std::vector<uint8_t> packet;
		std::vector<std::string> reports;
	} cases[] = {
		{ "empty", {}, { "Condition ' p_packet_len < 1 ' is true." } },
		{ "unknown command", packet_bytes({ 9, 1, 2 }), {} },
		{ "short call", packet_bytes({ 0, 1, 0, 0, 0 }), { "Condition ' p_packet_len < 6 ' is true." } },
		{ "unknown path id", packet_bytes({ 0, 77, 0, 0, 0, 'h', 0, 0 }), { "Condition ' !F ' is true. returned: __null", "Condition ' node == __null ' is true." } },
		{ "path offset at the end", offset_at_end, { "Condition ' ofs >= p_packet_len ' is true. returned: __null", "Condition ' node == __null ' is true." } },
		{ "absolute path", path_call("hit", { 1 }, "/root/Secret"), { "Refused a path from RPC that leaves the root: /root/Secret", "Condition ' node == __null ' is true." } },
		{ "short raw", packet_bytes({ 4 }), { "Condition ' p_packet_len < 2 ' is true." } },
		{ "short announcement", packet_bytes({ 2, 1 }), { "Condition ' p_packet_len < 5 ' is true." } },
		{ "absolute announcement", announce_abs, { "Refused a path from RPC that leaves the root: /root/Secret" } },
		{ "short confirmation", packet_bytes({ 3 }), { "Condition ' p_packet_len < 2 ' is true." } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		// Each row from a peer just connected: its first refusal of a kind
		// is told in full.
		peer->emit_signal("peer_connected", 2);
		peer->sent.clear();
		EXPECT_REPORTS(receive(2, c.packet), c.reports);
		EXPECT_TRUE(player->log.empty());
		EXPECT_TRUE(outside_root->log.empty());
	}

	// The name's zero byte is looked for after the node is found: an id
	// call whose name runs to the end.
	std::vector<uint8_t> announce0 = packet_bytes({ 2, 0, 0, 0, 0 });
	append_text(announce0, "Player");
	receive(2, announce0);
	EXPECT_REPORT(receive(2, packet_bytes({ 0, 0, 0, 0, 0, 'h', 'i', 't' })), "Condition ' len_end >= p_packet_len ' is true.");
	EXPECT_TRUE(player->log.empty());

	// A call that lacks its count byte, or promises more arguments than it
	// carries, or carries one that does not decode, calls nothing.
	const struct {
		const char *name;
		std::vector<uint8_t> packet;
		const char *last_report;
	} id_cases[] = {
		{ "no count", no_count, "Condition ' p_offset >= p_packet_len ' is true." },
		{ "too many", too_many_args, "Condition ' p_offset >= p_packet_len ' is true." },
		{ "bad value", bad_value, "Condition ' err != OK ' is true." },
	};
	for (const auto &c : id_cases) {
		SCOPED_TRACE(c.name);
		ReportCapture capture;
		receive(2, c.packet);
		ASSERT_FALSE(capture.messages().empty());
		EXPECT_EQ(capture.messages().back(), c.last_report);
		EXPECT_TRUE(player->log.empty());
	}

	// A path with ".." that climbs out of the root is refused.
	Ref<MultiplayerAPI> custom;
	custom.instance();
	custom->set_network_peer(peer);
	custom->set_root_node(player);
	peer->emit_signal("peer_connected", 2);
	peer->queue(2, path_call("hit", { 1 }, "../Secret"));
	EXPECT_REPORTS(custom->poll(), "Refused a path from RPC that leaves the root: ../Secret", "Condition ' node == __null ' is true.");
	EXPECT_TRUE(outside_root->log.empty());
	custom->set_network_peer(Ref<NetworkedMultiplayerPeer>());

	// And the next good call runs.
	EXPECT_NO_REPORT(receive(2, path_call("hit", { 5 }, "Player")));
	EXPECT_EQ(player->log, std::vector<std::string>({ "hit(5) from 2" }));
}

// A path stored by an announcement is resolved when a call names its id: one
// that climbs out of the root through ".." is refused then, as the path form
// is, while one that climbs back in still reaches its node.
TEST_F(MultiplayerAPITest, AnnouncedPathsThatLeaveTheRootAreRefusedWhenCalled) {
	Target *secret = add("Secret");
	secret->rpc_config("hit", MultiplayerAPI::RPC_MODE_REMOTE);
	player->rpc_config("hit", MultiplayerAPI::RPC_MODE_REMOTE);
	Target *arm = add("Arm", player);
	arm->rpc_config("hit", MultiplayerAPI::RPC_MODE_REMOTE);
	Ref<MultiplayerAPI> custom;
	custom.instance();
	custom->set_network_peer(peer);
	custom->set_root_node(player);
	peer->emit_signal("peer_connected", 2);

	const struct {
		const char *path;
		Target *reached;
		std::vector<std::string> reports;
	} cases[] = {
		{ "../Secret", nullptr, { "Refused a path from RPC that leaves the root: ../Secret", "Condition ' node == __null ' is true." } },
		{ "Arm/../../Secret", nullptr, { "Refused a path from RPC that leaves the root: Arm/../../Secret", "Condition ' node == __null ' is true." } },
		{ "..", nullptr, { "Refused a path from RPC that leaves the root: ..", "Condition ' node == __null ' is true." } },
		{ "../Player/Arm", arm, {} },
		{ "", player, {} },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.path);
		player->log.clear();
		arm->log.clear();
		// From a peer just connected, so the refusal is told in full.
		peer->emit_signal("peer_connected", 2);
		std::vector<uint8_t> announce = packet_bytes({ 2, 7, 0, 0, 0 });
		append_text(announce, c.path);
		peer->queue(2, announce);
		EXPECT_NO_REPORT(custom->poll());
		std::vector<uint8_t> call = packet_bytes({ 0, 7, 0, 0, 0 });
		append_text(call, "hit");
		call.push_back(1);
		append_value(call, 3);
		peer->queue(2, call);
		EXPECT_REPORTS(custom->poll(), c.reports);
		EXPECT_TRUE(secret->log.empty());
		EXPECT_EQ(player->log.size(), c.reached == player ? 1u : 0u);
		EXPECT_EQ(arm->log.size(), c.reached == arm ? 1u : 0u);
	}
	custom->set_network_peer(Ref<NetworkedMultiplayerPeer>());
}

TEST_F(MultiplayerAPITest, AnnouncedIdsPerPeerAreCapped) {
	peer->emit_signal("peer_connected", 2);
	for (int i = 0; i < MultiplayerAPI::MAX_PATHS_PER_PEER; i++) {
		std::vector<uint8_t> a = packet_bytes({ 2 });
		append_u32(a, uint32_t(i));
		append_text(a, "Player");
		peer->queue(2, a);
	}
	EXPECT_NO_REPORT(api->poll());
	EXPECT_EQ(peer->sent.size(), size_t(MultiplayerAPI::MAX_PATHS_PER_PEER));
	std::vector<uint8_t> more = packet_bytes({ 2 });
	append_u32(more, 99999);
	append_text(more, "Player");
	EXPECT_REPORT(receive(2, more), "Condition ' !cache.nodes.has(id) && cache.nodes.size() >= MAX_PATHS_PER_PEER ' is true.");
	// An id already held may still move.
	std::vector<uint8_t> moved = packet_bytes({ 2, 5, 0, 0, 0 });
	append_text(moved, "Player");
	EXPECT_NO_REPORT(receive(2, moved));
	// Another peer has its own budget.
	peer->emit_signal("peer_connected", 3);
	EXPECT_NO_REPORT(receive(3, more));
}

// A sender this side has not heard of may announce paths (its connection
// notice may still be on its way), but only a bounded number of such senders
// is kept: a hostile server could name a new one in every packet. A refused
// sender goes unconfirmed and keeps reaching its nodes by the path form;
// connected peers and senders already held are not affected.
TEST_F(MultiplayerAPITest, SendersThatAreNotConnectedAreBounded) {
	const int cap = 32; // MAX_UNCONNECTED_SENDERS
	std::vector<uint8_t> announce = packet_bytes({ 2, 1, 0, 0, 0 });
	append_text(announce, "Player");
	for (int i = 0; i < cap; i++) {
		peer->queue(1000 + i, announce);
	}
	EXPECT_NO_REPORT(api->poll());
	EXPECT_EQ(peer->sent.size(), size_t(cap));

	peer->sent.clear();
	const int refused = 1000 + cap;
	EXPECT_REPORT(receive(refused, announce), "Refused a path announcement from peer 1032, which is not connected: 32 senders that are not connected hold announced paths already.");
	EXPECT_TRUE(peer->sent.empty());
	player->rpc_config("hit", MultiplayerAPI::RPC_MODE_REMOTE);
	std::vector<uint8_t> by_id = packet_bytes({ 0, 1, 0, 0, 0 });
	append_text(by_id, "hit");
	by_id.push_back(1);
	append_value(by_id, 3);
	EXPECT_REPORTS(receive(refused, by_id), "Condition ' !E ' is true. returned: __null", "Condition ' node == __null ' is true.");

	// Held senders keep announcing, and connected peers are not counted.
	std::vector<uint8_t> second = packet_bytes({ 2, 2, 0, 0, 0 });
	append_text(second, "Player");
	EXPECT_NO_REPORT(receive(1000, second));
	peer->emit_signal("peer_connected", 7);
	EXPECT_NO_REPORT(receive(7, announce));
	EXPECT_NO_REPORT(receive(1000, by_id));
	EXPECT_EQ(player->log, std::vector<std::string>({ "hit(3) from 1000" }));

	// A held sender that connects frees its place.
	peer->emit_signal("peer_connected", 1001);
	peer->sent.clear();
	EXPECT_NO_REPORT(receive(refused, announce));
	EXPECT_EQ(peer->sent.size(), 1u);
}

// Announced path texts are bounded (4,096 bytes) with their count, or one
// peer could make this side hold its paths at any length. A refused one only
// leaves the sender using the path form, which still reaches the node.
TEST_F(MultiplayerAPITest, AnnouncedPathTextsAreBounded) {
	peer->emit_signal("peer_connected", 2);
	std::string deep = "Player";
	Node *parent = player;
	while (deep.size() < 4096) {
		Target *child = add("Segment0123456789", parent);
		child->rpc_config("hit", MultiplayerAPI::RPC_MODE_REMOTE);
		deep += "/Segment0123456789";
		parent = child;
	}
	Target *deepest = Object::cast_to<Target>(parent);
	// Nothing checks that an announced path names a node.
	const struct {
		const char *name;
		std::string path;
		bool terminated;
		bool stored;
	} cases[] = {
		{ "short", "Player", true, true },
		{ "exactly 4096", std::string(4096, 'A'), true, true },
		{ "exactly 4096, unterminated", std::string(4096, 'A'), false, true },
		{ "one more", std::string(4097, 'A'), true, false },
		{ "one more, unterminated", std::string(4097, 'A'), false, false },
		{ "a deep path", deep, true, false },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		peer->sent.clear();
		std::vector<uint8_t> announce = packet_bytes({ 2, 8, 0, 0, 0 });
		announce.insert(announce.end(), c.path.begin(), c.path.end());
		if (c.terminated) {
			announce.push_back(0);
		}
		if (c.stored) {
			EXPECT_NO_REPORT(receive(2, announce));
			ASSERT_EQ(peer->sent.size(), 1u);
			EXPECT_EQ(peer->sent[0].bytes[0], MultiplayerAPI::COMMAND_CONFIRM_PATH);
		} else {
			EXPECT_REPORT(receive(2, announce), "Condition ' path_bytes > MAX_ANNOUNCED_PATH_BYTES ' is true.");
			EXPECT_TRUE(peer->sent.empty());
		}
		api->clear();
		peer->emit_signal("peer_connected", 2);
	}
	// The path form takes any length.
	EXPECT_NO_REPORT(receive(2, path_call("hit", { 4 }, deep.c_str())));
	EXPECT_EQ(deepest->log, std::vector<std::string>({ "hit(4) from 2" }));
}

// What announced paths one sender, and all senders together, can make this
// side hold is budgeted in bytes: 1 MiB a sender and 4 MiB in all, each path
// counting its text and 64 bytes for its entry. Without it 4,095 peers at
// 4,096 paths of 4,096 bytes would hold about 64 GiB. A refused announcement
// goes unconfirmed, so its sender keeps reaching the node by the path form;
// what a peer held is given back when it leaves.
TEST_F(MultiplayerAPITest, AnnouncedPathBytesAreBudgeted) {
	const std::string long_path(4096, 'A');
	const size_t cost = long_path.size() + 64;
	const size_t per_sender = 1 << 20;
	const size_t in_all = 4 << 20;
	const std::string over_sender = " announced paths would take more than 1048576 bytes.";
	const std::string over_all = ": announced paths from all senders would take more than 4194304 bytes.";
	auto announce = [](uint32_t p_id, const std::string &p_path) {
		std::vector<uint8_t> a = packet_bytes({ 2 });
		append_u32(a, p_id);
		append_text(a, p_path.c_str());
		return a;
	};

	// Six hostile senders flood 300 long paths each.
	std::vector<size_t> stored;
	for (int from = 2; from <= 7; from++) {
		peer->emit_signal("peer_connected", from);
		peer->sent.clear();
		for (uint32_t i = 0; i < 300; i++) {
			peer->queue(from, announce(i, long_path));
		}
		ReportCapture capture;
		api->poll();
		stored.push_back(peer->sent.size());
		// The first refusal is told; the others are only counted.
		const std::string who = "Refused a path announcement from peer " + std::to_string(from);
		for (const std::string &m : capture.messages()) {
			EXPECT_TRUE(m == who + ": its" + over_sender || m == who + over_all) << m;
		}
		EXPECT_EQ(capture.messages().size(), stored.back() < 300 ? 1u : 0u);
		EXPECT_LE(stored.back() * cost, per_sender);
	}
	EXPECT_EQ(stored, std::vector<size_t>({ 252, 252, 252, 252, 0, 0 }));
	size_t held = 0;
	for (size_t n : stored) {
		held += n * cost;
	}
	EXPECT_LE(held, in_all);

	// The refused sender reaches the node by the path form.
	player->rpc_config("hit", MultiplayerAPI::RPC_MODE_REMOTE);
	EXPECT_NO_REPORT(receive(6, path_call("hit", { 1 }, "Player")));
	EXPECT_EQ(player->log, std::vector<std::string>({ "hit(1) from 6" }));

	// A sender at its budget may still move an id it holds.
	peer->sent.clear();
	EXPECT_NO_REPORT(receive(3, announce(0, long_path)));
	EXPECT_EQ(peer->sent.size(), 1u);
	// Refused again, and told no more.
	EXPECT_NO_REPORT(receive(3, announce(999, std::string(200, 'B'))));
	EXPECT_EQ(peer->sent.size(), 1u);

	// A sender that leaves gives its bytes back to the others.
	peer->emit_signal("peer_disconnected", 2);
	peer->sent.clear();
	for (uint32_t i = 0; i < 252; i++) {
		peer->queue(6, announce(i, long_path));
	}
	EXPECT_NO_REPORT(api->poll());
	EXPECT_EQ(peer->sent.size(), 252u);
	peer->sent.clear();
	EXPECT_NO_REPORT(receive(7, announce(0, long_path)));
	EXPECT_TRUE(peer->sent.empty());
	// So does one that connects again under the same id, and clear().
	peer->emit_signal("peer_connected", 6);
	EXPECT_NO_REPORT(receive(7, announce(0, long_path)));
	EXPECT_EQ(peer->sent.size(), 1u);
	api->clear();
	peer->emit_signal("peer_connected", 2);
	for (uint32_t i = 0; i < 252; i++) {
		peer->queue(2, announce(i, long_path));
	}
	EXPECT_NO_REPORT(api->poll());

	// A game's own announcements fit: eight peers with 4,096 typical paths.
	api->clear();
	for (int from = 2; from < 10; from++) {
		peer->emit_signal("peer_connected", from);
		peer->sent.clear();
		for (int i = 0; i < MultiplayerAPI::MAX_PATHS_PER_PEER; i++) {
			std::vector<uint8_t> a = packet_bytes({ 2 });
			append_u32(a, uint32_t(i));
			append_text(a, ("Level/Players/Player" + std::to_string(from) + "/Part" + std::to_string(i)).c_str());
			peer->queue(from, a);
		}
		EXPECT_NO_REPORT(api->poll());
		EXPECT_EQ(peer->sent.size(), size_t(MultiplayerAPI::MAX_PATHS_PER_PEER));
	}
}

// Who may call, as the receiver declares it, for a sender that is or is not
// the node's master, on a receiver that is or is not the master.
TEST_F(MultiplayerAPITest, ReceiversCheckTheSenderAgainstTheirOwnMode) {
	peer->unique_id = 1;
	peer->emit_signal("peer_connected", 2);
	peer->emit_signal("peer_connected", 3);
	const struct {
		MultiplayerAPI::RPCMode mode;
		int master;
		int sender;
		bool runs;
	} cases[] = {
		{ MultiplayerAPI::RPC_MODE_DISABLED, 1, 2, false },
		{ MultiplayerAPI::RPC_MODE_REMOTE, 1, 2, true },
		{ MultiplayerAPI::RPC_MODE_REMOTESYNC, 3, 2, true },
		{ MultiplayerAPI::RPC_MODE_MASTER, 1, 2, true },
		{ MultiplayerAPI::RPC_MODE_MASTER, 3, 2, false },
		{ MultiplayerAPI::RPC_MODE_MASTERSYNC, 1, 3, true },
		{ MultiplayerAPI::RPC_MODE_MASTERSYNC, 2, 2, false },
		{ MultiplayerAPI::RPC_MODE_PUPPET, 2, 2, true },
		{ MultiplayerAPI::RPC_MODE_PUPPET, 2, 3, false },
		{ MultiplayerAPI::RPC_MODE_PUPPET, 1, 1, false },
		{ MultiplayerAPI::RPC_MODE_PUPPETSYNC, 3, 3, true },
		{ MultiplayerAPI::RPC_MODE_PUPPETSYNC, 3, 2, false },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::to_string(c.mode) + " master " + std::to_string(c.master) + " from " + std::to_string(c.sender));
		player->log.clear();
		player->hp = 0;
		player->set_network_master(c.master);
		player->rpc_config("hit", c.mode);
		player->rset_config("hp", c.mode);
		// From a peer just connected, so a refusal is told in full.
		peer->emit_signal("peer_connected", c.sender);
		ReportCapture capture;
		receive(c.sender, path_call("hit", { 1 }, "Player"));
		receive(c.sender, path_call("hp", { 8 }, "Player", MultiplayerAPI::COMMAND_REMOTE_SET));
		EXPECT_EQ(player->log.size(), c.runs ? 1u : 0u);
		EXPECT_EQ(player->hp, c.runs ? 8 : 0);
		if (c.runs) {
			EXPECT_TRUE(capture.messages().empty());
		} else {
			EXPECT_EQ(capture.messages(), std::vector<std::string>({ "Condition ' !_can_call_mode(p_node, rpc_mode, p_from) ' is true.", "Condition ' !_can_call_mode(p_node, rset_mode, p_from) ' is true." }));
		}
	}

	// A set of a property the node lacks.
	player->rset_config("mana", MultiplayerAPI::RPC_MODE_REMOTE);
	EXPECT_REPORT(receive(2, path_call("mana", { 1 }, "Player", MultiplayerAPI::COMMAND_REMOTE_SET)), "Error setting remote property 'mana', not found in object of type Target");
	player->rpc_config("missing", MultiplayerAPI::RPC_MODE_REMOTE);
	EXPECT_REPORT(receive(2, path_call("missing", {}, "Player")), "RPC - 'Target::missing': Method not found.");
	// A method that refused its call and said why is not told again (from a
	// peer just connected, whose refusals are told in full).
	player->rpc_config("refuse", MultiplayerAPI::RPC_MODE_REMOTE);
	peer->emit_signal("peer_connected", 4);
	EXPECT_REPORT(receive(4, path_call("refuse", { 7 }, "Player")), "Target refuses.");
}

// What the caller runs here and what it sends, by mode and mastership.
TEST_F(MultiplayerAPITest, SendersRunLocallyAndSendAsTheModeSays) {
	peer->emit_signal("peer_connected", 2);
	const struct {
		MultiplayerAPI::RPCMode mode;
		bool master;
		bool local;
		bool sent;
	} cases[] = {
		{ MultiplayerAPI::RPC_MODE_DISABLED, true, false, true },
		{ MultiplayerAPI::RPC_MODE_REMOTE, true, false, true },
		{ MultiplayerAPI::RPC_MODE_MASTER, true, true, false },
		{ MultiplayerAPI::RPC_MODE_MASTER, false, false, true },
		{ MultiplayerAPI::RPC_MODE_PUPPET, true, false, true },
		{ MultiplayerAPI::RPC_MODE_PUPPET, false, true, true },
		{ MultiplayerAPI::RPC_MODE_REMOTESYNC, false, true, true },
		{ MultiplayerAPI::RPC_MODE_MASTERSYNC, true, true, false },
		{ MultiplayerAPI::RPC_MODE_MASTERSYNC, false, true, true },
		{ MultiplayerAPI::RPC_MODE_PUPPETSYNC, true, true, true },
		{ MultiplayerAPI::RPC_MODE_PUPPETSYNC, false, true, true },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::to_string(c.mode) + (c.master ? " master" : " puppet"));
		player->log.clear();
		peer->sent.clear();
		player->set_network_master(c.master ? 1 : 2);
		player->rpc_config("jump", c.mode);
		EXPECT_NO_REPORT(player->rpc("jump"));
		EXPECT_EQ(player->log.size(), c.local ? 1u : 0u);
		bool any_call = false;
		for (const SentPacket &s : peer->sent) {
			any_call = any_call || s.bytes[0] == MultiplayerAPI::COMMAND_REMOTE_CALL;
		}
		EXPECT_EQ(any_call, c.sent);
	}
}

TEST_F(MultiplayerAPITest, SendingChecksArgumentsTargetsAndRoot) {
	peer->emit_signal("peer_connected", 2);
	player->rpc_config("jump", MultiplayerAPI::RPC_MODE_REMOTE);
	std::vector<Variant> values(256, Variant(1));
	std::vector<const Variant *> args;
	for (const Variant &v : values) {
		args.push_back(&v);
	}
	EXPECT_REPORT(api->rpcp(player, 0, false, "jump", args.data(), 256), "Method/Function Failed.");
	EXPECT_TRUE(peer->sent.empty());
	EXPECT_NO_REPORT(api->rpcp(player, 0, false, "jump", args.data(), 255));
	ASSERT_EQ(peer->sent.size(), 2u);
	EXPECT_EQ(peer->sent[1].bytes[10], 255);

	peer->sent.clear();
	EXPECT_REPORT(player->rpc_id(3, "jump"), "Method/Function Failed.");
	EXPECT_REPORT(player->rpc_id(-3, "jump"), "Method/Function Failed.");
	EXPECT_REPORT(player->rpc_id(-1, "jump"), "Method/Function Failed.");
	EXPECT_TRUE(peer->sent.empty());
	EXPECT_NO_REPORT(player->rpc_id(-2, "jump"));

	// A node outside the tree neither calls nor sets.
	Target *loose = memnew(Target);
	loose->rpc_config("jump", MultiplayerAPI::RPC_MODE_REMOTESYNC);
	loose->rset_config("hp", MultiplayerAPI::RPC_MODE_REMOTESYNC);
	peer->sent.clear();
	EXPECT_REPORT(api->rpcp(loose, 0, false, "jump", nullptr, 0), "Condition ' !p_node->is_inside_tree() ' is true.");
	EXPECT_REPORT(api->rsetp(loose, 0, false, "hp", 4), "Condition ' !p_node->is_inside_tree() ' is true.");
	EXPECT_TRUE(loose->log.empty());
	EXPECT_EQ(loose->hp, 0);
	EXPECT_TRUE(peer->sent.empty());
	memdelete(loose);

	// Without a root (or with one gone from the tree) nothing is sent.
	Ref<MultiplayerAPI> custom;
	custom.instance();
	custom->set_network_peer(peer);
	peer->emit_signal("peer_connected", 2);
	peer->sent.clear();
	EXPECT_REPORT(custom->rpcp(player, 0, false, "jump", nullptr, 0), "Parameter ' root ' is null.");
	Target *branch = add("Branch");
	custom->set_root_node(branch);
	root()->remove_child(branch);
	EXPECT_EQ(custom->get_root_node(), nullptr);
	EXPECT_REPORT(custom->rpcp(player, 0, false, "jump", nullptr, 0), "Parameter ' root ' is null.");
	EXPECT_TRUE(peer->sent.empty());
	peer->queue(2, path_call("jump", {}, "Player"));
	EXPECT_REPORT(custom->poll(), "Condition ' root_node == __null ' is true.");
	memdelete(branch);
	EXPECT_EQ(custom->get_root_node(), nullptr);
	custom->set_network_peer(Ref<NetworkedMultiplayerPeer>());
}

// Paths are taken from the root on both sides: a node outside it has no
// path a receiver could take, so nothing of it is sent (nor announced).
TEST_F(MultiplayerAPITest, NodesOutsideTheRootSendNothing) {
	Target *branch = add("Branch");
	Target *inside = add("Inside", branch);
	Ref<MultiplayerAPI> custom;
	custom.instance();
	custom->set_root_node(branch);
	custom->set_network_peer(peer);
	peer->emit_signal("peer_connected", 2);
	for (Target *t : { player, inside }) {
		t->rpc_config("jump", MultiplayerAPI::RPC_MODE_REMOTE);
		t->rset_config("hp", MultiplayerAPI::RPC_MODE_REMOTE);
	}
	peer->sent.clear();
	EXPECT_REPORT(custom->rpcp(player, 0, false, "jump", nullptr, 0), "Can't send RPC from a node outside the root: ../Player");
	EXPECT_REPORT(custom->rsetp(player, 2, false, "hp", 3), "Can't send RPC from a node outside the root: ../Player");
	EXPECT_TRUE(peer->sent.empty());
	EXPECT_NO_REPORT(custom->rpcp(inside, 0, false, "jump", nullptr, 0));
	ASSERT_EQ(peer->sent.size(), 2u);
	EXPECT_EQ(peer->sent[0].bytes[0], MultiplayerAPI::COMMAND_SIMPLIFY_PATH);
	custom->set_network_peer(Ref<NetworkedMultiplayerPeer>());
}

// Calls a script method with a peer id put among its other arguments at
// p_at, as a script would: the id is a 64-bit integer.
Variant call_with_peer_id(Object *p_object, const char *p_method, int64_t p_id, int p_at, std::vector<Variant> p_args) {
	p_args.insert(p_args.begin() + p_at, Variant(p_id));
	std::vector<const Variant *> args;
	for (const Variant &v : p_args) {
		args.push_back(&v);
	}
	Variant::CallError error;
	Variant ret = p_object->call(p_method, args.data(), int(args.size()), error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK) << p_method;
	return ret;
}

// A script's peer id is a 64-bit integer; one past the 32 bits of peer ids
// names no peer, and is not cut down to one that does. Every method taking
// one refuses it and leaves the node, the API and the peer as they were;
// ids inside the range (0 for all, -n for all but n) go through.
TEST_F(MultiplayerAPITest, ScriptPeerIdsPastThirtyTwoBitsAreRefused) {
	peer->emit_signal("peer_connected", 2);
	player->rpc_config("jump", MultiplayerAPI::RPC_MODE_REMOTE);
	player->rset_config("hp", MultiplayerAPI::RPC_MODE_REMOTE);
	PoolVector<uint8_t> bytes;
	bytes.push_back(9);
	const int untouched = 7;
	// Whether the call reached what it addresses: a packet put (a broadcast
	// may go peer by peer), the peer's target or the node's master.
	auto sent = [&](int) { return !peer->sent.empty(); };
	struct Case {
		Object *object;
		const char *method;
		int at;
		std::vector<Variant> rest;
		std::function<bool(int)> reached;
	};
	const Case cases[] = {
		{ player, "rpc_id", 0, { "jump" }, sent },
		{ player, "rpc_unreliable_id", 0, { "jump" }, sent },
		{ player, "rset_id", 0, { "hp", 3 }, sent },
		{ player, "rset_unreliable_id", 0, { "hp", 3 }, sent },
		{ api.ptr(), "send_bytes", 1, { bytes }, sent },
		{ peer.ptr(), "set_target_peer", 0, {}, [&](int p_id) { return peer->target == p_id; } },
		{ player, "set_network_master", 0, {}, [&](int p_id) { return player->get_network_master() == p_id; } },
	};
	const int64_t past[] = { (int64_t(1) << 32) + 2, -(int64_t(1) << 32) - 3, int64_t(INT32_MAX) + 1, int64_t(INT32_MIN) - 1, INT64_MIN, INT64_MAX };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.method);
		for (int64_t id : past) {
			SCOPED_TRACE(id);
			peer->sent.clear();
			peer->target = untouched;
			player->set_network_master(untouched);
			EXPECT_REPORT(call_with_peer_id(c.object, c.method, id, c.at, c.rest), "Peer id " + std::to_string(id) + " is outside the 32-bit range of peer ids.");
			EXPECT_TRUE(peer->sent.empty());
			EXPECT_EQ(peer->target, untouched);
			EXPECT_EQ(player->get_network_master(), untouched);
		}
		for (int id : { 2, -2, 0 }) {
			SCOPED_TRACE(id);
			peer->sent.clear();
			peer->target = untouched;
			player->set_network_master(untouched);
			EXPECT_NO_REPORT(call_with_peer_id(c.object, c.method, id, c.at, c.rest));
			EXPECT_TRUE(c.reached(id));
		}
	}
	peer->sent.clear();
	EXPECT_NO_REPORT(player->call("rpc_id", int64_t(2), "jump"));
	EXPECT_EQ(peer->sent.size(), 1u) << "the path is announced once";
	// INT32_MIN is in range but "all but" a peer no id names: refused as not
	// connected, like any other peer that is not.
	peer->sent.clear();
	EXPECT_REPORT(player->call("rpc_id", int64_t(INT32_MIN), "jump"), "Method/Function Failed.");
	EXPECT_TRUE(peer->sent.empty());
}

// A fetch that fails is reported and the loop goes on with the next packet;
// one that keeps its packet would fail again at once, so it waits for the
// next poll instead of holding the frame.
TEST_F(MultiplayerAPITest, FailedFetchesAreReportedWithoutHoldingThePoll) {
	player->rpc_config("hit", MultiplayerAPI::RPC_MODE_REMOTE);
	peer->emit_signal("peer_connected", 2);
	const struct {
		const char *name;
		bool takes_packet;
		int fetches;
		std::vector<std::string> ran;
	} cases[] = {
		{ "takes its packet", true, 2, { "hit(2) from 2" } },
		{ "keeps its packet", false, 1, {} },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		player->log.clear();
		peer->queue(2, path_call("hit", { 1 }, "Player"));
		peer->queue(2, path_call("hit", { 2 }, "Player"));
		// A kept packet fails many times: that bounds the loop should the
		// poll not stop at the first.
		peer->failing_fetches = c.takes_packet ? 1 : 1000;
		peer->failure_takes_packet = c.takes_packet;
		peer->fetches = 0;
		EXPECT_REPORT(api->poll(), "Error getting packet!");
		EXPECT_EQ(peer->fetches, c.fetches);
		EXPECT_EQ(player->log, c.ran);
		peer->failing_fetches = 0;
		api->poll();
	}
	// What was kept runs once the peer hands it out.
	EXPECT_EQ(player->log, std::vector<std::string>({ "hit(1) from 2", "hit(2) from 2" }));
}

// A handler that lets go of the last hold on the polling API, or on its
// peer from inside the peer's own poll, frees neither under the poll: both
// go once it returns.
TEST_F(MultiplayerAPITest, HandlersMayLetGoOfTheAPIOrItsPeerWhilePolled) {
	Releaser *releaser = memnew(Releaser);
	for (bool drop_api : { true, false }) {
		SCOPED_TRACE(drop_api ? "api" : "peer");
		Ref<MemoryPeer> own_peer;
		own_peer.instance();
		releaser->api.instance();
		releaser->api->set_network_peer(own_peer);
		releaser->api->set_root_node(root());
		releaser->api_id = releaser->api->get_instance_id();
		releaser->peer_id = own_peer->get_instance_id();
		MultiplayerAPI *polled = releaser->api.ptr();
		if (drop_api) {
			polled->connect("network_peer_packet", releaser, "drop_api");
			own_peer->queue(3, packet_bytes({ 4, 1 }));
			own_peer->queue(3, packet_bytes({ 4, 2 }));
		} else {
			polled->connect("network_peer_connected", releaser, "drop_peer");
			own_peer->joining.push_back(3);
		}
		own_peer.unref();
		EXPECT_NO_REPORT(polled->poll());
		EXPECT_TRUE(drop_api ? releaser->api_outlived_release : releaser->peer_outlived_release);
		EXPECT_EQ(ObjectDB::get_instance(drop_api ? releaser->api_id : releaser->peer_id), nullptr);
		releaser->api.unref();
	}
	memdelete(releaser);
}

TEST_F(MultiplayerAPITest, RawBytesTravelWithTheirSender) {
	Ref<MultiplayerAPI> empty;
	empty.instance();
	PoolVector<uint8_t> data;
	EXPECT_REPORT(EXPECT_EQ(api->send_bytes(data), ERR_INVALID_DATA), "Condition ' p_data.size() < 1 ' is true. returned: ERR_INVALID_DATA");
	data.push_back(1);
	data.push_back(2);
	data.push_back(3);
	EXPECT_REPORT(EXPECT_EQ(empty->send_bytes(data), ERR_UNCONFIGURED), "Condition ' !network_peer.is_valid() ' is true. returned: ERR_UNCONFIGURED");
	EXPECT_EQ(api->send_bytes(data, 6, NetworkedMultiplayerPeer::TRANSFER_MODE_UNRELIABLE_ORDERED), OK);
	ASSERT_EQ(peer->sent.size(), 1u);
	EXPECT_EQ(peer->sent[0].bytes, packet_bytes({ 4, 1, 2, 3 }));
	EXPECT_EQ(peer->sent[0].target, 6);
	EXPECT_EQ(peer->sent[0].mode, NetworkedMultiplayerPeer::TRANSFER_MODE_UNRELIABLE_ORDERED);

	api->connect("network_peer_packet", player, "on_packet");
	EXPECT_NO_REPORT(receive(9, packet_bytes({ 4, 7, 8 })));
	EXPECT_EQ(player->log, std::vector<std::string>({ "packet 7 8 from 9 (sender 9)" }));
	EXPECT_EQ(api->get_rpc_sender_id(), 0);
}

TEST_F(MultiplayerAPITest, ObjectsTravelAsIdsUnlessAllowedAndNeverWithScripts) {
	peer->emit_signal("peer_connected", 2);
	player->rpc_config("take", MultiplayerAPI::RPC_MODE_REMOTE);
	Ref<Reference> thing;
	thing.instance();
	player->rpc("take", thing);
	ASSERT_EQ(peer->sent.size(), 2u);
	// Delivered back as received: an id, not an object.
	receive(2, peer->sent[1].bytes);
	ASSERT_EQ(player->log, std::vector<std::string>({ "take" }));
	Ref<EncodedObjectAsID> id = player->last;
	ASSERT_TRUE(id.is_valid());
	EXPECT_EQ(id->get_object_id(), thing->get_instance_id());

	// Whole objects are refused unless this side allows them.
	std::vector<uint8_t> whole = packet_bytes({ 0, 0, 0, 0, 0 });
	append_text(whole, "take");
	whole.push_back(1);
	{
		int len;
		ASSERT_EQ(encode_variant(thing, nullptr, len, true), OK);
		size_t at = whole.size();
		whole.resize(at + len);
		encode_variant(thing, &whole[at], len, true);
	}
	std::vector<uint8_t> call = whole;
	const uint32_t field = MultiplayerAPI::PATH_FORM_BIT | uint32_t(call.size());
	for (int i = 0; i < 4; i++) {
		call[1 + i] = uint8_t(field >> (8 * i));
	}
	append_text(call, "Player");
	player->log.clear();
	EXPECT_REPORTS(receive(2, call), "Condition ' !p_allow_objects ' is true. returned: ERR_UNAUTHORIZED", "Condition ' err != OK ' is true.");
	EXPECT_TRUE(player->log.empty());
	api->set_allow_object_decoding(true);
	EXPECT_NO_REPORT(receive(2, call));
	EXPECT_EQ(player->log.size(), 1u);
	EXPECT_EQ(Object::cast_to<Reference>(player->last)->get_class(), "Reference");

	// Even then an object carrying a script is refused: its "script"
	// property, written as a null object, is made an integer here.
	std::vector<uint8_t> scripted = call;
	const uint8_t name[] = { 6, 0, 0, 0, 's', 'c', 'r', 'i', 'p', 't', 0, 0 };
	auto at = std::search(scripted.begin(), scripted.end(), name, name + sizeof(name));
	ASSERT_NE(at, scripted.end());
	const size_t value_at = (at - scripted.begin()) + sizeof(name);
	ASSERT_EQ(scripted[value_at], Variant::OBJECT);
	std::vector<uint8_t> int_value;
	append_value(int_value, 5);
	// A null object: its type word and an empty class name.
	scripted.erase(scripted.begin() + value_at, scripted.begin() + value_at + 8);
	scripted.insert(scripted.begin() + value_at, int_value.begin(), int_value.end());
	const uint32_t moved = MultiplayerAPI::PATH_FORM_BIT | uint32_t(whole.size() + int_value.size() - 8);
	for (int i = 0; i < 4; i++) {
		scripted[1 + i] = uint8_t(moved >> (8 * i));
	}
	player->log.clear();
	EXPECT_REPORTS(receive(2, scripted), "Can't decode the 'script' property of an object of type 'Reference': scripts are never taken from encoded values.", "Condition ' err != OK ' is true.");
	EXPECT_TRUE(player->log.empty());
}

// The encoding of a value with objects whole.
std::vector<uint8_t> whole_value(const Variant &p_value) {
	int len = 0;
	EXPECT_EQ(encode_variant(p_value, nullptr, len, true), OK);
	std::vector<uint8_t> out(len);
	encode_variant(p_value, out.data(), len, true);
	return out;
}

// An object of class p_class whose one property p_name holds p_value.
std::vector<uint8_t> object_with(const char *p_class, const char *p_name, const std::vector<uint8_t> &p_value) {
	std::vector<uint8_t> out;
	append_u32(out, Variant::OBJECT);
	for (const char *text : { p_class, p_name }) {
		const uint32_t n = uint32_t(strlen(text));
		append_u32(out, n);
		out.insert(out.end(), text, text + n);
		out.resize(out.size() + ((4 - n % 4) % 4), 0);
		if (text == p_class) {
			append_u32(out, 1);
		}
	}
	out.insert(out.end(), p_value.begin(), p_value.end());
	return out;
}

// With objects allowed, a call or set that does not happen frees the objects
// its packet made, and an object a method is given stays the method's.
TEST_F(MultiplayerAPITest, ObjectsOfCallsThatDoNotHappenAreFreed) {
	peer->emit_signal("peer_connected", 2);
	player->rpc_config("take", MultiplayerAPI::RPC_MODE_REMOTE);
	player->rpc_config("pair", MultiplayerAPI::RPC_MODE_REMOTE);
	player->rset_config("mana", MultiplayerAPI::RPC_MODE_REMOTE);
	api->set_allow_object_decoding(true);

	Node *sample = memnew(Node);
	const std::vector<uint8_t> node = whole_value(sample);
	memdelete(sample);
	const std::vector<uint8_t> bad = packet_bytes({ 0xFF, 0, 0, 0 });
	auto cat = [](std::initializer_list<std::vector<uint8_t>> p_parts) {
		std::vector<uint8_t> out;
		for (const std::vector<uint8_t> &part : p_parts) {
			out.insert(out.end(), part.begin(), part.end());
		}
		return out;
	};
	std::vector<uint8_t> array_head;
	append_u32(array_head, Variant::ARRAY);
	append_u32(array_head, 2);

	const struct {
		const char *name;
		int command;
		const char *member;
		int argc;
		std::vector<uint8_t> args;
		int called;
		int objects_left;
	} cases[] = {
		{ "a later argument does not decode", MultiplayerAPI::COMMAND_REMOTE_CALL, "take", 3, cat({ node, node, bad }), 0, 0 },
		{ "too few arguments", MultiplayerAPI::COMMAND_REMOTE_CALL, "pair", 1, node, 0, 0 },
		{ "a property the node lacks", MultiplayerAPI::COMMAND_REMOTE_SET, "mana", -1, node, 0, 0 },
		{ "an array stopping after an object", MultiplayerAPI::COMMAND_REMOTE_CALL, "take", 1, cat({ array_head, node, bad }), 0, 0 },
		{ "an object on a property its holder lacks", MultiplayerAPI::COMMAND_REMOTE_CALL, "take", 1, object_with("Reference", "nothing_here", node), 1, 0 },
		{ "a call that happens", MultiplayerAPI::COMMAND_REMOTE_CALL, "take", 1, node, 1, 1 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<uint8_t> packet = packet_bytes({ c.command, 0, 0, 0, 0 });
		append_text(packet, c.member);
		if (c.argc >= 0) {
			packet.push_back(uint8_t(c.argc));
		}
		packet.insert(packet.end(), c.args.begin(), c.args.end());
		const uint32_t field = MultiplayerAPI::PATH_FORM_BIT | uint32_t(packet.size());
		for (int i = 0; i < 4; i++) {
			packet[1 + i] = uint8_t(field >> (8 * i));
		}
		append_text(packet, "Player");

		player->log.clear();
		player->last = Variant();
		peer->emit_signal("peer_connected", 2);
		const int before = ObjectDB::get_object_count();
		{
			ReportCapture capture;
			receive(2, packet);
			EXPECT_EQ(capture.messages().empty(), c.called == 1);
		}
		EXPECT_EQ(int(player->log.size()), c.called);
		Object *kept = player->last.get_type() == Variant::OBJECT ? (Object *)player->last : nullptr;
		if (kept && !Object::cast_to<Reference>(kept)) {
			// The method's own: still there until it lets go.
			EXPECT_EQ(kept->get_class(), "Node");
			player->last = Variant();
			EXPECT_EQ(ObjectDB::get_object_count() - before, c.objects_left);
			memdelete(kept);
		} else {
			player->last = Variant();
			EXPECT_EQ(ObjectDB::get_object_count() - before, c.objects_left);
		}
	}
}

// A platform whose clock the test moves: the intervals of the refusal counts.
class RefusalClockOS : public TestOS {
public:
	uint64_t now_usec = 1000000;
	uint64_t get_ticks_usec() const override { return now_usec; }
	void pass_msec(uint64_t p_msec) { now_usec += p_msec * 1000; }
};

// A sender's refusals of a kind are told in full the first time, then
// counted, and the counts told in one line an interval. The same id
// connected again is a new sender, and a kind quiet for a whole interval is
// told in full again. New senders buy full reports only within the
// interval's budget; what the game's own method reports is its own.
TEST_F(MultiplayerAPITest, RefusalsOfAKindAreToldOnceThenCountedEachInterval) {
	ScopedOS<RefusalClockOS> clock;
	const uint64_t interval = RemoteReportLimit::INTERVAL_MSEC;
	player->rpc_config("hit", MultiplayerAPI::RPC_MODE_REMOTE);
	player->rpc_config("missing", MultiplayerAPI::RPC_MODE_REMOTE);
	player->rpc_config("grumble", MultiplayerAPI::RPC_MODE_REMOTE);
	const struct {
		const char *name;
		std::vector<uint8_t> packet;
		std::vector<std::string> first;
	} kinds[] = {
		{ "a method not open to peers", path_call("jump", {}, "Player"), { "Condition ' !_can_call_mode(p_node, rpc_mode, p_from) ' is true." } },
		{ "a node not in the tree", path_call("hit", { 1 }, "Nowhere"), { "Condition ' !node ' is true. returned: __null Node not found: \"Nowhere\" (relative to \"/root\").", "Failed to get path from RPC: Nowhere", "Condition ' node == __null ' is true." } },
		{ "a path that leaves the root", path_call("hit", { 1 }, "/root/Player"), { "Refused a path from RPC that leaves the root: /root/Player", "Condition ' node == __null ' is true." } },
		{ "a method the node lacks", path_call("missing", {}, "Player"), { "RPC - 'Target::missing': Method not found." } },
	};
	int sender = 10;
	for (const auto &k : kinds) {
		SCOPED_TRACE(k.name);
		peer->emit_signal("peer_connected", sender);
		EXPECT_REPORTS(receive(sender, k.packet), k.first);
		for (int i = 0; i < 2000; i++) {
			peer->queue(sender, k.packet);
		}
		EXPECT_NO_REPORT(api->poll());
		EXPECT_TRUE(player->log.empty());
		// Half an interval on, still nothing; at its end, one line.
		clock.os.pass_msec(interval / 2);
		EXPECT_NO_REPORT(api->poll());
		clock.os.pass_msec(interval / 2);
		EXPECT_REPORT(api->poll(), "Counted and did not tell 2000 reports of remote senders' data in the last 10 s: 2000 like (" + k.first[0] + "), the last from peer " + std::to_string(sender) + ".");
		EXPECT_NO_REPORT(api->poll());
		// Connected again, it is told in full again.
		peer->emit_signal("peer_connected", sender);
		EXPECT_REPORTS(receive(sender, k.packet), k.first);
		EXPECT_NO_REPORT(receive(sender, k.packet));
		clock.os.pass_msec(interval);
		EXPECT_REPORT(api->poll(), "Counted and did not tell 1 reports of remote senders' data in the last 10 s: 1 like (" + k.first[0] + "), the last from peer " + std::to_string(sender) + ".");
		// Quiet for that interval, the kind is told in full again.
		clock.os.pass_msec(interval);
		EXPECT_NO_REPORT(api->poll());
		EXPECT_REPORTS(receive(sender, k.packet), k.first);
		clock.os.pass_msec(2 * interval);
		api->poll();
		sender++;
	}

	// A hundred new senders: the budget's worth are told, the rest counted.
	const int budget = RemoteReportLimit::MAX_TOLD_PER_INTERVAL;
	{
		ReportCapture capture;
		for (int i = 0; i < 100; i++) {
			sender++;
			peer->emit_signal("peer_connected", sender);
			peer->queue(sender, kinds[0].packet);
		}
		api->poll();
		EXPECT_EQ(capture.messages(), std::vector<std::string>(budget, kinds[0].first[0]));
	}
	clock.os.pass_msec(interval);
	EXPECT_REPORT(api->poll(), "Counted and did not tell " + std::to_string(100 - budget) + " reports of remote senders' data in the last 10 s: " + std::to_string(100 - budget) + " like (" + kinds[0].first[0] + "), the last from peer " + std::to_string(sender) + ".");

	// A called method's own reports are told every time.
	peer->emit_signal("peer_connected", 2);
	for (int i = 0; i < 50; i++) {
		peer->queue(2, path_call("grumble", {}, "Player"));
	}
	ReportCapture capture;
	api->poll();
	EXPECT_EQ(capture.messages(), std::vector<std::string>(50, "grumble"));
	EXPECT_EQ(player->log.size(), 50u);
}

// However many addresses a sender goes through (connecting, sending refused
// packets of several kinds, leaving), the log grows by a bounded count of
// lines an interval: 30,000 addresses in a minute leave under 1,000 lines,
// and the counts tell every refused packet.
TEST_F(MultiplayerAPITest, RefusalsFromThirtyThousandAddressesStayUnderTheLogBound) {
	ScopedOS<RefusalClockOS> clock;
	player->rpc_config("hit", MultiplayerAPI::RPC_MODE_REMOTE);
	player->rpc_config("missing", MultiplayerAPI::RPC_MODE_REMOTE);
	Ref<AddressedPeer> net;
	net.instance();
	tree->set_network_peer(net);
	const std::vector<uint8_t> packets[] = {
		path_call("jump", {}, "Player"),
		path_call("hit", { 1 }, "Nowhere"),
		path_call("hit", { 1 }, "/root/Player"),
		path_call("missing", {}, "Player"),
		packet_bytes({ 4 }),
	};
	const int addresses = 30000;
	const uint64_t minute_usec = 60 * 1000 * 1000;
	ReportCapture capture;
	for (int i = 0; i < addresses; i++) {
		const int id = 100 + i;
		char address[64];
		snprintf(address, sizeof(address), "2001:db8:%x:%x::1", i >> 8, i & 0xff);
		net->addresses[id] = address;
		net->emit_signal("peer_connected", id);
		for (const std::vector<uint8_t> &p : packets) {
			net->queue(id, p);
		}
		api->poll();
		net->emit_signal("peer_disconnected", id);
		clock.os.now_usec += minute_usec / addresses;
	}
	// The last interval's counts.
	clock.os.pass_msec(RemoteReportLimit::INTERVAL_MSEC);
	api->poll();
	EXPECT_TRUE(player->log.empty());
	const int intervals = int(minute_usec / 1000 / RemoteReportLimit::INTERVAL_MSEC) + 1;
	EXPECT_LE(int(capture.reports.size()), intervals * (RemoteReportLimit::MAX_TOLD_PER_INTERVAL + 2));
	EXPECT_LT(capture.reports.size(), 1000u);
	// The packets told in full (by their first lines) and the counts
	// account for every refused packet.
	const std::vector<std::string> first_lines = {
		"Condition ' !_can_call_mode(p_node, rpc_mode, p_from) ' is true.",
		"Condition ' !node ' is true. returned: __null Node not found: \"Nowhere\" (relative to \"/root\").",
		"Refused a path from RPC that leaves the root: /root/Player",
		"RPC - 'Target::missing': Method not found.",
		"Condition ' p_packet_len < 2 ' is true.",
	};
	const std::string head = "Counted and did not tell ";
	int64_t counted = 0;
	int64_t told = 0;
	for (const std::string &m : capture.messages()) {
		if (m.compare(0, head.size(), head) == 0) {
			counted += std::stoll(m.substr(head.size()));
		} else {
			told += std::count(first_lines.begin(), first_lines.end(), m);
		}
	}
	EXPECT_GE(told, 5);
	EXPECT_EQ(counted + told, int64_t(addresses) * 5);
}

// Text a peer sent is told cut, with its length: a long path or name costs
// the log a line of bounded size.
TEST_F(MultiplayerAPITest, PeerTextInReportsIsCut) {
	const std::string long_text(100000, 'x');
	player->rpc_config(long_text.c_str(), MultiplayerAPI::RPC_MODE_REMOTE);
	player->rpc_config("hit", MultiplayerAPI::RPC_MODE_REMOTE);
	const struct {
		const char *name;
		std::vector<uint8_t> packet;
		size_t text_length;
	} cases[] = {
		{ "a node not in the tree", path_call("hit", { 1 }, long_text.c_str()), long_text.size() },
		{ "a path that leaves the root", path_call("hit", { 1 }, ("/root/" + long_text).c_str()), long_text.size() + 6 },
		{ "a method the node lacks", path_call(long_text.c_str(), {}, "Player"), 0 },
	};
	int sender = 20;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		peer->emit_signal("peer_connected", sender);
		ReportCapture capture;
		receive(sender, c.packet);
		ASSERT_FALSE(capture.messages().empty());
		int with_length = 0;
		for (const std::string &told : capture.messages()) {
			EXPECT_LT(told.size(), size_t(MultiplayerAPI::MAX_TOLD_REPORT + 100)) << told.substr(0, 300);
			// The method's case cuts the whole call error, which names it.
			const std::string length = c.text_length ? std::to_string(c.text_length) : "";
			const size_t at = told.find("... (" + length);
			with_length += at != std::string::npos && told.find(" characters)", at) != std::string::npos ? 1 : 0;
		}
		EXPECT_GE(with_length, 1);
		sender++;
	}
	EXPECT_TRUE(player->log.empty());
}

TEST_F(MultiplayerAPITest, ScriptFacingInterface) {
	EXPECT_EQ(int(ClassDB::get_integer_constant("MultiplayerAPI", "RPC_MODE_SLAVE")), 3);
	EXPECT_EQ(int(ClassDB::get_integer_constant("MultiplayerAPI", "RPC_MODE_PUPPET")), 3);
	EXPECT_EQ(int(ClassDB::get_integer_constant("MultiplayerAPI", "RPC_MODE_SYNC")), 4);
	EXPECT_EQ(int(ClassDB::get_integer_constant("MultiplayerAPI", "RPC_MODE_REMOTESYNC")), 4);
	EXPECT_EQ(int(ClassDB::get_integer_constant("MultiplayerAPI", "RPC_MODE_PUPPETSYNC")), 6);
	EXPECT_TRUE(ClassDB::has_signal("MultiplayerAPI", "network_peer_packet"));
	EXPECT_TRUE(ClassDB::can_instance("MultiplayerAPI"));
	EXPECT_FALSE(ClassDB::can_instance("NetworkedMultiplayerPeer"));
	EXPECT_FALSE(ClassDB::has_method("NetworkedMultiplayerPeer", "is_server"));
	EXPECT_EQ(int(ClassDB::get_integer_constant("NetworkedMultiplayerPeer", "TRANSFER_MODE_RELIABLE")), 2);

	api->set("allow_object_decoding", true);
	EXPECT_TRUE(api->is_object_decoding_allowed());
	peer->set("transfer_mode", NetworkedMultiplayerPeer::TRANSFER_MODE_UNRELIABLE_ORDERED);
	EXPECT_EQ(int(peer->call("get_transfer_mode")), 1);

	peer->emit_signal("peer_connected", 12);
	peer->emit_signal("peer_connected", 3);
	peer->emit_signal("peer_connected", 7);
	Vector<int> ids = api->get_network_connected_peers();
	ASSERT_EQ(ids.size(), 3);
	EXPECT_EQ(ids[0], 3);
	EXPECT_EQ(ids[1], 7);
	EXPECT_EQ(ids[2], 12);

	// The same peer again keeps everything; another peer forgets the old
	// one's peers.
	tree->set_network_peer(peer);
	EXPECT_EQ(api->get_network_connected_peers().size(), 3);
	Ref<MemoryPeer> other;
	other.instance();
	tree->set_network_peer(other);
	EXPECT_TRUE(api->get_network_connected_peers().empty());
	peer->emit_signal("peer_connected", 5);
	EXPECT_TRUE(api->get_network_connected_peers().empty());
}

// Two sides, each with its own API and root, linked in memory: the first
// call goes out in the path form and is confirmed, later ones by id.
TEST_F(MultiplayerAPITest, TwoSidesExchangeCallsAndConfirmations) {
	tree->set_network_peer(Ref<NetworkedMultiplayerPeer>());
	Target *side_a = add("SideA");
	Target *side_b = add("SideB");
	Target *ship_a = add("Ship", side_a);
	Target *ship_b = add("Ship", side_b);
	Ref<MemoryPeer> peer_a, peer_b;
	peer_a.instance();
	peer_b.instance();
	peer_a->unique_id = 1;
	peer_b->unique_id = 2;
	peer_a->link = peer_b.ptr();
	peer_b->link = peer_a.ptr();
	Ref<MultiplayerAPI> api_a, api_b;
	api_a.instance();
	api_b.instance();
	api_a->set_network_peer(peer_a);
	api_b->set_network_peer(peer_b);
	api_a->set_root_node(side_a);
	api_b->set_root_node(side_b);
	ship_a->set_custom_multiplayer(api_a);
	ship_b->set_custom_multiplayer(api_b);
	peer_a->emit_signal("peer_connected", 2);
	peer_b->emit_signal("peer_connected", 1);
	ship_b->rpc_config("hit", MultiplayerAPI::RPC_MODE_REMOTE);

	for (int round = 0; round < 3; round++) {
		ship_a->rpc("hit", round);
		api_b->poll();
		api_a->poll();
	}
	EXPECT_EQ(ship_b->log, std::vector<std::string>({ "hit(0) from 1", "hit(1) from 1", "hit(2) from 1" }));
	// Announcement, path-form call, then two id-form calls.
	ASSERT_EQ(peer_a->sent.size(), 4u);
	EXPECT_EQ(peer_a->sent[1].bytes[4] & 0x80, 0x80);
	EXPECT_EQ(peer_a->sent[2].bytes[4] & 0x80, 0);
	EXPECT_EQ(peer_b->sent.size(), 1u);
	EXPECT_EQ(peer_b->sent[0].bytes[0], MultiplayerAPI::COMMAND_CONFIRM_PATH);

	api_a->set_network_peer(Ref<NetworkedMultiplayerPeer>());
	api_b->set_network_peer(Ref<NetworkedMultiplayerPeer>());
}

} // namespace
