#pragma once

#include "core/math/aabb.h"
#include "core/math/transform.h"

class ShapeSW;

// The narrow phase of the software 3D server: whether two placed shapes
// touch, with contacts, and how far apart they are. No state: every call
// keeps what it needs on its own stack, so pairs can be solved in any order
// and the solvers can be tested as plain functions.
class CollisionSolverSW {
public:
	// One contact: the point on the first shape of the caller's pair, the
	// point on the second, both in world space, and the caller's data.
	typedef void (*CallbackResult)(const Vector3 &p_point_A, const Vector3 &p_point_B, void *p_userdata);

private:
	struct _ConcaveCollisionInfo;

	static void concave_callback(void *p_userdata, ShapeSW *p_convex);
	static void concave_distance_callback(void *p_userdata, ShapeSW *p_convex);
	static bool solve_static_plane(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, CallbackResult p_result_callback, void *p_userdata, bool p_swap_result);
	static bool solve_ray(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, CallbackResult p_result_callback, void *p_userdata, bool p_swap_result);
	static bool solve_concave(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, CallbackResult p_result_callback, void *p_userdata, bool p_swap_result, real_t p_margin_A, real_t p_margin_B);
	static bool solve_distance_plane(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, Vector3 &r_point_A, Vector3 &r_point_B);

public:
	// True when the shapes touch; each contact goes to p_result_callback
	// (may be null) in the caller's order. r_sep_axis, when given, is the
	// pair's remembered axis: tried first and replaced on overlap.
	static bool solve_static(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, CallbackResult p_result_callback, void *p_userdata, Vector3 *r_sep_axis = nullptr, real_t p_margin_A = 0, real_t p_margin_B = 0);
	// True when the shapes are apart, with their closest points written.
	// p_concave_hint, unless all zero, bounds the faces a concave B gives.
	static bool solve_distance(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, Vector3 &r_point_A, Vector3 &r_point_B, const AABB &p_concave_hint, Vector3 *r_sep_axis = nullptr);
};
