/* The peer of the ENet benchmark: a server host and a client host on the
 * system's own ENet library and platform layer, in this process, doing what
 * the engine's pair does: the client sends COUNT packets of SIZE bytes with
 * the same flags on the same channel, in batches of 100, and the server
 * takes each batch before the next goes. Prints the elapsed nanoseconds.
 *
 * Usage: enet_stock_pair PORT SIZE COUNT RELIABLE
 *
 * The connect rows' peer:
 *   enet_stock_pair handshake PORT COUNT: COUNT handshakes one after another,
 *     each from a new client host, timed from the connect call to the
 *     server's connect event (both hosts serviced in turn).
 *   enet_stock_pair forged PORT COUNT: COUNT connect requests from a plain
 *     socket (each its own connect id) in batches of 200, timed from the
 *     first service after a batch to the last datagram read. The server has
 *     a peer for every one, as a stock server answers each request. */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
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

/* A client's first datagram: ENet's header with its time and a connect. */
static size_t connect_request(unsigned char *out, enet_uint32 connect_id) {
	memset(out, 0, 52);
	out[0] = 0x8f;
	out[1] = 0xff;
	out[3] = 1;
	out[4] = ENET_PROTOCOL_COMMAND_CONNECT | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;
	out[5] = 0xff;
	out[7] = 1;
	out[10] = 0xff;
	out[11] = 0xff;
	out[14] = 0x05; /* mtu 1400 */
	out[15] = 0x78;
	out[17] = 0x01; /* window 65536 */
	out[23] = 3; /* channels */
	out[34] = 0x13; /* throttle interval 5000 */
	out[35] = 0x88;
	out[39] = 2;
	out[43] = 2;
	memcpy(out + 44, &connect_id, 4);
	out[51] = 7;
	return 52;
}

static int handshakes(int port, int count) {
	ENetAddress addr;
	enet_address_set_host_ip(&addr, "127.0.0.1");
	addr.port = (enet_uint16)port;
	ENetHost *server = enet_host_create(&addr, 32, 3, 0, 0);
	if (!server) {
		return 3;
	}
	long long total = 0;
	ENetEvent ev;
	for (int n = 0; n < count; n++) {
		ENetHost *client = enet_host_create(NULL, 1, 3, 0, 0);
		long long start = now_ns();
		ENetPeer *peer = enet_host_connect(client, &addr, 3, 1234);
		ENetPeer *at_server = NULL;
		for (int i = 0; i < 1000000 && !at_server; i++) {
			while (enet_host_service(client, &ev, 0) > 0) {
			}
			while (!at_server && enet_host_service(server, &ev, 0) > 0) {
				if (ev.type == ENET_EVENT_TYPE_CONNECT) {
					at_server = ev.peer;
				}
			}
		}
		total += now_ns() - start;
		if (!at_server) {
			return 4;
		}
		enet_peer_reset(at_server);
		enet_peer_reset(peer);
		enet_host_destroy(client);
	}
	printf("%lld\n", total);
	enet_host_destroy(server);
	return 0;
}

static int forged(int port, int count) {
	ENetAddress addr;
	enet_address_set_host_ip(&addr, "127.0.0.1");
	addr.port = (enet_uint16)port;
	ENetHost *server = enet_host_create(&addr, 4095, 3, 0, 0);
	int fd = socket(AF_INET, SOCK_DGRAM, 0);
	if (!server || fd < 0) {
		return 3;
	}
	struct sockaddr_in to;
	memset(&to, 0, sizeof(to));
	to.sin_family = AF_INET;
	to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	to.sin_port = htons((unsigned short)port);
	long long total = 0;
	ENetEvent ev;
	unsigned char request[52];
	for (int sent = 0; sent < count;) {
		int batch = count - sent < 200 ? count - sent : 200;
		enet_uint32 before = server->totalReceivedPackets;
		for (int i = 0; i < batch; i++) {
			size_t n = connect_request(request, (enet_uint32)(sent + i + 1));
			sendto(fd, request, n, 0, (struct sockaddr *)&to, sizeof(to));
		}
		sent += batch;
		long long start = now_ns();
		for (int guard = 0; guard < 1000000 && server->totalReceivedPackets - before < (enet_uint32)batch; guard++) {
			while (enet_host_service(server, &ev, 0) > 0) {
			}
		}
		total += now_ns() - start;
	}
	printf("%lld\n", total);
	close(fd);
	enet_host_destroy(server);
	return 0;
}

int main(int argc, char **argv) {
	if (argc == 4 && enet_initialize() == 0 && strcmp(argv[1], "handshake") == 0) {
		return handshakes(atoi(argv[2]), atoi(argv[3]));
	}
	if (argc == 4 && enet_initialize() == 0 && strcmp(argv[1], "forged") == 0) {
		return forged(atoi(argv[2]), atoi(argv[3]));
	}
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
