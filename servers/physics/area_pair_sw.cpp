/*
 * Turns shape overlaps between an area and a body, or between two areas, into enter and leave
 * updates. Each setup works out whether the pair overlaps now and compares that with the stored
 * `colliding`; only a change touches the body's area list and the areas' monitor queries. The
 * constructors register the pair as a constraint on both sides, and the destructors unregister it
 * and withdraw an overlap still recorded. When a body goes first, detach_bodies does its share
 * early and nulls the pointer, which the other body-pair methods check.
 */
#include "servers/physics/area_pair_sw.h"

#include "servers/physics/area_sw.h"
#include "servers/physics/body_sw.h"
#include "servers/physics/collision_solver_sw.h"

// AreaPairSW

bool AreaPairSW::setup(real_t p_step) {
	// Null once detach_bodies has run; the pair can outlive its body and then has nothing to test.
	if (!body) {
		return false;
	}
	bool result = false;
	// A disabled shape or a failed mask test counts as no overlap, so a pair that was colliding
	// still takes the leave branch below.
	if (area->is_shape_disabled(area_shape) || body->is_shape_disabled(body_shape)) {
		result = false;
	} else if (area->test_collision_mask(body)) {
		result = CollisionSolverSW::solve_static(body->get_shape(body_shape), body->get_transform() * body->get_shape_transform(body_shape), area->get_shape(area_shape), area->get_transform() * area->get_shape_transform(area_shape), nullptr, this);
	}

	// Keeps adds and removes balanced: over results false, true, true, false, the second step adds
	// once, the third returns here and the fourth removes once.
	if (result == colliding) {
		return false;
	}
	if (area->get_space_override_mode() != PhysicsServer::AREA_SPACE_OVERRIDE_DISABLED) {
		// The area came or went (it moved): a body asleep inside or beside
		// it falls another way now.
		body->wakeup();
	}
	if (result) {
		if (area->get_space_override_mode() != PhysicsServer::AREA_SPACE_OVERRIDE_DISABLED) {
			body->add_area(area);
		}
		if (area->has_monitor_callback()) {
			area->add_body_to_query(body, body_shape, area_shape);
		}
	} else {
		if (area->get_space_override_mode() != PhysicsServer::AREA_SPACE_OVERRIDE_DISABLED) {
			body->remove_area(area);
		}
		if (area->has_monitor_callback()) {
			area->remove_body_from_query(body, body_shape, area_shape);
		}
	}
	colliding = result;
	return false;
}

void AreaPairSW::wakeup_area_body() {
	if (body && colliding) {
		body->wakeup();
	}
}

void AreaPairSW::detach_bodies() {
	// The body is being freed: withdraw its part now, while it still
	// exists, and leave nothing that reaches it later.
	if (!body) {
		return;
	}
	if (colliding) {
		if (area->get_space_override_mode() != PhysicsServer::AREA_SPACE_OVERRIDE_DISABLED) {
			body->remove_area(area);
		}
		if (area->has_monitor_callback()) {
			area->remove_body_from_query(body, body_shape, area_shape);
		}
		// With this cleared and the body nulled below, the destructor cannot withdraw the same
		// overlap a second time.
		colliding = false;
	}
	body->remove_constraint(this);
	body = nullptr;
}

AreaPairSW::AreaPairSW(BodySW *p_body, int p_body_shape, AreaSW *p_area, int p_area_shape) :
		body(p_body),
		area(p_area),
		body_shape(p_body_shape),
		area_shape(p_area_shape) {
	body->add_constraint(this, 0);
	area->add_constraint(this);
	if (p_body->get_mode() == PhysicsServer::BODY_MODE_KINEMATIC) {
		p_body->set_active(true);
	}
}

AreaPairSW::~AreaPairSW() {
	if (body) {
		if (colliding) {
			if (area->get_space_override_mode() != PhysicsServer::AREA_SPACE_OVERRIDE_DISABLED) {
				body->remove_area(area);
				body->wakeup(); // the area went away from it, or it from the area
			}
			if (area->has_monitor_callback()) {
				area->remove_body_from_query(body, body_shape, area_shape);
			}
		}
		body->remove_constraint(this);
	}
	// Outside the body check because detach_bodies leaves the pair registered with the area.
	area->remove_constraint(this);
}

// Area2PairSW

bool Area2PairSW::setup(real_t p_step) {
	bool result = false;
	if (area_A->is_shape_disabled(shape_A) || area_B->is_shape_disabled(shape_B)) {
		result = false;
	} else if (area_A->test_collision_mask(area_B)) {
		result = CollisionSolverSW::solve_static(area_A->get_shape(shape_A), area_A->get_transform() * area_A->get_shape_transform(shape_A), area_B->get_shape(shape_B), area_B->get_transform() * area_B->get_shape_transform(shape_B), nullptr, this);
	}

	if (result == colliding) {
		return false;
	}
	if (result) {
		// Each area is given the other's shape first and its own last: with shape_A 2 and shape_B
		// 0, area_B records (area_A, 2, 0) and area_A records (area_B, 0, 2).
		if (area_B->has_area_monitor_callback() && area_A->is_monitorable()) {
			area_B->add_area_to_query(area_A, shape_A, shape_B);
		}
		if (area_A->has_area_monitor_callback() && area_B->is_monitorable()) {
			area_A->add_area_to_query(area_B, shape_B, shape_A);
		}
	} else {
		if (area_B->has_area_monitor_callback() && area_A->is_monitorable()) {
			area_B->remove_area_from_query(area_A, shape_A, shape_B);
		}
		if (area_A->has_area_monitor_callback() && area_B->is_monitorable()) {
			area_A->remove_area_from_query(area_B, shape_B, shape_A);
		}
	}
	colliding = result;
	return false;
}

Area2PairSW::Area2PairSW(AreaSW *p_area_A, int p_shape_A, AreaSW *p_area_B, int p_shape_B) :
		area_A(p_area_A),
		area_B(p_area_B),
		shape_A(p_shape_A),
		shape_B(p_shape_B) {
	area_A->add_constraint(this);
	area_B->add_constraint(this);
}

Area2PairSW::~Area2PairSW() {
	if (colliding) {
		if (area_B->has_area_monitor_callback()) {
			area_B->remove_area_from_query(area_A, shape_A, shape_B);
		}
		if (area_A->has_area_monitor_callback()) {
			area_A->remove_area_from_query(area_B, shape_B, shape_A);
		}
	}
	// Undoes the constructor's registration whether or not the areas overlapped.
	area_A->remove_constraint(this);
	area_B->remove_constraint(this);
}
