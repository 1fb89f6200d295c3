/*
 * Runs the PO loader over text that each test writes to a temporary file, or over sample files on
 * disk, and checks three results together: the error code, the translation and the exact reports
 * printed on the way. load_text saves its text and hands the path to load_path, which does every
 * load and gathers the results in a Loaded. Tests that expect success check that the translation
 * is valid before they read locale or messages from it, since those calls go through the
 * reference.
 */
#include "core/io/translation_loader_po.h"

#include "core/translation.h"

#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using tandu_test::ReportCapture;
using tandu_test::TempDir;

namespace {

// Compared as a whole string, so a change in the wording of the loader's macro or return value
// breaks these tests. The plural and context test appends its details to it.
const char *const CORRUPT = "Method/Function Failed, returning: RES()";
// The entry with an empty msgid is the header. The blank line at the end lets a test append an
// entry directly, so a failure then comes from that entry and not from a missing header.
const char *const HEADER = "msgid \"\"\nmsgstr \"\"\n\"Language: de\\n\"\n\n";

std::string translation_loader_po_utf8(const String &p_text) {
	return std::string(p_text.utf8().get_data());
}

struct Loaded {
	Ref<Translation> translation;
	Error error = OK;
	std::vector<std::string> reports;

	// Lists the source strings and looks each one up, so an entry with an empty translation still
	// appears, with "" as its value. The sorted map makes comparisons independent of the order in
	// which the translation lists them. The translation must be valid here.
	std::map<std::string, std::string> messages() const {
		std::map<std::string, std::string> m;
		List<StringName> list;
		translation->get_message_list(&list);
		for (List<StringName>::Element *E = list.front(); E; E = E->next()) {
			m[translation_loader_po_utf8(E->get())] = translation_loader_po_utf8(translation->get_message(E->get()));
		}
		return m;
	}
};

Loaded load_path(const std::string &p_path) {
	Loaded l;
	Ref<TranslationLoaderPO> loader;
	loader.instance();
	// Must exist before the load and be read after it, or reports from the load would be missed.
	ReportCapture capture;
	// Starts as a value that no test expects, so a loader that returns without setting the error
	// is noticed, on success as well as on failure.
	l.error = ERR_BUG;
	l.translation = loader->load(String::utf8(p_path.c_str()), "", &l.error);
	l.reports = capture.messages();
	return l;
}

Loaded load_text(const std::string &p_text) {
	TempDir dir;
	// The directory stays in scope until load_path has returned, so the file is there for the
	// whole load.
	return load_path(dir.write("t.po", p_text));
}

} // namespace

TEST(TranslationLoaderPO, FileMadeByGettextTools) {
	// The same expectations hold for both names, so line endings must leave no trace in locale,
	// sources or translations.
	for (const char *name : { "po/basic.po", "po/basic_crlf.po" }) {
		Loaded l = load_path(tandu_test::data_path(name));
		ASSERT_EQ(l.error, OK) << name;
		ASSERT_TRUE(l.translation.is_valid()) << name;
		EXPECT_TRUE(l.reports.empty()) << name;
		EXPECT_EQ(translation_loader_po_utf8(l.translation->get_locale()), "pt_BR");
		const std::map<std::string, std::string> expected = {
			{ "Hello", "Olá" },
			{ "After fuzzy", "Depois" },
			{ "Tab\there, quote \" and backslash \\ and newline\nend", "Tab\tali, aspas \" e barra \\ e nova linha\nfim" },
			{ "A rather long message that the gettext tools wrap over several continuation lines when it is written out",
					"Uma mensagem bastante longa que as ferramentas do gettext dividem em várias linhas de continuação ao escrevê-la" },
			{ "Untranslated", "" },
		};
		EXPECT_EQ(l.messages(), expected) << name;
	}
}

// Valid PO that translations cannot hold: the file fails, with the entry named
// where it is, so it is not taken for a damaged file.
TEST(TranslationLoaderPO, PluralsAndContextsFailTheFileNamingTheEntry) {
	struct Case {
		const char *file;
		const char *entry;
	};
	// Each entry text starts with the line number and is joined straight to the path, giving
	// "po/plural.po:8 has plural forms" at the end of the full path.
	const Case cases[] = {
		{ "po/plural.po", ":8 has plural forms (msgid_plural, msgstr[N])" },
		{ "po/context.po", ":6 has a message context (msgctxt)" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.file);
		const std::string path = tandu_test::data_path(c.file);
		Loaded l = load_path(path);
		EXPECT_EQ(l.error, ERR_FILE_CORRUPT);
		EXPECT_TRUE(l.translation.is_null());
		// Comparing with a list of one string also proves that nothing else was reported.
		EXPECT_EQ(l.reports, std::vector<std::string>{ std::string(CORRUPT) + " " + path + c.entry + ", which translations do not support; the file is not loaded." });
	}
}

