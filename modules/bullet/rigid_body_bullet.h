#pragma once

#include "core/string_name.h"
#include "core/variant.h"
#include "core/vector.h"
#include "modules/bullet/collision_object_bullet.h"
#include "servers/physics_server.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <LinearMath/btMotionState.h>

class btConvexShape;
class ConstraintBullet;
class RigidBodyBullet;

// How Bullet and a body exchange transforms: Bullet reads a kinematic body's
// target here and reports a moving body's transform after each step.
class TanduMotionState : public btMotionState {
	btTransform kinematic_transform = btTransform::getIdentity();
	btTransform current_transform = btTransform::getIdentity();
	RigidBodyBullet *owner;

public:
	explicit TanduMotionState(RigidBodyBullet *p_owner) :
			owner(p_owner) {}

	void getWorldTransform(btTransform &r_transform) const override { r_transform = kinematic_transform; }
	void setWorldTransform(const btTransform &p_transform) override;

	void move_body(const btTransform &p_transform) { kinematic_transform = p_transform; }
	const btTransform &get_current_world_transform() const { return current_transform; }
};

// Static, kinematic, rigid and character bodies on one btRigidBody: the
// mode decides the Bullet mass, flags and activation. Around it the body
// keeps its own parameters, the areas acting on it (gravity and damping),
// the contacts the space reports each step, and the force-integration
// callback it calls at the start of each step.
//
// The Bullet body, its motion state, the callback and the list of areas
// live in this object, one block: every rigid body node makes one body, and
// a level freed at once paid a cold block (and its free) for each of them
// on the way out, one more on the way in.
class RigidBodyBullet : public RigidCollisionObjectBullet {
public:
	struct CollisionData {
		RigidBodyBullet *otherObject = nullptr;
		int other_object_shape = 0;
		int local_shape = 0;
		Vector3 hitLocalLocation;
		Vector3 hitWorldLocation;
		Vector3 hitNormal;
		real_t appliedImpulse = 0;
	};

	// An id of 0 is no callback.
	struct ForceIntegrationRecord {
		ObjectID object_id = 0;
		StringName method;
		Variant user_data;
	};

	// Convex copies of a kinematic body's shapes grown by a safe margin, for
	// the kinematic motion test.
	struct KinematicShape {
		btConvexShape *shape = nullptr;
		btTransform transform = btTransform::getIdentity();
	};

	// The copies are made when a motion test asks for them after the
	// owner's shapes or the margin changed, not at each change: a body
	// loaded, emptied or placed one shape at a time copied all its shapes
	// for each one.
	struct KinematicUtilities {
		RigidBodyBullet *owner;
		real_t safe_margin = 0.001;

		explicit KinematicUtilities(RigidBodyBullet *p_owner) :
				owner(p_owner) {}
		~KinematicUtilities() { just_delete_shapes(shapes.size()); }

		void setSafeMargin(real_t p_margin);
		void shapes_changed() { shapes_current = false; }
		// One copy per entry of the owner (null for a disabled entry or a
		// shape that is not convex), made now if they changed since.
		const Vector<KinematicShape> &get_shapes();

	private:
		Vector<KinematicShape> shapes;
		bool shapes_current = false;

		void copyAllOwnerShapes();
		void just_delete_shapes(int p_new_size);
	};

	// Shapes copied for kinematic motion tests, over all bodies: what
	// keeping the copies costs, which tests count. Written on the server's
	// thread only.
	static inline uint64_t kinematic_shapes_copied = 0;

	// Contacts one body keeps per step at most: the lists are allocated at
	// that size, and a scene file could otherwise ask for any number.
	static constexpr int MAX_CONTACTS_REPORTED = 1024;
	// A body follows at most this many areas less one (the last slot marks
	// the end of the list).
	static constexpr int MAX_OVERRIDING_AREAS = 10;

private:
	KinematicUtilities *kinematic_utilities = nullptr;
	PhysicsServer::BodyMode mode = PhysicsServer::BODY_MODE_RIGID;
	uint16_t locked_axis = 0;
	real_t mass = 1;
	real_t gravity_scale = 1;
	real_t linearDamp = 0;
	real_t angularDamp = 0;
	bool can_sleep = true;
	bool omit_forces_integration = false;
	bool can_integrate_forces = false;
	// Declared after the mass and in this order: the body is made with both.
	TanduMotionState motion_state;
	btRigidBody bt_body;

