/*
 * Ties one or two physics bodies together with a constraint of the physics server, and keeps that
 * constraint in step with the node tree. The base class resolves the two node paths, watches the
 * bodies enter and leave the tree, and frees or builds the server joint in one update routine.
 * That routine calls the subclass's _configure_joint, which creates the pin, hinge, slider, cone
 * twist or 6DOF joint and sends it the stored parameters. Parameter setters store a value first
 * and also send it when a joint is live, so values set early reach the server at the next build.
 */
#include "scene/3d/physics_joint.h"

#include "core/class_db.h"
#include "core/object_db.h"
#include "scene/3d/physics_body.h"
#include "scene/scene_string_names.h"
#include "servers/physics_server.h"

#include <cmath>

// The hint of a node path whose accepted class is named in the hint string.
static const PropertyHint JOINT_NODE_PATH_HINT = PropertyHint(35);

// Can be null. _update_joint checks it before it calls _configure_joint, so the builders below use
// it without a check of their own.
static PhysicsServer *_joint_server() {
	return PhysicsServer::get_singleton();
}

// Joint.

void Joint::_watch_bodies(bool p_watch) {
	// Bodies are remembered by instance id and looked up again on each call, so one deleted
	// meanwhile comes back as null and is skipped instead of leaving a dangling pointer.
	const ObjectID ids[2] = { body_a_id, body_b_id };
	const StringName &exiting = SceneStringNames::get_singleton()->tree_exiting;
	const StringName &entered = SceneStringNames::get_singleton()->tree_entered;
	for (int i = 0; i < 2; i++) {
		Node *body = Object::cast_to<Node>(ObjectDB::get_instance(ids[i]));
		// When both sides name the same body, the second turn is skipped, as its signals were
		// handled in the first.
		if (!body || (i == 1 && ids[1] == ids[0])) {
			continue;
		}
		if (p_watch) {
			// Testing before each connect and disconnect lets this run twice in a row with the
			// same argument and no effect the second time.
			if (!body->is_connected(exiting, this, "_body_exit_tree")) {
				body->connect(exiting, this, "_body_exit_tree");
			}
			if (!body->is_connected(entered, this, "_body_enter_tree")) {
				body->connect(entered, this, "_body_enter_tree");
			}
		} else {
			if (body->is_connected(exiting, this, "_body_exit_tree")) {
				body->disconnect(exiting, this, "_body_exit_tree");
			}
			if (body->is_connected(entered, this, "_body_enter_tree")) {
				body->disconnect(entered, this, "_body_enter_tree");
			}
		}
	}
}

// Connected to both bodies, so the loss of either one takes the joint down.
void Joint::_body_exit_tree() {
	// The body may be deleted next: the joint goes while its RIDs are live.
	// The bodies stay watched so that the joint comes back with them.
	if (joint.is_valid()) {
		_update_joint(true);
	}
}

// With both bodies out of the tree, the first one to return starts an update that stops at the
// in-tree check; the second one's return completes it. A joint that already exists is left alone.
void Joint::_body_enter_tree() {
	if (!joint.is_valid() && is_inside_tree()) {
		_update_joint();
	}
}

// Works in two halves: free the present joint, then resolve the paths and build a new one. With
// p_only_free it stops after the first half and leaves the body ids and signal connections as they
// are, which is what allows a rebuild when a body returns.
void Joint::_update_joint(bool p_only_free) {
	PhysicsServer *ps = _joint_server();
	// The bodies are addressed by the RIDs kept from the build, not by the node paths, which a
	// setter may already have changed to point elsewhere.
	if (joint.is_valid()) {
		if (ps) {
			// A joint to the world has no second RID, and so no pair of exceptions to undo.
			if (ba.is_valid() && bb.is_valid()) {
				// Building made each body an exception of the other: both go,
				// or the pair would never collide again.
				ps->body_remove_collision_exception(ba, bb);
				ps->body_remove_collision_exception(bb, ba);
			}
			ps->free(joint);
		}
		// Cleared even when the server is gone, because the setters take a valid RID to mean a
		// live joint.
		joint = RID();
		ba = RID();
		bb = RID();
	}
	// Outside the tree there are no global transforms to build from. Setters called while a scene
	// is loading end here, and the ready notification builds the joint later.
	if (p_only_free || !is_inside_tree()) {
		return;
	}
	// Must come before the ids are zeroed, since _watch_bodies finds the old bodies through them.
	// In the other order they would keep calling this joint.
	_watch_bodies(false);
	body_a_id = 0;
	body_b_id = 0;

	// Asking has_node first makes an empty or unresolved path a plain null.
	Node *node_a = has_node(get_node_a()) ? get_node(get_node_a()) : nullptr;
	Node *node_b = has_node(get_node_b()) ? get_node(get_node_b()) : nullptr;
	if (!node_a && !node_b) {
		return;
	}
	PhysicsBody *body_a = Object::cast_to<PhysicsBody>(node_a);
	PhysicsBody *body_b = Object::cast_to<PhysicsBody>(node_b);
	// The first slot must hold a body, so a lone second body moves into it and is joined to the
	// world. This also applies when node A exists but is not a PhysicsBody.
	if (!body_a && body_b) {
		body_a = body_b;
		body_b = nullptr;
	}
	if (!body_a || !ps) {
		return;
	}
	body_a_id = body_a->get_instance_id();
	body_b_id = body_b ? body_b->get_instance_id() : 0;
	// Watching starts before the in-tree check below. A body still outside the tree ends this
	// call, and its tree_entered signal is then what brings the build about.
	_watch_bodies(true);
	if (!body_a->is_inside_tree() || (body_b && !body_b->is_inside_tree())) {
		return;
	}

	joint = _configure_joint(body_a, body_b);
	// If the server refuses, both body RIDs stay empty and the joint invalid, but the bodies are
	// still watched, so a later entry into the tree tries again.
	if (!joint.is_valid()) {
		return;
	}
	ps->joint_set_solver_priority(joint, solver_priority);
	// Remembered for the teardown, which needs these RIDs to remove the mutual exceptions.
	ba = body_a->get_rid();
	if (body_b) {
		bb = body_b->get_rid();
	}
	// Sent whether the flag is on or off, so the new joint does not depend on the server's
	// default.
	ps->joint_disable_collisions_between_bodies(joint, exclude_from_collision);
}

