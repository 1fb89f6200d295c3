#include "modules/websocket/lws_relay.h"

#include "core/math/math_funcs.h"
#include "core/os/os.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

LWSRelay::LWSRelay(int p_outside_fd, int p_inside_fd, WebSocketFrameCheck::Sender p_remote) :
		outside_fd(p_outside_fd),
		inside_fd(p_inside_fd),
		remote(p_remote),
		incoming(p_remote),
		outgoing(p_remote == WebSocketFrameCheck::SENDER_CLIENT ? WebSocketFrameCheck::SENDER_SERVER : WebSocketFrameCheck::SENDER_CLIENT) {
	taken_usec = OS::get_singleton()->get_ticks_usec();
	heard_usec = taken_usec;
}

LWSRelay::LWSRelay(const Ref<StreamPeerSSL> &p_tls, const Ref<StreamPeerTCP> &p_tcp, int p_inside_fd, WebSocketFrameCheck::Sender p_remote) :
		LWSRelay(-1, p_inside_fd, p_remote) {
	tls = p_tls;
	tcp = p_tcp;
}

LWSRelay::~LWSRelay() {
	if (outside_fd >= 0) {
		::close(outside_fd);
	}
	if (inside_fd >= 0) {
		::close(inside_fd);
	}
}

bool LWSRelay::_read(int p_fd, Pending &p_into, WebSocketFrameCheck &p_check, bool p_sound_only, bool &r_moved, bool *r_heard) {
	if (p_into.empty()) {
		p_into.start = p_into.end = 0;
	}
	const int room = BUFFER_SIZE - p_into.end;
	if (room == 0) {
		return true;
	}
	const ssize_t n = recv(p_fd, p_into.bytes + p_into.end, size_t(room), MSG_DONTWAIT);
	if (n == 0) {
		return false;
	}
	if (n < 0) {
		return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
	}
	const size_t sound = p_check.check(p_into.bytes + p_into.end, size_t(n));
	p_into.end += int(p_sound_only ? sound : size_t(n));
	r_moved = true;
	if (r_heard) {
		*r_heard = true;
	}
	return true;
}

bool LWSRelay::_write(int p_fd, Pending &p_from, bool &r_moved) {
	while (!p_from.empty()) {
		const ssize_t n = send(p_fd, p_from.bytes + p_from.start, size_t(p_from.end - p_from.start), MSG_DONTWAIT | MSG_NOSIGNAL);
		if (n < 0) {
			return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
		}
		p_from.start += int(n);
		r_moved = true;
	}
	return true;
}

bool LWSRelay::_read_outside(bool &r_moved) {
	bool heard = false;
	const bool open = tls.is_valid() ? _read_tls(r_moved) : _read(outside_fd, to_inside, incoming, true, r_moved, &heard);
	if (heard) {
		heard_usec = OS::get_singleton()->get_ticks_usec();
		ping_sent = false;
	}
	return open;
}

bool LWSRelay::_write_outside(bool &r_moved) {
	return tls.is_valid() ? _write_tls(r_moved) : _write(outside_fd, to_outside, r_moved);
}

bool LWSRelay::_read_tls(bool &r_moved) {
	if (to_inside.empty()) {
		to_inside.start = to_inside.end = 0;
	}
	const int room = BUFFER_SIZE - to_inside.end;
	if (room == 0) {
		return true;
	}
	if (tls->get_status() != StreamPeerSSL::STATUS_CONNECTED) {
		return false;
	}
	// A connection dropped without a close notification ends here, as it
	// does over a socket, rather than as a failed read of the TLS stream:
	// the library sees an unclean end and says so. Nothing is read while
	// the socket holds no bytes: the TLS stream would meet an end that
	// came after the check as a failure of its own.
	if (tls->get_available_bytes() == 0) {
		if (tcp->get_status() != StreamPeerTCP::STATUS_CONNECTED) {
			return false;
		}
		if (tcp->get_available_bytes() <= 0) {
			return true;
		}
	}
	int got = 0;
	if (tls->get_partial_data(to_inside.bytes + to_inside.end, room, got) != OK) {
		return false;
	}
	if (got > 0) {
		const size_t sound = incoming.check(to_inside.bytes + to_inside.end, size_t(got));
		to_inside.end += int(sound);
		r_moved = true;
	}
	return true;
}

bool LWSRelay::_write_tls(bool &r_moved) {
	while (!to_outside.empty()) {
		if (tls->get_status() != StreamPeerSSL::STATUS_CONNECTED) {
			return false;
		}
		const int size = tls_retry_size > 0 ? tls_retry_size : to_outside.end - to_outside.start;
		int sent = 0;
		if (tls->put_partial_data(to_outside.bytes + to_outside.start, size, sent) != OK) {
			return false;
		}
		if (sent == 0) {
			tls_retry_size = size;
			return true;
		}
		tls_retry_size = 0;
		to_outside.start += sent;
		r_moved = true;
	}
	return true;
}

void LWSRelay::_end_outside() {
	if (tls.is_valid()) {
		tls->disconnect_from_stream();
		tcp->disconnect_from_host();
		return;
	}
	shutdown(outside_fd, SHUT_RDWR);
}

