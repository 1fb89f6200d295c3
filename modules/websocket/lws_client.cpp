#include "modules/websocket/lws_client.h"

#include "core/io/ip.h"
#include "core/io/stream_peer_ssl.h"
#include "core/os/os.h"
#include "modules/websocket/lws_relay.h"
#include "modules/websocket/websocket_limits.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// The library's own wait for the answer to its request runs from the start
// of the attempt, across the client's waits for the TCP connection, the TLS
// handshake and the answer. When it runs out first, the library drops the
// connection without a callback and the attempt stays connecting for good,
// so it is made to outlast all three: each of them ends the attempt with
// its report. With a limit off, the library is given none either.
static unsigned int _library_wait_sec(const NetworkTimeouts &p_timeouts) {
	if (p_timeouts.connect_usec == 0 || p_timeouts.handshake_usec == 0 || p_timeouts.idle_usec == 0) {
		return LWSClient::LIBRARY_WAIT_UNBOUNDED_SEC;
	}
	const uint64_t sum_sec = (p_timeouts.connect_usec + p_timeouts.handshake_usec + p_timeouts.idle_usec + 999999) / 1000000;
	return unsigned(MIN(sum_sec + LWSClient::LIBRARY_WAIT_MARGIN_SEC, uint64_t(LWSClient::LIBRARY_WAIT_UNBOUNDED_SEC)));
}

Error LWSClient::connect_to_host(String p_host, String p_path, uint16_t p_port, bool p_ssl, PoolVector<String> p_protocols) {
	FAIL_IF_V(context != nullptr, FAILED);
	if (!_lws_protocol_names_sound(p_protocols)) {
		return ERR_INVALID_PARAMETER;
	}
	// The path goes into the request line as it is.
	for (int i = 0; i < p_path.length(); i++) {
		if (p_path[i] <= ' ' || p_path[i] == 127) {
			REPORT_ERROR("Refused the request path \"" + p_path + "\": it holds a space or a control character.");
			return ERR_INVALID_PARAMETER;
		}
	}
	const int path_bytes = p_path.utf8().length();
	if (path_bytes > MAX_REQUEST_PATH_BYTES) {
		REPORT_ERROR("Refused a request path of " + itos(path_bytes) + " bytes: the request carries at most " + itos(MAX_REQUEST_PATH_BYTES) + ".");
		return ERR_INVALID_PARAMETER;
	}
	_timeouts = NetworkTimeouts::from_settings();
	_wait_start_usec = OS::get_singleton()->get_ticks_usec();
	_server_text = p_host + ":" + itos(p_port);
	_established = false;

	IP_Address addr;
	if (!p_host.is_valid_ip_address()) {
		addr = IP::get_singleton()->resolve_hostname(p_host);
	} else {
		addr = p_host;
	}
	FAIL_IF_V(!addr.is_valid(), ERR_INVALID_PARAMETER);
	if (!lws_open_library()) {
		return ERR_UNAVAILABLE;
	}

	if (p_ssl) {
		Error err = _prepare_tls(p_host);
		if (err != OK) {
			return err;
		}
	}

	_lws_make_protocols(this, &LWSClient::_lws_gd_callback, p_protocols, &_lws_ref);

	struct lws_context_creation_info info;
	memset(&info, 0, sizeof info);
	info.port = CONTEXT_PORT_NO_LISTEN;
	info.protocols = _lws_ref->protocols;
	info.gid = -1;
	info.uid = -1;
	info.user = _lws_ref;
	// A text message that is not UTF-8 fails the connection (close 1007).
	// The library needs no TLS of its own: the relay carries it.
	info.options = LWS_SERVER_OPTION_VALIDATE_UTF8;
	info.timeout_secs = _library_wait_sec(_timeouts);

	_server_protocol = String();
	context = lws_library().lws_create_context(&info);
	if (context == nullptr) {
		_lws_free_ref(_lws_ref);
		_lws_ref = nullptr;
		_close_relay();
		FAIL_NOW_V(FAILED);
	}

	struct lws_client_connect_info i;
	memset(&i, 0, sizeof i);

	i.context = context;
	if (p_protocols.size() > 0) {
		i.protocol = _lws_ref->protocol_names;
	}

	i.ssl_connection = 0;

	// Kept alive until the connection is started.
	String library_address;
	if (_open_relay(addr, p_port, p_ssl, library_address) != OK) {
		destroy_context();
		_close_relay();
		FAIL_NOW_V_MSG(ERR_CANT_CONNECT, String("Cannot open the local socket of the connection"));
	}
	CharString addr_ch = library_address.utf8();
	CharString host_ch = p_host.utf8();
	CharString path_ch = p_path.utf8();
	i.address = addr_ch.get_data();
	i.host = host_ch.get_data();
	i.path = path_ch.get_data();
	i.port = p_port;

	// A failure the library finds at once comes as a callback from inside
	// this call: its destruction of the context waits until the call is done.
	_lws_ref->servicing = true;
	struct lws *started = lws_library().lws_client_connect_via_info(&i);
	_lws_ref->servicing = false;
	if (_lws_ref->destroy_pending) {
		destroy_context();
		_close_relay();
		return OK;
	}
	if (started == nullptr) {
		// Refused without a callback: nothing would ever end the attempt.
		destroy_context();
		_close_relay();
		REPORT_ERROR("The library refused to start the connection: the host and the sub-protocol names must fit its 4,096 bytes of request headers.");
		return FAILED;
	}
	return OK;
}

