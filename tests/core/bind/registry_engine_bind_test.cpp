/*
 * Tests the script wrappers over the class registry, the engine settings, resource loading and
 * saving, and directories. Each wrapper is called directly or by name, and the test compares its
 * return value, the reports it leaves and, where it writes, what can be read back. Several tests
 * touch process-wide state: an Engine has to exist before its settings can be used, and a replaced
 * directory factory has to be put back.
 */
#include "core/bind/class_db_bind.h"
#include "core/bind/directory_bind.h"
#include "core/bind/engine_bind.h"
#include "core/bind/resource_loader_bind.h"
#include "core/bind/resource_saver_bind.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/func_ref.h"
#include "core/method_bind.h"
#include "core/resource.h"
#include "drivers/unix/dir_access_unix.h"
#include "support/file_test_util.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <set>
#include <sys/stat.h>

using namespace tandu_test;

namespace {

TEST(ClassDBBind, AnswersFromTheRegistryAsScriptValues) {
	_ClassDB db;
	EXPECT_TRUE(db.class_exists("Reference"));
	// A class counts as its own parent here, yet the list of inheriters below leaves the class
	// itself out.
	EXPECT_TRUE(db.is_parent_class("Reference", "Reference"));
	EXPECT_EQ(u8(db.get_parent_class("Reference")), "Object");
	PoolStringArray inheriters = db.get_inheriters_from_class("Reference");
	bool has_self = false;
	bool has_resource = false;
	for (int i = 0; i < inheriters.size(); i++) {
		has_self = has_self || inheriters[i] == "Reference";
		has_resource = has_resource || inheriters[i] == "Resource";
	}
	EXPECT_FALSE(has_self);
	EXPECT_TRUE(has_resource);

	Array methods = db.get_method_list("FuncRef", true);
	ASSERT_GT(methods.size(), 0);
	for (int i = 0; i < methods.size(); i++) {
		// One entry per method is all that this list carries.
		EXPECT_EQ(Dictionary(methods[i]).size(), 1);
	}
	EXPECT_EQ(db.get_signal("Object", "no_such_signal").size(), 0);
	EXPECT_EQ(u8(db.get_category("Object")), "");
	// The lookup answers 0 for an unknown name, which a real constant may also be, so
	// has_integer_constant is the silent way to ask first.
	EXPECT_REPORT(EXPECT_EQ(db.get_integer_constant("_File", "NO_SUCH"), 0), "Condition ' !found ' is true. returned: 0");
	EXPECT_NO_REPORT(EXPECT_FALSE(db.has_integer_constant("_File", "NO_SUCH")));
	EXPECT_TRUE(db.has_integer_constant("_File", "READ"));
}

TEST(ClassDBBind, InstancesAreCountedOrOwnedByTheCaller) {
	_ClassDB db;
	Variant counted = db.instance("Reference");
	ASSERT_EQ(counted.get_type(), Variant::OBJECT);
	Ref<Reference> ref = counted;
	ASSERT_TRUE(ref.is_valid());
	// One reference is held by the Variant and one by the Ref. A count of 3 would mean that
	// instance() kept one of its own, and the object would never be freed.
	EXPECT_EQ(ref->reference_get_count(), 2);

	Variant plain = db.instance("Object");
	Object *obj = plain;
	ASSERT_NE(obj, nullptr);
	// An unknown property is answered quietly, with nil or ERR_UNAVAILABLE; a null object, further
	// down, is refused with a report.
	EXPECT_EQ(db.get_property(obj, "no_such").get_type(), Variant::NIL);
	EXPECT_EQ(db.set_property(obj, "no_such", 1), ERR_UNAVAILABLE);
	// A plain Object is not counted, so the caller must free it. Both plain and obj still hold the
	// old address afterwards and must not be used.
	memdelete(obj);

	EXPECT_REPORT(EXPECT_EQ(db.set_property(nullptr, "x", 1), ERR_INVALID_PARAMETER), "Parameter ' p_object ' is null.");
	EXPECT_REPORT(EXPECT_EQ(db.get_property(nullptr, "x").get_type(), Variant::NIL), "Parameter ' p_object ' is null.");
}

TEST(EngineBind, SettingsReachTheFrameLoopWithTheirClamps) {
	_Engine *engine = _Engine::get_singleton();
	ASSERT_NE(engine, nullptr);
	// The wrapper exists without a core Engine. The one built next on the stack serves the
	// wrapper's calls for the rest of this test, so none may be there already.
	ASSERT_EQ(Engine::get_singleton(), nullptr);
	Engine core_engine;
	Engine *core = &core_engine;
	// Read before the refused writes, to show that a refusal keeps the old value.
	const int ips = core->get_iterations_per_second();
	const float scale = core->get_time_scale();

	// Out-of-range values meet two treatments: a negative frame rate or jitter fix is silently
	// raised to 0, while a bad iteration count or time scale is reported and dropped.
	engine->set_target_fps(-5);
	EXPECT_EQ(engine->get_target_fps(), 0);
	engine->set_physics_jitter_fix(-1.0);
	EXPECT_EQ(engine->get_physics_jitter_fix(), 0.0f);
	EXPECT_REPORT(engine->set_iterations_per_second(0), "Condition ' p_ips <= 0 ' is true.");
	EXPECT_EQ(engine->get_iterations_per_second(), ips);
	EXPECT_REPORT(engine->set_time_scale(NAN), "Condition ' !std::isfinite(p_scale) ' is true.");
	EXPECT_EQ(engine->get_time_scale(), scale);
	// Turning the hint on has no effect: it still reads false, both through the method and as a
	// property.
	engine->set_editor_hint(true);
	EXPECT_FALSE(engine->is_editor_hint());
	EXPECT_FALSE(bool(engine->get("editor_hint")));

	core->add_singleton(Engine::Singleton("Engine", engine));
	EXPECT_EQ(engine->get_singleton_object("Engine"), engine);
	EXPECT_FALSE(engine->has_singleton("NoSuchSingleton"));
	Dictionary version = engine->get_version_info();
	// Each part takes one byte of the number: 3.2.1 would give 3 * 65536 + 2 * 256 + 1 = 197121,
	// or 0x030201.
	EXPECT_EQ(int64_t(version["hex"]), int64_t(version["major"]) * 65536 + int64_t(version["minor"]) * 256 + int64_t(version["patch"]));
}

TEST(ResourceLoaderBind, LoadsReportsAndSavesThroughTheRegistries) {
	_ResourceLoader *loader = _ResourceLoader::get_singleton();
	_ResourceSaver *saver = _ResourceSaver::get_singleton();
	ASSERT_NE(loader, nullptr);
	ASSERT_NE(saver, nullptr);
	TempDir dir;

	ReportCapture capture;
	EXPECT_TRUE(loader->load(str(dir.file("missing.res"))).is_null());
	ASSERT_FALSE(capture.messages().empty());
	// Just the last message is compared, so reports made earlier during the load do not matter.
	EXPECT_EQ(capture.messages().back(), "Condition ' err != OK ' is true. returned: ret");

	EXPECT_REPORT(EXPECT_EQ(saver->save(str(dir.file("x.res")), RES(), (_ResourceSaver::SaverFlags)0), ERR_INVALID_PARAMETER), "Condition ' p_resource.is_null() ' is true. returned: ERR_INVALID_PARAMETER");
	Ref<Resource> res;
	res.instance();
	// An extension that no saver takes is told by the error code, distinct from the one for a null
	// resource.
	EXPECT_EQ(saver->save(str(dir.file("x.unknownext")), res, (_ResourceSaver::SaverFlags)0), ERR_FILE_UNRECOGNIZED);
	// An ASSERT, because the exists() check after it needs the file on disk.
	ASSERT_EQ(saver->save(str(dir.file("x.res")), res, (_ResourceSaver::SaverFlags)0), OK);
	EXPECT_TRUE(loader->exists(str(dir.file("x.res"))));
	EXPECT_EQ(loader->get_dependencies(str(dir.file("nothing.unknownext"))).size(), 0);
	EXPECT_GT(loader->get_recognized_extensions_for_type("").size(), 0);
	EXPECT_REPORT(loader->has(str(dir.file("x.res"))), "ResourceLoader.has() is deprecated, please replace it with the equivalent has_cached() or the new exists().");
}

TEST(DirectoryBind, ListsWithFiltersAndWorksOnAbsolutePaths) {
	TempDir dir;
	dir.write("a", "");
	dir.write(".b", "");
	dir.write("c", "");
	Ref<_Directory> d;
	d.instance();
	ASSERT_EQ(d->open(str(dir.path())), OK);

	// An empty name ends a listing, and asking once more must give an empty name again. Names go
	// into a set because a directory has no fixed order.
	auto listing = [&](bool p_skip_nav, bool p_skip_hidden) {
		std::set<std::string> names;
		EXPECT_EQ(d->list_dir_begin(p_skip_nav, p_skip_hidden), OK);
		for (String n = d->get_next(); !n.empty(); n = d->get_next()) {
			names.insert(u8(n));
		}
		EXPECT_EQ(u8(d->get_next()), "");
		return names;
	};
	EXPECT_EQ(listing(true, false), (std::set<std::string>{ "a", ".b", "c" }));
	// The two filters are independent: skipping hidden files drops ".b" but keeps "." and "..",
	// although they too begin with a dot.
	EXPECT_EQ(listing(false, true), (std::set<std::string>{ ".", "..", "a", "c" }));
	EXPECT_EQ(listing(true, true), (std::set<std::string>{ "a", "c" }));

	EXPECT_EQ(d->make_dir("sub"), OK);
	EXPECT_EQ(d->make_dir("sub"), ERR_ALREADY_EXISTS);
	EXPECT_TRUE(d->dir_exists(str(dir.file("sub"))));
	// A directory is not a file to file_exists, and a bare name is looked up in the opened
	// directory.
	EXPECT_FALSE(d->file_exists("sub"));
	EXPECT_TRUE(d->file_exists("a"));
	// Neither making a directory by absolute path nor a failed open may move the current
	// directory.
	const String before = d->get_current_dir();
	EXPECT_EQ(d->make_dir(str(dir.file("other"))), OK);
	EXPECT_EQ(d->get_current_dir(), before);
	EXPECT_NE(d->open(str(dir.file("missing"))), OK);
	EXPECT_EQ(d->get_current_dir(), before);
	EXPECT_EQ(d->get_space_left() % 1024, 0);
	EXPECT_EQ(d->remove(str(dir.file("other"))), OK);
	EXPECT_FALSE(d->dir_exists(str(dir.file("other"))));
}

// A file system reporting a fixed amount of free space.
struct FixedSpaceDirAccess : DirAccessUnix {
	// Static because the _Directory creates its own accessor, which the test has no pointer to;
	// changing this alters the answer of one already made.
	static uint64_t space;
	uint64_t get_space_left() override { return space; }
	// Returns a reference, so the test can both save the registered factory and write it back.
	static CreateFunc &factory(AccessType p_access) { return create_func[p_access]; }
};
uint64_t FixedSpaceDirAccess::space = 0;

// Free space is given whole, past 4 GiB too, rounded down to whole KiB: cut
// to a 32-bit int, 5 GiB read as 1 GiB and 3 GiB as a negative count.
TEST(DirectoryBind, FreeSpacePastFourGibibytesIsGivenWhole) {
	// The order matters: save the factory, register the fake, create the _Directory while the fake
	// is registered, then restore at once. The directory keeps the accessor it was created with,
	// and later tests get the usual one.
	const DirAccess::CreateFunc saved = FixedSpaceDirAccess::factory(DirAccess::ACCESS_RESOURCES);
	DirAccess::make_default<FixedSpaceDirAccess>(DirAccess::ACCESS_RESOURCES);
	Ref<_Directory> d;
	d.instance();
	FixedSpaceDirAccess::factory(DirAccess::ACCESS_RESOURCES) = saved;

	const struct {
		uint64_t space;
		int64_t given;
	} cases[] = {
		{ 0, 0 },
		{ 1023, 0 },
		{ (uint64_t(3) << 30) + 1500, (int64_t(3) << 30) + 1024 },
		{ (uint64_t(5) << 30) + 1023, int64_t(5) << 30 },
		{ uint64_t(1) << 50, int64_t(1) << 50 },
		{ UINT64_MAX, INT64_MAX / 1024 * 1024 },
	};
	for (const auto &c : cases) {
		FixedSpaceDirAccess::space = c.space;
		// 3 GiB and 1500 bytes comes back as 3 GiB and 1024. The largest unsigned value does not
		// fit the signed result, so it is held to INT64_MAX and then rounded down, giving
		// 9223372036854774784.
		EXPECT_EQ(d->get_space_left(), c.given) << c.space;
	}
}

} // namespace

struct TargetFpsCase {
	int64_t set;
	int64_t got;
};

// The core keeps the rate as a float: the largest int rounds up past the
// int range, and reading it back gave the smallest int instead.
TEST(EngineBind, TargetFrameRatesReadBackInsideTheIntRange) {
	// 2147483520 is the largest 32-bit float below 2^31 and survives unchanged; 2147483647 is
	// stored as 2147483648 and must be held to the int maximum when read.
	const TargetFpsCase cases[] = {
		{ -5, 0 },
		{ 0, 0 },
		{ 60, 60 },
		{ 16777216, 16777216 },
		{ 2147483520, 2147483520 },
		{ 2147483647, 2147483647 },
	};
	_Engine *engine = _Engine::get_singleton();
	ASSERT_NE(engine, nullptr);
	Engine core_engine;
	for (const TargetFpsCase &c : cases) {
		SCOPED_TRACE(c.set);
		engine->call("set_target_fps", c.set);
		EXPECT_EQ(int64_t(engine->call("get_target_fps")), c.got);
		// The property must agree with the method, since a script may read either.
		EXPECT_EQ(int64_t(engine->get("target_fps")), c.got);
	}
	engine->set_target_fps(0);
}
