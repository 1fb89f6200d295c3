#pragma once

#include <cstddef>
#include <string>

namespace tandu_test {

// A disk of its own for one scope: an image file of p_bytes formatted as
// p_file_system (the name mkfs takes, "btrfs" say), attached to a loop
// device and mounted on a fresh folder, on which a save meets a file system
// unlike the one the tests run on (a copy-on-write one that fills). It takes
// root, a free loop device and the file system's tools (tools/install-deps
// installs them); without them the disk is not mounted and why_not() says
// why, for the test to skip with. p_mkfs_options go to mkfs ("-I 128" makes
// an ext4 disk whose inodes keep no birth times).
class LoopDisk {
	std::string image;
	std::string folder;
	std::string device;
	std::string refusal;
	bool mounted = false;

	std::string file_system;

	// Attaches the image to a loop device (p_device, else a free one, which
	// is another than any attached now) and mounts it on the folder.
	bool _attach_and_mount(const std::string &p_device, std::string &r_why);
	bool _unmount_and_detach(std::string &r_why);

public:
	LoopDisk(size_t p_bytes, const std::string &p_file_system, const std::string &p_mkfs_options = std::string());
	~LoopDisk();
	LoopDisk(const LoopDisk &) = delete;
	LoopDisk &operator=(const LoopDisk &) = delete;

	bool is_mounted() const { return mounted; }
	const std::string &why_not() const { return refusal; }

	std::string file(const std::string &p_name) const { return folder + "/" + p_name; }
	// Fills the disk with one file ("filler") but about p_left bytes (as
	// the file system counts its room), synced; false when it cannot.
	bool fill_leaving(size_t p_left);
	// The bytes the file system says are free for a new file.
	size_t free_bytes() const;

	// The disk as a power cut now would leave it: its image is copied as
	// the loop device holds it (what the file system has written, without
	// what waits in the page cache), the disk unmounted, and the copy
	// mounted in its place, on the same loop device where it is still
	// free. False with r_why when it cannot be.
	bool cut_power(std::string &r_why);
	// The disk unmounted and mounted again from another loop device, as a
	// drive that comes back on another device number.
	bool move_to_another_device(std::string &r_why);
	// The disk unmounted and mounted again on the same loop device.
	bool remount(std::string &r_why);
};

} // namespace tandu_test
