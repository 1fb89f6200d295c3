/*
 * Registers the scene classes once for the whole process and checks what that leaves behind:
 * classes, loaders, savers, project settings and the default theme. The first registration runs
 * under a platform that takes a note at each yield, and the later tests read those notes or
 * unregister and register again. All this state is global, so a test that restarts must end
 * registered, with the theme settings back at their defaults. The last fixtures count theme builds
 * and texture uploads to show that the default theme is built on first request and not by
 * registration.
 */
#include "scene/register_scene_types.h"

#include "core/class_db.h"
#include "core/io/resource_format_binary.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/error_list.h"
#include "core/project_settings.h"
#include "core/reference.h"
#include "scene/gui/control.h"
#include "scene/main/scene_tree.h"
#include "scene/resources/font.h"
#include "scene/resources/dynamic_font.h"
#include "scene/resources/mesh.h"
#include "scene/resources/shader.h"
#include "scene/resources/material.h"
#include "scene/resources/resource_format_text.h"
#include "scene/resources/resource_format_loader_stream_texture.h"
#include "scene/resources/texture.h"
#include "scene/resources/texture_layered.h"
#include "scene/resources/default_theme/default_theme.h"
#include "scene/resources/style_box.h"
#include "scene/resources/theme.h"
#include "scene/scene_string_names.h"
#include "support/project_dir_scope.h"
#include "support/scene_types_server.h"
#include "support/test_os.h"
#include "support/test_support.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

using namespace tandu_test;

