#pragma once

#include <cstdint>

struct AudioFrame;

// One Ogg Vorbis decoder over a file held in memory, read in place: the bytes
// must outlive the decoder. Gives stereo frames whatever the file holds: a
// mono file's one channel on both sides, a surround file's front pair.
class OggVorbisDecoder {
public:
	OggVorbisDecoder() = default;
	OggVorbisDecoder(const OggVorbisDecoder &) = delete;
	OggVorbisDecoder &operator=(const OggVorbisDecoder &) = delete;
	~OggVorbisDecoder();

	// What one pass forward over a file's pages found.
	struct Pages {
		// Where the last whole page with a good checksum ends (0 when none
		// does).
		uint64_t end = 0;
		// Whole pages whose checksum fails.
		uint64_t damaged = 0;
		// True when the end comes before a further stream (below).
		bool cut = false;
		// The pass's work: bytes run through the checksum and page starts
		// examined. Each byte is run through once, whatever the starts
		// claim, so this stays near the file's length.
		uint64_t checksummed = 0;
		uint64_t starts = 0;
	};

	// The library searches for the last page backwards from the end it is
	// given, rescanning to that end at every step, so bytes past the last
	// page make it quadratic: it is given the file up to the end found here
	// only. It searches the same way back from the first page of each
	// further stream, so the end also comes before a stream that starts
	// after more than 64 KiB without pages.
	static Pages find_pages(const uint8_t *p_bytes, uint64_t p_length);

	// False when the bytes are not an Ogg Vorbis file the library accepts.
	// p_length should be the end find_pages gives.
	bool open(const uint8_t *p_bytes, uint64_t p_length);
	void close();
	bool is_open() const { return file != nullptr; }

	int get_channels() const;
	int get_sample_rate() const;
	// Seconds, 0 when the file does not say.
	double get_length() const;

	// Places the decoder at a sample frame; false when the file refuses it.
	bool seek(uint64_t p_frame);
	// Decodes up to p_frames stereo frames into p_buffer and returns how many
	// it wrote: fewer only at the end of the file or after too many damaged
	// stretches in a row.
	int read(AudioFrame *p_buffer, int p_frames);

private:
	struct File;
	File *file = nullptr;
};
