#include "servers/physics_2d/step_2d_sw.h"

#include "core/os/os.h"
#include "core/prefetch.h"
#include "servers/physics_2d/body_pair_2d_sw.h"
#include "servers/physics_2d/constraint_2d_sw.h"
#include "servers/physics_2d/space_2d_sw.h"

#include <cmath>

// The solver walks constraints and their bodies through pointers, and a
// large island outgrows the caches: while one constraint is solved, the
// memory of the next ones is asked for ahead.

static _FORCE_INLINE_ void _step_prefetch_constraint(const Constraint2DSW *p_constraint) {
	const char *at = reinterpret_cast<const char *>(p_constraint);
	for (int line = 0; line < 4; line++) {
		prefetch_hint(at + line * 64);
	}
}

// The next constraint's bodies (its own memory was asked for one step
// earlier) and the constraint after it.
static _FORCE_INLINE_ void _step_prefetch_ahead(const Constraint2DSW *p_next) {
	if (!p_next) {
		return;
	}
	if (const Constraint2DSW *after = p_next->get_island_next()) {
		_step_prefetch_constraint(after);
	}
	Body2DSW *const *bodies = p_next->get_body_ptr();
	for (int i = 0; i < p_next->get_body_count(); i++) {
		if (bodies[i]) {
			prefetch_hint(bodies[i]->get_solver_state_address());
		}
	}
}

// Passes of pushing overlapping bodies apart after the velocity iterations
// of an island. Each pass sees the pushes of the passes before it, so a pile
// is pushed out through many layers in one step. One pass already keeps a
// 40-row pyramid of boxes standing; the second keeps the circles of a pile
// 4,000 strong within a quarter of their radius of each other, and a box
// dropped on a stack from hopping off it again; a third gains little.
static const int STEP_2D_POSITION_PASSES = 2;

static bool _step_is_free_body(const Body2DSW *p_body) {
	return p_body->get_mode() > Physics2DServer::BODY_MODE_KINEMATIC;
}

void Step2DSW::_enter_body(Body2DSW *p_body, Body2DSW **r_island) {
	p_body->set_island_step(step_counter);
	p_body->set_island_next(*r_island);
	*r_island = p_body;
	if (walk_top == walk_stack.size()) {
		FAIL_IF(walk_stack.resize(MAX(16, walk_top * 2)) != OK);
	}
	walk_stack.ptrw()[walk_top++] = { p_body, 0, -1 };
	// Every constraint of the body is read next: ask for them all at once.
	const Vector<Body2DSW::ConstraintLink> &links = p_body->get_constraint_links();
	for (int i = 0; i < links.size(); i++) {
		prefetch_hint(links[i].constraint);
	}
}

void Step2DSW::_populate_island(Body2DSW *p_body, Body2DSW **r_island, Constraint2DSW **r_constraint_island) {
	walk_top = 0;
	_enter_body(p_body, r_island);

	WalkFrame *frames = walk_stack.ptrw();
	while (walk_top > 0) {
		WalkFrame &f = frames[walk_top - 1];
		const Vector<Body2DSW::ConstraintLink> &links = f.body->get_constraint_links();
		if (f.link >= links.size()) {
			walk_top--;
			continue;
		}
		const Body2DSW::ConstraintLink &link = links[f.link];
		Constraint2DSW *c = link.constraint;
		if (f.next_body < 0) {
			if (c->get_island_step() == step_counter) {
				// Already in this island, reached from another body.
				f.link++;
				continue;
			}
			c->set_island_step(step_counter);
			c->set_island_next(*r_constraint_island);
			*r_constraint_island = c;
			f.next_body = 0;
		}

		// Static and kinematic bodies neither join nor connect islands.
		Body2DSW *next = nullptr;
		const int own = link.own;
		for (int i = f.next_body; i < c->get_body_count(); i++) {
			Body2DSW *b = c->get_body_ptr()[i];
			if (i == own || b->get_island_step() == step_counter || !_step_is_free_body(b) || b->get_space() != walk_space) {
				continue;
			}
			f.next_body = i + 1;
			next = b;
			break;
		}
		if (next) {
			_enter_body(next, r_island); // f is stale from here on.
			frames = walk_stack.ptrw();
		} else {
			f.link++;
			f.next_body = -1;
		}
	}
}

