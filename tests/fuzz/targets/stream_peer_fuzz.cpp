// A peer's bytes read through every typed read of a stream over a buffer:
// the first byte picks the byte order, each following byte the next read.
// Lengths claimed by the bytes must never make a read allocate past what the
// buffer holds, and a read never moves past the end.
#include "fuzz_target.h"

#include "core/io/stream_peer.h"
#include "core/variant.h"

#include <cstdlib>

TANDU_FUZZ_TARGET(stream_peer) {
	if (size < 2) {
		return 0;
	}
	Ref<StreamPeerBuffer> buffer;
	buffer.instance();
	PoolVector<uint8_t> bytes;
	if (bytes.resize(int(size - 1)) != OK) {
		return 0;
	}
	{
		PoolVector<uint8_t>::Write w = bytes.write();
		memcpy(w.ptr(), data + 1, size - 1);
	}
	buffer->set_data_array(bytes);
	buffer->set_big_endian(data[0] & 1);

	int rounds = 0;
	while (buffer->get_available_bytes() > 0 && rounds++ < 4096) {
		const int before = buffer->get_position();
		switch (buffer->get_u8() % 8) {
			case 0:
				buffer->get_string();
				break;
			case 1:
				buffer->get_utf8_string();
				break;
			case 2:
				buffer->get_var(false);
				break;
			case 3:
				buffer->get_64();
				break;
			case 4:
				buffer->get_double();
				break;
			case 5:
				buffer->get_string(buffer->get_u8());
				break;
			case 6:
				buffer->get_float();
				break;
			default:
				buffer->get_u16();
				break;
		}
		if (buffer->get_position() > buffer->get_size() || buffer->get_position() <= before) {
			abort();
		}
	}
	return 0;
}
