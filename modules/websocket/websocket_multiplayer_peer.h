#pragma once

#include "core/error_list.h"
#include "core/io/networked_multiplayer_peer.h"
#include "core/list.h"
#include "core/map.h"
#include "core/vector.h"
#include "modules/websocket/websocket_peer.h"

// WebSocket connections as the multiplayer layer's network peer: a star
// whose server (id 1) gives each client a random id, relays the clients'
// packets and announces who is there. Every message carries a 9-byte header
// (type, source, destination, little-endian); system messages are 13 bytes.
// The common base of WebSocketClient and WebSocketServer.
class WebSocketMultiplayerPeer : public NetworkedMultiplayerPeer {
	TDCLASS(WebSocketMultiplayerPeer, NetworkedMultiplayerPeer);

public:
	enum {
		SYS_NONE = 0,
		SYS_ADD = 1,
		SYS_DEL = 2,
		SYS_ID = 3,

		PROTO_SIZE = 9,
		SYS_PACKET_SIZE = 13,
		MAX_PAYLOAD_SIZE = 1 << 30,
		// The most peers a client keeps as announced by its server: far more
		// than a star of WebSocket connections relays to, and a bound on what
		// a hostile server can make it hold.
		MAX_KNOWN_PEERS = 1 << 16,
		// Hashed draws of a new id before it is looked for by counting up.
		ID_DRAWS = 8,
	};

	struct Packet {
		int source = 0;
		int destination = 0;
		uint8_t *data = nullptr;
		uint32_t size = 0;
	};

protected:
	List<Packet> _incoming_packets;
	Map<int, Ref<WebSocketPeer>> _peer_map;
	Packet _current_packet;

	bool _is_multiplayer = false;
	int _target_peer = 0;
	int _peer_id = 0;
	int _refusing = false;
	// The queue never holds more: a peer flooding it loses what does not fit.
	int _max_incoming_packets = 1023;
	// Draws of _gen_unique_id so far, mixed into each so that draws in one
	// tick differ.
	mutable uint32_t _id_draws = 0;

	static void _bind_methods();

	// The script form: a 64-bit id there.
	Ref<WebSocketPeer> _get_peer_bind(int64_t p_peer_id) const;

	// A server tells its clients who is there at once while that is a few
	// messages (every client told of everyone, a join among at most
	// ANNOUNCEMENTS_PER_PEER_POLL others, a leave within the poll's budget).
	// Past that it makes no pass over every client for each one that comes
	// or goes: joins are kept in order (a roster), each client has a cursor
	// into it and is told of what lies past it a few at a time
	// (_tell_pending). A client is told of a leave only of a peer it was
	// told of. Its own id and the server's it hears at once; a packet
	// relayed from a peer it was not yet told of may come first, as it may
	// over ENet.
	struct RosterEntry {
		uint64_t seq = 0;
		// 0 once the peer left.
		int32_t id = 0;
	};
	struct Telling {
		// Its own place in the roster, and the place it has been told of
		// every peer before.
		uint64_t seq = 0;
		uint64_t cursor = 0;
		// Peers it was told of that left since, to be told in order.
		Vector<int32_t> leaves;
	};
	Vector<RosterEntry> _roster;
	int _roster_gone = 0;
	uint64_t _roster_next = 1;
	Map<int32_t, Telling> _telling;
	// Where the last poll's telling stopped: the next goes on from there.
	int32_t _telling_turn = 0;
	// Announcements this poll may still send, and whether every client has
	// been told of everyone.
	int _announce_budget = ANNOUNCEMENTS_PER_POLL;
	bool _all_told = true;
	int _roster_index(uint64_t p_seq) const;
	// Takes a client that left off the roster: its place in it, 0 when it
	// had none.
	uint64_t _forget(int32_t p_peer_id);

	void _send_add(int p_peer_id);
	// False when the peer's ring had no room: the message is to be sent again.
	bool _send_sys(Ref<WebSocketPeer> p_peer, uint8_t p_type, int32_t p_peer_id);
	void _send_del(int p_peer_id);
	// A new client id, never one in use, found in bounded steps.
	int _gen_unique_id() const;

public:
	PoolVector<uint8_t> _make_pkt(uint32_t p_type, int32_t p_from, int32_t p_to, const uint8_t *p_data, uint32_t p_data_size);
	void _store_pkt(int32_t p_source, int32_t p_dest, const uint8_t *p_data, uint32_t p_data_size);
	Error _server_relay(int32_t p_from, int32_t p_to, const uint8_t *p_buffer, uint32_t p_buffer_size);

	int get_available_packet_count() const override;
	Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) override;
	Error put_packet(const uint8_t *p_buffer, int p_buffer_size) override;

	void set_transfer_mode(TransferMode p_mode) override;
	TransferMode get_transfer_mode() const override;
	void set_target_peer(int p_target_peer) override;
	int get_packet_peer() const override;
	int get_unique_id() const override;
	void set_refuse_new_connections(bool p_enable) override;
	bool is_refusing_new_connections() const override;

	virtual Ref<WebSocketPeer> get_peer(int p_peer_id) const = 0;

	// One message taken from the peer of connection p_peer_id and handled.
	void _process_multiplayer(Ref<WebSocketPeer> p_peer, uint32_t p_peer_id);
	// Messages of who is there that one poll sends at most, in all and to
	// one client: what a frame's poll writes well within its time, and a
	// client's ring (1,024 messages by default) takes with room for the game's.
	static const int ANNOUNCEMENTS_PER_POLL = 256;
	static const int ANNOUNCEMENTS_PER_PEER_POLL = 16;
	// A server's poll: tells its clients of joins and leaves, within the
	// bounds above. The rest waits for the next poll.
	void _tell_pending();
	// Whether every client has been told of everyone (for tests).
	bool _is_roster_told() const;
	void _clear();
	// The lowest id with a connection, 0 when none (for benchmarks and tests).
	int _first_peer_id() const { return _peer_map.front() ? _peer_map.front()->key() : 0; }

	WebSocketMultiplayerPeer();
	~WebSocketMultiplayerPeer();
};
