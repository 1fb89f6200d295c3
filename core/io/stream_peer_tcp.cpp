/*
 * Moves bytes over a non-blocking socket and tracks the connection in status. connect_to_host and
 * accept_socket start it; a pending connection advances only when get_status, read or write calls
 * _poll_connection, so a caller has to keep calling one of them. The four data methods are thin
 * fronts for write and read, which loop over the socket until done or, when not blocking, stop at
 * ERR_BUSY. A failed transfer or a close by the peer ends in disconnect_from_host, which resets
 * the status and peer address but keeps the socket object for another connection.
 */
#include "core/io/stream_peer_tcp.h"

#include "core/class_db.h"
#include "core/io/ip.h"

// Repeats the connect call with the stored address, and the socket's answer tells how the pending
// attempt stands. OK also covers an attempt still under way, so callers must look at status
// afterwards.
Error StreamPeerTCP::_poll_connection() {
	FAIL_IF_V(status != STATUS_CONNECTING || !_sock.is_valid() || !_sock->is_open(), FAILED);

	Error err = _sock->connect_to_host(peer_host, peer_port);
	if (err == OK) {
		status = STATUS_CONNECTED;
		return OK;
	} else if (err == ERR_BUSY) {
		return OK;
	}
	disconnect_from_host();
	// Has to follow disconnect_from_host, which sets STATUS_NONE.
	status = STATUS_ERROR;
	return ERR_CONNECTION_ERROR;
}

void StreamPeerTCP::accept_socket(Ref<NetSocket> p_sock, IP_Address p_host, uint16_t p_port) {
	_sock = p_sock;
	// write and read count on ERR_BUSY to return early or to wait in poll; a blocking socket would
	// stall the partial calls.
	_sock->set_blocking_enabled(false);
	// Connected already; the first poll learns it from the socket.
	status = STATUS_CONNECTING;
	peer_host = p_host;
	peer_port = p_port;
}

Error StreamPeerTCP::connect_to_host(const IP_Address &p_host, uint16_t p_port) {
	FAIL_IF_V(!_sock.is_valid(), ERR_UNAVAILABLE);
	FAIL_IF_V(_sock->is_open(), ERR_ALREADY_IN_USE);
	FAIL_IF_V(!p_host.is_valid(), ERR_INVALID_PARAMETER);
	// Nothing listens on port 0; the system would pick its own answer.
	FAIL_IF_V(p_port == 0, ERR_INVALID_PARAMETER);

	IP::Type ip_type = p_host.is_ipv4() ? IP::TYPE_IPV4 : IP::TYPE_IPV6;
	Error err = _sock->open(NetSocket::SOCKET_TCP, ip_type);
	FAIL_IF_V(err != OK, FAILED);
	_sock->set_blocking_enabled(false);

	err = _sock->connect_to_host(p_host, p_port);
	if (err == OK) {
		status = STATUS_CONNECTED;
	} else if (err == ERR_BUSY) {
		status = STATUS_CONNECTING;
	} else {
		REPORT_ERROR("Connection to remote host failed!");
		disconnect_from_host();
		return FAILED;
	}
	// Stored only past the failure branch, where disconnect_from_host clears them.
	// _poll_connection needs both to carry on a pending attempt.
	peer_host = p_host;
	peer_port = p_port;
	return OK;
}

