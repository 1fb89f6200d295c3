/*
 * Keeps a scene node and its simulated server body in agreement. Setters such as set_mass store a
 * value for the getters and forward it to Physics2DServer, while inertia, applied force and
 * applied torque are read back from the server. In the other direction _direct_state_changed
 * refreshes the node, and _update_contacts compares the reported shape pairs with the record in
 * contact_monitor. _body_inout then applies the differences and emits the signals, and the two
 * tree handlers end and resume them when a touching body leaves or re-enters the tree. Signal
 * handlers may free this body, so a CallOutScope is asked before members are touched again.
 */
#include "scene/2d/rigid_body_2d.h"

#include "core/class_db.h"
#include "core/math/finite.h"
#include "core/object_db.h"
#include "core/project_settings.h"
#include "core/script_language.h"
#include "scene/main/contact_scratch_list.h"
#include "scene/resources/deprecated_material_setters.h"
#include "scene/scene_string_names.h"
#include "servers/physics_2d_direct_body_state.h"
#include "servers/physics_2d_server.h"
#include "servers/physics_2d_test_motion_result.h"

#include <cmath>

// The mode numbers of the node and the server differ.
static const Physics2DServer::BodyMode RIGID_SERVER_MODES[] = {
	Physics2DServer::BODY_MODE_RIGID,
	Physics2DServer::BODY_MODE_STATIC,
	Physics2DServer::BODY_MODE_CHARACTER,
	Physics2DServer::BODY_MODE_KINEMATIC,
};

// The server refuses values that are no finite number; the node refuses them
// first, so that its getters keep agreeing with the body.
static bool _rigid_finite(const Vector2 &p_value) {
	return is_finite(p_value);
}

RigidBody2D::RigidBody2D() :
		PhysicsBody2D(Physics2DServer::BODY_MODE_RIGID) {
	// Mass, damping, friction and bounce start equal to the server body's.
	// Can-sleep is sent: a server body never falls asleep until told it may,
	// and a resting body left awake is integrated at every step.
	Physics2DServer::get_singleton()->body_set_state(get_rid(), Physics2DServer::BODY_STATE_CAN_SLEEP, can_sleep);
	// The server calls back by name, so this string must stay equal to the one bound in
	// _bind_methods.
	Physics2DServer::get_singleton()->body_set_force_integration_callback(get_rid(), this, "_direct_state_changed");
}

RigidBody2D::~RigidBody2D() {
	// The monitor is owned through a raw pointer and is null while monitoring is off.
	memdelete_notnull(contact_monitor);
}

void RigidBody2D::set_mode(Mode p_mode) {
	mode = p_mode;
	// Scripts can pass a number outside the enum. Only 0 to 3 may index the table; another value
	// would read past its end.
	if (int(p_mode) >= 0 && int(p_mode) < int(sizeof(RIGID_SERVER_MODES) / sizeof(RIGID_SERVER_MODES[0]))) {
		Physics2DServer::get_singleton()->body_set_mode(get_rid(), RIGID_SERVER_MODES[p_mode]);
	}
}

void RigidBody2D::set_mass(real_t p_mass) {
	// A refused mass leaves both the field and the body as they were. NaN compares false with
	// everything, so it passes this test and needs the finite check below.
	FAIL_IF(p_mass <= 0);
	FAIL_IF(!std::isfinite(p_mass));
	mass = p_mass;
	Physics2DServer::get_singleton()->body_set_param(get_rid(), Physics2DServer::BODY_PARAM_MASS, mass);
}

// Inertia has no field in the node: get_inertia asks the server each time.
void RigidBody2D::set_inertia(real_t p_inertia) {
	FAIL_IF(p_inertia <= 0);
	Physics2DServer::get_singleton()->body_set_param(get_rid(), Physics2DServer::BODY_PARAM_INERTIA, p_inertia);
}

real_t RigidBody2D::get_inertia() const {
	return Physics2DServer::get_singleton()->body_get_param(get_rid(), Physics2DServer::BODY_PARAM_INERTIA);
}

// Read again on each call, so a changed setting alters what get_weight returns while the mass
// stays the same. Without a setting the value is 98, which the callers scale to 9.8.
static float _rigid_default_gravity() {
	return float(_GLOBAL_DEF("physics/2d/default_gravity", 98));
}

// Weight is not stored but turned into a mass. With the default gravity a weight of 19.6 gives
// 19.6 / 9.8 = 2. A gravity setting of zero makes the quotient infinite or NaN, which set_mass
// refuses.
void RigidBody2D::set_weight(real_t p_weight) {
	set_mass(p_weight / (_rigid_default_gravity() * 0.1f));
}

