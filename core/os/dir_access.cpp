#include "core/os/dir_access.h"

#include "core/list.h"
#include "core/os/file_access.h"
#include "core/os/memory.h"
#include "core/os/os.h"
#include "core/project_settings.h"

// Indexed by AccessType. A slot left null means no implementation for that root, and create() then
// returns null.
DirAccess::CreateFunc DirAccess::create_func[ACCESS_MAX] = { nullptr, nullptr, nullptr };

// The directory res:// stands for; "" without settings or project directory.
static String _get_resource_path() {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	return settings ? settings->get_resource_path() : String();
}

String DirAccess::_get_root_path() const {
	switch (_access_type) {
		case ACCESS_RESOURCES:
			return _get_resource_path();
		case ACCESS_USERDATA:
			return OS::get_singleton()->get_user_data_dir();
		default:
			return "";
	}
}

String DirAccess::_get_root_string() const {
	switch (_access_type) {
		case ACCESS_RESOURCES:
			return "res://";
		case ACCESS_USERDATA:
			return "user://";
		default:
			return "";
	}
}

static String _map_path(DirAccess::AccessType p_type, const String &p_path) {
	switch (p_type) {
		case DirAccess::ACCESS_RESOURCES: {
			if (ProjectSettings::get_singleton() && p_path.begins_with("res://")) {
				String resource_path = _get_resource_path();
				if (resource_path != "") {
					return p_path.replace_first("res:/", resource_path);
				}
				return p_path.replace_first("res://", "");
			}
		} break;
		case DirAccess::ACCESS_USERDATA: {
			if (p_path.begins_with("user://")) {
				String data_dir = OS::get_singleton()->get_user_data_dir();
				if (data_dir != "") {
					return p_path.replace_first("user:/", data_dir);
				}
				return p_path.replace_first("user://", "");
			}
		} break;
		case DirAccess::ACCESS_FILESYSTEM:
		case DirAccess::ACCESS_MAX:
			break;
	}
	return p_path;
}

String DirAccess::fix_path(String p_path) const {
	return _map_path(_access_type, p_path);
}

// A path as the system is given it, its root mapped and its "." and ".."
// parts gone, so that two paths can be told to name one place by their text
// (links are not followed). Empty for a path relative to a working
// directory, which the text alone does not place.
static String _physical_path(const String &p_path) {
	const String path = p_path.replace("\\", "/");
	DirAccess::AccessType type = DirAccess::ACCESS_FILESYSTEM;
	if (path.begins_with("res://")) {
		type = DirAccess::ACCESS_RESOURCES;
	} else if (path.begins_with("user://")) {
		type = DirAccess::ACCESS_USERDATA;
	}
	const String physical = _map_path(type, path);
	// Simplifying makes equal places equal text: "/a/b/../c" gives "/a/c". Callers must treat an
	// empty result as unknown, never as a match.
	return physical.begins_with("/") ? physical.simplify_path() : String();
}

// The path a file access opens for p_path: its root mapped by its prefix.
static String _opened_path(const String &p_path) {
	const String path = p_path.replace("\\", "/");
	if (path.begins_with("res://")) {
		return _map_path(DirAccess::ACCESS_RESOURCES, path);
	} else if (path.begins_with("user://")) {
		return _map_path(DirAccess::ACCESS_USERDATA, path);
	}
	return path;
}

static bool _is_same_or_below(const String &p_path, const String &p_dir) {
	// The slash is added before the prefix test so that a sibling with a longer name does not
	// count: "/a/bc" is not below "/a/b", while "/a/b/c" is.
	return p_path == p_dir || p_path.begins_with(p_dir.ends_with("/") ? p_dir : p_dir + "/");
}

String DirAccess::get_next(bool *p_is_dir) {
	// Must come before current_is_dir(), which answers for the entry the listing has just reached.
	String next = get_next();
	if (p_is_dir) {
		*p_is_dir = current_is_dir();
	}
	return next;
}

int DirAccess::get_current_drive() {
	String path = get_current_dir().to_lower();
	for (int i = 0; i < get_drive_count(); i++) {
		String d = get_drive(i).to_lower();
		if (path.begins_with(d)) {
			return i;
		}
	}
	// Also the answer when no drive name begins the current path.
	return 0;
}

Error DirAccess::make_dir_recursive(String p_dir) {
	if (p_dir.length() < 1) {
		return OK;
	}

	String full_dir;
	if (p_dir.is_rel_path()) {
		full_dir = get_current_dir().plus_file(p_dir);
	} else {
		full_dir = p_dir;
	}
	full_dir = full_dir.replace("\\", "/");

	String base;
	if (full_dir.begins_with("res://")) {
		base = "res://";
	} else if (full_dir.begins_with("user://")) {
		base = "user://";
	} else if (full_dir.begins_with("/")) {
		base = "/";
	} else if (full_dir.find(":/") != -1) {
		// Keeps the drive with its slash: in "C:/a/b" the ":/" is found at 1, so the first 3
		// characters, "C:/", are the base.
		base = full_dir.substr(0, full_dir.find(":/") + 2);
	} else {
		FAIL_NOW_V(ERR_INVALID_PARAMETER);
	}

	full_dir = full_dir.replace_first(base, "").simplify_path();
	Vector<String> subdirs = full_dir.split("/");

	String curpath = base;
	for (int i = 0; i < subdirs.size(); i++) {
		curpath = curpath.plus_file(subdirs[i]);
		Error err = make_dir(curpath);
		// A level that already exists is no failure, so only the missing tail of the path gets
		// created.
		if (err != OK && err != ERR_ALREADY_EXISTS) {
			FAIL_NOW_V(err);
		}
	}
	return OK;
}

