/*
 * Joins a scene node to a body of the physics server. Settings and forces go from the node to the
 * server; the simulated transform, velocities and sleep state come back through
 * _direct_state_changed, which also runs the script's own integration and then the contact
 * monitor. During that callback the state member is set, and the velocity setters write to it
 * directly. The monitor keeps a record for each touching body with its shape pairs, and turns
 * changes between steps into enter and exit signals. Handlers may free this node, so code that
 * goes on after a signal asks first whether it still exists.
 */
#include "scene/3d/rigid_body.h"

#include "core/class_db.h"
#include "core/object_db.h"
#include "core/script_language.h"
#include "scene/main/contact_scratch_list.h"
#include "scene/resources/deprecated_material_setters.h"
#include "scene/scene_string_names.h"
#include "servers/physics_direct_body_state.h"

#include <cmath>

// A node scaled by more than this along an axis gets the scale warning: the
// server simulates the shapes unscaled.
static const double RIGID_SCALE_TOLERANCE = 0.05;

// The mode numbers of the node and the server differ.
static const PhysicsServer::BodyMode RIGID_SERVER_MODES[] = {
	PhysicsServer::BODY_MODE_RIGID,
	PhysicsServer::BODY_MODE_STATIC,
	PhysicsServer::BODY_MODE_CHARACTER,
	PhysicsServer::BODY_MODE_KINEMATIC,
};

RigidBody::RigidBody() :
		PhysicsBody(PhysicsServer::BODY_MODE_RIGID) {
	// Can-sleep is sent, nothing else: the built-in server's body never
	// falls asleep until told it may, and a resting body left awake is
	// integrated at every step. The rest keep the server's defaults until a
	// setter runs.
	if (PhysicsServer *ps = PhysicsServer::get_singleton()) {
		ps->body_set_state(get_rid(), PhysicsServer::BODY_STATE_CAN_SLEEP, can_sleep);
		// The server finds the callback by this name, so it must match the one bound in
		// _bind_methods.
		ps->body_set_force_integration_callback(get_rid(), this, "_direct_state_changed", Variant());
	}
}

RigidBody::~RigidBody() {
	// The monitor exists only while monitoring is on, so the pointer may be null here.
	memdelete_notnull(contact_monitor);
}

void RigidBody::set_mode(Mode p_mode) {
	mode = p_mode;
	// The mode is used as an index below. With four entries in the table, 0 to 3 are sent; another
	// number stays on the node and does not reach the server.
	if (int(p_mode) < 0 || int(p_mode) >= int(sizeof(RIGID_SERVER_MODES) / sizeof(RIGID_SERVER_MODES[0]))) {
		return;
	}
	if (PhysicsServer *ps = PhysicsServer::get_singleton()) {
		ps->body_set_mode(get_rid(), RIGID_SERVER_MODES[p_mode]);
	}
}

void RigidBody::set_mass(real_t p_mass) {
	FAIL_IF(p_mass <= 0);
	// NaN passes the test above; infinity comes from a weight over a zero
	// gravity.
	FAIL_IF(!std::isfinite(p_mass));
	mass = p_mass;
	if (PhysicsServer *ps = PhysicsServer::get_singleton()) {
		ps->body_set_param(get_rid(), PhysicsServer::BODY_PARAM_MASS, mass);
	}
}

void RigidBody::set_weight(real_t p_weight) {
	set_mass(p_weight / _default_gravity());
}

real_t RigidBody::get_weight() const {
	return mass * _default_gravity();
}

// The node has no friction field of its own: friction and bounce are read and written through the
// override material.
void RigidBody::set_friction(real_t p_friction) {
	DeprecatedMaterialSetters<RigidBody>::set_friction(this, physics_material_override, p_friction);
}

real_t RigidBody::get_friction() const {
	return DeprecatedMaterialSetters<RigidBody>::get_friction(physics_material_override);
}

void RigidBody::set_bounce(real_t p_bounce) {
	DeprecatedMaterialSetters<RigidBody>::set_bounce(this, physics_material_override, p_bounce);
}

real_t RigidBody::get_bounce() const {
	return DeprecatedMaterialSetters<RigidBody>::get_bounce(physics_material_override);
}

void RigidBody::set_physics_material_override(const Ref<PhysicsMaterial> &p_physics_material_override) {
	_install_material(physics_material_override, p_physics_material_override);
}

