#include "game_folder.h"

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

} // namespace

GameFolder::~GameFolder() {
	if (fd >= 0) {
		close(fd);
	}
}

Error GameFolder::open(const String &p_root, const String &p_relative, bool p_make, String &r_why) {
	if (fd >= 0) {
		close(fd);
		fd = -1;
	}
	int current = ::open(p_root.utf8().get_data(), FOLDER_FLAGS);
	if (current < 0) {
		r_why = folder_refusal("the game folder " + p_root, errno);
		return ERR_CANT_OPEN;
	}
	String shown_so_far = "res://";
	const Vector<String> parts = p_relative.empty() ? Vector<String>() : p_relative.split("/");
	for (int i = 0; i < parts.size(); i++) {
		shown_so_far += (i ? "/" : "") + parts[i];
		const CharString name = parts[i].utf8();
		int next = openat(current, name.get_data(), FOLDER_FLAGS);
		if (next < 0 && errno == ENOENT && p_make && i == parts.size() - 1) {
			// mkdirat never follows a link: one standing here (even leading
			// nowhere) makes it fail, and the open below names it.
			if (mkdirat(current, name.get_data(), 0777) == 0 || errno == EEXIST) {
				next = openat(current, name.get_data(), FOLDER_FLAGS);
			}
		}
		if (next < 0) {
			// A link makes O_DIRECTORY fail first, with ENOTDIR.
			int error = errno;
			struct stat st;
			if (fstatat(current, name.get_data(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
				error = ELOOP;
			}
			r_why = folder_refusal(shown_so_far, error);
			close(current);
			return ERR_FILE_NO_PERMISSION;
		}
		close(current);
		current = next;
	}
	struct stat st;
	if (fstat(current, &st) != 0) {
		r_why = folder_refusal(shown_so_far, errno);
		close(current);
		return ERR_CANT_OPEN;
	}
	fd = current;
	device = st.st_dev;
	inode = st.st_ino;
	path = p_relative.empty() ? p_root : p_root + "/" + p_relative;
	shown = p_relative.empty() ? String("res://") : "res://" + p_relative;
	return OK;
}
