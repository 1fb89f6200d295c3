#pragma once

#include "core/io/compression.h"
#include "core/io/ip_address.h"
#include "core/io/networked_multiplayer_peer.h"
#include "core/io/peer_admission.h"
#include "core/io/poll_clock.h"
#include "core/io/remote_report_limit.h"
#include "core/list.h"
#include "core/map.h"
#include "core/set.h"
#include "modules/enet/enet_connect_gate.h"

#include <enet/enet.h>

// A star network over ENet: a server listens on a UDP port, accepts clients
// and relays their packets to one another; a client connects to one server
// and sends everything through it. Every application packet carries a
// 12-byte header (source id, target, ENet flags, little-endian); channel 0
// carries the server's 8-byte system messages of peers joining and leaving.
class NetworkedMultiplayerENet : public NetworkedMultiplayerPeer {
	TDCLASS(NetworkedMultiplayerENet, NetworkedMultiplayerPeer);

public:
	enum CompressionMode : uint32_t {
		COMPRESS_NONE,
		COMPRESS_RANGE_CODER,
		COMPRESS_FASTLZ,
		COMPRESS_ZLIB,
		COMPRESS_ZSTD
	};

	enum {
		SYSCH_CONFIG = 0,
		SYSCH_RELIABLE = 1,
		SYSCH_UNRELIABLE = 2,
		SYSCH_MAX = 3
	};

	enum {
		SYSMSG_ADD_PEER = 0,
		SYSMSG_REMOVE_PEER = 1
	};

	enum {
		HEADER_SIZE = 12,
		SYSMSG_SIZE = 8,
		// Also what ENet lets one peer hold waiting, so a hostile sender
		// cannot make a host buffer more than one largest packet.
		MAX_PACKET_SIZE = 1 << 24
	};

	// Received packets that wait to be read. Past either bound poll takes no
	// more from ENet until some are read, so a peer that sends faster than
	// the game reads cannot grow the queue without end. A game reads every
	// frame, far fewer than this; the bytes may go one packet over.
	static const int MAX_QUEUED_PACKETS = 4096;
	static const int MAX_QUEUED_BYTES = MAX_PACKET_SIZE;
	// What the server may hold relayed to one client and not yet taken by
	// it: one largest packet, as much as that client's ENet keeps waiting.
	static const int64_t MAX_RELAYED_BYTES = MAX_PACKET_SIZE;
	// A server holds peers that have not finished ENet's handshake (their
	// connect request answered, the answer not acknowledged) in slots of
	// their own, this many past the game's (ENet's 4,095 at most), so
	// handshakes under way take no player's room. Only senders that proved
	// their address (ENetConnectGate) get that far.
	static const int HALF_OPEN_ROOM = 256;
	// Half-open peers one address (an IPv4 address, an IPv6 /64) holds at
	// once: a sixteenth of their room, more than the players behind one
	// address join at one moment. A request past it is dropped; its client
	// asks again.
	static const int HALF_OPEN_PER_ADDRESS = 16;
	// A half-open peer's verify goes again this often until acknowledged,
	// where ENet waits twice as long after each try: at half the datagrams
	// lost each way, ENet's five tries in 15 s fail one handshake in four.
	static const uint32_t HALF_OPEN_VERIFY_AGAIN_MSEC = 250;
	// Tries so, 6 s of them: what a half-open peer may cost its own proven
	// address is bounded, and a path losing more has ENet's waits after.
	static const int HALF_OPEN_VERIFY_TRIES = 24;
	// A half-open peer is never given up younger than this: a round trip
	// of any honest path, so that a newcomer finishes its handshake however
	// fast others prove addresses and whoever holds the rest of the room.
	static const uint32_t HALF_OPEN_GUARD_MSEC = 1000;
	// A site (an IPv4 address, an IPv6 /48) one of whose half-open peers
	// was given up after its guard, so held a slot without finishing, gives
	// up nobody else's for this long; it still takes a free slot. A sender
	// with N sources so pushes out N/20 peers a second at most (400 sources
	// 20), and most of the room is past its guard when a newcomer comes.
	static const uint32_t HALF_OPEN_STRIKE_MSEC = 20000;
	// Sites struck at once, in a table indexed by a hash of the site: more
	// than the room holds peers; a site that shares an entry may lose its
	// strike early, never gain one it did not earn.
	static const int HALF_OPEN_STRIKE_TABLE_SIZE = 4096;
	// ENet reads at most this many datagrams in one service call, and then
	// ends the call as if none were left.
	static const uint32_t DATAGRAMS_PER_SERVICE = 256;
	// How much of its thread's processor time one poll reads for at most,
	// so that a frame ends under a flood faster than the machine can read:
	// half a frame at 60 frames a second, what 100,000 forged requests a
	// second cost a frame where one read and one answer take 5 us. What is
	// left waits in the socket for the next poll. Processor time, not the
	// clock's: on a machine shared with other work the thread is often off
	// the processor within a poll, and a poll that counted that time read
	// less than each frame brought until the socket overflowed, losing the
	// players' datagrams with the flood's.
	static const uint64_t POLL_BUDGET_USEC = 8000;
	// However little of the processor the thread gets, a poll ends within
	// a frame at 60 frames a second.
	static const uint64_t POLL_WALL_LIMIT_USEC = 16000;

private:
	struct Packet {
		ENetPacket *packet = nullptr;
		int from = 0;
		int channel = -1;
	};

