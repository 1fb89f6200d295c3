/*
 * Checks the project settings store: how keys get their orders and defaults, how feature tags
 * redirect a read, how values of the wrong kind are answered, how listings are sorted and how
 * paths are mapped. The fixture builds one live store per test, and _GLOBAL_DEF reaches that same
 * store without being handed it, so a test that wants another must delete the current one first. A
 * setting passes through two steps, storing and defining: storing gives it a value and a high
 * order, while defining records a default and moves it into the low built-in range. Many tests
 * also capture the reports the store emits, because their number and wording are part of the
 * behaviour being held.
 */
#include "core/project_settings.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "core/io/compression.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/project_run_warnings.h"

#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

using namespace tandu_test;

namespace {

String project_settings_str(const std::string &p_s) {
	return String::utf8(p_s.c_str());
}

// A fresh store for each test; resource_path is reachable for path tests.
class Settings : public ProjectSettings {
public:
	void set_resource_path(const String &p_path) { resource_path = p_path; }
};

class ProjectSettingsTest : public ::testing::Test {
protected:
	// Owned by the fixture. A test may delete it and put a new store here, but has to leave a
	// pointer that TearDown can delete.
	Settings *ps = nullptr;

	void SetUp() override { ps = memnew(Settings); }
	void TearDown() override { memdelete(ps); }

