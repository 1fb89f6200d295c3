#include "core/io/config_file.h"

#include "core/class_db.h"
#include "core/variant_parser.h"

#include "io_object_env.h"
#include "support/file_size_limit_scope.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

std::string config_file_utf8(const String &p_text) {
	return std::string(p_text.utf8().get_data());
}

class ConfigFileTest : public ::testing::Test {
protected:
	tandu_test::TempDir dir;
	Ref<ConfigFile> cf;

	void SetUp() override {
		tandu_test::setup_io_object_model();
		cf.instance();
	}

	String path(const char *p_name) {
		return String::utf8(dir.file(p_name).c_str());
	}

	Error load_text(const std::string &p_text) {
		dir.write("in.cfg", p_text);
		return cf->load(path("in.cfg"));
	}

	std::vector<std::string> sections() {
		List<String> l;
		cf->get_sections(&l);
		std::vector<std::string> out;
		for (const List<String>::Element *E = l.front(); E; E = E->next()) {
			out.push_back(config_file_utf8(E->get()));
		}
		return out;
	}

	std::vector<std::string> keys(const char *p_section) {
		List<String> l;
		cf->get_section_keys(p_section, &l);
		std::vector<std::string> out;
		for (const List<String>::Element *E = l.front(); E; E = E->next()) {
			out.push_back(config_file_utf8(E->get()));
		}
		return out;
	}
};

typedef std::vector<std::string> Names;

TEST_F(ConfigFileTest, SavesTheLayout) {
	cf->set_value("a", "x", 1);
	cf->set_value("b", "z", 2);
	ASSERT_EQ(cf->save(path("out.cfg")), OK);
	EXPECT_EQ(tandu_test::read_file(dir.file("out.cfg")), "[a]\n\nx=1\n\n[b]\n\nz=2\n");

	Ref<ConfigFile> back;
	back.instance();
	ASSERT_EQ(back->load(path("out.cfg")), OK);
	List<String> l;
	back->get_sections(&l);
	EXPECT_EQ(l.size(), 2);
	EXPECT_EQ(int64_t(back->get_value("a", "x")), 1);
	EXPECT_EQ(int64_t(back->get_value("b", "z")), 2);

	// Nothing to save: an empty file.
	Ref<ConfigFile> empty;
	empty.instance();
	ASSERT_EQ(empty->save(path("empty.cfg")), OK);
	EXPECT_EQ(tandu_test::read_file(dir.file("empty.cfg")), "");
}

TEST_F(ConfigFileTest, ValuesRoundTripInTheNotation) {
	Array arr;
	arr.push_back(1);
	arr.push_back("two");
	Dictionary d;
	d["k"] = Vector2(1, 2);
	cf->set_value("v", "string", String::utf8("caf\xC3\xA9 \"q\""));
	cf->set_value("v", "real", 2.5);
	cf->set_value("v", "flag", true);
	cf->set_value("v", "array", arr);
	cf->set_value("v", "dict", d);
	cf->set_value("v", "color", Color(1, 0, 0, 1));
	ASSERT_EQ(cf->save(path("v.cfg")), OK);

	Ref<ConfigFile> back;
	back.instance();
	ASSERT_EQ(back->load(path("v.cfg")), OK);
	EXPECT_EQ(String(back->get_value("v", "string")), String::utf8("caf\xC3\xA9 \"q\""));
	EXPECT_EQ(double(back->get_value("v", "real")), 2.5);
	EXPECT_EQ(bool(back->get_value("v", "flag")), true);
	Array a = back->get_value("v", "array");
	ASSERT_EQ(a.size(), 2);
	EXPECT_EQ(String(a[1]), String("two"));
	Dictionary bd = back->get_value("v", "dict");
	EXPECT_TRUE(bd["k"] == Variant(Vector2(1, 2)));
	EXPECT_TRUE(back->get_value("v", "color") == Variant(Color(1, 0, 0, 1)));
}

