/*
 * Keeps one physics world's state between steps and turns overlaps found by the broad phase into
 * constraints. Placing waiting shapes lets the broad phase call back into the space, which
 * allocates a pair object for each overlap and frees it when the overlap ends. Bodies and areas
 * queue themselves on intrusive lists, which a step drains in a fixed order: pending shapes first,
 * then inertias in setup, and the callbacks in call_queries once the step is over. Objects are
 * only referenced here, while the broad phase is owned and deleted with the space.
 */
#include "servers/physics_2d/space_2d_sw.h"

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/project_settings.h"
#include "servers/physics_2d/area_2d_sw.h"
#include "servers/physics_2d/area_pair_2d_sw.h"
#include "servers/physics_2d/body_2d_sw.h"
#include "servers/physics_2d/body_pair_2d_sw.h"
#include "servers/physics_2d/broad_phase_2d_hash_grid.h"
#include "servers/physics_2d/collision_object_2d_sw.h"

// Two objects with equal handles tie, so each needs its own handle before this order means
// anything.
bool CollisionObject2DSWHandleOrder::operator()(const CollisionObject2DSW *p_a, const CollisionObject2DSW *p_b) const {
	return p_a->get_self() < p_b->get_self();
}

// The result travels through the broad phase as a void pointer and comes back to
// _broadphase_unpair, which reads it as a Constraint2DSW. That base must therefore sit at the very
// start of each pair class made here.
void *Space2DSW::_broadphase_pair(CollisionObject2DSW *p_object_A, int p_subindex_A, CollisionObject2DSW *p_object_B, int p_subindex_B, void *p_self) {
	// Sorting by type leaves three cases instead of four, and relies on areas having the lower
	// type value. A body with shape 3 meeting an area with shape 1 is swapped to area 1, body 3,
	// and becomes AreaPair2DSW(body, 3, area, 1). The subindices must be swapped along with their
	// objects.
	if (p_object_A->get_type() > p_object_B->get_type()) {
		SWAP(p_object_A, p_object_B);
		SWAP(p_subindex_A, p_subindex_B);
	}
	Space2DSW *self = static_cast<Space2DSW *>(p_self);
	self->collision_pairs++;

	if (p_object_A->get_type() == CollisionObject2DSW::TYPE_AREA) {
		Area2DSW *area = static_cast<Area2DSW *>(p_object_A);
		if (p_object_B->get_type() == CollisionObject2DSW::TYPE_AREA) {
			// The area passed second comes first.
			return memnew(Area2Pair2DSW(static_cast<Area2DSW *>(p_object_B), p_subindex_B, area, p_subindex_A));
		}
		return memnew(AreaPair2DSW(static_cast<Body2DSW *>(p_object_B), p_subindex_B, area, p_subindex_A));
	}
	// Areas sort first, so a first object that is not an area means both are bodies.
	return memnew(BodyPair2DSW(static_cast<Body2DSW *>(p_object_A), p_subindex_A, static_cast<Body2DSW *>(p_object_B), p_subindex_B));
}

void Space2DSW::_broadphase_unpair(CollisionObject2DSW *p_object_A, int p_subindex_A, CollisionObject2DSW *p_object_B, int p_subindex_B, void *p_data, void *p_self) {
	Space2DSW *self = static_cast<Space2DSW *>(p_self);
	self->collision_pairs--;
	memdelete(static_cast<Constraint2DSW *>(p_data));
}

void Space2DSW::setup() {
	contact_debug_count = 0;
	// A body stays linked while it updates, and whatever is first afterwards is removed.
	// update_inertias must therefore not change this list, or the wrong body would lose its place.
	while (inertia_update_list.first()) {
		inertia_update_list.first()->self()->update_inertias();
		inertia_update_list.remove(inertia_update_list.first());
	}
}

void Space2DSW::call_queries() {
	while (state_query_list.first()) {
		Body2DSW *b = state_query_list.first()->self();
		state_query_list.remove(state_query_list.first());
		b->call_queries();
	}
	// Starts once the state list is empty, so a body queued by an area's callback waits for the
	// next call. An area that queues itself again is served again in this same loop.
	while (monitor_query_list.first()) {
		Area2DSW *a = monitor_query_list.first()->self();
		monitor_query_list.remove(monitor_query_list.first());
		a->call_queries();
	}
}

void Space2DSW::add_object(CollisionObject2DSW *p_object) {
	FAIL_IF(objects.has(p_object));
	objects.set(p_object, true);
}

void Space2DSW::wake_all_bodies() {
	// Works on the list of keys taken before the first wakeup, in handle order.
	const Vector<CollisionObject2DSW *> in_order = objects.get_keys();
	for (int i = 0; i < in_order.size(); i++) {
		if (in_order[i]->get_type() == CollisionObject2DSW::TYPE_BODY) {
			static_cast<Body2DSW *>(in_order[i])->wakeup();
		}
	}
}

void Space2DSW::remove_object(CollisionObject2DSW *p_object) {
	// One search for an object present (a level's worth of bodies leaves
	// one by one); an absent one is reported by the check it always had.
	if (objects.erase(p_object)) {
		return;
	}
	FAIL_IF(!objects.has(p_object));
}

