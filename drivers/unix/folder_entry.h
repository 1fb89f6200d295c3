#pragma once

// An entry as a directory operation reaches it: a folder held open by
// descriptor and a name in it, for the *at() calls (mkdirat, unlinkat,
// renameat, fstatat, openat).
//
// Below a res:// or user:// root the folder is the one a check against the
// root resolved, walked from the root by descriptor with links refused on
// the way (open_folder_below_root), and the name is one part: a folder
// swapped for a link between the check and the act cannot take the act
// outside the root. A plain path keeps going by path: the folder is the
// working directory and the name the whole path, so the system walks it as
// it always did.

#include "core/error_list.h"
#include "core/ustring.h"

struct stat;

class FolderEntry {
	int folder_fd = -1; // Owned; -1 stands for the working directory.
	bool below_root = false;
	CharString name_bytes;

public:
	// The entry p_path, by path.
	void reach_by_path(const String &p_path);
	// The entry p_path of a plain path with its folder opened by path, for
	// what needs the folder itself (a new file made and moved in it). FAILED
	// when the folder cannot be opened.
	Error reach_folder_by_path(const String &p_path);
	// The entry p_name in the folder p_real_folder, a resolved path at or
	// below the resolved root p_real_root. ERR_FILE_NO_PERMISSION when a link
	// stood on the way (swapped in since the check), FAILED when the folder
	// cannot be opened otherwise (missing, not a folder, not searchable):
	// the caller tells that as its own failure.
	Error reach_below_root(const String &p_real_root, const String &p_real_folder, const String &p_name);

	// The entry p_path, a path below the root p_root (both as the check
	// against the root takes them), reached in one walk that is the check
	// too (open_plain_folder_below_root): true when the path is plain names
	// with no link on the way or at the name, with the entry's status in
	// r_entry (st_mode 0 when there is none yet) and the root and path as
	// the check would resolve them. False otherwise, nothing reached: the
	// caller checks and reaches the entry as for any path.
	bool reach_plain_below_root(const String &p_root, const String &p_path, struct stat &r_entry, String &r_real_root, String &r_real_path);
	// Whether a folder is held (reached below a root).
	bool holds_folder() const { return folder_fd >= 0; }
	// Hands the folder's descriptor to the caller, who closes it; -1 when
	// none is held.
	int release_folder();
	// Takes over what p_other holds, which is left reaching nothing.
	void take(FolderEntry &r_other);

	// The folder and the last name of p_path as written: "." for a name
	// alone, "/" for a name at the top.
	static void split(const String &p_path, String &r_folder, String &r_name);
	// For an open or an act at the name that failed with p_errno:
	// ERR_FILE_NO_PERMISSION when it met a link (ELOOP: one refused on the
	// way, or at a name not followed), p_otherwise for anything else.
	static Error refusal_of(int p_errno, Error p_otherwise);

	// The folder and name of p_real, a resolved path at or below the
	// resolved root p_real_root, for reach_below_root: the root itself is "."
	// in itself.
	static void split_resolved(const String &p_real_root, const String &p_real, String &r_real_folder, String &r_name);

	// The base for the *at() calls, and the name beneath it.
	int folder() const;
	const char *name() const { return name_bytes.get_data(); }
	// Below a root a link at the name was swapped in since the check, which
	// resolved every link to it: callers do not follow one there.
	bool is_below_root() const { return below_root; }
	// Whether such a link stands at the name now (never for a plain path).
	bool link_swapped_in() const;

	FolderEntry() {}
	~FolderEntry();
	FolderEntry(const FolderEntry &) = delete;
	FolderEntry &operator=(const FolderEntry &) = delete;
};