// Expresses the joint node's global transform in each body's local space by multiplying with the
// inverse of the body's transform. For an unrotated body at x = 2 and a joint at x = 5, the
// frame's origin is x = 3. Orthonormalizing removes scale from the axes. Without a second body,
// frame B is the joint's frame in world space, here x = 5.
void Joint::_joint_frames(PhysicsBody *body_a, PhysicsBody *body_b, Transform &r_frame_a, Transform &r_frame_b) const {
	const Transform gt = get_global_transform();
	r_frame_a = (body_a->get_global_transform().affine_inverse() * gt).orthonormalized();
	if (body_b) {
		r_frame_b = (body_b->get_global_transform().affine_inverse() * gt).orthonormalized();
	} else {
		r_frame_b = gt.orthonormalized();
	}
}

// The same path again is ignored, which spares the live joint a teardown. A different one needs a
// full rebuild, because the bodies are fixed when the server joint is created.
void Joint::set_node_a(const NodePath &p_node_a) {
	if (a == p_node_a) {
		return;
	}
	a = p_node_a;
	_update_joint();
}

void Joint::set_node_b(const NodePath &p_node_b) {
	if (b == p_node_b) {
		return;
	}
	b = p_node_b;
	_update_joint();
}

// The priority can change on a live joint, so nothing is rebuilt. Without a joint the value waits
// for _update_joint to send it.
void Joint::set_solver_priority(int p_priority) {
	solver_priority = p_priority;
	if (joint.is_valid()) {
		_joint_server()->joint_set_solver_priority(joint, solver_priority);
	}
}

// Goes through a rebuild because its first half removes the exceptions between the two bodies; the
// new joint then gets the new setting.
void Joint::set_exclude_nodes_from_collision(bool p_enable) {
	if (exclude_from_collision == p_enable) {
		return;
	}
	exclude_from_collision = p_enable;
	_update_joint();
}

void Joint::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_READY: {
			// The first build waits for the ready notification, since the paths may name nodes
			// that enter the tree after this one.
			_update_joint();
		} break;
		case NOTIFICATION_EXIT_TREE: {
			// Freeing alone keeps the bodies watched, so the connections are dropped separately
			// here. The ids are cleared last, because _watch_bodies reads them.
			if (joint.is_valid()) {
				_update_joint(true);
			}
			_watch_bodies(false);
			body_a_id = 0;
			body_b_id = 0;
		} break;
	}
}

void Joint::_bind_methods() {
	// The two handlers are bound because the body signals are connected to them by name.
	ClassDB::bind_method("_body_exit_tree", &Joint::_body_exit_tree);
	ClassDB::bind_method("_body_enter_tree", &Joint::_body_enter_tree);
	ClassDB::bind_method("set_node_a", &Joint::set_node_a);
	ClassDB::bind_method("get_node_a", &Joint::get_node_a);
	ClassDB::bind_method("set_node_b", &Joint::set_node_b);
	ClassDB::bind_method("get_node_b", &Joint::get_node_b);
	ClassDB::bind_method("set_solver_priority", &Joint::set_solver_priority);
	ClassDB::bind_method("get_solver_priority", &Joint::get_solver_priority);
	ClassDB::bind_method("set_exclude_nodes_from_collision", &Joint::set_exclude_nodes_from_collision);
	ClassDB::bind_method("get_exclude_nodes_from_collision", &Joint::get_exclude_nodes_from_collision);

	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "nodes/node_a", JOINT_NODE_PATH_HINT, "CollisionObject"), "set_node_a", "get_node_a");
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "nodes/node_b", JOINT_NODE_PATH_HINT, "CollisionObject"), "set_node_b", "get_node_b");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "solver/priority", PROPERTY_HINT_RANGE, "1,8,1"), "set_solver_priority", "get_solver_priority");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "collision/exclude_nodes"), "set_exclude_nodes_from_collision", "get_exclude_nodes_from_collision");
}

Joint::Joint() {
	set_notify_transform(true);
}

// PinJoint.

RID PinJoint::_configure_joint(PhysicsBody *body_a, PhysicsBody *body_b) {
	// A pin holds a point and has no orientation, so it takes the joint's position in each body's
	// space instead of full frames. With the joint at height 3 and an unrotated body A at height
	// 1, local_a has height 2; without a body B, local_b is the world position, height 3.
	PhysicsServer *ps = _joint_server();
	const Vector3 pos = get_global_transform().origin;
	const Vector3 local_a = body_a->get_global_transform().affine_inverse().xform(pos);
	const Vector3 local_b = body_b ? body_b->get_global_transform().affine_inverse().xform(pos) : pos;
	RID j = ps->joint_create_pin(body_a->get_rid(), local_a, body_b ? body_b->get_rid() : RID(), local_b);
	if (!j.is_valid()) {
		return j;
	}
	// The loop index is cast straight to the server's enum, so the order of this class's
	// parameters must match the server's. The hinge, slider, cone twist and 6DOF builders rely on
	// the same match.
	for (int i = 0; i < 3; i++) {
		ps->pin_joint_set_param(j, PhysicsServer::PinJointParam(i), params[i]);
	}
	return j;
}

// A bad index or a value that is NaN or infinite is refused before anything is written, so the
// stored array and the live joint keep their old value. A good value is stored even without a
// joint, and _configure_joint sends it later.
void PinJoint::set_param(Param p_param, real_t p_value) {
	FAIL_INDEX(p_param, 3);
	FAIL_IF(!std::isfinite(p_value));
	params[p_param] = p_value;
	if (get_joint().is_valid()) {
		_joint_server()->pin_joint_set_param(get_joint(), PhysicsServer::PinJointParam(p_param), p_value);
	}
}

// An index out of range gives 0, which the caller cannot tell from a stored 0.
real_t PinJoint::get_param(Param p_param) const {
	FAIL_INDEX_V(p_param, 3, 0);
	return params[p_param];
}

void PinJoint::_bind_methods() {
	ClassDB::bind_method("set_param", &PinJoint::set_param);
	ClassDB::bind_method("get_param", &PinJoint::get_param);

	// The three properties share one setter and getter; the last argument is the index passed to
	// them. The ranges are hints for the editor: set_param checks for a finite number and does not
	// clamp.
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "params/bias", PROPERTY_HINT_RANGE, "0.01,0.99,0.01"), "set_param", "get_param", PARAM_BIAS);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "params/damping", PROPERTY_HINT_RANGE, "0.01,8.0,0.01"), "set_param", "get_param", PARAM_DAMPING);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "params/impulse_clamp", PROPERTY_HINT_RANGE, "0.0,64.0,0.01"), "set_param", "get_param", PARAM_IMPULSE_CLAMP);

	BIND_ENUM_CONSTANT(PARAM_BIAS);
	BIND_ENUM_CONSTANT(PARAM_DAMPING);
	BIND_ENUM_CONSTANT(PARAM_IMPULSE_CLAMP);
}

