#pragma once

// The directory accessor of POSIX systems, for all three trees. It keeps its
// current directory as a physical path of its own and changes the process's
// working directory only for a moment, under the global lock, to prove that
// a directory can be entered.
//
// res:// and user:// accessors stay inside their roots: climbing above the
// root is a silent no-op, and a path that leads out through a symbolic link
// is refused. The drive list is the home directory and the directories
// bookmarked in the desktop file chooser.

#include "core/os/dir_access.h"

#include <dirent.h>

class DirAccessUnix : public DirAccess {
	DIR *dir_stream = nullptr;

	String _get_drive_list_entry(int p_drive, bool *r_valid);
	void _get_drives(Vector<String> *r_list);
	// False when an argument of this accessor's tree would reach outside its
	// root; physical absolute paths are the caller's own choice.
	bool _is_inside_root(const String &p_arg, const String &p_physical) const;
	// The same for the entry a path names itself, as removing and renaming
	// act on it: a link in the root is judged by where it stands, not by
	// where it leads.
	bool _entry_is_inside_root(const String &p_arg, const String &p_physical) const;
	// Whether a physical path is the root of this accessor's tree itself
	// (never for the plain file system, which has none).
	bool _is_root(const String &p_physical) const;

protected:
	String current_dir;
	bool _cisdir = false;
	bool _cishidden = false;
	bool _cislink = false;

	// Turns a listed name (bytes) into text.
	virtual String fix_unicode_name(const char *p_name) const { return String::utf8(p_name); }

	bool _get_file_identity(const String &p_physical, uint64_t *r_device, uint64_t *r_node) const override;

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
