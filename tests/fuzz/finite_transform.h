#pragma once

// Whether every element of a transform is a finite number: what the fuzz
// targets check of each pose or transform the engine hands back.

#include "core/math/transform.h"

#include <cmath>

namespace tandu_fuzz {

inline bool transform_is_finite(const Transform &p_t) {
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			if (!std::isfinite(p_t.basis[i][j])) {
				return false;
			}
		}
		if (!std::isfinite(p_t.origin[i])) {
			return false;
		}
	}
	return true;
}

} // namespace tandu_fuzz
