#include "modules/enet/enet_socket_layer.h"

#include "core/hash_map.h"
#include "core/io/ip.h"
#include "core/io/net_socket.h"
#include "core/os/os.h"
#include "core/vector.h"

#include <arpa/inet.h>

#include <atomic>
#include <cstring>
#include <mutex>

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

// The IPv6 senders one host has heard. Token k (1 up to
// MAX_IPV6_ENDPOINTS) is the host value of 0.x.y.z with x.y.z = k; the
// entry is k - 1.
struct AddressTable {
	IPv6Entry entries[enet_layer::MAX_IPV6_ENDPOINTS];
	HashMap<Endpoint16, int, Endpoint16Hasher, Endpoint16Comparator> index;
	uint64_t clock = 0;
	// Set once a full table refused a sender; cleared when an entry is
	// given again, so a flood is told in one line.
	bool refusal_told = false;
	// Which entries no peer held at the last count, and the clock then. An
	// entry heard from since may have been taken by a peer (a peer gets its
	// address only from a datagram heard or a connect made, both of which
	// stamp the entry), so only one neither held then nor heard from since
	// may go. Counting the peers once per round of the table, not once per
	// new sender, keeps a flood of new senders from costing a pass over
	// every peer each.
	bool held_at_count[enet_layer::MAX_IPV6_ENDPOINTS] = {};
	uint64_t counted_at = 0;
	int eviction_hand = 0;
	int held_counts = 0;
};

// One socket ENet asked for, the host it serves once watched, and that
// host's table (made at its first IPv6 sender, some 140 KiB).
struct SocketRecord {
	Ref<NetSocket> socket;
	const ENetHost *host = nullptr;
	AddressTable *table = nullptr;

	SocketRecord() = default;
	SocketRecord(const SocketRecord &) = delete;
	SocketRecord &operator=(const SocketRecord &) = delete;
	~SocketRecord() {
		if (table) {
			memdelete(table);
		}
	}
};

// ENet's sockets by handle: a handle is the index of a slot, ENET_SOCKET_NULL
// none. Slots live in chunks made once and kept to the end, so that a
// look-up (one a datagram) takes no lock: a slot is set and cleared under
// the lock, and read by the thread servicing the host that owns it.
const int SOCKET_CHUNK_SIZE = 256;
// 65,536 sockets, past the descriptors a process may open.
const int SOCKET_CHUNKS = 256;
std::atomic<std::atomic<SocketRecord *> *> socket_chunks[SOCKET_CHUNKS] = {};
std::mutex sockets_lock;
// Slots made so far (chunks times their size); written under the lock.
int socket_slots = 0;

std::atomic<uint32_t> time_base{ 0 };

const uint8_t MAPPED_PREFIX[12] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff };
// The token of a refused sender: past the table, so nothing is sent to it.
const uint32_t REFUSED_TOKEN = uint32_t(enet_layer::MAX_IPV6_ENDPOINTS) + 1;

bool is_token(uint32_t p_host) {
	return p_host != ENET_HOST_ANY && (ntohl(p_host) >> 24) == 0;
}

std::atomic<SocketRecord *> *slot_of(ENetSocket p_socket) {
	if (p_socket < 0 || p_socket >= SOCKET_CHUNKS * SOCKET_CHUNK_SIZE) {
		return nullptr;
	}
	std::atomic<SocketRecord *> *chunk = socket_chunks[p_socket / SOCKET_CHUNK_SIZE].load(std::memory_order_acquire);
	return chunk ? &chunk[p_socket % SOCKET_CHUNK_SIZE] : nullptr;
}

SocketRecord *record_of(ENetSocket p_socket) {
	std::atomic<SocketRecord *> *slot = slot_of(p_socket);
	return slot ? slot->load(std::memory_order_acquire) : nullptr;
}

SocketRecord *record_of(const ENetHost *p_host) {
	return p_host ? record_of(p_host->socket) : nullptr;
}

