/*
 * Holds one directory entry as a folder descriptor plus a name, so later calls act in the folder
 * that was opened even if its path changes. The reach functions set the entry up through
 * reach_by_path, which first closes any folder held before; folder() and name() then feed the
 * *at() calls. The descriptor has one owner: take() and release_folder() pass it on, and the
 * destructor closes what remains.
 */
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

Error FolderEntry::reach_folder_by_path(const String &p_path) {
	String folder;
	String name;
	split(p_path, folder, name);
	reach_by_path(name);
	folder_fd = open(folder.utf8().get_data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	return folder_fd >= 0 ? OK : FAILED;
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
	String real_path;
	String name;
	const int fd = open_plain_folder_below_root(p_path, p_root, real_root, real_path, name);
	if (fd < 0) {
		return false;
	}
	const CharString bytes = name.utf8();
	if (fstatat(fd, bytes.get_data(), &r_entry, AT_SYMLINK_NOFOLLOW) != 0) {
		if (errno != ENOENT) {
			close(fd);
			return false;
		}
		// A missing name still counts as reached, so a new file can be made there.
		r_entry.st_mode = 0;
	} else if (S_ISLNK(r_entry.st_mode)) {
		close(fd); // Where it leads is for the full check to judge.
		return false;
	}
	// Runs only once nothing can fail, so a false return leaves the earlier entry intact; it
	// clears below_root, hence the order.
	reach_by_path(String());
	name_bytes = bytes;
	below_root = true;
	folder_fd = fd;
	r_real_root = real_root;
	r_real_path = real_path;
	return true;
}

int FolderEntry::release_folder() {
	const int fd = folder_fd;
	folder_fd = -1;
	return fd;
}

void FolderEntry::take(FolderEntry &r_other) {
	reach_by_path(String());
	folder_fd = r_other.folder_fd;
	below_root = r_other.below_root;
	name_bytes = r_other.name_bytes;
	// Must come before the reset, which would otherwise close the descriptor just taken over.
	r_other.folder_fd = -1;
	r_other.reach_by_path(String());
}

void FolderEntry::split(const String &p_path, String &r_folder, String &r_name) {
	const int slash = p_path.rfind("/");
	// "/a/b" gives "/a" and "b"; "/b" gives "/" and "b".
	r_folder = slash < 0 ? String(".") : (slash == 0 ? String("/") : p_path.substr(0, slash));
	r_name = slash < 0 ? p_path : p_path.substr(slash + 1, p_path.length());
}

Error FolderEntry::refusal_of(int p_errno, Error p_otherwise) {
	return p_errno == ELOOP ? ERR_FILE_NO_PERMISSION : p_otherwise;
}

bool FolderEntry::link_swapped_in() const {
	struct stat st;
	return below_root && fstatat(folder(), name(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

void FolderEntry::split_resolved(const String &p_real_root, const String &p_real, String &r_real_folder, String &r_name) {
	// Resolved, the path holds no "." or ".." and no link.
	if (p_real == p_real_root || p_real.find("/") < 0) {
		// For root "/data" itself, split would give "/" and "data", a folder above the root.
		r_real_folder = p_real_root;
		r_name = ".";
	} else {
		split(p_real, r_real_folder, r_name);
	}
}

int FolderEntry::folder() const {
	// With AT_FDCWD an absolute name ignores the base.
	return folder_fd >= 0 ? folder_fd : AT_FDCWD;
}

FolderEntry::~FolderEntry() {
	if (folder_fd >= 0) {
		close(folder_fd);
	}
}
