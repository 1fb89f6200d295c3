#include "servers/physics/step_sw.h"

#include "core/os/os.h"
#include "core/prefetch.h"
#include "servers/physics/area_sw.h"
#include "servers/physics/body_pair_sw.h"
#include "servers/physics/body_sw.h"
#include "servers/physics/constraint_sw.h"
#include "servers/physics/space_sw.h"

// The step walks bodies and constraints through pointers, and a large pile
// outgrows the caches: while one is worked on, the memory of the next ones
// is asked for ahead.

// The lines of a constraint that setup and solve read first (a contact
// pair's bodies, flags and first contacts).
static const int STEP_PREFETCH_CONSTRAINT_LINES = 8;

static _FORCE_INLINE_ void _step_prefetch_constraint(const ConstraintSW *p_constraint) {
	const char *at = reinterpret_cast<const char *>(p_constraint);
	for (int line = 0; line < STEP_PREFETCH_CONSTRAINT_LINES; line++) {
		prefetch_hint(at + line * 64);
	}
}

static _FORCE_INLINE_ void _step_prefetch_body(const BodySW *p_body) {
	const char *at = static_cast<const char *>(p_body->get_solver_state_address());
	prefetch_hint(at);
	prefetch_hint(at + 64);
	prefetch_hint(at + 128);
}

// A walk over the active body list reads each entry to find the next, and
// an entry lies in its body, away from the fields the step reads: unhelped,
// every body is one wait for memory after another. While a body is worked
// on, the entry after the next is asked for (the next one's was asked for a
// body earlier, so reading it does not wait); the next body is returned for
// the caller to ask for its fields. A stale address costs nothing.
static _FORCE_INLINE_ const BodySW *_step_list_ahead(const SelfList<BodySW> *p_next) {
	prefetch_hint(p_next->next());
	return p_next->self();
}

// The next constraint's bodies (its own memory was asked for one constraint
// earlier) and the constraint after it.
static _FORCE_INLINE_ void _step_prefetch_ahead(const ConstraintSW *p_next) {
	if (!p_next) {
		return;
	}
	if (const ConstraintSW *after = p_next->get_island_next()) {
		_step_prefetch_constraint(after);
	}
	BodySW *const *bodies = p_next->get_body_ptr();
	for (int i = 0; i < p_next->get_body_count(); i++) {
		_step_prefetch_body(bodies[i]);
	}
}

// What the island walk reads of a constraint: its island fields and, in a
// body pair, the body array that follows them.
static _FORCE_INLINE_ void _step_prefetch_island_constraint(const ConstraintSW *p_constraint) {
	const char *at = reinterpret_cast<const char *>(p_constraint);
	prefetch_hint(at);
	prefetch_hint(at + sizeof(ConstraintSW));
}

// A pair's setup reads more of its bodies than the solve does: the object's
// own lines (collision mask, shape list, transform and its inverse) and the
// exception set that lies past the contact list.
static const int STEP_PREFETCH_OBJECT_LINES = 3;

static _FORCE_INLINE_ void _step_prefetch_setup_ahead(const ConstraintSW *p_next) {
	if (!p_next) {
		return;
	}
	_step_prefetch_ahead(p_next);
	BodySW *const *bodies = p_next->get_body_ptr();
	for (int i = 0; i < p_next->get_body_count(); i++) {
		const char *at = reinterpret_cast<const char *>(bodies[i]);
		for (int line = 0; line < STEP_PREFETCH_OBJECT_LINES; line++) {
			prefetch_hint(at + line * 64);
		}
		prefetch_hint(&bodies[i]->get_exceptions());
	}
}

void StepSW::_push_island_body(BodySW *p_body) {
	// The body's constraint array is read when it leaves the stack.
	prefetch_hint(p_body->get_constraint_map().ptr());
	if (island_top == island_stack.size()) {
		FAIL_IF(island_stack.resize(MAX(16, island_top * 2)) != OK);
	}
	island_stack.ptrw()[island_top++] = p_body;
}

// How many bodies ahead the walk over the island lists asks for: enough to
// cover a wait for memory with the little each body's test does.
static const int STEP_PREFETCH_ISLAND_BODIES = 8;

// What the runaway stop and the sleep test read of a body: its island
// fields and its velocities.
static _FORCE_INLINE_ void _step_prefetch_island_body(const BodySW *p_body) {
	prefetch_hint(p_body->get_island_fields_address());
	prefetch_hint(p_body->get_solver_state_address());
}

