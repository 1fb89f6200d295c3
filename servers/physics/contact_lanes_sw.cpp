/*
 * Sweeps the contact pairs of four islands side by side, one island per register lane. solve()
 * copies each pair's fixed contact values into slots, one slot per position in the chains, runs
 * the iterations over the slots, then writes accumulated impulses and active flags back to the
 * pairs. Velocities are not kept in the slots: each slot loads them from the bodies and stores
 * them before the next slot runs, because pairs of one island can share a body. Masks decide which
 * lanes a step changes. Without SSE2, or without room for the slots, the islands are solved one
 * after another through ConstraintSW::solve().
 */
#include "servers/physics/contact_lanes_sw.h"

#include "core/prefetch.h"
#include "servers/physics/body_pair_sw.h"
#include "servers/physics/body_sw.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include <climits>

namespace {

// Every operation below is one lane-wise IEEE operation of the plain
// solve's, in its order: products, sums and differences round as they do
// there, dot products add x, y, then z, and a skipped step keeps a lane's
// old value by selection, never by adding a zero (which would turn -0 into
// +0).

struct LaneVector {
	__m128 x, y, z;
};

_FORCE_INLINE_ __m128 lane_negate(__m128 p_v) {
	// Flips the sign bit, so +0 becomes -0 as with unary minus; subtracting from zero would give
	// +0.
	return _mm_xor_ps(p_v, _mm_set1_ps(-0.0f));
}

_FORCE_INLINE_ __m128 lane_abs(__m128 p_v) {
	// andnot inverts its first operand, so every bit but the sign is kept.
	return _mm_andnot_ps(_mm_set1_ps(-0.0f), p_v);
}

// p_mask's lanes from p_a, the others from p_b.
_FORCE_INLINE_ __m128 lane_select(__m128 p_mask, __m128 p_a, __m128 p_b) {
	// A bitwise blend: each lane of p_mask must be all ones or all zeros, as the compare
	// instructions give, or the result mixes bits of both values.
	return _mm_or_ps(_mm_and_ps(p_mask, p_a), _mm_andnot_ps(p_mask, p_b));
}

_FORCE_INLINE_ LaneVector lane_select(__m128 p_mask, const LaneVector &p_a, const LaneVector &p_b) {
	return { lane_select(p_mask, p_a.x, p_b.x), lane_select(p_mask, p_a.y, p_b.y), lane_select(p_mask, p_a.z, p_b.z) };
}

_FORCE_INLINE_ LaneVector operator+(const LaneVector &p_a, const LaneVector &p_b) {
	return { _mm_add_ps(p_a.x, p_b.x), _mm_add_ps(p_a.y, p_b.y), _mm_add_ps(p_a.z, p_b.z) };
}

_FORCE_INLINE_ LaneVector operator-(const LaneVector &p_a, const LaneVector &p_b) {
	return { _mm_sub_ps(p_a.x, p_b.x), _mm_sub_ps(p_a.y, p_b.y), _mm_sub_ps(p_a.z, p_b.z) };
}

_FORCE_INLINE_ LaneVector operator*(const LaneVector &p_a, __m128 p_s) {
	return { _mm_mul_ps(p_a.x, p_s), _mm_mul_ps(p_a.y, p_s), _mm_mul_ps(p_a.z, p_s) };
}

_FORCE_INLINE_ LaneVector lane_negate(const LaneVector &p_v) {
	return { lane_negate(p_v.x), lane_negate(p_v.y), lane_negate(p_v.z) };
}

_FORCE_INLINE_ __m128 lane_dot(const LaneVector &p_a, const LaneVector &p_b) {
	return _mm_add_ps(_mm_add_ps(_mm_mul_ps(p_a.x, p_b.x), _mm_mul_ps(p_a.y, p_b.y)), _mm_mul_ps(p_a.z, p_b.z));
}

_FORCE_INLINE_ LaneVector lane_cross(const LaneVector &p_a, const LaneVector &p_b) {
	return {
		_mm_sub_ps(_mm_mul_ps(p_a.y, p_b.z), _mm_mul_ps(p_a.z, p_b.y)),
		_mm_sub_ps(_mm_mul_ps(p_a.z, p_b.x), _mm_mul_ps(p_a.x, p_b.z)),
		_mm_sub_ps(_mm_mul_ps(p_a.x, p_b.y), _mm_mul_ps(p_a.y, p_b.x)),
	};
}

// B's velocity at its arm less A's, A's two terms taken off one at a time.
_FORCE_INLINE_ LaneVector lane_relative(const LaneVector &p_linear_B, const LaneVector &p_angular_B, const LaneVector &p_arm_B, const LaneVector &p_linear_A, const LaneVector &p_angular_A, const LaneVector &p_arm_A) {
	return ((p_linear_B + lane_cross(p_angular_B, p_arm_B)) - p_linear_A) - lane_cross(p_angular_A, p_arm_A);
}

// A basis, row by row, as Basis::xform applies it.
struct LaneBasis {
	__m128 m[3][3];