TEST_F(ConfigFileTest, SectionsAndKeysInMemory) {
	cf->set_value("s", "a", 1);
	cf->set_value("s", "b", 2);
	cf->set_value("t", "c", 3);
	cf->set_value("s", "a", 10); // In place.
	EXPECT_EQ(keys("s"), Names({ "a", "b" }));
	cf->set_value("s", "a", Variant()); // Removed...
	cf->set_value("s", "a", 5); // ...and back at the end.
	EXPECT_EQ(keys("s"), Names({ "b", "a" }));

	EXPECT_TRUE(cf->has_section("t"));
	EXPECT_TRUE(cf->has_section_key("t", "c"));
	EXPECT_FALSE(cf->has_section_key("t", "C"));
	EXPECT_FALSE(cf->has_section_key("nope", "c"));

	// A section goes with its last key; nil on a missing section does nothing.
	cf->set_value("t", "c", Variant());
	EXPECT_FALSE(cf->has_section("t"));
	EXPECT_NO_REPORT(cf->set_value("missing", "k", Variant()));
	EXPECT_NO_REPORT(cf->erase_section("missing"));
	cf->erase_section("s");
	EXPECT_EQ(sections(), Names());

	// The empty string is a valid name.
	cf->set_value("", "", 7);
	EXPECT_EQ(int64_t(cf->get_value("", "")), 7);
}

TEST_F(ConfigFileTest, MissingValues) {
	cf->set_value("s", "a", 1);
	EXPECT_NO_REPORT(EXPECT_EQ(int64_t(cf->get_value("s", "missing", 42)), 42));
	Variant v;
	EXPECT_REPORT(v = cf->get_value("s", "missing"), "Method/Function Failed, returning: p_default");
	EXPECT_EQ(v.get_type(), Variant::NIL);
	EXPECT_REPORT(v = cf->get_value("nope", "a"), "Method/Function Failed, returning: p_default");

	List<String> l;
	EXPECT_REPORT(cf->get_section_keys("nope", &l), "Condition ' !values.has(p_section) ' is true.");
	EXPECT_EQ(l.size(), 0);
}