Error StreamPeerTCP::write(const uint8_t *p_data, int p_bytes, int &r_sent, bool p_block) {
	FAIL_IF_V(!_sock.is_valid(), ERR_UNAVAILABLE);

	if (status == STATUS_NONE || status == STATUS_ERROR) {
		return FAILED;
	}
	if (status != STATUS_CONNECTED) {
		if (_poll_connection() != OK) {
			return FAILED;
		}
		if (status != STATUS_CONNECTED) {
			r_sent = 0;
			return OK;
		}
	}
	if (!_sock->is_open()) {
		return FAILED;
	}

	int total_sent = 0;
	r_sent = 0;
	if (p_bytes == 0) {
		return OK;
	}
	int data_to_send = p_bytes;
	const uint8_t *offset = p_data;
	// Each send may take only part of the data. With 10 bytes, a first send of 6 and then
	// ERR_BUSY, a partial write returns OK with r_sent 6, while a blocking one waits for room and
	// sends the remaining 4 from the advanced offset.
	while (data_to_send) {
		int sent_amount = 0;
		Error err = _sock->send(offset, data_to_send, sent_amount);
		if (err == OK) {
			data_to_send -= sent_amount;
			offset += sent_amount;
			total_sent += sent_amount;
			continue;
		}
		if (err != ERR_BUSY) {
			disconnect_from_host();
			return FAILED;
		}
		if (!p_block) {
			r_sent = total_sent;
			return OK;
		}
		// Full writes wait for room without a time limit.
		if (_sock->poll(NetSocket::POLL_WRITABLE, -1) != OK) {
			disconnect_from_host();
			return FAILED;
		}
	}
	r_sent = total_sent;
	return OK;
}

Error StreamPeerTCP::read(uint8_t *p_buffer, int p_bytes, int &r_received, bool p_block) {
	if (!is_connected_to_host()) {
		return FAILED;
	}
	if (status == STATUS_CONNECTING) {
		if (_poll_connection() != OK) {
			return FAILED;
		}
		if (status != STATUS_CONNECTED) {
			r_received = 0;
			return OK;
		}
	}

	int to_read = p_bytes;
	int total_read = 0;
	r_received = 0;
	while (to_read) {
		int read = 0;
		Error err = _sock->recv(p_buffer + total_read, to_read, read);
		if (err == OK) {
			// to_read is above zero inside the loop, so an empty read cannot come from an empty
			// request. Bytes received before the close still count: if 10 are asked for and 4
			// arrive first, the caller gets ERR_FILE_EOF with r_received 4.
			if (read == 0) {
				// The peer closed the connection.
				disconnect_from_host();
				r_received = total_read;
				return ERR_FILE_EOF;
			}
			to_read -= read;
			total_read += read;
			continue;
		}
		if (err != ERR_BUSY) {
			disconnect_from_host();
			return FAILED;
		}
		if (!p_block) {
			r_received = total_read;
			return OK;
		}
		if (_sock->poll(NetSocket::POLL_READABLE, -1) != OK) {
			disconnect_from_host();
			return FAILED;
		}
	}
	r_received = total_read;
	return OK;
}

void StreamPeerTCP::set_no_delay(bool p_enabled) {
	FAIL_IF(!is_connected_to_host());
	_sock->set_tcp_no_delay_enabled(p_enabled);
}

// Also true while the connection is still being made, so it does not mean that data can flow yet;
// get_status tells the two apart.
bool StreamPeerTCP::is_connected_to_host() const {
	if (status == STATUS_NONE || status == STATUS_ERROR) {
		return false;
	}
	if (status != STATUS_CONNECTED) {
		return true;
	}
	return _sock.is_valid() && _sock->is_open();
}

// Both polls use a timeout of 0 and so do not wait. A close by the peer gives STATUS_NONE and a
// socket error STATUS_ERROR; either way the socket has been closed and the peer address cleared.
StreamPeerTCP::Status StreamPeerTCP::get_status() {
	if (status == STATUS_CONNECTING) {
		_poll_connection();
	} else if (status == STATUS_CONNECTED) {
		Error err = _sock->poll(NetSocket::POLL_READABLE, 0);
		if (err == OK) {
			// Readable with nothing to read: the peer closed.
			if (_sock->get_available_bytes() == 0) {
				disconnect_from_host();
				return status;
			}
		}
		err = _sock->poll(NetSocket::POLL_READ_WRITE, 0);
		if (err != OK && err != ERR_BUSY) {
			disconnect_from_host();
			status = STATUS_ERROR;
		}
	}
	return status;
}

