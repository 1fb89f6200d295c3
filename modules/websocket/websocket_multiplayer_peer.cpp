#include "modules/websocket/websocket_multiplayer_peer.h"

#include "core/class_db.h"
#include "core/io/marshalls.h"
#include "core/os/os.h"

#include <cstring>

WebSocketMultiplayerPeer::WebSocketMultiplayerPeer() {
}

WebSocketMultiplayerPeer::~WebSocketMultiplayerPeer() {
	_clear();
}

int WebSocketMultiplayerPeer::_gen_unique_id() const {
	// The clock alone repeats: two connections taken in one tick (or a clock
	// that stands still) hash alike, so each draw mixes a draw count too.
	// Past a few draws that all hit ids in use, the next free id above the
	// last draw is taken: at most one step per known peer.
	uint32_t hash = 0;
	for (int draw = 0; draw < ID_DRAWS; draw++) {
		hash = hash_djb2_one_32(_id_draws++);
		hash = hash_djb2_one_32(uint32_t(OS::get_singleton()->get_ticks_usec()), hash);
		hash = hash_djb2_one_32(uint32_t(OS::get_singleton()->get_unix_time()), hash);
		hash = hash_djb2_one_32(uint32_t(OS::get_singleton()->get_user_data_dir().hash64()), hash);
		hash = hash_djb2_one_32(uint32_t(uintptr_t(this)), hash);
		hash = hash_djb2_one_32(uint32_t(uintptr_t(&hash)), hash);
		hash = hash & 0x7FFFFFFF;
		if (hash > 1 && !_peer_map.has(int(hash))) {
			return int(hash);
		}
	}
	while (hash < 2 || _peer_map.has(int(hash))) {
		hash = (hash + 1) & 0x7FFFFFFF;
	}
	return int(hash);
}

void WebSocketMultiplayerPeer::_clear() {
	_peer_map.clear();
	_roster.clear();
	_roster_gone = 0;
	_telling.clear();
	_announce_budget = ANNOUNCEMENTS_PER_POLL;
	_all_told = true;
	if (_current_packet.data != nullptr) {
		Memory::free_static(_current_packet.data);
		_current_packet.data = nullptr;
	}
	for (List<Packet>::Element *E = _incoming_packets.front(); E; E = E->next()) {
		if (E->get().data) {
			Memory::free_static(E->get().data);
		}
	}
	_incoming_packets.clear();
}

Ref<WebSocketPeer> WebSocketMultiplayerPeer::_get_peer_bind(int64_t p_peer_id) const {
	return is_peer_id_in_range(p_peer_id) ? get_peer(int(p_peer_id)) : Ref<WebSocketPeer>();
}

void WebSocketMultiplayerPeer::_bind_methods() {
	ClassDB::bind_method("get_peer", &WebSocketMultiplayerPeer::_get_peer_bind);

	ADD_SIGNAL(MethodInfo("peer_packet", PropertyInfo(Variant::INT, "peer_source")));
}

int WebSocketMultiplayerPeer::get_available_packet_count() const {
	FAIL_IF_V(!_is_multiplayer, 0);
	return _incoming_packets.size();
}

Error WebSocketMultiplayerPeer::get_packet(const uint8_t **r_buffer, int &r_buffer_size) {
	FAIL_IF_V(!_is_multiplayer, ERR_UNCONFIGURED);

	r_buffer_size = 0;

	if (_current_packet.data != nullptr) {
		Memory::free_static(_current_packet.data);
		_current_packet.data = nullptr;
	}

	FAIL_IF_V(_incoming_packets.size() == 0, ERR_UNAVAILABLE);

	_current_packet = _incoming_packets.front()->get();
	_incoming_packets.pop_front();

	*r_buffer = _current_packet.data;
	r_buffer_size = int(_current_packet.size);
	return OK;
}

Error WebSocketMultiplayerPeer::put_packet(const uint8_t *p_buffer, int p_buffer_size) {
	FAIL_IF_V(!_is_multiplayer, ERR_UNCONFIGURED);
	FAIL_IF_V(p_buffer_size < 0 || p_buffer_size > MAX_PAYLOAD_SIZE, ERR_INVALID_PARAMETER);

	PoolVector<uint8_t> buffer = _make_pkt(SYS_NONE, get_unique_id(), _target_peer, p_buffer, uint32_t(p_buffer_size));

	if (is_server()) {
		return _server_relay(1, _target_peer, &(buffer.read()[0]), uint32_t(buffer.size()));
	} else {
		return get_peer(1)->put_packet(&(buffer.read()[0]), buffer.size());
	}
}

void WebSocketMultiplayerPeer::set_transfer_mode(TransferMode p_mode) {
	// Every message is reliable and ordered over TCP.
}

