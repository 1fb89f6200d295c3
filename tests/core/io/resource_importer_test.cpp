#include "core/io/resource_importer.h"

#include "core/object_db.h"
#include "core/project_settings.h"

#include "support/project_dir_scope.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace tandu_test;

namespace {

// Reads the bytes as UTF-8, so a temporary path with non-ASCII characters survives; going through
// c_str() ends the text at the first NUL.
String resource_importer_str(const std::string &p_s) {
	return String::utf8(p_s.c_str());
}

class ProjectAt : public ProjectSettings {
public:
	explicit ProjectAt(const String &p_path) { resource_path = p_path; }
};

// Answers each query from a public field, so a test can change an importer even after it was
// registered: the registry holds a reference to the same object.
class TestImporter : public ResourceImporter {
	TDCLASS(TestImporter, ResourceImporter);

public:
	String name;
	Vector<String> extensions;
	String type;
	float priority = 1.0;
	int order = 0;
	bool settings_valid = true;
	String settings;

	String get_importer_name() const override { return name; }
	void get_recognized_extensions(List<String> *p_extensions) const override {
		for (int i = 0; i < extensions.size(); i++) {
			p_extensions->push_back(extensions[i]);
		}
	}
	String get_resource_type() const override { return type; }
	float get_priority() const override { return priority; }
	int get_import_order() const override { return order; }
	bool are_import_settings_valid(const String &p_path) const override { return settings_valid; }
	String get_import_settings_string() const override { return settings; }
};

// Makes the object with instance() first, as a new Ref is null. The importer comes back
// unregistered; a test passes it to add() when its fields are set.
Ref<TestImporter> importer(const char *p_name, std::initializer_list<const char *> p_extensions, const char *p_type = "Resource", float p_priority = 1.0) {
	Ref<TestImporter> imp;
	imp.instance();
	imp->name = p_name;
	for (const char *e : p_extensions) {
		imp->extensions.push_back(e);
	}
	imp->type = p_type;
	imp->priority = p_priority;
	return imp;
}

// A project in a temporary directory with the custom feature "s3tc". The
// importer loader is the one core registration put in the loader table.
class ResourceImporterTest : public ::testing::Test {
protected:
	TempDir tmp;
	// Owned by the fixture: made in SetUp(), freed in TearDown().
	ProjectAt *project = nullptr;
	Ref<ResourceFormatImporter> rfi;
	// Importers registered through add(). TearDown() walks this list to empty the shared registry,
	// which WithoutImporters counts on.
	List<Ref<ResourceImporter>> added;

	void SetUp() override {
		project = memnew(ProjectAt(resource_importer_str(tmp.path())));
		// Must be set before a side file is read, because a "path.s3tc" key is chosen only where
		// the project has that feature.
		project->set_setting("_custom_features", "s3tc");
		rfi = Ref<ResourceFormatImporter>(ResourceFormatImporter::get_singleton());
		// A failure here skips the test body but not TearDown(). `added` is then still empty, so
		// the loop there does not touch the null rfi.
		ASSERT_TRUE(rfi.is_valid());
	}
	void TearDown() override {
		for (const List<Ref<ResourceImporter>>::Element *E = added.front(); E; E = E->next()) {
			rfi->remove_importer(E->get());
		}
		rfi.unref();
		memdelete(project);
	}

	// Use this rather than rfi->add_importer(), or the importer stays registered for the tests
	// that follow.
	void add(const Ref<ResourceImporter> &p_importer) {
		rfi->add_importer(p_importer);
		added.push_back(p_importer);
	}

