#pragma once

#include "core/error_list.h"
#include "core/ustring.h"

class GameFolder;

// A fresh, private folder made inside a game folder for the writers. Made
// here under a name nothing held, and every file in it is made and written
// through its descriptor, so no name swapped meanwhile (the game folder's,
// this one's, a link planted at a file's) leads a write elsewhere; a finished
// file is renamed from it over its place in the game folder, and whatever is
// left (a failed write's remains) goes with the folder when this is
// destroyed.
class StagingFolder {
	const GameFolder *parent = nullptr;
	String name;
	int fd = -1;

public:
	// Hidden (a leading "."), so a walk of the game passes it by.
	static constexpr const char *NAME_PREFIX = ".import-part-";

	StagingFolder() {}
	~StagingFolder();
	StagingFolder(const StagingFolder &) = delete;
	StagingFolder &operator=(const StagingFolder &) = delete;

	Error make(const GameFolder &p_parent, String &r_why);

	// Makes p_file here and opens it for writing into r_fd, the caller's to
	// close; nothing that stands at the name already is written through.
	Error create_file(const String &p_file, int &r_fd, String &r_why);

	// Renames p_file of this folder over p_final in the parent folder.
	Error move_into_place(const String &p_file, const String &p_final, String &r_why);
};
