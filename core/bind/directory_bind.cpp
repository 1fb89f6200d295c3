/*
 * Carries out directory work for scripts through one owned access, d, which the constructor makes,
 * a successful open replaces and the destructor deletes. Making, removing, renaming and existence
 * checks send a relative path to d, and an absolute one to a temporary access or to FileAccess.
 * Every operation except open first needs d, even when the path is absolute. A listing runs from
 * list_dir_begin through repeated get_next calls until an empty name, then list_dir_end.
 */
#include "core/bind/directory_bind.h"

#include "core/class_db.h"
#include "core/method_bind.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"

namespace {

// An access made for one absolute path and deleted when the call is done.
class PathDirAccess {
	// Owned, and null when no access could be made for the path, so callers test the object before
	// they use the arrow.
	DirAccess *_access;

public:
	explicit PathDirAccess(const String &p_path) :
			_access(DirAccess::create_for_path(p_path)) {}
	~PathDirAccess() {
		if (_access) {
			memdelete(_access);
		}
	}
	// A copy would hold the same pointer, and the second destructor would delete it again.
	PathDirAccess(const PathDirAccess &) = delete;
	PathDirAccess &operator=(const PathDirAccess &) = delete;

	DirAccess *operator->() const { return _access; }
	explicit operator bool() const { return _access != nullptr; }
};

} // namespace

Error _Directory::open(const String &p_path) {
	Error err;
	// The new access is obtained before the old one is deleted, so a failed open leaves the object
	// standing where it was.
	DirAccess *alt = DirAccess::open(p_path, &err);
	if (!alt) {
		return err;
	}
	if (d) {
		memdelete(d);
	}
	d = alt;
	return OK;
}

Error _Directory::list_dir_begin(bool p_skip_navigational, bool p_skip_hidden) {
	FAIL_IF_V(!d, ERR_UNCONFIGURED);
	// Both flags stay in force for get_next until the next list_dir_begin; the access itself isn't
	// told of them.
	_list_skip_navigational = p_skip_navigational;
	_list_skip_hidden = p_skip_hidden;
	return d->list_dir_begin();
}

String _Directory::get_next() {
	FAIL_IF_V(!d, "");
	String next = d->get_next();
	// The empty name that ends the listing is tested first, or the loop could run on past the end.
	// The hidden test asks about the entry just fetched, so it must come before the next fetch.
	// With navigational entries skipped, a listing of ".", ".." and "a.txt" returns "a.txt" from
	// the first call.
	while (next != "" && ((_list_skip_navigational && (next == "." || next == "..")) || (_list_skip_hidden && d->current_is_hidden()))) {
		next = d->get_next();
	}
	return next;
}

bool _Directory::current_is_dir() const {
	FAIL_IF_V(!d, false);
	// Speaks of the entry get_next returned last, as its loop stops on that entry.
	return d->current_is_dir();
}

void _Directory::list_dir_end() {
	FAIL_IF(!d);
	d->list_dir_end();
}

int _Directory::get_drive_count() {
	FAIL_IF_V(!d, 0);
	return d->get_drive_count();
}

String _Directory::get_drive(int p_drive) {
	FAIL_IF_V(!d, "");
	return d->get_drive(p_drive);
}

int _Directory::get_current_drive() {
	FAIL_IF_V(!d, 0);
	return d->get_current_drive();
}

Error _Directory::change_dir(String p_dir) {
	FAIL_IF_V(!d, ERR_UNCONFIGURED);
	return d->change_dir(p_dir);
}

String _Directory::get_current_dir() {
	FAIL_IF_V(!d, "");
	return d->get_current_dir();
}

Error _Directory::make_dir(String p_dir) {
	FAIL_IF_V(!d, ERR_UNCONFIGURED);
	if (!p_dir.is_rel_path()) {
		PathDirAccess da(p_dir);
		FAIL_IF_V(!da, ERR_CANT_CREATE);
		// The result is worked out before da goes out of scope and deletes its access.
		return da->make_dir(p_dir);
	}
	return d->make_dir(p_dir);
}