	// Writes the side file of p_source, a path relative to the project. Tests call it again and
	// again for one source and rely on the new text replacing the old.
	void side(const std::string &p_source, const std::string &p_text) {
		size_t slash = p_source.rfind('/');
		if (slash != std::string::npos) {
			// Makes one level only: "sub/f.png" makes "sub". The result is ignored because a
			// repeated call finds the directory already there.
			mkdir(tmp.file(p_source.substr(0, slash)).c_str(), 0755);
		}
		tmp.write(p_source + ".import", p_text);
	}
};

// Keys are tried in file order and the first usable one wins: a plain "path" is usable as it is,
// "path.<feature>" only with that feature. So "path.pvrtc" is passed over, and "path.s3tc.extra"
// counts by its "s3tc" part alone.
TEST_F(ResourceImporterTest, TheFirstUsablePathKeyChoosesTheImportedFile) {
	const struct {
		const char *keys;
		const char *chosen;
	} cases[] = {
		{ "path.s3tc=\"res://.import/a.s3tc\"\npath=\"res://.import/a.tex\"\n", "res://.import/a.s3tc" },
		{ "path=\"res://.import/a.tex\"\npath.s3tc=\"res://.import/a.s3tc\"\n", "res://.import/a.tex" },
		{ "path.pvrtc=\"res://.import/a.pvrtc\"\npath.s3tc=\"res://.import/a.s3tc\"\n", "res://.import/a.s3tc" },
		{ "path.pvrtc=\"res://.import/a.pvrtc\"\npath=\"res://.import/a.tex\"\n", "res://.import/a.tex" },
		{ "path.s3tc.extra=\"res://.import/a.s3tc\"\n", "res://.import/a.s3tc" },
	};
	// Each round rewrites the same side file, and neighbouring rows expect different paths, so an
	// answer remembered from the round before would fail.
	for (const auto &c : cases) {
		side("a.png", std::string("[remap]\n\nimporter=\"texture\"\ntype=\"StreamTexture\"\n") + c.keys);
		EXPECT_EQ(rfi->get_internal_resource_path("res://a.png"), c.chosen) << c.keys;
		EXPECT_EQ(rfi->get_resource_type("res://a.png"), "StreamTexture");
	}

	// The list query does not stop at the first usable key: it gives both paths, in file order.
	// The source_file under [deps] is no path key and stays out.
	side("a.png", "[remap]\npath.s3tc=\"res://.import/a.s3tc\"\npath=\"res://.import/a.tex\"\ntype=\"T\"\n[deps]\nsource_file=\"res://a.png\"\n");
	List<String> all;
	rfi->get_internal_resource_path_list("res://a.png", &all);
	// Stops the test on a wrong count, since front() and back() are dereferenced next.
	ASSERT_EQ(all.size(), 2);
	EXPECT_EQ(all.front()->get(), "res://.import/a.s3tc");
	EXPECT_EQ(all.back()->get(), "res://.import/a.tex");
}

TEST_F(ResourceImporterTest, SideFileFields) {
	// The metadata value spans three lines with another key after it, so the reader has to resume
	// right behind the closing brace to see valid=false. That key turns the two validity answers
	// to false; path, metadata and existence are answered as usual.
	side("b.wav", "[remap]\nimporter=\"wav\"\ntype=\"AudioStreamSample\"\npath=\"res://.import/b.sample\"\nmetadata={\n\"x\": 1\n}\nvalid=false\n");
	EXPECT_FALSE(rfi->is_import_valid("res://b.wav"));
	EXPECT_FALSE(rfi->are_import_settings_valid("res://b.wav"));
	EXPECT_EQ(rfi->get_internal_resource_path("res://b.wav"), "res://.import/b.sample");
	const Dictionary meta = rfi->get_resource_metadata("res://b.wav");
	EXPECT_EQ(meta["x"], Variant(1));
	EXPECT_TRUE(rfi->exists("res://b.wav"));
	EXPECT_TRUE(rfi->recognize_path("res://b.wav"));
	EXPECT_TRUE(rfi->is_imported("res://b.wav"));
	// Asked before c.wav.import is written below, so a miss that was remembered would show up in
	// the checks on it.
	EXPECT_FALSE(rfi->exists("res://c.wav"));

	// A remap section last is accepted with whatever it holds.
	side("c.wav", "[remap]\nimporter=\"wav\"\n");
	EXPECT_EQ(rfi->get_resource_type("res://c.wav"), "");
	// A missing side file gives false here, as none.png does in the next test, so true shows that
	// this one was read in spite of its missing type and path.
	EXPECT_TRUE(rfi->is_import_valid("res://c.wav"));

	// Followed by another section, a remap without a type is corrupt.
	side("d.wav", "[remap]\npath=\"res://.import/d.sample\"\n[deps]\n");
	EXPECT_EQ(rfi->get_resource_type("res://d.wav"), "");
	Error err = OK;
	EXPECT_TRUE(rfi->load("res://d.wav", "res://d.wav", &err).is_null());
	EXPECT_EQ(err, ERR_FILE_CORRUPT);
}

TEST_F(ResourceImporterTest, UnreadableSideFiles) {
	Error err = OK;
	// Having no side file is an ordinary case: the load fails with an error code but reports
	// nothing.
	EXPECT_NO_REPORT(EXPECT_TRUE(rfi->load("res://none.png", "res://none.png", &err).is_null()));
	EXPECT_NE(err, OK);
	EXPECT_EQ(rfi->get_resource_type("res://none.png"), "");
	EXPECT_FALSE(rfi->is_import_valid("res://none.png"));
	EXPECT_FALSE(rfi->are_import_settings_valid("res://none.png"));
	List<String> deps;
	rfi->get_dependencies("res://none.png", &deps);
	EXPECT_TRUE(deps.empty());

	// The string is never closed and swallows the last line break, the third one passed, hence
	// ":3" in the report. The type was read before that, yet the query answers "": a failed read
	// gives up what it had gathered.
	side("e.png", "[remap]\ntype=\"T\"\npath=\"res://x\n");
	EXPECT_REPORT(EXPECT_EQ(rfi->get_resource_type("res://e.png"), ""),
			"ResourceFormatImporter::load - res://e.png.import:3 error: Expected value, got ERROR.");
}

// A value with text after it on its line ("path="res://a.tex"x") fails
// the read with a report naming the side file, the line and the key, as any
// unreadable side file does. The leftover text began the next key before, so
// the key after it was lost and the import read as another one.
TEST_F(ResourceImporterTest, TextAfterAValueFailsTheReadNamingTheKey) {
	const struct {
		const char *keys; // After "[remap]\n" and a first path key.
		// Counts the line breaks passed before the fault. "[remap]" and the first path take two,
		// so a fault in the first line of `keys` gives 2; in the last row the break inside the
		// braces counts as well, giving 4.
		int line;
		const char *key;
		const char *rest;
	} cases[] = {
		{ "type=\"T\"x\nimporter=\"i\"\n", 2, "type", "x" },
		{ "type=\"T\"\npath.s3tc=\"res://.import/a.s3tc\".s3tc\n", 3, "path.s3tc", ".s3tc" },
		{ "type=\"T\"\nvalid=true.\n", 3, "valid", "." },
		{ "type=\"T\"\nmetadata={ \"x\": 1\n}}\n", 4, "metadata", "}" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.keys);
		side("t.png", std::string("[remap]\npath=\"res://.import/t.tex\"\n") + c.keys + "[deps]\n");
		const std::string tail = std::string("res://t.png.import:") + std::to_string(c.line) + " error: the value of \"" + c.key + "\" is followed by \"" + c.rest + "\", which is no part of it";
		EXPECT_REPORT(EXPECT_EQ(rfi->get_resource_type("res://t.png"), ""), "ResourceFormatImporter::load - " + tail);
		Error err = OK;
		EXPECT_REPORT(EXPECT_TRUE(rfi->load("res://t.png", "res://t.png", &err).is_null()), "ResourceFormatImporter::load - " + tail);
		// Text that cannot be parsed gives ERR_PARSE_ERROR, while text that parses but lacks a
		// needed value, as d.wav above, gives ERR_FILE_CORRUPT.
		EXPECT_EQ(err, ERR_PARSE_ERROR);
		// The list keeps the paths before the fault.
		List<String> paths;
		EXPECT_REPORT(rfi->get_internal_resource_path_list("res://t.png", &paths), "ResourceFormatImporter::get_internal_resource_path_list - " + tail);
		// Holds for the second row too, where the fault is on a path key itself: its value is
		// dropped and only the plain path before it is kept.
		ASSERT_EQ(paths.size(), 1);
		EXPECT_EQ(paths.front()->get(), "res://.import/t.tex");
	}
}

// Object() forms in a side file make objects that no caller is given: each
// query frees what its read made, wherever the form stood (a key the reader
// uses, one it ignores, metadata, a read that then fails), so a game asking
// again and again keeps no more objects than before.
TEST_F(ResourceImporterTest, ObjectFormsInSideFilesOutliveNoRead) {
	side("o.png", "[remap]\nextra=Object(Object,\"script\":null)\npath=\"res://.import/o.tex\"\ntype=\"T\"\nmetadata=[ Object(Object,\"script\":null) ]\n[deps]\nlist=[ Object(Object,\"script\":null) ]\n");
	// The object of "extra" is made before the read fails at "broken=", which has no value, so the
	// failing way out has something to free.
	side("p.png", "[remap]\nextra=Object(Object,\"script\":null)\npath=\"res://.import/p.tex\"\ntype=\"T\"\nbroken=\n");
	const struct {
		const char *name;
		std::function<void()> query;
	} cases[] = {
		{ "get_resource_type", [&]() { EXPECT_EQ(rfi->get_resource_type("res://o.png"), "T"); } },
		{ "get_internal_resource_path", [&]() { EXPECT_EQ(rfi->get_internal_resource_path("res://o.png"), "res://.import/o.tex"); } },
		{ "is_import_valid", [&]() { EXPECT_TRUE(rfi->is_import_valid("res://o.png")); } },
		{ "get_import_order", [&]() { EXPECT_EQ(rfi->get_import_order("res://o.png"), 0); } },
		{ "get_internal_resource_path_list", [&]() {
			 List<String> paths;
			 rfi->get_internal_resource_path_list("res://o.png", &paths);
			 EXPECT_EQ(paths.size(), 1);
		 } },
		{ "get_resource_metadata", [&]() {
			 const Array meta = rfi->get_resource_metadata("res://o.png");
			 // Returns from the lambda only, so the object count is still compared when this
			 // fails.
			 ASSERT_EQ(meta.size(), 1);
			 // The array keeps its slot, but the caller finds null in it rather than the object
			 // the read made.
			 EXPECT_EQ((Object *)meta[0], nullptr);
		 } },
		{ "a read that fails", [&]() { EXPECT_EQ(rfi->get_resource_type("res://p.png"), ""); } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		// Taken anew for each case and compared once the query has returned, when the lists and
		// arrays local to it are gone too.
		const int objects = ObjectDB::get_object_count();
		ReportCapture capture;
		c.query();
		EXPECT_EQ(ObjectDB::get_object_count(), objects);
	}
}

// Imported paths lead only into res:// and user://; relative ones start at
// the side file's directory and cannot climb above the root.
TEST_F(ResourceImporterTest, ImportedPathsAreConfined) {
	const struct {
		const char *path;
		const char *confined; // Empty: refused.
	} cases[] = {
		{ "res://.import/f.tex", "res://.import/f.tex" },
		{ "user://cache/f.tex", "user://cache/f.tex" },
		{ "f.tex", "res://sub/f.tex" },
		{ "../f.tex", "res://f.tex" },
		{ "../../../etc/passwd", "res://etc/passwd" },
		{ "res://../../etc/passwd", "res://etc/passwd" },
		{ "/etc/passwd", "" },
		{ "http://example.com/f.tex", "" },
		{ "C:/f.tex", "" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.path);
		side("sub/f.png", std::string("[remap]\ntype=\"T\"\npath=\"") + c.path + "\"\n");
		// An empty string has NUL as its first character, which selects the refused branch.
		if (*c.confined) {
			EXPECT_NO_REPORT(EXPECT_EQ(rfi->get_internal_resource_path("res://sub/f.png"), c.confined));
		} else {
			EXPECT_REPORT(EXPECT_EQ(rfi->get_internal_resource_path("res://sub/f.png"), ""),
					std::string("Import file 'res://sub/f.png.import' names a file outside res:// and user://: '") + c.path + "'.");
			Error err = OK;
			// load() reads the side file again and may report again; the wording was already
			// checked above.
			ReportCapture quiet;
			EXPECT_TRUE(rfi->load("res://sub/f.png", "res://sub/f.png", &err).is_null());
			EXPECT_EQ(err, ERR_FILE_CORRUPT);
		}
	}
}

TEST_F(ResourceImporterTest, AnImportLeadingBackToItsSourceFails) {
	side("self.png", "[remap]\ntype=\"Resource\"\npath=\"res://./self.png\"\n");
	Error err = OK;
	EXPECT_REPORT(EXPECT_TRUE(rfi->load("res://self.png", "res://self.png", &err).is_null()),
			"Import file 'res://self.png.import' leads back to a file being imported: 'res://self.png'.");
	EXPECT_EQ(err, ERR_CYCLIC_LINK);

	// Two side files naming each other, through the loader registry.
	side("one.png", "[remap]\ntype=\"Resource\"\npath=\"res://two.png\"\n");
	side("two.png", "[remap]\ntype=\"Resource\"\npath=\"res://one.png\"\n");
	ReportCapture capture;
	err = OK;
	EXPECT_TRUE(ResourceLoader::load("res://one.png", "", true, &err).is_null());
	// Only failure with some report is required here, as the loop is noticed somewhere down a
	// chain of nested loads.
	EXPECT_NE(err, OK);
	EXPECT_FALSE(capture.reports.empty());

	List<String> deps;
	// Asking for dependencies follows the same loop, so it too has to come to an end, with nothing
	// added.
	rfi->get_dependencies("res://one.png", &deps);
	EXPECT_TRUE(deps.empty());
}

// Needs an empty registry, so it also fails if another test leaves an importer behind.
TEST_F(ResourceImporterTest, WithoutImporters) {
	List<String> exts;
	rfi->get_recognized_extensions(&exts);
	EXPECT_TRUE(exts.empty());
	EXPECT_FALSE(rfi->can_be_imported("res://a.png"));
	EXPECT_FALSE(rfi->handles_type("Resource"));
	EXPECT_TRUE(rfi->get_importer_by_extension("png").is_null());
	EXPECT_TRUE(rfi->get_importer_by_name("texture").is_null());
	EXPECT_EQ(rfi->get_import_order("res://a.png"), 0);
	EXPECT_EQ(rfi->get_import_settings_hash(), String("").md5_text());

	side("v.png", "[remap]\ntype=\"T\"\npath=\"res://v\"\n");
	// With nothing registered, no importer can object to the settings, so a side file that reads
	// well counts as valid.
	EXPECT_TRUE(rfi->are_import_settings_valid("res://v.png"));
}

TEST_F(ResourceImporterTest, TheImporterRegistry) {
	// Three importers share "png" with priorities 0.5, 2.0 and 0.0, so the lookups below have a
	// choice to make.
	Ref<TestImporter> low = importer("low", { "png", "jpg" }, "Resource", 0.5);
	Ref<TestImporter> high = importer("high", { "png", "PNG", "webp" }, "Image", 2.0);
	Ref<TestImporter> none = importer("none", { "png" }, "Resource", 0.0);
	Ref<TestImporter> untyped = importer("untyped", { "raw" }, "");
	low->settings = "a=1";
	high->settings = "b=2";
	high->order = 7;
	add(low);
	add(high);
	add(none);
	add(untyped);

	List<String> exts;
	exts.push_back("png"); // Already there before the call: not looked at.
	rfi->get_recognized_extensions(&exts);
	Vector<String> got;
	for (const List<String>::Element *E = exts.front(); E; E = E->next()) {
		got.push_back(E->get());
	}
	// The first "png" is the caller's, the second comes from low. The "png" of high and none is
	// dropped as a repeat, while "PNG" stays, so repeats are compared with case.
	EXPECT_EQ(String(",").join(got), "png,png,jpg,PNG,webp,raw");

	List<String> image_exts;
	rfi->get_recognized_extensions_for_type("Image", &image_exts);
	// Only high makes "Image", and its three extensions are all given, "png" and "PNG" separately.
	EXPECT_EQ(image_exts.size(), 3);
	EXPECT_TRUE(rfi->handles_type("Resource"));
	EXPECT_TRUE(rfi->handles_type("Image"));
	EXPECT_FALSE(rfi->handles_type("Texture"));

	// high wins with 2.0 against 0.5 and 0.0.
	EXPECT_EQ(rfi->get_importer_by_extension("PNG"), Ref<ResourceImporter>(high));
	EXPECT_EQ(rfi->get_importer_by_extension("jpg"), Ref<ResourceImporter>(low));
	EXPECT_TRUE(rfi->get_importer_by_extension("gif").is_null());
	EXPECT_EQ(rfi->get_importer_by_name("low"), Ref<ResourceImporter>(low));
	// high lists "webp" in lower case, so this match shows that lookups by extension ignore case.
	EXPECT_TRUE(rfi->can_be_imported("res://a.WEBP"));

	List<Ref<ResourceImporter>> for_png;
	rfi->get_importers_for_extension("PNG", &for_png);
	EXPECT_EQ(for_png.size(), 3); // low, high once for "png", none.

	// Without a side file the order comes from the importer chosen by extension, here high with 7.
	// named.png below names low in its side file, so it gets low's 0 although high has the greater
	// priority.
	EXPECT_EQ(rfi->get_import_order("res://new.png"), 7);
	side("named.png", "[remap]\nimporter=\"low\"\ntype=\"T\"\npath=\"res://n\"\n");
	EXPECT_EQ(rfi->get_import_order("res://named.png"), 0);
	low->settings_valid = false;
	EXPECT_FALSE(rfi->are_import_settings_valid("res://named.png"));

	// The hashed text joins ":name:settings" for each importer, sorted by name rather than by
	// registration: low was added first but follows high. Empty settings leave just the colons, as
	// in ":none:".
	EXPECT_EQ(rfi->get_import_settings_hash(), String(":high:b=2:low:a=1:none::untyped:").md5_text());

	// low stays in `added`, so TearDown() asks for its removal a second time; remove_importer()
	// has to put up with an importer it no longer holds.
	rfi->remove_importer(low);
	EXPECT_TRUE(rfi->get_importer_by_name("low").is_null());
}

TEST_F(ResourceImporterTest, ImportBasePath) {
	EXPECT_EQ(rfi->get_import_base_path("res://a/b.png"), "res://.import/b.png-" + String("res://a/b.png").md5_text());
	EXPECT_EQ(rfi->get_import_base_path("res://icon.png"), "res://.import/icon.png-" + String("res://icon.png").md5_text());
}

} // namespace

namespace {

TEST_F(ResourceImporterTest, ImportRemapFollowsSideFiles) {
	side("icon.png", "[remap]\nimporter=\"texture\"\ntype=\"StreamTexture\"\npath=\"res://.import/icon.png-x.stex\"\n");
	EXPECT_EQ(ResourceLoader::import_remap("res://icon.png"), "res://.import/icon.png-x.stex");
	// No side file was written for plain.png, so its path comes back unchanged.
	EXPECT_EQ(ResourceLoader::import_remap("res://plain.png"), "res://plain.png");
}

} // namespace

namespace {

// A format loader of ".imported" files that records what it was asked.
class ImportedFormat : public ResourceFormatLoader {
	TDCLASS(ImportedFormat, ResourceFormatLoader);

public:
	// Together with original_path this shows both ends of a load: the imported file that was
	// opened and the source that was asked for.
	String loaded_path;
	String original_path;
	List<String> deps;

