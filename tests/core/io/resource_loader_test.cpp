/*
 * Tests the static ResourceLoader by putting fake, staged and script-backed loaders into its table
 * beside the core's own, then loading made-up paths and checking the result, the error code, the
 * logged calls and the exact report text. The loaders answer from C++ code, so real files are
 * written only where a test is about the cause given for a failure. The fixture takes out what it
 * installed, because the table, the load callback, the resource cache and the map of loads in
 * progress outlive a test. The cache does not keep a resource alive, so several tests depend on
 * when a local reference is released.
 */
#include "core/io/resource_loader.h"

#include "../resource_test_scripts.h"
#include "../variant_test_util.h"
#include "core/class_db.h"
#include "core/os/thread.h"
#include "core/resource_cache.h"
#include "support/test_os.h"
#include "support/test_support.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace tandu_test;

namespace {

// A loader of one extension whose load is a C++ function; it logs what it
// is asked.
class FakeLoader : public ResourceFormatLoader {
	TDCLASS(FakeLoader, ResourceFormatLoader);

public:
	// Prefixes the log entries and becomes the name of the resource a default load makes, so a
	// test can tell which loader answered.
	std::string name;
	std::vector<std::string> extensions;
	std::string handled_type;
	// When empty, load makes a new resource on each call and sets OK.
	std::function<Ref<Resource>(const String &, const String &, Error *)> on_load;
	// Not owned. It points at the fixture's vector, or is null for a loader made without fake(),
	// which then logs nothing.
	std::vector<std::string> *log = nullptr;
	bool answer_exists = false;
	std::vector<std::string> dependencies;

	// Logs before doing anything else, so a load that fails or nests another one is in the log
	// too, in the order the loads began.
	Ref<Resource> load(const String &p_path, const String &p_original_path, Error *r_error) override {
		if (log) {
			log->push_back(name + ":" + utf8(p_path) + ":" + utf8(p_original_path));
		}
		if (on_load) {
			return on_load(p_path, p_original_path, r_error);
		}
		if (r_error) {
			*r_error = OK;
		}
		Ref<Resource> res;
		res.instance();
		res->set_name(String(name.c_str()));
		return res;
	}
	void get_recognized_extensions(List<String> *p_extensions) const override {
		for (const std::string &e : extensions) {
			p_extensions->push_back(String(e.c_str()));
		}
	}
	bool handles_type(const String &p_type) const override { return utf8(p_type) == handled_type; }
	bool exists(const String &p_path) const override {
		if (log) {
			log->push_back(name + ":exists");
		}
		return answer_exists;
	}
	// Appends without clearing the list, so the answers of several loaders add up in one list.
	void get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types) override {
		for (const std::string &d : dependencies) {
			p_dependencies->push_back(String(d.c_str()));
		}
	}
};

// Loads in three stages.
class StagedLoader : public ResourceInteractiveLoader {
	TDCLASS(StagedLoader, ResourceInteractiveLoader);

public:
	// Stages done so far, from 0 to 3, where 3 means finished.
	int stage = 0;
	String local_path;
	Ref<Resource> res;
	Error fail_at_stage_2 = OK;

	void set_local_path(const String &p_local_path) override { local_path = p_local_path; }
	Ref<Resource> get_resource() override { return res; }
	// Three polls give OK, OK and ERR_FILE_EOF while stage goes 0, 1, 2, 3. The resource is made
	// in the same call that reaches 3, so get_resource is null until the end of file is reported.
	// Polling again after that repeats ERR_FILE_EOF and keeps the same resource.
	Error poll() override {
		// The failure comes on the third poll, after two good ones. Stage stays at 2, so further
		// polls fail the same way and no resource is ever made.
		if (stage == 2 && fail_at_stage_2 != OK) {
			return fail_at_stage_2;
		}
		if (stage == 3) {
			return ERR_FILE_EOF;
		}
		stage++;
		if (stage == 3) {
			res.instance();
			return ERR_FILE_EOF;
		}
		return OK;
	}
	int get_stage() const override { return stage; }
	int get_stage_count() const override { return 3; }
	void set_translation_remapped(bool p_remapped) override {}
};

// Overrides the interactive form alone, so a plain load of a .staged path has to be carried out by
// the base class polling the StagedLoader.
class StagedFormat : public ResourceFormatLoader {
	TDCLASS(StagedFormat, ResourceFormatLoader);

public:
	Error fail_with = OK;
	Ref<ResourceInteractiveLoader> load_interactive(const String &p_path, const String &p_original_path, Error *r_error) override {
		Ref<StagedLoader> l;
		l.instance();
		l->fail_at_stage_2 = fail_with;
		return l;
	}
	void get_recognized_extensions(List<String> *p_extensions) const override { p_extensions->push_back("staged"); }
};

// Installs loaders at the front of the table for one test and removes them
// after, leaving the core's loaders as they were.
class ResourceLoaderTest : public ::testing::Test {
protected:
	// What TearDown has to take out of the table. An entry may already be gone from there when a
	// test removed it itself.
	std::vector<Ref<ResourceFormatLoader>> installed;
	std::vector<std::string> log;

