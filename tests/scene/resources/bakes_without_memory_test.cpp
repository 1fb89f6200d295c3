// Bakes and fills whose size a file or a script sets (a curve's length over
// its bake interval, a tile's shape index) check the memory they are given:
// on a machine out of memory, here an address space capped just above what
// the process has mapped, each is refused with a report and leaves arrays
// that agree with each other, never written through nothing or read past
// their end. Each case runs in a process of its own; the sanitizers'
// allocators end the process on a failed allocation, so their builds leave
// these out.

#include "scene/scene_test_util.h"

#include "scene/resources/curve_2d.h"
#include "scene/resources/curve_3d.h"
#include "scene/resources/rectangle_shape_2d.h"
#include "scene/resources/tile_set.h"
#include "support/memory_cap.h"
#include "support/test_os.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace tandu_test;

namespace {

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

using BakesWithoutMemoryDeathTest = SceneTest;

bool reported(const ReportCapture &p_capture, const std::string &p_start) {
	const std::vector<std::string> messages = p_capture.messages();
	return std::any_of(messages.begin(), messages.end(), [&](const std::string &p_message) { return p_message.compare(0, p_start.size(), p_start) == 0; });
}

// A path of 100,000 units baked every 0.1 wants a million points.
Ref<Curve3D> long_curve_3d(bool p_up_vectors) {
	Ref<Curve3D> curve = memnew(Curve3D);
	curve->set_bake_interval(0.1);
	curve->set_up_vector_enabled(p_up_vectors);
	curve->add_point(Vector3());
	curve->add_point(Vector3(100000, 0, 0));
	return curve;
}

TEST_F(BakesWithoutMemoryDeathTest, BakesAndFillsSizedByDataAreRefusedWhole) {
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	const std::string no_bake = "A curve's bake found no memory for its points past the ";
	struct Case {
		const char *name;
		// Made and asked under the cap; true when what it gives agrees
		// with itself and the refusal was told.
		std::function<bool()> run;
	};
	const Case cases[] = {
		{ "a Curve3D's bake, its tilts and up vectors",
				[&] {
					Ref<Curve3D> curve = long_curve_3d(true);
					ReportCapture capture;
					const int points = curve->get_baked_points().size();
					const Vector3 up = curve->interpolate_baked_up_vector(50000, true);
					const Vector3 at = curve->interpolate_baked(50000);
					return points == 0 && curve->get_baked_tilts().size() == 0 && curve->get_baked_up_vectors().size() == 0 &&
							curve->get_baked_length() == 0 && up == Vector3(0, 1, 0) && at == Vector3() && reported(capture, no_bake);
				} },
		{ "a Curve3D's bake without up vectors",
				[&] {
					Ref<Curve3D> curve = long_curve_3d(false);
					ReportCapture capture;
					const int points = curve->get_baked_points().size();
					return points == 0 && curve->get_baked_tilts().size() == 0 && curve->interpolate_baked_tilt(50000) == 0 && reported(capture, no_bake);
				} },
		{ "a Curve2D's bake",
				[&] {
					Ref<Curve2D> curve = memnew(Curve2D);
					curve->set_bake_interval(0.1);
					curve->add_point(Vector2());
					curve->add_point(Vector2(100000, 0));
					ReportCapture capture;
					const int points = curve->get_baked_points().size();
					return points == 0 && curve->get_baked_length() == 0 && curve->interpolate_baked(50000) == Vector2() && reported(capture, no_bake);
				} },
		{ "a tile's shape past the end of its list",
				[&] {
					Ref<TileSet> tiles = memnew(TileSet);
					tiles->create_tile(0);
					Ref<RectangleShape2D> shape = memnew(RectangleShape2D);
					tiles->tile_set_shape(0, 0, shape);
					ReportCapture capture;
					tiles->tile_set_shape(0, 50000000, shape);
					tiles->tile_set_shape_one_way(0, 50000000, true);
					return tiles->tile_get_shape_count(0) == 1 && tiles->tile_get_shape(0, 0) == shape &&
							reported(capture, "Condition ' shapes.resize(p_index + 1) != OK ' is true.");
				} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EXIT(run_under_a_memory_cap(c.run), ::testing::ExitedWithCode(0), "");
	}
}

#endif

} // namespace
