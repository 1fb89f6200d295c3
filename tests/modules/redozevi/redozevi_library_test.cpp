/*
 * Tests how a library description picks a file for the platform, how it is saved and loaded, and
 * how native objects open, share, call into and close the chosen file. The first fixture registers
 * the module under a substitute OS, and the second adds a project folder holding two libraries
 * built from C. Counters inside the probe library show how often its entries ran, and is_loaded
 * shows whether a file is still mapped. The folder and the module's registration are shared by a
 * whole suite, so tests that change either put it back before they end.
 */
#include "modules/redozevi/nativescript/nativescript.h"
#include "modules/redozevi/redozevi.h"
#include "modules/redozevi/redozevi_api.h"
#include "modules/redozevi/register_types.h"

#include "core/array.h"
#include "core/class_db.h"
#include "core/io/config_file.h"
#include "core/os/file_access.h"
#include "core/io/resource_loader.h"
#include "core/project_settings.h"

#include "redozevi_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using redozevi_test::bits_tag;
using redozevi_test::build_library;
using redozevi_test::DeviceUnixOS;
using redozevi_test::is_loaded;
using redozevi_test::loaded_symbol;
using redozevi_test::rz_str;
using tandu_test::ReportCapture;
using tandu_test::ScopedOS;
using tandu_test::TempDir;

namespace {

// One line of a description's entry section: a key of feature tags joined by dots, and the library
// path it selects.
struct TunlibKey {
	std::string key;
	std::string value;
};

Ref<REDozeviLibrary> library_with_entries(const std::vector<TunlibKey> &p_entries) {
	Ref<ConfigFile> config;
	config.instance();
	for (const TunlibKey &entry : p_entries) {
		config->set_value("entry", rz_str(entry.key), rz_str(entry.value));
		Vector<String> dependencies;
		dependencies.push_back(rz_str(entry.value + ".dep"));
		config->set_value("dependencies", rz_str(entry.key), dependencies);
	}
	Ref<REDozeviLibrary> library;
	library.instance();
	library->set_config_file(config);
	return library;
}

class RedozeviLibraryTest : public ::testing::Test {
protected:
	// Replaces the OS for the length of one test, which is what makes the tag "Sailfish" hold.
	ScopedOS<DeviceUnixOS> scoped;

