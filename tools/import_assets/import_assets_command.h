#pragma once

#include "core/ustring.h"

// One run of tools/import-assets on a game folder: imports what changed
// (see AssetImporter), printing a line for each file brought in, one error
// naming each that failed, and the count line last. Its exit status is 0
// when every file is in, 1 when some file failed, 2 when GAME_DIR is no
// folder. The engine parts the importer uses are the caller's to set up.
class ImportAssetsCommand {
public:
	// Called with a file's path from the game between the read that tells
	// whether it is up to date and the read that imports it, and each time
	// the folders its outputs (or its failure record) are written in are
	// made, before a byte goes into them: the moments a folder changed under
	// the run shows, where tests change it.
	void (*between_reads)(void *p_data, const String &p_relative) = nullptr;
	void (*before_writes)(void *p_data, const String &p_relative) = nullptr;
	void *hook_data = nullptr;

	int run(const String &p_game_dir);
};
