#pragma once

#include "scene/2d/node_2d.h"

class PhysicsBody2D;

// Ties two 2D bodies, named by node paths, together through a joint of the
// physics server, placed by the node's global transform when the joint is
// built (on ready, and again whenever a path or the collision switch
// changes). Moving the node afterwards does not move the joint.
//
// The joint watches its two bodies leave the tree and frees its server joint
// first, so a teardown never hands the server the RIDs of freed bodies.
class Joint2D : public Node2D {
	TDCLASS(Joint2D, Node2D);

	RID joint;
	RID ba, bb;
	ObjectID body_a_id = 0;
	ObjectID body_b_id = 0;

	NodePath a;
	NodePath b;
	real_t bias = 0;
	bool exclude_from_collision = true;

	void _watch_bodies(bool p_watch);
	void _body_exit_tree();

protected:
	void _update_joint(bool p_only_free = false);
	void _notification(int p_what);
	static void _bind_methods();

	// Makes the server joint and pushes the kind's own parameters.
	virtual RID _configure_joint(PhysicsBody2D *body_a, PhysicsBody2D *body_b) = 0;
	RID get_joint() const { return joint; }

public:
	void set_node_a(const NodePath &p_node_a);
	NodePath get_node_a() const { return a; }
	void set_node_b(const NodePath &p_node_b);
	NodePath get_node_b() const { return b; }
	void set_bias(real_t p_bias);
	real_t get_bias() const { return bias; }
	void set_exclude_nodes_from_collision(bool p_enable);
	bool get_exclude_nodes_from_collision() const { return exclude_from_collision; }
};

// A pin at the node's position.
class PinJoint2D : public Joint2D {
	TDCLASS(PinJoint2D, Joint2D);

	real_t softness = 0;

protected:
	static void _bind_methods();
	RID _configure_joint(PhysicsBody2D *body_a, PhysicsBody2D *body_b) override;

public:
	void set_softness(real_t p_softness);
	real_t get_softness() const { return softness; }
};

// A groove fixed to body A from the node's position along its local y axis,
// with body B's anchor on it.
class GrooveJoint2D : public Joint2D {
	TDCLASS(GrooveJoint2D, Joint2D);

	real_t length = 50;
	real_t initial_offset = 25;

protected:
	static void _bind_methods();
	RID _configure_joint(PhysicsBody2D *body_a, PhysicsBody2D *body_b) override;

public:
	void set_length(real_t p_length);
	real_t get_length() const { return length; }
	void set_initial_offset(real_t p_initial_offset);
	real_t get_initial_offset() const { return initial_offset; }
};

// A spring from the node's position to a point along its local y axis. A
// rest length of 0 leaves the server's: the anchors' distance at creation.
class DampedSpringJoint2D : public Joint2D {
	TDCLASS(DampedSpringJoint2D, Joint2D);

	real_t stiffness = 20;
	real_t damping = 1;
	real_t rest_length = 0;
	real_t length = 50;

protected:
	static void _bind_methods();
	RID _configure_joint(PhysicsBody2D *body_a, PhysicsBody2D *body_b) override;

public:
	void set_length(real_t p_length);
	real_t get_length() const { return length; }
	void set_rest_length(real_t p_rest_length);
	real_t get_rest_length() const { return rest_length; }
	void set_damping(real_t p_damping);
	real_t get_damping() const { return damping; }
	void set_stiffness(real_t p_stiffness);
	real_t get_stiffness() const { return stiffness; }
};
