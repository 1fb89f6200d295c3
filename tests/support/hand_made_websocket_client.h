#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tandu_test {

// A WebSocket client made by hand over a non-blocking socket, so that it can
// misbehave the way a library never would: one connection after another
// from a source address of its own choosing. A player keeps its one; a
// stranger (made to reopen) opens a new one whenever one closes; a newcomer
// tries again until it is in. The admission, full-server and flood tests
// play their players, strangers and newcomers with it, pumping each from
// their own loop.
class HandMadeWebSocketClient {
public:
	// How it behaves once in (or on its way in).
	enum Kind {
		// Sends nothing but answers every ping at once (a spectator, a player
		// waiting its turn).
		LISTENING,
		// Sends a message every half second and answers pings at once.
		TALKING,
		// Pings the server every half second and answers its pings at once.
		PINGING,
		// Answers the server's pings ANSWER_LATE_MSEC after each.
		ANSWERING_LATE,
		// Sends nothing but an unasked pong every 10 s (RFC 6455 allows it),
		// and answers no ping.
		PONGING,
		// Done with its handshake, then silent: answers no ping.
		HELD,
		// Never sends its request's last byte.
		HANDSHAKING,
		// Sends its request a byte a second, never the last one.
		TRICKLING,
		// Connected, and never sends a byte at all.
		SILENT,
		// Out again as soon as it is in: with reopening, its next handshake
		// starts as soon as each ends, in or turned away.
		FLOODING,
	};
	static const int ANSWER_LATE_MSEC = 3000;
	// How often a trickling client sends its request's next byte.
	static const int TRICKLE_EVERY_MSEC = 1000;

	HandMadeWebSocketClient(const std::string &p_source, int p_port, Kind p_kind, bool p_reopens);
	~HandMadeWebSocketClient();
	HandMadeWebSocketClient(const HandMadeWebSocketClient &) = delete;
	HandMadeWebSocketClient &operator=(const HandMadeWebSocketClient &) = delete;

	Kind get_kind() const { return kind; }
	// Its connection is made (under way, or taken).
	bool is_open() const { return fd >= 0; }
	// Its connection's request went out.
	bool has_requested() const { return requested; }
	// The server answered its handshake, and the connection lasts.
	bool is_in() const { return fd >= 0 && upgraded; }
	// Bytes as they are, on the connection there is.
	void send_raw(const std::string &p_bytes) { _send_now(p_bytes); }
	// Closes its connection, counted neither refused nor lost, and opens no
	// other; with p_close_frame, once in, a close frame (normal closure)
	// goes first, with nothing waited for.
	void leave(bool p_close_frame = false);

	// Opens a connection where it reopens and has none, sends its request
	// when the connection is made, reads what came and answers it.
	void pump();

	// Connections opened, closed before their handshake's answer (turned
	// away), closed after it (lost); handshakes answered; pings answered;
	// pongs and messages the server sent.
	int opened = 0;
	int refused = 0;
	int lost = 0;
	int upgrades = 0;
	int pings_answered = 0;
	int pongs = 0;
	int messages = 0;
	// When it last sent a byte (milliseconds of the OS clock).
	uint64_t last_sent_msec = 0;

private:
	int fd = -1;
	std::string source;
	int port;
	Kind kind;
	bool reopens;
	bool requested = false;
	bool upgraded = false;
	std::string received;
	uint64_t next_send_msec = 0;
	// A trickling client's bytes of its request sent, and when the next is
	// due (real milliseconds, _real_now_msec).
	size_t trickled = 0;
	uint64_t next_trickle_msec = 0;
	// Pings waiting for a late answer: when, and their payloads.
	std::vector<std::pair<uint64_t, std::string>> late;

	static uint64_t _now_msec();
	// A trickle keeps the sender's own pace, which a test that holds the
	// engine's clock for the server's sake does not stop.
	static uint64_t _real_now_msec();
	// A masked frame (with a zero mask) of a payload under 126 bytes.
	static std::string _frame(uint8_t p_opcode, const std::string &p_payload);
	void _open();
	// Closes the connection, counted refused or lost.
	void _end();
	void _close();
	// True where the bytes went.
	bool _send_now(const std::string &p_bytes);
	// Sends the request's next byte where one is due, never its last.
	void _trickle();
	// Reads what came; false once the connection ended.
	bool _receive();
	// Answers each whole frame received, and the late pings due.
	void _answer(uint64_t p_now_msec);
};

} // namespace tandu_test
