// A game whose skeleton is posed by an AnimationTree: a blend tree mixes two
// animations through a Blend2 at 0.25, and the game's script steps the tree
// by hand and writes the bone poses to user://. The poses are the lerp of
// the locations and the slerp of the rotations worked out here by hand.

#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <string>

namespace animation_tree_executable_test {

struct Q {
	double x, y, z, w;
};

Q axis_angle(double p_x, double p_y, double p_z, double p_angle) {
	const double s = std::sin(p_angle / 2);
	return { p_x * s, p_y * s, p_z * s, std::cos(p_angle / 2) };
}

// The shorter great-circle arc from a to b, at t.
Q slerp(Q a, Q b, double t) {
	double d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
	if (d < 0) {
		d = -d;
		b = { -b.x, -b.y, -b.z, -b.w };
	}
	const double angle = std::acos(std::min(1.0, d));
	const double sa = std::sin(angle);
	const double ka = sa > 1e-9 ? std::sin((1 - t) * angle) / sa : 1 - t;
	const double kb = sa > 1e-9 ? std::sin(t * angle) / sa : t;
	return { a.x * ka + b.x * kb, a.y * ka + b.y * kb, a.z * ka + b.z * kb, a.w * ka + b.w * kb };
}

TEST(AnimationTreeExecutableTest, ABlendTreePosesBonesAsLerpAndSlerpOfItsAnimations) {
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + tandu_test::data_path("projects/animation_tree") + "' -q 2>&1";
	std::string output;
	ASSERT_TRUE(tandu_test::run_command(command, &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
	EXPECT_NE(output.find("blend amount 0.25"), std::string::npos) << output;

	const std::string bytes = tandu_test::read_file(data_home + "/tandu/app_userdata/Animation Tree/poses.bin");
	ASSERT_EQ(bytes.size(), 14 * sizeof(float)) << output;
	float got[14];
	memcpy(got, bytes.data(), sizeof(got));

	// Both animations at 0.7 s, walk with weight 0.75 first, run 0.25:
	// location 0.75 walk + 0.25 run; rotation from run towards walk at 0.75.
	const double t = 0.7;
	struct Bone {
		double walk_loc[3], run_loc[3];
		Q walk_rot, run_rot;
	};
	const Bone bones[2] = {
		// hip: walk (0,0,0) -> (1,2,0) turning to 1 rad about y; run
		// (0,0,4) -> (2,0,4) turning 0.5 -> 1.5 rad about x.
		{ { t, 2 * t, 0 }, { 2 * t, 0, 4 }, axis_angle(0, 1, 0, t), axis_angle(1, 0, 0, 0.5 + t) },
		// knee: walk at (0,1,0) turning to 0.8 rad about z; run still at (0,1,1).
		{ { 0, 1, 0 }, { 0, 1, 1 }, axis_angle(0, 0, 1, 0.8 * t), axis_angle(0, 0, 1, 0) },
	};
	for (int b = 0; b < 2; b++) {
		SCOPED_TRACE(b);
		const float *pose = got + 7 * b;
		for (int i = 0; i < 3; i++) {
			EXPECT_NEAR(pose[i], 0.75 * bones[b].walk_loc[i] + 0.25 * bones[b].run_loc[i], 1e-5) << i;
		}
		Q expected = slerp(bones[b].run_rot, bones[b].walk_rot, 0.75);
		// q and -q are one rotation.
		const double sign = expected.x * pose[3] + expected.y * pose[4] + expected.z * pose[5] + expected.w * pose[6] < 0 ? -1 : 1;
		EXPECT_NEAR(pose[3], sign * expected.x, 1e-5);
		EXPECT_NEAR(pose[4], sign * expected.y, 1e-5);
		EXPECT_NEAR(pose[5], sign * expected.z, 1e-5);
		EXPECT_NEAR(pose[6], sign * expected.w, 1e-5);
	}
}

} // namespace animation_tree_executable_test