	bool active = false;
	bool server = false;
	uint32_t unique_id = 0;
	int target_peer = 0;
	TransferMode transfer_mode = TRANSFER_MODE_RELIABLE;
	int transfer_channel = -1;
	int channel_count = SYSCH_MAX;
	bool always_ordered = false;
	ENetHost *host = nullptr;
	// Counts the hosts made: a handler run from poll may close the host and
	// open another (ENet may reuse the address), and poll must notice.
	uint64_t host_serial = 0;
	bool refuse_new_connections = false;
	ConnectionStatus connection_status = CONNECTION_DISCONNECTED;
	// On a server every client with its ENet peer; on a client the server
	// (1) with its peer and the other clients announced, without one.
	Map<int, ENetPeer *> peer_map;
	// Clients whose leaving is being told: their entries stay for the
	// handlers of "peer_disconnected", which may not drop them again.
	Set<int> dropping;
	CompressionMode compression_mode = COMPRESS_NONE;
	List<Packet> incoming_packets;
	// The bytes of incoming_packets, and whether poll has reported that it
	// stopped at the bound since the queue was last under it.
	int64_t queued_bytes = 0;
	bool queue_full_reported = false;
	// What bad packets make this side report, told or counted: a sender
	// can send one per datagram.
	RemoteReportLimit remote_reports;
	Packet current_packet;
	Vector<uint8_t> src_compressor_mem;
	Vector<uint8_t> dst_compressor_mem;
	ENetCompressor enet_compressor;
	IP_Address bind_ip;

	// The clients a server takes, as asked of create_server.
	int max_players = 0;
	// Keeps connect requests from ENet until their senders proved their
	// address.
	ENetConnectGate connect_gate;
	// Set when a line told of a handshake let go for want of a slot;
	// cleared once poll finds none half-open.
	bool half_open_told = false;
	// Per ENet peer, the connect id of the half-open handshake it was last
	// seen in and when: the oldest of an address gives way first.
	struct HalfOpenMark {
		enet_uint32 connect_id = 0;
		uint32_t since = 0;
		bool marked = false;
		// Let in while every place held, handshakes included, was within
		// the open room: it is not judged again when it finishes.
		bool in_open_room = false;
	};
	Vector<HalfOpenMark> half_open_marks;
	// Sites struck, and until when (HALF_OPEN_STRIKE_MSEC).
	struct HalfOpenStrike {
		uint8_t site[16];
		uint32_t until = 0;
		bool used = false;
	};
	Vector<HalfOpenStrike> half_open_strikes;
	bool _is_struck(const uint8_t *p_site, uint32_t p_now) const;
	void _strike(const uint8_t *p_site, uint32_t p_now);
	// A half-open peer by address, as a scan collects them.
	struct HalfOpenPeer {
		uint8_t address[16];
		uint32_t age = 0;
		int index = 0;
		bool operator<(const HalfOpenPeer &p_other) const;
	};
	Vector<HalfOpenPeer> half_open_scan;
	// What becomes of a proven request about to reach ENet: 0 lets ENet
	// read it, 1 drops it. Makes room for it when the host has none, and
	// hurries a handshake it already holds.
	int _admit_request(ENetHost *p_host);
	static void _send_verify_again(ENetPeer &r_peer, uint32_t p_now, uint32_t p_after_msec);
	void _hurry_half_open();
	// What PeerAdmission says of a client whose handshake just finished,
	// by the players already in.
	PeerAdmission::Verdict _judge_finished(const ENetPeer *p_peer) const;
	// The server being serviced on this thread, for the intercept hook.
	static thread_local NetworkedMultiplayerENet *servicing;

	// Sees every datagram a server receives before ENet reads it, and
	// decides what becomes of one that names no peer: 1 drops it, 0 lets
	// ENet read it.
	static int _intercept(ENetHost *p_host, ENetEvent *r_event);
	void _tell_half_open(const String &p_what);
	// Lets the next burst be told once no peer is half-open.
	void _forget_half_open_burst();