namespace {

// One row of tests/data/scene_classes.txt.
struct ListedClass {
	// Counted from 1; it is also an index into the notes taken at the yields.
	int group = 0;
	bool abstract = false;
	// A disabled class is registered and exposed but cannot be created.
	bool disabled = false;
	std::string name;
};

// Reads the list on the first call and keeps it. A row is three words: "3 abstract Foo" gives
// group 3, the abstract flag and the name Foo, and any kind other than "abstract" or "disabled"
// leaves both flags false. A file that cannot be opened gives an empty list, which
// ListHasItsCounts catches.
const std::vector<ListedClass> &listed_classes() {
	static const std::vector<ListedClass> rows = [] {
		std::vector<ListedClass> result;
		std::ifstream in(data_path("scene_classes.txt"));
		std::string line;
		while (std::getline(in, line)) {
			if (line.empty() || line[0] == '#') {
				continue;
			}
			std::istringstream fields(line);
			ListedClass row;
			std::string kind;
			fields >> row.group >> kind >> row.name;
			row.abstract = kind == "abstract";
			row.disabled = kind == "disabled";
			result.push_back(row);
		}
		return result;
	}();
	return rows;
}

// Asks only about listed names, so classes registered by other parts of the engine do not disturb
// the comparisons. The set is ordered by name, which keeps two results comparable.
std::set<std::string> exposed_listed_classes() {
	std::set<std::string> exposed;
	for (const ListedClass &row : listed_classes()) {
		if (ClassDB::class_exists(row.name.c_str()) && ClassDB::is_class_exposed(row.name.c_str())) {
			exposed.insert(row.name);
		}
	}
	return exposed;
}

// A platform that notes, at each yield, which listed classes are exposed by
// then: the yields fall between the groups, so the difference between two
// notes is what one group registered.
class YieldRecordingOS : public TestOS {
public:
	// Borrowed, and to be set before the first yield, which writes through it unchecked.
	std::vector<std::set<std::string>> *notes = nullptr;
	void yield() override { notes->push_back(exposed_listed_classes()); }
};

// Given a value before registration and looked up again in the test of the layer names.
const char *PROJECT_LAYER_NAME = "layer_names/2d_physics/layer_7";

// Takes down the first registration once every test has run.
class RegistrationTeardown : public ::testing::EmptyTestEventListener {
public:
	// Set only when first_registration had to make the settings itself; settings that were already
	// there are not freed here.
	ProjectSettings *settings = nullptr;
	RecordingVisualServer *server = nullptr;
	// Goes backwards through the set-up: classes and theme first, while the server that holds the
	// theme's textures still exists, then the server, then the settings.
	void OnEnvironmentsTearDownStart(const ::testing::UnitTest &) override {
		unregister_scene_types();
		delete server;
		if (settings) {
			memdelete(settings);
		}
	}
};

// The process's first registration, watched through the yields; a project
// value is in place beforehand to show it wins over the default.
const std::vector<std::set<std::string>> &first_registration() {
	// Whichever test runs first does the work; later calls return the same notes. They stay
	// allocated, so the reference is good until the process ends.
	static std::vector<std::set<std::string>> *notes = nullptr;
	if (!notes) {
		notes = new std::vector<std::set<std::string>>;
		// Appended to the test framework's listeners below, which then own and delete it.
		RegistrationTeardown *teardown = new RegistrationTeardown;
		if (!ProjectSettings::get_singleton()) {
			teardown->settings = memnew(ProjectSettings);
		}
		// Has to come before registration: the test of the layer names expects this value to
		// survive while the default stays empty.
		ProjectSettings::get_singleton()->set(PROJECT_LAYER_NAME, "walls");
		// As at start-up, the rendering server is in place before the
		// scene classes and stays to the end: the default theme's textures
		// live on it.
		teardown->server = new RecordingVisualServer;
		ensure_png_decoder();
		{
			// In place only during this one registration, so later restarts add nothing to the
			// notes.
			ScopedOS<YieldRecordingOS> os;
			os.os.notes = notes;
			register_scene_types();
		}
		::testing::UnitTest::GetInstance()->listeners().Append(teardown);
	}
	return *notes;
}

class RegisterSceneTypesTest : public ::testing::Test {
protected:
	// Lets each test run alone or in any order, since none depends on another having registered
	// the classes.
	void SetUp() override { first_registration(); }
};

TEST_F(RegisterSceneTypesTest, ListHasItsCounts) {
	const std::vector<ListedClass> &rows = listed_classes();
	int abstract = 0;
	std::set<std::string> names;
	for (const ListedClass &row : rows) {
		abstract += row.abstract;
		// A repeated name would be dropped by the set, so equal sizes below prove that no class is
		// listed twice.
		names.insert(row.name);
		// The bound also protects the next test, which reads the note at group + 1: with 17 notes
		// the last index is 16, reached by group 15.
		EXPECT_TRUE(row.group >= 1 && row.group <= 15) << row.name;
	}
	EXPECT_EQ(rows.size(), 326u);
	EXPECT_EQ(names.size(), rows.size());
	// Disabled classes count among these 289; with the 37 abstract ones they make the 326 rows.
	EXPECT_EQ(int(rows.size()) - abstract, 289);
	EXPECT_EQ(abstract, 37);
}

TEST_F(RegisterSceneTypesTest, ClassesComeInTheirGroupsWithTheirKind) {
	const std::vector<std::set<std::string>> &notes = first_registration();
	// One yield after the string names, one before each group, one after.
	ASSERT_EQ(notes.size(), 17u);
	// Notes 0 and 1 both come before group 1, so group g lies between notes g and g + 1.
	EXPECT_TRUE(notes[1].empty());

	std::vector<std::string> missing;
	int registered = 0;
	for (const ListedClass &row : listed_classes()) {
		// A listed class that does not exist is printed below and does not fail the test.
		if (!ClassDB::class_exists(row.name.c_str())) {
			missing.push_back(row.name);
			continue;
		}
		registered++;
		EXPECT_TRUE(ClassDB::is_class_exposed(row.name.c_str())) << row.name;
		// Absent from the note before its group and present in the one after it: together these
		// pin the class to exactly that group.
		EXPECT_FALSE(notes[row.group].count(row.name)) << row.name << " registered before group " << row.group;
		EXPECT_TRUE(notes[row.group + 1].count(row.name)) << row.name << " not registered by the end of group " << row.group;
		EXPECT_EQ(ClassDB::can_instance(row.name.c_str()), !row.abstract && !row.disabled) << row.name;
	}

	std::cout << "listed classes not in the engine yet: " << missing.size() << std::endl;
	for (const std::string &name : missing) {
		std::cout << "  " << name << std::endl;
	}
	// The total can be checked only when no listed class was skipped.
	if (missing.empty()) {
		EXPECT_EQ(registered, 289 + 37);
	}
	// Nothing listed is registered after the last group.
	EXPECT_EQ(notes[16], exposed_listed_classes());
}

TEST_F(RegisterSceneTypesTest, ADisabledClassIsKnownButNeverCreated) {
	EXPECT_TRUE(ClassDB::class_exists("RootMotionView"));
	EXPECT_FALSE(ClassDB::is_class_enabled("RootMotionView"));
	// The creation runs inside the report check, so both are tested at once: a null result and the
	// reason given for it.
	EXPECT_REPORT(EXPECT_EQ(ClassDB::instance("RootMotionView"), nullptr), "Condition ' ti->disabled ' is true. returned: __null");
}

TEST_F(RegisterSceneTypesTest, OldNamesCreateTheirSuccessors) {
	struct Case {
		const char *old_name;
		const char *created;
	};
	const Case cases[] = {
		{ "Mesh", "ArrayMesh" },
		{ "FixedSpatialMaterial", "SpatialMaterial" },
		{ "ImageSkyBox", "PanoramaSky" },
	};
	for (const Case &c : cases) {
		// An old name need not be a class of its own; what counts is the class of the object that
		// comes back.
		Object *o = ClassDB::instance(c.old_name);
		ASSERT_NE(o, nullptr) << c.old_name;
		// Takes hold of the new object, so that it is freed at the end of each round.
		Ref<Reference> held = Object::cast_to<Reference>(o);
		EXPECT_EQ(String(o->get_class()), String(c.created)) << c.old_name;
	}
	// "Mesh" is still a class of its own, only its creation is redirected.
	EXPECT_TRUE(ClassDB::class_exists("Mesh"));
	EXPECT_FALSE(ClassDB::can_instance("Mesh"));
	// The redirect leads to a subclass, so code that asked for the old type can still use what it
	// gets.
	EXPECT_TRUE(ClassDB::is_parent_class("ArrayMesh", "Mesh"));
}

// The scene's loaders sit at both ends of the list, three in front and three at the back, and
// whatever else is registered lies between. Six is the least count at which the two ends do not
// overlap. A cast to the wrong class gives null, so each check pins a class to its position.
TEST_F(RegisterSceneTypesTest, LoadersAndSaversAreAskedInOrder) {
	const int count = ResourceLoader::get_loader_count();
	ASSERT_GE(count, 6);
	EXPECT_NE(Object::cast_to<ResourceFormatLoaderBMFont>(ResourceLoader::get_loader(0).ptr()), nullptr);
	EXPECT_NE(Object::cast_to<ResourceFormatLoaderShader>(ResourceLoader::get_loader(1).ptr()), nullptr);
	EXPECT_NE(Object::cast_to<ResourceFormatLoaderText>(ResourceLoader::get_loader(2).ptr()), nullptr);
	EXPECT_NE(Object::cast_to<ResourceFormatLoaderDynamicFont>(ResourceLoader::get_loader(count - 3).ptr()), nullptr);
	EXPECT_NE(Object::cast_to<ResourceFormatLoaderStreamTexture>(ResourceLoader::get_loader(count - 2).ptr()), nullptr);
	EXPECT_NE(Object::cast_to<ResourceFormatLoaderTextureLayered>(ResourceLoader::get_loader(count - 1).ptr()), nullptr);
	// Both savers are in front, so the positions are counted from the start only.
	ASSERT_GE(ResourceSaver::get_saver_count(), 2);
	EXPECT_NE(Object::cast_to<ResourceFormatSaverShader>(ResourceSaver::get_saver(0).ptr()), nullptr);
	EXPECT_NE(Object::cast_to<ResourceFormatSaverText>(ResourceSaver::get_saver(1).ptr()), nullptr);
}

// What the binary saver writes under a class's own extension loads back:
// the binary loader takes every recorded extension, and each creatable
// resource class's own is recorded (".scn" files did not load).
TEST_F(RegisterSceneTypesTest, EveryResourceClassExtensionLoadsThroughTheBinaryLoader) {
	// An instance of its own, so the answer does not depend on which loaders are registered.
	Ref<ResourceFormatLoaderBinary> binary_loader = memnew(ResourceFormatLoaderBinary);
	std::vector<std::string> not_taken;
	int asked = 0;
	for (const ListedClass &row : listed_classes()) {
		const StringName name(row.name.c_str());
		// Only classes that can be created are asked, because the extension is read from an
		// instance.
		if (row.abstract || row.disabled || !ClassDB::class_exists(name) || !ClassDB::is_parent_class(name, "Resource")) {
			continue;
		}
		Ref<Resource> resource = Object::cast_to<Resource>(ClassDB::instance(name));
		ASSERT_TRUE(resource.is_valid()) << row.name;
		asked++;
		const String extension = resource->get_base_extension();
		if (!binary_loader->recognize_path("res://a." + extension, row.name.c_str())) {
			// Collected rather than failed at once, so that a single run names every class whose
			// extension is refused.
			not_taken.push_back(row.name + " (." + extension.utf8().get_data() + ")");
		}
	}
	// Without this the test would also pass if nearly every class had been skipped.
	EXPECT_GT(asked, 100);
	EXPECT_EQ(not_taken, std::vector<std::string>{});
	EXPECT_TRUE(binary_loader->recognize_path("res://level.scn"));
	// The text form of a scene belongs to the text loader, so the binary one must not claim it.
	EXPECT_FALSE(binary_loader->recognize_path("res://level.tscn"));
}

// The layer-name settings, by their built-in order.
std::vector<String> layer_names() {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	List<PropertyInfo> props;
	ps->get_property_list(&props);
	std::vector<String> names;
	for (const List<PropertyInfo>::Element *e = props.front(); e; e = e->next()) {
		if (e->get().name.begins_with("layer_names/")) {
			names.push_back(e->get().name);
		}
	}
	// Sorted by the order number of each setting, so the positions tested do not rest on how the
	// property list happens to be arranged.
	std::sort(names.begin(), names.end(), [ps](const String &a, const String &b) { return ps->get_order(a) < ps->get_order(b); });
	return names;
}

TEST_F(RegisterSceneTypesTest, EightyLayerNamesInterleavedFromOne) {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	const std::vector<String> names = layer_names();
	// Four kinds of layer times 20 numbers. The kinds change fastest, so layer n of kind k,
	// counted from 0, is at (n - 1) * 4 + k: index 4 is the first kind of layer 2, and index 79
	// the last kind of layer 20.
	ASSERT_EQ(names.size(), 80u);
	EXPECT_EQ(names.front(), "layer_names/2d_render/layer_1");
	EXPECT_EQ(names[1], "layer_names/2d_physics/layer_1");
	EXPECT_EQ(names[3], "layer_names/3d_physics/layer_1");
	EXPECT_EQ(names[4], "layer_names/2d_render/layer_2");
	EXPECT_EQ(names.back(), "layer_names/3d_physics/layer_20");
	for (const String &name : names) {
		// The part after the last underscore: "layer_names/2d_physics/layer_7" has four slices,
		// and the last is "7". Its first character may not be a zero, which rules out both a layer
		// 0 and padding such as "01".
		const String number = name.get_slice("_", name.get_slice_count("_") - 1);
		EXPECT_NE(number[0], '0') << name.utf8().get_data();
		EXPECT_EQ(ps->property_get_revert(name), Variant("")) << name.utf8().get_data();
		// The value set before registration is kept, while the line above shows that reverting
		// would still give the empty default.
		EXPECT_EQ(ps->get(name), Variant(name == PROJECT_LAYER_NAME ? "walls" : "")) << name.utf8().get_data();
	}
}

TEST_F(RegisterSceneTypesTest, GuiSettingsHaveTheirDefaultsAndHints) {
	struct Case {
		const char *name;
		Variant value;
		// Whether the setting has a property description; when false, the three fields after it
		// are not compared.
		bool described;
		Variant::Type type;
		PropertyHint hint;
		const char *hint_text;
	};
	const Case cases[] = {
		{ "gui/common/swap_ok_cancel", false, false, Variant::NIL, PROPERTY_HINT_NONE, "" },
		{ "gui/theme/use_hidpi", false, true, Variant::BOOL, PROPERTY_HINT_NONE, "" },
		{ "gui/theme/custom", "", true, Variant::STRING, PROPERTY_HINT_FILE, "*.tres,*.res,*.theme" },
		{ "gui/theme/custom_font", "", true, Variant::STRING, PROPERTY_HINT_FILE, "*.tres,*.res,*.font" },
	};
	ProjectSettings *ps = ProjectSettings::get_singleton();
	const Map<StringName, PropertyInfo> &info = ps->get_custom_property_info();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_TRUE(ps->has_setting(c.name));
		// Holds only while the settings are at their defaults, which is why CustomThemeTest puts
		// them back after each test.
		EXPECT_EQ(ps->get(c.name), c.value);
		EXPECT_EQ(ps->property_get_revert(c.name), c.value);
		const Map<StringName, PropertyInfo>::Element *e = info.find(c.name);
		// Stops here when a description is missing or unexpected; one that is rightly absent skips
		// the checks below.
		ASSERT_EQ(e != nullptr, c.described);
		if (e) {
			EXPECT_EQ(e->get().type, c.type);
			EXPECT_EQ(e->get().hint, c.hint);
			EXPECT_EQ(e->get().hint_string, c.hint_text);
			EXPECT_EQ(e->get().usage, 4103u);
		}
	}
	// Defined after the layer names, in this order.
	EXPECT_LT(ps->get_order("layer_names/3d_physics/layer_20"), ps->get_order("gui/theme/use_hidpi"));
	EXPECT_LT(ps->get_order("gui/theme/use_hidpi"), ps->get_order("gui/theme/custom"));
	EXPECT_LT(ps->get_order("gui/theme/custom"), ps->get_order("gui/theme/custom_font"));
	EXPECT_LT(ps->get_order("gui/common/swap_ok_cancel"), ps->get_order("layer_names/2d_render/layer_1"));
}

