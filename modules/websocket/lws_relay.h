#pragma once

#include "core/io/stream_peer_ssl.h"
#include "core/io/stream_peer_tcp.h"
#include "modules/websocket/websocket_frame_check.h"

// Carries one WebSocket connection between the peer's socket and
// libwebsockets, which holds the other end of a local socket pair instead
// of the peer's socket: the library lets some faults of frame headers
// through (an unmasked client frame, a masked server frame, a control frame
// over 125 bytes) and gives no hook that sees the headers, so they are
// checked here on the bytes before it reads them. At a fault nothing more
// of the peer's reaches the library, which sees its connection end; the
// peer then gets a close frame with code 1002 and the connection ends.
//
// Over TLS the relay holds the peer's side as an engine TLS stream instead
// of a socket: the library speaks plain WebSocket to the relay, so the
// frames are checked the same way whatever carries them.
//
// Both sockets (or the socket and the streams) are non-blocking and owned
// by the relay. The owner pumps it from its poll, on the thread that
// services the library.
class LWSRelay {
public:
	// Bytes held in each direction between a read and a write.
	static const int BUFFER_SIZE = 64 * 1024;
	// How long the relay keeps handing the peer what the library wrote once
	// the library has closed its end: a peer that stopped reading cannot
	// hold its connection open after the library let go of it.
	static const int LINGER_MSEC = 2000;
	// A server's relay (one facing a client) ends connections that hold a
	// slot and do nothing, so that quiet ones cannot keep others out: a
	// client that has not had the library's handshake answer this long
	// after it connected (one that sends its request slowly, or never)...
	static const int HANDSHAKE_MSEC = 10000;
	// ... and one that has sent nothing for this long is sent a ping...
	static const int PING_AFTER_MSEC = 20000;
	// ... and ended when this much longer goes by without a byte from it
	// (an honest client answers the ping at once).
	static const int PONG_WAIT_MSEC = 10000;

	// p_remote: who is at the far end (a client when the server relays).
	LWSRelay(int p_outside_fd, int p_inside_fd, WebSocketFrameCheck::Sender p_remote);
	// The peer over a connected TLS stream on p_tcp; the relay ends the TLS
	// stream (with a close notification) and the connection when done.
	LWSRelay(const Ref<StreamPeerSSL> &p_tls, const Ref<StreamPeerTCP> &p_tcp, int p_inside_fd, WebSocketFrameCheck::Sender p_remote);
	~LWSRelay();
	LWSRelay(const LWSRelay &) = delete;
	LWSRelay &operator=(const LWSRelay &) = delete;

	// Moves what each side has for the other, as much as the sockets take
	// now. False once the relay is done: the library closed its end and
	// what it wrote went out (or the peer is gone).
	bool pump();

	// True when pump() has nothing to do until one of the two sockets has
	// bytes or an end to read: nothing waits in either direction, the
	// connection is not ending and no quiet timer is due. An owner with many
	// relays asks the system which sockets are ready (POLLIN and POLLRDHUP
	// on both) and pumps only those and the relays that are not waiting,
	// rather than trying every socket of every relay each poll. Never over
	// TLS: the stream may hold bytes its socket does not show.
	bool is_waiting_on_sockets(uint64_t p_now_usec) const;

	// The socket to the peer; -1 over TLS.
	int get_outside_fd() const { return outside_fd; }
	// The relay's end of the pair the library holds the other end of.
	int get_inside_fd() const { return inside_fd; }
	// True once the peer broke the protocol.
	bool is_failed() const { return incoming.get_fault() != 0; }
	// True once the connection is ending: the peer ended its side, or the
	// relay or the library ended it, and only what is left is handed on.
	bool is_closing() const { return outside_ended || linger_end_usec != 0; }

private:
	struct Pending {
		uint8_t bytes[BUFFER_SIZE];
		int start = 0;
		int end = 0;
		bool empty() const { return start == end; }
	};

	int outside_fd;
	int inside_fd;
	// Over TLS, in place of outside_fd.
	Ref<StreamPeerSSL> tls;
	Ref<StreamPeerTCP> tcp;
	// A TLS write that had to wait must be repeated with the same length:
	// the library took its bytes already and answers for that many.
	int tls_retry_size = 0;
	WebSocketFrameCheck::Sender remote;
	// What the peer sends, and what the library sends it.
	WebSocketFrameCheck incoming;
	WebSocketFrameCheck outgoing;
	Pending to_inside;
	Pending to_outside;
	bool outside_ended = false;
	bool inside_shut = false;
	bool inside_ended = false;
	bool outside_gone = false;
	bool close_sent = false;
	// When the lingering ends, in OS ticks; 0 until the library closed.
	uint64_t linger_end_usec = 0;
	// A server's relay: when the connection was taken and when the client
	// last sent a byte, in OS ticks; whether the ping for its quiet went.
	uint64_t taken_usec = 0;
	uint64_t heard_usec = 0;
	bool ping_sent = false;

	// One read from p_fd into p_into, through the check (keeping only the
	// sound bytes when asked); false when nothing more will come.
	static bool _read(int p_fd, Pending &p_into, WebSocketFrameCheck &p_check, bool p_sound_only, bool &r_moved, bool *r_heard = nullptr);
	// Writes what is pending; false when the socket is gone.
	static bool _write(int p_fd, Pending &p_from, bool &r_moved);
	// The peer's side, over the socket or the TLS stream.
	bool _read_outside(bool &r_moved);
	bool _write_outside(bool &r_moved);
	bool _read_tls(bool &r_moved);
	bool _write_tls(bool &r_moved);
	void _end_outside();
	void _queue_close();
	// A server's relay: ends a connection quiet past its time, and pings
	// one quiet for PING_AFTER_MSEC.
	void _check_quiet(uint64_t p_now_usec);
	// Whether _check_quiet has something to do now.
	bool _is_quiet_due(uint64_t p_now_usec) const;
	// True once the library closed its end, read to the end or not.
	bool _inside_closed() const;
};
