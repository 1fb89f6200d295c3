#include "support/hand_made_websocket_client.h"

#include "core/os/os.h"
#include "support/source_bound_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace tandu_test {

namespace {

const char *const REQUEST = "GET / HTTP/1.1\r\nHost: localhost\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
							"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";

const uint8_t OPCODE_TEXT = 0x1;
const uint8_t OPCODE_BINARY = 0x2;
const uint8_t OPCODE_CLOSE = 0x8;
const uint8_t OPCODE_PING = 0x9;
const uint8_t OPCODE_PONG = 0xA;

// How often a talking client talks and a pinging one pings, and how often an
// unasked pong goes.
const uint64_t TALK_EVERY_MSEC = 500;
const uint64_t PONG_EVERY_MSEC = 10000;

// The status of a close frame that leaves as a player does (RFC 6455 7.4.1).
const char *const NORMAL_CLOSURE = "\x03\xe8";

} // namespace

HandMadeWebSocketClient::HandMadeWebSocketClient(const std::string &p_source, int p_port, Kind p_kind, bool p_reopens) :
		source(p_source), port(p_port), kind(p_kind), reopens(p_reopens) {
	_open();
}

HandMadeWebSocketClient::~HandMadeWebSocketClient() {
	if (fd >= 0) {
		close(fd);
	}
}

uint64_t HandMadeWebSocketClient::_now_msec() {
	// From the microseconds: a test's clock may put those forward.
	return OS::get_singleton()->get_ticks_usec() / 1000;
}

uint64_t HandMadeWebSocketClient::_real_now_msec() {
	return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

std::string HandMadeWebSocketClient::_frame(uint8_t p_opcode, const std::string &p_payload) {
	return std::string(1, char(0x80 | p_opcode)) + char(0x80 | p_payload.size()) + std::string(4, '\0') + p_payload;
}

void HandMadeWebSocketClient::_open() {
	fd = connect_from(source.c_str(), port);
	if (fd >= 0) {
		opened++;
	}
}

void HandMadeWebSocketClient::_end() {
	if (fd < 0) {
		return;
	}
	if (upgraded) {
		lost++;
	} else {
		refused++;
	}
	_close();
}

void HandMadeWebSocketClient::leave(bool p_close_frame) {
	if (p_close_frame && is_in()) {
		_send_now(_frame(OPCODE_CLOSE, std::string(NORMAL_CLOSURE, 2)));
	}
	_close();
	reopens = false;
}

void HandMadeWebSocketClient::_close() {
	if (fd >= 0) {
		close(fd);
		fd = -1;
	}
	upgraded = false;
	requested = false;
	trickled = 0;
	next_trickle_msec = 0;
	received.clear();
	late.clear();
}

bool HandMadeWebSocketClient::_send_now(const std::string &p_bytes) {
	if (fd < 0) {
		return false;
	}
	if (send(fd, p_bytes.data(), p_bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0) {
		last_sent_msec = _now_msec();
		return true;
	}
	if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOTCONN) {
		_end();
	}
	return false;
}

void HandMadeWebSocketClient::_trickle() {
	const uint64_t now = _real_now_msec();
	const size_t length = strlen(REQUEST);
	if (kind != TRICKLING || !requested || trickled + 1 >= length || now < next_trickle_msec) {
		return;
	}
	if (_send_now(std::string(1, REQUEST[trickled]))) {
		trickled++;
	}
	next_trickle_msec = now + TRICKLE_EVERY_MSEC;
}

bool HandMadeWebSocketClient::_receive() {
	char buf[2048];
	while (fd >= 0) {
		const ssize_t n = recv(fd, buf, sizeof(buf), MSG_DONTWAIT);
		if (n > 0) {
			received.append(buf, size_t(n));
			continue;
		}
		if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOTCONN)) {
			_end();
			return false;
		}
		break;
	}
	return fd >= 0;
}

void HandMadeWebSocketClient::_answer(uint64_t p_now_msec) {
	const bool answers_pings = kind != PONGING && kind != HELD && kind != ANSWERING_LATE;
	// Whole frames of a payload under 126 bytes: all the server sends here.
	while (fd >= 0 && received.size() >= 2 && (uint8_t(received[1]) & 0x7F) < 126 && received.size() >= 2 + size_t(uint8_t(received[1]) & 0x7F)) {
		const size_t length = uint8_t(received[1]) & 0x7F;
		const uint8_t opcode = uint8_t(received[0]) & 0x0F;
		const std::string payload = received.substr(2, length);
		received.erase(0, 2 + length);
		if (opcode == OPCODE_PING && kind == ANSWERING_LATE) {
			late.push_back({ p_now_msec + ANSWER_LATE_MSEC, payload });
		} else if (opcode == OPCODE_PING && answers_pings) {
			pings_answered++;
			_send_now(_frame(OPCODE_PONG, payload));
		} else if (opcode == OPCODE_PONG) {
			pongs++;
		} else if (opcode == OPCODE_BINARY || opcode == OPCODE_TEXT) {
			messages++;
		}
	}
	while (fd >= 0 && !late.empty() && late.front().first <= p_now_msec) {
		pings_answered++;
		const std::string payload = late.front().second;
		late.erase(late.begin());
		_send_now(_frame(OPCODE_PONG, payload));
	}
}

void HandMadeWebSocketClient::pump() {
	if (fd < 0) {
		if (!reopens) {
			return;
		}
		_open();
		if (fd < 0) {
			return;
		}
	}
	if (!requested && kind != SILENT) {
		pollfd ready = { fd, POLLOUT, 0 };
		if (poll(&ready, 1, 0) == 1) {
			if (ready.revents & (POLLERR | POLLHUP)) {
				_end();
				return;
			}
			if (ready.revents & POLLOUT) {
				requested = true;
				const std::string request = REQUEST;
				if (kind != TRICKLING) {
					_send_now(kind == HANDSHAKING ? request.substr(0, request.size() - 1) : request);
				}
			}
		}
	}
	_trickle();
	if (!_receive()) {
		return;
	}
	const size_t head_end = received.find("\r\n\r\n");
	if (!upgraded && head_end != std::string::npos) {
		if (received.rfind("HTTP/1.1 101", 0) != 0) {
			_end();
			return;
		}
		upgraded = true;
		upgrades++;
		received.erase(0, head_end + 4);
		next_send_msec = _now_msec();
		if (kind == FLOODING) {
			_end();
			return;
		}
	}
	if (!upgraded) {
		return;
	}
	const uint64_t now = _now_msec();
	_answer(now);
	if (fd < 0 || now < next_send_msec) {
		return;
	}
	if (kind == TALKING) {
		next_send_msec = now + TALK_EVERY_MSEC;
		_send_now(_frame(OPCODE_BINARY, "move"));
	} else if (kind == PINGING) {
		next_send_msec = now + TALK_EVERY_MSEC;
		_send_now(_frame(OPCODE_PING, "hi"));
	} else if (kind == PONGING) {
		next_send_msec = now + PONG_EVERY_MSEC;
		_send_now(_frame(OPCODE_PONG, ""));
	} else {
		next_send_msec = UINT64_MAX;
	}
}

} // namespace tandu_test
