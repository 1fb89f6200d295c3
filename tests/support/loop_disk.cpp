#include "support/loop_disk.h"

#include "support/shell_command.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tandu_test {

LoopDisk::LoopDisk(size_t p_bytes, const std::string &p_file_system) {
	if (geteuid() != 0) {
		refusal = "mounting a disk image takes root";
		return;
	}
	const std::string mkfs = "mkfs." + p_file_system;
	if (!run_command("command -v " + mkfs + " >/dev/null 2>&1")) {
		refusal = mkfs + " is not installed (tools/install-deps installs it)";
		return;
	}
	char name[] = "/tmp/tandu-loop-disk-XXXXXX";
	if (!mkdtemp(name)) {
		refusal = std::string("no folder for a disk image: ") + strerror(errno);
		return;
	}
	folder = std::string(name) + "/mounted";
	image = std::string(name) + "/disk.img";
	const int fd = open(image.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
	const bool sized = fd >= 0 && ftruncate(fd, off_t(p_bytes)) == 0;
	if (fd >= 0) {
		close(fd);
	}
	// Small btrfs disks keep data and metadata together, or a few MiB
	// would go to metadata alone.
	const std::string options = p_file_system == "btrfs" ? " -q -f --mixed " : " -q ";
	std::string out;
	if (!sized || mkdir(folder.c_str(), 0700) != 0 || !run_command(mkfs + options + image + " >/dev/null 2>&1")) {
		refusal = "the disk image cannot be made or formatted as " + p_file_system;
		return;
	}
	if (!run_command("losetup --find --show " + image + " 2>/dev/null", &out) || out.empty()) {
		refusal = "no loop device to attach a disk image to";
		return;
	}
	device = out.substr(0, out.find('\n'));
	if (mount(device.c_str(), folder.c_str(), p_file_system.c_str(), MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
		refusal = "a " + p_file_system + " disk cannot be mounted here (" + strerror(errno) + ")";
		return;
	}
	mounted = true;
}

LoopDisk::~LoopDisk() {
	if (mounted) {
		// Detached: a file a failing test left open does not keep it.
		umount2(folder.c_str(), MNT_DETACH);
	}
	if (!device.empty()) {
		run_command("losetup -d " + device + " 2>/dev/null");
	}
	if (!image.empty()) {
		unlink(image.c_str());
		rmdir(folder.c_str());
		rmdir(image.substr(0, image.rfind('/')).c_str());
	}
}

bool LoopDisk::fill_leaving(size_t p_left) {
	const std::string path = file("filler");
	const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
	if (fd < 0) {
		return false;
	}
	// Filled to the room the file system counts, not to the first refused
	// write: a full copy-on-write disk refuses even the cut of a file.
	bool written = syncfs(fd) == 0;
	const size_t free_now = free_bytes();
	size_t left = free_now > p_left ? free_now - p_left : 0;
	char block[65536];
	memset(block, 'f', sizeof(block));
	while (written && left > 0) {
		const ssize_t wrote = write(fd, block, left < sizeof(block) ? left : sizeof(block));
		written = wrote > 0;
		left -= written ? size_t(wrote) : 0;
	}
	written = syncfs(fd) == 0 && written;
	close(fd);
	return written;
}

size_t LoopDisk::free_bytes() const {
	struct statvfs st;
	return statvfs(folder.c_str(), &st) == 0 ? size_t(st.f_bavail) * size_t(st.f_frsize) : 0;
}

} // namespace tandu_test
