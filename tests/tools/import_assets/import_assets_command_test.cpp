// The asset command on hostile game folders: each row plants something a
// downloaded game may hold (a deep nest, a pipe, a device, links where the
// command writes) or changes a folder while the command works, and the run
// must end, say what it refused in one line each, exit as it says, and leave
// everything outside the game as it was.

#include "tools/import_assets/import_assets_command.h"

#include "support/game_folder_test_util.h"
#include "support/sample_stream_scope.h"
#include "support/test_os.h"
#include "support/test_support.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The places of one row: the game, and a folder beside it that the row's
// links lead to, which must stay as it was.
struct AssetsPlaces {
	std::string game;
	std::string outside;
};

void assets_put(std::string &r_bytes, uint64_t p_value, int p_size) {
	for (int i = 0; i < p_size; i++) {
		r_bytes.push_back(char((p_value >> (8 * i)) & 0xff));
	}
}

// A short 16-bit mono WAV at 44.1 kHz.
std::string assets_wav() {
	std::string fmt;
	for (const uint64_t field : { 1, 1 }) {
		assets_put(fmt, field, 2);
	}
	assets_put(fmt, 44100, 4);
	assets_put(fmt, 44100 * 2, 4);
	assets_put(fmt, 2, 2);
	assets_put(fmt, 16, 2);
	std::string data;
	for (uint32_t i = 0; i < 441; i++) {
		assets_put(data, i * 64, 2);
	}
	std::string chunks = "fmt ";
	assets_put(chunks, fmt.size(), 4);
	chunks += fmt + "data";
	assets_put(chunks, data.size(), 4);
	chunks += data;
	std::string file = "RIFF";
	assets_put(file, 4 + chunks.size(), 4);
	return file + "WAVE" + chunks;
}

void assets_write(const std::string &p_path, const std::string &p_bytes) {
	FILE *f = fopen(p_path.c_str(), "wb");
	ASSERT_NE(f, nullptr) << p_path;
	fwrite(p_bytes.data(), 1, p_bytes.size(), f);
	fclose(f);
}

// The named pipes under p_folder, a few levels down.
void assets_pipes(const std::string &p_folder, int p_levels, std::vector<std::string> &r_pipes) {
	DIR *d = opendir(p_folder.c_str());
	for (struct dirent *e = d ? readdir(d) : nullptr; e; e = readdir(d)) {
		const std::string path = p_folder + "/" + e->d_name;
		struct stat st;
		if (e->d_name[0] == '.' && (e->d_name[1] == '\0' || (e->d_name[1] == '.' && e->d_name[2] == '\0'))) {
			continue;
		}
		if (lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
			r_pipes.push_back(path);
		} else if (S_ISDIR(st.st_mode) && p_levels > 0) {
			assets_pipes(path, p_levels - 1, r_pipes);
		}
	}
	if (d) {
		closedir(d);
	}
}

std::vector<std::string> assets_lines(const std::string &p_text) {
	std::vector<std::string> lines;
	std::istringstream in(p_text);
	for (std::string line; std::getline(in, line);) {
		lines.push_back(line);
	}
	return lines;
}

// The names of the folders the command made to write in, in p_folder.
std::vector<std::string> assets_staging(const std::string &p_folder) {
	std::vector<std::string> staging;
	DIR *d = opendir(p_folder.c_str());
	for (struct dirent *e = d ? readdir(d) : nullptr; e; e = readdir(d)) {
		if (strncmp(e->d_name, ".import-part-", 13) == 0) {
			staging.push_back(e->d_name);
		}
	}
	if (d) {
		closedir(d);
	}
	return staging;
}

// A folder at p_trap with a file at each name the command might write in a
// folder it made: had it written by name, it would have written there.
void assets_make_trap(const std::string &p_trap) {
	mkdir(p_trap.c_str(), 0700);
	for (const char *name : { "import.res", "import.res.tmp", "side", "side.tmp" }) {
		assets_write(p_trap + "/" + name, "outside");
	}
}

