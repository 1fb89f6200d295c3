// Games on the built-in 3D physics server ("TanduPhysics"):
//
// A script makes a space, a floor plane and a box through the PhysicsServer
// singleton and prints the box's height after one second: it rests on its
// face, and every run prints the very same text.
//
// A scene of physics nodes: a rigid box falls onto a static floor through a
// sensor area, which prints "body_entered"; after two seconds the box rests
// on the floor, and the captured frame of it matches its golden picture.

#include "support/gl_test_context.h"
#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace physics_3d_executable_test {

// Runs the named project at a fixed 60 frames a second; with p_frame set the
// last frame is captured there.
std::string run_physics_3d_project(const std::string &p_name, const std::string &p_frame = std::string()) {
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	const std::string capture = p_frame.empty() ? std::string() : "TANDU_CAPTURE_FRAME='" + p_frame + "' ";
	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + capture + "timeout 120 '" + TANDU_EXECUTABLE + "' --path '" + tandu_test::data_path("projects/" + p_name) + "' --fixed-fps 60 2>&1";
	std::string output;
	EXPECT_TRUE(tandu_test::run_command(command, &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
	return output;
}

std::string line_starting(const std::string &p_output, const std::string &p_start) {
	std::istringstream lines(p_output);
	std::string line;
	while (std::getline(lines, line)) {
		if (line.rfind(p_start, 0) == 0) {
			return line;
		}
	}
	return std::string();
}

TEST(Physics3DExecutableTest, AScriptDropsABoxThroughTheServerAndItRestsOnThePlane) {
	const std::string output = run_physics_3d_project("physics_3d_fall");
	const std::string rest = line_starting(output, "rest ");
	double y = 0;
	ASSERT_EQ(std::sscanf(rest.c_str(), "rest %lf", &y), 1) << output;
	// On its face, within the contacts' allowed penetration.
	EXPECT_NEAR(y, 0.5, 0.02) << output;
	EXPECT_EQ(line_starting(output, "server "), "server PhysicsServerSW") << output;
	// The same bits in every run.
	EXPECT_EQ(line_starting(run_physics_3d_project("physics_3d_fall"), "rest "), rest);
}

TEST(Physics3DExecutableTest, ARigidBoxFallsThroughASensorOntoAFloorAndRests) {
	tandu_test::TempDir dir;
	const std::string frame = dir.file("frame.png");
	const std::string output = run_physics_3d_project("physics_3d_nodes", frame);
	EXPECT_EQ(line_starting(output, "body_entered "), "body_entered Box") << output;
	const std::string rest = line_starting(output, "rest ");
	double y = 0;
	char sleeping[16] = {};
	ASSERT_EQ(std::sscanf(rest.c_str(), "rest %lf sleeping %15s", &y, sleeping), 2) << output;
	EXPECT_NEAR(y, 0.5, 0.02) << output;
	EXPECT_STREQ(sleeping, "True") << output;

	tandu_test::Pixels pixels;
	ASSERT_TRUE(tandu_test::read_png_file(frame, pixels)) << output;
	EXPECT_TRUE(tandu_test::matches_golden("executable", "physics_3d_nodes", pixels));
}

} // namespace physics_3d_executable_test
