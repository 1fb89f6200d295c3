/*
 * Turns whole memory buffers into FastLZ, deflate, gzip or zstd data and back, with a switch on
 * the mode in each entry point. Deflate and gzip share one zlib path and differ only in window
 * bits and level. compress is never told how large its destination is, so the size query has to
 * come first, with the same source size and mode. zlib and zstd failures become negative results,
 * while FastLZ's own return value is passed on as it is.
 */
#include "core/io/compression.h"

#include "core/error_macros.h"
#include "core/io/fastlz.h"
#include "core/io/zip_io.h"

#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <climits>
#include <cstring>

int Compression::zlib_level = Z_DEFAULT_COMPRESSION;
int Compression::gzip_level = Z_DEFAULT_COMPRESSION;
int Compression::zstd_level = 3;
bool Compression::zstd_long_distance_matching = false;
// As a power of two, 27 means a window of 128 MiB.
int Compression::zstd_window_log_size = 27;

namespace {

// FastLZ wants at least this many input bytes; shorter inputs are padded
// with zeros and always come back at this size.
constexpr int FASTLZ_MIN_INPUT = 16;
// FastLZ's documented output floor, whatever the input size.
constexpr int FASTLZ_MIN_OUTPUT = 66;

// window bits: 15 is the largest window; adding 16 selects the gzip wrapper.
int zlib_window_bits(Compression::Mode p_mode) {
	return p_mode == Compression::MODE_DEFLATE ? MAX_WBITS : MAX_WBITS + 16;
}

// Must run before deflateInit2 or inflateInit2, which read the allocator fields.
void zlib_prepare(z_stream &p_strm) {
	memset(&p_strm, 0, sizeof(p_strm));
	// The zip layer's pair: engine memory, cleared.
	p_strm.zalloc = zipio_alloc;
	p_strm.zfree = zipio_free;
	p_strm.opaque = Z_NULL;
}

// zstd reports errors as huge sizes; callers here get them as negative codes.
int zstd_result(size_t p_result) {
	if (ZSTD_isError(p_result)) {
		// A too small destination, zstd's code 70, comes back as -70. Callers should test the sign
		// only, as -1 also stands for a size past the int range.
		return -int(ZSTD_getErrorCode(p_result));
	}
	return p_result > size_t(INT_MAX) ? -1 : int(p_result);
}

} // namespace

int Compression::compress(uint8_t *p_dst, const uint8_t *p_src, int p_src_size, Mode p_mode) {
	FAIL_IF_V(p_src_size < 0, -1);
	switch (p_mode) {
		case MODE_FASTLZ: {
			// Five bytes are compressed as sixteen, and the true length is not recorded, so the
			// reader has to supply it.
			if (p_src_size < FASTLZ_MIN_INPUT) {
				uint8_t padded[FASTLZ_MIN_INPUT] = {};
				if (p_src_size > 0) {
					memcpy(padded, p_src, p_src_size);
				}
				return fastlz_compress(padded, FASTLZ_MIN_INPUT, p_dst);
			}
			return fastlz_compress(p_src, p_src_size, p_dst);
		}
		case MODE_DEFLATE:
		case MODE_GZIP: {
			int level = p_mode == MODE_DEFLATE ? zlib_level : gzip_level;
			z_stream strm;
			zlib_prepare(strm);
			int err = deflateInit2(&strm, level, Z_DEFLATED, zlib_window_bits(p_mode), 8, Z_DEFAULT_STRATEGY);
			if (err != Z_OK) {
				return -1;
			}
			// Asked after deflateInit2, since the bound depends on the stream's settings and
			// wrapper.
			uLong bound = deflateBound(&strm, uLong(p_src_size));
			if (bound > uLong(INT_MAX)) {
				deflateEnd(&strm);
				return -1;
			}
			strm.avail_in = uInt(p_src_size);
			strm.next_in = const_cast<Bytef *>(p_src);
			// This limit is the computed bound, not a size from the caller, so p_dst must really
			// hold that many bytes.
			strm.avail_out = uInt(bound);
			strm.next_out = p_dst;
			err = deflate(&strm, Z_FINISH);
			int total = int(bound - strm.avail_out);
			deflateEnd(&strm);
			// Only a destination smaller than the bound can stop it short.
			return err == Z_STREAM_END ? total : -1;
		}
		case MODE_ZSTD: {
			ZSTD_CCtx *cctx = ZSTD_createCCtx();
			if (!cctx) {
				return -1;
			}
			ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, zstd_level);
			if (zstd_long_distance_matching) {
				ZSTD_CCtx_setParameter(cctx, ZSTD_c_enableLongDistanceMatching, 1);
				ZSTD_CCtx_setParameter(cctx, ZSTD_c_windowLog, zstd_window_log_size);
			}
			// ZSTD_compress2 honours the parameters set above; the older
			// one-call form with a level would silently drop the long window.
			size_t result = ZSTD_compress2(cctx, p_dst, ZSTD_compressBound(size_t(p_src_size)), p_src, size_t(p_src_size));
			ZSTD_freeCCtx(cctx);
			return zstd_result(result);
		}
	}
	FAIL_NOW_V(-1);
}

