#include "core/io/resource_loader.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/project_settings.h"
#include "core/translation.h"

#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

using tandu_test::ReportCapture;
using tandu_test::TempDir;

namespace {

std::string resource_remaps_utf8(const String &p_text) {
	return std::string(p_text.utf8().get_data());
}

// A project whose res:// is a temporary directory.
class Project : public ProjectSettings {
public:
	void set_resource_path(const String &p_path) { resource_path = p_path; }
};

// Builds the value of remapped_paths, a flat list read in pairs: a path and then its replacement.
PoolVector<String> strings(std::initializer_list<const char *> p_items) {
	PoolVector<String> out;
	for (const char *s : p_items) {
		out.push_back(String::utf8(s));
	}
	return out;
}

// Builds the alternatives of one path, each written as a path, a colon and a locale.
Array array(std::initializer_list<const char *> p_items) {
	Array out;
	for (const char *s : p_items) {
		out.push_back(String::utf8(s));
	}
	return out;
}

class ResourceRemapsTest : public ::testing::Test {
protected:
	TempDir dir;
	Project *project = nullptr;
	TranslationServer *server = nullptr;

	// The tables are static and may hold entries from an earlier test, so they are emptied here as
	// well as in TearDown.
	void SetUp() override {
		project = memnew(Project);
		project->set_resource_path(String::utf8(dir.path().c_str()));
		server = memnew(TranslationServer);
		ResourceLoader::clear_path_remaps();
		ResourceLoader::clear_translation_remaps();
	}
	void TearDown() override {
		ResourceLoader::clear_path_remaps();
		ResourceLoader::clear_translation_remaps();
		memdelete(server);
		memdelete(project);
	}

	void write(const std::string &p_name, const std::string &p_text) { dir.write(p_name, p_text); }

	// r_flag tells whether the path has translation alternatives at all, even if none of them fits
	// the locale.
	std::string remap(const char *p_path, bool *r_flag = nullptr) {
		return resource_remaps_utf8(ResourceLoader::_path_remap(String::utf8(p_path), r_flag));
	}
};

} // namespace

TEST_F(ResourceRemapsTest, TranslationRemapsPickTheLocalesFile) {
	Dictionary remaps;
	remaps["res://a.png"] = array({ "res://a_es_AR.png:es_AR", "res://a_es.png:es" });
	// Paths contain a colon of their own after res, so the one that separates the locale is the
	// last in the text. The third entry splits into a path ending in a blank and the locale es
	// with blanks around it.
	remaps["res://b.png"] = array({ "no colon here", "res://b_blank.png:   ", "res://b es.png : es ", "res://b_es.png:es" });
	project->set_setting("locale/translation_remaps", remaps);
	ResourceLoader::load_translation_remaps();

	server->set_locale("es");
	bool flag = false;
	// An alternative fits when its locale begins with the current one. With es set, es_AR fits too
	// and wins by being listed first, ahead of the exact es.
	EXPECT_EQ(remap("res://a.png", &flag), "res://a_es_AR.png");
	EXPECT_TRUE(flag);
	// Blank locales and alternatives without a colon are skipped; blanks
	// around the locale do not count, those in the path do.
	EXPECT_EQ(remap("res://b.png"), "res://b es.png ");

	// es does not begin with es_AR: nothing matches, but the flag is set.
	server->set_locale("es_AR");
	// Reset before each call, so that a true from the call before cannot be taken for the answer.
	flag = false;
	EXPECT_EQ(remap("res://b.png", &flag), "res://b.png");
	EXPECT_TRUE(flag);
	flag = false;
	EXPECT_EQ(remap("res://other.png", &flag), "res://other.png");
	EXPECT_FALSE(flag);
}

TEST_F(ResourceRemapsTest, PathRemapsApplyOnceAfterTranslationRemaps) {
	// Three pairs: a to b, b to c, and t_de to t_final.
	project->set_setting("path_remap/remapped_paths", strings({ "res://a.png", "res://b.png", "res://b.png", "res://c.png", "res://t_de.png", "res://t_final.png" }));
	ResourceLoader::load_path_remaps();
	Dictionary remaps;
	remaps["res://t.png"] = array({ "res://t_de.png:de" });
	project->set_setting("locale/translation_remaps", remaps);
	ResourceLoader::load_translation_remaps();
	server->set_locale("de");

	EXPECT_EQ(remap("res://a.png"), "res://b.png"); // not followed on to c
	// The locale turns t.png into t_de.png, and the path table then turns that into t_final.png.
	EXPECT_EQ(remap("res://t.png"), "res://t_final.png");
	EXPECT_EQ(resource_remaps_utf8(ResourceLoader::path_remap("res://b.png")), "res://c.png");

	ResourceLoader::clear_path_remaps();
	EXPECT_EQ(remap("res://a.png"), "res://a.png");
}