	// Reads with reports captured and dropped, for tests that care about the value alone. Where a
	// warning is itself expected, the test calls get_setting under its own ReportCapture instead.
	Variant read(const String &p_key) {
		ReportCapture quiet;
		return ps->get_setting(p_key);
	}
};

// Pins the order in which the constructor defines its settings. Adding, removing or moving a
// definition there shifts the orders after it, and these numbers with them.
TEST_F(ProjectSettingsTest, BuiltInSettingsTakeTheBuiltInOrders) {
	const struct {
		const char *key;
		int order;
	} cases[] = {
		{ "application/config/name", 0 },
		{ "application/run/main_scene", 1 },
		{ "application/config/project_settings_override", 6 },
		{ "input/ui_accept", 7 },
		{ "input/ui_focus_prev", 11 },
		{ "input/ui_end", 19 },
		{ "debug/settings/profiler/max_functions", 20 },
		{ "compression/formats/zstd/long_distance_matching", 21 },
		{ "compression/formats/gzip/compression_level", 25 },
		{ "android/modules", 26 },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(ps->get_order(c.key), c.order) << c.key;
	}
	// The first setting stored afterwards takes the first order past them.
	ps->set_setting("game/first", 1);
	// The built-in settings fill orders 0 to 26, which is 27 of them, and 65536 + 27 = 65563.
	EXPECT_EQ(ps->get_order("game/first"), 65563);
	ps->set_setting("game/second", 2);
	EXPECT_EQ(ps->get_order("game/second"), 65564);
}

TEST_F(ProjectSettingsTest, DefaultInputActionsAreDictionariesWithTheirDefault) {
	const Dictionary accept = ps->get_setting("input/ui_accept");
	EXPECT_EQ(Variant(accept["deadzone"]), Variant(0.5f));
	const Array events = accept["events"];
	ASSERT_EQ(events.size(), 4);
	// A Ref taken from a Variant that holds another class is null, so the validity check below
	// also proves that the fourth event is a joypad button.
	Ref<InputEventJoypadButton> jb = events[3];
	ASSERT_TRUE(jb.is_valid());
	EXPECT_EQ(jb->get_button_index(), 0);
	// Nothing has changed the action since it was defined, so its value still equals the recorded
	// default and there is nothing to revert.
	EXPECT_FALSE(ps->property_can_revert("input/ui_accept"));

	const Dictionary prev = ps->get_setting("input/ui_focus_prev");
	const Array prev_events = prev["events"];
	ASSERT_EQ(prev_events.size(), 1);
	Ref<InputEventKey> tab = prev_events[0];
	ASSERT_TRUE(tab.is_valid());
	EXPECT_EQ(tab->get_scancode_with_modifiers(), uint32_t(KEY_TAB | KEY_MASK_SHIFT));
}

TEST_F(ProjectSettingsTest, CompressionGlobalsComeFromTheSettings) {
	memdelete(ps);
	// Cleared so that no dangling pointer is left while the test works with a store of its own.
	ps = nullptr;
	Settings *loaded = memnew(Settings);
	loaded->set_setting("compression/formats/zstd/compression_level", 9);
	loaded->set_setting("compression/formats/zlib/compression_level", 4);
	memdelete(loaded);
	// Values stored before the constructor's definitions are what a
	// project file gives; a new store reads its own.
	ps = memnew(Settings);
	// The Compression fields are static and outlive a store. The 9 and 4 given to the deleted
	// store do not carry over: constructing the new one sets the fields from its own defaults, 3
	// and -1.
	EXPECT_EQ(Compression::zstd_level, 3);
	EXPECT_EQ(Compression::zlib_level, -1);
	EXPECT_EQ(Compression::gzip_level, -1);
	EXPECT_EQ(Compression::zstd_window_log_size, 27);
	EXPECT_FALSE(Compression::zstd_long_distance_matching);
}

TEST_F(ProjectSettingsTest, StoringNilRemovesAndAStoreAgainStartsAnew) {
	ps->set_setting("game/speed", 3);
	_GLOBAL_DEF("game/speed", 1);
	ASSERT_TRUE(ps->has_setting("game/speed"));
	// Nil cannot be held as a value. Storing it drops the whole entry, including the default and
	// the built-in order that the definition above had recorded.
	ps->set_setting("game/speed", Variant());
	EXPECT_FALSE(ps->has_setting("game/speed"));
	ps->set_setting("game/speed", 5);
	// The key was in the built-in range after its definition. Being back at 65536 or above shows
	// that it was created afresh, as does the nil revert value below.
	EXPECT_GE(ps->get_order("game/speed"), 65536);
	EXPECT_EQ(ps->property_get_revert("game/speed"), Variant());
}

TEST_F(ProjectSettingsTest, CustomFeaturesAreSplitAndNeverStored) {
	ps->set_setting("_custom_features", "a,,b");
	EXPECT_TRUE(ps->has_custom_feature("a"));
	// The text is split at the commas without skipping empty pieces, so "a,,b" gives three
	// features: "a", "" and "b".
	EXPECT_TRUE(ps->has_custom_feature(""));
	EXPECT_TRUE(ps->has_custom_feature("b"));
	EXPECT_FALSE(ps->has_setting("_custom_features"));
	ps->set_setting("_custom_features", "c");
	// A second store adds to the feature set and does not replace it.
	EXPECT_TRUE(ps->has_custom_feature("a"));
}

TEST_F(ProjectSettingsTest, FeatureOverridesStandInForTheirBaseKey) {
	ps->set_setting("_custom_features", "demo,other");
	ps->set_setting("app/title.demo", "X");
	ps->set_setting("app/title", "Y");
	// The override wins although the base value was stored after it: reading "app/title" is
	// redirected to "app/title.demo" and gives "X", not "Y".
	EXPECT_EQ(read("app/title"), Variant("X"));
	EXPECT_TRUE(ps->has_setting("app/title.demo"));

	// The last valid override of a base wins.
	ps->set_setting("app/title.other", "Z");
	EXPECT_EQ(read("app/title"), Variant("Z"));

	ps->set_disable_feature_overrides(true);
	// "Y" was never overwritten. Overrides redirect the read and leave the base entry alone, so
	// switching them off brings it back.
	EXPECT_EQ(read("app/title"), Variant("Y"));
	ps->set_disable_feature_overrides(false);

	// A later tag names the feature; the base is the text before the first dot.
	ps->set_setting("a.b.demo", 1);
	ps->set_setting("a", 0);
	ps->set_setting("a.b", 2);
	// In "a.b.demo" the base is "a", and "demo" is the tag that makes the override valid even
	// though "b" is no feature. Hence "a" reads 1, while "a.b" has no override and keeps its own
	// 2.
	EXPECT_EQ(read("a"), Variant(1));
	EXPECT_EQ(read("a.b"), Variant(2));

	// A tag that is no feature records nothing.
	ps->set_setting("b", 0);
	ps->set_setting("b.x", 1);
	EXPECT_EQ(read("b"), Variant(0));

	// Removing the override's value leaves the mapping.
	ps->set_setting("app/title.other", Variant());
	{
		ReportCapture capture;
		// The redirect still leads to the removed key, so the read gives nil rather than falling
		// back to "Y" or to the earlier "X", and the warning names the override key instead of the
		// one asked for.
		EXPECT_EQ(ps->get_setting("app/title"), Variant());
		ASSERT_EQ(capture.reports.size(), 1u);
		EXPECT_EQ(capture.reports[0].message, "Property not found: app/title.other");
		EXPECT_EQ(capture.reports[0].type, Logger::ERR_WARNING);
	}
}

TEST_F(ProjectSettingsTest, GlobalDefKeepsALoadedValueAndRecordsTheDefault) {
	ps->set_setting("display/window/size/width", 800);
	const int order_before = ps->get_order("display/window/size/width");
	EXPECT_GE(order_before, 65536);
	// The stored 800 is the answer, while 1024 is kept only as the revert value. The third
	// argument marks the setting as needing a restart when changed, which shows up as a usage flag
	// in the listing.
	EXPECT_EQ(_GLOBAL_DEF("display/window/size/width", 1024, true), Variant(800));
	EXPECT_TRUE(ps->property_can_revert("display/window/size/width"));
	EXPECT_EQ(ps->property_get_revert("display/window/size/width"), Variant(1024));
	// Moved into the built-in range at its first definition, kept after.
	EXPECT_EQ(ps->get_order("display/window/size/width"), 27);
	_GLOBAL_DEF("display/window/size/width", 1024);
	EXPECT_EQ(ps->get_order("display/window/size/width"), 27);

	EXPECT_EQ(_GLOBAL_DEF("display/window/size/height", 600), Variant(600));
	EXPECT_FALSE(ps->property_can_revert("display/window/size/height"));
	// The built-in counter goes on from the width's 27. Defining the width a second time took no
	// order, or this would be 29.
	EXPECT_EQ(ps->get_order("display/window/size/height"), 28);
}

TEST_F(ProjectSettingsTest, AValueOfAnotherKindReadsAsTheDefaultAndIsKept) {
	struct Case {
		const char *name;
		Variant stored;
		Variant default_value;
		Variant answer;
	};
	// The first five rows hold kinds that cannot stand in for the default's kind, so the default
	// is the answer. The last three can: a real or a truth serves as a number and a path as a
	// text, and they come back unconverted, 0.25 staying 0.25 for a default of 60.
	const std::vector<Case> cases = {
		{ "text for a number", "wide", 1024, 1024 },
		{ "text for a truth", "yes", true, true },
		{ "number for a text", 3, "GLES3", "GLES3" },
		{ "list for a number", Array(), 60, 60 },
		{ "number for a colour", 5, Color(0.3, 0.3, 0.3), Color(0.3, 0.3, 0.3) },
		{ "a real for a number is a number", 0.25, 60, 0.25 },
		{ "a truth for a number is a number", true, 0, true },
		{ "a path for a text is a text", NodePath("a/b"), "", NodePath("a/b") },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const String key = String("game/") + c.name;
		ps->set_setting(key, c.stored);
		// For the first row "wide" is stored and 1024 is the default: the definition and
		// get_typed_setting both answer 1024, while a plain read still gives "wide".
		EXPECT_EQ(_GLOBAL_DEF(key, c.default_value), c.answer);
		EXPECT_EQ(ps->get_typed_setting(key), c.answer);
		// The project's own value stays for whoever reads or saves it.
		EXPECT_EQ(read(key), c.stored);
	}
	// A setting without a recorded default is read as stored.
	ps->set_setting("game/undefined", "wide");
	EXPECT_EQ(ps->get_typed_setting("game/undefined"), Variant("wide"));
}

TEST_F(ProjectSettingsTest, GlobalDefOfANilDefaultStoresNothingAndReportsEachBookkeepingStep) {
	ReportCapture capture;
	EXPECT_EQ(_GLOBAL_DEF("game/nothing", Variant(), true), Variant());
	EXPECT_FALSE(ps->has_setting("game/nothing"));
	// Storing the nil default creates no entry. The read that follows warns once, and the three
	// steps after it, for the default, the order and the restart mark, each fail the same check
	// for a missing key.
	ASSERT_EQ(capture.reports.size(), 4u);
	EXPECT_EQ(capture.reports[0].message, "Property not found: game/nothing");
	for (size_t i = 1; i < capture.reports.size(); i++) {
		EXPECT_EQ(capture.reports[i].message, "Condition ' !props.has(p_name) ' is true.");
	}
	// A later definition with a value starts it in the built-in range.
	EXPECT_EQ(_GLOBAL_DEF("game/nothing", 4), Variant(4));
	EXPECT_LT(ps->get_order("game/nothing"), 65536);
	EXPECT_EQ(ps->property_get_revert("game/nothing"), Variant(4));
}

TEST_F(ProjectSettingsTest, HeldDefinitionsTakeTheOrdersAndReportsOfWhereTheyAreApplied) {
	ps->set_setting("game/loaded", "five");
	List<ProjectSettings::HeldDefinition> held;
	// The report about a value of the wrong type depends on this switch. It is not part of the
	// store, so it is turned off again below before other tests run.
	ProjectRunWarnings::set_enabled(true);
	{
		ReportCapture capture;
		// From here until the call with nullptr, definitions and property descriptions are queued
		// in the list instead of being carried out.
		ps->hold_definitions(&held);
		// The answers a definition gives: the stored value, else the default
		// (also for a stored value of another kind).
		EXPECT_EQ(_GLOBAL_DEF("game/held", 1), Variant(1));
		// The stored "five" is a text and the default a number, so the answer is 2, just as it
		// would be without holding.
		EXPECT_EQ(_GLOBAL_DEF("game/loaded", 2, true), Variant(2));
		ps->set_custom_property_info("game/held", PropertyInfo(Variant::INT, "game/held", PROPERTY_HINT_ENUM, "A,B"));
		ps->hold_definitions(nullptr);
		// Nothing done yet: no report (not even of the wrong type), no setting.
		EXPECT_TRUE(capture.reports.empty());
		EXPECT_FALSE(ps->has_setting("game/held"));
		EXPECT_GE(ps->get_order("game/loaded"), int(ProjectSettings::NO_BUILTIN_ORDER_BASE));
		EXPECT_FALSE(ps->get_custom_property_info().has("game/held"));
	}
	// Defined after the held ones were requested but before they are applied, so it takes the next
	// built-in order ahead of them.
	_GLOBAL_DEF("game/first", 3);
	const int first = ps->get_order("game/first");
	{
		ReportCapture capture;
		// Replays the queue in the order it was filled, which gives "game/held" the order first +
		// 1 and "game/loaded" first + 2. The description of "game/held" has to come after its
		// definition, since describing a key that has no setting is refused.
		ps->apply_held_definitions(&held);
		// Just one report: "game/loaded" holds a text where a number is expected, while
		// "game/held" takes its own default.
		ASSERT_EQ(capture.reports.size(), 1u);
		EXPECT_NE(capture.reports[0].message.find("Setting \"game/loaded\" has a value of type String"), std::string::npos) << capture.reports[0].message;
	}
	ProjectRunWarnings::set_enabled(false);
	EXPECT_TRUE(held.empty());
	EXPECT_EQ(ps->get_order("game/held"), first + 1);
	EXPECT_EQ(ps->get_order("game/loaded"), first + 2);
	EXPECT_EQ(read("game/held"), Variant(1));
	EXPECT_EQ(ps->property_get_revert("game/loaded"), Variant(2));
	EXPECT_TRUE(ps->get_custom_property_info().has("game/held"));
	EXPECT_EQ(ps->get_custom_property_info()["game/held"].hint_string, "A,B");
	// Applied once: a second call has nothing left to do.
	ps->apply_held_definitions(&held);
	EXPECT_EQ(ps->get_order("game/held"), first + 1);
}

TEST_F(ProjectSettingsTest, MissingKeysAreReported) {
	// Orders start at 0, so -1 cannot be mistaken for a real one.
	EXPECT_REPORT(EXPECT_EQ(ps->get_order("none"), -1), "Condition ' !props.has(p_name) ' is true. returned: -1");
	EXPECT_REPORT(ps->set_order("none", 3), "Condition ' !props.has(p_name) ' is true.");
	EXPECT_REPORT(ps->set_initial_value("none", 3), "Condition ' !props.has(p_name) ' is true.");
	EXPECT_REPORT(ps->clear("none"), "Condition ' !props.has(p_name) ' is true.");
	EXPECT_REPORT(ps->set_custom_property_info("none", PropertyInfo(Variant::INT, "none")), "Condition ' !props.has(p_prop) ' is true.");
	EXPECT_FALSE(ps->get_custom_property_info().has("none"));
	// Asking whether a missing key can be reverted is simply answered with false, with no report
	// expected.
	EXPECT_FALSE(ps->property_can_revert("none"));
}

TEST_F(ProjectSettingsTest, ScriptsAddPropertyDescriptionsWithChecks) {
	ps->set_setting("game/mode", 1);
	const struct {
		Dictionary info;
		const char *message;
	} refused[] = {
		{ Dictionary(), "Condition ' !p_info.has(\"name\") ' is true." },
	};
	for (const auto &c : refused) {
		// Goes through call, as a script would, so the method's binding is checked along with its
		// conditions.
		EXPECT_REPORT(ps->call("add_property_info", c.info), c.message);
	}
	Dictionary no_type;
	no_type["name"] = "game/mode";
	EXPECT_REPORT(ps->call("add_property_info", no_type), "Condition ' !p_info.has(\"type\") ' is true.");
	// A Dictionary shares its contents when copied by assignment. Without duplicate the changes
	// below would reach no_type and spoil the cases built from it later.
	Dictionary missing = no_type.duplicate();
	missing["name"] = "game/none";
	missing["type"] = Variant::INT;
	EXPECT_REPORT(ps->call("add_property_info", missing), "Condition ' !props.has(pinfo.name) ' is true.");
	Dictionary bad_type = no_type.duplicate();
	// Types run from 0 to VARIANT_MAX - 1, so 27 is the first value past the end. The name is that
	// of an existing setting, which lets the call get past the earlier checks and reach this one.
	bad_type["type"] = 27;
	EXPECT_REPORT(ps->call("add_property_info", bad_type), "Index pinfo.type=27 out of size (Variant::VARIANT_MAX=27)");

	Dictionary good = no_type.duplicate();
	good["type"] = Variant::INT;
	good["hint"] = PROPERTY_HINT_ENUM;
	good["hint_string"] = "Easy,Hard";
	EXPECT_NO_REPORT(ps->call("add_property_info", good));
	const PropertyInfo &pi = ps->get_custom_property_info()["game/mode"];
	EXPECT_EQ(pi.hint, PROPERTY_HINT_ENUM);
	EXPECT_EQ(pi.hint_string, "Easy,Hard");
	// The script gave no usage, so the description carries the default one.
	EXPECT_EQ(pi.usage, uint32_t(PROPERTY_USAGE_DEFAULT));
}

TEST_F(ProjectSettingsTest, ListingSortsByOrderAndMarksUsage) {
	ps->set_setting("locale/fallback", "en");
	ps->set_setting("rendering/threads/thread_model.demo", 2);
	// Stored last of the three but defined, so it gets built-in order 27 and is listed ahead of
	// the two keys above, which stay at 65536 or higher.
	_GLOBAL_DEF("rendering/quality/x", 1, true);

	List<PropertyInfo> list;
	ps->get_property_list(&list);

	Map<String, PropertyInfo> by_name;
	Vector<String> names;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		by_name[E->get().name] = E->get();
		names.push_back(E->get().name);
	}
	ASSERT_TRUE(by_name.has("ProjectSettings"));
	EXPECT_EQ(by_name["ProjectSettings"].usage, uint32_t(PROPERTY_USAGE_CATEGORY));
	// Input actions are saved with the project but carry no editor flag, unlike the ordinary
	// settings checked next.
	EXPECT_EQ(by_name["input/ui_accept"].usage, uint32_t(PROPERTY_USAGE_STORAGE));
	EXPECT_EQ(by_name["locale/fallback"].usage, uint32_t(PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_EDITOR));
	EXPECT_EQ(by_name["rendering/quality/x"].usage, uint32_t(PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_EDITOR | PROPERTY_USAGE_RESTART_IF_CHANGED));
	const PropertyInfo &tm = by_name["rendering/threads/thread_model.demo"];
	// The description belongs to the base key "rendering/threads/thread_model". It is found for
	// the suffixed key too, although "demo" was not declared a feature here.
	EXPECT_EQ(tm.hint, PROPERTY_HINT_ENUM);
	EXPECT_EQ(tm.hint_string, "Single-Unsafe,Single-Safe,Multi-Threaded");
	EXPECT_EQ(by_name["application/run/main_scene"].hint_string, "*.tscn,*.scn,*.res");

