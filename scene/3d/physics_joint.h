#pragma once

#include "scene/3d/spatial.h"

class PhysicsBody;

// Ties two 3D bodies, named by node paths, together through a joint of the
// physics server, placed by the node's global transform when the joint is
// built: on ready, and again whenever a path or the collision switch
// changes. Moving the node or its bodies afterwards does not move the joint.
// The node's stored parameters are the authority: every new server joint
// receives all of them.
//
// The joint watches its bodies: when one leaves the tree (or is deleted,
// which leaves the tree first) the server joint goes while the bodies'
// RIDs are still live; when that body enters the tree again the joint is
// built anew.
class Joint : public Spatial {
	TDCLASS(Joint, Spatial);

	RID ba, bb;
	RID joint;

	NodePath a;
	NodePath b;
	int solver_priority = 1;
	bool exclude_from_collision = true;

	// The bodies of the last joint, watched for leaving and coming back.
	ObjectID body_a_id = 0;
	ObjectID body_b_id = 0;

	void _watch_bodies(bool p_watch);
	void _body_exit_tree();
	void _body_enter_tree();

protected:
	void _update_joint(bool p_only_free = false);
	void _notification(int p_what);
	static void _bind_methods();

	// Makes the server joint of the kind and sends all its parameters and
	// switches; body B may be null (a joint to the world).
	virtual RID _configure_joint(PhysicsBody *body_a, PhysicsBody *body_b) = 0;

	// The joint frame in each body's space (in world space without body B).
	void _joint_frames(PhysicsBody *body_a, PhysicsBody *body_b, Transform &r_frame_a, Transform &r_frame_b) const;

	// Degrees as the editor shows them, radians as they are stored.
	static real_t _deg_to_rad(real_t p_degrees) { return real_t(double(p_degrees) * 0.017453292519943295); }
	static real_t _rad_to_deg(real_t p_radians) { return real_t(double(p_radians) * 57.29577951308232); }

public:
	RID get_joint() const { return joint; }

	void set_node_a(const NodePath &p_node_a);
	NodePath get_node_a() const { return a; }
	void set_node_b(const NodePath &p_node_b);
	NodePath get_node_b() const { return b; }

	void set_solver_priority(int p_priority);
	int get_solver_priority() const { return solver_priority; }

	void set_exclude_nodes_from_collision(bool p_enable);
	bool get_exclude_nodes_from_collision() const { return exclude_from_collision; }

	Joint();
};

// Holds the bodies together at one point, the node's position.
class PinJoint : public Joint {
	TDCLASS(PinJoint, Joint);

public:
	enum Param : uint32_t {
		PARAM_BIAS = 0,
		PARAM_DAMPING = 1,
		PARAM_IMPULSE_CLAMP = 2,
	};

private:
	real_t params[3] = { 0.3, 1.0, 0.0 };

protected:
	static void _bind_methods();
	RID _configure_joint(PhysicsBody *body_a, PhysicsBody *body_b) override;

public:
	void set_param(Param p_param, real_t p_value);
	real_t get_param(Param p_param) const;
};

// Turns the bodies about one axis of the node's frame, with an optional
// angular limit and motor.
class HingeJoint : public Joint {
	TDCLASS(HingeJoint, Joint);

public:
	enum Param : uint32_t {
		PARAM_BIAS = 0,
		PARAM_LIMIT_UPPER = 1,
		PARAM_LIMIT_LOWER = 2,
		PARAM_LIMIT_BIAS = 3,
		PARAM_LIMIT_SOFTNESS = 4,
		PARAM_LIMIT_RELAXATION = 5,
		PARAM_MOTOR_TARGET_VELOCITY = 6,
		PARAM_MOTOR_MAX_IMPULSE = 7,
		PARAM_MAX = 8,
	};
	enum Flag : uint32_t {
		FLAG_USE_LIMIT = 0,
		FLAG_ENABLE_MOTOR = 1,
		FLAG_MAX = 2,
	};

private:
	real_t params[PARAM_MAX];
	bool flags[FLAG_MAX] = { false, false };

	void _set_upper_limit(real_t p_limit);
	real_t _get_upper_limit() const;
	void _set_lower_limit(real_t p_limit);
	real_t _get_lower_limit() const;

protected:
	static void _bind_methods();
	RID _configure_joint(PhysicsBody *body_a, PhysicsBody *body_b) override;

public:
	void set_param(Param p_param, real_t p_value);
	real_t get_param(Param p_param) const;
	void set_flag(Flag p_flag, bool p_value);
	bool get_flag(Flag p_flag) const;

	HingeJoint();
};

