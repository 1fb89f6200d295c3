#include "modules/websocket/lws_server.h"

#include "core/io/peer_admission.h"
#include "core/os/os.h"
#include "modules/websocket/lws_relay.h"
#include "modules/websocket/websocket_limits.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Connections waiting to be accepted (the system may keep fewer): more than
// a few polls take, so that strangers reopening what is closed fill it no
// sooner than a newcomer's connection finds room in it.
static const int LISTEN_BACKLOG = 4096;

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

static String _key_of(const uint8_t *p_key16) {
	String key;
	for (int i = 0; i < 16; i++) {
		key += String::num_int64(p_key16[i], 16) + ".";
	}
	return key;
}

// What a peer's connections count against (PeerAdmission): its address (an
// IPv4 address, an IPv6 /64) and its site (the same IPv4 address, the /48).
static void _network_keys(const sockaddr_storage &p_addr, String &r_address, String &r_site) {
	uint8_t ip16[16];
	if (p_addr.ss_family == AF_INET) {
		static const uint8_t MAPPED[12] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff };
		memcpy(ip16, MAPPED, sizeof(MAPPED));
		memcpy(ip16 + 12, &((const sockaddr_in *)&p_addr)->sin_addr, 4);
	} else if (p_addr.ss_family == AF_INET6) {
		memcpy(ip16, ((const sockaddr_in6 *)&p_addr)->sin6_addr.s6_addr, 16);
	} else {
		r_address = r_site = "?";
		return;
	}
	uint8_t key[16];
	PeerAdmission::get_address_key(ip16, key);
	r_address = _key_of(key);
	PeerAdmission::get_site_key(ip16, key);
	r_site = _key_of(key);
}

static int _held(const HashMap<String, int> &p_counts, const String &p_key) {
	const int *held = p_counts.getptr(p_key);
	return held ? *held : 0;
}

// A poll takes up to ACCEPTS_PER_POLL connections from the system, turns
// away at once those the rule gives no place, keeps the rest waiting and
// lets ADMISSIONS_PER_POLL of the waiting in, those of the sites the
// earlier polls let in least lately first, in the order they came. A flood of handshakes that polls cannot let in as
// fast as it comes fills the waiting room with its own sites' connections,
// and a newcomer's, of a site let in least, goes past them.
void LWSServer::_accept_connections() {
	const uint64_t now = OS::get_singleton()->get_ticks_usec();
	for (int accepted = 0; listen_fd >= 0 && accepted < ACCEPTS_PER_POLL; accepted++) {
		sockaddr_storage from;
		socklen_t from_len = sizeof(from);
		memset(&from, 0, sizeof(from));
		int outside = accept4(listen_fd, (sockaddr *)&from, &from_len, SOCK_NONBLOCK | SOCK_CLOEXEC);
		if (outside < 0) {
			break;
		}
		String address, site;
		_network_keys(from, address, site);
		const PeerAdmission::Verdict verdict = PeerAdmission::judge(max_connections, relays.size() - closing_count, _held(address_connections, address), _held(site_connections, site));
		if (verdict == PeerAdmission::ADDRESS_FULL || verdict == PeerAdmission::SITE_FULL) {
			::close(outside);
			continue;
		}
		_wait(outside, address, site, now);
	}
	// Counted once the poll has let them in: connections that came together
	// (a household joining at once) are let in in the order they came.
	String admitted_sites[ADMISSIONS_PER_POLL];
	int admitted = 0;
	while (admitted < ADMISSIONS_PER_POLL && !waiting.empty() && context != nullptr) {
		int best = 0;
		int best_count = _recent_count(waiting[0].site, now);
		for (int i = 1; i < waiting.size() && best_count > 0; i++) {
			const int count = _recent_count(waiting[i].site, now);
			if (count < best_count) {
				best = i;
				best_count = count;
			}
		}
		const Waiting chosen = waiting[best];
		waiting.remove(best);
		// Each connection holds a relay's buffers and three descriptors from
		// here, before its handshake: ones that never send it would pile up
		// past the limit until the library let them go.
		if (!_admits(chosen.address, chosen.site, now)) {
			::close(chosen.fd);
			continue;
		}
		admitted_sites[admitted++] = chosen.site;
		if (!_take(chosen.fd, chosen.address, chosen.site, now)) {
			return;
		}
	}
	for (int i = 0; i < admitted; i++) {
		_count_recent(admitted_sites[i], now);
	}
}

void LWSServer::_wait(int p_fd, const String &p_address, const String &p_site, uint64_t p_now_usec) {
	if (waiting.size() >= WAITING_MAX) {
		// The latest of the site let in most goes, the newcomer unless its
		// site was let in less.
		int worst = -1;
		int worst_count = _recent_count(p_site, p_now_usec);
		for (int i = 0; i < waiting.size(); i++) {
			const int count = _recent_count(waiting[i].site, p_now_usec);
			if (count > worst_count || (count == worst_count && worst >= 0)) {
				worst = i;
				worst_count = count;
			}
		}
		if (worst < 0) {
			::close(p_fd);
			return;
		}
		::close(waiting[worst].fd);
		waiting.remove(worst);
	}
	Waiting entry;
	entry.fd = p_fd;
	entry.address = p_address;
	entry.site = p_site;
	if (waiting.push_back(entry)) {
		::close(p_fd);
	}
}