// Empties the directory da stands in and, on success, leaves da standing there. Names are
// collected first because the recursion reuses da for its own listings. It stops at the first
// error; what was removed by then stays removed.
Error DirAccess::_erase_recursive(DirAccess *da) {
	List<String> dirs;
	List<String> files;

	da->list_dir_begin();
	String n = da->get_next();
	while (n != String()) {
		if (n != "." && n != "..") {
			// A link to a directory is put with the files, so the link itself is removed and the
			// contents of its target are left alone.
			if (da->current_is_dir() && !da->current_is_link()) {
				dirs.push_back(n);
			} else {
				files.push_back(n);
			}
		}
		n = da->get_next();
	}
	da->list_dir_end();

	for (List<String>::Element *E = dirs.front(); E; E = E->next()) {
		Error err = da->change_dir(E->get());
		if (err != OK) {
			return err;
		}
		err = _erase_recursive(da);
		if (err) {
			da->change_dir("..");
			return err;
		}
		err = da->change_dir("..");
		if (err) {
			return err;
		}
		// Only after stepping back up does the current directory plus the name give the child's
		// path, and by now the child is empty.
		err = da->remove(da->get_current_dir().plus_file(E->get()));
		if (err) {
			return err;
		}
	}

	for (List<String>::Element *E = files.front(); E; E = E->next()) {
		Error err = da->remove(da->get_current_dir().plus_file(E->get()));
		if (err) {
			return err;
		}
	}
	return OK;
}

// The directory itself stays; only what is in it goes.
Error DirAccess::erase_contents_recursive() {
	return _erase_recursive(this);
}

DirAccess *DirAccess::create_for_path(const String &p_path) {
	if (p_path.begins_with("res://")) {
		return create(ACCESS_RESOURCES);
	} else if (p_path.begins_with("user://")) {
		return create(ACCESS_USERDATA);
	}
	return create(ACCESS_FILESYSTEM);
}

DirAccess *DirAccess::open(const String &p_path, Error *r_error) {
	DirAccess *da = create_for_path(p_path);
	FAIL_IF_V(!da, NULL);

	Error err = da->change_dir(p_path);
	if (r_error) {
		*r_error = err;
	}
	if (err != OK) {
		memdelete(da);
		return nullptr;
	}
	return da;
}

// The unsigned cast lets one comparison catch both ends: -1 turns into 4294967295, far past
// ACCESS_MAX.
DirAccess *DirAccess::create(AccessType p_access) {
	// Checked, unlike the file factories: an index outside the table would
	// call through a stray pointer.
	if ((unsigned int)p_access >= (unsigned int)ACCESS_MAX) {
		_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, (int)p_access, ACCESS_MAX, "p_access", "ACCESS_MAX");
		return nullptr;
	}
	if (!create_func[p_access]) {
		return nullptr;
	}
	DirAccess *da = create_func[p_access]();
	if (da) {
		da->_access_type = p_access;
	}
	return da;
}

String DirAccess::get_full_path(const String &p_path, AccessType p_access) {
	DirAccess *d = DirAccess::create(p_access);
	if (!d) {
		return p_path;
	}
	d->change_dir(p_path);
	String full = d->get_current_dir();
	memdelete(d);
	return full;
}