	_FORCE_INLINE_ LaneVector xform(const LaneVector &p_v) const {
		return {
			_mm_add_ps(_mm_add_ps(_mm_mul_ps(m[0][0], p_v.x), _mm_mul_ps(m[0][1], p_v.y)), _mm_mul_ps(m[0][2], p_v.z)),
			_mm_add_ps(_mm_add_ps(_mm_mul_ps(m[1][0], p_v.x), _mm_mul_ps(m[1][1], p_v.y)), _mm_mul_ps(m[1][2], p_v.z)),
			_mm_add_ps(_mm_add_ps(_mm_mul_ps(m[2][0], p_v.x), _mm_mul_ps(m[2][1], p_v.y)), _mm_mul_ps(m[2][2], p_v.z)),
		};
	}
};

// One vector of each lane's body, into lanes: the halves and the third
// component are read as the stores below write them (eight bytes, then
// four), so that a read right after a store is served from it.
_FORCE_INLINE_ LaneVector lane_gather(const Vector3 *const *p_v) {
	// x and y are loaded together, which relies on Vector3 keeping x, y and z as adjacent floats.
	// xy01 becomes x0 y0 x1 y1, and xy23 becomes x2 y2 x3 y3.
	const __m128 xy01 = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64 *>(&p_v[0]->x)), reinterpret_cast<const __m64 *>(&p_v[1]->x));
	const __m128 xy23 = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64 *>(&p_v[2]->x)), reinterpret_cast<const __m64 *>(&p_v[3]->x));
	const __m128 z01 = _mm_unpacklo_ps(_mm_load_ss(&p_v[0]->z), _mm_load_ss(&p_v[1]->z));
	const __m128 z23 = _mm_unpacklo_ps(_mm_load_ss(&p_v[2]->z), _mm_load_ss(&p_v[3]->z));
	// The first shuffle takes the even elements, x0 x1 x2 x3, the second the odd ones, y0 y1 y2
	// y3; the two z halves are simply joined.
	return {
		_mm_shuffle_ps(xy01, xy23, _MM_SHUFFLE(2, 0, 2, 0)),
		_mm_shuffle_ps(xy01, xy23, _MM_SHUFFLE(3, 1, 3, 1)),
		_mm_movelh_ps(z01, z23),
	};
}

// Back to the lanes in p_lanes (a bit per lane).
_FORCE_INLINE_ void lane_scatter(Vector3 *const *r_v, const LaneVector &p_v, int p_lanes) {
	// Interleaving turns the columns back into pairs: xy01 is x0 y0 x1 y1 and xy23 is x2 y2 x3 y3,
	// so each lane's x and y form one half to store.
	const __m128 xy01 = _mm_unpacklo_ps(p_v.x, p_v.y);
	const __m128 xy23 = _mm_unpackhi_ps(p_v.x, p_v.y);
	// A lane without its bit writes no memory: its pointers may name a body that another lane is
	// storing, and a second store would undo that result.
	if (p_lanes & 1) {
		_mm_storel_pi(reinterpret_cast<__m64 *>(&r_v[0]->x), xy01);
		_mm_store_ss(&r_v[0]->z, p_v.z);
	}
	if (p_lanes & 2) {
		_mm_storeh_pi(reinterpret_cast<__m64 *>(&r_v[1]->x), xy01);
		// _mm_store_ss writes element 0 only, so the z of lanes 1 to 3 has to be moved there
		// first.
		_mm_store_ss(&r_v[1]->z, _mm_shuffle_ps(p_v.z, p_v.z, _MM_SHUFFLE(1, 1, 1, 1)));
	}
	if (p_lanes & 4) {
		_mm_storel_pi(reinterpret_cast<__m64 *>(&r_v[2]->x), xy23);
		_mm_store_ss(&r_v[2]->z, _mm_movehl_ps(p_v.z, p_v.z));
	}
	if (p_lanes & 8) {
		_mm_storeh_pi(reinterpret_cast<__m64 *>(&r_v[3]->x), xy23);
		_mm_store_ss(&r_v[3]->z, _mm_shuffle_ps(p_v.z, p_v.z, _MM_SHUFFLE(3, 3, 3, 3)));
	}
}

_FORCE_INLINE_ void lane_set(LaneVector &r_v, int p_lane, const Vector3 &p_value) {
	// Fills one lane and leaves the other three as they were, so a register in raw storage is
	// complete only after all four lanes are set.
	reinterpret_cast<float *>(&r_v.x)[p_lane] = p_value.x;
	reinterpret_cast<float *>(&r_v.y)[p_lane] = p_value.y;
	reinterpret_cast<float *>(&r_v.z)[p_lane] = p_value.z;
}

