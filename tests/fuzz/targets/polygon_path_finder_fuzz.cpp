// Polygon path finders from arbitrary bytes: the input is cut into a point
// list (two signed bytes each), a connection list per point and a segment
// list (one byte each, taken as indices that may lie outside the points),
// penalties, and bounds, stored as "data"; then paths between input points
// are asked for. A finder must refuse data naming points it does not hold,
// and every query must end inside its own table.
#include "fuzz_target.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "scene/resources/polygon_path_finder.h"

#include <cstdlib>
#include <initializer_list>

// Points read from one input: the visibility pass is quadratic.
static const int PATH_FINDER_FUZZ_MAX_POINTS = 48;

TANDU_FUZZ_TARGET(polygon_path_finder) {
	if (size < 2) {
		return 0;
	}
	const int count = 1 + data[0] % PATH_FINDER_FUZZ_MAX_POINTS;
	size_t at = 1;
	auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };

	PoolVector<Vector2> points;
	for (int i = 0; i < count; i++) {
		const real_t x = int8_t(next());
		const real_t y = int8_t(next());
		points.push_back(Vector2(x, y));
	}
	Array connections;
	for (int i = 0; i < count; i++) {
		PoolVector<int> c;
		const int n = next() % 4;
		for (int j = 0; j < n; j++) {
			c.push_back(int(next()) - 8);
		}
		connections.push_back(c);
	}
	PoolVector<int> segments;
	const int segment_ints = next() % (2 * count + 2);
	for (int i = 0; i < segment_ints; i++) {
		segments.push_back(next() % (count + 2));
	}
	PoolVector<float> penalties;
	for (int i = 0; i < count; i++) {
		penalties.push_back((next() % 16) * 0.5f);
	}

	Dictionary d;
	d["points"] = points;
	d["connections"] = connections;
	d["segments"] = segments;
	d["bounds"] = Rect2(-128, -128, 256, 256);
	if (next() & 1) {
		d["penalties"] = penalties;
	}
	Ref<PolygonPathFinder> finder;
	finder.instance();
	finder->set("data", d);

	// The same outline through setup, which checks its own pairs.
	Ref<PolygonPathFinder> built;
	built.instance();
	Vector<Vector2> setup_points;
	for (int i = 0; i < points.size(); i++) {
		setup_points.push_back(points[i]);
	}
	Vector<int> pairs;
	for (int i = 0; i < segments.size(); i++) {
		pairs.push_back(segments[i]);
	}
	built->setup(setup_points, pairs);

	for (int q = 0; q < 4; q++) {
		const real_t fx = int8_t(next());
		const real_t fy = int8_t(next());
		const real_t tx = int8_t(next());
		const real_t ty = int8_t(next());
		const Vector2 from(fx, fy);
		const Vector2 to(tx, ty);
		for (PolygonPathFinder *f : { finder.ptr(), built.ptr() }) {
			const Vector<Vector2> path = f->find_path(from, to);
			if (path.size() == 1) {
				abort();
			}
			f->is_point_inside(from);
			f->get_intersections(from, to);
		}
	}
	// What a finder stores loads back whole.
	Ref<PolygonPathFinder> copy;
	copy.instance();
	const Dictionary stored = built->get("data");
	copy->set("data", stored);
	if (Dictionary(copy->get("data")).size() != stored.size()) {
		abort();
	}
	return 0;
}
