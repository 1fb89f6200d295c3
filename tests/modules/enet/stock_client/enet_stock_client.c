/* A client built on the system's own ENet library (its own platform layer),
 * for the engine's ENet peer to meet: it joins with the id it is given,
 * sends a greeting, packets no engine peer would send, and a farewell, then
 * waits for the server's answer and prints it. Every wait is bounded.
 *
 * Usage: enet_stock_client PORT ID
 *
 * With "joins", it joins once from each of the ports' hosts at once
 * instead, with ids from ID up, for at most MSEC milliseconds, printing
 * "joined ID" as each connects, then "done". With a SERVER_PORT other than
 * 0 it also runs a stock server there (for the ports to lead to), and a
 * join counts once both ends connected.
 *
 * Usage: enet_stock_client joins MSEC SERVER_PORT ID PORT...
 *
 * With "stays", it joins with the id asking for CHANNELS channels, prints
 * "connected" and counts the application packets it gets on each channel
 * until the server lets it go (or MSEC pass), then prints
 * "channel C: N" for channels 1 and 2 and "done".
 *
 * Usage: enet_stock_client stays MSEC CHANNELS PORT ID
 */
#include <enet/enet.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static void put32(uint8_t *p, uint32_t v) {
	p[0] = (uint8_t)v;
	p[1] = (uint8_t)(v >> 8);
	p[2] = (uint8_t)(v >> 16);
	p[3] = (uint8_t)(v >> 24);
}

static void send_raw(ENetPeer *peer, int channel, const void *data, size_t size) {
	enet_peer_send(peer, (enet_uint8)channel, enet_packet_create(data, size, ENET_PACKET_FLAG_RELIABLE));
}

static void send_app(ENetPeer *peer, uint32_t source, int32_t target, const char *text) {
	uint8_t buf[256];
	size_t n = strlen(text);
	put32(buf, source);
	put32(buf + 4, (uint32_t)target);
	put32(buf + 8, ENET_PACKET_FLAG_RELIABLE);
	memcpy(buf + 12, text, n);
	send_raw(peer, 1, buf, n + 12);
}

#define MAX_JOINS 64

static int joins(int argc, char **argv) {
	int msec = atoi(argv[2]);
	int server_port = atoi(argv[3]);
	uint32_t first_id = (uint32_t)strtoul(argv[4], NULL, 10);
	int count = argc - 5;
	ENetHost *hosts[MAX_JOINS];
	int client_in[MAX_JOINS] = { 0 };
	int server_in[MAX_JOINS] = { 0 };
	int told[MAX_JOINS] = { 0 };
	ENetHost *server = NULL;
	if (count > MAX_JOINS) {
		return 2;
	}
	if (server_port != 0) {
		ENetAddress bind_address;
		enet_address_set_host_ip(&bind_address, "127.0.0.1");
		bind_address.port = (enet_uint16)server_port;
		server = enet_host_create(&bind_address, 64, 3, 0, 0);
		if (!server) {
			return 3;
		}
	}
	for (int i = 0; i < count; i++) {
		ENetAddress addr;
		hosts[i] = enet_host_create(NULL, 1, 3, 0, 0);
		enet_address_set_host_ip(&addr, "127.0.0.1");
		addr.port = (enet_uint16)atoi(argv[5 + i]);
		if (!hosts[i] || !enet_host_connect(hosts[i], &addr, 3, first_id + (uint32_t)i)) {
			return 3;
		}
	}
	/* Every host serviced each 5 ms, so that the joined ones answer too. */
	for (int round = 0; round < msec / 5; round++) {
		ENetEvent ev;
		while (server && enet_host_service(server, &ev, 0) > 0) {
			if (ev.type == ENET_EVENT_TYPE_CONNECT && ev.data >= first_id && ev.data < first_id + (uint32_t)count) {
				server_in[ev.data - first_id] = 1;
			} else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
				enet_packet_destroy(ev.packet);
			}
		}
		for (int i = 0; i < count; i++) {
			while (enet_host_service(hosts[i], &ev, 0) > 0) {
				if (ev.type == ENET_EVENT_TYPE_CONNECT) {
					client_in[i] = 1;
				} else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
					enet_packet_destroy(ev.packet);
				}
			}
			if (client_in[i] && (server_in[i] || !server) && !told[i]) {
				told[i] = 1;
				printf("joined %u\n", (unsigned)(first_id + (uint32_t)i));
				fflush(stdout);
			}
		}
		struct timespec pause = { 0, 5000000 };
		nanosleep(&pause, NULL);
	}
	printf("done\n");
	for (int i = 0; i < count; i++) {
		enet_host_destroy(hosts[i]);
	}
	if (server) {
		enet_host_destroy(server);
	}
	enet_deinitialize();
	return 0;
}

