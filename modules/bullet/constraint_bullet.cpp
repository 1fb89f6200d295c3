/*
 * Ties a Bullet constraint's lifetime to its engine-side object, moves it in and out of a space,
 * and converts joint frames and points to Bullet's unscaled body space.
 */
#include "modules/bullet/constraint_bullet.h"

#include "modules/bullet/bullet_types_converter.h"
#include "modules/bullet/space_bullet.h"

#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>

ConstraintBullet::~ConstraintBullet() {
	// Only frees the constraint: a world that still holds it must give it up first, through
	// destroy_internal_constraint().
	delete constraint;
	constraint = nullptr;
}

void ConstraintBullet::setup(btTypedConstraint *p_constraint) {
	constraint = p_constraint;
	constraint->setUserConstraintPtr(this);
}

void ConstraintBullet::set_space(SpaceBullet *p_space) {
	space = p_space;
}

void ConstraintBullet::destroy_internal_constraint() {
	if (space) {
		space->remove_constraint(this);
	}
}

void ConstraintBullet::disable_collisions_between_bodies(bool p_disabled) {
	disabled_collisions_between_bodies = p_disabled;
	// Bullet takes the flag only when a constraint is added.
	if (space) {
		// Held locally, so adding the constraint back does not depend on what removing it does to
		// the field.
		SpaceBullet *s = space;
		s->remove_constraint(this);
		s->add_constraint(this, disabled_collisions_between_bodies);
	}
}

btTransform ConstraintBullet::frame_to_bullet(const Transform &p_frame, const Vector3 &p_body_scale) {
	Transform scaled = p_frame.scaled(p_body_scale);
	Basis rotation;
	scaled.basis.rotref_posscale_decomposition(rotation);
	btTransform out;
	// A zero scale can leave non-finite numbers in the rotation, which must not reach Bullet.
	if (is_finite_bt(Transform(rotation, scaled.origin))) {
		scaled.basis = rotation;
		T_TO_B(scaled, out);
	} else {
		// A zero-scale axis has no direction to keep: rebuild it (reported).
		T_TO_B(scaled, out);
		UNSCALE_BT_BASIS(out);
	}
	return out;
}

// For example, (1, 2, 3) under a scale of (2, 1, 1) becomes (2, 2, 3).
btVector3 ConstraintBullet::point_to_bullet(const Vector3 &p_point, const Vector3 &p_body_scale) {
	btVector3 out;
	T_TO_B(p_point * p_body_scale, out);
	return out;
}