real_t RigidBody2D::get_weight() const {
	return mass * (_rigid_default_gravity() * 0.1f);
}

// Friction and bounce have no fields of their own. The setters hand over this node and its
// override reference, and the getters read from the override alone.
void RigidBody2D::set_friction(real_t p_friction) {
	DeprecatedMaterialSetters<RigidBody2D>::set_friction(this, physics_material_override, p_friction);
}

real_t RigidBody2D::get_friction() const {
	return DeprecatedMaterialSetters<RigidBody2D>::get_friction(physics_material_override);
}

void RigidBody2D::set_bounce(real_t p_bounce) {
	DeprecatedMaterialSetters<RigidBody2D>::set_bounce(this, physics_material_override, p_bounce);
}

real_t RigidBody2D::get_bounce() const {
	return DeprecatedMaterialSetters<RigidBody2D>::get_bounce(physics_material_override);
}

void RigidBody2D::set_physics_material_override(const Ref<PhysicsMaterial> &p_physics_material_override) {
	_install_material(physics_material_override, p_physics_material_override);
}

void RigidBody2D::_reload_physics_characteristics() {
	_push_material(physics_material_override);
}

void RigidBody2D::set_gravity_scale(real_t p_gravity_scale) {
	// Zero and negative scales are accepted; the -128 to 128 range of the property is only an
	// editor hint.
	FAIL_IF(!std::isfinite(p_gravity_scale));
	gravity_scale = p_gravity_scale;
	Physics2DServer::get_singleton()->body_set_param(get_rid(), Physics2DServer::BODY_PARAM_GRAVITY_SCALE, gravity_scale);
}

void RigidBody2D::set_linear_damp(real_t p_linear_damp) {
	// -1 is the lowest value let through and also the field's initial value: -1 passes, -1.5 is
	// refused.
	FAIL_IF(p_linear_damp < -1);
	FAIL_IF(!std::isfinite(p_linear_damp));
	linear_damp = p_linear_damp;
	Physics2DServer::get_singleton()->body_set_param(get_rid(), Physics2DServer::BODY_PARAM_LINEAR_DAMP, linear_damp);
}

void RigidBody2D::set_angular_damp(real_t p_angular_damp) {
	FAIL_IF(p_angular_damp < -1);
	FAIL_IF(!std::isfinite(p_angular_damp));
	angular_damp = p_angular_damp;
	Physics2DServer::get_singleton()->body_set_param(get_rid(), Physics2DServer::BODY_PARAM_ANGULAR_DAMP, angular_damp);
}

// Replaces the part of the velocity that lies along p_axis and keeps the part across it. With
// velocity (3, 4) and p_axis (10, 0), the unit axis is (1, 0) and the dot product 3, so v becomes
// (0, 4) and then (10, 4).
void RigidBody2D::set_axis_velocity(const Vector2 &p_axis) {
	FAIL_IF(!_rigid_finite(p_axis));
	// During the callback the live state is read, since an impulse or the script may have changed
	// it after the field was copied.
	Vector2 v = state ? state->get_linear_velocity() : linear_velocity;
	const Vector2 axis = p_axis.normalized();
	v -= axis * axis.dot(v);
	v += p_axis;
	if (state) {
		linear_velocity = v;
		state->set_linear_velocity(linear_velocity);
	} else {
		// The server gets the raw axis and does its own replacement on the body's current
		// velocity. The field holds the node's estimate until the next callback overwrites it.
		Physics2DServer::get_singleton()->body_set_axis_velocity(get_rid(), p_axis);
		linear_velocity = v;
	}
}

void RigidBody2D::set_linear_velocity(const Vector2 &p_velocity) {
	FAIL_IF(!_rigid_finite(p_velocity));
	// Stored at once so that the getter answers with the new value before the next step. The next
	// callback replaces it with what the simulation made of it.
	linear_velocity = p_velocity;
	if (state) {
		state->set_linear_velocity(linear_velocity);
	} else {
		Physics2DServer::get_singleton()->body_set_state(get_rid(), Physics2DServer::BODY_STATE_LINEAR_VELOCITY, linear_velocity);
	}
}

void RigidBody2D::set_angular_velocity(real_t p_velocity) {
	FAIL_IF(!std::isfinite(p_velocity));
	angular_velocity = p_velocity;
	if (state) {
		state->set_angular_velocity(angular_velocity);
	} else {
		Physics2DServer::get_singleton()->body_set_state(get_rid(), Physics2DServer::BODY_STATE_ANGULAR_VELOCITY, angular_velocity);
	}
}

