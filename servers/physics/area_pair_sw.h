#pragma once

#include "servers/physics/constraint_sw.h"

class AreaSW;
class BodySW;

// The overlap of one shape of a body with one shape of an area. It applies
// no impulses: its setup runs the exact overlap test and, when the answer
// changes, updates the body's list of areas and the area's monitor tallies;
// its destructor withdraws what it still contributes.
class AreaPairSW : public ConstraintSW {
	BodySW *body;
	AreaSW *area;
	int body_shape;
	int area_shape;
	bool colliding = false;

public:
	bool is_colliding() const { return colliding; }

	void detach_bodies() override;
	void wakeup_area_body() override;
	bool setup(real_t p_step) override;
	void solve(real_t p_step) override {}

	AreaPairSW(BodySW *p_body, int p_body_shape, AreaSW *p_area, int p_area_shape);
	~AreaPairSW() override;
};

// The overlap of one shape of an area with one shape of another area; each
// side hears of the other only while that other is monitorable at the
// moment of the change.
class Area2PairSW : public ConstraintSW {
	AreaSW *area_A;
	AreaSW *area_B;
	int shape_A;
	int shape_B;
	bool colliding = false;

public:
	bool is_colliding() const { return colliding; }

	void detach_bodies() override {}
	bool setup(real_t p_step) override;
	void solve(real_t p_step) override {}

	Area2PairSW(AreaSW *p_area_A, int p_shape_A, AreaSW *p_area_B, int p_shape_B);
	~Area2PairSW() override;
};