	// The class's category, built-in orders, then the order of storing.
	EXPECT_LT(names.find("ProjectSettings"), names.find("application/config/name"));
	EXPECT_LT(names.find("application/config/name"), names.find("input/ui_accept"));
	EXPECT_LT(names.find("android/modules"), names.find("rendering/quality/x"));
	EXPECT_LT(names.find("rendering/quality/x"), names.find("locale/fallback"));
	EXPECT_LT(names.find("locale/fallback"), names.find("rendering/threads/thread_model.demo"));
}

// The keys of one group come in the listing's order, the listing itself the oracle.
TEST_F(ProjectSettingsTest, KeysWithAPrefixComeAsTheListingOrdersThem) {
	ps->set_setting("autoload/Zeta", "*res://zeta.tu");
	ps->set_setting("autoload/Alpha", "res://alpha.tscn");
	// Shares the letters of "autoload" but not the slash, so it belongs to the prefix "autoload"
	// and not to "autoload/".
	ps->set_setting("autoloads_elsewhere/x", 1);
	ps->set_setting("autoload/Mid", "res://mid.tu");
	// A tie in order falls back to the key.
	ps->set_order("autoload/Mid", ps->get_order("autoload/Zeta"));
	ps->set_setting("input/zz_custom", Dictionary());

	// The list includes a prefix without its slash and one that matches no key, for which both
	// sides must come out empty.
	const char *prefixes[] = { "autoload/", "input/", "autoload", "application/config/", "nothing/" };
	List<PropertyInfo> list;
	ps->get_property_list(&list);
	for (const char *prefix : prefixes) {
		SCOPED_TRACE(prefix);
		std::vector<std::string> expected;
		for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
			// The listing also has rows that are not settings, such as the class's category, so
			// the expected keys are limited to those the store holds.
			if (E->get().name.begins_with(prefix) && ps->has_setting(E->get().name)) {
				expected.push_back(E->get().name.utf8().get_data());
			}
		}
		List<String> keys;
		ps->get_keys_with_prefix(prefix, &keys);
		std::vector<std::string> got;
		for (const List<String>::Element *E = keys.front(); E; E = E->next()) {
			got.push_back(E->get().utf8().get_data());
		}
		EXPECT_EQ(got, expected);
	}

	List<String> autoloads;
	ps->get_keys_with_prefix("autoload/", &autoloads);
	ASSERT_EQ(autoloads.size(), 3);
	// Zeta was stored first and Mid was given its order, so the two tie and the key decides: Mid
	// before Zeta. Alpha has a higher order and comes last despite its name.
	EXPECT_EQ(autoloads[0], "autoload/Mid");
	EXPECT_EQ(autoloads[1], "autoload/Zeta");
	EXPECT_EQ(autoloads[2], "autoload/Alpha");
}