// How far ahead of the island walk, in bodies found, the last step's bodies
// are asked for: first a body itself, then (once it has arrived) its
// constraint array, then the constraints listed there.
static const int STEP_LOOKAHEAD_BODY = 6;
static const int STEP_LOOKAHEAD_CONSTRAINT_ARRAY = 4;
static const int STEP_LOOKAHEAD_CONSTRAINTS = 2;

// How many bodies ahead the later walks over the active list ask for.
static const int STEP_PREFETCH_ACTIVE_BODIES = 8;

void StepSW::_note_active_body(BodySW *p_body) {
	if (active_body_count == active_bodies.size() && active_bodies.resize(MAX(64, active_body_count * 2)) != OK) {
		return; // the look-ahead then asks for the wrong bodies, which costs nothing
	}
	active_bodies.ptrw()[active_body_count++] = p_body;
}

// What the islands walk reads of an active body it comes to.
static _FORCE_INLINE_ void _step_prefetch_active_island(const BodySW *p_body) {
	prefetch_hint(p_body->get_active_list_entry_address());
	prefetch_hint(p_body->get_island_fields_address());
}

// What integrating a body's velocities reads: its list entry, its own lines
// (the transform) and its solver state.
static _FORCE_INLINE_ void _step_prefetch_active_velocities(const BodySW *p_body) {
	prefetch_hint(p_body->get_active_list_entry_address());
	const char *at = reinterpret_cast<const char *>(p_body);
	prefetch_hint(at);
	prefetch_hint(at + 64);
	prefetch_hint(at + 128);
	_step_prefetch_body(p_body);
}

void StepSW::_note_island_body(BodySW *p_body) {
	const int at = island_body_count;
	BodySW *const *previous = island_bodies.ptr();
	if (at + STEP_LOOKAHEAD_BODY < lookahead_count) {
		prefetch_hint(previous[at + STEP_LOOKAHEAD_BODY]->get_island_fields_address());
	}
	if (at + STEP_LOOKAHEAD_CONSTRAINT_ARRAY < lookahead_count) {
		prefetch_hint(previous[at + STEP_LOOKAHEAD_CONSTRAINT_ARRAY]->get_constraint_map().ptr());
	}
	if (at + STEP_LOOKAHEAD_CONSTRAINTS < lookahead_count) {
		const BodySW::ConstraintMap &constraints = previous[at + STEP_LOOKAHEAD_CONSTRAINTS]->get_constraint_map();
		for (int e = 0; e < constraints.size(); e++) {
			_step_prefetch_island_constraint(constraints[e].constraint);
		}
	}
	if (island_body_count == island_bodies.size() && island_bodies.resize(MAX(64, island_body_count * 2)) != OK) {
		lookahead_count = 0; // the velocity stage's look-ahead then asks for the wrong bodies, which costs nothing
		return;
	}
	island_bodies.ptrw()[island_body_count++] = p_body;
}

// A kinematic body that moves this step pushes what it touches, and may
// be moving away from under it: neither may sleep through that. Its
// velocity is that of this step's motion (integrate_forces).
static _FORCE_INLINE_ bool _step_moving_kinematic(const BodySW *p_body) {
	return p_body->get_mode() == PhysicsServer::BODY_MODE_KINEMATIC && p_body->is_active() && (p_body->get_linear_velocity() != Vector3() || p_body->get_angular_velocity() != Vector3());
}

