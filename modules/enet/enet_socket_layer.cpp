#include "modules/enet/enet_socket_layer.h"

#include "core/hash_map.h"
#include "core/io/ip.h"
#include "core/io/net_socket.h"
#include "core/os/os.h"
#include "core/vector.h"

#include <arpa/inet.h>
#include <cstring>

namespace {

struct Endpoint16 {
	uint8_t bytes[16];
};

struct Endpoint16Hasher {
	static _FORCE_INLINE_ uint32_t hash(const Endpoint16 &p_key) { return hash_djb2_buffer(p_key.bytes, 16); }
};

struct Endpoint16Comparator {
	static bool compare(const Endpoint16 &p_lhs, const Endpoint16 &p_rhs) { return memcmp(p_lhs.bytes, p_rhs.bytes, 16) == 0; }
};

struct IPv6Entry {
	Endpoint16 address;
	uint64_t last_seen = 0;
	bool used = false;
};

// Token k (1 up to MAX_IPV6_ENDPOINTS) is the host value of 0.x.y.z with
// x.y.z = k; the entry is k - 1.
IPv6Entry ipv6_entries[enet_layer::MAX_IPV6_ENDPOINTS];
HashMap<Endpoint16, int, Endpoint16Hasher, Endpoint16Comparator> ipv6_index;
uint64_t ipv6_clock = 0;
// The hosts whose peers hold entries.
Vector<ENetHost *> watched_hosts;
// Set once a full table refused a sender; cleared when an entry is given
// again, so a flood is told in one line.
bool refusal_told = false;
// The token of a refused sender: past the table, so nothing is sent to it.
const uint32_t REFUSED_TOKEN = uint32_t(enet_layer::MAX_IPV6_ENDPOINTS) + 1;

// ENet's sockets by handle; a handle is an index, ENET_SOCKET_NULL none.
Vector<Ref<NetSocket>> sockets;

uint32_t time_base = 0;

const uint8_t MAPPED_PREFIX[12] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff };

bool is_token(uint32_t p_host) {
	return p_host != ENET_HOST_ANY && (ntohl(p_host) >> 24) == 0;
}

// Marks the entries a peer of a watched host holds: one in any state but
// disconnected (a zombie may still be told apart from a newcomer by it).
void mark_held_entries(bool *r_held) {
	for (int h = 0; h < watched_hosts.size(); h++) {
		const ENetHost *host = watched_hosts[h];
		for (size_t i = 0; i < host->peerCount; i++) {
			const ENetPeer &peer = host->peers[i];
			if (peer.state == ENET_PEER_STATE_DISCONNECTED || !is_token(peer.address.host)) {
				continue;
			}
			const uint32_t k = ntohl(peer.address.host);
			if (k >= 1 && k <= uint32_t(enet_layer::MAX_IPV6_ENDPOINTS)) {
				r_held[k - 1] = true;
			}
		}
	}
}

// Which entries no peer held at the last count, and the clock then. An
// entry heard from since may have been taken by a peer (a peer gets its
// address only from a datagram heard or a connect made, both of which stamp
// the entry), so only one neither held then nor heard from since may go.
// Counting the peers once per round of the table, not once per new sender,
// keeps a flood of new senders from costing a pass over every peer each.
bool held_at_count[enet_layer::MAX_IPV6_ENDPOINTS];
uint64_t counted_at = 0;
int eviction_hand = 0;
int held_counts = 0;

// The entry a new address may take: a free one, else one no peer held at
// the last count and heard from before it, the next of those in a round of
// the table (the table is counted again when a round finds none); -1 when
// peers hold them all.
int free_entry() {
	if (ipv6_index.size() < enet_layer::MAX_IPV6_ENDPOINTS) {
		for (int i = 0; i < enet_layer::MAX_IPV6_ENDPOINTS; i++) {
			if (!ipv6_entries[i].used) {
				return i;
			}
		}
	}
	for (int pass = 0; pass < 2; pass++) {
		for (int n = 0; n < enet_layer::MAX_IPV6_ENDPOINTS; n++) {
			const int i = eviction_hand;
			eviction_hand = (eviction_hand + 1) % enet_layer::MAX_IPV6_ENDPOINTS;
			if (!held_at_count[i] && ipv6_entries[i].last_seen <= counted_at) {
				return i;
			}
		}
		memset(held_at_count, 0, sizeof(held_at_count));
		mark_held_entries(held_at_count);
		counted_at = ipv6_clock;
		held_counts++;
	}
	return -1;
}

