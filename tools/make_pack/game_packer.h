#pragma once

#include "core/error_list.h"
#include "core/ustring.h"
#include "core/vector.h"

#include <sys/types.h>

// Packs a game folder for shipping: every file of the game (its scenes,
// scripts, pictures and sounds, their FILE.import side files and the
// imported forms under .import/) under its res:// path, in the engine's
// pack format. Left out: hidden entries other than .import/ (a checkout's
// .git, an editor's swap files), packs already made (*.pck, and OUT itself
// when it lies in the game and holds a pack), and links that lead out of
// the folder or to a folder, so a downloaded game cannot make the tool read
// what lies outside it. Entries the engine could not load from a pack (a
// name that is not UTF-8, a pipe, a device) are left out as failures, each
// with its line.
//
// The folder is walked from its own descriptor a folder at a time, and at
// copy time each file is opened again from there, never through a link, and
// must still be the regular file that was listed (same device and inode):
// a folder changed between the listing and the copy gets the write refused,
// never an outside file's bytes in the pack.
//
// The pack is written standalone (OUT.pck, started with --main-pack), or
// appended to a copy of the engine's executable, which then runs the game
// as one file (started with --main-pack naming itself). Either is written
// to a TemporaryOutput beside OUT and renamed into place.
class GamePacker {
public:
	struct PackedFile {
		String res_path; // res://...
		String source;   // The file's path in the game folder, for reports.
		// Where its bytes are, from the game folder, through no link: its own
		// path, or for a link that stays in the game the file it leads to.
		String stored;
		dev_t device = 0; // The file listed, which the copy must meet again.
		ino_t inode = 0;
	};

	// p_out is where the pack goes, whose own file is no game file.
	GamePacker(const String &p_game_dir, const String &p_out);
	~GamePacker();
	GamePacker(const GamePacker &) = delete;
	GamePacker &operator=(const GamePacker &) = delete;

	// Lists the game's files; r_why names what stopped the listing (no
	// project, folders nested too deep, an OUT that is a file of the game).
	Error collect(String &r_why);
	const Vector<PackedFile> &get_files() const { return files; }
	// Left out by the rules above, each with the reason.
	const Vector<String> &get_left_out() const { return left_out; }
	// Left out though the game may need them, each as one line.
	const Vector<String> &get_failed() const { return failed; }

	// Writes the listed files as a pack at OUT.
	Error write_pack(String &r_why) const;
	// Writes a copy of p_executable with the pack appended at OUT, runnable.
	Error write_executable(const String &p_executable, String &r_why) const;

private:
	String game_dir; // Absolute, without a trailing slash.
	String out;
	int root_fd = -1;
	String root_real; // The game folder's own path, as the system resolves it.
	bool out_folder_known = false;
	dev_t out_folder_device = 0;
	ino_t out_folder_inode = 0;
	String out_name;
	String out_listed; // The res:// path OUT would replace, if it names a game file.
	Vector<PackedFile> files;
	Vector<String> left_out;
	Vector<String> failed;

	Error _collect_dir(int p_fd, const String &p_relative, int p_depth, String &r_why);
	void _add_link(int p_fd, const String &p_name, const String &p_relative);
	int _open_stored_folder(const String &p_stored, CharString &r_name) const;
	Error _write(const String &p_executable, String &r_why) const;
	Error _copy_file(const PackedFile &p_file, int p_to, uint64_t &r_size, String &r_why) const;
};
