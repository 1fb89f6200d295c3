#pragma once

// The engine's binary resource format: one main resource with the
// sub-resources it owns in one file, references to resources of other
// files, and every property value in a compact typed encoding. The plain
// form starts with "RSRC"; the compressed form starts with "RSCC" and holds
// the rest of the plain form inside a compressed-file container.
//
// The loader trusts nothing it reads: every length, count, index and offset
// is checked against the bytes that are really there before it is used, and
// containers nest only to a fixed depth, so a corrupt file ends the load
// with ERR_FILE_CORRUPT and one error report.

#include "core/flat_hash_map.h"
#include "core/hashfuncs.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/io/stored_resource_check.h"
#include "core/list.h"
#include "core/map.h"
#include "core/os/file_access.h"
#include "core/property_info.h"
#include "core/set.h"

#include <cstring>


namespace BinaryResource {

// The value codes: a u32 before every encoded value.
enum ValueCode : uint32_t {
	VARIANT_NIL = 1,
	VARIANT_BOOL = 2,
	VARIANT_INT = 3,
	VARIANT_REAL = 4,
	VARIANT_STRING = 5,
	VARIANT_VECTOR2 = 10,
	VARIANT_RECT2 = 11,
	VARIANT_VECTOR3 = 12,
	VARIANT_PLANE = 13,
	VARIANT_QUAT = 14,
	VARIANT_AABB = 15,
	VARIANT_MATRIX3 = 16,
	VARIANT_TRANSFORM = 17,
	VARIANT_MATRIX32 = 18,
	VARIANT_COLOR = 20,
	VARIANT_IMAGE = 21, // Only files of older writers carry it.
	VARIANT_NODE_PATH = 22,
	VARIANT_RID = 23,
	VARIANT_OBJECT = 24,
	VARIANT_DICTIONARY = 26,
	VARIANT_ARRAY = 30,
	VARIANT_RAW_ARRAY = 31,
	VARIANT_INT_ARRAY = 32,
	VARIANT_REAL_ARRAY = 33,
	VARIANT_STRING_ARRAY = 34,
	VARIANT_VECTOR3_ARRAY = 35,
	VARIANT_COLOR_ARRAY = 36,
	VARIANT_VECTOR2_ARRAY = 37,
	VARIANT_INT64 = 40,
	VARIANT_DOUBLE = 41,
};

// The sub-codes of an object reference.
enum ObjectCode : uint32_t {
	OBJECT_EMPTY = 0,
	OBJECT_EXTERNAL_RESOURCE = 1, // By type and path; only older writers.
	OBJECT_INTERNAL_RESOURCE = 2,
	OBJECT_EXTERNAL_RESOURCE_INDEX = 3,
};

enum {
	// Files below format version 3 store one more node-path sub-name than
	// they count; format version 0 files cannot be rewritten in place.
	FORMAT_VERSION = 3,
	ENGINE_VERSION_MAJOR = 3,
	ENGINE_VERSION_MINOR = 1,
	RESERVED_FIELDS = 14,
	// Arrays and dictionaries inside one value nest at most this deep, both
	// when reading and when writing.
	MAX_NESTING = 256,
	// Compressed files are written in Zstandard blocks of this size (any
	// size reads back; the small-limits build writes many blocks per file).
#ifndef TANDU_SMALL_LIMITS
	COMPRESSION_BLOCK_SIZE = 4096,
#else
	COMPRESSION_BLOCK_SIZE = 64,
#endif
	// The loader reads the file in blocks of this size and decodes its
	// fields from memory (the small-limits build refills it every few
	// fields, so every read crosses a block edge somewhere).
#ifndef TANDU_SMALL_LIMITS
	READ_BLOCK_SIZE = 16384,
#else
	READ_BLOCK_SIZE = 8,
#endif
	// Where a file's length is only claimed (the compressed form), arrays
	// are read this many bytes first and then in doubling steps, so memory
	// follows what the file really holds (the small-limits build steps
	// through every array of more than a few words).
#ifndef TANDU_SMALL_LIMITS
	CLAIMED_FIRST_READ = 1024 * 1024,
#else
	CLAIMED_FIRST_READ = 12,
#endif
	// The saver gathers the file's bytes in memory and hands them to the
	// file this many at a time: a small resource is one write, a large one
	// costs a block of memory, not its whole size (the small-limits build
	// writes a few words at a time, so offsets are patched both in memory
	// and in the file).
#ifndef TANDU_SMALL_LIMITS
	WRITE_BLOCK_SIZE = 65536,
#else
	WRITE_BLOCK_SIZE = 16,
#endif
};

} // namespace BinaryResource

