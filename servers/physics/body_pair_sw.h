#pragma once

#include "servers/physics/constraint_sw.h"

#include "core/math/transform.h"

class BodySW;
class SpaceSW;

// The contact constraint between one shape of one body and one shape of
// another, made by the space when the broad phase pairs them and deleted
// when it unpairs them. It keeps up to four contacts across steps (for
// warm starting) and works in world orientation relative to A's origin.
class BodyPairSW : public ConstraintSW {
	// Solves the pairs of several islands at once, as solve() would.
	friend class ContactLanesSW;

	// Four points hold a resting face; more would only add solver work.
	static const int MAX_CONTACTS = 4;
	// Below this a relative speed counts as none.
	static constexpr real_t MIN_VELOCITY = 0.0001;
	// Below this an accumulated friction impulse counts as none.
	static constexpr real_t MIN_TANGENT_IMPULSE = 0.00001;

	// A vector the wide solve reads in one load: a fourth component, always
	// zero, pads it to the width of a register.
	struct WideVector3 : public Vector3 {
		real_t pad = 0;

		WideVector3() = default;
		WideVector3 &operator=(const Vector3 &p_v) {
			Vector3::operator=(p_v);
			return *this;
		}
	};

	struct Contact {
		WideVector3 normal;
		Vector3 local_A;
		Vector3 local_B;
		real_t acc_normal_impulse = 0;
		WideVector3 acc_tangent_impulse;
		real_t acc_bias_impulse = 0;
		real_t acc_bias_impulse_center_of_mass = 0;
		real_t mass_normal = 0;
		real_t bias = 0;
		real_t bounce = 0;
		real_t depth = 0;
		bool active = false;
		WideVector3 rA;
		WideVector3 rB;
		// Fixed for the step by setup, so that solve does no tensor work
		// for the normal: each body's inverse inertia tensor applied to
		// (lever arm x normal), the turn a unit normal impulse gives it.
		WideVector3 angular_A;
		WideVector3 angular_B;
		// The rotational part of the effective mass along any tangent t is
		// t . K t, with K the sum over both bodies of [r]^T I^-1 [r] ([r]
		// the cross-product matrix of the lever arm); K is symmetric, kept
		// as xx, yy, zz, xy, xz, yz.
		real_t tangent_k[6];
	};

	// The constraint's body array; A and B name its entries.
	BodySW *_arr[2];
	BodySW *A;
	BodySW *B;
	int shape_A;
	int shape_B;

	// Before the contacts: setup and solve read these first, and the step
	// asks for a pair's first cache lines ahead.
	int contact_count = 0;
	bool collided = false;
	// Set once a body of the pair is freed: the pair then waits inert for
	// the space to delete it.
	bool detached = false;
	SpaceSW *space;

	// Fixed for the step by setup, as every sweep of the solve reads them:
	// the limit on a bias impulse's turn, both bodies' inverse masses summed
	// and its inverse, and the combined friction.
	real_t max_bias_av = 0;
	real_t inv_mass_sum = 0;
	real_t mass_sum = 0;
	real_t friction = 0;

	Vector3 offset_B; // B's origin minus A's origin
	Vector3 sep_axis;
	Contact contacts[MAX_CONTACTS];

	static void _contact_added_callback(const Vector3 &p_point_A, const Vector3 &p_point_B, void *p_userdata);
	void contact_added_callback(const Vector3 &p_point_A, const Vector3 &p_point_B);
	void validate_contacts();
	// The solve of every step: the wide form (SSE registers) where the
	// machine has it, giving the same bits as the plain one.
	static bool wide_solve;
	// The wide solve of one pair, its bodies held in registers.
	struct WideSolve;
	void _solve_plain(real_t p_step);
	void _solve_wide(real_t p_step);
	bool _test_ccd(real_t p_step, BodySW *p_A, int p_shape_A, const Transform &p_xform_A, BodySW *p_B, int p_shape_B, const Transform &p_xform_B);

public:
	int get_contact_count() const { return contact_count; }
	bool is_colliding() const { return collided; }

	// Tests turn the wide solve off to compare it with the plain one; it is
	// on by default, and without SSE there is only the plain one.
	static void set_wide_solve(bool p_enabled) { wide_solve = p_enabled; }
	static bool is_wide_solve() { return wide_solve; }

	void detach_bodies() override;
	bool setup(real_t p_step) override;
	void solve(real_t p_step) override;
	// Solves two pairs that share no body that moves (pairs of two islands),
	// each exactly as solve() would. A pair's contact solve is one long chain
	// of dependent arithmetic: two independent chains worked side by side
	// keep the processor busy while each waits on its own results.
	static void solve_two(BodyPairSW *p_a, BodyPairSW *p_b, real_t p_step);

	BodyPairSW(BodySW *p_A, int p_shape_A, BodySW *p_B, int p_shape_B);
	~BodyPairSW() override;
};
