#include "modules/websocket/lws_server.h"

#include "modules/websocket/lws_relay.h"
#include "modules/websocket/websocket_limits.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Connections waiting to be accepted, as the library kept them.
static const int LISTEN_BACKLOG = 128;

// The one protocol version spoken; a request for another is answered with it.
static const char *const WEBSOCKET_VERSION = "13";

// Whether the upgrade request asks for the version spoken. The library
// would answer any other with a switch to version 13 all the same.
static bool _asks_supported_version(struct lws *p_wsi) {
	char version[8];
	int n = lws_library().lws_hdr_copy(p_wsi, version, sizeof(version), WSI_TOKEN_VERSION);
	return n > 0 && strcmp(version, WEBSOCKET_VERSION) == 0;
}

// Tells a client that asked for another version which one is spoken. The
// answer is a few bytes on a fresh plain connection, so one send takes it.
static void _answer_upgrade_required(struct lws *p_wsi) {
	int fd = lws_library().lws_get_socket_fd(p_wsi);
	if (fd < 0) {
		return;
	}
	String answer = String("HTTP/1.1 426 Upgrade Required\r\nSec-WebSocket-Version: ") + WEBSOCKET_VERSION + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
	CharString bytes = answer.ascii();
	send(fd, bytes.get_data(), size_t(bytes.length()), MSG_NOSIGNAL | MSG_DONTWAIT);
}

Error LWSServer::listen(int p_port, PoolVector<String> p_protocols, bool gd_mp_api) {
	FAIL_IF_V(context != nullptr, FAILED);
	FAIL_IF_V(p_port < 0 || p_port > 65535, ERR_INVALID_PARAMETER);
	if (!_lws_protocol_names_sound(p_protocols)) {
		return ERR_INVALID_PARAMETER;
	}
	if (!lws_open_library()) {
		return ERR_UNAVAILABLE;
	}

	_is_multiplayer = gd_mp_api;

	struct lws_context_creation_info info;
	memset(&info, 0, sizeof info);

	_lws_make_protocols(this, &LWSServer::_lws_gd_callback, p_protocols, &_lws_ref);

	Error err = _open_listen_socket(p_port);
	if (err != OK) {
		_lws_free_ref(_lws_ref);
		_lws_ref = nullptr;
		FAIL_NOW_V(FAILED);
	}
	// The library listens on nothing: it is handed each connection.
	info.port = CONTEXT_PORT_NO_LISTEN_SERVER;
	info.user = _lws_ref;
	info.protocols = _lws_ref->protocols;
	info.gid = -1;
	info.uid = -1;
	// A text message that is not UTF-8 fails its connection (close 1007)
	// instead of reaching the game.
	info.options = LWS_SERVER_OPTION_VALIDATE_UTF8;

	context = lws_library().lws_create_context(&info);
	if (context == nullptr) {
		_lws_free_ref(_lws_ref);
		_lws_ref = nullptr;
		::close(listen_fd);
		listen_fd = -1;
		FAIL_NOW_V(FAILED);
	}
	return OK;
}

Error LWSServer::_open_listen_socket(int p_port) {
	// Without a bind address, one IPv6 socket takes IPv4 too.
	sockaddr_storage addr;
	memset(&addr, 0, sizeof(addr));
	socklen_t addr_len;
	const bool v4 = !bind_ip.is_wildcard() && bind_ip.is_ipv4();
	if (v4) {
		sockaddr_in *in = (sockaddr_in *)&addr;
		in->sin_family = AF_INET;
		in->sin_port = htons(uint16_t(p_port));
		memcpy(&in->sin_addr, bind_ip.get_ipv4(), 4);
		addr_len = sizeof(sockaddr_in);
	} else {
		sockaddr_in6 *in6 = (sockaddr_in6 *)&addr;
		in6->sin6_family = AF_INET6;
		in6->sin6_port = htons(uint16_t(p_port));
		if (!bind_ip.is_wildcard()) {
			memcpy(&in6->sin6_addr, bind_ip.get_ipv6(), 16);
		} else {
			in6->sin6_addr = in6addr_any;
		}
		addr_len = sizeof(sockaddr_in6);
	}
	int fd = socket(addr.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
	if (fd < 0) {
		return ERR_CANT_CREATE;
	}
	int on = 1;
	setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
	if (!v4) {
		int off = 0;
		setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof(off));
	}
	if (bind(fd, (sockaddr *)&addr, addr_len) != 0 || ::listen(fd, LISTEN_BACKLOG) != 0) {
		::close(fd);
		return ERR_ALREADY_IN_USE;
	}
	listen_fd = fd;
	return OK;
}