static int stays(char **argv) {
	int msec = atoi(argv[2]);
	size_t channels = (size_t)atoi(argv[3]);
	uint32_t id = (uint32_t)strtoul(argv[5], NULL, 10);
	unsigned counts[3] = { 0, 0, 0 };
	ENetHost *host = enet_host_create(NULL, 1, channels, 0, 0);
	ENetAddress addr;
	enet_address_set_host_ip(&addr, "127.0.0.1");
	addr.port = (enet_uint16)atoi(argv[4]);
	ENetPeer *peer = host ? enet_host_connect(host, &addr, channels, id) : NULL;
	if (!peer) {
		return 3;
	}
	int over = 0;
	for (int round = 0; round < msec / 5 && !over; round++) {
		ENetEvent ev;
		while (!over && enet_host_service(host, &ev, 5) > 0) {
			if (ev.type == ENET_EVENT_TYPE_CONNECT) {
				printf("connected\n");
				fflush(stdout);
			} else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
				if (ev.channelID >= 1 && ev.channelID <= 2 && ev.packet->dataLength >= 12) {
					counts[ev.channelID]++;
				}
				enet_packet_destroy(ev.packet);
			} else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
				over = 1;
			}
		}
	}
	printf("channel 1: %u\nchannel 2: %u\ndone\n", counts[1], counts[2]);
	fflush(stdout);
	enet_host_destroy(host);
	enet_deinitialize();
	return 0;
}

int main(int argc, char **argv) {
	if (enet_initialize() != 0) {
		return 2;
	}
	if (argc >= 6 && strcmp(argv[1], "joins") == 0) {
		return joins(argc, argv);
	}
	if (argc == 6 && strcmp(argv[1], "stays") == 0) {
		return stays(argv);
	}
	if (argc != 3) {
		return 2;
	}
	int port = atoi(argv[1]);
	uint32_t id = (uint32_t)strtoul(argv[2], NULL, 10);
	ENetHost *host = enet_host_create(NULL, 1, 3, 0, 0);
	ENetAddress addr;
	enet_address_set_host_ip(&addr, "127.0.0.1");
	addr.port = (enet_uint16)port;
	ENetPeer *peer = enet_host_connect(host, &addr, 3, id);
	if (!host || !peer) {
		return 3;
	}
	int sent = 0;
	ENetEvent ev;
	/* At most 8 seconds in 10 ms services. */
	for (int round = 0; round < 800; round++) {
		while (enet_host_service(host, &ev, 10) > 0) {
			if (ev.type == ENET_EVENT_TYPE_CONNECT && !sent) {
				uint8_t sys[8] = { 0 };
				uint8_t tiny[5] = { 1, 2, 3, 4, 5 };
				sent = 1;
				send_app(peer, id, 1, "stock hello");
				send_raw(peer, 1, tiny, sizeof(tiny));
				send_app(peer, id + 1, 1, "spoofed");
				send_raw(peer, 0, sys, sizeof(sys));
				send_app(peer, id, 999, "to nobody");
				send_app(peer, id, 1, "stock bye");
				enet_host_flush(host);
				printf("connected\n");
				fflush(stdout);
			} else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
				if (ev.channelID != 0 && ev.packet->dataLength >= 12) {
					printf("got: %.*s from %u\n", (int)(ev.packet->dataLength - 12), (const char *)ev.packet->data + 12,
							(unsigned)(ev.packet->data[0] | ev.packet->data[1] << 8 | ev.packet->data[2] << 16 | (uint32_t)ev.packet->data[3] << 24));
					fflush(stdout);
					enet_packet_destroy(ev.packet);
					enet_peer_disconnect_now(peer, 0);
					enet_host_destroy(host);
					enet_deinitialize();
					return 0;
				}
				enet_packet_destroy(ev.packet);
			} else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
				printf("disconnected\n");
				return 4;
			}
		}
	}
	printf("timed out\n");
	return 5;
}