NetworkedMultiplayerPeer::TransferMode WebSocketMultiplayerPeer::get_transfer_mode() const {
	return TRANSFER_MODE_RELIABLE;
}

void WebSocketMultiplayerPeer::set_target_peer(int p_target_peer) {
	_target_peer = p_target_peer;
}

int WebSocketMultiplayerPeer::get_packet_peer() const {
	FAIL_IF_V(!_is_multiplayer, 1);
	FAIL_IF_V(_incoming_packets.size() == 0, 1);
	return _incoming_packets.front()->get().source;
}

int WebSocketMultiplayerPeer::get_unique_id() const {
	return _peer_id;
}

void WebSocketMultiplayerPeer::set_refuse_new_connections(bool p_enable) {
	_refusing = p_enable;
}

bool WebSocketMultiplayerPeer::is_refusing_new_connections() const {
	return _refusing;
}

bool WebSocketMultiplayerPeer::_send_sys(Ref<WebSocketPeer> p_peer, uint8_t p_type, int32_t p_peer_id) {
	FAIL_IF_V(!p_peer.is_valid(), true);
	FAIL_IF_V(!p_peer->is_connected_to_host(), true);

	uint8_t message[SYS_PACKET_SIZE];
	message[0] = p_type;
	encode_uint32(1, &message[1]);
	encode_uint32(0, &message[5]);
	encode_uint32(uint32_t(p_peer_id), &message[PROTO_SIZE]);
	return p_peer->put_packet(message, SYS_PACKET_SIZE) == OK;
}

PoolVector<uint8_t> WebSocketMultiplayerPeer::_make_pkt(uint32_t p_type, int32_t p_from, int32_t p_to, const uint8_t *p_data, uint32_t p_data_size) {
	PoolVector<uint8_t> out;
	FAIL_IF_V(out.resize(PROTO_SIZE + int(p_data_size)) != OK, PoolVector<uint8_t>());

	PoolVector<uint8_t>::Write w = out.write();
	w[0] = uint8_t(p_type & 0xff);
	encode_uint32(uint32_t(p_from), &w[1]);
	encode_uint32(uint32_t(p_to), &w[5]);
	if (p_data_size) {
		memcpy(&w[PROTO_SIZE], p_data, p_data_size);
	}
	return out;
}

void WebSocketMultiplayerPeer::_send_add(int32_t p_peer_id) {
	// The new client first learns its own id, then that the server is there.
	_send_sys(get_peer(p_peer_id), SYS_ID, p_peer_id);
	_send_sys(get_peer(p_peer_id), SYS_ADD, 1);
	Telling telling;
	telling.seq = _roster_next++;
	RosterEntry entry;
	entry.seq = telling.seq;
	entry.id = p_peer_id;
	FAIL_IF(_roster.push_back(entry));
	const int others = _peer_map.size() - 1;
	if (_all_told && others <= ANNOUNCEMENTS_PER_PEER_POLL && 2 * others <= _announce_budget) {
		// Few enough for this poll: each other client hears of it, and it of
		// each, at once, in ascending order. One that could not take its
		// message hears through the roster.
		bool heard_all = true;
		for (Map<int, Ref<WebSocketPeer>>::Element *E = _peer_map.front(); E; E = E->next()) {
			const int32_t id = E->key();
			if (id == p_peer_id) {
				continue;
			}
			const bool heard = _send_sys(E->get(), SYS_ADD, p_peer_id);
			Map<int32_t, Telling>::Element *other = _telling.find(id);
			if (other) {
				other->get().cursor = heard ? _roster_next : telling.seq;
			}
			_all_told = _all_told && heard;
			heard_all = _send_sys(get_peer(p_peer_id), SYS_ADD, id) && heard_all;
			_announce_budget -= 2;
		}
		telling.cursor = heard_all ? _roster_next : 0;
		_all_told = _all_told && heard_all;
	} else {
		// Of the others, and they of it, through the roster.
		_all_told = false;
	}
	_telling[p_peer_id] = telling;
}

int WebSocketMultiplayerPeer::_roster_index(uint64_t p_seq) const {
	// The first entry at p_seq or past it.
	int low = 0;
	int high = _roster.size();
	while (low < high) {
		const int mid = (low + high) / 2;
		if (_roster[mid].seq < p_seq) {
			low = mid + 1;
		} else {
			high = mid;
		}
	}
	return low;
}

