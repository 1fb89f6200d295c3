#pragma once

// One-shot compression of whole memory buffers with the engine's four codecs.
// The caller owns both buffers: it sizes the destination of `compress` with
// get_max_compressed_buffer_size, and must know the decompressed size before
// `decompress`, since no codec here reports it in advance (the formats that
// use this class store it).
//
// Every call makes and frees its own codec state, so calls may run on any
// thread at once. The settings below are written once, at start-up, from the
// project settings of the same names.

#include "core/typedefs.h"

class Compression {
public:
	// Stored in compressed files and published to scripts: never renumber.
	// Held in an int, so that any number a file or a script gives is a value
	// the codecs can name and refuse.
	enum Mode : int {
		MODE_FASTLZ,
		MODE_DEFLATE,
		MODE_ZSTD,
		MODE_GZIP
	};

	// "compression/formats/zlib/compression_level": -1 is zlib's default.
	static int zlib_level;
	// "compression/formats/gzip/compression_level".
	static int gzip_level;
	// "compression/formats/zstd/compression_level".
	static int zstd_level;
	// "compression/formats/zstd/long_distance_matching".
	static bool zstd_long_distance_matching;
	// "compression/formats/zstd/window_log_size": the long window's size as a
	// power of two, used by both directions when long-distance matching is on.
	static int zstd_window_log_size;

	// The compressed size, or a negative value on failure.
	static int compress(uint8_t *p_dst, const uint8_t *p_src, int p_src_size, Mode p_mode = MODE_ZSTD);
	// The size `compress` needs for its destination, or -1.
	static int get_max_compressed_buffer_size(int p_src_size, Mode p_mode = MODE_ZSTD);
	// The decompressed size, or a negative value on failure (FastLZ gives 0).
	static int decompress(uint8_t *p_dst, int p_dst_max_size, const uint8_t *p_src, int p_src_size, Mode p_mode = MODE_ZSTD);
};
