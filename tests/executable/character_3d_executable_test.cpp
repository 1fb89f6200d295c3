// A 3D character as a game plays it, on both 3D servers (Bullet, the
// default, and the built-in one):
//
// Riders on moving platforms: still characters, only gravity pulling them,
// on KinematicBody platforms that an AnimationPlayer (physics mode) or a
// script slides at 2.5 units a second, in a level that comes in once the
// game has stepped. Standing there from their first step or stepping on
// later, with move_and_slide or move_and_slide_with_snap, each comes with
// its platform 3.75 units in 90 steps, no step a jump; so does one on a
// platform taken out of the level and put back elsewhere. A rider with
// stop_on_slope set is pushed straight into its floor and stays where it
// is, as the slide says.
//
// A SpringArm behind a player backing towards a wall: its camera comes in
// to the wall and stays in front of it, with no error line, at forced frame
// rates that give one idle frame a step, twelve (a fast machine in real
// time) and a third of one (a loaded machine in real time).

#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace character_3d_executable_test {

struct Server {
	const char *setting;
	const char *class_name;
};
const Server SERVERS[] = {
	{ "Bullet", "BulletPhysicsServer" },
	{ "TanduPhysics", "PhysicsServerSW" },
};

// Copies the named project, chooses the 3D server with an override and runs
// it; p_options are the command line's (a forced frame rate or none).
std::string run_on(const std::string &p_project, const std::vector<std::string> &p_files, const Server &p_server, const std::string &p_options) {
	tandu_test::TempDir dir;
	for (const std::string &name : p_files) {
		dir.write(name, tandu_test::read_file(tandu_test::data_path("projects/" + p_project + "/" + name)));
	}
	dir.write("override.cfg", std::string("[physics]\n\n3d/physics_engine=\"") + p_server.setting + "\"\n");
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 300 '" + TANDU_EXECUTABLE + "' --path '" + dir.path() + "' " + p_options + " 2>&1";
	std::string output;
	EXPECT_TRUE(tandu_test::run_command(command, &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
	EXPECT_NE(output.find(std::string("server ") + p_server.class_name), std::string::npos) << output;
	return output;
}

std::vector<std::string> lines_starting(const std::string &p_output, const std::string &p_start) {
	std::istringstream lines(p_output);
	std::string line;
	std::vector<std::string> found;
	while (std::getline(lines, line)) {
		if (line.rfind(p_start, 0) == 0) {
			found.push_back(line);
		}
	}
	return found;
}

TEST(Character3DExecutableTest, ARiderComesWithItsMovingPlatformOnBothServers) {
	struct Row {
		const char *name;
		bool carried;
	};
	// The script's rows: platform, mover, when the rider is on.
	const Row rows[] = {
		{ "animation slide first", true },
		{ "animation slide later", true },
		{ "animation snap first", true },
		{ "animation snap later", true },
		{ "script slide first", true },
		{ "script slide later", true },
		{ "script snap first", true },
		{ "script snap later", true },
		// Pushed straight into the floor, it is held where it stands on
		// its floor, and its floor still carries it.
		{ "animation slide first stop_on_slope", true },
		{ "script snap first stop_on_slope", true },
		// Taken out of the level and put back elsewhere: placed, not moved.
		{ "animation snap again", true },
		{ "script slide again", true },
	};
	const std::vector<std::string> files = { "project.tandu", "main.tscn", "main.tu", "animated_platform.tscn", "scripted_platform.tscn", "scripted_platform.tu", "rider.tscn", "rider.tu" };
	for (const Server &server : SERVERS) {
		SCOPED_TRACE(server.setting);
		const std::string output = run_on("character_3d", files, server, "--fixed-fps 60");
		std::map<std::string, std::string> found;
		for (const std::string &line : lines_starting(output, "row ")) {
			const size_t colon = line.find(':');
			found[line.substr(4, colon - 4)] = line.substr(colon + 1);
		}
		ASSERT_EQ(found.size(), sizeof(rows) / sizeof(rows[0])) << output;
		for (const Row &row : rows) {
			SCOPED_TRACE(row.name);
			ASSERT_EQ(found.count(row.name), 1u) << output;
			double carried = 0, largest = 0;
			int on_floor = 0;
			ASSERT_EQ(std::sscanf(found[row.name].c_str(), " carried %lf largest %lf on_floor %d", &carried, &largest, &on_floor), 3) << output;
			if (row.carried) {
				// 2.5 units a second for 90 steps of 1/60 s.
				EXPECT_NEAR(carried, 3.75, 0.3) << output;
				EXPECT_LE(largest, 0.5) << output;
				// On the floor at every step but the landing's.
				EXPECT_GE(on_floor, 88) << output;
			} else {
				EXPECT_LT(carried, 0.3) << output;
				EXPECT_LE(largest, 0.5) << output;
			}
		}
	}
}

TEST(Character3DExecutableTest, ASpringArmsCameraComesInToTheWallAndStaysInFrontOfIt) {
	// The wall's face is at z = 3 and the arm's ray keeps 0.01 from it.
	const double wall_face = 3;
	const std::vector<std::string> files = { "project.tandu", "main.tscn", "main.tu", "player.tu" };
	for (const Server &server : SERVERS) {
		// Forced rates rather than real time: the idle frames a step gets then
		// come from the rate, not from how busy the machine is. The twelve a
		// step are not drawn: the arm places its camera in idle processing,
		// and drawing them took seconds that the test reads nothing from.
		for (const char *options : { "--fixed-fps 60", "--fixed-fps 720 --disable-render-loop", "--fixed-fps 20" }) {
			SCOPED_TRACE(std::string(server.setting) + " [" + options + "]");
			const std::string output = run_on("spring_arm_3d", files, server, options);
			const std::vector<std::string> arm = lines_starting(output, "arm ");
			ASSERT_EQ(arm.size(), 1u) << output;
			double hit = 0, player = 0, camera = 0, farthest = 0, shortest = 0;
			ASSERT_EQ(std::sscanf(arm[0].c_str(), "arm hit %lf player %lf camera %lf farthest %lf shortest %lf", &hit, &player, &camera, &farthest, &shortest), 5) << output;
			// The player has backed 1 unit towards the wall; the arm of 5
			// is cut where the wall stands.
			EXPECT_NEAR(player, 1, 0.05) << output;
			EXPECT_NEAR(camera, wall_face - 0.01, 0.005) << output;
			EXPECT_NEAR(hit, wall_face - 0.01 - player, 0.005) << output;
			// Never behind the wall's face. The built-in server's space is
			// measured in the physics step, before that step's scripts move
			// the player (1/60 unit a step here), and its idle frames place
			// the camera at that length.
			const double lag = std::string(server.setting) == "TanduPhysics" ? 1.0 / 60 : 0;
			EXPECT_LE(farthest, wall_face - 0.01 + lag + 0.001) << output;
		}
	}
}

} // namespace character_3d_executable_test
