/*
 * Wraps a btRigidBody as the engine's rigid, character, static or kinematic body. Changes made
 * through the server's setters go to Bullet at once, while area effects are only marked and worked
 * out in dispatch_callbacks(), which also runs the user's force callback. Bullet reports motion
 * through the motion state, whose notification is what allows that callback to run. Changes of
 * mode, mass or shape end in reload_body(), which takes the body out of its space and puts it
 * back. Contacts are gathered between on_collision_checker_start() and the next start, with two
 * swapped trace buffers remembering who was touched in the round before.
 */
#include "modules/bullet/rigid_body_bullet.h"

#include "core/object.h"
#include "core/object_db.h"
#include "modules/bullet/area_bullet.h"
#include "modules/bullet/bullet_physics_direct_body_state.h"
#include "modules/bullet/bullet_types_converter.h"
#include "modules/bullet/constraint_bullet.h"
#include "modules/bullet/shape_bullet.h"
#include "modules/bullet/space_bullet.h"

#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <BulletCollision/CollisionShapes/btConvexShape.h>
#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <LinearMath/btTransformUtil.h>

#include <algorithm>

// Bullet's defaults (0.8, 1.0) keep slow bodies awake far too long for
// game scenes; stacks settle and sleep within a second at these.
static const btScalar SLEEP_LINEAR_THRESHOLD = 0.2;
static const btScalar SLEEP_ANGULAR_THRESHOLD = 0.2;
// Continuous collision starts above this motion per step, with a swept
// sphere of this fraction of the shape's bounding radius.
static const btScalar CCD_MOTION_THRESHOLD = 0.1;
static const btScalar CCD_SWEPT_SPHERE_FRACTION = 0.2;

/* TanduMotionState */

void TanduMotionState::setWorldTransform(const btTransform &p_transform) {
	// The place is stored before the owner is told, so that a read of the body's transform during
	// the notification already gives the new one.
	current_transform = p_transform;
	owner->notify_transform_changed();
}

/* KinematicUtilities */

void RigidBodyBullet::KinematicUtilities::setSafeMargin(real_t p_margin) {
	// Only marks the copies stale. They are rebuilt with the new margin at the next get_shapes(),
	// so several changes in a row cost one rebuild.
	safe_margin = p_margin;
	shapes_current = false;
}

// The shapes behind the returned list stay owned here and are deleted by the next rebuild, so a
// caller must not keep their pointers across a change of shapes or margin.
const Vector<RigidBodyBullet::KinematicShape> &RigidBodyBullet::KinematicUtilities::get_shapes() {
	if (!shapes_current) {
		copyAllOwnerShapes();
	}
	return shapes;
}

// Entry i of the copies stands for entry i of the owner's shapes. A disabled, empty or unsupported
// shape keeps its entry with a null shape, so the indices still match and a reader has to test for
// null.
void RigidBodyBullet::KinematicUtilities::copyAllOwnerShapes() {
	const InlineVector<ShapeWrapper> &shapes_wrappers = owner->get_shapes_wrappers();
	const int shapes_count = shapes_wrappers.size();
	just_delete_shapes(shapes_count);
	shapes_current = true;
	kinematic_shapes_copied += shapes_count;

	const btVector3 owner_scale(owner->get_bt_body_scale());
	for (int i = shapes_count - 1; i >= 0; i--) {
		const ShapeWrapper &shape_wrapper = shapes_wrappers[i];
		if (!shape_wrapper.active) {
			continue;
		}
		KinematicShape &kinematic = shapes.write_proxy[i];
		kinematic.transform = shape_wrapper.transform;
		// The offset is held unscaled, so it is multiplied axis by axis: a shape 1 unit along X on
		// a body scaled by 2 sits at 2. The shape's own size gets the scale separately, when it is
		// created below.
		kinematic.transform.getOrigin() *= owner_scale;
		switch (shape_wrapper.shape->get_type()) {
			case PhysicsServer::SHAPE_RAY:
			case PhysicsServer::SHAPE_SPHERE:
			case PhysicsServer::SHAPE_BOX:
			case PhysicsServer::SHAPE_CAPSULE:
			case PhysicsServer::SHAPE_CYLINDER:
			case PhysicsServer::SHAPE_CONVEX_POLYGON: {
				btCollisionShape *shape = shape_wrapper.shape->create_bt_shape(owner_scale * shape_wrapper.scale, safe_margin);
				if (shape->isConvex()) {
					kinematic.shape = static_cast<btConvexShape *>(shape);
				} else {
					// An empty point cloud gives an empty shape.
					delete shape;
				}
			} break;
			default:
				REPORT_WARNING("This shape is not supported to be kinematic!");
				kinematic.shape = nullptr;
		}
	}
}

// Each pointer is nulled as its shape is deleted, so a failed resize leaves empty entries and not
// pointers to freed shapes. After a good resize every entry is reset, the kept ones included,
// since their transforms belong to the old shapes.
void RigidBodyBullet::KinematicUtilities::just_delete_shapes(int p_new_size) {
	for (int i = shapes.size() - 1; i >= 0; i--) {
		delete shapes[i].shape;
		shapes.write_proxy[i].shape = nullptr;
	}
	FAIL_IF(shapes.resize(p_new_size) != OK);
	for (int i = 0; i < p_new_size; i++) {
		shapes.write_proxy[i] = KinematicShape();
	}
}

/* RigidBodyBullet */

RigidBodyBullet::RigidBodyBullet() :
		RigidCollisionObjectBullet(CollisionObjectBullet::TYPE_RIGID_BODY),
		motion_state(this),
		bt_body(btRigidBody::btRigidBodyConstructionInfo(mass, &motion_state, nullptr, btVector3(0, 0, 0))) {
	// The body is in no space yet, so the reload_body() calls that this and set_mode() lead to do
	// nothing. That is also why the trace pointers can be set last: nothing before them touches
	// contacts.
	reload_shapes();
	setupBulletCollisionObject(&bt_body, false);

	set_mode(PhysicsServer::BODY_MODE_RIGID);
	reload_axis_lock();

	bt_body.setSleepingThresholds(SLEEP_LINEAR_THRESHOLD, SLEEP_ANGULAR_THRESHOLD);

	prev_collision_traces = &collision_traces_1;
	curr_collision_traces = &collision_traces_2;
}