// HingeJoint.

RID HingeJoint::_configure_joint(PhysicsBody *body_a, PhysicsBody *body_b) {
	// A hinge turns about an axis, so unlike the pin it needs oriented frames from _joint_frames.
	// Rotating the joint node is therefore what aims the hinge.
	PhysicsServer *ps = _joint_server();
	Transform frame_a, frame_b;
	_joint_frames(body_a, body_b, frame_a, frame_b);
	RID j = ps->joint_create_hinge(body_a->get_rid(), frame_a, body_b ? body_b->get_rid() : RID(), frame_b);
	if (!j.is_valid()) {
		return j;
	}
	// Parameters and switches have separate server calls and separate index ranges, so each array
	// gets its own loop.
	for (int i = 0; i < int(PARAM_MAX); i++) {
		ps->hinge_joint_set_param(j, PhysicsServer::HingeJointParam(i), params[i]);
	}
	for (int i = 0; i < int(FLAG_MAX); i++) {
		ps->hinge_joint_set_flag(j, PhysicsServer::HingeJointFlag(i), flags[i]);
	}
	return j;
}

// Limit angles given here are in radians; the degree versions are the private setters below.
void HingeJoint::set_param(Param p_param, real_t p_value) {
	FAIL_INDEX(p_param, PARAM_MAX);
	FAIL_IF(!std::isfinite(p_value));
	params[p_param] = p_value;
	if (get_joint().is_valid()) {
		_joint_server()->hinge_joint_set_param(get_joint(), PhysicsServer::HingeJointParam(p_param), p_value);
	}
}

real_t HingeJoint::get_param(Param p_param) const {
	FAIL_INDEX_V(p_param, PARAM_MAX, 0);
	return params[p_param];
}

// A switch has no invalid value, so the index is all there is to check.
void HingeJoint::set_flag(Flag p_flag, bool p_value) {
	FAIL_INDEX(p_flag, FLAG_MAX);
	flags[p_flag] = p_value;
	if (get_joint().is_valid()) {
		_joint_server()->hinge_joint_set_flag(get_joint(), PhysicsServer::HingeJointFlag(p_flag), p_value);
	}
}

bool HingeJoint::get_flag(Flag p_flag) const {
	FAIL_INDEX_V(p_flag, FLAG_MAX, false);
	return flags[p_flag];
}

// Converts and then goes through set_param, which adds the finite check and the update of a live
// joint. An input of 90 is stored as about 1.5708.
void HingeJoint::_set_upper_limit(real_t p_limit) {
	set_param(PARAM_LIMIT_UPPER, _deg_to_rad(p_limit));
}

// Converts back on reading, so the array holds radians alone. Rounding in the two conversions can
// make the result differ slightly from the number that was set.
real_t HingeJoint::_get_upper_limit() const {
	return _rad_to_deg(params[PARAM_LIMIT_UPPER]);
}

void HingeJoint::_set_lower_limit(real_t p_limit) {
	set_param(PARAM_LIMIT_LOWER, _deg_to_rad(p_limit));
}

real_t HingeJoint::_get_lower_limit() const {
	return _rad_to_deg(params[PARAM_LIMIT_LOWER]);
}

void HingeJoint::_bind_methods() {
	ClassDB::bind_method("set_param", &HingeJoint::set_param);
	ClassDB::bind_method("get_param", &HingeJoint::get_param);
	ClassDB::bind_method("set_flag", &HingeJoint::set_flag);
	ClassDB::bind_method("get_flag", &HingeJoint::get_flag);
	ClassDB::bind_method("_set_upper_limit", &HingeJoint::_set_upper_limit);
	ClassDB::bind_method("_get_upper_limit", &HingeJoint::_get_upper_limit);
	ClassDB::bind_method("_set_lower_limit", &HingeJoint::_set_lower_limit);
	ClassDB::bind_method("_get_lower_limit", &HingeJoint::_get_lower_limit);

	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "params/bias", PROPERTY_HINT_RANGE, "0.00,0.99,0.01"), "set_param", "get_param", PARAM_BIAS);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "angular_limit/enable"), "set_flag", "get_flag", FLAG_USE_LIMIT);
	// The two limits use their own accessors, so the property shows degrees while get_param with
	// the same limit's index returns radians.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "angular_limit/upper", PROPERTY_HINT_RANGE, "-180,180,0.1"), "_set_upper_limit", "_get_upper_limit");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "angular_limit/lower", PROPERTY_HINT_RANGE, "-180,180,0.1"), "_set_lower_limit", "_get_lower_limit");
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "angular_limit/bias", PROPERTY_HINT_RANGE, "0.01,0.99,0.01"), "set_param", "get_param", PARAM_LIMIT_BIAS);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "angular_limit/softness", PROPERTY_HINT_RANGE, "0.01,16,0.01"), "set_param", "get_param", PARAM_LIMIT_SOFTNESS);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "angular_limit/relaxation", PROPERTY_HINT_RANGE, "0.01,16,0.01"), "set_param", "get_param", PARAM_LIMIT_RELAXATION);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "motor/enable"), "set_flag", "get_flag", FLAG_ENABLE_MOTOR);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "motor/target_velocity", PROPERTY_HINT_RANGE, "-200,200,0.01,or_greater,or_lesser"), "set_param", "get_param", PARAM_MOTOR_TARGET_VELOCITY);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "motor/max_impulse", PROPERTY_HINT_RANGE, "0.01,1024,0.01"), "set_param", "get_param", PARAM_MOTOR_MAX_IMPULSE);

	BIND_ENUM_CONSTANT(PARAM_BIAS);
	BIND_ENUM_CONSTANT(PARAM_LIMIT_UPPER);
	BIND_ENUM_CONSTANT(PARAM_LIMIT_LOWER);
	BIND_ENUM_CONSTANT(PARAM_LIMIT_BIAS);
	BIND_ENUM_CONSTANT(PARAM_LIMIT_SOFTNESS);
	BIND_ENUM_CONSTANT(PARAM_LIMIT_RELAXATION);
	BIND_ENUM_CONSTANT(PARAM_MOTOR_TARGET_VELOCITY);
	BIND_ENUM_CONSTANT(PARAM_MOTOR_MAX_IMPULSE);
	BIND_ENUM_CONSTANT(PARAM_MAX);
	BIND_ENUM_CONSTANT(FLAG_USE_LIMIT);
	BIND_ENUM_CONSTANT(FLAG_ENABLE_MOTOR);
	BIND_ENUM_CONSTANT(FLAG_MAX);
}

