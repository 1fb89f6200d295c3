#pragma once

#include "core/ustring.h"
#include "core/vector.h"

// One run of tools/make-pack: lists the game, writes the pack (or the
// executable with the pack appended) and says what it did, as lines for
// standard output and standard error. Its exit status is 0 when the pack
// is written with every file of the game, 1 when a file the game may need
// was left out (each named) or nothing could be written, 2 when GAME_DIR is
// no folder.
class MakePackCommand {
public:
	// Called once the game is listed, before its first byte is copied: the
	// moment a folder changed under the run shows, where tests change it.
	void (*between_listing_and_copy)(void *p_data) = nullptr;
	void *between_data = nullptr;

	// p_executable empty for a standalone pack.
	int run(const String &p_game_dir, const String &p_out, const String &p_executable);
	const Vector<String> &get_out_lines() const { return out_lines; }
	const Vector<String> &get_err_lines() const { return err_lines; }

private:
	Vector<String> out_lines;
	Vector<String> err_lines;
};