int Compression::get_max_compressed_buffer_size(int p_src_size, Mode p_mode) {
	FAIL_IF_V(p_src_size < 0, -1);
	switch (p_mode) {
		case MODE_FASTLZ: {
			// Worked in 64 bits, as the product with 6 passes the int range from about 358 million
			// bytes. An input of 1000 gives 1060, and one of 10 gives 50 fewer than the floor's 66
			// once rounded, so the floor applies.
			int64_t size = int64_t(p_src_size) + int64_t(p_src_size) * 6 / 100;
			if (size < FASTLZ_MIN_OUTPUT) {
				size = FASTLZ_MIN_OUTPUT;
			}
			return size > INT_MAX ? -1 : int(size);
		}
		case MODE_DEFLATE:
		case MODE_GZIP: {
			// This stream compresses nothing; it exists only so that deflateBound can count the
			// chosen wrapper.
			z_stream strm;
			zlib_prepare(strm);
			int err = deflateInit2(&strm, Z_DEFAULT_COMPRESSION, Z_DEFLATED, zlib_window_bits(p_mode), 8, Z_DEFAULT_STRATEGY);
			if (err != Z_OK) {
				return -1;
			}
			uLong bound = deflateBound(&strm, uLong(p_src_size));
			deflateEnd(&strm);
			return bound > uLong(INT_MAX) ? -1 : int(bound);
		}
		case MODE_ZSTD: {
			size_t bound = ZSTD_compressBound(size_t(p_src_size));
			return (ZSTD_isError(bound) || bound > size_t(INT_MAX)) ? -1 : int(bound);
		}
	}
	FAIL_NOW_V(-1);
}

int Compression::decompress(uint8_t *p_dst, int p_dst_max_size, const uint8_t *p_src, int p_src_size, Mode p_mode) {
	FAIL_IF_V(p_src_size < 0 || p_dst_max_size < 0, -1);
	switch (p_mode) {
		case MODE_FASTLZ: {
			// The scratch block takes the padded form whole, and only the bytes asked for are
			// copied. With a destination of 5, five bytes arrive but the result is FastLZ's count
			// for the block, 16.
			if (p_dst_max_size < FASTLZ_MIN_INPUT) {
				uint8_t padded[FASTLZ_MIN_INPUT] = {};
				int ret = fastlz_decompress(p_src, p_src_size, padded, FASTLZ_MIN_INPUT);
				if (p_dst_max_size > 0) {
					memcpy(p_dst, padded, p_dst_max_size);
				}
				return ret;
			}
			return fastlz_decompress(p_src, p_src_size, p_dst, p_dst_max_size);
		}
		case MODE_DEFLATE:
		case MODE_GZIP: {
			z_stream strm;
			zlib_prepare(strm);
			int err = inflateInit2(&strm, zlib_window_bits(p_mode));
			FAIL_IF_V(err != Z_OK, -1);
			strm.avail_in = uInt(p_src_size);
			strm.next_in = const_cast<Bytef *>(p_src);
			strm.avail_out = uInt(p_dst_max_size);
			strm.next_out = p_dst;
			err = inflate(&strm, Z_FINISH);
			int total = int(strm.total_out);
			// Freed before the check below, which returns early and would otherwise leak the
			// state.
			inflateEnd(&strm);
			FAIL_IF_V(err != Z_STREAM_END, -1);
			return total;
		}
		case MODE_ZSTD: {
			ZSTD_DCtx *dctx = ZSTD_createDCtx();
			if (!dctx) {
				return -1;
			}
			// The decoder refuses frames whose window exceeds its limit, so data written with a
			// larger window needs the same setting here.
			if (zstd_long_distance_matching) {
				ZSTD_DCtx_setParameter(dctx, ZSTD_d_windowLogMax, zstd_window_log_size);
			}
			size_t result = ZSTD_decompressDCtx(dctx, p_dst, size_t(p_dst_max_size), p_src, size_t(p_src_size));
			ZSTD_freeDCtx(dctx);
			return zstd_result(result);
		}
	}
	// Reached only by a mode outside the enum, since every case returns.
	FAIL_NOW_V(-1);
}
