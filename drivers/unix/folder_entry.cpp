#include "drivers/unix/folder_entry.h"

#include "drivers/unix/path_confinement.h"

#include <cerrno>
#include <fcntl.h>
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
