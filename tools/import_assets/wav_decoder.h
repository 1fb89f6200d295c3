#pragma once

#include "core/error_list.h"
#include "core/pool_vector.h"
#include "core/ustring.h"

#include <cstdint>

// Reads a whole RIFF WAVE file into what a sample stream holds: 8-bit PCM
// stays 8-bit (made signed), every wider PCM or float encoding becomes
// 16-bit. Mono and stereo only: the sample stream plays no more channels.
//
// Chunk sizes are trusted only as far as the bytes go: a data chunk that
// claims more than the file holds (streamed writers leave the size unset) is
// read to the end of the file, whole frames only.
class WavDecoder {
public:
	// A sample stream keeps its length in an int of bytes and pads it on
	// both sides; a gigabyte (about 3 hours of 16-bit stereo at 48 kHz) keeps
	// every count well inside it.
	static const uint64_t MAX_DATA_BYTES = 1u << 30;
	// Rates outside this are no recording a mixer resamples sensibly.
	static const uint32_t MIN_MIX_RATE = 1000;
	static const uint32_t MAX_MIX_RATE = 384000;

	struct Sound {
		bool sixteen_bits = true;
		bool stereo = false;
		int mix_rate = 44100;
		int frames = 0;
		PoolVector<uint8_t> data;
	};

	// Fills r_sound from p_size bytes, or returns ERR_FILE_CORRUPT or
	// ERR_FILE_UNRECOGNIZED with what was wrong in r_why (r_sound untouched).
	static Error decode(const uint8_t *p_bytes, uint64_t p_size, Sound &r_sound, String &r_why);
};