// Lets body B slide along and turn about one axis of the node's frame.
class SliderJoint : public Joint {
	TDCLASS(SliderJoint, Joint);

public:
	enum Param : uint32_t {
		PARAM_LINEAR_LIMIT_UPPER = 0,
		PARAM_LINEAR_LIMIT_LOWER,
		PARAM_LINEAR_LIMIT_SOFTNESS,
		PARAM_LINEAR_LIMIT_RESTITUTION,
		PARAM_LINEAR_LIMIT_DAMPING,
		PARAM_LINEAR_MOTION_SOFTNESS,
		PARAM_LINEAR_MOTION_RESTITUTION,
		PARAM_LINEAR_MOTION_DAMPING,
		PARAM_LINEAR_ORTHOGONAL_SOFTNESS,
		PARAM_LINEAR_ORTHOGONAL_RESTITUTION,
		PARAM_LINEAR_ORTHOGONAL_DAMPING,
		PARAM_ANGULAR_LIMIT_UPPER,
		PARAM_ANGULAR_LIMIT_LOWER,
		PARAM_ANGULAR_LIMIT_SOFTNESS,
		PARAM_ANGULAR_LIMIT_RESTITUTION,
		PARAM_ANGULAR_LIMIT_DAMPING,
		PARAM_ANGULAR_MOTION_SOFTNESS,
		PARAM_ANGULAR_MOTION_RESTITUTION,
		PARAM_ANGULAR_MOTION_DAMPING,
		PARAM_ANGULAR_ORTHOGONAL_SOFTNESS,
		PARAM_ANGULAR_ORTHOGONAL_RESTITUTION,
		PARAM_ANGULAR_ORTHOGONAL_DAMPING,
		PARAM_MAX,
	};

private:
	real_t params[PARAM_MAX];

	void _set_upper_limit_angular(real_t p_limit);
	real_t _get_upper_limit_angular() const;
	void _set_lower_limit_angular(real_t p_limit);
	real_t _get_lower_limit_angular() const;

protected:
	static void _bind_methods();
	RID _configure_joint(PhysicsBody *body_a, PhysicsBody *body_b) override;

public:
	void set_param(Param p_param, real_t p_value);
	real_t get_param(Param p_param) const;

	SliderJoint();
};

// Limits how far body B swings away from the frame's axis (a cone) and how
// far it twists about it.
class ConeTwistJoint : public Joint {
	TDCLASS(ConeTwistJoint, Joint);

public:
	enum Param : uint32_t {
		PARAM_SWING_SPAN = 0,
		PARAM_TWIST_SPAN = 1,
		PARAM_BIAS = 2,
		PARAM_SOFTNESS = 3,
		PARAM_RELAXATION = 4,
		PARAM_MAX = 5,
	};

private:
	real_t params[PARAM_MAX];

	void _set_swing_span(real_t p_span);
	real_t _get_swing_span() const;
	void _set_twist_span(real_t p_span);
	real_t _get_twist_span() const;

protected:
	static void _bind_methods();
	RID _configure_joint(PhysicsBody *body_a, PhysicsBody *body_b) override;

public:
	void set_param(Param p_param, real_t p_value);
	real_t get_param(Param p_param) const;

	ConeTwistJoint();
};

// A limit, spring and motor, linear and angular, on each axis of the node's
// frame, and a precision for the whole joint.
class Generic6DOFJoint : public Joint {
	TDCLASS(Generic6DOFJoint, Joint);

public:
	enum Param : uint32_t {
		PARAM_LINEAR_LOWER_LIMIT = 0,
		PARAM_LINEAR_UPPER_LIMIT,
		PARAM_LINEAR_LIMIT_SOFTNESS,
		PARAM_LINEAR_RESTITUTION,
		PARAM_LINEAR_DAMPING,
		PARAM_LINEAR_MOTOR_TARGET_VELOCITY,
		PARAM_LINEAR_MOTOR_FORCE_LIMIT,
		PARAM_LINEAR_SPRING_STIFFNESS,
		PARAM_LINEAR_SPRING_DAMPING,
		PARAM_LINEAR_SPRING_EQUILIBRIUM_POINT,
		PARAM_ANGULAR_LOWER_LIMIT,
		PARAM_ANGULAR_UPPER_LIMIT,
		PARAM_ANGULAR_LIMIT_SOFTNESS,
		PARAM_ANGULAR_DAMPING,
		PARAM_ANGULAR_RESTITUTION,
		PARAM_ANGULAR_FORCE_LIMIT,
		PARAM_ANGULAR_ERP,
		PARAM_ANGULAR_MOTOR_TARGET_VELOCITY,
		PARAM_ANGULAR_MOTOR_FORCE_LIMIT,
		PARAM_ANGULAR_SPRING_STIFFNESS,
		PARAM_ANGULAR_SPRING_DAMPING,
		PARAM_ANGULAR_SPRING_EQUILIBRIUM_POINT,
		PARAM_MAX,
	};
	enum Flag : uint32_t {
		FLAG_ENABLE_LINEAR_LIMIT = 0,
		FLAG_ENABLE_ANGULAR_LIMIT,
		FLAG_ENABLE_ANGULAR_SPRING,
		FLAG_ENABLE_LINEAR_SPRING,
		FLAG_ENABLE_MOTOR,
		FLAG_ENABLE_LINEAR_MOTOR,
		FLAG_MAX,
	};

private:
	real_t params_x[PARAM_MAX];
	bool flags_x[FLAG_MAX];
	real_t params_y[PARAM_MAX];
	bool flags_y[FLAG_MAX];
	real_t params_z[PARAM_MAX];
	bool flags_z[FLAG_MAX];
	int precision = 1;