// Bytes of an IPv6 address that name the network its connections count
// against: a /56. A host is given a whole /64 at least, and a customer of a
// provider a /56 or a /48, so counted by /64 one machine with a few of them
// counts as that many hosts. An IPv4 address counts alone: addresses are
// scarce, and a /24 is often a provider's pool or a campus, many players
// behind one. A machine with several IPv4 addresses holds a share for each,
// and a newcomer still gets in when they fill the server (_make_room).
static const int IPV6_NETWORK_BYTES = 7;

// What a peer's connections count against: its IPv4 address, or the /56 of
// its IPv6 one.
static String _address_key(const sockaddr_storage &p_addr) {
	const uint8_t *bytes = nullptr;
	int size = 0;
	if (p_addr.ss_family == AF_INET) {
		bytes = (const uint8_t *)&((const sockaddr_in *)&p_addr)->sin_addr;
		size = 4;
	} else if (p_addr.ss_family == AF_INET6) {
		const uint8_t *v6 = ((const sockaddr_in6 *)&p_addr)->sin6_addr.s6_addr;
		static const uint8_t mapped[12] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff };
		const bool v4 = memcmp(v6, mapped, sizeof(mapped)) == 0;
		bytes = v4 ? v6 + 12 : v6;
		size = v4 ? 4 : IPV6_NETWORK_BYTES;
	}
	String key = size == 4 ? "4:" : "6:";
	for (int i = 0; i < size; i++) {
		key += String::num_int64(bytes[i], 16) + ".";
	}
	return key;
}

void LWSServer::_accept_connections() {
	const int per_address = get_max_connections_per_address();
	while (listen_fd >= 0 && context != nullptr) {
		sockaddr_storage from;
		socklen_t from_len = sizeof(from);
		memset(&from, 0, sizeof(from));
		int outside = accept4(listen_fd, (sockaddr *)&from, &from_len, SOCK_NONBLOCK | SOCK_CLOEXEC);
		if (outside < 0) {
			return;
		}
		// Each connection holds a relay's buffers and three descriptors from
		// here, before its handshake: ones that never send it would pile up
		// past the limit until the library let them go. And one address
		// holds only its share, so that its connections leave others room.
		const String address = _address_key(from);
		const int *held = address_connections.getptr(address);
		const int holding = held ? *held : 0;
		if (holding >= per_address || (relays.size() >= max_connections && !_make_room(address, holding))) {
			::close(outside);
			continue;
		}
		int pair[2];
		if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0) {
			::close(outside);
			return;
		}
		// The library owns pair[1] from here, also when it fails to adopt it.
		_lws_ref->servicing = true;
		struct lws *wsi = lws_library().lws_adopt_socket(context, pair[1]);
		_lws_ref->servicing = false;
		if (wsi == nullptr) {
			::close(outside);
			::close(pair[0]);
		} else {
			Taken taken;
			taken.relay = memnew(LWSRelay(outside, pair[0], WebSocketFrameCheck::SENDER_CLIENT));
			taken.address = address;
			taken.order = taken_count++;
			relays[pair[1]] = taken;
			address_connections[address] = holding + 1;
		}
		if (_lws_ref->destroy_pending) {
			destroy_context();
			return;
		}
	}
}

