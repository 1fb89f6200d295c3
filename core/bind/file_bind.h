#pragma once

#include "core/pool_vector.h"
#include "core/reference.h"

class FileAccess;

// Script-facing file access, published as File. Holds at most one open file
// (plain, encrypted or compressed) and forwards to it; the endian flag
// outlives closing and reopening.
class _File : public Reference {
	TDCLASS(_File, Reference);

	FileAccess *f = nullptr;
	bool eswap = false;

	// Bytes between the position and the end: what any length read from
	// the file can be bounded by before memory is set aside for it.
	int64_t _bytes_left() const;

protected:
	static void _bind_methods();

public:
	enum ModeFlags : uint32_t {
		READ = 1,
		WRITE = 2,
		READ_WRITE = 3,
		WRITE_READ = 7,
	};

	enum CompressionMode : uint32_t {
		COMPRESSION_FASTLZ,
		COMPRESSION_DEFLATE,
		COMPRESSION_ZSTD,
		COMPRESSION_GZIP,
	};

	Error open_encrypted(const String &p_path, ModeFlags p_mode_flags, const Vector<uint8_t> &p_key);
	Error open_encrypted_pass(const String &p_path, ModeFlags p_mode_flags, const String &p_pass);
	Error open_compressed(const String &p_path, ModeFlags p_mode_flags, CompressionMode p_compress_mode = COMPRESSION_FASTLZ);
	Error open(const String &p_path, ModeFlags p_mode_flags);
	void close();
	bool is_open() const;
	String get_path() const;
	String get_path_absolute() const;

	void seek(int64_t p_position);
	void seek_end(int64_t p_position = 0);
	int64_t get_position() const;
	int64_t get_len() const;
	bool eof_reached() const;

	uint8_t get_8() const;
	uint16_t get_16() const;
	uint32_t get_32() const;
	uint64_t get_64() const;
	float get_float() const;
	double get_double() const;
	float get_real() const;
	PoolVector<uint8_t> get_buffer(int p_length) const;
	String get_line() const;
	Vector<String> get_csv_line(const String &p_delim = ",") const;
	String get_as_text() const;
	String get_md5(const String &p_path) const;
	String get_sha256(const String &p_path) const;

	bool get_endian_swap();
	void set_endian_swap(bool p_swap);
	Error get_error() const;
	Variant get_var(bool p_allow_objects = false) const;

	void store_8(uint8_t p_dest);
	void store_16(uint16_t p_dest);
	void store_32(uint32_t p_dest);
	void store_64(uint64_t p_dest);
	void store_float(float p_dest);
	void store_double(double p_dest);
	void store_real(float p_real);
	void store_buffer(const PoolVector<uint8_t> &p_buffer);
	void store_line(const String &p_string);
	void store_csv_line(const Vector<String> &p_values, const String &p_delim = ",");
	void store_string(const String &p_string);
	void store_var(const Variant &p_var, bool p_full_objects = false);

	virtual void store_pascal_string(const String &p_string);
	virtual String get_pascal_string();

	bool file_exists(const String &p_name) const;
	uint64_t get_modified_time(const String &p_file) const;

	_File();
	~_File();
};