// What registration sets up that a test can see.
struct RegisteredState {
	std::vector<std::pair<std::string, bool>> classes; // Listed and exposed, creatable.
	std::vector<std::string> loaders;
	std::vector<std::string> savers;
	std::vector<std::pair<std::string, int>> settings; // Name and order.
	bool string_names = false;
	bool theme = false;

	// A field added to the struct has to be added here as well, or a difference in it would go
	// unseen.
	bool operator==(const RegisteredState &p_other) const {
		return classes == p_other.classes && loaders == p_other.loaders && savers == p_other.savers && settings == p_other.settings && string_names == p_other.string_names && theme == p_other.theme;
	}
};

// Taken as plain text and numbers, so a snapshot stays comparable after the classes, loaders and
// savers it describes are gone.
RegisteredState registered_state() {
	RegisteredState state;
	for (const std::string &name : exposed_listed_classes()) {
		state.classes.emplace_back(name, ClassDB::can_instance(name.c_str()));
	}
	for (int i = 0; i < ResourceLoader::get_loader_count(); i++) {
		state.loaders.push_back(String(ResourceLoader::get_loader(i)->get_class()).utf8().get_data());
	}
	for (int i = 0; i < ResourceSaver::get_saver_count(); i++) {
		state.savers.push_back(String(ResourceSaver::get_saver(i)->get_class()).utf8().get_data());
	}
	ProjectSettings *ps = ProjectSettings::get_singleton();
	List<PropertyInfo> props;
	ps->get_property_list(&props);
	for (const List<PropertyInfo>::Element *e = props.front(); e; e = e->next()) {
		// The property list can hold entries that are not settings; those have no place in the
		// comparison.
		if (ps->has_setting(e->get().name)) {
			state.settings.emplace_back(e->get().name.utf8().get_data(), ps->get_order(e->get().name));
		}
	}
	state.string_names = SceneStringNames::get_singleton() != nullptr;
	// Asking for the default theme builds it if it is still pending, so taking a snapshot is not
	// without effect.
	state.theme = Theme::get_default().is_valid();
	return state;
}

