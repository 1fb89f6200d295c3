#include "servers/physics_2d/area_2d_sw.h"

#include "core/math/finite.h"
#include "core/object.h"
#include "core/object_db.h"
#include "servers/physics_2d/area_pair_2d_sw.h"
#include "servers/physics_2d/body_2d_sw.h"
#include "servers/physics_2d/space_2d_sw.h"

Area2DSW::BodyKey::BodyKey(Body2DSW *p_body, uint32_t p_body_shape, uint32_t p_area_shape) :
		rid(p_body->get_self()),
		instance_id(p_body->get_instance_id()),
		body_shape(p_body_shape),
		area_shape(p_area_shape) {}

Area2DSW::BodyKey::BodyKey(Area2DSW *p_area, uint32_t p_body_shape, uint32_t p_area_shape) :
		rid(p_area->get_self()),
		instance_id(p_area->get_instance_id()),
		body_shape(p_body_shape),
		area_shape(p_area_shape) {}

void Area2DSW::_add_to_moved_list() {
	if (!moved_link.in_list() && get_space()) {
		get_space()->area_add_to_moved_list(&moved_link);
	}
}

// What this area pushes changes: the bodies that may be inside wake, also
// those asleep, which set up no pair that would tell them.
void Area2DSW::wake_bodies_inside() {
	if (space_override_mode == Physics2DServer::AREA_SPACE_OVERRIDE_DISABLED) {
		return;
	}
	for (const Set<Constraint2DSW *, Constraint2DSWCreationOrder>::Element *E = constraints.front(); E; E = E->next()) {
		const AreaPair2DSW *pair = dynamic_cast<const AreaPair2DSW *>(E->get());
		if (pair) {
			pair->get_body()->wakeup();
		}
	}
}

// The space's own area pulls every body in it.
void Area2DSW::_wake_concerned() {
	if (get_space() && get_space()->get_default_area() == this) {
		get_space()->wake_all_bodies();
	} else {
		wake_bodies_inside();
	}
}

void Area2DSW::set_transform(const Transform2D &p_transform) {
	_add_to_moved_list();
	_change(get_transform(), p_transform, [&]() {
		_set_transform(p_transform);
		_set_inv_transform(p_transform.affine_inverse());
	});
}

void Area2DSW::set_space(Space2DSW *p_space) {
	if (get_space()) {
		wake_bodies_inside();
		if (monitor_query_link.in_list()) {
			get_space()->area_remove_from_monitor_query_list(&monitor_query_link);
		}
		if (moved_link.in_list()) {
			get_space()->area_remove_from_moved_list(&moved_link);
		}
	}
	monitored_bodies.clear();
	monitored_areas.clear();
	_set_space(p_space);
	// The bodies it now takes in may all sleep: its pairs are set up at the
	// next step all the same, as for a move.
	_add_to_moved_list();
}

void Area2DSW::_set_callback(ObjectID &r_id, StringName &r_method, ObjectID p_id, const StringName &p_method) {
	if (p_id == r_id) {
		r_method = p_method;
		return;
	}
	// The pairs go while the old id is stored; the exits they record are
	// then discarded with every other pending change.
	_unregister_shapes();
	r_id = p_id;
	r_method = p_method;
	monitored_bodies.clear();
	monitored_areas.clear();
	_shape_changed();
	_add_to_moved_list();
}

void Area2DSW::set_monitor_callback(ObjectID p_id, const StringName &p_method) {
	_set_callback(monitor_callback_id, monitor_callback_method, p_id, p_method);
}

void Area2DSW::set_area_monitor_callback(ObjectID p_id, const StringName &p_method) {
	_set_callback(area_monitor_callback_id, area_monitor_callback_method, p_id, p_method);
}

