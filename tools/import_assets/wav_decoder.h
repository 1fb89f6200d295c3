#pragma once

#include "core/error_list.h"
#include "core/pool_vector.h"
#include "core/ustring.h"

#include <cstdint>

// Reads a RIFF WAVE file into what a sample stream holds: 8-bit PCM stays
// 8-bit (made signed), every wider PCM or float encoding becomes 16-bit. Mono
// and stereo only: the sample stream plays no more channels.
//
// Chunk sizes are trusted only as far as the bytes go: a data chunk that
// claims more than the file holds (streamed writers leave the size unset) is
// read to the end of the file, whole frames only.
//
// A file is read in two steps, so that one too long for a sample is refused
// by its header before its bytes are read, and so that the sound is made
// from the same bytes the importer takes its digest of:
// - begin() reads the chunk headers (a few bytes each, wherever they lie),
//   checks the format and the sizes and makes room for the sound;
// - feed() takes the whole file from its first byte to its last, in pieces
//   of any size, converts the data chunk's samples as they pass and checks
//   that the headers begin() read are still what the file holds.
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

	// Reads p_size bytes at p_position of the file into p_to; false when
	// they cannot all be read.
	typedef bool (*ReadAt)(void *p_user, uint64_t p_position, uint8_t *p_to, uint32_t p_size);

	// Fills r_sound from p_size bytes, or returns ERR_FILE_CORRUPT or
	// ERR_FILE_UNRECOGNIZED with what was wrong in r_why (r_sound untouched).
	static Error decode(const uint8_t *p_bytes, uint64_t p_size, Sound &r_sound, String &r_why);

	// The file's header, through p_read, of a file of p_file_size bytes.
	Error begin(ReadAt p_read, void *p_user, uint64_t p_file_size, String &r_why);
	// The file's bytes from p_position on; every byte once, in order.
	Error feed(uint64_t p_position, const uint8_t *p_bytes, uint64_t p_size, String &r_why);
	// After the last byte: the sound, or why there is none.
	Error finish(Sound &r_sound, String &r_why);

private:
	// Header bytes begin() read, which feed() finds again where they were.
	struct Kept {
		uint64_t position = 0;
		uint32_t size = 0;
		uint8_t bytes[48];
	};
	static const int KEPT_COUNT = 3; // The RIFF header, the format chunk, the data chunk's header.

	Kept kept[KEPT_COUNT];
	uint64_t file_size = 0;
	uint64_t fed = 0;
	bool is_float = false;
	uint16_t channels = 0;
	uint16_t bits = 0;
	uint32_t rate = 0;
	uint64_t data_position = 0;
	uint64_t data_size = 0; // Whole frames only.
	uint64_t frames = 0;
	PoolVector<uint8_t> out;
	uint64_t samples_done = 0;
	uint8_t carry[8]; // A sample split between two pieces.
	uint32_t carry_size = 0;
	bool begun = false;

	void _convert(const uint8_t *p_in, uint8_t *p_out, uint64_t p_samples);
	Error _check_kept(uint64_t p_position, const uint8_t *p_bytes, uint64_t p_size, String &r_why);
};