TEST_F(RegisterSceneTypesTest, RegisteringAgainRestoresTheSameState) {
	const RegisteredState before = registered_state();
	// Without these two checks, a registration that made neither could still compare equal to
	// itself.
	ASSERT_TRUE(before.string_names);
	ASSERT_TRUE(before.theme);

	unregister_scene_types();
	EXPECT_EQ(SceneStringNames::get_singleton(), nullptr);
	EXPECT_FALSE(Theme::get_default().is_valid());
	// Exactly the six loaders and two savers of the scene have to go; those registered elsewhere
	// must stay.
	EXPECT_EQ(ResourceLoader::get_loader_count(), int(before.loaders.size()) - 6);
	EXPECT_EQ(ResourceSaver::get_saver_count(), int(before.savers.size()) - 2);

	EXPECT_NO_REPORT(register_scene_types());
	// The orders of the loaders, savers and settings are part of the state, so the restart may not
	// move any of them.
	EXPECT_EQ(registered_state(), before);
}

TEST_F(RegisterSceneTypesTest, ManyRestartsStayWithinTheRegistries) {
	// The scene tree's table of idle callbacks holds 256: a restart that
	// added its callbacks again would overflow it well before the end.
	const int RESTARTS = 300;
	// Overflowing a registry would show as a reported message, so an empty capture over all rounds
	// is the actual test.
	tandu_test::ReportCapture capture;
	// Each round ends with a registration, which leaves the classes in place for the tests that
	// follow.
	for (int i = 0; i < RESTARTS; i++) {
		unregister_scene_types();
		register_scene_types();
	}
	EXPECT_EQ(capture.messages(), std::vector<std::string>{});
	EXPECT_NE(SceneStringNames::get_singleton(), nullptr);
}

