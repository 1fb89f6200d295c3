#include "drivers/unix/dir_access_unix.h"

#include "core/list.h"
#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/sort_array.h"
#include "drivers/unix/folder_entry.h"
#include "drivers/unix/path_confinement.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

// Room for the working directory as getcwd reports it. A macro, so that the
// reports of the checks below show the number.
#define CWD_BUFFER_SIZE 2048
// New directories get these bits, less the process's file-creation mask.
static const mode_t NEW_DIR_MODE = 0775;

// Holds the global lock for one scope: the working directory is process-wide.
class GlobalLockScope {
public:
	GlobalLockScope() { _global_lock(); }
	~GlobalLockScope() { _global_unlock(); }
};

static String _decode_cwd(const char *p_bytes) {
	String dir;
	if (dir.parse_utf8(p_bytes)) {
		dir = p_bytes; // Not UTF-8: one character per byte.
	}
	return dir;
}

bool DirAccessUnix::_check_root(const String &p_arg, const String &p_physical, bool p_entry_itself, String &r_real_root, String &r_real_folder, String &r_name) const {
	r_real_root = String();
	if (get_access_type() == ACCESS_FILESYSTEM) {
		return true;
	}
	String arg = p_arg.replace("\\", "/");
	if (!arg.is_rel_path() && !arg.begins_with(_get_root_string())) {
		return true;
	}
	String parent;
	String name;
	FolderEntry::split(p_physical, parent, name);
	if (p_entry_itself && name != "" && name != "." && name != "..") {
		// The entry lives in its folder, whatever a link there leads to.
		r_name = name;
		return path_is_inside_root(parent, _get_root_path(), &r_real_folder, &r_real_root);
	}
	String real;
	if (!path_is_inside_root(p_physical, _get_root_path(), &real, &r_real_root)) {
		return false;
	}
	FolderEntry::split_resolved(r_real_root, real, r_real_folder, r_name);
	return true;
}

Error DirAccessUnix::_reach(const String &p_arg, const String &p_physical, bool p_entry_itself, FolderEntry &r_entry) const {
	String real_root;
	String real_folder;
	String name;
	if (!_check_root(p_arg, p_physical, p_entry_itself, real_root, real_folder, name)) {
		return ERR_FILE_NO_PERMISSION;
	}
	if (real_root.empty()) {
		r_entry.reach_by_path(p_physical);
		return OK;
	}
	return r_entry.reach_below_root(real_root, real_folder, name);
}

// The status of an entry, links followed; below a root a link swapped in at
// the name is not followed, and the entry is then not there.
static bool _stat_followed(const FolderEntry &p_entry, struct stat &r_flags) {
	if (fstatat(p_entry.folder(), p_entry.name(), &r_flags, p_entry.is_below_root() ? AT_SYMLINK_NOFOLLOW : 0) != 0) {
		return false;
	}
	return !p_entry.is_below_root() || !S_ISLNK(r_flags.st_mode);
}

// Whether a path's text ends in "/" or "/.": it names a folder, whatever
// the entry before them is.
static bool _names_a_folder(const String &p_physical) {
	return p_physical.length() > 1 && (p_physical.ends_with("/") || p_physical.ends_with("/."));
}

Error DirAccessUnix::_reach_itself(const String &p_arg, const String &p_physical, FolderEntry &r_entry, bool &r_folder_only) const {
	r_folder_only = false;
	const Error reached = _reach(p_arg, p_physical, true, r_entry);
	if (reached != OK || !r_entry.is_below_root()) {
		return reached; // By path, the system reads the end itself.
	}
	String parent;
	String name;
	FolderEntry::split(p_physical, parent, name);
	if (name == "..") {
		// The system climbs from the folder before "..", which must be there.
		struct stat flags;
		return stat(parent.utf8().get_data(), &flags) == 0 && S_ISDIR(flags.st_mode) ? OK : FAILED;
	}
	if (!_names_a_folder(p_physical)) {
		return OK;
	}
	String named = p_physical;
	while (_names_a_folder(named)) {
		named = named.substr(0, named.length() - (named.ends_with("/") ? 1 : 2));
	}
	if (_is_root(named)) {
		return OK; // The root's own spellings, told as the root.
	}
	r_folder_only = true;
	return _reach(p_arg, named, true, r_entry);
}

bool DirAccessUnix::_is_root(const String &p_physical) const {
	if (get_access_type() == ACCESS_FILESYSTEM) {
		return false;
	}
	// Through the root check, which walks a path of plain names beneath the
	// remembered root in one look-up instead of one for each name.
	String path;
	String root;
	return path_is_inside_root(p_physical, _get_root_path(), &path, &root) && path == root;
}

