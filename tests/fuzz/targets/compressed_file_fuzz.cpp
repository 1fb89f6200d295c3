// The compressed file reader over arbitrary bytes: the header, the block
// table and every block, read in sequence and then at scattered positions.
#include "fuzz_target.h"
#include "memory_file.h"

#include "core/io/file_access_compressed.h"

#include <cstdlib>

TANDU_FUZZ_TARGET(compressed_file) {
	FuzzMemoryFile *base = memnew(FuzzMemoryFile(data, size));
	uint8_t magic[4];
	if (base->get_buffer(magic, 4) != 4) {
		memdelete(base);
		return 0;
	}
	FileAccessCompressed *fa = memnew(FileAccessCompressed);
	if (fa->open_after_magic(base) != OK) {
		memdelete(fa);
		return 0;
	}
	uint32_t len = fa->get_len();
	uint8_t chunk[1024];
	uint32_t total = 0;
	int got;
	while ((got = fa->get_buffer(chunk, sizeof(chunk))) > 0) {
		total += uint32_t(got);
		if (total > len) {
			abort();
		}
	}
	for (uint32_t i = 0; i < 8 && len; i++) {
		fa->seek((len / 8) * i + i);
		fa->get_8();
	}
	memdelete(fa);
	return 0;
}