int LWSServer::_recent_count(const String &p_site, uint64_t p_now_usec) const {
	const Recent *recent = recent_sites.getptr(p_site);
	if (!recent || p_now_usec - recent->since_usec > uint64_t(RECENT_MSEC) * 1000) {
		return 0;
	}
	return recent->count;
}

void LWSServer::_count_recent(const String &p_site, uint64_t p_now_usec) {
	Recent *recent = recent_sites.getptr(p_site);
	if (!recent) {
		if (int(recent_sites.size()) >= RECENT_SITES_KEPT) {
			recent_sites.clear();
		}
		recent = &recent_sites[p_site];
	}
	if (p_now_usec - recent->since_usec > uint64_t(RECENT_MSEC) * 1000) {
		recent->count = 0;
		recent->since_usec = p_now_usec;
	}
	recent->count++;
}

bool LWSServer::_take(int p_outside, const String &p_address, const String &p_site, uint64_t p_now_usec) {
	int pair[2];
	if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0) {
		::close(p_outside);
		return true;
	}
	// The library owns pair[1] from here, also when it fails to adopt it.
	_lws_ref->servicing = true;
	struct lws *wsi = lws_library().lws_adopt_socket(context, pair[1]);
	_lws_ref->servicing = false;
	if (wsi == nullptr) {
		::close(p_outside);
		::close(pair[0]);
	} else {
		Taken taken;
		taken.relay = memnew(LWSRelay(p_outside, pair[0], WebSocketFrameCheck::SENDER_CLIENT));
		taken.address = p_address;
		taken.site = p_site;
		taken.taken_usec = p_now_usec;
		taken.order = taken_count++;
		relays[pair[1]] = taken;
		address_connections[p_address] = _held(address_connections, p_address) + 1;
		site_connections[p_site] = _held(site_connections, p_site) + 1;
	}
	if (_lws_ref->destroy_pending) {
		destroy_context();
		return false;
	}
	return true;
}

// Who gets in. A connection the server let in is a player's once its
// handshake is done, until it closes or the game ends it (the relay ends
// one that holds a place and sends nothing, not even a pong, 30 s): no
// newcomer ever takes a player's place. An address and a site hold what
// PeerAdmission gives them, connections in their handshake counted, so
// only many addresses fill the server. A site's first finding the server
// full takes the place of a handshake not done (below), or is turned away.
bool LWSServer::_admits(const String &p_address, const String &p_site, uint64_t p_now_usec) {
	const int site_held = _held(site_connections, p_site);
	const PeerAdmission::Verdict verdict = PeerAdmission::judge(max_connections, relays.size() - closing_count, _held(address_connections, p_address), site_held);
	if (verdict == PeerAdmission::ADDRESS_FULL || verdict == PeerAdmission::SITE_FULL) {
		return false;
	}
	// Connections ending count for no one: a site's later connection may
	// take a place while they go. Its first takes the oldest of them, or a
	// handshake's place, when every place is held.
	if (verdict == PeerAdmission::ADMITTED && (site_held > 0 || relays.size() < max_connections)) {
		return true;
	}
	return site_held == 0 && _make_room(p_site, p_now_usec);
}

// A handshake not done is no player yet: one of a site holding two or more
// connections may go for a newcomer at any time, one of a site holding only
// it once it has had HANDSHAKE_GRACE_MSEC (an honest client's is done well
// before). Of those, one of the site holding most goes, the oldest first. A
// site that gave one up, or had one given up for it, takes no one's place
// for STRIKE_MSEC: strangers reopening what closes cannot take turns at the
// places an honest newcomer would get.
bool LWSServer::_make_room(const String &p_site, uint64_t p_now_usec) {
	// A connection ending is no one's any more: the oldest goes first, and
	// cuts only the time it had to hand on what was left.
	if (closing_count > 0) {
		Map<int, Taken>::Element *oldest = nullptr;
		for (Map<int, Taken>::Element *E = relays.front(); E; E = E->next()) {
			if (E->get().closing && (!oldest || E->get().order < oldest->get().order)) {
				oldest = E;
			}
		}
		if (oldest) {
			_release(oldest);
			return true;
		}
	}
	if (_is_struck(p_site, p_now_usec)) {
		return false;
	}
	Map<int, Taken>::Element *chosen = nullptr;
	int chosen_held = 0;
	for (Map<int, Taken>::Element *E = relays.front(); E; E = E->next()) {
		const Taken &taken = E->get();
		if (taken.peer_id != 0) {
			continue;
		}
		const int site_held = _held(site_connections, taken.site);
		if (site_held < 2 && p_now_usec - taken.taken_usec < uint64_t(HANDSHAKE_GRACE_MSEC) * 1000) {
			continue;
		}
		if (!chosen || site_held > chosen_held || (site_held == chosen_held && taken.order < chosen->get().order)) {
			chosen = E;
			chosen_held = site_held;
		}
	}
	if (!chosen) {
		return false;
	}
	_strike(chosen->get().site, p_now_usec);
	_strike(p_site, p_now_usec);
	_release(chosen);
	return true;
}