// A full server turns newcomers away, as long as its connections are
// players: a connection the server accepted is a player's until it closes
// or the game ends it. What a newcomer may take the place of is a connection
// that is no player yet, still in its handshake (held open by a byte a
// second, or never sent), or one gone quiet past its ping (pinged and not
// heard from since), which its relay would end anyway. Of those, one of
// the network holding the most goes, as long as that network keeps at least
// as many as the newcomer's then holds: networks are evened out, the
// biggest first, and a network never gains by taking its own place. Within
// it, a handshake goes before a quiet one, and the one taken last first.
bool LWSServer::_make_room(const String &p_address, int p_holding) {
	Map<int, Taken>::Element *chosen = nullptr;
	int chosen_held = 0;
	for (Map<int, Taken>::Element *E = relays.front(); E; E = E->next()) {
		const Taken &taken = E->get();
		const bool pending = taken.peer_id == 0;
		if (!pending && (given_up.has(taken.peer_id) || !taken.relay->is_unanswered_ping())) {
			continue;
		}
		const int *held = address_connections.getptr(taken.address);
		const int network_held = held ? *held : 0;
		if (network_held < p_holding + 2) {
			continue;
		}
		if (!chosen) {
			chosen = E;
			chosen_held = network_held;
			continue;
		}
		const bool chosen_pending = chosen->get().peer_id == 0;
		if (network_held != chosen_held) {
			if (network_held > chosen_held) {
				chosen = E;
				chosen_held = network_held;
			}
			continue;
		}
		if ((pending && !chosen_pending) || (pending == chosen_pending && taken.order > chosen->get().order)) {
			chosen = E;
		}
	}
	if (!chosen) {
		return false;
	}
	if (chosen->get().peer_id != 0) {
		// Its close reaches the game when the library sees the connection end.
		given_up.insert(chosen->get().peer_id);
	}
	_release(chosen);
	return true;
}

void LWSServer::_release(Map<int, Taken>::Element *p_taken) {
	int *held = address_connections.getptr(p_taken->get().address);
	if (held && --(*held) <= 0) {
		address_connections.erase(p_taken->get().address);
	}
	memdelete(p_taken->get().relay);
	relays.erase(p_taken);
}

void LWSServer::_pump_relays() {
	Map<int, Taken>::Element *E = relays.front();
	while (E) {
		Map<int, Taken>::Element *next = E->next();
		if (!E->get().relay->pump()) {
			_release(E);
		}
		E = next;
	}
}

void LWSServer::_close_relays() {
	while (relays.front()) {
		_release(relays.front());
	}
	given_up.clear();
	if (listen_fd >= 0) {
		::close(listen_fd);
		listen_fd = -1;
	}
}

bool LWSServer::is_listening() const {
	return context != nullptr;
}

int LWSServer::_handle_cb(struct lws *wsi, enum lws_callback_reasons reason, void *user, void *in, size_t len) {
	PeerSessionData *peer_data = (PeerSessionData *)user;

	switch (reason) {
		case LWS_CALLBACK_HTTP:
			// Plain HTTP requests get nothing.
			return -1;

		case LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION:
			if (!_asks_supported_version(wsi)) {
				_answer_upgrade_required(wsi);
				return -1;
			}
			// Turned away before the handshake completes: while refusing, and
			// past the connection limit (each holds its rings).
			if (_refusing || _peer_map.size() - given_up.size() >= max_connections) {
				return -1;
			}
			break;

		case LWS_CALLBACK_ESTABLISHED: {
			int32_t id = _gen_unique_id();

			Ref<LWSPeer> peer = Ref<LWSPeer>(memnew(LWSPeer));
			if (peer->set_wsi(wsi, _in_buf_size, _in_pkt_size, _out_buf_size, _out_pkt_size) != OK) {
				// Never announced: its close is no one's.
				peer_data->id = 0;
				return -1;
			}
			Map<int, Taken>::Element *taken = relays.find(lws_library().lws_get_socket_fd(wsi));
			if (taken) {
				peer->set_address_fd(taken->get().relay->get_outside_fd());
				taken->get().peer_id = id;
			}

			_peer_map[id] = peer;

			peer_data->id = id;
			peer_data->close_requested = false;
			peer_data->was_clean_close = false;

			_on_connect(id, lws_library().lws_get_protocol(wsi)->name);
			break;
		}

		case LWS_CALLBACK_WS_PEER_INITIATED_CLOSE: {
			if (peer_data == nullptr) {
				return 0;
			}

			int32_t id = peer_data->id;
			if (_peer_map.has(id)) {
				int code;
				String reason_text = LWSPeer::get_close_reason(in, len, code);
				peer_data->was_clean_close = true;
				_on_close_request(id, code, reason_text);
			}
			return 0;
		}

		case LWS_CALLBACK_CLOSED: {
			if (peer_data == nullptr) {
				return 0;
			}
			int32_t id = peer_data->id;
			bool clean = peer_data->was_clean_close;
			if (id == 0) {
				// Closed before it was established.
				return 0;
			}
			if (_peer_map.has(id)) {
				_peer_map[id]->close();
				_peer_map.erase(id);
			}
			given_up.erase(id);
			_on_disconnect(id, clean);
			return 0;
		}

		case LWS_CALLBACK_RECEIVE: {
			int32_t id = peer_data->id;
			if (_peer_map.has(id)) {
				Ref<WebSocketPeer> peer = _peer_map[id];
				static_cast<LWSPeer *>(peer.ptr())->read_wsi(in, len);
				if (peer->get_available_packet_count() > 0) {
					_on_peer_packet(id);
				}
			}
			break;
		}

		case LWS_CALLBACK_SERVER_WRITEABLE: {
			int id = peer_data->id;
			if (peer_data->close_requested) {
				if (_peer_map.has(id)) {
					static_cast<LWSPeer *>(_peer_map[id].ptr())->send_close_status(wsi);
				}
				return -1;
			}
			if (_peer_map.has(id)) {
				static_cast<LWSPeer *>(_peer_map[id].ptr())->write_wsi();
			}
			break;
		}

		default:
			break;
	}

	return 0;
}

