#pragma once

#include "core/math/finite.h"

// Whether a time read from a caller is usable as a key time or a length: the
// checks of the animation's files report this name.
inline bool is_finite_time(float p_time) {
	return is_finite(p_time);
}