// Moves p_folder of the game to p_moved and leaves a link to the outside
// folder in its place, where a trap of each name the command made in it
// waits.
void assets_swap_for_link_out(const AssetsPlaces &p_places, const std::string &p_folder, const std::string &p_moved) {
	const std::string real = p_places.game + "/" + p_folder;
	for (const std::string &name : assets_staging(real)) {
		assets_make_trap(p_places.outside + "/" + name);
	}
	ASSERT_EQ(rename(real.c_str(), (p_places.game + "/" + p_moved).c_str()), 0) << real;
	tandu_test::make_link(p_places.outside, real);
}

// Each folder the command made to write in, in the game and in .import,
// moved aside and replaced by a link to a trap outside.
void assets_swap_staging_for_links_out(const AssetsPlaces &p_places) {
	int moved = 0;
	for (const std::string &folder : { p_places.game + "/art", p_places.game + "/.import" }) {
		for (const std::string &name : assets_staging(folder)) {
			const std::string trap = p_places.outside + "/trap" + std::to_string(moved);
			assets_make_trap(trap);
			ASSERT_EQ(rename((folder + "/" + name).c_str(), (folder + "/moved" + std::to_string(moved++)).c_str()), 0);
			tandu_test::make_link(trap, folder + "/" + name);
		}
	}
	EXPECT_EQ(moved, 2);
}

// The name of res://art/jump.wav's import in .import.
std::string assets_jump_import() {
	return "jump.wav-" + std::string(String("res://art/jump.wav").md5_text().utf8().get_data()) + ".res";
}

// A nest of one-letter folders that the system's tools make (its path stays
// under the system's limit), with a sound at the deepest level taken and
// one a level below it.
const int ASSETS_NEST_LEVELS = 2000;
const int ASSETS_DEPTH_LIMIT = 128;

std::string assets_nest(int p_levels) {
	std::string nest = "n";
	for (int i = 1; i < p_levels; i++) {
		nest += "/n";
	}
	return nest;
}

bool assets_plant_nest(const AssetsPlaces &p_places) {
	int fd = open(p_places.game.c_str(), O_RDONLY | O_DIRECTORY);
	for (int level = 1; level <= ASSETS_NEST_LEVELS && fd >= 0; level++) {
		mkdirat(fd, "n", 0700);
		const int next = openat(fd, "n", O_RDONLY | O_DIRECTORY);
		close(fd);
		fd = next;
		if (level == ASSETS_DEPTH_LIMIT || level == ASSETS_DEPTH_LIMIT + 1) {
			const std::string wav = assets_wav();
			const int out = openat(fd, "deep.wav", O_WRONLY | O_CREAT, 0600);
			EXPECT_EQ(write(out, wav.data(), wav.size()), ssize_t(wav.size()));
			close(out);
		}
	}
	if (fd < 0) {
		return false;
	}
	close(fd);
	return true;
}

bool assets_plant_socket(const AssetsPlaces &p_places) {
	return tandu_test::make_socket(p_places.game + "/art/voice.wav");
}

// Every name the command writes, and the names earlier versions wrote,
// holds a link to a file outside (or to where one would be made).
bool assets_plant_links_at_its_names(const AssetsPlaces &p_places) {
	const std::string imports = p_places.game + "/.import";
	mkdir(imports.c_str(), 0700);
	const std::vector<std::pair<std::string, std::string>> links = {
		{ "secret.txt", "/art/jump.wav.import" },
		{ "made-by-the-command", "/art/jump.wav.import.tmp" },
		{ "made-by-the-command-too", "/art/jump.wav.import.part" },
		{ "other.txt", "/.import/" + assets_jump_import() },
		{ "made-here", "/.import/" + assets_jump_import() + ".tmp" },
		{ "made-here-too", "/.import/" + assets_jump_import().substr(0, assets_jump_import().size() - 4) + ".part.res" },
	};
	for (const auto &link : links) {
		if (symlink((p_places.outside + "/" + link.first).c_str(), (p_places.game + link.second).c_str()) != 0) {
			return false;
		}
	}
	return true;
}