void Area2DSW::set_space_override_mode(Physics2DServer::AreaSpaceOverrideMode p_mode) {
	_change(space_override_mode, p_mode, [&]() {
		const bool do_override = p_mode != Physics2DServer::AREA_SPACE_OVERRIDE_DISABLED;
		if (do_override == (space_override_mode != Physics2DServer::AREA_SPACE_OVERRIDE_DISABLED)) {
			space_override_mode = p_mode;
			return;
		}
		// The pairs go under the old mode, so the bodies inside give the area
		// up as they took it.
		_unregister_shapes();
		space_override_mode = p_mode;
		_update_shapes();
		// The new pairs are set up even with every body inside asleep.
		_add_to_moved_list();
	});
}

// Whether an area parameter's value is a usable number: a NaN or infinity
// would reach every body inside through its force integration.
static bool _area_param_finite(Physics2DServer::AreaParameter p_param, const Variant &p_value) {
	switch (p_param) {
		case Physics2DServer::AREA_PARAM_GRAVITY_VECTOR: {
			return is_finite(Vector2(p_value));
		}
		case Physics2DServer::AREA_PARAM_GRAVITY:
		case Physics2DServer::AREA_PARAM_GRAVITY_DISTANCE_SCALE:
		case Physics2DServer::AREA_PARAM_GRAVITY_POINT_ATTENUATION:
		case Physics2DServer::AREA_PARAM_LINEAR_DAMP:
		case Physics2DServer::AREA_PARAM_ANGULAR_DAMP:
			return is_finite(real_t(p_value));
		case Physics2DServer::AREA_PARAM_PRIORITY:
			// An integer given as a real: NaN has no integer to be.
			return p_value.get_type() != Variant::REAL || is_finite(double(p_value));
		default:
			return true;
	}
}

// Each parameter is part of what pulls the bodies inside; a value is compared
// once converted as it is stored, so 98 and 98.0 are the same gravity.
void Area2DSW::set_param(Physics2DServer::AreaParameter p_param, const Variant &p_value) {
	FAIL_IF(!_area_param_finite(p_param, p_value));
	switch (p_param) {
		case Physics2DServer::AREA_PARAM_GRAVITY:
			_change_field(gravity, real_t(p_value));
			break;
		case Physics2DServer::AREA_PARAM_GRAVITY_VECTOR:
			_change_field(gravity_vector, Vector2(p_value));
			break;
		case Physics2DServer::AREA_PARAM_GRAVITY_IS_POINT:
			_change_field(gravity_is_point, bool(p_value));
			break;
		case Physics2DServer::AREA_PARAM_GRAVITY_DISTANCE_SCALE:
			_change_field(gravity_distance_scale, real_t(p_value));
			break;
		case Physics2DServer::AREA_PARAM_GRAVITY_POINT_ATTENUATION:
			_change_field(gravity_point_attenuation, real_t(p_value));
			break;
		case Physics2DServer::AREA_PARAM_LINEAR_DAMP:
			_change_field(linear_damp, real_t(p_value));
			break;
		case Physics2DServer::AREA_PARAM_ANGULAR_DAMP:
			_change_field(angular_damp, real_t(p_value));
			break;
		case Physics2DServer::AREA_PARAM_PRIORITY:
			_change_field(priority, int(p_value));
			break;
	}
}

Variant Area2DSW::get_param(Physics2DServer::AreaParameter p_param) const {
	switch (p_param) {
		case Physics2DServer::AREA_PARAM_GRAVITY:
			return gravity;
		case Physics2DServer::AREA_PARAM_GRAVITY_VECTOR:
			return gravity_vector;
		case Physics2DServer::AREA_PARAM_GRAVITY_IS_POINT:
			return gravity_is_point;
		case Physics2DServer::AREA_PARAM_GRAVITY_DISTANCE_SCALE:
			return gravity_distance_scale;
		case Physics2DServer::AREA_PARAM_GRAVITY_POINT_ATTENUATION:
			return gravity_point_attenuation;
		case Physics2DServer::AREA_PARAM_LINEAR_DAMP:
			return linear_damp;
		case Physics2DServer::AREA_PARAM_ANGULAR_DAMP:
			return angular_damp;
		case Physics2DServer::AREA_PARAM_PRIORITY:
			return priority;
	}
	return Variant();
}