TEST_F(ConfigFileTest, LoadingRules) {
	struct Case {
		const char *name;
		const char *text;
		std::vector<std::string> expected; // "section/key=value text"
	};
	const Case cases[] = {
		{ "null removes", "[s]\nkey=null\n", {} },
		{ "empty section", "[empty]\n", {} },
		{ "repeated key", "[s]\na=1\nb=2\na=3\n", { "s/a=3", "s/b=2" } },
		{ "spaces dropped from keys", "[s]\nmy key = 5\n", { "s/mykey=5" } },
		{ "quoted key", "[s]\n\"my key\" = 5\n", { "s/my key=5" } },
		{ "orphan word joins the next key", "[s]\norphan\nkey=1\n", { "s/orphankey=1" } },
		{ "comment after a value", "[s]\na=1 ; note\n", { "s/a=1" } },
		{ "trimmed header", "[ main ]\na=1\n", { "main/a=1" } },
		{ "keys before any header", "a=1\n[]\nb=2\n", { "/a=1", "/b=2" } },
		{ "[] keeps the current section", "[s]\n[]\nb=2\n", { "s/b=2" } },
		{ "key without = at the end", "[s]\na=1\npartial", { "s/a=1" } },
		{ "values over lines", "[s]\nv=[\n1,\n2\n]\n", { "s/v=[1, 2]" } },
		{ "constructor form", "[s]\nv=Vector2( 1, 2 )\n", { "s/v=(1, 2)" } },
		{ "two assignments on a line", "[s]\na=1 b=2\n", { "s/a=1", "s/b=2" } },
		// A leading UTF-8 byte-order mark (an editor's) is no part of the
		// text; read as bytes it made the first header part of a key.
		{ "byte-order mark before a header", "\xEF\xBB\xBF[s]\r\na=1\r\n", { "s/a=1" } },
		{ "byte-order mark before a key", "\xEF\xBB\xBF" "a=1\n", { "/a=1" } },
		{ "byte-order mark alone", "\xEF\xBB\xBF", {} },
		{ "the mark's bytes later on are key bytes", "[s]\n\xEF\xBB\xBF" "a=1\n", { "s/\xC3\xAF\xC2\xBB\xC2\xBF" "a=1" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		cf.instance();
		ASSERT_EQ(load_text(c.text), OK);
		std::vector<std::string> got;
		for (const std::string &s : sections()) {
			for (const std::string &k : keys(String::utf8(s.c_str()).utf8().get_data())) {
				got.push_back(s + "/" + k + "=" + config_file_utf8(String(cf->get_value(String::utf8(s.c_str()), String::utf8(k.c_str())))));
			}
		}
		EXPECT_EQ(got, c.expected);
	}
}

// A key the unquoted reading would change (white space and control
// characters are dropped, "=" ends it, ";" starts a comment, a quote starts a
// quoted key, "[" first starts a header) is saved quoted, so it reads back as
// it was: unquoted, "my key" came back as "mykey" and "a=b" or a line feed
// made a file that no longer loaded. Other keys stay unquoted.
TEST_F(ConfigFileTest, KeysThatWouldNotReadBackAreSavedQuoted) {
	const struct {
		const char *key;
		const char *line;
	} cases[] = {
		{ "plain", "plain=1\n" },
		{ "a[b]", "a[b]=1\n" },
		{ "my key", "\"my key\"=1\n" },
		{ "a=b", "\"a=b\"=1\n" },
		{ "semi;colon", "\"semi;colon\"=1\n" },
		{ "say \"hi\"", "\"say \\\"hi\\\"\"=1\n" },
		{ "back\\slash \"", "\"back\\\\slash \\\"\"=1\n" },
		{ "[bracket", "\"[bracket\"=1\n" },
		{ "tab\tkey", "\"tab\tkey\"=1\n" },
		{ "new\nline", "\"new\nline\"=1\n" },
		// Unquoted, each UTF-8 byte came back as a character of its own.
		{ "caf\xC3\xA9", "\"caf\xC3\xA9\"=1\n" },
		{ "\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87", "\"\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87\"=1\n" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.key);
		cf.instance();
		cf->set_value("s", String::utf8(c.key), 1);
		ASSERT_EQ(cf->save(path("k.cfg")), OK);
		EXPECT_EQ(tandu_test::read_file(dir.file("k.cfg")), std::string("[s]\n\n") + c.line);
		Ref<ConfigFile> back;
		back.instance();
		ASSERT_EQ(back->load(path("k.cfg")), OK);
		EXPECT_EQ(int64_t(back->get_value("s", String::utf8(c.key), 0)), 1);
		List<String> l;
		back->get_section_keys("s", &l);
		EXPECT_EQ(l.size(), 1);
	}
}

// A string longer than the reader takes is refused before the file is
// opened, wherever the value holds it; one at the limit saves and loads.
TEST_F(ConfigFileTest, StringsPastWhatLoadingTakesAreRefusedBySave) {
	const int limit = VariantParser::MAX_STRING_LENGTH;
	const String at_limit = String().rpad(limit, "x");
	const String past_limit = at_limit + "y";
	Array in_array;
	in_array.push_back(1);
	in_array.push_back(past_limit);
	Array nested;
	nested.push_back(in_array);
	Dictionary as_key;
	as_key[past_limit] = 1;
	Dictionary as_value;
	as_value["k"] = past_limit;
	PoolStringArray strings;
	strings.push_back("a");
	strings.push_back(past_limit);
	const struct {
		const char *name;
		Variant value;
		const char *key;
		bool saved;
	} cases[] = {
		{ "string at the limit", at_limit, "v", true },
		{ "string", past_limit, "v", false },
		{ "node path", NodePath(past_limit), "v", false },
		{ "in an array in an array", nested, "v", false },
		{ "dictionary key", as_key, "v", false },
		{ "dictionary value", as_value, "v", false },
		{ "string array", strings, "v", false },
		{ "key", 1, nullptr, false },
	};
	const std::string report = "Method/Function Failed, returning: ERR_INVALID_DATA Section \"s\" cannot be saved: key \"";
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		cf.instance();
		cf->set_value("s", "old", 1);
		ASSERT_EQ(cf->save(path("long.cfg")), OK);
		const std::string old_text = tandu_test::read_file(dir.file("long.cfg"));
		cf->set_value("s", c.key ? String(c.key) : past_limit, c.value);
		Error err = OK;
		tandu_test::ReportCapture capture;
		err = cf->save(path("long.cfg"));
		Ref<ConfigFile> back;
		back.instance();
		if (c.saved) {
			EXPECT_EQ(err, OK);
			ASSERT_EQ(back->load(path("long.cfg")), OK);
			EXPECT_EQ(String(back->get_value("s", c.key)).length(), limit);
			continue;
		}
		EXPECT_EQ(err, ERR_INVALID_DATA);
		ASSERT_EQ(capture.messages().size(), 1u);
		EXPECT_EQ(capture.messages()[0].substr(0, report.size()), report);
		EXPECT_NE(capture.messages()[0].find("holds a string longer than 16777216 characters, which loading refuses."), std::string::npos);
		EXPECT_LT(capture.messages()[0].size(), 300u);
		EXPECT_EQ(tandu_test::read_file(dir.file("long.cfg")), old_text);
		EXPECT_EQ(back->load(path("long.cfg")), OK);
	}
}

// A header takes every character up to "]" with the blanks at both ends
// dropped, and has no quoted form; other section names are written as they
// are and read back as themselves.
TEST_F(ConfigFileTest, SectionNamesThatReadBackAreSavedAsTheyAre) {
	// Names past ASCII are written in UTF-8 and decoded from it when read
	// (they came back one character per byte).
	const char *names[] = { "plain", "a[b", "a b", "a;b", "a=b", "\"q\"", "a\nb", "a\tb", "caf\xC3\xA9", "\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87", "\xF0\x9F\x8E\xAE", "\xC3\x83\xC2\xA9" };
	for (const char *name : names) {
		SCOPED_TRACE(name);
		cf.instance();
		cf->set_value(String::utf8(name), "k", 1);
		ASSERT_EQ(cf->save(path("n.cfg")), OK);
		EXPECT_EQ(tandu_test::read_file(dir.file("n.cfg")), std::string("[") + name + "]\n\nk=1\n");
		Ref<ConfigFile> back;
		back.instance();
		ASSERT_EQ(back->load(path("n.cfg")), OK);
		EXPECT_EQ(int64_t(back->get_value(String::utf8(name), "k", 0)), 1);
	}
}

// A section name that would not read back (a "]" ends the header early,
// blanks at its ends are dropped) and the empty key (dropped on reading,
// quoted or not) are refused by save with the section named; the file
// written before stays as it was. They used to be written and then lost, or
// read into another section, on the next load.
TEST_F(ConfigFileTest, NamesThatWouldNotReadBackAreRefusedBySave) {
	const struct {
		const char *section;
		const char *key;
		const char *report;
	} cases[] = {
		{ "a]b", "k", "Method/Function Failed, returning: ERR_INVALID_DATA Section \"a]b\" cannot be saved: a ']' in its name would end the header." },
		{ "]", "k", "Method/Function Failed, returning: ERR_INVALID_DATA Section \"]\" cannot be saved: a ']' in its name would end the header." },
		{ " a", "k", "Method/Function Failed, returning: ERR_INVALID_DATA Section \" a\" cannot be saved: blanks at the ends of its name are dropped on reading." },
		{ "a ", "k", "Method/Function Failed, returning: ERR_INVALID_DATA Section \"a \" cannot be saved: blanks at the ends of its name are dropped on reading." },
		{ "\na", "k", "Method/Function Failed, returning: ERR_INVALID_DATA Section \"\\na\" cannot be saved: blanks at the ends of its name are dropped on reading." },
		{ "a\n", "k", "Method/Function Failed, returning: ERR_INVALID_DATA Section \"a\\n\" cannot be saved: blanks at the ends of its name are dropped on reading." },
		{ "\t", "k", "Method/Function Failed, returning: ERR_INVALID_DATA Section \"\\t\" cannot be saved: blanks at the ends of its name are dropped on reading." },
		{ "s", "", "Method/Function Failed, returning: ERR_INVALID_DATA Section \"s\" cannot be saved: it holds the empty key, which reading drops." },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.section);
		cf.instance();
		cf->set_value("before", "x", 1);
		ASSERT_EQ(cf->save(path("keep.cfg")), OK);
		const std::string old_text = tandu_test::read_file(dir.file("keep.cfg"));
		cf->set_value(String::utf8(c.section), String::utf8(c.key), 2);
		Error err = OK;
		EXPECT_REPORT(err = cf->save(path("keep.cfg")), c.report);
		EXPECT_EQ(err, ERR_INVALID_DATA);
		EXPECT_EQ(tandu_test::read_file(dir.file("keep.cfg")), old_text);
		// Once the name is gone, the rest saves.
		cf->erase_section(String::utf8(c.section));
		EXPECT_EQ(cf->save(path("keep.cfg")), OK);
	}
}