void LWSRelay::_queue_close() {
	close_sent = true;
	// A close frame with code 1002 and no reason, masked when it goes to a
	// server.
	uint8_t frame[8] = { 0x88, 0x02 };
	uint8_t payload[2] = { uint8_t(WebSocketFrameCheck::CLOSE_PROTOCOL_ERROR >> 8), uint8_t(WebSocketFrameCheck::CLOSE_PROTOCOL_ERROR & 0xff) };
	int size = 2;
	if (remote == WebSocketFrameCheck::SENDER_SERVER) {
		const uint32_t key = Math::rand();
		frame[1] |= 0x80;
		for (int i = 0; i < 4; i++) {
			frame[size++] = uint8_t(key >> (8 * i));
		}
		for (int i = 0; i < 2; i++) {
			payload[i] ^= frame[2 + i];
		}
	}
	frame[size++] = payload[0];
	frame[size++] = payload[1];
	if (BUFFER_SIZE - to_outside.end >= size) {
		memcpy(to_outside.bytes + to_outside.end, frame, size_t(size));
		to_outside.end += size;
	}
}

bool LWSRelay::_is_quiet_due(uint64_t p_now_usec) const {
	if (remote != WebSocketFrameCheck::SENDER_CLIENT || outside_ended) {
		return false;
	}
	if (!outgoing.has_head_ended()) {
		return p_now_usec - taken_usec >= uint64_t(HANDSHAKE_MSEC) * 1000;
	}
	const uint64_t quiet_usec = p_now_usec - heard_usec;
	return quiet_usec >= uint64_t(PING_AFTER_MSEC + PONG_WAIT_MSEC) * 1000 || (!ping_sent && quiet_usec >= uint64_t(PING_AFTER_MSEC) * 1000);
}

bool LWSRelay::is_waiting_on_sockets(uint64_t p_now_usec) const {
	if (tls.is_valid() || outside_fd < 0 || inside_fd < 0) {
		return false;
	}
	if (!to_inside.empty() || !to_outside.empty()) {
		return false;
	}
	if (outside_ended || outside_gone || inside_shut || inside_ended || linger_end_usec != 0 || is_failed()) {
		return false;
	}
	return !_is_quiet_due(p_now_usec);
}

void LWSRelay::_check_quiet(uint64_t p_now_usec) {
	if (!_is_quiet_due(p_now_usec)) {
		return;
	}
	// Until the library answered the handshake, the handshake's time runs.
	if (!outgoing.has_head_ended()) {
		if (p_now_usec - taken_usec >= uint64_t(HANDSHAKE_MSEC) * 1000) {
			outside_ended = true;
		}
		return;
	}
	const uint64_t quiet_usec = p_now_usec - heard_usec;
	if (quiet_usec >= uint64_t(PING_AFTER_MSEC + PONG_WAIT_MSEC) * 1000) {
		outside_ended = true;
		return;
	}
	// A ping of no payload, as a server sends it (unmasked), between two
	// of the library's frames. The client's pong goes to the library,
	// which takes an unasked one as the protocol allows.
	const uint8_t ping[2] = { 0x89, 0x00 };
	if (quiet_usec >= uint64_t(PING_AFTER_MSEC) * 1000 && !ping_sent && outgoing.is_between_frames() && BUFFER_SIZE - to_outside.end >= int(sizeof(ping))) {
		memcpy(to_outside.bytes + to_outside.end, ping, sizeof(ping));
		to_outside.end += int(sizeof(ping));
		ping_sent = true;
	}
}

bool LWSRelay::_inside_closed() const {
	if (inside_ended) {
		return true;
	}
	// Bytes the library wrote may still wait unread behind a full buffer.
	pollfd pfd = { inside_fd, POLLRDHUP, 0 };
	return ::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLRDHUP | POLLHUP)) != 0;
}

bool LWSRelay::pump() {
	_check_quiet(OS::get_singleton()->get_ticks_usec());
	bool moved = true;
	while (moved) {
		moved = false;
		// The peer's bytes, as far as they are sound.
		if (!outside_ended && !is_failed() && !_read_outside(moved)) {
			outside_ended = true;
		}
		if (!inside_shut && !_write(inside_fd, to_inside, moved)) {
			// The library closed its end.
			to_inside.start = to_inside.end = 0;
			outside_ended = true;
		}
		// At the peer's end or fault the library hears no more, and ends
		// the connection once it has read what came before.
		if (!inside_shut && (outside_ended || is_failed()) && to_inside.empty()) {
			shutdown(inside_fd, SHUT_WR);
			inside_shut = true;
		}
		// The library's bytes; the check only follows its frames.
		if (!inside_ended && !_read(inside_fd, to_outside, outgoing, false, moved)) {
			inside_ended = true;
		}
		if (outside_gone) {
			to_outside.start = to_outside.end = 0;
		} else if (!_write_outside(moved)) {
			// What was for the peer is dropped; the library still hears the end.
			outside_gone = true;
			outside_ended = true;
			moved = true;
		}
	}
	if (!_inside_closed()) {
		return true;
	}
	const uint64_t now = OS::get_singleton()->get_ticks_usec();
	if (linger_end_usec == 0) {
		linger_end_usec = now + uint64_t(LINGER_MSEC) * 1000;
	}
	// The library is done with the connection. A peer that broke the
	// protocol hears why, between two of the library's frames.
	if (inside_ended && !outside_gone && is_failed() && !close_sent && outgoing.is_between_frames()) {
		_queue_close();
		bool ignored = false;
		outside_gone = !_write_outside(ignored);
	}
	if (!outside_gone && (!to_outside.empty() || !inside_ended) && now < linger_end_usec) {
		return true;
	}
	_end_outside();
	return false;
}
