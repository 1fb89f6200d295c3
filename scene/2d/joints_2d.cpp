/*
 * Keeps one joint on the physics server in step with two bodies that are named by node paths.
 * Joint2D._update_joint is the centre: it tears down the current joint, looks up both bodies again
 * and calls the subclass's _configure_joint, which creates the server object and sets the
 * parameters of its own kind. Setters either rebuild through it or push a single parameter to the
 * live joint. The joint RID, the two body RIDs and the two instance ids are set together after a
 * build and cleared together on teardown, which also runs when the node or a watched body leaves
 * the tree.
 */
#include "scene/2d/joints_2d.h"

#include "core/class_db.h"
#include "core/object_db.h"
#include "scene/2d/physics_body_2d.h"
#include "scene/scene_string_names.h"
#include "servers/physics_2d_server.h"

// The hint of a node path whose accepted class is named in the hint string.
static const PropertyHint JOINT_NODE_PATH_HINT = PropertyHint(35);

// Bodies are looked up by instance id instead of a kept pointer, so one that has already been
// destroyed is skipped and not dereferenced.
void Joint2D::_watch_bodies(bool p_watch) {
	const ObjectID ids[2] = { body_a_id, body_b_id };
	for (int i = 0; i < 2; i++) {
		Node *body = Object::cast_to<Node>(ObjectDB::get_instance(ids[i]));
		// When both paths lead to the same body, the second pass is skipped, so the signal is not
		// connected twice to the same method.
		if (!body || (i == 1 && ids[1] == ids[0])) {
			continue;
		}
		const StringName &signal = SceneStringNames::get_singleton()->tree_exiting;
		if (p_watch) {
			body->connect(signal, this, "_body_exit_tree");
		} else if (body->is_connected(signal, this, "_body_exit_tree")) {
			body->disconnect(signal, this, "_body_exit_tree");
		}
	}
}

void Joint2D::_body_exit_tree() {
	// The body may be freed next: the joint goes while its RIDs are live.
	_update_joint(true);
}

// Teardown always comes first, so at most one server joint exists per node. With p_only_free, or
// outside the tree, it stops there; otherwise it builds anew from the current paths and settings.
void Joint2D::_update_joint(bool p_only_free) {
	if (joint.is_valid()) {
		Physics2DServer *ps = Physics2DServer::get_singleton();
		// Must run before the ids are cleared below, since they are the only way back to the
		// connected bodies.
		_watch_bodies(false);
		if (ba.is_valid() && bb.is_valid()) {
			// Building made each body an exception of the other: both go.
			ps->body_remove_collision_exception(ba, bb);
			ps->body_remove_collision_exception(bb, ba);
		}
		ps->free(joint);
		joint = RID();
		ba = RID();
		bb = RID();
		body_a_id = 0;
		body_b_id = 0;
	}
	// Setters called before the node enters the tree just store their values; the build happens at
	// NOTIFICATION_READY.
	if (p_only_free || !is_inside_tree()) {
		return;
	}

	// The has_node test turns a path that leads nowhere into a null node, which ends in no joint
	// instead of a failed get_node.
	Node *node_a = has_node(get_node_a()) ? get_node(get_node_a()) : nullptr;
	Node *node_b = has_node(get_node_b()) ? get_node(get_node_b()) : nullptr;
	PhysicsBody2D *body_a = Object::cast_to<PhysicsBody2D>(node_a);
	PhysicsBody2D *body_b = Object::cast_to<PhysicsBody2D>(node_b);
	if (!body_a || !body_b) {
		return;
	}
	joint = _configure_joint(body_a, body_b);
	// On refusal the body RIDs and ids stay cleared and no signal is connected, so the next call
	// has nothing to undo.
	if (!joint.is_valid()) {
		return;
	}
	// Bias is common to all joint kinds, so it is applied here and not in each _configure_joint.
	Physics2DServer::get_singleton()->joint_set_param(joint, Physics2DServer::JOINT_PARAM_BIAS, bias);
	ba = body_a->get_rid();
	bb = body_b->get_rid();
	body_a_id = body_a->get_instance_id();
	body_b_id = body_b->get_instance_id();
	// Needs both ids, so it follows their assignment.
	_watch_bodies(true);
	Physics2DServer::get_singleton()->joint_disable_collisions_between_bodies(joint, exclude_from_collision);
}

void Joint2D::set_node_a(const NodePath &p_node_a) {
	if (a == p_node_a) {
		return;
	}
	a = p_node_a;
	_update_joint();
}

void Joint2D::set_node_b(const NodePath &p_node_b) {
	if (b == p_node_b) {
		return;
	}
	b = p_node_b;
	_update_joint();
}