	// Registration happens once for the suite, so a test that unregisters the module has to
	// register it again.
	static void SetUpTestSuite() {
		register_redozevi_types();
	}
	static void TearDownTestSuite() {
		unregister_redozevi_types();
	}
};

TEST_F(RedozeviLibraryTest, EntryChoiceTakesTheFirstKeyWhoseTagsAllHold) {
	// A key whose two tags both hold on the substitute OS, whatever the word size of the build.
	const std::string here = "Sailfish." + bits_tag();
	struct Case {
		std::vector<TunlibKey> entries;
		std::string chosen;
	} cases[] = {
		{ { { "X11.64", "res://x11.so" }, { here, "res://device.so" } }, "res://device.so" },
		{ { { here, "res://device.so" }, { "X11.64", "res://x11.so" } }, "res://device.so" },
		// The first match wins, even over a key naming more tags.
		{ { { "Sailfish", "res://any.so" }, { here, "res://device.so" } }, "res://any.so" },
		// An empty tag never holds.
		{ { { "Sailfish.." + bits_tag(), "res://empty_tag.so" } }, "" },
		{ { { "Sailfish.Windows", "res://no.so" } }, "" },
		{ {}, "" },
	};
	for (const Case &c : cases) {
		Ref<REDozeviLibrary> library = library_with_entries(c.entries);
		EXPECT_EQ(library->get_current_library_path(), rz_str(c.chosen)) << c.chosen;
		Vector<String> dependencies = library->get_current_dependencies();
		if (c.chosen.empty()) {
			EXPECT_EQ(dependencies.size(), 0);
		} else {
			ASSERT_EQ(dependencies.size(), 1);
			EXPECT_EQ(dependencies[0], rz_str(c.chosen + ".dep"));
		}
	}
}

TEST_F(RedozeviLibraryTest, GeneralSettingsDefaultWithoutTheirSection) {
	// The configuration given here has no sections at all, so the four values below are the
	// defaults.
	Ref<REDozeviLibrary> library = library_with_entries({});
	EXPECT_FALSE(library->is_singleton());
	EXPECT_TRUE(library->should_load_once());
	EXPECT_EQ(library->get_symbol_prefix(), String("tandu_"));
	EXPECT_TRUE(library->is_reloadable());

	Ref<ConfigFile> config;
	config.instance();
	// Flags may be given as integers: 1 reads as true here and the 0 below as false.
	config->set_value("general", "singleton", 1);
	config->set_value("general", "load_once", false);
	config->set_value("general", "symbol_prefix", "mylib_");
	config->set_value("general", "reloadable", 0);
	library->set_config_file(config);
	EXPECT_TRUE(library->is_singleton());
	EXPECT_FALSE(library->should_load_once());
	EXPECT_EQ(library->get_symbol_prefix(), String("mylib_"));
	EXPECT_FALSE(library->is_reloadable());
	// The configuration given is read, not stored.
	EXPECT_NE(library->get_config_file(), config);
}

TEST_F(RedozeviLibraryTest, EntryPropertiesEditTheStoredConfiguration) {
	Ref<REDozeviLibrary> library;
	library.instance();
	// Takes effect at once: the path for the current platform is chosen again without a separate
	// step.
	library->set("entry/Sailfish", "res://a.so");
	EXPECT_EQ(library->get_current_library_path(), String("res://a.so"));
	EXPECT_EQ(String(library->get("entry/Sailfish")), String("res://a.so"));
	// An empty list still creates the key, so it shows up among the properties below.
	library->set("dependency/Sailfish", Vector<String>());

	List<PropertyInfo> properties;
	library->get_property_list(&properties);
	// Keeps the per-platform properties and leaves out the fixed ones, whose number does not
	// matter here.
	Vector<String> dynamic;
	for (const List<PropertyInfo>::Element *E = properties.front(); E; E = E->next()) {
		if (E->get().name.begins_with("entry/") || E->get().name.begins_with("dependency/")) {
			dynamic.push_back(E->get().name);
		}
	}
	ASSERT_EQ(dynamic.size(), 2);
	EXPECT_EQ(dynamic[0], String("entry/Sailfish"));
	EXPECT_EQ(dynamic[1], String("dependency/Sailfish"));

	TempDir dir;
	library->set_symbol_prefix("own_");
	REDozeviLibraryResourceSaver saver;
	ASSERT_EQ(saver.save(rz_str(dir.file("a.tunlib")), library), OK);
	Ref<ConfigFile> saved;
	saved.instance();
	ASSERT_EQ(saved->load(rz_str(dir.file("a.tunlib"))), OK);
	EXPECT_EQ(String(saved->get_value("entry", "Sailfish")), String("res://a.so"));
	EXPECT_EQ(String(saved->get_value("general", "symbol_prefix")), String("own_"));
	// Never set in this test, so the saver writes the default as well as the changed values.
	EXPECT_EQ(bool(saved->get_value("general", "load_once")), true);

	// Nil removes the key and the choice is made again without it.
	library->set("entry/Sailfish", Variant());
	EXPECT_EQ(library->get_current_library_path(), String());
	// The removed key has no default to fall back on, so reading it gives Nil together with a
	// report from the configuration.
	EXPECT_REPORT(EXPECT_EQ(library->get("entry/Sailfish").get_type(), Variant::NIL), "Method/Function Failed, returning: p_default");
}

TEST_F(RedozeviLibraryTest, LoaderAndSaverClaimOnlyTheirFiles) {
	REDozeviLibraryResourceLoader loader;
	// The extension is matched without regard to case, while another extension yields an empty
	// type name.
	EXPECT_EQ(loader.get_resource_type("res://lib/x.TUNLIB"), String("REDozeviLibrary"));
	EXPECT_EQ(loader.get_resource_type("res://lib/x.cfg"), String());
	EXPECT_TRUE(loader.handles_type("REDozeviLibrary"));
	EXPECT_FALSE(loader.handles_type("Resource"));

	Error err = OK;
	// A failed load still returns a description, an empty one. Callers learn of the failure from
	// the error value, not from a null reference.
	Ref<REDozeviLibrary> missing = loader.load("/nonexistent/x.tunlib", "", &err);
	ASSERT_TRUE(missing.is_valid());
	EXPECT_NE(err, OK);
	EXPECT_EQ(missing->get_current_library_path(), String());

	REDozeviLibraryResourceSaver saver;
	Ref<ConfigFile> other;
	other.instance();
	// A null resource is rejected for its type before the unwritable path can matter.
	EXPECT_EQ(saver.save("/nonexistent/x.tunlib", Ref<Resource>()), ERR_INVALID_DATA);
	List<String> extensions;
	saver.get_recognized_extensions(Ref<Resource>(), &extensions);
	EXPECT_TRUE(extensions.empty());
	EXPECT_TRUE(saver.recognize(missing));
	// The description from the failed load is still of the right type, so the saver offers its one
	// extension for it.
	saver.get_recognized_extensions(missing, &extensions);
	ASSERT_EQ(extensions.size(), 1);
	EXPECT_EQ(extensions.front()->get(), String("tunlib"));
}

// Loading, through libraries built from C.
class RedozeviLoadingTest : public RedozeviLibraryTest {
protected:
	// Created once per suite and shared by its tests. Files and links left behind would be seen by
	// later tests.
	static TempDir *project;
	static std::string probe;
	static std::string bare;

