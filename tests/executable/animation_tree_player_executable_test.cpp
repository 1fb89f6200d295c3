// A game whose skeleton is posed by the legacy tree player: a blend2 of two
// animations of its master player at 0.25, stepped by the game's script,
// which frees a node the graph animates between two steps and writes the
// bone poses to user://. The poses are the weighted sums of the locations
// and the product of the partial rotations (each slerped from the identity
// by its weight), worked out here by hand.

#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <string>

namespace animation_tree_player_executable_test {

struct Q {
	double x, y, z, w;
};

// The rotation about a unit axis by the angle: also the slerp from the
// identity toward it by a weight, with the angle scaled by that weight.
Q legacy_axis_angle(double p_x, double p_y, double p_z, double p_angle) {
	const double s = std::sin(p_angle / 2);
	return { p_x * s, p_y * s, p_z * s, std::cos(p_angle / 2) };
}

// The Hamilton product a b.
Q legacy_mul(const Q &a, const Q &b) {
	return {
		a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
		a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
		a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
		a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z
	};
}

TEST(AnimationTreePlayerExecutableTest, ABlend2PosesBonesAndSurvivesAFreedTarget) {
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + tandu_test::data_path("projects/animation_tree_player") + "' -q 2>&1";
	std::string output;
	ASSERT_TRUE(tandu_test::run_command(command, &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
	EXPECT_NE(output.find("blend amount 0.25 nodes 4"), std::string::npos) << output;
	EXPECT_NE(output.find("This method has been deprecated and will be removed in the future"), std::string::npos) << output;

	const std::string bytes = tandu_test::read_file(data_home + "/tandu/app_userdata/Animation Tree Player/poses.bin");
	ASSERT_EQ(bytes.size(), 14 * sizeof(float)) << output;
	float got[14];
	memcpy(got, bytes.data(), sizeof(got));

	// Both animations at 0.7 s (the first step seeks to 0), walk weighted
	// 0.75 and run 0.25.
	const double t = 0.7, ww = 0.75, wr = 0.25;
	struct Bone {
		double walk_loc[3], run_loc[3];
		double walk_axis[3], walk_angle, run_axis[3], run_angle;
	};
	const Bone bones[2] = {
		// hip: walk (0,0,0) -> (1,2,0) turning to 1 rad about y; run
		// (0,0,4) -> (2,0,4) turning 0.5 -> 1.5 rad about x.
		{ { t, 2 * t, 0 }, { 2 * t, 0, 4 }, { 0, 1, 0 }, t, { 1, 0, 0 }, 0.5 + t },
		// knee: walk at (0,1,0) turning to 0.8 rad about z; run still at (0,1,1).
		{ { 0, 1, 0 }, { 0, 1, 1 }, { 0, 0, 1 }, 0.8 * t, { 0, 0, 1 }, 0 },
	};
	for (int b = 0; b < 2; b++) {
		SCOPED_TRACE(b);
		const Bone &k = bones[b];
		const float *pose = got + 7 * b;
		for (int i = 0; i < 3; i++) {
			EXPECT_NEAR(pose[i], ww * k.walk_loc[i] + wr * k.run_loc[i], 1e-5) << i;
		}
		const Q expected = legacy_mul(legacy_axis_angle(k.walk_axis[0], k.walk_axis[1], k.walk_axis[2], ww * k.walk_angle), legacy_axis_angle(k.run_axis[0], k.run_axis[1], k.run_axis[2], wr * k.run_angle));
		// q and -q are one rotation.
		const double sign = expected.x * pose[3] + expected.y * pose[4] + expected.z * pose[5] + expected.w * pose[6] < 0 ? -1 : 1;
		EXPECT_NEAR(pose[3], sign * expected.x, 1e-5);
		EXPECT_NEAR(pose[4], sign * expected.y, 1e-5);
		EXPECT_NEAR(pose[5], sign * expected.z, 1e-5);
		EXPECT_NEAR(pose[6], sign * expected.w, 1e-5);
	}
}

} // namespace animation_tree_player_executable_test