RigidBodyBullet::~RigidBodyBullet() {
	// The direct state must not go on naming a body that is gone.
	if (BulletPhysicsDirectBodyState::singleton && BulletPhysicsDirectBodyState::singleton->body == this) {
		BulletPhysicsDirectBodyState::singleton->body = nullptr;
	}
	destroy_kinematic_utilities();
}

// Only a kinematic body has these helpers. The shapes are not copied here, just marked stale, so
// the cost falls on the first get_shapes().
void RigidBodyBullet::init_kinematic_utilities() {
	kinematic_utilities = new KinematicUtilities(this);
	reload_kinematic_shapes();
}

// Deleting null is harmless, so set_mode() can call this whatever the old mode was. The pointer
// goes back to null because reload_kinematic_shapes() tests it.
void RigidBodyBullet::destroy_kinematic_utilities() {
	delete kinematic_utilities;
	kinematic_utilities = nullptr;
}

// A main shape must exist. Continuous collision is set again with its present on or off state
// because its swept radius is derived from the shape's bounds and would otherwise stay that of the
// old shape.
void RigidBodyBullet::main_shape_changed() {
	FATAL_IF(!get_main_shape());
	bt_body.setCollisionShape(get_main_shape());
	set_continuous_collision_detection(is_continuous_collision_detection_enabled());
}

// Bullet sorts a body by its flags and shape when it is added to the world, so changing them in
// place is not enough: the body is removed and added again. Without a main shape it stays out of
// the world, and its recorded contacts are dropped since no step would refresh them.
void RigidBodyBullet::reload_body() {
	// A body still coming in enters the world as it is at its turn.
	if (space && !space->is_entering(this)) {
		space->remove_rigid_body(this);
		if (get_main_shape()) {
			space->add_rigid_body(this);
		} else {
			clear_collisions();
		}
	}
}

// Passing null takes the body out of its space. Everything that ties it to the old space is undone
// while `space` still points there: joints first, then reporting and contacts, and the body itself
// last.
void RigidBodyBullet::set_space(SpaceBullet *p_space) {
	if (space) {
		// The force callback stays off until a transform is next reported through
		// notify_transform_changed().
		can_integrate_forces = false;
		assert_no_constraints();
		space->remove_reporting_body(this);
		space->forget_contacts_with(this);
		space->remove_rigid_body(this, true);
	}
	space = p_space;
	if (space) {
		// This comes before the body enters, so that its first step in the new space already
		// starts from a body at rest where it stands.
		if (mode == PhysicsServer::BODY_MODE_KINEMATIC) {
			_place_kinematic(bt_body.getWorldTransform());
		}
		if (maxCollisionsDetection > 0) {
			space->add_reporting_body(this);
		}
		space->come_in(this);
	}
}

void RigidBodyBullet::_place_kinematic(const btTransform &p_global_transform) {
	// Bullet gives a kinematic body, at each step, the velocity of its move
	// from where the step before left it. A body come into a space was left
	// by no step there: from where it was made or where it left its last
	// space, its placement would read as a move (a rider on a platform of a
	// level placed 10 units from the origin would be thrown 10 units).
	bt_body.setInterpolationWorldTransform(p_global_transform);
	bt_body.setLinearVelocity(btVector3(0, 0, 0));
	bt_body.setAngularVelocity(btVector3(0, 0, 0));
}

// Must run while the body is in a space, as the check after the callback goes through it. An awake
// or kinematic body gets the callback at each dispatch. One whose state has changed since the last
// dispatch gets it too, so a body that has just fallen asleep is told once more and then left
// alone.
void RigidBodyBullet::dispatch_callbacks() {
	const bool active = is_active();
	if ((bt_body.isKinematicObject() || active || previousActiveState != active) && force_integration_callback.object_id && can_integrate_forces) {
		// With this set, the force and torque gathered so far are thrown away before the callback,
		// which leaves what it applies itself.
		if (omit_forces_integration) {
			bt_body.clearForces();
		}
		BulletPhysicsDirectBodyState *bodyDirect = BulletPhysicsDirectBodyState::get_singleton(this);
		Object *obj = ObjectDB::get_instance(force_integration_callback.object_id);
		// The receiver is held by id, not by pointer, so one that was freed is noticed here. The
		// record is then emptied, and later dispatches skip the lookup.
		if (!obj) {
			force_integration_callback = ForceIntegrationRecord();
		} else if (bodyDirect) {
			Variant variantBodyDirect = bodyDirect;
			// The callback may replace or drop the record; copy what is used.
			const StringName method = force_integration_callback.method;
			const Variant user_data = force_integration_callback.user_data;
			const Variant *vp[2] = { &variantBodyDirect, &user_data };
			Variant::CallError responseCallError;
			// A nil user value is not passed on, so the method is called with the direct state
			// alone.
			const int argc = user_data.get_type() == Variant::NIL ? 1 : 2;
			// It may also free this body, or take it out of its space.
			SpaceBullet *own_space = space;
			obj->call(method, vp, argc, responseCallError);
			// Until this test has passed no member may be read, since `this` may be freed memory.
			// That is why the space was copied to a local, and the body's address serves here only
			// to ask about it.
			if (own_space->left_during_dispatch(this)) {
				return;
			}
		}
	}

	// The pull of a point area depends on where the body is, so inside one it is worked out again
	// at each dispatch. Otherwise it happens only after something marked it. The mark is cleared
	// even if the reload then skips a sleeping body, so whoever sets it for a body in a space must
	// wake the body first.
	if (isScratchedSpaceOverrideModificator || 0 < countGravityPointSpaces) {
		isScratchedSpaceOverrideModificator = false;
		reload_space_override_modificator();
	}

	// The axis locks also take away what the solver gave a locked axis.
	bt_body.setLinearVelocity(bt_body.getLinearVelocity() * bt_body.getLinearFactor());
	bt_body.setAngularVelocity(bt_body.getAngularVelocity() * bt_body.getAngularFactor());

	// Kept for the comparison at the top of the next dispatch.
	previousActiveState = is_active();
}

// An id of 0 just removes the callback. The record is emptied first, so nothing of the old one is
// left in either case.
void RigidBodyBullet::set_force_integration_callback(ObjectID p_id, const StringName &p_method, const Variant &p_udata) {
	force_integration_callback = ForceIntegrationRecord();
	if (p_id != 0) {
		force_integration_callback.object_id = p_id;
		force_integration_callback.method = p_method;
		force_integration_callback.user_data = p_udata;
	}
}

void RigidBodyBullet::on_collision_filters_change() {
	if (space) {
		space->reload_collision_filters(this);
	}
}

