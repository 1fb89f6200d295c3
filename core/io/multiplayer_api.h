#pragma once

#include "core/hash_map.h"
#include "core/io/networked_multiplayer_peer.h"
#include "core/io/remote_report_limit.h"
#include "core/map.h"
#include "core/node_path.h"
#include "core/reference.h"
#include "core/set.h"
#include "core/variant.h"

class ReportHold;

// Remote calls and property sets between the peers of a network game, with
// nodes addressed by their path from a root node on each side.
//
// Every packet starts with a command byte (PacketCommand). Calls and sets
// name their node either by the path text at the end of the packet or, once
// the receiving peer has confirmed it, by a 32-bit id that the sender
// announced for that path (the path cache). The receiver checks the sender
// against the mode that it declares for the method or property itself, so a
// peer can only reach what this side opened to it.
//
// Runs on the scene tree's thread, without locks. Handlers run from inside
// poll may send, swap the network peer or free nodes: poll checks the peer
// again before every packet.
class MultiplayerAPI : public Reference {
	TDCLASS(MultiplayerAPI, Reference);

public:
	// Who may run a remote call or property set on a node.
	enum RPCMode : uint32_t {
		RPC_MODE_DISABLED,
		RPC_MODE_REMOTE,
		RPC_MODE_MASTER,
		RPC_MODE_PUPPET,
		RPC_MODE_SLAVE = RPC_MODE_PUPPET,
		RPC_MODE_REMOTESYNC,
		RPC_MODE_SYNC = RPC_MODE_REMOTESYNC,
		RPC_MODE_MASTERSYNC,
		RPC_MODE_PUPPETSYNC,
	};

	enum PacketCommand {
		COMMAND_REMOTE_CALL,
		COMMAND_REMOTE_SET,
		COMMAND_SIMPLIFY_PATH,
		COMMAND_CONFIRM_PATH,
		COMMAND_RAW,
	};

	// A call carries its argument count in one byte.
	static const int MAX_CALL_ARGUMENTS = 255;
	// Path ids one peer may announce. Each costs this side a stored path for
	// as long as the peer stays; far more than a game's networked nodes.
	static const int MAX_PATHS_PER_PEER = 4096;
	// Bit 31 of a call's target field: the path text follows the arguments,
	// and the low bits give its offset.
	static const uint32_t PATH_FORM_BIT = 0x80000000;

	// What the API asks of a node. Nodes live in the scene layer above the
	// core, so the scene layer installs these when it registers its classes;
	// until then every node counts as outside a tree.
	struct NodeHooks {
		bool (*is_inside_tree)(const Object *p_node) = nullptr;
		int (*get_network_master)(const Object *p_node) = nullptr;
		bool (*is_network_master)(const Object *p_node) = nullptr;
		// The mode configured on the node itself; false when it has none.
		bool (*get_rpc_mode)(const Object *p_node, const StringName &p_method, RPCMode &r_mode) = nullptr;
		bool (*get_rset_mode)(const Object *p_node, const StringName &p_property, RPCMode &r_mode) = nullptr;
		// The node's path relative to the root.
		NodePath (*get_path_from)(const Object *p_root, const Object *p_node) = nullptr;
		// The node a relative path names from the root (reported when none),
		// or null.
		Object *(*get_node)(const Object *p_root, const NodePath &p_path) = nullptr;
		// Whether the node is the root or below it.
		bool (*is_within)(const Object *p_root, const Object *p_node) = nullptr;
	};

	// One path this side sends calls for: its id, and per peer whether it
	// was announced (false) and confirmed (true).
	struct PathSentCache {
		Map<int, bool> confirmed_peers;
		int id = 0;
	};

	// What one peer announced: its path ids and their paths.
	struct PathGetCache {
		struct NodeInfo {
			NodePath path;
			// What the path is charged against the announcement budgets.
			int cost = 0;
		};
		Map<int, NodeInfo> nodes;
		// The costs of nodes, summed.
		int held_bytes = 0;
	};

	// Text that came from a peer (a path, a name) is told up to this many
	// characters, with its whole length.
	static const int MAX_TOLD_PEER_TEXT = 256;
	// And a report a refused packet made, as a whole (the engine's own
	// reports along the way may quote the peer too).
	static const int MAX_TOLD_REPORT = 1024;

	// The text of a peer, cut for a report.
	static String peer_text_for_report(const String &p_text);

private:
	static NodeHooks node_hooks;

