/*
 * Answers two questions about a pair of placed shapes: whether they touch, with contact pairs sent
 * to a callback, and how far apart they are, as two closest points. solve_static sorts the pair by
 * type number and hands it to the plane, ray, concave or separating-axis test, with a swap flag
 * that restores the caller's order in the callback. solve_distance picks among a plane test, a
 * per-face search and GJK, and its true means apart, where true from solve_static means touching.
 * Both concave paths pass a record on the stack through cull to a per-face callback, then read the
 * result from it.
 */
#include "servers/physics/collision_solver_sw.h"

#include "servers/physics/collision_solver_sat.h"
#include "servers/physics/gjk_epa.h"
#include "servers/physics/shape_sw.h"

// The most support points asked of a shape against a plane: the solvers'
// common bound (a box face is 4, a hull face may be more).
static const int MAX_PLANE_SUPPORTS = 16;

// State of one concave query, reached by the face callbacks through cull's void pointer. The
// pointers are borrowed from the calling function, so the record is good only during that call.
struct CollisionSolverSW::_ConcaveCollisionInfo {
	const Transform *transform_A = nullptr;
	const ShapeSW *shape_A = nullptr;
	const Transform *transform_B = nullptr;
	CallbackResult result_callback = nullptr;
	void *userdata = nullptr;
	bool swap_result = false;
	bool collided = false;
	int aabb_tests = 0;
	// Counts touching faces in concave_callback, but faces measured as apart in
	// concave_distance_callback.
	int collisions = 0;
	bool tested = false;
	real_t margin_A = 0;
	real_t margin_B = 0;
	// Hold a measured pair only once tested is true; before that both are zero vectors and mean
	// nothing.
	Vector3 close_A;
	Vector3 close_B;
};

// Takes the plane as shape A and reports the support points of B that lie behind it, each paired
// with its projection on the plane. The result doesn't depend on having a callback.
bool CollisionSolverSW::solve_static_plane(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, CallbackResult p_result_callback, void *p_userdata, bool p_swap_result) {
	const PlaneShapeSW *plane = static_cast<const PlaneShapeSW *>(p_shape_A);
	if (p_shape_B->get_type() == PhysicsServer::SHAPE_PLANE) {
		return false;
	}
	const Plane p = p_transform_A.xform(plane->get_plane());

	Vector3 supports[MAX_PLANE_SUPPORTS];
	int support_count = 0;
	// xform_inv multiplies by the transposed basis, which turns the world direction into the local
	// one whose furthest points are also furthest in world space, even under uneven scale. With x
	// scaled by 2, a direction of (-0.6, -0.8, 0) becomes (-1.2, -0.8, 0) before it is normalized.
	p_shape_B->get_supports(p_transform_B.basis.xform_inv(-p.normal).normalized(), MAX_PLANE_SUPPORTS, supports, support_count);

	bool found = false;
	for (int i = 0; i < support_count; i++) {
		supports[i] = p_transform_B.xform(supports[i]);
		// A point exactly on the plane is no contact here: of distances -0.2, 0 and 0.1 only the
		// first is reported. solve_distance_plane, in contrast, counts 0 as touching.
		if (p.distance_to(supports[i]) >= 0) {
			continue;
		}
		found = true;
		const Vector3 support_A = p.project(supports[i]);
		if (p_result_callback) {
			if (p_swap_result) {
				p_result_callback(supports[i], support_A, p_userdata);
			} else {
				p_result_callback(support_A, supports[i], p_userdata);
			}
		}
	}
	return found;
}

