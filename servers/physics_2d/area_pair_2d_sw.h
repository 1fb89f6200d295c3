#pragma once

#include "servers/physics_2d/constraint_2d_sw.h"

class Area2DSW;
class Body2DSW;

// Watches one shape of an area against one shape of a body. It never pushes
// anything: its setup runs the exact shape test and, when the answer
// changed, tells the area (its monitored changes) and the body (the areas
// whose gravity and damping act on it). Setup is always false, so the step
// never solves it. Deleting it withdraws an overlap in progress.
class AreaPair2DSW : public Constraint2DSW {
	Body2DSW *body;
	Area2DSW *area;
	int body_shape;
	int area_shape;
	bool colliding = false;

public:
	bool setup(real_t p_step) override;
	void solve(real_t p_step) override {}
	Body2DSW *get_body() const { return body; }

	AreaPair2DSW(Body2DSW *p_body, int p_body_shape, Area2DSW *p_area, int p_area_shape);
	~AreaPair2DSW() override;
};

// The same for one shape of each of two areas; each area learns of the other
// when it monitors areas and the other is monitorable.
class Area2Pair2DSW : public Constraint2DSW {
	Area2DSW *area_a;
	Area2DSW *area_b;
	int shape_a;
	int shape_b;
	bool colliding = false;

public:
	bool setup(real_t p_step) override;
	void solve(real_t p_step) override {}

	Area2Pair2DSW(Area2DSW *p_area_a, int p_shape_a, Area2DSW *p_area_b, int p_shape_b);
	~Area2Pair2DSW() override;
};
