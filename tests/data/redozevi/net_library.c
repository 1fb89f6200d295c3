/* Network transports for the tests: a packet peer and a multiplayer peer
 * over one in-memory queue, and two stream peers over byte buffers. */
#include "tandu_native.h"

#include <string.h>

#define QUEUE_PACKETS 8
#define PACKET_BYTES 256

struct packet_queue {
	uint8_t packets[QUEUE_PACKETS][PACKET_BYTES];
	int sizes[QUEUE_PACKETS];
	int head, count;
	/* Holds a copy of the packet last taken out, because queue_get hands out a pointer rather than
	   filling a caller's buffer. The pointer stays good until the next successful queue_get
	   overwrites it. */
	uint8_t current[PACKET_BYTES];
	int mode, target;
};

static struct packet_queue queue;

static tandu_error queue_get(void *p_data, const uint8_t **r_buffer, int *r_size) {
	struct packet_queue *q = (struct packet_queue *)p_data;
	if (q->count == 0) {
		return 1; /* FAILED */
	}
	/* The copy must come before head moves on: once the slot is released, a later queue_put may
	   reuse it while the caller still reads the packet. */
	memcpy(q->current, q->packets[q->head], (size_t)q->sizes[q->head]);
	*r_buffer = q->current;
	*r_size = q->sizes[q->head];
	q->head = (q->head + 1) % QUEUE_PACKETS;
	q->count--;
	return 0;
}

static tandu_error queue_put(void *p_data, const uint8_t *p_buffer, int p_size) {
	struct packet_queue *q = (struct packet_queue *)p_data;
	int slot;
	/* A full ring or a packet over 256 bytes is refused before anything is written, so a failed
	   put leaves the queued packets as they were. */
	if (q->count == QUEUE_PACKETS || p_size > PACKET_BYTES) {
		return 1;
	}
	/* The free slot lies count places after head, wrapping at the end. With head 6 and count 3,
	   slots 6, 7 and 0 are taken and (6 + 3) % 8 gives 1. */
	slot = (q->head + q->count) % QUEUE_PACKETS;
	memcpy(q->packets[slot], p_buffer, (size_t)p_size);
	q->sizes[slot] = p_size;
	q->count++;
	return 0;
}

static int queue_available(const void *p_data) { return ((const struct packet_queue *)p_data)->count; }
static int queue_max_size(const void *p_data) { (void)p_data; return PACKET_BYTES; }
static void queue_set_mode(void *p_data, int p_mode) { ((struct packet_queue *)p_data)->mode = p_mode; }
static int queue_get_mode(const void *p_data) { return ((const struct packet_queue *)p_data)->mode; }
/* The target is only remembered for net_target_peer; it has no effect on where queue_put stores a
   packet. */
static void queue_set_target(void *p_data, int p_peer) { ((struct packet_queue *)p_data)->target = p_peer; }
static int queue_packet_peer(const void *p_data) { (void)p_data; return 1; }
static tandu_bool queue_is_server(const void *p_data) { (void)p_data; return 1; }
static void queue_poll(void *p_data) { (void)p_data; }
static int queue_unique_id(const void *p_data) { (void)p_data; return 1; }
static void queue_refuse(void *p_data, tandu_bool p_enable) { (void)p_data; (void)p_enable; }
static tandu_bool queue_refusing(const void *p_data) { (void)p_data; return 0; }
static int queue_status(const void *p_data) { (void)p_data; return 2; /* connected */ }

static const tandu_net_packet_peer packet_table = { { 3, 1 }, &queue, queue_get, queue_put, queue_available, queue_max_size };
static const tandu_net_multiplayer_peer multiplayer_table = { { 3, 1 }, &queue, queue_get, queue_put, queue_available, queue_max_size,
	queue_set_mode, queue_get_mode, queue_set_target, queue_packet_peer, queue_is_server, queue_poll, queue_unique_id,
	queue_refuse, queue_refusing, queue_status };

struct byte_stream {
	uint8_t bytes[1024];
	int size;
};

static struct byte_stream first_stream, second_stream;