void StepSW::_populate_island(BodySW *p_body, BodySW **r_island, ConstraintSW **r_constraint_island) {
	island_top = 0;
	p_body->set_island_step(step_counter);
	p_body->set_island_next(*r_island);
	*r_island = p_body;
	_note_island_body(p_body);
	_push_island_body(p_body);

	while (island_top > 0) {
		BodySW *body = island_stack[--island_top];
		const bool body_pushes = _step_moving_kinematic(body);

		const BodySW::ConstraintMap &constraints = body->get_constraint_map();
		const int constraint_count = constraints.size();
		// Every constraint of the body is read next, and then the partner
		// bodies they lead to: the constraints are asked for all at once, then
		// each one's partners while the rest are still on their way, so that
		// the walk waits for memory about once per step of the search rather
		// than once per constraint and again per partner.
		for (int e = 0; e < constraint_count; e++) {
			_step_prefetch_island_constraint(constraints[e].constraint);
		}
		for (int e = 0; e < constraint_count; e++) {
			const ConstraintSW *c = constraints[e].constraint;
			if (c->get_island_step() == step_counter) {
				continue;
			}
			for (int i = 0; i < c->get_body_count(); i++) {
				if (i != constraints[e].position) {
					prefetch_hint(c->get_body_ptr()[i]->get_island_fields_address());
				}
			}
		}
		for (int e = 0; e < constraint_count; e++) {
			ConstraintSW *c = constraints[e].constraint;
			if (c->get_island_step() == step_counter) {
				continue; // already in an island
			}
			c->set_island_step(step_counter);
			c->set_island_next(*r_constraint_island);
			*r_constraint_island = c;

			for (int i = 0; i < c->get_body_count(); i++) {
				if (i == constraints[e].position) {
					continue;
				}
				BodySW *b = c->get_body_ptr()[i];
				if (body_pushes && b->get_mode() >= PhysicsServer::BODY_MODE_RIGID) {
					b->restart_still_time();
				}
				if (b->get_mode() == PhysicsServer::BODY_MODE_KINEMATIC && _step_moving_kinematic(b)) {
					body->restart_still_time();
				}
				if (b->get_island_step() == step_counter || b->get_mode() == PhysicsServer::BODY_MODE_STATIC || b->get_mode() == PhysicsServer::BODY_MODE_KINEMATIC) {
					continue; // static and kinematic bodies join no islands together
				}
				b->set_island_step(step_counter);
				b->set_island_next(*r_island);
				*r_island = b;
				_note_island_body(b);
				_push_island_body(b);
			}
		}
	}
}

int StepSW::_setup_island(ConstraintSW *p_island, real_t p_delta) {
	bool contacts_only = true;
	int pairs = 0;
	_step_prefetch_constraint(p_island->get_island_next() ? p_island->get_island_next() : p_island);
	for (ConstraintSW *ci = p_island; ci; ci = ci->get_island_next()) {
		_step_prefetch_setup_ahead(ci->get_island_next());
		ci->setup(p_delta);
		contacts_only = contacts_only && ci->is_body_pair() && ci->get_priority() <= 1;
		if (island_constraint_count == island_constraints.size() && island_constraints.resize(MAX(64, island_constraint_count * 2)) != OK) {
			island_constraints_complete = false;
		} else {
			island_constraints.ptrw()[island_constraint_count++] = ci;
		}
		pairs++;
	}
	return contacts_only ? pairs : 0;
}

void StepSW::_solve_island(ConstraintSW *p_island, int p_iterations, real_t p_delta) {
	int at_priority = 1;
	while (p_island && at_priority <= MAX_PRIORITY_LEVELS) {
		for (int i = 0; i < p_iterations; i++) {
			for (ConstraintSW *ci = p_island; ci; ci = ci->get_island_next()) {
				_step_prefetch_ahead(ci->get_island_next());
				ci->solve(p_delta);
			}
		}
		at_priority++;
		// Constraints of a lower priority leave the chain: the rest get
		// their extra levels alone.
		ConstraintSW *ci = p_island;
		ConstraintSW *prev = nullptr;
		while (ci) {
			if (ci->get_priority() < at_priority) {
				if (prev) {
					prev->set_island_next(ci->get_island_next());
				} else {
					p_island = ci->get_island_next();
				}
			} else {
				prev = ci;
			}
			ci = ci->get_island_next();
		}
	}
}

bool StepSW::islands_side_by_side = true;

// Both islands are body pairs of priority 1 or less: a single level of
// sweeps, so the level loop of _solve_island has nothing more to do for them.
void StepSW::_solve_contact_islands(ConstraintSW *p_first, ConstraintSW *p_second, int p_iterations, real_t p_delta) {
	for (int i = 0; i < p_iterations; i++) {
		ConstraintSW *a = p_first;
		ConstraintSW *b = p_second;
		while (a && b) {
			_step_prefetch_ahead(a->get_island_next());
			_step_prefetch_ahead(b->get_island_next());
			BodyPairSW::solve_two(static_cast<BodyPairSW *>(a), static_cast<BodyPairSW *>(b), p_delta);
			a = a->get_island_next();
			b = b->get_island_next();
		}
		// The longer island's rest, alone.
		for (ConstraintSW *rest = a ? a : b; rest; rest = rest->get_island_next()) {
			_step_prefetch_ahead(rest->get_island_next());
			rest->solve(p_delta);
		}
	}
}

