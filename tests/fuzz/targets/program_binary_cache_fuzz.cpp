// A program binary cache file as read from the user's cache folder: refused
// or taken whole, never read past its end. A file taken gives back the same
// bytes when made again from what was read.
#include "fuzz_target.h"

#include "drivers/gles2/program_binary_cache_gles2.h"

#include <cstdlib>
#include <cstring>

TANDU_FUZZ_TARGET(program_binary_cache) {
	// Read for a fixed key, and for the key the file itself names, so that
	// the checks past the key are reached too.
	ProgramBinaryCacheGLES2::Key keys[2];
	keys[0].hash = 0x5eed5eed5eed5eedull;
	keys[0].length = 4096;
	if (size >= 20) {
		for (int i = 0; i < 8; i++) {
			keys[1].hash |= uint64_t(data[4 + i]) << (8 * i);
			keys[1].length |= uint64_t(data[12 + i]) << (8 * i);
		}
	}
	for (const ProgramBinaryCacheGLES2::Key &key : keys) {
		uint32_t format = 0;
		const uint8_t *binary = nullptr;
		uint32_t length = 0;
		const char *reason = nullptr;
		if (ProgramBinaryCacheGLES2::parse_file(data, size, key, format, binary, length, reason) != OK) {
			if (!reason || binary || length) {
				abort();
			}
			continue;
		}
		if (binary != data + ProgramBinaryCacheGLES2::HEADER_BYTES || size_t(length) != size - ProgramBinaryCacheGLES2::HEADER_BYTES) {
			abort();
		}
		const Vector<uint8_t> again = ProgramBinaryCacheGLES2::make_file(key, format, binary, length);
		if (size_t(again.size()) != size || memcmp(again.ptr(), data, size) != 0) {
			abort();
		}
	}
	return 0;
}
