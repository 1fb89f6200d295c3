#include "core/io/multiplayer_api.h"

#include "core/call_failure.h"
#include "core/class_db.h"
#include "core/io/decoded_objects.h"
#include "core/io/marshalls.h"
#include "core/object_db.h"
#include "core/report_hold.h"
#include "core/script_language.h"

MultiplayerAPI::NodeHooks MultiplayerAPI::node_hooks;

// Longest path text a peer may announce, in bytes. A game's node paths are a
// few dozen bytes; with MAX_PATHS_PER_PEER this keeps what one peer can make
// this side store to 16 MiB. A refused announcement costs nothing but bytes:
// the sender, unconfirmed, keeps sending that path's text with each call.
static const int MAX_ANNOUNCED_PATH_BYTES = 4096;

// Senders that may hold announced paths before this side has heard of their
// connection. An honest one is a peer whose connection notice is still on
// its way from the server, a few at a time; without a bound a hostile
// server could name any number of senders, each kept until clear(). A
// refused announcement goes unconfirmed, so its sender keeps the path form.
static const int MAX_UNCONNECTED_SENDERS = 32;

// Budgets, in bytes, for the paths announced by one sender and by all senders
// together. The count and length caps alone let each of up to 4,095 peers
// hold 16 MiB (64 GiB in all). A game announces a path per networked node,
// a few dozen bytes each: 4,096 of them take well under 1 MiB. Each path is
// charged its text and ANNOUNCED_PATH_ENTRY_BYTES, so many short paths count
// too; what it really holds is a small multiple of that (names are kept as
// wide text), still bounded. A refused announcement goes unconfirmed, like
// the others above.
static const int MAX_ANNOUNCED_BYTES_PER_SENDER = 1 << 20;
static const int64_t MAX_ANNOUNCED_BYTES = 4 << 20;
// The stored entry beside its text: map node, path record, name list.
static const int ANNOUNCED_PATH_ENTRY_BYTES = 64;

// The length of the text from p_from up to its zero byte, or -1 when the
// packet ends first.
static int _text_length(const uint8_t *p_packet, int p_packet_len, int p_from) {
	for (int i = p_from; i < p_packet_len; i++) {
		if (p_packet[i] == 0) {
			return i - p_from;
		}
	}
	return -1;
}

// A path from the text at p_from, up to a zero byte or the packet's end.
static NodePath _decode_path(const uint8_t *p_packet, int p_packet_len, int p_from) {
	String text;
	text.parse_utf8((const char *)&p_packet[p_from], p_packet_len - p_from);
	return NodePath(text);
}

Object *MultiplayerAPI::_get_root() const {
	Object *root = root_node_id ? ObjectDB::get_instance(root_node_id) : nullptr;
	if (root && node_hooks.is_inside_tree && !node_hooks.is_inside_tree(root)) {
		return nullptr;
	}
	return root;
}

void MultiplayerAPI::set_root_node(Object *p_node) {
	root_node_id = p_node ? p_node->get_instance_id() : 0;
}

bool MultiplayerAPI::_decode_objects() const {
	return allow_object_decoding || (network_peer.is_valid() && network_peer->is_object_decoding_allowed());
}

