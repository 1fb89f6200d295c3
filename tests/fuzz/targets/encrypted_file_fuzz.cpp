// The encrypted file reader over arbitrary bytes, under a fixed key (the
// bytes 0 to 31): the header, the length against the file, the decryption
// and the digest check; a file that opens is then read through and at
// scattered positions.
#include "fuzz_target.h"
#include "memory_file.h"

#include "core/io/file_access_encrypted.h"

#include <cstdlib>

TANDU_FUZZ_TARGET(encrypted_file) {
	Vector<uint8_t> key;
	for (int i = 0; i < 32; i++) {
		key.push_back(uint8_t(i));
	}
	FuzzMemoryFile *base = memnew(FuzzMemoryFile(data, size));
	FileAccessEncrypted *fa = memnew(FileAccessEncrypted);
	if (fa->open_and_parse(base, key, FileAccessEncrypted::MODE_READ) != OK) {
		// Refused files stay the caller's.
		memdelete(fa);
		memdelete(base);
		return 0;
	}
	const uint64_t len = fa->get_len();
	uint8_t chunk[1024];
	uint64_t total = 0;
	int got;
	while ((got = fa->get_buffer(chunk, sizeof(chunk))) > 0) {
		total += uint64_t(got);
		if (total > len) {
			abort();
		}
	}
	if (total != len || !fa->eof_reached()) {
		abort();
	}
	for (uint64_t i = 0; i < 8 && len; i++) {
		fa->seek((len / 8) * i + i);
		fa->get_8();
	}
	memdelete(fa);
	return 0;
}