// A change a row makes at one of the command's moments, given the file's path.
typedef void (*AssetsChange)(const AssetsPlaces &, const std::string &);

// A row of hostile folders: what is planted before the run, what changes
// during it, and what the run must say. The game holds art/jump.wav and
// sfx/shot.wav besides.
struct HostileImportRow {
	const char *id; // The test's name.
	bool (*plant)(const AssetsPlaces &); // False where this system cannot make it.
	// Made at each file at the command's moment, when given.
	AssetsChange between_reads;
	AssetsChange before_writes;
	int status;
	std::vector<std::string> out_lines;
	std::vector<std::string> err_lines;
	// Checks what the run left in the game, when there is more to check.
	void (*check)(const AssetsPlaces &);
};

void PrintTo(const HostileImportRow &p_row, std::ostream *r_out) {
	*r_out << p_row.id;
}

bool assets_nothing(const AssetsPlaces &) {
	return true;
}

const std::string ASSETS_JUMP = "imported res://art/jump.wav";
const std::string ASSETS_SHOT = "imported res://sfx/shot.wav";
const std::string ASSETS_REFUSED_LINK = ": refused, the importer writes only in the game's own folders";

// The file the importer made, read through the name p_path of the game.
void assets_expect_side_file(const AssetsPlaces &p_places, const std::string &p_path) {
	struct stat st;
	ASSERT_EQ(lstat((p_places.game + "/" + p_path).c_str(), &st), 0) << p_path;
	EXPECT_TRUE(S_ISREG(st.st_mode)) << p_path;
	EXPECT_NE(tandu_test::read_file(p_places.game + "/" + p_path).find("[remap]"), std::string::npos) << p_path;
}

void assets_expect_import(const AssetsPlaces &p_places, const std::string &p_folder) {
	const std::string path = p_places.game + "/" + p_folder + "/" + assets_jump_import();
	struct stat st;
	ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
	EXPECT_TRUE(S_ISREG(st.st_mode)) << path;
	EXPECT_EQ(tandu_test::read_file(path).compare(0, 4, "RSRC"), 0) << path;
}

// land.wav beside jump.wav, for the rows that swap it while the command works.
bool assets_plant_land(const AssetsPlaces &p_places) {
	assets_write(p_places.game + "/art/land.wav", assets_wav());
	return true;
}