void MultiplayerAPI::set_network_peer(const Ref<NetworkedMultiplayerPeer> &p_peer) {
	if (p_peer == network_peer) {
		return;
	}

	if (network_peer.is_valid() && network_peer->is_connected("peer_connected", this, "_add_peer")) {
		network_peer->disconnect("peer_connected", this, "_add_peer");
		network_peer->disconnect("peer_disconnected", this, "_del_peer");
		network_peer->disconnect("connection_succeeded", this, "_connected_to_server");
		network_peer->disconnect("connection_failed", this, "_connection_failed");
		network_peer->disconnect("server_disconnected", this, "_server_disconnected");
	}
	if (network_peer.is_valid()) {
		clear();
	}

	network_peer = p_peer;

	FAIL_IF(p_peer.is_valid() && p_peer->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED);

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

void MultiplayerAPI::clear() {
	// What was counted is told; what was told stays told, so a network
	// peer made again and again buys no more full reports.
	remote_reports.tell_counts();
	connected_peers.clear();
	path_get_cache.clear();
	announced_bytes = 0;
	path_send_cache.clear();
	packet_cache.clear();
	last_send_cache_id = 1;
}

void MultiplayerAPI::poll() {
	remote_reports.tell_due_counts();
	if (!network_peer.is_valid() || network_peer->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED) {
		return;
	}
	// A handler may let go of the last other hold on this API (a tree given
	// a new one) or on its peer (the peer swapped from inside its own poll):
	// both stay until this returns.
	Ref<MultiplayerAPI> keep_self;
	if (is_held_by_handles()) {
		keep_self = Ref<MultiplayerAPI>(this);
	}
	const Ref<NetworkedMultiplayerPeer> keep_peer = network_peer;
	network_peer->poll();

	// A handler may drop or replace the peer at any point.
	while (network_peer.is_valid()) {
		const int available = network_peer->get_available_packet_count();
		if (available <= 0) {
			break;
		}
		const int sender = network_peer->get_packet_peer();
		const uint8_t *packet;
		int len;
		if (network_peer->get_packet(&packet, len) != OK) {
			REPORT_ERROR("Error getting packet!");
			// A peer that keeps the packet it failed to hand out would fail
			// the same way forever: leave it for the next frame.
			if (network_peer.is_valid() && network_peer->get_available_packet_count() >= available) {
				break;
			}
			continue;
		}
		rpc_sender_id = sender;
		_process_packet(sender, packet, len);
		rpc_sender_id = 0;
	}
}

void MultiplayerAPI::_process_packet(int p_from, const uint8_t *p_packet, int p_packet_len) {
	// A method run from here may process a packet of its own.
	ReportHold *outer = packet_reports;
	ReportHold reports;
	packet_reports = &reports;
	_dispatch_packet(p_from, p_packet, p_packet_len);
	packet_reports = outer;
	reports.end();
	reports.cut_texts(MAX_TOLD_REPORT);
	remote_reports.report_held(reports, p_from);
}

void MultiplayerAPI::_end_packet_reports() {
	if (packet_reports) {
		packet_reports->end();
	}
}

void MultiplayerAPI::_hold_packet_reports() {
	if (packet_reports) {
		packet_reports->hold();
	}
}

String MultiplayerAPI::peer_text_for_report(const String &p_text) {
	if (p_text.length() <= MAX_TOLD_PEER_TEXT) {
		return p_text;
	}
	return p_text.substr(0, MAX_TOLD_PEER_TEXT) + "... (" + itos(p_text.length()) + " characters)";
}

void MultiplayerAPI::_dispatch_packet(int p_from, const uint8_t *p_packet, int p_packet_len) {
	const Object *root_node = _get_root();
	FAIL_IF(root_node == NULL);
	FAIL_IF(p_packet_len < 1);

	switch (p_packet[0]) {
		case COMMAND_REMOTE_CALL:
		case COMMAND_REMOTE_SET: {
			FAIL_IF(p_packet_len < 6);
			Object *node = _process_get_node(p_from, p_packet, p_packet_len);
			FAIL_IF(node == NULL);

			const int name_len = _text_length(p_packet, p_packet_len, 5);
			const int len_end = name_len < 0 ? p_packet_len : 5 + name_len;
			FAIL_IF(len_end >= p_packet_len);
			String name_text;
			name_text.parse_utf8((const char *)&p_packet[5], name_len);
			const StringName name = name_text;
			if (p_packet[0] == COMMAND_REMOTE_CALL) {
				_process_rpc(node, name, p_from, p_packet, p_packet_len, len_end + 1);
			} else {
				_process_rset(node, name, p_from, p_packet, p_packet_len, len_end + 1);
			}
		} break;
		case COMMAND_SIMPLIFY_PATH: {
			_process_simplify_path(p_from, p_packet, p_packet_len);
		} break;
		case COMMAND_CONFIRM_PATH: {
			_process_confirm_path(p_from, p_packet, p_packet_len);
		} break;
		case COMMAND_RAW: {
			_process_raw(p_from, p_packet, p_packet_len);
		} break;
		default:
			// Commands of later versions are ignored.
			break;
	}
}

// One report for every path refused because it reaches past the root.
static void _report_outside_root(const NodePath &p_path) {
	REPORT_ERROR("Refused a path from RPC that leaves the root: " + MultiplayerAPI::peer_text_for_report(String(p_path)));
}

Object *MultiplayerAPI::_process_get_node(int p_from, const uint8_t *p_packet, int p_packet_len) {
	Object *root = _get_root();
	FAIL_NULL_V(root, nullptr);
	const uint32_t target = decode_uint32(&p_packet[1]);
	NodePath path;
	const char *missing;
	if (target & PATH_FORM_BIT) {
		const int ofs = int(target & ~PATH_FORM_BIT);
		FAIL_IF_V(ofs >= p_packet_len, NULL);
		path = _decode_path(p_packet, p_packet_len, ofs);
		// Paths are taken from the root on both sides; one that reaches
		// past it would hand a peer the rest of the tree.
		if (path.is_absolute()) {
			_report_outside_root(path);
			return nullptr;
		}
		missing = "Failed to get path from RPC: ";
	} else {
		const Map<int, PathGetCache>::Element *E = path_get_cache.find(p_from);
		FAIL_IF_V(!E, NULL);
		const Map<int, PathGetCache::NodeInfo>::Element *F = E->get().nodes.find(int(target));
		FAIL_IF_V(!F, NULL);
		path = F->get().path;
		missing = "Failed to get cached path from RPC: ";
	}

	Object *node = node_hooks.get_node ? node_hooks.get_node(root, path) : nullptr;
	if (!node) {
		REPORT_ERROR(missing + peer_text_for_report(String(path)));
		return nullptr;
	}
	// A stored path is checked here too, when it is used: ".." in it may
	// climb out of the root, and the tree may have moved since it came.
	if (!node_hooks.is_within || !node_hooks.is_within(root, node)) {
		_report_outside_root(path);
		return nullptr;
	}
	return node;
}

void MultiplayerAPI::_process_simplify_path(int p_from, const uint8_t *p_packet, int p_packet_len) {
	FAIL_IF(p_packet_len < 5);
	const int id = int(decode_uint32(&p_packet[1]));
	const int text_len = _text_length(p_packet, p_packet_len, 5);
	const int path_bytes = text_len < 0 ? p_packet_len - 5 : text_len;
	FAIL_IF(path_bytes > MAX_ANNOUNCED_PATH_BYTES);
	const NodePath path = _decode_path(p_packet, p_packet_len, 5);
	// An absolute path never names a node from the root: not worth storing.
	if (path.is_absolute()) {
		_report_outside_root(path);
		return;
	}
	FAIL_IF(!network_peer.is_valid());

	// Checked before a new sender gets an entry, so a refusal holds nothing.
	const int cost = path_bytes + ANNOUNCED_PATH_ENTRY_BYTES;
	Map<int, PathGetCache>::Element *held = path_get_cache.find(p_from);
	const Map<int, PathGetCache::NodeInfo>::Element *replaced = held ? held->get().nodes.find(id) : nullptr;
	const int freed = replaced ? replaced->get().cost : 0;
	if (announced_bytes - freed + cost > MAX_ANNOUNCED_BYTES) {
		REPORT_ERROR("Refused a path announcement from peer " + itos(p_from) + ": announced paths from all senders would take more than " + itos(MAX_ANNOUNCED_BYTES) + " bytes.");
		return;
	}
	if (!held) {
		if (!connected_peers.has(p_from)) {
			int unconnected = 0;
			for (const Map<int, PathGetCache>::Element *E = path_get_cache.front(); E; E = E->next()) {
				unconnected += connected_peers.has(E->key()) ? 0 : 1;
			}
			if (unconnected >= MAX_UNCONNECTED_SENDERS) {
				REPORT_ERROR("Refused a path announcement from peer " + itos(p_from) + ", which is not connected: " + itos(MAX_UNCONNECTED_SENDERS) + " senders that are not connected hold announced paths already.");
				return;
			}
		}
		held = path_get_cache.insert(p_from, PathGetCache());
	}
	PathGetCache &cache = held->get();
	FAIL_IF(!cache.nodes.has(id) && cache.nodes.size() >= MAX_PATHS_PER_PEER);
	if (cache.held_bytes - freed + cost > MAX_ANNOUNCED_BYTES_PER_SENDER) {
		REPORT_ERROR("Refused a path announcement from peer " + itos(p_from) + ": its announced paths would take more than " + itos(MAX_ANNOUNCED_BYTES_PER_SENDER) + " bytes.");
		return;
	}
	PathGetCache::NodeInfo &info = cache.nodes[id];
	info.path = path;
	info.cost = cost;
	cache.held_bytes += cost - freed;
	announced_bytes += cost - freed;

	// Confirm with the path as stored.
	const CharString text = String(path).utf8();
	Vector<uint8_t> packet;
	FAIL_IF(packet.resize(text.length() + 2) != OK);
	packet.write_proxy[0] = COMMAND_CONFIRM_PATH;
	memcpy(&packet.write_proxy[1], text.get_data(), text.length() + 1);
	network_peer->set_transfer_mode(NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE);
	network_peer->set_target_peer(p_from);
	network_peer->put_packet(packet.ptr(), packet.size());
}

void MultiplayerAPI::_process_confirm_path(int p_from, const uint8_t *p_packet, int p_packet_len) {
	FAIL_IF(p_packet_len < 2);
	const NodePath path = _decode_path(p_packet, p_packet_len, 1);
	PathSentCache *psc = path_send_cache.getptr(path);
	FAIL_IF(!psc);
	Map<int, bool>::Element *E = psc->confirmed_peers.find(p_from);
	FAIL_IF(!E);
	E->get() = true;
}

bool MultiplayerAPI::can_call_mode(Object *p_node, RPCMode p_mode, int p_remote_id) {
	switch (p_mode) {
		case RPC_MODE_DISABLED:
			return false;
		case RPC_MODE_REMOTE:
		case RPC_MODE_REMOTESYNC:
			return true;
		case RPC_MODE_MASTER:
		case RPC_MODE_MASTERSYNC:
			return node_hooks.is_network_master && node_hooks.is_network_master(p_node);
		case RPC_MODE_PUPPET:
		case RPC_MODE_PUPPETSYNC:
			return node_hooks.is_network_master && !node_hooks.is_network_master(p_node) && p_remote_id == node_hooks.get_network_master(p_node);
	}
	return false;
}

bool MultiplayerAPI::should_call_local(RPCMode p_mode, bool p_is_master, bool &r_skip_send) {
	switch (p_mode) {
		case RPC_MODE_REMOTESYNC:
		case RPC_MODE_PUPPETSYNC:
			return true;
		case RPC_MODE_MASTERSYNC:
			// On the master there is nobody else it concerns.
			if (p_is_master) {
				r_skip_send = true;
			}
			return true;
		case RPC_MODE_MASTER:
			if (p_is_master) {
				r_skip_send = true;
			}
			return p_is_master;
		case RPC_MODE_PUPPET:
			return !p_is_master;
		default:
			return false;
	}
}

// The receiving check under the name its refusals carry.
static bool _can_call_mode(Object *p_node, MultiplayerAPI::RPCMode p_mode, int p_remote_id) {
	return MultiplayerAPI::can_call_mode(p_node, p_mode, p_remote_id);
}

// The mode a receiver applies: the node's own table, else its script's.
static MultiplayerAPI::RPCMode _receiving_mode(Object *p_node, const StringName &p_name, bool p_set, const MultiplayerAPI::NodeHooks &p_hooks) {
	MultiplayerAPI::RPCMode mode = MultiplayerAPI::RPC_MODE_DISABLED;
	const bool found = p_set ? (p_hooks.get_rset_mode && p_hooks.get_rset_mode(p_node, p_name, mode)) : (p_hooks.get_rpc_mode && p_hooks.get_rpc_mode(p_node, p_name, mode));
	if (found) {
		return mode;
	}
	if (p_node->get_script_instance()) {
		return p_set ? p_node->get_script_instance()->get_rset_mode(p_name) : p_node->get_script_instance()->get_rpc_mode(p_name);
	}
	return MultiplayerAPI::RPC_MODE_DISABLED;
}

void MultiplayerAPI::_process_rpc(Object *p_node, const StringName &p_name, int p_from, const uint8_t *p_packet, int p_packet_len, int p_offset) {
	FAIL_IF(p_offset >= p_packet_len);

	const RPCMode rpc_mode = _receiving_mode(p_node, p_name, false, node_hooks);
	FAIL_IF(!_can_call_mode(p_node, rpc_mode, p_from));

	const int argc = p_packet[p_offset];
	p_offset++;
	// Declared before the arguments, so they go first: a call that does not
	// happen frees the objects its arguments made (the method that would
	// have taken them never runs).
	DecodedObjects made;
	Vector<Variant> args;
	Vector<const Variant *> argp;
	FAIL_IF(args.resize(argc) != OK);
	FAIL_IF(argp.resize(argc) != OK);
	const bool objects = _decode_objects();
	for (int i = 0; i < argc; i++) {
		FAIL_IF(p_offset >= p_packet_len);
		int vlen;
		const Error err = decode_variant(args.write_proxy[i], &p_packet[p_offset], p_packet_len - p_offset, &vlen, objects, &made);
		FAIL_IF(err != OK);
		argp.write_proxy[i] = &args[i];
		p_offset += vlen;
	}

	Variant::CallError ce;
	_end_packet_reports();
	const ObjectID node_id = p_node->get_instance_id();
	p_node->call(p_name, (const Variant **)argp.ptr(), argc, ce);
	_hold_packet_reports();
	if (ce.error != Variant::CallError::CALL_OK && !CallFailure::was_reported(node_id, p_name, ce)) {
		String error = Variant::get_call_error_text(p_node, p_name, (const Variant **)argp.ptr(), argc, ce);
		REPORT_ERROR("RPC - " + peer_text_for_report(error));
		return;
	}
	made.hand_over();
}

void MultiplayerAPI::_process_rset(Object *p_node, const StringName &p_name, int p_from, const uint8_t *p_packet, int p_packet_len, int p_offset) {
	FAIL_IF(p_offset >= p_packet_len);

	const RPCMode rset_mode = _receiving_mode(p_node, p_name, true, node_hooks);
	FAIL_IF(!_can_call_mode(p_node, rset_mode, p_from));

	// As for a call: a set that does not happen frees what the value made.
	DecodedObjects made;
	Variant value;
	const Error err = decode_variant(value, &p_packet[p_offset], p_packet_len - p_offset, nullptr, _decode_objects(), &made);
	FAIL_IF(err != OK);

	bool valid;
	_end_packet_reports();
	// Named before the set, as a setter may free the node.
	const String node_class = p_node->get_class();
	p_node->set(p_name, value, &valid);
	_hold_packet_reports();
	if (!valid) {
		REPORT_ERROR("Error setting remote property '" + peer_text_for_report(String(p_name)) + "', not found in object of type " + node_class);
		return;
	}
	made.hand_over();
}

void MultiplayerAPI::_process_raw(int p_from, const uint8_t *p_packet, int p_packet_len) {
	FAIL_IF(p_packet_len < 2);
	PoolVector<uint8_t> out;
	const int len = p_packet_len - 1;
	FAIL_IF(out.resize(len) != OK);
	{
		PoolVector<uint8_t>::Write w = out.write();
		memcpy(&w[0], &p_packet[1], len);
	}
	_end_packet_reports();
	emit_signal("network_peer_packet", p_from, out);
	_hold_packet_reports();
}

bool MultiplayerAPI::_send_confirm_path(const NodePath &p_path, PathSentCache *psc, int p_target) {
	bool has_all_peers = true;
	List<int> peers_to_add;

	for (Set<int>::Element *E = connected_peers.front(); E; E = E->next()) {
		if (p_target < 0 && E->get() == -p_target) {
			continue;
		}
		if (p_target > 0 && E->get() != p_target) {
			continue;
		}
		const Map<int, bool>::Element *F = psc->confirmed_peers.find(E->get());
		if (!F) {
			peers_to_add.push_back(E->get());
			has_all_peers = false;
		} else if (!F->get()) {
			has_all_peers = false;
		}
	}

	if (!peers_to_add.empty()) {
		// Its own buffer: the call is being assembled in the packet cache.
		const CharString text = String(p_path).utf8();
		Vector<uint8_t> packet;
		FAIL_IF_V(packet.resize(text.length() + 6) != OK, false);
		packet.write_proxy[0] = COMMAND_SIMPLIFY_PATH;
		encode_uint32(psc->id, &packet.write_proxy[1]);
		memcpy(&packet.write_proxy[5], text.get_data(), text.length() + 1);
		for (List<int>::Element *E = peers_to_add.front(); E; E = E->next()) {
			network_peer->set_target_peer(E->get());
			network_peer->set_transfer_mode(NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE);
			network_peer->put_packet(packet.ptr(), packet.size());
			psc->confirmed_peers.insert(E->get(), false);
		}
	}
	return has_all_peers;
}

// Grows the packet cache to hold p_size bytes; never shrinks it. False
// (after a report, the cache as it was) when the bytes cannot be had: the
// packet is then not sent.
static bool _make_room(Vector<uint8_t> &r_buffer, int p_size) {
	if (r_buffer.size() < p_size) {
		FAIL_IF_V(r_buffer.resize(p_size) != OK, false);
	}
	return true;
}

void MultiplayerAPI::_send_rpc(Object *p_from, int p_to, bool p_unreliable, bool p_set, const StringName &p_name, const Variant **p_arg, int p_argcount) {
	if (network_peer.is_null()) {
		FAIL_NOW();
	}
	if (network_peer->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_CONNECTING) {
		FAIL_NOW();
	}
	if (network_peer->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED) {
		FAIL_NOW();
	}
	if (p_argcount > MAX_CALL_ARGUMENTS) {
		FAIL_NOW();
	}
	// Widened before the sign goes: INT32_MIN (all but a peer no id can name)
	// has no int magnitude.
	const int64_t to_magnitude = p_to < 0 ? -int64_t(p_to) : int64_t(p_to);
	if (p_to != 0 && (to_magnitude > INT32_MAX || !connected_peers.has(int(to_magnitude)))) {
		FAIL_NOW();
	}
	Object *root = _get_root();
	FAIL_NULL(root);
	FAIL_IF(!node_hooks.get_path_from);

	const NodePath from_path = node_hooks.get_path_from(root, p_from);
	FAIL_IF(from_path.is_empty());
	// Receivers refuse a path that leaves their root; it is not even kept.
	if (!node_hooks.is_within || !node_hooks.is_within(root, p_from)) {
		REPORT_ERROR("Can't send RPC from a node outside the root: " + String(from_path));
		return;
	}

	PathSentCache *psc = path_send_cache.getptr(from_path);
	if (!psc) {
		PathSentCache entry;
		entry.id = last_send_cache_id++;
		path_send_cache[from_path] = entry;
		psc = path_send_cache.getptr(from_path);
	}

	int ofs = 0;
	if (!_make_room(packet_cache, 5)) {
		return;
	}
	packet_cache.write_proxy[0] = p_set ? COMMAND_REMOTE_SET : COMMAND_REMOTE_CALL;
	encode_uint32(psc->id, &packet_cache.write_proxy[1]);
	ofs += 5;

	const CharString name = String(p_name).utf8();
	const int name_len = name.length() + 1;
	if (!_make_room(packet_cache, ofs + name_len)) {
		return;
	}
	memcpy(&packet_cache.write_proxy[ofs], name.get_data(), name_len);
	ofs += name_len;

	if (p_set) {
		int len;
		Error err = encode_variant(*p_arg[0], nullptr, len, _decode_objects());
		FAIL_IF(err != OK);
		if (!_make_room(packet_cache, ofs + len)) {
			return;
		}
		encode_variant(*p_arg[0], &packet_cache.write_proxy[ofs], len, _decode_objects());
		ofs += len;
	} else {
		if (!_make_room(packet_cache, ofs + 1)) {
			return;
		}
		packet_cache.write_proxy[ofs] = uint8_t(p_argcount);
		ofs += 1;
		for (int i = 0; i < p_argcount; i++) {
			int len;
			Error err = encode_variant(*p_arg[i], nullptr, len, _decode_objects());
			FAIL_IF(err != OK);
			if (!_make_room(packet_cache, ofs + len)) {
				return;
			}
			encode_variant(*p_arg[i], &packet_cache.write_proxy[ofs], len, _decode_objects());
			ofs += len;
		}
	}

	const bool has_all_peers = _send_confirm_path(from_path, psc, p_to);

	network_peer->set_transfer_mode(p_unreliable ? NetworkedMultiplayerPeer::TRANSFER_MODE_UNRELIABLE : NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE);

	if (has_all_peers) {
		network_peer->set_target_peer(p_to);
		network_peer->put_packet(packet_cache.ptr(), ofs);
		return;
	}

	// Some peers know the path by id, others need its text: the text goes
	// after the arguments once, and each peer is sent as much as it needs.
	const CharString path_text = String(from_path).utf8();
	const int path_len = path_text.length() + 1;
	if (!_make_room(packet_cache, ofs + path_len)) {
		return;
	}
	memcpy(&packet_cache.write_proxy[ofs], path_text.get_data(), path_len);

	for (Set<int>::Element *E = connected_peers.front(); E; E = E->next()) {
		if (p_to < 0 && E->get() == -p_to) {
			continue;
		}
		if (p_to > 0 && E->get() != p_to) {
			continue;
		}
		const Map<int, bool>::Element *F = psc->confirmed_peers.find(E->get());
		CONTINUE_IF(!F);

		network_peer->set_target_peer(E->get());
		if (F->get()) {
			encode_uint32(psc->id, &packet_cache.write_proxy[1]);
			network_peer->put_packet(packet_cache.ptr(), ofs);
		} else {
			encode_uint32(PATH_FORM_BIT | uint32_t(ofs), &packet_cache.write_proxy[1]);
			network_peer->put_packet(packet_cache.ptr(), ofs + path_len);
		}
	}
}

// The node is seen through the hooks here; the refusal names the check as a
// node states it.
static const char *const NOT_IN_TREE_TEXT = _ERR_CONDITION_TEXT(!p_node->is_inside_tree());

// Whether a request to p_peer_id concerns this peer as well.
static bool _includes_self(int p_peer_id, int p_self_id) {
	return p_peer_id == 0 || p_peer_id == p_self_id || (p_peer_id < 0 && p_peer_id != -p_self_id);
}

void MultiplayerAPI::rpcp(Object *p_node, int p_peer_id, bool p_unreliable, const StringName &p_method, const Variant **p_arg, int p_argcount) {
	FAIL_IF(!network_peer.is_valid());
	FAIL_NULL(p_node);
	if (!node_hooks.is_inside_tree || !node_hooks.is_inside_tree(p_node)) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, NOT_IN_TREE_TEXT);
		return;
	}
	FAIL_IF(network_peer->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_CONNECTED);

	const int node_id = network_peer->get_unique_id();
	bool skip_send = false;
	bool call_local_native = false;
	bool call_local_script = false;
	// The node's own table first, the script's declaration when the table
	// leads to no local call.
	if (_includes_self(p_peer_id, node_id)) {
		const bool is_master = node_id == node_hooks.get_network_master(p_node);
		RPCMode mode;
		if (node_hooks.get_rpc_mode(p_node, p_method, mode)) {
			call_local_native = should_call_local(mode, is_master, skip_send);
		}
		if (!call_local_native && p_node->get_script_instance()) {
			call_local_script = should_call_local(p_node->get_script_instance()->get_rpc_mode(p_method), is_master, skip_send);
		}
	}

	if (!skip_send) {
		_send_rpc(p_node, p_peer_id, p_unreliable, false, p_method, p_arg, p_argcount);
	}

	if (call_local_native || call_local_script) {
		// The call may free the node (and what the method name and the
		// arguments live in): what the error text needs of them is read
		// first, and the node only while it lives.
		const Object::CallOutScope scope(p_node);
		const StringName node_class = p_node->get_class_name();
		const StringName method = p_method;
		Variant::CallError ce;
		if (call_local_native) {
			p_node->call(method, p_arg, p_argcount, ce);
		} else {
			ce.error = Variant::CallError::CALL_OK;
			p_node->get_script_instance()->call(method, p_arg, p_argcount, ce);
		}
		if (ce.error != Variant::CallError::CALL_OK) {
			String error;
			if (!scope.freed()) {
				error = Variant::get_call_error_text(p_node, method, p_arg, p_argcount, ce);
			} else {
				error = "'" + String(node_class) + "::" + String(method) + "': the call freed its node.";
			}
			error = String(call_local_native ? "rpc() aborted in local call:  - " : "rpc() aborted in script local call:  - ") + error;
			REPORT_ERROR(error);
		}
	}
}

