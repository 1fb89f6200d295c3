// A game's script builds a 3D view through the rendering server's script
// interface: its own viewport on the screen with a scenario, a camera, the
// server's test cube over a slab under a shadowed directional light, and a
// canvas item over it. The captured frame matches its golden picture.

#include "support/gl_test_context.h"
#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace scene_3d_executable_test {

// The test writes a small project into a temporary directory, runs the real executable on it, and
// judges the run by its output and by the one frame it captured. The frame is compared with the
// golden picture and then probed at a few places, so a failure also tells which part of the
// picture is wrong.
TEST(Scene3DExecutableTest, AScriptDrawsTheTestCubeUnderAShadowedDirectionalLight) {
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	const std::string project_dir = dir.file("project");
	mkdir(data_home.c_str(), 0700);
	mkdir(project_dir.c_str(), 0700);
	// The probes further down use fixed pixel positions, so they hold only for this 160 by 120
	// window.
	dir.write("project/project.tandu",
			"config_version=4\n\n[application]\n\nconfig/name=\"Shadow\"\nrun/main_scene=\"res://main.tscn\"\n\n"
			"[display]\n\nwindow/size/width=160\nwindow/size/height=120\nwindow/handheld/orientation=\"portrait\"\n");
	// The scene is a single bare Node, so everything visible comes from the calls its script
	// makes.
	dir.write("project/main.tscn",
			"[tu_scene load_steps=2 format=2]\n\n"
			"[ext_resource path=\"res://main.tu\" type=\"Script\" id=1]\n\n"
			"[node name=\"Main\" type=\"Node\"]\nscript = ExtResource( 1 )\n");
	// The viewport takes the window's size, so canvas units are frame pixels. Nothing in the scene
	// tree holds the server objects, so the script keeps their RIDs and frees them itself on its
	// third frame, users before what they use: the item before its canvas, the instances before
	// the scenario, the viewport last. The cube mesh is the server's own and stays off the list.
	dir.write("project/main.tu",
			"extends Node\n"
			"var frames = 0\n"
			"var rids = []\n"
			"func _ready():\n"
			"\tvar vs = DodazoRuzudu\n"
			"\tvar size = OS.get_window_size()\n"
			"\tvar vp = vs.viewport_create()\n"
			"\tvs.viewport_set_size(vp, size.x, size.y)\n"
			"\tvs.viewport_attach_to_screen(vp, Rect2(Vector2(), size), 0)\n"
			"\tvs.viewport_set_active(vp, true)\n"
			"\tvar scenario = vs.scenario_create()\n"
			"\tvs.viewport_set_scenario(vp, scenario)\n"
			"\tvar env = vs.environment_create()\n"
			"\tvs.environment_set_background(env, DodazoRuzudu.ENV_BG_COLOR)\n"
			"\tvs.environment_set_bg_color(env, Color(0.2, 0.2, 0.3))\n"
			"\tvs.environment_set_ambient_light(env, Color(0.15, 0.15, 0.15), 1.0, 0.0)\n"
			"\tvs.scenario_set_environment(scenario, env)\n"
			"\tvar camera = vs.camera_create()\n"
			"\tvs.camera_set_perspective(camera, 60, 0.1, 50)\n"
			"\tvs.camera_set_transform(camera, Transform(Basis(), Vector3(0, 2.4, 3.4)).looking_at(Vector3(0, -0.5, 0), Vector3(0, 1, 0)))\n"
			"\tvs.viewport_attach_camera(vp, camera)\n"
			"\tvar mesh = vs.get_test_cube()\n"
			"\tvar slab = vs.instance_create2(mesh, scenario)\n"
			"\tvs.instance_set_transform(slab, Transform(Basis().scaled(Vector3(3, 0.1, 3)), Vector3(0, -0.8, 0)))\n"
			"\tvar cube = vs.instance_create2(mesh, scenario)\n"
			"\tvs.instance_set_transform(cube, Transform(Basis(Vector3(0, 1, 0), 0.5).scaled(Vector3(0.5, 0.5, 0.5)), Vector3(0, 0.1, 0)))\n"
			"\tvar sun = vs.directional_light_create()\n"
			"\tvs.light_set_param(sun, DodazoRuzudu.LIGHT_PARAM_ENERGY, 0.6)\n"
			"\tvs.light_set_shadow(sun, true)\n"
			"\tvs.light_directional_set_shadow_mode(sun, DodazoRuzudu.LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS)\n"
			"\tvar sun_instance = vs.instance_create2(sun, scenario)\n"
			"\tvs.instance_set_transform(sun_instance, Transform(Basis(Vector3(0, 1, 0), 2.2) * Basis(Vector3(1, 0, 0), -1.1), Vector3()))\n"
			"\tvar canvas = vs.canvas_create()\n"
			"\tvs.viewport_attach_canvas(vp, canvas)\n"
			"\tvar item = vs.canvas_item_create()\n"
			"\tvs.canvas_item_set_parent(item, canvas)\n"
			"\tvs.canvas_item_add_rect(item, Rect2(8, 8, 40, 12), Color(1, 0.8, 0.2))\n"
			"\trids = [item, canvas, sun_instance, sun, cube, slab, camera, env, scenario, vp]\n"
			"func _process(delta):\n"
			"\tframes += 1\n"
			"\tif frames == 3:\n"
			"\t\tfor rid in rids:\n"
			"\t\t\tDodazoRuzudu.free_rid(rid)\n"
			"\t\tget_tree().quit()\n");

	const std::string frame = dir.file("frame.png");
	// Standard error is folded into the output, so the search for "ERROR" below covers both
	// streams. The timeout ends a run whose script never quits.
	std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TANDU_CAPTURE_FRAME='" + frame + "' timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + project_dir + "' -q 2>&1";
	std::string output;
	ASSERT_TRUE(tandu_test::run_command(command, &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;

	tandu_test::Pixels pixels;
	ASSERT_TRUE(tandu_test::read_png_file(frame, pixels)) << output;
	EXPECT_TRUE(tandu_test::matches_golden("executable", "script_cube_shadowed_directional", pixels));
	// The canvas item over the view, the background colour above the slab.
	const uint8_t *item = pixels.at(20, 12);
	// The rectangle covers x 8 to 47 and y 8 to 19, so (20, 12) is well inside it. Its green of
	// 0.8 gives 0.8 * 255 = 204.
	EXPECT_NEAR(item[0], 255, 2);
	EXPECT_NEAR(item[1], 204, 2);
	const uint8_t *background = pixels.at(80, 4);
	// Red is 0.2 * 255 = 51 and blue 0.3 * 255 = 76.5; the tolerance of 2 absorbs the rounding.
	EXPECT_NEAR(background[0], 51, 2);
	EXPECT_NEAR(background[2], 77, 2);
	// The shadow on the slab: pixels as dark as the ambient light alone,
	// left of and in front of the cube.
	int shadowed = 0;
	for (int y = 60; y < pixels.height; y++) {
		for (int x = 0; x < pixels.width; x++) {
			const uint8_t *p = pixels.at(x, y);
			// Ambient light of 0.15 gives at most about 38 per channel, under the bound of 60. The
			// background cannot be counted by mistake, as its blue is about 77.
			shadowed += p[0] < 60 && p[1] < 60 && p[2] < 60;
		}
	}
	EXPECT_GT(shadowed, 150);
}

} // namespace scene_3d_executable_test