	// Built anew for every test. The suite setup has already filled the project pointer by then,
	// and the base fixture's OS is in place because base members are constructed first.
	tandu_test::ProjectDirScope project_scope{ project->path() };

	// Hides the base version of the same name, so the base has to be called explicitly, and before
	// the builds.
	static void SetUpTestSuite() {
		RedozeviLibraryTest::SetUpTestSuite();
		project = new TempDir;
		probe = build_library(project->path(), "probe_library.c", "libprobe.so");
		bare = build_library(project->path(), "bare_library.c", "libbare.so");
	}
	static void TearDownTestSuite() {
		delete project;
		project = nullptr;
		RedozeviLibraryTest::TearDownTestSuite();
	}

	// A failed build leaves an empty path. Checking here fails each test with that cause instead
	// of a confusing load error.
	void SetUp() override {
		ASSERT_FALSE(probe.empty());
		ASSERT_FALSE(bare.empty());
	}

	// An empty p_prefix leaves the default "tandu_" in place. The dependency added by
	// library_with_entries names a file that does not exist, and initialize succeeds all the same.
	static Ref<REDozeviLibrary> library_of(const std::string &p_path, bool p_load_once = true, const std::string &p_prefix = "") {
		Ref<REDozeviLibrary> library = library_with_entries({ { "Sailfish", p_path } });
		library->set_load_once(p_load_once);
		if (!p_prefix.empty()) {
			library->set_symbol_prefix(rz_str(p_prefix));
		}
		return library;
	}

	static Ref<REDozevi> native_of(const Ref<REDozeviLibrary> &p_library) {
		Ref<REDozevi> native;
		native.instance();
		native->set_library(p_library);
		return native;
	}

