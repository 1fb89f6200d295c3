#include "scene/2d/canvas_test_util.h"

#include "scene/2d/line_2d.h"
#include "scene/2d/node_2d.h"
#include "scene/2d/polygon_2d.h"
#include "scene/2d/sprite.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/resource_format_text.h"
#include "support/project_dir_scope.h"
#include "support/test_support.h"

using namespace tandu_test;

namespace {

// Written exactly as the saver writes it.
const char *DRAWING_SCENE =
		"[tu_scene format=2]\n"
		"\n"
		"[node name=\"World\" type=\"Node2D\"]\n"
		"\n"
		"[node name=\"Ship\" type=\"Node2D\" parent=\".\" groups=[\n"
		"\"movers\",\n"
		"]]\n"
		"position = Vector2( 100, 50 )\n"
		"rotation = 0.5\n"
		"scale = Vector2( 2, 3 )\n"
		"z_index = 4\n"
		"\n"
		"[node name=\"Hull\" type=\"Polygon2D\" parent=\"Ship\"]\n"
		"color = Color( 1, 0.5, 0, 1 )\n"
		"polygon = PoolVector2Array( 0, 0, 10, 0, 10, 10, 0, 10 )\n"
		"\n"
		"[node name=\"Trail\" type=\"Line2D\" parent=\"Ship\"]\n"
		"points = PoolVector2Array( 0, 0, -20, 0, -20, 20 )\n"
		"width = 4.0\n"
		"\n"
		"[node name=\"Marker\" type=\"Position2D\" parent=\".\"]\n"
		"position = Vector2( -5, 5 )\n"
		"\n"
		"[node name=\"Sorted\" type=\"YSort\" parent=\".\"]\n"
		"sort_enabled = false\n";

class DrawingSceneTest : public CanvasTreeTest {
protected:
	// Must stay declared before project: members are built in this order and project's initializer
	// calls dir.path(). Destruction runs in reverse, so the project scope ends while dir still
	// exists.
	TempDir dir;
	ProjectDirScope project{ dir.path() };
	Ref<ResourceFormatLoaderText> loader;
	Ref<ResourceFormatSaverText> saver;

	void SetUp() override {
		CanvasTreeTest::SetUp();
		loader.instance();
		saver.instance();
	}

	Ref<PackedScene> load(const std::string &p_name) {
		Error err = OK;
		Ref<PackedScene> res;
		Ref<ResourceInteractiveLoader> ril = loader->load_interactive(String::utf8(("res://" + p_name).c_str()), "", &err);
		// Without an interactive loader res stays null, which the caller's is_valid check catches.
		// poll returns OK while there is more to do, so the loop ends on the end of the file and
		// on an error alike.
		if (ril.is_valid()) {
			while (ril->poll() == OK) {
			}
			res = ril->get_resource();
		}
		return res;
	}
};

TEST_F(DrawingSceneTest, LoadsSavesAndDraws) {
	dir.write("world.tscn", DRAWING_SCENE);
	Ref<PackedScene> scene = load("world.tscn");
	ASSERT_TRUE(scene.is_valid());
	ASSERT_EQ(saver->save("res://again.tscn", scene), OK);
	EXPECT_EQ(read_file(dir.file("again.tscn")), DRAWING_SCENE);

	Node *world = scene->instance();
	ASSERT_NE(world, nullptr);
	root()->add_child(world);
	step();

	Node2D *ship = Object::cast_to<Node2D>(world->get_node(NodePath("Ship")));
	ASSERT_NE(ship, nullptr);
	EXPECT_EQ(ship->get_position(), Vector2(100, 50));
	EXPECT_FLOAT_EQ(ship->get_rotation(), 0.5);
	EXPECT_EQ(ship->get_z_index(), 4);
	EXPECT_TRUE(ship->is_in_group("movers"));
	EXPECT_EQ(server->item_z_index[ship->get_canvas_item()], 4);

	Polygon2D *hull = Object::cast_to<Polygon2D>(world->get_node(NodePath("Ship/Hull")));
	ASSERT_NE(hull, nullptr);
	// The square's four corners split into two triangles, 2 x 3 = 6 indices, and one colour serves
	// all four points.
	EXPECT_EQ(server->commands[hull->get_canvas_item()], std::vector<std::string>{ "triangles 6 indices 4 points" });
	EXPECT_EQ(server->triangle_arrays[hull->get_canvas_item()].colors, std::vector<Color>{ Color(1, 0.5, 0) });
	Line2D *trail = Object::cast_to<Line2D>(world->get_node(NodePath("Ship/Trail")));
	ASSERT_NE(trail, nullptr);
	EXPECT_FALSE(server->commands[trail->get_canvas_item()].empty());
	EXPECT_TRUE(server->commands[Object::cast_to<CanvasItem>(world->get_node(NodePath("Marker")))->get_canvas_item()].empty());
	EXPECT_EQ(utf8(world->get_node(NodePath("Sorted"))->get_class()), "YSort");
}

} // namespace
