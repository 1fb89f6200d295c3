#pragma once

// Resource packs: the registry of every file that the loaded packs hold, the
// readers of their container formats, and the read-only file and directory
// accessors over packed files.
//
// The registry is asked first on every open that does not write, so packed
// files shadow those on disk. Paths are found by the MD5 of their UTF-8 text
// exactly as given: no case folding and no simplification. Only plain res://
// paths are registered: a pack never answers for user:// or the file system.

#include "core/list.h"
#include "core/map.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/set.h"
#include "core/vector.h"

// The version of the engine that writes packs; packs of a newer engine are
// refused.
enum {
	PACK_FORMAT_VERSION = 1,
	PACK_ENGINE_MAJOR = 3,
	PACK_ENGINE_MINOR = 1,
	PACK_ENGINE_PATCH = 0,
};

// "TUPC" read as one little-endian 32-bit word.
#define PACK_HEADER_MAGIC 0x43505554

class PackSource;

class PackedData {
	friend class FileAccessPack;
	friend class DirAccessPack;
	friend class PackSource;

public:
	struct PackedFile {
		String pack;         // The container file, as given to add_pack.
		uint64_t offset = 0; // 0 marks an erased entry.
		uint64_t size = 0;
		uint8_t md5[16] = {};
		PackSource *src = nullptr; // Not owned.
	};

	// The 16-byte MD5 of a path, as two little-endian halves.
	struct PathMD5 {
		uint64_t a = 0;
		uint64_t b = 0;

		bool operator<(const PathMD5 &p_md5) const {
			if (p_md5.a == a) {
				return b < p_md5.b;
			}
			return a < p_md5.a;
		}
		bool operator==(const PathMD5 &p_md5) const {
			return a == p_md5.a && b == p_md5.b;
		}

		PathMD5() {}
		explicit PathMD5(const Vector<uint8_t> &p_buf);
	};

	// The most folders a packed path may nest. The directory accessor and
	// whatever walks res:// go one level at a time, and the folder tree is
	// kept in memory per level; 1,024 levels, the depth a node tree may
	// have, are far beyond any real game's and keep every walk well inside
	// a thread's stack. A pack that lists a deeper path is refused whole.
	static const int MAX_PATH_DEPTH = 1024;

	struct PackedDir {
		PackedDir *parent = nullptr;
		String name;
		Map<String, PackedDir *> subdirs; // Owned.
		Set<String> files;
	};

private:
	Map<PathMD5, PackedFile> files;
	Vector<PackSource *> sources;
	PackedDir *root;

	static PackedData *singleton;

	void _free_packed_dirs(PackedDir *p_dir);

public:
	static PackedData *get_singleton() { return singleton; }

	// Whether a path listed by pack p_pack nests at most MAX_PATH_DEPTH
	// folders; reports the refusal of the pack when not. For the sources,
	// before they register anything.
	static bool check_path_depth(const String &p_pack, const String &p_path);

	// Takes ownership; a null source is ignored.
	void add_pack_source(PackSource *p_source);
	// Offers the file to each source in turn; ERR_FILE_UNRECOGNIZED when none reads it.
	Error add_pack(const String &p_path);
	// Registers one file; when two packs list a path the later one serves it.
	void add_path(const String &p_pkg_path, const String &p_path, uint64_t p_ofs, uint64_t p_size, const uint8_t *p_md5, PackSource *p_src);

	// A new read-only access over a packed file, or null when no pack serves it.
	FileAccess *open_from_packs(const String &p_path);
	// Erased entries count as present.
	bool has_packed_path(const String &p_path);

	PackedData();
	~PackedData();
};

class PackSource {
public:
	// Registers the container's files with add_path when it is of this
	// source's format; false when it is not or cannot be read.
	virtual bool try_open_pack(const String &p_path) = 0;
	// A new read-only file access over the entry, owned by the caller.
	virtual FileAccess *get_file(const String &p_path, PackedData::PackedFile *p_file) = 0;
	virtual ~PackSource() {}
};

// The engine's own pack format, at the start of a file or appended to it.
class PackedSourcePCK : public PackSource {
public:
	bool try_open_pack(const String &p_path) override;
	FileAccess *get_file(const String &p_path, PackedData::PackedFile *p_file) override;
};

// One packed file: the container reopened for reading, every read and seek
// kept inside the entry's byte window.
class FileAccessPack : public FileAccess {
	PackedData::PackedFile pf;

	uint64_t pos = 0;
	bool eof = false;
	// The container ended inside the window: it was cut on disk after its
	// table was read. Reads end there and report ERR_FILE_CORRUPT.
	bool cut_short = false;
	String path; // For reports.
	FileAccessOwner f; // The container.

	void _container_cut_short();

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

	void set_endian_swap(bool p_swap) override;

	Error get_error() const override;

	void flush() override;
	void store_8(uint8_t p_dest) override;
	void store_buffer(const uint8_t *p_src, int p_length) override;

	bool file_exists(const String &p_name) override;

	FileAccessPack(const String &p_path, const PackedData::PackedFile &p_file);
	~FileAccessPack() override;
};

// The packs' directory tree, listed and walked like a directory. Read-only:
// creating, renaming and removing are refused.
class DirAccessPack : public DirAccess {
	PackedData::PackedDir *current;

	List<String> list_dirs;
	List<String> list_files;
	bool cdir = false;

public:
	Error list_dir_begin() override;
	using DirAccess::get_next;
	String get_next() override;
	bool current_is_dir() const override;
	bool current_is_hidden() const override;
	void list_dir_end() override;

	int get_drive_count() override;
	String get_drive(int p_drive) override;

	Error change_dir(String p_dir) override;
	String get_current_dir() override;

	// Names are matched bare, in the current directory only.
	bool file_exists(String p_file) override;
	bool dir_exists(String p_dir) override;

	Error make_dir(String p_dir) override;
	Error rename(String p_from, String p_to) override;
	Error remove(String p_name) override;

	uint64_t get_space_left() override;

	String get_filesystem_type() const override;

	DirAccessPack();
	~DirAccessPack() override;
};
