/*
 * Serves file reads from bytes held in memory; seeks and reads share one position that never
 * passes the length, so the remaining count cannot wrap.
 */
#include "bytes_file.h"

#include <cstring>

BytesFile::BytesFile(const PoolVector<uint8_t> &p_bytes) :
		bytes(p_bytes), read(bytes.read()) {
}

void BytesFile::seek(uint64_t p_position) {
	pos = MIN(p_position, get_len());
	eof = false;
}

void BytesFile::seek_end(int64_t p_position) {
	const int64_t len = int64_t(get_len());
	seek(uint64_t(CLAMP(len + p_position, int64_t(0), len)));
}

uint8_t BytesFile::get_8() {
	if (pos >= get_len()) {
		eof = true;
		return 0;
	}
	return read.ptr()[pos++];
}

int BytesFile::get_buffer(uint8_t *p_dst, int p_length) {
	if (p_length <= 0) {
		return 0;
	}
	// With 10 bytes and pos 8, asking for 4 copies 2 and sets eof.
	const uint64_t n = MIN(uint64_t(p_length), get_len() - pos);
	if (n) {
		memcpy(p_dst, read.ptr() + pos, n);
	}
	pos += n;
	if (n < uint64_t(p_length)) {
		eof = true;
	}
	return int(n);
}