	// Goes to the front unless told otherwise, so of two fakes made one after the other the later
	// one is asked first.
	Ref<FakeLoader> fake(const std::string &p_name, std::vector<std::string> p_extensions, bool p_at_front = true) {
		Ref<FakeLoader> l;
		l.instance();
		l->name = p_name;
		l->extensions = p_extensions;
		l->log = &log;
		install(l, p_at_front);
		return l;
	}
	void install(const Ref<ResourceFormatLoader> &p_loader, bool p_at_front = true) {
		ResourceLoader::add_resource_format_loader(p_loader, p_at_front);
		installed.push_back(p_loader);
	}
	void TearDown() override {
		for (const Ref<ResourceFormatLoader> &l : installed) {
			// Looks for the loader before each removal, because removing one that is not in the
			// table is reported as an error. The search repeats until no slot holds it, which also
			// covers a loader that was added twice.
			while (true) {
				bool present = false;
				for (int i = 0; i < ResourceLoader::get_loader_count(); i++) {
					present = present || ResourceLoader::get_loader(i) == l;
				}
				if (!present) {
					break;
				}
				ResourceLoader::remove_resource_format_loader(l);
			}
		}
		// The callback belongs to the static loader, not to the fixture, and would otherwise still
		// be called by the loads of the next test.
		ResourceLoader::set_load_callback(nullptr);
	}
};

std::vector<std::string> loader_names() {
	std::vector<std::string> names;
	for (int i = 0; i < ResourceLoader::get_loader_count(); i++) {
		// The conversion gives a null reference for a loader that is no FakeLoader; such a loader
		// is listed by its class name instead.
		Ref<FakeLoader> f = ResourceLoader::get_loader(i);
		names.push_back(f.is_valid() ? f->name : utf8(ResourceLoader::get_loader(i)->get_class()));
	}
	return names;
}

} // namespace

// The table.

TEST_F(ResourceLoaderTest, FrontAndBackInsertionAndRemovalKeepOrder) {
	// The table already holds the core's loaders, so the checks below look at its two ends and at
	// differences from this count.
	const int core_count = ResourceLoader::get_loader_count();
	fake("A", { "x" }, false);
	fake("B", { "x" }, false);
	Ref<FakeLoader> c = fake("C", { "x" }, true);

	std::vector<std::string> names = loader_names();
	EXPECT_EQ(names.front(), "C");
	EXPECT_EQ(std::vector<std::string>(names.end() - 2, names.end()), (std::vector<std::string>{ "A", "B" }));

	// All three fakes take .x, yet the log shows C alone: the search goes from the front and stops
	// at the first loader that gives a resource.
	ResourceLoader::load("res://order.x", "", true);
	EXPECT_EQ(log, (std::vector<std::string>{ "C:res://order.x:res://order.x" }));

	ResourceLoader::remove_resource_format_loader(c);
	EXPECT_EQ(ResourceLoader::get_loader_count(), core_count + 2);
	// Taking out the first entry moves the others down by one without changing their order, so B
	// is still last.
	EXPECT_EQ(loader_names().back(), "B");

	Ref<FakeLoader> stranger;
	stranger.instance();
	EXPECT_REPORT(ResourceLoader::remove_resource_format_loader(stranger), "Condition ' i >= loader_count ' is true.");
	EXPECT_REPORT(ResourceLoader::remove_resource_format_loader(Ref<ResourceFormatLoader>()), "Condition ' p_format_loader.is_null() ' is true.");
}

TEST_F(ResourceLoaderTest, TheSixtyFifthLoaderIsRefused) {
	// The number of fakes depends on how many loaders the core installs: with 10 of them, 54 fakes
	// fill the table to 64.
	const int free_slots = 64 - ResourceLoader::get_loader_count();
	for (int i = 0; i < free_slots; i++) {
		fake("F", { "x" }, false);
	}
	// Added directly instead of through install, since it never enters the table and leaves
	// TearDown nothing to remove.
	Ref<FakeLoader> extra;
	extra.instance();
	EXPECT_REPORT(ResourceLoader::add_resource_format_loader(extra), "Condition ' loader_count >= MAX_LOADERS ' is true.");
	EXPECT_EQ(ResourceLoader::get_loader_count(), 64);
}

TEST_F(ResourceLoaderTest, RecognitionIgnoresCaseAndHonoursTheType) {
	// This loader is never installed: recognize_path is called on it directly and combines the two
	// overrides. The extension is compared without regard to case, and a type, when one is given,
	// must also pass handles_type. That is why the same a.png is accepted as a Texture and refused
	// as an AudioStream.
	Ref<FakeLoader> l;
	l.instance();
	l->extensions = { "png" };
	l->handled_type = "Texture";
	EXPECT_TRUE(l->recognize_path("res://A.PNG"));
	EXPECT_TRUE(l->recognize_path("res://a.png", "Texture"));
	EXPECT_FALSE(l->recognize_path("res://a.png", "AudioStream"));
	EXPECT_FALSE(l->recognize_path("res://a.jpg"));
}

// Loading.

