#pragma once

#include "core/math/transform_2d.h"
#include "servers/physics_2d/constraint_2d_sw.h"
#include "servers/physics_2d/wake_rule_2d_sw.h"
#include "servers/physics_2d_server.h"

class Body2DSW;

// What the three joints share: their bodies (A always, B for all but a pin
// to the world), the force and bias limits the server sets, and what becomes
// of a joint whose body is freed: it lets go of both bodies, leaves the other
// body's constraints, sits out every step and is freed later without
// touching either body.
//
// Each joint is a velocity-level impulse solver like the contacts: setup
// once per step (with a warm start from the impulse kept since the last
// step), solve once per iteration.
class Joint2DSW : public Constraint2DSW {
protected:
	// The constraint's body array.
	Body2DSW *bodies[2] = { nullptr, nullptr };
	Body2DSW *&A = bodies[0];
	Body2DSW *&B = bodies[1];

	real_t max_force = 3.40282e+38;
	real_t bias = 0;
	real_t max_bias = 3.40282e+38;

	// The bias factor: the joint's own, or its space's default when 0.
	real_t _get_bias() const;

	// Each setting holds the bodies differently: the wake rule.
	template <class T>
	void _change_field(T &r_field, const T &p_value) {
		WakeRule2DSW::change(r_field, p_value, [&]() { r_field = p_value; }, [this]() { wake_bodies(); });
	}

	Joint2DSW(Body2DSW *p_A, Body2DSW *p_B);

public:
	void set_max_force(real_t p_force) { _change_field(max_force, p_force); }
	real_t get_max_force() const { return max_force; }
	void set_bias(real_t p_bias) { _change_field(bias, p_bias); }
	real_t get_bias() const { return bias; }
	void set_max_bias(real_t p_bias) { _change_field(max_bias, p_bias); }
	real_t get_max_bias() const { return max_bias; }

	// What it holds may now move: made, freed or set otherwise.
	void wake_bodies();

	virtual Physics2DServer::JointType get_type() const = 0;

	// The body is being freed: let go of both bodies for good.
	void detach_body(Body2DSW *p_body);
	bool is_detached() const { return A == nullptr; }

	~Joint2DSW() override;
};

// Keeps a point of A on a point of B, or on a fixed world point without B.
class PinJoint2DSW : public Joint2DSW {
	Transform2D M;
	Vector2 rA, rB;
	Vector2 anchor_A;
	Vector2 anchor_B;
	Vector2 bias_velocity;
	Vector2 P;
	real_t softness = 0;

public:
	Physics2DServer::JointType get_type() const override { return Physics2DServer::JOINT_PIN; }

	bool setup(real_t p_step) override;
	void solve(real_t p_step) override;

	void set_param(Physics2DServer::PinJointParam p_param, real_t p_value);
	real_t get_param(Physics2DServer::PinJointParam p_param) const;

	PinJoint2DSW(const Vector2 &p_pos, Body2DSW *p_body_a, Body2DSW *p_body_b = nullptr);
};

// Keeps B's anchor on a segment fixed to A, sliding freely along it.
class GrooveJoint2DSW : public Joint2DSW {
	Vector2 A_groove_1;
	Vector2 A_groove_2;
	Vector2 B_anchor;
	Vector2 jn_acc;
	Vector2 gbias;
	real_t jn_max = 0;
	real_t clamp = 0;
	Vector2 xf_normal;
	Vector2 rA, rB;
	Vector2 k1, k2;

	void k_tensor(const Vector2 &p_rA, const Vector2 &p_rB);

public:
	Physics2DServer::JointType get_type() const override { return Physics2DServer::JOINT_GROOVE; }

	bool setup(real_t p_step) override;
	void solve(real_t p_step) override;

	GrooveJoint2DSW(const Vector2 &p_a_groove1, const Vector2 &p_a_groove2, const Vector2 &p_b_anchor, Body2DSW *p_body_a, Body2DSW *p_body_b);
};

// Pulls an anchor of A and one of B towards their rest distance, damped.
class DampedSpringJoint2DSW : public Joint2DSW {
	Vector2 anchor_A;
	Vector2 anchor_B;

	real_t rest_length = 0;
	real_t damping = 1.5;
	real_t stiffness = 20;

	Vector2 rA, rB;
	Vector2 n;
	real_t n_mass = 0;
	real_t target_vrn = 0;
	real_t v_coef = 0;

public:
	Physics2DServer::JointType get_type() const override { return Physics2DServer::JOINT_DAMPED_SPRING; }

	bool setup(real_t p_step) override;
	void solve(real_t p_step) override;

	void set_param(Physics2DServer::DampedStringParam p_param, real_t p_value);
	real_t get_param(Physics2DServer::DampedStringParam p_param) const;

	DampedSpringJoint2DSW(const Vector2 &p_anchor_a, const Vector2 &p_anchor_b, Body2DSW *p_body_a, Body2DSW *p_body_b);
};
