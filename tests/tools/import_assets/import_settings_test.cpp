/*
 * Writes small trees of settings files into a temporary directory, has ImportSettings work out
 * what applies to one asset, and compares the outcome with the text its table row expects.
 * Successful reads are checked through describe(), failed ones through the error text and a field
 * set beforehand. Each row has its own directory and its own ImportSettings, so no row sees
 * another's files.
 */
#include "tools/import_assets/import_settings.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

namespace {

struct SettingsCase {
	const char *name;
	// Settings files by their path from the game directory, and their text.
	std::vector<std::pair<std::string, std::string>> files;
	const char *asset; // From the game directory.
	// What describe() must return after a successful read, or, in the test of mistakes, the whole
	// error text.
	const char *described;
};

void settings_write_tree(const tandu_test::TempDir &p_dir, const std::vector<std::pair<std::string, std::string>> &p_files) {
	// mkdir makes one level at a time, so art has to come before art/tiles. The asset itself is
	// not written by any row: its path alone picks the settings.
	for (const char *folder : { "art", "art/tiles", "sfx" }) {
		mkdir(p_dir.file(folder).c_str(), 0700);
	}
	for (const auto &file : p_files) {
		p_dir.write(file.first, file.second);
	}
}

TEST(ImportSettingsTest, TheNearerFolderAndTheFileOwnSectionWin) {
	// Settings merge key by key: with filter=false and repeat=true in the game directory and
	// filter=true in art, art/a.png gets filter=true and keeps repeat=true. A section is named by
	// the asset's path from the folder of its settings file, so the same asset is [art/a.png] at
	// the top and [a.png] in art.
	const std::vector<SettingsCase> cases = {
		{ "no settings files", {}, "art/a.png", "filter=true mipmaps=false repeat=false loop=false" },
		{ "the game directory's defaults", { { "import.cfg", "[defaults]\nfilter=false\nloop=true\n" } }, "art/tiles/a.png", "filter=false mipmaps=false repeat=false loop=true" },
		{ "a folder's defaults over the game directory's", { { "import.cfg", "[defaults]\nfilter=false\nrepeat=true\n" }, { "art/import.cfg", "[defaults]\nfilter=true\n" } }, "art/a.png", "filter=true mipmaps=false repeat=true loop=false" },
		{ "another folder's settings do not apply", { { "sfx/import.cfg", "[defaults]\nfilter=false\n" } }, "art/a.png", "filter=true mipmaps=false repeat=false loop=false" },
		{ "a file's section by its path from a folder above", { { "import.cfg", "[art/tiles/a.png]\nmipmaps=true\n" } }, "art/tiles/a.png", "filter=true mipmaps=true repeat=false loop=false" },
		{ "a file's section over a nearer folder's defaults", { { "import.cfg", "[art/a.png]\nfilter=true\n" }, { "art/import.cfg", "[defaults]\nfilter=false\n" } }, "art/a.png", "filter=true mipmaps=false repeat=false loop=false" },
		{ "the nearer file's section wins", { { "import.cfg", "[art/a.png]\nrepeat=true\n" }, { "art/import.cfg", "[a.png]\nrepeat=false\n" } }, "art/a.png", "filter=true mipmaps=false repeat=false loop=false" },
		{ "another file's section does not apply", { { "art/import.cfg", "[b.png]\nfilter=false\n" } }, "art/a.png", "filter=true mipmaps=false repeat=false loop=false" },
	};
	for (const SettingsCase &c : cases) {
		SCOPED_TRACE(c.name);
		tandu_test::TempDir dir;
		settings_write_tree(dir, c.files);
		ImportSettings settings;
		String why;
		ASSERT_EQ(settings.read(String::utf8(dir.path().c_str()), c.asset, why), OK) << why.utf8().get_data();
		EXPECT_EQ(std::string(settings.describe().utf8().get_data()), c.described);
	}
}

TEST(ImportSettingsTest, AMistakeInASettingsFileNamesTheFileSectionAndKey) {
	const std::vector<SettingsCase> cases = {
		{ "a misspelt key", { { "art/import.cfg", "[defaults]\nfiltr=false\n" } }, "art/a.png", "res://art/import.cfg [defaults] filtr: unknown setting (known: filter, mipmaps, repeat, loop)" },
		{ "a value that is not a boolean", { { "import.cfg", "[art/a.png]\nloop=1\n" } }, "art/a.png", "res://import.cfg [art/a.png] loop: the value is not true or false" },
		{ "text that does not parse", { { "import.cfg", "[defaults\nloop=true\n" } }, "art/a.png", "res://import.cfg: the settings file cannot be read" },
	};
	for (const SettingsCase &c : cases) {
		SCOPED_TRACE(c.name);
		tandu_test::TempDir dir;
		settings_write_tree(dir, c.files);
		ImportSettings settings;
		// With no settings files loop is false, so true here would show a failed read that reset
		// the fields.
		settings.loop = true;
		String why;
		EXPECT_NE(settings.read(String::utf8(dir.path().c_str()), c.asset, why), OK);
		EXPECT_EQ(std::string(why.utf8().get_data()), c.described);
		EXPECT_TRUE(settings.loop); // Untouched.
	}
}

} // namespace