// Bias can change on a live joint, so no rebuild is needed.
void Joint2D::set_bias(real_t p_bias) {
	bias = p_bias;
	if (joint.is_valid()) {
		Physics2DServer::get_singleton()->joint_set_param(joint, Physics2DServer::JOINT_PARAM_BIAS, bias);
	}
}

// Rebuilds instead of switching the live joint, because teardown is what removes the mutual
// collision exceptions.
void Joint2D::set_exclude_nodes_from_collision(bool p_enable) {
	if (exclude_from_collision == p_enable) {
		return;
	}
	exclude_from_collision = p_enable;
	_update_joint();
}

void Joint2D::_notification(int p_what) {
	switch (p_what) {
		// Ready arrives after the whole added branch has entered the tree, so paths to nodes
		// further down the branch resolve too.
		case NOTIFICATION_READY: {
			_update_joint();
		} break;
		case NOTIFICATION_EXIT_TREE: {
			if (joint.is_valid()) {
				_update_joint(true);
			}
		} break;
	}
}

void Joint2D::_bind_methods() {
	// Bound because the tree_exiting connection calls it by name.
	ClassDB::bind_method("_body_exit_tree", &Joint2D::_body_exit_tree);
	ClassDB::bind_method("set_node_a", &Joint2D::set_node_a);
	ClassDB::bind_method("get_node_a", &Joint2D::get_node_a);
	ClassDB::bind_method("set_node_b", &Joint2D::set_node_b);
	ClassDB::bind_method("get_node_b", &Joint2D::get_node_b);
	ClassDB::bind_method("set_bias", &Joint2D::set_bias);
	ClassDB::bind_method("get_bias", &Joint2D::get_bias);
	ClassDB::bind_method("set_exclude_nodes_from_collision", &Joint2D::set_exclude_nodes_from_collision);
	ClassDB::bind_method("get_exclude_nodes_from_collision", &Joint2D::get_exclude_nodes_from_collision);

	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "node_a", JOINT_NODE_PATH_HINT, "CollisionObject2D"), "set_node_a", "get_node_a");
	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "node_b", JOINT_NODE_PATH_HINT, "CollisionObject2D"), "set_node_b", "get_node_b");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "bias", PROPERTY_HINT_RANGE, "0,0.9,0.001"), "set_bias", "get_bias");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "disable_collision"), "set_exclude_nodes_from_collision", "get_exclude_nodes_from_collision");
}

// PinJoint2D.

RID PinJoint2D::_configure_joint(PhysicsBody2D *body_a, PhysicsBody2D *body_b) {
	// The pin sits at this node's global origin, read once at build time.
	RID pj = Physics2DServer::get_singleton()->pin_joint_create(get_global_transform().get_origin(), body_a->get_rid(), body_b->get_rid());
	if (!pj.is_valid()) {
		return RID(); // Refused (and reported) by the server.
	}
	Physics2DServer::get_singleton()->pin_joint_set_param(pj, Physics2DServer::PIN_JOINT_SOFTNESS, softness);
	return pj;
}

void PinJoint2D::set_softness(real_t p_softness) {
	softness = p_softness;
	update();
	if (get_joint().is_valid()) {
		Physics2DServer::get_singleton()->pin_joint_set_param(get_joint(), Physics2DServer::PIN_JOINT_SOFTNESS, p_softness);
	}
}

void PinJoint2D::_bind_methods() {
	ClassDB::bind_method("set_softness", &PinJoint2D::set_softness);
	ClassDB::bind_method("get_softness", &PinJoint2D::get_softness);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "softness", PROPERTY_HINT_EXP_RANGE, "0.00,16,0.01"), "set_softness", "get_softness");
}

// GrooveJoint2D.

RID GrooveJoint2D::_configure_joint(PhysicsBody2D *body_a, PhysicsBody2D *body_b) {
	// The groove runs from the node's origin along its local y axis, and body B is anchored on
	// that line. Unrotated and unscaled at (100, 200), with length 50 and offset 20, it spans
	// (100, 200) to (100, 250) with the anchor at (100, 220). The node's rotation and scale apply
	// to both distances.
	const Transform2D gt = get_global_transform();
	const Vector2 groove_A1 = gt.get_origin();
	const Vector2 groove_A2 = gt.xform(Vector2(0, length));
	const Vector2 anchor_B = gt.xform(Vector2(0, initial_offset));
	return Physics2DServer::get_singleton()->groove_joint_create(groove_A1, groove_A2, anchor_B, body_a->get_rid(), body_b->get_rid());
}

// The ends are passed to the server only at creation, so a live joint takes a new length at its
// next rebuild; update() just redraws the node.
void GrooveJoint2D::set_length(real_t p_length) {
	length = p_length;
	update();
}

