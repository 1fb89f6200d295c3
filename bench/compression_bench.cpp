// Compression modes against the codec libraries called directly on the same
// 256 KiB of text-like data: the engine's wrapper should cost nothing beyond
// setting up its one-shot contexts.
#include "bench_pair.h"

#include "core/io/compression.h"

#include <zlib.h>
#include <zstd.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Built once, on the first call, and shared by every benchmark here. The fixed seed makes the
// bytes the same from run to run, so both sides of a pair, and separate runs, work on equal input.
const std::vector<uint8_t> &sample() {
	static std::vector<uint8_t> data = [] {
		static const char *words[] = { "node", "scene", "texture", "shader", "physics", "script", "signal", "resource", " ", "\n" };
		std::mt19937 rng(5);
		std::vector<uint8_t> b;
		// The size is tested before a whole word is appended, so the data can end a little past
		// 256 KiB: from 262143 bytes, "resource" takes it to 262151. Buffers must therefore be
		// sized from the vector, not from the constant.
		while (b.size() < 256 * 1024) {
			// The modulus has to equal the number of entries in the word table.
			const char *w = words[rng() % 10];
			b.insert(b.end(), w, w + strlen(w));
		}
		return b;
	}();
	return data;
}

// Compresses the sample once as input for the decompression benchmarks. The buffer starts at the
// worst-case size and is then cut to the length the compressor returns, because that length is
// later passed on as the input size.
std::vector<uint8_t> packed(Compression::Mode p_mode) {
	const std::vector<uint8_t> &src = sample();
	std::vector<uint8_t> out(Compression::get_max_compressed_buffer_size(int(src.size()), p_mode));
	out.resize(Compression::compress(out.data(), src.data(), int(src.size()), p_mode));
	return out;
}

void deflate_engine(benchmark::State &state) {
	const std::vector<uint8_t> &src = sample();
	// Allocated outside the loop, so the timing covers the compression call and not the buffer.
	std::vector<uint8_t> out(Compression::get_max_compressed_buffer_size(int(src.size()), Compression::MODE_DEFLATE));
	for (auto _ : state) {
		benchmark::DoNotOptimize(Compression::compress(out.data(), src.data(), int(src.size()), Compression::MODE_DEFLATE));
	}
}

void deflate_reference(benchmark::State &state) {
	const std::vector<uint8_t> &src = sample();
	std::vector<uint8_t> out(compressBound(src.size()));
	for (auto _ : state) {
		// zlib reads this as the capacity and overwrites it with the length written, so it is set
		// again on each pass; otherwise the next call would be offered only the previous result's
		// length.
		uLongf size = out.size();
		benchmark::DoNotOptimize(compress2(out.data(), &size, src.data(), src.size(), Z_DEFAULT_COMPRESSION));
	}
}

void inflate_engine(benchmark::State &state) {
	const std::vector<uint8_t> in = packed(Compression::MODE_DEFLATE);
	std::vector<uint8_t> out(sample().size());
	for (auto _ : state) {
		benchmark::DoNotOptimize(Compression::decompress(out.data(), int(out.size()), in.data(), int(in.size()), Compression::MODE_DEFLATE));
	}
}

// Decodes the very stream the engine's wrapper produced, so both sides do the same work. This
// relies on the deflate mode writing the zlib format, which is what uncompress reads.
void inflate_reference(benchmark::State &state) {
	const std::vector<uint8_t> in = packed(Compression::MODE_DEFLATE);
	std::vector<uint8_t> out(sample().size());
	for (auto _ : state) {
		uLongf size = out.size();
		benchmark::DoNotOptimize(uncompress(out.data(), &size, in.data(), in.size()));
	}
}

void zstd_compress_engine(benchmark::State &state) {
	const std::vector<uint8_t> &src = sample();
	std::vector<uint8_t> out(Compression::get_max_compressed_buffer_size(int(src.size()), Compression::MODE_ZSTD));
	for (auto _ : state) {
		benchmark::DoNotOptimize(Compression::compress(out.data(), src.data(), int(src.size()), Compression::MODE_ZSTD));
	}
}

void zstd_compress_reference(benchmark::State &state) {
	const std::vector<uint8_t> &src = sample();
	std::vector<uint8_t> out(ZSTD_compressBound(src.size()));
	for (auto _ : state) {
		// The level is spelled out here, while the engine's side uses whatever its mode is set to;
		// the ratio shows the wrapper's cost only while the two levels agree.
		benchmark::DoNotOptimize(ZSTD_compress(out.data(), out.size(), src.data(), src.size(), 3));
	}
}

void zstd_decompress_engine(benchmark::State &state) {
	const std::vector<uint8_t> in = packed(Compression::MODE_ZSTD);
	std::vector<uint8_t> out(sample().size());
	for (auto _ : state) {
		benchmark::DoNotOptimize(Compression::decompress(out.data(), int(out.size()), in.data(), int(in.size()), Compression::MODE_ZSTD));
	}
}

void zstd_decompress_reference(benchmark::State &state) {
	const std::vector<uint8_t> in = packed(Compression::MODE_ZSTD);
	std::vector<uint8_t> out(sample().size());
	for (auto _ : state) {
		// The capacity goes in by value and the length comes back as the result, so nothing needs
		// resetting between passes as it does with zlib.
		benchmark::DoNotOptimize(ZSTD_decompress(out.data(), out.size(), in.data(), in.size()));
	}
}

// FastLZ has no library to compare with; zlib's fastest level is what it
// stands in for.
void fastlz_compress_engine(benchmark::State &state) {
	const std::vector<uint8_t> &src = sample();
	std::vector<uint8_t> out(Compression::get_max_compressed_buffer_size(int(src.size()), Compression::MODE_FASTLZ));
	for (auto _ : state) {
		benchmark::DoNotOptimize(Compression::compress(out.data(), src.data(), int(src.size()), Compression::MODE_FASTLZ));
	}
}

void fastlz_compress_reference(benchmark::State &state) {
	const std::vector<uint8_t> &src = sample();
	std::vector<uint8_t> out(compressBound(src.size()));
	for (auto _ : state) {
		uLongf size = out.size();
		benchmark::DoNotOptimize(compress2(out.data(), &size, src.data(), src.size(), Z_BEST_SPEED));
	}
}

} // namespace

TANDU_BENCH_PEER(CompressionDeflate, deflate_engine, deflate_reference);
TANDU_BENCH_PEER(CompressionInflate, inflate_engine, inflate_reference);
TANDU_BENCH_PEER(CompressionZstd, zstd_compress_engine, zstd_compress_reference);
TANDU_BENCH_PEER(DecompressionZstd, zstd_decompress_engine, zstd_decompress_reference);
TANDU_BENCH_PEER(CompressionFastlzVsZlibFastest, fastlz_compress_engine, fastlz_compress_reference);
