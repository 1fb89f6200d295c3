#pragma once

// A file encrypted with AES-256 in ECB mode inside another open file (the
// base file), under a 32-byte key the caller supplies. Reading decrypts the
// whole content when the file is opened and checks it against the MD5
// digest of its header; writing collects the content in memory and
// encrypts it on close. Layout, little-endian:
//
//   "TUEC", mode (always 1), MD5 of the plain content (16 bytes), plain
//   length L (64-bit), then L bytes padded with zeros to a multiple of 16,
//   encrypted block by block.
//
// A wrong key cannot be told from damaged data: both fail the digest check.

#include "core/os/file_access.h"
#include "core/vector.h"

class FileAccessEncrypted : public FileAccess {
public:
	enum Mode {
		MODE_READ,
		MODE_WRITE_AES256,
		MODE_MAX
	};

private:
	Mode mode = MODE_MAX;
	// Kept until the object goes (closing does not clear it); wiped then.
	Vector<uint8_t> key;
	bool writing = false;
	FileAccess *file = nullptr;
	uint64_t base = 0;
	uint64_t length = 0;
	Vector<uint8_t> data;
	mutable int pos = 0;
	mutable bool eof = false;

	void _store_encrypted();

protected:
	// Encrypted files open only through open_and_parse: this does nothing.
	Error _open(const String &p_path, int p_mode_flags) override;
	uint64_t _get_modified_time(const String &p_file) override;

public:
	// p_base stands where the encrypted stream starts (reading) or is to be
	// written. On success the access owns it and closes it with itself; on
	// failure the caller keeps it.
	Error open_and_parse(FileAccess *p_base, const Vector<uint8_t> &p_key, Mode p_mode);
	// The key is the 32 characters of the password's MD5 text.
	Error open_and_parse_password(FileAccess *p_base, const String &p_key, Mode p_mode);

	void close() override;
	bool is_open() const override;

	void seek(uint64_t p_position) override;
	void seek_end(int64_t p_position = 0) override;
	uint64_t get_position() const override;
	uint64_t get_len() const override;

	bool eof_reached() const override;

	uint8_t get_8() override;
	int get_buffer(uint8_t *p_dst, int p_length) override;

	Error get_error() const override;

	void flush() override;
	void store_8(uint8_t p_dest) override;
	void store_buffer(const uint8_t *p_src, int p_length) override;

	bool file_exists(const String &p_name) override;

	FileAccessEncrypted() {}
	~FileAccessEncrypted() override;
};
