#pragma once

#include "core/hash_map.h"
#include "core/io/poll_clock.h"
#include "core/map.h"
#include "core/vector.h"
#include "modules/websocket/lws_helper.h"
#include "modules/websocket/lws_peer.h"
#include "modules/websocket/websocket_server.h"

class LWSRelay;

// The WebSocket server over libwebsockets: plain WebSocket over TCP, no
// TLS; plain HTTP requests are refused. Not registered itself: scripts see a
// WebSocketServer.
//
// The server accepts the connections itself and hands the library the end
// of a socket pair for each, through a relay that checks the client's frame
// headers first (LWSRelay).
class LWSServer : public WebSocketServer {
	LWS_HELPER(LWSServer);

private:
	unsigned int _in_buf_size;
	unsigned int _in_pkt_size;
	unsigned int _out_buf_size;
	unsigned int _out_pkt_size;

	int listen_fd = -1;
	// A connection taken: its relay (owned here), the sender's network and
	// site it counts against (see the .cpp), its peer once established (0
	// before), when it was taken, and its place in the order of all.
	struct Taken {
		LWSRelay *relay = nullptr;
		String address;
		String site;
		int32_t peer_id = 0;
		uint64_t taken_usec = 0;
		uint64_t order = 0;
		// Ending (LWSRelay::is_closing): it counts for no network or site
		// any more, and is the first a newcomer takes the place of.
		bool closing = false;
	};
	// By the library's end of the pair.
	Map<int, Taken> relays;
	uint64_t taken_count = 0;
	int closing_count = 0;
	// Connections taken per sender's network and per site, while they last.
	HashMap<String, int> address_connections;
	HashMap<String, int> site_connections;
	// Sites that gave up a handshake or had one given up for a newcomer,
	// and until when (OS ticks) they take no one's place.
	Map<String, uint64_t> struck_sites;

	// Connections taken from the system past what one poll lets in, for the
	// next polls (_accept_connections), and the connections let in lately
	// per site: the first let in are of the sites let in least.
	struct Waiting {
		int fd = -1;
		String address;
		String site;
	};
	Vector<Waiting> waiting;
	struct Recent {
		int count = 0;
		uint64_t since_usec = 0;
	};
	HashMap<String, Recent> recent_sites;
	int _recent_count(const String &p_site, uint64_t p_now_usec) const;
	void _count_recent(const String &p_site, uint64_t p_now_usec);
	void _wait(int p_fd, const String &p_address, const String &p_site, uint64_t p_now_usec);
	// Hands a connection let in to the library through a relay; false when
	// a handler freed the server.
	bool _take(int p_outside, const String &p_address, const String &p_site, uint64_t p_now_usec);

	void _detach_peers();
	Error _open_listen_socket(int p_port);
	void _accept_connections();
	// Whether a newcomer from p_address of p_site may be taken now (see the
	// .cpp); may give up a handshake of another site for it.
	bool _admits(const String &p_address, const String &p_site, uint64_t p_now_usec);
	// With every connection taken: gives up a connection still in its
	// handshake, never a player's, for a newcomer from p_site, which holds
	// none. False when none is given up.
	bool _make_room(const String &p_site, uint64_t p_now_usec);
	bool _is_struck(const String &p_site, uint64_t p_now_usec);
	void _strike(const String &p_site, uint64_t p_now_usec);
	void _pump_relays();
	// The relays' sockets for _pump_relays' readiness poll, kept from poll
	// to poll.
	Vector<struct pollfd> ready_fds;
	// The poll's work; false when a handler freed the server.
	bool _poll_passes();
	PollClock poll_clock;
	void _release(Map<int, Taken>::Element *p_taken);
	void _close_relays();

public:
	// The most connections one poll takes from the system (turned away ones
	// included), and the most of them it lets in: connections reopened as
	// fast as they are closed would keep one poll accepting, and each let in
	// costs a relay and a handshake. The rest wait for the next poll.
	static constexpr int ACCEPTS_PER_POLL = 64;
	static constexpr int ADMISSIONS_PER_POLL = 16;
	// Connections taken and not yet let in that wait for a later poll: a
	// poll's accepts, so that a flood of handshakes past what polls let in
	// waits here, where the sites let in least go first, and not in the
	// system's queue, where a newcomer would wait behind it. When full, the
	// connection of the site let in most lately goes.
	static constexpr int WAITING_MAX = ACCEPTS_PER_POLL;
	// How long a site's connections let in count as late ones.
	static constexpr int RECENT_MSEC = 10000;
	// The sites whose late connections are counted at most: past it the
	// count starts again (a flood from that many sites is told apart from
	// newcomers by no count).
	static constexpr int RECENT_SITES_KEPT = 4096;
	// A handshake this old may be given up for a newcomer even when its site
	// holds no other connection: an honest one is done well before.
	static constexpr int HANDSHAKE_GRACE_MSEC = 1500;
	// How long a site whose handshake was given up, or that had one given up
	// for it, takes no one's place.
	static constexpr int STRIKE_MSEC = 20000;

	static WebSocketServer *_create() { return memnew(LWSServer); }

	// The connections taken and not yet let go, handshakes included (not
	// bound: for the engine's own checks).
	int get_taken_count() const { return relays.size(); }
	// How long its polls took (for tests and benchmarks).
	const PollClock &get_poll_clock() const { return poll_clock; }

	Error listen(int p_port, PoolVector<String> p_protocols = PoolVector<String>(), bool gd_mp_api = false) override;
	void stop() override;
	bool is_listening() const override;
	int get_max_packet_size() const override;
	bool has_peer(int p_id) const override;
	Ref<WebSocketPeer> get_peer(int p_id) const override;
	IP_Address get_peer_address(int p_peer_id) const override;
	int get_peer_port(int p_peer_id) const override;
	void disconnect_peer(int p_peer_id, int p_code = 1000, String p_reason = "") override;
	void poll() override;

	LWSServer();
	~LWSServer();
};