	Ref<NetworkedMultiplayerPeer> network_peer;
	int rpc_sender_id = 0;
	Set<int> connected_peers;
	HashMap<NodePath, PathSentCache> path_send_cache;
	Map<int, PathGetCache> path_get_cache;
	// The held bytes of every sender in path_get_cache, summed.
	int64_t announced_bytes = 0;
	int last_send_cache_id = 1;
	Vector<uint8_t> packet_cache;
	// Held by id, not pointer: a root freed while set is never reached, and
	// one outside the tree counts as none.
	ObjectID root_node_id = 0;
	bool allow_object_decoding = false;
	// What refused packets make this side report, told or counted.
	RemoteReportLimit remote_reports;
	// Holds what the packet being processed makes this side report; null
	// outside it and while the game's code runs for the packet.
	ReportHold *packet_reports = nullptr;

	Object *_get_root() const;
	bool _decode_objects() const;

	void _forget_announcements(int p_from);
	void _process_simplify_path(int p_from, const uint8_t *p_packet, int p_packet_len);
	void _process_confirm_path(int p_from, const uint8_t *p_packet, int p_packet_len);
	Object *_process_get_node(int p_from, const uint8_t *p_packet, int p_packet_len);
	void _process_rpc(Object *p_node, const StringName &p_name, int p_from, const uint8_t *p_packet, int p_packet_len, int p_offset);
	void _process_rset(Object *p_node, const StringName &p_name, int p_from, const uint8_t *p_packet, int p_packet_len, int p_offset);
	void _process_raw(int p_from, const uint8_t *p_packet, int p_packet_len);
	void _dispatch_packet(int p_from, const uint8_t *p_packet, int p_packet_len);
	// Lets the game's code run for a packet report as itself, then holds
	// the packet's reports again.
	void _end_packet_reports();
	void _hold_packet_reports();

	void _send_rpc(Object *p_from, int p_to, bool p_unreliable, bool p_set, const StringName &p_name, const Variant **p_arg, int p_argcount);
	bool _send_confirm_path(const NodePath &p_path, PathSentCache *psc, int p_target);

	void _add_peer(int p_id);
	void _del_peer(int p_id);
	void _connected_to_server();
	void _connection_failed();
	void _server_disconnected();

	Error _send_bytes_bind(const PoolVector<uint8_t> &p_data, int64_t p_to, NetworkedMultiplayerPeer::TransferMode p_mode);

protected:
	static void _bind_methods();

public:
	static void set_node_hooks(const NodeHooks &p_hooks) { node_hooks = p_hooks; }

	// Who may invoke a mode remotely, and whether the caller also runs it.
	static bool can_call_mode(Object *p_node, RPCMode p_mode, int p_remote_id);
	static bool should_call_local(RPCMode p_mode, bool p_is_master, bool &r_skip_send);

	void set_root_node(Object *p_node);
	Object *get_root_node() const { return _get_root(); }

	// A disconnected peer is stored but its signals are not followed.
	void set_network_peer(const Ref<NetworkedMultiplayerPeer> &p_peer);
	Ref<NetworkedMultiplayerPeer> get_network_peer() const;
	bool has_network_peer() const { return network_peer.is_valid(); }

	int get_network_unique_id() const;
	bool is_network_server() const;
	Vector<int> get_network_connected_peers() const;
	void set_refuse_new_network_connections(bool p_refuse);
	bool is_refusing_new_network_connections() const;
	// The peer whose packet is being processed; 0 at every other time.
	int get_rpc_sender_id() const { return rpc_sender_id; }

	// Whole objects travel only with this on. Even then no script travels.
	void set_allow_object_decoding(bool p_enable) { allow_object_decoding = p_enable; }
	bool is_object_decoding_allowed() const { return allow_object_decoding; }

	Error send_bytes(const PoolVector<uint8_t> &p_data, int p_to = NetworkedMultiplayerPeer::TARGET_PEER_BROADCAST, NetworkedMultiplayerPeer::TransferMode p_mode = NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE);

	// Polls the network peer while it is not disconnected and dispatches
	// what it received.
	void poll();
	// Forgets the peers and both path caches; the network peer and the root
	// stay.
	void clear();

	// Peer 0 addresses every peer; a negative id every peer but that one.
	void rpcp(Object *p_node, int p_peer_id, bool p_unreliable, const StringName &p_method, const Variant **p_arg, int p_argcount);
	void rsetp(Object *p_node, int p_peer_id, bool p_unreliable, const StringName &p_property, const Variant &p_value);

	// One received packet from a peer, as poll hands it on. Every fault in
	// it is reported and the packet dropped; nothing is answered. What a
	// sender's packets make this side report goes through RemoteReportLimit:
	// told in full once per kind (the place of the first report), then
	// counted; the game's code run for a packet reports as itself.
	void _process_packet(int p_from, const uint8_t *p_packet, int p_packet_len);

	MultiplayerAPI();
	~MultiplayerAPI();
};
