#include "modules/bullet/area_bullet.h"
#include "modules/bullet/rigid_body_bullet.h"

#include "core/object.h"
#include "core/object_db.h"
#include "modules/bullet/bullet_types_converter.h"
#include "modules/bullet/space_bullet.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>

AreaBullet::AreaBullet() :
		RigidCollisionObjectBullet(CollisionObjectBullet::TYPE_AREA) {
	bt_ghost = new btGhostObject();
	reload_shapes();
	setupBulletCollisionObject(bt_ghost);
	set_collision_enabled(false);
	for (int i = 0; i < 5; i++) {
		event_arg_pointers[i] = &event_args[i];
	}
}

AreaBullet::~AreaBullet() {
	// The objects forget this area; the monitors are not told.
	for (int i = overlapping_objects.size() - 1; i >= 0; i--) {
		overlapping_objects[i].object->on_exit_area(this);
	}
	overlapping_objects.clear();
}

bool AreaBullet::is_monitoring() const {
	return get_tandu_object_flags() & OBJECT_FLAG_MONITORING_AREA;
}

void AreaBullet::main_shape_changed() {
	FATAL_IF(!get_main_shape());
	bt_ghost->setCollisionShape(get_main_shape());
}

void AreaBullet::reload_body() {
	if (space) {
		space->remove_area(this);
		space->add_area(this);
	}
}

void AreaBullet::set_space(SpaceBullet *p_space) {
	if (space) {
		scratched = false;
		space->remove_area(this);
		// An area out of its space acts on nothing: the bodies inside go
		// back to their space's gravity (and wake to take it). The monitor
		// is not told; the area's node clears its own lists as it leaves.
		clear_overlaps(false);
	}
	space = p_space;
	if (space) {
		space->add_area(this);
	}
}

void AreaBullet::on_collision_filters_change() {
	if (space) {
		space->reload_collision_filters(this);
	}
}

void AreaBullet::dispatch_callbacks() {
	if (!scratched) {
		return;
	}
	scratched = false;
	// The list is brought up to date before any monitor is called: a
	// handler may free this area or any object on the list.
	Vector<Event> events;
	for (int i = overlapping_objects.size() - 1; i >= 0; i--) {
		OverlappingObjectData &otherObj = overlapping_objects.write_proxy[i];
		switch (otherObj.state) {
			case OVERLAP_STATE_ENTER: {
				otherObj.state = OVERLAP_STATE_INSIDE;
				CollisionObjectBullet *object = otherObj.object;
				_queue_event(events, object, PhysicsServer::AREA_BODY_ADDED);
				object->on_enter_area(this);
			} break;
			case OVERLAP_STATE_EXIT: {
				CollisionObjectBullet *object = otherObj.object;
				_queue_event(events, object, PhysicsServer::AREA_BODY_REMOVED);
				object->on_exit_area(this);
				overlapping_objects.remove(i);
			} break;
			case OVERLAP_STATE_DIRTY:
			case OVERLAP_STATE_INSIDE:
				break;
		}
	}
	_send_events(events);
}

void AreaBullet::_queue_event(Vector<Event> &r_events, CollisionObjectBullet *p_other_object, PhysicsServer::AreaBodyStatus p_status) {
	MonitorCallback &cb = monitor_callbacks[p_other_object->getType()];
	if (!ObjectDB::get_instance(cb.callback_id)) {
		cb.callback_id = 0;
		return;
	}
	Event event;
	event.target = cb.callback_id;
	event.method = cb.callback_method;
	event.status = p_status;
	event.other = p_other_object->get_self();
	event.other_instance = p_other_object->get_instance_id();
	r_events.push_back(event);
}

void AreaBullet::_send_events(const Vector<Event> &p_events) {
	// Static in effect: nothing of the area is read once the first handler
	// has run. A monitor freed by an earlier handler gets nothing.
	for (int i = 0; i < p_events.size(); i++) {
		const Event &event = p_events[i];
		Object *target = ObjectDB::get_instance(event.target);
		if (!target) {
			continue;
		}
		const Variant args[5] = { int(event.status), event.other, event.other_instance, 0, 0 };
		const Variant *arg_pointers[5] = { &args[0], &args[1], &args[2], &args[3], &args[4] };
		Variant::CallError outResp;
		target->call(event.method, arg_pointers, 5, outResp);
	}
}

