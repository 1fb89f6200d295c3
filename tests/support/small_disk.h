#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tandu_test {

// A file system of a few pages (a tmpfs) mounted on a fresh folder for one
// scope, on which a save meets a disk that fills. Mounting needs the right
// to mount (root outside a confinement that forbids it); without it the
// disk is not mounted and why_not() says why, for the test to skip with.
class SmallDisk {
	std::string folder;
	std::string refusal;
	bool mounted = false;

public:
	explicit SmallDisk(size_t p_bytes);
	~SmallDisk();
	SmallDisk(const SmallDisk &) = delete;
	SmallDisk &operator=(const SmallDisk &) = delete;

	bool is_mounted() const { return mounted; }
	const std::string &why_not() const { return refusal; }

	std::string file(const std::string &p_name) const { return folder + "/" + p_name; }
	// Fills the disk with one file ("filler") but p_left bytes; false when
	// it cannot.
	bool fill_leaving(size_t p_left);
	// The names in the folder, sorted.
	std::vector<std::string> names() const;
};

} // namespace tandu_test
