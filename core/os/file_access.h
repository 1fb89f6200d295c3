#pragma once

// The open file through which the whole engine reads and writes bytes.
//
// Back-ends supply the pure byte operations; the typed reads and writes, text
// lines, tokens, CSV records and length-prefixed strings are built here once,
// each through the next narrower virtual operation, so a back-end that
// overrides get_16 or store_32 speeds up everything built on it.
//
// The static side is the file API: open a path (a loaded pack is asked
// first), one factory per access type, the mapping of res:// and user:// to
// real directories, and whole-file services.

#include "core/error_list.h"
#include "core/scoped_owner.h"
#include "core/typedefs.h"
#include "core/ustring.h"
#include "core/vector.h"

class FileAccess {
public:
	enum AccessType {
		ACCESS_RESOURCES,
		ACCESS_USERDATA,
		ACCESS_FILESYSTEM,
		ACCESS_MAX
	};

	enum ModeFlags {
		READ = 1,
		WRITE = 2,
		READ_WRITE = 3,
		WRITE_READ = 7,
	};

	typedef void (*FileCloseFailNotify)(const String &);
	typedef FileAccess *(*CreateFunc)();

	// Called with the target path when the final move of a save-and-swap
	// fails. Nothing installs one by default.
	static FileCloseFailNotify close_fail_notify;

private:
	bool endian_swap = false;
	bool read_reals_as_double = false;
	AccessType access_type = ACCESS_FILESYSTEM;

	template <class T>
	static FileAccess *_create_builtin() {
		return memnew(T);
	}

protected:
	static bool backup_save;
	static CreateFunc create_func[ACCESS_MAX];

	// The bytes of get_line: lines up to 255 bytes stay in the inline array,
	// longer ones move to a heap buffer grown by powers of two.
	class CharBuffer {
		enum {
			INLINE_CAPACITY = 256,
		};
		char stack_buffer[INLINE_CAPACITY];
		Vector<char> vector;
		char *buffer;
		int capacity;
		int written = 0;

		bool grow();

	public:
		void push_back(char p_char);
		const char *get_data() const { return buffer; }
		int size() const { return written; }

		CharBuffer()
		    : buffer(stack_buffer), capacity(INLINE_CAPACITY) {}
	};

	// Maps res:// and user:// to real directories by this object's access type.
	String fix_path(const String &p_path) const;
	AccessType get_access_type() const { return access_type; }

	virtual Error _open(const String &p_path, int p_mode_flags) = 0;
	virtual uint64_t _get_modified_time(const String &p_file) = 0;
	virtual void _set_access_type(AccessType p_access);

	static bool is_backup_save_enabled() { return backup_save; }
	// False, with the report, for a path no file may be written at.
	static bool _may_write(const String &p_path, Error *r_error);

public:
	virtual void close() = 0;
	virtual bool is_open() const = 0;

	virtual String get_path() const { return String(); }
	virtual String get_path_absolute() const { return String(); }

	virtual void seek(uint64_t p_position) = 0;
	// Relative to the end, normally 0 or negative.
	virtual void seek_end(int64_t p_position = 0) = 0;
	virtual uint64_t get_position() const = 0;
	virtual uint64_t get_len() const = 0;

	virtual bool eof_reached() const = 0;

	virtual uint8_t get_8() = 0;
	virtual uint16_t get_16();
	virtual uint32_t get_32();
	virtual uint64_t get_64();

	virtual float get_float();
	virtual double get_double();
	virtual real_t get_real();

	// The count of bytes stored, which is short only at the end of the file.
	virtual int get_buffer(uint8_t *p_dst, int p_length);
	virtual String get_line();
	virtual String get_token();
	virtual Vector<String> get_csv_line(const String &p_delim = ",");
	virtual String get_as_utf8_string();

	// When set, multi-byte values are big-endian; little-endian otherwise.
	virtual void set_endian_swap(bool p_swap) { endian_swap = p_swap; }
	bool get_endian_swap() const { return endian_swap; }
	void set_read_reals_as_double(bool p_double) { read_reals_as_double = p_double; }

	virtual Error get_error() const = 0;

