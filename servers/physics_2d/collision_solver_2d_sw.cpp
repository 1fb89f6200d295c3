#include "servers/physics_2d/collision_solver_2d_sw.h"

#include "servers/physics_2d/shape_2d_sw.h"

// Usable placements: a transform that is not finite, or whose basis has no
// finite inverse, places its shape nowhere. The solvers invert transforms and
// scale by their columns' lengths, which such a basis would turn into
// non-finite contacts. A value times 0 is 0 exactly when it is finite, so one
// sum tests them all without a branch each; summed pairwise, so the adds run
// side by side rather than one after another on every solve.
static _FORCE_INLINE_ real_t _collision_solver_2d_zero_if_finite(const Vector2 &p_a, const Vector2 &p_b) {
	return (p_a.x * 0 + p_a.y * 0) + (p_b.x * 0 + p_b.y * 0);
}

static _FORCE_INLINE_ bool _collision_solver_2d_usable(const Transform2D &p_transform) {
	Transform2D inv = sat_2d_affine_inverse(p_transform);
	real_t zero = (_collision_solver_2d_zero_if_finite(p_transform.columns[0], p_transform.columns[1]) + _collision_solver_2d_zero_if_finite(p_transform.columns[2], inv.columns[0])) + _collision_solver_2d_zero_if_finite(inv.columns[1], inv.columns[2]);
	return zero == 0;
}