// The token of an address, given an entry when it has none; REFUSED_TOKEN
// (in network order) when none can be given.
uint32_t token_for(const uint8_t *p_ip16) {
	Endpoint16 key;
	memcpy(key.bytes, p_ip16, 16);
	ipv6_clock++;
	const int *found = ipv6_index.getptr(key);
	if (found) {
		ipv6_entries[*found].last_seen = ipv6_clock;
		return htonl(uint32_t(*found + 1));
	}
	const int slot = free_entry();
	if (slot < 0) {
		if (!refusal_told) {
			refusal_told = true;
			IP_Address sender;
			sender.set_ipv6(p_ip16);
			REPORT_ERROR("Ignoring IPv6 sender " + String(sender) + ": peers hold all " + itos(enet_layer::MAX_IPV6_ENDPOINTS) + " address entries (told once until one is free).");
		}
		return htonl(REFUSED_TOKEN);
	}
	refusal_told = false;
	if (ipv6_entries[slot].used) {
		ipv6_index.erase(ipv6_entries[slot].address);
	}
	ipv6_entries[slot].address = key;
	ipv6_entries[slot].last_seen = ipv6_clock;
	ipv6_entries[slot].used = true;
	ipv6_index[key] = slot;
	return htonl(uint32_t(slot + 1));
}

NetSocket *socket_of(ENetSocket p_socket) {
	if (p_socket < 0 || p_socket >= sockets.size()) {
		return nullptr;
	}
	return const_cast<NetSocket *>(sockets[p_socket].ptr());
}

} // namespace

namespace enet_layer {

bool set_address_ip(ENetAddress *r_address, const uint8_t *p_ip16) {
	if (memcmp(p_ip16, MAPPED_PREFIX, 12) == 0) {
		memcpy(&r_address->host, p_ip16 + 12, 4);
		return true;
	}
	r_address->host = token_for(p_ip16);
	return r_address->host != htonl(REFUSED_TOKEN);
}

bool set_address_ip(ENetAddress *r_address, const IP_Address &p_ip) {
	return set_address_ip(r_address, p_ip.get_ipv6());
}

void watch_host(ENetHost *p_host) {
	if (p_host && watched_hosts.find(p_host) < 0) {
		watched_hosts.push_back(p_host);
	}
}

void forget_host(ENetHost *p_host) {
	const int at = watched_hosts.find(p_host);
	if (at >= 0) {
		watched_hosts.remove(at);
	}
}

IP_Address get_address_ip(const ENetAddress &p_address) {
	IP_Address ip;
	if (is_token(p_address.host)) {
		uint32_t k = ntohl(p_address.host);
		if (k == 0 || k > uint32_t(MAX_IPV6_ENDPOINTS) || !ipv6_entries[k - 1].used) {
			return IP_Address();
		}
		ip.set_ipv6(ipv6_entries[k - 1].address.bytes);
		return ip;
	}
	uint8_t v4[4];
	memcpy(v4, &p_address.host, 4);
	ip.set_ipv4(v4);
	return ip;
}

int get_ipv6_endpoint_count() {
	return ipv6_index.size();
}

int get_held_entry_counts() {
	return held_counts;
}

void release_tables() {
	watched_hosts.clear();
	refusal_told = false;
	memset(held_at_count, 0, sizeof(held_at_count));
	counted_at = 0;
	eviction_hand = 0;
	held_counts = 0;
	ipv6_index.clear();
	for (int i = 0; i < MAX_IPV6_ENDPOINTS; i++) {
		ipv6_entries[i] = IPv6Entry();
	}
	for (int i = 0; i < sockets.size(); i++) {
		if (sockets[i].is_valid()) {
			Ref<NetSocket> sock = sockets[i];
			sock->close();
		}
	}
	sockets.clear();
}

} // namespace enet_layer