bool LWSClient::_wait_expired(uint64_t p_limit_usec) const {
	return p_limit_usec && OS::get_singleton()->get_ticks_usec() - _wait_start_usec > p_limit_usec;
}

void LWSClient::_report_timeout(const char *p_awaiting, const char *p_setting, uint64_t p_limit_usec) const {
	REPORT_ERROR("WebSocket timeout with " + _server_text + ": no " + p_awaiting + " within " + itos(p_limit_usec / 1000) + " ms (" + p_setting + ").");
}

Error LWSClient::_prepare_tls(const String &p_host) {
	_close_relay();
	_relay_tls = Ref<StreamPeerSSL>(StreamPeerSSL::create());
	if (_relay_tls.is_null()) {
		FAIL_NOW_V_MSG(ERR_UNAVAILABLE, String("No TLS stream is available (the TLS module is not registered): wss:// cannot be used"));
	}
	// The trust is the project's (or the engine's bundle), read anew for each
	// connection, not the system's store.
	PoolVector<uint8_t> certificates = StreamPeerSSL::get_project_cert_array();
	if (certificates.size() == 0 && verify_ssl) {
		REPORT_WARNING("No CA cert specified in project settings, SSL will not work");
	}
	const int trusted = _relay_tls->set_trusted_certificates(certificates);
	// A checked connection with nothing to check against could never be made.
	if (verify_ssl && trusted == 0) {
		_relay_tls.unref();
		FAIL_NOW_V_MSG(ERR_CANT_CONNECT, String("No trusted certificate loaded: the server's certificate cannot be verified"));
	}
	if (!verify_ssl) {
		REPORT_WARNING("The server's certificate is not verified (verify_ssl is off): anyone on the way can read and change this connection");
	}
	_relay_tls_host = p_host;
	return OK;
}

