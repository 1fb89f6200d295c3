#include "core/io/multiplayer_api.h"

#include "core/class_db.h"
#include "core/script_language.h"

MultiplayerAPI::NodeHooks MultiplayerAPI::node_hooks;

void MultiplayerAPI::set_network_peer(const Ref<NetworkedMultiplayerPeer> &p_peer) {
	if (p_peer == network_peer) {
		return;
	}
	FAIL_IF(p_peer.is_valid() && p_peer->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED);

	if (network_peer.is_valid()) {
		network_peer->disconnect("peer_connected", this, "_add_peer");
		network_peer->disconnect("peer_disconnected", this, "_del_peer");
		network_peer->disconnect("connection_succeeded", this, "_connected_to_server");
		network_peer->disconnect("connection_failed", this, "_connection_failed");
		network_peer->disconnect("server_disconnected", this, "_server_disconnected");
		connected_peers.clear();
	}

	network_peer = p_peer;

	if (network_peer.is_valid()) {
		network_peer->connect("peer_connected", this, "_add_peer");
		network_peer->connect("peer_disconnected", this, "_del_peer");
		network_peer->connect("connection_succeeded", this, "_connected_to_server");
		network_peer->connect("connection_failed", this, "_connection_failed");
		network_peer->connect("server_disconnected", this, "_server_disconnected");
	}
}

Ref<NetworkedMultiplayerPeer> MultiplayerAPI::get_network_peer() const {
	return network_peer;
}

int MultiplayerAPI::get_network_unique_id() const {
	FAIL_IF_V(!network_peer.is_valid(), 0);
	return network_peer->get_unique_id();
}

bool MultiplayerAPI::is_network_server() const {
	FAIL_IF_V(!network_peer.is_valid(), false);
	return network_peer->is_server();
}

Vector<int> MultiplayerAPI::get_network_connected_peers() const {
	FAIL_IF_V(!network_peer.is_valid(), Vector<int>());
	Vector<int> ret;
	for (Set<int>::Element *E = connected_peers.front(); E; E = E->next()) {
		ret.push_back(E->get());
	}
	return ret;
}

void MultiplayerAPI::set_refuse_new_network_connections(bool p_refuse) {
	FAIL_IF(!network_peer.is_valid());
	network_peer->set_refuse_new_connections(p_refuse);
}

bool MultiplayerAPI::is_refusing_new_network_connections() const {
	FAIL_IF_V(!network_peer.is_valid(), false);
	return network_peer->is_refusing_new_connections();
}

void MultiplayerAPI::poll() {
	if (!network_peer.is_valid() || network_peer->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED) {
		return;
	}
	network_peer->poll();
}

void MultiplayerAPI::_add_peer(int p_id) {
	connected_peers.insert(p_id);
	emit_signal("network_peer_connected", p_id);
}

void MultiplayerAPI::_del_peer(int p_id) {
	connected_peers.erase(p_id);
	emit_signal("network_peer_disconnected", p_id);
}

void MultiplayerAPI::_connected_to_server() {
	emit_signal("connected_to_server");
}

void MultiplayerAPI::_connection_failed() {
	emit_signal("connection_failed");
}

void MultiplayerAPI::_server_disconnected() {
	emit_signal("server_disconnected");
}

bool MultiplayerAPI::_should_call_local(RPCMode p_mode, bool p_is_master, bool &r_skip_send) {
	switch (p_mode) {
		case RPC_MODE_REMOTESYNC:
			return true;
		case RPC_MODE_MASTERSYNC:
			return p_is_master;
		case RPC_MODE_PUPPETSYNC:
			return !p_is_master;
		case RPC_MODE_MASTER:
			// Only the master runs it; on the master there is nobody to tell.
			if (p_is_master) {
				r_skip_send = true;
			}
			return p_is_master;
		default:
			return false;
	}
}

void MultiplayerAPI::rpcp(Object *p_node, int p_peer_id, bool p_unreliable, const StringName &p_method, const Variant **p_arg, int p_argcount) {
	FAIL_IF(!network_peer.is_valid());
	FAIL_NULL(p_node);
	FAIL_IF(!node_hooks.is_inside_tree || !node_hooks.is_inside_tree(p_node));
	FAIL_IF(network_peer->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_CONNECTED);

	int node_id = network_peer->get_unique_id();
	bool skip_send = false;
	bool call_local_native = false;
	bool call_local_script = false;
	// Does the call concern this peer too? The node's own table first, the
	// script's declaration when the table leads to no local call.
	if (p_peer_id == 0 || p_peer_id == node_id || (p_peer_id < 0 && p_peer_id != -node_id)) {
		const bool is_master = node_id == node_hooks.get_network_master(p_node);
		RPCMode mode;
		if (node_hooks.get_rpc_mode(p_node, p_method, mode)) {
			call_local_native = _should_call_local(mode, is_master, skip_send);
		}
		if (!call_local_native && p_node->get_script_instance()) {
			call_local_script = _should_call_local(p_node->get_script_instance()->get_rpc_mode(p_method), is_master, skip_send);
		}
	}

	if (!skip_send) {
		// Least form: sending joins with the wire protocol of high-level
		// multiplayer.
	}

	if (call_local_native || call_local_script) {
		Variant::CallError ce;
		int temp_id = rpc_sender_id;
		rpc_sender_id = get_network_unique_id();
		if (call_local_native) {
			p_node->call(p_method, p_arg, p_argcount, ce);
		} else {
			ce.error = Variant::CallError::CALL_OK;
			p_node->get_script_instance()->call(p_method, p_arg, p_argcount, ce);
		}
		rpc_sender_id = temp_id;
		if (ce.error != Variant::CallError::CALL_OK) {
			String error = Variant::get_call_error_text(p_node, p_method, p_arg, p_argcount, ce);
			error = String(call_local_native ? "rpc() aborted in local call:  - " : "rpc() aborted in script local call:  - ") + error;
			REPORT_ERROR(error);
		}
	}
}