	// Asks the copy that is already mapped. The answer -1 means the counter could not be reached,
	// which keeps an unloaded library apart from a count of 0.
	static int probe_count(const char *p_counter) {
		int (*counter)() = loaded_symbol<int (*)()>(probe, p_counter);
		return counter ? counter() : -1;
	}
};

TempDir *RedozeviLoadingTest::project = nullptr;
std::string RedozeviLoadingTest::probe;
std::string RedozeviLoadingTest::bare;

TEST_F(RedozeviLoadingTest, LoadOnceSharesOneCopyUntilTheLastUserTerminates) {
	Ref<REDozeviLibrary> library = library_of("res://libprobe.so");
	Ref<REDozevi> first = native_of(library);
	Ref<REDozevi> second = native_of(library);
	ReportCapture capture;
	ASSERT_TRUE(first->initialize());
	ASSERT_TRUE(second->initialize());
	// Two successful initialize calls but one run of the init entry: the second object joined the
	// copy the first one opened.
	EXPECT_EQ(probe_count("probe_init_calls"), 1);

	// The one that loaded it goes first: the copy stays for the other.
	EXPECT_TRUE(first->terminate());
	EXPECT_TRUE(is_loaded(probe));
	EXPECT_EQ(probe_count("probe_terminate_calls"), 0);
	EXPECT_TRUE(second->terminate());
	EXPECT_FALSE(is_loaded(probe));

	// A later initialize loads it afresh.
	Ref<REDozevi> third = native_of(library);
	ASSERT_TRUE(third->initialize());
	// Reads 1 and not 2, because the counters live in the library's own data and started again
	// with the new copy.
	EXPECT_EQ(probe_count("probe_init_calls"), 1);
	EXPECT_TRUE(third->terminate());
	EXPECT_FALSE(is_loaded(probe));
}

// However the users of one load-once copy end (terminated, or a sharer
// dropped without terminate), the library's terminate entry runs exactly
// once and the copy is closed. The test holds its own handle on the file so
// that the counters can be read after the engine closed its copy.
TEST_F(RedozeviLoadingTest, ASharedCopyIsCleanedUpOnceHoweverItsUsersEnd) {
	// The ways a user can end. The loader is the object that initialized first, the sharer the one
	// that joined its copy.
	enum Step {
		TERMINATE_LOADER,
		TERMINATE_SHARER,
		DROP_SHARER,
	};
	struct Case {
		const char *name;
		std::vector<Step> steps;
	} cases[] = {
		{ "sharer dropped, then the loader terminates", { DROP_SHARER, TERMINATE_LOADER } },
		{ "loader terminates, then the sharer is dropped", { TERMINATE_LOADER, DROP_SHARER } },
		{ "sharer terminates, then the loader", { TERMINATE_SHARER, TERMINATE_LOADER } },
		{ "loader terminates, then the sharer", { TERMINATE_LOADER, TERMINATE_SHARER } },
	};
	Ref<REDozeviLibrary> library = library_of("res://libprobe.so");
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<REDozevi> loader = native_of(library);
		Ref<REDozevi> sharer = native_of(library);
		ReportCapture capture;
		ASSERT_TRUE(loader->initialize());
		// Taken after the loader opened the file, so it adds a reference to that same copy and the
		// init entry is not run for it.
		void *pin = dlopen(probe.c_str(), RTLD_NOW);
		ASSERT_NE(pin, nullptr);
		// The check is on the difference, so a case does not depend on the counter starting at
		// zero.
		const int terminated_before = probe_count("probe_terminate_calls");
		ASSERT_TRUE(sharer->initialize());
		for (Step step : c.steps) {
			switch (step) {
				case TERMINATE_LOADER:
					EXPECT_TRUE(loader->terminate());
					break;
				case TERMINATE_SHARER:
					EXPECT_TRUE(sharer->terminate());
					break;
				case DROP_SHARER:
					sharer.unref();
					break;
			}
		}
		// Lets go of a sharer that was terminated. Where DROP_SHARER already ran, the reference is
		// empty and this does nothing.
		sharer.unref();
		EXPECT_EQ(probe_count("probe_terminate_calls") - terminated_before, 1);
		// The table of shared copies is keyed by the path as written in the description, not by
		// the file's absolute path.
		EXPECT_FALSE(REDozeviLibrary::loaded_libraries->has("res://libprobe.so"));
		dlclose(pin);
		// With the test's own reference gone, a file still mapped would mean the engine had kept
		// one of its own.
		EXPECT_FALSE(is_loaded(probe));
	}
}

TEST_F(RedozeviLoadingTest, WithoutLoadOnceEachObjectRunsInitAndTerminate) {
	Ref<REDozeviLibrary> library = library_of("res://libprobe.so", false);
	Ref<REDozevi> first = native_of(library);
	Ref<REDozevi> second = native_of(library);
	ReportCapture capture;
	ASSERT_TRUE(first->initialize());
	ASSERT_TRUE(second->initialize());
	// The system's loader gives the same file one copy.
	EXPECT_EQ(probe_count("probe_init_calls"), 2);
	EXPECT_TRUE(first->terminate());
	// Read while the second object still holds the file. After its terminate the counter is no
	// longer reachable, so just the unloading is checked.
	EXPECT_EQ(probe_count("probe_terminate_calls"), 1);
	EXPECT_TRUE(second->terminate());
	EXPECT_FALSE(is_loaded(probe));
}