/* All or nothing: asking for more than is buffered fails and consumes no bytes. */
static tandu_error stream_get(void *p_data, uint8_t *r_buffer, int p_bytes) {
	struct byte_stream *s = (struct byte_stream *)p_data;
	if (p_bytes > s->size) {
		return 1;
	}
	memcpy(r_buffer, s->bytes, (size_t)p_bytes);
	/* Unread bytes slide to the front so that reading always starts at index 0. With 5 bytes held
	   and 2 read, bytes 2 to 4 move to 0 to 2; the ranges overlap, hence memmove. */
	memmove(s->bytes, s->bytes + p_bytes, (size_t)(s->size - p_bytes));
	s->size -= p_bytes;
	return 0;
}

static tandu_error stream_get_partial(void *p_data, uint8_t *r_buffer, int p_bytes, int *r_received) {
	struct byte_stream *s = (struct byte_stream *)p_data;
	/* Clamping to what is held means stream_get cannot refuse the request: asking for 10 with 4
	   buffered delivers 4, and an empty stream gives success with 0 received. */
	int n = p_bytes < s->size ? p_bytes : s->size;
	*r_received = n;
	return stream_get(p_data, r_buffer, n);
}

static tandu_error stream_put(void *p_data, const uint8_t *p_buffer, int p_bytes) {
	struct byte_stream *s = (struct byte_stream *)p_data;
	/* With 1020 bytes held, 4 more fit exactly and 5 are refused whole. */
	if (s->size + p_bytes > (int)sizeof(s->bytes)) {
		return 1;
	}
	memcpy(s->bytes + s->size, p_buffer, (size_t)p_bytes);
	s->size += p_bytes;
	return 0;
}

static tandu_error stream_put_partial(void *p_data, const uint8_t *p_buffer, int p_bytes, int *r_sent) {
	*r_sent = p_bytes;
	return stream_put(p_data, p_buffer, p_bytes);
}

static int stream_available(const void *p_data) { return ((const struct byte_stream *)p_data)->size; }

static const tandu_net_stream_peer first_stream_table = { { 3, 1 }, &first_stream, stream_get, stream_get_partial, stream_put, stream_put_partial, stream_available };
static const tandu_net_stream_peer second_stream_table = { { 3, 1 }, &second_stream, stream_get, stream_get_partial, stream_put, stream_put_partial, stream_available };

/* Tables each missing one callback. */
static const tandu_net_packet_peer hollow_packet_table = { { 3, 1 }, &queue, queue_get, NULL, queue_available, queue_max_size };
/* The NULL stands where multiplayer_table has queue_poll; in the packet table above it replaces
   queue_put. */
static const tandu_net_multiplayer_peer hollow_multiplayer_table = { { 3, 1 }, &queue, queue_get, queue_put, queue_available, queue_max_size,
	queue_set_mode, queue_get_mode, queue_set_target, queue_packet_peer, queue_is_server, NULL, queue_unique_id,
	queue_refuse, queue_refusing, queue_status };
/* Here the size callback, stream_available, is the one left out. */
static const tandu_net_stream_peer hollow_stream_table = { { 3, 1 }, &second_stream, stream_get, stream_get_partial, stream_put, stream_put_partial, NULL };

const tandu_net_packet_peer *net_hollow_packet_table(void) { return &hollow_packet_table; }
const tandu_net_multiplayer_peer *net_hollow_multiplayer_table(void) { return &hollow_multiplayer_table; }
const tandu_net_stream_peer *net_hollow_stream_table(void) { return &hollow_stream_table; }

const tandu_net_packet_peer *net_packet_table(void) { return &packet_table; }
const tandu_net_multiplayer_peer *net_multiplayer_table(void) { return &multiplayer_table; }
/* Any nonzero index selects the second stream; net_stream_size must keep the same mapping. */
const tandu_net_stream_peer *net_stream_table(int p_which) { return p_which ? &second_stream_table : &first_stream_table; }
int net_stream_size(int p_which) { return p_which ? second_stream.size : first_stream.size; }
int net_target_peer(void) { return queue.target; }
