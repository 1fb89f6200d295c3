// Finding the project and reading and writing project files.
#include "core/project_settings.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/io/config_file.h"
#include "core/io/file_access_pack.h"
#include "core/io/resource_format_binary.h"
#include "core/io/marshalls.h"
#include "core/io/pck_packer.h"
#include "core/os/dir_access.h"
#include "core/os/os.h"
#include "drivers/unix/dir_access_unix.h"

#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace tandu_test;

namespace {

// The bytes are read as UTF-8 up to the first zero byte, so a string with one inside would be cut
// there.
String project_settings_files_str(const std::string &p_s) {
	return String::utf8(p_s.c_str());
}

// The tests of the layout compare whole files, so a change to the header the writer puts out has
// to be made here too.
const char *const HEADER =
		"; Engine configuration file.\n"
		"; It's best edited using the editor UI and not directly,\n"
		"; since the parameters that go here are not all obvious.\n"
		";\n"
		"; Format:\n"
		";   [section] ; section goes between []\n"
		";   param=value ; assign values to parameters\n"
		"\n";

// The low byte comes first on every machine: u32(3) gives the bytes 3, 0, 0, 0.
std::string u32(uint32_t p_v) {
	std::string s(4, '\0');
	for (int i = 0; i < 4; i++) {
		s[i] = char((p_v >> (8 * i)) & 0xFF);
	}
	return s;
}

std::string encoded(const Variant &p_value) {
	int len = 0;
	// The first call has no buffer and only sets len; the second fills a string of that length.
	encode_variant(p_value, nullptr, len, true);
	std::string s(len, '\0');
	encode_variant(p_value, (uint8_t *)&s[0], len, true);
	return s;
}

// One binary project entry.
std::string entry(const std::string &p_key, const std::string &p_value) {
	// A byte count stands before both the key and the value, so game/a is written as u32(6) and
	// its six bytes.
	return u32(p_key.size()) + p_key + u32(p_value.size()) + p_value;
}

// Gives each test a temporary directory and a settings store. TearDown deletes whatever ps holds,
// so a test that replaces the store must leave ps pointing at the live one or at null.
class ProjectFilesTest : public ::testing::Test {
protected:
	TempDir tmp;
	ProjectSettings *ps = nullptr;

	void SetUp() override { ps = memnew(ProjectSettings); }
	void TearDown() override {
		if (ps) {
			memdelete(ps);
		}
	}

	// A store as start-up makes it, to read a project into.
	ProjectSettings *fresh() {
		// The old store goes before the new one is made, so two never exist at once. Pointers to
		// the old one are dead after this call, and defaults registered with it have to be
		// registered again.
		memdelete(ps);
		ps = memnew(ProjectSettings);
		return ps;
	}

