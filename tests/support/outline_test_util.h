#pragma once

#include "core/math/math_funcs.h"
#include "core/math/vector2.h"
#include "core/vector.h"

namespace tandu_test {

// p_count points round a circle from angle 0, counter-clockwise (y up); with
// p_inner_radius every second point lies on that radius instead: an outline
// with a dent at every second point, which only a decomposition makes solid.
inline Vector<Vector2> round_outline(int p_count, real_t p_radius, real_t p_inner_radius = -1) {
	Vector<Vector2> points;
	for (int i = 0; i < p_count; i++) {
		const real_t radius = (i % 2 == 1 && p_inner_radius >= 0) ? p_inner_radius : p_radius;
		points.push_back(Vector2(Math::cos(i * Math_TAU / p_count), Math::sin(i * Math_TAU / p_count)) * radius);
	}
	return points;
}

} // namespace tandu_test