TEST_F(RegisterSceneTypesTest, StringNamesAreMadeOnce) {
	const SceneStringNames *table = SceneStringNames::get_singleton();
	ASSERT_NE(table, nullptr);
	// A second create must leave the table alone: names already handed out from it would otherwise
	// be lost.
	SceneStringNames::create();
	EXPECT_EQ(SceneStringNames::get_singleton(), table);
}

// The files a project may name as its theme and font.
class CustomThemeTest : public RegisterSceneTypesTest {
protected:
	// Declared before the project scope, which takes its path: members are made in this order and
	// destroyed in reverse, so the directory outlives its use as the project.
	TempDir dir;
	ProjectDirScope project{ dir.path() };

	void SetUp() override {
		// First, because making and saving the resources below needs the registered classes and
		// savers.
		RegisterSceneTypesTest::SetUp();
		Ref<Theme> theme = memnew(Theme);
		// The marker is how a test recognises this theme.
		theme->set_constant("marker", "Label", 7);
		ASSERT_EQ(ResourceSaver::save("res://theme.tres", theme), OK);
		Ref<BitmapFont> font = memnew(BitmapFont);
		// Differs from both built-in heights, 14 and 25, so the font in use can be told by its
		// height alone.
		font->set_height(23);
		ASSERT_EQ(ResourceSaver::save("res://font.tres", font), OK);
		// The header is well formed and names a theme; only the value in the body cannot be
		// parsed. So this file fails later than an absent one.
		dir.write("damaged.tres", "[gd_resource type=\"Theme\" format=2]\n\n[resource]\nbroken = (((\n");
	}

	// Runs even when an assertion ended the test early, so a failure here does not spread to other
	// tests.
	void TearDown() override {
		// Back to the defaults for the tests after.
		restart("", "");
	}

