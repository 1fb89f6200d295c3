#pragma once

// Zip archives (extension "zip" or "pcz") as resource packs: every entry is
// served read-only as "res://" followed by its name, inflated on the fly.
// The archive is read by minizip through callbacks over the engine's own
// file layer, so archives are read wherever files can be read, packs
// included.
//
// Debian's minizip has neither a seek inside an open entry nor a way back
// from a handle to its callbacks' opaque value. So each handle's file access
// is kept beside the handle, and a seek reopens the entry when it goes back
// and reads forward to the position.

#include "core/io/file_access_pack.h"
#include "core/map.h"

class ZipArchive : public PackSource {
public:
	struct File {
		int package = -1;
		// The entry's place in the central directory, as minizip reports it.
		uint64_t pos_in_zip_directory = 0;
		uint64_t num_of_file = 0;
	};

	// What a minizip handle reads through: a file access on the archive and
	// a stretch of positions that reads are moved from, to where an entry
	// really lies (see get_file_handle).
	struct Source {
		FileAccess *file = nullptr; // Owned.
		uint64_t moved_from = 0;
		uint64_t moved_length = 0;
		uint64_t moved_to = 0;
	};

private:
	struct Package {
		String filename;
		void *zfile = nullptr; // A minizip handle.
		Source *source = nullptr; // What zfile reads through; owned.
	};

	Vector<Package> packages;
	Map<String, File> files;

	static ZipArchive *instance;

public:
	// Made on first use when start-up has not made it.
	static ZipArchive *get_singleton();

	bool try_open_pack(const String &p_path) override;
	// Never null: an access that could not open answers as not open.
	FileAccess *get_file(const String &p_path, PackedData::PackedFile *p_file) override;

	bool file_exists(String p_name) const;

	// A handle of its own on the entry, with the entry open for reading,
	// what it reads through in r_source and the entry's size in r_size;
	// null on failure.
	void *get_file_handle(String p_file, Source **r_source, uint64_t *r_size) const;
	// Closes the entry, the handle and what it reads through.
	void close_handle(void *p_file, Source *p_source) const;

	ZipArchive();
	~ZipArchive() override;
};

class FileAccessZip : public FileAccess {
	void *zfile = nullptr;              // A minizip handle on the open entry.
	ZipArchive::Source *zfile_source = nullptr; // What zfile reads through; owned.
	uint64_t uncompressed_size = 0;

	mutable bool at_eof = false;
	// A read met damaged data: the entry ends there (the library would give
	// the same error at every later read, and readers that loop until the
	// end would never stop), and get_error reports ERR_FILE_CORRUPT.
	bool read_failed = false;

protected:
	Error _open(const String &p_path, int p_mode_flags) override;
	uint64_t _get_modified_time(const String &p_file) override { return 0; }

public:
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

	bool file_exists(const String &p_name) override;

	FileAccessZip(const String &p_path, const PackedData::PackedFile &p_file);
	~FileAccessZip() override;
};
