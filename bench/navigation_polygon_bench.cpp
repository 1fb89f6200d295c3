// Navigation polygons from outlines: make_polygons_from_outlines on a
// 1,000-vertex outline with 20 square holes, against the floor of CGAL's
// approximate convex partition of the same outline without its holes (less
// work: no holes to merge).
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/math/math_funcs.h"
#include "scene/resources/navigation_polygon.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Partition_traits_2.h>
#include <CGAL/partition_2.h>

#include <iterator>
#include <list>
#include <vector>

namespace {

const int NAV_OUTLINE_POINTS = 1000;
const int NAV_OUTLINE_HOLES = 20;

// A wavy ring of radius 500 +- 40, counter-clockwise.
std::vector<Vector2> nav_outline() {
	std::vector<Vector2> points;
	for (int i = 0; i < NAV_OUTLINE_POINTS; i++) {
		const float a = Math_TAU * i / NAV_OUTLINE_POINTS;
		const float r = 500 + 40 * Math::sin(a * 17);
		points.push_back(Vector2(Math::cos(a), Math::sin(a)) * r);
	}
	return points;
}

void BM_MakePolygonsFromOutlines(benchmark::State &state) {
	bench_ensure_core();
	Ref<NavigationPolygon> mesh;
	mesh.instance();
	PoolVector<Vector2> outer;
	for (const Vector2 &p : nav_outline()) {
		outer.push_back(p);
	}
	mesh->add_outline(outer);
	// Holes on a 5 x 4 grid inside the ring.
	for (int i = 0; i < NAV_OUTLINE_HOLES; i++) {
		const Vector2 c(-240 + 120 * (i % 5), -180 + 120 * (i / 5));
		PoolVector<Vector2> hole;
		hole.push_back(c + Vector2(-20, -20));
		hole.push_back(c + Vector2(20, -20));
		hole.push_back(c + Vector2(20, 20));
		hole.push_back(c + Vector2(-20, 20));
		mesh->add_outline(hole);
	}
	for (auto _ : state) {
		mesh->make_polygons_from_outlines();
		benchmark::DoNotOptimize(mesh->get_polygon_count());
	}
}

void BM_CgalApproxConvexPartition(benchmark::State &state) {
	typedef CGAL::Exact_predicates_inexact_constructions_kernel K;
	typedef CGAL::Partition_traits_2<K> Traits;
	std::list<Traits::Point_2> polygon;
	for (const Vector2 &p : nav_outline()) {
		polygon.push_back(Traits::Point_2(p.x, p.y));
	}
	for (auto _ : state) {
		std::list<Traits::Polygon_2> parts;
		CGAL::approx_convex_partition_2(polygon.begin(), polygon.end(), std::back_inserter(parts));
		benchmark::DoNotOptimize(parts.size());
	}
}

} // namespace

TANDU_BENCH_FLOOR(navigation_outline_partition_1000, BM_MakePolygonsFromOutlines, BM_CgalApproxConvexPartition);