void MultiplayerAPI::rsetp(Object *p_node, int p_peer_id, bool p_unreliable, const StringName &p_property, const Variant &p_value) {
	FAIL_IF(!network_peer.is_valid());
	FAIL_NULL(p_node);
	if (!node_hooks.is_inside_tree || !node_hooks.is_inside_tree(p_node)) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, NOT_IN_TREE_TEXT);
		return;
	}
	FAIL_IF(network_peer->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_CONNECTED);

	const int node_id = network_peer->get_unique_id();
	bool skip_send = false;
	if (_includes_self(p_peer_id, node_id)) {
		const bool is_master = node_id == node_hooks.get_network_master(p_node);
		bool set_local = false;
		RPCMode mode;
		if (node_hooks.get_rset_mode(p_node, p_property, mode)) {
			set_local = should_call_local(mode, is_master, skip_send);
		}
		// A set applied here first; one that finds no property is not sent.
		if (set_local) {
			bool valid;
			p_node->set(p_property, p_value, &valid);
			if (!valid) {
				REPORT_ERROR("rset() aborted in local set, property not found:  - " + String(p_property));
				return;
			}
		} else if (p_node->get_script_instance()) {
			ScriptInstance *si = p_node->get_script_instance();
			if (should_call_local(si->get_rset_mode(p_property), is_master, skip_send)) {
				if (!si->set(p_property, p_value)) {
					REPORT_ERROR("rset() aborted in local script set, property not found:  - " + String(p_property));
					return;
				}
			}
		}
	}

	if (skip_send) {
		return;
	}
	const Variant *argp[] = { &p_value };
	_send_rpc(p_node, p_peer_id, p_unreliable, true, p_property, argp, 1);
}

