/*
 * Mounts a tmpfs of a given size on a fresh temporary folder, fills it up to a chosen remainder,
 * and takes both away at the end. The constructor stops at its first failure, and the fields it
 * had set by then tell the destructor what to undo.
 */
#include "support/small_disk.h"

#include "support/test_support.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tandu_test {

SmallDisk::SmallDisk(size_t p_bytes) {
	char name[] = "/tmp/tandu-small-disk-XXXXXX";
	if (!mkdtemp(name)) {
		refusal = std::string("no folder to mount a small disk on: ") + strerror(errno);
		return;
	}
	folder = name;
	const std::string options = "size=" + std::to_string(p_bytes) + ",mode=0700";
	if (mount("tandu-small-disk", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, options.c_str()) != 0) {
		refusal = std::string("a small tmpfs cannot be mounted here (") + strerror(errno) + "), so no disk can be filled";
		return;
	}
	mounted = true;
}

SmallDisk::~SmallDisk() {
	if (mounted) {
		// Detached: a file a failing test left open does not keep it.
		umount2(folder.c_str(), MNT_DETACH);
	}
	// The unmount comes first because rmdir fails on a mount point.
	if (!folder.empty()) {
		rmdir(folder.c_str());
	}
}

bool SmallDisk::fill_leaving(size_t p_left) {
	const std::string path = file("filler");
	const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
	if (fd < 0) {
		return false;
	}
	char block[4096];
	memset(block, 'f', sizeof(block));
	off_t size = 0;
	for (;;) {
		const ssize_t wrote = write(fd, block, sizeof(block));
		if (wrote <= 0) {
			break;
		}
		size += wrote;
	}
	// Read before ftruncate and close, which may overwrite errno.
	const bool full = errno == ENOSPC;
	// Cuts the filler's tail: with 40960 bytes written and p_left 4096, it shrinks to 36864.
	const bool left = size >= off_t(p_left) && ftruncate(fd, size - off_t(p_left)) == 0;
	close(fd);
	return full && left;
}

std::vector<std::string> SmallDisk::names() const {
	return folder_names(folder);
}

} // namespace tandu_test