// Keys of the empty-named section read back into it only before the first
// named header ("[]" later changes nothing): that section is written first.
TEST_F(ConfigFileTest, TheEmptyNamedSectionIsWrittenFirst) {
	cf->set_value("a", "x", 1);
	cf->set_value("", "k", 2);
	cf->set_value("b", "y", 3);
	ASSERT_EQ(cf->save(path("e.cfg")), OK);
	EXPECT_EQ(tandu_test::read_file(dir.file("e.cfg")), "[]\n\nk=2\n\n[a]\n\nx=1\n\n[b]\n\ny=3\n");
	Ref<ConfigFile> back;
	back.instance();
	ASSERT_EQ(back->load(path("e.cfg")), OK);
	EXPECT_EQ(int64_t(back->get_value("", "k", 0)), 2);
	EXPECT_FALSE(back->has_section_key("a", "k"));
	EXPECT_EQ(int64_t(back->get_value("a", "x", 0)), 1);
	EXPECT_EQ(int64_t(back->get_value("b", "y", 0)), 3);

	// Already first, it is written where it is.
	cf.instance();
	cf->set_value("", "k", 2);
	cf->set_value("a", "x", 1);
	ASSERT_EQ(cf->save(path("e.cfg")), OK);
	EXPECT_EQ(tandu_test::read_file(dir.file("e.cfg")), "[]\n\nk=2\n\n[a]\n\nx=1\n");
}