	std::string dir(const std::string &p_name) {
		std::string path = tmp.file(p_name);
		// Only the last part of the path is created, so parents need a call of their own first:
		// up, then up/a, then up/a/b. A directory that exists already is left as it is.
		mkdir(path.c_str(), 0755);
		return path;
	}
};

TEST_F(ProjectFilesTest, TextFileLayout) {
	ps->set_setting("application/config/name", "Game");
	ps->set_setting("top", 1);
	ps->set_setting("display/window/size/width", 800);
	// The value was set first, so this adds the default 1024 and leaves the 800 alone. The setting
	// is saved because the two differ.
	_GLOBAL_DEF("display/window/size/width", 1024);
	_GLOBAL_DEF("display/window/size/height", 600); // At its default: left out.
	ps->set_setting("game/with space", true);

	const std::string path = tmp.file("project.tandu");
	Vector<String> features;
	// Blanks and quotes around a feature name are stripped and the names joined by a comma, which
	// turns these two into demo,full.
	features.push_back(" demo ");
	features.push_back("\"full\"");
	ASSERT_EQ(ps->save_custom(project_settings_files_str(path), Map<String, Variant>(), features), OK);
	// Keys without a slash come before the first section. In the others the part up to the first
	// slash names the section, so display/window/size/width becomes window/size/width under
	// [display]. A key with a blank in it is written in quotes.
	EXPECT_EQ(read_file(path), std::string(HEADER) +
									   "config_version=4\n"
									   "custom_features=\"demo,full\"\n"
									   "\n"
									   "top=1\n"
									   "\n"
									   "[application]\n"
									   "\n"
									   "config/name=\"Game\"\n"
									   "\n"
									   "[display]\n"
									   "\n"
									   "window/size/width=800\n"
									   "\n"
									   "[game]\n"
									   "\n"
									   "\"with space\"=true\n");
}

TEST_F(ProjectFilesTest, CustomValuesAndTheirOrder) {
	ps->set_setting("b/late", 1);
	ps->set_setting("a/early", 2);
	Map<String, Variant> custom;
	// This save writes the 5 given here, not the 2 the store holds, and z/unknown is written
	// though the store lacks it.
	custom["a/early"] = 5;
	custom["z/unknown"] = 6;
	custom["application/config/name"] = "Given";
	const std::string path = tmp.file("custom.tandu");
	// With false as the last argument, settings found only in the store stay out of the file:
	// b/late is missing below.
	ASSERT_EQ(ps->save_custom(project_settings_files_str(path), custom, Vector<String>(), false), OK);
	EXPECT_EQ(read_file(path), std::string(HEADER) +
									   "config_version=4\n"
									   "\n"
									   "[a]\n"
									   "\n"
									   "early=5\n"
									   "\n"
									   "[application]\n"
									   "\n"
									   "config/name=\"Given\"\n"
									   "\n"
									   "[z]\n"
									   "\n"
									   "unknown=6\n");
}

TEST_F(ProjectFilesTest, SaveRefusesBadPaths) {
	EXPECT_REPORT(EXPECT_EQ(ps->save_custom(""), ERR_INVALID_PARAMETER), "Condition ' p_path == \"\" ' is true. returned: ERR_INVALID_PARAMETER");
	// The extension chooses the form, and .cfg belongs to neither. The path after it has a known
	// name but a directory that does not exist, so that one fails on opening.
	EXPECT_REPORT(EXPECT_EQ(ps->save_custom(project_settings_files_str(tmp.file("x.cfg"))), ERR_FILE_UNRECOGNIZED), "Method/Function Failed, returning: ERR_FILE_UNRECOGNIZED");
	EXPECT_REPORT(EXPECT_EQ(ps->save_custom(project_settings_files_str(tmp.file("none/project.tandu"))), ERR_FILE_CANT_OPEN), "Condition ' err ' is true. returned: err");
}

// Saved in either form, a project reads back into a fresh store with its
// keys, values, orders and features.
TEST_F(ProjectFilesTest, ProjectFilesRoundTrip) {
	for (const char *file : { "project.tandu", "project.binary" }) {
		SCOPED_TRACE(file);
		// Each form gets a directory of its own. Setup prefers project.tandu, so a text file next
		// to the binary one would be read in its place.
		const std::string project = tmp.file(std::string("rt_") + file);
		mkdir(project.c_str(), 0755);
		fresh();
		ps->set_setting("application/config/name", String::utf8("Spiel \xC3\xBC"));
		ps->set_setting(String::utf8("game/\xE2\x9C\x93 check"), Vector2(1, 2));
		ps->set_setting("game/list", Array());
		// A value for game/title that counts only where the feature demo is set. The two forms
		// differ in this, as the end of the loop shows.
		ps->set_setting("game/title.demo", "Demo");
		Dictionary action;
		action["deadzone"] = 0.25f;
		action["events"] = Array();
		ps->set_setting("input/jump", action);
		Vector<String> features;
		features.push_back("demo");
		ASSERT_EQ(ps->save_custom(project_settings_files_str(project + "/" + file), Map<String, Variant>(), features), OK);

		// Without a new store the values set above would pass the checks even if nothing had been
		// read.
		fresh();
		ASSERT_EQ(ps->setup(project_settings_files_str(project), ""), OK);
		EXPECT_EQ(ps->get_resource_path(), project_settings_files_str(project));
		EXPECT_EQ(ps->get_setting("application/config/name"), Variant(String::utf8("Spiel \xC3\xBC")));
		EXPECT_EQ(ps->get_setting(String::utf8("game/\xE2\x9C\x93 check")), Variant(Vector2(1, 2)));
		const Dictionary jump = ps->get_setting("input/jump");
		EXPECT_EQ(jump["deadzone"], Variant(0.25f));
		EXPECT_EQ(jump["events"].get_type(), Variant::ARRAY);
		// The order is kept apart from the values, so it is checked on its own: the first key was
		// set before the second and must still come before it.
		EXPECT_LT(ps->get_order(String::utf8("game/\xE2\x9C\x93 check")), ps->get_order("game/list"));
		if (String(file).ends_with(".binary")) {
			// The binary form carries the features first, so the override applies.
			EXPECT_TRUE(ps->has_custom_feature("demo"));
			EXPECT_EQ(ps->get_setting("game/title"), Variant("Demo"));
		} else {
			// The text form stores them as an ordinary setting.
			EXPECT_EQ(ps->get_setting("custom_features"), Variant("demo"));
		}
	}
}

// Keys a script may give that a bare "key=value" line or a section header
// cannot carry are written so that both forms read back every one of them,
// and the settings after them.
TEST_F(ProjectFilesTest, KeysOfAnyTextReadBack) {
	// In the text form = ends a name, ; starts a comment, [ opens a section and a quote opens a
	// string, so these keys need escaping. Others have an empty section or name, like /lead and
	// game/, or no section at all, like top=x and [top.
	const char *const keys[] = {
		"game/a=b", "game/q\"uote", "game/q\"uo te", "game/;semi", "game/[br", "game/ lead", "game/tab\tkey",
		"game/back\\slash x", "game/", "/lead", "a]b/c", " pad/x", "top=x", "[top", "game/x.y z",
	};
	for (const char *file : { "project.tandu", "project.binary" }) {
		SCOPED_TRACE(file);
		const std::string project = dir(std::string("keys_") + file);
		fresh();
		int value = 0;
		// Each key's value is its position in the list, so two keys that came back swapped or
		// merged show up as a wrong number.
		for (const char *key : keys) {
			ps->set_setting(key, value++);
		}
		// The value is 15 here, one more than that of the last key. It reads back only if no key
		// before it upset the parser.
		ps->set_setting("game/last", value);
		ASSERT_EQ(ps->save_custom(project_settings_files_str(project + "/" + file)), OK);

		fresh();
		EXPECT_NO_REPORT(EXPECT_EQ(ps->setup(project_settings_files_str(project), ""), OK));
		value = 0;
		for (const char *key : keys) {
			EXPECT_EQ(ps->get_setting(key), Variant(value++)) << key;
		}
		EXPECT_EQ(ps->get_setting("game/last"), Variant(value));
	}
}

TEST_F(ProjectFilesTest, TextIsPreferredAndAMalformedOneDoesNotFallBack) {
	const std::string project = dir("both");
	// The two files give the same key different values, which tells which of them was read.
	tmp.write("both/project.tandu", "[game]\nfrom=\"text\"\n");
	ps->set_setting("game/from", "binary");
	ASSERT_EQ(ps->save_custom(project_settings_files_str(project + "/project.binary")), OK);

	fresh();
	ASSERT_EQ(ps->setup(project_settings_files_str(project), ""), OK);
	EXPECT_EQ(ps->get_setting("game/from"), Variant("text"));

	// The string is never closed, so the text file fails to parse. The binary file beside it is
	// still good, but setup must return the parse error and take no value from either.
	tmp.write("both/project.tandu", "[game]\nfrom=\"te\n");
	fresh();
	ReportCapture capture;
	EXPECT_EQ(ps->setup(project_settings_files_str(project), ""), ERR_PARSE_ERROR);
	EXPECT_FALSE(ps->has_setting("game/from"));
	// Two reports are expected: first the parser's, with the cause, then the one that names the
	// file and the error code.
	ASSERT_EQ(capture.reports.size(), 2u);
	EXPECT_EQ(capture.reports[0].message.substr(0, 14), "Error parsing ");
	EXPECT_NE(capture.reports[0].message.find("File might be corrupted."), std::string::npos);
	EXPECT_EQ(capture.reports[1].message, "Couldn't load file '" + project + "/project.tandu', error code " + std::to_string(ERR_PARSE_ERROR) + ".");

	// With the text file gone the untouched binary file loads, so it was passed over above, not
	// unreadable.
	unlink((project + "/project.tandu").c_str());
	fresh();
	ASSERT_EQ(ps->setup(project_settings_files_str(project), ""), OK);
	EXPECT_EQ(ps->get_setting("game/from"), Variant("binary"));
}

// A value that does not read whole ("270.5.3" reads 270.5 and leaves ".3")
// is reported with the file, the line and the key, and that setting keeps
// what it held; the leftover text is no part of the next key, so the
// settings after it load as written.
TEST_F(ProjectFilesTest, TextAfterAValueIsReportedAndTheSettingKeepsItsValue) {
	const std::string project = dir("trailing");
	const std::string path = project + "/project.tandu";
	struct Case {
		const char *file;
		int line;
		const char *key;
		const char *text;
	};
	const Case cases[] = {
		{ "[game]\nspeed=270.5.3\nafter=1\n", 2, "game/speed", ".3" },
		{ "[game]\nspeed=\"fast\"er\nafter=1\n", 2, "game/speed", "er" },
		{ "[game]\nspeed=[ 1,\n2 ]]\nafter=1\n", 3, "game/speed", "]" },
		{ "[game]\nspeed=12abc ; a note\nafter=1\n", 2, "game/speed", "abc" },
		{ "[game]\nspeed=\"a\"b c\nafter=1\n", 2, "game/speed", "b c" },
		{ "[game]\nspeed=true.\r\nafter=1\n", 2, "game/speed", "." },
		{ "speed=1.5.5\n[game]\nafter=1\n", 1, "speed", ".5" },
		{ "[game]\nafter=1\nspeed=Vector2( 1, 2 )x", 3, "game/speed", "x" },
	};
	// What a store holds after a file with the one good setting: a case
	// holds no more (no key made of the leftover text).
	auto settings_count = [&]() {
		List<PropertyInfo> list;
		ps->get_property_list(&list);
		return list.size();
	};
	tmp.write("trailing/project.tandu", "[game]\nafter=1\n");
	fresh();
	// The defaults are registered before the load, so a refused value leaves a 10 to be found.
	// Both keys are registered for every case, which keeps the number of settings comparable.
	_GLOBAL_DEF("game/speed", 10);
	_GLOBAL_DEF("speed", 10);
	ASSERT_EQ(ps->setup(project_settings_files_str(project), ""), OK);
	const int clean = settings_count();

	for (const Case &c : cases) {
		SCOPED_TRACE(c.file);
		tmp.write("trailing/project.tandu", c.file);
		fresh();
		_GLOBAL_DEF("game/speed", 10);
		_GLOBAL_DEF("speed", 10);
		const std::string report = "Error parsing " + path + " at line " + std::to_string(c.line) + ": the value of \"" + c.key + "\" is followed by \"" + c.text + "\", which is no part of it; the setting keeps its value.";
		// Setup still returns OK: a value that does not read whole costs its own setting, not the
		// file.
		EXPECT_REPORT(EXPECT_EQ(ps->setup(project_settings_files_str(project), ""), OK), report);
		EXPECT_EQ(ps->get_setting(c.key), Variant(10));
		EXPECT_EQ(ps->get_setting("game/after"), Variant(1));
		EXPECT_EQ(settings_count(), clean);
	}

	// A blank, a comment, the end of the line or of the file ends a value.
	tmp.write("trailing/project.tandu", "[game]\nspeed=270.5 ; kept\nwide=1 after=2\r\nlast=\"x\"");
	fresh();
	EXPECT_NO_REPORT(EXPECT_EQ(ps->setup(project_settings_files_str(project), ""), OK));
	EXPECT_EQ(ps->get_setting("game/speed"), Variant(270.5));
	// The blank ends the 1, so after=2 on the same line is read as a key of its own. Neither the
	// carriage return behind it nor the missing newline at the end of the file counts as leftover
	// text.
	EXPECT_EQ(ps->get_setting("game/wide"), Variant(1));
	EXPECT_EQ(ps->get_setting("game/after"), Variant(2));
	EXPECT_EQ(ps->get_setting("game/last"), Variant("x"));
}

TEST_F(ProjectFilesTest, ConfigVersions) {
	const std::string project = dir("versions");
	// Saved files carry version 4, so 5 is newer than this reader knows and the whole file is
	// refused.
	tmp.write("versions/project.tandu", "config_version=5\n[game]\nx=1\n");
	EXPECT_REPORTS(EXPECT_EQ(ps->setup(project_settings_files_str(project), ""), ERR_FILE_CANT_OPEN),
			"Condition ' config_version > CONFIG_VERSION ' is true. returned: ERR_FILE_CANT_OPEN",
			"Couldn't load file '" + project + "/project.tandu', error code " + std::to_string(ERR_FILE_CANT_OPEN) + ".");

	// Before version 4 an action was a bare array of events.
	for (int version : { 3, 4 }) {
		// The same bare array is read under both versions. Under 3 it becomes a dictionary with a
		// deadzone of 0.5 and the two events; under 4 it is taken as it stands.
		tmp.write("versions/project.tandu", "config_version=" + std::to_string(version) + "\n[input]\njump=[ 1, 2 ]\n");
		fresh();
		ASSERT_EQ(ps->setup(project_settings_files_str(project), ""), OK);
		const Variant jump = ps->get_setting("input/jump");
		if (version == 3) {
			ASSERT_EQ(jump.get_type(), Variant::DICTIONARY);
			const Dictionary d = jump;
			EXPECT_EQ(d["deadzone"], Variant(0.5f));
			EXPECT_EQ(d["events"].operator Array().size(), 2);
		} else {
			EXPECT_EQ(jump.get_type(), Variant::ARRAY);
		}
	}
}

TEST_F(ProjectFilesTest, OverrideFilesApplyInTurn) {
	const std::string project = dir("over");
	dir("over/cfg");
	// The three keys show the order in which files apply: a is only here and stays 1, b is
	// overridden once and ends at 2, c twice and ends at 3. The file named in the setting comes
	// last, and its path may go through ".." as long as it ends inside the project.
	tmp.write("over/project.tandu", "[game]\na=1\nb=1\nc=1\n[application]\nconfig/project_settings_override=\"cfg/../cfg/last.cfg\"\n");
	tmp.write("over/override.cfg", "[game]\nb=2\nc=2\n");
	tmp.write("over/cfg/last.cfg", "[game]\nc=3\n");
	ASSERT_EQ(ps->setup(project_settings_files_str(project), ""), OK);
	EXPECT_EQ(ps->get_setting("game/a"), Variant(1));
	EXPECT_EQ(ps->get_setting("game/b"), Variant(2));
	EXPECT_EQ(ps->get_setting("game/c"), Variant(3));

	// An override naming a file outside the project is refused.
	tmp.write("outside.cfg", "[game]\na=9\n");
	const std::string outside = tmp.file("outside.cfg");
	tmp.write("over/project.tandu", "[game]\na=1\n[application]\nconfig/project_settings_override=\"" + outside + "\"\n");
	fresh();
	// The refused override is reported but does not fail the setup, and a keeps the project's own
	// 1.
	EXPECT_REPORT(EXPECT_EQ(ps->setup(project_settings_files_str(project), ""), OK), "The project settings override must lie in res:// or user://, ignored: '" + outside + "'.");
	EXPECT_EQ(ps->get_setting("game/a"), Variant(1));
}

TEST_F(ProjectFilesTest, UpwardSearch) {
	const std::string project = dir("up");
	dir("up/a");
	const std::string start = dir("up/a/b");
	tmp.write("up/project.tandu", "[game]\nfound=true\n");

	// The error of the last attempt: the binary file's.
	EXPECT_EQ(ps->setup(project_settings_files_str(start), ""), ERR_FILE_CANT_OPEN);
	// The failed setup leaves the directory it was given as the resource path.
	EXPECT_EQ(ps->get_resource_path(), project_settings_files_str(start));

	fresh();
	// The last argument lets setup climb from up/a/b through up/a to up, where the project file
	// is; that directory becomes the resource path.
	ASSERT_EQ(ps->setup(project_settings_files_str(start), "", true), OK);
	EXPECT_EQ(ps->get_resource_path(), project_settings_files_str(project));
	EXPECT_EQ(ps->get_setting("game/found"), Variant(true));
}

TEST_F(ProjectFilesTest, BinaryFileEntriesThatDoNotDecodeAreSkipped) {
	const std::string project = dir("bin");
	// The middle value is the four bytes of 0xFFFF, whose low byte, 255, is not a valid type. Its
	// length is stored in front of it, so the reader can step over it and still find game/c.
	tmp.write("bin/project.binary", "ECFG" + u32(3) + entry("game/a", encoded(1)) + entry("game/b", u32(0xFFFF)) + entry("game/c", encoded(3)));
	EXPECT_REPORTS(EXPECT_EQ(ps->setup(project_settings_files_str(project), ""), OK),
			"Condition ' (type & 0xFF) >= Variant::VARIANT_MAX ' is true. returned: ERR_INVALID_DATA",
			"Condition ' err != OK ' is true. Continuing..:");
	EXPECT_EQ(ps->get_setting("game/a"), Variant(1));
	EXPECT_FALSE(ps->has_setting("game/b"));
	EXPECT_EQ(ps->get_setting("game/c"), Variant(3));
}

TEST_F(ProjectFilesTest, CorruptBinaryFilesAreRefused) {
	const std::string project = dir("corrupt");
	const std::string good = entry("game/a", encoded(1));
	// Each case breaks one thing the reader depends on: the mark, the count, a length or the end
	// of the file. The lengths are extreme on purpose; 0xFFFFFFF0 taken as a signed 32-bit number
	// is -16 and would pass a careless comparison with the file's size.
	const struct {
		const char *what;
		std::string bytes;
	} cases[] = {
		{ "magic", "ECFH" + u32(1) + good },
		{ "empty", "" },
		{ "count past the end", "ECFG" + u32(0x7FFFFFFF) + good },
		{ "key past the end", "ECFG" + u32(1) + u32(0xFFFFFFF0) + "game/a" },
		{ "value past the end", "ECFG" + u32(1) + u32(6) + "game/a" + u32(0x40000000) + encoded(1) },
		{ "cut short", "ECFG" + u32(1) + u32(6) + "game/a" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		tmp.write("corrupt/project.binary", c.bytes);
		fresh();
		ReportCapture capture;
		EXPECT_EQ(ps->setup(project_settings_files_str(project), ""), ERR_FILE_CORRUPT);
		// A single report is expected, unlike the two a malformed text file gives.
		EXPECT_EQ(capture.reports.size(), 1u);
	}
	// The file of the last case is still in place. It has a key but no length for the value, so
	// entry 0 is the one that ends early.
	EXPECT_REPORT(fresh()->setup(project_settings_files_str(project), ""), "Corrupt project file '" + project + "/project.binary': entry 0 ends early.");
	// Three bytes are too few for the four-byte mark, so this fails before any entry is counted.
	tmp.write("corrupt/project.binary", "ECF");
	EXPECT_REPORT(fresh()->setup(project_settings_files_str(project), ""), "Method/Function Failed, returning: ERR_FILE_CORRUPT;");
}

// Replaces the platform object with one whose executable path the test chooses, because setup
// looks for a pack named after the executable.
class ExecutableAt : public TestOS {
public:
	String path;
	String get_executable_path() const override { return path; }
};

// Packs: the main pack, and a pack named after the executable.
class ProjectPackTest : public ProjectFilesTest {
protected:
	PackedData *packs = nullptr;

	void SetUp() override {
		ProjectFilesTest::SetUp();
		packs = memnew(PackedData);
	}
	void TearDown() override {
		// The store is deleted first, so the packs outlive the settings that loaded them.
		ProjectFilesTest::TearDown();
		memdelete(packs);
		// Loading a pack switched res:// listings to the packs.
		DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_RESOURCES);
	}

	// The project text goes through a scratch file into the pack, as its only entry. A failed
	// ASSERT here leaves this function but not the test that called it.
	void make_pack(const std::string &p_pack, const std::string &p_project) {
		Ref<PCKPacker> packer;
		packer.instance();
		ASSERT_EQ(packer->pck_start(project_settings_files_str(p_pack), 0), OK);
		ASSERT_EQ(packer->add_file("res://project.tandu", project_settings_files_str(tmp.write("pack_src.tandu", p_project))), OK);
		ASSERT_EQ(packer->flush(false), OK);
	}
};

TEST_F(ProjectPackTest, MainPack) {
	dir("packed");
	make_pack(tmp.file("packed/game.pck"), "[game]\nfrom=\"pack\"\nover=1\n");
	// The override lies beside the pack on disk, not inside it, and still applies after the packed
	// project: over goes from 1 to 2.
	tmp.write("packed/override.cfg", "[game]\nover=2\n");
	ASSERT_EQ(ps->setup(".", project_settings_files_str(tmp.file("packed/game.pck"))), OK);
	EXPECT_TRUE(ps->is_using_datapack());
	EXPECT_EQ(ps->get_resource_path(), "");
	EXPECT_EQ(ps->get_setting("game/from"), Variant("pack"));
	EXPECT_EQ(ps->get_setting("game/over"), Variant(2));

	fresh();
	// The start-up names the pack and the cause; the settings report nothing.
	EXPECT_NO_REPORT(EXPECT_EQ(ps->setup(".", project_settings_files_str(tmp.file("packed/none.pck"))), ERR_CANT_OPEN));
}

TEST_F(ProjectPackTest, PackNextToTheExecutable) {
	dir("opt");
	make_pack(tmp.file("opt/run.pck"), "[game]\nfrom=\"exe\"\n");
	tmp.write("opt/override.cfg", "[game]\nextra=1\n");
	ScopedOS<ExecutableAt> scoped;
	// The pack is found by swapping the extension: run.x86 leads to run.pck in the same folder.
	// The path has to be set before setup asks for it.
	scoped.os.path = project_settings_files_str(tmp.file("opt/run.x86"));
	ASSERT_EQ(ps->setup(".", ""), OK);
	EXPECT_TRUE(ps->is_using_datapack());
	EXPECT_EQ(ps->get_resource_path(), "");
	EXPECT_EQ(ps->get_setting("game/from"), Variant("exe"));
	EXPECT_EQ(ps->get_setting("game/extra"), Variant(1));
}

} // namespace

