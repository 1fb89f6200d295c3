/*
 * Runs MakePackCommand over a table of awkward game folders and checks its exit status, its exact
 * lines and that nothing on disk changed except the output. For each row the test builds a fresh
 * set of folders, lets `plant` add the trouble, takes a snapshot, runs the command and compares a
 * second snapshot with the first. Rows with a `swap` alter the game in the middle of the run
 * through pack_between(), which takes the snapshot to compare with instead. A pack that was
 * written is loaded again to see which files it serves.
 */
#include "tools/make_pack/make_pack_command.h"

#include "core/io/file_access_pack.h"
#include "core/os/file_access.h"
#include "drivers/unix/temporary_output.h"

#include "support/file_test_util.h"
#include "support/game_folder_test_util.h"
#include "support/test_support.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// The places of one row: the game, a folder outside it that its links lead
// to, the folder OUT goes in and the engine an --executable run copies.
struct PackPlaces {
	// Parent of the other four. Snapshots are taken of this folder, so a change to `outside` or
	// `engine` shows as well as one in the game.
	std::string base;
	std::string game;
	std::string outside;
	std::string out_dir;
	std::string engine;
};

std::string pack_replaced(std::string p_text, const std::string &p_mark, const std::string &p_with) {
	// The search resumes behind the inserted text, so a replacement that contains the mark is not
	// replaced again. In "into {OUT}" the mark is found at 5; with "/t/o" put there, the search
	// goes on at 9. p_mark must not be empty, or it would be found without end.
	for (size_t at = p_text.find(p_mark); at != std::string::npos; at = p_text.find(p_mark, at + p_with.size())) {
		p_text.replace(at, p_mark.size(), p_with);
	}
	return p_text;
}

std::vector<std::string> pack_lines(const Vector<String> &p_lines) {
	std::vector<std::string> lines;
	for (int i = 0; i < p_lines.size(); i++) {
		lines.push_back(p_lines[i].utf8().get_data());
	}
	return lines;
}

// Moves a link to p_target over p_at in one step, as a swap does.
void pack_swap_for_link(const std::string &p_target, const std::string &p_at) {
	// A symlink cannot be made over a name that exists, so the link gets a name of its own first
	// and rename() then puts it in place of the file.
	tandu_test::make_link(p_target, p_at + ".swap");
	ASSERT_EQ(rename((p_at + ".swap").c_str(), p_at.c_str()), 0) << p_at;
}

// The res:// paths a pack at p_out serves, with their bytes.
std::map<std::string, std::string> pack_contents(const std::string &p_out, const std::vector<std::string> &p_paths) {
	std::map<std::string, std::string> contents;
	PackedData *packs = memnew(PackedData);
	// A pack that does not load gives an empty map, which the caller sees as a count of 0 and not
	// as a separate error.
	if (packs->add_pack(String::utf8(p_out.c_str())) == OK) {
		for (const std::string &path : p_paths) {
			// Asked before reading, so a path the pack lacks gets no entry at all; callers rely on
			// the number of entries.
			if (packs->has_packed_path(String::utf8(path.c_str()))) {
				contents[path] = tandu_test::read_through_file_layer(String::utf8(path.c_str()));
			}
		}
	}
	memdelete(packs);
	return contents;
}

// These must match the files the test writes into every row's game; the rows' `packed` counts
// these alone, so a planted file that is packed does not raise it.
const std::vector<std::string> PACK_GAME_PATHS = { "res://project.tandu", "res://main.tu", "res://art/ship.png", "res://levels/one.tscn" };

// A row of hostile folders: what is planted before the run, what changes
// between its listing and its copy, and what the run must say. In the lines
// {GAME} and {OUT} stand for the row's paths.
struct HostileRow {
	// Rows fill these fields by position, so a field added anywhere but at the end shifts the
	// values in every row.
	std::string name;
	bool (*plant)(const PackPlaces &); // False where this system cannot make it.
	// Null where nothing changes during the run; the hook is then not set.
	void (*swap)(const PackPlaces &);
	bool executable;
	std::string out; // From the row's base.
	// Does not tell whether a pack was written: the named pipe row ends with 1 and still writes
	// the 4 good files. `packed` tells those cases apart.
	int status;
	std::vector<std::string> out_lines;
	std::vector<std::string> err_lines;
	int packed; // Of PACK_GAME_PATHS, in a pack written: -1 when none is.
};