// Starts a new round of contacts. The buffers change roles by swapping pointers: with 3 contacts
// last round, the previous count becomes 3 and its buffer the one to compare with, while the other
// is overwritten from entry 0. Old entries are not cleared, so only those below the counts mean
// anything.
void RigidBodyBullet::on_collision_checker_start() {
	prev_collision_count = collisionsCount;
	collisionsCount = 0;
	Vector<RigidBodyBullet *> *swap = prev_collision_traces;
	prev_collision_traces = curr_collision_traces;
	curr_collision_traces = swap;
}

void RigidBodyBullet::on_collision_checker_end() {
	is_transform_changed = bt_body.isActive() && !bt_body.isStaticOrKinematicObject();
}

// Sets how many contacts are recorded, with 0 turning reporting off. A negative number is refused
// and one above the maximum is cut down to it.
void RigidBodyBullet::set_max_collisions_detection(int p_maxCollisionsDetection) {
	FAIL_IF(0 > p_maxCollisionsDetection);
	if (p_maxCollisionsDetection > MAX_CONTACTS_REPORTED) {
		REPORT_WARNING(vformat("A body reports at most %d contacts; %d asked.", MAX_CONTACTS_REPORTED, p_maxCollisionsDetection));
		p_maxCollisionsDetection = MAX_CONTACTS_REPORTED;
	}
	maxCollisionsDetection = p_maxCollisionsDetection;
	if (space) {
		if (maxCollisionsDetection > 0) {
			space->add_reporting_body(this);
		} else {
			space->remove_reporting_body(this);
		}
	}
	// The three arrays keep the same length, since drop_collisions_with() and clear_collisions()
	// index all of them up to maxCollisionsDetection.
	FAIL_IF(collisions.resize(p_maxCollisionsDetection) != OK);
	FAIL_IF(collision_traces_1.resize(p_maxCollisionsDetection) != OK);
	FAIL_IF(collision_traces_2.resize(p_maxCollisionsDetection) != OK);
	collisionsCount = 0;
	// The previous round's count may be above the new length: with 8 contacts remembered and 4 now
	// allowed it becomes 4, which keeps was_colliding() inside the buffer.
	prev_collision_count = MIN(prev_collision_count, p_maxCollisionsDetection);
}

// Contacts are kept in the order they arrive. Once the arrays are full the rest are refused with
// false, and nothing is replaced. Entry i of the current traces names the same body as contact i.
bool RigidBodyBullet::add_collision_object(RigidBodyBullet *p_otherObject, const Vector3 &p_hitWorldLocation, const Vector3 &p_hitLocalLocation, const Vector3 &p_hitNormal, const real_t &p_appliedImpulse, int p_other_shape_index, int p_local_shape_index) {
	if (collisionsCount >= maxCollisionsDetection) {
		return false;
	}
	CollisionData &cd = collisions.write_proxy[collisionsCount];
	cd.hitLocalLocation = p_hitLocalLocation;
	cd.otherObject = p_otherObject;
	cd.hitWorldLocation = p_hitWorldLocation;
	cd.hitNormal = p_hitNormal;
	cd.appliedImpulse = p_appliedImpulse;
	cd.other_object_shape = p_other_shape_index;
	cd.local_shape = p_local_shape_index;
	curr_collision_traces->write_proxy[collisionsCount] = p_otherObject;
	++collisionsCount;
	return true;
}

// Searches the round before the current one, so a contact whose body is not found here is new in
// this round.
bool RigidBodyBullet::was_colliding(RigidBodyBullet *p_other_object) {
	for (int i = prev_collision_count - 1; 0 <= i; --i) {
		if ((*prev_collision_traces)[i] == p_other_object) {
			return true;
		}
	}
	return false;
}

// Removes every mention of a body that may be about to go. Contacts are closed up in order:
// dropping X from X, Y, X, Z leaves Y, Z and a count of 2.
void RigidBodyBullet::drop_collisions_with(const RigidBodyBullet *p_other) {
	// The current traces run beside the contacts, entry for entry.
	CollisionData *data = collisions.ptrw();
	RigidBodyBullet **traces = curr_collision_traces->ptrw();
	RigidBodyBullet **prev_traces = prev_collision_traces->ptrw();
	int kept = 0;
	for (int i = 0; i < collisionsCount; i++) {
		if (data[i].otherObject == p_other) {
			continue;
		}
		if (kept != i) {
			data[kept] = data[i];
			traces[kept] = traces[i];
		}
		kept++;
	}
	collisionsCount = kept;
	// This covers the full length and not just the counts, because entries past them still hold
	// pointers from earlier rounds. The previous traces are nulled in place: their count stays,
	// and a null entry matches no body.
	for (int i = 0; i < maxCollisionsDetection; i++) {
		if (data[i].otherObject == p_other) {
			data[i].otherObject = nullptr;
		}
		if (traces[i] == p_other) {
			traces[i] = nullptr;
		}
		if (prev_traces[i] == p_other) {
			prev_traces[i] = nullptr;
		}
	}
}

void RigidBodyBullet::clear_collisions() {
	collisionsCount = 0;
	prev_collision_count = 0;
	CollisionData *data = collisions.ptrw();
	for (int i = 0; i < maxCollisionsDetection; i++) {
		data[i].otherObject = nullptr;
		collision_traces_1.write_proxy[i] = nullptr;
		collision_traces_2.write_proxy[i] = nullptr;
	}
}

// The space's pending wake-ups are carried out first, so that they cannot later overturn the state
// set here. The two readers below do the same to report a state that is up to date.
void RigidBodyBullet::set_activation_state(bool p_active) {
	if (space) {
		space->wake_where_bodies_left();
	}
	if (p_active) {
		bt_body.activate();
	} else {
		// Bullet's setActivationState() does not replace DISABLE_DEACTIVATION or
		// DISABLE_SIMULATION, so a body that may not sleep, or a static one, is unaffected by this
		// request.
		bt_body.setActivationState(WANTS_DEACTIVATION);
	}
}

bool RigidBodyBullet::is_active() const {
	if (space) {
		space->wake_where_bodies_left();
	}
	return bt_body.isActive();
}

// Stricter than is_active(): Bullet still counts a body that wants deactivation as active, whereas
// here it does not qualify, and neither does a static or kinematic one.
bool RigidBodyBullet::is_awake_and_moving() const {
	if (space) {
		space->wake_where_bodies_left();
	}
	const int state = bt_body.getActivationState();
	return !is_static && state != ISLAND_SLEEPING && state != WANTS_DEACTIVATION && state != DISABLE_SIMULATION;
}