TEST_F(ResourceLoaderTest, LoadingCachesByLocalPathAndReportsTheCallersPath) {
	fake("L", { "fake" });
	// The callback below captures nothing, so it can reach this vector only because it is static.
	// Being static, it keeps its contents when the test is repeated in one process, hence the
	// clear.
	static std::vector<std::string> callback_paths;
	callback_paths.clear();
	ResourceLoader::set_load_callback([](const Ref<Resource> &p_res, const String &p_path) { callback_paths.push_back(utf8(p_path)); });

	// Starts as FAILED so that the OK checked below must have been written by the load; the later
	// resets to FAILED serve the same end.
	Error err = FAILED;
	Ref<Resource> first = ResourceLoader::load("icon.fake", "", false, &err);
	ASSERT_TRUE(first.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_EQ(utf8(first->get_path()), "res://icon.fake");
	EXPECT_EQ(callback_paths, (std::vector<std::string>{ "icon.fake" }));

	// Cached: no loader is asked.
	log.clear();
	err = FAILED;
	Ref<Resource> again = ResourceLoader::load("res://icon.fake", "", false, &err);
	EXPECT_EQ(again, first);
	EXPECT_EQ(err, OK);
	EXPECT_TRUE(log.empty());
	// The fake would answer false here, as answer_exists is not set, so the true comes from the
	// cache and the log stays empty.
	EXPECT_TRUE(ResourceLoader::exists("res://icon.fake"));
	EXPECT_TRUE(log.empty());

	// Without the cache the loader is asked and the result has no path.
	Ref<Resource> fresh = ResourceLoader::load("res://icon.fake", "", true);
	ASSERT_TRUE(fresh.is_valid());
	EXPECT_NE(fresh, first);
	EXPECT_EQ(utf8(fresh->get_path()), "");
	EXPECT_EQ(log.size(), 1u);
}

TEST_F(ResourceLoaderTest, TheNextLoaderIsAskedWhenOneGivesNothing) {
	// The order of creation matters: first is made last, which puts it in front of second.
	Ref<FakeLoader> second = fake("second", { "y" });
	Ref<FakeLoader> first = fake("first", { "y" });
	first->on_load = [](const String &, const String &, Error *r_error) {
		if (r_error) {
			*r_error = ERR_FILE_CORRUPT;
		}
		return Ref<Resource>();
	};
	// The ERR_FILE_CORRUPT left by the first loader does not end the search; a null resource just
	// passes the request on.
	Ref<Resource> res = ResourceLoader::load("res://two.y", "", true);
	ASSERT_TRUE(res.is_valid());
	EXPECT_EQ(utf8(res->get_name()), "second");

	// Nobody loads it: the error the loaders left, and a report.
	second->on_load = first->on_load;
	Error err = OK;
	EXPECT_REPORT(res = ResourceLoader::load("res://two.y", "", false, &err), "Method/Function Failed, returning: RES() Cannot load resource \"res://two.y\": the file does not exist.");
	EXPECT_TRUE(res.is_null());
	EXPECT_EQ(err, ERR_FILE_CORRUPT);
	// A failed load must leave nothing under its path, or the next load would be answered from the
	// cache.
	EXPECT_FALSE(ResourceCache::has("res://two.y"));

	// No loader at all recognises it.
	EXPECT_REPORT(res = ResourceLoader::load("res://none.zzz", "", false, &err), "Method/Function Failed, returning: RES() Cannot load resource \"res://none.zzz\": the file does not exist.");
	// Still holding ERR_FILE_CORRUPT from the load before, err must have been overwritten for this
	// check to pass, although no loader was asked.
	EXPECT_EQ(err, ERR_CANT_OPEN);
}

TEST_F(ResourceLoaderTest, AFailedLoadSaysWhichFileAndWhy) {
	tandu_test::TempDir dir;
	dir.write("here.x", "data");
	dir.write("here.unknown", "data");
	dir.write("here.png", "data");
	// The import tool failed on it and recorded why, naming no import.
	dir.write("failed.png", "data");
	dir.write("failed.png.import", "[remap]\n\nimporter=\"texture\"\ntype=\"StreamTexture\"\nvalid=false\n\n[deps]\n\nsource_file=\"res://failed.png\"\nimport_error=\"the picture cannot be read\"\n");
	Ref<FakeLoader> l = fake("X", { "x" });
	// Takes .x files and gives null without setting an error, so gone.x and here.x differ only in
	// whether the file is there, and that alone decides between the two causes.
	l->on_load = [](const String &, const String &, Error *) { return Ref<Resource>(); };
	struct Case {
		std::string file;
		std::string cause;
	};
	// The two files without a loader get different texts: for here.unknown the report ends there,
	// while here.png is a kind that gets imported, so the absent .import file is named as well.
	// With failed.png the .import file exists, and the import_error in its [deps] section becomes
	// the cause.
	const Case cases[] = {
		{ "gone.x", "the file does not exist" },
		{ "here.unknown", "no loader takes this kind of file" },
		{ "here.png", "no loader takes this kind of file; it has not been imported (no here.png.import beside it): run tools/import-assets on the game's folder" },
		{ "here.x", "its loader failed" },
		{ "failed.png", "tools/import-assets could not import it: the picture cannot be read" },
	};
	for (const Case &c : cases) {
		const std::string path = dir.file(c.file);
		EXPECT_REPORT(EXPECT_TRUE(ResourceLoader::load(String::utf8(path.c_str()), "", true).is_null()),
		              "Method/Function Failed, returning: RES() Cannot load resource \"" + path + "\": " + c.cause + ".");
	}
}

// A path that names no file is answered with the near name from its folder,
// which the report lists at every miss: a folder past the bound on what it
// lists gives no suggestion.
TEST_F(ResourceLoaderTest, AMissingFileSuggestsANearNameWithinBoundedWork) {
	struct Case {
		const char *what;
		int other_files;
		bool suggested;
	};
	// Each folder also holds player.tres. With a bound of N entries the three cases therefore make
	// folders of 11, N - 9 and N + 1 files, and the last one is past the bound.
	const Case cases[] = {
		{ "a small folder", 10, true },
		{ "a folder of nearly as many entries as are listed", ResourceLoader::NEAR_FILE_HINT_MAX_ENTRIES - 10, true },
		{ "a folder of more", ResourceLoader::NEAR_FILE_HINT_MAX_ENTRIES, false },
	};
	for (const Case &c : cases) {
		// A new directory for each case, so that the files of one do not count towards the bound
		// in the next.
		tandu_test::TempDir dir;
		dir.write("player.tres", "");
		for (int i = 0; i < c.other_files; i++) {
			dir.write("other" + std::to_string(i) + ".bin", "");
		}
		// One letter short of player.tres: near enough to be suggested, yet naming no file.
		const std::string path = dir.file("playr.tres");
		const std::string meant = dir.file("player.tres");
		EXPECT_REPORT(EXPECT_TRUE(ResourceLoader::load(String::utf8(path.c_str()), "", true).is_null()) << c.what,
		              "Method/Function Failed, returning: RES() Cannot load resource \"" + path + "\": the file does not exist." + (c.suggested ? " (did you mean \"" + meant + "\"?)" : ""));
	}
}

// A downloaded game's side file may forge the import tool's failure record:
// it is shown as text, its control characters escaped and its length cut,
// and nothing in the file becomes an object.
TEST_F(ResourceLoaderTest, AForgedImportFailureRecordIsShownAsPlainTextOnly) {
	tandu_test::TempDir dir;
	// Ends inside the [deps] section, so the import_error line appended for each case lands in the
	// section where the record is looked for.
	const std::string head = "[remap]\n\nimporter=\"texture\"\ntype=\"StreamTexture\"\nvalid=false\n\n[deps]\n\nsource_file=\"res://f.png\"\n";
	const std::string loader_failed = "its loader failed";
	const std::string told = "tools/import-assets could not import it: ";
	struct Case {
		const char *name;
		std::string record; // What follows "import_error=".
		std::string cause;
	};
	const Case cases[] = {
		{ "the tool's own record", "\"the picture \\\"a\\\\b\\\" cannot be read\"", told + "the picture \"a\\b\" cannot be read" },
		{ "a line break and a forged report", "\"bad\nERROR: forged\\r\\n\"", told + "bad\\nERROR: forged\\r\\n" },
		{ "terminal escapes, raw and escaped", std::string("\"\x1b[2J\\u001b]0;title\x07\xc2\x9b") + "31m\x7f\"", told + "\\x1b[2J\\x1b]0;title\\x07\\x9b31m\\x7f" },
		{ "bytes that are not UTF-8, a lone surrogate", "\"caf\xe9 \xff \\ud800 \xc3\xa9\"", told + "caf\\xe9 \\xff \\ud800 \xc3\xa9" },
		{ "a record past the length shown", "\"" + std::string(100000, 'x') + "\"", told + std::string(1024, 'x') + "..." },
		{ "an Object() form", "Object(Object,\"script\":null)", loader_failed },
		{ "a list of them", "[ Object(Object,\"script\":null), \"text\" ]", loader_failed },
		{ "the key in another section", "\"x\"\n[other]\nimport_error=\"y\"", told + "x" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		dir.write("f.png", "data");
		dir.write("f.png.import", head + "import_error=" + c.record + "\n");
		const std::string path = dir.file("f.png");
		// Counted before each load and compared after it, so an object left alive by reading the
		// record would show.
		const int objects = ObjectDB::get_object_count();
		EXPECT_REPORT(EXPECT_TRUE(ResourceLoader::load(String::utf8(path.c_str()), "", true).is_null()),
		              "Method/Function Failed, returning: RES() Cannot load resource \"" + path + "\": " + c.cause + ".");
		EXPECT_EQ(ObjectDB::get_object_count(), objects);
	}
	// A record in another section, or after a text holding a line break
	// that reads as one, is none.
	dir.write("f.png.import", "[remap]\n\nimport_error=\"no\"\n\n[deps]\n\nsource_file=\"res://a\nimport_error=\\\"no\\\"\"\n");
	EXPECT_REPORT(ResourceLoader::load(String::utf8(dir.file("f.png").c_str()), "", true),
	              "Method/Function Failed, returning: RES() Cannot load resource \"" + dir.file("f.png") + "\": " + loader_failed + ".");
}

TEST_F(ResourceLoaderTest, ACyclicLoadOnOneThreadEndsWithNull) {
	Ref<FakeLoader> l = fake("cyc", { "cyc" });
	std::vector<bool> inner_null;
	// Loading a.cyc asks for b.cyc, which asks for a.cyc again. That third load is refused and
	// gives null, b ignores this and returns a resource, and then a does the same. Each result is
	// recorded after the nested load has returned, so the innermost one comes first in inner_null.
	l->on_load = [&](const String &p_path, const String &, Error *r_error) {
		const String other = p_path == "res://a.cyc" ? "res://b.cyc" : "res://a.cyc";
		Ref<Resource> dep = ResourceLoader::load(other);
		inner_null.push_back(dep.is_null());
		if (r_error) {
			*r_error = OK;
		}
		Ref<Resource> res;
		res.instance();
		return res;
	};
	Ref<Resource> a;
	EXPECT_REPORT(a = ResourceLoader::load("res://a.cyc"), "Resource 'res://a.cyc' is already being loaded by this thread: a file refers back to itself, or an interactive load of it is still open.");
	ASSERT_TRUE(a.is_valid());
	// The innermost load of a was refused; b got loaded and a finished.
	EXPECT_EQ(inner_null, (std::vector<bool>{ true, false }));
	EXPECT_EQ(utf8(a->get_path()), "res://a.cyc");
}

// Files that each load the next nest one load inside the other, each taking
// stack. A chain is cut at a fixed depth with a report, instead of running
// the loading thread out of stack (an engine thread's is 256 KiB); a chain
// of that depth loads whole.
TEST_F(ResourceLoaderTest, ALongChainOfNestedLoadsIsCutAtAFixedDepth) {
	// Shared by the test and the loading thread without a lock: the test writes it before the
	// thread starts and reads it only after waiting for the thread to finish.
	struct Chain {
		int length = 0;
		// The highest link number whose loader was run, or -1 if none was.
		int deepest = -1;
		Ref<Resource> result;
		Error error = OK;
		static void run(void *p_chain) {
			Chain *chain = static_cast<Chain *>(p_chain);
			chain->result = ResourceLoader::load("res://0.chain", "", false, &chain->error);
		}
	};
	Chain chain;
	Ref<FakeLoader> links = fake("links", { "chain" });
	// Nothing checks the log in this test, and the loads run on another thread than the one that
	// owns it.
	links->log = nullptr;
	links->on_load = [&chain](const String &p_path, const String &, Error *r_error) {
		const int n = p_path.get_file().get_basename().to_int();
		chain.deepest = std::max(chain.deepest, n);
		// The last link, numbered length - 1, loads nothing more, as the first condition already
		// holds. Other links only check that the next one is valid and let it go at once.
		const bool complete = n + 1 >= chain.length || ResourceLoader::load("res://" + itos(n + 1) + ".chain").is_valid();
		if (r_error) {
			*r_error = complete ? OK : ERR_FILE_MISSING_DEPENDENCIES;
		}
		// Passes the failure outwards: when link 64 is refused, link 63 gives null, so 62 does
		// too, and so on back to link 0, whose error the test reads.
		if (!complete) {
			return Ref<Resource>();
		}
		Ref<Resource> res;
		res.instance();
		return res;
	};

	// A chain of 64 uses links 0 to 63 and is complete. With 65, link 63 asks for link 64 while 64
	// loads are open, and that request is refused before a loader sees it, so the deepest link run
	// is still 63. The chain of 100000 ends at the same place, which shows that the depth does not
	// grow with the length.
	const struct {
		int length;
		bool loads;
		int deepest;
	} cases[] = {
		{ 64, true, 63 },
		{ 65, false, 63 },
		{ 100000, false, 63 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.length);
		// Assigned in place because on_load holds a reference to this very object. The assignment
		// also clears the depth, the result and the error of the case before.
		chain = Chain();
		chain.length = c.length;
		// Has to exist before the thread starts, since the reports come from there.
		ReportCapture capture;
		Thread *t = Thread::create(Chain::run, &chain);
		ASSERT_NE(t, nullptr);
		WITHIN_DEADLINE(Thread::wait_to_finish(t));
		memdelete(t);
		EXPECT_EQ(chain.result.is_valid(), c.loads);
		EXPECT_EQ(chain.error, c.loads ? OK : ERR_FILE_MISSING_DEPENDENCIES);
		EXPECT_EQ(chain.deepest, c.deepest);
		if (!c.loads) {
			EXPECT_FALSE(capture.reports.empty());
		}
		// The expectation above does not stop the test when it fails, so the emptiness is checked
		// again before the first report is read. The refusal is made at the innermost load and so
		// is reported before the failures of the links around it.
		if (!c.loads && !capture.reports.empty()) {
			EXPECT_EQ(capture.reports[0].message, "Cannot load resource \"res://64.chain\": it would nest more than 64 loads, each inside the load of a file that refers to it.");
		}
		chain.result.unref();
	}
}

TEST_F(ResourceLoaderTest, TwoThreadsMayLoadOnePathAtOnce) {
	// The entry of another thread does not refuse this one.
	struct Other {
		static void run(void *p_ud) {
			*static_cast<bool *>(p_ud) = ResourceLoader::_add_to_loading_map("res://shared.path");
		}
	};
	// Entries are told apart by path and thread together: this thread can add the path once and is
	// refused the second time, while the other thread can still add it for itself.
	ASSERT_TRUE(ResourceLoader::_add_to_loading_map("res://shared.path"));
	EXPECT_FALSE(ResourceLoader::_add_to_loading_map("res://shared.path"));
	bool added_there = false;
	Thread *t = Thread::create(Other::run, &added_there);
	ASSERT_NE(t, nullptr);
	WITHIN_DEADLINE(Thread::wait_to_finish(t));
	// Read before the thread object is deleted, because the entry made by the ended thread can
	// only be removed by naming its ID.
	const Thread::ID other_id = t->get_id();
	memdelete(t);
	EXPECT_TRUE(added_there);
	// The short form removes the entry of the calling thread; the other thread's entry needs the
	// form that takes an ID.
	ResourceLoader::_remove_from_loading_map("res://shared.path");
	ResourceLoader::_remove_from_loading_map_and_thread("res://shared.path", other_id);
	// Succeeds only if this thread's entry is really gone. The new entry is removed again so that
	// it does not stay in the map after the test.
	EXPECT_TRUE(ResourceLoader::_add_to_loading_map("res://shared.path"));
	ResourceLoader::_remove_from_loading_map("res://shared.path");
}

TEST_F(ResourceLoaderTest, QueriesWalkTheLoadersInOrder) {
	Ref<FakeLoader> b = fake("b", { "q" });
	Ref<FakeLoader> a = fake("a", { "q" });
	a->dependencies = { "res://1" };
	b->dependencies = { "res://2", "res://3" };
	List<String> deps;
	// Both loaders that take .q are asked and add to the same list, a first because it was
	// installed last.
	ResourceLoader::get_dependencies("res://x.q", &deps);
	std::vector<std::string> got;
	for (List<String>::Element *E = deps.front(); E; E = E->next()) {
		got.push_back(utf8(E->get()));
	}
	EXPECT_EQ(got, (std::vector<std::string>{ "res://1", "res://2", "res://3" }));

	// A false answer does not stop the search.
	b->answer_exists = true;
	EXPECT_TRUE(ResourceLoader::exists("res://x.q"));
	// These two entries are the whole log, since get_dependencies writes nothing to it. The search
	// went past the false of a and reached b.
	EXPECT_EQ(log, (std::vector<std::string>{ "a:exists", "b:exists" }));
	b->answer_exists = false;
	EXPECT_FALSE(ResourceLoader::exists("res://x.q"));
}

TEST_F(ResourceLoaderTest, TheResourceTypeComesFromTheFirstLoaderThatKnowsIt) {
	Ref<FunctionScript> script;
	script.instance();
	// An empty type tells the table that this loader does not know the path, so the search goes
	// on, and the final answer is empty when no loader gives one.
	script->methods["get_resource_type"] = [](const std::vector<Variant> &p_args) {
		return Variant(String(p_args[0]) == "res://typed.t" ? "Texture" : "");
	};
	Ref<ResourceFormatLoader> l;
	l.instance();
	l->set_script(script.get_ref_ptr());
	install(l);
	EXPECT_EQ(utf8(ResourceLoader::get_resource_type("typed.t")), "Texture");
	EXPECT_EQ(utf8(ResourceLoader::get_resource_type("res://other.t")), "");
}

// Step-wise loading.

TEST_F(ResourceLoaderTest, InteractiveLoadingGoesThroughItsStages) {
	Ref<StagedFormat> format;
	format.instance();
	install(format);

	Error err = FAILED;
	Ref<ResourceInteractiveLoader> ril = ResourceLoader::load_interactive("res://s.staged", "", false, &err);
	ASSERT_TRUE(ril.is_valid());
	EXPECT_EQ(utf8(Ref<StagedLoader>(ril)->local_path), "res://s.staged");
	EXPECT_EQ(ril->get_stage_count(), 3);
	// The first poll ends stage 1 and leaves the rest to wait, which polls through stages 2 and 3.
	// ERR_FILE_EOF is the successful end of a staged load, not a failure.
	EXPECT_EQ(ril->poll(), OK);
	EXPECT_EQ(ril->get_stage(), 1);
	EXPECT_EQ(WITHIN_DEADLINE(ril->wait()), ERR_FILE_EOF);
	EXPECT_TRUE(ril->get_resource().is_valid());

	// The loader holds the path's entry until released, even when done.
	Ref<Resource> blocked;
	EXPECT_REPORT(blocked = ResourceLoader::load("res://s.staged"), "Resource 'res://s.staged' is already being loaded by this thread: a file refers back to itself, or an interactive load of it is still open.");
	EXPECT_TRUE(blocked.is_null());
	// Releasing the loader removes its entry; without this the plain load below would be refused
	// like the one above.
	ril.unref();

	// The plain load polls the same stages.
	Ref<Resource> res = ResourceLoader::load("res://s.staged", "", false, &err);
	// The stages end with ERR_FILE_EOF, yet the caller of a plain load gets OK.
	EXPECT_TRUE(res.is_valid());
	EXPECT_EQ(err, OK);

	// A cached path gives a finished loader.
	ril = ResourceLoader::load_interactive("res://s.staged", "", false, &err);
	ASSERT_TRUE(ril.is_valid());
	EXPECT_EQ(err, OK);
	// Such a loader counts a single stage that is already done, so the first poll reports the end
	// and the resource is the very object held by res. Had res been released, the path would have
	// been loaded in stages again.
	EXPECT_EQ(ril->get_stage(), 1);
	EXPECT_EQ(ril->get_stage_count(), 1);
	EXPECT_EQ(ril->poll(), ERR_FILE_EOF);
	EXPECT_EQ(ril->get_resource(), res);
}

TEST_F(ResourceLoaderTest, AFailingStageFailsThePlainLoad) {
	Ref<StagedFormat> format;
	format.instance();
	format->fail_with = ERR_FILE_CORRUPT;
	install(format);
	Error err = OK;
	Ref<Resource> res;
	// Two reports are expected, in this order: the failed stage and then the load that found no
	// other loader. As bad.staged is not on disk, the second names a missing file, while err keeps
	// the code of the stage.
	EXPECT_REPORTS(res = ResourceLoader::load("res://bad.staged", "", false, &err),
	               "Condition ' err != OK ' is true. returned: RES()",
	               "Method/Function Failed, returning: RES() Cannot load resource \"res://bad.staged\": the file does not exist.");
	EXPECT_TRUE(res.is_null());
	EXPECT_EQ(err, ERR_FILE_CORRUPT);
}

TEST_F(ResourceLoaderTest, ALoaderWithNeitherFormEndsInsteadOfRecursing) {
	Ref<FunctionScript> script;
	script.instance();
	// The script answers nothing but the extension, so the loader is chosen for .none without
	// having anything to load with. Both entry points have to come to an end and say so.
	script->methods["get_recognized_extensions"] = [](const std::vector<Variant> &) {
		PoolVector<String> exts;
		exts.push_back("none");
		return Variant(exts);
	};
	Ref<ResourceFormatLoader> l;
	l.instance();
	l->set_script(script.get_ref_ptr());
	install(l);

	Error err = OK;
	Ref<Resource> res;
	EXPECT_REPORTS(res = ResourceLoader::load("res://x.none", "", true, &err),
	               "The loader ResourceFormatLoader provides neither load nor load_interactive: res://x.none",
	               "Method/Function Failed, returning: RES() Cannot load resource \"res://x.none\": the file does not exist.");
	EXPECT_TRUE(res.is_null());
	EXPECT_EQ(err, ERR_UNAVAILABLE);

	Ref<ResourceInteractiveLoader> ril;
	// The interactive entry point makes the same first report, but its second one carries no path
	// or cause.
	EXPECT_REPORTS(ril = ResourceLoader::load_interactive("res://x.none", "", true, &err),
	               "The loader ResourceFormatLoader provides neither load nor load_interactive: res://x.none",
	               "Method/Function Failed, returning: Ref<ResourceInteractiveLoader>()");
	EXPECT_TRUE(ril.is_null());
}

TEST_F(ResourceLoaderTest, AScriptLoadGivesAResourceOrAnErrorCode) {
	Ref<FunctionScript> script;
	script.instance();
	script->methods["get_recognized_extensions"] = [](const std::vector<Variant> &) {
		PoolVector<String> exts;
		exts.push_back("scr");
		return Variant(exts);
	};
	// The two arguments used are the path and the original path. An integer is taken as an error
	// code, null as no resource without an error, and a resource as the result; it is named after
	// the second argument so that the test can see what was passed.
	script->methods["load"] = [](const std::vector<Variant> &p_args) {
		if (String(p_args[0]).begins_with("res://int")) {
			return Variant(7);
		}
		if (String(p_args[0]).begins_with("res://null")) {
			return Variant();
		}
		Ref<Resource> res;
		res.instance();
		res->set_name(String(p_args[1]));
		return Variant(res);
	};
	Ref<ResourceFormatLoader> l;
	l.instance();
	l->set_script(script.get_ref_ptr());
	install(l);

	Error err = FAILED;
	Ref<Resource> res = ResourceLoader::load("good.scr", "", true, &err);
	ASSERT_TRUE(res.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_EQ(utf8(res->get_name()), "res://good.scr");

	EXPECT_REPORT(res = ResourceLoader::load("res://int.scr", "", true, &err), "Method/Function Failed, returning: RES() Cannot load resource \"res://int.scr\": the file does not exist.");
	// The integer comes back unchanged as the error, and no resource is given.
	EXPECT_EQ(err, 7);

	// Null lets the next loader try, with OK left behind.
	Ref<FakeLoader> after = fake("after", { "scr" }, false);
	res = ResourceLoader::load("res://null.scr", "", true, &err);
	ASSERT_TRUE(res.is_valid());
	EXPECT_EQ(utf8(res->get_name()), "after");
}

TEST_F(ResourceLoaderTest, FinalizeReportsUnfinishedLoads) {
	// Finalizing empties the whole table, the core's loaders included, so they are kept here to be
	// put back for the tests that follow.
	std::vector<Ref<ResourceFormatLoader>> table;
	for (int i = 0; i < ResourceLoader::get_loader_count(); i++) {
		table.push_back(ResourceLoader::get_loader(i));
	}
	// One unfinished load is entered into the map by hand and the other comes from a loader still
	// held open, so both kinds have to be reported.
	ASSERT_TRUE(ResourceLoader::_add_to_loading_map("res://left.res"));
	Ref<StagedFormat> format;
	format.instance();
	install(format);
	Ref<ResourceInteractiveLoader> ril = ResourceLoader::load_interactive("res://open.staged");
	ASSERT_TRUE(ril.is_valid());

	ReportCapture capture;
	ResourceLoader::finalize();
	std::vector<std::string> messages = capture.messages();
	// Sorted because the order in which the map is walked is not part of what is tested.
	std::sort(messages.begin(), messages.end());
	EXPECT_EQ(messages, (std::vector<std::string>{ "Exited while resource is being loaded: res://left.res", "Exited while resource is being loaded: res://open.staged" }));
	EXPECT_EQ(ResourceLoader::get_loader_count(), 0);

	// Back as the core set it up; the released loader finds no entry.
	ResourceLoader::initialize();
	for (const Ref<ResourceFormatLoader> &l : table) {
		ResourceLoader::add_resource_format_loader(l);
	}
	// The staged format left the table in finalize and was not in the saved copy, so TearDown has
	// nothing to remove.
	installed.clear();
	ril.unref();
	// The capture is still active, so a third message here would mean that releasing the loader
	// complained about its lost entry.
	EXPECT_TRUE(capture.messages().size() == 2);
}

// Loaders defined by script classes.

namespace {

class CustomLoaderTest : public ResourceLoaderTest {
protected:
	// Keeps the scripts alive: their paths can be loaded only through the cache, which forgets a
	// resource once its last reference is gone.
	std::vector<Ref<FunctionScript>> scripts;

	// A global script class with its script cached under its path, so that
	// loading the path finds it.
	void add_class(const char *p_name, const char *p_base, const char *p_path, const char *p_instance_base) {
		Ref<FunctionScript> s;
		s.instance();
		// The native class the script says it extends. It can differ from p_base, the name
		// registered with ScriptServer, which may be another script class, as with Derived and
		// Alpha.
		s->base_type = p_instance_base;
		s->set_path(p_path);
		scripts.push_back(s);
		ScriptServer::add_global_class(p_name, p_base, "Test", p_path);
	}
	// Loaders made from script classes are not in installed, so the base TearDown would leave them
	// in the table.
	void TearDown() override {
		ResourceLoader::remove_custom_loaders();
		ScriptServer::global_classes_clear();
		ResourceLoaderTest::TearDown();
	}
};

std::vector<std::string> scripted_loader_paths() {
	std::vector<std::string> paths;
	for (int i = 0; i < ResourceLoader::get_loader_count(); i++) {
		ScriptInstance *si = ResourceLoader::get_loader(i)->get_script_instance();
		if (si) {
			paths.push_back(utf8(si->get_script()->get_path()));
		}
	}
	return paths;
}

} // namespace

// The classes are registered out of order to show the sorting by name. Derived counts as a loader
// through Alpha, and NotALoader is passed over without becoming one.
TEST_F(CustomLoaderTest, ScriptClassesBecomeLoadersInNameOrderAtTheEnd) {
	add_class("Zeta", "ResourceFormatLoader", "res://zeta.gd", "ResourceFormatLoader");
	add_class("Alpha", "ResourceFormatLoader", "res://alpha.gd", "ResourceFormatLoader");
	add_class("Derived", "Alpha", "res://derived.gd", "ResourceFormatLoader");
	add_class("NotALoader", "Resource", "res://plain.gd", "Resource");
	const int before = ResourceLoader::get_loader_count();

	ResourceLoader::add_custom_loaders();
	EXPECT_EQ(scripted_loader_paths(), (std::vector<std::string>{ "res://alpha.gd", "res://derived.gd", "res://zeta.gd" }));
	EXPECT_EQ(ResourceLoader::get_loader_count(), before + 3);
	// The slot at the old count holds the first scripted loader, so the new ones were put behind
	// those already there.
	EXPECT_TRUE(ResourceLoader::get_loader(before)->get_script_instance() != nullptr);

	// A script that already has a loader gives false without a report, and removing an unknown
	// path is just as quiet, unlike remove_resource_format_loader, which reports a loader it
	// cannot find.
	EXPECT_NO_REPORT(EXPECT_FALSE(ResourceLoader::add_custom_resource_format_loader("res://alpha.gd")));
	EXPECT_NO_REPORT(ResourceLoader::remove_custom_resource_format_loader("res://nothing.gd"));

	ResourceLoader::remove_custom_resource_format_loader("res://derived.gd");
	EXPECT_EQ(scripted_loader_paths(), (std::vector<std::string>{ "res://alpha.gd", "res://zeta.gd" }));

	ResourceLoader::remove_custom_loaders();
	EXPECT_EQ(ResourceLoader::get_loader_count(), before);
}

TEST_F(CustomLoaderTest, BadScriptPathsAreReported) {
	add_class("Plain", "Resource", "res://plain.gd", "Resource");
	EXPECT_REPORT(EXPECT_FALSE(ResourceLoader::add_custom_resource_format_loader("res://plain.gd")), "Condition ' !valid_type ' is true. returned: false");

	// Stays in the cache for as long as this local holds it, so the load of its path succeeds and
	// the refusal is about its class.
	Ref<Resource> not_a_script;
	not_a_script.instance();
	not_a_script->set_path("res://not_script.res");
	EXPECT_REPORT(EXPECT_FALSE(ResourceLoader::add_custom_resource_format_loader("res://not_script.res")), "Condition ' !res->is_class(\"Script\") ' is true. returned: false");

	// The failed load makes its own report first, followed by that of the null result.
	EXPECT_REPORTS(EXPECT_FALSE(ResourceLoader::add_custom_resource_format_loader("res://missing.zzz")),
	               "Method/Function Failed, returning: RES() Cannot load resource \"res://missing.zzz\": the file does not exist.",
	               "Condition ' res.is_null() ' is true. returned: false");

	// A scripted loader added some other way is removed too.
	Ref<ResourceFormatLoader> other;
	other.instance();
	// This script does not even extend a loader class, yet its loader is removed: having a script
	// is what counts, not how the loader came into the table.
	other->set_script(scripts[0].get_ref_ptr());
	install(other, false);
	const int count = ResourceLoader::get_loader_count();
	ResourceLoader::remove_custom_loaders();
	EXPECT_EQ(ResourceLoader::get_loader_count(), count - 1);
}

namespace {

// Runs its farewell while it is being destroyed: its count has fallen to
// zero but it still holds its path in the cache, as a copy another thread
// is freeing does.
class FarewellResource : public Resource {
public:
	std::function<void()> farewell;
	// The body of a derived destructor runs before that of Resource, so the farewell finds the
	// cache entry still in place.
	~FarewellResource() {
		if (farewell) {
			farewell();
		}
	}
};

} // namespace

// What else holds the path when a load ends: another copy of the file that
// entered the cache while this one was read (the main thread and a thread
// reading one file at once) is given to this caller too; one that is being
// destroyed is no holder, and leaves the new copy's entry when it goes.
// Neither is reported.
TEST_F(ResourceLoaderTest, ALoadEndingBesideAnotherCopyOfItsFileGivesOneCachedCopy) {
	Ref<FakeLoader> l = fake("copy", { "copy" });
	Ref<Resource> first_in;
	// Stands in for another thread: while the load runs, a different copy is entered in the cache
	// under the same path, and then a second object is returned. The load has to drop that second
	// object and give its caller the copy in the cache. The other copy is held outside the
	// function so that it is still alive when the load ends.
	l->on_load = [&](const String &p_path, const String &, Error *r_error) {
		first_in.instance();
		first_in->set_path(p_path);
		if (r_error) {
			*r_error = OK;
		}
		Ref<Resource> mine;
		mine.instance();
		return mine;
	};
	{
		ReportCapture capture;
		Ref<Resource> got = ResourceLoader::load("res://a.copy");
		EXPECT_TRUE(capture.reports.empty()) << (capture.reports.empty() ? "" : capture.reports[0].message);
		ASSERT_TRUE(got.is_valid());
		EXPECT_EQ(got, first_in);
		EXPECT_EQ(ResourceCache::get("res://a.copy"), first_in.ptr());
	}
	first_in.unref();

	// From here on the fake makes a plain resource of its own for each load.
	l->on_load = nullptr;
	Ref<Resource> reloaded;
	{
		FarewellResource *going = memnew(FarewellResource);
		going->set_path("res://b.copy");
		// Loads the path again from inside the destructor. The cache entry then still points at
		// the dying object, which must not be handed out; a new copy is loaded and takes over the
		// entry.
		going->farewell = [&]() { reloaded = ResourceLoader::load("res://b.copy"); };
		ReportCapture capture;
		Ref<Resource> last(going);
		// Drops the only reference, which starts the destructor and with it the farewell. By the
		// time this returns, the old object is gone and reloaded is set.
		last.unref();
		EXPECT_TRUE(capture.reports.empty()) << (capture.reports.empty() ? "" : capture.reports[0].message);
	}
	ASSERT_TRUE(reloaded.is_valid());
	EXPECT_EQ(utf8(reloaded->get_path()), "res://b.copy");
	// The base destructor ran after the new copy had taken the entry, so this also shows that it
	// did not erase an entry that was no longer its own.
	EXPECT_EQ(ResourceCache::get("res://b.copy"), reloaded.ptr());
}