// Loads one binary resource file step by step: open() reads the header and
// the tables, then each poll() loads one external dependency or one stored
// resource, the main resource last.
class ResourceInteractiveLoaderBinary : public ResourceInteractiveLoader {
	TDCLASS(ResourceInteractiveLoaderBinary, ResourceInteractiveLoader);

public:
	struct ExtResource {
		String path;
		String type;
	};

	struct IntResource {
		// Empty when the file holds "local://" and a plain number: that
		// number is local_index (-1 for any other path).
		String path;
		int local_index = -1;
		uint64_t offset = 0;
	};

private:
	bool translation_remapped = false;
	// The file's own localised path, named in reports.
	String local_path;
	// The path the main resource takes; sub-resource paths and relative
	// dependency paths derive from it.
	String res_path;
	// res_path + "::", made again when res_path changes (sub_path_base
	// shares the block it was made from).
	String sub_path_base;
	String sub_path_prefix;
	String type;
	Ref<Resource> resource;
	uint32_t ver_format = 0;

	FileAccessOwner f;
	// The length of the (decompressed) content: every read is checked
	// against it before it happens.
	uint64_t file_len = 0;
	uint64_t importmd_ofs = 0;

	// The block of the file read last: every field is decoded from here, so
	// a 4-byte number costs a bounds check instead of a call into the file
	// access (a locked stream read for a plain file). Data larger than a
	// block (pool arrays, images) goes from the file straight to its array.
	// block_start is the file position of block[0]; block_read is where
	// decoding stands in the block, block_end how much of it holds data.
	Vector<uint8_t> block;
	uint64_t block_start = 0;
	int block_read = 0;
	int block_end = 0;
	// Set when a read wanted bytes past the end of the file (what it got is
	// padded with zeros), as a stream's end-of-file flag; a seek clears it.
	bool read_past_end = false;
	bool big_endian = false;
	// The compressed form: its content's length is the container's claim,
	// proved only as each block is decompressed, so large arrays grow as
	// their bytes are really read instead of being made whole first.
	bool length_is_claimed = false;

	// Reused for decoding every string; only grows.
	Vector<char> str_buf;
	// Everything loaded so far, kept alive until the loader goes.
	Vector<Ref<Resource>> resource_cache;

	Vector<StringName> string_map;
	Vector<ExtResource> external_resources;
	Vector<IntResource> internal_resources;

	struct SubIndexHasher {
		static uint32_t hash(uint64_t p_key) { return hash_one_uint64(p_key); }
	};
	// The resources this load made, by sub-index, for references by index;
	// resource_cache keeps them alive. A saver numbers a file's resources
	// from 1 up, so the sub-indices up to the internal table's count are
	// found by position (made_by_small_index, null where none was made) and
	// only the others by hash (made_by_index, by sub-index + 1: 0 is the
	// map's empty key).
	Vector<Resource *> made_by_small_index;
	FlatHashMap<uint64_t, Resource *, SubIndexHasher> made_by_index;
	void _set_made(uint32_t p_subindex, Resource *p_resource);
	Resource *_get_made(uint32_t p_subindex) const;
	// The class of the record read last, as read and as interned, and what
	// the class registry said of it.
	String record_type;
	StringName record_class;
	// The bytes record_type was read from, length word's worth, when they
	// were plain ASCII ending in the zero byte (else empty): the next
	// record's class is then one memcmp.
	Vector<uint8_t> record_type_bytes;
	enum RecordClassVerdict {
		RECORD_CLASS_UNKNOWN,
		RECORD_CLASS_CREATABLE,
		RECORD_CLASS_SINGLETON,
		RECORD_CLASS_REFUSED,
	};
	RecordClassVerdict record_class_verdict = RECORD_CLASS_UNKNOWN;
	// The resource whose properties are being read: a reference that
	// resolves to it would make it hold itself, never freed and in the cache
	// for good. The records that outer binary loads on this thread are
	// reading are kept beside it (resource_format_binary.cpp), for the same
	// cycle through other files.
	const Resource *record_being_read = nullptr;
	// Shares the block of the path being looked up, so that its hash is kept.
	String path_holder;
	// Old dependency path to new path, for rewriting old files.
	Map<String, String> remaps;

	Error error = OK;
	int stage = 0;

	friend class ResourceFormatLoaderBinary;

