#pragma once

// A file stored as independently compressed blocks inside another file (the
// base file). Reading decompresses one block at a time, so any position
// costs one block; writing collects the whole content in memory and
// compresses it on close. Layout, all 32-bit little-endian:
//
//   magic (4 characters, "TCMP" unless configured), mode, block size,
//   total plain size, the compressed size of each of total / block size + 1
//   blocks, the compressed blocks in order, and the magic again.
//
// A header is checked against the base file before anything is allocated:
// a block size of 0 or beyond MAX_BLOCK_SIZE, more than MAX_BLOCK_COUNT
// blocks, a table or blocks that do not fit the file, and a block that does
// not decompress to its size are all refused as ERR_FILE_CORRUPT.

#include "core/io/compression.h"
#include "core/os/file_access.h"

class FileAccessCompressed : public FileAccess {
public:
	// The largest block a reader accepts (the plain buffer of one block
	// lives in memory); writers use 4 KiB.
	static constexpr uint32_t MAX_BLOCK_SIZE = 64 * 1024 * 1024;
	// The most blocks a reader accepts: the block table is held in memory
	// (16 bytes a block). Writers of 4 KiB blocks never come near it.
	static constexpr int64_t MAX_BLOCK_COUNT = int64_t(1) << 24;

private:
	struct ReadBlock {
		uint64_t offset = 0;
		uint32_t csize = 0;
	};

	// Held as an int: a caller may configure a number outside the modes,
	// which opening to write refuses.
	int cmode = Compression::MODE_ZSTD;
	bool writing = false;
	uint32_t write_pos = 0;
	uint32_t write_max = 0; // The highest end written: the total size.
	uint32_t write_buffer_size = 0;
	uint32_t block_size = 0;

	mutable bool read_eof = false;
	mutable bool at_end = false;
	// A block failed to read or decompress after the file was opened.
	bool read_corrupt = false;
	// Writing a whole-file save (reopen_replacing): freed before close(),
	// the object drops what it was given and the old file stays.
	bool replacing = false;
	// The blocks, or the base file's close, failed at the last close.
	bool write_failed = false;

	Vector<uint8_t> comp_buffer;
	int read_block = 0;
	int read_block_count = 0;
	int read_block_size = 0;
	mutable int read_pos = 0;
	Vector<ReadBlock> read_blocks;
	uint32_t read_total = 0;

	String magic = "TCMP";
	// One plain block when reading; the whole content when writing.
	Vector<uint8_t> buffer;
	FileAccess *f = nullptr;

	int _block_plain_size(int p_block) const;
	// Makes p_block current; false, with a report, when it cannot be read.
	bool _load_block(int p_block);
	void _fail_read();

protected:
	Error _open(const String &p_path, int p_mode_flags) override;
	// Refuses a mode or a configuration no file can be opened with, and
	// closes what is open.
	Error _check_open(int p_mode_flags);
	void _start_writing();
	uint64_t _get_modified_time(const String &p_file) override;

public:
	// Before a file is written: its magic (cut or space-filled to four
	// characters), codec and block size (1 to MAX_BLOCK_SIZE).
	void configure(const String &p_magic, int p_mode = Compression::MODE_ZSTD, int p_block_size = 4096);

	// For a caller that read and recognised the magic itself: takes the base
	// file, positioned right after the magic, and reads the rest of the
	// header. The base file is owned from here on, also when it is refused.
	Error open_after_magic(FileAccess *p_base);

	// The base file is opened with FileAccess::open_replacing.
	Error reopen_replacing(const String &p_path) override;
	void close() override;
	bool is_open() const override;

	void seek(uint64_t p_position) override;
	void seek_end(int64_t p_position = 0) override;
	uint64_t get_position() const override;
	uint64_t get_len() const override;

	bool eof_reached() const override;

	uint8_t get_8() override;
	int get_buffer(uint8_t *p_dst, int p_length) override;

	// ERR_FILE_EOF after a read past the end, ERR_FILE_CORRUPT after a block
	// that could not be read, ERR_FILE_CANT_WRITE after a close that could
	// not write the file.
	Error get_error() const override;

	// Compression happens at close only: this does nothing but check.
	void flush() override;
	void store_8(uint8_t p_dest) override;

	bool file_exists(const String &p_name) override;

	FileAccessCompressed() {}
	~FileAccessCompressed() override;
};
