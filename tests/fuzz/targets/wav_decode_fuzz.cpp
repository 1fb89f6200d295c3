// The asset importer's WAV reader over arbitrary bytes: a sound it accepts
// holds exactly its frames' bytes, and the same when the file is handed over
// in small pieces; a refusal says why.
#include "fuzz_target.h"

#include "tools/import_assets/wav_decoder.h"

#include <cstdlib>
#include <cstring>

namespace {

struct WavFuzzBytes {
	const uint8_t *data;
	size_t size;
};

bool wav_fuzz_read(void *p_user, uint64_t p_position, uint8_t *p_to, uint32_t p_size) {
	const WavFuzzBytes *b = (const WavFuzzBytes *)p_user;
	if (p_position > b->size || b->size - p_position < p_size) {
		return false;
	}
	memcpy(p_to, b->data + p_position, p_size);
	return true;
}

} // namespace

TANDU_FUZZ_TARGET(wav_decode) {
	WavDecoder::Sound sound;
	String why;
	const Error err = WavDecoder::decode(data, size, sound, why);
	if (err != OK) {
		if (why.empty()) {
			abort();
		}
		return 0;
	}
	const int frame_bytes = (sound.stereo ? 2 : 1) * (sound.sixteen_bits ? 2 : 1);
	if (sound.frames < 0 || int64_t(sound.data.size()) != int64_t(sound.frames) * frame_bytes || uint64_t(sound.data.size()) > size) {
		abort();
	}
	// In pieces of a size the input picks.
	WavFuzzBytes bytes = { data, size };
	WavDecoder decoder;
	const size_t piece = size ? data[size - 1] % 13 + 1 : 1;
	if (decoder.begin(wav_fuzz_read, &bytes, size, why) != OK) {
		abort();
	}
	for (size_t pos = 0; pos < size; pos += piece) {
		if (decoder.feed(pos, data + pos, size - pos < piece ? size - pos : piece, why) != OK) {
			abort();
		}
	}
	WavDecoder::Sound pieces;
	if (decoder.finish(pieces, why) != OK || pieces.frames != sound.frames || pieces.data.size() != sound.data.size() || (sound.data.size() && memcmp(pieces.data.read().ptr(), sound.data.read().ptr(), sound.data.size()) != 0)) {
		abort();
	}
	return 0;
}
