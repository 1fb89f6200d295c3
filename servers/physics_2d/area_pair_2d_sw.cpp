/*
 * Tracks whether one shape of an area overlaps one shape of a body, or of another area, and passes
 * on only the changes. Each setup compares a fresh exact test with the stored `colliding` flag; a
 * change goes into the area's pending counts, which its later `call_queries` reports. A body pair
 * also gives the body an overriding area or takes it back. Destroying an overlapping pair records
 * the end of its overlap.
 */
#include "servers/physics_2d/area_pair_2d_sw.h"

#include "servers/physics_2d/area_2d_sw.h"
#include "servers/physics_2d/body_2d_sw.h"
#include "servers/physics_2d/collision_solver_2d_sw.h"

// Whether shape p_shape_A of A and shape p_shape_B of B overlap exactly, as
// both pair kinds test it: disabled shapes and unmatched layers never do.
static bool _area_pair_overlap(const CollisionObject2DSW *p_A, int p_shape_A, const CollisionObject2DSW *p_B, int p_shape_B) {
	// A shape disabled while overlapping makes the result false, so the next setup handles it as
	// an exit.
	if (p_B->is_shape_set_as_disabled(p_shape_B) || p_A->is_shape_set_as_disabled(p_shape_A) || !p_A->test_collision_mask(p_B)) {
		return false;
	}
	return CollisionSolver2DSW::solve(p_A->get_shape(p_shape_A), p_A->get_transform() * p_A->get_shape_transform(p_shape_A), Vector2(), p_B->get_shape(p_shape_B), p_B->get_transform() * p_B->get_shape_transform(p_shape_B), Vector2(), nullptr, nullptr);
}

bool AreaPair2DSW::setup(real_t p_step) {
	const bool result = _area_pair_overlap(body, body_shape, area, area_shape);
	// Leaving before the wakeup lets a body rest asleep inside an overriding area.
	if (result == colliding) {
		return false;
	}
	const bool overrides = area->get_space_override_mode() != Physics2DServer::AREA_SPACE_OVERRIDE_DISABLED;
	if (overrides) {
		body->wakeup(); // An area moved onto it or off it: what pulls it changed.
	}
	if (result) {
		if (overrides) {
			// Runs once per shape pair: a body with two shapes inside makes two `add_area` calls,
			// matched by two `remove_area` calls.
			body->add_area(area);
		}
		if (area->has_monitor_callback()) {
			area->add_body_to_query(body, body_shape, area_shape);
		}
	} else {
		if (overrides) {
			body->remove_area(area);
		}
		if (area->has_monitor_callback()) {
			area->remove_body_from_query(body, body_shape, area_shape);
		}
	}
	colliding = result;
	return false;
}

AreaPair2DSW::AreaPair2DSW(Body2DSW *p_body, int p_body_shape, Area2DSW *p_area, int p_area_shape) :
		body(p_body),
		area(p_area),
		body_shape(p_body_shape),
		area_shape(p_area_shape) {
	solver_kind = SOLVER_NONE;
	body->add_constraint(this, 0);
	// `wake_bodies_inside` finds bodies through this set, so it wakes this body even before the
	// exact shapes overlap.
	area->add_constraint(this);
	if (body->get_mode() == Physics2DServer::BODY_MODE_KINEMATIC) {
		body->set_active(true);
	}
}

AreaPair2DSW::~AreaPair2DSW() {
	// The area's override mode and callback must still be those the overlap began under, so the
	// area's setters unregister shapes before changing them.
	if (colliding) {
		if (area->get_space_override_mode() != Physics2DServer::AREA_SPACE_OVERRIDE_DISABLED) {
			body->remove_area(area);
		}
		if (area->has_monitor_callback()) {
			area->remove_body_from_query(body, body_shape, area_shape);
		}
	}
	body->remove_constraint(this);
	area->remove_constraint(this);
}

bool Area2Pair2DSW::setup(real_t p_step) {
	const bool result = _area_pair_overlap(area_a, shape_a, area_b, shape_b);
	if (result == colliding) {
		return false;
	}
	if (result) {
		// Each direction is decided alone: if only `area_a` is monitorable, `area_b` can hear of
		// it but `area_a` hears nothing. The receiver's own shape goes last.
		if (area_b->has_area_monitor_callback() && area_a->is_monitorable()) {
			area_b->add_area_to_query(area_a, shape_a, shape_b);
		}
		if (area_a->has_area_monitor_callback() && area_b->is_monitorable()) {
			area_a->add_area_to_query(area_b, shape_b, shape_a);
		}
	} else {
		if (area_b->has_area_monitor_callback() && area_a->is_monitorable()) {
			area_b->remove_area_from_query(area_a, shape_a, shape_b);
		}
		if (area_a->has_area_monitor_callback() && area_b->is_monitorable()) {
			area_a->remove_area_from_query(area_b, shape_b, shape_a);
		}
	}
	colliding = result;
	return false;
}

Area2Pair2DSW::Area2Pair2DSW(Area2DSW *p_area_a, int p_shape_a, Area2DSW *p_area_b, int p_shape_b) :
		area_a(p_area_a),
		area_b(p_area_b),
		shape_a(p_shape_a),
		shape_b(p_shape_b) {
	solver_kind = SOLVER_NONE;
	area_a->add_constraint(this);
	area_b->add_constraint(this);
}

Area2Pair2DSW::~Area2Pair2DSW() {
	if (colliding) {
		// The other side's monitorable flag is not looked at: an area that
		// stopped being monitorable is still reported as gone.
		if (area_b->has_area_monitor_callback()) {
			area_b->remove_area_from_query(area_a, shape_a, shape_b);
		}
		if (area_a->has_area_monitor_callback()) {
			area_a->remove_area_from_query(area_b, shape_b, shape_a);
		}
	}
	area_a->remove_constraint(this);
	area_b->remove_constraint(this);
}