void RigidBody2D::set_use_custom_integrator(bool p_enable) {
	// An unchanged value sends nothing to the server.
	if (custom_integrator == p_enable) {
		return;
	}
	custom_integrator = p_enable;
	Physics2DServer::get_singleton()->body_set_omit_force_integration(get_rid(), p_enable);
}

void RigidBody2D::set_sleeping(bool p_sleeping) {
	// Writing the field here means that the next callback finds no difference if the server
	// agrees, so sleeping_state_changed is not emitted for a change made through this setter.
	sleeping = p_sleeping;
	Physics2DServer::get_singleton()->body_set_state(get_rid(), Physics2DServer::BODY_STATE_SLEEPING, sleeping);
}

void RigidBody2D::set_can_sleep(bool p_active) {
	can_sleep = p_active;
	Physics2DServer::get_singleton()->body_set_state(get_rid(), Physics2DServer::BODY_STATE_CAN_SLEEP, p_active);
}

// Contact monitoring sees no more contacts than the server reports. With the initial 0 there is
// nothing to compare, so the body signals need a positive amount here as well as contact_monitor
// switched on.
void RigidBody2D::set_max_contacts_reported(int p_amount) {
	max_contacts_reported = p_amount;
	Physics2DServer::get_singleton()->body_set_max_contacts_reported(get_rid(), p_amount);
}

void RigidBody2D::set_continuous_collision_detection_mode(CCDMode p_mode) {
	ccd_mode = p_mode;
	// Cast by number, without a table like the one set_mode uses, so both CCD enums must keep the
	// same order.
	Physics2DServer::get_singleton()->body_set_continuous_collision_detection_mode(get_rid(), Physics2DServer::CCDMode(p_mode));
}

// The impulse methods go straight to the server and leave linear_velocity and angular_velocity
// alone. The getters show the effect only after the next callback.
void RigidBody2D::apply_central_impulse(const Vector2 &p_impulse) {
	Physics2DServer::get_singleton()->body_apply_central_impulse(get_rid(), p_impulse);
}

void RigidBody2D::apply_impulse(const Vector2 &p_offset, const Vector2 &p_impulse) {
	Physics2DServer::get_singleton()->body_apply_impulse(get_rid(), p_offset, p_impulse);
}

void RigidBody2D::apply_torque_impulse(float p_torque) {
	Physics2DServer::get_singleton()->body_apply_torque_impulse(get_rid(), p_torque);
}

// Applied force and torque are not cached, so the getters below return what the server holds,
// including what the add methods contributed.
void RigidBody2D::set_applied_force(const Vector2 &p_force) {
	Physics2DServer::get_singleton()->body_set_applied_force(get_rid(), p_force);
}

Vector2 RigidBody2D::get_applied_force() const {
	return Physics2DServer::get_singleton()->body_get_applied_force(get_rid());
}

void RigidBody2D::set_applied_torque(const float p_torque) {
	Physics2DServer::get_singleton()->body_set_applied_torque(get_rid(), p_torque);
}

float RigidBody2D::get_applied_torque() const {
	return Physics2DServer::get_singleton()->body_get_applied_torque(get_rid());
}

void RigidBody2D::add_central_force(const Vector2 &p_force) {
	Physics2DServer::get_singleton()->body_add_central_force(get_rid(), p_force);
}

void RigidBody2D::add_force(const Vector2 &p_offset, const Vector2 &p_force) {
	Physics2DServer::get_singleton()->body_add_force(get_rid(), p_offset, p_force);
}

void RigidBody2D::add_torque(float p_torque) {
	Physics2DServer::get_singleton()->body_add_torque(get_rid(), p_torque);
}

bool RigidBody2D::_test_motion(const Vector2 &p_motion, bool p_infinite_inertia, float p_margin, const Ref<Physics2DTestMotionResult> &p_result) {
	// The result object is optional. Without one the server gets a null pointer and only the
	// returned bool tells the outcome.
	Physics2DServer::MotionResult *r = p_result.is_valid() ? p_result->get_result_ptr() : nullptr;
	// The test starts from the node's current global transform, not from the last one the server
	// reported.
	return Physics2DServer::get_singleton()->body_test_motion(get_rid(), get_global_transform(), p_motion, p_infinite_inertia, p_margin, r, true);
}

