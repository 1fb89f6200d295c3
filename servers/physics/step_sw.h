#pragma once

#include "core/typedefs.h"
#include "core/vector.h"
#include "servers/physics/contact_lanes_sw.h"

class BodySW;
class ConstraintSW;
class SpaceSW;

// Advances one space by one step: forces, islands, constraint setup and
// solving by priority levels, velocities, and the sleep decision per island,
// with the time of each stage. One driver serves every space of the server;
// its step counter marks what this step has already placed in an island, so
// no clearing pass is needed between steps.
class StepSW {
	uint64_t step_counter = 1;

	// Island gathering walks with this explicit stack, not recursion: a long
	// chain of jointed bodies would otherwise take one stack frame per body.
	// Entries in use are [0, island_top); the array only grows, so a step
	// allocates only for an island deeper than any before.
	Vector<BodySW *> island_stack;
	int island_top = 0;
	void _push_island_body(BodySW *p_body);

	// The active bodies in list order, noted by the forces walk: the two
	// later walks of the step over the same list ask from here for the bodies
	// they come to next, as the list gives its next entry only once the
	// current one has arrived. Entries in use are [0, active_body_count);
	// only grows.
	Vector<BodySW *> active_bodies;
	int active_body_count = 0;
	void _note_active_body(BodySW *p_body);

	// The bodies of this step's islands in the order the walk found them:
	// the island lists hold them in exactly the reverse order, and the
	// runaway stop's walk over those lists asks for the bodies it comes to
	// next from here, as a list gives its next entry only once the current
	// one has arrived. Entries in use are [0, island_body_count); only grows.
	Vector<BodySW *> island_bodies;
	int island_body_count = 0;
	// The last step's island bodies stay in the array past the ones this
	// step has found so far, and a pile's walk finds its bodies in much the
	// same order every step: while they last, the walk asks ahead for the
	// bodies, constraint arrays and constraints it will most likely come to
	// next (in any space: a wrong guess costs only the memory traffic). Their
	// addresses are read through only while no body has been destroyed since
	// they were noted.
	int previous_island_body_count = 0;
	uint64_t previous_bodies_destroyed = 0;
	int lookahead_count = 0;
	void _note_island_body(BodySW *p_body);

	// Per constraint island of this step, in list order: how many body pairs
	// it holds when it is made only of body pairs of priority 1 or less, else
	// zero (found by the setup walk). Such islands share no body that moves
	// and each gets its sweeps in its own order, so solving several of them
	// at once gives the same bits as one after the other: four in a row go
	// to the lane solve (one island a lane), two side by side (a pair's
	// solve is a chain of dependent arithmetic that leaves the processor
	// waiting unless another chain runs beside it). Only grows.
	Vector<int> island_pairs;
	// The constraints of this step's islands in list order, each island's in
	// its chain order, noted by the setup walk for the lane solve: island k's
	// from island_first[k]. Entries in use are [0, island_constraint_count);
	// both only grow. Incomplete after a failed growth, which leaves the lane
	// solve out of the step.
	Vector<ConstraintSW *> island_constraints;
	int island_constraint_count = 0;
	bool island_constraints_complete = true;
	Vector<int> island_first;
	static bool islands_side_by_side;
	ContactLanesSW lanes;

	void _populate_island(BodySW *p_body, BodySW **r_island, ConstraintSW **r_constraint_island);
	// The island's body pairs when it holds only body pairs of priority 1 or
	// less, else zero.
	int _setup_island(ConstraintSW *p_island, real_t p_delta);
	void _solve_island(ConstraintSW *p_island, int p_iterations, real_t p_delta);
	void _solve_contact_islands(ConstraintSW *p_first, ConstraintSW *p_second, int p_iterations, real_t p_delta);
	static bool _lanes_fill(const int *p_pairs);
	void _check_suspend(BodySW *p_island, real_t p_delta);

public:
	// A joint's solver priority is any int a script or a scene gives it, and
	// each level above 1 is another round of sweeps: the levels of one step
	// stop here, so a hostile priority cannot hold the step for hours (128
	// levels of the server's 8 sweeps already outdo any stack a game builds).
	static constexpr int MAX_PRIORITY_LEVELS = 128;

	// Tests turn the side-by-side solve off to compare it with solving each
	// island alone; it is on by default.
	static void set_islands_side_by_side(bool p_enabled) { islands_side_by_side = p_enabled; }
	static bool is_islands_side_by_side() { return islands_side_by_side; }

	uint64_t get_step_counter() const { return step_counter; }
	void step(SpaceSW *p_space, real_t p_delta, int p_iterations);
};