	// Registration reads these settings, so they are changed while the classes are unregistered;
	// set after it, they would have no effect until the next restart.
	static void restart(const char *p_font, const char *p_theme, bool p_hidpi = false) {
		unregister_scene_types();
		ProjectSettings::get_singleton()->set("gui/theme/custom_font", p_font);
		ProjectSettings::get_singleton()->set("gui/theme/custom", p_theme);
		ProjectSettings::get_singleton()->set("gui/theme/use_hidpi", p_hidpi);
		register_scene_types();
	}
};

TEST_F(CustomThemeTest, FailuresAreReportedAndADefaultThemeStays) {
	struct Case {
		const char *font;
		const char *theme;
		const char *report; // The last report of the restart, if any.
		bool custom_theme;
		bool custom_font;
		bool hidpi = false;
	};
	// The columns fail independently: an absent font still lets the theme load, and an absent
	// theme still lets the font through. A good file of the wrong kind, such as a theme named as
	// the font, is refused like a damaged one.
	const Case cases[] = {
		{ "", "", nullptr, false, false },
		{ "", "res://theme.tres", nullptr, true, false },
		{ "res://font.tres", "", nullptr, false, true },
		{ "res://font.tres", "res://theme.tres", nullptr, true, true },
		{ "res://absent.tres", "res://theme.tres", "Error loading custom font 'res://absent.tres'", true, false },
		{ "res://theme.tres", "", "Error loading custom font 'res://theme.tres'", false, false },
		{ "res://damaged.tres", "", "Error loading custom font 'res://damaged.tres'", false, false },
		{ "", "res://font.tres", "Error loading custom theme 'res://font.tres'", false, false },
		{ "", "res://damaged.tres", "Error loading custom theme 'res://damaged.tres'", false, false },
		{ "res://font.tres", "res://absent.tres", "Error loading custom theme 'res://absent.tres'", false, true },
		// High density scales the built-in theme, also under a custom font.
		{ "", "", nullptr, false, false, true },
		{ "res://font.tres", "", nullptr, false, true, true },
		{ "res://absent.tres", "", "Error loading custom font 'res://absent.tres'", false, false, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.font) + " / " + c.theme + (c.hidpi ? " / hidpi" : ""));
		ReportCapture capture;
		restart(c.font, c.theme, c.hidpi);

		if (c.report) {
			ASSERT_FALSE(capture.reports.empty());
			// Loading may report its own troubles first, so only the last report has to be the one
			// from registration.
			const ErrorReport &last = capture.reports.back();
			EXPECT_EQ(last.message, c.report);
			EXPECT_EQ(last.function, "register_scene_types");
			// Only a part of the path is looked for, so the directory the sources are built from
			// does not matter.
			EXPECT_NE(last.file.find("scene/register_scene_types"), std::string::npos) << last.file;
			EXPECT_EQ(last.type, Logger::ERR_ERROR);
		} else {
			EXPECT_EQ(capture.messages(), std::vector<std::string>{});
		}

		const Ref<Theme> theme = Theme::get_default();
		ASSERT_TRUE(theme.is_valid());
		EXPECT_EQ(theme->has_constant("marker", "Label"), c.custom_theme);
		// The built-in look is there unless a custom theme replaced it,
		// and its fallbacks stay either way.
		EXPECT_EQ(theme->has_stylebox("panel", "Panel"), !c.custom_theme);
		if (!c.custom_theme) {
			// The built-in separation of 2 doubles to 4 at high density, which shows that the flag
			// reached the theme.
			EXPECT_EQ(theme->get_constant("hseparation", "Button"), c.hidpi ? 4 : 2);
		}
		const Ref<Texture> icon = Theme::get_default_icon();
		ASSERT_TRUE(icon.is_valid());
		// The fallback icon follows the density alone and is there under a custom theme too.
		EXPECT_EQ(icon->get_width(), c.hidpi ? 32 : 16);
		EXPECT_TRUE(Theme::get_default_style().is_valid());
		const Ref<Font> font = Theme::get_process_default_font();
		ASSERT_TRUE(font.is_valid());
		// A custom font comes before density: 23 in either case. Without one it is 25 at high
		// density and 14 otherwise.
		EXPECT_EQ(font->get_height(), c.custom_font ? 23 : c.hidpi ? 25 : 14);
	}
}

// The default theme is built by the first thing that asks for it, from what
// registration read and loaded.
class LazyDefaultThemeTest : public RegisterSceneTypesTest {
protected:
	// Throws away whatever theme or font a test built or installed, leaving a fresh pending build
	// for the next one.
	void TearDown() override { restart(); }

	// The cast is unchecked and relies on the server made in first_registration still being the
	// current one.
	static RecordingVisualServer *server() { return static_cast<RecordingVisualServer *>(DodazoRuzudu::get_singleton()); }

