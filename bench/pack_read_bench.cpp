// Reading a packed file through the file layer against fread of the same
// bytes from a plain file: whole in 64 KiB blocks, and in small 16-byte reads
// as resource loaders make them.
#include "bench_pair.h"
#include "bench_temp_dir.h"

#include "core/io/file_access_pack.h"
#include "core/os/file_access.h"
#include "core/os/memory.h"

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int PACK_FILE_SIZE = 4 << 20;
constexpr int BLOCK = 65536;
constexpr int SMALL_READ = 16;

// Appends the lowest byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void put32(std::string &r_out, uint32_t p_v) {
	for (int i = 0; i < 4; i++) {
		r_out += char((p_v >> (i * 8)) & 0xFF);
	}
}

void put64(std::string &r_out, uint64_t p_v) {
	put32(r_out, uint32_t(p_v));
	put32(r_out, uint32_t(p_v >> 32));
}

// An nftw callback: a non-zero result from remove stops the walk.
int remove_entry(const char *p_path, const struct stat *, int, struct FTW *) {
	return ::remove(p_path);
}

// A pack holding one 4 MiB file, and the same bytes as a plain file, made
// once in a temporary directory that goes at exit.
struct PackFixture {
	std::string dir;
	std::string plain;
	PackedData *packs = nullptr;

	PackFixture() {
		// mkdtemp writes the chosen name over the X's, so it needs a string it can change.
		std::string pattern = bench_temp_path("pack-XXXXXX");
		dir = mkdtemp(&pattern[0]);
		std::string data(PACK_FILE_SIZE, '\0');
		for (int i = 0; i < PACK_FILE_SIZE; i++) {
			// The shifted term makes each 512-byte stretch differ from the one before: byte 0 is
			// 0, but byte 512 is 1. Without it the data would repeat every 256 bytes.
			data[i] = char(i * 31 + (i >> 9));
		}
		plain = dir + "/plain.bin";
		FILE *f = fopen(plain.c_str(), "wb");
		fwrite(data.data(), 1, data.size(), f);
		fclose(f);

		std::string path = "res://big.bin";
		std::string pack = "TUPC";
		put32(pack, 1);
		put32(pack, 3);
		put32(pack, 1);
		put32(pack, 0);
		pack += std::string(64, '\0');
		put32(pack, 1);
		put32(pack, uint32_t(path.size()));
		pack += path;
		// Where the data starts: 88 bytes come before the path length, then 4 for that length, 13
		// for the path, and 32 for this offset, the size and 16 zero bytes, 137 in all. A field
		// added above must be added to this sum too.
		put64(pack, 88 + 4 + path.size() + 32);
		put64(pack, data.size());
		pack += std::string(16, '\0');
		pack += data;
		std::string pack_path = dir + "/game.pck";
		f = fopen(pack_path.c_str(), "wb");
		fwrite(pack.data(), 1, pack.size(), f);
		fclose(f);

		packs = memnew(PackedData);
		packs->add_pack(String::utf8(pack_path.c_str()));
	}

	~PackFixture() {
		// The pack object goes before the file it was given is deleted.
		memdelete(packs);
		// FTW_DEPTH visits the contents before the directory, which can only be removed empty;
		// FTW_PHYS keeps the walk from following links.
		nftw(dir.c_str(), remove_entry, 8, FTW_DEPTH | FTW_PHYS);
	}
};

PackFixture &fixture() {
	static PackFixture f;
	return f;
}

void pack_read_blocks(benchmark::State &state) {
	fixture();
	std::vector<uint8_t> buf(BLOCK);
	for (auto _ : state) {
		FileAccess *f = FileAccess::open("res://big.bin", FileAccess::READ);
		int64_t total = 0;
		int got;
		while ((got = f->get_buffer(buf.data(), BLOCK)) > 0) {
			total += got;
		}
		memdelete(f);
		benchmark::DoNotOptimize(total);
	}
	state.SetBytesProcessed(state.iterations() * PACK_FILE_SIZE);
}

void fread_blocks(benchmark::State &state) {
	std::string path = fixture().plain;
	std::vector<uint8_t> buf(BLOCK);
	for (auto _ : state) {
		FILE *f = fopen(path.c_str(), "rb");
		int64_t total = 0;
		size_t got;
		while ((got = fread(buf.data(), 1, BLOCK, f)) > 0) {
			total += int64_t(got);
		}
		fclose(f);
		benchmark::DoNotOptimize(total);
	}
	state.SetBytesProcessed(state.iterations() * PACK_FILE_SIZE);
}

void pack_read_small(benchmark::State &state) {
	fixture();
	uint8_t buf[SMALL_READ];
	for (auto _ : state) {
		FileAccess *f = FileAccess::open("res://big.bin", FileAccess::READ);
		int64_t total = 0;
		int got;
		while ((got = f->get_buffer(buf, SMALL_READ)) > 0) {
			total += got;
		}
		memdelete(f);
		benchmark::DoNotOptimize(total);
	}
	state.SetBytesProcessed(state.iterations() * PACK_FILE_SIZE);
}

void fread_small(benchmark::State &state) {
	std::string path = fixture().plain;
	// stdio reads ahead into its own buffer, so most of these 16-byte reads are plain memory
	// copies with no system call.
	uint8_t buf[SMALL_READ];
	for (auto _ : state) {
		FILE *f = fopen(path.c_str(), "rb");
		int64_t total = 0;
		size_t got;
		while ((got = fread(buf, 1, SMALL_READ, f)) > 0) {
			total += int64_t(got);
		}
		fclose(f);
		benchmark::DoNotOptimize(total);
	}
	state.SetBytesProcessed(state.iterations() * PACK_FILE_SIZE);
}

} // namespace

TANDU_BENCH_FLOOR(pack_read_64k_blocks, pack_read_blocks, fread_blocks);
TANDU_BENCH_FLOOR(pack_read_16_byte_reads, pack_read_small, fread_small);