// Gives the record a handle; ENET_SOCKET_NULL when every slot is taken or
// no chunk can be made.
ENetSocket add_record(SocketRecord *p_record) {
	std::lock_guard<std::mutex> guard(sockets_lock);
	for (int i = 0; i < socket_slots; i++) {
		std::atomic<SocketRecord *> *slot = slot_of(i);
		if (!slot->load(std::memory_order_relaxed)) {
			slot->store(p_record, std::memory_order_release);
			return i;
		}
	}
	if (socket_slots >= SOCKET_CHUNKS * SOCKET_CHUNK_SIZE) {
		return ENET_SOCKET_NULL;
	}
	std::atomic<SocketRecord *> *chunk = memnew_arr(std::atomic<SocketRecord *>, SOCKET_CHUNK_SIZE);
	if (!chunk) {
		return ENET_SOCKET_NULL;
	}
	for (int i = 0; i < SOCKET_CHUNK_SIZE; i++) {
		chunk[i].store(nullptr, std::memory_order_relaxed);
	}
	const int handle = socket_slots;
	chunk[0].store(p_record, std::memory_order_relaxed);
	socket_chunks[handle / SOCKET_CHUNK_SIZE].store(chunk, std::memory_order_release);
	socket_slots += SOCKET_CHUNK_SIZE;
	return handle;
}

// Takes the record out of its slot; the caller frees it.
SocketRecord *take_record(ENetSocket p_socket) {
	std::lock_guard<std::mutex> guard(sockets_lock);
	std::atomic<SocketRecord *> *slot = slot_of(p_socket);
	return slot ? slot->exchange(nullptr, std::memory_order_acq_rel) : nullptr;
}

// Marks the entries a peer of the table's host holds: one in any state but
// disconnected (a zombie may still be told apart from a newcomer by it).
void mark_held_entries(const ENetHost *p_host, bool *r_held) {
	if (!p_host) {
		return;
	}
	for (size_t i = 0; i < p_host->peerCount; i++) {
		const ENetPeer &peer = p_host->peers[i];
		if (peer.state == ENET_PEER_STATE_DISCONNECTED || !is_token(peer.address.host)) {
			continue;
		}
		const uint32_t k = ntohl(peer.address.host);
		if (k >= 1 && k <= uint32_t(enet_layer::MAX_IPV6_ENDPOINTS)) {
			r_held[k - 1] = true;
		}
	}
}

// The entry a new address may take: a free one, else one no peer held at
// the last count and heard from before it, the next of those in a round of
// the table (the table is counted again when a round finds none); -1 when
// peers hold them all.
int free_entry(AddressTable &r_table, const ENetHost *p_host) {
	if (r_table.index.size() < enet_layer::MAX_IPV6_ENDPOINTS) {
		for (int i = 0; i < enet_layer::MAX_IPV6_ENDPOINTS; i++) {
			if (!r_table.entries[i].used) {
				return i;
			}
		}
	}
	for (int pass = 0; pass < 2; pass++) {
		for (int n = 0; n < enet_layer::MAX_IPV6_ENDPOINTS; n++) {
			const int i = r_table.eviction_hand;
			r_table.eviction_hand = (r_table.eviction_hand + 1) % enet_layer::MAX_IPV6_ENDPOINTS;
			// Heard from at the count itself is heard from since: the sender
			// whose arrival made the count takes its entry at that clock, and
			// ENet may make its peer before the next count sees it.
			if (!r_table.held_at_count[i] && r_table.entries[i].last_seen < r_table.counted_at) {
				return i;
			}
		}
		memset(r_table.held_at_count, 0, sizeof(r_table.held_at_count));
		mark_held_entries(p_host, r_table.held_at_count);
		r_table.counted_at = r_table.clock;
		r_table.held_counts++;
	}
	return -1;
}

void tell_refusal(AddressTable *r_table, const uint8_t *p_ip16, const String &p_why) {
	if (r_table) {
		if (r_table->refusal_told) {
			return;
		}
		r_table->refusal_told = true;
	}
	IP_Address sender;
	sender.set_ipv6(p_ip16);
	REPORT_ERROR("Ignoring IPv6 sender " + String(sender) + ": " + p_why);
}

