#pragma once

#include "core/math/basis.h"
#include "core/math/finite.h"
#include "core/math/transform.h"
#include "core/math/vector3.h"

#include <LinearMath/btTransform.h>

#include <cmath>

// Conversions between the engine's math types and Bullet's. Both store
// matrices by rows and transform column vectors, so element [r][c] maps to
// [r][c]; nothing transposes. The fourth component of a Bullet vector or row
// is left as it was on the way in and ignored on the way out.

void T_TO_B(const Vector3 &p_in, btVector3 &r_out);
void T_TO_B(const Basis &p_in, btMatrix3x3 &r_out);
void T_TO_B(const Transform &p_in, btTransform &r_out);

void B_TO_T(const btVector3 &p_in, Vector3 &r_out);
void B_TO_T(const btMatrix3x3 &p_in, Basis &r_out);
void B_TO_T(const btTransform &p_in, Transform &r_out);

// Element-wise reciprocals (not the inverse matrix); a component equal to 0,
// or one that compares unequal to everything, is copied unchanged.
void INVERT_T_TO_B(const Vector3 &p_in, btVector3 &r_out);
void INVERT_T_TO_B(const Basis &p_in, btMatrix3x3 &r_out);
void INVERT_B_TO_T(const btVector3 &p_in, Vector3 &r_out);
void INVERT_B_TO_T(const btMatrix3x3 &p_in, Basis &r_out);

// Normalises each basis column in place, so the Bullet transform keeps only
// the rotation; the scale travels separately, built into the shapes. A column
// of zero or non-finite length has no direction: it is rebuilt from the other
// two as a right-handed frame, or the whole basis becomes the identity when
// fewer than two columns are usable; that case is reported and the result is
// false. Bullet would otherwise carry NaN into the world.
bool UNSCALE_BT_BASIS(btTransform &r_transform);

// What crosses into Bullet from outside must be finite: one NaN in a shape,
// a transform or a velocity spreads through the broad phase and every island
// it meets. Bullet's own names for the shared checks, which its refusals
// print.
inline bool is_finite_bt(real_t p_value) {
	return is_finite(p_value);
}

inline bool is_finite_bt(const Vector3 &p_value) {
	return is_finite(p_value);
}

inline bool is_finite_bt(const Transform &p_value) {
	return is_finite(p_value);
}