Error LWSClient::_open_relay(const IP_Address &p_addr, uint16_t p_port, bool p_tls, String &r_library_address) {
	// A TLS stream prepared for this connection stays.
	Ref<StreamPeerSSL> tls = p_tls ? _relay_tls : Ref<StreamPeerSSL>();
	const String tls_host = _relay_tls_host;
	_close_relay();
	_relay_tls = tls;
	_relay_tls_host = tls_host;
	// An abstract local name (nothing on disk, gone with the socket) that the
	// system picks: bound with no name of its own, the socket gets one no
	// other socket holds, where a name made from the process id could meet
	// another engine's (an OS without process ids answers -1 in each).
	sockaddr_un local;
	memset(&local, 0, sizeof(local));
	local.sun_family = AF_UNIX;
	socklen_t local_len = sizeof(local);
	_relay_listen_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
	if (_relay_listen_fd < 0 || ::bind(_relay_listen_fd, (sockaddr *)&local, sizeof(sa_family_t)) != 0 ||
			::getsockname(_relay_listen_fd, (sockaddr *)&local, &local_len) != 0 ||
			local_len <= socklen_t(offsetof(sockaddr_un, sun_path) + 1) || local.sun_path[0] != '\0' ||
			::listen(_relay_listen_fd, 1) != 0) {
		_close_relay();
		return ERR_CANT_CREATE;
	}

	const size_t name_length = size_t(local_len) - offsetof(sockaddr_un, sun_path) - 1;
	r_library_address = "+@" + String::utf8(local.sun_path + 1, int(name_length));
	_relay_host = p_addr;
	_relay_port = p_port;

	if (p_tls) {
		// A refusal shows in the poll, as for a plain connection.
		_relay_tcp.instance();
		if (_relay_tcp->connect_to_host(p_addr, p_port) != OK) {
			_relay_tcp.unref();
		}
		return OK;
	}

	sockaddr_storage remote;
	memset(&remote, 0, sizeof(remote));
	socklen_t remote_len;
	if (p_addr.is_ipv4()) {
		sockaddr_in *in = (sockaddr_in *)&remote;
		in->sin_family = AF_INET;
		in->sin_port = htons(p_port);
		memcpy(&in->sin_addr, p_addr.get_ipv4(), 4);
		remote_len = sizeof(sockaddr_in);
	} else {
		sockaddr_in6 *in6 = (sockaddr_in6 *)&remote;
		in6->sin6_family = AF_INET6;
		in6->sin6_port = htons(p_port);
		memcpy(&in6->sin6_addr, p_addr.get_ipv6(), 16);
		remote_len = sizeof(sockaddr_in6);
	}
	_relay_outside_fd = socket(remote.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
	if (_relay_outside_fd < 0) {
		_close_relay();
		return ERR_CANT_CREATE;
	}
	// A refusal shows in the poll, as the library's own connect would.
	if (::connect(_relay_outside_fd, (sockaddr *)&remote, remote_len) != 0 && errno != EINPROGRESS) {
		::close(_relay_outside_fd);
		_relay_outside_fd = -1;
	}
	return OK;
}

bool LWSClient::_advance_tcp(bool &r_reached) {
	if (_relay_outside_fd >= 0) {
		pollfd pfd = { _relay_outside_fd, POLLOUT, 0 };
		if (::poll(&pfd, 1, 0) == 0) {
			if (!_wait_expired(_timeouts.connect_usec)) {
				return false;
			}
			_report_timeout("TCP connection", NetworkTimeouts::CONNECT_SETTING, _timeouts.connect_usec);
			::close(_relay_outside_fd);
			_relay_outside_fd = -1;
		}
		int error = 0;
		socklen_t len = sizeof(error);
		if (getsockopt(_relay_outside_fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0) {
			::close(_relay_outside_fd);
			_relay_outside_fd = -1;
		}
	}
	r_reached = _relay_outside_fd >= 0;
	return true;
}

bool LWSClient::_advance_tls(bool &r_reached) {
	r_reached = false;
	if (_relay_tcp.is_null()) {
		return true;
	}
	if (!_relay_tls_started) {
		const StreamPeerTCP::Status tcp_status = _relay_tcp->get_status();
		if (tcp_status == StreamPeerTCP::STATUS_CONNECTING) {
			if (!_wait_expired(_timeouts.connect_usec)) {
				return false;
			}
			_report_timeout("TCP connection", NetworkTimeouts::CONNECT_SETTING, _timeouts.connect_usec);
			return true;
		}
		if (tcp_status != StreamPeerTCP::STATUS_CONNECTED) {
			return true;
		}
		// The handshake runs across polls, as the rest of the connection
		// does; the stream reports what failed.
		_relay_tls_started = true;
		_relay_tls->set_blocking_handshake_enabled(false);
		if (_relay_tls->connect_to_stream(_relay_tcp, verify_ssl, _relay_tls_host) != OK) {
			return true;
		}
	} else if (_relay_tls->get_status() == StreamPeerSSL::STATUS_HANDSHAKING) {
		_relay_tls->poll();
	}
	const StreamPeerSSL::Status tls_status = _relay_tls->get_status();
	if (tls_status == StreamPeerSSL::STATUS_HANDSHAKING) {
		return false;
	}
	r_reached = tls_status == StreamPeerSSL::STATUS_CONNECTED;
	return true;
}

void LWSClient::_start_relay() {
	if (_relay_listen_fd < 0) {
		return;
	}
	// Waits for the connection to the server to be made (and secured).
	bool reached = false;
	if (!(_relay_tls.is_valid() ? _advance_tls(reached) : _advance_tcp(reached))) {
		return;
	}
	int inside = accept4(_relay_listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
	if (inside < 0) {
		return;
	}
	::close(_relay_listen_fd);
	_relay_listen_fd = -1;
	if (!reached) {
		// No server: the library sees its connection end before an answer.
		::close(inside);
		_close_relay();
		return;
	}
	if (_relay_tls.is_valid()) {
		_relay = memnew(LWSRelay(_relay_tls, _relay_tcp, inside, WebSocketFrameCheck::SENDER_SERVER));
		_relay_tls.unref();
		_relay_tcp.unref();
	} else {
		_relay = memnew(LWSRelay(_relay_outside_fd, inside, WebSocketFrameCheck::SENDER_SERVER));
		_relay_outside_fd = -1;
	}
	// The library sends its request now; the answer is awaited from here.
	_wait_start_usec = OS::get_singleton()->get_ticks_usec();
}

void LWSClient::_end_unanswered_handshake() {
	if (_relay == nullptr || _established || !_wait_expired(_timeouts.idle_usec)) {
		return;
	}
	// A server that sends its answer's head without end, or nothing, would
	// hold the attempt for good: the library sees the connection end before
	// an answer and fails it.
	_report_timeout("answer to the WebSocket handshake", NetworkTimeouts::IDLE_SETTING, _timeouts.idle_usec);
	memdelete(_relay);
	_relay = nullptr;
}

void LWSClient::_pump_relay() {
	if (_relay && !_relay->pump()) {
		memdelete(_relay);
		_relay = nullptr;
	}
}

void LWSClient::_close_relay() {
	if (_relay) {
		memdelete(_relay);
		_relay = nullptr;
	}
	if (_relay_listen_fd >= 0) {
		::close(_relay_listen_fd);
		_relay_listen_fd = -1;
	}
	if (_relay_outside_fd >= 0) {
		::close(_relay_outside_fd);
		_relay_outside_fd = -1;
	}
	_relay_tls.unref();
	_relay_tcp.unref();
	_relay_tls_started = false;
	_relay_tls_host = String();
}

int LWSClient::get_max_packet_size() const {
	return (1 << _out_buf_size) - PROTO_SIZE;
}

void LWSClient::poll() {
	FAIL_IF(context == nullptr);
	_start_relay();
	_pump_relay();
	_end_unanswered_handshake();
	if (_lws_poll() == Went::FREED) {
		return;
	}
	_pump_relay();
	if (context == nullptr) {
		// The connection ended: what the library wrote last has gone out.
		_close_relay();
	}
}

int LWSClient::_handle_cb(struct lws *wsi, enum lws_callback_reasons reason, void *user, void *in, size_t len) {
	Ref<LWSPeer> peer = static_cast<Ref<LWSPeer>>(_peer);
	LWSPeer *peer_ptr = static_cast<LWSPeer *>(_peer.ptr());
	PeerSessionData *peer_data = (PeerSessionData *)user;

	switch (reason) {
		case LWS_CALLBACK_CLIENT_FILTER_PRE_ESTABLISH:
			// The server's answer is still at hand here, not once established.
			_server_protocol = _chosen_protocol(wsi);
			break;

		case LWS_CALLBACK_CLIENT_CONNECTION_ERROR: {
			// The signal's handler may free this client.
			bool *gone = _lws_owner_alive;
			_on_error();
			if (gone && *gone) {
				return -1;
			}
			destroy_context();
			return -1;
		}

		case LWS_CALLBACK_CLIENT_ESTABLISHED:
			_established = true;
			if (peer_ptr->set_wsi(wsi, _in_buf_size, _in_pkt_size, _out_buf_size, _out_pkt_size) != OK) {
				peer_data->close_requested = false;
				peer_data->was_clean_close = false;
				return -1;
			}
			if (_relay && _relay->get_outside_fd() >= 0) {
				peer_ptr->set_address_fd(_relay->get_outside_fd());
			} else if (_relay) {
				peer_ptr->set_address(_relay_host, _relay_port);
			}
			peer_data->id = 0;
			peer_data->close_requested = false;
			peer_data->was_clean_close = false;
			_on_connect(_server_protocol.empty() ? String::utf8(lws_library().lws_get_protocol(wsi)->name) : _server_protocol);
			break;

		case LWS_CALLBACK_CLIENT_CLOSED: {
			bool clean = peer_data ? peer_data->was_clean_close : false;
			peer_ptr->close();
			destroy_context();
			_on_disconnect(clean);
			return 0;
		}

		case LWS_CALLBACK_WS_PEER_INITIATED_CLOSE: {
			int code;
			String reason_text = LWSPeer::get_close_reason(in, len, code);
			peer_data->was_clean_close = true;
			_on_close_request(code, reason_text);
			return 0;
		}

		case LWS_CALLBACK_CLIENT_RECEIVE:
			peer_ptr->read_wsi(in, len);
			if (peer_ptr->get_available_packet_count() > 0) {
				_on_peer_packet();
			}
			break;

		case LWS_CALLBACK_CLIENT_WRITEABLE:
			if (peer_data->close_requested) {
				peer_ptr->send_close_status(wsi);
				return -1;
			}
			peer_ptr->write_wsi();
			break;

		default:
			break;
	}

	return 0;
}

// The sub-protocol the server chose, from its answer: the library binds a
// client connection to its first table entry whichever it was.
String LWSClient::_chosen_protocol(struct lws *wsi) const {
	char chosen[256];
	int n = lws_library().lws_hdr_copy(wsi, chosen, sizeof(chosen), WSI_TOKEN_PROTOCOL);
	if (n > 0) {
		return String::utf8(chosen, n);
	}
	return String();
}

Ref<WebSocketPeer> LWSClient::get_peer(int p_peer_id) const {
	return _peer;
}

NetworkedMultiplayerPeer::ConnectionStatus LWSClient::get_connection_status() const {
	if (context == nullptr) {
		return CONNECTION_DISCONNECTED;
	}
	if (_peer->is_connected_to_host()) {
		return CONNECTION_CONNECTED;
	}
	return CONNECTION_CONNECTING;
}

void LWSClient::disconnect_from_host(int p_code, String p_reason) {
	if (context == nullptr) {
		return;
	}
	if (!_established) {
		// No connection to close yet: the attempt ends, as a failed one does,
		// when the library sees its connection gone (within the next polls).
		_close_relay();
		return;
	}
	_peer->close(p_code, p_reason);
}

IP_Address LWSClient::get_connected_host() const {
	return _peer->get_connected_host();
}

uint16_t LWSClient::get_connected_port() const {
	return _peer->get_connected_port();
}

LWSClient::LWSClient() {
	_in_buf_size = websocket_setting_shift("network/limits/websocket_client/max_in_buffer_kb", 64, true);
	_in_pkt_size = websocket_setting_shift("network/limits/websocket_client/max_in_packets", 1024, false);
	_out_buf_size = websocket_setting_shift("network/limits/websocket_client/max_out_buffer_kb", 64, true);
	_out_pkt_size = websocket_setting_shift("network/limits/websocket_client/max_out_packets", 1024, false);
	_max_incoming_packets = (1 << _in_pkt_size) - 1;

	context = nullptr;
	_lws_ref = nullptr;
	_peer = Ref<LWSPeer>(memnew(LWSPeer));
}

LWSClient::~LWSClient() {
	if (_lws_owner_alive) {
		*_lws_owner_alive = true;
	}
	invalidate_lws_ref();
	if (context != nullptr) {
		_peer->close();
	}
	destroy_context();
	_close_relay();
	// A context whose destruction waits for its service frees its
	// connections then: the peer no longer refers to them.
	static_cast<LWSPeer *>(_peer.ptr())->detach();
	_peer = Ref<WebSocketPeer>();
}
