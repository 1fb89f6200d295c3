#pragma once

#include "core/error_list.h"
#include "core/ustring.h"

#include <sys/types.h>

// One folder of a game, opened from the game's own folder a name at a time
// without following a symbolic link: a game downloaded from anywhere may hold
// links meant to lead the importer's writes out of it (a sub-folder or
// .import that leads elsewhere), and each is refused by name instead.
//
// Nothing is written under a name the game already holds: the writers put
// their bytes in a fresh folder made here (StagingFolder), which no link can
// be in, and the result is renamed over its place, which replaces a link
// standing there instead of writing through it.
class GameFolder {
	int fd = -1;
	String path; // Absolute: for the reads that go by name (an earlier side file, where a link leads).
	String shown; // res://art: for reports.
	dev_t device = 0;
	ino_t inode = 0;

	// Keeps p_fd, an open folder, as this one.
	Error _take(int p_fd, String &r_why);

public:
	// Folders nest at most this deep below the game's own (as make-pack
	// takes them): far past any real game's tree, and it bounds the folders
	// a walk holds open at once.
	static constexpr int DEPTH_LIMIT = 128;

	GameFolder() {}
	~GameFolder() { close(); }
	GameFolder(const GameFolder &) = delete;
	GameFolder &operator=(const GameFolder &) = delete;

	// Opens p_root/p_relative (p_relative "/" separated, "" for the root
	// itself, whose own path is trusted as given). With p_make a missing last
	// folder is made. On an error r_why names the part that was refused.
	Error open(const String &p_root, const String &p_relative, bool p_make, String &r_why);
	// Opens the folder p_name of p_parent, from p_parent's descriptor.
	Error open_in(const GameFolder &p_parent, const String &p_name, String &r_why);
	void close();

	int get_fd() const { return fd; }
	const String &get_path() const { return path; }
	const String &get_shown() const { return shown; }
	// The folder's identity on its file system, whatever name reached it.
	dev_t get_device() const { return device; }
	ino_t get_inode() const { return inode; }
};