String RigidBody2D::get_configuration_warning() const {
	String warning = CollisionObject2D::get_configuration_warning();
	// Static and kinematic bodies skip the scale check.
	if (mode != MODE_RIGID && mode != MODE_CHARACTER) {
		return warning;
	}
	const Transform2D t = get_transform();
	// Column lengths measure the scale of each axis, so neither rotation nor mirroring counts as
	// scaling.
	const double x = t.columns[0].length();
	const double y = t.columns[1].length();
	// Allows about five percent either way per axis: 1.04 and 0.96 pass, 1.06 and 0.94 count as
	// scaled.
	const bool scaled = (x > 1.0 ? x > 1.05 : x < 0.95) || (y > 1.0 ? y > 1.05 : y < 0.95);
	if (scaled) {
		// The run-time carries no editor texts: the scale warning is empty.
		const String scale_warning;
		if (warning != String()) {
			warning += "\n";
		}
		warning += scale_warning;
	}
	return warning;
}

// State sync and contact monitoring.

void RigidBody2D::_direct_state_changed(Object *p_state) {
	// Only the server's state: a script handing anything else is ignored.
	Physics2DDirectBodyState *new_state = Object::cast_to<Physics2DDirectBodyState>(p_state);
	if (!new_state) {
		return;
	}
	// Watches whether this body is freed by the signals and script calls below. After each of them
	// freed() must be asked before a member is read or written.
	const Object::CallOutScope scope(this);
	// Stays set until the last line, so velocity setters called from the script or from a signal
	// handler act on this state. The early returns leave it alone because the object is gone by
	// then.
	state = new_state;

	// The transform comes from the server: not sent back to it.
	set_block_transform_notify(true);
	// A kinematic body keeps the transform the node was given; only velocities and sleep state are
	// copied.
	if (mode != MODE_KINEMATIC) {
		set_global_transform(state->get_transform());
		// Validates the cached global transform, so that the next change
		// made to the node is noticed and sent.
		get_global_transform();
	}
	// Copied before any handler runs, so the getters already give this step's velocities inside
	// the signal and the script.
	linear_velocity = state->get_linear_velocity();
	angular_velocity = state->get_angular_velocity();
	// Emits on a change only, and after the field is written, so a handler that asks is_sleeping
	// gets the new value.
	if (sleeping != state->is_sleeping()) {
		sleeping = state->is_sleeping();
		emit_signal(SceneStringNames::get_singleton()->sleeping_state_changed);
		if (scope.freed()) {
			return; // A handler freed this body.
		}
	}
	if (get_script_instance()) {
		// Runs with transform notification still blocked. Velocities set by the script reach the
		// body through state.
		get_script_instance()->call("_integrate_forces", state);
		if (scope.freed()) {
			return;
		}
	}
	// Unblocked before the contact signals, so that a handler which moves the node has the move
	// noticed.
	set_block_transform_notify(false);

	// Tested only now because the script may have switched monitoring on or off a moment ago.
	if (contact_monitor) {
		_update_contacts(state);
		if (scope.freed()) {
			return;
		}
	}
	state = nullptr;
}

// Compares the recorded shape pairs with those the server reports in this step. The differences
// are gathered into two lists first and reported afterwards, so no handler runs while the contacts
// are being compared.
void RigidBody2D::_update_contacts(Physics2DDirectBodyState *p_state) {
	// Restored, not cleared, at the end: a tree handler that ran inside this
	// update must not leave the record unlocked under the walk.
	const bool was_locked = contact_monitor->locked;
	// While this is set, set_contact_monitor(false) refuses, so a handler cannot delete the record
	// that is being walked.
	contact_monitor->locked = true;

	int recorded_pairs = 0;
	for (Map<ObjectID, BodyState>::Element *E = contact_monitor->body_map.front(); E; E = E->next()) {
		for (int i = 0; i < E->get().shapes.size(); i++) {
			// The mark takes no part in ShapePair's ordering, so changing it in place leaves the
			// sorted set valid.
			E->get().shapes[i].tagged = false;
			recorded_pairs++;
		}
	}

	const int contact_count = p_state->get_contact_count();
	// A negative count is treated as none. Additions need at most one slot per reported contact,
	// and removals at most one per recorded pair: bodies with 3 and 1 pairs give 4 slots.
	ContactScratchList additions(MAX(contact_count, 0));
	ContactScratchList removals(recorded_pairs);

	ContactScratchList::sort_step<ShapePair>(p_state, contact_count, contact_monitor->body_map, additions, removals);

	// Removals first, then additions.
	const Object::CallOutScope scope(this);
	auto inout = [this](int p_status, ObjectID p_id, int p_body_shape, int p_local_shape) { _body_inout(p_status, p_id, p_body_shape, p_local_shape); };
	// FREED means a handler destroyed this body and its monitor with it, so the lock must not be
	// written back.
	if (ContactScratchList::report_step(removals, additions, scope, inout) == Went::FREED) {
		return;
	}
	contact_monitor->locked = was_locked;
}