void AreaBullet::call_event(CollisionObjectBullet *p_other_object, PhysicsServer::AreaBodyStatus p_status) {
	MonitorCallback &cb = monitor_callbacks[p_other_object->getType()];
	Object *target = ObjectDB::get_instance(cb.callback_id);
	if (!target) {
		cb.callback_id = 0;
		return;
	}
	event_args[0] = int(p_status);
	event_args[1] = p_other_object->get_self();
	event_args[2] = p_other_object->get_instance_id();
	event_args[3] = 0; // the other object's shape
	event_args[4] = 0; // this area's shape
	Variant::CallError outResp;
	target->call(cb.callback_method, const_cast<const Variant **>(event_arg_pointers), 5, outResp);
}

int AreaBullet::find_overlapping_object(CollisionObjectBullet *p_colObj) {
	const int size = overlapping_objects.size();
	for (int i = 0; i < size; i++) {
		if (overlapping_objects[i].object == p_colObj) {
			return i;
		}
	}
	return -1;
}

void AreaBullet::add_overlap(CollisionObjectBullet *p_otherObject) {
	scratched = true;
	overlapping_objects.push_back(OverlappingObjectData(p_otherObject, OVERLAP_STATE_ENTER));
	p_otherObject->notify_new_overlap(this);
}

void AreaBullet::put_overlap_as_exit(int p_index) {
	scratched = true;
	overlapping_objects.write_proxy[p_index].state = OVERLAP_STATE_EXIT;
}

void AreaBullet::put_overlap_as_inside(int p_index) {
	if (overlapping_objects[p_index].state == OVERLAP_STATE_DIRTY) {
		overlapping_objects.write_proxy[p_index].state = OVERLAP_STATE_INSIDE;
	}
}

void AreaBullet::remove_overlap(CollisionObjectBullet *p_object, bool p_notify) {
	for (int i = overlapping_objects.size() - 1; i >= 0; i--) {
		if (overlapping_objects[i].object == p_object) {
			if (p_notify) {
				call_event(p_object, PhysicsServer::AREA_BODY_REMOVED);
			}
			p_object->on_exit_area(this);
			overlapping_objects.remove(i);
			break;
		}
	}
}

void AreaBullet::clear_overlaps(bool p_notify) {
	for (int i = overlapping_objects.size() - 1; i >= 0; i--) {
		if (p_notify) {
			call_event(overlapping_objects[i].object, PhysicsServer::AREA_BODY_REMOVED);
		}
		overlapping_objects[i].object->on_exit_area(this);
	}
	overlapping_objects.clear();
}

void AreaBullet::set_param(PhysicsServer::AreaParameter p_param, const Variant &p_value) {
	// Gravity and damping reach every body inside: nothing non-finite.
	FAIL_IF(p_value.is_num() && !is_finite_bt(real_t(p_value)));
	FAIL_IF(p_value.get_type() == Variant::VECTOR3 && !is_finite_bt(Vector3(p_value)));
	const bool was_point = override_gravity_is_point;
	// What it was, to tell the bodies inside only of a change (read for the
	// parameters there are: another one only warns, below).
	const bool known = p_param >= PhysicsServer::AREA_PARAM_GRAVITY && p_param <= PhysicsServer::AREA_PARAM_PRIORITY;
	const Variant before = known ? get_param(p_param) : Variant();
	switch (p_param) {
		case PhysicsServer::AREA_PARAM_GRAVITY:
			override_gravity_magnitude = p_value;
			break;
		case PhysicsServer::AREA_PARAM_GRAVITY_VECTOR:
			override_gravity_vector = p_value;
			break;
		case PhysicsServer::AREA_PARAM_GRAVITY_IS_POINT:
			override_gravity_is_point = p_value;
			break;
		case PhysicsServer::AREA_PARAM_GRAVITY_DISTANCE_SCALE:
			override_distance_scale = p_value;
			break;
		case PhysicsServer::AREA_PARAM_GRAVITY_POINT_ATTENUATION:
			override_attenuation = p_value;
			break;
		case PhysicsServer::AREA_PARAM_LINEAR_DAMP:
			override_linear_damp = p_value;
			break;
		case PhysicsServer::AREA_PARAM_ANGULAR_DAMP:
			override_angular_damp = p_value;
			break;
		case PhysicsServer::AREA_PARAM_PRIORITY:
			override_priority = p_value;
			break;
		default:
			REPORT_WARNING("Area doesn't support this parameter in the Bullet backend: " + itos(p_param));
			return;
	}
	if (get_param(p_param) != before) {
		_tell_bodies_inside(was_point);
	}
}

