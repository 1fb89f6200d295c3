/*
 * Checks the scene tree as a script sees it: through the property list, set, get and call by name,
 * and the class registry's signals and constants. The tests work on the tree supplied by the
 * fixture's base class. Where a value is written by name, the plain C++ getter is then asked,
 * which shows that the property reached the real operation.
 */
#include "scene/main/scene_tree.h"

#include "core/class_db.h"
#include "scene/main/scene_tree_timer.h"
#include "scene/main/viewport.h"

#include "../scene_test_util.h"
#include "support/test_os.h"

using namespace tandu_test;

namespace {

class SceneTreeScriptTest : public TreeTest {};

TEST_F(SceneTreeScriptTest, PropertiesInOrder) {
	List<PropertyInfo> props;
	tree->get_property_list(&props);
	std::vector<std::string> names;
	bool category_seen = false;
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().usage & PROPERTY_USAGE_CATEGORY) {
			category_seen = category_seen || utf8(E->get().name) == "SceneTree";
			continue;
		}
		// Names count only once the SceneTree category has gone by, so properties listed before it
		// are skipped. The cap of 11 ends the comparison at the last expected name; later entries
		// are not looked at.
		if (category_seen && names.size() < 11) {
			names.push_back(utf8(E->get().name));
		}
	}
	EXPECT_TRUE(category_seen);
	EXPECT_EQ(names, std::vector<std::string>({ "debug_collisions_hint", "debug_navigation_hint", "paused", "refuse_new_network_connections", "use_font_oversampling",
								 "edited_scene_root", "current_scene", "network_peer", "root", "multiplayer", "multiplayer_poll" }));
}

TEST_F(SceneTreeScriptTest, PropertiesReachTheOperations) {
	tree->set("paused", true);
	EXPECT_TRUE(tree->is_paused());
	EXPECT_EQ(bool(tree->get("paused")), true);
	tree->set_pause(false);

	EXPECT_EQ(Object::cast_to<Viewport>(tree->get("root")), tree->get_root());
	bool valid = true;
	// The root must survive a null written to it by name.
	tree->set("root", Variant((Object *)nullptr), &valid);
	EXPECT_EQ(tree->get_root() != nullptr, true);

	tree->set("multiplayer_poll", false);
	EXPECT_FALSE(tree->is_multiplayer_poll_enabled());
}

TEST_F(SceneTreeScriptTest, DefaultsOfTrailingArguments) {
	// Only the time is passed; the pause mode checked below comes from the bound default.
	Ref<SceneTreeTimer> t = tree->call("create_timer", 2.0);
	ASSERT_TRUE(t.is_valid());
	EXPECT_TRUE(t->is_pause_mode_process());

	// The fourth argument, the shrink, is left out.
	tree->call("set_screen_stretch", SceneTree::STRETCH_MODE_VIEWPORT, SceneTree::STRETCH_ASPECT_IGNORE, Vector2(512, 300));
	// A shrink of 1: the root gets the design size itself.
	EXPECT_EQ(tree->get_root()->get_size(), Size2(512, 300));
}

TEST_F(SceneTreeScriptTest, SignalsAndConstants) {
	const char *signals[] = { "tree_changed", "node_added", "node_removed", "screen_resized", "node_configuration_warning_changed", "idle_frame", "physics_frame",
		"files_dropped", "network_peer_connected", "network_peer_disconnected", "connected_to_server", "connection_failed", "server_disconnected" };
	for (const char *s : signals) {
		EXPECT_TRUE(ClassDB::has_signal("SceneTree", s)) << s;
	}
	struct ConstantCase {
		const char *name;
		int value;
	};
	const ConstantCase constants[] = {
		{ "GROUP_CALL_DEFAULT", 0 }, { "GROUP_CALL_REVERSE", 1 }, { "GROUP_CALL_REALTIME", 2 }, { "GROUP_CALL_UNIQUE", 4 },
		{ "STRETCH_MODE_DISABLED", 0 }, { "STRETCH_MODE_2D", 1 }, { "STRETCH_MODE_VIEWPORT", 2 },
		{ "STRETCH_ASPECT_IGNORE", 0 }, { "STRETCH_ASPECT_KEEP", 1 }, { "STRETCH_ASPECT_KEEP_WIDTH", 2 }, { "STRETCH_ASPECT_KEEP_HEIGHT", 3 }, { "STRETCH_ASPECT_EXPAND", 4 },
	};
	for (const ConstantCase &c : constants) {
		bool found = false;
		EXPECT_EQ(ClassDB::get_integer_constant("SceneTree", c.name, &found), c.value) << c.name;
		EXPECT_TRUE(found) << c.name;
	}
	// Starts true, so a lookup that left the flag untouched would fail the test.
	bool found = true;
	ClassDB::get_integer_constant("SceneTree", "GROUP_CALL_EVERY_LEVEL", &found);
	EXPECT_FALSE(found);
}

} // namespace