bool CollisionSolver2DSW::solve_static_line(const Shape2DSW *p_shape_A, const Transform2D &p_transform_A, const Shape2DSW *p_shape_B, const Transform2D &p_transform_B, CallbackResult p_result_callback, void *p_userdata, bool p_swap_result) {
	const LineShape2DSW *line = static_cast<const LineShape2DSW *>(p_shape_A);
	if (p_shape_B->get_type() == Physics2DServer::SHAPE_LINE) {
		return false;
	}

	Vector2 n = p_transform_A.basis_xform(line->get_normal()).normalized();
	Vector2 p = p_transform_A.xform(line->get_normal() * line->get_d());
	real_t d = n.dot(p);

	Vector2 supports[2];
	int support_count = 0;
	p_shape_B->get_supports(sat_2d_affine_inverse(p_transform_B).basis_xform(-n).normalized(), supports, support_count);
	if (support_count <= 0) {
		return false;
	}

	bool found = false;
	for (int i = 0; i < support_count; i++) {
		supports[i] = p_transform_B.xform(supports[i]);
		real_t pd = n.dot(supports[i]);
		if (pd >= d) {
			continue;
		}
		found = true;

		Vector2 support_A = supports[i] - n * (pd - d);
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

bool CollisionSolver2DSW::solve_raycast(const Shape2DSW *p_shape_A, const Vector2 &p_motion_A, const Transform2D &p_transform_A, const Shape2DSW *p_shape_B, const Transform2D &p_transform_B, CallbackResult p_result_callback, void *p_userdata, bool p_swap_result, Vector2 *r_sep_axis) {
	const RayShape2DSW *ray = static_cast<const RayShape2DSW *>(p_shape_A);
	if (p_shape_B->get_type() == Physics2DServer::SHAPE_RAY) {
		return false;
	}

	Vector2 from = p_transform_A.get_origin();
	Vector2 to = from + p_transform_A[1] * ray->get_length();
	if (p_motion_A != Vector2()) {
		// Only the part of the motion along the ray lengthens it.
		Vector2 normal = (to - from).normalized();
		real_t along = normal.dot(p_motion_A);
		to += normal * MAX(0.0, along);
	}
	Vector2 support_A = to;

	Transform2D invb = sat_2d_affine_inverse(p_transform_B);
	from = invb.xform(from);
	to = invb.xform(to);

	Vector2 p, n;
	if (!p_shape_B->intersect_segment(from, to, p, n)) {
		if (r_sep_axis) {
			*r_sep_axis = p_transform_A[1].normalized();
		}
		return false;
	}

	Vector2 support_B = p_transform_B.xform(p);
	if (ray->get_slips_on_slope()) {
		// The two points along the surface normal, as far apart as before.
		Vector2 global_n = invb.basis_xform_inv(n).normalized();
		support_B = support_A + (support_B - support_A).length() * global_n;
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

struct _ConcaveCollisionInfo2D {
	const Transform2D *convex_transform = nullptr;
	const Shape2DSW *convex_shape = nullptr;
	const Transform2D *concave_transform = nullptr;
	Vector2 convex_motion;
	// The pieces are tested as not moving.
	Vector2 piece_motion;
	real_t convex_margin = 0;
	real_t concave_margin = 0;
	CollisionSolver2DSW::CallbackResult contact_callback = nullptr;
	void *user_data = nullptr;
	bool swapped = false;
	bool collision_found = false;
	int pieces_tested = 0;
	int pieces_collided = 0;
	Vector2 *separating_axis = nullptr;
};

void CollisionSolver2DSW::concave_callback(void *p_userdata, Shape2DSW *p_convex) {
	_ConcaveCollisionInfo2D &cinfo = *(static_cast<_ConcaveCollisionInfo2D *>(p_userdata));
	cinfo.pieces_tested++;

	// A yes-or-no question is answered by the first colliding piece.
	if (!cinfo.contact_callback && cinfo.collision_found) {
		return;
	}

	bool collided = sat_2d_calculate_penetration(cinfo.convex_shape, *cinfo.convex_transform, cinfo.convex_motion, p_convex, *cinfo.concave_transform, cinfo.piece_motion, cinfo.contact_callback, cinfo.user_data, cinfo.swapped, cinfo.separating_axis, cinfo.convex_margin, cinfo.concave_margin);
	if (!collided) {
		return;
	}
	cinfo.collision_found = true;
	cinfo.pieces_collided++;
}

bool CollisionSolver2DSW::solve_concave(const Shape2DSW *p_shape_A, const Transform2D &p_transform_A, const Vector2 &p_motion_A, const Shape2DSW *p_shape_B, const Transform2D &p_transform_B, const Vector2 &p_motion_B, CallbackResult p_result_callback, void *p_userdata, bool p_swap_result, Vector2 *r_sep_axis, real_t p_margin_A, real_t p_margin_B) {
	const ConcaveShape2DSW *concave_B = static_cast<const ConcaveShape2DSW *>(p_shape_B);

	_ConcaveCollisionInfo2D cinfo;
	cinfo.convex_transform = &p_transform_A;
	cinfo.convex_shape = p_shape_A;
	cinfo.concave_transform = &p_transform_B;
	cinfo.convex_motion = p_motion_A;
	cinfo.contact_callback = p_result_callback;
	cinfo.user_data = p_userdata;
	cinfo.swapped = p_swap_result;
	cinfo.separating_axis = r_sep_axis;
	cinfo.convex_margin = p_margin_A;
	cinfo.concave_margin = p_margin_B;

	// The convex shape's current bounds in the concave shape's frame; its
	// motion and the margins do not enlarge them.
	Transform2D rel_transform = p_transform_A;
	rel_transform.columns[2] -= p_transform_B.get_origin();

	Rect2 local_aabb;
	for (int i = 0; i < 2; i++) {
		Vector2 axis(p_transform_B.columns[i]);
		real_t axis_scale = 1.0 / axis.length();
		axis *= axis_scale;

		real_t smin, smax;
		p_shape_A->project_rangev(axis, rel_transform, smin, smax);
		smin *= axis_scale;
		smax *= axis_scale;

		local_aabb.position[i] = smin;
		local_aabb.size[i] = smax - smin;
	}

	concave_B->cull(local_aabb, concave_callback, &cinfo);
	return cinfo.collision_found;
}

bool CollisionSolver2DSW::solve(const Shape2DSW *p_shape_A, const Transform2D &p_transform_A, const Vector2 &p_motion_A, const Shape2DSW *p_shape_B, const Transform2D &p_transform_B, const Vector2 &p_motion_B, CallbackResult p_result_callback, void *p_userdata, Vector2 *r_sep_axis, real_t p_margin_A, real_t p_margin_B) {
	// Both placements at once: the common case is usable, so one branch.
	if (!(int(_collision_solver_2d_usable(p_transform_A)) & int(_collision_solver_2d_usable(p_transform_B)))) {
		return false;
	}

	const Physics2DServer::ShapeType given_A = p_shape_A->get_type();
	const Physics2DServer::ShapeType given_B = p_shape_B->get_type();
	Physics2DServer::ShapeType type_A = given_A;
	Physics2DServer::ShapeType type_B = given_B;
	// Only the concave polygon is concave.
	bool concave_A = type_A == Physics2DServer::SHAPE_CONCAVE_POLYGON;
	bool concave_B = type_B == Physics2DServer::SHAPE_CONCAVE_POLYGON;

	bool swap = false;
	if (type_A > type_B) {
		SWAP(type_A, type_B);
		SWAP(concave_A, concave_B);
		swap = true;
	}

	if (type_A == Physics2DServer::SHAPE_LINE) {
		if (type_B == Physics2DServer::SHAPE_LINE || type_B == Physics2DServer::SHAPE_RAY) {
			return false;
		}
		if (swap) {
			return solve_static_line(p_shape_B, p_transform_B, p_shape_A, p_transform_A, p_result_callback, p_userdata, true);
		}
		return solve_static_line(p_shape_A, p_transform_A, p_shape_B, p_transform_B, p_result_callback, p_userdata, false);
	}

	if (type_A == Physics2DServer::SHAPE_RAY) {
		if (type_B == Physics2DServer::SHAPE_RAY) {
			return false;
		}
		if (swap) {
			return solve_raycast(p_shape_B, p_motion_B, p_transform_B, p_shape_A, p_transform_A, p_result_callback, p_userdata, true, r_sep_axis);
		}
		return solve_raycast(p_shape_A, p_motion_A, p_transform_A, p_shape_B, p_transform_B, p_result_callback, p_userdata, false, r_sep_axis);
	}

	if (concave_B) {
		if (concave_A) {
			return false;
		}
		if (!swap) {
			return solve_concave(p_shape_A, p_transform_A, p_motion_A, p_shape_B, p_transform_B, p_motion_B, p_result_callback, p_userdata, false, r_sep_axis, p_margin_A, p_margin_B);
		}
		return solve_concave(p_shape_B, p_transform_B, p_motion_B, p_shape_A, p_transform_A, p_motion_A, p_result_callback, p_userdata, true, r_sep_axis, p_margin_B, p_margin_A);
	}

	// Two of the five convex kinds now, unless a kind beyond them came (none
	// is ever made): that one the checking entry refuses with its report.
	if (type_B > Physics2DServer::SHAPE_CONVEX_POLYGON) {
		return sat_2d_calculate_penetration(p_shape_A, p_transform_A, p_motion_A, p_shape_B, p_transform_B, p_motion_B, p_result_callback, p_userdata, false, r_sep_axis, p_margin_A, p_margin_B);
	}
	return sat_2d_penetration_of_kinds(p_shape_A, given_A, p_transform_A, p_motion_A, p_shape_B, given_B, p_transform_B, p_motion_B, p_result_callback, p_userdata, false, r_sep_axis, p_margin_A, p_margin_B);
}
