#pragma once

#include "core/error_list.h"
#include "core/ustring.h"

class GameFolder;

// A fresh, private folder made inside a game folder for the writers that
// take a path (the engine's savers). Made here under a name nothing held, so
// nothing in it can be a link; a finished file is renamed from it over its
// place in the game folder, and whatever is left (a failed write's remains)
// goes with the folder when this is destroyed.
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

	// Where a writer puts p_file (absolute).
	String file_path(const String &p_file) const;

	// Renames p_file of this folder over p_final in the parent folder.
	Error move_into_place(const String &p_file, const String &p_final, String &r_why);
};
