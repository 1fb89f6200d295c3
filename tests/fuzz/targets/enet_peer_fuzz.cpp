// What an ENet peer can receive from the network: raw datagrams from the
// address of a connected client (ENet's protocol commands, served through
// the engine's socket layer), application packets on any channel with any
// header from that client, and system messages and packets from a server to
// an engine client. The sockets are in memory (a fuzz network on the
// loopback's address), so every run is the same. Nothing may crash, read
// past a packet or leak.
//
// Layout: records of a kind byte, a length byte and that many bytes. Kind
// low bits: 0 a raw datagram to the server, 1 a packet from the raw client
// (channel from the next bits), 2 a packet from the raw server to the engine
// client, 3 a poll of everyone.
//
// A first byte of 0x80 or more (the IPv6 form) puts every end on ::1 and
// the records after it: the server's host then keeps its senders in its
// table of IPv6 addresses, and a raw datagram comes from the sender its
// kind's high six bits name, 0 the raw client itself and 1 to 62 a /48 of
// their own; 63 names one of 65,536 senders by the datagram's first two
// bytes, enough to fill the table past its 4,096 entries.
#include "fuzz_target.h"

#include "core/io/net_socket.h"
#include "core/os/os.h"
#include "modules/enet/enet_socket_layer.h"
#include "modules/enet/networked_multiplayer_enet.h"

#include <deque>
#include <map>
#include <vector>

namespace {

struct FuzzDatagram {
	uint16_t from_port;
	std::vector<uint8_t> bytes;
	IP_Address from_ip;
};

// The form of the input running: every end on ::1, not 127.0.0.1.
bool fuzz_ipv6 = false;

IP_Address fuzz_loopback() {
	return IP_Address(fuzz_ipv6 ? "::1" : "127.0.0.1");
}

// The sender a raw datagram's kind names in the IPv6 form (see above).
IP_Address fuzz_sender(uint8_t p_kind, const uint8_t *p_bytes, size_t p_len) {
	const int named = p_kind >> 2;
	if (!fuzz_ipv6 || named == 0) {
		return fuzz_loopback();
	}
	uint8_t ip16[16] = { 0x20, 0x01, 0x0d, 0xb8 };
	if (named < 63) {
		ip16[5] = uint8_t(named);
	} else {
		ip16[4] = 0xff;
		ip16[6] = p_len > 0 ? p_bytes[0] : 0;
		ip16[7] = p_len > 1 ? p_bytes[1] : 0;
	}
	ip16[15] = 1;
	IP_Address ip;
	ip.set_ipv6(ip16);
	return ip;
}

// The whole network: one queue per bound port.
std::map<uint16_t, std::deque<FuzzDatagram>> fuzz_net;
uint16_t next_free_port = 40000;

class FuzzNetSocket : public NetSocket {
public:
	uint16_t port = 0;
	bool opened = false;

	Error open(Type p_sock_type, IP::Type &p_ip_type) override {
		opened = true;
		return OK;
	}
	void close() override {
		if (port) {
			fuzz_net.erase(port);
		}
		port = 0;
		opened = false;
	}
	Error bind(IP_Address p_addr, uint16_t p_port) override {
		if (p_port == 0) {
			p_port = next_free_port++;
		}
		if (fuzz_net.count(p_port)) {
			return ERR_UNAVAILABLE;
		}
		port = p_port;
		fuzz_net[port];
		return OK;
	}
	Error listen(int p_max_pending) override { return ERR_UNAVAILABLE; }
	Error connect_to_host(IP_Address p_addr, uint16_t p_port) override { return ERR_UNAVAILABLE; }
	Error poll(PollType p_type, int p_timeout) const override {
		if (!port || fuzz_net[port].empty()) {
			return ERR_BUSY;
		}
		return OK;
	}
	Error recv(uint8_t *p_buffer, int p_len, int &r_read) override { return ERR_UNAVAILABLE; }
	Error recvfrom(uint8_t *p_buffer, int p_len, int &r_read, IP_Address &r_ip, uint16_t &r_port) override {
		if (!port || fuzz_net[port].empty()) {
			return ERR_BUSY;
		}
		FuzzDatagram d = fuzz_net[port].front();
		fuzz_net[port].pop_front();
		r_read = MIN(p_len, int(d.bytes.size()));
		if (r_read > 0) {
			memcpy(p_buffer, d.bytes.data(), size_t(r_read));
		}
		r_ip = d.from_ip;
		r_port = d.from_port;
		return OK;
	}
	Error send(const uint8_t *p_buffer, int p_len, int &r_sent) override { return ERR_UNAVAILABLE; }
	Error sendto(const uint8_t *p_buffer, int p_len, int &r_sent, IP_Address p_ip, uint16_t p_port) override {
		if (!port) {
			bind(IP_Address("*"), 0);
		}
		r_sent = p_len;
		auto it = fuzz_net.find(p_port);
		if (it != fuzz_net.end() && it->second.size() < 1024) {
			it->second.push_back({ port, std::vector<uint8_t>(p_buffer, p_buffer + p_len), fuzz_loopback() });
		}
		return OK;
	}
	Ref<NetSocket> accept(IP_Address &r_ip, uint16_t &r_port) override { return Ref<NetSocket>(); }
	bool is_open() const override { return opened; }
	int get_available_bytes() const override { return 0; }
	void set_broadcasting_enabled(bool p_enabled) override {}
	void set_blocking_enabled(bool p_enabled) override {}
	void set_ipv6_only_enabled(bool p_enabled) override {}
	void set_tcp_no_delay_enabled(bool p_enabled) override {}
	void set_reuse_address_enabled(bool p_enabled) override {}

