#pragma once

#include "core/math/transform.h"
#include "core/math/vector3.h"
#include "modules/bullet/rid_bullet.h"
#include "servers/physics_server.h"

#include <LinearMath/btTransform.h>

class RigidBodyBullet;
class SpaceBullet;
class btTypedConstraint;

// One Bullet constraint behind a joint handle, owned here. The constraint's
// user pointer names this object, so a body leaving its world can find and
// detach the joints that still hold it.
class ConstraintBullet : public RIDBullet {
protected:
	SpaceBullet *space = nullptr;
	btTypedConstraint *constraint = nullptr;
	bool disabled_collisions_between_bodies = true;

public:
	ConstraintBullet() {}
	~ConstraintBullet() override;

	virtual void setup(btTypedConstraint *p_constraint);
	virtual void set_space(SpaceBullet *p_space);
	// Takes the constraint out of the world that holds it; harmless when it
	// is in none (its space was freed or a body left it first).
	virtual void destroy_internal_constraint();

	SpaceBullet *get_space() const { return space; }
	// Whether a motor of the joint is on: the space keeps its bodies awake.
	virtual bool keeps_bodies_awake() const { return false; }
	btTypedConstraint *get_bt_constraint() { return constraint; }

	void disable_collisions_between_bodies(bool p_disabled);
	bool is_disabled_collisions_between_bodies() const { return disabled_collisions_between_bodies; }

	// A frame in a body's local space as the engine sees it (with the body's
	// scale, which the Bullet body does not carry): scaled, the scale then
	// dropped from the basis, converted.
	static btTransform frame_to_bullet(const Transform &p_frame, const Vector3 &p_body_scale);
	// A point or axis in a body's local space: scaled component-wise.
	static btVector3 point_to_bullet(const Vector3 &p_point, const Vector3 &p_body_scale);
};

class JointBullet : public ConstraintBullet {
public:
	virtual PhysicsServer::JointType get_type() const = 0;
};