	uint32_t _gen_unique_id() const;
	// The poll's work, timed by poll_clock.
	void _poll_events();
	PollClock poll_clock;
	void _pop_current_packet();
	void _queue_packet(const Packet &p_packet);
	bool _queue_is_full();
	void _setup_compressor();
	void _configure_host();
	// Releases the id records of the map's peers and empties it.
	void _clear_peer_map();
	void _send_system_message(ENetPeer *p_peer, uint32_t p_code, uint32_t p_id);
	void _drop_client(int p_id);
	void _handle_connect(ENetEvent &p_event);
	// The id of the one peer that put_packet would reach (a client's
	// server, a server's single target) when its connection lacks the
	// channel, or 0.
	int _peer_lacking_channel(int p_channel) const;
	// Tells, once a connection, of each peer that a packet for every peer
	// (or every peer but the target's) on p_channel passes over.
	void _tell_passed_over(int p_channel);
	// The clients told of by _tell_passed_over while connected.
	Set<int> passed_over_told;
	bool _handle_disconnect(ENetEvent &p_event);
	void _handle_system_message(ENetEvent &p_event);
	void _handle_packet(ENetEvent &p_event);
	// Per client, the bytes relayed to it that ENet still holds, and whether
	// a drop was reported since it last held none. Each relayed packet
	// carries a RelayTag that gives its bytes back when ENet frees it, at
	// the latest when the host goes in close_connection.
	struct RelayBacklog {
		int64_t bytes = 0;
		bool reported = false;
	};
	struct RelayTag {
		NetworkedMultiplayerENet *owner = nullptr;
		int target = 0;
	};
	Map<int, RelayBacklog> relay_backlog;

	static void _relayed_packet_freed(ENetPacket *p_packet);
	void _relay(int p_sender, int p_target, ENetPeer *p_peer, int p_channel, ENetPacket *p_packet);
	// The copy of a packet for one receiver, or null (reported) when ENet
	// could not allocate it: that receiver does without.
	ENetPacket *_copy_packet(const ENetPacket *p_packet, int p_target) const;
	void _send(ENetPeer *p_peer, int p_channel, ENetPacket *p_packet);


	void _set_bind_ip_text(const String &p_ip);
	// The script forms of the calls taking a peer id, a 64-bit integer there.
	String _get_peer_address_text(int64_t p_peer_id) const;
	int _get_peer_port_bind(int64_t p_peer_id) const;
	void _disconnect_peer_bind(int64_t p_peer_id, bool p_now);

protected:
	static void _bind_methods();

public:
	void set_transfer_mode(TransferMode p_mode) override;
	TransferMode get_transfer_mode() const override;
	void set_target_peer(int p_peer) override;
	int get_packet_peer() const override;

	Error create_server(int p_port, int p_max_clients = 32, int p_in_bandwidth = 0, int p_out_bandwidth = 0);
	Error create_client(const String &p_address, int p_port, int p_in_bandwidth = 0, int p_out_bandwidth = 0, int p_client_port = 0);
	void close_connection(uint32_t wait_usec = 100);
	void disconnect_peer(int p_peer, bool now = false);

	void poll() override;
	bool is_server() const override;

	int get_available_packet_count() const override;
	Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) override;
	Error put_packet(const uint8_t *p_buffer, int p_buffer_size) override;
	int get_max_packet_size() const override;

	ConnectionStatus get_connection_status() const override;
	void set_refuse_new_connections(bool p_enable) override;
	bool is_refusing_new_connections() const override;
	int get_unique_id() const override;

	virtual IP_Address get_peer_address(int p_peer_id) const;
	virtual int get_peer_port(int p_peer_id) const;

	int get_packet_channel() const;
	int get_last_packet_channel() const;
	void set_transfer_channel(int p_channel);
	int get_transfer_channel() const;
	void set_channel_count(int p_channel);
	int get_channel_count() const;
	void set_always_ordered(bool p_ordered);
	bool is_always_ordered() const;

	void set_compression_mode(CompressionMode p_mode);
	CompressionMode get_compression_mode() const;
	void set_bind_ip(const IP_Address &p_ip);

	// ENet's compressor hooks; the context is the peer, whose mode they read.
	static size_t enet_compress(void *context, const ENetBuffer *inBuffers, size_t inBufferCount, size_t inLimit, enet_uint8 *outData, size_t outLimit);
	static size_t enet_decompress(void *context, const enet_uint8 *inData, size_t inLimit, enet_uint8 *outData, size_t outLimit);
	static void enet_compressor_destroy(void *context);

	// The host, for tests that look at what ENet was told.
	ENetHost *get_host() const { return host; }
	// How long its polls took, for tests and benchmarks.
	const PollClock &get_poll_clock() const { return poll_clock; }
	// A server's door, for tests and benchmarks.
	const ENetConnectGate &get_connect_gate() const { return connect_gate; }

	NetworkedMultiplayerENet();
	~NetworkedMultiplayerENet();
};
