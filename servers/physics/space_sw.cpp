#include "servers/physics/space_sw.h"

#include "core/project_settings.h"
#include "servers/physics/area_pair_sw.h"
#include "servers/physics/area_sw.h"
#include "servers/physics/body_pair_sw.h"
#include "servers/physics/broad_phase_octree.h"
#include "servers/physics/body_sw.h"
#include "servers/physics/collision_object_sw.h"
#include "servers/physics/physics_direct_space_state_sw.h"

void SpaceSW::set_param(PhysicsServer::SpaceParameter p_param, real_t p_value) {
	switch (p_param) {
		case PhysicsServer::SPACE_PARAM_CONTACT_RECYCLE_RADIUS:
			contact_recycle_radius = p_value;
			break;
		case PhysicsServer::SPACE_PARAM_CONTACT_MAX_SEPARATION:
			contact_max_separation = p_value;
			break;
		case PhysicsServer::SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION:
			contact_max_allowed_penetration = p_value;
			break;
		case PhysicsServer::SPACE_PARAM_BODY_LINEAR_VELOCITY_SLEEP_THRESHOLD:
			body_linear_velocity_sleep_threshold = p_value;
			break;
		case PhysicsServer::SPACE_PARAM_BODY_ANGULAR_VELOCITY_SLEEP_THRESHOLD:
			body_angular_velocity_sleep_threshold = p_value;
			break;
		case PhysicsServer::SPACE_PARAM_BODY_TIME_TO_SLEEP:
			body_time_to_sleep = p_value;
			break;
		case PhysicsServer::SPACE_PARAM_BODY_ANGULAR_VELOCITY_DAMP_RATIO:
			body_angular_velocity_damp_ratio = p_value;
			break;
		case PhysicsServer::SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS:
			constraint_bias = p_value;
			break;
		case PhysicsServer::SPACE_PARAM_TEST_MOTION_MIN_CONTACT_DEPTH:
			test_motion_min_contact_depth = p_value;
			break;
	}
}

real_t SpaceSW::get_param(PhysicsServer::SpaceParameter p_param) const {
	switch (p_param) {
		case PhysicsServer::SPACE_PARAM_CONTACT_RECYCLE_RADIUS:
			return contact_recycle_radius;
		case PhysicsServer::SPACE_PARAM_CONTACT_MAX_SEPARATION:
			return contact_max_separation;
		case PhysicsServer::SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION:
			return contact_max_allowed_penetration;
		case PhysicsServer::SPACE_PARAM_BODY_LINEAR_VELOCITY_SLEEP_THRESHOLD:
			return body_linear_velocity_sleep_threshold;
		case PhysicsServer::SPACE_PARAM_BODY_ANGULAR_VELOCITY_SLEEP_THRESHOLD:
			return body_angular_velocity_sleep_threshold;
		case PhysicsServer::SPACE_PARAM_BODY_TIME_TO_SLEEP:
			return body_time_to_sleep;
		case PhysicsServer::SPACE_PARAM_BODY_ANGULAR_VELOCITY_DAMP_RATIO:
			return body_angular_velocity_damp_ratio;
		case PhysicsServer::SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS:
			return constraint_bias;
		case PhysicsServer::SPACE_PARAM_TEST_MOTION_MIN_CONTACT_DEPTH:
			return test_motion_min_contact_depth;
	}
	return 0;
}

void SpaceSW::set_debug_contacts(int p_amount) {
	FAIL_IF(p_amount < 0);
	debug_contacts.resize(p_amount);
	for (int i = 0; i < p_amount; i++) {
		debug_contacts.write_proxy[i] = Vector3();
	}
}

bool CollisionObjectSWHandleOrder::operator()(const CollisionObjectSW *p_a, const CollisionObjectSW *p_b) const {
	return p_a->get_self() < p_b->get_self();
}

void SpaceSW::add_object(CollisionObjectSW *p_object) {
	FAIL_IF(objects.has(p_object));
	objects.insert(p_object);
}

void SpaceSW::remove_object(CollisionObjectSW *p_object) {
	FAIL_IF(!objects.has(p_object));
	objects.erase(p_object);
}

void SpaceSW::body_add_to_state_query_list(SelfList<BodySW> *p_body) {
	if (!p_body->in_list()) {
		state_query_list.add(p_body);
	}
}

