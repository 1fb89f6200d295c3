/*
 * Solves one island's contacts on copies: begin empties the arrays, body_slot and add_pair fill
 * them, solve iterates, and scatter writes the results back. Calls must keep that order, since
 * until scatter the new velocities and impulses exist only here. Records name bodies by slot
 * index, which stays valid when the slot array grows during gathering.
 */
#include "servers/physics_2d/contact_solver_2d_sw.h"

#include "servers/physics_2d/body_2d_sw.h"
#include "servers/physics_2d/body_pair_2d_sw.h"

template <class T>
static T *_contact_solver_room(Vector<T> &r_array, int p_needed) {
	// Growth at least doubles: 8 elements with 9 needed become 16. Growing may move the array, so
	// pointers from an earlier call no longer hold.
	if (r_array.size() < p_needed) {
		if (r_array.resize(MAX(p_needed, r_array.size() * 2)) != OK) {
			return nullptr;
		}
	}
	return r_array.ptrw();
}

void ContactSolver2DSW::begin() {
	// A new stamp outdates every slot given out before, without visiting the bodies.
	gather_stamp++;
	slot_count = 0;
	record_count = 0;
	pair_count = 0;
}

int ContactSolver2DSW::body_slot(Body2DSW *p_body) {
	// A body shared by several pairs gets a single slot, so each contact sees the velocity changes
	// made by the others.
	if (p_body->get_solver_stamp() == gather_stamp) {
		return p_body->get_solver_slot();
	}
	BodySlot *all = _contact_solver_room(slots, slot_count + 1);
	Body2DSW **bodies = _contact_solver_room(slot_bodies, slot_count + 1);
	// Nothing is counted or stamped before this check, so a failed allocation leaves the gathered
	// island as it was.
	FAIL_IF_V(!all || !bodies, -1);
	BodySlot &s = all[slot_count];
	s.linear_velocity = p_body->get_linear_velocity();
	s.angular_velocity = p_body->get_angular_velocity();
	s.biased_linear_velocity = p_body->get_biased_linear_velocity();
	s.biased_angular_velocity = p_body->get_biased_angular_velocity();
	s.inverse_mass = p_body->get_inv_mass();
	s.inverse_inertia = p_body->get_inv_inertia();
	bodies[slot_count] = p_body;
	p_body->set_solver_slot(gather_stamp, slot_count);
	return slot_count++;
}

ContactSolver2DSW::ContactRecord *ContactSolver2DSW::add_pair(BodyPair2DSW *p_pair, int p_count) {
	ContactRecord *all = _contact_solver_room(records, record_count + p_count);
	PairRef *refs = _contact_solver_room(pairs, pair_count + 1);
	FAIL_IF_V(!all || !refs, nullptr);
	// With 4 records in use and p_count 2, the pair owns records 4 and 5. Reused records still
	// hold old values, and the returned pointer lasts only until the next add_pair.
	refs[pair_count++] = { p_pair, record_count, p_count };
	ContactRecord *first = all + record_count;
	record_count += p_count;
	return first;
}

static _FORCE_INLINE_ Vector2 _slot_velocity_at(const ContactSolver2DSW::BodySlot &p_slot, const Vector2 &p_arm) {
	// Spin adds angular velocity crossed with the arm: 2 and arm (3, 0) add (0, 6).
	return p_slot.linear_velocity + Vector2(-p_slot.angular_velocity * p_arm.y, p_slot.angular_velocity * p_arm.x);
}

static _FORCE_INLINE_ Vector2 _slot_biased_velocity_at(const ContactSolver2DSW::BodySlot &p_slot, const Vector2 &p_arm) {
	return p_slot.biased_linear_velocity + Vector2(-p_slot.biased_angular_velocity * p_arm.y, p_slot.biased_angular_velocity * p_arm.x);
}

static _FORCE_INLINE_ void _slot_impulse(ContactSolver2DSW::BodySlot &r_slot, const Vector2 &p_arm, const Vector2 &p_impulse) {
	r_slot.linear_velocity += p_impulse * r_slot.inverse_mass;
	r_slot.angular_velocity += r_slot.inverse_inertia * p_arm.cross(p_impulse);
}