Error MultiplayerAPI::send_bytes(const PoolVector<uint8_t> &p_data, int p_to, NetworkedMultiplayerPeer::TransferMode p_mode) {
	FAIL_IF_V(p_data.size() < 1, ERR_INVALID_DATA);
	FAIL_IF_V(!network_peer.is_valid(), ERR_UNCONFIGURED);
	FAIL_IF_V(network_peer->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_CONNECTED, ERR_UNCONFIGURED);

	if (!_make_room(packet_cache, p_data.size() + 1)) {
		return ERR_OUT_OF_MEMORY;
	}
	{
		PoolVector<uint8_t>::Read r = p_data.read();
		packet_cache.write_proxy[0] = COMMAND_RAW;
		memcpy(&packet_cache.write_proxy[1], &r[0], p_data.size());
	}
	network_peer->set_target_peer(p_to);
	network_peer->set_transfer_mode(p_mode);
	return network_peer->put_packet(packet_cache.ptr(), p_data.size() + 1);
}

Error MultiplayerAPI::_send_bytes_bind(const PoolVector<uint8_t> &p_data, int64_t p_to, NetworkedMultiplayerPeer::TransferMode p_mode) {
	if (!NetworkedMultiplayerPeer::is_peer_id_in_range(p_to)) {
		return ERR_INVALID_PARAMETER;
	}
	return send_bytes(p_data, int(p_to), p_mode);
}

