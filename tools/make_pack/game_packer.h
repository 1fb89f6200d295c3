#pragma once

#include "core/error_list.h"
#include "core/ustring.h"
#include "core/vector.h"

// Packs a game folder for shipping: every file of the game (its scenes,
// scripts, pictures and sounds, their FILE.import side files and the
// imported forms under .import/) under its res:// path, in the engine's
// pack format. Left out: hidden entries other than .import/ (a checkout's
// .git, an editor's swap files), packs already made (*.pck), and links
// that lead out of the folder or to a folder, so a downloaded game cannot
// make the tool read what lies outside it.
//
// The pack is written standalone (OUT.pck, started with --main-pack), or
// appended to a copy of the engine's executable, which then runs the game
// as one file (started with --main-pack naming itself). Either is written
// under a temporary name beside OUT and renamed into place, so a failed
// run leaves no half-written pack where the old one stood.
class GamePacker {
public:
	struct PackedFile {
		String res_path; // res://...
		String source;   // Absolute path of the file in the game folder.
	};

	explicit GamePacker(const String &p_game_dir);

	// Lists the game's files; the names left out are in get_left_out().
	Error collect();
	const Vector<PackedFile> &get_files() const { return files; }
	const Vector<String> &get_left_out() const { return left_out; }

	// Writes the listed files as a pack at p_out.
	Error write_pack(const String &p_out) const;
	// Writes a copy of p_executable with the pack appended at p_out, runnable.
	Error write_executable(const String &p_executable, const String &p_out) const;

private:
	String game_dir; // Absolute, without a trailing slash.
	Vector<PackedFile> files;
	Vector<String> left_out; // Each with the reason.

	Error _collect_dir(const String &p_relative, int p_depth);
	Error _write_pack_to(const String &p_path) const;
};