// Leaves status alone, so a pending connection does not advance here. A missing or closed socket
// answers false at once, without using up the timeout.
bool StreamPeerTCP::wait_readable(int p_timeout_msec) const {
	if (!_sock.is_valid() || !_sock->is_open()) {
		return false;
	}
	return _sock->poll(NetSocket::POLL_READABLE, p_timeout_msec) == OK;
}

bool StreamPeerTCP::wait_writable(int p_timeout_msec) const {
	if (!_sock.is_valid() || !_sock->is_open()) {
		return false;
	}
	return _sock->poll(NetSocket::POLL_WRITABLE, p_timeout_msec) == OK;
}

// Can be called in any state, even twice. Closing the socket is what lets connect_to_host open it
// again, as that refuses an open one.
void StreamPeerTCP::disconnect_from_host() {
	if (_sock.is_valid() && _sock->is_open()) {
		_sock->close();
	}
	status = STATUS_NONE;
	peer_host = IP_Address();
	peer_port = 0;
}

Error StreamPeerTCP::put_data(const uint8_t *p_data, int p_bytes) {
	int total;
	return write(p_data, p_bytes, total, true);
}

// OK does not mean that everything went out: the caller must send the rest again, starting r_sent
// bytes further on.
Error StreamPeerTCP::put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) {
	return write(p_data, p_bytes, r_sent, false);
}

Error StreamPeerTCP::get_data(uint8_t *p_buffer, int p_bytes) {
	int total;
	return read(p_buffer, p_bytes, total, true);
}

Error StreamPeerTCP::get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) {
	return read(p_buffer, p_bytes, r_received, false);
}

int StreamPeerTCP::get_available_bytes() const {
	FAIL_IF_V(!_sock.is_valid(), -1);
	return _sock->get_available_bytes();
}

// A port of 65616, for example, would become 80 in the cast below. An address in numeric form
// skips the name lookup; without an IP singleton only that form works, and a host name ends in
// ERR_CANT_RESOLVE.
Error StreamPeerTCP::_connect(const String &p_address, int p_port) {
	// Cut to 16 bits, a port out of range would reach another port.
	FAIL_IF_V(p_port < 1 || p_port > 65535, ERR_INVALID_PARAMETER);
	IP_Address ip;
	if (p_address.is_valid_ip_address()) {
		ip = p_address;
	} else if (IP::get_singleton()) {
		ip = IP::get_singleton()->resolve_hostname(p_address);
	}
	if (!ip.is_valid()) {
		return ERR_CANT_RESOLVE;
	}
	return connect_to_host(ip, (uint16_t)p_port);
}

String StreamPeerTCP::_get_connected_host_text() const {
	return peer_host;
}

void StreamPeerTCP::_bind_methods() {
	// Scripts reach _connect under this name, so they pass the host as text and get the port range
	// check.
	ClassDB::bind_method("connect_to_host", &StreamPeerTCP::_connect);
	ClassDB::bind_method("is_connected_to_host", &StreamPeerTCP::is_connected_to_host);
	ClassDB::bind_method("get_status", &StreamPeerTCP::get_status);
	ClassDB::bind_method("get_connected_host", &StreamPeerTCP::_get_connected_host_text);
	ClassDB::bind_method("get_connected_port", &StreamPeerTCP::get_connected_port);
	ClassDB::bind_method("disconnect_from_host", &StreamPeerTCP::disconnect_from_host);
	ClassDB::bind_method("set_no_delay", &StreamPeerTCP::set_no_delay);

	BIND_ENUM_CONSTANT(STATUS_NONE);
	BIND_ENUM_CONSTANT(STATUS_CONNECTING);
	BIND_ENUM_CONSTANT(STATUS_CONNECTED);
	BIND_ENUM_CONSTANT(STATUS_ERROR);
}

// The socket is created here but opened only in connect_to_host; accept_socket replaces it with
// one already in use.
StreamPeerTCP::StreamPeerTCP() :
		_sock(Ref<NetSocket>(NetSocket::create())) {
}

// Closes the connection even if another reference to the socket is still held elsewhere.
StreamPeerTCP::~StreamPeerTCP() {
	disconnect_from_host();
}
