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
// why, for the test to skip with.
class LoopDisk {
	std::string image;
	std::string folder;
	std::string device;
	std::string refusal;
	bool mounted = false;

public:
	LoopDisk(size_t p_bytes, const std::string &p_file_system);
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
};

} // namespace tandu_test
