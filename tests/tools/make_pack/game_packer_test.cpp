/*
 * Builds a small game folder anew for each test and checks what GamePacker lists, what it writes
 * and what it leaves on disk. Each test calls collect() first and then, where it writes,
 * write_pack() or write_executable() on the same packer, with `why` receiving the reason for a
 * refusal. Written packs are loaded back through PackedData, so the contents are judged by what
 * the file layer serves and not by the pack's raw layout.
 */
#include "tools/make_pack/game_packer.h"

#include "core/io/file_access_pack.h"
#include "core/os/file_access.h"

#include "support/file_test_util.h"
#include "support/small_disk.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// A game folder with what a real one holds beside its own files: a
// checkout's hidden folder, the imported forms, a pack made earlier and
// links of every kind.
class GamePackerTest : public ::testing::Test {
protected:
	tandu_test::TempDir dir;
	// A second temporary folder, so that links into it really leave the game; outputs go in `dir`
	// beside the game and not here.
	tandu_test::TempDir outside;
	std::string game;

	void SetUp() override {
		game = dir.file("game");
		// Parents come before their children, because mkdir() makes one level at a time.
		for (const char *folder : { "game", "game/art", "game/.import", "game/.git", "game/levels" }) {
			mkdir(dir.file(folder).c_str(), 0700);
		}
		dir.write("game/project.tandu", "config_version=4\n");
		dir.write("game/art/ship.png", "png bytes");
		dir.write("game/art/ship.png.import", "[remap]\n");
		dir.write("game/.import/ship.png-0123.stex", "stex bytes");
		dir.write("game/.git/HEAD", "ref: main\n");
		dir.write("game/old.pck", "an earlier pack");
		dir.write("game/levels/one.tscn", "[gd_scene]\n");
		outside.write("secret.txt", "not the game's");
		symlink(outside.file("secret.txt").c_str(), dir.file("game/art/stolen.txt").c_str());
		symlink(outside.path().c_str(), dir.file("game/elsewhere").c_str());
		// A relative target counts from the link's own folder: from game/art, ../levels/one.tscn
		// is game/levels/one.tscn. It stays inside the game, so it is packed under the link's
		// path.
		symlink("../levels/one.tscn", dir.file("game/art/again.tscn").c_str());
	}
};

TEST_F(GamePackerTest, TheGameIsListedWithItsImportsAndNothingFromOutside) {
	GamePacker packer(String::utf8(game.c_str()), String::utf8(dir.file("game.pck").c_str()));
	String why;
	ASSERT_EQ(packer.collect(why), OK) << why.utf8().get_data();
	std::vector<std::string> listed;
	for (int i = 0; i < packer.get_files().size(); i++) {
		listed.push_back(packer.get_files()[i].res_path.utf8().get_data());
	}
	// The comparison is ordered, so the sorted order is held too: '.' sorts before the letters,
	// which puts .import first.
	const std::vector<std::string> expected = {
		"res://.import/ship.png-0123.stex",
		"res://art/again.tscn",
		"res://art/ship.png",
		"res://art/ship.png.import",
		"res://levels/one.tscn",
		"res://project.tandu",
	};
	EXPECT_EQ(listed, expected);
	std::vector<std::string> left_out;
	for (int i = 0; i < packer.get_left_out().size(); i++) {
		left_out.push_back(packer.get_left_out()[i].utf8().get_data());
	}
	// Only links are reported here. The .git folder and old.pck are dropped without a line, and a
	// line for either would fail this exact comparison.
	const std::vector<std::string> expected_left_out = {
		"art/stolen.txt: a link that leads out of the game folder",
		"elsewhere: a link to a folder",
	};
	EXPECT_EQ(left_out, expected_left_out);
}

TEST_F(GamePackerTest, AFolderWithoutAProjectIsRefused) {
	GamePacker packer(String::utf8(dir.file("game/art").c_str()), String::utf8(dir.file("game.pck").c_str()));
	String why;
	// The parent of game/art does hold a project.tandu, so this also holds that the packer does
	// not search upwards for one.
	EXPECT_EQ(packer.collect(why), ERR_FILE_NOT_FOUND);
	EXPECT_EQ(why, String::utf8(dir.file("game/art").c_str()) + ": it holds no project.tandu, so it is not a game folder");
}