// Sends the values of the current override material again. It is bound under its name in
// _bind_methods, so it can be called by that name.
void RigidBody::_reload_physics_characteristics() {
	_push_material(physics_material_override);
}

// This helper and the next do nothing when there is no server; the callers have stored the value
// in the node's field by then, so the getters still answer.
static void _rigid_send_param(RID p_body, PhysicsServer::BodyParameter p_param, real_t p_value) {
	if (PhysicsServer *ps = PhysicsServer::get_singleton()) {
		ps->body_set_param(p_body, p_param, p_value);
	}
}

static void _rigid_send_state(RID p_body, PhysicsServer::BodyState p_state, const Variant &p_value) {
	if (PhysicsServer *ps = PhysicsServer::get_singleton()) {
		ps->body_set_state(p_body, p_state, p_value);
	}
}

void RigidBody::set_gravity_scale(real_t p_gravity_scale) {
	gravity_scale = p_gravity_scale;
	_rigid_send_param(get_rid(), PhysicsServer::BODY_PARAM_GRAVITY_SCALE, gravity_scale);
}

void RigidBody::set_linear_damp(real_t p_linear_damp) {
	// -1 itself is accepted and is the lowest value; the upper end of 128 in the property hint is
	// not enforced here.
	FAIL_IF(p_linear_damp < -1);
	linear_damp = p_linear_damp;
	_rigid_send_param(get_rid(), PhysicsServer::BODY_PARAM_LINEAR_DAMP, linear_damp);
}

void RigidBody::set_angular_damp(real_t p_angular_damp) {
	FAIL_IF(p_angular_damp < -1);
	angular_damp = p_angular_damp;
	_rigid_send_param(get_rid(), PhysicsServer::BODY_PARAM_ANGULAR_DAMP, angular_damp);
}

// Replaces the part of the velocity that runs along p_axis and keeps the rest. With a velocity of
// (3, 4, 0) and a p_axis of (0, 10, 0), the unit axis is (0, 1, 0), the part along it is 4, what
// remains is (3, 0, 0), and the result is (3, 10, 0).
void RigidBody::set_axis_velocity(const Vector3 &p_axis) {
	Vector3 v = state ? state->get_linear_velocity() : linear_velocity;
	const real_t length = p_axis.length();
	// A zero vector has no direction; dividing by its length would give NaN. With a zero axis both
	// steps below leave the velocity unchanged.
	const Vector3 axis = length > 0 ? p_axis / length : Vector3();
	v -= axis * axis.dot(v);
	v += p_axis;
	if (state) {
		linear_velocity = v;
		state->set_linear_velocity(linear_velocity);
	} else {
		if (PhysicsServer *ps = PhysicsServer::get_singleton()) {
			// The server gets the axis and not v, because v is worked out from the node's copy,
			// which is only as fresh as the last callback or setter.
			ps->body_set_axis_velocity(get_rid(), p_axis);
		}
		linear_velocity = v;
	}
}

void RigidBody::set_linear_velocity(const Vector3 &p_velocity) {
	linear_velocity = p_velocity;
	// Inside the callback the value goes into the state at hand, otherwise through the server. The
	// field is set in both cases, so the getter gives the new value at once.
	if (state) {
		state->set_linear_velocity(linear_velocity);
	} else {
		_rigid_send_state(get_rid(), PhysicsServer::BODY_STATE_LINEAR_VELOCITY, linear_velocity);
	}
}

void RigidBody::set_angular_velocity(const Vector3 &p_velocity) {
	angular_velocity = p_velocity;
	if (state) {
		state->set_angular_velocity(angular_velocity);
	} else {
		_rigid_send_state(get_rid(), PhysicsServer::BODY_STATE_ANGULAR_VELOCITY, angular_velocity);
	}
}

void RigidBody::set_use_custom_integrator(bool p_enable) {
	// An unchanged value is not sent again.
	if (custom_integrator == p_enable) {
		return;
	}
	custom_integrator = p_enable;
	if (PhysicsServer *ps = PhysicsServer::get_singleton()) {
		ps->body_set_omit_force_integration(get_rid(), p_enable);
	}
}