	uint32_t _bytes_left() const;
	uint64_t _position() const { return block_start + uint64_t(block_read); }
	// Restarts the block at the file access's position (after the magic, or
	// a seek away from the block).
	void _drop_block();
	void _seek(uint64_t p_position);
	// Copies the next p_length bytes to p_dst; fewer at the end of the file
	// (then read_past_end is set and the rest of p_dst is zero). Answers how
	// many were there.
	int _read(uint8_t *p_dst, int p_length);
	int _read_slow(uint8_t *p_dst, int p_length);
	// Numbers in the file's byte order; past the end they read as 0.
	uint16_t _get_16();
	uint32_t _get_32();
	uint64_t _get_64();
	float _get_float();
	double _get_double();
	// Reports the fault once, naming the file; answers ERR_FILE_CORRUPT.
	Error _corrupt(const String &p_what);
	// A length-prefixed string; false (with the report) when it does not fit.
	bool _read_string(String &r_string);
	// The class name that starts a record, into record_type, record_class
	// and record_class_verdict.
	bool _read_record_type();
	// A name of the file's name table.
	bool _read_table_name(StringName &r_name);
	// An entry's path in the table of stored resources.
	bool _read_internal_path(IntResource &r_entry);
	bool _read_string_bytes(uint32_t p_length, String &r_string);
	// A name word: a string-table index or an inline name.
	bool _read_name(StringName &r_name);
	// The same, answered as a pointer into the name table, or to r_inline
	// for an inline name; valid until the table or r_inline changes.
	bool _find_name(StringName &r_inline, const StringName *&r_name);
	bool _find_name_slow(uint32_t p_word, StringName &r_inline, const StringName *&r_name);
	// The length of "local://", which starts a sub-resource's saved path.
	static constexpr int LOCAL_PREFIX_LENGTH = 8;
	static bool _local_index(const String &p_path, int &r_index);
	Error _parse_variant(Variant &r_v, int p_depth);
	Error _parse_pool_words(Variant &r_v, int p_code);
	// Reads p_count elements of T (a byte, or 4-byte numbers) into r_array,
	// numbers turned into the machine's order. p_what names the array in
	// reports ("a byte array").
	template <typename T>
	Error _read_pool_array(PoolVector<T> &r_array, uint32_t p_count, const char *p_what);
	Error _parse_object(Variant &r_v);
	Error _parse_image(Variant &r_v);
	// The path a dependency stands for: relative paths resolved against the
	// file's directory, the remap table applied. Empty, with a report, when
	// it leads outside res:// and user://.
	String _resolve_dependency_path(const String &p_path);
	// Steps 1 to 6 of open(): magic, versions and the header's fields.
	// p_quiet leaves out the reports (for recognize()).
	bool _open_header(FileAccess *p_f, bool p_quiet);

public:
	void set_local_path(const String &p_local_path) override;
	Ref<Resource> get_resource() override;
	Error poll() override;
	int get_stage() const override;
	int get_stage_count() const override;
	void set_translation_remapped(bool p_remapped) override;

	// The loader owns the file from here on.
	void open(FileAccess *p_f);
	String recognize(FileAccess *p_f);
	void get_dependencies(FileAccess *p_f, List<String> *p_dependencies, bool p_add_types);

	// One encoded value; on failure r_v is left as it was.
	Error parse_variant(Variant &r_v);

	ResourceInteractiveLoaderBinary() {}
	~ResourceInteractiveLoaderBinary();
};

class ResourceFormatLoaderBinary : public ResourceFormatLoader {
	TDCLASS(ResourceFormatLoaderBinary, ResourceFormatLoader);

public:
	Ref<ResourceInteractiveLoader> load_interactive(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
	void get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types = false) override;
	Error rename_dependencies(const String &p_path, const Map<String, String> &p_map) override;
};

// The state of one save: the resources to store, the names and the
// external references, each in the order the file lists them.
class ResourceFormatSaverBinaryInstance {
public:
	// The bytes being saved, in the file's byte order, kept in one block of
	// memory and handed to the file when the block is full and at the end:
	// a field costs a bounds check, not a call into the file access. The
	// file sees the same bytes in the same order as field-by-field stores.
	class Output {
		FileAccess *file = nullptr;
		bool big_endian = false;
		// Grows by doubling up to WRITE_BLOCK_SIZE, so that a single value
		// (the text format's) does not cost a whole block.
		uint8_t *data = nullptr;
		int capacity = 0;
		int used = 0;
		// Bytes handed to the file before data[0].
		uint64_t written = 0;

		void _write_block();
		void _put_slow(const uint8_t *p_bytes, int p_length);

	public:
		explicit Output(FileAccess *p_file, bool p_big_endian = false);
		~Output();
		Output(const Output &) = delete;
		Output &operator=(const Output &) = delete;

		// Words after this are in big-endian order (the words before keep
		// little-endian order, as the format's first word does).
		void set_big_endian(bool p_big_endian) { big_endian = p_big_endian; }
		bool is_big_endian() const { return big_endian; }
		uint64_t get_position() const { return written + uint64_t(used); }

