// A game whose script builds a floor and a stack of ten boxes through the 2D
// physics server alone and prints the top box after 600 physics frames at a
// fixed 60 frames a second: in each thread model the stack stands (the top
// box within a small drift of where it started, nearly still), and every run
// prints the very same numbers.
//
// A game whose script asks a space's query object for the contacts of a
// query shape of each kind against a static shape of each kind: the pairs it
// prints are the stored ones.
//
// A scene of physics nodes: a character sliding along a floor, over a step,
// up a slope and into a wall, a stack of rigid boxes with a box of two shapes
// dropped on it through an area, a sensor on the character's path; the
// positions and signals it prints are the stored ones, run after run.

#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace physics_2d_executable_test {

// The top box starts at y 100 on nine boxes on a floor; the contacts may
// sink it by their allowed penetration (0.3 each) and the stack may lean.
constexpr double STACK_DRIFT_BOUND = 4.0;

// Runs a copy of the named project at a fixed 60 frames a second in the
// given thread model and gives back what it printed.
std::string run_physics_project(const std::string &p_name, int p_thread_model) {
	tandu_test::TempDir dir;
	const std::string data_home = dir.file("data");
	mkdir(data_home.c_str(), 0700);
	const std::string project = dir.file("project");
	const std::string source = tandu_test::data_path("projects/" + p_name);
	tandu_test::run_command("cp -r '" + source + "' '" + project + "'", nullptr);
	std::ofstream(project + "/project.tandu", std::ios::app) << "\n[physics]\n\n2d/thread_model=" << p_thread_model << "\n";
	const std::string command = "cd '" + dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 120 '" + TANDU_EXECUTABLE + "' --path '" + project + "' --fixed-fps 60 2>&1";
	std::string output;
	EXPECT_TRUE(tandu_test::run_command(command, &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
	return output;
}

std::string run_stack(int p_thread_model) {
	const std::string output = run_physics_project("physics_stack", p_thread_model);
	std::istringstream lines(output);
	std::string line;
	while (std::getline(lines, line)) {
		if (line.rfind("top ", 0) == 0) {
			return line;
		}
	}
	ADD_FAILURE() << output;
	return std::string();
}

TEST(Physics2DExecutableTest, AStackBuiltThroughTheServerStandsAlikeInEveryThreadModel) {
	std::string first;
	for (int model : { 0, 1, 2 }) {
		SCOPED_TRACE(model);
		const std::string top = run_stack(model);
		double x = 0, y = 0, rotation = 0, vx = 0, vy = 0;
		ASSERT_EQ(std::sscanf(top.c_str(), "top %lf %lf %lf %lf %lf", &x, &y, &rotation, &vx, &vy), 5) << top;
		EXPECT_NEAR(x, 0, STACK_DRIFT_BOUND);
		EXPECT_NEAR(y, 100, STACK_DRIFT_BOUND);
		EXPECT_NEAR(rotation, 0, 0.05);
		EXPECT_NEAR(vy, 0, 1);
		if (first.empty()) {
			first = top;
			// Twice in one model: the same bits.
			EXPECT_EQ(run_stack(model), top);
		}
		EXPECT_EQ(top, first);
	}
}

TEST(Physics2DExecutableTest, AScriptsShapeQueriesFindTheStoredContactPairsForEveryPairOfKinds) {
	const std::string kinds[] = { "ray ", "segment ", "circle ", "rectangle ", "capsule ", "convex " };
	std::istringstream lines(run_physics_project("physics_collide_shape", 0));
	std::string line;
	std::string printed;
	while (std::getline(lines, line)) {
		for (const std::string &kind : kinds) {
			if (line.rfind(kind, 0) == 0) {
				printed += line + "\n";
				break;
			}
		}
	}
	EXPECT_EQ(printed, tandu_test::read_file(tandu_test::data_path("physics_collide_shape_pairs.txt")));
}

std::string printed_frames(const std::string &p_output) {
	std::istringstream lines(p_output);
	std::string line;
	std::string printed;
	while (std::getline(lines, line)) {
		if (line.rfind("frame ", 0) == 0) {
			printed += line + "\n";
		}
	}
	return printed;
}

TEST(Physics2DExecutableTest, ASceneOfPhysicsNodesPrintsTheStoredPositionsAndSignalsEveryRun) {
	const std::string expected = tandu_test::read_file(tandu_test::data_path("physics_nodes_2d_expected.txt"));
	for (int run = 0; run < 2; run++) {
		SCOPED_TRACE(run);
		EXPECT_EQ(printed_frames(run_physics_project("physics_nodes", 0)), expected);
	}
}

} // namespace physics_2d_executable_test