// NaN and infinity are turned away before the switch, as one such value in the solver would spread
// to the bodies this one touches.
void RigidBodyBullet::set_param(PhysicsServer::BodyParameter p_param, real_t p_value) {
	FAIL_IF(!is_finite_bt(p_value));
	switch (p_param) {
		case PhysicsServer::BODY_PARAM_BOUNCE:
			bt_body.setRestitution(p_value);
			break;
		case PhysicsServer::BODY_PARAM_FRICTION:
			if (space && bt_body.getFriction() != p_value) {
				// A body at rest held by friction slides once it has less; so
				// do the bodies resting on a floor given less. Contacts take
				// the new friction at the next step's narrow phase, which
				// Bullet runs for a pair only while one of it is awake.
				bt_body.activate();
				space->wake_bodies_touching(&bt_body);
			}
			bt_body.setFriction(p_value);
			break;
		case PhysicsServer::BODY_PARAM_MASS: {
			FAIL_IF(p_value < 0);
			// The mass is remembered even for a static or kinematic body. _internal_set_mass()
			// then returns without applying it, and set_mode() uses it when the body becomes rigid
			// or a character.
			mass = p_value;
			_internal_set_mass(p_value);
			break;
		}
		case PhysicsServer::BODY_PARAM_LINEAR_DAMP:
			linearDamp = p_value;
			bt_body.setDamping(linearDamp, angularDamp);
			break;
		case PhysicsServer::BODY_PARAM_ANGULAR_DAMP:
			angularDamp = p_value;
			bt_body.setDamping(linearDamp, angularDamp);
			break;
		case PhysicsServer::BODY_PARAM_GRAVITY_SCALE:
			if (gravity_scale != p_value) {
				// A sleeping body keeps its gravity: it wakes to take the new.
				_wake_in_space();
			}
			gravity_scale = p_value;
			scratch_space_override_modificator();
			break;
		default:
			REPORT_WARNING("Parameter " + itos(p_param) + " not supported by bullet. Value: " + itos(int64_t(p_value)));
	}
}

real_t RigidBodyBullet::get_param(PhysicsServer::BodyParameter p_param) const {
	switch (p_param) {
		case PhysicsServer::BODY_PARAM_BOUNCE:
			return bt_body.getRestitution();
		case PhysicsServer::BODY_PARAM_FRICTION:
			return bt_body.getFriction();
		// Bullet stores the inverse, so an inverse of 0, as static and kinematic bodies have, is
		// answered as 0 and not divided by.
		case PhysicsServer::BODY_PARAM_MASS: {
			const btScalar invMass = bt_body.getInvMass();
			return 0 == invMass ? 0 : 1 / invMass;
		}
		case PhysicsServer::BODY_PARAM_LINEAR_DAMP:
			return linearDamp;
		case PhysicsServer::BODY_PARAM_ANGULAR_DAMP:
			return angularDamp;
		case PhysicsServer::BODY_PARAM_GRAVITY_SCALE:
			return gravity_scale;
		default:
			REPORT_WARNING("Parameter " + itos(p_param) + " not supported by bullet");
			return 0;
	}
}

// In each case `mode` is assigned first, because reload_axis_lock() and _internal_set_mass() both
// decide by it. The helpers of the old mode are already gone by then, and only the kinematic case
// makes new ones.
void RigidBodyBullet::set_mode(PhysicsServer::BodyMode p_mode) {
	can_integrate_forces = false;
	destroy_kinematic_utilities();
	switch (p_mode) {
		case PhysicsServer::BODY_MODE_KINEMATIC:
			mode = PhysicsServer::BODY_MODE_KINEMATIC;
			reload_axis_lock();
			_internal_set_mass(0);
			init_kinematic_utilities();
			break;
		case PhysicsServer::BODY_MODE_STATIC:
			mode = PhysicsServer::BODY_MODE_STATIC;
			reload_axis_lock();
			_internal_set_mass(0);
			break;
		case PhysicsServer::BODY_MODE_RIGID:
			mode = PhysicsServer::BODY_MODE_RIGID;
			reload_axis_lock();
			// A stored mass of 0 is applied as 1: passing 0 would lead _internal_set_mass() into
			// its massless branch, which returns at once for this mode and would leave the old
			// flags in place.
			_internal_set_mass(0 == mass ? 1 : mass);
			scratch_space_override_modificator();
			break;
		case PhysicsServer::BODY_MODE_CHARACTER:
			mode = PhysicsServer::BODY_MODE_CHARACTER;
			reload_axis_lock();
			_internal_set_mass(0 == mass ? 1 : mass);
			scratch_space_override_modificator();
			break;
	}
	// The motion the body had does not carry over into its new mode.
	bt_body.setAngularVelocity(btVector3(0, 0, 0));
	bt_body.setLinearVelocity(btVector3(0, 0, 0));
}

void RigidBodyBullet::set_state(PhysicsServer::BodyState p_state, const Variant &p_variant) {
	switch (p_state) {
		case PhysicsServer::BODY_STATE_TRANSFORM:
			set_transform(p_variant);
			break;
		case PhysicsServer::BODY_STATE_LINEAR_VELOCITY:
			set_linear_velocity(p_variant);
			break;
		case PhysicsServer::BODY_STATE_ANGULAR_VELOCITY:
			set_angular_velocity(p_variant);
			break;
		case PhysicsServer::BODY_STATE_SLEEPING:
			set_activation_state(!bool(p_variant));
			break;
		case PhysicsServer::BODY_STATE_CAN_SLEEP:
			can_sleep = bool(p_variant);
			if (!can_sleep) {
				// Forced, because a plain setActivationState() would not get past a state such as
				// DISABLE_SIMULATION.
				bt_body.forceActivationState(DISABLE_DEACTIVATION);
			}
			break;
	}
}

Variant RigidBodyBullet::get_state(PhysicsServer::BodyState p_state) const {
	switch (p_state) {
		case PhysicsServer::BODY_STATE_TRANSFORM:
			return get_transform();
		case PhysicsServer::BODY_STATE_LINEAR_VELOCITY:
			return get_linear_velocity();
		case PhysicsServer::BODY_STATE_ANGULAR_VELOCITY:
			return get_angular_velocity();
		case PhysicsServer::BODY_STATE_SLEEPING:
			return !is_active();
		case PhysicsServer::BODY_STATE_CAN_SLEEP:
			return can_sleep;
		default:
			REPORT_WARNING("This state " + itos(p_state) + " is not supported by Bullet");
			return Variant();
	}
}

