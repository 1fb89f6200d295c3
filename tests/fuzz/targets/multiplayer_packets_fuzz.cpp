// Packets from peers as the multiplayer API receives them, each command
// with any bytes: path announcements and confirmations, calls and sets in
// the id and the path form, raw packets, from several senders that come and
// go, against a small tree whose nodes open a few methods and properties to
// remote peers. Nothing may crash or read past a packet, and nothing may be
// reached outside the API's root.
//
// Layout: a sequence of records, each a sender byte (its low bits the peer,
// 0xF0 and up a peer leaving and coming back), a length byte and that many
// packet bytes. A short input ends the sequence.
#include "fuzz_target.h"
#include "scene_types.h"

#include "core/class_db.h"
#include "core/io/multiplayer_api.h"
#include "core/io/networked_multiplayer_peer.h"
#include "core/message_queue.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "support/canvas_recording_server.h"

#include <cstdlib>
#include <deque>
#include <vector>

namespace {

class MultiplayerFuzzPeer : public NetworkedMultiplayerPeer {
	TDCLASS(MultiplayerFuzzPeer, NetworkedMultiplayerPeer);

public:
	struct Queued {
		int from;
		std::vector<uint8_t> bytes;
	};
	std::deque<Queued> inbox;
	std::vector<uint8_t> current;
	int sent = 0;

	int get_available_packet_count() const override { return int(inbox.size()); }
	Error get_packet(const uint8_t **r_buffer, int &r_size) override {
		if (inbox.empty()) {
			return ERR_UNAVAILABLE;
		}
		current = inbox.front().bytes;
		inbox.pop_front();
		// An exact-size copy: a read past it is a finding.
		*r_buffer = current.empty() ? nullptr : current.data();
		r_size = int(current.size());
		return OK;
	}
	Error put_packet(const uint8_t *p_buffer, int p_size) override {
		sent++;
		return OK;
	}
	void set_transfer_mode(TransferMode p_mode) override {}
	TransferMode get_transfer_mode() const override { return TRANSFER_MODE_RELIABLE; }
	void set_target_peer(int p_peer_id) override {}
	int get_packet_peer() const override { return inbox.empty() ? 1 : inbox.front().from; }
	bool is_server() const override { return true; }
	void poll() override {}
	int get_unique_id() const override { return 1; }
	void set_refuse_new_connections(bool p_enable) override {}
	bool is_refusing_new_connections() const override { return false; }
	ConnectionStatus get_connection_status() const override { return CONNECTION_CONNECTED; }
};

// Counts what peers reach; the node outside the root must never be reached.
class MultiplayerFuzzNode : public Node {
	TDCLASS(MultiplayerFuzzNode, Node);

public:
	int calls = 0;
	int hp = 0;
	void hit(int p_amount) { calls++; }
	void take(const Variant &p_value) { calls++; }
	void set_hp(int p_hp) { hp = p_hp; }
	int get_hp() const { return hp; }

	static void _bind_methods() {
		ClassDB::bind_method("hit", &MultiplayerFuzzNode::hit);
		ClassDB::bind_method("take", &MultiplayerFuzzNode::take);
		ClassDB::bind_method("set_hp", &MultiplayerFuzzNode::set_hp);
		ClassDB::bind_method("get_hp", &MultiplayerFuzzNode::get_hp);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "hp"), "set_hp", "get_hp");
	}
};

MultiplayerFuzzNode *make_fuzz_node(const char *p_name, Node *p_parent) {
	MultiplayerFuzzNode *n = memnew(MultiplayerFuzzNode);
	n->set_name(p_name);
	p_parent->add_child(n);
	n->rpc_config("hit", MultiplayerAPI::RPC_MODE_REMOTE);
	n->rpc_config("take", MultiplayerAPI::RPC_MODE_PUPPET);
	n->rset_config("hp", MultiplayerAPI::RPC_MODE_REMOTE);
	n->set_network_master(2);
	return n;
}

} // namespace

TANDU_FUZZ_TARGET(multiplayer_packets) {
	tandu_fuzz::ensure_scene_types();
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<MultiplayerFuzzPeer>();
		ClassDB::register_class<MultiplayerFuzzNode>();
		registered = true;
	}
	tandu_test::CanvasRecordingServer *server = memnew(tandu_test::CanvasRecordingServer);
	SceneTree *tree = memnew(SceneTree);
	tree->init();
	// The API's root is Game; Secret beside it is out of reach.
	MultiplayerFuzzNode *game = make_fuzz_node("Game", tree->get_root());
	MultiplayerFuzzNode *secret = make_fuzz_node("Secret", tree->get_root());
	make_fuzz_node("Player", game);
	make_fuzz_node("Arm", game->get_child(0));

	Ref<MultiplayerFuzzPeer> peer;
	peer.instance();
	Ref<MultiplayerAPI> api;
	api.instance();
	api->set_network_peer(peer);
	api->set_root_node(game);
	for (int id = 2; id < 6; id++) {
		peer->emit_signal("peer_connected", id);
	}

	size_t pos = 0;
	while (pos + 2 <= size) {
		const uint8_t sender = data[pos];
		const size_t len = data[pos + 1];
		pos += 2;
		if (len > size - pos) {
			break;
		}
		const int from = 2 + (sender & 3);
		if (sender >= 0xF0) {
			peer->emit_signal("peer_disconnected", from);
			peer->emit_signal("peer_connected", from);
		}
		peer->inbox.push_back({ from, std::vector<uint8_t>(data + pos, data + pos + len) });
		pos += len;
		if (sender & 0x80) {
			api->poll();
		}
	}
	api->poll();
	if (secret->calls != 0 || secret->hp != 0) {
		abort();
	}

	api->set_network_peer(Ref<NetworkedMultiplayerPeer>());
	api.unref();
	peer.unref();
	MessageQueue::get_singleton()->flush();
	tree->finish();
	memdelete(tree);
	MessageQueue::get_singleton()->flush();
	memdelete(server);
	return 0;
}