// Casts the ray as a segment against B and pairs the ray's tip with the hit point, so their gap is
// the depth to resolve. A ray of world length 1 that hits at 0.7 gives a gap of 0.3.
bool CollisionSolverSW::solve_ray(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, CallbackResult p_result_callback, void *p_userdata, bool p_swap_result) {
	const RayShapeSW *ray = static_cast<const RayShapeSW *>(p_shape_A);

	const Vector3 from = p_transform_A.origin;
	// The axis isn't normalized, so the basis scale stretches the ray: a z axis of length 2 and a
	// ray length of 1.5 reach 3 units.
	const Vector3 to = from + p_transform_A.basis.get_axis(2) * ray->get_length();
	const Vector3 support_A = to;

	// The segment is tested in B's local space; the full affine inverse is needed because B may be
	// scaled, which a transposed basis alone would not undo.
	const Transform ai = p_transform_B.affine_inverse();
	const Vector3 from_local = ai.xform(from);
	const Vector3 to_local = ai.xform(to);

	Vector3 p, n;
	if (!p_shape_B->intersect_segment(from_local, to_local, p, n)) {
		return false;
	}

	Vector3 support_B = p_transform_B.xform(p);
	// The normal goes through the transposed inverse basis, which keeps it perpendicular to the
	// surface when B is scaled unevenly.
	if (ray->get_slips_on_slope()) {
		// Separate along the surface normal rather than along the ray.
		const Vector3 global_n = ai.basis.xform_inv(n).normalized();
		// Keeps the depth found along the ray and changes only its direction: a gap of 0.3 stays
		// 0.3, now measured from the tip along the normal.
		support_B = support_A + global_n * (support_B - support_A).length();
	}

	if (p_result_callback) {
		if (p_swap_result) {
			p_result_callback(support_B, support_A, p_userdata);
		} else {
			p_result_callback(support_A, support_B, p_userdata);
		}
	}
	return true;
}

// Runs once for each face that cull hands over. The face is placed by the concave shape's
// transform, and a hit doesn't stop the search, so later faces can add their own contacts.
void CollisionSolverSW::concave_callback(void *p_userdata, ShapeSW *p_convex) {
	_ConcaveCollisionInfo &cinfo = *(static_cast<_ConcaveCollisionInfo *>(p_userdata));
	cinfo.aabb_tests++;

	const bool collided = sat_calculate_penetration(cinfo.shape_A, *cinfo.transform_A, p_convex, *cinfo.transform_B, cinfo.result_callback, cinfo.userdata, cinfo.swap_result, nullptr, cinfo.margin_A, cinfo.margin_B);
	if (!collided) {
		return;
	}
	cinfo.collided = true;
	cinfo.collisions++;
}

// The box bounding p_shape (placed by p_transform) in p_concave_transform's
// local space, grown by p_margin. A zero-scale axis of the concave shape
// has no local extent to measure: it gets an empty range at 0 rather than
// a division by zero.
static AABB _local_bounds(const ShapeSW *p_shape, const Transform &p_transform, const Transform &p_concave_transform, real_t p_margin) {
	Transform rel_transform = p_transform;
	// Makes the projected ranges relative to the concave shape's origin, as its local coordinates
	// are.
	rel_transform.origin -= p_concave_transform.origin;

	AABB local_aabb;
	for (int i = 0; i < 3; i++) {
		const Vector3 axis_column = p_concave_transform.basis.get_axis(i);
		const real_t length = axis_column.length();
		if (length == 0) {
			continue;
		}
		const real_t axis_scale = 1.0 / length;
		const Vector3 axis = axis_column * axis_scale;

		real_t smin, smax;
		p_shape->project_range(axis, rel_transform, smin, smax);
		// The margin is in world units, so it must be added before the range is scaled to local
		// ones. For an axis of length 2, a range of 2 to 6 with margin 0.5 becomes 1.5 to 6.5,
		// then 0.75 to 3.25.
		smin -= p_margin;
		smax += p_margin;
		smin *= axis_scale;
		smax *= axis_scale;

		local_aabb.position[i] = smin;
		local_aabb.size[i] = smax - smin;
	}
	return local_aabb;
}

bool CollisionSolverSW::solve_concave(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, CallbackResult p_result_callback, void *p_userdata, bool p_swap_result, real_t p_margin_A, real_t p_margin_B) {
	const ConcaveShapeSW *concave_B = static_cast<const ConcaveShapeSW *>(p_shape_B);

	_ConcaveCollisionInfo cinfo;
	cinfo.transform_A = &p_transform_A;
	cinfo.shape_A = p_shape_A;
	cinfo.transform_B = &p_transform_B;
	cinfo.result_callback = p_result_callback;
	cinfo.userdata = p_userdata;
	cinfo.swap_result = p_swap_result;
	cinfo.margin_A = p_margin_A;
	cinfo.margin_B = p_margin_B;

	// Each face is tested grown by margin B and the convex shape by margin
	// A, so a face within both margins touches: the box takes both, or a
	// pair given the other way round (the margins then swapped between the
	// shapes) would lose the faces that only margin B reaches.
	concave_B->cull(_local_bounds(p_shape_A, p_transform_A, p_transform_B, p_margin_A + p_margin_B), concave_callback, &cinfo);
	// Read straight after cull, so this relies on cull having made its callbacks before it
	// returns.
	return cinfo.collided;
}