static bool is_zero(const Vector3 &p_vector) {
	return p_vector.x == 0 && p_vector.y == 0 && p_vector.z == 0;
}

// Bullet does not integrate a sleeping body, so a real impulse wakes it first. A zero one does
// not, or a script that applies zero every frame would keep the body from ever sleeping. The other
// impulse and force methods follow the same rule.
void RigidBodyBullet::apply_central_impulse(const Vector3 &p_impulse) {
	FAIL_IF(!is_finite_bt(p_impulse));
	btVector3 btImpu;
	T_TO_B(p_impulse, btImpu);
	if (!is_zero(p_impulse)) {
		bt_body.activate();
	}
	bt_body.applyCentralImpulse(btImpu);
}

// p_pos is the offset from the centre of mass along world axes, not a world position. An impulse
// of (0, 0, 2) at (1, 0, 0) pushes along Z and also gives an angular impulse of (0, -2, 0).
void RigidBodyBullet::apply_impulse(const Vector3 &p_pos, const Vector3 &p_impulse) {
	FAIL_IF(!is_finite_bt(p_pos) || !is_finite_bt(p_impulse));
	btVector3 btImpu;
	btVector3 btPos;
	T_TO_B(p_impulse, btImpu);
	T_TO_B(p_pos, btPos);
	if (!is_zero(p_impulse)) {
		bt_body.activate();
	}
	bt_body.applyImpulse(btImpu, btPos);
}

void RigidBodyBullet::apply_torque_impulse(const Vector3 &p_impulse) {
	FAIL_IF(!is_finite_bt(p_impulse));
	btVector3 btImp;
	T_TO_B(p_impulse, btImp);
	if (!is_zero(p_impulse)) {
		bt_body.activate();
	}
	bt_body.applyTorqueImpulse(btImp);
}

// Here the force comes first and the offset second, the reverse of apply_impulse(). Both are
// vectors, so swapped arguments still compile. A force adds to the body's total and acts over the
// step, where an impulse changes the velocity at once.
void RigidBodyBullet::apply_force(const Vector3 &p_force, const Vector3 &p_pos) {
	FAIL_IF(!is_finite_bt(p_force) || !is_finite_bt(p_pos));
	btVector3 btForce;
	btVector3 btPos;
	T_TO_B(p_force, btForce);
	T_TO_B(p_pos, btPos);
	if (!is_zero(p_force)) {
		bt_body.activate();
	}
	bt_body.applyForce(btForce, btPos);
}

void RigidBodyBullet::apply_central_force(const Vector3 &p_force) {
	FAIL_IF(!is_finite_bt(p_force));
	btVector3 btForce;
	T_TO_B(p_force, btForce);
	if (!is_zero(p_force)) {
		bt_body.activate();
	}
	bt_body.applyCentralForce(btForce);
}

void RigidBodyBullet::apply_torque(const Vector3 &p_torque) {
	FAIL_IF(!is_finite_bt(p_torque));
	btVector3 btTorq;
	T_TO_B(p_torque, btTorq);
	if (!is_zero(p_torque)) {
		bt_body.activate();
	}
	bt_body.applyTorque(btTorq);
}

// Replaces the total force and keeps the torque. Bullet clears the two only together, so the
// torque is saved and applied again. It passes through the angular factor once more, which changes
// nothing because the factors are 0 or 1.
void RigidBodyBullet::set_applied_force(const Vector3 &p_force) {
	FAIL_IF(!is_finite_bt(p_force));
	btVector3 btVec;
	T_TO_B(p_force, btVec);
	if (!is_zero(p_force)) {
		bt_body.activate();
	}
	const btVector3 torque = bt_body.getTotalTorque();
	bt_body.clearForces();
	bt_body.applyTorque(torque);
	bt_body.applyCentralForce(btVec);
}

Vector3 RigidBodyBullet::get_applied_force() const {
	Vector3 gTotForc;
	B_TO_T(bt_body.getTotalForce(), gTotForc);
	return gTotForc;
}

// The counterpart of set_applied_force(): here the force is the one saved and put back.
void RigidBodyBullet::set_applied_torque(const Vector3 &p_torque) {
	FAIL_IF(!is_finite_bt(p_torque));
	btVector3 btVec;
	T_TO_B(p_torque, btVec);
	if (!is_zero(p_torque)) {
		bt_body.activate();
	}
	const btVector3 force = bt_body.getTotalForce();
	bt_body.clearForces();
	bt_body.applyCentralForce(force);
	bt_body.applyTorque(btVec);
}

Vector3 RigidBodyBullet::get_applied_torque() const {
	Vector3 gTotTorq;
	B_TO_T(bt_body.getTotalTorque(), gTotTorq);
	return gTotTorq;
}

// Each axis is a bit in locked_axis, so locking one leaves the others as they were.
void RigidBodyBullet::set_axis_lock(PhysicsServer::BodyAxis p_axis, bool p_lock) {
	if (p_lock) {
		locked_axis |= p_axis;
	} else {
		locked_axis &= ~p_axis;
	}
	reload_axis_lock();
}

bool RigidBodyBullet::is_axis_locked(PhysicsServer::BodyAxis p_axis) const {
	return locked_axis & p_axis;
}

// Turns the lock bits into Bullet's per-axis factors, 0 for locked and 1 for free: with only
// linear Y locked the linear factor is (1, 0, 1). A character turns about no axis whatever its
// bits say, but they are kept and count again in another mode.
void RigidBodyBullet::reload_axis_lock() {
	bt_body.setLinearFactor(btVector3(btScalar(!is_axis_locked(PhysicsServer::BODY_AXIS_LINEAR_X)), btScalar(!is_axis_locked(PhysicsServer::BODY_AXIS_LINEAR_Y)), btScalar(!is_axis_locked(PhysicsServer::BODY_AXIS_LINEAR_Z))));
	if (PhysicsServer::BODY_MODE_CHARACTER == mode) {
		bt_body.setAngularFactor(btVector3(0, 0, 0));
	} else {
		bt_body.setAngularFactor(btVector3(btScalar(!is_axis_locked(PhysicsServer::BODY_AXIS_ANGULAR_X)), btScalar(!is_axis_locked(PhysicsServer::BODY_AXIS_ANGULAR_Y)), btScalar(!is_axis_locked(PhysicsServer::BODY_AXIS_ANGULAR_Z))));
	}
}