// Lanes whose island ends early solve nothing while the longest goes on:
// four islands go to the lane solve only when they fill at least half of
// its lanes' positions.
bool StepSW::_lanes_fill(const int *p_pairs) {
	int longest = 0;
	int total = 0;
	for (int l = 0; l < ContactLanesSW::LANES; l++) {
		if (!p_pairs[l]) {
			return false; // not only contacts
		}
		longest = MAX(longest, p_pairs[l]);
		total += p_pairs[l];
	}
	return total * 2 >= longest * ContactLanesSW::LANES;
}

void StepSW::_check_suspend(BodySW *p_island, real_t p_delta) {
	bool can_sleep = true;
	for (BodySW *b = p_island; b; b = b->get_island_next()) {
		if (b->get_mode() == PhysicsServer::BODY_MODE_STATIC || b->get_mode() == PhysicsServer::BODY_MODE_KINEMATIC) {
			continue;
		}
		// Every body is tested: the test counts each one's still time.
		if (!b->sleep_test(p_delta)) {
			can_sleep = false;
		}
	}
	for (BodySW *b = p_island; b && can_sleep; b = b->get_island_next()) {
		const BodySW::ConstraintMap &constraints = b->get_constraint_map();
		for (int e = 0; e < constraints.size(); e++) {
			if (constraints[e].constraint->keeps_bodies_awake()) {
				can_sleep = false;
				break;
			}
		}
	}
	for (BodySW *b = p_island; b; b = b->get_island_next()) {
		if (b->get_mode() == PhysicsServer::BODY_MODE_STATIC || b->get_mode() == PhysicsServer::BODY_MODE_KINEMATIC) {
			continue;
		}
		if (b->is_active() == can_sleep) {
			b->set_active(!can_sleep);
		}
	}
}