	Ref<Resource> load(const String &p_path, const String &p_original_path, Error *r_error) override {
		loaded_path = p_path;
		original_path = p_original_path;
		if (r_error) {
			*r_error = OK;
		}
		Ref<Resource> res;
		res.instance();
		return res;
	}
	void get_recognized_extensions(List<String> *p_extensions) const override { p_extensions->push_back("imported"); }
	// Matches the type="Resource" that the test's side file gives.
	bool handles_type(const String &p_type) const override { return p_type == "Resource"; }
	void get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types) override {
		p_dependencies->push_back("res://dep.png");
	}
};

TEST_F(ResourceImporterTest, LoadingASourceLoadsItsImportedFile) {
	Ref<ImportedFormat> format;
	format.instance();
	ResourceLoader::add_resource_format_loader(format, true);

	// The ".imported" ending sends the nested load to the format loader above. valid=false is
	// there to show that the flag does not stop a load.
	side("art/g.png", "[remap]\nimporter=\"texture\"\ntype=\"Resource\"\npath=\"res://.import/g.png-1.imported\"\nvalid=false\n");
	// Starts as an error, so the OK expected below proves that the load wrote it.
	Error err = ERR_BUG;
	Ref<Resource> res = ResourceLoader::load("res://art/g.png", "", true, &err);
	EXPECT_TRUE(res.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_EQ(format->loaded_path, "res://.import/g.png-1.imported");
	EXPECT_EQ(format->original_path, "res://art/g.png");
	EXPECT_FALSE(rfi->is_import_valid("res://art/g.png"));

	List<String> deps;
	rfi->get_dependencies("res://art/g.png", &deps);
	ASSERT_EQ(deps.size(), 1);
	EXPECT_EQ(deps.front()->get(), "res://dep.png");

	// The loader registry is shared by the whole process, so a loader left in it would still be
	// asked in later tests.
	ResourceLoader::remove_resource_format_loader(format);
}

} // namespace

namespace {

// Sets a directory's modification time a minute back, as a project directory
// left alone since it was unpacked has: its listing can then be kept.
void resource_importer_age_dir(const std::string &p_dir) {
	struct timespec times[2];
	clock_gettime(CLOCK_REALTIME, &times[0]);
	times[0].tv_sec -= 60;
	// utimensat() takes the access time first and the modification time second; both are set to
	// the same moment.
	times[1] = times[0];
	ASSERT_EQ(utimensat(AT_FDCWD, p_dir.c_str(), times, 0), 0);
}

// Side files (".import" and ".remap") are found whether they were there when
// the project was first read, were added or removed while it runs, or lead
// out of the project (refused, as ever).
TEST_F(ResourceImporterTest, SideFilesCountAsTheyAreAtEachLoad) {
	// The project is a subdirectory here, so that files can lie outside it and still inside the
	// temporary directory.
	const std::string proj = tmp.file("proj");
	ASSERT_EQ(mkdir(proj.c_str(), 0755), 0);
	ASSERT_EQ(mkdir((proj + "/sub").c_str(), 0755), 0);
	ProjectDirScope in_project(proj);
	const char *import_text = "[remap]\ntype=\"Texture\"\npath=\"res://imported.stex\"\n";
	// The files outside hold valid text, so a refusal below comes from where they lie and not from
	// what they say.
	tmp.write("outside.png.import", import_text);
	tmp.write("outside.tres.remap", "[remap]\npath=\"res://remapped.tres\"\n");
	tmp.write("proj/kept.png.import", import_text);
	tmp.write("proj/kept.tres.remap", "[remap]\npath=\"res://remapped.tres\"\n");
	ASSERT_EQ(symlink(tmp.file("outside.png.import").c_str(), (proj + "/linked.png.import").c_str()), 0);
	// Has to follow the last write into the directory, since adding or removing an entry sets its
	// modification time to now.
	resource_importer_age_dir(proj);
	resource_importer_age_dir(proj + "/sub");

	struct Case {
		const char *path;
		bool imported; // import_remap leads to res://imported.stex, the type is Texture.
		bool remapped; // path_remap leads to res://remapped.tres.
	};
	auto check = [&](const char *p_stage, std::initializer_list<Case> p_cases) {
		// The second round may be answered from a listing kept by the first and has to agree with
		// it.
		for (int round = 0; round < 2; round++) {
			for (const Case &c : p_cases) {
				const String path = String::utf8(c.path);
				EXPECT_EQ(ResourceLoader::import_remap(path), c.imported ? String("res://imported.stex") : path) << p_stage << ": " << c.path;
				// Counts ".import" files only: kept.tres has a ".remap" file and still gives
				// false.
				EXPECT_EQ(rfi->exists(path), c.imported) << p_stage << ": " << c.path;
				EXPECT_EQ(rfi->get_resource_type(path), c.imported ? String("Texture") : String()) << p_stage << ": " << c.path;
				EXPECT_EQ(ResourceLoader::path_remap(path), c.remapped ? String("res://remapped.tres") : path) << p_stage << ": " << c.path;
			}
		}
	};
	const std::initializer_list<Case> refused = {
		{ "res://../outside.png", false, false },
		{ "res://sub/../../outside.png", false, false },
		{ "res://../outside.tres", false, false },
		{ "res://linked.png", false, false },
	};
	// late.png and sub/late.tres are asked for before they have side files, so a remembered miss
	// would fail the next stage.
	check("first", { { "res://kept.png", true, false }, { "res://kept.tres", false, true }, { "res://late.png", false, false }, { "res://sub/late.tres", false, false } });
	check("first, out of the project", refused);

	// One side file is added in the root and one in sub, one is removed, and a link leading out of
	// the project is added; no directory is aged before the next check, so their times are fresh.
	tmp.write("proj/late.png.import", import_text);
	tmp.write("proj/sub/late.tres.remap", "[remap]\npath=\"res://remapped.tres\"\n");
	ASSERT_EQ(unlink((proj + "/kept.png.import").c_str()), 0);
	ASSERT_EQ(symlink(tmp.file("outside.tres.remap").c_str(), (proj + "/late_link.tres.remap").c_str()), 0);
	const std::initializer_list<Case> later = {
		{ "res://kept.png", false, false },
		{ "res://kept.tres", false, true },
		{ "res://late.png", true, false },
		{ "res://sub/late.tres", false, true },
		{ "res://late_link.tres", false, false },
	};
	check("changed", later);
	// Settled again: the directories are listed anew.
	resource_importer_age_dir(proj);
	resource_importer_age_dir(proj + "/sub");
	check("changed, settled", later);
	// Links and climbing paths have to stay refused after the directories were listed again.
	check("changed, out of the project", refused);
}

} // namespace