void LWSServer::_detach_peers() {
	// A peer a script still holds must not reach the connection the
	// context's destruction frees.
	for (Map<int, Ref<WebSocketPeer>>::Element *E = _peer_map.front(); E; E = E->next()) {
		if (E->get().is_valid()) {
			static_cast<LWSPeer *>(E->get().ptr())->detach();
		}
	}
}

void LWSServer::stop() {
	if (context == nullptr) {
		return;
	}

	_detach_peers();
	_peer_map.clear();
	if (_lws_destroy(context, _lws_ref)) {
		_lws_ref = nullptr;
	}
	context = nullptr;
	_close_relays();
}

bool LWSServer::has_peer(int p_id) const {
	return _peer_map.has(p_id);
}

Ref<WebSocketPeer> LWSServer::get_peer(int p_id) const {
	FAIL_IF_V(!has_peer(p_id), nullptr);
	return _peer_map[p_id];
}

IP_Address LWSServer::get_peer_address(int p_peer_id) const {
	FAIL_IF_V(!has_peer(p_peer_id), IP_Address());
	return _peer_map[p_peer_id]->get_connected_host();
}

int LWSServer::get_peer_port(int p_peer_id) const {
	FAIL_IF_V(!has_peer(p_peer_id), 0);
	return _peer_map[p_peer_id]->get_connected_port();
}

void LWSServer::disconnect_peer(int p_peer_id, int p_code, String p_reason) {
	FAIL_IF(!has_peer(p_peer_id));
	get_peer(p_peer_id)->close(p_code, p_reason);
}

int LWSServer::get_max_packet_size() const {
	return (1 << _out_buf_size) - PROTO_SIZE;
}

void LWSServer::poll() {
	FAIL_IF(context == nullptr);
	_accept_connections();
	_pump_relays();
	if (context == nullptr) {
		return;
	}
	if (_lws_poll() == Went::FREED) {
		return;
	}
	// What the library wrote goes out in the same poll.
	_pump_relays();
}

LWSServer::LWSServer() {
	_in_buf_size = websocket_setting_shift("network/limits/websocket_server/max_in_buffer_kb", 64, true);
	_in_pkt_size = websocket_setting_shift("network/limits/websocket_server/max_in_packets", 1024, false);
	_out_buf_size = websocket_setting_shift("network/limits/websocket_server/max_out_buffer_kb", 64, true);
	_out_pkt_size = websocket_setting_shift("network/limits/websocket_server/max_out_packets", 1024, false);
	_max_incoming_packets = (1 << _in_pkt_size) - 1;
	context = nullptr;
	_lws_ref = nullptr;
}

LWSServer::~LWSServer() {
	if (_lws_owner_alive) {
		*_lws_owner_alive = true;
	}
	invalidate_lws_ref();
	stop();
}
