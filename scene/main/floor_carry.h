#pragma once

#include "core/math/basis.h"
#include "core/math/vector2.h"
#include "core/math/vector3.h"

// How a kinematic character is carried by the floor it stood on at its
// last slide: the same rule for KinematicBody2D (V Vector2, turn real_t)
// and KinematicBody (V Vector3, turn Vector3).
//
// The body goes where the floor takes the body's own origin over the step:
// along the floor's linear velocity and round the floor's origin with its
// turn. Carried along the point's velocity in a straight line instead, a
// rider on a turning floor left the circle outward at every step; carried
// as the contact point goes, a box or cylinder standing on a corner of its
// base slipped across a turning floor, the corner being off its origin.
//
// A kinematic floor is placed where its mover puts it, into what stands on
// it, and the move's recovery lifts the rider out by that rise: the carry
// leaves the rise along such a floor's normal out, else a rider on a rising
// platform went twice its height and was off its floor every other step.
// A rigid floor is kept out of the rider by the solver, so the carry does
// it all there.
template <class V, class T>
class FloorCarry {
	V point_velocity; // the floor's velocity at the body's origin
	V offset; // the body's origin less the floor's
	T turn = T(); // the floor's angular velocity (2D: a real_t, zeroed only here)
	V placed_normal; // the contact's normal for a kinematic floor, else zero

	// How far the turn takes the point over p_delta. A floor that does not
	// turn moves it by nothing, exactly: rotated() goes through the angle
	// and back, and the point less the offset loses the offset's rounding.
	static V _turn_motion(const Vector2 &p_offset, real_t p_turn, real_t p_delta) {
		if (p_turn == 0) {
			return V();
		}
		return p_offset.rotated(p_turn * p_delta) - p_offset;
	}
	static V _turn_motion(const Vector3 &p_offset, const Vector3 &p_turn, real_t p_delta) {
		const real_t rate = p_turn.length();
		if (rate == 0) {
			return V();
		}
		return Basis(p_turn / rate, rate * p_delta).xform(p_offset) - p_offset;
	}
	static V _spin(const Vector2 &p_offset, real_t p_turn) {
		return Vector2(-p_turn * p_offset.y, p_turn * p_offset.x);
	}
	static V _spin(const Vector3 &p_offset, const Vector3 &p_turn) {
		return p_turn.cross(p_offset);
	}

public:
	// Nothing carries the body: it stood on no floor.
	void clear() {
		point_velocity = V();
		offset = V();
		turn = T();
		placed_normal = V();
	}
	// The body, its origin at p_body, stood at p_point on a floor whose
	// velocity there is p_point_velocity, whose origin is p_origin and which
	// turns at p_turn. p_placed: the floor is kinematic, p_normal the
	// contact's normal.
	void stand(const V &p_point_velocity, const V &p_point, const V &p_body, const V &p_origin, const T &p_turn, bool p_placed, const V &p_normal) {
		point_velocity = p_point_velocity + _spin(p_body - p_point, p_turn);
		offset = p_body - p_origin;
		turn = p_turn;
		placed_normal = p_placed ? p_normal : V();
	}
	// The floor moves at p_linear and turns at p_turn now.
	void update(const V &p_linear, const T &p_turn) {
		turn = p_turn;
		point_velocity = p_linear + _spin(offset, p_turn);
	}
	// How far the floor takes the body in p_delta seconds.
	V motion(real_t p_delta) const {
		const V linear = point_velocity - _spin(offset, turn);
		V carried = linear * p_delta + _turn_motion(offset, turn, p_delta);
		const real_t rise = carried.dot(placed_normal);
		if (rise > 0) {
			carried -= placed_normal * rise;
		}
		return carried;
	}
};
