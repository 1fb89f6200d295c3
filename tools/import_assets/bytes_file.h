#pragma once

#include "core/os/file_access.h"
#include "core/pool_vector.h"

// A read-only file over bytes already read: the image loaders decode from
// it, so a picture is decoded from the very bytes its digest is taken of.
class BytesFile : public FileAccess {
	PoolVector<uint8_t> bytes;
	PoolVector<uint8_t>::Read read;
	uint64_t pos = 0;
	bool eof = false;

protected:
	Error _open(const String &p_path, int p_mode_flags) override { return ERR_UNAVAILABLE; }
	uint64_t _get_modified_time(const String &p_file) override { return 0; }

public:
	explicit BytesFile(const PoolVector<uint8_t> &p_bytes);

	void close() override {}
	bool is_open() const override { return true; }
	void seek(uint64_t p_position) override;
	void seek_end(int64_t p_position) override;
	uint64_t get_position() const override { return pos; }
	uint64_t get_len() const override { return uint64_t(bytes.size()); }
	bool eof_reached() const override { return eof; }
	uint8_t get_8() override;
	int get_buffer(uint8_t *p_dst, int p_length) override;
	Error get_error() const override { return eof ? ERR_FILE_EOF : OK; }
	void flush() override {}
	void store_8(uint8_t p_dest) override {}
	bool file_exists(const String &p_name) override { return false; }
};