TEST_F(ConfigFileTest, LoadingMerges) {
	cf->set_value("s", "keep", 1);
	cf->set_value("s", "change", 1);
	ASSERT_EQ(load_text("[s]\nchange=2\nnew=3\n"), OK);
	EXPECT_EQ(keys("s"), Names({ "keep", "change", "new" }));
	EXPECT_EQ(int64_t(cf->get_value("s", "change")), 2);
}

TEST_F(ConfigFileTest, NonAsciiNames) {
	// Saved names past ASCII read back as themselves: a key is quoted, a
	// header is decoded from the UTF-8 it is written in. Both came back one
	// character per byte, so the section and key were lost at the next load.
	cf->set_value(String::utf8("s\xC3\xA9"), String::utf8("k\xC3\xA9"), String::utf8("v\xC3\xA9"));
	ASSERT_EQ(cf->save(path("u.cfg")), OK);
	EXPECT_EQ(tandu_test::read_file(dir.file("u.cfg")), "[s\xC3\xA9]\n\n\"k\xC3\xA9\"=\"v\xC3\xA9\"\n");
	Ref<ConfigFile> back;
	back.instance();
	ASSERT_EQ(back->load(path("u.cfg")), OK);
	EXPECT_EQ(String(back->get_value(String::utf8("s\xC3\xA9"), String::utf8("k\xC3\xA9"), "missing")), String::utf8("v\xC3\xA9"));
	List<String> back_sections;
	back->get_sections(&back_sections);
	EXPECT_EQ(back_sections.size(), 1);

	// Written by hand: an unquoted key is still read byte by byte, and a
	// header that is no UTF-8 (a Latin-1 byte) stays as read.
	cf.instance();
	ASSERT_EQ(load_text("[s\xE9]\nk\xC3\xA9=1\n\"q\xC3\xA9\"=2\n"), OK);
	const String latin1_section = String("s") + String::chr(0xE9);
	EXPECT_TRUE(cf->has_section_key(latin1_section, String("k") + String::chr(0xC3) + String::chr(0xA9)));
	EXPECT_TRUE(cf->has_section_key(latin1_section, String::utf8("q\xC3\xA9")));
	// Cut or overlong sequences are no UTF-8 either.
	for (const char *raw : { "[a\xC3]\nk=1\n", "[a\xC0\xA9]\nk=1\n", "[a\xED\xA0\x80]\nk=1\n" }) {
		cf.instance();
		ASSERT_EQ(load_text(raw), OK);
		List<String> names;
		cf->get_sections(&names);
		ASSERT_EQ(names.size(), 1);
		String expected;
		for (const char *c = raw + 1; *c != ']'; c++) {
			expected += CharType(uint8_t(*c));
		}
		EXPECT_EQ(names.front()->get(), expected);
	}
}

