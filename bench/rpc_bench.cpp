// A remote call of two small arguments encoded by the multiplayer API (the
// cached-path form a confirmed peer gets: command, path id, method name,
// count and the encoded values) and decoded by it (path id resolved, mode
// checked, values decoded, method called), against a floor that copies a
// fixed header and the pre-encoded arguments in and out.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/class_db.h"
#include "core/io/marshalls.h"
#include "core/io/multiplayer_api.h"
#include "core/io/networked_multiplayer_peer.h"
#include "core/message_queue.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"

#include <cstring>
#include <vector>

namespace {

// Keeps the last packet put; delivers nothing by itself.
class RPCBenchPeer : public NetworkedMultiplayerPeer {
	TDCLASS(RPCBenchPeer, NetworkedMultiplayerPeer);

public:
	std::vector<std::vector<uint8_t>> sent;
	int get_available_packet_count() const override { return 0; }
	Error get_packet(const uint8_t **r_buffer, int &r_size) override { return ERR_UNAVAILABLE; }
	Error put_packet(const uint8_t *p_buffer, int p_size) override {
		if (sent.size() > 4) {
			sent.erase(sent.begin());
		}
		sent.emplace_back(p_buffer, p_buffer + p_size);
		return OK;
	}
	int get_max_packet_size() const override { return 1 << 24; }
	void set_transfer_mode(TransferMode p_mode) override {}
	TransferMode get_transfer_mode() const override { return TRANSFER_MODE_RELIABLE; }
	void set_target_peer(int p_peer_id) override {}
	int get_packet_peer() const override { return 2; }
	bool is_server() const override { return true; }
	void poll() override {}
	int get_unique_id() const override { return 1; }
	void set_refuse_new_connections(bool p_enable) override {}
	bool is_refusing_new_connections() const override { return false; }
	ConnectionStatus get_connection_status() const override { return CONNECTION_CONNECTED; }
};

class RPCBenchTarget : public Node {
	TDCLASS(RPCBenchTarget, Node);

public:
	int64_t total = 0;
	void hit(int p_amount, float p_scale) { total += p_amount + int(p_scale); }
	static void _bind_methods() { ClassDB::bind_method("hit", &RPCBenchTarget::hit); }
};

struct RPCFixture {
	SceneTree *tree = nullptr;
	Ref<RPCBenchPeer> peer;
	Ref<MultiplayerAPI> api;
	RPCBenchTarget *target = nullptr;

	RPCFixture() {
		// The tree's theme makes textures: over the recording server that outlives the run.
		bench_ensure_gui();
		bench_ensure_os(Size2(64, 64), false);
		ClassDB::register_class<RPCBenchPeer>();
		ClassDB::register_class<RPCBenchTarget>();
		tree = memnew(SceneTree);
		tree->init();
		target = memnew(RPCBenchTarget);
		target->set_name("Player");
		tree->get_root()->add_child(target);
		target->rpc_config("hit", MultiplayerAPI::RPC_MODE_REMOTE);
		peer.instance();
		tree->set_network_peer(peer);
		api = tree->get_multiplayer();
		api->emit_signal("network_peer_connected", 2);
		peer->emit_signal("peer_connected", 2);
		// The API plays both ends: its announcement to peer 2, taken as peer
		// 2's, makes it confirm; that confirmation, taken as peer 2's, moves
		// its later calls to the id form.
		call();
		std::vector<uint8_t> announce = peer->sent.front();
		api->_process_packet(2, announce.data(), int(announce.size()));
		std::vector<uint8_t> confirm = peer->sent.back();
		api->_process_packet(2, confirm.data(), int(confirm.size()));
		MessageQueue::get_singleton()->flush();
	}

	void call() {
		Variant amount = 7;
		Variant scale = 1.5f;
		const Variant *args[2] = { &amount, &scale };
		api->rpcp(target, 2, false, "hit", args, 2);
	}
};

RPCFixture &rpc_fixture() {
	static RPCFixture *f = new RPCFixture;
	return *f;
}

void BM_RPCEngine(benchmark::State &state) {
	RPCFixture &f = rpc_fixture();
	for (auto _ : state) {
		f.call();
		const std::vector<uint8_t> &p = f.peer->sent.back();
		f.api->_process_packet(2, p.data(), int(p.size()));
	}
	state.counters["packet bytes"] = double(f.peer->sent.back().size());
	if (f.target->total == 0) {
		state.SkipWithError("no call arrived");
	}
}

// The floor: a fixed header (command, path id, name) and the pre-encoded
// arguments copied into a packet, then read back out of it.
void BM_RPCFloor(benchmark::State &state) {
	bench_ensure_core();
	uint8_t args[64];
	int len_a = 0, len_b = 0;
	encode_variant(Variant(7), nullptr, len_a);
	encode_variant(Variant(1.5f), nullptr, len_b);
	encode_variant(Variant(7), args, len_a);
	encode_variant(Variant(1.5f), args + len_a, len_b);
	const int args_len = len_a + len_b;
	const uint8_t header[10] = { MultiplayerAPI::COMMAND_REMOTE_CALL, 1, 0, 0, 0, 'h', 'i', 't', 0, 2 };
	uint8_t packet[128];
	uint8_t out[64];
	int64_t total = 0;
	for (auto _ : state) {
		memcpy(packet, header, sizeof(header));
		memcpy(packet + sizeof(header), args, size_t(args_len));
		benchmark::DoNotOptimize(packet);
		uint32_t id = decode_uint32(packet + 1);
		memcpy(out, packet + sizeof(header), size_t(args_len));
		benchmark::DoNotOptimize(out);
		total += id + out[0];
	}
	benchmark::DoNotOptimize(total);
}

} // namespace

TANDU_BENCH_FLOOR(rpc_call_two_values, BM_RPCEngine, BM_RPCFloor);
