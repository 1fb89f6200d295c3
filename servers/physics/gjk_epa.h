#pragma once

#include "core/math/transform.h"

class ShapeSW;

// The closest points of two convex shapes by GJK on their Minkowski
// difference: true when they are apart, with the world points on A and on B
// written; false when they touch, overlap or the search gave no answer (the
// out-parameters are then left alone).
bool gjk_epa_calculate_distance(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, Vector3 &r_result_A, Vector3 &r_result_B);

// A pair of world points, on A and on B; the collision solver's callbacks
// take the same form.
typedef void (*GjkEpaContactCallback)(const Vector3 &p_point_A, const Vector3 &p_point_B, void *p_userdata);

// The overlap of two convex shapes by GJK and then EPA on their Minkowski
// difference: true when they overlap, the callback (may be null) then given
// the deepest points, on A and on B (B's first with p_swap), which differ by
// the penetration normal times the depth. Nothing in the engine calls it:
// the solver resolves overlaps by separating axes.
bool gjk_epa_calculate_penetration(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, GjkEpaContactCallback p_result_callback, void *p_userdata, bool p_swap = false);