// What pack_between() needs, handed through the command as a plain pointer, and the snapshot it
// hands back. `after_swap` stays empty if the command never reaches the hook, and the row's last
// comparison then fails.
struct PackSwapContext {
	const HostileRow *row;
	PackPlaces places;
	std::map<std::string, std::string> after_swap;
};

void pack_between(void *p_data) {
	PackSwapContext *context = (PackSwapContext *)p_data;
	context->row->swap(context->places);
	// Taken after the swap, so the swap's own changes are not counted against the command. An
	// ASSERT that fails inside a swap leaves just that function, so this line still runs.
	context->after_swap = tandu_test::folder_tree(context->places.base);
}

bool pack_nothing(const PackPlaces &) {
	return true;
}

// One more than the 128 levels the error line names as the limit.
const int PACK_DEEP_LEVELS = 129;

bool pack_deep_nest(const PackPlaces &p_places) {
	int fd = open(p_places.game.c_str(), O_RDONLY | O_DIRECTORY);
	// Makes 130 folders, so the 129th, where the packer must stop, has something inside it.
	for (int i = 0; i < PACK_DEEP_LEVELS + 1; i++) {
		mkdirat(fd, "n", 0700);
		const int next = openat(fd, "n", O_RDONLY | O_DIRECTORY);
		// The parent is closed once its child is open, so the nest never holds more than two
		// descriptors.
		close(fd);
		fd = next;
	}
	close(fd);
	return true;
}

std::string pack_deep_line() {
	std::string path = "res://n";
	// The path starts with one "n" and the loop adds 128, which names the 129th folder, the first
	// past the limit.
	for (int i = 1; i < PACK_DEEP_LEVELS; i++) {
		path += "/n";
	}
	return "make-pack: " + path + ": folders nest deeper than 128 levels";
}

// Every name the packer writes, as earlier versions named them too, holds a
// link to a file outside (or to where one would be made).
bool pack_links_at_its_names(const PackPlaces &p_places) {
	// The name is fixed, so a row using this plant must have "out/game.pck" as its output.
	const std::string out = p_places.out_dir + "/game.pck";
	// The command runs inside this process, so a name it built from its process id would carry
	// this same number.
	const std::string pid = std::to_string(getpid());
	tandu_test::make_link(p_places.outside + "/secret.txt", out);
	// Nothing exists at the target, so a write through the link would create a file in `outside`
	// and show in the snapshot. The link itself must also survive the run.
	tandu_test::make_link(p_places.outside + "/made-by-the-packer", out + ".part" + pid);
	tandu_test::make_link(p_places.outside + "/other.txt", out + ".part" + pid + ".pck");
	return true;
}

bool pack_socket(const PackPlaces &p_places) {
	return tandu_test::make_socket(p_places.game + "/art/voice.ogg");
}

// The packer must refuse to write the output, in the game, a second time.
bool pack_earlier_output(const PackPlaces &p_places, const std::string &p_out, bool p_executable) {
	MakePackCommand first;
	// A real output, made inside the game folder. The row's own run then finds it there and must
	// replace it without listing it as one of the game's files.
	const int status = first.run(String::utf8(p_places.game.c_str()), String::utf8(p_out.c_str()), p_executable ? String::utf8(p_places.engine.c_str()) : String());
	EXPECT_EQ(status, 0);
	// And a run cut short left its temporary, which the next run that writes
	// the output removes: a child writes the output whole and dies once its
	// file has its hidden name, before the move.
	const std::string name = p_out.substr(p_out.rfind('/') + 1);
	// Worked out by TemporaryOutput itself, so the test keeps no copy of the naming pattern.
	const std::string dead = p_places.game + "/" + TemporaryOutput::reserved_name(String::utf8(name.c_str()), 0).utf8().get_data();
	// Empties the stdio buffers first, so the child does not start with a copy of pending output.
	fflush(nullptr);
	const pid_t child = fork();
	if (child == 0) {
		TemporaryOutput output;
		String why;
		if (output.create(String::utf8(p_out.c_str()), why) != OK || write(output.get_fd(), "TUPC cut short", 14) != 14) {
			_exit(1);
		}
		// No destructor runs: the temporary stays behind.
		TemporaryOutput::set_step_observer([](TemporaryOutput::Step p_step) {
			// The one way for the child to end with 0: its bytes are written and its file has a
			// name, but has not been moved to the output.
			if (p_step == TemporaryOutput::STEP_CLOSED) {
				_exit(0);
			}
		});
		// The observer was set after fork(), in the child's own memory, so later commits in the
		// parent run without it.
		output.commit(0644, why);
		_exit(1);
	}
	// Starts at -1 so that a wait which stores no status fails the check for 0.
	int child_status = -1;
	EXPECT_EQ(WITHIN_DEADLINE(waitpid(child, &child_status, 0)), child);
	EXPECT_EQ(child_status, 0) << "the cut-short run could not start its output";
	// Proves the leftover is there under the expected name; without it, the later check that it is
	// gone would show nothing.
	EXPECT_EQ(tandu_test::read_file(dead), "TUPC cut short");
	// A failed first run is already recorded by the EXPECT above; returning false then just skips
	// the rest of the row.
	return status == 0;
}

