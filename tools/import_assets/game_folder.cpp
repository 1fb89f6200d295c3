#include "game_folder.h"

#include "core/error_macros.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// O_NOFOLLOW makes a link in the last place fail; O_DIRECTORY a file there.
const int FOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

String folder_refusal(const String &p_shown, int p_errno) {
	if (p_errno == ELOOP) {
		return p_shown + " is a symbolic link: refused, the importer writes only in the game's own folders";
	}
	if (p_errno == ENOTDIR) {
		return p_shown + " is not a folder";
	}
	return p_shown + ": the folder cannot be opened (" + String::utf8(strerror(p_errno)) + ")";
}

// Opens p_name in the folder p_parent_fd, the last step of a path shown
// as p_shown; with p_make a missing folder is made. -1 with r_why when the
// name is not a folder of its own.
int open_step(int p_parent_fd, const String &p_name, bool p_make, const String &p_shown, String &r_why) {
	const CharString name = p_name.utf8();
	int next = openat(p_parent_fd, name.get_data(), FOLDER_FLAGS);
	if (next < 0 && errno == ENOENT && p_make) {
		// mkdirat never follows a link: one standing here (even leading
		// nowhere) makes it fail, and the open below names it.
		if (mkdirat(p_parent_fd, name.get_data(), 0777) == 0 || errno == EEXIST) {
			next = openat(p_parent_fd, name.get_data(), FOLDER_FLAGS);
		}
	}
	if (next < 0) {
		// A link makes O_DIRECTORY fail first, with ENOTDIR.
		int error = errno;
		struct stat st;
		if (fstatat(p_parent_fd, name.get_data(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
			error = ELOOP;
		}
		r_why = folder_refusal(p_shown, error);
	}
	return next;
}

} // namespace

void GameFolder::close() {
	if (fd >= 0) {
		::close(fd);
		fd = -1;
	}
}

Error GameFolder::open(const String &p_root, const String &p_relative, bool p_make, String &r_why) {
	close();
	int current = ::open(p_root.utf8().get_data(), FOLDER_FLAGS);
	if (current < 0) {
		r_why = folder_refusal("the game folder " + p_root, errno);
		return ERR_CANT_OPEN;
	}
	String shown_so_far = "res://";
	const Vector<String> parts = p_relative.empty() ? Vector<String>() : p_relative.split("/");
	for (int i = 0; i < parts.size(); i++) {
		shown_so_far += (i ? "/" : "") + parts[i];
		const int next = open_step(current, parts[i], p_make && i == parts.size() - 1, shown_so_far, r_why);
		::close(current);
		if (next < 0) {
			return ERR_FILE_NO_PERMISSION;
		}
		current = next;
	}
	path = p_relative.empty() ? p_root : p_root + "/" + p_relative;
	shown = p_relative.empty() ? String("res://") : "res://" + p_relative;
	return _take(current, r_why);
}

Error GameFolder::open_in(const GameFolder &p_parent, const String &p_name, String &r_why) {
	FAIL_IF_V(p_parent.fd < 0, ERR_UNCONFIGURED);
	close();
	const String shown_here = p_parent.shown + (p_parent.shown.ends_with("/") ? "" : "/") + p_name;
	const int opened = open_step(p_parent.fd, p_name, false, shown_here, r_why);
	if (opened < 0) {
		return ERR_FILE_NO_PERMISSION;
	}
	path = p_parent.path + "/" + p_name;
	shown = shown_here;
	return _take(opened, r_why);
}

Error GameFolder::_take(int p_fd, String &r_why) {
	struct stat st;
	if (fstat(p_fd, &st) != 0) {
		r_why = folder_refusal(shown, errno);
		::close(p_fd);
		return ERR_CANT_OPEN;
	}
	fd = p_fd;
	device = st.st_dev;
	inode = st.st_ino;
	return OK;
}