void ContactSolver2DSW::solve(int p_iterations, int p_position_passes, real_t p_step) {
	BodySlot *s = slots.ptrw();
	ContactRecord *begin = records.ptrw();
	ContactRecord *end = begin + record_count;

	// As BodyPair2DSW::solve, contact by contact.
	for (int i = 0; i < p_iterations; i++) {
		for (ContactRecord *c = begin; c != end; ++c) {
			BodySlot &A = s[c->body_a];
			BodySlot &B = s[c->body_b];
			const Vector2 dv = _slot_velocity_at(B, c->arm_b) - _slot_velocity_at(A, c->arm_a);
			const real_t vn = dv.dot(c->normal);
			const Vector2 tangent = c->normal.tangent();
			const real_t vt = dv.dot(tangent);

			const real_t jn = -(c->bounce + vn) * c->mass_normal;
			const real_t jnOld = c->normal_impulse;
			// The running total is clamped, not the increment, so a later iteration can take back
			// an earlier push. With a total of 5 and jn of -8, the total becomes 0 and -5 is
			// applied.
			c->normal_impulse = MAX(jnOld + jn, 0.0f);

			// Uses the total just updated: friction 0.5 and normal impulse 4 limit the tangent
			// impulse to 2 either way.
			const real_t jtMax = c->friction * c->normal_impulse;
			const real_t jt = -vt * c->mass_tangent;
			const real_t jtOld = c->tangent_impulse;
			c->tangent_impulse = CLAMP(jtOld + jt, -jtMax, jtMax);

			const Vector2 j = c->normal * (c->normal_impulse - jnOld) + tangent * (c->tangent_impulse - jtOld);
			_slot_impulse(A, c->arm_a, -j);
			_slot_impulse(B, c->arm_b, j);
		}
	}

	// As BodyPair2DSW::solve_position.
	for (int i = 0; i < p_position_passes; i++) {
		for (ContactRecord *c = begin; c != end; ++c) {
			BodySlot &A = s[c->body_a];
			BodySlot &B = s[c->body_b];
			const real_t inv_mass_sum = A.inverse_mass + B.inverse_mass;
			// Two immovable bodies would make the division below one by zero.
			if (inv_mass_sum <= 0) {
				continue;
			}
			const Vector2 dv = _slot_velocity_at(B, c->arm_b) + _slot_biased_velocity_at(B, c->arm_b) - _slot_velocity_at(A, c->arm_a) - _slot_biased_velocity_at(A, c->arm_a);
			// Predicts the overlap after the step: depth 2, separating at 10 for 0.1, leaves 1.
			const real_t depth = c->depth - dv.dot(c->normal) * p_step;
			const real_t push = (depth - c->max_penetration) * c->position_bias;
			// Written negated so that a NaN push is skipped too.
			if (!(push > 0)) {
				continue;
			}
			// Push 0.2, step 0.1 and inverse masses 1 and 1 give an impulse of 1; each body then
			// shifts 0.1, together 0.2. Only biased linear velocities change.
			const Vector2 j = c->normal * (push / (p_step * inv_mass_sum));
			A.biased_linear_velocity += -j * A.inverse_mass;
			B.biased_linear_velocity += j * B.inverse_mass;
		}
	}
}

void ContactSolver2DSW::scatter() {
	const ContactRecord *all = records.ptr();
	const PairRef *refs = pairs.ptr();
	for (int i = 0; i < pair_count; i++) {
		for (int k = 0; k < refs[i].count; k++) {
			const ContactRecord &c = all[refs[i].first + k];
			// The stored index is used because a record's place in the run need not match its
			// contact's place in the pair.
			refs[i].pair->set_contact_impulses(c.index, c.normal_impulse, c.tangent_impulse);
		}
	}
	const BodySlot *s = slots.ptr();
	Body2DSW *const *bodies = slot_bodies.ptr();
	for (int i = 0; i < slot_count; i++) {
		bodies[i]->set_solver_velocities(s[i].linear_velocity, s[i].angular_velocity, s[i].biased_linear_velocity, s[i].biased_angular_velocity);
	}
}
