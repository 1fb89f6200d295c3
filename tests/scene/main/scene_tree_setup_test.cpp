/*
 * Runs a real scene tree against a test platform, a recording renderer and a loader that makes its
 * resources in memory, and checks how it sets itself up, stretches its root view and changes
 * scenes. The fixture puts the renderer and loader in place before a test makes its tree, since
 * the tree reads settings, window size and environment while it starts. Scene changes take two
 * steps: the request returns at once, and the swap happens when the message queue is flushed.
 * Tests that go through several trees finish, delete and null each one before making the next.
 */
#include "scene/main/scene_tree.h"

#include "core/io/resource_loader.h"
#include "core/os/os.h"
#include "scene/main/viewport.h"
#include "scene/resources/dynamic_font.h"
#include "scene/resources/environment.h"
#include "scene/resources/material.h"
#include "scene/resources/spatial_material.h"
#include "scene/resources/mesh.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/world.h"
#include "servers/visual_server.h"

#include "../scene_test_util.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"

using namespace tandu_test;

namespace {

// A platform whose window size and orientation the test sets.
class StretchOS : public TestOS {
public:
	// Can be changed while a tree exists; the tree takes up the new size on a later idle step, as
	// the shrink test relies on.
	Size2 window_size = Size2(1024, 600);
	Size2 get_window_size() const override { return window_size; }
};

// A rendering server that records what the tree hands it.
class RecordingRenderer : public tandu_test::RecordingVisualServer {
public:
	// The -1 values mean that no call has come in. The order is left, top, right, bottom, the same
	// as in StretchCase::margins, so the two arrays compare index by index.
	int margins[4] = { -1, -1, -1, -1 };
	int atlas_size = -1;
	int atlas_subdiv = -1;

	void black_bars_set_margins(int p_left, int p_top, int p_right, int p_bottom) override {
		margins[0] = p_left;
		margins[1] = p_top;
		margins[2] = p_right;
		margins[3] = p_bottom;
	}
	// The scenario is not recorded, so the fields hold the sizes of the last call for whichever
	// scenario it was.
	void scenario_set_reflection_atlas_size(RID p_scenario, int p_size, int p_subdiv) override {
		atlas_size = p_size;
		atlas_subdiv = p_subdiv;
	}
};

// Serves "*.tenv" files as environments (or, named "world.tenv", as a
// world) and "*.tscene" files as packed scenes whose root is named after
// the file; a file named "missing.*" does not exist.
class TestSceneLoader : public ResourceFormatLoader {
public:
	Ref<Resource> load(const String &p_path, const String &p_original_path, Error *r_error) override {
		String base = p_path.get_file().get_basename();
		if (base == "missing") {
			if (r_error) {
				*r_error = ERR_FILE_NOT_FOUND;
			}
			return Ref<Resource>();
		}
		if (r_error) {
			*r_error = OK;
		}
		if (p_path.get_extension() == "tenv") {
			// A load that succeeds but gives the wrong kind of resource, for the case where the
			// default environment setting names something else.
			if (base == "world") {
				return Ref<Resource>(memnew(World));
			}
			return Ref<Resource>(memnew(Environment));
		}
		Ref<PackedScene> scene;
		scene.instance();
		Node *n = memnew(Node);
		n->set_name(base);
		Node *child = memnew(Node);
		child->set_name("Child");
		n->add_child(child);
		// Packing keeps the nodes the root owns.
		child->set_owner(n);
		scene->pack(n);
		// The packed scene keeps its own description of the nodes, so these originals are freed
		// here, the child along with its parent. Otherwise each load would leave two nodes behind.
		memdelete(n);
		return scene;
	}
	void get_recognized_extensions(List<String> *p_extensions) const override {
		p_extensions->push_back("tenv");
		p_extensions->push_back("tscene");
	}
	void get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const override {
		if (p_type == "Environment") {
			p_extensions->push_back("tenv");
		}
	}
	bool handles_type(const String &p_type) const override {
		return p_type == "Environment" || p_type == "PackedScene" || p_type == "World" || p_type == "Resource";
	}
	// Goes by extension only: "world.tenv" is announced as an Environment although load returns a
	// World, so only the loaded object shows the mismatch.
	String get_resource_type(const String &p_path) const override {
		return p_path.get_extension() == "tenv" ? "Environment" : "PackedScene";
	}
};

class SceneTreeSetupTest : public SceneTest {
protected:
	// A member of the fixture, so it outlives TearDown and the tree is finished while this
	// platform still exists.
	ScopedOS<StretchOS> os;
	RecordingRenderer *renderer = nullptr;
	Ref<TestSceneLoader> loader;
	// Null whenever no tree exists. A test that deletes its tree itself must set this back to
	// null, or TearDown would finish and delete it a second time.
	SceneTree *tree = nullptr;
	// Setting names with the values they had before the test, in the order in which they were
	// changed.
	std::vector<std::pair<String, Variant>> restore;