void RigidBody::set_sleeping(bool p_sleeping) {
	// Since the field is set here, _direct_state_changed finds no difference when the server
	// reports the same value, and sleeping_state_changed is not emitted for a change made by this
	// call.
	sleeping = p_sleeping;
	_rigid_send_state(get_rid(), PhysicsServer::BODY_STATE_SLEEPING, sleeping);
}

void RigidBody::set_can_sleep(bool p_active) {
	can_sleep = p_active;
	_rigid_send_state(get_rid(), PhysicsServer::BODY_STATE_CAN_SLEEP, p_active);
}

void RigidBody::set_max_contacts_reported(int p_amount) {
	max_contacts_reported = p_amount;
	if (PhysicsServer *ps = PhysicsServer::get_singleton()) {
		// _update_contacts can work only with contacts the server reports, so this amount bounds
		// what the monitor is able to follow.
		ps->body_set_max_contacts_reported(get_rid(), p_amount);
	}
}

void RigidBody::set_use_continuous_collision_detection(bool p_enable) {
	ccd = p_enable;
	if (PhysicsServer *ps = PhysicsServer::get_singleton()) {
		ps->body_set_enable_continuous_collision_detection(get_rid(), p_enable);
	}
}

// The locks are not copied on the node: get_axis_lock asks the server, and without a server a lock
// is dropped and reads false.
void RigidBody::set_axis_lock(PhysicsServer::BodyAxis p_axis, bool p_lock) {
	if (PhysicsServer *ps = PhysicsServer::get_singleton()) {
		ps->body_set_axis_lock(get_rid(), p_axis, p_lock);
	}
}

bool RigidBody::get_axis_lock(PhysicsServer::BodyAxis p_axis) const {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	return ps && ps->body_is_axis_locked(get_rid(), p_axis);
}

// Forces and impulses are handed straight to the server; the node's velocity fields follow at the
// next state callback.
void RigidBody::add_central_force(const Vector3 &p_force) {
	if (PhysicsServer *ps = PhysicsServer::get_singleton()) {
		ps->body_add_central_force(get_rid(), p_force);
	}
}

void RigidBody::add_force(const Vector3 &p_force, const Vector3 &p_pos) {
	if (PhysicsServer *ps = PhysicsServer::get_singleton()) {
		ps->body_add_force(get_rid(), p_force, p_pos);
	}
}

void RigidBody::add_torque(const Vector3 &p_torque) {
	if (PhysicsServer *ps = PhysicsServer::get_singleton()) {
		ps->body_add_torque(get_rid(), p_torque);
	}
}

void RigidBody::apply_central_impulse(const Vector3 &p_impulse) {
	if (PhysicsServer *ps = PhysicsServer::get_singleton()) {
		ps->body_apply_central_impulse(get_rid(), p_impulse);
	}
}

// The position comes first here, while add_force takes the force first. Both are of the same type,
// so the compiler accepts swapped arguments.
void RigidBody::apply_impulse(const Vector3 &p_pos, const Vector3 &p_impulse) {
	if (PhysicsServer *ps = PhysicsServer::get_singleton()) {
		ps->body_apply_impulse(get_rid(), p_pos, p_impulse);
	}
}

void RigidBody::apply_torque_impulse(const Vector3 &p_impulse) {
	if (PhysicsServer *ps = PhysicsServer::get_singleton()) {
		ps->body_apply_torque_impulse(get_rid(), p_impulse);
	}
}