		_FORCE_INLINE_ void put_bytes(const uint8_t *p_bytes, int p_length) {
			if (p_length <= capacity - used) {
				memcpy(data + used, p_bytes, size_t(p_length));
				used += p_length;
			} else {
				_put_slow(p_bytes, p_length);
			}
		}
		_FORCE_INLINE_ void put_16(uint16_t p_value) {
			const uint8_t b[2] = { uint8_t(big_endian ? p_value >> 8 : p_value), uint8_t(big_endian ? p_value : p_value >> 8) };
			put_bytes(b, 2);
		}
		_FORCE_INLINE_ void put_32(uint32_t p_value) {
			uint8_t b[4];
			for (int i = 0; i < 4; i++) {
				b[big_endian ? 3 - i : i] = uint8_t(p_value >> (8 * i));
			}
			put_bytes(b, 4);
		}
		_FORCE_INLINE_ void put_64(uint64_t p_value) {
			uint8_t b[8];
			for (int i = 0; i < 8; i++) {
				b[big_endian ? 7 - i : i] = uint8_t(p_value >> (8 * i));
			}
			put_bytes(b, 8);
		}
		_FORCE_INLINE_ void put_float(float p_value) {
			uint32_t bits;
			memcpy(&bits, &p_value, sizeof(bits));
			put_32(bits);
		}
		_FORCE_INLINE_ void put_double(double p_value) {
			uint64_t bits;
			memcpy(&bits, &p_value, sizeof(bits));
			put_64(bits);
		}
		// Rewrites the 64-bit word at p_position (already put): in memory
		// while it is still there, else in the file. The file's position is
		// left at the end of what was put.
		void patch_64(uint64_t p_position, uint64_t p_value);
		// Hands everything put to the file.
		void flush();
	};

private:
	// The localised target path; relative external paths are made against
	// its directory.
	String target_path;

	bool relative_paths = false;
	bool bundle_resources = false;
	bool skip_editor = false;
	bool big_endian = false;
	bool takeover_paths = false;
	Set<Ref<Resource>> resource_set;

	Map<StringName, int> string_map;
	Vector<StringName> strings;

	Map<Ref<Resource>, int> external_resources;

	struct Property {
		StringName name;
		Variant value;
		uint32_t usage = 0;
		// The name's index in the file's table; -1 while not written (a
		// default value, an editor property left out).
		int name_idx = -1;
	};

	// A resource to store and its stored properties, asked for once while
	// the resources are collected (gathered is false for a resource held
	// by a not-persistent property, whose properties are asked for when it
	// is written).
	struct SavedResource {
		Ref<Resource> resource;
		String type;
		Vector<Property> properties;
		int stored_count = 0;
		bool gathered = false;
	};
	List<SavedResource> saved_resources;

	// Resources whose properties are being collected: meeting one again is a
	// cycle, which the format cannot store.
	StoredResourceCheck collecting;
	// Set when collecting met what the format cannot store; the save fails.
	Error collect_error = OK;

	// Takes the flags and gathers what p_resource stores, before any file
	// is opened.
	Error _collect(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags);
	// Writes what _collect gathered into f.
	Error _write(FileAccess *f, const Ref<Resource> &p_resource, uint32_t p_flags);
	void _find_resources(const Variant &p_variant, bool p_main = false, int p_depth = 0);
	void _gather_late(SavedResource &r_saved);
	static void _write_variant_nested(Output &p_out, const Variant &p_property, Set<Ref<Resource>> &resource_set, Map<Ref<Resource>, int> &external_resources, Map<StringName, int> &string_map, int p_depth);

public:
	static void save_unicode_string(FileAccess *f, const String &p_string, bool p_bit_on_len = false);
	static void save_unicode_string(Output &p_out, const String &p_string, bool p_bit_on_len = false);
	static void _pad_buffer(Output &p_out, int p_bytes);
	// One encoded value, in the file access's byte order. The hint does not
	// change what is written.
	static void write_variant(FileAccess *f, const Variant &p_property, Set<Ref<Resource>> &resource_set, Map<Ref<Resource>, int> &external_resources, Map<StringName, int> &string_map, const PropertyInfo &p_hint = PropertyInfo());

	int get_string_index(const StringName &p_string);
	Error save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags = 0);
	// The same into p_file, open for writing, for a writer that opens its
	// own files; p_path is where the file is to be found. Not compressed
	// (FLAG_COMPRESS is refused). The file stays open, its error the
	// caller's to check at the close.
	Error save_to_file(FileAccess *p_file, const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags = 0);
};

class ResourceFormatSaverBinary : public ResourceFormatSaver {
	TDCLASS(ResourceFormatSaverBinary, ResourceFormatSaver);

public:
	static ResourceFormatSaverBinary *singleton;

	Error save(const String &p_path, const Ref<Resource> &p_resource, uint32_t p_flags = 0) override;
	bool recognize(const Ref<Resource> &p_resource) const override;
	void get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const override;

	ResourceFormatSaverBinary();
	~ResourceFormatSaverBinary();
};