TEST(TranslationLoaderPO, CorruptFilesGiveOneClearError) {
	const std::string header = HEADER;
	const char *const cases[] = {
		"",
		"# only a comment\n",
		"msgid \"\"\nmsgstr \"\"\n", // empty header
		"msgid \"a\"\nmsgstr \"b\"\n", // no header
		"msgstr \"x\"\n",
		"\"quoted before any msgid\"\n",
	};
	for (const char *c : cases) {
		Loaded l = load_text(c);
		EXPECT_EQ(l.error, ERR_FILE_CORRUPT) << c;
		EXPECT_TRUE(l.translation.is_null()) << c;
		EXPECT_EQ(l.reports, std::vector<std::string>{ CORRUPT }) << c;
	}
	const char *const after_header[] = {
		"msgid \"a\"\n", // msgid with nothing after it, then the line break
		"msgid \"a\"\nmsgid \"b\"\nmsgstr \"\"\n",
		"msgid \"a\"\nmsgstr \"b\"\nmsgstr \"c\"\n",
		"msgid \"a\nmsgstr \"b\"\n", // no closing quote
		"msgid \"ends in a backslash \\\\\"\nmsgstr \"b\"\n",
		"msgid \"a\"\nmsgstr unquoted\n",
	};
	for (const char *c : after_header) {
		// A valid header comes first, so the body alone decides the outcome.
		Loaded l = load_text(header + c);
		EXPECT_EQ(l.error, ERR_FILE_CORRUPT) << c;
		EXPECT_TRUE(l.translation.is_null()) << c;
		EXPECT_EQ(l.reports, std::vector<std::string>{ CORRUPT }) << c;
	}

	Loaded missing = load_path("/nonexistent/dir/none.po");
	EXPECT_EQ(missing.error, ERR_CANT_OPEN);
	EXPECT_TRUE(missing.translation.is_null());
	// back() on an empty vector is undefined, so the test stops here if nothing was reported. Only
	// the last report is compared, which leaves room for others before it.
	ASSERT_FALSE(missing.reports.empty());
	EXPECT_EQ(missing.reports.back(), "Condition ' !f ' is true. returned: RES()");
}

TEST(TranslationLoaderPO, EntriesAndHeaderRules) {
	struct Case {
		const char *text;
		const char *locale;
		std::map<std::string, std::string> messages;
	};
	// Without a usable language the locale is "en". A region outside the table is cut off, so
	// "de_XX" gives "de", while "zz_ZZ" has no known language to fall back on.
	const Case cases[] = {
		// Header only; no language line, or one outside the table.
		{ "msgid \"\"\nmsgstr \"Project-Id-Version: x\\n\"\n", "en", {} },
		{ "msgid \"\"\nmsgstr \"Language: zz_ZZ\\n\"\n", "en", {} },
		{ "msgid \"\"\nmsgstr \"Language: de_XX\\n\"\n", "de", {} },
		// A later language line wins.
		{ "msgid \"\"\nmsgstr \"\"\n\"Language: de\\n\"\n\"X-Language: fr\\n\"\n", "fr", {} },
		// A fuzzy header is still read; a fuzzy mark leaves out only the next entry.
		{ "#, fuzzy\nmsgid \"\"\nmsgstr \"Language: de\\n\"\n#, fuzzy\nmsgid \"a\"\nmsgstr \"A\"\nmsgid \"b\"\nmsgstr \"B\"\n", "de", { { "b", "B" } } },
		// Continuation lines, text after the closing quote, escaped quotes.
		{ "msgid \"\"\nmsgstr \"Language: de\\n\"\nmsgid \"\"\n\"one \"\n\"two\"\nmsgstr \"x\\\"y\" trailing\n", "de", { { "one two", "x\"y" } } },
		// A repeated source replaces the earlier translation.
		{ "msgid \"\"\nmsgstr \"Language: de\\n\"\nmsgid \"a\"\nmsgstr \"1\"\nmsgid \"a\"\nmsgstr \"2\"\n", "de", { { "a", "2" } } },
		// The last msgstr without a final line break still counts.
		{ "msgid \"\"\nmsgstr \"Language: de\\n\"\nmsgid \"a\"\nmsgstr \"1\"", "de", { { "a", "1" } } },
		// A last msgid without msgstr and without a final line break is dropped.
		{ "msgid \"\"\nmsgstr \"Language: de\\n\"\nmsgid \"a\"\nmsgstr \"1\"\nmsgid \"b\"", "de", { { "a", "1" } } },
	};
	for (const Case &c : cases) {
		Loaded l = load_text(c.text);
		ASSERT_EQ(l.error, OK) << c.text;
		ASSERT_TRUE(l.translation.is_valid()) << c.text;
		EXPECT_EQ(translation_loader_po_utf8(l.translation->get_locale()), c.locale) << c.text;
		EXPECT_EQ(l.messages(), c.messages) << c.text;
	}
}

// The zz_ZZ row of EntriesAndHeaderRules checks the resulting locale; this test checks that the
// load still succeeds and gives a single report.
TEST(TranslationLoaderPO, UnsupportedHeaderLanguageReportsAndKeepsEnglish) {
	Loaded l = load_text("msgid \"\"\nmsgstr \"Language: zz\\n\"\n");
	EXPECT_EQ(l.error, OK);
	EXPECT_EQ(l.reports, std::vector<std::string>{ "Condition ' !TranslationServer::is_locale_valid(trimmed_locale) ' is true." });
}

TEST(TranslationLoaderPO, FormatQueries) {
	Ref<TranslationLoaderPO> loader;
	loader.instance();
	List<String> extensions;
	loader->get_recognized_extensions(&extensions);
	// front() has no element to read in an empty list, so the size is checked first.
	ASSERT_EQ(extensions.size(), 1);
	EXPECT_EQ(translation_loader_po_utf8(extensions.front()->get()), "po");
	EXPECT_TRUE(loader->handles_type("Translation"));
	EXPECT_FALSE(loader->handles_type("Resource"));
	// The type follows from the extension alone, as neither file is created: case is ignored, but
	// the whole extension must match, so "pot" is not "po".
	EXPECT_EQ(translation_loader_po_utf8(loader->get_resource_type("res://a.PO")), "Translation");
	EXPECT_EQ(translation_loader_po_utf8(loader->get_resource_type("res://a.pot")), "");
}
