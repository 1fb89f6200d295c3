#include "servers/physics/space_sw.h"

#include "core/project_settings.h"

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

void SpaceSW::set_default_area_param(PhysicsServer::AreaParameter p_param, const Variant &p_value) {
	FAIL_INDEX(p_param, PhysicsServer::AREA_PARAM_PRIORITY + 1);
	default_area_params[p_param] = p_value;
}

Variant SpaceSW::get_default_area_param(PhysicsServer::AreaParameter p_param) const {
	FAIL_INDEX_V(p_param, PhysicsServer::AREA_PARAM_PRIORITY + 1, Variant());
	return default_area_params[p_param];
}

SpaceSW::SpaceSW() {
	body_linear_velocity_sleep_threshold = GLOBAL_DEF("physics/3d/sleep_threshold_linear", 0.1);
	body_angular_velocity_sleep_threshold = GLOBAL_DEF("physics/3d/sleep_threshold_angular", Math::deg2rad(8.0));
	body_time_to_sleep = GLOBAL_DEF("physics/3d/time_before_sleep", 0.5);
	if (ProjectSettings::get_singleton()) {
		ProjectSettings::get_singleton()->set_custom_property_info("physics/3d/time_before_sleep", PropertyInfo(Variant::REAL, "physics/3d/time_before_sleep", PROPERTY_HINT_RANGE, "0,5,0.01,or_greater"));
	}

	default_area_params[PhysicsServer::AREA_PARAM_GRAVITY] = 9.8;
	default_area_params[PhysicsServer::AREA_PARAM_GRAVITY_VECTOR] = Vector3(0, -1, 0);
	default_area_params[PhysicsServer::AREA_PARAM_GRAVITY_IS_POINT] = false;
	default_area_params[PhysicsServer::AREA_PARAM_GRAVITY_DISTANCE_SCALE] = 0.0;
	default_area_params[PhysicsServer::AREA_PARAM_GRAVITY_POINT_ATTENUATION] = 1.0;
	default_area_params[PhysicsServer::AREA_PARAM_LINEAR_DAMP] = 0.1;
	default_area_params[PhysicsServer::AREA_PARAM_ANGULAR_DAMP] = 1.0;
	default_area_params[PhysicsServer::AREA_PARAM_PRIORITY] = 0;
}
