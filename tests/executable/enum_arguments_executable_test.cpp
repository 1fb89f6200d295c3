// Engine methods called from a game's script with an enum argument no
// constant names: the value reaches the method, which does what it does with
// such a value (its own check, its own report, its own result), and the call
// returns that result to the script.

#include "support/child_process.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

// Runs small generated games and checks what the engine does with enum values that have no named
// constant. Two tables of rows hold script lines, expected printed text and expected reports, the
// second with extra project settings and scene nodes as well. For each row a test writes a
// project, a scene and a script into a fresh folder, runs the engine on it as a child process,
// then compares its standard output and its error output separately. The project text, scene text,
// time limit and report reader are shared by both tests, so a change to one of them touches both
// tables.
const int ENUM_ARGUMENT_RUN_TIMEOUT_SEC = 60;

// The main scene named here is the main.tscn the tests write beside this file, so the two names
// must stay in step. The text ends with a newline, which lets a row's settings section be added
// after it.
const char *ENUM_ARGUMENT_PROJECT = "config_version=4\n\n[application]\n\nconfig/name=\"Enum arguments\"\nrun/main_scene=\"res://main.tscn\"\n";

// Main is the scene's root and carries main.tu through resource id 1. It comes last in the text,
// so that nodes added after it with parent="." become its children, and $Body in a script finds a
// node named Body.
const char *ENUM_ARGUMENT_SCENE = "[tu_scene load_steps=2 format=2]\n\n"
								  "[ext_resource path=\"res://main.tu\" type=\"Script\" id=1]\n\n"
								  "[node name=\"Main\" type=\"Node\"]\nscript = ExtResource( 1 )\n";

// The engine's reports in a run's error output, in order, without their
// colour codes: what follows "ERROR: " on each line that has it (the
// reporting function, the text and the script line it was called from).
std::vector<std::string> enum_argument_reports(const std::string &p_err) {
	// The codes have to go before the lines are read: one standing before "ERROR: " would keep the
	// prefix from the start of its line, and the report would not be counted.
	const std::string plain = tandu_test::without_colour_codes(p_err);
	std::vector<std::string> reports;
	size_t start = 0;
	// Walks the text line by line. Empty text gives an empty list, which is what a row without
	// expected reports is compared with.
	while (start < plain.size()) {
		size_t end = plain.find('\n', start);
		// A last line without a newline still counts and runs to the end of the text.
		if (end == std::string::npos) {
			end = plain.size();
		}
		const std::string line = plain.substr(start, end - start);
		// Compares just the first 7 characters. A line shorter than that, even an empty one,
		// simply does not match, as compare stops at the line's end.
		if (line.compare(0, 7, "ERROR: ") == 0) {
			// The prefix is 7 characters long, so "ERROR: get_limit: Index" is kept as "get_limit:
			// Index".
			reports.push_back(line.substr(7));
		}
		// Steps over the newline. After a last line without one, start is one past the size and
		// the loop ends.
		start = end + 1;
	}
	return reports;
}

// One small game and what it must show. The rows are filled by position, so the order of the
// fields matters.
struct EnumArgumentRow {
	// Shown with a failed check, to tell which row it came from.
	const char *name;
	// The body of the main script's _ready, one tab in.
	const char *lines;
	// What the script prints.
	const char *printed;
	// The reports, whole, in order. The script's first line is line 4.
	std::vector<std::string> reports;
};