TEST_F(RedozeviLoadingTest, InitOptionsHandTheTablesAndTheReports) {
	Ref<REDozeviLibrary> library = library_of("res://libprobe.so");
	Ref<REDozevi> native = native_of(library);
	ReportCapture capture;
	ASSERT_TRUE(native->initialize());
	typedef const tandu_init_options *(*OptionsFunc)();
	// The probe hands back the options it was given at init, so they are read while the native
	// object is still initialized.
	OptionsFunc options_of = loaded_symbol<OptionsFunc>(probe, "probe_options");
	ASSERT_NE(options_of, nullptr);
	const tandu_init_options *options = options_of();
	EXPECT_EQ(options->in_editor, 0);
	EXPECT_EQ(options->core_api_hash, ClassDB::get_api_hash(ClassDB::API_CORE));
	EXPECT_EQ(options->no_api_hash, ClassDB::get_api_hash(ClassDB::API_NONE));
	// The library receives the description object itself, compared by address, and not a copy of
	// it.
	EXPECT_EQ(options->library, static_cast<tandu_object *>(library.ptr()));
	EXPECT_EQ(options->api_struct, &api_struct);

	// Both messages come from the probe during init and carry the library's path as their file.
	// They do not make initialize fail.
	ASSERT_EQ(capture.reports.size(), 2u);
	EXPECT_EQ(capture.reports[0].function, "redozevi_init");
	EXPECT_EQ(capture.reports[0].file, "res://libprobe.so");
	EXPECT_EQ(capture.reports[0].line, 0);
	EXPECT_EQ(capture.reports[0].message, "Error loading REDozevi file res://libprobe.so: Extension \"probe\" can't be loaded.\nGot version 1.0 but needs 1.1!");
	EXPECT_EQ(capture.reports[1].message, "Error loading REDozevi file res://libprobe.so: probe loaded");
	EXPECT_TRUE(native->terminate());
}

TEST_F(RedozeviLoadingTest, EntryPointsAreLookedUpAfterThePrefix) {
	// The bare library defines mylib_redozevi_init and no terminate.
	Ref<REDozevi> wrong = native_of(library_of("res://libbare.so"));
	// The symbol looked up is the prefix followed by "redozevi_init", so the default prefix gives
	// "tandu_redozevi_init", which this library lacks. The file opened for the lookup is closed
	// again.
	EXPECT_REPORTS(EXPECT_FALSE(wrong->initialize()), "Method/Function Failed, returning: ERR_CANT_RESOLVE", "Failed to obtain tandu_redozevi_init symbol");
	EXPECT_FALSE(wrong->is_initialized());
	EXPECT_FALSE(is_loaded(bare));

	Ref<REDozevi> right = native_of(library_of("res://libbare.so", true, "mylib_"));
	EXPECT_NO_REPORT(EXPECT_TRUE(right->initialize()));
	// A missing terminate entry is accepted in silence: the object still ends and the file is
	// closed.
	EXPECT_NO_REPORT(EXPECT_TRUE(right->terminate()));
	EXPECT_FALSE(is_loaded(bare));
	// A second terminate finds no handle and answers false with a report instead of closing again.
	EXPECT_REPORT(EXPECT_FALSE(right->terminate()), "No valid library handle, can't terminate REDozevi object");
}

TEST_F(RedozeviLoadingTest, InitializeRefusesWhatIsNoFileOfTheProject) {
	struct Case {
		std::string path;
		std::string message;
	} cases[] = {
		{ "", "No library set for this platform" },
		{ probe, "Native library path refused, only files of the project load: " + probe },
		{ "user://libprobe.so", "Native library path refused, only files of the project load: user://libprobe.so" },
		{ "http://example.com/libprobe.so", "Native library path refused, only files of the project load: http://example.com/libprobe.so" },
		{ "res://../libprobe.so", "Native library path refused, it leads out of the project: res://../libprobe.so" },
		{ "res://a/../../libprobe.so", "Native library path refused, it leads out of the project: res://a/../../libprobe.so" },
		{ "res://missing.so", "Native library file not found: " + project->path() + "/missing.so" },
	};
	for (const Case &c : cases) {
		Ref<REDozevi> native = native_of(library_of(c.path));
		EXPECT_REPORT(EXPECT_FALSE(native->initialize()), c.message);
		EXPECT_FALSE(native->is_initialized());
	}
	Ref<REDozevi> without;
	without.instance();
	EXPECT_REPORT(EXPECT_FALSE(without->initialize()), "No library set, can't initialize REDozevi object");
	EXPECT_NO_REPORT(without->set_library(library_of("res://libprobe.so")));
	// The library can be set once. A second attempt is reported even though it names the same
	// file.
	EXPECT_REPORT(without->set_library(library_of("res://libprobe.so")), "Condition ' library.is_valid() ' is true.");
	// A relative path is the project's.
	Ref<REDozevi> relative = native_of(library_of("libprobe.so"));
	ReportCapture capture;
	EXPECT_TRUE(relative->initialize());
	EXPECT_TRUE(relative->terminate());
}

