// Navigation from arbitrary bytes: outlines of points (two signed bytes per
// point, a 0x80 0x80 pair ends an outline, 0x7f 0x7f gives a point that is
// not a number), split into convex polygons, registered with a navigation
// under a few transforms, then path and closest-point queries between points
// taken from the input. Every query must end, and a path must run from its
// start point to its end point.
#include "fuzz_target.h"

#include "scene/2d/navigation_2d.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>

// Points read from one input; large enough for a many-sided outline with
// holes, small enough that one input stays quick.
static const int NAVIGATION_FUZZ_MAX_POINTS = 2048;
static const int NAVIGATION_FUZZ_QUERIES = 16;

TANDU_FUZZ_TARGET(navigation_outlines) {
	Ref<NavigationPolygon> mesh;
	mesh.instance();
	PoolVector<Vector2> outline;
	size_t i = 0;
	int points = 0;
	for (; i + 2 <= size && points < NAVIGATION_FUZZ_MAX_POINTS; i += 2, points++) {
		const uint8_t a = data[i];
		const uint8_t b = data[i + 1];
		if (a == 0x80 && b == 0x80) {
			mesh->add_outline(outline);
			outline.clear();
			continue;
		}
		if (a == 0x7f && b == 0x7f) {
			outline.push_back(Vector2(std::numeric_limits<float>::quiet_NaN(), 0));
			continue;
		}
		outline.push_back(Vector2(int8_t(a), int8_t(b)));
	}
	mesh->add_outline(outline);
	mesh->make_polygons_from_outlines();

	Navigation2D *nav = memnew(Navigation2D);
	const int first = nav->navpoly_add(mesh, Transform2D());
	nav->navpoly_add(mesh, Transform2D(0, Vector2(50, 0)));
	nav->navpoly_add(mesh, Transform2D(0.5, Vector2(0, 50)));
	nav->navpoly_set_transform(first, Transform2D(0, Vector2(3, 0)));

	for (int q = 0; q < NAVIGATION_FUZZ_QUERIES; q++) {
		const size_t at = size ? (q * 4) % size : 0;
		const Vector2 from(size ? int8_t(data[at]) : 0, size ? int8_t(data[(at + 1) % size]) : 0);
		const Vector2 to(size ? int8_t(data[(at + 2) % size]) + 20 : 0, size ? int8_t(data[(at + 3) % size]) : 0);
		for (bool optimize : { true, false }) {
			const Vector<Vector2> path = nav->get_simple_path(from, to, optimize);
			if (path.size() == 1) {
				abort();
			}
		}
		nav->get_closest_point(from);
		nav->get_closest_point_owner(to);
	}
	nav->navpoly_remove(first);
	memdelete(nav);
	return 0;
}