// Written directly into the array, as there is no server joint to inform yet. The limits of plus
// and minus half pi appear in the properties as 90 and -90 degrees.
HingeJoint::HingeJoint() {
	params[PARAM_BIAS] = 0.3;
	params[PARAM_LIMIT_UPPER] = Math_PI * 0.5;
	params[PARAM_LIMIT_LOWER] = -Math_PI * 0.5;
	params[PARAM_LIMIT_BIAS] = 0.3;
	params[PARAM_LIMIT_SOFTNESS] = 0.9;
	params[PARAM_LIMIT_RELAXATION] = 1.0;
	params[PARAM_MOTOR_TARGET_VELOCITY] = 1;
	params[PARAM_MOTOR_MAX_IMPULSE] = 1;
}

// SliderJoint.

RID SliderJoint::_configure_joint(PhysicsBody *body_a, PhysicsBody *body_b) {
	// Both frames come from the joint node's transform, so its orientation sets the direction of
	// sliding.
	PhysicsServer *ps = _joint_server();
	Transform frame_a, frame_b;
	_joint_frames(body_a, body_b, frame_a, frame_b);
	RID j = ps->joint_create_slider(body_a->get_rid(), frame_a, body_b ? body_b->get_rid() : RID(), frame_b);
	if (!j.is_valid()) {
		return j;
	}
	// Includes the two angular limits, which are already stored in radians and need no conversion
	// here.
	for (int i = 0; i < int(PARAM_MAX); i++) {
		ps->slider_joint_set_param(j, PhysicsServer::SliderJointParam(i), params[i]);
	}
	return j;
}

// Distances and angles share this setter. It cannot tell them apart, so an angular limit passed to
// it must already be in radians.
void SliderJoint::set_param(Param p_param, real_t p_value) {
	FAIL_INDEX(p_param, PARAM_MAX);
	FAIL_IF(!std::isfinite(p_value));
	params[p_param] = p_value;
	if (get_joint().is_valid()) {
		_joint_server()->slider_joint_set_param(get_joint(), PhysicsServer::SliderJointParam(p_param), p_value);
	}
}

real_t SliderJoint::get_param(Param p_param) const {
	FAIL_INDEX_V(p_param, PARAM_MAX, 0);
	return params[p_param];
}

// An input of 180 is stored as pi. As with the hinge, the checks and the live update are left to
// set_param.
void SliderJoint::_set_upper_limit_angular(real_t p_limit) {
	set_param(PARAM_ANGULAR_LIMIT_UPPER, _deg_to_rad(p_limit));
}

real_t SliderJoint::_get_upper_limit_angular() const {
	return _rad_to_deg(params[PARAM_ANGULAR_LIMIT_UPPER]);
}

void SliderJoint::_set_lower_limit_angular(real_t p_limit) {
	set_param(PARAM_ANGULAR_LIMIT_LOWER, _deg_to_rad(p_limit));
}

real_t SliderJoint::_get_lower_limit_angular() const {
	return _rad_to_deg(params[PARAM_ANGULAR_LIMIT_LOWER]);
}

void SliderJoint::_bind_methods() {
	ClassDB::bind_method("set_param", &SliderJoint::set_param);
	ClassDB::bind_method("get_param", &SliderJoint::get_param);
	ClassDB::bind_method("_set_upper_limit_angular", &SliderJoint::_set_upper_limit_angular);
	ClassDB::bind_method("_get_upper_limit_angular", &SliderJoint::_get_upper_limit_angular);
	ClassDB::bind_method("_set_lower_limit_angular", &SliderJoint::_set_lower_limit_angular);
	ClassDB::bind_method("_get_lower_limit_angular", &SliderJoint::_get_lower_limit_angular);

	struct Row {
		const char *name;
		const char *hint;
	};
	// The position in the table is the parameter's index: row i names and bounds parameter i. A
	// new parameter needs its row at the same place as in the enum, and its starting value at the
	// same place in the constructor's table, or properties would silently act on the wrong value.
	static const Row rows[PARAM_MAX] = {
		{ "linear_limit/upper_distance", "-1024,1024,0.01" },
		{ "linear_limit/lower_distance", "-1024,1024,0.01" },
		{ "linear_limit/softness", "0.01,16.0,0.01" },
		{ "linear_limit/restitution", "0.01,16.0,0.01" },
		{ "linear_limit/damping", "0,16.0,0.01" },
		{ "linear_motion/softness", "0.01,16.0,0.01" },
		{ "linear_motion/restitution", "0.01,16.0,0.01" },
		{ "linear_motion/damping", "0,16.0,0.01" },
		{ "linear_ortho/softness", "0.01,16.0,0.01" },
		{ "linear_ortho/restitution", "0.01,16.0,0.01" },
		{ "linear_ortho/damping", "0,16.0,0.01" },
		{ "angular_limit/upper_angle", "-180,180,0.1" },
		{ "angular_limit/lower_angle", "-180,180,0.1" },
		{ "angular_limit/softness", "0.01,16.0,0.01" },
		{ "angular_limit/restitution", "0.01,16.0,0.01" },
		{ "angular_limit/damping", "0,16.0,0.01" },
		{ "angular_motion/softness", "0.01,16.0,0.01" },
		{ "angular_motion/restitution", "0.01,16.0,0.01" },
		{ "angular_motion/damping", "0,16.0,0.01" },
		{ "angular_ortho/softness", "0.01,16.0,0.01" },
		{ "angular_ortho/restitution", "0.01,16.0,0.01" },
		{ "angular_ortho/damping", "0,16.0,0.01" },
	};
	for (int i = 0; i < int(PARAM_MAX); i++) {
		const PropertyInfo info(Variant::REAL, rows[i].name, PROPERTY_HINT_RANGE, rows[i].hint);
		// These two rows are shown in degrees and so need the converting accessors. Registered
		// like the rest, they would show and accept radians under a range meant for -180 to 180.
		if (i == PARAM_ANGULAR_LIMIT_UPPER) {
			ADD_PROPERTY(info, "_set_upper_limit_angular", "_get_upper_limit_angular");
		} else if (i == PARAM_ANGULAR_LIMIT_LOWER) {
			ADD_PROPERTY(info, "_set_lower_limit_angular", "_get_lower_limit_angular");
		} else {
			// The loop index is also the parameter index that the shared setter and getter
			// receive.
			ADD_PROPERTYI(info, "set_param", "get_param", i);
		}
	}

	BIND_ENUM_CONSTANT(PARAM_LINEAR_LIMIT_UPPER);
	BIND_ENUM_CONSTANT(PARAM_LINEAR_LIMIT_LOWER);
	BIND_ENUM_CONSTANT(PARAM_LINEAR_LIMIT_SOFTNESS);
	BIND_ENUM_CONSTANT(PARAM_LINEAR_LIMIT_RESTITUTION);
	BIND_ENUM_CONSTANT(PARAM_LINEAR_LIMIT_DAMPING);
	BIND_ENUM_CONSTANT(PARAM_LINEAR_MOTION_SOFTNESS);
	BIND_ENUM_CONSTANT(PARAM_LINEAR_MOTION_RESTITUTION);
	BIND_ENUM_CONSTANT(PARAM_LINEAR_MOTION_DAMPING);
	BIND_ENUM_CONSTANT(PARAM_LINEAR_ORTHOGONAL_SOFTNESS);
	BIND_ENUM_CONSTANT(PARAM_LINEAR_ORTHOGONAL_RESTITUTION);
	BIND_ENUM_CONSTANT(PARAM_LINEAR_ORTHOGONAL_DAMPING);
	BIND_ENUM_CONSTANT(PARAM_ANGULAR_LIMIT_UPPER);
	BIND_ENUM_CONSTANT(PARAM_ANGULAR_LIMIT_LOWER);
	BIND_ENUM_CONSTANT(PARAM_ANGULAR_LIMIT_SOFTNESS);
	BIND_ENUM_CONSTANT(PARAM_ANGULAR_LIMIT_RESTITUTION);
	BIND_ENUM_CONSTANT(PARAM_ANGULAR_LIMIT_DAMPING);
	BIND_ENUM_CONSTANT(PARAM_ANGULAR_MOTION_SOFTNESS);
	BIND_ENUM_CONSTANT(PARAM_ANGULAR_MOTION_RESTITUTION);
	BIND_ENUM_CONSTANT(PARAM_ANGULAR_MOTION_DAMPING);
	BIND_ENUM_CONSTANT(PARAM_ANGULAR_ORTHOGONAL_SOFTNESS);
	BIND_ENUM_CONSTANT(PARAM_ANGULAR_ORTHOGONAL_RESTITUTION);
	BIND_ENUM_CONSTANT(PARAM_ANGULAR_ORTHOGONAL_DAMPING);
	BIND_ENUM_CONSTANT(PARAM_MAX);
}