void SpaceSW::setup() {
	debug_contact_count = 0;
	while (inertia_update_list.first()) {
		SelfList<BodySW> *entry = inertia_update_list.first();
		inertia_update_list.remove(entry);
		entry->self()->update_inertias();
	}
}

void SpaceSW::call_queries() {
	while (state_query_list.first()) {
		SelfList<BodySW> *entry = state_query_list.first();
		state_query_list.remove(entry);
		entry->self()->call_queries();
	}

	while (monitor_query_list.first()) {
		SelfList<AreaSW> *entry = monitor_query_list.first();
		monitor_query_list.remove(entry);
		AreaSW::Reports reports;
		entry->self()->take_reports(reports);
		AreaSW::deliver_reports(reports);
	}
}

void *SpaceSW::_broadphase_pair(CollisionObjectSW *p_a, int p_sub_a, CollisionObjectSW *p_b, int p_sub_b, void *p_self) {
	// No layer, mask or exception test here: each pair applies them itself
	// whenever it is set up, so changing them needs no re-pairing.
	static_cast<SpaceSW *>(p_self)->collision_pairs++;
	const bool body_a = p_a->get_type() == CollisionObjectSW::TYPE_BODY;
	const bool body_b = p_b->get_type() == CollisionObjectSW::TYPE_BODY;
	if (body_a && body_b) {
		return memnew(BodyPairSW(static_cast<BodySW *>(p_a), p_sub_a, static_cast<BodySW *>(p_b), p_sub_b));
	}
	if (body_a) {
		return memnew(AreaPairSW(static_cast<BodySW *>(p_a), p_sub_a, static_cast<AreaSW *>(p_b), p_sub_b));
	}
	if (body_b) {
		return memnew(AreaPairSW(static_cast<BodySW *>(p_b), p_sub_b, static_cast<AreaSW *>(p_a), p_sub_a));
	}
	return memnew(Area2PairSW(static_cast<AreaSW *>(p_b), p_sub_b, static_cast<AreaSW *>(p_a), p_sub_a));
}

void SpaceSW::_broadphase_unpair(CollisionObjectSW *p_a, int p_sub_a, CollisionObjectSW *p_b, int p_sub_b, void *p_data, void *p_self) {
	static_cast<SpaceSW *>(p_self)->collision_pairs--;
	ConstraintSW *c = static_cast<ConstraintSW *>(p_data);
	if (c) {
		memdelete(c);
	}
}

PhysicsDirectSpaceState *SpaceSW::get_direct_state() {
	return direct_access;
}

SpaceSW::SpaceSW() {
	direct_access = memnew(PhysicsDirectSpaceStateSW);
	direct_access->space = this;
	// The server picks the broad phase; a space made without a server (the
	// engine's own tests) gets the octree.
	broadphase = BroadPhaseSW::create_func ? BroadPhaseSW::create_func() : BroadPhaseOctree::_create();
	broadphase->set_pair_callback(_broadphase_pair, this);
	broadphase->set_unpair_callback(_broadphase_unpair, this);
	body_linear_velocity_sleep_threshold = GLOBAL_DEF("physics/3d/sleep_threshold_linear", 0.1);
	body_angular_velocity_sleep_threshold = GLOBAL_DEF("physics/3d/sleep_threshold_angular", Math::deg2rad(8.0));
	body_time_to_sleep = GLOBAL_DEF("physics/3d/time_before_sleep", 0.5);
	if (ProjectSettings::get_singleton()) {
		ProjectSettings::get_singleton()->set_custom_property_info("physics/3d/time_before_sleep", PropertyInfo(Variant::REAL, "physics/3d/time_before_sleep", PROPERTY_HINT_RANGE, "0,5,0.01,or_greater"));
	}

}

SpaceSW::~SpaceSW() {
	memdelete(direct_access);
	memdelete(broadphase);
	// The server empties the space before deleting it; lists still holding
	// entries are unlinked so that their objects do not unlink later.
	active_list.unlink_all_reported();
	inertia_update_list.unlink_all_reported();
	state_query_list.unlink_all_reported();
	monitor_query_list.unlink_all_reported();
	area_moved_list.unlink_all_reported();
}
