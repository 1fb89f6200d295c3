#pragma once

// The directory accessor everything that lists, creates, copies or removes
// directories stands on. Each accessor works in one tree (res://, user:// or
// the plain file system) and is made through a creator table indexed by that
// tree, so the same code runs over real directories and over packs.
//
// The copy, tree copy, recursive creation and recursive erase below are
// written on the virtual operations alone.

#include "core/error_list.h"
#include "core/typedefs.h"
#include "core/ustring.h"

class DirAccess {
public:
	enum AccessType {
		ACCESS_RESOURCES,
		ACCESS_USERDATA,
		ACCESS_FILESYSTEM,
		ACCESS_MAX
	};

	typedef DirAccess *(*CreateFunc)();

private:
	AccessType _access_type = ACCESS_FILESYSTEM;

	template <class T>
	static DirAccess *_create_builtin() {
		return memnew(T);
	}

	Error _copy_dir(DirAccess *p_target_da, String p_to, int p_chmod_flags);
	Error _erase_recursive(DirAccess *p_da);

protected:
	static CreateFunc create_func[ACCESS_MAX];

	// The physical directory this accessor's tree stands for ("" for the
	// plain file system) and its virtual prefix ("res://", "user://", "").
	String _get_root_path() const;
	String _get_root_string() const;

	String fix_path(String p_path) const;
	AccessType get_access_type() const { return _access_type; }

	// Whether the entry last listed is a symbolic link. Erasing removes a
	// link as an entry and never walks through it, so nothing it leads to
	// is lost; back-ends without links keep the answer false.
	virtual bool current_is_link() const { return false; }

	// The device and file number of the file a physical path names, links
	// followed, so that two paths can be told to name one file. False when
	// not known (no such file, or no such identity on this platform).
	virtual bool _get_file_identity(const String &p_physical, uint64_t *r_device, uint64_t *r_node) const { return false; }

public:
	virtual Error list_dir_begin() = 0;
	// The next name, with whether it is a directory; "" at the end.
	virtual String get_next(bool *p_is_dir);
	virtual String get_next() = 0;
	virtual bool current_is_dir() const = 0;
	virtual bool current_is_hidden() const = 0;

	virtual void list_dir_end() = 0;

	virtual int get_drive_count() = 0;
	virtual String get_drive(int p_drive) = 0;
	virtual int get_current_drive();

	virtual Error change_dir(String p_dir) = 0;
	// The current directory in the accessor's virtual form (res://a, ...).
	virtual String get_current_dir() = 0;
	virtual Error make_dir(String p_dir) = 0;
	virtual Error make_dir_recursive(String p_dir);
	// Removes everything below the current directory, which stays.
	virtual Error erase_contents_recursive();

	virtual bool file_exists(String p_file) = 0;
	virtual bool dir_exists(String p_dir) = 0;
	// Free bytes, 64-bit on every host: a 32-bit size type cut figures past 4 GiB.
	virtual uint64_t get_space_left() = 0;

	// p_chmod_flags of -1 leaves the new file's permissions alone.
	virtual Error copy(String p_from, String p_to, int p_chmod_flags = -1);
	Error copy_dir(String p_from, String p_to, int p_chmod_flags = -1);
	virtual Error rename(String p_from, String p_to) = 0;
	// Removes a file or an empty directory.
	virtual Error remove(String p_name) = 0;

	virtual String get_filesystem_type() const = 0;

	// The caller owns what these return and frees it with memdelete.
	static DirAccess *create(AccessType p_access);
	static DirAccess *create_for_path(const String &p_path);
	// An accessor standing in p_path, or null with the change's error.
	static DirAccess *open(const String &p_path, Error *r_error = nullptr);

	static String get_full_path(const String &p_path, AccessType p_access);
	static bool exists(String p_dir);

	template <class T>
	static void make_default(AccessType p_access) {
		create_func[p_access] = _create_builtin<T>;
	}

	DirAccess() {}
	virtual ~DirAccess() {}
};

// Moves an accessor into a directory for one scope and back at its end; the
// results of both changes are ignored. Neither makes nor frees the accessor.
class DirChanger {
	DirAccess *da;
	String original_dir;

public:
	DirChanger(DirAccess *p_da, String p_dir)
	    : da(p_da),
	      original_dir(p_da->get_current_dir()) {
		p_da->change_dir(p_dir);
	}

	~DirChanger() {
		da->change_dir(original_dir);
	}
};