TEST(MakePackCommandTest, HostileFoldersGetOneLineEachAndNothingOutsideTheGameOrOutsFolderChanges) {
	tandu_test::TempDir dir;
	const std::string changed = "it changed while the pack was made (it is no longer the file that was listed): nothing was written";
	const std::vector<std::string> packed_all = { "make-pack: 4 files into {OUT}" };
	const std::vector<HostileRow> rows = {
		{ "a nest of folders past the limit", pack_deep_nest, nullptr, false, "out/game.pck", 1, {}, { pack_deep_line() }, -1 },
		{ "a named pipe",
				[](const PackPlaces &p) { return mkfifo((p.game + "/art/pipe.png").c_str(), 0600) == 0; },
				nullptr, false, "out/game.pck", 1, { "make-pack: 4 files into {OUT}, 1 failed" }, { "make-pack: res://art/pipe.png: not a file" }, 4 },
		{ "a socket", pack_socket, nullptr, false, "out/game.pck", 1, { "make-pack: 4 files into {OUT}, 1 failed" }, { "make-pack: res://art/voice.ogg: not a file" }, 4 },
		// Only a process that may make devices (root) makes one here.
		{ "a device",
				[](const PackPlaces &p) { return mknod((p.game + "/art/null.wav").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; },
				nullptr, false, "out/game.pck", 1, { "make-pack: 4 files into {OUT}, 1 failed" }, { "make-pack: res://art/null.wav: not a file" }, 4 },
		{ "a link to a device",
				[](const PackPlaces &p) { return symlink("/dev/zero", (p.game + "/art/zero.wav").c_str()) == 0; },
				nullptr, false, "out/game.pck", 0, { "make-pack: left out art/zero.wav: a link that leads out of the game folder", "make-pack: 4 files into {OUT}" }, {}, 4 },
		{ "a link to a pipe in the game",
				[](const PackPlaces &p) { return mkfifo((p.game + "/levels/pipe").c_str(), 0600) == 0 && symlink("../levels/pipe", (p.game + "/art/tune.ogg").c_str()) == 0; },
				nullptr, false, "out/game.pck", 1, { "make-pack: 4 files into {OUT}, 2 failed" }, { "make-pack: res://art/tune.ogg: not a file", "make-pack: res://levels/pipe: not a file" }, 4 },
		{ "a link to itself",
				[](const PackPlaces &p) { return symlink("loop.png", (p.game + "/art/loop.png").c_str()) == 0; },
				nullptr, false, "out/game.pck", 0, { "make-pack: left out art/loop.png: a link that leads out of the game folder", "make-pack: 4 files into {OUT}" }, {}, 4 },
		{ "a file whose name is not UTF-8",
				[](const PackPlaces &p) { return symlink("ship.png", (p.game + "/art/caf\xe9.png").c_str()) == 0; },
				nullptr, false, "out/game.pck", 1, { "make-pack: 4 files into {OUT}, 1 failed" }, { "make-pack: res://art/caf\\xe9.png: the name is not UTF-8 text, so no res:// path names it: rename it" }, 4 },
		{ "a folder whose name is not UTF-8",
				[](const PackPlaces &p) { return mkdir((p.game + "/m\xc3\x28sic").c_str(), 0700) == 0 && symlink("../art/ship.png", (p.game + "/m\xc3\x28sic/a.png").c_str()) == 0; },
				nullptr, false, "out/game.pck", 1, { "make-pack: 4 files into {OUT}, 1 failed" }, { "make-pack: res://m\\xc3(sic: the name is not UTF-8 text, so no res:// path names it: rename it" }, 4 },
		{ "links at every name it writes", pack_links_at_its_names, nullptr, false, "out/game.pck", 0, packed_all, {}, 4 },
		{ "links at every name it writes, as an executable", pack_links_at_its_names, nullptr, true, "out/game.pck", 0, packed_all, {}, 4 },
		{ "OUT is the game's main.tu", pack_nothing, nullptr, false, "game/main.tu", 1, {}, { "make-pack: {OUT}: the output would replace res://main.tu, a file of the game" }, -1 },
		{ "OUT is the game's project.tandu", pack_nothing, nullptr, true, "game/project.tandu", 1, {}, { "make-pack: {OUT}: the output would replace res://project.tandu, a file of the game" }, -1 },
		{ "OUT is a picture of the game, by another path", pack_nothing, nullptr, false, "game/levels/../art/ship.png", 1, {}, { "make-pack: {OUT}: the output would replace res://art/ship.png, a file of the game" }, -1 },
		{ "an executable OUT in the game, made before",
				[](const PackPlaces &p) { return pack_earlier_output(p, p.game + "/game-linux", true); },
				nullptr, true, "game/game-linux", 0, packed_all, {}, 4 },
		{ "a pack OUT in the game, made before",
				[](const PackPlaces &p) { return pack_earlier_output(p, p.game + "/game.bin", false); },
				nullptr, false, "game/game.bin", 0, packed_all, {}, 4 },
		{ "a file swapped for a link out between the listing and the copy", pack_nothing,
				[](const PackPlaces &p) { pack_swap_for_link(p.outside + "/secret.txt", p.game + "/art/ship.png"); },
				false, "out/game.pck", 1, {}, { "make-pack: res://art/ship.png: " + changed }, -1 },
		{ "a folder swapped for a link out", pack_nothing,
				[](const PackPlaces &p) {
					// The outside folder holds an art/ship.png as well, so the listed path still
					// opens after the swap, but leads to other bytes.
					ASSERT_EQ(rename((p.game + "/art").c_str(), (p.game + "/art.old").c_str()), 0);
					tandu_test::make_link(p.outside + "/art", p.game + "/art");
				},
				true, "out/game", 1, {}, { "make-pack: res://art/ship.png: " + changed }, -1 },
		{ "a file swapped for a pipe", pack_nothing,
				[](const PackPlaces &p) {
					// Opening a pipe to read waits for a writer, and none comes here, so a plain
					// open during the copy would hang.
					unlink((p.game + "/levels/one.tscn").c_str());
					ASSERT_EQ(mkfifo((p.game + "/levels/one.tscn").c_str(), 0600), 0);
				},
				false, "out/game.pck", 1, {}, { "make-pack: res://levels/one.tscn: " + changed }, -1 },
		{ "a file swapped for another", pack_nothing,
				[](const PackPlaces &p) {
					// The new file is an ordinary one in the same place, so neither its kind nor
					// its path gives it away, just that it is not the file listed.
					FILE *f = fopen((p.game + "/main.new").c_str(), "w");
					fputs("extends Node # another\n", f);
					fclose(f);
					ASSERT_EQ(rename((p.game + "/main.new").c_str(), (p.game + "/main.tu").c_str()), 0);
				},
				false, "out/game.pck", 1, {}, { "make-pack: res://main.tu: " + changed }, -1 },
		{ "the file a link in the game leads to swapped for a link out",
				[](const PackPlaces &p) { return symlink("../levels/one.tscn", (p.game + "/art/again.tscn").c_str()) == 0; },
				[](const PackPlaces &p) { pack_swap_for_link(p.outside + "/secret.txt", p.game + "/levels/one.tscn"); },
				false, "out/game.pck", 1, {}, { "make-pack: res://art/again.tscn: " + changed }, -1 },
	};
	int index = 0;
	for (const HostileRow &row : rows) {
		SCOPED_TRACE(row.name);
		PackPlaces places;
		// A folder of its own for each row, so nothing one row leaves can reach the next.
		places.base = dir.file("row" + std::to_string(index++));
		places.game = places.base + "/game";
		places.outside = places.base + "/outside";
		places.out_dir = places.base + "/out";
		places.engine = places.base + "/engine";
		for (const std::string &folder : { places.base, places.game, places.game + "/art", places.game + "/levels", places.outside, places.outside + "/art", places.out_dir }) {
			mkdir(folder.c_str(), 0700);
		}
		// dir.write() takes a path below `dir`, so the prefix and its slash are cut off: with
		// `dir` at "/tmp/x", substr(7) turns "/tmp/x/row0/game" into "row0/game".
		dir.write(places.game.substr(dir.path().size() + 1) + "/project.tandu", "config_version=4\n");
		dir.write(places.game.substr(dir.path().size() + 1) + "/main.tu", "extends Node\n");
		dir.write(places.game.substr(dir.path().size() + 1) + "/art/ship.png", "png bytes");
		dir.write(places.game.substr(dir.path().size() + 1) + "/levels/one.tscn", "[tu_scene]\n");
		dir.write(places.outside.substr(dir.path().size() + 1) + "/secret.txt", "not the game's");
		dir.write(places.outside.substr(dir.path().size() + 1) + "/art/ship.png", "outside png bytes");
		dir.write(places.engine.substr(dir.path().size() + 1), std::string(64, 'E'));
		if (!row.plant(places)) {
			// A note and `continue`, because GTEST_SKIP() would end the whole test and drop the
			// rows that follow.
			printf("[   NOTE   ] %s: this system does not let the test make it; the row is not run\n", row.name.c_str());
			continue;
		}
		const std::string out = places.base + "/" + row.out;
		// Taken after planting, so what the row planted belongs to the state that must be kept.
		const std::map<std::string, std::string> before = tandu_test::folder_tree(places.base);

		PackSwapContext context = { &row, places, {} };
		MakePackCommand command;
		if (row.swap) {
			command.between_listing_and_copy = pack_between;
			command.between_data = &context;
		}
		const int status = command.run(String::utf8(places.game.c_str()), String::utf8(out.c_str()), row.executable ? String::utf8(places.engine.c_str()) : String());
		EXPECT_EQ(status, row.status);
		std::vector<std::string> expected_out;
		for (const std::string &line : row.out_lines) {
			expected_out.push_back(pack_replaced(pack_replaced(line, "{OUT}", out), "{GAME}", places.game));
		}
		std::vector<std::string> expected_err;
		for (const std::string &line : row.err_lines) {
			expected_err.push_back(pack_replaced(pack_replaced(line, "{OUT}", out), "{GAME}", places.game));
		}
		EXPECT_EQ(pack_lines(command.get_out_lines()), expected_out);
		EXPECT_EQ(pack_lines(command.get_err_lines()), expected_err);

		// Nothing changed but OUT, and OUT only when a pack was written.
		std::map<std::string, std::string> after = tandu_test::folder_tree(places.base);
		std::map<std::string, std::string> expected = row.swap ? context.after_swap : before;
		// Snapshot keys are paths below the base with a leading slash, such as "/out/game.pck".
		const std::string out_key = out.substr(places.base.size());
		// With -1 this is passed over and OUT gets no exemption: where OUT is the game's main.tu,
		// that file must be unchanged.
		if (row.packed >= 0) {
			expected.erase(out_key);
			// What a dead run left beside OUT goes with the new pack's run.
			const std::string out_name = out.substr(out.rfind('/') + 1);
			const std::string reserved = TemporaryOutput::reserved_name(String::utf8(out_name.c_str()), 0).utf8().get_data();
			// Removed from the expected side alone, so a leftover that survives the run fails the
			// comparison. In rows without one the erase does nothing.
			expected.erase(out_key.substr(0, out_key.rfind('/') + 1) + reserved);
			// Checked before the lookup below, since operator[] would add an empty entry for a
			// missing key.
			ASSERT_EQ(after.count(out_key), 1u);
			// Where a link was planted at OUT, an ordinary file must now stand in its place and
			// the link's target stay as it was.
			EXPECT_EQ(after[out_key].compare(0, 5, "file "), 0) << "OUT is not a file";
			after.erase(out_key);
			const std::map<std::string, std::string> contents = pack_contents(out, PACK_GAME_PATHS);
			EXPECT_EQ(int(contents.size()), row.packed);
			// A missing picture already fails the count above; the guard keeps at() from throwing.
			if (contents.count("res://art/ship.png")) {
				EXPECT_EQ(contents.at("res://art/ship.png"), "png bytes");
			}
			// Asks for both the output's own name and the dead run's hidden name, as either would
			// be served if the listing had taken it for a game file.
			const std::map<std::string, std::string> earlier = pack_contents(out, { "res://" + out_name, "res://" + reserved });
			EXPECT_TRUE(earlier.empty()) << "an earlier output is in the pack";
		}
		EXPECT_EQ(after, expected);
	}
}

} // namespace