// The token of an address in the record's table, given an entry when it
// has none; REFUSED_TOKEN (in network order) when none can be given.
uint32_t token_for(SocketRecord *r_record, const uint8_t *p_ip16) {
	if (!r_record) {
		tell_refusal(nullptr, p_ip16, "an IPv6 address is named only in a host's table, and none was given.");
		return htonl(REFUSED_TOKEN);
	}
	if (!r_record->table) {
		r_record->table = memnew(AddressTable);
		if (!r_record->table) {
			tell_refusal(nullptr, p_ip16, "no memory for the host's address table.");
			return htonl(REFUSED_TOKEN);
		}
	}
	AddressTable &table = *r_record->table;
	Endpoint16 key;
	memcpy(key.bytes, p_ip16, 16);
	table.clock++;
	const int *found = table.index.getptr(key);
	if (found) {
		table.entries[*found].last_seen = table.clock;
		return htonl(uint32_t(*found + 1));
	}
	const int slot = free_entry(table, r_record->host);
	if (slot < 0) {
		tell_refusal(&table, p_ip16, "peers hold all " + itos(enet_layer::MAX_IPV6_ENDPOINTS) + " address entries (told once until one is free).");
		return htonl(REFUSED_TOKEN);
	}
	table.refusal_told = false;
	if (table.entries[slot].used) {
		table.index.erase(table.entries[slot].address);
	}
	table.entries[slot].address = key;
	table.entries[slot].last_seen = table.clock;
	table.entries[slot].used = true;
	table.index[key] = slot;
	return htonl(uint32_t(slot + 1));
}

bool set_address_in(SocketRecord *r_record, ENetAddress *r_address, const uint8_t *p_ip16) {
	if (memcmp(p_ip16, MAPPED_PREFIX, 12) == 0) {
		memcpy(&r_address->host, p_ip16 + 12, 4);
		return true;
	}
	r_address->host = token_for(r_record, p_ip16);
	return r_address->host != htonl(REFUSED_TOKEN);
}

IP_Address address_in(const SocketRecord *p_record, const ENetAddress &p_address) {
	IP_Address ip;
	if (is_token(p_address.host)) {
		const uint32_t k = ntohl(p_address.host);
		if (!p_record || !p_record->table || k == 0 || k > uint32_t(enet_layer::MAX_IPV6_ENDPOINTS) || !p_record->table->entries[k - 1].used) {
			return IP_Address();
		}
		ip.set_ipv6(p_record->table->entries[k - 1].address.bytes);
		return ip;
	}
	uint8_t v4[4];
	memcpy(v4, &p_address.host, 4);
	ip.set_ipv4(v4);
	return ip;
}

} // namespace