void WebSocketMultiplayerPeer::_send_del(int32_t p_peer_id) {
	// While everyone has been told of everyone and the poll's budget
	// allows, every other client hears at once, in ascending order; else
	// every client told of it, through the roster.
	if (_all_told && _peer_map.size() <= _announce_budget) {
		for (Map<int, Ref<WebSocketPeer>>::Element *E = _peer_map.front(); E; E = E->next()) {
			if (E->key() == p_peer_id) {
				continue;
			}
			_announce_budget--;
			if (!_send_sys(E->get(), SYS_DEL, p_peer_id)) {
				Map<int32_t, Telling>::Element *other = _telling.find(E->key());
				if (other) {
					other->get().leaves.push_back(p_peer_id);
					_all_told = false;
				}
			}
		}
		_forget(p_peer_id);
		return;
	}
	const uint64_t seq = _forget(p_peer_id);
	if (seq == 0) {
		return;
	}
	for (Map<int32_t, Telling>::Element *E = _telling.front(); E; E = E->next()) {
		if (E->get().cursor > seq) {
			E->get().leaves.push_back(p_peer_id);
			_all_told = false;
		}
	}
}

uint64_t WebSocketMultiplayerPeer::_forget(int32_t p_peer_id) {
	Map<int32_t, Telling>::Element *gone = _telling.find(p_peer_id);
	if (!gone) {
		return 0;
	}
	const uint64_t seq = gone->get().seq;
	_telling.erase(gone);
	const int index = _roster_index(seq);
	if (index < _roster.size() && _roster[index].seq == seq) {
		_roster.write_proxy[index].id = 0;
		_roster_gone++;
	}
	// Entries of peers gone go once they are half the roster.
	if (_roster_gone * 2 > _roster.size()) {
		Vector<RosterEntry> kept;
		for (int i = 0; i < _roster.size(); i++) {
			if (_roster[i].id != 0) {
				kept.push_back(_roster[i]);
			}
		}
		_roster = kept;
		_roster_gone = 0;
	}
	return seq;
}

void WebSocketMultiplayerPeer::_tell_pending() {
	_announce_budget = ANNOUNCEMENTS_PER_POLL;
	if (_all_told || _telling.empty()) {
		_all_told = true;
		return;
	}
	int budget = _announce_budget;
	Map<int32_t, Telling>::Element *start = _telling_turn < INT32_MAX ? _telling.lower_bound(_telling_turn + 1) : nullptr;
	if (!start) {
		start = _telling.front();
	}
	Map<int32_t, Telling>::Element *E = start;
	do {
		const int32_t id = E->key();
		Telling &telling = E->get();
		int left = MIN(budget, int(ANNOUNCEMENTS_PER_PEER_POLL));
		if (!telling.leaves.empty() || telling.cursor < _roster_next) {
			Ref<WebSocketPeer> peer = get_peer(id);
			int told_leaves = 0;
			bool room = true;
			while (room && left > 0 && told_leaves < telling.leaves.size()) {
				room = _send_sys(peer, SYS_DEL, telling.leaves[told_leaves]);
				told_leaves += room ? 1 : 0;
				left -= room ? 1 : 0;
			}
			if (told_leaves > 0) {
				if (told_leaves == telling.leaves.size()) {
					telling.leaves.clear();
				} else {
					Vector<int32_t> rest;
					for (int i = told_leaves; i < telling.leaves.size(); i++) {
						rest.push_back(telling.leaves[i]);
					}
					telling.leaves = rest;
				}
			}
			// Of joins only once every leave it is owed is told, so that an
			// id given again is added after its removal.
			for (int i = _roster_index(telling.cursor); room && left > 0 && telling.leaves.empty() && i < _roster.size(); i++) {
				const RosterEntry &entry = _roster[i];
				if (entry.id != 0 && entry.id != id) {
					room = _send_sys(peer, SYS_ADD, entry.id);
					if (!room) {
						break;
					}
					left--;
				}
				telling.cursor = entry.seq + 1;
			}
			if (room && left > 0 && telling.leaves.empty()) {
				telling.cursor = _roster_next;
			}
			budget -= MIN(budget, int(ANNOUNCEMENTS_PER_PEER_POLL)) - left;
		}
		_telling_turn = id;
		E = E->next() ? E->next() : _telling.front();
	} while (budget > 0 && E != start);
	_announce_budget = budget;
	_all_told = budget > 0 && _is_roster_told();
}

bool WebSocketMultiplayerPeer::_is_roster_told() const {
	for (const Map<int32_t, Telling>::Element *E = _telling.front(); E; E = E->next()) {
		if (!E->get().leaves.empty() || E->get().cursor < _roster_next) {
			return false;
		}
	}
	return true;
}

void WebSocketMultiplayerPeer::_store_pkt(int32_t p_source, int32_t p_dest, const uint8_t *p_data, uint32_t p_data_size) {
	// Bounded like a connection's own queue: a flood loses what does not fit.
	FAIL_IF(_incoming_packets.size() >= _max_incoming_packets);
	Packet packet;
	packet.data = (uint8_t *)Memory::alloc_static(MAX(p_data_size, 1u));
	packet.size = p_data_size;
	packet.source = p_source;
	packet.destination = p_dest;
	memcpy(packet.data, &p_data[PROTO_SIZE], p_data_size);
	_incoming_packets.push_back(packet);
	emit_signal("peer_packet", p_source);
}