// The pack and the executable with the pack appended both serve the game's
// files by their res:// paths; in the appended form every offset counts from
// the start of the executable, so a pack copied there unchanged would read
// the executable's own bytes.
TEST_F(GamePackerTest, ThePackAndTheAppendedPackServeTheGamesFiles) {
	const std::string executable = dir.write("engine", std::string(5000, 'E'));
	for (bool appended : { false, true }) {
		SCOPED_TRACE(appended ? "appended to the executable" : "a pack");
		const String out = String::utf8(dir.file(appended ? "shipped" : "shipped.pck").c_str());
		GamePacker packer(String::utf8(game.c_str()), out);
		String why;
		ASSERT_EQ(packer.collect(why), OK) << why.utf8().get_data();
		ASSERT_EQ(appended ? packer.write_executable(String::utf8(executable.c_str()), why) : packer.write_pack(why), OK) << why.utf8().get_data();
		if (appended) {
			const std::string whole = tandu_test::read_file(out.utf8().get_data());
			// The executable's own bytes must stay in front unchanged; a known length and a single
			// letter make any shift or overwrite show.
			EXPECT_EQ(whole.substr(0, 5000), std::string(5000, 'E'));
			EXPECT_EQ(whole.substr(whole.size() - 4), "TUPC");
			struct stat flags;
			ASSERT_EQ(stat(out.utf8().get_data(), &flags), 0);
			EXPECT_TRUE(flags.st_mode & S_IXUSR);
		}
		PackedData *packs = memnew(PackedData);
		// The loader gets just the path, with no offset, in both rounds, so it has to find an
		// appended pack by itself.
		ASSERT_EQ(packs->add_pack(out), OK);
		EXPECT_EQ(tandu_test::read_through_file_layer("res://art/ship.png"), "png bytes");
		EXPECT_EQ(tandu_test::read_through_file_layer("res://.import/ship.png-0123.stex"), "stex bytes");
		EXPECT_EQ(tandu_test::read_through_file_layer("res://art/again.tscn"), "[gd_scene]\n");
		EXPECT_FALSE(packs->has_packed_path("res://art/stolen.txt"));
		EXPECT_FALSE(packs->has_packed_path("res://.git/HEAD"));
		EXPECT_FALSE(packs->has_packed_path("res://old.pck"));
		memdelete(packs);
	}
	// Nothing is left under a temporary name.
	EXPECT_EQ(access(dir.file("shipped.pck.part" + std::to_string(getpid())).c_str(), F_OK), -1);
	DIR *d = opendir(dir.path().c_str());
	ASSERT_NE(d, nullptr);
	for (struct dirent *e = readdir(d); e; e = readdir(d)) {
		// rfind(prefix, 0) can match at position 0 alone, so this is a starts-with test.
		// ".shipped" covers hidden names made for both outputs, while "shipped.pck" itself,
		// without the dot, passes.
		EXPECT_NE(std::string(e->d_name).rfind(".shipped", 0), 0u) << e->d_name;
	}
	closedir(d);
}

// A pack that fills the disk fails, naming the pack, and leaves the pack it
// would replace, with nothing of itself beside it.
TEST_F(GamePackerTest, APackOnAFullDiskLeavesTheOldPack) {
	tandu_test::SmallDisk disk(64 * 1024);
	if (!disk.is_mounted()) {
		GTEST_SKIP() << disk.why_not();
	}
	const std::string old_pack = disk.file("game.pck");
	const int fd = open(old_pack.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
	ASSERT_GE(fd, 0);
	ASSERT_EQ(write(fd, "an earlier pack", 15), 15);
	close(fd);
	// The level lies on the ordinary disk, so listing it works, but its 40000 bytes cannot fit in
	// the 8192 left on the small one.
	dir.write("game/levels/big.tscn", std::string(40000, 'x'));
	ASSERT_TRUE(disk.fill_leaving(8 * 1024));

	const String out = String::utf8(old_pack.c_str());
	GamePacker packer(String::utf8(game.c_str()), out);
	String why;
	ASSERT_EQ(packer.collect(why), OK) << why.utf8().get_data();
	EXPECT_EQ(packer.write_pack(why), ERR_FILE_CANT_WRITE);
	EXPECT_EQ(why.utf8().get_data(), old_pack + ": it cannot be written (No space left on device)");
	EXPECT_EQ(tandu_test::read_file(old_pack), "an earlier pack");
	// `filler` takes up the disk's space; a temporary left by the failed write would show as a
	// third name.
	EXPECT_EQ(disk.names(), (std::vector<std::string>{ "filler", "game.pck" }));
}

TEST_F(GamePackerTest, TheExecutableIsNeverOverwritten) {
	const std::string executable = dir.write("engine", "engine bytes");
	GamePacker packer(String::utf8(game.c_str()), String::utf8(executable.c_str()));
	String why;
	ASSERT_EQ(packer.collect(why), OK) << why.utf8().get_data();
	// The clash shows here and not in collect(), which is never told the executable's path. Just
	// the text is pinned, not the error code.
	EXPECT_NE(packer.write_executable(String::utf8(executable.c_str()), why), OK);
	EXPECT_EQ(why, String::utf8(executable.c_str()) + ": the output would overwrite the executable");
	EXPECT_EQ(tandu_test::read_file(executable), "engine bytes");
}

} // namespace