SliderJoint::SliderJoint() {
	// Listed in parameter order, the same order as the property table above. The linear limits
	// start as a range from -1 to 1, while both angular limits start at 0. The table is static, so
	// it is built once and copied into each new joint.
	static const real_t initial[PARAM_MAX] = {
		1.0, -1.0, 1.0, 0.7, 1.0, // linear limit
		1.0, 0.7, 0.0, // linear motion
		1.0, 0.7, 1.0, // linear orthogonal
		0.0, 0.0, 1.0, 0.7, 0.0, // angular limit
		1.0, 0.7, 1.0, // angular motion
		1.0, 0.7, 1.0, // angular orthogonal
	};
	for (int i = 0; i < int(PARAM_MAX); i++) {
		params[i] = initial[i];
	}
}

// ConeTwistJoint.

RID ConeTwistJoint::_configure_joint(PhysicsBody *body_a, PhysicsBody *body_b) {
	// Swing and twist are measured against the joint's axes, so this builder too works from full
	// frames and not from a point.
	PhysicsServer *ps = _joint_server();
	Transform frame_a, frame_b;
	_joint_frames(body_a, body_b, frame_a, frame_b);
	RID j = ps->joint_create_cone_twist(body_a->get_rid(), frame_a, body_b ? body_b->get_rid() : RID(), frame_b);
	if (!j.is_valid()) {
		return j;
	}
	for (int i = 0; i < int(PARAM_MAX); i++) {
		ps->cone_twist_joint_set_param(j, PhysicsServer::ConeTwistJointParam(i), params[i]);
	}
	return j;
}

// Takes the two spans in radians. A refused value leaves the earlier one in force, both here and
// on the server.
void ConeTwistJoint::set_param(Param p_param, real_t p_value) {
	FAIL_INDEX(p_param, PARAM_MAX);
	FAIL_IF(!std::isfinite(p_value));
	params[p_param] = p_value;
	if (get_joint().is_valid()) {
		_joint_server()->cone_twist_joint_set_param(get_joint(), PhysicsServer::ConeTwistJointParam(p_param), p_value);
	}
}

real_t ConeTwistJoint::get_param(Param p_param) const {
	FAIL_INDEX_V(p_param, PARAM_MAX, 0);
	return params[p_param];
}

// Degrees in, radians stored: 45 becomes about 0.785.
void ConeTwistJoint::_set_swing_span(real_t p_span) {
	set_param(PARAM_SWING_SPAN, _deg_to_rad(p_span));
}

real_t ConeTwistJoint::_get_swing_span() const {
	return _rad_to_deg(params[PARAM_SWING_SPAN]);
}

// No wrapping to one turn takes place, so 720 degrees is stored as 4 pi and reads back as 720.
void ConeTwistJoint::_set_twist_span(real_t p_span) {
	set_param(PARAM_TWIST_SPAN, _deg_to_rad(p_span));
}

real_t ConeTwistJoint::_get_twist_span() const {
	return _rad_to_deg(params[PARAM_TWIST_SPAN]);
}

void ConeTwistJoint::_bind_methods() {
	ClassDB::bind_method("set_param", &ConeTwistJoint::set_param);
	ClassDB::bind_method("get_param", &ConeTwistJoint::get_param);
	ClassDB::bind_method("_set_swing_span", &ConeTwistJoint::_set_swing_span);
	ClassDB::bind_method("_get_swing_span", &ConeTwistJoint::_get_swing_span);
	ClassDB::bind_method("_set_twist_span", &ConeTwistJoint::_set_twist_span);
	ClassDB::bind_method("_get_twist_span", &ConeTwistJoint::_get_twist_span);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "swing_span", PROPERTY_HINT_RANGE, "-180,180,0.1"), "_set_swing_span", "_get_swing_span");
	// The range goes far beyond a full turn, about 111 turns each way, which works because the
	// angle is stored as given and not reduced.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "twist_span", PROPERTY_HINT_RANGE, "-40000,40000,0.1"), "_set_twist_span", "_get_twist_span");
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "bias", PROPERTY_HINT_RANGE, "0.01,16.0,0.01"), "set_param", "get_param", PARAM_BIAS);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "softness", PROPERTY_HINT_RANGE, "0.01,16.0,0.01"), "set_param", "get_param", PARAM_SOFTNESS);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "relaxation", PROPERTY_HINT_RANGE, "0.01,16.0,0.01"), "set_param", "get_param", PARAM_RELAXATION);

	BIND_ENUM_CONSTANT(PARAM_SWING_SPAN);
	BIND_ENUM_CONSTANT(PARAM_TWIST_SPAN);
	BIND_ENUM_CONSTANT(PARAM_BIAS);
	BIND_ENUM_CONSTANT(PARAM_SOFTNESS);
	BIND_ENUM_CONSTANT(PARAM_RELAXATION);
	BIND_ENUM_CONSTANT(PARAM_MAX);
}