Error WebSocketMultiplayerPeer::_server_relay(int32_t p_from, int32_t p_to, const uint8_t *p_buffer, uint32_t p_buffer_size) {
	if (p_to == 1) {
		return OK;
	} else if (p_to == 0) {
		for (Map<int, Ref<WebSocketPeer>>::Element *E = _peer_map.front(); E; E = E->next()) {
			if (E->key() != p_from) {
				E->get()->put_packet(p_buffer, int(p_buffer_size));
			}
		}
		return OK;
	} else if (p_to < 0) {
		// Widened first: a peer's hostile INT32_MIN has no int negation.
		for (Map<int, Ref<WebSocketPeer>>::Element *E = _peer_map.front(); E; E = E->next()) {
			if (E->key() != p_from && int64_t(E->key()) != -int64_t(p_to)) {
				E->get()->put_packet(p_buffer, int(p_buffer_size));
			}
		}
		return OK;
	} else {
		FAIL_IF_V(p_to == p_from, FAILED);
		Ref<WebSocketPeer> peer = get_peer(p_to);
		FAIL_IF_V(peer.is_null(), ERR_DOES_NOT_EXIST);
		return peer->put_packet(p_buffer, int(p_buffer_size));
	}
}

void WebSocketMultiplayerPeer::_process_multiplayer(Ref<WebSocketPeer> p_peer, uint32_t p_peer_id) {
	FAIL_IF(!p_peer.is_valid());

	const uint8_t *in_buffer;
	int size = 0;
	int data_size = 0;

	Error err = p_peer->get_packet(&in_buffer, size);

	FAIL_IF(err != OK);
	FAIL_IF(size < PROTO_SIZE);

	data_size = size - PROTO_SIZE;

	uint8_t type = 0;
	uint32_t from = 0;
	int32_t to = 0;
	memcpy(&type, in_buffer, 1);
	from = decode_uint32(&in_buffer[1]);
	to = int32_t(decode_uint32(&in_buffer[5]));

	if (is_server()) {
		FAIL_IF(type != SYS_NONE);
		FAIL_IF(from != p_peer_id);
		if (to > 1) {
			FAIL_IF(!_peer_map.has(to));
		}

		_server_relay(int32_t(from), to, in_buffer, uint32_t(size));

		if (to == 1 || to == 0 || (to < 0 && -int64_t(to) != _peer_id)) {
			_store_pkt(int32_t(from), to, in_buffer, uint32_t(data_size));
		}
	} else {
		if (type == SYS_NONE) {
			_store_pkt(int32_t(from), to, in_buffer, uint32_t(data_size));
			return;
		}

		FAIL_IF(data_size < 4);
		int id = int(int32_t(decode_uint32(&in_buffer[PROTO_SIZE])));

		switch (type) {
			case SYS_ADD:
				// The server (1) and other clients (2 and up), each once: a
				// second "peer_connected" for a known peer, or one for this
				// client, would be taken as a new peer.
				if (id < 1 || id == _peer_id || _peer_map.has(id)) {
					REPORT_ERROR("Refused the server's announcement of peer " + itos(id) + ": " + (id < 1 ? "it is no peer id." : id == _peer_id ? "it is this client's own id." : "that peer is known already."));
					return;
				}
				// Each would be kept here and in the multiplayer API until the
				// server took it back: a server making them up has no end.
				if (_peer_map.size() >= MAX_KNOWN_PEERS) {
					REPORT_ERROR("Refused the server's announcement of peer " + itos(id) + ": " + itos(MAX_KNOWN_PEERS) + " peers are known already.");
					return;
				}
				_peer_map[id] = Ref<WebSocketPeer>();
				emit_signal("peer_connected", id);
				if (id == 1) {
					emit_signal("connection_succeeded");
				}
				break;
			case SYS_DEL:
				// Only clients announced before leave; the server leaves by
				// closing the connection.
				if (id < 2 || !_peer_map.has(id)) {
					REPORT_ERROR("Refused the server's removal of peer " + itos(id) + ": " + (id == 1 ? "the server leaves only by closing the connection." : "no such peer was announced."));
					return;
				}
				emit_signal("peer_disconnected", id);
				_peer_map.erase(id);
				break;
			case SYS_ID:
				// Ids 0 and 1 and negative ones are no client's; another
				// peer's would make this client speak as that peer.
				if (id < 2 || _peer_map.has(id)) {
					REPORT_ERROR("Refused the id " + itos(id) + " the server assigned: " + (id < 2 ? "a client's id is at least 2." : "it is the id of another peer."));
					return;
				}
				_peer_id = id;
				break;
			default:
				FAIL_NOW();
		}
	}
}