void GrooveJoint2D::set_initial_offset(real_t p_initial_offset) {
	initial_offset = p_initial_offset;
	update();
}

void GrooveJoint2D::_bind_methods() {
	ClassDB::bind_method("set_length", &GrooveJoint2D::set_length);
	ClassDB::bind_method("get_length", &GrooveJoint2D::get_length);
	ClassDB::bind_method("set_initial_offset", &GrooveJoint2D::set_initial_offset);
	ClassDB::bind_method("get_initial_offset", &GrooveJoint2D::get_initial_offset);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "length", PROPERTY_HINT_EXP_RANGE, "1,65535,1"), "set_length", "get_length");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "initial_offset", PROPERTY_HINT_EXP_RANGE, "1,65535,1"), "set_initial_offset", "get_initial_offset");
}

// DampedSpringJoint2D.

RID DampedSpringJoint2D::_configure_joint(PhysicsBody2D *body_a, PhysicsBody2D *body_b) {
	// Body A is anchored at the node's origin and body B at length along the local y axis.
	const Transform2D gt = get_global_transform();
	const Vector2 anchor_A = gt.get_origin();
	const Vector2 anchor_B = gt.xform(Vector2(0, length));
	Physics2DServer *ps = Physics2DServer::get_singleton();
	RID dsj = ps->damped_spring_joint_create(anchor_A, anchor_B, body_a->get_rid(), body_b->get_rid());
	if (!dsj.is_valid()) {
		return RID(); // Refused (and reported) by the server.
	}
	// Zero means no explicit rest length: the parameter is left as the server set it at creation.
	if (rest_length) {
		ps->damped_string_joint_set_param(dsj, Physics2DServer::DAMPED_STRING_REST_LENGTH, rest_length);
	}
	ps->damped_string_joint_set_param(dsj, Physics2DServer::DAMPED_STRING_STIFFNESS, stiffness);
	ps->damped_string_joint_set_param(dsj, Physics2DServer::DAMPED_STRING_DAMPING, damping);
	return dsj;
}

void DampedSpringJoint2D::set_length(real_t p_length) {
	length = p_length;
	update();
}

void DampedSpringJoint2D::set_rest_length(real_t p_rest_length) {
	rest_length = p_rest_length;
	update();
	if (get_joint().is_valid()) {
		// A live spring may hold an earlier explicit value, so zero has to send a replacement:
		// with length 60, a rest length of 0 sends 60, while 40 sends 40.
		Physics2DServer::get_singleton()->damped_string_joint_set_param(get_joint(), Physics2DServer::DAMPED_STRING_REST_LENGTH, p_rest_length ? p_rest_length : length);
	}
}

void DampedSpringJoint2D::set_damping(real_t p_damping) {
	damping = p_damping;
	update();
	if (get_joint().is_valid()) {
		Physics2DServer::get_singleton()->damped_string_joint_set_param(get_joint(), Physics2DServer::DAMPED_STRING_DAMPING, p_damping);
	}
}

void DampedSpringJoint2D::set_stiffness(real_t p_stiffness) {
	stiffness = p_stiffness;
	update();
	if (get_joint().is_valid()) {
		Physics2DServer::get_singleton()->damped_string_joint_set_param(get_joint(), Physics2DServer::DAMPED_STRING_STIFFNESS, p_stiffness);
	}
}

void DampedSpringJoint2D::_bind_methods() {
	ClassDB::bind_method("set_length", &DampedSpringJoint2D::set_length);
	ClassDB::bind_method("get_length", &DampedSpringJoint2D::get_length);
	ClassDB::bind_method("set_rest_length", &DampedSpringJoint2D::set_rest_length);
	ClassDB::bind_method("get_rest_length", &DampedSpringJoint2D::get_rest_length);
	ClassDB::bind_method("set_stiffness", &DampedSpringJoint2D::set_stiffness);
	ClassDB::bind_method("get_stiffness", &DampedSpringJoint2D::get_stiffness);
	ClassDB::bind_method("set_damping", &DampedSpringJoint2D::set_damping);
	ClassDB::bind_method("get_damping", &DampedSpringJoint2D::get_damping);

	// The ranges guide the editor only; the setters store whatever a script passes.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "length", PROPERTY_HINT_EXP_RANGE, "1,65535,1"), "set_length", "get_length");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "rest_length", PROPERTY_HINT_EXP_RANGE, "0,65535,1"), "set_rest_length", "get_rest_length");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "stiffness", PROPERTY_HINT_EXP_RANGE, "0.1,64,0.1"), "set_stiffness", "get_stiffness");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "damping", PROPERTY_HINT_EXP_RANGE, "0.01,16,0.01"), "set_damping", "get_damping");
}