void StepSW::step(SpaceSW *p_space, real_t p_delta, int p_iterations) {
	// Before the mass properties (they read the shapes' measures) and the
	// pairs; placing may wake the bodies an entering object touches.
	p_space->place_pending_shapes();
	p_space->begin_step();
	p_space->lock();
	p_space->setup();

	const OS *os = OS::get_singleton();
	uint64_t profile_begtime = os ? os->get_ticks_usec() : 0;
	uint64_t profile_endtime = 0;
	const auto stage_done = [&](SpaceSW::ElapsedTime p_stage) {
		profile_endtime = os ? os->get_ticks_usec() : 0;
		p_space->set_elapsed_time(p_stage, profile_endtime - profile_begtime);
		profile_begtime = profile_endtime;
	};

	// Forces.
	const SelfList<BodySW>::List &body_list = p_space->get_active_body_list();
	int active_count = 0;
	active_body_count = 0;
	for (const SelfList<BodySW> *b = body_list.first(); b; b = b->next()) {
		if (b->next()) {
			_step_prefetch_body(_step_list_ahead(b->next()));
		}
		b->self()->integrate_forces(p_delta);
		_note_active_body(b->self());
		active_count++;
	}
	p_space->set_active_objects(active_count);
	stage_done(SpaceSW::ELAPSED_TIME_INTEGRATE_FORCES);

	// Islands: only those with a constraint are counted.
	BodySW *island_list = nullptr;
	ConstraintSW *constraint_island_list = nullptr;
	int island_count = 0;
	island_body_count = 0;
	lookahead_count = BodySW::get_destroyed_count() == previous_bodies_destroyed ? MIN(previous_island_body_count, island_bodies.size()) : 0;
	int active_ahead = STEP_PREFETCH_ACTIVE_BODIES;
	for (const SelfList<BodySW> *b = body_list.first(); b; b = b->next()) {
		if (active_ahead < active_body_count) {
			_step_prefetch_active_island(active_bodies[active_ahead++]);
		}
		if (b->next()) {
			prefetch_hint(_step_list_ahead(b->next())->get_island_fields_address());
		}
		BodySW *body = b->self();
		if (body->get_island_step() == step_counter) {
			continue;
		}
		BodySW *island = nullptr;
		ConstraintSW *constraint_island = nullptr;
		_populate_island(body, &island, &constraint_island);
		island->set_island_list_next(island_list);
		island_list = island;
		if (constraint_island) {
			constraint_island->set_island_list_next(constraint_island_list);
			constraint_island_list = constraint_island;
			island_count++;
		}
	}
	p_space->set_island_count(island_count);
	previous_island_body_count = island_body_count;
	previous_bodies_destroyed = BodySW::get_destroyed_count();

	// The pairs of moved areas, each alone.
	const SelfList<AreaSW>::List &aml = p_space->get_moved_area_list();
	while (aml.first()) {
		AreaSW *area = aml.first()->self();
		for (const Set<ConstraintSW *, ConstraintSWCreationOrder>::Element *E = area->get_constraints().front(); E; E = E->next()) {
			ConstraintSW *c = E->get();
			if (c->get_island_step() == step_counter) {
				continue;
			}
			c->set_island_step(step_counter);
			c->set_island_next(nullptr);
			c->set_island_list_next(constraint_island_list);
			constraint_island_list = c;
		}
		p_space->area_remove_from_moved_list(area->get_moved_list_entry());
	}
	stage_done(SpaceSW::ELAPSED_TIME_GENERATE_ISLANDS);

	int constraint_island_count = 0;
	island_constraint_count = 0;
	island_constraints_complete = true;
	for (ConstraintSW *ci = constraint_island_list; ci; ci = ci->get_island_list_next()) {
		const int first = island_constraint_count;
		const int pairs = _setup_island(ci, p_delta);
		if (constraint_island_count == island_pairs.size()) {
			if (island_pairs.resize(MAX(64, constraint_island_count * 2)) != OK || island_first.resize(island_pairs.size()) != OK) {
				island_pairs.clear(); // every island then solved alone
			}
		}
		if (constraint_island_count < island_pairs.size()) {
			island_pairs.ptrw()[constraint_island_count] = pairs;
			island_first.ptrw()[constraint_island_count] = first;
		}
		constraint_island_count++;
	}
	stage_done(SpaceSW::ELAPSED_TIME_SETUP_CONSTRAINT);

	const int *contacts_only = island_pairs.ptr();
	const int known_islands = MIN(constraint_island_count, island_pairs.size());
	// The lane solve is the wide solve's equal: with the wide solve off (the
	// plain oracle of the tests) every pair solves on its own.
	const bool lanes_usable = ContactLanesSW::AVAILABLE && islands_side_by_side && BodyPairSW::is_wide_solve() && island_constraints_complete;
	int island_index = 0;
	for (ConstraintSW *ci = constraint_island_list; ci;) {
		// Solving unlinks members from the chain: read the next chain first.
		ConstraintSW *next = ci->get_island_list_next();
		if (lanes_usable && island_index + ContactLanesSW::LANES <= known_islands && _lanes_fill(contacts_only + island_index)) {
			ConstraintSW *const *islands[ContactLanesSW::LANES];
			ConstraintSW *after = ci;
			for (int l = 0; l < ContactLanesSW::LANES; l++) {
				islands[l] = island_constraints.ptr() + island_first[island_index + l];
				after = after->get_island_list_next();
			}
			lanes.solve(islands, contacts_only + island_index, p_iterations, p_delta);
			ci = after;
			island_index += ContactLanesSW::LANES;
			continue;
		}
		if (islands_side_by_side && next && island_index + 1 < known_islands && contacts_only[island_index] && contacts_only[island_index + 1]) {
			ConstraintSW *after = next->get_island_list_next();
			_solve_contact_islands(ci, next, p_iterations, p_delta);
			ci = after;
			island_index += 2;
			continue;
		}
		_solve_island(ci, p_iterations, p_delta);
		ci = next;
		island_index++;
	}
	stage_done(SpaceSW::ELAPSED_TIME_SOLVE_CONSTRAINTS);

	// Velocities; a body may leave the list, so the next entry is read first.
	active_ahead = STEP_PREFETCH_ACTIVE_BODIES;
	for (const SelfList<BodySW> *b = body_list.first(); b;) {
		if (active_ahead < active_body_count) {
			_step_prefetch_active_velocities(active_bodies[active_ahead++]);
		}
		const SelfList<BodySW> *n = b->next();
		if (n) {
			_step_prefetch_body(_step_list_ahead(n));
		}
		b->self()->integrate_velocities(p_delta);
		b = n;
	}

	// A joint also pushes a partner that no space integrates here (a body in
	// no space): the same stop keeps a runaway solve's NaN out of it. Done
	// island by island just before its sleep test, while its bodies are in
	// the cache.
	int ahead = island_body_count - 1 - STEP_PREFETCH_ISLAND_BODIES;
	for (BodySW *bi = island_list; bi; bi = bi->get_island_list_next()) {
		for (BodySW *b = bi; b; b = b->get_island_next()) {
			if (ahead >= 0) {
				_step_prefetch_island_body(island_bodies[ahead--]);
			}
			b->stop_if_ran_away();
		}
		_check_suspend(bi, p_delta);
	}
	stage_done(SpaceSW::ELAPSED_TIME_INTEGRATE_VELOCITIES);

	p_space->update();
	p_space->unlock();
	step_counter++;
}
