#include "support/loop_disk.h"

#include "support/shell_command.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

namespace tandu_test {

LoopDisk::LoopDisk(size_t p_bytes, const std::string &p_file_system, const std::string &p_mkfs_options) :
		file_system(p_file_system) {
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
	const std::string options = (p_file_system == "btrfs" ? " -q -f --mixed " : " -q ") + p_mkfs_options + " ";
	if (!sized || mkdir(folder.c_str(), 0700) != 0 || !run_command(mkfs + options + image + " >/dev/null 2>&1")) {
		refusal = "the disk image cannot be made or formatted as " + p_file_system;
		return;
	}
	std::string why;
	if (!_attach_and_mount(std::string(), why)) {
		refusal = why;
		return;
	}
}

bool LoopDisk::_attach_and_mount(const std::string &p_device, std::string &r_why) {
	std::string out;
	if (!p_device.empty() && run_command("losetup " + p_device + " " + image + " 2>/dev/null")) {
		device = p_device;
	} else if (run_command("losetup --find --show " + image + " 2>/dev/null", &out) && !out.empty()) {
		device = out.substr(0, out.find('\n'));
	} else {
		r_why = "no loop device to attach a disk image to";
		return false;
	}
	if (mount(device.c_str(), folder.c_str(), file_system.c_str(), MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
		r_why = "a " + file_system + " disk cannot be mounted here (" + strerror(errno) + ")";
		return false;
	}
	mounted = true;
	return true;
}

bool LoopDisk::_unmount_and_detach(std::string &r_why) {
	if (mounted && umount(folder.c_str()) != 0) {
		r_why = std::string("the disk cannot be unmounted (") + strerror(errno) + ")";
		return false;
	}
	mounted = false;
	if (!device.empty() && !run_command("losetup -d " + device + " 2>/dev/null")) {
		r_why = "the loop device " + device + " cannot be let go";
		return false;
	}
	device.clear();
	return true;
}

bool LoopDisk::cut_power(std::string &r_why) {
	if (!mounted) {
		r_why = "no disk";
		return false;
	}
	// Read through the image's own page cache, which holds what the loop
	// device was given: that is the disk's.
	const std::string copy = image + ".cut";
	const int from = open(image.c_str(), O_RDONLY | O_CLOEXEC);
	const int to = open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
	struct stat st;
	bool copied = from >= 0 && to >= 0 && fstat(from, &st) == 0 && ftruncate(to, st.st_size) == 0;
	static char block[1 << 16];
	for (off_t at = 0; copied && at < st.st_size;) {
		const off_t data = lseek(from, at, SEEK_DATA);
		if (data < 0) {
			break; // A hole to the end.
		}
		const off_t hole = lseek(from, data, SEEK_HOLE);
		for (at = data; copied && at < hole;) {
			const ssize_t got = pread(from, block, size_t(std::min<off_t>(hole - at, off_t(sizeof(block)))), at);
			copied = got > 0 && pwrite(to, block, size_t(got), at) == got;
			at += copied ? got : 0;
		}
	}
	if (from >= 0) {
		close(from);
	}
	if (to >= 0) {
		close(to);
	}
	if (!copied) {
		r_why = std::string("the disk image cannot be copied (") + strerror(errno) + ")";
		unlink(copy.c_str());
		return false;
	}
	const std::string was = device;
	if (!_unmount_and_detach(r_why)) {
		unlink(copy.c_str());
		return false;
	}
	if (rename(copy.c_str(), image.c_str()) != 0) {
		r_why = std::string("the copied image cannot take the disk's place (") + strerror(errno) + ")";
		return false;
	}
	return _attach_and_mount(was, r_why);
}

bool LoopDisk::move_to_another_device(std::string &r_why) {
	struct stat was_mounted;
	if (!mounted || stat(folder.c_str(), &was_mounted) != 0 || umount(folder.c_str()) != 0) {
		r_why = std::string("the disk cannot be unmounted (") + strerror(errno) + ")";
		return false;
	}
	const dev_t was_number = was_mounted.st_dev;
	mounted = false;
	// Found while the old device still holds the image: another one.
	const std::string was = device;
	std::string out;
	if (!run_command("losetup --find --show " + image + " 2>/dev/null", &out) || out.empty()) {
		r_why = "no second loop device";
		return false;
	}
	run_command("losetup -d " + was + " 2>/dev/null");
	device = out.substr(0, out.find('\n'));
	// A file system whose files show a number of its own rather than the
	// block device's (btrfs) takes the lowest free one again when mounted:
	// mounts made meanwhile hold the numbers below, as on a machine where
	// the drive was away for a while. Placeholders are mounted until one
	// holds the disk's old number, or one gets a number above it (another
	// process holds the old one then); each takes the lowest free number,
	// so the numbers other processes freed below the old one are taken
	// first. Another process may free the old number again before the
	// disk's mount (several test runs on one machine): the move is then made
	// again.
	const std::string placeholders = image.substr(0, image.rfind('/')) + "/meanwhile";
	std::vector<std::string> held;
	bool remounted = false;
	int mount_errno = 0;
	// Enough for the numbers the tests and the machine's other runs free at
	// once, and a bound on a machine where a placeholder never reaches it.
	const int MOVE_PLACEHOLDERS = 64;
	const int MOVE_TRIES = 8;
	// Only a number of the file system's own is taken again; a loop
	// device's is another already.
	const bool own_number = major(was_number) == 0;
	bool old_number_held = !own_number;
	for (int attempt = 0; attempt < MOVE_TRIES; attempt++) {
		if (attempt > 0) {
			if (umount(folder.c_str()) != 0) {
				mount_errno = errno;
				remounted = false;
				break;
			}
			old_number_held = !own_number;
		}
		while (!old_number_held && int(held.size()) < MOVE_PLACEHOLDERS) {
			const std::string placeholder = placeholders + std::to_string(held.size());
			if (mkdir(placeholder.c_str(), 0700) != 0) {
				break;
			}
			if (mount("tandu-meanwhile", placeholder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=4k") != 0) {
				rmdir(placeholder.c_str());
				break;
			}
			held.push_back(placeholder);
			struct stat taken;
			old_number_held = stat(placeholder.c_str(), &taken) == 0 && major(taken.st_dev) == 0 && minor(taken.st_dev) >= minor(was_number);
		}
		remounted = mount(device.c_str(), folder.c_str(), file_system.c_str(), MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) == 0;
		mount_errno = errno;
		struct stat now;
		if (!remounted || stat(folder.c_str(), &now) != 0 || now.st_dev != was_number) {
			break;
		}
	}
	for (const std::string &placeholder : held) {
		umount2(placeholder.c_str(), MNT_DETACH);
		rmdir(placeholder.c_str());
	}
	if (!remounted) {
		r_why = "the disk cannot be mounted from " + device + " (" + strerror(mount_errno) + ")";
		return false;
	}
	mounted = true;
	return true;
}

bool LoopDisk::remount(std::string &r_why) {
	const std::string was = device;
	return _unmount_and_detach(r_why) && _attach_and_mount(was, r_why);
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
