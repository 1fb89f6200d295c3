#pragma once

#include "core/math/transform_2d.h"
#include "core/math/vector2.h"
#include "servers/physics_2d/constraint_2d_sw.h"

class Body2DSW;
class ContactSolver2DSW;
class Space2DSW;

// The constraint between one shape of one body and one shape of another.
// Its setup decides whether the shapes may collide (layers, exceptions,
// modes, disabled shapes), runs the shape test, keeps up to two persistent
// contacts between steps (matched by body-local points, so a resting contact
// keeps its accumulated impulses and warm-starts the solver), casts a ray
// along the motion of a fast body, applies the one-way rule, reports the
// contacts to both bodies and prepares each contact for sequential impulses;
// solve applies one pass of clamped normal, position-correction and friction
// impulses.
//
// All contact geometry lives in the pair frame: world orientation,
// translated so that A's origin is at zero; B's origin is at b_offset.
class BodyPair2DSW : public Constraint2DSW {
	// Two points hold a box flat on a surface; a third adds nothing a
	// sequential solver needs.
	static const int MAX_CONTACTS = 2;

	// The constraint's body array: A at 0, B at 1.
	Body2DSW *_arr[2];
	Body2DSW *A;
	Body2DSW *B;

	int shape_A;
	int shape_B;

	Space2DSW *space;

	struct Contact {
		Vector2 normal;
		Vector2 local_A, local_B;
		real_t acc_normal_impulse = 0;
		real_t acc_tangent_impulse = 0;
		real_t mass_normal = 0;
		real_t mass_tangent = 0;
		real_t depth = 0;
		bool active = false;
		Vector2 rA, rB;
		bool reused = false;
		real_t bounce = 0;
	};

	Vector2 offset_B; // B's origin minus A's origin, this step's.
	// The share of the excess depth a position pass takes out: 0.3, or the
	// shapes' own solver bias.
	real_t position_bias = 0;

	Vector2 sep_axis;
	Contact contacts[MAX_CONTACTS];
	int contact_count = 0;
	bool collided = false;
	bool oneway_disabled = false;

	bool _test_ccd(real_t p_step, Body2DSW *p_A, int p_shape_A, const Transform2D &p_xform_A, Body2DSW *p_B, int p_shape_B, const Transform2D &p_xform_B, bool p_swap_result = false);
	void _validate_contacts();
	static void _add_contact(const Vector2 &p_point_A, const Vector2 &p_point_B, void *p_self);
	void _contact_added_callback(const Vector2 &p_point_A, const Vector2 &p_point_B);
	// Whether a one-way shape placed by p_shape_xform holds p_other: p_side
	// is 1 for a shape of A, -1 for one of B.
	bool _one_way_holds(const Transform2D &p_shape_xform, const Body2DSW *p_other, real_t p_side) const;
	// Ends the pair's part in this step before the shape test.
	bool _stop();

public:
	bool setup(real_t p_step) override;
	void solve(real_t p_step) override;
	void solve_position(real_t p_step) override;
	// Hands the active contacts to the flat solver, which solves them as
	// solve and solve_position would and gives the impulses back.
	void gather_contacts(ContactSolver2DSW &r_solver);
	void set_contact_impulses(int p_index, real_t p_normal_impulse, real_t p_tangent_impulse) {
		contacts[p_index].acc_normal_impulse = p_normal_impulse;
		contacts[p_index].acc_tangent_impulse = p_tangent_impulse;
	}

	// What tests read of the pair.
	int get_contact_count() const { return contact_count; }
	bool is_colliding() const { return collided; }
	bool is_one_way_passing() const { return oneway_disabled; }
	real_t get_contact_normal_impulse(int p_index) const { return contacts[p_index].acc_normal_impulse; }
	Vector2 get_contact_normal(int p_index) const { return contacts[p_index].normal; }

	BodyPair2DSW(Body2DSW *p_A, int p_shape_A, Body2DSW *p_B, int p_shape_B);
	~BodyPair2DSW() override;
};