// The spans start at 45 degrees of swing and 180 degrees of twist, held in radians like later
// values.
ConeTwistJoint::ConeTwistJoint() {
	params[PARAM_SWING_SPAN] = Math_PI * 0.25;
	params[PARAM_TWIST_SPAN] = Math_PI;
	params[PARAM_BIAS] = 0.3;
	params[PARAM_SOFTNESS] = 0.8;
	params[PARAM_RELAXATION] = 1.0;
}

// Generic6DOFJoint.

RID Generic6DOFJoint::_configure_joint(PhysicsBody *body_a, PhysicsBody *body_b) {
	// The two frames define the X, Y and Z axes to which the per-axis limits, motors and springs
	// below refer.
	PhysicsServer *ps = _joint_server();
	Transform frame_a, frame_b;
	_joint_frames(body_a, body_b, frame_a, frame_b);
	RID j = ps->joint_create_generic_6dof(body_a->get_rid(), frame_a, body_b ? body_b->get_rid() : RID(), frame_b);
	if (!j.is_valid()) {
		return j;
	}
	// Each parameter goes out for the three axes before the next parameter starts, and the
	// switches follow once the numbers are in place. The axis number is cast to the server's axis
	// type, with 0, 1 and 2 for X, Y and Z.
	for (int i = 0; i < int(PARAM_MAX); i++) {
		for (int axis = 0; axis < 3; axis++) {
			ps->generic_6dof_joint_set_param(j, Vector3::Axis(axis), PhysicsServer::G6DOFJointAxisParam(i), _params(axis)[i]);
		}
	}
	for (int i = 0; i < int(FLAG_MAX); i++) {
		for (int axis = 0; axis < 3; axis++) {
			ps->generic_6dof_joint_set_flag(j, Vector3::Axis(axis), PhysicsServer::G6DOFJointAxisFlag(i), _flags(axis)[i]);
		}
	}
	return j;
}

// The common end of the three public parameter setters. It checks the value but not the indices,
// so callers must have checked p_param first. A value that is not finite changes neither the
// stored array nor the live joint.
void Generic6DOFJoint::_store_param(int p_axis, int p_param, real_t p_value) {
	FAIL_IF(!std::isfinite(p_value));
	_params(p_axis)[p_param] = p_value;
	if (get_joint().is_valid()) {
		_joint_server()->generic_6dof_joint_set_param(get_joint(), Vector3::Axis(p_axis), PhysicsServer::G6DOFJointAxisParam(p_param), p_value);
	}
}

// The same path for switches, again with the index check left to the caller.
void Generic6DOFJoint::_store_flag(int p_axis, int p_flag, bool p_value) {
	_flags(p_axis)[p_flag] = p_value;
	if (get_joint().is_valid()) {
		_joint_server()->generic_6dof_joint_set_flag(get_joint(), Vector3::Axis(p_axis), PhysicsServer::G6DOFJointAxisFlag(p_flag), p_value);
	}
}

// The index is checked here because _store_param uses it on the array directly. The X, Y and Z
// setters differ only in the axis number they pass, and angles are expected in radians.
void Generic6DOFJoint::set_param_x(Param p_param, real_t p_value) {
	FAIL_INDEX(p_param, PARAM_MAX);
	_store_param(0, p_param, p_value);
}

// Reads the X array directly and gives 0 for an index out of range.
real_t Generic6DOFJoint::get_param_x(Param p_param) const {
	FAIL_INDEX_V(p_param, PARAM_MAX, 0);
	return params_x[p_param];
}

// Axis 1; X and Z keep their own values, so limiting one axis leaves the others as they were.
void Generic6DOFJoint::set_param_y(Param p_param, real_t p_value) {
	FAIL_INDEX(p_param, PARAM_MAX);
	_store_param(1, p_param, p_value);
}

real_t Generic6DOFJoint::get_param_y(Param p_param) const {
	FAIL_INDEX_V(p_param, PARAM_MAX, 0);
	return params_y[p_param];
}

// Axis 2, with the same checks as the setters for X and Y.
void Generic6DOFJoint::set_param_z(Param p_param, real_t p_value) {
	FAIL_INDEX(p_param, PARAM_MAX);
	_store_param(2, p_param, p_value);
}

real_t Generic6DOFJoint::get_param_z(Param p_param) const {
	FAIL_INDEX_V(p_param, PARAM_MAX, 0);
	return params_z[p_param];
}

// Checks the index and leaves storing and sending to _store_flag, with axis 0.
void Generic6DOFJoint::set_flag_x(Flag p_flag, bool p_enabled) {
	FAIL_INDEX(p_flag, FLAG_MAX);
	_store_flag(0, p_flag, p_enabled);
}

// An index out of range reads as false, the same as a switch that is off.
bool Generic6DOFJoint::get_flag_x(Flag p_flag) const {
	FAIL_INDEX_V(p_flag, FLAG_MAX, false);
	return flags_x[p_flag];
}

void Generic6DOFJoint::set_flag_y(Flag p_flag, bool p_enabled) {
	FAIL_INDEX(p_flag, FLAG_MAX);
	_store_flag(1, p_flag, p_enabled);
}

bool Generic6DOFJoint::get_flag_y(Flag p_flag) const {
	FAIL_INDEX_V(p_flag, FLAG_MAX, false);
	return flags_y[p_flag];
}

// Axis 2 of the switches. The switch and the numbers it governs are stored separately, so turning
// a limit off keeps its distances or angles for later.
void Generic6DOFJoint::set_flag_z(Flag p_flag, bool p_enabled) {
	FAIL_INDEX(p_flag, FLAG_MAX);
	_store_flag(2, p_flag, p_enabled);
}

bool Generic6DOFJoint::get_flag_z(Flag p_flag) const {
	FAIL_INDEX_V(p_flag, FLAG_MAX, false);
	return flags_z[p_flag];
}