	// Registers again and answers how many default theme builds
	// registration ran; none of them may upload a texture either.
	static uint64_t restart() {
		unregister_scene_types();
		// Both counts are taken after unregistering, so only what registration itself does can
		// change them.
		const uint64_t before = default_theme_build_count();
		const size_t uploads = server()->count_calls("texture_allocate");
		register_scene_types();
		EXPECT_EQ(server()->count_calls("texture_allocate"), uploads) << "registration made textures";
		return default_theme_build_count() - before;
	}

	// Every item of the installed default theme and the fallbacks, as text.
	static std::map<std::string, std::string> default_theme_items() {
		// Two builds have different objects, so they are compared by description: "constant
		// Button/hseparation" maps to "2", for example. A theme that is missing gives an empty
		// map.
		std::map<std::string, std::string> items;
		const Ref<Theme> theme = Theme::get_default();
		if (theme.is_null()) {
			return items;
		}
		List<StringName> types;
		theme->get_type_list(&types);
		for (const List<StringName>::Element *t = types.front(); t; t = t->next()) {
			const StringName type = t->get();
			const std::string prefix = std::string(String(type).utf8().get_data()) + "/";
			List<StringName> names;
			theme->get_constant_list(type, &names);
			for (const List<StringName>::Element *n = names.front(); n; n = n->next()) {
				items["constant " + prefix + String(n->get()).utf8().get_data()] = std::to_string(theme->get_constant(n->get(), type));
			}
			// Emptied between the kinds, so that a constant's name is not looked up as a colour,
			// and so on down.
			names.clear();
			theme->get_color_list(type, &names);
			for (const List<StringName>::Element *n = names.front(); n; n = n->next()) {
				items["color " + prefix + String(n->get()).utf8().get_data()] = String(theme->get_color(n->get(), type)).utf8().get_data();
			}
			names.clear();
			theme->get_stylebox_list(type, &names);
			for (const List<StringName>::Element *n = names.front(); n; n = n->next()) {
				const Ref<StyleBox> box = theme->get_stylebox(n->get(), type);
				// Class and two margins stand for the whole style box, so a difference in its
				// other properties does not show here.
				items["stylebox " + prefix + String(n->get()).utf8().get_data()] = std::string(String(box->get_class()).utf8().get_data()) + " " + std::to_string(box->get_margin(MARGIN_LEFT)) + " " + std::to_string(box->get_margin(MARGIN_TOP));
			}
			names.clear();
			theme->get_icon_list(type, &names);
			for (const List<StringName>::Element *n = names.front(); n; n = n->next()) {
				const Ref<Texture> icon = theme->get_icon(n->get(), type);
				items["icon " + prefix + String(n->get()).utf8().get_data()] = std::to_string(icon->get_width()) + "x" + std::to_string(icon->get_height());
			}
			names.clear();
			theme->get_font_list(type, &names);
			for (const List<StringName>::Element *n = names.front(); n; n = n->next()) {
				items["font " + prefix + String(n->get()).utf8().get_data()] = std::to_string(theme->get_font(n->get(), type)->get_height());
			}
		}
		// The fallbacks are kept apart from the theme's own items, so they are added by hand.
		items["fallback icon"] = std::to_string(Theme::get_default_icon()->get_width());
		items["fallback style"] = Theme::get_default_style().is_valid() ? "valid" : "null";
		items["fallback font"] = std::to_string(Theme::get_process_default_font()->get_height());
		return items;
	}
};