_FORCE_INLINE_ void lane_set(__m128 &r_v, int p_lane, real_t p_value) {
	reinterpret_cast<float *>(&r_v)[p_lane] = p_value;
}

_FORCE_INLINE_ real_t lane_get(const __m128 &p_v, int p_lane) {
	return reinterpret_cast<const float *>(&p_v)[p_lane];
}

_FORCE_INLINE_ Vector3 lane_get(const LaneVector &p_v, int p_lane) {
	return Vector3(lane_get(p_v.x, p_lane), lane_get(p_v.y, p_lane), lane_get(p_v.z, p_lane));
}

// A body's four solver velocities, in lanes.
struct LaneBody {
	LaneVector linear, angular, biased_linear, biased_angular;
};

} // namespace

// The contacts at one position of the four chains, and their pairs' bodies.
// Plain data in raw storage: the gathering writes every field it reads.
struct ContactLanesSW::Slot {
	// One contact index of the four pairs.
	struct Row {
		// turn_A and turn_B are the changes of angular velocity for a unit impulse along the
		// normal; the normal passes only scale them.
		LaneVector normal, arm_A, arm_B, turn_A, turn_B;
		__m128 bias, mass_normal, bounce;
		// The six distinct values of a symmetric 3x3 matrix, in the order xx, yy, zz, xy, xz, yz,
		// as the friction pass reads them.
		__m128 tangent_k[6];
		// What the sweeps change.
		__m128 acc_normal, acc_bias, acc_bias_center_of_mass;
		LaneVector acc_tangent;
		// All ones in a lane whose contact the next sweep solves.
		__m128 active;
	};

	BodyPairSW *pairs[LANES]; // null in a lane without a solving pair here
	// The velocities are read for every lane (an empty lane repeats a full
	// one) and written only in the lanes of store_A and store_B.
	Vector3 *velocity_A[4][LANES];
	// The first index is the kind of velocity: linear, angular, biased linear, biased angular.
	// lane_body_velocities, lane_gather_body and lane_scatter_body must agree on it.
	Vector3 *velocity_B[4][LANES];
	// A bit per lane, set where the lane has a pair of its own and its body A has a nonzero
	// inverse mass.
	int store_A;
	int store_B;
	// The largest contact count among the slot's pairs; at 0 the sweeps skip the slot, whose other
	// fields may then be unwritten.
	int contact_count;
	// moves_A and moves_B are masks, all ones where the inverse mass is not zero; they keep
	// impulses off bodies that cannot move.
	__m128 inv_mass_A, inv_mass_B, moves_A, moves_B;
	LaneBasis inertia_A, inertia_B;
	__m128 max_bias_av, inv_mass_sum, mass_sum, friction;
	Row rows[BodyPairSW::MAX_CONTACTS];
};

ContactLanesSW::Slot *ContactLanesSW::_slots(int p_count) {
	// Slot holds __m128 members, which the compiler may access with aligned moves, so a start
	// address off this alignment could fault.
	const size_t align = alignof(Slot);
	if (p_count > slot_capacity) {
		// The halving leaves room for the doubling below: p_count exceeds slot_capacity here, so
		// twice slot_capacity is less than twice p_count, and the byte count still fits an int.
		if (p_count > (INT_MAX - int(align)) / int(sizeof(Slot)) / 2) {
			return nullptr; // an island beyond any buffer: solved alone
		}
		const int capacity = MAX(p_count, slot_capacity * 2);
		if (storage.resize(int(capacity * sizeof(Slot) + align)) != OK) {
			return nullptr;
		}
		// Raised only once the resize has succeeded, so a failed call does not make a later one
		// believe the room exists.
		slot_capacity = capacity;
	}
	uint8_t *at = storage.ptrw();
	// Worked out on every call, since a resize can move the buffer. With an alignment of 16, an
	// address 4 past a boundary advances by 12, and one on a boundary by (16 - 0) % 16 = 0. The
	// extra align bytes in the allocation cover this shift.
	at += (align - reinterpret_cast<uintptr_t>(at) % align) % align;
	return reinterpret_cast<Slot *>(at);
}