// A row passes when the script runs to its end, prints the expected text and causes exactly the
// expected reports. Some methods refuse the value and report it, some return a plain result
// without a report, and some store it as given.
TEST(EnumArgumentsExecutableTest, AValueNoConstantNamesReachesTheMethodAndGetsItsResult) {
	const std::vector<EnumArgumentRow> rows = {
		{ "a camera's limit past its margins",
				"\tvar camera = Camera2D.new()\n\tprint(camera.get_limit(7))\n\tcamera.free()\n",
				"0\n", { "get_limit: Index (int)p_margin=7 out of size (4=4) (called from res://main.tu:5)" } },
		{ "a monitor below the monitors",
				"\tprint(Performance.get_monitor(-1) + 1)\n\tprint(Performance.get_monitor(28))\n",
				"1\n0\n", {} },
		{ "a light's indirect energy, which has no constant, and a parameter past the parameters",
				"\tvar lights = [DodazoRuzudu.omni_light_create(), DodazoRuzudu.spot_light_create(), DodazoRuzudu.directional_light_create()]\n"
				"\tfor light in lights:\n\t\tDodazoRuzudu.light_set_param(light, 1, 0.5)\n"
				"\tDodazoRuzudu.light_set_param(lights[0], 15, 0.5)\n"
				"\tfor light in lights:\n\t\tDodazoRuzudu.free_rid(light)\n\tprint(\"set\")\n",
				"set\n", { "light_set_param: Index p_param=15 out of size (DodazoRuzudu::LIGHT_PARAM_MAX=15) (called from res://main.tu:7)" } },
		{ "the unpublished spring parameters and flags of a server's six-axis joint",
				"\tvar space = PhysicsServer.space_create()\n\tvar a = PhysicsServer.body_create()\n\tvar b = PhysicsServer.body_create()\n"
				"\tPhysicsServer.body_set_space(a, space)\n\tPhysicsServer.body_set_space(b, space)\n"
				"\tvar joint = PhysicsServer.joint_create_generic_6dof(a, Transform(), b, Transform())\n"
				"\tvar read = []\n"
				"\tfor param in [7, 8, 9, 19, 20, 21]:\n"
				"\t\tPhysicsServer.generic_6dof_joint_set_param(joint, 0, param, 2.5)\n"
				"\t\tread.append(PhysicsServer.generic_6dof_joint_get_param(joint, 0, param))\n"
				"\tfor flag in [2, 3]:\n"
				"\t\tPhysicsServer.generic_6dof_joint_set_flag(joint, 1, flag, true)\n"
				"\t\tread.append(PhysicsServer.generic_6dof_joint_get_flag(joint, 1, flag))\n"
				"\tprint(read)\n"
				"\tfor rid in [joint, a, b, space]:\n\t\tPhysicsServer.free_rid(rid)\n",
				"[2.5, 2.5, 2.5, 2.5, 2.5, 2.5, True, True]\n", {} },
		{ "a geometry flag that has no constant",
				"\tvar mesh = MeshInstance.new()\n\tmesh.set_flag(1, true)\n\tprint(mesh.get_flag(1))\n"
				"\tmesh.set_flag(2, true)\n\tprint(mesh.get_flag(2))\n\tmesh.free()\n",
				"True\nFalse\n", { "set_flag: Index p_flag=2 out of size (FLAG_MAX=2) (called from res://main.tu:7)", "get_flag: Index p_flag=2 out of size (FLAG_MAX=2) (called from res://main.tu:8)" } },
		{ "a rigid body's mode past the modes",
				"\tvar body = RigidBody.new()\n\tbody.set_mode(7)\n\tprint(body.get_mode())\n\tbody.free()\n",
				"7\n", {} },
		{ "a viewport's multisampling past the levels",
				"\tvar viewport = Viewport.new()\n\tviewport.set_msaa(7)\n\tprint(viewport.get_msaa())\n\tviewport.free()\n",
				"0\n", { "set_msaa: Index p_msaa=7 out of size (5=5) (called from res://main.tu:5)" } },
		{ "a nine-patch margin past the margins",
				"\tvar patch = NinePatchRect.new()\n\tpatch.set_patch_margin(4, 3)\n\tprint(patch.get_patch_margin(4))\n\tpatch.free()\n",
				"0\n", { "set_patch_margin: Index (int)p_margin=4 out of size (4=4) (called from res://main.tu:5)", "get_patch_margin: Index (int)p_margin=4 out of size (4=4) (called from res://main.tu:6)" } },
		{ "a mouse mode past the modes",
				"\tInput.set_mouse_mode(5)\n\tprint(Input.get_mouse_mode())\n",
				"0\n", { "set_mouse_mode: Index (int)p_mode=5 out of size (4=4) (called from res://main.tu:4)" } },
		{ "a screen orientation no platform knows, stored as given",
				"\tOS.set_screen_orientation(-1)\n\tprint(OS.get_screen_orientation())\n\tOS.screen_orientation = 9\n\tprint(OS.screen_orientation)\n",
				"-1\n9\n", {} },
	};
	for (const EnumArgumentRow &row : rows) {
		SCOPED_TRACE(row.name);
		// A new folder for each row, so no file or user data of one row's game is there for the
		// next.
		tandu_test::TempDir dir;
		const std::string data_home = dir.file("data");
		mkdir(data_home.c_str(), 0700);
		mkdir(dir.file("game").c_str(), 0700);
		dir.write("game/project.tandu", ENUM_ARGUMENT_PROJECT);
		dir.write("game/main.tscn", ENUM_ARGUMENT_SCENE);
		dir.write("game/main.tu", std::string("extends Node\n\nfunc _ready():\n") + row.lines + "\tprint(\"done\")\n");
		// The script itself never asks to quit; the run is ended by -q. The offscreen and dummy
		// drivers let it run without a display or a sound device.
		const tandu_test::ChildRun run = tandu_test::run_child_process(TANDU_EXECUTABLE, { "--path", dir.file("game"), "-q" }, dir.path(),
				{ "XDG_DATA_HOME=" + data_home, "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy" }, ENUM_ARGUMENT_RUN_TIMEOUT_SEC);
		// A run that timed out ends the whole test here, and later rows are not run. The checks
		// below let the other rows go on.
		ASSERT_FALSE(run.timed_out);
		EXPECT_EQ(run.status, 0) << run.err;
		// The expected text must stand directly before "done": for the camera row, "0\ndone\n".
		// Anything printed between them fails the row, while output from before the script's own
		// is not compared.
		EXPECT_NE(run.out.find(std::string(row.printed) + "done\n"), std::string::npos) << run.out << run.err;
		// Compares the full lists, so a missing, additional or reordered report fails the row. An
		// empty list means that no line may begin with "ERROR: ".
		EXPECT_EQ(enum_argument_reports(run.err), row.reports) << run.err;
	}
}

} // namespace

