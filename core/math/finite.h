#pragma once

// Whether a value has only finite elements: no NaN and no infinity in any
// component. What comes from scripts, files or peers is checked with these
// before it is kept, since one NaN reaches everything computed from it.
// Apart from the math types' own headers, so that only the files that check
// include it.

#include "core/color.h"
#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/math_funcs.h"
#include "core/math/plane.h"
#include "core/math/quat.h"
#include "core/math/rect2.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/math/vector2.h"
#include "core/math/vector3.h"
#include "core/pool_vector.h"
#include "core/vector.h"

// Decided on the bits of the double (Math::is_nan, Math::is_inf), so that
// fast-math flags cannot fold the test away. A real widens to a double of the
// same class.
inline bool is_finite(double p_value) {
	return !Math::is_nan(p_value) && !Math::is_inf(p_value);
}

inline bool is_finite(const Vector2 &p_value) {
	return is_finite(p_value.x) && is_finite(p_value.y);
}

inline bool is_finite(const Vector3 &p_value) {
	return is_finite(p_value.x) && is_finite(p_value.y) && is_finite(p_value.z);
}

inline bool is_finite(const Rect2 &p_value) {
	return is_finite(p_value.position) && is_finite(p_value.size);
}

inline bool is_finite(const AABB &p_value) {
	return is_finite(p_value.position) && is_finite(p_value.size);
}

inline bool is_finite(const Plane &p_value) {
	return is_finite(p_value.normal) && is_finite(p_value.d);
}

inline bool is_finite(const Quat &p_value) {
	return is_finite(p_value.x) && is_finite(p_value.y) && is_finite(p_value.z) && is_finite(p_value.w);
}

inline bool is_finite(const Basis &p_value) {
	return is_finite(p_value.rows[0]) && is_finite(p_value.rows[1]) && is_finite(p_value.rows[2]);
}

inline bool is_finite(const Transform &p_value) {
	return is_finite(p_value.basis) && is_finite(p_value.origin);
}

inline bool is_finite(const Transform2D &p_value) {
	return is_finite(p_value.columns[0]) && is_finite(p_value.columns[1]) && is_finite(p_value.columns[2]);
}

inline bool is_finite(const Color &p_value) {
	return is_finite(p_value.r) && is_finite(p_value.g) && is_finite(p_value.b) && is_finite(p_value.a);
}

// The first p_count elements; a packed array of reals may carry a tail
// that is not part of the data.
template <class T>
bool is_finite(const T *p_values, int p_count) {
	for (int i = 0; i < p_count; i++) {
		if (!is_finite(p_values[i])) {
			return false;
		}
	}
	return true;
}

template <class T>
bool is_finite(const Vector<T> &p_values) {
	return is_finite(p_values.ptr(), p_values.size());
}

template <class T>
bool is_finite(const PoolVector<T> &p_values) {
	typename PoolVector<T>::Read r = p_values.read();
	return is_finite(r.ptr(), p_values.size());
}
