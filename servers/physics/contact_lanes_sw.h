#pragma once

#include "core/typedefs.h"
#include "core/vector.h"

class ConstraintSW;

// Solves the contact pairs of four islands at once, one island in each lane
// of an SSE register. A pair's solve is a long chain of small vector steps
// on a few values: done one pair at a time it spends most of its
// instructions moving lanes about (cross and dot products within one
// register) and leaves the processor waiting on each result. Across four
// islands each lane does exactly the plain solve's arithmetic for its own
// pair, in the same order, so the results are the same bits as solving each
// island alone (the plain solve is the oracle in the tests); islands share
// no body that moves, so the lanes never touch one velocity twice.
//
// The sweeps read each contact's fixed values every time: they are gathered
// once per step into lane rows, and what the sweeps change (the accumulated
// impulses and the active flags) goes back into the contacts after the last
// sweep. The bodies' velocities stay in the bodies, as every other
// constraint reads them there.
class ContactLanesSW {
public:
	static const int LANES = 4;

#if defined(__SSE2__)
	static constexpr bool AVAILABLE = true;
#else
	static constexpr bool AVAILABLE = false;
#endif

	// p_islands[l]: lane l's island, p_counts[l] constraints in their chain
	// order, each a body pair of priority 1 or less set up for this step; no
	// two islands share a body that moves.
	void solve(ConstraintSW *const *const *p_islands, const int *p_counts, int p_iterations, real_t p_step);

private:
	struct Slot;

	// The lane rows of the islands being solved, one slot per position in
	// the chains; only grows. Raw bytes, aligned by hand for the registers.
	Vector<uint8_t> storage;
	int slot_capacity = 0;
	Slot *_slots(int p_count);
};