TEST_F(ProjectSettingsTest, GlobalizePathMapsTheVirtualRoots) {
	TestOS::get_test_singleton()->set_user_data_dir("/home/u/.data/game");
	const struct {
		const char *resource_path;
		const char *path;
		const char *global;
	} cases[] = {
		{ "/home/u/game", "res://icon.png", "/home/u/game/icon.png" },
		{ "/home/u/game", "res://", "/home/u/game/" },
		{ "/home/u/game", "user://save.dat", "/home/u/.data/game/save.dat" },
		{ "/home/u/game", "/etc/hosts", "/etc/hosts" },
		{ "", "res://icon.png", "icon.png" },
	};
	for (const auto &c : cases) {
		ps->set_resource_path(c.resource_path);
		EXPECT_EQ(ps->globalize_path(c.path), c.global) << c.path;
	}
	// The TestOS singleton is shared between tests, so the directory set above must not stay
	// behind.
	TestOS::get_test_singleton()->set_user_data_dir(".");
}

TEST_F(ProjectSettingsTest, LocalizePathFollowsTheFileSystem) {
	TempDir tmp;
	ASSERT_EQ(mkdir(tmp.file("game").c_str(), 0755), 0);
	ASSERT_EQ(mkdir(tmp.file("game/scenes").c_str(), 0755), 0);
	// A sibling whose path starts with the same characters as the project's. A plain prefix
	// comparison would take "game2/y.png" for a file of the project.
	ASSERT_EQ(mkdir(tmp.file("game2").c_str(), 0755), 0);
	tmp.write("game/scenes/x.tscn", "");
	tmp.write("game2/y.png", "");
	const String root = project_settings_str(tmp.file("game"));
	ps->set_resource_path(root);

	const struct {
		String path;
		String local;
	} cases[] = {
		{ root + "/scenes/x.tscn", "res://scenes/x.tscn" },
		{ root + "/scenes", "res://scenes" },
		{ root + "/scenes/new.tscn", "res://scenes/new.tscn" },
		{ root + "/scenes/../icon.png", "res://icon.png" },
		{ "res://a/../b.png", "res://b.png" },
		{ "user://x//y", "user://x/y" },
		{ "/etc/../etc/hosts", "/etc/hosts" },
		// Beside the project, not in it, although its name begins the same.
		{ project_settings_str(tmp.file("game2/y.png")), project_settings_str(tmp.file("game2/y.png")) },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(ps->localize_path(c.path), c.local) << c.path.utf8().get_data();
	}

	// Far deeper than any path the system takes: the missing levels are kept
	// as given below the deepest directory that exists.
	String deep;
	// 30000 levels of 6 characters make 180000, so no system call could accept the path whole, and
	// a lookup that recursed once per level would go very deep.
	for (int i = 0; i < 30000; i++) {
		deep += "level/";
	}
	EXPECT_EQ(ps->localize_path(root + "/scenes/" + deep + "x.png"), "res://scenes/" + deep + "x.png");
	// Here the deepest existing part is a file, not a directory, and the levels below it are still
	// kept. The substr drops the final slash, which the result does not have.
	EXPECT_EQ(ps->localize_path(root + "/scenes/x.tscn/" + deep), "res://scenes/x.tscn/" + deep.substr(0, deep.length() - 1));
	// A relative path is taken as relative to the project root.
	EXPECT_EQ(ps->localize_path(deep + "x.png"), "res://" + deep + "x.png");

	ps->set_resource_path("");
	EXPECT_EQ(ps->localize_path(root + "/scenes/x.tscn"), root + "/scenes/x.tscn");
	// Without a resource path the input comes back as it is, so even the ".." step stays.
	EXPECT_EQ(ps->localize_path("res://a/../b"), "res://a/../b");
}

} // namespace

