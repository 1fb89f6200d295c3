#pragma once

#include "core/math/transform.h"
#include "core/math/vector3.h"

#include <cmath>

// What the software engine accepts from outside must be finite: one NaN or
// infinity in a shape, a body or an area spreads through every pair and
// island it meets.
inline bool is_finite_sw(real_t p_value) {
	return std::isfinite(p_value);
}

inline bool is_finite_sw(const Vector3 &p_value) {
	return std::isfinite(p_value.x) && std::isfinite(p_value.y) && std::isfinite(p_value.z);
}

inline bool is_finite_sw(const Transform &p_value) {
	return is_finite_sw(p_value.basis[0]) && is_finite_sw(p_value.basis[1]) && is_finite_sw(p_value.basis[2]) && is_finite_sw(p_value.origin);
}
