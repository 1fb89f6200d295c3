#pragma once

// A read-only file access over a byte buffer that the caller keeps alive:
// what the fuzz targets of file readers hand them, so that every input is
// read without touching the disk.

#include "core/os/file_access.h"

#include <cstring>

class FuzzMemoryFile : public FileAccess {
	const uint8_t *data = nullptr;
	uint32_t length = 0;
	uint32_t pos = 0;
	bool eof = false;

protected:
	Error _open(const String &p_path, int p_mode_flags) override { return ERR_UNAVAILABLE; }
	uint64_t _get_modified_time(const String &p_file) override { return 0; }

public:
	void close() override { data = nullptr; }
	bool is_open() const override { return data != nullptr; }
	void seek(uint64_t p_position) override {
		pos = p_position > length ? length : p_position;
		eof = false;
	}
	void seek_end(int64_t p_position) override { seek(uint64_t(length + p_position)); }
	uint64_t get_position() const override { return pos; }
	uint64_t get_len() const override { return length; }
	bool eof_reached() const override { return eof; }
	uint8_t get_8() override {
		if (pos >= length) {
			eof = true;
			return 0;
		}
		return data[pos++];
	}
	int get_buffer(uint8_t *p_dst, int p_length) override {
		if (p_length <= 0) {
			return 0;
		}
		uint32_t left = length - pos;
		uint32_t n = uint32_t(p_length) < left ? uint32_t(p_length) : left;
		if (n) {
			memcpy(p_dst, data + pos, n);
		}
		pos += n;
		if (n < uint32_t(p_length)) {
			eof = true;
		}
		return int(n);
	}
	Error get_error() const override { return eof ? ERR_FILE_EOF : OK; }
	void flush() override {}
	void store_8(uint8_t p_dest) override {}
	bool file_exists(const String &p_name) override { return false; }

	FuzzMemoryFile(const uint8_t *p_data, size_t p_size) :
			data(p_data ? p_data : (const uint8_t *)""), length(uint32_t(p_size)) {}
};