// ENet's platform functions. ENet calls them from its own code, so these
// definitions take the place of the ones its library carries.
extern "C" {

int enet_initialize(void) {
	return 0;
}

void enet_deinitialize(void) {
}

enet_uint32 enet_host_random_seed(void) {
	return enet_uint32(OS::get_singleton()->get_unix_time());
}

enet_uint32 enet_time_get(void) {
	return enet_uint32(OS::get_singleton()->get_ticks_msec()) - time_base;
}

void enet_time_set(enet_uint32 p_new_time) {
	time_base = enet_uint32(OS::get_singleton()->get_ticks_msec()) - p_new_time;
}

int enet_address_set_host_ip(ENetAddress *address, const char *hostName) {
	IP_Address ip = IP_Address(String::utf8(hostName));
	FAIL_IF_V(!ip.is_valid(), -1);
	enet_layer::set_address_ip(address, ip);
	return 0;
}

int enet_address_set_host(ENetAddress *address, const char *hostName) {
	IP_Address ip = IP::get_singleton()->resolve_hostname(String::utf8(hostName), IP::TYPE_ANY);
	FAIL_IF_V(!ip.is_valid(), -1);
	enet_layer::set_address_ip(address, ip);
	return 0;
}

int enet_address_get_host_ip(const ENetAddress *address, char *hostName, size_t nameLength) {
	return -1;
}

int enet_address_get_host(const ENetAddress *address, char *hostName, size_t nameLength) {
	return -1;
}

ENetSocket enet_socket_create(ENetSocketType type) {
	Ref<NetSocket> sock = Ref<NetSocket>(NetSocket::create());
	if (sock.is_null()) {
		return ENET_SOCKET_NULL;
	}
	// Every socket is UDP whatever ENet asks for; dual stack where the
	// system has IPv6. A socket that fails to open is kept: its bind fails.
	IP::Type ip_type = IP::TYPE_ANY;
	sock->open(NetSocket::SOCKET_UDP, ip_type);
	sock->set_blocking_enabled(false);
	for (int i = 0; i < sockets.size(); i++) {
		if (sockets[i].is_null()) {
			sockets.set(i, sock);
			return i;
		}
	}
	sockets.push_back(sock);
	return sockets.size() - 1;
}

void enet_socket_destroy(ENetSocket socket) {
	NetSocket *sock = socket_of(socket);
	if (!sock) {
		return;
	}
	sock->close();
	sockets.set(socket, Ref<NetSocket>());
}

int enet_socket_bind(ENetSocket socket, const ENetAddress *address) {
	NetSocket *sock = socket_of(socket);
	if (!sock || !address) {
		return -1;
	}
	IP_Address local = address->host == ENET_HOST_ANY ? IP_Address("*") : enet_layer::get_address_ip(*address);
	if (!local.is_valid() && !local.is_wildcard()) {
		return -1;
	}
	return sock->bind(local, address->port) == OK ? 0 : -1;
}

int enet_socket_get_address(ENetSocket socket, ENetAddress *address) {
	return -1;
}

int enet_socket_listen(ENetSocket socket, int backlog) {
	return -1;
}

ENetSocket enet_socket_accept(ENetSocket socket, ENetAddress *address) {
	return ENET_SOCKET_NULL;
}

int enet_socket_connect(ENetSocket socket, const ENetAddress *address) {
	return -1;
}

int enet_socket_send(ENetSocket socket, const ENetAddress *address, const ENetBuffer *buffers, size_t bufferCount) {
	FAIL_IF_V(address == nullptr, -1);
	NetSocket *sock = socket_of(socket);
	if (!sock) {
		return -1;
	}
	IP_Address dest = enet_layer::get_address_ip(*address);
	if (!dest.is_valid()) {
		// A token whose address left the table: nothing can reach it.
		return -1;
	}
	// ENet's datagrams fit its MTU (at most 4096 bytes); gathered on the stack.
	uint8_t gathered[ENET_PROTOCOL_MAXIMUM_MTU];
	size_t length = 0;
	for (size_t i = 0; i < bufferCount; i++) {
		FAIL_IF_V(buffers[i].dataLength > sizeof(gathered) - length, -1);
		if (buffers[i].dataLength == 0) {
			// ENet leaves an empty buffer's pointer null.
			continue;
		}
		memcpy(gathered + length, buffers[i].data, buffers[i].dataLength);
		length += buffers[i].dataLength;
	}
	int sent = 0;
	Error err = sock->sendto(gathered, int(length), sent, dest, address->port);
	if (err == ERR_BUSY) {
		return 0;
	}
	if (err != OK) {
		REPORT_WARNING("Sending failed!");
		return -1;
	}
	return sent;
}

int enet_socket_receive(ENetSocket socket, ENetAddress *address, ENetBuffer *buffers, size_t bufferCount) {
	FAIL_IF_V(bufferCount != 1, -1);
	NetSocket *sock = socket_of(socket);
	if (!sock) {
		return -1;
	}
	// Datagrams from 0.0.0.0/8 would read as IPv6 tokens: no real peer
	// sends from there, so they are passed over (a bounded number per call).
	// The socket never blocks, so the read itself says when nothing waits:
	// no poll before it, which would cost a system call a datagram.
	for (int attempt = 0; attempt < 16; attempt++) {
		int read = 0;
		IP_Address sender;
		uint16_t port = 0;
		Error err = sock->recvfrom((uint8_t *)buffers[0].data, int(buffers[0].dataLength), read, sender, port);
		if (err == ERR_BUSY) {
			return 0;
		}
		if (err != OK) {
			return -1;
		}
		const uint8_t *ip16 = sender.get_ipv6();
		if (memcmp(ip16, MAPPED_PREFIX, 12) == 0 && ip16[12] == 0) {
			continue;
		}
		if (!enet_layer::set_address_ip(address, ip16)) {
			// A new IPv6 sender while peers hold every entry.
			continue;
		}
		address->port = port;
		return read;
	}
	return 0;
}

int enet_socket_wait(ENetSocket socket, enet_uint32 *condition, enet_uint32 timeout) {
	return 0;
}

// Of ENet's options only the receive buffer is taken, and made larger: a
// server under a flood of 100,000 small datagrams a second gets some 1,700
// between two frames, which the system's default (208 KiB) and ENet's
// 256 KiB lose half of, a player's among them. The system grants up to its
// own cap; less than ENet's size is told once. The socket is non-blocking
// already; the rest stay the system's.
static const int RECEIVE_BUFFER_BYTES = 4 * 1024 * 1024;

int enet_socket_set_option(ENetSocket socket, ENetSocketOption option, int value) {
	NetSocket *sock = socket_of(socket);
	if (!sock || option != ENET_SOCKOPT_RCVBUF) {
		return -1;
	}
	if (sock->set_receive_buffer_size(MAX(value, RECEIVE_BUFFER_BYTES)) != OK) {
		return -1;
	}
	// Where the system's cap is below ENet's size: told once, as it holds
	// for every host alike.
	static bool short_buffer_told = false;
	if (sock->get_receive_buffer_size() < value && !short_buffer_told) {
		short_buffer_told = true;
		REPORT_WARNING("ENet's socket got a receive buffer of " + itos(sock->get_receive_buffer_size()) + " bytes of the " + itos(value) + " it asked for; busy servers lose datagrams.");
	}
	return 0;
}

int enet_socket_get_option(ENetSocket socket, ENetSocketOption option, int *value) {
	NetSocket *sock = socket_of(socket);
	if (!sock || !value || option != ENET_SOCKOPT_RCVBUF) {
		return -1;
	}
	*value = sock->get_receive_buffer_size();
	return *value < 0 ? -1 : 0;
}

int enet_socket_shutdown(ENetSocket socket, ENetSocketShutdown how) {
	return -1;
}

int enet_socketset_select(ENetSocket maxSocket, ENetSocketSet *readSet, ENetSocketSet *writeSet, enet_uint32 timeout) {
	return -1;
}

} // extern "C"