void AreaBullet::set_spOv_mode(PhysicsServer::AreaSpaceOverrideMode p_mode) {
	if (override_mode == p_mode) {
		return;
	}
	override_mode = p_mode;
	_tell_bodies_inside(override_gravity_is_point);
}

void AreaBullet::_tell_bodies_inside(bool p_was_point) {
	// The bodies already inside take the new values at their next step, as
	// those entering do; sleeping ones wake to take them.
	for (int i = 0; i < overlapping_objects.size(); i++) {
		const OverlappingObjectData &other = overlapping_objects[i];
		if (other.state != OVERLAP_STATE_ENTER && other.object->getType() == TYPE_RIGID_BODY) {
			static_cast<RigidBodyBullet *>(other.object)->on_area_changed(this, p_was_point);
		}
	}
}

Variant AreaBullet::get_param(PhysicsServer::AreaParameter p_param) const {
	switch (p_param) {
		case PhysicsServer::AREA_PARAM_GRAVITY:
			return override_gravity_magnitude;
		case PhysicsServer::AREA_PARAM_GRAVITY_VECTOR:
			return override_gravity_vector;
		case PhysicsServer::AREA_PARAM_GRAVITY_IS_POINT:
			return override_gravity_is_point;
		case PhysicsServer::AREA_PARAM_GRAVITY_DISTANCE_SCALE:
			return override_distance_scale;
		case PhysicsServer::AREA_PARAM_GRAVITY_POINT_ATTENUATION:
			return override_attenuation;
		case PhysicsServer::AREA_PARAM_LINEAR_DAMP:
			return override_linear_damp;
		case PhysicsServer::AREA_PARAM_ANGULAR_DAMP:
			return override_angular_damp;
		case PhysicsServer::AREA_PARAM_PRIORITY:
			return override_priority;
		default:
			REPORT_WARNING("Area doesn't support this parameter in the Bullet backend: " + itos(p_param));
			return Variant();
	}
}

void AreaBullet::set_event_callback(Type p_callbackObjectType, ObjectID p_id, const StringName &p_method) {
	MonitorCallback &ev = monitor_callbacks[p_callbackObjectType];
	ev.callback_id = p_id;
	ev.callback_method = p_method;
	const bool was_monitoring = is_monitoring();
	if (monitor_callbacks[TYPE_AREA].callback_id || monitor_callbacks[TYPE_RIGID_BODY].callback_id) {
		set_tandu_object_flags(get_tandu_object_flags() | OBJECT_FLAG_MONITORING_AREA);
	} else {
		set_tandu_object_flags(get_tandu_object_flags() & (~OBJECT_FLAG_MONITORING_AREA));
	}
	// The space checks only monitoring areas, and keeps its last answer for
	// pairs where neither side moved. An area that stops monitoring
	// therefore forgets what it held (no events: there is no one left to
	// tell), so that the bodies inside drop its override; one that starts
	// again counts as moved, so that the next check tests every pair and
	// what is still inside is reported again.
	if (was_monitoring && !is_monitoring()) {
		clear_overlaps(false);
	} else if (!was_monitoring && is_monitoring()) {
		notify_transform_changed();
	}
}

bool AreaBullet::has_event_callback(Type p_callbackObjectType) {
	return monitor_callbacks[p_callbackObjectType].callback_id;
}

void AreaBullet::on_exit_area(AreaBullet *p_area) {
	CollisionObjectBullet::on_exit_area(p_area);
}