Error DirAccess::copy(String p_from, String p_to, int p_chmod_flags) {
	// Opening the target would empty the source before a byte was read.
	const String from_physical = _physical_path(p_from);
	bool same = from_physical != "" && from_physical == _physical_path(p_to);
	// The text misses a target reached through a link: ask for the files.
	uint64_t from_device = 0, from_node = 0, to_device = 0, to_node = 0;
	if (!same && _get_file_identity(_opened_path(p_to), &to_device, &to_node) &&
			_get_file_identity(_opened_path(p_from), &from_device, &from_node)) {
		// Reached only when both identities were obtained. Device and node must both agree, as
		// node numbers repeat across devices.
		same = from_device == to_device && from_node == to_node;
	}
	if (same) {
		REPORT_ERROR("Cannot copy '" + p_from + "' onto itself as '" + p_to + "'.");
		return ERR_INVALID_PARAMETER;
	}

	Error err;
	FileAccess *fsrc = FileAccess::open(p_from, FileAccess::READ, &err);
	if (err) {
		REPORT_ERROR("Failed to open " + p_from);
		return err;
	}

	FileAccess *fdst = FileAccess::open_replacing(p_to, &err);
	if (err) {
		fsrc->close();
		memdelete(fsrc);
		REPORT_ERROR("Failed to open " + p_to);
		return err;
	}

	// The length is taken by seeking to the end, so the position must be put back to 0 before
	// reading. An empty source skips the loop and still gives an empty target.
	fsrc->seek_end(0);
	uint64_t size = fsrc->get_position();
	fsrc->seek(0);
	err = OK;
	for (; size > 0; size--) {
		if (fsrc->get_error() != OK) {
			err = fsrc->get_error();
			break;
		}
		if (fdst->get_error() != OK) {
			err = fdst->get_error();
			break;
		}
		fdst->store_8(fsrc->get_8());
	}

	if (err == OK) {
		// A write that failed only when the last bytes reached the disk
		// shows at the close: the copy is then not a success.
		fdst->close();
		if (fdst->get_error() != OK) {
			err = fdst->get_error();
		} else if (p_chmod_flags != -1) {
			// Permissions are set only after a successful copy and close; -1 leaves them as they
			// are.
			err = fdst->_chmod(p_to, p_chmod_flags);
			// A file access without permission support is no failure.
			if (err == ERR_UNAVAILABLE) {
				err = OK;
			}
		}
	}

	memdelete(fsrc);
	memdelete(fdst);
	return err;
}

// Copies the directory this object stands in. p_to must end with "/", since names are appended
// directly: "/dst/" and "a.txt" give "/dst/a.txt". p_target_da only checks for and makes
// directories.
Error DirAccess::_copy_dir(DirAccess *p_target_da, String p_to, int p_chmod_flags) {
	List<String> dirs;

	String curdir = get_current_dir();
	list_dir_begin();
	String n = get_next();
	while (n != String()) {
		if (n != "." && n != "..") {
			if (current_is_dir()) {
				// Kept for after the listing, because descending changes this object's directory
				// and starts another listing.
				dirs.push_back(n);
			} else {
				const String &rel_path = n;
				if (!n.is_rel_path()) {
					list_dir_end();
					return ERR_BUG;
				}
				Error err = copy(get_current_dir() + "/" + n, p_to + rel_path, p_chmod_flags);
				if (err) {
					list_dir_end();
					return err;
				}
			}
		}
		n = get_next();
	}
	list_dir_end();

	for (List<String>::Element *E = dirs.front(); E; E = E->next()) {
		String rel_path = E->get();
		String target_dir = p_to + rel_path;
		// A directory already there is merged into, not emptied first.
		if (!p_target_da->dir_exists(target_dir)) {
			Error err = p_target_da->make_dir(target_dir);
			FAIL_IF_V(err, err);
		}

		Error err = change_dir(E->get());
		FAIL_IF_V(err, err);
		err = _copy_dir(p_target_da, p_to + rel_path + "/", p_chmod_flags);
		if (err) {
			change_dir("..");
			REPORT_ERROR("Failed to copy recursively");
			return err;
		}
		err = change_dir("..");
		if (err) {
			REPORT_ERROR("Failed to go back");
			return err;
		}
	}
	return OK;
}

Error DirAccess::copy_dir(String p_from, String p_to, int p_chmod_flags) {
	FAIL_IF_V(!dir_exists(p_from), ERR_FILE_NOT_FOUND);

	// A tree copied into itself would meet each copy made as one more level
	// to copy, deeper every time, until paths grow too long.
	const String from_physical = _physical_path(p_from.is_rel_path() ? get_current_dir().plus_file(p_from) : p_from);
	const String to_physical = _physical_path(p_to);
	if (from_physical != "" && to_physical != "" && _is_same_or_below(to_physical, from_physical)) {
		REPORT_ERROR("Cannot copy '" + p_from + "' into itself as '" + p_to + "'.");
		return ERR_INVALID_PARAMETER;
	}

	DirAccess *target_da = DirAccess::create_for_path(p_to);
	FAIL_IF_V(!target_da, ERR_CANT_CREATE);

	Error err = OK;
	if (!target_da->dir_exists(p_to)) {
		err = target_da->make_dir_recursive(p_to);
		if (err) {
			// Released here because the check below returns from the function.
			memdelete(target_da);
		}
		FAIL_IF_V(err, err);
	}

	if (!p_to.ends_with("/")) {
		p_to = p_to + "/";
	}

	// _copy_dir starts from the current directory, so this object has to enter p_from first.
	DirChanger dir_changer(this, p_from);
	err = _copy_dir(target_da, p_to, p_chmod_flags);
	memdelete(target_da);
	return err;
}

bool DirAccess::exists(String p_dir) {
	DirAccess *da = DirAccess::create_for_path(p_dir);
	if (!da) {
		return false;
	}
	// Existence is tested by entering the directory, so one that cannot be entered counts as
	// absent.
	bool valid = da->change_dir(p_dir) == OK;
	memdelete(da);
	return valid;
}
