#pragma once

#include "core/error_list.h"
#include "core/ustring.h"

// How a game directory says how its files are brought in: a file named
// import.cfg in any folder, in the engine's sectioned text notation.
//
//     [defaults]          ; every file of this folder and the folders below
//     filter=false
//     [tiles.png]         ; one file, by its path from this folder
//     mipmaps=true
//
// Keys: "filter", "mipmaps", "repeat" (pictures) and "loop" (sounds), each
// true or false. A file takes the built-in values, then the [defaults] of
// every import.cfg from the game directory down to its own folder, then the
// sections naming it, in the same order: the nearer folder and the more
// particular section win. An unknown key or a value that is not a boolean is
// an error, so a misspelt setting is never silently ignored.
class ImportSettings {
public:
	static constexpr const char *FILE_NAME = "import.cfg";
	static constexpr const char *DEFAULTS_SECTION = "defaults";

	bool filter = true;
	bool mipmaps = false;
	bool repeat = false;
	bool loop = false;

	// Reads the settings of p_relative_path (from the game directory
	// p_root, "/" separated). On an error r_why names the settings file,
	// its section and key.
	Error read(const String &p_root, const String &p_relative_path, String &r_why);

	// The settings as one line, stored beside an import so that changing
	// them brings the file in again.
	String describe() const;
};