TEST_F(LazyDefaultThemeTest, TheFirstAskerOfAnyKindBuildsTheSameThemeAsABuildAtOnce) {
	// Built directly, without waiting for a request; its items are the measure for every case
	// below.
	make_default_theme(false, Ref<Font>());
	const std::map<std::string, std::string> at_once = default_theme_items();
	// Guards against comparing two maps that are equal only because both are nearly empty.
	ASSERT_GT(at_once.size(), 400u);

	struct Case {
		const char *asker;
		std::function<bool()> ask; // True when the answer came from the theme.
	};
	// The askers fall into three sorts: the static getters of Theme, lookups by a control, and a
	// separate theme that lacks the item or copies the default. The values 2 and 14 are those of
	// the built-in theme at normal density.
	const Case cases[] = {
		{ "the default theme", [] { return Theme::get_default().is_valid(); } },
		{ "the fallback icon", [] { return Theme::get_default_icon().is_valid(); } },
		{ "the fallback style box", [] { return Theme::get_default_style().is_valid(); } },
		{ "the process's default font", [] { return Theme::get_process_default_font().is_valid(); } },
		{ "a control's constant", [] {
			 Control *control = memnew(Control);
			 const int separation = control->get_constant("hseparation", "Button");
			 memdelete(control);
			 return separation == 2;
		 } },
		{ "a control's style box", [] {
			 Control *control = memnew(Control);
			 const bool found = control->get_stylebox("panel", "Panel").is_valid();
			 memdelete(control);
			 return found;
		 } },
		{ "a control's font", [] {
			 Control *control = memnew(Control);
			 const Ref<Font> font = control->get_font("font", "Label");
			 memdelete(control);
			 return font.is_valid() && font->get_height() == 14;
		 } },
		{ "a theme's missing icon", [] {
			 // This theme is empty, so a valid answer can only be the fallback, which has to be
			 // built first.
			 Ref<Theme> theme = memnew(Theme);
			 return theme->get_icon("absent", "Nothing").is_valid();
		 } },
		{ "a theme's missing style box", [] {
			 Ref<Theme> theme = memnew(Theme);
			 return theme->get_stylebox("absent", "Nothing").is_valid();
		 } },
		{ "a theme's missing font", [] {
			 Ref<Theme> theme = memnew(Theme);
			 return theme->get_font("absent", "Nothing").is_valid();
		 } },
		{ "a copy of the default theme", [] {
			 Ref<Theme> theme = memnew(Theme);
			 theme->copy_default_theme();
			 return theme->get_constant("hseparation", "Button") == 2;
		 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.asker);
		// Restarting in each round makes this asker the first one; otherwise the theme of the
		// round before would answer.
		EXPECT_EQ(restart(), 0u) << "registration built the theme";
		const uint64_t before = default_theme_build_count();
		const size_t uploads = server()->count_calls("texture_allocate");
		EXPECT_TRUE(c.ask());
		// Checked before the items are listed, since listing them asks for the theme too and would
		// hide an asker that built nothing.
		EXPECT_EQ(default_theme_build_count() - before, 1u);
		// The theme's pictures wait for their first use.
		EXPECT_EQ(server()->count_calls("texture_allocate"), uploads);
		EXPECT_EQ(default_theme_items(), at_once);
		// Built once: asking again builds nothing.
		EXPECT_TRUE(c.ask());
		// Covers both the listing and the second question since the first build.
		EXPECT_EQ(default_theme_build_count() - before, 1u);
	}
}

TEST_F(LazyDefaultThemeTest, ValuesInstalledBeforeTheFirstAskReplaceTheBuiltOnes) {
	// Leaves the build pending, so that the values below are installed before anything has asked.
	restart();
	Ref<Theme> mine = memnew(Theme);
	Ref<BitmapFont> font = memnew(BitmapFont);
	font->set_height(31);
	Theme::set_default(mine);
	Theme::set_default_font(font);
	// The build may run at any of these requests, and must not overwrite what was installed before
	// it.
	EXPECT_EQ(Theme::get_default(), mine);
	EXPECT_EQ(Theme::get_process_default_font(), Ref<Font>(font));
	// The fallbacks not replaced are the built ones.
	ASSERT_TRUE(Theme::get_default_icon().is_valid());
	// Asking for the icon needs the built-in part, so this shows that installing a theme and a
	// font did not cancel the build.
	EXPECT_EQ(Theme::get_default_icon()->get_width(), 16);
}

TEST_F(LazyDefaultThemeTest, ThreadsAskingAtOnceShareOneBuild) {
	restart();
	const uint64_t before = default_theme_build_count();
	const int THREADS = 4;
	// Sized in advance: each thread writes only its own element, so no lock is needed and nothing
	// moves while they run.
	std::vector<const Theme *> seen(THREADS, nullptr);
	std::vector<std::thread> askers;
	for (int i = 0; i < THREADS; i++) {
		// The index is captured by value, because the loop changes it while the thread may still
		// be starting.
		askers.emplace_back([&seen, i] { seen[i] = Theme::get_default().ptr(); });
	}
	for (std::thread &asker : askers) {
		// Threads that wait on each other during the build would hang here; the deadline turns
		// that into a failure. Results are read only after all have been joined.
		WITHIN_DEADLINE(asker.join());
	}
	// One build alone would not show that every thread waited for it, so the pointers are compared
	// as well.
	EXPECT_EQ(default_theme_build_count() - before, 1u);
	ASSERT_NE(seen[0], nullptr);
	for (int i = 1; i < THREADS; i++) {
		EXPECT_EQ(seen[i], seen[0]);
	}
}

TEST_F(LazyDefaultThemeTest, UnregisteringDropsAPendingBuild) {
	restart();
	const uint64_t before = default_theme_build_count();
	unregister_scene_types();
	// With the classes gone, asking answers null and starts no build, as the unchanged count
	// confirms.
	EXPECT_FALSE(Theme::get_default().is_valid());
	EXPECT_FALSE(Theme::get_default_icon().is_valid());
	EXPECT_EQ(default_theme_build_count(), before);
	// The tear-down begins by unregistering, so the classes have to be in place again before the
	// test ends.
	register_scene_types();
}

} // namespace
