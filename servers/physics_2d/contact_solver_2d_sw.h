#pragma once

#include "core/math/vector2.h"
#include "core/typedefs.h"
#include "core/vector.h"

class Body2DSW;
class BodyPair2DSW;

// The velocity iterations and position passes of an island made only of body
// pairs (and area pairs, which solve nothing), run on flat copies: each
// active contact as one record, each body's velocities and inverse masses as
// one slot. The pairs and bodies live wherever the heap put them, so walking
// them eight times a step missed the caches on every contact; the records
// are read in one stream and the slots of a pile fit in the nearest cache.
//
// The arithmetic is the pairs' own, in the same order (pairs in island order,
// contacts in index order), so the results are the same bits as solving the
// pairs in place: gather, solve, then scatter the impulses and velocities
// back. Islands with a joint are solved in place.
class ContactSolver2DSW {
public:
	struct BodySlot {
		Vector2 linear_velocity;
		real_t angular_velocity;
		real_t inverse_mass;
		Vector2 biased_linear_velocity;
		real_t biased_angular_velocity;
		real_t inverse_inertia;
	};

	struct ContactRecord {
		int body_a;
		int body_b;
		Vector2 normal;
		Vector2 arm_a;
		Vector2 arm_b;
		real_t mass_normal;
		real_t mass_tangent;
		real_t bounce;
		real_t friction;
		real_t depth;
		real_t normal_impulse;
		real_t tangent_impulse;
		// The pair's share of excess depth pushed out per position pass.
		real_t position_bias;
		real_t max_penetration;
		// The contact's index in its pair, for the scatter.
		int index;
	};

private:
	// Slots and records in use are [0, count); the arrays only grow, so a
	// step allocates only for an island larger than any before.
	Vector<BodySlot> slots;
	Vector<Body2DSW *> slot_bodies;
	int slot_count = 0;
	Vector<ContactRecord> records;
	int record_count = 0;
	// Each gathered pair and the first of its records.
	struct PairRef {
		BodyPair2DSW *pair;
		int first;
		int count;
	};
	Vector<PairRef> pairs;
	int pair_count = 0;
	// Stamps the bodies' slots: a body whose stamp is not this one has none
	// yet in the island being gathered.
	uint64_t gather_stamp = 0;

public:
	// Starts gathering an island.
	void begin();
	// The body's slot in this island, made on first use.
	int body_slot(Body2DSW *p_body);
	// Room for p_count records of p_pair; the pair fills them.
	ContactRecord *add_pair(BodyPair2DSW *p_pair, int p_count);

	void solve(int p_iterations, int p_position_passes, real_t p_step);
	// Hands the impulses back to the pairs and the velocities to the bodies.
	void scatter();
};