void Generic6DOFJoint::set_precision(int p_precision) {
	precision = p_precision;
	if (get_joint().is_valid()) {
		_joint_server()->generic_6dof_joint_set_precision(get_joint(), precision);
	}
}

void Generic6DOFJoint::_bind_methods() {
	// The names bound here, and those of the parameter and switch accessors below, follow a fixed
	// pattern, because the property loop further down assembles them from pieces. Renaming one
	// without changing the loop would leave its property without an accessor.
	ClassDB::bind_method("_set_angular_hi_limit_x", &Generic6DOFJoint::_set_angular_hi_limit_x);
	ClassDB::bind_method("_get_angular_hi_limit_x", &Generic6DOFJoint::_get_angular_hi_limit_x);
	ClassDB::bind_method("_set_angular_lo_limit_x", &Generic6DOFJoint::_set_angular_lo_limit_x);
	ClassDB::bind_method("_get_angular_lo_limit_x", &Generic6DOFJoint::_get_angular_lo_limit_x);
	ClassDB::bind_method("_set_angular_hi_limit_y", &Generic6DOFJoint::_set_angular_hi_limit_y);
	ClassDB::bind_method("_get_angular_hi_limit_y", &Generic6DOFJoint::_get_angular_hi_limit_y);
	ClassDB::bind_method("_set_angular_lo_limit_y", &Generic6DOFJoint::_set_angular_lo_limit_y);
	ClassDB::bind_method("_get_angular_lo_limit_y", &Generic6DOFJoint::_get_angular_lo_limit_y);
	ClassDB::bind_method("_set_angular_hi_limit_z", &Generic6DOFJoint::_set_angular_hi_limit_z);
	ClassDB::bind_method("_get_angular_hi_limit_z", &Generic6DOFJoint::_get_angular_hi_limit_z);
	ClassDB::bind_method("_set_angular_lo_limit_z", &Generic6DOFJoint::_set_angular_lo_limit_z);
	ClassDB::bind_method("_get_angular_lo_limit_z", &Generic6DOFJoint::_get_angular_lo_limit_z);

	ClassDB::bind_method("set_param_x", &Generic6DOFJoint::set_param_x);
	ClassDB::bind_method("get_param_x", &Generic6DOFJoint::get_param_x);
	ClassDB::bind_method("set_param_y", &Generic6DOFJoint::set_param_y);
	ClassDB::bind_method("get_param_y", &Generic6DOFJoint::get_param_y);
	ClassDB::bind_method("set_param_z", &Generic6DOFJoint::set_param_z);
	ClassDB::bind_method("get_param_z", &Generic6DOFJoint::get_param_z);

	ClassDB::bind_method("set_flag_x", &Generic6DOFJoint::set_flag_x);
	ClassDB::bind_method("get_flag_x", &Generic6DOFJoint::get_flag_x);
	ClassDB::bind_method("set_flag_y", &Generic6DOFJoint::set_flag_y);
	ClassDB::bind_method("get_flag_y", &Generic6DOFJoint::get_flag_y);
	ClassDB::bind_method("set_flag_z", &Generic6DOFJoint::set_flag_z);
	ClassDB::bind_method("get_flag_z", &Generic6DOFJoint::get_flag_z);

	ClassDB::bind_method("set_precision", &Generic6DOFJoint::set_precision);
	ClassDB::bind_method("get_precision", &Generic6DOFJoint::get_precision);

	// One axis's rows: a switch (index >= 0 in flag), a parameter, or one
	// of the two degree pairs (hi, lo).
	enum Kind {
		FLAG,
		PARAM,
		HI,
		LO,
	};
	// For the degree pairs the index is -1 and is not read, since their accessors already stand
	// for one fixed limit. A null hint means that the property is registered without a range.
	struct Row {
		const char *group;
		const char *name;
		Kind kind;
		int index;
		const char *hint;
	};
	// Unlike the slider's table, this one need not follow the enum, because each row carries its
	// index. Its order is the order in which the properties are registered. It has 28 rows, 6
	// switches and 22 numbers, which makes 84 properties over three axes.
	static const Row rows[] = {
		{ "linear_limit", "enabled", FLAG, FLAG_ENABLE_LINEAR_LIMIT, nullptr },
		{ "linear_limit", "upper_distance", PARAM, PARAM_LINEAR_UPPER_LIMIT, nullptr },
		{ "linear_limit", "lower_distance", PARAM, PARAM_LINEAR_LOWER_LIMIT, nullptr },
		{ "linear_limit", "softness", PARAM, PARAM_LINEAR_LIMIT_SOFTNESS, "0.01,16,0.01" },
		{ "linear_limit", "restitution", PARAM, PARAM_LINEAR_RESTITUTION, "0.01,16,0.01" },
		{ "linear_limit", "damping", PARAM, PARAM_LINEAR_DAMPING, "0.01,16,0.01" },
		{ "linear_motor", "enabled", FLAG, FLAG_ENABLE_LINEAR_MOTOR, nullptr },
		{ "linear_motor", "target_velocity", PARAM, PARAM_LINEAR_MOTOR_TARGET_VELOCITY, nullptr },
		{ "linear_motor", "force_limit", PARAM, PARAM_LINEAR_MOTOR_FORCE_LIMIT, nullptr },
		{ "linear_spring", "enabled", FLAG, FLAG_ENABLE_LINEAR_SPRING, nullptr },
		{ "linear_spring", "stiffness", PARAM, PARAM_LINEAR_SPRING_STIFFNESS, nullptr },
		{ "linear_spring", "damping", PARAM, PARAM_LINEAR_SPRING_DAMPING, nullptr },
		{ "linear_spring", "equilibrium_point", PARAM, PARAM_LINEAR_SPRING_EQUILIBRIUM_POINT, nullptr },
		{ "angular_limit", "enabled", FLAG, FLAG_ENABLE_ANGULAR_LIMIT, nullptr },
		{ "angular_limit", "upper_angle", HI, -1, "-180,180,0.01" },
		{ "angular_limit", "lower_angle", LO, -1, "-180,180,0.01" },
		{ "angular_limit", "softness", PARAM, PARAM_ANGULAR_LIMIT_SOFTNESS, "0.01,16,0.01" },
		{ "angular_limit", "restitution", PARAM, PARAM_ANGULAR_RESTITUTION, "0.01,16,0.01" },
		{ "angular_limit", "damping", PARAM, PARAM_ANGULAR_DAMPING, "0.01,16,0.01" },
		{ "angular_limit", "force_limit", PARAM, PARAM_ANGULAR_FORCE_LIMIT, nullptr },
		{ "angular_limit", "erp", PARAM, PARAM_ANGULAR_ERP, nullptr },
		{ "angular_motor", "enabled", FLAG, FLAG_ENABLE_MOTOR, nullptr },
		{ "angular_motor", "target_velocity", PARAM, PARAM_ANGULAR_MOTOR_TARGET_VELOCITY, nullptr },
		{ "angular_motor", "force_limit", PARAM, PARAM_ANGULAR_MOTOR_FORCE_LIMIT, nullptr },
		{ "angular_spring", "enabled", FLAG, FLAG_ENABLE_ANGULAR_SPRING, nullptr },
		{ "angular_spring", "stiffness", PARAM, PARAM_ANGULAR_SPRING_STIFFNESS, nullptr },
		{ "angular_spring", "damping", PARAM, PARAM_ANGULAR_SPRING_DAMPING, nullptr },
		{ "angular_spring", "equilibrium_point", PARAM, PARAM_ANGULAR_SPRING_EQUILIBRIUM_POINT, nullptr },
	};
	static const char *const axes[3] = { "x", "y", "z" };
	// The axis is the outer loop, so the whole set for X is registered before Y begins.
	for (int axis = 0; axis < 3; axis++) {
		const String suffix = String("_") + axes[axis];
		for (const Row &row : rows) {
			// For the X axis, the first row becomes "linear_limit_x/enabled".
			const String name = String(row.group) + suffix + "/" + row.name;
			if (row.kind == FLAG) {
				// The accessor name carries the axis and the index carries the switch: on X this
				// is "set_flag_x" with FLAG_ENABLE_LINEAR_LIMIT for the first row. Switches are
				// done at this point, since what follows builds a property of real type.
				ADD_PROPERTYI(PropertyInfo(Variant::BOOL, name), StringName("set_flag" + suffix), StringName("get_flag" + suffix), row.index);
				continue;
			}
			const PropertyInfo info = row.hint ? PropertyInfo(Variant::REAL, name, PROPERTY_HINT_RANGE, row.hint) : PropertyInfo(Variant::REAL, name);
			if (row.kind == PARAM) {
				ADD_PROPERTYI(info, StringName("set_param" + suffix), StringName("get_param" + suffix), row.index);
			} else {
				// The pieces join to "_set_angular_hi_limit_x" for the upper angle on X, one of
				// the names bound at the top of this method.
				const String which = row.kind == HI ? "hi" : "lo";
				ADD_PROPERTY(info, StringName("_set_angular_" + which + "_limit" + suffix), StringName("_get_angular_" + which + "_limit" + suffix));
			}
		}
	}
	// Registered after the loops because it is a single value for the whole joint, not one for
	// each axis.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "precision", PROPERTY_HINT_RANGE, "1,99999,1"), "set_precision", "get_precision");

	BIND_ENUM_CONSTANT(PARAM_LINEAR_LOWER_LIMIT);
	BIND_ENUM_CONSTANT(PARAM_LINEAR_UPPER_LIMIT);
	BIND_ENUM_CONSTANT(PARAM_LINEAR_LIMIT_SOFTNESS);
	BIND_ENUM_CONSTANT(PARAM_LINEAR_RESTITUTION);
	BIND_ENUM_CONSTANT(PARAM_LINEAR_DAMPING);
	BIND_ENUM_CONSTANT(PARAM_LINEAR_MOTOR_TARGET_VELOCITY);
	BIND_ENUM_CONSTANT(PARAM_LINEAR_MOTOR_FORCE_LIMIT);
	BIND_ENUM_CONSTANT(PARAM_ANGULAR_LOWER_LIMIT);
	BIND_ENUM_CONSTANT(PARAM_ANGULAR_UPPER_LIMIT);
	BIND_ENUM_CONSTANT(PARAM_ANGULAR_LIMIT_SOFTNESS);
	BIND_ENUM_CONSTANT(PARAM_ANGULAR_DAMPING);
	BIND_ENUM_CONSTANT(PARAM_ANGULAR_RESTITUTION);
	BIND_ENUM_CONSTANT(PARAM_ANGULAR_FORCE_LIMIT);
	BIND_ENUM_CONSTANT(PARAM_ANGULAR_ERP);
	BIND_ENUM_CONSTANT(PARAM_ANGULAR_MOTOR_TARGET_VELOCITY);
	BIND_ENUM_CONSTANT(PARAM_ANGULAR_MOTOR_FORCE_LIMIT);
	BIND_ENUM_CONSTANT(PARAM_MAX);
	BIND_ENUM_CONSTANT(FLAG_ENABLE_LINEAR_LIMIT);
	BIND_ENUM_CONSTANT(FLAG_ENABLE_ANGULAR_LIMIT);
	BIND_ENUM_CONSTANT(FLAG_ENABLE_LINEAR_SPRING);
	BIND_ENUM_CONSTANT(FLAG_ENABLE_ANGULAR_SPRING);
	BIND_ENUM_CONSTANT(FLAG_ENABLE_MOTOR);
	BIND_ENUM_CONSTANT(FLAG_ENABLE_LINEAR_MOTOR);
	BIND_ENUM_CONSTANT(FLAG_MAX);
}

Generic6DOFJoint::Generic6DOFJoint() {
	// These values are placed by position, so they must follow the parameter enum and not the
	// order of the property table, where each upper limit comes before the lower one. Inserting a
	// parameter into the enum means inserting its starting value at the same position here.
	static const real_t initial[PARAM_MAX] = {
		0.0, 0.0, 0.7, 0.5, 1.0, 0.0, 0.0, // linear limit and motor
		0.01, 0.01, 0.0, // linear spring
		0.0, 0.0, 0.5, 1.0, 0.0, 0.0, 0.5, // angular limit
		0.0, 300.0, // angular motor
		0.0, 0.0, 0.0, // angular spring
	};
	// The first two of the six switches start on and the other four off, again by position in the
	// enum.
	static const bool initial_flags[FLAG_MAX] = { true, true, false, false, false, false };
	// The three axes start out identical. The arrays are filled directly, since no server joint
	// exists yet that would need to be told.
	for (int axis = 0; axis < 3; axis++) {
		for (int i = 0; i < int(PARAM_MAX); i++) {
			_params(axis)[i] = initial[i];
		}
		for (int i = 0; i < int(FLAG_MAX); i++) {
			_flags(axis)[i] = initial_flags[i];
		}
	}
}