// Applies one began or ended shape pair to the record; status 1 means began. Body signals frame
// the pair signals: if another body touches with two pairs, body_entered is emitted once,
// body_shape_entered twice, and body_exited only when the last pair ends.
void RigidBody2D::_body_inout(int p_status, ObjectID p_instance, int p_body_shape, int p_local_shape) {
	FAIL_IF(!contact_monitor);
	const bool body_in = p_status == 1;
	const ObjectID objid = p_instance;
	// Contacts carry ids, not pointers. The lookup gives null if the other object no longer
	// exists.
	Node *node = Object::cast_to<Node>(ObjectDB::get_instance(objid));
	Map<ObjectID, BodyState>::Element *E = contact_monitor->body_map.find(objid);
	// An ended pair needs a record, because the removal branch dereferences E.
	FAIL_IF(!body_in && !E);

	// A handler may free this body, or the other one: each is asked after
	// a signal.
	const Object::CallOutScope scope(this);
	// Follows the other body in the same way, since a handler may free it while node still points
	// to it.
	const Object::CallOutScope other_scope(node);
	if (body_in) {
		if (!E) {
			E = contact_monitor->body_map.insert(objid, BodyState());
			if (node) {
				// A body outside the tree is recorded without signals; _body_enter_tree reports it
				// once it enters.
				E->get().in_scene = node->is_inside_tree();
				// The id is bound to the connection because tree_entered does not say which body
				// sent it, and the handler finds its record by that id.
				node->connect(SceneStringNames::get_singleton()->tree_entered, this, SceneStringNames::get_singleton()->_body_enter_tree, make_binds(objid));
				node->connect(SceneStringNames::get_singleton()->tree_exiting, this, SceneStringNames::get_singleton()->_body_exit_tree, make_binds(objid));
				if (E->get().in_scene) {
					// Emitted before the pair is stored, so the body is already listed by
					// get_colliding_bodies while its shape set is still empty.
					emit_signal(SceneStringNames::get_singleton()->body_entered, node);
					if (scope.freed() || !contact_monitor) {
						return;
					}
					// Looked up again because the handler may have changed the map, which would
					// leave the old element pointer dangling.
					E = contact_monitor->body_map.find(objid);
					if (!E) {
						return;
					}
					if (other_scope.freed()) {
						// Cleared so that the code below neither records a pair for a freed object
						// nor passes its pointer on.
						node = nullptr;
					}
				}
			}
		}
		if (node) {
			E->get().shapes.insert(ShapePair(p_body_shape, p_local_shape));
		}
		if (E->get().in_scene) {
			emit_signal(SceneStringNames::get_singleton()->body_shape_entered, objid, node, p_body_shape, p_local_shape);
		}
	} else {
		// Copied now because the record may be erased before the flag is needed.
		const bool in_scene = E->get().in_scene;
		if (node) {
			E->get().shapes.erase(ShapePair(p_body_shape, p_local_shape));
		}
		// The last pair is gone, so the record goes too. It is erased before the signal, so
		// get_colliding_bodies no longer lists this body in a body_exited handler.
		if (E->get().shapes.empty()) {
			contact_monitor->body_map.erase(E);
			if (node) {
				node->disconnect(SceneStringNames::get_singleton()->tree_entered, this, SceneStringNames::get_singleton()->_body_enter_tree);
				node->disconnect(SceneStringNames::get_singleton()->tree_exiting, this, SceneStringNames::get_singleton()->_body_exit_tree);
				if (in_scene) {
					emit_signal(SceneStringNames::get_singleton()->body_exited, node);
					if (scope.freed()) {
						return;
					}
					if (other_scope.freed()) {
						node = nullptr;
					}
				}
			}
		}
		// For the last pair this follows body_exited, and it is skipped if a handler of that
		// signal freed the other body.
		if (node && in_scene) {
			emit_signal(SceneStringNames::get_singleton()->body_shape_exited, objid, node, p_body_shape, p_local_shape);
		}
	}
}