void MultiplayerAPI::rsetp(Object *p_node, int p_peer_id, bool p_unreliable, const StringName &p_property, const Variant &p_value) {
	FAIL_IF(!network_peer.is_valid());
	FAIL_NULL(p_node);
	FAIL_IF(!node_hooks.is_inside_tree || !node_hooks.is_inside_tree(p_node));
	FAIL_IF(network_peer->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_CONNECTED);

	int node_id = network_peer->get_unique_id();
	bool skip_send = false;
	if (p_peer_id == 0 || p_peer_id == node_id || (p_peer_id < 0 && p_peer_id != -node_id)) {
		const bool is_master = node_id == node_hooks.get_network_master(p_node);
		bool set_local = false;
		RPCMode mode;
		if (node_hooks.get_rset_mode(p_node, p_property, mode)) {
			set_local = _should_call_local(mode, is_master, skip_send);
		}
		// A set applied here first; one that finds no property is not sent.
		if (set_local) {
			bool valid;
			int temp_id = rpc_sender_id;
			rpc_sender_id = get_network_unique_id();
			p_node->set(p_property, p_value, &valid);
			rpc_sender_id = temp_id;
			if (!valid) {
				REPORT_ERROR("rset() aborted in local set, property not found:  - " + String(p_property));
				return;
			}
		} else if (p_node->get_script_instance()) {
			ScriptInstance *si = p_node->get_script_instance();
			if (_should_call_local(si->get_rset_mode(p_property), is_master, skip_send)) {
				int temp_id = rpc_sender_id;
				rpc_sender_id = get_network_unique_id();
				const bool valid = si->set(p_property, p_value);
				rpc_sender_id = temp_id;
				if (!valid) {
					REPORT_ERROR("rset() aborted in local script set, property not found:  - " + String(p_property));
					return;
				}
			}
		}
	}

	if (!skip_send) {
		// Least form: sending joins with the wire protocol of high-level
		// multiplayer.
	}
}

void MultiplayerAPI::_bind_methods() {
	ClassDB::bind_method("set_root_node", &MultiplayerAPI::set_root_node);
	ClassDB::bind_method("has_network_peer", &MultiplayerAPI::has_network_peer);
	ClassDB::bind_method("get_network_peer", &MultiplayerAPI::get_network_peer);
	ClassDB::bind_method("get_network_unique_id", &MultiplayerAPI::get_network_unique_id);
	ClassDB::bind_method("is_network_server", &MultiplayerAPI::is_network_server);
	ClassDB::bind_method("get_rpc_sender_id", &MultiplayerAPI::get_rpc_sender_id);
	ClassDB::bind_method("_add_peer", &MultiplayerAPI::_add_peer);
	ClassDB::bind_method("_del_peer", &MultiplayerAPI::_del_peer);
	ClassDB::bind_method("set_network_peer", &MultiplayerAPI::set_network_peer);
	ClassDB::bind_method("poll", &MultiplayerAPI::poll);
	ClassDB::bind_method("_connected_to_server", &MultiplayerAPI::_connected_to_server);
	ClassDB::bind_method("_connection_failed", &MultiplayerAPI::_connection_failed);
	ClassDB::bind_method("_server_disconnected", &MultiplayerAPI::_server_disconnected);
	ClassDB::bind_method("get_network_connected_peers", &MultiplayerAPI::get_network_connected_peers);
	ClassDB::bind_method("set_refuse_new_network_connections", &MultiplayerAPI::set_refuse_new_network_connections);
	ClassDB::bind_method("is_refusing_new_network_connections", &MultiplayerAPI::is_refusing_new_network_connections);

	ADD_SIGNAL(MethodInfo("network_peer_connected", PropertyInfo(Variant::INT, "id")));
	ADD_SIGNAL(MethodInfo("network_peer_disconnected", PropertyInfo(Variant::INT, "id")));
	ADD_SIGNAL(MethodInfo("connected_to_server"));
	ADD_SIGNAL(MethodInfo("connection_failed"));
	ADD_SIGNAL(MethodInfo("server_disconnected"));

	BIND_CONSTANT(RPC_MODE_DISABLED);
	BIND_CONSTANT(RPC_MODE_REMOTE);
	BIND_CONSTANT(RPC_MODE_MASTER);
	BIND_CONSTANT(RPC_MODE_PUPPET);
	BIND_CONSTANT(RPC_MODE_SLAVE);
	BIND_CONSTANT(RPC_MODE_REMOTESYNC);
	BIND_CONSTANT(RPC_MODE_SYNC);
	BIND_CONSTANT(RPC_MODE_MASTERSYNC);
	BIND_CONSTANT(RPC_MODE_PUPPETSYNC);
}

MultiplayerAPI::MultiplayerAPI() {
}

MultiplayerAPI::~MultiplayerAPI() {
	if (network_peer.is_valid()) {
		set_network_peer(Ref<NetworkedMultiplayerPeer>());
	}
}