namespace {

void lane_gather_body(Vector3 *const (*p_velocity)[ContactLanesSW::LANES], LaneBody &r_body) {
	r_body.linear = lane_gather(p_velocity[0]);
	r_body.angular = lane_gather(p_velocity[1]);
	r_body.biased_linear = lane_gather(p_velocity[2]);
	r_body.biased_angular = lane_gather(p_velocity[3]);
}

void lane_scatter_body(Vector3 *const (*r_velocity)[ContactLanesSW::LANES], const LaneBody &p_body, int p_lanes) {
	if (!p_lanes) {
		return;
	}
	lane_scatter(r_velocity[0], p_body.linear, p_lanes);
	lane_scatter(r_velocity[1], p_body.angular, p_lanes);
	lane_scatter(r_velocity[2], p_body.biased_linear, p_lanes);
	lane_scatter(r_velocity[3], p_body.biased_angular, p_lanes);
}

void lane_body_velocities(BodySW *p_body, Vector3 *(*r_velocity)[ContactLanesSW::LANES], int p_lane) {
	// Keeps addresses, not values: each sweep then reads what earlier slots have stored in the
	// same body.
	r_velocity[0][p_lane] = &p_body->solver_linear_velocity();
	r_velocity[1][p_lane] = &p_body->solver_angular_velocity();
	r_velocity[2][p_lane] = &p_body->solver_biased_linear_velocity();
	r_velocity[3][p_lane] = &p_body->solver_biased_angular_velocity();
}

void lane_set_basis(LaneBasis &r_basis, int p_lane, const Basis &p_basis) {
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			lane_set(r_basis.m[i][j], p_lane, p_basis.rows[i][j]);
		}
	}
}

// A body's impulse rules (BodySW::apply_*_effect), for the lanes of p_mask.
_FORCE_INLINE_ void lane_impulse(LaneVector &r_linear, LaneVector &r_angular, __m128 p_mask, __m128 p_inv_mass, const LaneVector &p_j, const LaneVector &p_angular) {
	// The sum is computed in all four lanes and dropped where the mask is clear, so unselected
	// lanes keep their exact old bits.
	r_linear = lane_select(p_mask, r_linear + p_j * p_inv_mass, r_linear);
	r_angular = lane_select(p_mask, r_angular + p_angular, r_angular);
}

_FORCE_INLINE_ void lane_bias_impulse(LaneVector &r_linear, LaneVector &r_angular, __m128 p_mask, __m128 p_inv_mass, const LaneVector &p_j, const LaneVector &p_angular, __m128 p_max_delta_av) {
	r_linear = lane_select(p_mask, r_linear + p_j * p_inv_mass, r_linear);
	// Caps how much one impulse may turn the body, not the body's total biased spin. A change of
	// (0, 3, 4) with a cap of 2 has a squared length of 25 > 4, so it is scaled by 2/5 to (0, 1.2,
	// 1.6). The linear part above is not capped.
	const __m128 length_squared = lane_dot(p_angular, p_angular);
	const __m128 limit = _mm_and_ps(p_mask, _mm_cmpgt_ps(length_squared, _mm_mul_ps(p_max_delta_av, p_max_delta_av)));
	// The root and division only when a lane needs them: seldom, and slow.
	if (_mm_movemask_ps(limit)) {
		// A lane with no turn divides by zero here; limit is clear for it, so the select discards
		// the result.
		const LaneVector limited = p_angular * _mm_div_ps(p_max_delta_av, _mm_sqrt_ps(length_squared));
		r_angular = lane_select(p_mask, r_angular + lane_select(limit, limited, p_angular), r_angular);
	} else {
		r_angular = lane_select(p_mask, r_angular + p_angular, r_angular);
	}
}

} // namespace

// How many positions ahead the gathering asks for the pairs it will read
// (the whole pair), and for their bodies once the pairs have arrived.
static const int LANES_PREFETCH_PAIRS = 2;
// Smaller than the pair distance because finding the bodies reads the pair itself: the pair at s +
// 2 is requested now, and its bodies at the next position.
static const int LANES_PREFETCH_BODIES = 1;

static _FORCE_INLINE_ void _lanes_prefetch_pair(const ConstraintSW *p_pair) {
	const char *at = reinterpret_cast<const char *>(p_pair);
	// One hint per 64 bytes, over the size of the whole BodyPairSW rather than of its ConstraintSW
	// base. Hints affect timing only, never results.
	for (size_t line = 0; line < sizeof(BodyPairSW); line += 64) {
		prefetch_hint(at + line);
	}
}

static _FORCE_INLINE_ void _lanes_prefetch_bodies(const ConstraintSW *p_pair) {
	for (int i = 0; i < 2; i++) {
		// Dereferences the pair's first two body pointers, so the constraint must have at least
		// two bodies, which a body pair does.
		const char *at = static_cast<const char *>(p_pair->get_body_ptr()[i]->get_solver_state_address());
		prefetch_hint(at);
		prefetch_hint(at + 64);
		prefetch_hint(at + 128);
	}
}

