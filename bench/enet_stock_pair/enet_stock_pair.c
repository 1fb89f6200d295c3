/* The peer of the ENet benchmark: a server host and a client host on the
 * system's own ENet library and platform layer, in this process, doing what
 * the engine's pair does: the client sends COUNT packets of SIZE bytes with
 * the same flags on the same channel, in batches of 100, and the server
 * takes each batch before the next goes. Prints the elapsed nanoseconds.
 *
 * Usage: enet_stock_pair PORT SIZE COUNT RELIABLE */
#include <enet/enet.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static long long now_ns(void) {
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

int main(int argc, char **argv) {
	if (argc != 5 || enet_initialize() != 0) {
		return 2;
	}
	int port = atoi(argv[1]);
	int size = atoi(argv[2]);
	int count = atoi(argv[3]);
	int reliable = atoi(argv[4]);
	ENetAddress addr;
	enet_address_set_host_ip(&addr, "127.0.0.1");
	addr.port = (enet_uint16)port;
	ENetHost *server = enet_host_create(&addr, 4, 3, 0, 0);
	ENetHost *client = enet_host_create(NULL, 1, 3, 0, 0);
	if (!server || !client) {
		return 3;
	}
	ENetPeer *peer = enet_host_connect(client, &addr, 3, 1234);
	ENetEvent ev;
	int connected = 0;
	for (int i = 0; i < 5000 && connected < 2; i++) {
		while (enet_host_service(server, &ev, 0) > 0) {
			connected += ev.type == ENET_EVENT_TYPE_CONNECT;
		}
		while (enet_host_service(client, &ev, 0) > 0) {
			connected += ev.type == ENET_EVENT_TYPE_CONNECT;
		}
	}
	if (connected < 2) {
		return 4;
	}
	unsigned char *payload = calloc(1, (size_t)size + 12);
	enet_uint32 flags = reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED;
	int channel = reliable ? 1 : 2;
	long long start = now_ns();
	int received = 0, sent = 0;
	long long guard = 0;
	while (received < count && guard++ < 100000000LL) {
		if (sent == received) {
			for (int i = 0; i < 100 && sent < count; i++, sent++) {
				/* The engine's header in front, as the engine's peer writes it. */
				enet_peer_send(peer, (enet_uint8)channel, enet_packet_create(payload, (size_t)size + 12, flags));
				enet_host_flush(client);
			}
		}
		while (enet_host_service(server, &ev, 0) > 0) {
			if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
				received++;
				enet_packet_destroy(ev.packet);
			}
		}
		while (enet_host_service(client, &ev, 0) > 0) {
			if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
				enet_packet_destroy(ev.packet);
			}
		}
		/* Unreliable packets the loopback dropped are not waited for. */
		if (!reliable && guard % 1000 == 0) {
			received = sent;
		}
	}
	printf("%lld\n", now_ns() - start);
	enet_host_destroy(client);
	enet_host_destroy(server);
	free(payload);
	return 0;
}
