#pragma once

// The directory accessor of POSIX systems, for all three trees. It keeps its
// current directory as a physical path of its own and changes the process's
// working directory only for a moment, under the global lock, to prove that
// a directory can be entered.
//
// res:// and user:// accessors stay inside their roots: climbing above the
// root is a silent no-op, and a path that leads out through a symbolic link
// is refused. What passes acts beneath the folder the check resolved, walked
// from the root by descriptor, so a folder swapped for a link meanwhile
// cannot take it outside. The drive list is the home directory and the
// directories bookmarked in the desktop file chooser.

#include "core/os/dir_access.h"

#include <dirent.h>

class FolderEntry;

class DirAccessUnix : public DirAccess {
	DIR *dir_stream = nullptr;

	String _get_drive_list_entry(int p_drive, bool *r_valid);
	void _get_drives(Vector<String> *r_list);
	// How an operation reaches what an argument of this accessor's tree
	// names (p_physical, as the system takes it): below the root through
	// the folder the check resolved, walked by descriptor, so that a folder
	// swapped for a link since cannot take the act outside; physical
	// absolute paths, the caller's own choice, and the plain file system by
	// path. p_entry_itself takes the entry a path names itself, as removing
	// and renaming act on it (a link at its name is judged by where it
	// stands, not by where it leads); otherwise links lead. OK, or
	// ERR_FILE_NO_PERMISSION for a path that leads outside the root (or met
	// a link on the way), or FAILED for a folder on the way that cannot be
	// opened, which the caller tells as its own failure.
	Error _reach(const String &p_arg, const String &p_physical, bool p_entry_itself, FolderEntry &r_entry) const;
	// _reach for an act on the entry itself (remove, rename). Below a root,
	// a path ending in "/" or "/." names the entry before them as a folder:
	// that entry is reached, and r_folder_only tells the caller it must be
	// a folder itself (a link there is none), as the system would have it;
	// one ending in ".." is FAILED unless the folder before ".." is there.
	Error _reach_itself(const String &p_arg, const String &p_physical, FolderEntry &r_entry, bool &r_folder_only) const;
	// Whether a physical path is the root of this accessor's tree itself
	// (never for the plain file system, which has none).
	bool _is_root(const String &p_physical) const;

protected:
	String current_dir;
	// Whether current_dir was entered as a path of the root's tree, and is
	// listed as one.
	bool _current_in_root = false;
	bool _cisdir = false;
	bool _cishidden = false;
	bool _cislink = false;

	// Turns a listed name (bytes) into text.
	virtual String fix_unicode_name(const char *p_name) const { return String::utf8(p_name); }

	bool _get_file_identity(const String &p_physical, uint64_t *r_device, uint64_t *r_node) const override;

	// The check of _reach: false when p_arg leads outside the root. For a
	// path below the root, r_real_root takes the resolved root, and
	// r_real_folder and r_name the resolved folder the entry is in and its
	// name there; r_real_root stays empty for a path that goes by path.
	// Virtual so that a test can change the tree between the check and the
	// act.
	virtual bool _check_root(const String &p_arg, const String &p_physical, bool p_entry_itself, String &r_real_root, String &r_real_folder, String &r_name) const;

public:
	Error list_dir_begin() override;
	using DirAccess::get_next;
	String get_next() override;
	bool current_is_dir() const override;
	bool current_is_hidden() const override;
	bool current_is_link() const override;

	void list_dir_end() override;

	int get_drive_count() override;
	String get_drive(int p_drive) override;

	Error change_dir(String p_dir) override;
	String get_current_dir() override;
	Error make_dir(String p_dir) override;

	bool file_exists(String p_file) override;
	bool dir_exists(String p_dir) override;

	// Seconds since 1970; 0 with a report when the status cannot be read.
	virtual uint64_t get_modified_time(String p_file);

	Error rename(String p_path, String p_new_path) override;
	Error remove(String p_path) override;

	uint64_t get_space_left() override;

	String get_filesystem_type() const override;

	DirAccessUnix();
	~DirAccessUnix() override;
};
