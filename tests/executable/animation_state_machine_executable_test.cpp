// A game whose skeleton is posed by a state machine: idle -> walk -> run,
// where "run" is a one-dimensional blend space of "jog" and "sprint" at
// 0.25. The script asks for travel("run"), steps the tree by hand and
// writes the state after each step and the hip's pose to user://; the route
// and the pose are worked out here by hand.

#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <string>

namespace animation_state_machine_executable_test {

TEST(AnimationStateMachineExecutableTest, TravelWalksTheRouteAndTheBlendSpacePosesTheBone) {
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + tandu_test::data_path("projects/animation_state_machine") + "' -q 2>&1";
	std::string output;
	ASSERT_TRUE(tandu_test::run_command(command, &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
	EXPECT_NE(output.find("run blend 0.25"), std::string::npos) << output;

	const std::string user = data_home + "/tandu/app_userdata/Animation State Machine/";
	// The first step starts "idle"; each step of the travel enters the next
	// state of the route (immediate transitions, no fade); then "run" plays.
	EXPECT_EQ(tandu_test::read_file(user + "states.txt"), "idle\nwalk\nrun\nrun\nrun\nrun\n");

	const std::string bytes = tandu_test::read_file(user + "pose.bin");
	ASSERT_EQ(bytes.size(), 7 * sizeof(float)) << output;
	float got[7];
	memcpy(got, bytes.data(), sizeof(got));

	// "run" is entered at position 0 by the step that switches to it, then
	// plays three steps: t = 0.3. jog moves x = 2t turning 0.8t about y,
	// sprint x = 6t turning 1.6t; the blend space weighs them 0.75 and 0.25:
	// location 0.75 jog + 0.25 sprint, rotation from jog toward sprint at
	// 0.25 (one axis, so the angles interpolate).
	const double t = 0.3;
	EXPECT_NEAR(got[0], 0.75 * 2 * t + 0.25 * 6 * t, 1e-5);
	EXPECT_NEAR(got[1], 0, 1e-5);
	EXPECT_NEAR(got[2], 0, 1e-5);
	const double angle = 0.8 * t + (1.6 * t - 0.8 * t) * 0.25;
	EXPECT_NEAR(got[3], 0, 1e-5);
	EXPECT_NEAR(got[4], std::sin(angle / 2), 1e-5);
	EXPECT_NEAR(got[5], 0, 1e-5);
	EXPECT_NEAR(got[6], std::cos(angle / 2), 1e-5);
}

} // namespace animation_state_machine_executable_test
