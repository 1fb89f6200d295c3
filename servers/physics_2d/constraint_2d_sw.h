#pragma once

#include "core/rid.h"

#include <atomic>

class Body2DSW;

// What the solver iterates: body pairs, joints, and the pairs of an area with
// a body or another area. The step links constraints into islands through
// their own fields, so building islands allocates nothing; a constraint is in
// this step's island exactly when its island_step equals the step's counter.
class Constraint2DSW : public RID_Data {
	// Orders constraints by when they were made, never by where they live, so
	// that walking a body's constraints gives the same islands and the same
	// solver order in every run. Process-wide, so two spaces never share one.
	static std::atomic<uint64_t> creation_counter;

	Body2DSW **_body_ptr;
	int _body_count;
	uint64_t island_step = 0;
	Constraint2DSW *island_next = nullptr;
	Constraint2DSW *island_list_next = nullptr;
	uint64_t creation_id;

	bool disabled_collisions_between_bodies = true;

	RID self;

public:
	// How the step solves the constraint: in place through its own virtuals,
	// with the flat contact solver (body pairs), or not at all (area pairs).
	enum SolverKind {
		SOLVER_OWN,
		SOLVER_CONTACTS,
		SOLVER_NONE,
	};

protected:
	SolverKind solver_kind = SOLVER_OWN;

	explicit Constraint2DSW(Body2DSW **p_body_ptr = nullptr, int p_body_count = 0) :
			_body_ptr(p_body_ptr),
			_body_count(p_body_count),
			creation_id(++creation_counter) {}

public:
	void set_self(const RID &p_self) { self = p_self; }
	RID get_self() const { return self; }

	uint64_t get_creation_id() const { return creation_id; }
	SolverKind get_solver_kind() const { return solver_kind; }

	uint64_t get_island_step() const { return island_step; }
	void set_island_step(uint64_t p_step) { island_step = p_step; }

	Constraint2DSW *get_island_next() const { return island_next; }
	void set_island_next(Constraint2DSW *p_next) { island_next = p_next; }

	Constraint2DSW *get_island_list_next() const { return island_list_next; }
	void set_island_list_next(Constraint2DSW *p_next) { island_list_next = p_next; }

	Body2DSW **get_body_ptr() const { return _body_ptr; }
	int get_body_count() const { return _body_count; }

	void disable_collisions_between_bodies(bool p_disabled) { disabled_collisions_between_bodies = p_disabled; }
	bool is_disabled_collisions_between_bodies() const { return disabled_collisions_between_bodies; }

	// False when the constraint takes no part in this step; it is then not
	// solved.
	virtual bool setup(real_t p_step) = 0;
	virtual void solve(real_t p_step) = 0;
	// After every velocity iteration of the island: one pass of pushing apart
	// what will still overlap after this step's motion. Only body pairs
	// overlap; the others have nothing to do.
	virtual void solve_position(real_t p_step) {}

	~Constraint2DSW() override {}
};

// The order of every map and set of constraints: creation order.
struct Constraint2DSWCreationOrder {
	bool operator()(const Constraint2DSW *p_a, const Constraint2DSW *p_b) const {
		return p_a->get_creation_id() < p_b->get_creation_id();
	}
};