// The radius follows the collision shape: bounds of radius 1 give a swept sphere of 0.2. With no
// shape yet it is 0, and main_shape_changed() works it out again once there is one.
void RigidBodyBullet::set_continuous_collision_detection(bool p_enable) {
	if (p_enable) {
		bt_body.setCcdMotionThreshold(CCD_MOTION_THRESHOLD);
		btScalar radius = 0;
		if (bt_body.getCollisionShape()) {
			btVector3 center;
			bt_body.getCollisionShape()->getBoundingSphere(center, radius);
		}
		bt_body.setCcdSweptSphereRadius(radius * CCD_SWEPT_SPHERE_FRACTION);
	} else {
		bt_body.setCcdMotionThreshold(0.);
		bt_body.setCcdSweptSphereRadius(0.);
	}
}

// There is no flag of its own. The motion threshold is the state, so it has to stay above 0
// whenever the feature is on.
bool RigidBodyBullet::is_continuous_collision_detection_enabled() const {
	return 0. < bt_body.getCcdMotionThreshold();
}

void RigidBodyBullet::set_linear_velocity(const Vector3 &p_velocity) {
	FAIL_IF(!is_finite_bt(p_velocity));
	btVector3 btVec;
	T_TO_B(p_velocity, btVec);
	if (!is_zero(p_velocity)) {
		bt_body.activate();
	}
	// Called before the new velocity is written, because it compares against the one Bullet still
	// holds.
	_wake_riders(btVec, bt_body.getLinearVelocity());
	bt_body.setLinearVelocity(btVec);
}

// Only for static and kinematic bodies in a space, and only on a real change. Setting the same
// conveyor speed every frame therefore lets the crates on it fall asleep.
void RigidBodyBullet::_wake_riders(const btVector3 &p_new, const btVector3 &p_old) {
	// A floor's constant velocity is what it gives the bodies on it.
	if (is_static && space && !(p_new == p_old)) {
		space->wake_bodies_touching(&bt_body);
	}
}

// Outside a space there is nothing to wake for, so the activation state is left alone there.
void RigidBodyBullet::_wake_in_space() {
	if (space) {
		bt_body.activate();
	}
}

Vector3 RigidBodyBullet::get_linear_velocity() const {
	Vector3 gVec;
	B_TO_T(bt_body.getLinearVelocity(), gVec);
	return gVec;
}

void RigidBodyBullet::set_angular_velocity(const Vector3 &p_velocity) {
	FAIL_IF(!is_finite_bt(p_velocity));
	btVector3 btVec;
	T_TO_B(p_velocity, btVec);
	if (!is_zero(p_velocity)) {
		bt_body.activate();
	}
	_wake_riders(btVec, bt_body.getAngularVelocity());
	bt_body.setAngularVelocity(btVec);
}

Vector3 RigidBodyBullet::get_angular_velocity() const {
	Vector3 gVec;
	B_TO_T(bt_body.getAngularVelocity(), gVec);
	return gVec;
}

void RigidBodyBullet::set_transform__bullet(const btTransform &p_global_transform) {
	// Placed anew, the body wakes, and so do what it leaves and what it
	// meets: Bullet would not look at a pair of two still objects. The same
	// place again wakes nothing.
	// A body that has not been through a step since it entered holds
	// nothing up where it was (a node added before it is placed enters at
	// the origin, with the rest of its level); a moving body wakes what it
	// meets by itself, Bullet looking at every pair with one awake body in
	// it.
	const bool moved = space && !(p_global_transform == get_transform__bullet());
	// The order matters: what touches the body at its old place is woken while the body is still
	// there, and the new place is passed explicitly because the body has not been moved yet.
	if (moved) {
		if (entered_at_step != space->get_steps_taken()) {
			space->wake_bodies_touching(&bt_body);
		}
		bt_body.activate();
		// After activate() a rigid or character body is normally awake and will find its new
		// neighbours itself. A static or kinematic one never counts as awake, so its neighbours
		// are woken for it.
		if (!is_awake_and_moving()) {
			space->wake_bodies_touching(&bt_body, p_global_transform);
		}
	}
	if (mode == PhysicsServer::BODY_MODE_KINEMATIC) {
		if (space) {
			const real_t delta = space->get_delta_time();
			if (!(delta > 0)) {
				// No step yet to divide a move by: a placement.
				_place_kinematic(p_global_transform);
			} else {
				// Both velocities now, not the turn only at the step: a rider
				// reading its floor between a move in `_process` and the step
				// would take the turn of the step before.
				btVector3 linear, angular;
				// The velocity is the move divided by the step time: 0.5 units with a step of 1/60
				// second reads as 30 units per second. It is measured from the transform Bullet
				// holds now, so this has to come before the new one is stored.
				btTransformUtil::calculateVelocity(bt_body.getWorldTransform(), p_global_transform, delta, linear, angular);
				bt_body.setLinearVelocity(linear);
				bt_body.setAngularVelocity(angular);
			}
		}
		motion_state.move_body(p_global_transform);
	} else {
		// Stores the place and notifies the owner, just as when Bullet reports a move of its own.
		motion_state.setWorldTransform(p_global_transform);
		if (!is_static && bt_body.getActivationState() == DISABLE_SIMULATION) {
			// Bullet takes a moving body whose bounds, with its motion in a
			// step, span more than 1e6 units out of the simulation for good;
			// a place given anew brings it back.
			bt_body.forceActivationState(can_sleep ? ACTIVE_TAG : DISABLE_DEACTIVATION);
			bt_body.setDeactivationTime(0);
		}
	}
	CollisionObjectBullet::set_transform__bullet(p_global_transform);
}

// Static and kinematic bodies answer with the place kept by the collision object, moving ones with
// what the motion state last received.
const btTransform &RigidBodyBullet::get_transform__bullet() const {
	if (is_static) {
		return RigidCollisionObjectBullet::get_transform__bullet();
	}
	return motion_state.get_current_world_transform();
}

void RigidBodyBullet::reload_shapes() {
	RigidCollisionObjectBullet::reload_shapes();

	// This local hides the member of the same name on purpose of use: it is the mass Bullet has
	// now, 0 for a static or kinematic body even when a mass is remembered for later.
	const btScalar invMass = bt_body.getInvMass();
	const btScalar mass = invMass == 0 ? 0 : 1 / invMass;

	if (main_shape) {
		btVector3 inertia(0, 0, 0);
		// An empty shape has no volume to compute an inertia from, so the zero vector is kept.
		if (EMPTY_SHAPE_PROXYTYPE != main_shape->getShapeType()) {
			main_shape->calculateLocalInertia(mass, inertia);
		}
		bt_body.setMassProps(mass, inertia);
	}
	bt_body.updateInertiaTensor();

	reload_kinematic_shapes();
	// Comes last, so the body goes back into the world with its new shape and inertia already set.
	reload_body();
}