	Vector<CollisionData> collisions;
	Vector<RigidBodyBullet *> collision_traces_1;
	Vector<RigidBodyBullet *> collision_traces_2;
	Vector<RigidBodyBullet *> *prev_collision_traces;
	Vector<RigidBodyBullet *> *curr_collision_traces;
	int maxCollisionsDetection = 0;
	int collisionsCount = 0;
	int prev_collision_count = 0;

	// The first areaWhereIamCount slots are the areas, the rest null.
	AreaBullet *areasWhereIam[MAX_OVERRIDING_AREAS] = {};
	int areaWhereIamCount = 0;
	int countGravityPointSpaces = 0;
	bool isScratchedSpaceOverrideModificator = false;
	bool previousActiveState = true;

	ForceIntegrationRecord force_integration_callback;

	// The space's step count when the body last entered its world.
	uint64_t entered_at_step = 0;
	// Where the body is in its space's list of reporting bodies, or -1.
	int reporting_index = -1;
	// Where the body is in its space's queue of bodies coming in, or -1,
	// and whether it wakes what it meets as it enters the world.
	int entering_index = -1;
	bool entry_wakes = false;

	// The joints in a world that let this body collide with the other one.
	// Bullet counts a constraint on its bodies only when it keeps them
	// apart, so these are known here alone; the body takes them out of the
	// world as it leaves, or they would reach it after it is deleted.
	Vector<ConstraintBullet *> colliding_joints;

	void _internal_set_mass(real_t p_mass);
	// Wakes the body when it is in a space.
	void _wake_in_space();
	// A static or kinematic body's velocity moved from p_old to p_new.
	void _wake_riders(const btVector3 &p_new, const btVector3 &p_old);

	// A kinematic body set at a place it did not move to: no velocity, and
	// the next step measures its move from there.
	void _place_kinematic(const btTransform &p_global_transform);

public:
	RigidBodyBullet();
	~RigidBodyBullet() override;

	void init_kinematic_utilities();
	void destroy_kinematic_utilities();
	KinematicUtilities *get_kinematic_utilities() const { return kinematic_utilities; }

	btRigidBody *get_bt_rigid_body() { return &bt_body; }
	const btRigidBody *get_bt_rigid_body() const { return &bt_body; }

	void main_shape_changed() override;
	void reload_body() override;
	void set_space(SpaceBullet *p_space) override;

	void dispatch_callbacks() override;
	void set_force_integration_callback(ObjectID p_id, const StringName &p_method, const Variant &p_udata = Variant());
	void scratch_space_override_modificator() { isScratchedSpaceOverrideModificator = true; }

	void on_collision_filters_change() override;
	void on_collision_checker_start() override;
	void on_collision_checker_end() override;

	// Refuses a negative count and caps it at MAX_CONTACTS_REPORTED.
	void set_max_collisions_detection(int p_maxCollisionsDetection);
	int get_max_collisions_detection() const { return maxCollisionsDetection; }

	bool can_add_collision() const { return collisionsCount < maxCollisionsDetection; }
	bool add_collision_object(RigidBodyBullet *p_otherObject, const Vector3 &p_hitWorldLocation, const Vector3 &p_hitLocalLocation, const Vector3 &p_hitNormal, const real_t &p_appliedImpulse, int p_other_shape_index, int p_local_shape_index);
	bool was_colliding(RigidBodyBullet *p_other_object);
	// Forgets p_other, freed or leaving the space, at once: its contacts
	// leave this step's list (the next step's callback reads the list before
	// any collision pass), and entries left from earlier steps and traces
	// lose their pointer to it.
	void drop_collisions_with(const RigidBodyBullet *p_other);
	// Out of the world, where no step refreshes them: no contact, no trace.
	void clear_collisions();