bool Step2DSW::_setup_island(Constraint2DSW *p_island, real_t p_delta, int &r_flat_pairs) {
	Constraint2DSW *ci = p_island;
	Constraint2DSW *prev_ci = nullptr;
	bool removed_root = false;
	int kept = 0;
	bool solves_own = false;
	_step_prefetch_constraint(p_island->get_island_next() ? p_island->get_island_next() : p_island);
	while (ci) {
		_step_prefetch_ahead(ci->get_island_next());
		if (!ci->setup(p_delta)) {
			if (prev_ci) {
				prev_ci->set_island_next(ci->get_island_next());
			} else {
				// The dropped head stays the survivors' predecessor.
				removed_root = true;
				prev_ci = ci;
			}
		} else {
			prev_ci = ci;
			kept++;
			solves_own |= ci->get_solver_kind() == Constraint2DSW::SOLVER_OWN;
		}
		ci = ci->get_island_next();
	}
	r_flat_pairs = solves_own ? -1 : kept;
	return removed_root;
}

bool Step2DSW::_gather_island(Constraint2DSW *p_island, int p_flat_pairs) {
	if (p_flat_pairs < 0 || p_flat_pairs < flat_contacts_min_pairs) {
		return false;
	}
	contact_solver.begin();
	for (Constraint2DSW *ci = p_island; ci; ci = ci->get_island_next()) {
		if (ci->get_solver_kind() == Constraint2DSW::SOLVER_CONTACTS) {
			static_cast<BodyPair2DSW *>(ci)->gather_contacts(contact_solver);
		}
	}
	return true;
}

void Step2DSW::_solve_island(Constraint2DSW *p_island, int p_iterations, real_t p_delta, int p_flat_pairs) {
	if (p_iterations > 0 && _gather_island(p_island, p_flat_pairs)) {
		contact_solver.solve(p_iterations, STEP_2D_POSITION_PASSES, p_delta);
		contact_solver.scatter();
		return;
	}
	for (int i = 0; i < p_iterations; i++) {
		_step_prefetch_constraint(p_island->get_island_next() ? p_island->get_island_next() : p_island);
		for (Constraint2DSW *ci = p_island; ci;) {
			Constraint2DSW *next = ci->get_island_next();
			_step_prefetch_ahead(next);
			ci->solve(p_delta);
			ci = next;
		}
	}
	if (p_iterations <= 0) {
		return; // Set up, never solved.
	}
	for (int i = 0; i < STEP_2D_POSITION_PASSES; i++) {
		for (Constraint2DSW *ci = p_island; ci; ci = ci->get_island_next()) {
			ci->solve_position(p_delta);
		}
	}
}

void Step2DSW::_check_suspend(Body2DSW *p_island, real_t p_delta) {
	// Every body is tested, since the test keeps each one's still time.
	bool can_sleep = true;
	for (Body2DSW *b = p_island; b; b = b->get_island_next()) {
		if (!_step_is_free_body(b)) {
			continue;
		}
		if (!b->sleep_test(p_delta)) {
			can_sleep = false;
		}
	}

	// The whole island sleeps or wakes together.
	for (Body2DSW *b = p_island; b; b = b->get_island_next()) {
		if (!_step_is_free_body(b)) {
			continue;
		}
		if (b->is_active() == can_sleep) {
			b->set_active(!can_sleep);
		}
	}
}

void Step2DSW::_stop_runaway_partners(Constraint2DSW *p_island) {
	for (Constraint2DSW *ci = p_island; ci; ci = ci->get_island_next()) {
		Body2DSW *const *bodies = ci->get_body_ptr();
		for (int i = 0; i < ci->get_body_count(); i++) {
			if (bodies[i] && bodies[i]->get_space() != walk_space) {
				bodies[i]->stop_if_ran_away();
			}
		}
	}
}