	void SetUp() override {
		SceneTest::SetUp();
		renderer = memnew(RecordingRenderer);
		loader.instance();
		ResourceLoader::add_resource_format_loader(loader, true);
	}
	void TearDown() override {
		// The tree goes first, while the renderer and loader it was started with are still there;
		// the base fixture is taken down last, the reverse of SetUp.
		if (tree) {
			tree->finish();
			memdelete(tree);
		}
		// Newest first, so a setting changed twice gets its first value back.
		for (auto r = restore.rbegin(); r != restore.rend(); ++r) {
			ProjectSettings::get_singleton()->set(r->first, r->second);
		}
		ResourceLoader::remove_resource_format_loader(loader);
		loader.unref();
		memdelete(renderer);
		SceneTest::TearDown();
	}

	// Sets a project setting for this test only.
	void setting(const char *p_name, const Variant &p_value) {
		// The old value is read before the new one is written. Call this before make_tree for
		// settings the tree reads as it starts. In the environment test one name is set four
		// times: the first pair saved holds the value from before the test, and walking the list
		// backwards writes that pair last.
		ProjectSettings *ps = ProjectSettings::get_singleton();
		restore.push_back({ p_name, ps->get(p_name) });
		ps->set(p_name, p_value);
	}

	// Overwrites the pointer without looking at it, so an earlier tree must already be deleted.
	void make_tree() {
		tree = memnew(SceneTree);
		tree->init();
	}
};

TEST_F(SceneTreeSetupTest, FreshTreeHasTheDefaults) {
	make_tree();
	EXPECT_FALSE(tree->is_paused());
	EXPECT_EQ(tree->get_frame(), 0);
	EXPECT_EQ(SceneTree::get_singleton(), tree);

	Viewport *root = tree->get_root();
	ASSERT_NE(root, nullptr);
	EXPECT_EQ(utf8(String(root->get_name())), "root");
	EXPECT_TRUE(root->is_inside_tree());
	EXPECT_FALSE(root->is_handling_input_locally());
	EXPECT_TRUE(root->is_audio_listener());
	EXPECT_TRUE(root->is_audio_listener_2d());
	ASSERT_TRUE(root->get_world().is_valid());
	EXPECT_TRUE(root->get_world()->get_fallback_environment().is_null());
	EXPECT_EQ(root->get_msaa(), Viewport::MSAA_DISABLED);
	EXPECT_TRUE(root->get_hdr());
	EXPECT_TRUE(root->get_physics_object_picking());
	// The atlas size has no getter on the tree here; it is read from what the renderer was handed
	// during init.
	EXPECT_EQ(renderer->atlas_size, 2048);
	EXPECT_EQ(renderer->atlas_subdiv, 8);
	ASSERT_TRUE(tree->get_multiplayer().is_valid());
	EXPECT_EQ(tree->get_multiplayer()->get_root_node(), root);

	EXPECT_EQ(tree->get_debug_collisions_color(), Color(0.0, 0.6, 0.7, 0.5));
	EXPECT_EQ(tree->get_debug_collision_contact_color(), Color(1.0, 0.2, 0.1, 0.8));
	EXPECT_EQ(tree->get_debug_navigation_color(), Color(0.1, 1.0, 0.7, 0.4));
	EXPECT_EQ(tree->get_debug_navigation_disabled_color(), Color(1.0, 0.7, 0.1, 0.4));
	EXPECT_EQ(tree->get_collision_debug_contact_count(), 10000);

	// The settings now exist with their defaults as initial values.
	ProjectSettings *ps = ProjectSettings::get_singleton();
	const char *names[] = { "debug/shapes/collision/shape_color", "debug/shapes/collision/max_contacts_displayed", "rendering/quality/reflections/atlas_size",
		"rendering/quality/reflections/atlas_subdiv", "rendering/quality/filters/msaa", "rendering/quality/depth/hdr", "rendering/quality/depth/hdr.mobile",
		"rendering/environment/default_environment", "physics/common/enable_object_picking" };
	for (const char *n : names) {
		EXPECT_TRUE(ps->has_setting(n)) << n;
		// The revert value is the registered default. It equals the current value only while
		// nothing has overridden the setting, so this test changes none of them.
		EXPECT_EQ(ps->property_get_revert(n), ps->get(n)) << n;
	}
	// Compared as text, which tells a boolean false from a number 0.
	EXPECT_EQ(utf8(ps->get("rendering/quality/depth/hdr.mobile")), "False");
}

TEST_F(SceneTreeSetupTest, SettingsApplyToTheRoot) {
	// The number is taken as a Viewport MSAA value: 2 must come out as MSAA_4X.
	setting("rendering/quality/filters/msaa", 2);
	setting("rendering/quality/depth/hdr", false);
	setting("physics/common/enable_object_picking", false);
	setting("rendering/quality/reflections/atlas_size", 512);
	make_tree();
	EXPECT_EQ(tree->get_root()->get_msaa(), Viewport::MSAA_4X);
	EXPECT_FALSE(tree->get_root()->get_hdr());
	EXPECT_FALSE(tree->get_root()->get_physics_object_picking());
	EXPECT_EQ(renderer->atlas_size, 512);
}

TEST_F(SceneTreeSetupTest, MsaaOutOfRangeLeavesItOff) {
	// Five values exist, 0 to 4, so 7 is refused with a report. Making the tree goes on, and the
	// root keeps the mode it had.
	setting("rendering/quality/filters/msaa", 7);
	EXPECT_REPORT(make_tree(), "Index p_msaa=7 out of size (5=5)");
	EXPECT_EQ(tree->get_root()->get_msaa(), Viewport::MSAA_DISABLED);
}

TEST_F(SceneTreeSetupTest, DefaultEnvironment) {
	const char *error = "Default Environment as specified in Project Settings (Rendering -> Environment -> Default Environment) could not be loaded.";
	// Loading and reporting are separate answers: a blank path gives no environment and no
	// complaint either.
	struct EnvCase {
		const char *path;
		bool loads;
		bool reports;
	};
	// The spaces and the tab around the first path must be trimmed before the load. The second
	// file loads but is a World, and the third does not exist; both end in the same error. The
	// last is empty after trimming and counts as not set.
	const EnvCase cases[] = {
		{ "  res://sky.tenv \t", true, false },
		{ "res://world.tenv", false, true },
		{ "res://missing.tenv", false, true },
		{ "   ", false, false },
	};
	for (const EnvCase &c : cases) {
		setting("rendering/environment/default_environment", c.path);
		// Opened before the tree is made, since the environment is loaded during init. The loader
		// may add reports of its own, so the list is searched for the one message instead of being
		// compared whole.
		ReportCapture capture;
		make_tree();
		bool reported = false;
		for (const std::string &m : capture.messages()) {
			reported = reported || m == error;
		}
		EXPECT_EQ(reported, c.reports) << c.path;
		EXPECT_EQ(tree->get_root()->get_world()->get_fallback_environment().is_valid(), c.loads) << c.path;
		// The tree works all the same.
		EXPECT_FALSE(tree->idle(0.1));
		// Finished and deleted here so that the next row starts a fresh tree with its own path;
		// the null keeps TearDown away from the deleted one.
		tree->finish();
		memdelete(tree);
		tree = nullptr;
	}
}

TEST_F(SceneTreeSetupTest, DebugMaterialsAndContactMesh) {
	make_tree();
	Ref<Material> m = tree->get_debug_collision_material();
	// The material has been made by now and is kept. The new colour therefore does not reach it:
	// the getter returns the same object, and its albedo is still the default.
	tree->set_debug_collisions_color(Color(1, 0, 0));
	EXPECT_EQ(tree->get_debug_collision_material(), m);
	Ref<SpatialMaterial> sm = m;
	ASSERT_TRUE(sm.is_valid());
	EXPECT_EQ(sm->get_albedo(), Color(0.0, 0.6, 0.7, 0.5));
	EXPECT_TRUE(sm->get_flag(SpatialMaterial::FLAG_UNSHADED));
	EXPECT_TRUE(sm->get_flag(SpatialMaterial::FLAG_SRGB_VERTEX_COLOR));
	EXPECT_TRUE(sm->get_flag(SpatialMaterial::FLAG_ALBEDO_FROM_VERTEX_COLOR));
	EXPECT_TRUE(sm->get_feature(SpatialMaterial::FEATURE_TRANSPARENT));

	Ref<SpatialMaterial> nav = tree->get_debug_navigation_material();
	Ref<SpatialMaterial> nav_off = tree->get_debug_navigation_disabled_material();
	EXPECT_EQ(nav->get_albedo(), Color(0.1, 1.0, 0.7, 0.4));
	EXPECT_EQ(nav_off->get_albedo(), Color(1.0, 0.7, 0.1, 0.4));
	EXPECT_NE(nav, nav_off);

	Ref<ArrayMesh> mesh = tree->get_debug_contact_mesh();
	// The mesh is made once too; a second call returns the same one.
	EXPECT_EQ(tree->get_debug_contact_mesh(), mesh);
	ASSERT_EQ(mesh->get_surface_count(), 1);
	EXPECT_EQ(mesh->surface_get_primitive_type(0), Mesh::PRIMITIVE_TRIANGLES);
	Array arrays = mesh->surface_get_arrays(0);
	ASSERT_EQ(arrays.size(), Mesh::ARRAY_MAX);
	PoolVector3Array vertices = arrays[Mesh::ARRAY_VERTEX];
	PoolIntArray indices = arrays[Mesh::ARRAY_INDEX];
	// Six points at 0.1 from the centre and 24 indices, which make 24 / 3 = 8 triangles: an
	// octahedron whose faces share their corners.
	ASSERT_EQ(vertices.size(), 6);
	for (int i = 0; i < 6; i++) {
		EXPECT_NEAR(vertices[i].length(), 0.1, 1e-6);
	}
	EXPECT_EQ(indices.size(), 24);
	Ref<SpatialMaterial> contact = mesh->surface_get_material(0);
	EXPECT_EQ(contact->get_albedo(), Color(1.0, 0.2, 0.1, 0.8));
}

TEST_F(SceneTreeSetupTest, DebugHintsStayOff) {
	make_tree();
	// Switching the hints on has no effect in the build under test: both getters must still answer
	// false.
	tree->set_debug_collisions_hint(true);
	tree->set_debug_navigation_hint(true);
	EXPECT_FALSE(tree->is_debugging_collisions_hint());
	EXPECT_FALSE(tree->is_debugging_navigation_hint());
}

// One call of set_screen_stretch: the first six fields are what goes in, the rest is what the root
// view, the renderer and the fonts must show afterwards.
struct StretchCase {
	SceneTree::StretchMode mode;
	SceneTree::StretchAspect aspect;
	Size2 design;
	float shrink;
	Size2 window;
	OS::ScreenOrientation orientation;
	// What the root gets.
	Size2 size;
	// The part of the window the root is drawn to. With the landscape orientation its x and y are
	// swapped, both in position and in size.
	Rect2 attach;
	// When this is false the override size is not compared, so those rows leave it empty.
	bool override_enabled;
	Size2 override_size;
	bool override_stretch;
	// Left, top, right, bottom; -1 when the bars are not touched.
	int margins[4];
	// In the 2D mode this is the root's width divided by the override's width: 1024 / 512 = 2, or
	// 1024 / 800 = 1.28. The rows in the other modes expect 1.
	float oversampling;
};

TEST_F(SceneTreeSetupTest, StretchTable) {
	const OS::ScreenOrientation portrait = OS::SCREEN_ORIENTATION_PORTRAIT;
	const OS::ScreenOrientation landscape = OS::SCREEN_ORIENTATION_LANDSCAPE;
	// Bars split the spare room evenly. A 1280x600 window around a 1024x600 design leaves 256
	// across, so 128 on the left and on the right; a 1024x768 window leaves 168 down, so 84 above
	// and below. The shrink divides the root's size but not the rectangle on screen: 1024x600 with
	// a shrink of 2 gives a root of 512x300, still drawn at 1024x600. Rows in landscape repeat a
	// portrait row with the axes swapped, while the reverse landscape row is not swapped.
	const StretchCase cases[] = {
		// Disabled: the window itself, divided by the shrink.
		{ SceneTree::STRETCH_MODE_DISABLED, SceneTree::STRETCH_ASPECT_IGNORE, Size2(), 2, Size2(1280, 720), portrait,
				Size2(640, 360), Rect2(0, 0, 1280, 720), false, Size2(), false, { -1, -1, -1, -1 }, 1 },
		{ SceneTree::STRETCH_MODE_DISABLED, SceneTree::STRETCH_ASPECT_IGNORE, Size2(), 2, Size2(1280, 720), landscape,
				Size2(640, 360), Rect2(0, 0, 720, 1280), false, Size2(), false, { -1, -1, -1, -1 }, 1 },
		{ SceneTree::STRETCH_MODE_DISABLED, SceneTree::STRETCH_ASPECT_IGNORE, Size2(), 1, Size2(1280, 720), OS::SCREEN_ORIENTATION_REVERSE_LANDSCAPE,
				Size2(1280, 720), Rect2(0, 0, 1280, 720), false, Size2(), false, { -1, -1, -1, -1 }, 1 },
		// Keep, relatively wider window: bars at the sides.
		{ SceneTree::STRETCH_MODE_2D, SceneTree::STRETCH_ASPECT_KEEP, Size2(1024, 600), 1, Size2(1280, 600), portrait,
				Size2(1024, 600), Rect2(128, 0, 1024, 600), true, Size2(1024, 600), true, { 128, 0, 128, 0 }, 1 },
		{ SceneTree::STRETCH_MODE_2D, SceneTree::STRETCH_ASPECT_KEEP, Size2(1024, 600), 1, Size2(1280, 600), landscape,
				Size2(1024, 600), Rect2(0, 128, 600, 1024), true, Size2(1024, 600), true, { 0, 128, 0, 128 }, 1 },
		{ SceneTree::STRETCH_MODE_VIEWPORT, SceneTree::STRETCH_ASPECT_KEEP, Size2(1024, 600), 1, Size2(1280, 600), portrait,
				Size2(1024, 600), Rect2(128, 0, 1024, 600), false, Size2(), false, { 128, 0, 128, 0 }, 1 },
		// Keep, relatively taller window: bars above and below.
		{ SceneTree::STRETCH_MODE_2D, SceneTree::STRETCH_ASPECT_KEEP, Size2(1024, 600), 1, Size2(1024, 768), portrait,
				Size2(1024, 600), Rect2(0, 84, 1024, 600), true, Size2(1024, 600), true, { 0, 84, 0, 84 }, 1 },
		// Expand never draws bars; the view grows along the longer side.
		{ SceneTree::STRETCH_MODE_2D, SceneTree::STRETCH_ASPECT_EXPAND, Size2(1024, 600), 1, Size2(1280, 600), portrait,
				Size2(1280, 600), Rect2(0, 0, 1280, 600), true, Size2(1280, 600), true, { 0, 0, 0, 0 }, 1 },
		{ SceneTree::STRETCH_MODE_2D, SceneTree::STRETCH_ASPECT_KEEP_WIDTH, Size2(1024, 600), 1, Size2(1024, 768), portrait,
				Size2(1024, 768), Rect2(0, 0, 1024, 768), true, Size2(1024, 768), true, { 0, 0, 0, 0 }, 1 },
		// Keep height on a taller window keeps the design size, bars above and below.
		{ SceneTree::STRETCH_MODE_VIEWPORT, SceneTree::STRETCH_ASPECT_KEEP_HEIGHT, Size2(1024, 600), 2, Size2(1024, 768), portrait,
				Size2(512, 300), Rect2(0, 84, 1024, 600), false, Size2(), false, { 0, 84, 0, 84 }, 1 },
		// Equal aspects: the design size, the whole window.
		{ SceneTree::STRETCH_MODE_2D, SceneTree::STRETCH_ASPECT_KEEP, Size2(512, 300), 1, Size2(1024, 600), portrait,
				Size2(1024, 600), Rect2(0, 0, 1024, 600), true, Size2(512, 300), true, { 0, 0, 0, 0 }, 2 },
		// Ignore: the design size stretched over the window.
		{ SceneTree::STRETCH_MODE_2D, SceneTree::STRETCH_ASPECT_IGNORE, Size2(800, 600), 1, Size2(1024, 600), portrait,
				Size2(1024, 600), Rect2(0, 0, 1024, 600), true, Size2(800, 600), true, { 0, 0, 0, 0 }, 1.28 },
		// A design size without height is used as given rather than divided by.
		{ SceneTree::STRETCH_MODE_2D, SceneTree::STRETCH_ASPECT_KEEP, Size2(800, 0), 1, Size2(1024, 600), portrait,
				Size2(1024, 600), Rect2(0, 0, 1024, 600), true, Size2(800, 0), true, { 0, 0, 0, 0 }, 1.28 },
		// Nor is a window without width: the view stays finite.
		{ SceneTree::STRETCH_MODE_VIEWPORT, SceneTree::STRETCH_ASPECT_KEEP_WIDTH, Size2(1024, 600), 1, Size2(0, 600), portrait,
				Size2(1024, 600), Rect2(0, 0, 0, 600), false, Size2(), false, { 0, 0, 0, 0 }, 1 },
	};
	for (const StretchCase &c : cases) {
		// The window and orientation are set before the tree is made, so the tree sees them from
		// its start.
		os.os.window_size = c.window;
		os.os.set_screen_orientation(c.orientation);
		make_tree();
		// Without this the tree leaves the font factor alone and the last column could not be
		// checked.
		tree->set_use_font_oversampling(true);
		// The renderer serves all rows, and starting a tree may set bars too. Clearing the margins
		// here leaves only what the call under test does; the disabled rows expect them to stay at
		// -1.
		for (int &m : renderer->margins) {
			m = -1;
		}
		// The factor is static and outlives the trees. A value that no row expects shows that the
		// call really wrote it, even where the result is 1.
		DynamicFontAtSize::font_oversampling = -1;
		// Only the 2D mode gives the root a size override, so only there does an empty axis draw
		// this report. The disabled rows also have an empty design size and must stay silent.
		if (c.mode == SceneTree::STRETCH_MODE_2D && (c.design.x == 0 || c.design.y == 0)) {
			// The root cannot stretch a view with no extent on an axis.
			EXPECT_REPORT(tree->set_screen_stretch(c.mode, c.aspect, c.design, c.shrink), "The size override with its margins is zero on an axis; the content is not stretched.");
		} else if (c.aspect == SceneTree::STRETCH_ASPECT_IGNORE && c.mode != SceneTree::STRETCH_MODE_DISABLED) {
			// Ignore scales the two axes by different amounts, and with oversampling on the tree
			// says so. In the disabled mode, Ignore gives no report.
			EXPECT_REPORT(tree->set_screen_stretch(c.mode, c.aspect, c.design, c.shrink), "Font oversampling only works with the resize modes 'Keep Width', 'Keep Height', and 'Expand'.");
		} else {
			EXPECT_NO_REPORT(tree->set_screen_stretch(c.mode, c.aspect, c.design, c.shrink));
		}
		Viewport *root = tree->get_root();
		// Names the row in a failure by its mode, aspect, window and orientation, as the rows have
		// no titles.
		std::string label = std::to_string(c.mode) + "/" + std::to_string(c.aspect) + " window " + std::to_string((int)c.window.x) + "x" + std::to_string((int)c.window.y) + " orientation " + std::to_string(c.orientation);
		EXPECT_EQ(root->get_size(), c.size) << label;
		EXPECT_EQ(root->get_attach_to_screen_rect(), c.attach) << label;
		EXPECT_EQ(root->is_size_override_enabled(), c.override_enabled) << label;
		if (c.override_enabled) {
			EXPECT_EQ(root->get_size_override(), c.override_size) << label;
		}
		EXPECT_EQ(root->is_size_override_stretch_enabled(), c.override_stretch) << label;
		for (int i = 0; i < 4; i++) {
			EXPECT_EQ(renderer->margins[i], c.margins[i]) << label << " margin " << i;
		}
		EXPECT_FLOAT_EQ(DynamicFontAtSize::font_oversampling, c.oversampling) << label;

		tree->finish();
		memdelete(tree);
		tree = nullptr;
	}
	// The static factor would otherwise carry over into the tests that follow.
	DynamicFontAtSize::font_oversampling = 1;
	os.os.set_screen_orientation(landscape);
}

TEST_F(SceneTreeSetupTest, OversamplingIsLeftAloneWhenOff) {
	make_tree();
	// Oversampling has not been switched on for this tree. With it on, the call below would write
	// 1024 / 512 = 2, so a 3 that survives shows that nothing was written.
	DynamicFontAtSize::font_oversampling = 3;
	tree->set_screen_stretch(SceneTree::STRETCH_MODE_2D, SceneTree::STRETCH_ASPECT_KEEP, Size2(512, 300), 1);
	EXPECT_EQ(DynamicFontAtSize::font_oversampling, 3);
	DynamicFontAtSize::font_oversampling = 1;
}

TEST_F(SceneTreeSetupTest, ADesignSizeWithNoIntegerSizeLeavesTheStretchAsItWas) {
	os.os.window_size = Size2(1024, 600);
	make_tree();
	// Gives the root a known state, 512x300 without an override. The refused calls ask for the 2D
	// mode, which would switch the override on, so even a partly applied call would show.
	tree->set_screen_stretch(SceneTree::STRETCH_MODE_VIEWPORT, SceneTree::STRETCH_ASPECT_KEEP, Size2(512, 300), 1);
	// Not a number, infinite, or beyond the 32-bit range, which ends near 2.147e9, on either axis
	// and with either sign. One bad axis is enough to refuse the whole size.
	const Size2 bad[] = { Size2(NAN, 300), Size2(512, INFINITY), Size2(-INFINITY, 300), Size2(512, 3e9f), Size2(-3e9f, 300) };
	for (const Size2 &design : bad) {
		SCOPED_TRACE(std::to_string(design.x) + "x" + std::to_string(design.y));
		EXPECT_REPORT(tree->set_screen_stretch(SceneTree::STRETCH_MODE_2D, SceneTree::STRETCH_ASPECT_EXPAND, design, 1),
				"Condition ' !_truncates_to_int(p_minsize.x) || !_truncates_to_int(p_minsize.y) ' is true.");
		EXPECT_EQ(tree->get_root()->get_size(), Size2(512, 300));
		EXPECT_FALSE(tree->get_root()->is_size_override_enabled());
	}
}

TEST_F(SceneTreeSetupTest, ShrinkOfZeroIsTakenAsOne) {
	make_tree();
	os.os.window_size = Size2(800, 400);
	// The window was resized after the tree was made; this step lets the tree notice.
	tree->idle(0.1);
	// Dividing 800x400 by a shrink of 0 would give no finite size. Taken as 1, it gives the
	// window's own size.
	tree->set_screen_stretch(SceneTree::STRETCH_MODE_DISABLED, SceneTree::STRETCH_ASPECT_IGNORE, Size2(), 0);
	EXPECT_EQ(tree->get_root()->get_size(), Size2(800, 400));
}

TEST_F(SceneTreeSetupTest, CurrentScene) {
	make_tree();
	// Has no parent, so it fails the rule that a current scene must be a direct child of the root.
	// The refused call does not take the node over, and the test frees it.
	Node *outside = memnew(Node);
	EXPECT_REPORT(tree->set_current_scene(outside), "Condition ' p_scene && p_scene->get_parent() != root ' is true.");
	EXPECT_EQ(tree->get_current_scene(), nullptr);
	memdelete(outside);

	Node *scene = memnew(Node);
	tree->add_current_scene(scene);
	EXPECT_EQ(tree->get_current_scene(), scene);
	EXPECT_TRUE(scene->is_inside_tree());
	// Clearing the current scene only forgets it. The node stays a child of the root, which is why
	// it can be made current again two lines on.
	tree->set_current_scene(nullptr);
	EXPECT_EQ(tree->get_current_scene(), nullptr);
	tree->set_current_scene(scene);
	// Taking the node out of the tree clears the current scene as well. The node then belongs to
	// the test, which deletes it.
	tree->get_root()->remove_child(scene);
	EXPECT_EQ(tree->get_current_scene(), nullptr);
	memdelete(scene);
}

// Before init the root is outside the tree, so a current scene freed or
// taken from it there passes no tree notice on its way out.
TEST_F(SceneTreeSetupTest, ACurrentSceneLostBeforeInitIsForgotten) {
	struct Case {
		const char *what;
		bool added; // With add_current_scene, else a child made current.
		bool freed; // Else only taken from the root, and still alive.
	};
	const Case cases[] = {
		{ "made current, then freed", false, true },
		{ "added, then freed", true, true },
		{ "made current, then taken away", false, false },
		{ "added, then taken away", true, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Made without make_tree, which would run init at once; the scene has to be lost before
		// that.
		tree = memnew(SceneTree);
		Node *scene = memnew(Node);
		if (c.added) {
			tree->add_current_scene(scene);
		} else {
			tree->get_root()->add_child(scene);
			tree->set_current_scene(scene);
		}
		ASSERT_EQ(tree->get_current_scene(), scene);
		// Kept because the pointer may dangle from here on. Looking up the id tells whether the
		// node lives without touching it.
		const ObjectID scene_id = scene->get_instance_id();
		if (c.freed) {
			memdelete(scene);
		} else {
			tree->get_root()->remove_child(scene);
		}
		// Only now does the root enter the tree. A stale pointer to the lost scene would be used
		// by the reload and the scene change below.
		tree->init();
		EXPECT_EQ(tree->get_current_scene(), nullptr);
		EXPECT_REPORT(EXPECT_EQ(tree->reload_current_scene(), ERR_UNCONFIGURED), "Condition ' !current_scene ' is true. returned: ERR_UNCONFIGURED");
		// The swap has no old scene to free, and leaves a node taken away to
		// its holder.
		EXPECT_EQ(tree->change_scene("res://level1.tscene"), OK);
		MessageQueue::get_singleton()->flush();
		ASSERT_NE(tree->get_current_scene(), nullptr);
		EXPECT_EQ(utf8(String(tree->get_current_scene()->get_name())), "level1");
		// Only the new scene may hang under the root: the old one was taken out before init and
		// must not come back.
		EXPECT_EQ(tree->get_root()->get_child_count(), 1);
		EXPECT_EQ(ObjectDB::get_instance(scene_id) != nullptr, !c.freed);
		if (!c.freed) {
			memdelete(scene);
		}
		tree->finish();
		memdelete(tree);
		tree = nullptr;
	}
}

TEST_F(SceneTreeSetupTest, ChangeAndReloadScenes) {
	make_tree();
	EXPECT_REPORT(EXPECT_EQ(tree->reload_current_scene(), ERR_UNCONFIGURED), "Condition ' !current_scene ' is true. returned: ERR_UNCONFIGURED");

	EXPECT_EQ(tree->change_scene("res://level1.tscene"), OK);
	// The swap waits for the message queue.
	EXPECT_EQ(tree->get_current_scene(), nullptr);
	MessageQueue::get_singleton()->flush();
	Node *first = tree->get_current_scene();
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(utf8(String(first->get_name())), "level1");
	EXPECT_EQ(first->get_parent(), tree->get_root());
	EXPECT_TRUE(first->is_inside_tree());
	EXPECT_EQ(first->get_child_count(), 1);
	// The path the scene was loaded from stays on its root node; a reload reads it to find the
	// file again.
	EXPECT_EQ(utf8(first->get_filename()), "res://level1.tscene");

	// Two changes in one step: the second replaces the first's scene.
	EXPECT_EQ(tree->change_scene("res://level2.tscene"), OK);
	EXPECT_EQ(tree->change_scene("res://level3.tscene"), OK);
	// Both requests are waiting and the first scene is still current. The flush runs the two swaps
	// in order, so level2 is put in and then replaced, leaving one child under the root.
	EXPECT_EQ(tree->get_current_scene(), first);
	MessageQueue::get_singleton()->flush();
	ASSERT_NE(tree->get_current_scene(), nullptr);
	EXPECT_EQ(utf8(String(tree->get_current_scene()->get_name())), "level3");
	EXPECT_EQ(tree->get_root()->get_child_count(), 1);

	// A reload instances the same file anew.
	Node *before = tree->get_current_scene();
	// After the reload the old pointer is dead, and a new node could even get the same address, so
	// the id is compared instead.
	ObjectID before_id = before->get_instance_id();
	EXPECT_EQ(tree->reload_current_scene(), OK);
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(ObjectDB::get_instance(before_id), nullptr);
	EXPECT_EQ(utf8(String(tree->get_current_scene()->get_name())), "level3");

	// Files that do not load as scenes change nothing.
	{
		ReportCapture loader_reports; // The loader reports its own failure.
		EXPECT_EQ(tree->change_scene("res://missing.tscene"), ERR_CANT_OPEN);
	}
	// This file does load, but as an environment and not as a packed scene, so it fails with the
	// same error as a missing one.
	EXPECT_EQ(tree->change_scene("res://sky.tenv"), ERR_CANT_OPEN);

	// An empty packed scene cannot be instanced.
	Ref<PackedScene> empty;
	empty.instance();
	// Two reports in order: the packed scene has no nodes to instance, then the tree got no scene
	// from it.
	EXPECT_REPORTS(EXPECT_EQ(tree->change_scene_to(empty), ERR_CANT_CREATE), "Condition ' nc == 0 ' is true. returned: __null", "Condition ' !new_scene ' is true. returned: ERR_CANT_CREATE");

	// No scene at all: the current one goes at the next flush.
	EXPECT_EQ(tree->change_scene_to(Ref<PackedScene>()), OK);
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(tree->get_current_scene(), nullptr);
	EXPECT_EQ(tree->get_root()->get_child_count(), 0);

	// A scene made by hand has no file to reload.
	Node *hand = memnew(Node);
	tree->add_current_scene(hand);
	// A different error from the one without a current scene: here a scene exists, but its file
	// name is empty.
	EXPECT_EQ(tree->reload_current_scene(), ERR_CANT_OPEN);

	// A swap to the current scene, or to a node inside it, would free the
	// node it then adds: refused, and the scene stays as it was.
	Node *inner = memnew(Node);
	hand->add_child(inner);
	const ObjectID hand_id = hand->get_instance_id();
	const ObjectID inner_id = inner->get_instance_id();
	struct Case {
		const char *what;
		Node *to;
	};
	const Case cases[] = { { "the current scene", hand }, { "a node inside it", inner } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Calls the swap itself by name instead of queueing it, so the refusal is reported inside
		// the macro.
		EXPECT_REPORT(tree->call("_change_scene", c.to), "Condition ' p_to && current_scene && (p_to == current_scene || current_scene->is_a_parent_of(p_to)) ' is true.");
		// The ids are looked up before the pointers are used, so a node freed by mistake stops the
		// test here and is not read.
		ASSERT_NE(ObjectDB::get_instance(hand_id), nullptr);
		ASSERT_NE(ObjectDB::get_instance(inner_id), nullptr);
		EXPECT_EQ(tree->get_current_scene(), hand);
		EXPECT_EQ(hand->get_parent(), tree->get_root());
		EXPECT_EQ(inner->get_parent(), hand);
		EXPECT_EQ(tree->get_root()->get_child_count(), 1);
	}
}

// Nodes instanced from level1.tscene that are still alive.
static int level1_nodes;
// Run on the live objects by ObjectDB::debug_objects, which takes a plain function, so the count
// lives in a static. Set that to 0 before each run, or the counts add up.
static void count_level1_node(Object *p_object) {
	Node *node = Object::cast_to<Node>(p_object);
	if (node && node->get_filename() == "res://level1.tscene") {
		level1_nodes++;
	}
}

TEST_F(SceneTreeSetupTest, ASceneChangeStillWaitingWhenTheTreeFinishesIsFreedWithIt) {
	make_tree();
	tree->add_current_scene(memnew(Node));
	EXPECT_EQ(tree->change_scene("res://level1.tscene"), OK);
	// The shutdown flushes the message queue after the main loop's finish:
	// the swap then finds no root to add to, and its old scene gone already.
	tree->finish();
	// The tree object still exists, so the queued swap does run on it. It must free the instanced
	// scene itself, since there is no root left to own it. TearDown later calls finish on this
	// tree a second time.
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(tree->get_current_scene(), nullptr);
	level1_nodes = 0;
	ObjectDB::debug_objects(count_level1_node);
	EXPECT_EQ(level1_nodes, 0);
}

TEST_F(SceneTreeSetupTest, ASceneChangeStillWaitingWhenTheTreeIsDestroyedIsFreed) {
	// With the tree deleted, its queued swaps can no longer free the scenes they carry, so the
	// tree has to do it on its way out. Two changes make sure that it frees all waiting scenes and
	// not just the latest.
	struct Case {
		const char *what;
		bool finished; // Whether the tree went through finish first.
		int changes;
	};
	const Case cases[] = {
		{ "destroyed while running, one change", false, 1 },
		{ "destroyed while running, two changes", false, 2 },
		{ "finished, then destroyed before the flush", true, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		make_tree();
		tree->add_current_scene(memnew(Node));
		for (int i = 0; i < c.changes; i++) {
			EXPECT_EQ(tree->change_scene("res://level1.tscene"), OK);
		}
		if (c.finished) {
			tree->finish();
		}
		memdelete(tree);
		// TearDown must not touch the deleted tree.
		tree = nullptr;
		// The queued swaps have no tree to run on any more.
		MessageQueue::get_singleton()->flush();
		level1_nodes = 0;
		ObjectDB::debug_objects(count_level1_node);
		EXPECT_EQ(level1_nodes, 0);
	}
}

// A change that cannot be queued (the message queue is full) says so and
// keeps nothing: the new scene is freed, the current one stays.
TEST_F(SceneTreeSetupTest, AChangeTheFullMessageQueueCannotTakeFailsAndKeepsNothing) {
	make_tree();
	Node *scene = memnew(Node);
	tree->add_current_scene(scene);
	{
		ReportCapture capture;
		// Fills the queue with calls of a plain getter, which change nothing when they run later.
		// The loop ends at the first call that is refused; that refusal and the one for the scene
		// change are caught by the capture.
		while (MessageQueue::get_singleton()->push_call(tree, "get_root") == OK) {
		}
		EXPECT_EQ(tree->change_scene("res://level1.tscene"), ERR_OUT_OF_MEMORY);
		EXPECT_FALSE(capture.reports.empty());
	}
	// Counted before the flush, so the new scene must have been freed by the failed request itself
	// and not by a later swap.
	level1_nodes = 0;
	ObjectDB::debug_objects(count_level1_node);
	EXPECT_EQ(level1_nodes, 0);
	// Runs the filler calls and so makes room again. No swap may be among them: the old scene is
	// still current and the root's only child.
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(tree->get_current_scene(), scene);
	EXPECT_EQ(tree->get_root()->get_child_count(), 1);
	// With room again, the change goes ahead.
	EXPECT_EQ(tree->change_scene("res://level1.tscene"), OK);
	MessageQueue::get_singleton()->flush();
	ASSERT_NE(tree->get_current_scene(), nullptr);
	EXPECT_EQ(utf8(String(tree->get_current_scene()->get_name())), "level1");
}

} // namespace
