// The asset importer's WAV reader over arbitrary bytes: a sound it accepts
// holds exactly its frames' bytes, and a refusal says why.
#include "fuzz_target.h"

#include "tools/import_assets/wav_decoder.h"

#include <cstdlib>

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
	return 0;
}
