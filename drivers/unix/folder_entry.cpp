#include "drivers/unix/folder_entry.h"

#include "drivers/unix/path_confinement.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void FolderEntry::reach_by_path(const String &p_path) {
	if (folder_fd >= 0) {
		close(folder_fd);
	}
	folder_fd = -1;
	below_root = false;
	name_bytes = p_path.utf8();
}

Error FolderEntry::reach_below_root(const String &p_real_root, const String &p_real_folder, const String &p_name) {
	reach_by_path(p_name);
	below_root = true;
	folder_fd = open_folder_below_root(p_real_root, p_real_folder);
	if (folder_fd < 0) {
		return errno == ELOOP ? ERR_FILE_NO_PERMISSION : FAILED;
	}
	return OK;
}

bool FolderEntry::reach_plain_below_root(const String &p_root, const String &p_path, struct stat &r_entry, String &r_real_root, String &r_real_path) {
	String real_root;
	String real_folder;
	String name;
	const int fd = open_plain_folder_below_root(p_path, p_root, real_root, real_folder, name);
	if (fd < 0) {
		return false;
	}
	const CharString bytes = name.utf8();
	if (fstatat(fd, bytes.get_data(), &r_entry, AT_SYMLINK_NOFOLLOW) != 0) {
		if (errno != ENOENT) {
			close(fd);
			return false;
		}
		r_entry.st_mode = 0;
	} else if (S_ISLNK(r_entry.st_mode)) {
		close(fd); // Where it leads is for the full check to judge.
		return false;
	}
	reach_by_path(String());
	name_bytes = bytes;
	below_root = true;
	folder_fd = fd;
	r_real_root = real_root;
	r_real_path = (real_folder == "/" ? String() : real_folder) + "/" + name;
	return true;
}

int FolderEntry::release_folder() {
	const int fd = folder_fd;
	folder_fd = -1;
	return fd;
}

void FolderEntry::split_resolved(const String &p_real_root, const String &p_real, String &r_real_folder, String &r_name) {
	// Resolved, the path holds no "." or ".." and no link.
	const int slash = p_real.rfind("/");
	if (p_real == p_real_root || slash < 0) {
		r_real_folder = p_real_root;
		r_name = ".";
	} else {
		r_real_folder = slash == 0 ? String("/") : p_real.substr(0, slash);
		r_name = p_real.substr(slash + 1, p_real.length());
	}
}

int FolderEntry::folder() const {
	return folder_fd >= 0 ? folder_fd : AT_FDCWD;
}

FolderEntry::~FolderEntry() {
	if (folder_fd >= 0) {
		close(folder_fd);
	}
}