void ContactLanesSW::solve(ConstraintSW *const *const *p_islands, const int *p_counts, int p_iterations, real_t p_step) {
	// The longest chain sets the number of slots; shorter islands leave their lane empty in the
	// later ones.
	int slot_count = 0;
	for (int l = 0; l < LANES; l++) {
		slot_count = MAX(slot_count, p_counts[l]);
	}
	Slot *slots = _slots(slot_count);
	if (!slots) {
		// No room: each island alone, as the lanes would have solved it.
		for (int l = 0; l < LANES; l++) {
			// All sweeps of one island run before the next island starts. That matches the
			// interleaved order because no moving body is common to two islands.
			for (int i = 0; i < p_iterations; i++) {
				for (int s = 0; s < p_counts[l]; s++) {
					p_islands[l][s]->solve(p_step);
				}
			}
		}
		return;
	}

	// Gather the rows. A lane without a contact solves zeros, never seen.
	const BodyPairSW::Contact blank = BodyPairSW::Contact();
	// The loop below requests pairs from position 2 on, so the first two of each lane are
	// requested here.
	for (int l = 0; l < LANES; l++) {
		for (int s = 0; s < LANES_PREFETCH_PAIRS && s < p_counts[l]; s++) {
			_lanes_prefetch_pair(p_islands[l][s]);
		}
	}
	for (int s = 0; s < slot_count; s++) {
		Slot &slot = slots[s];
		// Set before the slot can be skipped: contact_count is what the sweeps test, and raw
		// storage may still hold an earlier step's value.
		slot.store_A = 0;
		slot.store_B = 0;
		slot.contact_count = 0;
		int first_full = -1;
		for (int l = 0; l < LANES; l++) {
			if (s + LANES_PREFETCH_PAIRS < p_counts[l]) {
				_lanes_prefetch_pair(p_islands[l][s + LANES_PREFETCH_PAIRS]);
			}
			if (s + LANES_PREFETCH_BODIES < p_counts[l]) {
				_lanes_prefetch_bodies(p_islands[l][s + LANES_PREFETCH_BODIES]);
			}
			// The downcast is unchecked; it rests on the caller passing body pairs only.
			BodyPairSW *pair = s < p_counts[l] ? static_cast<BodyPairSW *>(p_islands[l][s]) : nullptr;
			if (pair && (!pair->collided || pair->detached || !pair->contact_count)) {
				pair = nullptr; // its solve does nothing
			}
			slot.pairs[l] = pair;
			if (pair && first_full < 0) {
				first_full = l;
			}
		}
		// All four entries of pairs are null at this point, so the write-back passes over the slot
		// as well.
		if (first_full < 0) {
			continue; // nothing to solve here
		}
		for (int l = 0; l < LANES; l++) {
			// An empty lane borrows the bodies of the first full one, giving the gather valid
			// addresses to read. Its store bits stay clear and its contacts inactive, so the loan
			// changes nothing.
			const BodyPairSW *pair = slot.pairs[l] ? slot.pairs[l] : slot.pairs[first_full];
			const bool full = slot.pairs[l] != nullptr;
			BodySW *A = pair->A;
			BodySW *B = pair->B;
			lane_body_velocities(A, slot.velocity_A, l);
			lane_body_velocities(B, slot.velocity_B, l);
			lane_set(slot.inv_mass_A, l, A->get_inv_mass());
			lane_set(slot.inv_mass_B, l, B->get_inv_mass());
			const bool moves_A = A->get_inv_mass() != 0;
			const bool moves_B = B->get_inv_mass() != 0;
			// A body with no inverse mass may belong to several islands at once; it is read in
			// each lane but never written.
			if (full && moves_A) {
				slot.store_A |= 1 << l;
			}
			if (full && moves_B) {
				slot.store_B |= 1 << l;
			}
			lane_set_basis(slot.inertia_A, l, A->get_inv_inertia_tensor());
			lane_set_basis(slot.inertia_B, l, B->get_inv_inertia_tensor());
			lane_set(slot.max_bias_av, l, pair->max_bias_av);
			lane_set(slot.inv_mass_sum, l, pair->inv_mass_sum);
			lane_set(slot.mass_sum, l, pair->mass_sum);
			lane_set(slot.friction, l, pair->friction);
			if (full) {
				slot.contact_count = MAX(slot.contact_count, pair->contact_count);
			}
		}
		const __m128 zero = _mm_setzero_ps();
		// Compared lane by lane after all four masses are in. Borrowed lanes may be set here too;
		// the active mask is what shuts them out.
		slot.moves_A = _mm_cmpneq_ps(slot.inv_mass_A, zero);
		slot.moves_B = _mm_cmpneq_ps(slot.inv_mass_B, zero);
		for (int i = 0; i < slot.contact_count; i++) {
			Slot::Row &row = slot.rows[i];
			for (int l = 0; l < LANES; l++) {
				const BodyPairSW *pair = slot.pairs[l];
				// With contact counts 2, 1, 0 and 2 the slot has two rows: the second is real in
				// lanes 0 and 3, and blank and inactive in lanes 1 and 2.
				const bool present = pair && i < pair->contact_count;
				const BodyPairSW::Contact &c = present ? pair->contacts[i] : blank;
				lane_set(row.normal, l, c.normal);
				lane_set(row.arm_A, l, c.rA);
				lane_set(row.arm_B, l, c.rB);
				lane_set(row.turn_A, l, c.angular_A);
				lane_set(row.turn_B, l, c.angular_B);
				lane_set(row.bias, l, c.bias);
				lane_set(row.mass_normal, l, c.mass_normal);
				lane_set(row.bounce, l, c.bounce);
				for (int k = 0; k < 6; k++) {
					lane_set(row.tangent_k[k], l, c.tangent_k[k]);
				}
				lane_set(row.acc_normal, l, c.acc_normal_impulse);
				lane_set(row.acc_bias, l, c.acc_bias_impulse);
				lane_set(row.acc_bias_center_of_mass, l, c.acc_bias_impulse_center_of_mass);
				lane_set(row.acc_tangent, l, c.acc_tangent_impulse);
				// All ones read as a float is a NaN, so the mask is built as bits and then only
				// copied, never used in arithmetic.
				union {
					uint32_t bits;
					float value;
				} active;
				active.bits = present && c.active ? 0xFFFFFFFFu : 0;
				lane_set(row.active, l, active.value);
			}
		}
	}

	// The sweeps: in each lane, its island's pairs in chain order, each pair's
	// contacts in order, each contact's passes in order.
	const __m128 zero = _mm_setzero_ps();
	const __m128 min_velocity = _mm_set1_ps(BodyPairSW::MIN_VELOCITY);
	// The squared limits are compared with squared lengths, which spares a square root in each
	// test.
	const __m128 min_velocity2 = _mm_set1_ps(BodyPairSW::MIN_VELOCITY * BodyPairSW::MIN_VELOCITY);
	const __m128 min_tangent2 = _mm_set1_ps(BodyPairSW::MIN_TANGENT_IMPULSE * BodyPairSW::MIN_TANGENT_IMPULSE);
	// Slots run strictly in chain order inside an iteration, so each pair sees the velocities its
	// predecessors in the island have just changed.
	for (int iteration = 0; iteration < p_iterations; iteration++) {
		for (int s = 0; s < slot_count; s++) {
			Slot &slot = slots[s];
			if (!slot.contact_count) {
				continue;
			}
			LaneBody a, b;
			lane_gather_body(slot.velocity_A, a);
			lane_gather_body(slot.velocity_B, b);
			for (int i = 0; i < slot.contact_count; i++) {
				Slot::Row &row = slot.rows[i];
				const __m128 active = row.active;
				// Skips the row only when no lane needs it. The same test before each pass below
				// saves work; the masks alone decide the result.
				if (!_mm_movemask_ps(active)) {
					continue;
				}

				// Position correction on the biased velocities.
				LaneVector dbv = lane_relative(b.biased_linear, b.biased_angular, row.arm_B, a.biased_linear, a.biased_angular, row.arm_A);
				__m128 vbn = lane_dot(dbv, row.normal);
				// The speed still missing: the bias is the wanted separation speed along the
				// normal, vbn the present one. Differences within min_velocity are left alone.
				__m128 off = _mm_add_ps(lane_negate(vbn), row.bias);
				const __m128 biased = _mm_and_ps(active, _mm_cmpgt_ps(lane_abs(off), min_velocity));
				if (_mm_movemask_ps(biased)) {
					const __m128 jbn = _mm_mul_ps(off, row.mass_normal);
					const __m128 jbn_old = row.acc_bias;
					// The running total is clamped, not the single impulse: contacts push but
					// never pull. With 3 accumulated and -5 asked for, the total becomes 0 and -3
					// is applied, taking back only what was given. zero is the second operand on
					// purpose: _mm_max_ps returns that one for a NaN or when both are zeros.
					const __m128 acc = _mm_max_ps(_mm_add_ps(jbn_old, jbn), zero);
					row.acc_bias = lane_select(biased, acc, jbn_old);
					const __m128 applied = _mm_sub_ps(acc, jbn_old);
					const LaneVector jb = row.normal * applied;
					// A is pushed against the normal and B along it, by the same amount; the
					// normal therefore points from A towards B's side.
					lane_bias_impulse(a.biased_linear, a.biased_angular, _mm_and_ps(biased, slot.moves_A), slot.inv_mass_A, lane_negate(jb), row.turn_A * lane_negate(applied), slot.max_bias_av);
					lane_bias_impulse(b.biased_linear, b.biased_angular, _mm_and_ps(biased, slot.moves_B), slot.inv_mass_B, jb, row.turn_B * applied, slot.max_bias_av);

					// The cap on turning can leave part of the error, so it is measured again from
					// the updated velocities. The rest is corrected by a purely linear impulse
					// with its own accumulator, and only where at least one body has inverse mass.
					dbv = lane_relative(b.biased_linear, b.biased_angular, row.arm_B, a.biased_linear, a.biased_angular, row.arm_A);
					vbn = lane_dot(dbv, row.normal);
					off = _mm_add_ps(lane_negate(vbn), row.bias);
					const __m128 central = _mm_and_ps(_mm_and_ps(biased, _mm_cmpgt_ps(lane_abs(off), min_velocity)), _mm_cmpgt_ps(slot.inv_mass_sum, zero));
					if (_mm_movemask_ps(central)) {
						const __m128 jbn_com = _mm_mul_ps(off, slot.mass_sum);
						const __m128 jbn_old_com = row.acc_bias_center_of_mass;
						const __m128 acc_com = _mm_max_ps(_mm_add_ps(jbn_old_com, jbn_com), zero);
						row.acc_bias_center_of_mass = lane_select(central, acc_com, jbn_old_com);
						const LaneVector jb_com = row.normal * _mm_sub_ps(acc_com, jbn_old_com);
						const __m128 central_A = _mm_and_ps(central, slot.moves_A);
						const __m128 central_B = _mm_and_ps(central, slot.moves_B);
						// No turn is added here, which is why this push uses mass_sum in place of
						// mass_normal.
						a.biased_linear = lane_select(central_A, a.biased_linear + lane_negate(jb_com) * slot.inv_mass_A, a.biased_linear);
						b.biased_linear = lane_select(central_B, b.biased_linear + jb_com * slot.inv_mass_B, b.biased_linear);
					}
				}

				// Non-penetration with restitution.
				LaneVector dv = lane_relative(b.linear, b.angular, row.arm_B, a.linear, a.angular, row.arm_A);
				const __m128 vn = lane_dot(dv, row.normal);
				const __m128 pushed = _mm_and_ps(active, _mm_cmpgt_ps(lane_abs(vn), min_velocity));
				if (_mm_movemask_ps(pushed)) {
					// Aims for a normal speed of -bounce, since negative vn means approach. With
					// vn = -4, bounce = -1 and mass_normal = 2, the impulse is -(-1 - 4) * 2 = 10.
					const __m128 jn = _mm_mul_ps(lane_negate(_mm_add_ps(row.bounce, vn)), row.mass_normal);
					const __m128 jn_old = row.acc_normal;
					const __m128 acc = _mm_max_ps(_mm_add_ps(jn_old, jn), zero);
					row.acc_normal = lane_select(pushed, acc, jn_old);
					const __m128 applied = _mm_sub_ps(acc, jn_old);
					const LaneVector j = row.normal * applied;
					lane_impulse(a.linear, a.angular, _mm_and_ps(pushed, slot.moves_A), slot.inv_mass_A, lane_negate(j), row.turn_A * lane_negate(applied));
					lane_impulse(b.linear, b.angular, _mm_and_ps(pushed, slot.moves_B), slot.inv_mass_B, j, row.turn_B * applied);
				}

				// Friction, from the velocities after the impulses above.
				dv = lane_relative(b.linear, b.angular, row.arm_B, a.linear, a.angular, row.arm_A);
				// Removing the normal part leaves the sliding velocity tv, the direction friction
				// acts against.
				const LaneVector tv = dv - row.normal * lane_dot(dv, row.normal);
				const __m128 tvl2 = lane_dot(tv, tv);
				const __m128 *k = row.tangent_k;
				const __m128 two = _mm_set1_ps(2);
				// tkt is tv * K * tv for the symmetric matrix in k, with off-diagonal terms
				// counted twice. For tv = (1, 2, 0) it gives k[0] + 4 * k[1] + 4 * k[3].
				const __m128 tkt_x = _mm_mul_ps(tv.x, _mm_add_ps(_mm_mul_ps(k[0], tv.x), _mm_mul_ps(two, _mm_add_ps(_mm_mul_ps(k[3], tv.y), _mm_mul_ps(k[4], tv.z)))));
				const __m128 tkt_y = _mm_mul_ps(tv.y, _mm_add_ps(_mm_mul_ps(k[1], tv.y), _mm_mul_ps(_mm_mul_ps(two, k[5]), tv.z)));
				const __m128 tkt = _mm_add_ps(_mm_add_ps(tkt_x, tkt_y), _mm_mul_ps(_mm_mul_ps(k[2], tv.z), tv.z));
				// t is the inverse effective mass along tv, times tvl2. With inv_mass_sum = 2, k
				// all zero and tv = (3, 0, 0), tvl2 is 9 and t is 18, so jt is -1.5 along x, which
				// changes the sliding speed by -3 and stops it.
				const __m128 t = _mm_add_ps(_mm_mul_ps(slot.inv_mass_sum, tvl2), tkt);
				// No finite effective mass along the tangent (t <= 0): nothing.
				const __m128 rubbed = _mm_and_ps(_mm_and_ps(active, _mm_cmpgt_ps(tvl2, min_velocity2)), _mm_cmpnle_ps(t, zero));
				if (_mm_movemask_ps(rubbed)) {
					LaneVector jt = tv * _mm_div_ps(lane_negate(tvl2), t);
					const LaneVector jt_old = row.acc_tangent;
					LaneVector acc = jt_old + jt;
					const __m128 fi_len2 = lane_dot(acc, acc);
					// The friction limit follows the normal impulse accumulated so far, so this
					// pass has to come after the normal one.
					const __m128 jt_max = _mm_mul_ps(row.acc_normal, slot.friction);
					const __m128 capped = _mm_and_ps(rubbed, _mm_and_ps(_mm_cmpgt_ps(fi_len2, min_tangent2), _mm_cmpgt_ps(fi_len2, _mm_mul_ps(jt_max, jt_max))));
					if (_mm_movemask_ps(capped)) {
						// Shortens the accumulated friction, not just this step's share, to the
						// limit. With a normal impulse of 10 and friction 0.5 the limit is 5, so a
						// total of length 10 is halved.
						acc = lane_select(capped, acc * _mm_div_ps(jt_max, _mm_sqrt_ps(fi_len2)), acc);
					}
					row.acc_tangent = lane_select(rubbed, acc, jt_old);
					// Only the difference from the old total is applied, as the bodies already
					// carry the rest.
					jt = acc - jt_old;
					const LaneVector minus_jt = lane_negate(jt);
					// The sliding direction differs from sweep to sweep, so the turn is computed
					// from arm and inertia here instead of read from the row.
					lane_impulse(a.linear, a.angular, _mm_and_ps(rubbed, slot.moves_A), slot.inv_mass_A, minus_jt, slot.inertia_A.xform(lane_cross(row.arm_A, minus_jt)));
					lane_impulse(b.linear, b.angular, _mm_and_ps(rubbed, slot.moves_B), slot.inv_mass_B, jt, slot.inertia_B.xform(lane_cross(row.arm_B, jt)));
				}
				// A lane stays active only if some pass acted on it. Each of these masks already
				// includes active, so a contact that has settled is not taken up again in the
				// remaining sweeps.
				row.active = _mm_or_ps(_mm_or_ps(biased, pushed), rubbed);
			}
			// Must happen before the next slot is gathered, which may read the same bodies; held
			// back, these impulses would be lost to it.
			lane_scatter_body(slot.velocity_A, a, slot.store_A);
			lane_scatter_body(slot.velocity_B, b, slot.store_B);
		}
	}

	// What the sweeps changed, back into the contacts.
	for (int s = 0; s < slot_count; s++) {
		const Slot &slot = slots[s];
		for (int l = 0; l < LANES; l++) {
			BodyPairSW *pair = slot.pairs[l];
			if (!pair) {
				continue;
			}
			// Bounded by the pair's own count, not the slot's: rows past it are blank in this lane
			// and match no contact.
			for (int i = 0; i < pair->contact_count; i++) {
				const Slot::Row &row = slot.rows[i];
				BodyPairSW::Contact &c = pair->contacts[i];
				c.acc_normal_impulse = lane_get(row.acc_normal, l);
				c.acc_bias_impulse = lane_get(row.acc_bias, l);
				c.acc_bias_impulse_center_of_mass = lane_get(row.acc_bias_center_of_mass, l);
				c.acc_tangent_impulse = lane_get(row.acc_tangent, l);
				// movemask collects the lanes' sign bits, so bit l tells whether lane l's mask is
				// all ones.
				c.active = (_mm_movemask_ps(row.active) >> l) & 1;
			}
		}
	}
}

#else

// Without SSE2 there are no lanes: each island runs all its iterations through the virtual solve,
// in chain order, before the next begins.
void ContactLanesSW::solve(ConstraintSW *const *const *p_islands, const int *p_counts, int p_iterations, real_t p_step) {
	for (int l = 0; l < LANES; l++) {
		for (int i = 0; i < p_iterations; i++) {
			for (int s = 0; s < p_counts[l]; s++) {
				p_islands[l][s]->solve(p_step);
			}
		}
	}
}

#endif