// Runs when a recorded body enters the tree while still in contact. The server reports no new pair
// then, so the entry signals are emitted here from the record.
void RigidBody2D::_body_enter_tree(ObjectID p_id) {
	Node *node = Object::cast_to<Node>(ObjectDB::get_instance(p_id));
	FAIL_IF(!node);
	FAIL_IF(!contact_monitor);
	Map<ObjectID, BodyState>::Element *E = contact_monitor->body_map.find(p_id);
	FAIL_IF(!E);
	// Keeps an entry that was already reported from being reported twice.
	FAIL_IF(E->get().in_scene);

	const bool was_locked = contact_monitor->locked;
	// The handlers below must not switch monitoring off. The earlier value is put back at the end,
	// so a call nested inside _update_contacts leaves the lock on.
	contact_monitor->locked = true;
	E->get().in_scene = true;
	// A copy: the walk must not read a record dropped by a handler.
	const VSet<ShapePair> shapes = E->get().shapes;
	const Object::CallOutScope scope(this);
	emit_signal(SceneStringNames::get_singleton()->body_entered, node);
	for (int i = 0; i < shapes.size() && !scope.freed(); i++) {
		emit_signal(SceneStringNames::get_singleton()->body_shape_entered, p_id, node, shapes[i].body_shape, shapes[i].local_shape);
	}
	if (!scope.freed() && contact_monitor) {
		contact_monitor->locked = was_locked;
	}
}

// The counterpart of _body_enter_tree: reports the exit but keeps the record and its pairs, since
// the contact itself may go on and be reported again on return.
void RigidBody2D::_body_exit_tree(ObjectID p_id) {
	Node *node = Object::cast_to<Node>(ObjectDB::get_instance(p_id));
	FAIL_IF(!node);
	FAIL_IF(!contact_monitor);
	Map<ObjectID, BodyState>::Element *E = contact_monitor->body_map.find(p_id);
	FAIL_IF(!E);
	FAIL_IF(!E->get().in_scene);

	const bool was_locked = contact_monitor->locked;
	contact_monitor->locked = true;
	// Cleared before the signals. If the contact ends while the body is outside the tree,
	// _body_inout drops the record without a second exit.
	E->get().in_scene = false;
	const VSet<ShapePair> shapes = E->get().shapes;
	const Object::CallOutScope scope(this);
	emit_signal(SceneStringNames::get_singleton()->body_exited, node);
	for (int i = 0; i < shapes.size() && !scope.freed(); i++) {
		emit_signal(SceneStringNames::get_singleton()->body_shape_exited, p_id, node, shapes[i].body_shape, shapes[i].local_shape);
	}
	if (!scope.freed() && contact_monitor) {
		contact_monitor->locked = was_locked;
	}
}

void RigidBody2D::set_contact_monitor(bool p_enabled) {
	// Also guarantees that contact_monitor is not null in the disabling branch.
	if (p_enabled == is_contact_monitor_enabled()) {
		return;
	}
	if (!p_enabled) {
		// Refused while contacts or tree changes are being reported, because those callers still
		// use the record after their handlers return.
		FAIL_IF(contact_monitor->locked);
		// Without this the recorded nodes would keep calling the tree handlers of a body that has
		// no record. No exit signals are emitted for the dropped contacts.
		for (Map<ObjectID, BodyState>::Element *E = contact_monitor->body_map.front(); E; E = E->next()) {
			Node *node = Object::cast_to<Node>(ObjectDB::get_instance(E->key()));
			if (node) {
				node->disconnect(SceneStringNames::get_singleton()->tree_entered, this, SceneStringNames::get_singleton()->_body_enter_tree);
				node->disconnect(SceneStringNames::get_singleton()->tree_exiting, this, SceneStringNames::get_singleton()->_body_exit_tree);
			}
		}
		memdelete(contact_monitor);
		contact_monitor = nullptr;
	} else {
		// Starts empty, so bodies that already touch are reported as new at the next update.
		contact_monitor = memnew(ContactMonitor);
	}
}

Array RigidBody2D::get_colliding_bodies() const {
	FAIL_IF_V(!contact_monitor, Array());
	Array ret;
	// Sized for all records first, then cut by one for each body that no longer exists. With three
	// records and one freed body the size goes from 3 to 2 and slots 0 and 1 are filled.
	FAIL_IF_V(ret.resize(contact_monitor->body_map.size()) != OK, Array());
	int idx = 0;
	for (const Map<ObjectID, BodyState>::Element *E = contact_monitor->body_map.front(); E; E = E->next()) {
		Object *obj = ObjectDB::get_instance(E->key());
		if (!obj) {
			// Cuts from the end, where slots are still unfilled, so no stored body is lost.
			ret.resize_shrink(ret.size() - 1);
		} else {
			ret[idx++] = obj;
		}
	}
	return ret;
}

