// A project with an orthographic camera and a seeded one-shot burst of 16
// flat CPU particles, run for one frame at a fixed rate: every particle's
// quad is drawn where the emission table of the step puts it (the table is
// worked out here from the engine's random sequence, as the step draws it),
// the frame matches its golden, and a second run gives the same image.

#include "core/math/math_funcs.h"
#include "support/gl_test_context.h"
#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

namespace particles_3d_executable_test {

// As the project has them.
const uint64_t BURST_SEED = 7;
const int BURST_AMOUNT = 16;
const float BURST_SPEED = 6;
const float BURST_SPEED_RANDOM = 0.8f;
const float BURST_SPREAD_DEGREES = 180;
// Pre-processing 0.25 s in steps of 1/30 runs 8 steps (it stops once the
// time left is negative), then the frame's own step of 1/60.
const float BURST_TIME = 8.0f / 30.0f + 1.0f / 60.0f;
// The orthographic view is 4 units high, centred in the frame.
const float VIEW_HEIGHT_UNITS = 4;

std::string run_project(const tandu_test::TempDir &p_dir, const std::string &p_frame) {
	const std::string data_home = p_dir.file("data");
	mkdir(data_home.c_str(), 0700);
	return "cd '" + p_dir.path() + "' && XDG_DATA_HOME='" + data_home + "' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy TANDU_CAPTURE_FRAME='" + p_frame + "' timeout 60 '" + TANDU_EXECUTABLE + "' --path '" + tandu_test::data_path("projects/particles_3d") + "' --fixed-fps 60 -q 2>&1";
}

// Where each particle is after the burst's first frame: the emission draws,
// per particle in index order, its seed, four randoms, the direction's angle
// and the speed's factor; flattened, it then moves in a straight line.
std::vector<Vector2> burst_table() {
	Math::seed(BURST_SEED);
	std::vector<Vector2> at;
	for (int i = 0; i < BURST_AMOUNT; i++) {
		Math::rand();
		for (int k = 0; k < 4; k++) {
			Math::randf();
		}
		const float angle = (Math::randf() * 2.0f - 1.0f) * Math::deg2rad(BURST_SPREAD_DEGREES);
		const float r = Math::randf();
		const float speed = BURST_SPEED * (1.0f + (r - 1.0f) * BURST_SPEED_RANDOM);
		at.push_back(Vector2(std::cos(angle), std::sin(angle)) * speed * BURST_TIME);
	}
	return at;
}

TEST(Particles3DExecutableTest, SeededBurstLandsWhereTheStepTablePutsIt) {
	tandu_test::TempDir dir;
	const std::string frame = dir.file("frame.png");
	std::string output;
	ASSERT_TRUE(tandu_test::run_command(run_project(dir, frame), &output)) << output;
	EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;

	tandu_test::Pixels pixels;
	ASSERT_TRUE(tandu_test::read_png_file(frame, pixels)) << output;
	EXPECT_TRUE(tandu_test::matches_golden("executable", "particles_3d", pixels));
	ASSERT_GT(pixels.height, 0);
	const float pixels_per_unit = pixels.height / VIEW_HEIGHT_UNITS;

	// Each quad (the colour (1, 0.85, 0.3), unshaded) covers its particle's
	// place; a corner, where none is, keeps the grey of the clear colour.
	for (const Vector2 &p : burst_table()) {
		const int x = int(std::lround(pixels.width / 2 + p.x * pixels_per_unit));
		const int y = int(std::lround(pixels.height / 2 - p.y * pixels_per_unit));
		ASSERT_TRUE(x >= 0 && x < pixels.width && y >= 0 && y < pixels.height) << p.x << "," << p.y;
		const uint8_t *px = pixels.at(x, y);
		EXPECT_GT(px[0], 200) << x << "," << y;
		EXPECT_GT(px[1], 170) << x << "," << y;
		EXPECT_LT(px[2], 120) << x << "," << y;
	}
	EXPECT_LT(pixels.at(2, 2)[0], 100);
	EXPECT_NEAR(pixels.at(2, 2)[2], pixels.at(2, 2)[0], 2);

	// Run again: the same seed, the same image.
	const std::string frame2 = dir.file("frame2.png");
	ASSERT_TRUE(tandu_test::run_command(run_project(dir, frame2), &output)) << output;
	tandu_test::Pixels again;
	ASSERT_TRUE(tandu_test::read_png_file(frame2, again)) << output;
	EXPECT_EQ(again.rgba, pixels.rgba);
}

} // namespace particles_3d_executable_test