void Step2DSW::step(Space2DSW *p_space, real_t p_delta, int p_iterations) {
	if (!(p_delta > 0) || !std::isfinite(p_delta)) {
		return;
	}

	p_space->begin_step();
	p_space->place_pending_shapes();
	p_space->lock();
	p_space->setup();
	walk_space = p_space;

	const SelfList<Body2DSW>::List &body_list = p_space->get_active_body_list();

	// Integrate forces.
	uint64_t profile_begtime = OS::get_singleton()->get_ticks_usec();
	uint64_t profile_endtime = 0;

	int active_count = 0;
	for (const SelfList<Body2DSW> *b = body_list.first(); b; b = b->next()) {
		b->self()->integrate_forces(p_delta);
		active_count++;
	}
	p_space->set_active_objects(active_count);

	profile_endtime = OS::get_singleton()->get_ticks_usec();
	p_space->set_elapsed_time(Space2DSW::ELAPSED_TIME_INTEGRATE_FORCES, profile_endtime - profile_begtime);
	profile_begtime = profile_endtime;

	// Generate islands.
	Body2DSW *island_list = nullptr;
	Constraint2DSW *constraint_island_list = nullptr;
	int island_count = 0;

	for (const SelfList<Body2DSW> *b = body_list.first(); b; b = b->next()) {
		Body2DSW *body = b->self();
		if (body->get_island_step() == step_counter) {
			continue;
		}
		Body2DSW *island = nullptr;
		Constraint2DSW *constraint_island = nullptr;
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

	// Every pair of a moved area is set up, even when no active body
	// reaches it.
	const SelfList<Area2DSW>::List &aml = p_space->get_moved_area_list();
	while (aml.first()) {
		Area2DSW *area = aml.first()->self();
		for (const Set<Constraint2DSW *, Constraint2DSWCreationOrder>::Element *E = area->get_constraints().front(); E; E = E->next()) {
			Constraint2DSW *c = E->get();
			if (c->get_island_step() == step_counter) {
				continue;
			}
			c->set_island_step(step_counter);
			c->set_island_next(nullptr);
			c->set_island_list_next(constraint_island_list);
			constraint_island_list = c;
		}
		p_space->area_remove_from_moved_list(const_cast<SelfList<Area2DSW> *>(aml.first()));
	}

	profile_endtime = OS::get_singleton()->get_ticks_usec();
	p_space->set_elapsed_time(Space2DSW::ELAPSED_TIME_GENERATE_ISLANDS, profile_endtime - profile_begtime);
	profile_begtime = profile_endtime;

	// Set up constraints.
	Constraint2DSW *ci = constraint_island_list;
	Constraint2DSW *prev_ci = nullptr;
	int island_total = 0;
	while (ci) {
		int flat_pairs = -1;
		const bool dropped_head = _setup_island(ci, p_delta, flat_pairs);
		// What the solve loop learns of each island that stays in the list,
		// in list order.
		if (!dropped_head || ci->get_island_next()) {
			if (island_total == island_flat_pairs.size()) {
				FAIL_IF(island_flat_pairs.resize(MAX(16, island_total * 2)) != OK);
			}
			island_flat_pairs.ptrw()[island_total++] = flat_pairs;
		}
		if (dropped_head) {
			Constraint2DSW *next = ci->get_island_next();
			if (next) {
				// The first survivor takes the dropped head's place.
				next->set_island_list_next(ci->get_island_list_next());
				if (prev_ci) {
					prev_ci->set_island_list_next(next);
				} else {
					constraint_island_list = next;
				}
				prev_ci = next;
			} else {
				if (prev_ci) {
					prev_ci->set_island_list_next(ci->get_island_list_next());
				} else {
					constraint_island_list = ci->get_island_list_next();
				}
			}
		} else {
			prev_ci = ci;
		}
		ci = ci->get_island_list_next();
	}

	profile_endtime = OS::get_singleton()->get_ticks_usec();
	p_space->set_elapsed_time(Space2DSW::ELAPSED_TIME_SETUP_CONSTRAINTS, profile_endtime - profile_begtime);
	profile_begtime = profile_endtime;

	// Solve constraints.
	const int *flat_pairs = island_flat_pairs.ptr();
	int island_index = 0;
	for (ci = constraint_island_list; ci; ci = ci->get_island_list_next()) {
		_solve_island(ci, p_iterations, p_delta, island_index < island_total ? flat_pairs[island_index] : -1);
		island_index++;
	}

	// Only an island with a joint can reach a body outside the space. This
	// runs before the bodies move: moving a body may end a pair and free its
	// constraint, so the islands are not walked after it.
	island_index = 0;
	for (ci = constraint_island_list; ci; ci = ci->get_island_list_next()) {
		if (island_index >= island_total || flat_pairs[island_index] < 0) {
			_stop_runaway_partners(ci);
		}
		island_index++;
	}

	profile_endtime = OS::get_singleton()->get_ticks_usec();
	p_space->set_elapsed_time(Space2DSW::ELAPSED_TIME_SOLVE_CONSTRAINTS, profile_endtime - profile_begtime);
	profile_begtime = profile_endtime;

	// Integrate velocities; a kinematic body that stopped may leave the list.
	const SelfList<Body2DSW> *b = body_list.first();
	while (b) {
		const SelfList<Body2DSW> *n = b->next();
		b->self()->integrate_velocities(p_delta);
		b = n;
	}

	for (Body2DSW *bi = island_list; bi; bi = bi->get_island_list_next()) {
		_check_suspend(bi, p_delta);
	}

	profile_endtime = OS::get_singleton()->get_ticks_usec();
	p_space->set_elapsed_time(Space2DSW::ELAPSED_TIME_INTEGRATE_VELOCITIES, profile_endtime - profile_begtime);

	p_space->update();
	p_space->unlock();
	step_counter++;
}