String RigidBody::get_configuration_warning() const {
	String warning = CollisionObject::get_configuration_warning();
	// The scale matters for the two modes the server moves by simulation; static and kinematic
	// bodies get only the inherited warning.
	if (mode != MODE_RIGID && mode != MODE_CHARACTER) {
		return warning;
	}
	const Basis &b = get_transform().basis;
	bool scaled = false;
	for (int i = 0; i < 3; i++) {
		// The length of a basis axis is the scale along it. With a tolerance of 0.05, a scale of
		// 1.04 passes, while 1.1 or 0.9 counts as scaled.
		const double length = b.get_axis(i).length();
		scaled = scaled || length < 1 - RIGID_SCALE_TOLERANCE || length > 1 + RIGID_SCALE_TOLERANCE;
	}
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

void RigidBody::_direct_state_changed(Object *p_state) {
	// Only the server's state: a script handing anything else is ignored.
	PhysicsDirectBodyState *new_state = Object::cast_to<PhysicsDirectBodyState>(p_state);
	if (!new_state) {
		return;
	}
	// Watches for this object being freed during the calls below. After a signal or script call it
	// must be asked before any member is touched.
	const Object::CallOutScope scope(this);
	// From here to the end, velocity setters called by handlers or by the script write into this
	// state.
	state = new_state;

	// The transform comes from the server: not sent back to it, also not
	// what the script sets in _integrate_forces.
	set_ignore_transform_notification(true);
	set_global_transform(state->get_transform());
	// Copied before the signal and the script call, so both read this step's velocities from the
	// node.
	linear_velocity = state->get_linear_velocity();
	angular_velocity = state->get_angular_velocity();
	if (sleeping != state->is_sleeping()) {
		sleeping = state->is_sleeping();
		emit_signal(SceneStringNames::get_singleton()->sleeping_state_changed);
		if (scope.freed()) {
			return; // A handler freed this body.
		}
	}
	if (get_script_instance()) {
		get_script_instance()->call("_integrate_forces", state);
		if (scope.freed()) {
			return;
		}
	}
	// Back on before the contacts are handled: a transform set by a contact handler is the node's
	// own change and must be noticed again. Early returns skip this because the object is gone by
	// then.
	set_ignore_transform_notification(false);

	// Contacts come last, so that their handlers see the node already at its new place.
	if (contact_monitor) {
		_update_contacts(state);
		if (scope.freed()) {
			return;
		}
	}
	// The state is used only during the callback. Left set, it would make later velocity setters
	// write to it instead of going through the server.
	state = nullptr;
}

// Compares this step's contacts with the recorded pairs. The tags of all known pairs are cleared
// first, sort_step then works on the contacts and records with the two lists, and report_step
// passes the changes to _body_inout. The monitor stays locked meanwhile, so
// set_contact_monitor(false) from a handler cannot delete it.
void RigidBody::_update_contacts(PhysicsDirectBodyState *p_state) {
	// Restored, not cleared, at the end: a tree handler that ran inside this
	// update must not leave the record unlocked under the walk.
	const bool was_locked = contact_monitor->locked;
	contact_monitor->locked = true;

	// Records of objects that are gone can never be told apart from new
	// ones: dropped without a signal (their connections went with them).
	int recorded_pairs = 0;
	for (Map<ObjectID, BodyState>::Element *E = contact_monitor->body_map.front(); E;) {
		// Fetched before the erase, which destroys E and its link to the next element.
		Map<ObjectID, BodyState>::Element *next = E->next();
		if (!ObjectDB::get_instance(E->key())) {
			contact_monitor->body_map.erase(E);
		} else {
			for (int i = 0; i < E->get().shapes.size(); i++) {
				E->get().shapes[i].tagged = false;
				recorded_pairs++;
			}
		}
		E = next;
	}

	const int contact_count = p_state->get_contact_count();
	// A recorded pair can leave at most once, so the number of recorded pairs is room enough for
	// the leaving list: two bodies with 3 and 1 pairs need 4 places. MAX keeps a negative contact
	// count from becoming a negative size.
	ContactScratchList entering(MAX(contact_count, 0));
	ContactScratchList leaving(recorded_pairs);

	ContactScratchList::sort_step<ShapePair>(p_state, contact_count, contact_monitor->body_map, entering, leaving);

	// A handler may free this body or switch monitoring off (refused while
	// locked, but a freed body takes its monitor along).
	const Object::CallOutScope scope(this);
	auto inout = [this](int p_status, ObjectID p_id, int p_body_shape, int p_local_shape) { _body_inout(p_status, p_id, p_body_shape, p_local_shape); };
	if (ContactScratchList::report_step(leaving, entering, scope, inout) == Went::FREED) {
		// The monitor went with the body, so there is no lock left to restore.
		return;
	}
	contact_monitor->locked = was_locked;
}

// Adds or removes one shape pair and emits the signals for it. A status of 1 means entering, any
// other leaving. For a body touching with two pairs, the first emits body_entered and
// body_shape_entered, the second only body_shape_entered; on the way out the first emits only
// body_shape_exited, the last body_exited and then body_shape_exited.
void RigidBody::_body_inout(int p_status, ObjectID p_instance, int p_body_shape, int p_local_shape) {
	FAIL_IF(!contact_monitor);
	const bool body_in = p_status == 1;
	const ObjectID objid = p_instance;
	Node *node = Object::cast_to<Node>(ObjectDB::get_instance(objid));
	Map<ObjectID, BodyState>::Element *E = contact_monitor->body_map.find(objid);
	// A pair can leave only a body that has a record, and E is used without a further test in the
	// leaving branch.
	FAIL_IF(!body_in && !E);

	// A handler may free this body, or the other one: each is asked after
	// a signal.
	const Object::CallOutScope scope(this);
	const Object::CallOutScope other_scope(node);
	if (body_in) {
		if (!node) {
			// A body freed between the step and this call, or not a node:
			// nothing to follow and no signal, so no record.
			return;
		}
		if (!E) {
			E = contact_monitor->body_map.insert(objid, BodyState());
			// A body outside the tree is recorded without signals; _body_enter_tree emits them
			// once it enters.
			E->get().in_tree = node->is_inside_tree();
			// The id is bound to the connection, so the handlers receive an id they can look up
			// and not a pointer.
			node->connect(SceneStringNames::get_singleton()->tree_entered, this, SceneStringNames::get_singleton()->_body_enter_tree, make_binds(objid));
			node->connect(SceneStringNames::get_singleton()->tree_exiting, this, SceneStringNames::get_singleton()->_body_exit_tree, make_binds(objid));
			if (E->get().in_tree) {
				emit_signal(SceneStringNames::get_singleton()->body_entered, node);
				if (scope.freed() || !contact_monitor) {
					return;
				}
				// Looked up again because a handler may have changed the map, which would leave
				// the old E pointing at an erased record.
				E = contact_monitor->body_map.find(objid);
				if (!E || other_scope.freed()) {
					return;
				}
			}
		}
		E->get().shapes.insert(ShapePair(p_body_shape, p_local_shape));
		if (E->get().in_tree) {
			emit_signal(SceneStringNames::get_singleton()->body_shape_entered, objid, node, p_body_shape, p_local_shape);
		}
		return;
	}

	E->get().shapes.erase(ShapePair(p_body_shape, p_local_shape));
	// Copied now, since the record may be erased below while the flag is still needed for the last
	// signal.
	const bool in_tree = E->get().in_tree;
	if (E->get().shapes.empty()) {
		// The record and the connections go before body_exited is emitted, so a handler calling
		// get_colliding_bodies no longer finds this body.
		contact_monitor->body_map.erase(E);
		if (node) {
			node->disconnect(SceneStringNames::get_singleton()->tree_entered, this, SceneStringNames::get_singleton()->_body_enter_tree);
			node->disconnect(SceneStringNames::get_singleton()->tree_exiting, this, SceneStringNames::get_singleton()->_body_exit_tree);
		}
		if (node && in_tree) {
			emit_signal(SceneStringNames::get_singleton()->body_exited, node);
			if (scope.freed()) {
				return;
			}
			if (other_scope.freed()) {
				// The other body was freed by a handler; clearing the pointer skips the shape
				// signal, which would carry it.
				node = nullptr;
			}
		}
	}
	if (node && in_tree) {
		emit_signal(SceneStringNames::get_singleton()->body_shape_exited, objid, node, p_body_shape, p_local_shape);
	}
}

// Runs when a recorded body enters the tree, and emits the enter signals held back while it was
// outside. Pairs that came or went in the meantime were recorded silently by _body_inout, so what
// is announced is the present set.
void RigidBody::_body_enter_tree(ObjectID p_id) {
	Node *node = Object::cast_to<Node>(ObjectDB::get_instance(p_id));
	FAIL_IF(!node);
	FAIL_IF(!contact_monitor);
	Map<ObjectID, BodyState>::Element *E = contact_monitor->body_map.find(p_id);
	FAIL_IF(!E);
	FAIL_IF(E->get().in_tree);

	// The entry may happen inside a contact update that already holds the lock, so the earlier
	// value is put back at the end.
	const bool was_locked = contact_monitor->locked;
	contact_monitor->locked = true;
	E->get().in_tree = true;
	// A copy: the walk must not read a record dropped by a handler.
	const VSet<ShapePair> shapes = E->get().shapes;
	const Object::CallOutScope scope(this);
	const Object::CallOutScope other_scope(node);
	emit_signal(SceneStringNames::get_singleton()->body_entered, node);
	for (int i = 0; i < shapes.size() && !scope.freed() && !other_scope.freed(); i++) {
		emit_signal(SceneStringNames::get_singleton()->body_shape_entered, p_id, node, shapes[i].body_shape, shapes[i].local_shape);
	}
	// The monitor is touched only if this node still exists; the other body may be gone without
	// harm to the lock.
	if (!scope.freed() && contact_monitor) {
		contact_monitor->locked = was_locked;
	}
}

// The counterpart for a recorded body leaving the tree: it emits body_exited, then one shape
// signal per pair, but keeps the record. If the body comes back while still touching,
// _body_enter_tree can announce it again.
void RigidBody::_body_exit_tree(ObjectID p_id) {
	Node *node = Object::cast_to<Node>(ObjectDB::get_instance(p_id));
	FAIL_IF(!node);
	FAIL_IF(!contact_monitor);
	Map<ObjectID, BodyState>::Element *E = contact_monitor->body_map.find(p_id);
	FAIL_IF(!E);
	FAIL_IF(!E->get().in_tree);

	const bool was_locked = contact_monitor->locked;
	contact_monitor->locked = true;
	// Set before the signals. Pairs that end while the body is outside are then removed by
	// _body_inout without a second exit signal.
	E->get().in_tree = false;
	const VSet<ShapePair> shapes = E->get().shapes;
	const Object::CallOutScope scope(this);
	const Object::CallOutScope other_scope(node);
	emit_signal(SceneStringNames::get_singleton()->body_exited, node);
	for (int i = 0; i < shapes.size() && !scope.freed() && !other_scope.freed(); i++) {
		emit_signal(SceneStringNames::get_singleton()->body_shape_exited, p_id, node, shapes[i].body_shape, shapes[i].local_shape);
	}
	if (!scope.freed() && contact_monitor) {
		contact_monitor->locked = was_locked;
	}
}

void RigidBody::set_contact_monitor(bool p_enabled) {
	if (p_enabled == is_contact_monitor_enabled()) {
		return;
	}
	if (!p_enabled) {
		// Refused while an update or a tree handler is at work, since they go on using the monitor
		// after their signals.
		FAIL_IF(contact_monitor->locked);
		for (Map<ObjectID, BodyState>::Element *E = contact_monitor->body_map.front(); E; E = E->next()) {
			if (Node *node = Object::cast_to<Node>(ObjectDB::get_instance(E->key()))) {
				// Bodies still alive would otherwise keep calling the tree handlers, which fail
				// without a monitor.
				node->disconnect(SceneStringNames::get_singleton()->tree_entered, this, SceneStringNames::get_singleton()->_body_enter_tree);
				node->disconnect(SceneStringNames::get_singleton()->tree_exiting, this, SceneStringNames::get_singleton()->_body_exit_tree);
			}
		}
		memdelete(contact_monitor);
		contact_monitor = nullptr;
	} else {
		// A new monitor has no records, so bodies already touching count as entering when their
		// contacts are next reported.
		contact_monitor = memnew(ContactMonitor);
	}
}

Array RigidBody::get_colliding_bodies() const {
	// With monitoring off this reports an error and returns an empty array.
	FAIL_IF_V(!contact_monitor, Array());
	Array ret;
	for (const Map<ObjectID, BodyState>::Element *E = contact_monitor->body_map.front(); E; E = E->next()) {
		// Objects freed since the last update still have a record and are skipped. Bodies that
		// left the tree but still exist are included.
		if (Object *obj = ObjectDB::get_instance(E->key())) {
			ret.push_back(obj);
		}
	}
	return ret;
}

void RigidBody::_bind_methods() {
	ClassDB::bind_method("set_mode", &RigidBody::set_mode);
	ClassDB::bind_method("get_mode", &RigidBody::get_mode);
	ClassDB::bind_method("set_mass", &RigidBody::set_mass);
	ClassDB::bind_method("get_mass", &RigidBody::get_mass);
	ClassDB::bind_method("set_weight", &RigidBody::set_weight);
	ClassDB::bind_method("get_weight", &RigidBody::get_weight);
	ClassDB::bind_method("set_friction", &RigidBody::set_friction);
	ClassDB::bind_method("get_friction", &RigidBody::get_friction);
	ClassDB::bind_method("set_bounce", &RigidBody::set_bounce);
	ClassDB::bind_method("get_bounce", &RigidBody::get_bounce);
	ClassDB::bind_method("set_physics_material_override", &RigidBody::set_physics_material_override);
	ClassDB::bind_method("get_physics_material_override", &RigidBody::get_physics_material_override);
	ClassDB::bind_method("_reload_physics_characteristics", &RigidBody::_reload_physics_characteristics);
	ClassDB::bind_method("set_linear_velocity", &RigidBody::set_linear_velocity);
	ClassDB::bind_method("get_linear_velocity", &RigidBody::get_linear_velocity);
	ClassDB::bind_method("set_angular_velocity", &RigidBody::set_angular_velocity);
	ClassDB::bind_method("get_angular_velocity", &RigidBody::get_angular_velocity);
	ClassDB::bind_method("set_gravity_scale", &RigidBody::set_gravity_scale);
	ClassDB::bind_method("get_gravity_scale", &RigidBody::get_gravity_scale);
	ClassDB::bind_method("set_linear_damp", &RigidBody::set_linear_damp);
	ClassDB::bind_method("get_linear_damp", &RigidBody::get_linear_damp);
	ClassDB::bind_method("set_angular_damp", &RigidBody::set_angular_damp);
	ClassDB::bind_method("get_angular_damp", &RigidBody::get_angular_damp);
	ClassDB::bind_method("set_max_contacts_reported", &RigidBody::set_max_contacts_reported);
	ClassDB::bind_method("get_max_contacts_reported", &RigidBody::get_max_contacts_reported);
	ClassDB::bind_method("set_use_custom_integrator", &RigidBody::set_use_custom_integrator);
	ClassDB::bind_method("is_using_custom_integrator", &RigidBody::is_using_custom_integrator);
	ClassDB::bind_method("set_contact_monitor", &RigidBody::set_contact_monitor);
	ClassDB::bind_method("is_contact_monitor_enabled", &RigidBody::is_contact_monitor_enabled);
	ClassDB::bind_method("set_use_continuous_collision_detection", &RigidBody::set_use_continuous_collision_detection);
	ClassDB::bind_method("is_using_continuous_collision_detection", &RigidBody::is_using_continuous_collision_detection);
	ClassDB::bind_method("set_axis_velocity", &RigidBody::set_axis_velocity);
	ClassDB::bind_method("add_central_force", &RigidBody::add_central_force);
	ClassDB::bind_method("add_force", &RigidBody::add_force);
	ClassDB::bind_method("add_torque", &RigidBody::add_torque);
	ClassDB::bind_method("apply_central_impulse", &RigidBody::apply_central_impulse);
	ClassDB::bind_method("apply_impulse", &RigidBody::apply_impulse);
	ClassDB::bind_method("apply_torque_impulse", &RigidBody::apply_torque_impulse);
	ClassDB::bind_method("set_sleeping", &RigidBody::set_sleeping);
	ClassDB::bind_method("is_sleeping", &RigidBody::is_sleeping);
	ClassDB::bind_method("set_can_sleep", &RigidBody::set_can_sleep);
	ClassDB::bind_method("is_able_to_sleep", &RigidBody::is_able_to_sleep);
	// This method and the two tree handlers are called by name, from the server and from signal
	// connections, so they must stay bound although scripts have no need of them.
	ClassDB::bind_method("_direct_state_changed", &RigidBody::_direct_state_changed);
	ClassDB::bind_method("_body_enter_tree", &RigidBody::_body_enter_tree);
	ClassDB::bind_method("_body_exit_tree", &RigidBody::_body_exit_tree);
	ClassDB::bind_method("set_axis_lock", &RigidBody::set_axis_lock);
	ClassDB::bind_method("get_axis_lock", &RigidBody::get_axis_lock);
	ClassDB::bind_method("get_colliding_bodies", &RigidBody::get_colliding_bodies);

	// The names count from 0 in the order of RIGID_SERVER_MODES: Character is 2 and selects the
	// third entry.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "mode", PROPERTY_HINT_ENUM, "Rigid,Static,Character,Kinematic"), "set_mode", "get_mode");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "mass", PROPERTY_HINT_EXP_RANGE, "0.01,65535,0.01"), "set_mass", "get_mass");
	// Weight is shown in editors but not saved; the mass above is what files keep.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "weight", PROPERTY_HINT_EXP_RANGE, "0.01,65535,0.01", PROPERTY_USAGE_EDITOR), "set_weight", "get_weight");
	// A usage of 0 keeps friction and bounce out of both files and editors, while they remain
	// reachable by name. The override material holds the values.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "friction", PROPERTY_HINT_RANGE, "0,1,0.01", 0), "set_friction", "get_friction");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "bounce", PROPERTY_HINT_RANGE, "0,1,0.01", 0), "set_bounce", "get_bounce");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "physics_material_override", PROPERTY_HINT_RESOURCE_TYPE, "PhysicsMaterial"), "set_physics_material_override", "get_physics_material_override");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "gravity_scale", PROPERTY_HINT_RANGE, "-128,128,0.01"), "set_gravity_scale", "get_gravity_scale");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "custom_integrator"), "set_use_custom_integrator", "is_using_custom_integrator");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "continuous_cd"), "set_use_continuous_collision_detection", "is_using_continuous_collision_detection");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "contacts_reported"), "set_max_contacts_reported", "get_max_contacts_reported");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "contact_monitor"), "set_contact_monitor", "is_contact_monitor_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "sleeping"), "set_sleeping", "is_sleeping");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "can_sleep"), "set_can_sleep", "is_able_to_sleep");
	ADD_GROUP("Axis Lock", "axis_lock_");
	// The six locks share one setter and getter; the last argument is passed to them as the axis.
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "axis_lock_linear_x"), "set_axis_lock", "get_axis_lock", PhysicsServer::BODY_AXIS_LINEAR_X);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "axis_lock_linear_y"), "set_axis_lock", "get_axis_lock", PhysicsServer::BODY_AXIS_LINEAR_Y);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "axis_lock_linear_z"), "set_axis_lock", "get_axis_lock", PhysicsServer::BODY_AXIS_LINEAR_Z);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "axis_lock_angular_x"), "set_axis_lock", "get_axis_lock", PhysicsServer::BODY_AXIS_ANGULAR_X);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "axis_lock_angular_y"), "set_axis_lock", "get_axis_lock", PhysicsServer::BODY_AXIS_ANGULAR_Y);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "axis_lock_angular_z"), "set_axis_lock", "get_axis_lock", PhysicsServer::BODY_AXIS_ANGULAR_Z);
	ADD_GROUP("Linear", "linear_");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "linear_velocity"), "set_linear_velocity", "get_linear_velocity");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "linear_damp", PROPERTY_HINT_RANGE, "-1,128,0.01"), "set_linear_damp", "get_linear_damp");
	ADD_GROUP("Angular", "angular_");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "angular_velocity"), "set_angular_velocity", "get_angular_velocity");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "angular_damp", PROPERTY_HINT_RANGE, "-1,128,0.01"), "set_angular_damp", "get_angular_damp");

	// The shape signals carry the id before the node, in the order _body_inout and the tree
	// handlers emit them; the three places must change together.
	ADD_SIGNAL(MethodInfo("body_shape_entered", PropertyInfo(Variant::INT, "body_id"), PropertyInfo(Variant::OBJECT, "body", PROPERTY_HINT_RESOURCE_TYPE, "Node"), PropertyInfo(Variant::INT, "body_shape"), PropertyInfo(Variant::INT, "local_shape")));
	ADD_SIGNAL(MethodInfo("body_shape_exited", PropertyInfo(Variant::INT, "body_id"), PropertyInfo(Variant::OBJECT, "body", PROPERTY_HINT_RESOURCE_TYPE, "Node"), PropertyInfo(Variant::INT, "body_shape"), PropertyInfo(Variant::INT, "local_shape")));
	ADD_SIGNAL(MethodInfo("body_entered", PropertyInfo(Variant::OBJECT, "body", PROPERTY_HINT_RESOURCE_TYPE, "Node")));
	ADD_SIGNAL(MethodInfo("body_exited", PropertyInfo(Variant::OBJECT, "body", PROPERTY_HINT_RESOURCE_TYPE, "Node")));
	ADD_SIGNAL(MethodInfo("sleeping_state_changed"));

	BIND_ENUM_CONSTANT(MODE_RIGID);
	BIND_ENUM_CONSTANT(MODE_STATIC);
	BIND_ENUM_CONSTANT(MODE_CHARACTER);
	BIND_ENUM_CONSTANT(MODE_KINEMATIC);
}