namespace {

// Like EnumArgumentRow, with additions to the project and the scene. The strings must not be null,
// as the test reads the first character of project and nodes.
struct PropertySetRow {
	const char *name;
	// Lines added to the project file (a section of settings), or empty.
	const char *project;
	// Nodes added under Main in the scene file, or empty.
	const char *nodes;
	// The body of the main script's _ready, one tab in.
	const char *lines;
	// What the script prints before the "done" that the test adds.
	const char *printed;
	// The reports, whole, in order. The script's first line is line 4.
	std::vector<std::string> reports;
};

// A value a property's enum hint does not name, set by a script (as a
// property or through set()) or by a scene file's line, reaches the setter,
// which decides what it does; most store it. An enum value past 32 bits is
// its low 32 bits, as an int's is. A physics body given a mode no constant
// names is handled as each server's body does it.
TEST(EnumArgumentsExecutableTest, APropertySetReachesItsSetterFromAScriptAndAScene) {
	// Where a row's scene sets the property, the script prints that value first and only then sets
	// others. The large numbers are multiples of 2^32 plus a small value: 4294967298 is 2^32 + 2
	// and reads back as 2, -4294967294 is -2^32 + 2 and also gives 2, and 4294967296 becomes 0, a
	// valid margin. The two server rows differ by the physics_engine setting: after mode 7 the
	// default server answers 2 with the velocity at zero, the built-in one answers 7.
	const std::vector<PropertySetRow> rows = {
		{ "a rigid body's mode past the modes", "",
				"[node name=\"Body\" type=\"RigidBody\" parent=\".\"]\nmode = 7\n",
				"\tprint($Body.mode)\n\tvar body = RigidBody.new()\n\tbody.mode = 6\n\tprint(body.mode)\n\tbody.set(\"mode\", 5)\n\tprint(body.get_mode())\n\tbody.free()\n",
				"7\n6\n5\n", {} },
		{ "a 3D player's Doppler tracking past the modes", "",
				"[node name=\"Player\" type=\"AudioStreamPlayer3D\" parent=\".\"]\ndoppler_tracking = 3\n",
				"\tprint($Player.doppler_tracking)\n\t$Player.set(\"doppler_tracking\", -1)\n\tprint($Player.get_doppler_tracking())\n",
				"3\n-1\n", {} },
		{ "a control's focus mode, any value", "",
				"[node name=\"Box\" type=\"Control\" parent=\".\"]\nfocus_mode = 7\n",
				"\tprint($Box.focus_mode)\n\t$Box.focus_mode = -1\n\tprint($Box.focus_mode)\n\t$Box.focus_mode = 4294967298\n\tprint($Box.focus_mode)\n",
				"7\n-1\n2\n", {} },
		{ "a recording in a format with no converter", "", "",
				"\tvar record = AudioEffectRecord.new()\n\trecord.format = 7\n\tprint(record.format)\n"
				"\tAudioServer.add_bus_effect(0, record)\n\tvar sample = record.get_recording()\n"
				"\tprint(sample.format, \" \", sample.data.size())\n\tAudioServer.remove_bus_effect(0, 0)\n",
				"7\n7 0\n", { "get_recording: Format not implemented. (called from res://main.tu:8)" } },
		{ "a distortion mode past the modes", "", "",
				"\tvar distortion = AudioEffectDistortion.new()\n\tdistortion.set(\"mode\", 7)\n\tprint(distortion.mode)\n",
				"7\n", {} },
		{ "a 2D particle draw order and emission shapes past their lists", "",
				"[node name=\"Sparks\" type=\"CPUParticles2D\" parent=\".\"]\ndraw_order = 2\nemission_shape = 5\n",
				"\tprint($Sparks.draw_order, \" \", $Sparks.emission_shape)\n\t$Sparks.set_emission_shape(-1)\n\tprint($Sparks.emission_shape)\n"
				"\t$Sparks.set_draw_order(2)\n\tprint($Sparks.get_draw_order())\n",
				"2 5\n-1\n2\n", {} },
		{ "other settings a scene gives modes no constant names", "",
				"[node name=\"Eye\" type=\"Camera\" parent=\".\"]\nkeep_aspect = 2\ndoppler_tracking = 3\npause_mode = 3\n\n"
				"[node name=\"Probe\" type=\"ReflectionProbe\" parent=\".\"]\nupdate_mode = 2\n\n"
				"[node name=\"View\" type=\"Camera2D\" parent=\".\"]\nanchor_mode = 2\nprocess_mode = -1\n",
				"\tprint($Eye.keep_aspect, \" \", $Eye.doppler_tracking, \" \", $Eye.pause_mode)\n\tprint($Probe.update_mode)\n"
				"\tprint($View.anchor_mode, \" \", $View.process_mode)\n",
				"2 3 3\n2\n2 -1\n", {} },
		{ "an enum argument past 32 bits is its low 32 bits", "", "",
				"\tvar body = RigidBody.new()\n\tbody.set_mode(4294967297)\n\tprint(body.get_mode())\n\tbody.mode = -4294967294\n\tprint(body.mode)\n"
				"\tvar camera = Camera2D.new()\n\tprint(camera.get_limit(4294967296))\n\tcamera.free()\n\tbody.free()\n",
				"1\n2\n-10000000\n", {} },
		{ "the default 3D server keeps a body's mode for a value past the modes and stops it", "", "",
				"\tvar space = PhysicsServer.space_create()\n\tvar body = PhysicsServer.body_create(PhysicsServer.BODY_MODE_RIGID)\n"
				"\tPhysicsServer.body_set_space(body, space)\n"
				"\tPhysicsServer.body_set_state(body, PhysicsServer.BODY_STATE_LINEAR_VELOCITY, Vector3(1, 2, 3))\n"
				"\tPhysicsServer.body_set_mode(body, 7)\n"
				"\tprint(PhysicsServer.body_get_mode(body), \" \", PhysicsServer.body_get_state(body, PhysicsServer.BODY_STATE_LINEAR_VELOCITY))\n"
				"\tPhysicsServer.free_rid(body)\n\tPhysicsServer.free_rid(space)\n",
				"2 (0, 0, 0)\n", {} },
		{ "the built-in 3D server stores a body mode past the modes", "[physics]\n\n3d/physics_engine=\"TanduPhysics\"\n", "",
				"\tvar space = PhysicsServer.space_create()\n\tvar body = PhysicsServer.body_create(PhysicsServer.BODY_MODE_RIGID)\n"
				"\tPhysicsServer.body_set_space(body, space)\n"
				"\tPhysicsServer.body_set_mode(body, 7)\n\tprint(PhysicsServer.body_get_mode(body))\n"
				"\tvar other = PhysicsServer.body_create(5)\n\tprint(PhysicsServer.body_get_mode(other))\n"
				"\tPhysicsServer.free_rid(other)\n\tPhysicsServer.free_rid(body)\n\tPhysicsServer.free_rid(space)\n",
				"7\n5\n", {} },
	};
	for (const PropertySetRow &row : rows) {
		SCOPED_TRACE(row.name);
		tandu_test::TempDir dir;
		const std::string data_home = dir.file("data");
		mkdir(data_home.c_str(), 0700);
		mkdir(dir.file("game").c_str(), 0700);
		// The newline put before a row's settings leaves a blank line between them and the shared
		// text. A row with none gets the shared project unchanged.
		dir.write("game/project.tandu", std::string(ENUM_ARGUMENT_PROJECT) + (row.project[0] ? std::string("\n") + row.project : std::string()));
		// Added nodes must follow the shared text, since their parent "." is the Main node it ends
		// with.
		dir.write("game/main.tscn", std::string(ENUM_ARGUMENT_SCENE) + (row.nodes[0] ? std::string("\n") + row.nodes : std::string()));
		dir.write("game/main.tu", std::string("extends Node\n\nfunc _ready():\n") + row.lines + "\tprint(\"done\")\n");
		const tandu_test::ChildRun run = tandu_test::run_child_process(TANDU_EXECUTABLE, { "--path", dir.file("game"), "-q" }, dir.path(),
				{ "XDG_DATA_HOME=" + data_home, "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy" }, ENUM_ARGUMENT_RUN_TIMEOUT_SEC);
		ASSERT_FALSE(run.timed_out);
		EXPECT_EQ(run.status, 0) << run.err;
		EXPECT_NE(run.out.find(std::string(row.printed) + "done\n"), std::string::npos) << run.out << run.err;
		// Setting a property is held to the same rule as calling a method: a value that is stored
		// quietly must leave no report at all.
		EXPECT_EQ(enum_argument_reports(run.err), row.reports) << run.err;
	}
}

} // namespace