Error _Directory::make_dir_recursive(String p_dir) {
	FAIL_IF_V(!d, ERR_UNCONFIGURED);
	if (!p_dir.is_rel_path()) {
		PathDirAccess da(p_dir);
		FAIL_IF_V(!da, ERR_CANT_CREATE);
		return da->make_dir_recursive(p_dir);
	}
	return d->make_dir_recursive(p_dir);
}

bool _Directory::file_exists(String p_file) {
	FAIL_IF_V(!d, false);
	if (!p_file.is_rel_path()) {
		// A static check that needs no directory, so no temporary access is made here.
		return FileAccess::exists(p_file);
	}
	return d->file_exists(p_file);
}

bool _Directory::dir_exists(String p_dir) {
	FAIL_IF_V(!d, false);
	if (!p_dir.is_rel_path()) {
		PathDirAccess da(p_dir);
		FAIL_IF_V(!da, false);
		return da->dir_exists(p_dir);
	}
	return d->dir_exists(p_dir);
}

int64_t _Directory::get_space_left() {
	FAIL_IF_V(!d, 0);
	// Whole KiB only: scripts were told the figure is a multiple of 1024.
	// The whole figure, as a script's 64-bit int: cut to 32 bits, 5 GiB
	// free read as 1 GiB and 3 GiB as a negative count.
	const uint64_t space = d->get_space_left() / 1024 * 1024;
	// The cap is rounded down too, to 2^63 - 1024, so even a capped figure stays a multiple of
	// 1024. Below it the division does the rounding: 5000 bytes are reported as 4096.
	return space > uint64_t(INT64_MAX) ? INT64_MAX / 1024 * 1024 : int64_t(space);
}

Error _Directory::copy(String p_from, String p_to) {
	FAIL_IF_V(!d, ERR_UNCONFIGURED);
	return d->copy(p_from, p_to);
}

Error _Directory::rename(String p_from, String p_to) {
	FAIL_IF_V(!d, ERR_UNCONFIGURED);
	// The source path alone picks the access; p_to goes along unchanged.
	if (!p_from.is_rel_path()) {
		PathDirAccess da(p_from);
		FAIL_IF_V(!da, ERR_CANT_CREATE);
		return da->rename(p_from, p_to);
	}
	return d->rename(p_from, p_to);
}

Error _Directory::remove(String p_name) {
	FAIL_IF_V(!d, ERR_UNCONFIGURED);
	if (!p_name.is_rel_path()) {
		PathDirAccess da(p_name);
		FAIL_IF_V(!da, ERR_CANT_CREATE);
		return da->remove(p_name);
	}
	return d->remove(p_name);
}

void _Directory::_bind_methods() {
	ClassDB::bind_method("open", &_Directory::open);
	// The two trailing values are the script's defaults for the skip flags, and must be kept equal
	// to those in the header.
	ClassDB::bind_method("list_dir_begin", &_Directory::list_dir_begin, false, false);
	ClassDB::bind_method("get_next", &_Directory::get_next);
	ClassDB::bind_method("current_is_dir", &_Directory::current_is_dir);
	ClassDB::bind_method("list_dir_end", &_Directory::list_dir_end);
	ClassDB::bind_method("get_drive_count", &_Directory::get_drive_count);
	ClassDB::bind_method("get_drive", &_Directory::get_drive);
	ClassDB::bind_method("get_current_drive", &_Directory::get_current_drive);
	ClassDB::bind_method("change_dir", &_Directory::change_dir);
	ClassDB::bind_method("get_current_dir", &_Directory::get_current_dir);
	ClassDB::bind_method("make_dir", &_Directory::make_dir);
	ClassDB::bind_method("make_dir_recursive", &_Directory::make_dir_recursive);
	ClassDB::bind_method("file_exists", &_Directory::file_exists);
	ClassDB::bind_method("dir_exists", &_Directory::dir_exists);
	ClassDB::bind_method("get_space_left", &_Directory::get_space_left);
	ClassDB::bind_method("copy", &_Directory::copy);
	ClassDB::bind_method("rename", &_Directory::rename);
	ClassDB::bind_method("remove", &_Directory::remove);
}

_Directory::_Directory() {
	d = DirAccess::create(DirAccess::ACCESS_RESOURCES);
}

_Directory::~_Directory() {
	if (d) {
		memdelete(d);
	}
}