TEST_F(ConfigFileTest, LoadErrors) {
	EXPECT_EQ(cf->load(path("missing.cfg")), ERR_CANT_OPEN);

	cf->set_value("before", "x", 1);
	String p = path("in.cfg");
	struct Case {
		const char *text;
		const char *error_tail;
	};
	const Case cases[] = {
		{ "[s]\na=1\n[never closed", ":2 error: Unexpected EOF while parsing simple tag" },
		{ "; comment\n\n\"unterminated", ":2 error: Unterminated String" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		tandu_test::ReportCapture capture;
		EXPECT_NE(load_text(c.text), OK);
		ASSERT_EQ(capture.messages().size(), 1u);
		EXPECT_EQ(capture.messages()[0], "ConfgFile::load - " + config_file_utf8(p) + c.error_tail);
	}
	// What came before the failure stays applied.
	EXPECT_EQ(int64_t(cf->get_value("s", "a")), 1);
	EXPECT_TRUE(cf->has_section_key("before", "x"));

	// A value the notation cannot read fails the load with its error.
	tandu_test::ReportCapture capture;
	EXPECT_EQ(load_text("[s]\nv=Nonsense(1)\n"), ERR_PARSE_ERROR);
	EXPECT_EQ(capture.messages().size(), 1u);
}

// A value that does not read whole ("270.5.3" reads 270.5 and leaves ".3")
// stops the load with a report naming the file, the line and the key; the
// key keeps what it held. The leftover text began the next key before, so
// that setting was lost without a word.
TEST_F(ConfigFileTest, TextAfterAValueStopsTheLoadNamingTheKey) {
	struct Case {
		const char *text;
		int line; // Line feeds before the value's end, as load errors count.
		const char *key;
		const char *rest;
	};
	const Case cases[] = {
		{ "[s]\nbefore=1\nspeed=270.5.3\nafter=1\n", 2, "speed", ".3" },
		{ "[s]\nbefore=1\nspeed=\"fast\"er\nafter=1\n", 2, "speed", "er" },
		{ "[s]\nbefore=1\nspeed=[ 1,\n2 ]]\nafter=1\n", 3, "speed", "]" },
		{ "[s]\nbefore=1\nspeed=12abc ; a note\nafter=1\n", 2, "speed", "abc" },
		{ "[s]\nbefore=1\nspeed=true.\r\nafter=1\n", 2, "speed", "." },
		{ "[s]\nbefore=1\n\"speed\"=1after=1\n", 2, "speed", "after=1" },
		{ "[s]\nbefore=1\nspeed=Vector2( 1, 2 )x", 2, "speed", "x" },
		// Read on, the x would begin the next key: "after" would be lost.
		{ "[s]\nbefore=1\nspeed = -x\nafter=1\n", 2, "speed", "x" },
	};
	const String p = path("in.cfg");
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		cf.instance();
		cf->set_value("s", "speed", 10);
		tandu_test::ReportCapture capture;
		EXPECT_EQ(load_text(c.text), ERR_PARSE_ERROR);
		EXPECT_EQ(capture.messages(), (std::vector<std::string>{ "ConfgFile::load - " + config_file_utf8(p) + ":" + std::to_string(c.line) + " error: the value of \"" + c.key + "\" is followed by \"" + c.rest + "\", which is no part of it" }));
		EXPECT_EQ(int64_t(cf->get_value("s", "speed")), 10);
		EXPECT_EQ(int64_t(cf->get_value("s", "before")), 1);
		EXPECT_EQ(keys("s"), (Names{ "speed", "before" }));
	}

	// A blank, a comment, the end of the line or of the file ends a value.
	cf.instance();
	EXPECT_NO_REPORT(EXPECT_EQ(load_text("[s]\nspeed=270.5 ; kept\nwide=1 after=2\r\nlast=\"x\""), OK));
	EXPECT_EQ(double(cf->get_value("s", "speed")), 270.5);
	EXPECT_EQ(keys("s"), (Names{ "speed", "wide", "after", "last" }));
}

TEST_F(ConfigFileTest, SaveErrors) {
	cf->set_value("s", "k", 1);
	EXPECT_EQ(cf->save(path("no/such/dir/x.cfg")), ERR_FILE_CANT_OPEN);

	for (int i = 0; i < 2000; i++) {
		cf->set_value("s", "key" + itos(i), String("some text to fill the disk"));
	}
	tandu_test::ReportCapture capture;
	Error err;
	{
		tandu_test::FileSizeLimitScope limit(1000);
		err = cf->save(path("full.cfg"));
	}
	EXPECT_EQ(err, ERR_FILE_CANT_WRITE);
}

TEST_F(ConfigFileTest, ScriptsReachItThroughTheRegistry) {
	ClassDB::register_class<ConfigFile>();
	Object *obj = ClassDB::instance("ConfigFile");
	ASSERT_NE(obj, nullptr);
	Variant v = REF(Object::cast_to<Reference>(obj));
	v.call("set_value", "s", "k", 5);
	v.call("set_value", "t", "k", 6);
	EXPECT_EQ(int64_t(v.call("get_value", "s", "k")), 5);
	PoolStringArray secs = v.call("get_sections");
	ASSERT_EQ(secs.size(), 2);
	EXPECT_EQ(secs[1], String("t"));
	PoolStringArray ks = v.call("get_section_keys", "s");
	ASSERT_EQ(ks.size(), 1);
	EXPECT_EQ(int(v.call("save", path("s.cfg"))), int(OK));
	EXPECT_EQ(int(v.call("load", path("missing.cfg"))), int(ERR_CANT_OPEN));
}

} // namespace