	virtual void flush() = 0;
	virtual void store_8(uint8_t p_dest) = 0;
	virtual void store_16(uint16_t p_dest);
	virtual void store_32(uint32_t p_dest);
	virtual void store_64(uint64_t p_dest);

	virtual void store_float(float p_dest);
	virtual void store_double(double p_dest);
	virtual void store_real(real_t p_real);

	virtual void store_string(const String &p_string);
	virtual void store_line(const String &p_line);
	virtual void store_csv_line(const Vector<String> &p_values, const String &p_delim = ",");

	virtual void store_pascal_string(const String &p_string);
	virtual String get_pascal_string();

	virtual void store_buffer(const uint8_t *p_src, int p_length);

	virtual bool file_exists(const String &p_name) = 0;

	// Opens another path on the same object; an open file is closed first.
	virtual Error reopen(const String &p_path, int p_mode_flags);
	// Opens p_path on this object for writing a whole file at once; see
	// open_replacing. ERR_UNAVAILABLE from a back-end that cannot.
	virtual Error reopen_replacing(const String &p_path) { return ERR_UNAVAILABLE; }
	// Opens a scratch file beside p_beside on this object; see open_scratch.
	// ERR_UNAVAILABLE from a back-end that cannot.
	virtual Error reopen_scratch(const String &p_beside) { return ERR_UNAVAILABLE; }
	virtual Error _chmod(const String &p_path, int p_mod) { return ERR_UNAVAILABLE; }
	// False only when the back-end knows the side file p_path (a name ending
	// in ".remap" or ".import") is not there; see side_file_may_exist.
	virtual bool _side_file_may_exist(const String &p_path) { return true; }

	// Writes with a pack or archive source are never served from a pack.
	// The caller owns the result and frees it with memdelete, which closes it.
	static FileAccess *open(const String &p_path, int p_mode_flags, Error *r_error = nullptr);
	// Opens p_path to write it whole, as a save does. The bytes go to a new
	// file beside it, which close() moves over p_path only when every write,
	// the flush and the close succeeded; after a failure get_error() says
	// ERR_FILE_CANT_WRITE, the new file is gone and p_path is as it was.
	// Freed before close(), the access removes the new file too, so a saver
	// that gives up half-way leaves the old file. A back-end that cannot
	// make such a file (a remote one) has p_path opened for WRITE instead.
	static FileAccess *open_replacing(const String &p_path, Error *r_error = nullptr);
	// Opens a new, empty file in the folder of p_beside, to write and read
	// back (WRITE_READ), for what a saver must hold until the file it
	// writes can take it. It is made as open_replacing's new file is, under
	// a name no one can guess or hold beforehand, and that name is removed
	// as soon as it is open: it never takes p_beside's place, and nothing
	// of it is left however the access or the process ends. Null, with the
	// error, from a back-end that cannot make one.
	static FileAccess *open_scratch(const String &p_beside, Error *r_error = nullptr);

	static FileAccess *create(AccessType p_access);
	static FileAccess *create_for_path(const String &p_path);
	static CreateFunc get_create_func(AccessType p_access);

	static bool exists(const String &p_name);
	// Whether the side file p_path (next to a resource: its ".remap" or
	// ".import") may exist. False only when it surely does not, so the
	// loader can pass over it without opening it; a true answer is checked
	// by opening the file as before.
	static bool side_file_may_exist(const String &p_path);
	static uint64_t get_modified_time(const String &p_file);

	static void set_backup_save(bool p_enable) { backup_save = p_enable; }

	static String get_md5(const String &p_file);
	static String get_sha256(const String &p_file);
	static String get_multiple_md5(const Vector<String> &p_file);

	static Vector<uint8_t> get_file_as_array(const String &p_path);

	template <class T>
	static void make_default(AccessType p_access) {
		create_func[p_access] = _create_builtin<T>;
	}

	FileAccess() {}
	virtual ~FileAccess() {}
};

// Owns one open file for a scope; closed and freed on every return.
typedef ScopedOwner<FileAccess *, MemdeletePolicy<FileAccess>> FileAccessOwner;