namespace enet_layer {

bool set_address_ip(const ENetHost *p_host, ENetAddress *r_address, const uint8_t *p_ip16) {
	return set_address_in(record_of(p_host), r_address, p_ip16);
}

bool set_address_ip(const ENetHost *p_host, ENetAddress *r_address, const IP_Address &p_ip) {
	return set_address_ip(p_host, r_address, p_ip.get_ipv6());
}

IP_Address get_address_ip(const ENetHost *p_host, const ENetAddress &p_address) {
	return address_in(record_of(p_host), p_address);
}

Error bind_host(ENetHost *p_host, const IP_Address &p_ip, uint16_t p_port) {
	SocketRecord *record = record_of(p_host);
	FAIL_IF_V(!record || record->socket.is_null(), ERR_UNCONFIGURED);
	ENetAddress address;
	memset(&address, 0, sizeof(address));
	if (!p_ip.is_wildcard() && !set_address_in(record, &address, p_ip.get_ipv6())) {
		return ERR_CANT_CREATE;
	}
	address.port = p_port;
	const Error err = record->socket->bind(p_ip.is_wildcard() ? IP_Address("*") : p_ip, p_port);
	if (err != OK) {
		return err;
	}
	p_host->address = address;
	return OK;
}

void watch_host(ENetHost *p_host) {
	SocketRecord *record = record_of(p_host);
	if (record) {
		record->host = p_host;
	}
}

void forget_host(ENetHost *p_host) {
	SocketRecord *record = record_of(p_host);
	if (record && record->host == p_host) {
		record->host = nullptr;
	}
}

int get_ipv6_endpoint_count(const ENetHost *p_host) {
	const SocketRecord *record = record_of(p_host);
	return record && record->table ? record->table->index.size() : 0;
}

int get_held_entry_counts(const ENetHost *p_host) {
	const SocketRecord *record = record_of(p_host);
	return record && record->table ? record->table->held_counts : 0;
}

void release_tables() {
	std::lock_guard<std::mutex> guard(sockets_lock);
	for (int i = 0; i < socket_slots; i++) {
		SocketRecord *record = slot_of(i)->exchange(nullptr, std::memory_order_acq_rel);
		if (record) {
			record->socket->close();
			memdelete(record);
		}
	}
}

uint32_t get_last_read_wait_msec(const ENetHost *p_host) {
	const SocketRecord *record = record_of(p_host);
	uint64_t waited = 0;
	if (!record || record->socket->get_last_read_wait_usec(waited) != OK) {
		return 0;
	}
	return uint32_t(MIN(waited / 1000, uint64_t(UINT32_MAX)));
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
	return enet_uint32(OS::get_singleton()->get_ticks_msec()) - time_base.load(std::memory_order_relaxed);
}

void enet_time_set(enet_uint32 p_new_time) {
	time_base.store(enet_uint32(OS::get_singleton()->get_ticks_msec()) - p_new_time, std::memory_order_relaxed);
}

int enet_address_set_host_ip(ENetAddress *address, const char *hostName) {
	IP_Address ip = IP_Address(String::utf8(hostName));
	FAIL_IF_V(!ip.is_valid(), -1);
	// No host is named here, so an IPv6 address has no table to be named in.
	return set_address_in(nullptr, address, ip.get_ipv6()) ? 0 : -1;
}

int enet_address_set_host(ENetAddress *address, const char *hostName) {
	IP_Address ip = IP::get_singleton()->resolve_hostname(String::utf8(hostName), IP::TYPE_ANY);
	FAIL_IF_V(!ip.is_valid(), -1);
	return set_address_in(nullptr, address, ip.get_ipv6()) ? 0 : -1;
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
	// Turns the system's arrival times on from the first datagram.
	uint64_t unused = 0;
	sock->get_last_read_wait_usec(unused);
	SocketRecord *record = memnew(SocketRecord);
	if (!record) {
		sock->close();
		return ENET_SOCKET_NULL;
	}
	record->socket = sock;
	const ENetSocket handle = add_record(record);
	if (handle == ENET_SOCKET_NULL) {
		sock->close();
		memdelete(record);
	}
	return handle;
}

void enet_socket_destroy(ENetSocket socket) {
	SocketRecord *record = take_record(socket);
	if (!record) {
		return;
	}
	record->socket->close();
	memdelete(record);
}

// ENet binds only with an address of its own table-less form: IPv4 or the
// wildcard. An IPv6 bind goes through enet_layer::bind_host once the host
// (and so its table) exists.
int enet_socket_bind(ENetSocket socket, const ENetAddress *address) {
	SocketRecord *record = record_of(socket);
	if (!record || !address) {
		return -1;
	}
	IP_Address local = address->host == ENET_HOST_ANY ? IP_Address("*") : address_in(record, *address);
	if (!local.is_valid() && !local.is_wildcard()) {
		return -1;
	}
	return record->socket->bind(local, address->port) == OK ? 0 : -1;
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
	SocketRecord *record = record_of(socket);
	if (!record) {
		return -1;
	}
	NetSocket *sock = record->socket.ptr();
	IP_Address dest = address_in(record, *address);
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
	SocketRecord *record = record_of(socket);
	if (!record) {
		return -1;
	}
	NetSocket *sock = record->socket.ptr();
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
		if (!set_address_in(record, address, ip16)) {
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

// Told once for the process, whichever thread's host meets it first.
static std::atomic<bool> short_buffer_told{ false };

int enet_socket_set_option(ENetSocket socket, ENetSocketOption option, int value) {
	SocketRecord *record = record_of(socket);
	NetSocket *sock = record ? record->socket.ptr() : nullptr;
	if (!sock || option != ENET_SOCKOPT_RCVBUF) {
		return -1;
	}
	if (sock->set_receive_buffer_size(MAX(value, RECEIVE_BUFFER_BYTES)) != OK) {
		return -1;
	}
	// Where the system's cap is below ENet's size: told once, as it holds
	// for every host alike.
	if (sock->get_receive_buffer_size() < value && !short_buffer_told.exchange(true)) {
		REPORT_WARNING("ENet's socket got a receive buffer of " + itos(sock->get_receive_buffer_size()) + " bytes of the " + itos(value) + " it asked for; busy servers lose datagrams.");
	}
	return 0;
}

int enet_socket_get_option(ENetSocket socket, ENetSocketOption option, int *value) {
	SocketRecord *record = record_of(socket);
	NetSocket *sock = record ? record->socket.ptr() : nullptr;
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
