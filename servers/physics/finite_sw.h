#pragma once

#include "core/math/finite.h"

// What the software engine accepts from outside must be finite: one NaN or
// infinity in a shape, a body or an area spreads through every pair and
// island it meets. The engine's own names for the shared checks, which its
// refusals print.
inline bool is_finite_sw(real_t p_value) {
	return is_finite(p_value);
}

inline bool is_finite_sw(const Vector3 &p_value) {
	return is_finite(p_value);
}

inline bool is_finite_sw(const Transform &p_value) {
	return is_finite(p_value);
}