const std::vector<HostileImportRow> &assets_rows() {
	static const std::vector<HostileImportRow> rows = {
		{ "ANestOf2000FoldersPastTheLimit", assets_plant_nest, nullptr, nullptr, 1,
				{ ASSETS_JUMP, "imported res://" + assets_nest(ASSETS_DEPTH_LIMIT) + "/deep.wav", ASSETS_SHOT, "import-assets: 3 imported, 0 up to date, 1 failed" },
				{ "import-assets: res://" + assets_nest(ASSETS_DEPTH_LIMIT + 1) + ": folders nest deeper than 128 levels: left out, with everything in it" }, nullptr },
		{ "ANamedPipe",
				[](const AssetsPlaces &p) { return mkfifo((p.game + "/art/pipe.wav").c_str(), 0600) == 0; },
				nullptr, nullptr, 1, { ASSETS_JUMP, ASSETS_SHOT, "import-assets: 2 imported, 0 up to date, 1 failed" }, { "import-assets: res://art/pipe.wav: not a file" }, nullptr },
		{ "ASocket", assets_plant_socket, nullptr, nullptr, 1,
				{ ASSETS_JUMP, ASSETS_SHOT, "import-assets: 2 imported, 0 up to date, 1 failed" }, { "import-assets: res://art/voice.wav: not a file" }, nullptr },
		// Only a process that may make devices (root) makes one here.
		{ "ADevice",
				[](const AssetsPlaces &p) { return mknod((p.game + "/art/null.wav").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; },
				nullptr, nullptr, 1, { ASSETS_JUMP, ASSETS_SHOT, "import-assets: 2 imported, 0 up to date, 1 failed" }, { "import-assets: res://art/null.wav: not a file" }, nullptr },
		{ "ALinkToADevice",
				[](const AssetsPlaces &p) { return symlink("/dev/zero", (p.game + "/art/zero.wav").c_str()) == 0; },
				nullptr, nullptr, 1, { ASSETS_JUMP, ASSETS_SHOT, "import-assets: 2 imported, 0 up to date, 1 failed" }, { "import-assets: res://art/zero.wav: not a file" }, nullptr },
		// Neither is read: what stands there is not a file, and the side
		// file's place is taken by the new one.
		{ "PipesAtTheSettingsFilesAndASideFilesNames",
				[](const AssetsPlaces &p) { return mkfifo((p.game + "/import.cfg").c_str(), 0600) == 0 && mkfifo((p.game + "/art/jump.wav.import").c_str(), 0600) == 0; },
				nullptr, nullptr, 0, { ASSETS_JUMP, ASSETS_SHOT, "import-assets: 2 imported, 0 up to date, 0 failed" }, {},
				[](const AssetsPlaces &p) { assets_expect_side_file(p, "art/jump.wav.import"); } },
		{ "LinksAtEveryNameItWrites", assets_plant_links_at_its_names, nullptr, nullptr, 0,
				{ ASSETS_JUMP, ASSETS_SHOT, "import-assets: 2 imported, 0 up to date, 0 failed" }, {},
				[](const AssetsPlaces &p) {
					assets_expect_side_file(p, "art/jump.wav.import");
					assets_expect_import(p, ".import");
				} },
		{ "ImportFolderIsALinkOut",
				[](const AssetsPlaces &p) { return symlink(p.outside.c_str(), (p.game + "/.import").c_str()) == 0; },
				nullptr, nullptr, 1, { "import-assets: 0 imported, 0 up to date, 2 failed" },
				{ "import-assets: res://art/jump.wav: res://.import is a symbolic link" + ASSETS_REFUSED_LINK, "import-assets: res://sfx/shot.wav: res://.import is a symbolic link" + ASSETS_REFUSED_LINK }, nullptr },
		{ "ImportFolderSwappedForALinkOutBeforeTheWrites", assets_nothing, nullptr,
				[](const AssetsPlaces &p, const std::string &p_relative) {
					if (p_relative == "art/jump.wav") {
						assets_swap_for_link_out(p, ".import", "moved");
					}
				},
				1, { ASSETS_JUMP, "import-assets: 1 imported, 0 up to date, 1 failed" },
				{ "import-assets: res://sfx/shot.wav: res://.import is a symbolic link" + ASSETS_REFUSED_LINK },
				// The import went where the folder the command opened went.
				[](const AssetsPlaces &p) { assets_expect_import(p, "moved"); } },
		{ "TheFilesFolderSwappedForALinkOutBeforeTheWrites", assets_nothing, nullptr,
				[](const AssetsPlaces &p, const std::string &p_relative) {
					if (p_relative == "art/jump.wav") {
						assets_swap_for_link_out(p, "art", "moved");
					}
				},
				0, { ASSETS_JUMP, ASSETS_SHOT, "import-assets: 2 imported, 0 up to date, 0 failed" }, {},
				[](const AssetsPlaces &p) {
					assets_expect_side_file(p, "moved/jump.wav.import");
					assets_expect_import(p, ".import");
				} },
		{ "AFailureRecordsFolderSwappedForALinkOutBeforeItIsWritten",
				[](const AssetsPlaces &p) {
					assets_write(p.game + "/art/bad.wav", "not a sound");
					return true;
				},
				nullptr,
				[](const AssetsPlaces &p, const std::string &p_relative) {
					if (p_relative == "art/bad.wav") {
						assets_swap_for_link_out(p, "art", "moved");
					}
				},
				1, { ASSETS_JUMP, ASSETS_SHOT, "import-assets: 2 imported, 0 up to date, 1 failed" }, { "import-assets: res://art/bad.wav: not a WAV file (no RIFF WAVE header)" },
				[](const AssetsPlaces &p) {
					assets_expect_side_file(p, "moved/bad.wav.import");
					EXPECT_NE(tandu_test::read_file(p.game + "/moved/bad.wav.import").find("import_error=\"not a WAV file"), std::string::npos);
					assets_expect_side_file(p, "moved/jump.wav.import");
				} },
		{ "TheFoldersItWritesInSwappedForLinksOut", assets_nothing, nullptr,
				[](const AssetsPlaces &p, const std::string &p_relative) {
					if (p_relative == "art/jump.wav") {
						assets_swap_staging_for_links_out(p);
					}
				},
				0, { ASSETS_JUMP, ASSETS_SHOT, "import-assets: 2 imported, 0 up to date, 0 failed" }, {},
				[](const AssetsPlaces &p) {
					assets_expect_side_file(p, "art/jump.wav.import");
					assets_expect_import(p, ".import");
				} },
		// sfx is listed with art, and opened after art's files are imported.
		{ "AFolderSwappedForALinkOutBetweenTheListingAndItsReading",
				[](const AssetsPlaces &p) {
					assets_write(p.outside + "/shot.wav", assets_wav());
					return true;
				},
				[](const AssetsPlaces &p, const std::string &p_relative) {
					if (p_relative == "art/jump.wav") {
						ASSERT_EQ(rename((p.game + "/sfx").c_str(), (p.game + "/moved").c_str()), 0);
						tandu_test::make_link(p.outside, p.game + "/sfx");
					}
				},
				nullptr, 1, { ASSETS_JUMP, "import-assets: 1 imported, 0 up to date, 1 failed" }, { "import-assets: res://sfx is a symbolic link" + ASSETS_REFUSED_LINK }, nullptr },
		// land.wav is listed with jump.wav, and opened after it is imported.
		{ "AFileSwappedForAPipeBetweenTheListingAndItsReading",
				assets_plant_land,
				[](const AssetsPlaces &p, const std::string &p_relative) {
					if (p_relative == "art/jump.wav") {
						ASSERT_EQ(unlink((p.game + "/art/land.wav").c_str()), 0);
						ASSERT_EQ(mkfifo((p.game + "/art/land.wav").c_str(), 0600), 0);
					}
				},
				nullptr, 1, { ASSETS_JUMP, ASSETS_SHOT, "import-assets: 2 imported, 0 up to date, 1 failed" }, { "import-assets: res://art/land.wav: not a file" }, nullptr },
		{ "AFileSwappedForALinkToADeviceBetweenTheListingAndItsReading",
				assets_plant_land,
				[](const AssetsPlaces &p, const std::string &p_relative) {
					if (p_relative == "art/jump.wav") {
						ASSERT_EQ(unlink((p.game + "/art/land.wav").c_str()), 0);
						tandu_test::make_link("/dev/zero", p.game + "/art/land.wav");
					}
				},
				nullptr, 1, { ASSETS_JUMP, ASSETS_SHOT, "import-assets: 2 imported, 0 up to date, 1 failed" }, { "import-assets: res://art/land.wav: not a file" }, nullptr },
	};
	return rows;
}

struct AssetsRunContext {
	const HostileImportRow *row;
	AssetsPlaces places;
	// The outside folder as the row's change left it.
	std::map<std::string, std::string> outside_after_change;
	bool changed = false;
};

// The command's hook at one of its moments: the row's change for that
// moment, then the outside folder as the change left it.
template <AssetsChange HostileImportRow::*t_change>
void assets_at_moment(void *p_data, const String &p_relative) {
	AssetsRunContext *context = (AssetsRunContext *)p_data;
	(context->row->*t_change)(context->places, p_relative.utf8().get_data());
	context->outside_after_change = tandu_test::folder_tree(context->places.outside);
	context->changed = true;
}

class ImportAssetsCommandTest : public ::testing::TestWithParam<HostileImportRow> {
protected:
	tandu_test::TempDir dir;
	tandu_test::SampleStreamScope sample_streams;
};

TEST_P(ImportAssetsCommandTest, EndsWithOneLineForEachRefusalAndChangesNothingOutsideTheGame) {
	const HostileImportRow &row = GetParam();
	AssetsRunContext context;
	context.row = &row;
	context.places.game = dir.file("game");
	context.places.outside = dir.file("outside");
	for (const std::string &folder : { context.places.game, context.places.game + "/art", context.places.game + "/sfx", context.places.outside }) {
		mkdir(folder.c_str(), 0700);
	}
	assets_write(context.places.game + "/art/jump.wav", assets_wav());
	assets_write(context.places.game + "/sfx/shot.wav", assets_wav());
	assets_write(context.places.outside + "/secret.txt", "not the game's");
	assets_write(context.places.outside + "/other.txt", "not the game's either");
	if (!row.plant(context.places)) {
		GTEST_SKIP() << row.id << ": this system does not let the test make it";
	}
	const std::map<std::string, std::string> outside_before = tandu_test::folder_tree(context.places.outside);

	ImportAssetsCommand command;
	command.hook_data = &context;
	if (row.between_reads) {
		command.between_reads = assets_at_moment<&HostileImportRow::between_reads>;
	}
	if (row.before_writes) {
		command.before_writes = assets_at_moment<&HostileImportRow::before_writes>;
	}
	// Should the command block on a pipe, a writer's open after a minute
	// lets it go on, and the row fails instead of hanging.
	std::mutex mutex;
	std::condition_variable finished;
	bool done = false;
	bool released = false;
	std::thread watchdog([&]() {
		std::unique_lock<std::mutex> lock(mutex);
		if (!finished.wait_for(lock, std::chrono::seconds(60), [&]() { return done; })) {
			released = true;
			std::vector<std::string> pipes;
			assets_pipes(context.places.game, 4, pipes);
			for (const std::string &pipe : pipes) {
				const int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
				if (fd >= 0) {
					close(fd);
				}
			}
		}
	});
	int status = -1;
	std::string printed;
	std::string printed_errors;
	{
		tandu_test::ReportCapture capture;
		status = command.run(String::utf8(context.places.game.c_str()));
		printed = capture.printed;
		printed_errors = capture.printed_errors;
		EXPECT_EQ(capture.messages(), std::vector<std::string>{});
	}
	{
		std::lock_guard<std::mutex> lock(mutex);
		done = true;
	}
	finished.notify_all();
	WITHIN_DEADLINE(watchdog.join());
	EXPECT_FALSE(released) << "the command blocked on a pipe";

	EXPECT_EQ(status, row.status);
	EXPECT_EQ(assets_lines(printed), row.out_lines);
	EXPECT_EQ(assets_lines(printed_errors), row.err_lines);
	EXPECT_EQ(context.changed, row.between_reads || row.before_writes);
	EXPECT_EQ(tandu_test::folder_tree(context.places.outside), context.changed ? context.outside_after_change : outside_before);
	// No folder the command wrote in is left behind.
	const std::map<std::string, std::string> game_after = tandu_test::folder_tree(context.places.game);
	for (const auto &entry : game_after) {
		const size_t slash = entry.first.rfind('/');
		if (entry.first.compare(slash + 1, 13, ".import-part-") == 0) {
			EXPECT_NE(entry.second, "folder") << entry.first;
		}
	}
	if (row.check) {
		row.check(context.places);
	}
}

INSTANTIATE_TEST_SUITE_P(HostileFolders, ImportAssetsCommandTest, ::testing::ValuesIn(assets_rows()), [](const ::testing::TestParamInfo<HostileImportRow> &p_info) { return std::string(p_info.param.id); });

} // namespace