void RigidBody2D::_bind_methods() {
	ClassDB::bind_method("set_mode", &RigidBody2D::set_mode);
	ClassDB::bind_method("get_mode", &RigidBody2D::get_mode);
	ClassDB::bind_method("set_mass", &RigidBody2D::set_mass);
	ClassDB::bind_method("get_mass", &RigidBody2D::get_mass);
	ClassDB::bind_method("get_inertia", &RigidBody2D::get_inertia);
	ClassDB::bind_method("set_inertia", &RigidBody2D::set_inertia);
	ClassDB::bind_method("set_weight", &RigidBody2D::set_weight);
	ClassDB::bind_method("get_weight", &RigidBody2D::get_weight);
	ClassDB::bind_method("set_friction", &RigidBody2D::set_friction);
	ClassDB::bind_method("get_friction", &RigidBody2D::get_friction);
	ClassDB::bind_method("set_bounce", &RigidBody2D::set_bounce);
	ClassDB::bind_method("get_bounce", &RigidBody2D::get_bounce);
	ClassDB::bind_method("set_physics_material_override", &RigidBody2D::set_physics_material_override);
	ClassDB::bind_method("get_physics_material_override", &RigidBody2D::get_physics_material_override);
	ClassDB::bind_method("_reload_physics_characteristics", &RigidBody2D::_reload_physics_characteristics);
	ClassDB::bind_method("set_gravity_scale", &RigidBody2D::set_gravity_scale);
	ClassDB::bind_method("get_gravity_scale", &RigidBody2D::get_gravity_scale);
	ClassDB::bind_method("set_linear_damp", &RigidBody2D::set_linear_damp);
	ClassDB::bind_method("get_linear_damp", &RigidBody2D::get_linear_damp);
	ClassDB::bind_method("set_angular_damp", &RigidBody2D::set_angular_damp);
	ClassDB::bind_method("get_angular_damp", &RigidBody2D::get_angular_damp);
	ClassDB::bind_method("set_linear_velocity", &RigidBody2D::set_linear_velocity);
	ClassDB::bind_method("get_linear_velocity", &RigidBody2D::get_linear_velocity);
	ClassDB::bind_method("set_angular_velocity", &RigidBody2D::set_angular_velocity);
	ClassDB::bind_method("get_angular_velocity", &RigidBody2D::get_angular_velocity);
	ClassDB::bind_method("set_max_contacts_reported", &RigidBody2D::set_max_contacts_reported);
	ClassDB::bind_method("get_max_contacts_reported", &RigidBody2D::get_max_contacts_reported);
	ClassDB::bind_method("set_use_custom_integrator", &RigidBody2D::set_use_custom_integrator);
	ClassDB::bind_method("is_using_custom_integrator", &RigidBody2D::is_using_custom_integrator);
	ClassDB::bind_method("set_contact_monitor", &RigidBody2D::set_contact_monitor);
	ClassDB::bind_method("is_contact_monitor_enabled", &RigidBody2D::is_contact_monitor_enabled);
	ClassDB::bind_method("set_continuous_collision_detection_mode", &RigidBody2D::set_continuous_collision_detection_mode);
	ClassDB::bind_method("get_continuous_collision_detection_mode", &RigidBody2D::get_continuous_collision_detection_mode);
	ClassDB::bind_method("set_axis_velocity", &RigidBody2D::set_axis_velocity);
	ClassDB::bind_method("apply_central_impulse", &RigidBody2D::apply_central_impulse);
	ClassDB::bind_method("apply_impulse", &RigidBody2D::apply_impulse);
	ClassDB::bind_method("apply_torque_impulse", &RigidBody2D::apply_torque_impulse);
	ClassDB::bind_method("set_applied_force", &RigidBody2D::set_applied_force);
	ClassDB::bind_method("get_applied_force", &RigidBody2D::get_applied_force);
	ClassDB::bind_method("set_applied_torque", &RigidBody2D::set_applied_torque);
	ClassDB::bind_method("get_applied_torque", &RigidBody2D::get_applied_torque);
	ClassDB::bind_method("add_central_force", &RigidBody2D::add_central_force);
	ClassDB::bind_method("add_force", &RigidBody2D::add_force);
	ClassDB::bind_method("add_torque", &RigidBody2D::add_torque);
	ClassDB::bind_method("set_sleeping", &RigidBody2D::set_sleeping);
	ClassDB::bind_method("is_sleeping", &RigidBody2D::is_sleeping);
	ClassDB::bind_method("set_can_sleep", &RigidBody2D::set_can_sleep);
	ClassDB::bind_method("is_able_to_sleep", &RigidBody2D::is_able_to_sleep);
	// The defaults fill the last three parameters, so a script may pass the motion alone.
	ClassDB::bind_method("test_motion", &RigidBody2D::_test_motion, Variant(true), Variant(0.08), Variant(Variant()));
	// This method and the two tree handlers are bound because the server callback and the signal
	// connections reach them by name.
	ClassDB::bind_method("_direct_state_changed", &RigidBody2D::_direct_state_changed);
	ClassDB::bind_method("_body_enter_tree", &RigidBody2D::_body_enter_tree);
	ClassDB::bind_method("_body_exit_tree", &RigidBody2D::_body_exit_tree);
	ClassDB::bind_method("get_colliding_bodies", &RigidBody2D::get_colliding_bodies);

	// The hint names are matched to values by position, so they must follow the order of Mode.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "mode", PROPERTY_HINT_ENUM, "Rigid,Static,Character,Kinematic"), "set_mode", "get_mode");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "mass", PROPERTY_HINT_EXP_RANGE, "0.01,65535,0.01"), "set_mass", "get_mass");
	// Usage 0 keeps a property out of both the editor and saved scenes; friction and bounce use it
	// too.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "inertia", PROPERTY_HINT_EXP_RANGE, "0.01,65535,0.01", 0), "set_inertia", "get_inertia");
	// Shown in the editor but not saved: weight is derived from mass, which is saved already.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "weight", PROPERTY_HINT_EXP_RANGE, "0.01,65535,0.01", PROPERTY_USAGE_EDITOR), "set_weight", "get_weight");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "friction", PROPERTY_HINT_RANGE, "0,1,0.01", 0), "set_friction", "get_friction");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "bounce", PROPERTY_HINT_RANGE, "0,1,0.01", 0), "set_bounce", "get_bounce");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "physics_material_override", PROPERTY_HINT_RESOURCE_TYPE, "PhysicsMaterial"), "set_physics_material_override", "get_physics_material_override");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "gravity_scale", PROPERTY_HINT_RANGE, "-128,128,0.01"), "set_gravity_scale", "get_gravity_scale");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "custom_integrator"), "set_use_custom_integrator", "is_using_custom_integrator");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "continuous_cd", PROPERTY_HINT_ENUM, "Disabled,Cast Ray,Cast Shape"), "set_continuous_collision_detection_mode", "get_continuous_collision_detection_mode");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "contacts_reported"), "set_max_contacts_reported", "get_max_contacts_reported");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "contact_monitor"), "set_contact_monitor", "is_contact_monitor_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "sleeping"), "set_sleeping", "is_sleeping");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "can_sleep"), "set_can_sleep", "is_able_to_sleep");
	ADD_GROUP("Linear", "linear_");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "linear_velocity"), "set_linear_velocity", "get_linear_velocity");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "linear_damp", PROPERTY_HINT_RANGE, "-1,128,0.01"), "set_linear_damp", "get_linear_damp");
	ADD_GROUP("Angular", "angular_");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "angular_velocity"), "set_angular_velocity", "get_angular_velocity");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "angular_damp", PROPERTY_HINT_RANGE, "-1,128,0.01"), "set_angular_damp", "get_angular_damp");
	ADD_GROUP("Applied Forces", "applied_");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "applied_force"), "set_applied_force", "get_applied_force");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "applied_torque"), "set_applied_torque", "get_applied_torque");

	// The argument order must match the emit calls: id, node, the other body's shape, then this
	// body's shape.
	ADD_SIGNAL(MethodInfo("body_shape_entered", PropertyInfo(Variant::INT, "body_id"), PropertyInfo(Variant::OBJECT, "body", PROPERTY_HINT_RESOURCE_TYPE, "Node"), PropertyInfo(Variant::INT, "body_shape"), PropertyInfo(Variant::INT, "local_shape")));
	ADD_SIGNAL(MethodInfo("body_shape_exited", PropertyInfo(Variant::INT, "body_id"), PropertyInfo(Variant::OBJECT, "body", PROPERTY_HINT_RESOURCE_TYPE, "Node"), PropertyInfo(Variant::INT, "body_shape"), PropertyInfo(Variant::INT, "local_shape")));
	ADD_SIGNAL(MethodInfo("body_entered", PropertyInfo(Variant::OBJECT, "body", PROPERTY_HINT_RESOURCE_TYPE, "Node")));
	ADD_SIGNAL(MethodInfo("body_exited", PropertyInfo(Variant::OBJECT, "body", PROPERTY_HINT_RESOURCE_TYPE, "Node")));
	ADD_SIGNAL(MethodInfo("sleeping_state_changed"));

	BIND_CONSTANT(MODE_RIGID);
	BIND_CONSTANT(MODE_STATIC);
	BIND_CONSTANT(MODE_CHARACTER);
	BIND_CONSTANT(MODE_KINEMATIC);
	BIND_CONSTANT(CCD_MODE_DISABLED);
	BIND_CONSTANT(CCD_MODE_CAST_RAY);
	BIND_CONSTANT(CCD_MODE_CAST_SHAPE);
}
