/*
 * Ties a joint to its two bodies, registering it with both when built and removing it from both
 * when detached.
 */
#include "servers/physics/joints_sw.h"

#include "servers/physics/body_sw.h"

JointSW::JointSW(BodySW *p_body_a, BodySW *p_body_b) :
		ConstraintSW(_arr, 2) {
	_arr[0] = p_body_a;
	_arr[1] = p_body_b;
	p_body_a->add_constraint(this, 0);
	p_body_b->add_constraint(this, 1);
}

void JointSW::detach_bodies() {
	for (int i = 0; i < 2; i++) {
		if (_arr[i]) {
			_arr[i]->remove_constraint(this);
			_arr[i] = nullptr;
		}
	}
}
