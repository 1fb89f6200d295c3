// A game on the default 3D physics server: a box dropped from 2 m onto a
// floor plane rests on it after 2 s, and the server in use is Bullet's.

#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace bullet_executable_test {

TEST(BulletExecutableTest, ABoxFallsOntoAPlaneAndRestsOnTheDefaultServer) {
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + tandu_test::data_path("projects/bullet_fall") + "' --fixed-fps 60 2>&1";
	std::string output;
	ASSERT_TRUE(tandu_test::run_command(command, &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
	const std::string written = tandu_test::read_file(data_home + "/tandu/app_userdata/Bullet Fall/fall.txt");
	// Resting on its face within the contact's allowed penetration; Bullet
	// lets a body sleep after 2 s still, which the fall and landing leave
	// too short, so it is still awake.
	double y = 0;
	char sleeping[16] = {};
	char server[64] = {};
	ASSERT_EQ(std::sscanf(written.c_str(), "y %lf\nsleeping %15s\nserver %63s", &y, sleeping, server), 3) << written;
	EXPECT_NEAR(y, 0.5, 0.02) << written;
	EXPECT_STREQ(sleeping, "False") << written;
	EXPECT_STREQ(server, "BulletPhysicsServer") << written;
}

// A kinematic capsule slid by shape casts into a wall, a box falling
// through an area that counts it, and a flap hinged on the world, after 2 s.
TEST(BulletExecutableTest, ACapsuleSlidesIntoAWallAnAreaCountsABoxAndAFlapSwings) {
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + tandu_test::data_path("projects/bullet_scene") + "' --fixed-fps 60 2>&1";
	std::string output;
	ASSERT_TRUE(tandu_test::run_command(command, &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
	const std::string written = tandu_test::read_file(data_home + "/tandu/app_userdata/Bullet Scene/scene.txt");
	double capsule_x = 0, flap_angle = 0;
	int entered = -1, left = -1;
	char server[64] = {};
	ASSERT_EQ(std::sscanf(written.c_str(), "capsule_x %lf\nentered %d\nleft %d\nflap_angle %lf\nserver %63s", &capsule_x, &entered, &left, &flap_angle, server), 5) << written;
	// The wall's face is at x = 3 and the capsule's radius 0.4; the cast
	// stops it a little short of touching.
	EXPECT_NEAR(capsule_x, 2.6, 0.05) << written;
	EXPECT_EQ(entered, 1) << written;
	EXPECT_EQ(left, 1) << written;
	// Swung down onto its lower limit of 1 rad.
	EXPECT_NEAR(flap_angle, -1, 0.05) << written;
	EXPECT_STREQ(server, "BulletPhysicsServer") << written;
}

// The same through the 3D physics nodes: a KinematicBody capsule runs
// move_and_slide into the wall, an Area's signals count the falling box, a
// RigidBody flap hangs on a hinge made through the server.
TEST(BulletExecutableTest, NodesSlideIntoAWallCountABoxAndSwingAFlap) {
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + tandu_test::data_path("projects/bullet_nodes") + "' --fixed-fps 60 2>&1";
	std::string output;
	ASSERT_TRUE(tandu_test::run_command(command, &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
	const std::string written = tandu_test::read_file(data_home + "/tandu/app_userdata/Bullet Nodes/nodes.txt");
	double x = 0, y = 0, flap_angle = 0;
	int entered = -1, left = -1;
	char on_wall[16] = {};
	char server[64] = {};
	ASSERT_EQ(std::sscanf(written.c_str(), "player_x %lf\nplayer_y %lf\non_wall %15s\nentered %d\nleft %d\nflap_angle %lf\nserver %63s", &x, &y, on_wall, &entered, &left, &flap_angle, server), 7) << written;
	// Against the wall's face at x = 3 with its radius of 0.4, standing on
	// the floor (half height 1).
	EXPECT_NEAR(x, 2.6, 0.02) << written;
	EXPECT_NEAR(y, 1, 0.02) << written;
	EXPECT_STREQ(on_wall, "True") << written;
	EXPECT_EQ(entered, 1) << written;
	EXPECT_EQ(left, 1) << written;
	EXPECT_NEAR(flap_angle, -1, 0.05) << written;
	EXPECT_STREQ(server, "BulletPhysicsServer") << written;
}

} // namespace bullet_executable_test
