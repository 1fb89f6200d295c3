#pragma once

#include "core/math/transform.h"

class ShapeSW;

// The closest points of two convex shapes by GJK on their Minkowski
// difference: true when they are apart, with the world points on A and on B
// written; false when they touch, overlap or the search gave no answer (the
// out-parameters are then left alone).
bool gjk_epa_calculate_distance(const ShapeSW *p_shape_A, const Transform &p_transform_A, const ShapeSW *p_shape_B, const Transform &p_transform_B, Vector3 &r_result_A, Vector3 &r_result_B);