namespace {

TEST_F(ProjectSettingsTest, ScriptMethodsReachTheStore) {
	ps->call("set_setting", "game/x", 4);
	EXPECT_EQ(ps->call("has_setting", "game/x"), Variant(true));
	EXPECT_EQ(ps->call("get_setting", "game/x"), Variant(4));
	ps->call("set_order", "game/x", 3);
	// An order given explicitly is taken as it is, even one inside the built-in range.
	EXPECT_EQ(ps->call("get_order", "game/x"), Variant(3));
	ps->call("set_initial_value", "game/x", 1);
	// The value 4 now differs from the initial value 1, which is what makes it revertible.
	EXPECT_EQ(ps->call("property_can_revert", "game/x"), Variant(true));
	EXPECT_EQ(ps->call("property_get_revert", "game/x"), Variant(1));
	ps->call("clear", "game/x");
	EXPECT_FALSE(ps->has_setting("game/x"));
	// This store was given no resource path, so globalizing only strips the prefix.
	EXPECT_EQ(ps->call("globalize_path", "res://a"), Variant("a"));
	// Only the type of the result is checked, since the error code comes back as a number whether
	// or not the save works.
	EXPECT_EQ(ps->call("save_custom", "x.cfg").get_type(), Variant::INT);
	EXPECT_EQ(ps->call("load_resource_pack", "none.pck"), Variant(false));
}

} // namespace

namespace {

TEST_F(ProjectSettingsTest, AProjectsOwnActionKeepsItsValueAndRevertsToTheDefault) {
	memdelete(ps);
	// As start-up does: the store first, then the project's values.
	ps = memnew(Settings);
	Dictionary mine;
	mine["deadzone"] = 0.2f;
	mine["events"] = Array();
	ps->set_setting("input/ui_left", mine);
	const Dictionary now = ps->get_setting("input/ui_left");
	EXPECT_EQ(now["deadzone"], Variant(0.2f));
	// Storing over a built-in action replaces its value but not its place: "input/ui_left" keeps
	// the order right after the 11 of "input/ui_focus_prev".
	EXPECT_EQ(ps->get_order("input/ui_left"), 12);
	EXPECT_TRUE(ps->property_can_revert("input/ui_left"));
	const Dictionary def = ps->property_get_revert("input/ui_left");
	// The project's action has no events, yet the recorded default still holds its two, so storing
	// a value leaves the default untouched.
	EXPECT_EQ(def["events"].operator Array().size(), 2);
}

} // namespace
