#pragma once

#include "core/os/file_access.h"

// A write-only file over a descriptor the importer opened itself (in a
// staging folder, by openat, without following a link), for the writers
// that take a file: whatever becomes of the folder's names meanwhile, the
// bytes go where the descriptor leads. Owns the descriptor; close() says
// through get_error() whether every byte was written.
class DescriptorFile : public FileAccess {
	int fd = -1;
	uint64_t pos = 0;
	uint64_t len = 0;
	Error error = OK;

protected:
	Error _open(const String &p_path, int p_mode_flags) override { return ERR_UNAVAILABLE; }
	uint64_t _get_modified_time(const String &p_file) override { return 0; }

public:
	explicit DescriptorFile(int p_fd) :
			fd(p_fd) {}
	~DescriptorFile() override;

	void close() override;
	bool is_open() const override { return fd >= 0; }
	void seek(uint64_t p_position) override { pos = p_position; }
	void seek_end(int64_t p_position) override { pos = uint64_t(MAX(int64_t(len) + p_position, int64_t(0))); }
	uint64_t get_position() const override { return pos; }
	uint64_t get_len() const override { return len; }
	bool eof_reached() const override { return pos >= len; }
	uint8_t get_8() override { return 0; }
	int get_buffer(uint8_t *p_dst, int p_length) override { return 0; }
	Error get_error() const override { return error; }
	void flush() override {}
	void store_8(uint8_t p_byte) override { store_buffer(&p_byte, 1); }
	void store_buffer(const uint8_t *p_src, int p_length) override;
	bool file_exists(const String &p_name) override { return false; }
};