	int get_contact_count() const { return collisionsCount; }
	// Entries up to the maximum; the caller checks the index.
	const CollisionData &get_collision(int p_index) const { return collisions[p_index]; }

	void set_activation_state(bool p_active);
	bool is_active() const;
	// A dynamic body awake and not about to fall asleep: Bullet looks at
	// every pair it is in, so it wakes whatever it touches by itself.
	bool is_awake_and_moving() const;

	void set_entered_at_step(uint64_t p_step) { entered_at_step = p_step; }
	uint64_t get_entered_at_step() const { return entered_at_step; }
	void set_reporting_index(int p_index) { reporting_index = p_index; }
	int get_reporting_index() const { return reporting_index; }
	void set_entering_index(int p_index) { entering_index = p_index; }
	int get_entering_index() const { return entering_index; }
	void set_entry_wakes(bool p_wakes) { entry_wakes = p_wakes; }
	bool get_entry_wakes() const { return entry_wakes; }

	void set_omit_forces_integration(bool p_omit) { omit_forces_integration = p_omit; }
	bool get_omit_forces_integration() const { return omit_forces_integration; }

	void set_param(PhysicsServer::BodyParameter p_param, real_t p_value);
	real_t get_param(PhysicsServer::BodyParameter p_param) const;

	void set_mode(PhysicsServer::BodyMode p_mode);
	PhysicsServer::BodyMode get_mode() const { return mode; }

	void set_state(PhysicsServer::BodyState p_state, const Variant &p_variant);
	Variant get_state(PhysicsServer::BodyState p_state) const;

	void apply_impulse(const Vector3 &p_pos, const Vector3 &p_impulse);
	void apply_central_impulse(const Vector3 &p_impulse);
	void apply_torque_impulse(const Vector3 &p_impulse);
	void apply_force(const Vector3 &p_force, const Vector3 &p_pos);
	void apply_central_force(const Vector3 &p_force);
	void apply_torque(const Vector3 &p_torque);

	void set_applied_force(const Vector3 &p_force);
	Vector3 get_applied_force() const;
	void set_applied_torque(const Vector3 &p_torque);
	Vector3 get_applied_torque() const;

	void set_axis_lock(PhysicsServer::BodyAxis p_axis, bool p_lock);
	bool is_axis_locked(PhysicsServer::BodyAxis p_axis) const;
	void reload_axis_lock();

	void set_continuous_collision_detection(bool p_enable);
	bool is_continuous_collision_detection_enabled() const;

	void set_linear_velocity(const Vector3 &p_velocity);
	Vector3 get_linear_velocity() const;
	void set_angular_velocity(const Vector3 &p_velocity);
	Vector3 get_angular_velocity() const;

	void set_transform__bullet(const btTransform &p_global_transform) override;
	const btTransform &get_transform__bullet() const override;

	void reload_shapes() override;

	void on_enter_area(AreaBullet *p_area) override;
	void on_exit_area(AreaBullet *p_area) override;
	// An area this body is in changed its gravity or damping; p_was_point
	// tells whether its gravity was a point before.
	void on_area_changed(AreaBullet *p_area, bool p_was_point);
	void reload_space_override_modificator();

	void notify_transform_changed() override;

	void reload_kinematic_shapes();
	void assert_no_constraints();
	// Kept by the space as it adds and removes constraints.
	void add_colliding_joint(ConstraintBullet *p_joint) { colliding_joints.push_back(p_joint); }
	void remove_colliding_joint(ConstraintBullet *p_joint) { colliding_joints.erase(p_joint); }

	int get_overriding_area_count() const { return areaWhereIamCount; }
	AreaBullet *get_overriding_area(int p_index) const { return areasWhereIam[p_index]; }
	real_t get_gravity_scale() const { return gravity_scale; }
	bool has_force_integration_callback() const { return force_integration_callback.object_id != 0; }
};
