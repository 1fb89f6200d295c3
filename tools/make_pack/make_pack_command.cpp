/*
 * Turns one packing request into a listing, a copy and an exit status, gathering messages in two
 * lists that are emptied at the start of each run and read by the caller afterwards.
 */
#include "make_pack_command.h"

#include "game_packer.h"

#include <climits>
#include <cstdlib>

int MakePackCommand::run(const String &p_game_dir, const String &p_out, const String &p_executable) {
	out_lines.clear();
	err_lines.clear();
	char resolved[PATH_MAX];
	if (!realpath(p_game_dir.utf8().get_data(), resolved)) {
		err_lines.push_back("make-pack: " + p_game_dir + ": no such folder");
		return 2;
	}
	GamePacker packer(String::utf8(resolved), p_out);
	String why;
	if (packer.collect(why) != OK) {
		err_lines.push_back("make-pack: " + why);
		return 1;
	}
	for (int i = 0; i < packer.get_left_out().size(); i++) {
		out_lines.push_back("make-pack: left out " + packer.get_left_out()[i]);
	}
	const int failed = packer.get_failed().size();
	for (int i = 0; i < failed; i++) {
		err_lines.push_back("make-pack: " + packer.get_failed()[i]);
	}
	if (between_listing_and_copy) {
		between_listing_and_copy(between_data);
	}
	const Error err = p_executable.empty() ? packer.write_pack(why) : packer.write_executable(p_executable, why);
	if (err != OK) {
		err_lines.push_back("make-pack: " + why);
		return 1;
	}
	// Failed entries do not stop the pack: with 12 files listed and 1 failed, it is still written,
	// this line ends "12 files into OUT, 1 failed", and the status is 1.
	out_lines.push_back("make-pack: " + itos(packer.get_files().size()) + " files into " + p_out + (failed ? ", " + itos(failed) + " failed" : String()));
	return failed ? 1 : 0;
}
