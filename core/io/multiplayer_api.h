#pragma once

#include "core/io/networked_multiplayer_peer.h"
#include "core/reference.h"
#include "core/set.h"
#include "core/variant.h"

// Remote calls and property sets between the peers of a network game, with
// nodes addressed by path from a root node.
//
// Least form: the network peer with its connection signals re-emitted, the
// root node, the peer queries, polling, and the sending side of remote calls
// and sets up to the decision whether to run them locally as well. Encoding
// calls into packets, sending them and running the ones that arrive join with
// high-level multiplayer.
class MultiplayerAPI : public Reference {
	TDCLASS(MultiplayerAPI, Reference);

public:
	// Who may run a remote call or property set on a node.
	enum RPCMode {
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

	// What the API asks of a node. Nodes live in the scene layer above the
	// core, so the scene layer installs these when it registers its classes;
	// until then every node counts as outside a tree.
	struct NodeHooks {
		bool (*is_inside_tree)(const Object *p_node) = nullptr;
		int (*get_network_master)(const Object *p_node) = nullptr;
		// The mode configured on the node itself; false when it has none.
		bool (*get_rpc_mode)(const Object *p_node, const StringName &p_method, RPCMode &r_mode) = nullptr;
		bool (*get_rset_mode)(const Object *p_node, const StringName &p_property, RPCMode &r_mode) = nullptr;
	};

private:
	static NodeHooks node_hooks;

	Ref<NetworkedMultiplayerPeer> network_peer;
	// Not owned: remote node paths are resolved from it.
	Object *root_node = nullptr;
	int rpc_sender_id = 0;
	Set<int> connected_peers;

	void _add_peer(int p_id);
	void _del_peer(int p_id);
	void _connected_to_server();
	void _connection_failed();
	void _server_disconnected();

	// Whether a call or set in this mode also runs on this peer, and whether
	// it then needs sending at all.
	static bool _should_call_local(RPCMode p_mode, bool p_is_master, bool &r_skip_send);

protected:
	static void _bind_methods();

public:
	static void set_node_hooks(const NodeHooks &p_hooks) { node_hooks = p_hooks; }

	void set_root_node(Object *p_node) { root_node = p_node; }
	Object *get_root_node() const { return root_node; }

	// A disconnected peer is refused.
	void set_network_peer(const Ref<NetworkedMultiplayerPeer> &p_peer);
	Ref<NetworkedMultiplayerPeer> get_network_peer() const;
	bool has_network_peer() const { return network_peer.is_valid(); }

	int get_network_unique_id() const;
	bool is_network_server() const;
	Vector<int> get_network_connected_peers() const;
	void set_refuse_new_network_connections(bool p_refuse);
	bool is_refusing_new_network_connections() const;
	// The peer whose remote call or set is running now; 0 outside one.
	int get_rpc_sender_id() const { return rpc_sender_id; }

	// Polls the network peer while it is not disconnected.
	void poll();

	// Peer 0 addresses every peer; a negative id every peer but that one.
	void rpcp(Object *p_node, int p_peer_id, bool p_unreliable, const StringName &p_method, const Variant **p_arg, int p_argcount);
	void rsetp(Object *p_node, int p_peer_id, bool p_unreliable, const StringName &p_property, const Variant &p_value);

	MultiplayerAPI();
	~MultiplayerAPI();
};
