// The four decompressors over arbitrary bytes, and every compressor's round
// trip: the first byte picks the mode (bits 0-1) and whether to compress too
// (bit 2: deflate's set-up is costly, so not every input pays it), the next
// two give the output room.
#include "fuzz_target.h"

#include "core/io/compression.h"

#include <cstdlib>
#include <cstring>
#include <vector>

TANDU_FUZZ_TARGET(compression) {
	if (size < 3) {
		return 0;
	}
	Compression::Mode mode = Compression::Mode(data[0] & 3);
	int room = data[1] | (data[2] << 8);
	const uint8_t *payload = data + 3;
	int payload_size = int(size - 3);

	std::vector<uint8_t> out(room + 1);
	int got = Compression::decompress(out.data(), room, payload, payload_size, mode);
	// FastLZ pads short outputs to 16 bytes and says so; the others never
	// claim more than the room they were given.
	if (got > (mode == Compression::MODE_FASTLZ && room < 16 ? 16 : room)) {
		abort();
	}

	if (!(data[0] & 4)) {
		return 0;
	}
	int max = Compression::get_max_compressed_buffer_size(payload_size, mode);
	std::vector<uint8_t> packed(max > 0 ? max : 1);
	int packed_size = Compression::compress(packed.data(), payload, payload_size, mode);
	if (packed_size <= 0 || packed_size > max) {
		abort();
	}
	int plain_room = payload_size < 16 && mode == Compression::MODE_FASTLZ ? 16 : payload_size;
	std::vector<uint8_t> back(plain_room + 1);
	int back_size = Compression::decompress(back.data(), plain_room, packed.data(), packed_size, mode);
	if (back_size != plain_room || memcmp(back.data(), payload, payload_size) != 0) {
		abort();
	}
	return 0;
}