	real_t *_params(int p_axis) { return p_axis == 0 ? params_x : (p_axis == 1 ? params_y : params_z); }
	const real_t *_params(int p_axis) const { return p_axis == 0 ? params_x : (p_axis == 1 ? params_y : params_z); }
	bool *_flags(int p_axis) { return p_axis == 0 ? flags_x : (p_axis == 1 ? flags_y : flags_z); }
	const bool *_flags(int p_axis) const { return p_axis == 0 ? flags_x : (p_axis == 1 ? flags_y : flags_z); }
	// Stores and forwards one value of an axis; the index is checked by
	// the caller, which names itself in the report.
	void _store_param(int p_axis, int p_param, real_t p_value);
	void _store_flag(int p_axis, int p_flag, bool p_value);

	void _set_angular_hi_limit_x(real_t p_angle) { _store_param(0, PARAM_ANGULAR_UPPER_LIMIT, _deg_to_rad(p_angle)); }
	real_t _get_angular_hi_limit_x() const { return _rad_to_deg(params_x[PARAM_ANGULAR_UPPER_LIMIT]); }
	void _set_angular_lo_limit_x(real_t p_angle) { _store_param(0, PARAM_ANGULAR_LOWER_LIMIT, _deg_to_rad(p_angle)); }
	real_t _get_angular_lo_limit_x() const { return _rad_to_deg(params_x[PARAM_ANGULAR_LOWER_LIMIT]); }
	void _set_angular_hi_limit_y(real_t p_angle) { _store_param(1, PARAM_ANGULAR_UPPER_LIMIT, _deg_to_rad(p_angle)); }
	real_t _get_angular_hi_limit_y() const { return _rad_to_deg(params_y[PARAM_ANGULAR_UPPER_LIMIT]); }
	void _set_angular_lo_limit_y(real_t p_angle) { _store_param(1, PARAM_ANGULAR_LOWER_LIMIT, _deg_to_rad(p_angle)); }
	real_t _get_angular_lo_limit_y() const { return _rad_to_deg(params_y[PARAM_ANGULAR_LOWER_LIMIT]); }
	void _set_angular_hi_limit_z(real_t p_angle) { _store_param(2, PARAM_ANGULAR_UPPER_LIMIT, _deg_to_rad(p_angle)); }
	real_t _get_angular_hi_limit_z() const { return _rad_to_deg(params_z[PARAM_ANGULAR_UPPER_LIMIT]); }
	void _set_angular_lo_limit_z(real_t p_angle) { _store_param(2, PARAM_ANGULAR_LOWER_LIMIT, _deg_to_rad(p_angle)); }
	real_t _get_angular_lo_limit_z() const { return _rad_to_deg(params_z[PARAM_ANGULAR_LOWER_LIMIT]); }

protected:
	static void _bind_methods();
	RID _configure_joint(PhysicsBody *body_a, PhysicsBody *body_b) override;

public:
	void set_param_x(Param p_param, real_t p_value);
	real_t get_param_x(Param p_param) const;
	void set_param_y(Param p_param, real_t p_value);
	real_t get_param_y(Param p_param) const;
	void set_param_z(Param p_param, real_t p_value);
	real_t get_param_z(Param p_param) const;

	void set_flag_x(Flag p_flag, bool p_enabled);
	bool get_flag_x(Flag p_flag) const;
	void set_flag_y(Flag p_flag, bool p_enabled);
	bool get_flag_y(Flag p_flag) const;
	void set_flag_z(Flag p_flag, bool p_enabled);
	bool get_flag_z(Flag p_flag) const;

	void set_precision(int p_precision);
	int get_precision() const { return precision; }

	Generic6DOFJoint();
};
