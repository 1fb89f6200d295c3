// The data a physics shape gives back (what a scene saves of it, what a
// debug drawing reads) is made into a fresh array: without memory for it,
// here a pool of pooled-array records with none left, the shape gives
// nothing, with a report, instead of writing through nothing.

#include "servers/physics/shape_sw.h"
#include "servers/physics_2d/shape_2d_sw.h"

#include "servers/physics_2d/physics_2d_test_util.h"
#include "support/pool_records_scope.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace tandu_test;

namespace {

TEST(ShapeDataWithoutMemory, AShapeGivesNothingRatherThanWritingThroughNothing) {
	ConcavePolygonShapeSW concave;
	PoolVector<Vector3> faces;
	for (const Vector3 &p : { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) }) {
		faces.push_back(p);
	}
	concave.set_data(faces);
	const std::unique_ptr<ConvexPolygonShape2DSW> convex_2d = physics_shape<ConvexPolygonShape2DSW>(physics_points({ Vector2(0, 0), Vector2(4, 0), Vector2(0, 4) }));
	const std::unique_ptr<ConcavePolygonShape2DSW> concave_2d = physics_shape<ConcavePolygonShape2DSW>(physics_points({ Vector2(0, 0), Vector2(4, 0), Vector2(4, 0), Vector2(0, 4) }));
	struct Row {
		const char *shape;
		std::function<Variant()> data;
	};
	const Row rows[] = {
		{ "ConcavePolygonShapeSW faces", [&] { return concave.get_data(); } },
		{ "ConvexPolygonShape2DSW points", [&] { return convex_2d->get_data(); } },
		{ "ConcavePolygonShape2DSW segments", [&] { return concave_2d->get_data(); } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.shape);
		EXPECT_GT(Array(row.data()).size(), 0);
		PoolRecordsScope no_records;
		ReportCapture capture;
		EXPECT_EQ(Array(row.data()).size(), 0);
		ASSERT_FALSE(capture.messages().empty());
		EXPECT_EQ(capture.messages().back().rfind("Condition ' ", 0), 0u) << capture.messages().back();
	}
}

} // namespace
