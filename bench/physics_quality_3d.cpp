/*
 * Judges where a scene's bodies ended by running the engine's own static collision solver over
 * their final places. A callback keeps the largest distance between the two points of a reported
 * contact, starting from zero, so shapes that report no contact count as zero overlap. Each body
 * is tested against the floor and against the bodies before it, so a pair is solved once. The
 * height and column figures read only the origins of the places.
 */
#include "physics_quality_3d.h"

#include "servers/physics/collision_solver_sw.h"
#include "servers/physics/shape_sw.h"

namespace {

struct DeepestContact {
	real_t depth = 0;

	static void add(const Vector3 &p_point_A, const Vector3 &p_point_B, void *p_userdata) {
		DeepestContact *deepest = static_cast<DeepestContact *>(p_userdata);
		deepest->depth = MAX(deepest->depth, p_point_A.distance_to(p_point_B));
	}
};

// Distance to the farther of the box's lowest and highest corners. A unit cube centred on its
// origin gives about 0.866, so two of them reach the solver only when their origins are less than
// 1.73 apart.
real_t bench_reach(const ShapeSW *p_shape) {
	const AABB &aabb = p_shape->get_aabb();
	return MAX((aabb.position).length(), (aabb.position + aabb.size).length());
}

real_t bench_overlap(const ShapeSW *p_a, const Transform &p_place_a, const ShapeSW *p_b, const Transform &p_place_b) {
	DeepestContact deepest;
	CollisionSolverSW::solve_static(p_a, p_place_a, p_b, p_place_b, DeepestContact::add, &deepest);
	return deepest.depth;
}

} // namespace

real_t bench_greatest_overlap(const std::vector<const ShapeSW *> &p_shapes, const std::vector<Transform> &p_places, const ShapeSW *p_floor, const Transform &p_floor_place) {
	real_t greatest = 0;
	std::vector<real_t> reach;
	for (const ShapeSW *shape : p_shapes) {
		reach.push_back(bench_reach(shape));
	}
	for (size_t i = 0; i < p_places.size(); i++) {
		greatest = MAX(greatest, bench_overlap(p_shapes[i], p_places[i], p_floor, p_floor_place));
		for (size_t j = 0; j < i; j++) {
			// Only bodies near enough to touch.
			const real_t apart = reach[i] + reach[j];
			if (p_places[i].origin.distance_squared_to(p_places[j].origin) < apart * apart) {
				greatest = MAX(greatest, bench_overlap(p_shapes[i], p_places[i], p_shapes[j], p_places[j]));
			}
		}
	}
	return greatest;
}

real_t bench_top_height(const std::vector<Transform> &p_places) {
	real_t top = 0;
	for (size_t i = 0; i < p_places.size(); i++) {
		// The first body replaces the starting zero, so a pile wholly below zero reports its
		// negative height.
		top = i == 0 ? p_places[i].origin.y : MAX(top, p_places[i].origin.y);
	}
	return top;
}

int bench_columns_standing(const std::vector<Transform> &p_places, int p_levels, const std::vector<Vector3> &p_top_starts, real_t p_top_rest, real_t p_body_size) {
	int standing = 0;
	for (size_t c = 0; c < p_top_starts.size(); c++) {
		// With 5 levels, column 0 has its top at index 4 and column 1 at index 9. A top past the
		// end stops the count, as later columns lie further on still.
		const size_t top_index = (c + 1) * p_levels - 1;
		if (top_index >= p_places.size()) {
			break;
		}
		const Vector3 top = p_places[top_index].origin;
		const Vector3 base = p_top_starts[c];
		const bool high = Math::abs(top.y - p_top_rest) < p_body_size * 0.25f;
		const bool over = Vector2(top.x - base.x, top.z - base.z).length() < p_body_size * 0.5f;
		standing += high && over;
	}
	return standing;
}