Error DirAccessUnix::list_dir_begin() {
	list_dir_end();

	// A directory entered as a path of the root's tree is listed as one,
	// so one swapped for a link since is not listed through it.
	FolderEntry entry;
	const Error reached = _reach(_current_in_root ? String(".") : current_dir, current_dir, false, entry);
	if (reached != OK) {
		return reached == ERR_FILE_NO_PERMISSION ? reached : ERR_CANT_OPEN;
	}
	const int fd = openat(entry.folder(), entry.name(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (entry.is_below_root() ? O_NOFOLLOW : 0));
	if (fd < 0) {
		return entry.link_swapped_in() ? ERR_FILE_NO_PERMISSION : ERR_CANT_OPEN;
	}
	dir_stream = fdopendir(fd);
	if (!dir_stream) {
		close(fd);
		return ERR_CANT_OPEN;
	}
	return OK;
}

bool DirAccessUnix::file_exists(String p_file) {
	GlobalLockScope lock;

	String arg = p_file;
	if (p_file.is_rel_path()) {
		p_file = current_dir.plus_file(p_file);
	}
	p_file = fix_path(p_file);
	FolderEntry entry;
	// A name ending as a folder's is no file's.
	if (path_holds_nul(arg) || _names_a_folder(p_file) || _reach(arg, p_file, false, entry) != OK) {
		return false;
	}

	struct stat flags;
	return _stat_followed(entry, flags) && !S_ISDIR(flags.st_mode);
}

bool DirAccessUnix::dir_exists(String p_dir) {
	GlobalLockScope lock;

	String arg = p_dir;
	if (p_dir.is_rel_path()) {
		p_dir = get_current_dir().plus_file(p_dir);
	}
	p_dir = fix_path(p_dir);
	FolderEntry entry;
	if (path_holds_nul(arg) || _reach(arg, p_dir, false, entry) != OK) {
		return false;
	}

	struct stat flags;
	return _stat_followed(entry, flags) && S_ISDIR(flags.st_mode);
}

bool DirAccessUnix::_get_file_identity(const String &p_physical, uint64_t *r_device, uint64_t *r_node) const {
	if (path_holds_nul(p_physical)) {
		return false;
	}
	struct stat flags;
	if (stat(p_physical.utf8().get_data(), &flags) != 0) {
		return false;
	}
	*r_device = (uint64_t)flags.st_dev;
	*r_node = (uint64_t)flags.st_ino;
	return true;
}

uint64_t DirAccessUnix::get_modified_time(String p_file) {
	String arg = p_file;
	if (p_file.is_rel_path()) {
		p_file = current_dir.plus_file(p_file);
	}
	p_file = fix_path(p_file);
	if (path_holds_nul(arg)) {
		return 0;
	}
	FolderEntry entry;
	const Error reached = _reach(arg, p_file, false, entry);
	if (reached == ERR_FILE_NO_PERMISSION) {
		return 0;
	}

	struct stat flags;
	if (reached == OK && _stat_followed(entry, flags) && (!_names_a_folder(p_file) || S_ISDIR(flags.st_mode))) {
		return (uint64_t)flags.st_mtime;
	}
	FAIL_NOW_V(0);
}

String DirAccessUnix::get_next() {
	if (!dir_stream) {
		return "";
	}

	// Names are text in UTF-8. One that is not has no text leading back to
	// its bytes: it decodes to the empty name, which would end the listing
	// there, and no form of it opens, removes or copies the file. It is left
	// out, with a warning.
	String fname;
	dirent *entry = nullptr;
	while (true) {
		entry = readdir(dir_stream);
		if (entry == nullptr) {
			list_dir_end();
			return "";
		}
		if (fname.parse_utf8(entry->d_name)) {
			REPORT_WARNING("Left out of the listing of '" + current_dir + "' a name that is not valid UTF-8; it can't be opened by name.");
			continue;
		}
		fname = fix_unicode_name(entry->d_name);
		break;
	}

	// The status, following links, decides: a link to a directory counts as
	// a directory, an entry whose status cannot be read as a file. Only a
	// link needs the second look-up. Both go beneath the directory listed.
	const int listed_fd = dirfd(dir_stream);
	struct stat flags;
	const bool listed = fstatat(listed_fd, entry->d_name, &flags, AT_SYMLINK_NOFOLLOW) == 0;
	_cislink = listed && S_ISLNK(flags.st_mode);
	if (_cislink) {
		_cisdir = fstatat(listed_fd, entry->d_name, &flags, 0) == 0 && S_ISDIR(flags.st_mode);
	} else {
		_cisdir = listed && S_ISDIR(flags.st_mode);
	}
	_cishidden = fname != "." && fname != ".." && fname.begins_with(".");
	return fname;
}

bool DirAccessUnix::current_is_dir() const {
	return _cisdir;
}

bool DirAccessUnix::current_is_hidden() const {
	return _cishidden;
}

bool DirAccessUnix::current_is_link() const {
	return _cislink;
}

void DirAccessUnix::list_dir_end() {
	if (dir_stream) {
		closedir(dir_stream);
	}
	dir_stream = nullptr;
	_cisdir = false;
	_cislink = false;
}

// The home directory, then every local directory bookmarked in the desktop
// file chooser, sorted and without duplicates. Rebuilt on every call.
void DirAccessUnix::_get_drives(Vector<String> *r_list) {
	const char *home = getenv("HOME");
	if (!home) {
		return;
	}
	r_list->push_back(String(home));

	// Longer names are cut, like any name built in this buffer.
	char path[1024];
	snprintf(path, sizeof(path), "%s/.config/gtk-3.0/bookmarks", home);
	FILE *fd = fopen(path, "r");
	if (fd) {
		char line[1024];
		while (fgets(line, sizeof(line), fd)) {
			if (strncmp(line, "file://", 7) != 0) {
				continue;
			}
			Vector<String> pieces = String(line + 7).strip_edges().split_spaces();
			if (pieces.size() == 0) {
				continue;
			}
			String fpath = pieces[0].percent_decode();
			bool found = false;
			for (int i = 0; i < r_list->size(); i++) {
				if ((*r_list)[i] == fpath) {
					found = true;
					break;
				}
			}
			if (!found) {
				r_list->push_back(fpath);
			}
		}
		fclose(fd);
	}

	r_list->sort();
}

int DirAccessUnix::get_drive_count() {
	Vector<String> list;
	_get_drives(&list);
	return list.size();
}

String DirAccessUnix::get_drive(int p_drive) {
	Vector<String> list;
	_get_drives(&list);
	FAIL_INDEX_V(p_drive, list.size(), "");
	return list[p_drive];
}

Error DirAccessUnix::make_dir(String p_dir) {
	GlobalLockScope lock;

	String arg = p_dir;
	if (p_dir.is_rel_path()) {
		p_dir = get_current_dir().plus_file(p_dir);
	}
	p_dir = fix_path(p_dir);
	const Error path_error = check_system_path(arg, p_dir);
	if (path_error != OK) {
		return path_error;
	}
	FolderEntry entry;
	const Error reached = _reach(arg, p_dir, false, entry);
	if (reached != OK) {
		return reached == ERR_FILE_NO_PERMISSION ? reached : ERR_CANT_CREATE;
	}

	if (mkdirat(entry.folder(), entry.name(), NEW_DIR_MODE) == 0) {
		return OK;
	}
	if (errno == EEXIST) {
		// Nothing is made over a link; one swapped in since the check is
		// refused as a link on the way is.
		return entry.link_swapped_in() ? ERR_FILE_NO_PERMISSION : ERR_ALREADY_EXISTS;
	}
	return ERR_CANT_CREATE;
}

Error DirAccessUnix::change_dir(String p_dir) {
	GlobalLockScope lock;

	if (path_holds_nul(p_dir)) {
		return ERR_INVALID_PARAMETER; // The system would enter another directory.
	}
	p_dir = fix_path(p_dir);

	char real_current_dir_name[CWD_BUFFER_SIZE];
	FAIL_IF_V(getcwd(real_current_dir_name, CWD_BUFFER_SIZE) == NULL, ERR_BUG);
	String prev_dir = _decode_cwd(real_current_dir_name);

	String try_dir;
	if (p_dir.is_rel_path()) {
		try_dir = (current_dir + "/" + p_dir).simplify_path();
	} else {
		try_dir = p_dir;
	}

	if (chdir(try_dir.utf8().get_data()) != 0) {
		return ERR_INVALID_PARAMETER; // Missing, not a directory, or not enterable.
	}

	// Judged by where the operating system actually went, links followed: a
	// target outside the root is dropped. Climbing above the root is a
	// silent no-op, as ".." is at "/"; a path written inside the root that a
	// link leads out of is refused.
	bool worked = true;
	bool link_leads_out = false;
	String base = _get_root_path();
	if (base != "") {
		FAIL_IF_V(getcwd(real_current_dir_name, CWD_BUFFER_SIZE) == NULL, ERR_BUG);
		String entered = _decode_cwd(real_current_dir_name);
		String real_base;
		if (!resolve_real_path(base, real_base)) {
			real_base = base;
		}
		if (!path_is_below(entered, real_base)) {
			worked = false;
			link_leads_out = path_is_below(try_dir.simplify_path(), base.simplify_path());
		}
	}

	if (worked) {
		current_dir = try_dir;
		_current_in_root = base != "";
	}

	FAIL_IF_V(chdir(prev_dir.utf8().get_data()) != 0, ERR_BUG);
	return link_leads_out ? ERR_INVALID_PARAMETER : OK;
}

String DirAccessUnix::get_current_dir() {
	String base = _get_root_path();
	if (base != "") {
		String bd = current_dir.replace_first(base, "");
		if (bd.begins_with("/")) {
			return _get_root_string() + bd.substr(1, bd.length());
		}
		return _get_root_string() + bd;
	}
	return current_dir;
}

Error DirAccessUnix::rename(String p_path, String p_new_path) {
	String arg = p_path;
	if (p_path.is_rel_path()) {
		p_path = get_current_dir().plus_file(p_path);
	}
	p_path = fix_path(p_path);

	String new_arg = p_new_path;
	if (p_new_path.is_rel_path()) {
		p_new_path = get_current_dir().plus_file(p_new_path);
	}
	p_new_path = fix_path(p_new_path);

	Error path_error = check_system_path(arg, p_path);
	if (path_error == OK) {
		path_error = check_system_path(new_arg, p_new_path);
	}
	if (path_error != OK) {
		return path_error;
	}
	FolderEntry from;
	FolderEntry to;
	bool from_folder_only = false;
	bool to_folder_only = false;
	const Error from_reached = _reach_itself(arg, p_path, from, from_folder_only);
	const Error to_reached = from_reached == ERR_FILE_NO_PERMISSION ? from_reached : _reach_itself(new_arg, p_new_path, to, to_folder_only);
	if (from_reached == ERR_FILE_NO_PERMISSION || to_reached == ERR_FILE_NO_PERMISSION) {
		return ERR_FILE_NO_PERMISSION;
	}
	if (from_reached != OK || to_reached != OK) {
		return FAILED;
	}
	struct stat flags;
	if ((from_folder_only || to_folder_only) && (fstatat(from.folder(), from.name(), &flags, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(flags.st_mode))) {
		return FAILED; // Only a folder moves to or from a name of a folder.
	}

	return renameat(from.folder(), from.name(), to.folder(), to.name()) == 0 ? OK : FAILED;
}

Error DirAccessUnix::remove(String p_path) {
	// Taken from the current directory, the empty name is that directory
	// itself, which went when it was empty.
	if (p_path.empty()) {
		REPORT_ERROR("Can't remove an entry with no name: '" + get_current_dir() + "' itself is kept.");
		return ERR_INVALID_PARAMETER;
	}
	String arg = p_path;
	if (p_path.is_rel_path()) {
		p_path = get_current_dir().plus_file(p_path);
	}
	p_path = fix_path(p_path);
	const Error path_error = check_system_path(arg, p_path);
	if (path_error != OK) {
		return path_error;
	}
	FolderEntry entry;
	bool folder_only = false;
	const Error reached = _reach_itself(arg, p_path, entry, folder_only);
	if (reached == ERR_FILE_NO_PERMISSION) {
		return reached;
	}
	// The root holds the tree: removed when empty, every later path of the
	// tree would lead nowhere.
	if (_is_root(p_path)) {
		REPORT_ERROR("Can't remove '" + arg + "': it is the root of " + _get_root_string() + ".");
		return ERR_INVALID_PARAMETER;
	}

	// The entry itself, not what a link points to: a link to a directory is
	// unlinked like any file, and a dangling link can be removed at all.
	struct stat flags;
	if (reached != OK || fstatat(entry.folder(), entry.name(), &flags, AT_SYMLINK_NOFOLLOW) != 0) {
		return FAILED;
	}
	if (folder_only && !S_ISDIR(flags.st_mode)) {
		return FAILED; // A file, or a link, named as a folder.
	}
	return unlinkat(entry.folder(), entry.name(), S_ISDIR(flags.st_mode) ? AT_REMOVEDIR : 0) == 0 ? OK : FAILED;
}

uint64_t DirAccessUnix::get_space_left() {
	struct statvfs vfs;
	if (statvfs(current_dir.utf8().get_data(), &vfs) != 0) {
		return 0;
	}
	return uint64_t(vfs.f_bfree) * uint64_t(vfs.f_bsize);
}

String DirAccessUnix::get_filesystem_type() const {
	return "";
}

DirAccessUnix::DirAccessUnix() {
	char real_current_dir_name[CWD_BUFFER_SIZE];
	FAIL_IF(getcwd(real_current_dir_name, CWD_BUFFER_SIZE) == NULL);
	current_dir = _decode_cwd(real_current_dir_name);
	change_dir(current_dir);
}

DirAccessUnix::~DirAccessUnix() {
	list_dir_end();
}