void MultiplayerAPI::_forget_announcements(int p_from) {
	Map<int, PathGetCache>::Element *E = path_get_cache.find(p_from);
	if (E) {
		announced_bytes -= E->get().held_bytes;
		path_get_cache.erase(E);
	}
}

void MultiplayerAPI::_add_peer(int p_id) {
	connected_peers.insert(p_id);
	// A new connection under the id: its refusals are a new sender's.
	remote_reports.forget_sender(p_id);
	_forget_announcements(p_id);
	path_get_cache.insert(p_id, PathGetCache());
	emit_signal("network_peer_connected", p_id);
}

void MultiplayerAPI::_del_peer(int p_id) {
	connected_peers.erase(p_id);
	remote_reports.forget_sender(p_id);
	_forget_announcements(p_id);
	// A later peer may get the same id: it has confirmed nothing.
	const NodePath *K = nullptr;
	while ((K = path_send_cache.next(K))) {
		path_send_cache[*K].confirmed_peers.erase(p_id);
	}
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

void MultiplayerAPI::_bind_methods() {
	ClassDB::bind_method("set_root_node", &MultiplayerAPI::set_root_node);
	ClassDB::bind_method("send_bytes", &MultiplayerAPI::_send_bytes_bind, NetworkedMultiplayerPeer::TARGET_PEER_BROADCAST, NetworkedMultiplayerPeer::TRANSFER_MODE_RELIABLE);
	ClassDB::bind_method("has_network_peer", &MultiplayerAPI::has_network_peer);
	ClassDB::bind_method("get_network_peer", &MultiplayerAPI::get_network_peer);
	ClassDB::bind_method("get_network_unique_id", &MultiplayerAPI::get_network_unique_id);
	ClassDB::bind_method("is_network_server", &MultiplayerAPI::is_network_server);
	ClassDB::bind_method("get_rpc_sender_id", &MultiplayerAPI::get_rpc_sender_id);
	ClassDB::bind_method("_add_peer", &MultiplayerAPI::_add_peer);
	ClassDB::bind_method("_del_peer", &MultiplayerAPI::_del_peer);
	ClassDB::bind_method("set_network_peer", &MultiplayerAPI::set_network_peer);
	ClassDB::bind_method("poll", &MultiplayerAPI::poll);
	ClassDB::bind_method("clear", &MultiplayerAPI::clear);
	ClassDB::bind_method("_connected_to_server", &MultiplayerAPI::_connected_to_server);
	ClassDB::bind_method("_connection_failed", &MultiplayerAPI::_connection_failed);
	ClassDB::bind_method("_server_disconnected", &MultiplayerAPI::_server_disconnected);
	ClassDB::bind_method("get_network_connected_peers", &MultiplayerAPI::get_network_connected_peers);
	ClassDB::bind_method("set_refuse_new_network_connections", &MultiplayerAPI::set_refuse_new_network_connections);
	ClassDB::bind_method("is_refusing_new_network_connections", &MultiplayerAPI::is_refusing_new_network_connections);
	ClassDB::bind_method("set_allow_object_decoding", &MultiplayerAPI::set_allow_object_decoding);
	ClassDB::bind_method("is_object_decoding_allowed", &MultiplayerAPI::is_object_decoding_allowed);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "allow_object_decoding"), "set_allow_object_decoding", "is_object_decoding_allowed");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "refuse_new_network_connections"), "set_refuse_new_network_connections", "is_refusing_new_network_connections");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "network_peer", PROPERTY_HINT_RESOURCE_TYPE, "NetworkedMultiplayerPeer", 0), "set_network_peer", "get_network_peer");

	ADD_SIGNAL(MethodInfo("network_peer_connected", PropertyInfo(Variant::INT, "id")));
	ADD_SIGNAL(MethodInfo("network_peer_disconnected", PropertyInfo(Variant::INT, "id")));
	ADD_SIGNAL(MethodInfo("network_peer_packet", PropertyInfo(Variant::INT, "id"), PropertyInfo(Variant::POOL_BYTE_ARRAY, "packet")));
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
	clear();
}

MultiplayerAPI::~MultiplayerAPI() {
	if (network_peer.is_valid()) {
		set_network_peer(Ref<NetworkedMultiplayerPeer>());
	}
	clear();
}