namespace {

// Runs one scope in another working directory: a game is started from one.
class WorkingDirScope {
	std::string previous;

public:
	explicit WorkingDirScope(const std::string &p_dir) {
		char buf[4096];
		// If the current directory cannot be read, "." is kept and the destructor then stays where
		// it is.
		previous = getcwd(buf, sizeof(buf)) ? buf : ".";
		EXPECT_EQ(chdir(p_dir.c_str()), 0);
	}
	// Runs however the scope is left, also when an ASSERT returns early, so later tests start from
	// the old directory.
	~WorkingDirScope() { EXPECT_EQ(chdir(previous.c_str()), 0); }
};

// A game run from its pack may not write res://: the pack is its res://,
// and the directory it was started from is no part of it. A file there that
// the pack does not hold is still read.
TEST_F(ProjectPackTest, WritesToResourcesOfAPackedGameAreRefused) {
	dir("packed");
	make_pack(tmp.file("packed/game.pck"), "[game]\nfrom=\"pack\"\n");
	const std::string started = dir("started");
	tmp.write("started/beside.txt", "beside");
	// A write that slipped past the pack to the disk would land in this directory, where the
	// listing further down would show it.
	WorkingDirScope cwd(started);
	ASSERT_EQ(ps->setup(".", project_settings_files_str(tmp.file("packed/game.pck"))), OK);
	ps->set_setting("game/changed", 1);

	Ref<ConfigFile> config;
	config.instance();
	config->set_value("s", "k", 1);
	Ref<Resource> resource;
	resource.instance();
	Ref<ResourceFormatSaverBinary> binary_saver;
	binary_saver.instance();

	struct Case {
		const char *path;
		std::function<Error()> write;
	};
	// Returns a function, so the file is opened inside the loop under that case's ReportCapture
	// and not while the table is built. A file that does open is closed again, and its error code
	// is returned either way. Only the pointer to the path is kept, which is enough for string
	// literals.
	auto open_with = [](const char *p_path, int p_mode) {
		return [p_path, p_mode]() {
			Error err = OK;
			FileAccess *f = FileAccess::open(p_path, p_mode, &err);
			if (f) {
				memdelete(f);
			}
			return err;
		};
	};
	// The paths name a file that exists nowhere, one that is only on disk and one that is in the
	// pack. The last three go through the config file, the resource saver and the settings, so
	// these must pass on the refusal.
	const Case cases[] = {
		{ "res://new.txt", open_with("res://new.txt", FileAccess::WRITE) },
		{ "res://beside.txt", open_with("res://beside.txt", FileAccess::WRITE) },
		{ "res://beside.txt", open_with("res://beside.txt", FileAccess::READ_WRITE) },
		{ "res://beside.txt", open_with("res://beside.txt", FileAccess::WRITE_READ) },
		{ "res://project.tandu", open_with("res://project.tandu", FileAccess::WRITE) },
		{ "res://settings.cfg", [&]() { return config->save("res://settings.cfg"); } },
		{ "res://thing.res", [&]() { return binary_saver->save("res://thing.res", resource); } },
		{ "res://project.tandu", [&]() { return ps->save(); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		ReportCapture capture;
		EXPECT_EQ(c.write(), ERR_FILE_NO_PERMISSION);
		bool named = false;
		// The number and wording of the reports may differ by route; what counts is that one of
		// them names the path in quotes.
		for (const std::string &m : capture.messages()) {
			named = named || m.find(std::string("'") + c.path + "'") != std::string::npos;
		}
		EXPECT_TRUE(named) << ::testing::PrintToString(capture.messages());
	}

	// Nothing was written anywhere: not beside the game, not in the pack.
	DirAccess *da = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	ASSERT_TRUE(da);
	ASSERT_EQ(da->change_dir(project_settings_files_str(started)), OK);
	da->list_dir_begin();
	std::vector<std::string> names;
	for (String n = da->get_next(); n != ""; n = da->get_next()) {
		if (n != "." && n != "..") {
			names.push_back(n.utf8().get_data());
		}
	}
	da->list_dir_end();
	memdelete(da);
	EXPECT_EQ(names, std::vector<std::string>{ "beside.txt" });
	// The name alone would not show that the file had been emptied by an open for writing, so its
	// text is checked as well.
	EXPECT_EQ(read_file(started + "/beside.txt"), "beside");

	// Reads still work: the pack's files, and a file beside it the pack lacks.
	FileAccessOwner f(FileAccess::open("res://beside.txt", FileAccess::READ));
	ASSERT_TRUE(f);
	EXPECT_EQ(f->get_as_utf8_string(), "beside");
	EXPECT_TRUE(FileAccess::exists("res://project.tandu"));

	// Directories of res:// are the pack's tree, which refuses changes.
	DirAccess *res = DirAccess::open("res://");
	ASSERT_TRUE(res);
	// Changes to directories give ERR_UNAVAILABLE, not the ERR_FILE_NO_PERMISSION that writing a
	// file gives.
	EXPECT_EQ(res->make_dir("res://made"), ERR_UNAVAILABLE);
	EXPECT_EQ(res->rename("res://project.tandu", "res://moved.tandu"), ERR_UNAVAILABLE);
	EXPECT_EQ(res->remove("res://project.tandu"), ERR_UNAVAILABLE);
	memdelete(res);
	EXPECT_TRUE(FileAccess::exists("res://project.tandu"));
}

// A project run from its directory keeps writing res:// there, also with a
// pack loaded on top.
TEST_F(ProjectPackTest, ResourcesOfAProjectDirectoryStayWritable) {
	const std::string project = dir("project");
	tmp.write("project/project.tandu", "[game]\nx=1\n");
	ASSERT_EQ(ps->setup(project_settings_files_str(project), ""), OK);
	dir("extra");
	make_pack(tmp.file("extra/more.pck"), "[game]\nx=2\n");
	ASSERT_TRUE(ps->call("load_resource_pack", project_settings_files_str(tmp.file("extra/more.pck"))).operator bool());

	Error err = FAILED;
	FileAccessOwner f(FileAccess::open("res://written.txt", FileAccess::WRITE, &err));
	ASSERT_EQ(err, OK);
	f->store_string("w");
	// Closes the file, so the text is on disk before it is read back.
	f.reset();
	EXPECT_EQ(read_file(project + "/written.txt"), "w");
	ps->set_setting("game/y", 3);
	EXPECT_EQ(ps->save(), OK);
	EXPECT_NE(read_file(project + "/project.tandu").find("y=3"), std::string::npos);
}

// A pack's bytes as the writer lays them out: the header, the table, the
// data. Offsets are positions in a file that holds p_prefix bytes before it.
std::string pack_of(const std::vector<std::pair<std::string, std::string>> &p_files, size_t p_prefix) {
	std::string table;
	// The header takes 88 bytes: the 4-byte mark, four numbers of 4 bytes, 64 zero bytes and the
	// 4-byte file count.
	size_t data_at = p_prefix + 88;
	for (const auto &file : p_files) {
		data_at += 4 + file.first.size() + 8 + 8 + 16;
	}
	std::string data;
	for (const auto &file : p_files) {
		table += u32(file.first.size()) + file.first;
		// Offset and size are 8 bytes each with the upper half written as 0, so this serves packs
		// below 4 GiB. The offset is taken before the file's bytes are added to data, while data's
		// size is still where they will begin.
		table += u32(uint32_t(data_at + data.size())) + u32(0);
		table += u32(file.second.size()) + u32(0);
		table += std::string(16, '\0');
		data += file.second;
	}
	std::string header = "TUPC" + u32(1) + u32(3) + u32(1) + u32(0) + std::string(64, '\0') + u32(p_files.size());
	return header + table + data;
}

// A pack whose one entry nests 300,000 folders is refused with one line,
// whichever way it comes in: it loaded, and the engine died at quit.
TEST_F(ProjectPackTest, APathNestedTooDeeplyRefusesThePackOnEveryRoad) {
	std::string deep = "res://";
	for (int i = 0; i < 300000; i++) {
		deep += "d/";
	}
	deep += "f.txt";
	// The good entry comes first, so a loader that took entries in before it met the deep one
	// would leave project.tandu behind. The check for that path in the loop would then fail.
	const std::vector<std::pair<std::string, std::string>> files = { { "res://project.tandu", "[game]\nfrom=\"pack\"\n" }, { deep, "deep" } };
	dir("opt");
	dir("started");
	WorkingDirScope cwd(tmp.file("started"));
	const std::string main_pack = tmp.write("opt/game.pck", pack_of(files, 0));
	const std::string beside = tmp.write("opt/run.pck", pack_of(files, 0));
	const std::string prefix = "#!an executable...";
	// Offsets count from the start of the whole file, so the length of the text in front has to be
	// passed along.
	std::string appended = prefix + pack_of(files, prefix.size());
	// The end of the file says where the pack is: its length in 8 bytes, then the mark again. The
	// length is worked out before the append, so it covers neither the text in front nor this
	// tail.
	appended += u32(uint32_t(appended.size() - prefix.size())) + u32(0) + "TUPC";
	const std::string appended_path = tmp.write("opt/game.run", appended);

	ScopedOS<ExecutableAt> scoped;
	scoped.os.path = project_settings_files_str(tmp.file("opt/run.x86"));
	// The pack is the file the refusal has to name, and load returns whether it was accepted. Each
	// load starts from a fresh store, so nothing carries over from the road before.
	struct Road {
		const char *name;
		std::string pack;
		std::function<bool()> load;
	};
	const Road roads[] = {
		{ "the main pack", main_pack, [&] { return fresh()->setup(".", project_settings_files_str(main_pack)) == OK; } },
		{ "a pack beside the executable", beside, [&] { fresh()->setup(".", ""); return ps->is_using_datapack(); } },
		// Named without an extension and started from its own folder, the
		// executable names its pack four ways.
		{ "a pack beside an executable without an extension, started from its folder", beside, [&] {
			 // The executable's path is changed for this road only and put back before returning;
			 // the working directory returns when in_opt ends.
			 scoped.os.path = project_settings_files_str(tmp.file("opt/run"));
			 WorkingDirScope in_opt(tmp.file("opt"));
			 fresh()->setup(".", "");
			 scoped.os.path = project_settings_files_str(tmp.file("opt/run.x86"));
			 return ps->is_using_datapack();
		 } },
		{ "an appended pack", appended_path, [&] { return fresh()->setup(".", project_settings_files_str(appended_path)) == OK; } },
		{ "load_resource_pack", main_pack, [&] { return fresh()->call("load_resource_pack", project_settings_files_str(main_pack)).operator bool(); } },
	};
	for (const Road &road : roads) {
		SCOPED_TRACE(road.name);
		ReportCapture capture;
		EXPECT_FALSE(road.load());
		EXPECT_FALSE(ps->is_using_datapack());
		EXPECT_FALSE(packs->has_packed_path("res://project.tandu"));
		const std::string refusal = "Pack '" + road.pack + "' is refused: an entry's path nests 300000 folders, more than the 1024 a pack may hold.";
		const std::vector<std::string> messages = capture.messages();
		// The full text must appear once, and the count after it allows no refusal in other words.
		// Together they hold the road that tries the pack under four names to a single line.
		EXPECT_EQ(std::count(messages.begin(), messages.end(), refusal), 1) << ::testing::PrintToString(messages);
		EXPECT_EQ(std::count_if(messages.begin(), messages.end(), [](const std::string &m) { return m.find("' is refused: ") != std::string::npos; }), 1) << ::testing::PrintToString(messages);
	}
}

class ProjectAt : public ProjectSettings {
public:
	// Fills in the resource path before setup runs, as an earlier setup would have left it.
	explicit ProjectAt(const String &p_path) { resource_path = p_path; }
};

// A project directory set up before is read again, whatever path is given;
// save writes its project.tandu.
TEST_F(ProjectFilesTest, AProjectDirectorySetUpBefore) {
	memdelete(ps);
	// Cleared so that TearDown cannot delete the same store twice if the test ends before the new
	// one is in place.
	ps = nullptr;
	const std::string project = dir("before");
	tmp.write("before/project.tandu", "[game]\nx=1\n");
	tmp.write("before/override.cfg", "[game]\ny=2\n");
	// The path ends in a slash here, and setup has to drop it: the resource path is expected
	// without one.
	ProjectAt *at = memnew(ProjectAt(project_settings_files_str(project + "/")));
	ps = at;
	// The directory named here was never created. Setup returns OK because the path already held
	// by the store is the one used.
	ASSERT_EQ(ps->setup(project_settings_files_str(tmp.file("elsewhere")), ""), OK);
	EXPECT_EQ(ps->get_resource_path(), project_settings_files_str(project));
	EXPECT_EQ(ps->get_setting("game/x"), Variant(1));
	EXPECT_EQ(ps->get_setting("game/y"), Variant(2));

	ps->set_setting("game/x", 5);
	ASSERT_EQ(ps->save(), OK);
	// The y came from override.cfg, but save does not tell it apart from the project's own values
	// and writes both into project.tandu.
	EXPECT_NE(read_file(project + "/project.tandu").find("[game]\n\nx=5\ny=2\n"), std::string::npos);
}

} // namespace