	static NetSocket *make() { return memnew(FuzzNetSocket); }
};

struct SocketFactorySwap : NetSocket {
	static NetSocket *(*&func())() { return _create; }
};

struct FuzzFactoryScope {
	NetSocket *(*previous)() = SocketFactorySwap::func();
	FuzzFactoryScope() { SocketFactorySwap::func() = FuzzNetSocket::make; }
	~FuzzFactoryScope() {
		SocketFactorySwap::func() = previous;
		fuzz_net.clear();
	}
};

void drain_raw(ENetHost *p_host) {
	ENetEvent ev;
	for (int i = 0; i < 64 && enet_host_service(p_host, &ev, 0) > 0; i++) {
		if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
			enet_packet_destroy(ev.packet);
		}
	}
}

void drain_peer(Ref<NetworkedMultiplayerENet> p_peer) {
	if (p_peer->get_connection_status() == NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED) {
		return;
	}
	p_peer->poll();
	const uint8_t *data;
	int size;
	while (p_peer->get_available_packet_count() > 0) {
		p_peer->get_packet(&data, size);
	}
}

} // namespace

TANDU_FUZZ_TARGET(enet_peer) {
	FuzzFactoryScope scope;
	const uint16_t server_port = 7000, raw_server_port = 7001;
	fuzz_ipv6 = size > 0 && data[0] >= 0x80;
	if (fuzz_ipv6) {
		data++;
		size--;
	}
	const IP_Address loopback = fuzz_loopback();

	Ref<NetworkedMultiplayerENet> server;
	server.instance();
	if (server->create_server(server_port, 8) != OK) {
		return 0;
	}
	ENetHost *raw_client = enet_host_create(nullptr, 1, 4, 0, 0);
	ENetAddress addr = {};
	// An IPv6 address is a token of the host's own table.
	enet_layer::set_address_ip(raw_client, &addr, loopback);
	addr.port = server_port;
	ENetPeer *to_server = enet_host_connect(raw_client, &addr, 4, 4242);

	ENetHost *raw_server = nullptr;
	if (fuzz_ipv6) {
		// Made unbound and bound after, so that its address is a token of
		// its own table.
		raw_server = enet_host_create(nullptr, 4, 3, 0, 0);
		if (raw_server) {
			enet_layer::bind_host(raw_server, loopback, raw_server_port);
		}
	} else {
		ENetAddress raw_addr = {};
		enet_layer::set_address_ip(nullptr, &raw_addr, loopback);
		raw_addr.port = raw_server_port;
		raw_server = enet_host_create(&raw_addr, 4, 3, 0, 0);
	}
	Ref<NetworkedMultiplayerENet> client;
	client.instance();
	client->create_client(fuzz_ipv6 ? "::1" : "127.0.0.1", raw_server_port);

	ENetPeer *to_client = nullptr;
	for (int round = 0; round < 32; round++) {
		drain_raw(raw_client);
		ENetEvent ev;
		while (enet_host_service(raw_server, &ev, 0) > 0) {
			if (ev.type == ENET_EVENT_TYPE_CONNECT) {
				to_client = ev.peer;
			} else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
				enet_packet_destroy(ev.packet);
			}
		}
		drain_peer(server);
		drain_peer(client);
	}

	uint16_t raw_client_port = 0;
	for (auto &entry : fuzz_net) {
		if (entry.first != server_port && entry.first != raw_server_port) {
			raw_client_port = entry.first;
		}
	}

	size_t pos = 0;
	while (pos + 2 <= size) {
		const uint8_t kind = data[pos];
		const size_t len = data[pos + 1];
		pos += 2;
		if (len > size - pos) {
			break;
		}
		const uint8_t *bytes = data + pos;
		pos += len;
		switch (kind & 3) {
			case 0: {
				if (raw_client_port) {
					fuzz_net[server_port].push_back({ raw_client_port, std::vector<uint8_t>(bytes, bytes + len), fuzz_sender(kind, bytes, len) });
				}
			} break;
			case 1: {
				if (to_server && to_server->state == ENET_PEER_STATE_CONNECTED) {
					ENetPacket *p = enet_packet_create(bytes, len, (kind & 0x10) ? 0 : ENET_PACKET_FLAG_RELIABLE);
					if (enet_peer_send(to_server, enet_uint8((kind >> 2) & 3), p) < 0) {
						enet_packet_destroy(p);
					}
					enet_host_flush(raw_client);
				}
			} break;
			case 2: {
				if (to_client && to_client->state == ENET_PEER_STATE_CONNECTED) {
					ENetPacket *p = enet_packet_create(bytes, len, ENET_PACKET_FLAG_RELIABLE);
					if (enet_peer_send(to_client, enet_uint8(((kind >> 2) & 3) % 3), p) < 0) {
						enet_packet_destroy(p);
					}
					enet_host_flush(raw_server);
				}
			} break;
			case 3: {
				drain_raw(raw_client);
				drain_raw(raw_server);
				drain_peer(server);
				drain_peer(client);
			} break;
		}
	}
	for (int round = 0; round < 4; round++) {
		drain_raw(raw_client);
		drain_raw(raw_server);
		drain_peer(server);
		drain_peer(client);
	}

	if (client->get_connection_status() != NetworkedMultiplayerPeer::CONNECTION_DISCONNECTED) {
		client->close_connection(0);
	}
	server->close_connection(0);
	enet_host_destroy(raw_client);
	enet_host_destroy(raw_server);
	return 0;
}
