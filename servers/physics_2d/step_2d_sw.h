#pragma once

#include "core/typedefs.h"
#include "core/vector.h"
#include "servers/physics_2d/body_2d_sw.h"
#include "servers/physics_2d/contact_solver_2d_sw.h"

class Constraint2DSW;
class Space2DSW;

// Advances one space by one fixed step: integrates the forces of its active
// bodies, groups them and the constraints between them into islands, sets up
// and solves the constraints island by island, integrates the velocities and
// puts whole islands to sleep or wakes them.
//
// Islands are chained through the bodies' and constraints' own link fields,
// and a body or constraint belongs to this step's island exactly when its
// stamp equals step_counter, so nothing is cleared between steps. The
// counter starts at 1, above every new object's stamp of 0, and serves every
// space of the server. Islands and their members are prepended, so they are
// set up and solved in the reverse order of their discovery.
class Step2DSW {
	uint64_t step_counter = 1;

	// The island walk is depth first through the bodies' constraint maps; an
	// explicit stack instead of recursion, so a long chain of bodies cannot
	// exhaust a thread's stack. Kept between steps so it allocates only when
	// an island is deeper than any before.
	struct WalkFrame {
		Body2DSW *body;
		// The body's constraint link being walked.
		int link;
		// The next body index of the current constraint to try, or -1 when
		// the constraint has not been entered yet.
		int next_body;
	};
	// Frames in use are [0, walk_top); the array only grows.
	Vector<WalkFrame> walk_stack;
	int walk_top = 0;
	// The space being stepped: a joint may still reach a body that left it,
	// and such a body joins none of its islands.
	Space2DSW *walk_space = nullptr;

	// Islands of at least this many body pairs are solved on flat copies
	// (same results): below it the pairs and bodies stay in the core's own
	// cache, and solving them in place is quicker than copying them (1,000
	// circles: 3,500 pairs, in place 15% quicker; 4,000 circles: 15,000
	// pairs, flat 25% quicker). Tests set it to compare both ways.
	ContactSolver2DSW contact_solver;
	int flat_contacts_min_pairs;
	// Gathers the island into the contact solver; false when it holds a
	// constraint that solves itself (a joint), or too few pairs.
	bool _gather_island(Constraint2DSW *p_island, int p_flat_pairs);
	// Per island of this step, in list order: its constraint count when
	// every one is a body or area pair, else -1 (found by the setup walk).
	// Only grows.
	Vector<int> island_flat_pairs;

	void _enter_body(Body2DSW *p_body, Body2DSW **r_island);
	void _populate_island(Body2DSW *p_body, Body2DSW **r_island, Constraint2DSW **r_constraint_island);
	// True when the island's head constraint was dropped.
	bool _setup_island(Constraint2DSW *p_island, real_t p_delta, int &r_flat_pairs);
	void _solve_island(Constraint2DSW *p_island, int p_iterations, real_t p_delta, int p_flat_pairs);
	void _check_suspend(Body2DSW *p_island, real_t p_delta);
	// A joint also pushes a partner that no space integrates here (a body
	// in no space, or in another): the runaway stop reaches it through the
	// joints of an island that holds any.
	void _stop_runaway_partners(Constraint2DSW *p_island);

public:
	// A step of zero, negative or non-finite length would divide by it or run
	// time backwards (kinematic velocities, contact and joint bias): it is
	// skipped and changes nothing, the counter included.
	void step(Space2DSW *p_space, real_t p_delta, int p_iterations);

	uint64_t get_step_counter() const { return step_counter; }

	static const int FLAT_CONTACTS_MIN_PAIRS = 8192;
	void set_flat_contacts_min_pairs(int p_pairs) { flat_contacts_min_pairs = p_pairs; }
	int get_flat_contacts_min_pairs() const { return flat_contacts_min_pairs; }

	Step2DSW() :
			flat_contacts_min_pairs(FLAT_CONTACTS_MIN_PAIRS) {}
};
