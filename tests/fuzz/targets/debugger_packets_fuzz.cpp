// The remote debugger's reading of the host's packets over arbitrary bytes:
// the stream framing, the value decoding with objects refused, and the
// checks of each command's shape. Every command read must be an array with
// a name first.
#include "fuzz_target.h"

#include "core/io/packet_peer.h"
#include "core/script_debugger_remote.h"

#include <cstdlib>
#include <cstring>

namespace {

// A stream that hands out the input in small pieces, as a socket would.
class FuzzStream : public StreamPeer {
	const uint8_t *data;
	int size;
	int pos = 0;

public:
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override {
		r_received = MIN(MIN(p_bytes, size - pos), 1 + (size - pos) % 977);
		if (r_received > 0) {
			memcpy(p_buffer, data + pos, r_received);
		}
		pos += r_received;
		return OK;
	}
	Error put_data(const uint8_t *p_data, int p_bytes) override { return OK; }
	int read_so_far() const { return pos; }

	FuzzStream(const uint8_t *p_data, size_t p_size) :
			data(p_data),
			size(int(p_size)) {}
};

} // namespace

TANDU_FUZZ_TARGET(debugger_packets) {
	Ref<FuzzStream> stream = memnew(FuzzStream(data, size));
	Ref<PacketPeerStream> packets;
	packets.instance();
	packets->set_stream_peer(stream);
	// Every round takes a packet or reads more of the input; a round that
	// does neither (the input is used up, or a frame too long for the
	// buffer waits) ends the run.
	while (true) {
		const int before = stream->read_so_far();
		if (packets->get_available_packet_count() == 0) {
			if (stream->read_so_far() == before) {
				break;
			}
			continue;
		}
		Array cmd;
		if (ScriptDebuggerRemote::read_command(packets.ptr(), cmd)) {
			if (cmd.size() == 0 || cmd[0].get_type() != Variant::STRING) {
				abort();
			}
		}
	}
	return 0;
}
