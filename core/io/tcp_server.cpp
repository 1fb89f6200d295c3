/*
 * Runs one non-blocking listening socket: listen opens, binds and starts it,
 * is_connection_available polls it, and take_connection turns a waiting connection into a peer
 * object. The server keeps the object ids of the peers it hands out, not references, so it does
 * not keep them alive but can still count the open ones against its limit. A failed accept is
 * remembered for the next availability check.
 */
#include "core/io/tcp_server.h"

#include "core/class_db.h"
#include "core/object_db.h"

Error TCP_Server::listen(uint16_t p_port, const IP_Address &p_bind_address) {
	FAIL_IF_V(!_sock.is_valid(), ERR_UNAVAILABLE);
	FAIL_IF_V(_sock->is_open(), ERR_ALREADY_IN_USE);
	FAIL_IF_V(!p_bind_address.is_valid() && !p_bind_address.is_wildcard(), ERR_INVALID_PARAMETER);

	IP::Type ip_type = IP::TYPE_ANY;
	// A wildcard may pass the check above without being valid; it then keeps TYPE_ANY, while a
	// concrete address fixes the IP version.
	if (p_bind_address.is_valid()) {
		ip_type = p_bind_address.is_ipv4() ? IP::TYPE_IPV4 : IP::TYPE_IPV6;
	}
	Error err = _sock->open(NetSocket::SOCKET_TCP, ip_type);
	FAIL_IF_V(err != OK, ERR_CANT_CREATE);

	_sock->set_blocking_enabled(false);
	// Must come before bind, which is where address reuse is decided.
	_sock->set_reuse_address_enabled(true);

	err = _sock->bind(p_bind_address, p_port);
	if (err != OK) {
		// Left open, the socket would make the next listen stop at the is_open check.
		_sock->close();
		return ERR_ALREADY_IN_USE;
	}
	err = _sock->listen(MAX_PENDING_CONNECTIONS);
	if (err != OK) {
		_sock->close();
		return FAILED;
	}
	_port = p_port;
	_accept_failed = false;
	return OK;
}

bool TCP_Server::is_connection_available() const {
	FAIL_IF_V(!_sock.is_valid(), false);
	if (!_sock->is_open()) {
		return false;
	}
	if (_accept_failed) {
		_accept_failed = false;
		return false;
	}
	return _sock->poll(NetSocket::POLL_READABLE, 0) == OK;
}

int TCP_Server::_count_open_connections() {
	// Backwards, since removing an entry shifts only those after it, which have been visited
	// already.
	for (int i = _taken.size() - 1; i >= 0; i--) {
		StreamPeerTCP *peer = Object::cast_to<StreamPeerTCP>(ObjectDB::get_instance(_taken[i]));
		const StreamPeerTCP::Status status = peer ? peer->get_status() : StreamPeerTCP::STATUS_NONE;
		if (status == StreamPeerTCP::STATUS_NONE || status == StreamPeerTCP::STATUS_ERROR) {
			_taken.remove(i);
		}
	}
	return _taken.size();
}

Ref<StreamPeerTCP> TCP_Server::take_connection() {
	Ref<StreamPeerTCP> conn;
	if (!is_connection_available()) {
		return conn;
	}
	IP_Address ip;
	uint16_t port = 0;
	Ref<NetSocket> ns = _sock->accept(ip, port);
	if (!ns.is_valid()) {
		// The socket layer has told why.
		_accept_failed = true;
		return conn;
	}
	// Accepted first and counted after: left in the system's queue, the connection would keep the
	// socket readable. With 1,024 still open, the next one is closed here.
	if (_count_open_connections() >= MAX_CONNECTIONS) {
		if (!_limit_told) {
			_limit_told = true;
			REPORT_ERROR("TCP server on port " + itos(_port) + ": closing the connection from " + String(ip) + ", past the " + itos(MAX_CONNECTIONS) + " it keeps open (told once until one closes).");
		}
		ns->close();
		return conn;
	}
	_limit_told = false;
	conn.instance();
	conn->accept_socket(ns, ip, port);
	_taken.push_back(conn->get_instance_id());
	return conn;
}

// Closes only the listening socket. Peers handed out stay in _taken, so they still count after a
// new listen.
void TCP_Server::stop() {
	if (_sock.is_valid()) {
		_sock->close();
	}
}

Error TCP_Server::_listen(int p_port, const String &p_bind_address) {
	// Cut to 16 bits, a port out of range would name another port.
	FAIL_IF_V(p_port < 0 || p_port > 65535, ERR_INVALID_PARAMETER);
	return listen(p_port, IP_Address(p_bind_address));
}

void TCP_Server::_bind_methods() {
	ClassDB::bind_method("listen", &TCP_Server::_listen, String("*"));
	ClassDB::bind_method("is_connection_available", &TCP_Server::is_connection_available);
	ClassDB::bind_method("take_connection", &TCP_Server::take_connection);
	ClassDB::bind_method("stop", &TCP_Server::stop);
}

TCP_Server::TCP_Server() :
		_sock(Ref<NetSocket>(NetSocket::create())) {
}

TCP_Server::~TCP_Server() {
	stop();
}
