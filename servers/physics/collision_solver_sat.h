#pragma once

#include "servers/physics/collision_solver_sw.h"

// The separating-axis test of two convex shapes (no plane, ray or concave
// shape): true when they overlap, with contact pairs delivered through
// p_result_callback as (point on A, point on B), reversed when p_swap is
// set. r_prev_axis is the caller's remembered axis of this pair: tried
// first where the pair test uses it, overwritten when the shapes overlap.
bool sat_calculate_penetration(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, CollisionSolverSW::CallbackResult p_result_callback, void *p_userdata, bool p_swap = false, Vector3 *r_prev_axis = nullptr, real_t p_margin_A = 0, real_t p_margin_B = 0);

// The box pair's axes are tested four at a time where the machine has SSE2,
// giving the same bits as one at a time; tests turn it off to compare.
void sat_set_box_box_wide(bool p_enabled);
bool sat_is_box_box_wide();