TEST_F(ResourceRemapsTest, OddPathRemapListAddsNothing) {
	// The third path has no replacement. The whole list is then refused, so even the complete pair
	// of a and b has no effect.
	project->set_setting("path_remap/remapped_paths", strings({ "res://a.png", "res://b.png", "res://x.png" }));
	EXPECT_REPORT(ResourceLoader::load_path_remaps(), "Condition ' rc & 1 ' is true.");
	EXPECT_EQ(remap("res://a.png"), "res://a.png");
	// Missing settings leave the tables as they are.
	memdelete(project);
	// A new project without either setting; it is stored in the member so that TearDown frees this
	// one.
	project = memnew(Project);
	EXPECT_NO_REPORT(ResourceLoader::load_path_remaps());
	EXPECT_NO_REPORT(ResourceLoader::load_translation_remaps());
}

TEST_F(ResourceRemapsTest, RemapFilesRedirectOnlyThroughAPathRightAfterTheTag) {
	struct Case {
		const char *remap_file;
		const char *result;
	};
	// A path counts only as the first assignment of the file, either at its very start or straight
	// after a [remap] tag. A type before it or another tag leaves the request unchanged.
	const Case cases[] = {
		{ "[remap]\n\npath=\"res://imported/a.stex\"\n", "res://imported/a.stex" },
		{ "path=\"res://first_line.res\"\n", "res://first_line.res" },
		{ "[remap]\ntype=\"Texture\"\npath=\"res://late.res\"\n", "res://x/a.png" },
		{ "[other]\npath=\"res://late.res\"\n", "res://x/a.png" },
		{ "[remap]\n[remap]\npath=\"res://two_tags.res\"\n", "res://two_tags.res" },
		// Relative to the side file's own directory.
		{ "[remap]\npath=\"imported/a.res\"\n", "res://x/imported/a.res" },
		{ "[remap]\npath=\"../up.res\"\n", "res://up.res" },
		// Objects made by the reader are freed (the leak checker sees them).
		{ "[remap]\ntype=Object(Object,\"script\":null)\npath=\"res://late.res\"\n", "res://x/a.png" },
	};
	ASSERT_EQ(mkdir(dir.file("x").c_str(), 0755), 0);
	for (const Case &c : cases) {
		write("x/a.png.remap", c.remap_file);
		// Takes in any report made while reading, since these cases check only the resulting path.
		ReportCapture quiet;
		EXPECT_EQ(remap("res://x/a.png"), c.result) << c.remap_file;
	}
	// Not read when a path remap changed the path.
	write("x/a.png.remap", "[remap]\npath=\"res://from_file.res\"\n");
	project->set_setting("path_remap/remapped_paths", strings({ "res://x/a.png", "res://elsewhere.png" }));
	ResourceLoader::load_path_remaps();
	EXPECT_EQ(remap("res://x/a.png"), "res://elsewhere.png");
}

TEST_F(ResourceRemapsTest, RemapFileSyntaxErrorNamesTheLine) {
	write("a.png.remap", "[remap]\n\npath=\"unclosed\n");
	ReportCapture capture;
	EXPECT_EQ(remap("res://a.png"), "res://a.png");
	ASSERT_EQ(capture.messages().size(), 1u);
	// Searching backwards from position 0 succeeds only if the message starts with this text. The
	// line number that follows is left open.
	EXPECT_EQ(capture.messages()[0].rfind("Parse error: res://a.png.remap:", 0), 0u) << capture.messages()[0];
	EXPECT_NE(capture.messages()[0].find(" error: "), std::string::npos);
}

// A value with text after it on its line ends the reading with a report
// naming the side file, the line and the key, and the path is not
// redirected: the leftover text began the next key before ("path" could be
// lost, or a later line taken for it).
TEST_F(ResourceRemapsTest, TextAfterAValueEndsTheReadingNamingTheKey) {
	struct Case {
		const char *remap_file;
		int line;
		const char *key;
		const char *rest;
	};
	// Lines are counted from zero here: the value stands on the second line of each file and is
	// reported as 1. The quoted rest ends before a comment, so .res is named without the note. In
	// the last case the path that follows the type on the same line must not redirect either.
	const Case cases[] = {
		{ "[remap]\npath=\"res://a.res\"x\n", 1, "path", "x" },
		{ "[remap]\npath=\"res://a.res\".res ; note\n", 1, "path", ".res" },
		{ "[remap]\ntype=\"Texture\"path=\"res://late.res\"\n", 1, "type", "path=\"res://late.res\"" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.remap_file);
		write("a.png.remap", c.remap_file);
		EXPECT_REPORT(EXPECT_EQ(remap("res://a.png"), "res://a.png"),
				std::string("Parse error: res://a.png.remap:") + std::to_string(c.line) + " error: the value of \"" + c.key + "\" is followed by \"" + c.rest + "\", which is no part of it");
	}
}