// A symbolic link in the project may lead out of it, to the file or to a
// folder on its way: judged by where it leads, refused before it is opened.
TEST_F(RedozeviLoadingTest, LinksInTheProjectLoadOnlyWhatIsInsideIt) {
	TempDir outside;
	// A library that would load if it were opened, so a failure below comes from the path check
	// and not from a broken file.
	const std::string stranger = build_library(outside.path(), "probe_library.c", "libstranger.so");
	ASSERT_FALSE(stranger.empty());
	ASSERT_EQ(symlink(stranger.c_str(), project->file("linked.so").c_str()), 0);
	ASSERT_EQ(symlink(outside.path().c_str(), project->file("elsewhere").c_str()), 0);
	ASSERT_EQ(symlink("libprobe.so", project->file("alias.so").c_str()), 0);
	ASSERT_EQ(mkdir(project->file("inner").c_str(), 0700), 0);
	// Relative to "inner", this leads to "elsewhere" in the project, which is itself a link to the
	// outside folder. Following just the first link would still look like a path within the
	// project.
	ASSERT_EQ(symlink("../elsewhere/libstranger.so", project->file("inner/deep.so").c_str()), 0);

	const char *refused[] = { "res://linked.so", "res://elsewhere/libstranger.so", "res://inner/deep.so" };
	for (const char *path : refused) {
		Ref<REDozevi> native = native_of(library_of(path));
		EXPECT_REPORT(EXPECT_FALSE(native->initialize()), std::string("Native library path refused, it leads out of the project: ") + path);
		EXPECT_FALSE(native->is_initialized());
		// Shows that the refusal came before opening: the outside file was never left mapped.
		EXPECT_FALSE(is_loaded(stranger));
	}
	// A link that stays inside the project is an ordinary file of it.
	Ref<REDozevi> alias = native_of(library_of("res://alias.so"));
	ReportCapture capture;
	EXPECT_TRUE(alias->initialize());
	EXPECT_TRUE(alias->terminate());

	// The folder is shared by the suite, so the links are removed again. The link inside "inner"
	// goes first, because rmdir needs an empty folder, and unlinking "elsewhere" removes the link
	// and not what it points to.
	unlink(project->file("inner/deep.so").c_str());
	rmdir(project->file("inner").c_str());
	unlink(project->file("alias.so").c_str());
	unlink(project->file("elsewhere").c_str());
	unlink(project->file("linked.so").c_str());
}

TEST_F(RedozeviLoadingTest, CallNativeReachesOnlyTheLibrarysOwnProcedures) {
	Ref<REDozevi> native = native_of(library_of("res://libprobe.so"));
	EXPECT_REPORT(EXPECT_EQ(native->call_native("standard_varcall", "probe_answer", Array()).get_type(), Variant::NIL), "No valid library handle, can't call native procedure \"probe_answer\" of REDozevi object");
	// Takes up the two messages the probe reports at init, which are no concern of this test.
	ReportCapture init_reports;
	ASSERT_TRUE(native->initialize());
	{
		ReportCapture capture;
		Variant answer = native->call_native("standard_varcall", "probe_answer", Array());
		EXPECT_EQ(answer.get_type(), Variant::INT);
		EXPECT_EQ(int(answer), 42);
		EXPECT_TRUE(capture.reports.empty());
	}
	EXPECT_REPORT(EXPECT_EQ(native->call_native("no_such_type", "probe_answer", Array()).get_type(), Variant::NIL), "No handler for native call type \"no_such_type\" found");
	// The C library's own functions resolve through the library's scope:
	// refused, never called.
	EXPECT_REPORT(EXPECT_EQ(native->call_native("standard_varcall", "system", Array()).get_type(), Variant::NIL), "Native procedure \"system\" refused, the library does not define it");
	// A name found nowhere fails in the lookup. That differs from "system" above, which the lookup
	// does find and the ownership check turns down.
	EXPECT_REPORT(EXPECT_EQ(native->call_native("standard_varcall", "no_such_procedure", Array()).get_type(), Variant::NIL), "Method/Function Failed, returning: ERR_CANT_RESOLVE");
	EXPECT_TRUE(native->terminate());
}