void Area2DSW::_queue_monitor_update() {
	FAIL_IF(!get_space());
	if (!monitor_query_link.in_list()) {
		get_space()->area_add_to_monitor_query_list(&monitor_query_link);
	}
}

void Area2DSW::add_body_to_query(Body2DSW *p_body, uint32_t p_body_shape, uint32_t p_area_shape) {
	monitored_bodies[BodyKey(p_body, p_body_shape, p_area_shape)].inc();
	if (!monitor_query_link.in_list()) {
		_queue_monitor_update();
	}
}

void Area2DSW::remove_body_from_query(Body2DSW *p_body, uint32_t p_body_shape, uint32_t p_area_shape) {
	monitored_bodies[BodyKey(p_body, p_body_shape, p_area_shape)].dec();
	if (!monitor_query_link.in_list()) {
		_queue_monitor_update();
	}
}

void Area2DSW::add_area_to_query(Area2DSW *p_area, uint32_t p_area_shape, uint32_t p_self_shape) {
	monitored_areas[BodyKey(p_area, p_area_shape, p_self_shape)].inc();
	if (!monitor_query_link.in_list()) {
		_queue_monitor_update();
	}
}

void Area2DSW::remove_area_from_query(Area2DSW *p_area, uint32_t p_area_shape, uint32_t p_self_shape) {
	monitored_areas[BodyKey(p_area, p_area_shape, p_self_shape)].dec();
	if (!monitor_query_link.in_list()) {
		_queue_monitor_update();
	}
}

void Area2DSW::set_monitorable(bool p_monitorable) {
	if (monitorable == p_monitorable) {
		return;
	}
	monitorable = p_monitorable;
	_set_static(!monitorable);
}

void Area2DSW::_report(Map<BodyKey, BodyState> &r_monitored, ObjectID &r_callback_id, const StringName &p_method) {
	if (r_callback_id && !r_monitored.empty()) {
		Object *obj = ObjectDB::get_instance(r_callback_id);
		if (!obj) {
			r_monitored.clear();
			r_callback_id = 0;
			return;
		}
		// A callback may take this area out of its space, which empties the
		// maps: walk a copy. Changes recorded meanwhile wait for the next
		// report.
		const Map<BodyKey, BodyState> pending = r_monitored;
		r_monitored.clear();
		Variant res[5];
		const Variant *resptr[5];
		for (int i = 0; i < 5; i++) {
			resptr[i] = &res[i];
		}
		for (const typename Map<BodyKey, BodyState>::Element *E = pending.front(); E; E = E->next()) {
			if (E->get().state == 0) {
				continue;
			}
			res[0] = E->get().state > 0 ? Physics2DServer::AREA_BODY_ADDED : Physics2DServer::AREA_BODY_REMOVED;
			res[1] = E->key().rid;
			res[2] = E->key().instance_id;
			res[3] = E->key().body_shape;
			res[4] = E->key().area_shape;
			Variant::CallError ce;
			obj->call(p_method, resptr, 5, ce);
			// The receiver may have freed itself in the call.
			obj = ObjectDB::get_instance(r_callback_id);
			if (!obj) {
				return;
			}
		}
		return;
	}
	r_monitored.clear();
}

void Area2DSW::call_queries() {
	_report(monitored_bodies, monitor_callback_id, monitor_callback_method);
	_report(monitored_areas, area_monitor_callback_id, area_monitor_callback_method);
}

Area2DSW::Area2DSW() :
		CollisionObject2DSW(TYPE_AREA),
		monitor_query_link(this),
		moved_link(this) {
	_set_static(true);
}

Area2DSW::~Area2DSW() {
}