bool LWSServer::_is_struck(const String &p_site, uint64_t p_now_usec) {
	Map<String, uint64_t>::Element *E = struck_sites.find(p_site);
	if (!E) {
		return false;
	}
	if (p_now_usec < E->get()) {
		return true;
	}
	struck_sites.erase(E);
	return false;
}

void LWSServer::_strike(const String &p_site, uint64_t p_now_usec) {
	// Each strike follows a newcomer let in, so few are kept; the ones past
	// their time go whenever a strike is made.
	for (Map<String, uint64_t>::Element *E = struck_sites.front(); E;) {
		Map<String, uint64_t>::Element *next = E->next();
		if (E->get() <= p_now_usec) {
			struck_sites.erase(E);
		}
		E = next;
	}
	struck_sites[p_site] = p_now_usec + uint64_t(STRIKE_MSEC) * 1000;
}

static void _count_down(HashMap<String, int> &r_counts, const String &p_key) {
	int *held = r_counts.getptr(p_key);
	if (held && --(*held) <= 0) {
		r_counts.erase(p_key);
	}
}

void LWSServer::_release(Map<int, Taken>::Element *p_taken) {
	if (p_taken->get().closing) {
		closing_count--;
	} else {
		_count_down(address_connections, p_taken->get().address);
		_count_down(site_connections, p_taken->get().site);
	}
	memdelete(p_taken->get().relay);
	relays.erase(p_taken);
}

// Most relays of a full server have nothing to move in a given poll: one
// readiness poll over their sockets finds those that do, where a try of
// each socket of each relay costs a full server most of a frame's
// processor, four times a poll.
void LWSServer::_pump_relays() {
	const uint64_t now = OS::get_singleton()->get_ticks_usec();
	// Two entries a relay, in the order of relays; a relay with something
	// to do whatever its sockets show (bytes waiting, ending, a timer due)
	// has both at -1, which the system skips, and is pumped.
	const bool polled = ready_fds.resize(relays.size() * 2) == OK;
	if (polled) {
		pollfd *fds = ready_fds.ptrw();
		int i = 0;
		for (Map<int, Taken>::Element *E = relays.front(); E; E = E->next(), i += 2) {
			const LWSRelay *relay = E->get().relay;
			const bool waits = relay->is_waiting_on_sockets(now);
			fds[i] = { waits ? relay->get_outside_fd() : -1, short(POLLIN | POLLRDHUP), 0 };
			fds[i + 1] = { waits ? relay->get_inside_fd() : -1, short(POLLIN | POLLRDHUP), 0 };
		}
		if (!ready_fds.empty() && ::poll(fds, nfds_t(ready_fds.size()), 0) < 0) {
			// Readiness unknown: every relay is pumped.
			for (int j = 0; j < ready_fds.size(); j++) {
				fds[j].fd = -1;
			}
		}
	}
	const pollfd *fds = ready_fds.ptr();
	int i = 0;
	Map<int, Taken>::Element *E = relays.front();
	while (E) {
		Map<int, Taken>::Element *next = E->next();
		Taken &taken = E->get();
		const bool due = !polled || fds[i].fd < 0 || fds[i].revents != 0 || fds[i + 1].revents != 0;
		i += 2;
		if (!due) {
			E = next;
			continue;
		}
		if (!taken.relay->pump()) {
			_release(E);
		} else if (!taken.closing && taken.relay->is_closing()) {
			// A player leaving: its site's next connection, often the same
			// player's again, is a first one.
			taken.closing = true;
			closing_count++;
			_count_down(address_connections, taken.address);
			_count_down(site_connections, taken.site);
		}
		E = next;
	}
}

void LWSServer::_close_relays() {
	while (relays.front()) {
		_release(relays.front());
	}
	for (int i = 0; i < waiting.size(); i++) {
		::close(waiting[i].fd);
	}
	waiting.clear();
	recent_sites.clear();
	struck_sites.clear();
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
			if (_refusing || _peer_map.size() >= max_connections) {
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
	poll_clock.begin();
	if (_poll_passes()) {
		poll_clock.end();
	}
}

bool LWSServer::_poll_passes() {
	if (_is_multiplayer) {
		_tell_pending();
	}
	// What arrived first is served first: a player's leaving is seen before
	// the connections that came after it are taken (the player coming back,
	// often), then those are served in the same poll.
	for (int pass = 0; pass < 2; pass++) {
		_pump_relays();
		if (context == nullptr) {
			return true;
		}
		if (_lws_poll() == Went::FREED) {
			return false;
		}
		// What the library wrote goes out in the same poll.
		_pump_relays();
		if (pass == 1 || context == nullptr) {
			return true;
		}
		const uint64_t taken_before = taken_count;
		_accept_connections();
		if (context == nullptr || taken_count == taken_before) {
			return true;
		}
	}
	return true;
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