// Values are stored unchecked and apply to this space alone, replacing the sleep settings read by
// the constructor. A new parameter needs a case here and in get_param.
void Space2DSW::set_param(Physics2DServer::SpaceParameter p_param, real_t p_value) {
	switch (p_param) {
		case Physics2DServer::SPACE_PARAM_CONTACT_RECYCLE_RADIUS:
			contact_recycle_radius = p_value;
			break;
		case Physics2DServer::SPACE_PARAM_CONTACT_MAX_SEPARATION:
			contact_max_separation = p_value;
			break;
		case Physics2DServer::SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION:
			contact_max_allowed_penetration = p_value;
			break;
		case Physics2DServer::SPACE_PARAM_BODY_LINEAR_VELOCITY_SLEEP_THRESHOLD:
			body_linear_velocity_sleep_threshold = p_value;
			break;
		case Physics2DServer::SPACE_PARAM_BODY_ANGULAR_VELOCITY_SLEEP_THRESHOLD:
			body_angular_velocity_sleep_threshold = p_value;
			break;
		case Physics2DServer::SPACE_PARAM_BODY_TIME_TO_SLEEP:
			body_time_to_sleep = p_value;
			break;
		case Physics2DServer::SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS:
			constraint_bias = p_value;
			break;
		case Physics2DServer::SPACE_PARAM_TEST_MOTION_MIN_CONTACT_DEPTH:
			test_motion_min_contact_depth = p_value;
			break;
	}
}

real_t Space2DSW::get_param(Physics2DServer::SpaceParameter p_param) const {
	switch (p_param) {
		case Physics2DServer::SPACE_PARAM_CONTACT_RECYCLE_RADIUS:
			return contact_recycle_radius;
		case Physics2DServer::SPACE_PARAM_CONTACT_MAX_SEPARATION:
			return contact_max_separation;
		case Physics2DServer::SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION:
			return contact_max_allowed_penetration;
		case Physics2DServer::SPACE_PARAM_BODY_LINEAR_VELOCITY_SLEEP_THRESHOLD:
			return body_linear_velocity_sleep_threshold;
		case Physics2DServer::SPACE_PARAM_BODY_ANGULAR_VELOCITY_SLEEP_THRESHOLD:
			return body_angular_velocity_sleep_threshold;
		case Physics2DServer::SPACE_PARAM_BODY_TIME_TO_SLEEP:
			return body_time_to_sleep;
		case Physics2DServer::SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS:
			return constraint_bias;
		case Physics2DServer::SPACE_PARAM_TEST_MOTION_MIN_CONTACT_DEPTH:
			return test_motion_min_contact_depth;
	}
	return 0;
}

void Space2DSW::set_debug_contacts(int p_capacity) {
	if (contact_debug.resize(p_capacity) != OK) {
		return; // Reported by the array.
	}
}

Space2DSW::Space2DSW() {
	// Read once per space: a project setting changed later reaches an existing space only through
	// set_param.
	body_linear_velocity_sleep_threshold = real_t(double(_GLOBAL_DEF("physics/2d/sleep_threshold_linear", 2.0)));
	body_angular_velocity_sleep_threshold = real_t(double(_GLOBAL_DEF("physics/2d/sleep_threshold_angular", 0.13962634015954636)));
	body_time_to_sleep = real_t(double(_GLOBAL_DEF("physics/2d/time_before_sleep", 0.5)));
	if (ProjectSettings::get_singleton()) {
		// Only a hint for editing the setting; it does not clamp the value read above.
		ProjectSettings::get_singleton()->set_custom_property_info("physics/2d/time_before_sleep", PropertyInfo(Variant::REAL, "physics/2d/time_before_sleep", PROPERTY_HINT_RANGE, "0,5,0.01,or_greater"));
	}

	// The server picks the broad phase when it is made; a space made without
	// one (the engine's own tests) gets the hash grid.
	broadphase = BroadPhase2DSW::create_func ? BroadPhase2DSW::create_func() : BroadPhase2DHashGrid::_create();
	// The callbacks are static, so the space passes itself as p_self. Both are set before any
	// object can enter, which keeps collision_pairs balanced.
	broadphase->set_pair_callback(_broadphase_pair, this);
	broadphase->set_unpair_callback(_broadphase_unpair, this);
}

Space2DSW::~Space2DSW() {
	// Goes first, while the lists and the pair counter that an unpair callback may touch still
	// exist.
	memdelete(broadphase);
	// Elements still listed are reported and unlinked, so they do not later
	// unlink themselves from lists that are gone.
	active_list.unlink_all_reported();
	inertia_update_list.unlink_all_reported();
	state_query_list.unlink_all_reported();
	monitor_query_list.unlink_all_reported();
	area_moved_list.unlink_all_reported();
	pending_placement_list.unlink_all_reported();
	contact_report_list.unlink_all_reported();
}

void Space2DSW::place_pending_shapes() {
	// Takes from the head until the list is empty, so it ends only if each call unlinks its
	// object.
	while (SelfList<CollisionObject2DSW> *first = pending_placement_list.first()) {
		// Unlinks the object.
		first->self()->place_pending_shapes();
	}
}