// The list is kept in ascending priority: an area of priority 3 entering 1, 5 gives 1, 3, 5. The
// comparison is strict, so among equals the latest comes last, and
// reload_space_override_modificator(), which reads from the end, takes it first. When the list is
// full the area is not recorded at all.
void RigidBodyBullet::on_enter_area(AreaBullet *p_area) {
	// The last slot stays free: a body follows MAX_OVERRIDING_AREAS - 1.
	if (++areaWhereIamCount >= MAX_OVERRIDING_AREAS) {
		--areaWhereIamCount;
		return;
	}
	for (int i = 0; i < areaWhereIamCount; i++) {
		if (nullptr == areasWhereIam[i]) {
			areasWhereIam[i] = p_area;
			break;
		}
		if (p_area->get_spOv_priority() < areasWhereIam[i]->get_spOv_priority()) {
			// Shift the others up and take this slot.
			for (int j = areaWhereIamCount - 1; j > i; j--) {
				areasWhereIam[j] = areasWhereIam[j - 1];
			}
			areasWhereIam[i] = p_area;
			break;
		}
	}
	if (PhysicsServer::AREA_SPACE_OVERRIDE_DISABLED != p_area->get_spOv_mode()) {
		// What pushes the body changed: a sleeping one wakes to take it.
		_wake_in_space();
		scratch_space_override_modificator();
	}
	// Counted whether or not the override is enabled, and on_exit_area() takes it back the same
	// way, so the two stay balanced.
	if (p_area->is_spOv_gravityPoint()) {
		++countGravityPointSpaces;
	}
}

void RigidBodyBullet::on_exit_area(AreaBullet *p_area) {
	RigidCollisionObjectBullet::on_exit_area(p_area);
	bool wasTheAreaFound = false;
	for (int i = 0; i < areaWhereIamCount; i++) {
		if (p_area == areasWhereIam[i]) {
			// Shift the others down over it.
			for (int j = i; j < areaWhereIamCount; j++) {
				// The last pass reads one slot past the areas in use. That slot exists because
				// on_enter_area() never fills the final one.
				areasWhereIam[j] = areasWhereIam[j + 1];
			}
			wasTheAreaFound = true;
			break;
		}
	}
	// An area that was turned away for lack of room is not found, so leaving it must not touch the
	// counts.
	if (wasTheAreaFound) {
		if (p_area->is_spOv_gravityPoint()) {
			--countGravityPointSpaces;
		}
		--areaWhereIamCount;
		areasWhereIam[areaWhereIamCount] = nullptr;
		if (PhysicsServer::AREA_SPACE_OVERRIDE_DISABLED != p_area->get_spOv_mode()) {
			_wake_in_space();
			scratch_space_override_modificator();
		}
	}
}

// Called when the settings of an area change, with p_was_point telling whether it was a point area
// before. An area this body does not follow is ignored.
void RigidBodyBullet::on_area_changed(AreaBullet *p_area, bool p_was_point) {
	AreaBullet **end = areasWhereIam + areaWhereIamCount;
	if (std::find(areasWhereIam, end, p_area) == end) {
		return;
	}
	// The count of point areas follows the area, or leaving it later would
	// take away a point it never added.
	if (p_was_point != p_area->is_spOv_gravityPoint()) {
		countGravityPointSpaces += p_was_point ? -1 : 1;
	}
	_wake_in_space();
	scratch_space_override_modificator();
}

// Works out gravity and damping from the space and the areas around the body. Sleeping bodies are
// skipped, but kinematic ones are let through by mode, because their DISABLE_SIMULATION state
// makes is_active() false for them.
void RigidBodyBullet::reload_space_override_modificator() {
	if (!space || (mode != PhysicsServer::BODY_MODE_KINEMATIC && !is_active())) {
		return;
	}
	// The space's gravity and the body's own damping are the starting values, which areas then add
	// to or replace.
	Vector3 newGravity(space->get_gravity_direction() * space->get_gravity_magnitude());
	real_t newLinearDamp = linearDamp;
	real_t newAngularDamp = angularDamp;

	int countCombined = 0;
	bool stopped = false;
	// Runs from the highest priority down, so an area that stops the loop shuts out those of lower
	// priority.
	for (int i = areaWhereIamCount - 1; 0 <= i && !stopped; --i) {
		AreaBullet *currentArea = areasWhereIam[i];
		if (!currentArea || PhysicsServer::AREA_SPACE_OVERRIDE_DISABLED == currentArea->get_spOv_mode()) {
			continue;
		}

		Vector3 support_gravity;
		if (currentArea->is_spOv_gravityPoint()) {
			const Transform area_transform = currentArea->get_transform();
			const Vector3 point = area_transform.xform(currentArea->get_spOv_gravityVec());
			Vector3 direction = point - get_transform().origin;
			const real_t distance = direction.length();
			// A body exactly at the point has no direction to be pulled in, so it gets no pull and
			// the division by 0 is avoided.
			direction = distance == 0 ? Vector3() : direction * (1 / distance);
			const real_t scale = currentArea->get_spOv_gravityPointDistanceScale();
			if (scale > 0) {
				// The added 1 keeps the divisor at 1 or more, so the pull never exceeds the area's
				// magnitude. With scale 1, distance 3 and magnitude 32, falloff is 4 and the pull
				// 32 / 16 = 2.
				const real_t falloff = distance * scale + 1;
				support_gravity = direction * currentArea->get_spOv_gravityMag() / (falloff * falloff);
			} else {
				support_gravity = direction * currentArea->get_spOv_gravityMag();
			}
		} else {
			support_gravity = currentArea->get_spOv_gravityVec() * currentArea->get_spOv_gravityMag();
		}

		switch (currentArea->get_spOv_mode()) {
			case PhysicsServer::AREA_SPACE_OVERRIDE_COMBINE:
				newGravity += support_gravity;
				newLinearDamp += currentArea->get_spOv_linearDamp();
				newAngularDamp += currentArea->get_spOv_angularDamp();
				++countCombined;
				break;
			case PhysicsServer::AREA_SPACE_OVERRIDE_COMBINE_REPLACE:
				newGravity += support_gravity;
				newLinearDamp += currentArea->get_spOv_linearDamp();
				newAngularDamp += currentArea->get_spOv_angularDamp();
				++countCombined;
				stopped = true;
				break;
			case PhysicsServer::AREA_SPACE_OVERRIDE_REPLACE:
				newGravity = support_gravity;
				newLinearDamp = currentArea->get_spOv_linearDamp();
				newAngularDamp = currentArea->get_spOv_angularDamp();
				countCombined = 0; // the replacing area alone decides
				stopped = true;
				break;
			case PhysicsServer::AREA_SPACE_OVERRIDE_REPLACE_COMBINE:
				newGravity = support_gravity;
				newLinearDamp = currentArea->get_spOv_linearDamp();
				newAngularDamp = currentArea->get_spOv_angularDamp();
				// The replacing area counts as the first of a new set, which lower areas may still
				// join: gravity 6 here and 4 from a combining area below end as 10 / 2 = 5.
				countCombined = 1;
				break;
			default:
				break;
		}
	}

	if (1 < countCombined) {
		newGravity /= countCombined;
		newLinearDamp /= countCombined;
		newAngularDamp /= countCombined;
	}

	btVector3 newBtGravity;
	// The body's scale applies to the finished gravity, after all areas, and does not affect
	// damping. A scale of 0 makes the body float in any area.
	T_TO_B(newGravity * gravity_scale, newBtGravity);
	bt_body.setGravity(newBtGravity);
	bt_body.setDamping(newLinearDamp, newAngularDamp);
}

