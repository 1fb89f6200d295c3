// Network peers from native libraries: a 64-byte packet put and got back
// through a native packet peer (an in-memory queue behind the C table, as a
// library's would be) against the same packet through a `PacketPeerStream`
// over a buffer stream (aim: within 1.5x).
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/io/packet_peer.h"
#include "core/io/stream_peer.h"
#include "modules/redozevi/net/net_peers.h"

#include <cstring>

namespace {

// A single slot links the callbacks: a put copies the packet in and raises full, a get lowers full
// and lends out the stored bytes. Each timed round therefore has to put before it gets, and a
// round whose packet comes back with another size ends the case with an error.
struct NetBenchQueue {
	uint8_t packet[256];
	int size = 0;
	bool full = false;
};

NetBenchQueue net_bench_queue;

tandu_error nb_get(void *p_data, const uint8_t **r_buffer, int *r_size) {
	NetBenchQueue *q = static_cast<NetBenchQueue *>(p_data);
	if (!q->full) {
		return 1;
	}
	// Only the flag drops; the bytes stay where they are, so the pointer handed out shows this
	// packet until the next put overwrites it.
	q->full = false;
	*r_buffer = q->packet;
	*r_size = q->size;
	return 0;
}
tandu_error nb_put(void *p_data, const uint8_t *p_buffer, int p_size) {
	NetBenchQueue *q = static_cast<NetBenchQueue *>(p_data);
	// A second put before a get returns 1 and leaves the waiting packet untouched. A packet of 256
	// bytes still fits, one of 257 is refused.
	if (q->full || p_size > 256) {
		return 1;
	}
	memcpy(q->packet, p_buffer, (size_t)p_size);
	q->size = p_size;
	q->full = true;
	return 0;
}
int nb_available(const void *p_data) { return static_cast<const NetBenchQueue *>(p_data)->full ? 1 : 0; }
int nb_max(const void *) { return 256; }

// The initialisers are positional, so their order must follow the struct's fields. The queue's
// address is what the callbacks cast back from p_data.
const tandu_net_packet_peer net_bench_table = { { 3, 1 }, &net_bench_queue, nb_get, nb_put, nb_available, nb_max };

void BM_RedozeviPacketPeer(benchmark::State &state) {
	bench_ensure_core();
	Ref<PacketPeerREDozevi> peer;
	peer.instance();
	peer->set_native_packet_peer(&net_bench_table);
	uint8_t packet[64];
	memset(packet, 7, sizeof(packet));
	for (auto _ : state) {
		peer->put_packet(packet, sizeof(packet));
		// Starting from null and 0 lets the size check catch a get that delivered nothing.
		const uint8_t *back = nullptr;
		int size = 0;
		peer->get_packet(&back, size);
		if (size != (int)sizeof(packet)) {
			state.SkipWithError("the packet did not come back");
			break;
		}
		benchmark::DoNotOptimize(back);
	}
}

void BM_RedozeviPacketPeerStream(benchmark::State &state) {
	bench_ensure_core();
	Ref<StreamPeerBuffer> buffer;
	buffer.instance();
	Ref<PacketPeerStream> peer;
	peer.instance();
	peer->set_stream_peer(buffer);
	uint8_t packet[64];
	memset(packet, 7, sizeof(packet));
	for (auto _ : state) {
		peer->put_packet(packet, sizeof(packet));
		// The put leaves the cursor behind the bytes it wrote; without the rewind the get would
		// start reading after them.
		buffer->seek(0);
		const uint8_t *back = nullptr;
		int size = 0;
		peer->get_packet(&back, size);
		// Emptied each round, so that packets do not pile up in the buffer.
		buffer->clear();
		if (size != (int)sizeof(packet)) {
			state.SkipWithError("the packet did not come back");
			break;
		}
		benchmark::DoNotOptimize(back);
	}
}

} // namespace

TANDU_BENCH_PATHS(redozevi_packet_peer, BM_RedozeviPacketPeer, BM_RedozeviPacketPeerStream);
