// Frames from a peer read by a packet peer over a stream that hands the
// bytes out in small pieces: every packet taken fits the ring, a frame that
// can never arrive is told once and ends the run, and nothing else stalls.
#include "fuzz_target.h"

#include "core/io/packet_peer.h"

#include <cstdlib>
#include <cstring>

namespace {

class PacketPeerStreamPieceStream : public StreamPeer {
	const uint8_t *data;
	int size;
	int pos = 0;

public:
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override {
		r_received = MIN(MIN(p_bytes, size - pos), 1 + (size - pos) % 61);
		if (r_received > 0) {
			memcpy(p_buffer, data + pos, r_received);
		}
		pos += r_received;
		return OK;
	}
	Error put_data(const uint8_t *p_data, int p_bytes) override { return OK; }
	int read_so_far() const { return pos; }

	PacketPeerStreamPieceStream(const uint8_t *p_data, size_t p_size) :
			data(p_data),
			size(int(p_size)) {}
};

} // namespace

TANDU_FUZZ_TARGET(packet_peer_stream) {
	Ref<PacketPeerStreamPieceStream> stream = memnew(PacketPeerStreamPieceStream(data, size));
	Ref<PacketPeerStream> packets;
	packets.instance();
	packets->set_input_buffer_max_size(1000);
	packets->set_stream_peer(stream);
	while (true) {
		const int before = stream->read_so_far();
		if (packets->get_available_packet_count() == 0) {
			if (packets->get_blocking_frame_size()) {
				const uint8_t *buf;
				int len;
				if (packets->get_packet(&buf, len) != ERR_INVALID_DATA) {
					abort();
				}
				break;
			}
			if (stream->read_so_far() == before) {
				break;
			}
			continue;
		}
		const uint8_t *buf;
		int len;
		if (packets->get_packet(&buf, len) != OK || len < 0 || len > 1019) {
			abort();
		}
		Variant v;
		packets->get_var(v);
	}
	return 0;
}