bool CollisionSolverSW::solve_static(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, CallbackResult p_result_callback, void *p_userdata, Vector3 *r_sep_axis, real_t p_margin_A, real_t p_margin_B) {
	PhysicsServer::ShapeType type_A = p_shape_A->get_type();
	PhysicsServer::ShapeType type_B = p_shape_B->get_type();
	bool concave_A = p_shape_A->is_concave();
	bool concave_B = p_shape_B->is_concave();

	bool swap = false;
	const ShapeSW *shape_1 = p_shape_A;
	const ShapeSW *shape_2 = p_shape_B;
	const Transform *transform_1 = &p_transform_A;
	const Transform *transform_2 = &p_transform_B;
	// Putting the lower type number first leaves one order to handle per pair. With a sphere as A
	// and a plane as B, the plane becomes shape_1 and swap makes the callback still receive the
	// sphere's point first. The branches below depend on the enum order: plane, then ray, with
	// concave types after the convex ones, since concave_A is looked at only when concave_B is
	// set.
	if (type_A > type_B) {
		SWAP(type_A, type_B);
		SWAP(concave_A, concave_B);
		SWAP(shape_1, shape_2);
		SWAP(transform_1, transform_2);
		swap = true;
	}

	if (type_A == PhysicsServer::SHAPE_PLANE) {
		if (type_B == PhysicsServer::SHAPE_PLANE || type_B == PhysicsServer::SHAPE_RAY) {
			return false;
		}
		return solve_static_plane(shape_1, *transform_1, shape_2, *transform_2, p_result_callback, p_userdata, swap);
	}
	if (type_A == PhysicsServer::SHAPE_RAY) {
		if (type_B == PhysicsServer::SHAPE_RAY) {
			return false;
		}
		return solve_ray(shape_1, *transform_1, shape_2, *transform_2, p_result_callback, p_userdata, swap);
	}
	if (concave_B) {
		if (concave_A) {
			return false;
		}
		// The margins keep the caller's order: margin A goes with the
		// convex shape whichever side the caller gave it on.
		return solve_concave(shape_1, *transform_1, shape_2, *transform_2, p_result_callback, p_userdata, swap, p_margin_A, p_margin_B);
	}
	// Uses the caller's own order rather than the sorted one, so swap is false here and the
	// margins and remembered axis keep matching their shapes.
	return sat_calculate_penetration(p_shape_A, p_transform_A, p_shape_B, p_transform_B, p_result_callback, p_userdata, false, r_sep_axis, p_margin_A, p_margin_B);
}

void CollisionSolverSW::concave_distance_callback(void *p_userdata, ShapeSW *p_convex) {
	_ConcaveCollisionInfo &cinfo = *(static_cast<_ConcaveCollisionInfo *>(p_userdata));
	cinfo.aabb_tests++;
	// One overlapping face settles the answer, so the remaining faces are counted but not
	// measured.
	if (cinfo.collided) {
		return;
	}

	Vector3 close_A, close_B;
	cinfo.collided = !gjk_epa_calculate_distance(cinfo.shape_A, *cinfo.transform_A, p_convex, *cinfo.transform_B, close_A, close_B);
	if (cinfo.collided) {
		return;
	}
	// The first measured face must be taken unconditionally: the stored points start equal, and no
	// squared distance is below their 0. After that only a strictly nearer face replaces them.
	if (!cinfo.tested || close_A.distance_squared_to(close_B) < cinfo.close_A.distance_squared_to(cinfo.close_B)) {
		cinfo.close_A = close_A;
		cinfo.close_B = close_B;
		cinfo.tested = true;
	}
	cinfo.collisions++;
}

