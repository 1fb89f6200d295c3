#pragma once

#include <LinearMath/btVector3.h>

namespace bullet_test {

// Bullet's own comparison also reads the unused fourth lane.
inline bool xyz_eq(const btVector3 &p_a, const btVector3 &p_b) {
	return p_a.x() == p_b.x() && p_a.y() == p_b.y() && p_a.z() == p_b.z();
}

} // namespace bullet_test
