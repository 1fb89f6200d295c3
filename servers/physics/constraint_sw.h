#pragma once

#include "core/rid.h"

#include <atomic>

class BodySW;

// What the solver iterates: body contact pairs, joints, and the pairs of an
// area with a body or another area. The step links constraints into islands
// through their own fields, so building islands allocates nothing; a
// constraint is in this step's island exactly when its island_step equals
// the step's counter.
class ConstraintSW : public RID_Data {
	// Orders constraints by when they were made, never by where they live, so
	// that walking a body's constraints gives the same islands and the same
	// solver order in every run. Process-wide, so two spaces never share one.
	static std::atomic<uint64_t> creation_counter;

	BodySW **_body_ptr;
	int _body_count;
	uint64_t island_step = 0;
	ConstraintSW *island_next = nullptr;
	ConstraintSW *island_list_next = nullptr;
	int priority = 1;
	// Set by body contact pairs: the step solves islands made only of them
	// two islands at a time.
	bool body_pair = false;
	uint64_t creation_id;
	bool disabled_collisions_between_bodies = true;
	RID self;

protected:
	explicit ConstraintSW(BodySW **p_body_ptr = nullptr, int p_body_count = 0) :
			_body_ptr(p_body_ptr),
			_body_count(p_body_count),
			creation_id(++creation_counter) {}
	void mark_body_pair() { body_pair = true; }

public:
	void set_self(const RID &p_self) { self = p_self; }
	RID get_self() const { return self; }
	uint64_t get_creation_id() const { return creation_id; }

	uint64_t get_island_step() const { return island_step; }
	void set_island_step(uint64_t p_step) { island_step = p_step; }
	ConstraintSW *get_island_next() const { return island_next; }
	void set_island_next(ConstraintSW *p_next) { island_next = p_next; }
	ConstraintSW *get_island_list_next() const { return island_list_next; }
	void set_island_list_next(ConstraintSW *p_next) { island_list_next = p_next; }

	bool is_body_pair() const { return body_pair; }

	BodySW **get_body_ptr() const { return _body_ptr; }
	int get_body_count() const { return _body_count; }

	// How many solver levels of the island the constraint takes part in (at
	// least one); any number is stored.
	void set_priority(int p_priority) { priority = p_priority; }
	int get_priority() const { return priority; }

	void disable_collisions_between_bodies(bool p_disabled) { disabled_collisions_between_bodies = p_disabled; }
	bool is_disabled_collisions_between_bodies() const { return disabled_collisions_between_bodies; }

	// A body of the constraint is being freed: leave every body's map and
	// take no further part in any step.
	virtual void detach_bodies() = 0;

	// False when the constraint takes no part in this step.
	virtual bool setup(real_t p_step) = 0;
	virtual void solve(real_t p_step) = 0;

	// A motor that is on pushes whatever the bodies' speed: its island
	// does not go to sleep, or a slow motor would stop for good.
	virtual bool keeps_bodies_awake() const { return false; }
	// An area pair whose body is inside the area wakes that body.
	virtual void wakeup_area_body() {}

	~ConstraintSW() override {}
};

// The order of every map and set of constraints: creation order.
struct ConstraintSWCreationOrder {
	bool operator()(const ConstraintSW *p_a, const ConstraintSW *p_b) const {
		return p_a->get_creation_id() < p_b->get_creation_id();
	}
};