TEST_F(ResourceRemapsTest, RemapsOnlyLeadIntoTheProjectOrUserData) {
	const char *const refused[] = { "/etc/passwd", "file:///etc/passwd", "C:/Windows/x.res", "local://x.res", "http://host/x.res" };
	for (const char *target : refused) {
		const std::string refusal = std::string("Remap to '") + target + "' refused: it leads outside res:// and user://.";

		// Each target is tried by all three routes: a side file, the path table and the
		// translation table.
		write("a.png.remap", std::string("[remap]\npath=\"") + target + "\"\n");
		EXPECT_REPORT(EXPECT_EQ(remap("res://a.png"), "res://a.png"), refusal);

		ResourceLoader::clear_path_remaps();
		project->set_setting("path_remap/remapped_paths", strings({ "res://b.png", target }));
		// For both tables the refusal is reported while the settings are loaded, not when a path
		// is looked up, and the refused pair leaves no entry.
		EXPECT_REPORT(ResourceLoader::load_path_remaps(), refusal);
		EXPECT_EQ(remap("res://b.png"), "res://b.png");

		ResourceLoader::clear_translation_remaps();
		Dictionary remaps;
		// The temporary string lives until the end of this statement, by which time array has
		// copied its text. The refused alternative is listed first for the same locale, so the
		// second one can win only if the first was dropped.
		remaps["res://c.png"] = array({ (std::string(target) + ":de").c_str(), "res://c_de.png:de" });
		project->set_setting("locale/translation_remaps", remaps);
		EXPECT_REPORT(ResourceLoader::load_translation_remaps(), refusal);
		server->set_locale("de");
		EXPECT_EQ(remap("res://c.png"), "res://c_de.png");
	}
	// Climbing stops at the root; user:// is allowed; relative settings
	// paths start at the project's root.
	project->set_setting("path_remap/remapped_paths", strings({ "res://d.png", "res://../../etc/passwd", "res://e.png", "user://saves/e.res", "res://f.png", "dir/../f2.png" }));
	EXPECT_NO_REPORT(ResourceLoader::load_path_remaps());
	// Both steps upwards are dropped at the root, so the result names a file inside the project
	// and not the system's own.
	EXPECT_EQ(remap("res://d.png"), "res://etc/passwd");
	EXPECT_EQ(remap("res://e.png"), "user://saves/e.res");
	EXPECT_EQ(remap("res://f.png"), "res://f2.png");
}

TEST_F(ResourceRemapsTest, ImportRemapLeavesUnknownPaths) {
	EXPECT_EQ(resource_remaps_utf8(ResourceLoader::import_remap("res://nothing.xyz")), "res://nothing.xyz");
}

TEST_F(ResourceRemapsTest, LocaleChangeReloadsTranslationRemappedResources) {
	write("t.po", "msgid \"\"\nmsgstr \"Language: en\\n\"\nmsgid \"Yes\"\nmsgstr \"Yes\"\n");
	write("t_de.po", "msgid \"\"\nmsgstr \"Language: de\\n\"\nmsgid \"Yes\"\nmsgstr \"Ja\"\n");
	write("t_fr.po", "msgid \"\"\nmsgstr \"Language: fr\\n\"\nmsgid \"Yes\"\nmsgstr \"Oui\"\n");
	Dictionary remaps;
	remaps["res://t.po"] = array({ "res://t_de.po:de", "t_fr.po:fr" });
	project->set_setting("locale/translation_remaps", remaps);
	ResourceLoader::load_translation_remaps();

	server->set_locale("de");
	Ref<Translation> t = ResourceLoader::load("res://t.po");
	ASSERT_TRUE(t.is_valid());
	// The flag set while remapping has reached the resource, which marks it for reloading when the
	// locale changes.
	EXPECT_TRUE(t->is_translation_remapped());
	EXPECT_EQ(resource_remaps_utf8(t->get_message("Yes")), "Ja");

	// The same object, now holding the new locale's file.
	server->set_locale("fr");
	EXPECT_EQ(resource_remaps_utf8(t->get_message("Yes")), "Oui");
	EXPECT_EQ(resource_remaps_utf8(t->get_locale()), "fr");

	// A resource that is gone is no longer reloaded.
	t = Ref<Translation>();
	EXPECT_EQ(ResourceLoader::remapped_list.first(), nullptr);
	EXPECT_NO_REPORT(server->set_locale("de"));
}
