// A game of the 3D joint and vehicle nodes on the built-in server: a car on
// four ray-cast wheels drives for one second under its engine force and
// prints the distance, which is half of 4 F / m (two metres a second
// squared) within 10 %; a door on a hinge limited to 45 degrees is pushed
// open by a sliding box and stops at its limit; the captured last frame
// matches its golden picture.

#include "support/gl_test_context.h"
#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace joints_vehicle_executable_test {

std::string joints_vehicle_line(const std::string &p_output, const std::string &p_start) {
	std::istringstream lines(p_output);
	std::string line;
	while (std::getline(lines, line)) {
		if (line.rfind(p_start, 0) == 0) {
			return line;
		}
	}
	return std::string();
}

TEST(JointsVehicleExecutableTest, ACarDrivesItsDistanceAndAHingedDoorStopsAtItsLimit) {
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	const std::string frame = dir.file("frame.png");
	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TANDU_CAPTURE_FRAME='" + frame + "' timeout 120 '" + TANDU_EXECUTABLE + "' --path '" + tandu_test::data_path("projects/joints_vehicle") + "' --fixed-fps 60 2>&1";
	std::string output;
	ASSERT_TRUE(tandu_test::run_command(command, &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;

	double distance = 0, door = 0;
	ASSERT_EQ(std::sscanf(joints_vehicle_line(output, "distance ").c_str(), "distance %lf", &distance), 1) << output;
	ASSERT_EQ(std::sscanf(joints_vehicle_line(output, "door ").c_str(), "door %lf", &door), 1) << output;
	EXPECT_NEAR(distance, 1.0, 0.1) << output;
	EXPECT_NEAR(door, 45, 4) << output;

	tandu_test::Pixels pixels;
	ASSERT_TRUE(tandu_test::read_png_file(frame, pixels)) << output;
	EXPECT_TRUE(tandu_test::matches_golden("executable", "joints_vehicle", pixels));
}

} // namespace joints_vehicle_executable_test
