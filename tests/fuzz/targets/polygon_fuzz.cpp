// Triangulation and convex decomposition of arbitrary polygons: duplicates,
// collinear runs, self-crossings, zero area and non-finite points. Input: a
// hole count byte, then points as pairs of 16-bit coordinates (small, so
// that repeats and collinear runs are common) where 0x7FFF stands for NaN
// and 0x7FFE for infinity; the last holes take four points each.
#include "fuzz_target.h"

#include "core/math/geometry.h"
#include "core/math/triangulate.h"
#include "core/math/triangulator.h"

#include <cmath>
#include <cstdlib>

namespace {

// Keeps each run quick; the algorithms are quadratic or worse in the points.
constexpr int POLYGON_MAX_POINTS = 256;

real_t polygon_coordinate(const uint8_t *p) {
	int v = int16_t(p[0] | (p[1] << 8));
	if (v == 0x7FFF) {
		return NAN;
	}
	if (v == 0x7FFE) {
		return INFINITY;
	}
	return real_t(v) / 16;
}

} // namespace

TANDU_FUZZ_TARGET(polygon) {
	if (size < 1) {
		return 0;
	}
	int holes = data[0] % 4;
	Vector<Vector2> points;
	for (size_t i = 1; i + 4 <= size && points.size() < POLYGON_MAX_POINTS; i += 4) {
		points.push_back(Vector2(polygon_coordinate(data + i), polygon_coordinate(data + i + 2)));
	}

	Vector<int> tris;
	bool ok = Triangulate::triangulate(points, tris);
	if (tris.size() % 3 != 0 || (ok && points.size() >= 3 && tris.size() != 3 * (points.size() - 2))) {
		abort();
	}
	for (int i = 0; i < tris.size(); i++) {
		if (tris[i] < 0 || tris[i] >= points.size()) {
			abort();
		}
	}
	Geometry::triangulate_polygon(points);
	Geometry::convex_hull_2d(points);
	Geometry::is_point_in_polygon(Vector2(1, 1), points);
	Geometry::decompose_polygon_in_convex(points);

	// The same points as an outline with holes cut from its tail.
	int outline = points.size() - holes * 4;
	if (outline < 3) {
		return 0;
	}
	List<TriangulatorPoly> in, out;
	TriangulatorPoly solid;
	solid.Init(outline);
	for (int i = 0; i < outline; i++) {
		solid[i] = points[i];
	}
	in.push_back(solid);
	for (int h = 0; h < holes; h++) {
		TriangulatorPoly hole;
		hole.Init(4);
		for (int k = 0; k < 4; k++) {
			hole[k] = points[outline + h * 4 + k];
		}
		hole.SetHole(true);
		in.push_back(hole);
	}
	TriangulatorPartition::ConvexPartition_HM(&in, &out);
	return 0;
}