void RigidBodyBullet::notify_transform_changed() {
	RigidCollisionObjectBullet::notify_transform_changed();
	// The body now has a place reported since it last changed space or mode, so
	// dispatch_callbacks() may hand it to the user.
	can_integrate_forces = true;
}

void RigidBodyBullet::reload_kinematic_shapes() {
	if (!kinematic_utilities) {
		return;
	}
	kinematic_utilities->shapes_changed();
}

// Despite its name this does more than check: it warns if joints are left and then takes each of
// them apart. Each pass of either loop drops the entry it looked at, by the joint's own removal or
// by hand, which is what makes the loops end.
void RigidBodyBullet::assert_no_constraints() {
	if (bt_body.getNumConstraintRefs()) {
		REPORT_WARNING("A body with a joints is destroyed. Please check the implementation in order to destroy the joint before the body.");
	}
	// The joints leave the world with the body: a constraint stepped or
	// removed later would reach a body that may be deleted by then.
	while (bt_body.getNumConstraintRefs()) {
		btTypedConstraint *constraint = bt_body.getConstraintRef(0);
		// The joint object is reached through the user pointer on Bullet's constraint. One without
		// it, or outside a space, is only dropped from this body's references.
		ConstraintBullet *joint = static_cast<ConstraintBullet *>(constraint->getUserConstraintPtr());
		if (joint && joint->get_space()) {
			joint->destroy_internal_constraint();
		}
		// Bullet drops the references when the world removes a constraint;
		// one held outside any world is dropped here.
		if (bt_body.getNumConstraintRefs() && bt_body.getConstraintRef(0) == constraint) {
			bt_body.removeConstraintRef(constraint);
		}
	}
	while (colliding_joints.size()) {
		ConstraintBullet *joint = colliding_joints[colliding_joints.size() - 1];
		joint->destroy_internal_constraint();
		// Removing it from its world drops it from the list; one the list
		// still names (no world) goes here.
		if (colliding_joints.size() && colliding_joints[colliding_joints.size() - 1] == joint) {
			colliding_joints.remove(colliding_joints.size() - 1);
		}
	}
}

// Applies a mass together with the flags, activation state and inertia that go with it. The mass
// must fit the mode, nonzero for rigid and character and 0 for static and kinematic. Otherwise it
// returns with nothing changed.
void RigidBodyBullet::_internal_set_mass(real_t p_mass) {
	btVector3 localInertia(0, 0, 0);

	int clearedCurrentFlags = bt_body.getCollisionFlags();
	// All three kind flags are cleared, so that a body going from kinematic to character, for
	// example, does not keep the old one.
	clearedCurrentFlags &= ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_CHARACTER_OBJECT);

	// Rigid and character bodies have mass; static and kinematic have none.
	if (p_mass) {
		if (PhysicsServer::BODY_MODE_RIGID != mode && PhysicsServer::BODY_MODE_CHARACTER != mode) {
			return;
		}
		is_static = false;
		if (main_shape) {
			main_shape->calculateLocalInertia(p_mass, localInertia);
		}
		if (PhysicsServer::BODY_MODE_RIGID == mode) {
			bt_body.setCollisionFlags(clearedCurrentFlags);
		} else {
			bt_body.setCollisionFlags(clearedCurrentFlags | btCollisionObject::CF_CHARACTER_OBJECT);
		}
		if (can_sleep) {
			// Woken with the time it has been still started again, or it
			// would fall back asleep at its next step.
			bt_body.forceActivationState(ACTIVE_TAG);
			bt_body.setDeactivationTime(0);
		} else {
			bt_body.forceActivationState(DISABLE_DEACTIVATION);
		}
	} else {
		if (PhysicsServer::BODY_MODE_STATIC != mode && PhysicsServer::BODY_MODE_KINEMATIC != mode) {
			return;
		}
		is_static = true;
		if (PhysicsServer::BODY_MODE_STATIC == mode) {
			bt_body.setCollisionFlags(clearedCurrentFlags | btCollisionObject::CF_STATIC_OBJECT);
		} else {
			bt_body.setCollisionFlags(clearedCurrentFlags | btCollisionObject::CF_KINEMATIC_OBJECT);
			// is_static is already true here, so the place is recorded where
			// get_transform__bullet() looks for it from now on.
			set_transform__bullet(bt_body.getWorldTransform());
		}
		// Forced, since these bodies are not integrated. A later change to rigid or character
		// forces the state back above.
		bt_body.forceActivationState(DISABLE_SIMULATION);
	}

	// With a mass of 0 Bullet also adds its static flag here, so a kinematic body carries both
	// flags. That is another reason to clear them together at the next change.
	bt_body.setMassProps(p_mass, localInertia);
	bt_body.updateInertiaTensor();

	// The body is entered again last, when flags, state and mass all agree, because the world
	// sorts it by them as it is added.
	reload_body();
}
