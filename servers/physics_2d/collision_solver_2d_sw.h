#pragma once

#include "servers/physics_2d/collision_solver_2d_sat.h"

class Shape2DSW;

// The one entry through which the 2D physics server learns whether two shapes
// touch and where: body and area pairs, space queries and motion tests all
// call solve. It orders the pair by shape kind and sends lines to the
// half-plane solver, rays to the ray solver, a convex shape against a concave
// one to the concave split (each nearby segment of the concave shape tested
// as a segment), and every other pair to the separating-axis dispatch.
//
// Contacts reach the callback as (point on the caller's shape A, point on its
// shape B) in world space, whatever order the solvers work in. The remembered
// separating axis is the only state that outlives a call: the caller keeps
// one per pair. Holds no data; every call runs on the caller's thread.
class CollisionSolver2DSW {
public:
	typedef ContactCallback CallbackResult;

	// The four solvers, for solve and for tests; p_swap_result is set when
	// the first shape is the caller's shape B.
	static bool solve_static_line(const Shape2DSW *p_shape_A, const Transform2D &p_transform_A, const Shape2DSW *p_shape_B, const Transform2D &p_transform_B, CallbackResult p_result_callback, void *p_userdata, bool p_swap_result);
	static void concave_callback(void *p_userdata, Shape2DSW *p_convex);
	static bool solve_concave(const Shape2DSW *p_shape_A, const Transform2D &p_transform_A, const Vector2 &p_motion_A, const Shape2DSW *p_shape_B, const Transform2D &p_transform_B, const Vector2 &p_motion_B, CallbackResult p_result_callback, void *p_userdata, bool p_swap_result, Vector2 *r_sep_axis = nullptr, real_t p_margin_A = 0, real_t p_margin_B = 0);
	static bool solve_raycast(const Shape2DSW *p_shape_A, const Vector2 &p_motion_A, const Transform2D &p_transform_A, const Shape2DSW *p_shape_B, const Transform2D &p_transform_B, CallbackResult p_result_callback, void *p_userdata, bool p_swap_result, Vector2 *r_sep_axis = nullptr);

	// Whether the shapes collide: touch, overlap, or come within their
	// margins during their motions, as the chosen solver defines it. Two
	// lines, a line and a ray, two rays and two concave shapes never do; nor
	// does a shape whose transform is singular or not finite.
	static bool solve(const Shape2DSW *p_shape_A, const Transform2D &p_transform_A, const Vector2 &p_motion_A, const Shape2DSW *p_shape_B, const Transform2D &p_transform_B, const Vector2 &p_motion_B, CallbackResult p_result_callback, void *p_userdata, Vector2 *r_sep_axis = nullptr, real_t p_margin_A = 0, real_t p_margin_B = 0);
};