// Finds B's support point with the lowest signed distance to plane A. Returns true on touching,
// the reverse of solve_distance, and writes both points in that case too.
bool CollisionSolverSW::solve_distance_plane(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, Vector3 &r_point_A, Vector3 &r_point_B) {
	const PlaneShapeSW *plane = static_cast<const PlaneShapeSW *>(p_shape_A);
	if (p_shape_B->get_type() == PhysicsServer::SHAPE_PLANE) {
		return false;
	}
	const Plane p = p_transform_A.xform(plane->get_plane());

	Vector3 supports[MAX_PLANE_SUPPORTS];
	int support_count = 0;
	p_shape_B->get_supports(p_transform_B.basis.xform_inv(-p.normal).normalized(), MAX_PLANE_SUPPORTS, supports, support_count);

	bool collided = false;
	Vector3 closest;
	real_t closest_d = 0;
	for (int i = 0; i < support_count; i++) {
		supports[i] = p_transform_B.xform(supports[i]);
		const real_t d = p.distance_to(supports[i]);
		if (i == 0 || d < closest_d) {
			closest = supports[i];
			closest_d = d;
			// Checking only new minimums is enough, because a point that isn't lower than the
			// current one can't be the first at or below 0. For 0.5, -0.1, 0 the flag is set at
			// -0.1 and the 0 is skipped.
			if (d <= 0) {
				collided = true;
			}
		}
	}

	r_point_A = p.project(closest);
	r_point_B = closest;
	return collided;
}

// Writes the closest points and returns true when the shapes are apart. False is also the answer
// for a concave A, so a concave shape has to be given as B.
bool CollisionSolverSW::solve_distance(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, Vector3 &r_point_A, Vector3 &r_point_B, const AABB &p_concave_hint, Vector3 *r_sep_axis) {
	if (p_shape_A->is_concave()) {
		return false;
	}

	if (p_shape_B->get_type() == PhysicsServer::SHAPE_PLANE) {
		if (p_shape_A->get_type() == PhysicsServer::SHAPE_PLANE) {
			r_point_A = Vector3();
			r_point_B = Vector3();
			return true;
		}
		Vector3 a, b;
		// The plane has to go first, so the shapes are exchanged and the two points are exchanged
		// back.
		const bool col = solve_distance_plane(p_shape_B, p_transform_B, p_shape_A, p_transform_A, a, b);
		r_point_A = b;
		r_point_B = a;
		return !col;
	}

	// A plane's support points stand for a far-off sphere, which the GJK
	// solver cannot measure: a plane first is measured as a plane second is.
	if (p_shape_A->get_type() == PhysicsServer::SHAPE_PLANE) {
		return !solve_distance_plane(p_shape_A, p_transform_A, p_shape_B, p_transform_B, r_point_A, r_point_B);
	}

	if (p_shape_B->is_concave()) {
		const ConcaveShapeSW *concave_B = static_cast<const ConcaveShapeSW *>(p_shape_B);

		_ConcaveCollisionInfo cinfo;
		cinfo.transform_A = &p_transform_A;
		cinfo.shape_A = p_shape_A;
		cinfo.transform_B = &p_transform_B;

		AABB local_aabb;
		// A default box means no hint was given; the search box then comes from shape A's own
		// bounds.
		if (p_concave_hint != AABB()) {
			// The caller's box bounds the faces, not the first shape.
			AABB cc_hint_aabb = p_concave_hint;
			cc_hint_aabb.position -= p_transform_B.origin;
			for (int i = 0; i < 3; i++) {
				const Vector3 axis_column = p_transform_B.basis.get_axis(i);
				const real_t length = axis_column.length();
				if (length == 0) {
					continue;
				}
				const real_t axis_scale = 1.0 / length;
				const Vector3 axis = axis_column * axis_scale;

				const Vector3 half = cc_hint_aabb.size * 0.5;
				const Vector3 center = cc_hint_aabb.position + half;
				const real_t c = axis.dot(center);
				// Half the extent of the world box along this axis: for half sizes of 1 and an
				// axis at 45 degrees between x and y, about 1.414. With an axis of length 2, a
				// centre at 6 and an extent of 2, the local range is 2 to 4.
				const real_t e = Math::abs(axis.x) * half.x + Math::abs(axis.y) * half.y + Math::abs(axis.z) * half.z;
				const real_t smin = (c - e) * axis_scale;
				const real_t smax = (c + e) * axis_scale;

				local_aabb.position[i] = smin;
				local_aabb.size[i] = smax - smin;
			}
		} else {
			local_aabb = _local_bounds(p_shape_A, p_transform_A, p_transform_B, 0);
		}

		concave_B->cull(local_aabb, concave_distance_callback, &cinfo);
		// On overlap the caller's points are left as they were, unlike in the plane case.
		if (!cinfo.collided) {
			r_point_A = cinfo.close_A;
			r_point_B = cinfo.close_B;
		}
		return !cinfo.collided;
	}

	return gjk_epa_calculate_distance(p_shape_A, p_transform_A, p_shape_B, p_transform_B, r_point_A, r_point_B);
}