TEST_F(RedozeviLoadingTest, SingletonLibrariesStartWithTheModuleAndStopWithIt) {
	project->write("probe.tunlib", "[entry]\nSailfish=\"res://libprobe.so\"\n");
	project->write("bare.tunlib", "[general]\nsymbol_prefix=\"mylib_\"\n[entry]\nSailfish=\"res://libbare.so\"\n");
	Array singletons;
	singletons.push_back("res://probe.tunlib");
	singletons.push_back("res://bare.tunlib");
	singletons.push_back("res://missing.tunlib");
	ProjectSettings *settings = ProjectSettings::get_singleton();
	ASSERT_NE(settings, nullptr);

	// Singletons start during registration, so the module is taken down first and registered again
	// with the setting in place.
	unregister_redozevi_types();
	settings->set_setting("redozevi/singletons", singletons);
	{
		ReportCapture capture;
		register_redozevi_types();
		std::vector<std::string> messages = capture.messages();
		// The second has no singleton entry; the third names no file (the
		// loader still gives a description, which names no library).
		EXPECT_NE(std::find(messages.begin(), messages.end(), "No tandu_redozevi_singleton in \"res://libbare.so\" found"), messages.end());
		EXPECT_NE(std::find(messages.begin(), messages.end(), "No library set for this platform"), messages.end());
	}
	// The singleton entry runs in addition to init, once each.
	EXPECT_EQ(probe_count("probe_singleton_calls"), 1);
	EXPECT_EQ(probe_count("probe_init_calls"), 1);
	// Lacking a singleton entry is reported but does not close the library. It stays open until
	// the module is unregistered.
	EXPECT_TRUE(is_loaded(bare));
	{
		ReportCapture capture;
		unregister_redozevi_types();
	}
	EXPECT_FALSE(is_loaded(probe));
	EXPECT_FALSE(is_loaded(bare));

	// Setting Nil removes the setting, so the registration below starts no singletons.
	settings->set_setting("redozevi/singletons", Variant());
	EXPECT_FALSE(settings->has_setting("redozevi/singletons"));
	// Puts the module back for the tests that follow and for the suite's own teardown, which
	// unregisters it.
	register_redozevi_types();
}

// A singleton library that also supplies native scripts is loaded once, and
// unloaded once both its users let go, at the module's unregistration.
TEST_F(RedozeviLoadingTest, ASingletonLibrarySharedWithNativeScriptsIsUnloadedOnce) {
	project->write("shared.tunlib", "[general]\nsingleton=true\n[entry]\nSailfish=\"res://libprobe.so\"\n");
	Array singletons;
	singletons.push_back("res://shared.tunlib");
	ProjectSettings *settings = ProjectSettings::get_singleton();
	ASSERT_NE(settings, nullptr);
	unregister_redozevi_types();
	settings->set_setting("redozevi/singletons", singletons);
	{
		ReportCapture capture;
		register_redozevi_types();
		Ref<REDozeviLibrary> library = ResourceLoader::load("res://shared.tunlib");
		ASSERT_TRUE(library.is_valid());
		// A native script starts the library in the language: the copy is
		// shared (the probe has no native-script hook, which is reported).
		Ref<NativeScript> script;
		script.instance();
		script->set_library(library);
		// The test drives the language by hand here, before looking for the library in its table.
		NativeScriptLanguage::singleton->frame();
		ASSERT_TRUE(NativeScriptLanguage::singleton->library_natives.has("res://libprobe.so"));
		EXPECT_TRUE(NativeScriptLanguage::singleton->library_natives["res://libprobe.so"]->is_initialized());
		// The module's singleton and the language both use the file, yet init ran once: the
		// language joined the copy already open.
		EXPECT_EQ(probe_count("probe_init_calls"), 1);
		script.unref();
		// Runs while the description is still referenced. Holding a description does not keep the
		// library's file open.
		unregister_redozevi_types();
	}
	EXPECT_FALSE(is_loaded(probe));
	settings->set_setting("redozevi/singletons", Variant());
	register_redozevi_types();
}

} // namespace
