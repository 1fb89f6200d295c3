/*
 * Keeps an area's settings, tallies which shape pairs start and stop overlapping it, and hands
 * those tallies to receivers. Setters that change what bodies inside feel also wake them, and
 * changing the override mode or a receiver drops the area's pairs and builds them anew. Pair
 * events reach the add and remove query methods, which count per key and queue the area once on
 * its space's monitor list. A flush must then call take_reports before deliver_reports, because
 * delivery works only from the detached copy. Both list nodes belong to lists of the current
 * space, so they have to leave them before the space changes.
 */
#include "servers/physics/area_sw.h"

#include "core/object_db.h"
#include "servers/physics/body_sw.h"
#include "servers/physics/space_sw.h"

#include <cmath>

// Copies the body's RID and instance id instead of keeping the pointer, so the key can still be
// compared and reported once the body is gone. Ordering uses the RID and both shape indices; the
// instance id is only carried along.
AreaSW::BodyKey::BodyKey(BodySW *p_body, uint32_t p_body_shape, uint32_t p_area_shape) :
		rid(p_body->get_self()),
		instance_id(p_body->get_instance_id()),
		body_shape(p_body_shape),
		area_shape(p_area_shape) {
}

// Same key for an overlapping area: p_area is the other area, p_body_shape its shape, and
// p_area_shape the shape of the area that does the monitoring.
AreaSW::BodyKey::BodyKey(AreaSW *p_area, uint32_t p_body_shape, uint32_t p_area_shape) :
		rid(p_area->get_self()),
		instance_id(p_area->get_instance_id()),
		body_shape(p_body_shape),
		area_shape(p_area_shape) {
}

void AreaSW::_add_to_moved_list() {
	// A list node can sit in one list once, so several moves between two updates queue the area a
	// single time. Without a space there is no list to join.
	if (!moved_list.in_list() && get_space()) {
		get_space()->area_add_to_moved_list(&moved_list);
	}
}

void AreaSW::set_transform(const Transform &p_transform) {
	_add_to_moved_list();
	_set_transform(p_transform);
	// The inverse is stored beside the transform and must change with it. affine_inverse also
	// undoes scale, which transposing the basis would not.
	_set_inv_transform(p_transform.affine_inverse());
}

void AreaSW::_wakeup_bodies_inside() {
	for (const Set<ConstraintSW *, ConstraintSWCreationOrder>::Element *E = constraints.front(); E; E = E->next()) {
		E->get()->wakeup_area_body();
	}
}

void AreaSW::wakeup_bodies_it_pulls() {
	// An area that overrides nothing gives its bodies no gravity, so its change or departure
	// leaves them asleep.
	if (space_override_mode != PhysicsServer::AREA_SPACE_OVERRIDE_DISABLED) {
		_wakeup_bodies_inside();
	}
}

void AreaSW::_wakeup_pulled_bodies() {
	SpaceSW *space = get_space();
	// The default area acts on the whole space without needing an overlap, so its constraints
	// would not lead to the bodies it pulls. Every body of the space is woken instead, whatever
	// the override mode.
	if (space && space->get_default_area() == this) {
		const Vector<CollisionObjectSW *> objects = space->get_objects_in_handle_order();
		for (int i = 0; i < objects.size(); i++) {
			if (objects[i]->get_type() == TYPE_BODY) {
				static_cast<BodySW *>(objects[i])->wakeup();
			}
		}
		return;
	}
	wakeup_bodies_it_pulls();
}

void AreaSW::set_space_override_mode(PhysicsServer::AreaSpaceOverrideMode p_mode) {
	const bool do_override = p_mode != PhysicsServer::AREA_SPACE_OVERRIDE_DISABLED;
	const bool did_override = space_override_mode != PhysicsServer::AREA_SPACE_OVERRIDE_DISABLED;
	// Has to run before the pairs are dropped below, since the bodies are found through the area's
	// constraints. Setting the mode it already has wakes nobody and ends at the early return.
	if (p_mode != space_override_mode) {
		// Its pairs overlap whatever the mode; the bodies inside now fall
		// another way.
		_wakeup_bodies_inside();
	}
	if (do_override == did_override) {
		// Membership in the bodies' area lists depends only on whether the
		// area overrides, and bodies read the mode at every step: a change
		// between two overriding modes is kept without re-registering.
		space_override_mode = p_mode;
		return;
	}
	// Every pair of the area goes (withdrawing its effects under the old
	// mode) and fresh ones come under the new.
	if (get_space()) {
		_unregister_shapes();
	}
	space_override_mode = p_mode;
	_shape_changed();
}

// Each case converts the Variant to the parameter's own type before testing it. FAIL_IF leaves the
// method, so a refused value keeps the old one and wakes nobody.
void AreaSW::set_param(PhysicsServer::AreaParameter p_param, const Variant &p_value) {
	switch (p_param) {
		case PhysicsServer::AREA_PARAM_GRAVITY: {
			const real_t v = p_value;
			FAIL_IF(!std::isfinite(v));
			// Only a real change wakes bodies: a caller that writes 9.8 every frame wakes them on
			// the first write and lets them fall asleep afterwards.
			if (v != gravity) {
				gravity = v;
				_wakeup_pulled_bodies();
			}
		} break;
		case PhysicsServer::AREA_PARAM_GRAVITY_VECTOR: {
			const Vector3 v = p_value;
			FAIL_IF(!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z));
			if (v != gravity_vector) {
				gravity_vector = v;
				_wakeup_pulled_bodies();
			}
		} break;
		case PhysicsServer::AREA_PARAM_GRAVITY_IS_POINT: {
			const bool v = p_value;
			if (v != gravity_is_point) {
				gravity_is_point = v;
				_wakeup_pulled_bodies();
			}
		} break;
		case PhysicsServer::AREA_PARAM_GRAVITY_DISTANCE_SCALE: {
			const real_t v = p_value;
			FAIL_IF(!std::isfinite(v));
			if (v != gravity_distance_scale) {
				gravity_distance_scale = v;
				_wakeup_pulled_bodies();
			}
		} break;
		case PhysicsServer::AREA_PARAM_GRAVITY_POINT_ATTENUATION: {
			const real_t v = p_value;
			FAIL_IF(!std::isfinite(v));
			point_attenuation = v;
		} break;
		// Damping gives a body at rest no motion, so a change of it wakes nobody.
		case PhysicsServer::AREA_PARAM_LINEAR_DAMP: {
			const real_t v = p_value;
			FAIL_IF(!std::isfinite(v));
			linear_damp = v;
		} break;
		case PhysicsServer::AREA_PARAM_ANGULAR_DAMP: {
			const real_t v = p_value;
			FAIL_IF(!std::isfinite(v));
			angular_damp = v;
		} break;
		case PhysicsServer::AREA_PARAM_PRIORITY: {
			const int v = p_value;
			if (v != priority) {
				priority = v; // another area's gravity may come first now
				_wakeup_pulled_bodies();
			}
		} break;
	}
}

Variant AreaSW::get_param(PhysicsServer::AreaParameter p_param) const {
	switch (p_param) {
		case PhysicsServer::AREA_PARAM_GRAVITY:
			return gravity;
		case PhysicsServer::AREA_PARAM_GRAVITY_VECTOR:
			return gravity_vector;
		case PhysicsServer::AREA_PARAM_GRAVITY_IS_POINT:
			return gravity_is_point;
		case PhysicsServer::AREA_PARAM_GRAVITY_DISTANCE_SCALE:
			return gravity_distance_scale;
		case PhysicsServer::AREA_PARAM_GRAVITY_POINT_ATTENUATION:
			return point_attenuation;
		case PhysicsServer::AREA_PARAM_LINEAR_DAMP:
			return linear_damp;
		case PhysicsServer::AREA_PARAM_ANGULAR_DAMP:
			return angular_damp;
		case PhysicsServer::AREA_PARAM_PRIORITY:
			return priority;
	}
	// Reached only by a value outside the cases above; the caller gets an empty Variant.
	return Variant();
}

void AreaSW::set_monitorable(bool p_monitorable) {
	if (monitorable == p_monitorable) {
		return;
	}
	monitorable = p_monitorable;
	// The static flag is always the opposite of monitorable. The constructor sets it to true to
	// match the default of false, which is why the early return above can rely on the two
	// agreeing.
	_set_static(!monitorable);
}

// With the same receiver only the method changes, and events already tallied go to the new method.
// A new receiver gets its pairs rebuilt, so that overlaps which already exist are tallied for it
// as fresh entries.
void AreaSW::set_monitor_callback(ObjectID p_id, const StringName &p_method) {
	if (p_id == monitor_callback_id) {
		monitor_callback_method = p_method;
		return;
	}
	if (get_space()) {
		_unregister_shapes();
	}
	monitor_callback_id = p_id;
	monitor_callback_method = p_method;
	// Cleared after the pairs are withdrawn and before new ones form: removals tallied by the
	// withdrawal would otherwise tell the new receiver about exits of things it never saw enter.
	monitored_bodies.clear();
	monitored_areas.clear();
	_shape_changed();
	_add_to_moved_list();
}

// Follows the same steps as set_monitor_callback; both tallies are emptied here too, because
// unregistering the shapes drops pairs with bodies and with areas alike.
void AreaSW::set_area_monitor_callback(ObjectID p_id, const StringName &p_method) {
	if (p_id == area_monitor_callback_id) {
		area_monitor_callback_method = p_method;
		return;
	}
	if (get_space()) {
		_unregister_shapes();
	}
	area_monitor_callback_id = p_id;
	area_monitor_callback_method = p_method;
	monitored_bodies.clear();
	monitored_areas.clear();
	_shape_changed();
	_add_to_moved_list();
}

void AreaSW::_queue_monitor_update() {
	// The query list is owned by the space, so an area outside one has nowhere to queue.
	FAIL_IF(!get_space());
	if (!monitor_query_list.in_list()) {
		get_space()->area_add_to_monitor_query_list(&monitor_query_list);
	}
}

void AreaSW::add_body_to_query(BodySW *p_body, uint32_t p_body_shape, uint32_t p_area_shape) {
	const BodyKey bk(p_body, p_body_shape, p_area_shape);
	// Relies on the map creating a zero entry for a new key. A body that enters goes from 0 to 1;
	// if it leaves before the flush the entry returns to 0 and is skipped at delivery.
	monitored_bodies[bk].inc();
	if (!monitor_query_list.in_list()) {
		_queue_monitor_update();
	}
}

void AreaSW::remove_body_from_query(BodySW *p_body, uint32_t p_body_shape, uint32_t p_area_shape) {
	const BodyKey bk(p_body, p_body_shape, p_area_shape);
	// For an overlap reported in an earlier flush there is no entry yet, so this makes one at -1,
	// which is delivered as a removal.
	monitored_bodies[bk].dec();
	if (!monitor_query_list.in_list()) {
		_queue_monitor_update();
	}
}

void AreaSW::add_area_to_query(AreaSW *p_area, uint32_t p_area_shape, uint32_t p_self_shape) {
	const BodyKey bk(p_area, p_area_shape, p_self_shape);
	monitored_areas[bk].inc();
	if (!monitor_query_list.in_list()) {
		_queue_monitor_update();
	}
}

void AreaSW::remove_area_from_query(AreaSW *p_area, uint32_t p_area_shape, uint32_t p_self_shape) {
	const BodyKey bk(p_area, p_area_shape, p_self_shape);
	monitored_areas[bk].dec();
	if (!monitor_query_list.in_list()) {
		_queue_monitor_update();
	}
}

void AreaSW::take_reports(Reports &r_reports) {
	// Starts from empty reports, so a receiver id left at 0 makes _deliver skip that half.
	r_reports = Reports();
	if (monitor_callback_id && !monitored_bodies.empty()) {
		if (!ObjectDB::get_instance(monitor_callback_id)) {
			// The receiver is gone: forget it; the area events wait for the
			// next flush.
			monitored_bodies.clear();
			// With the id at 0, has_monitor_callback answers false from here on.
			monitor_callback_id = 0;
			return;
		}
		r_reports.monitor_id = monitor_callback_id;
		r_reports.monitor_method = monitor_callback_method;
		r_reports.bodies = monitored_bodies;
	}
	monitored_bodies.clear();

	if (area_monitor_callback_id && !monitored_areas.empty()) {
		if (!ObjectDB::get_instance(area_monitor_callback_id)) {
			monitored_areas.clear();
			area_monitor_callback_id = 0;
			return;
		}
		r_reports.area_monitor_id = area_monitor_callback_id;
		r_reports.area_monitor_method = area_monitor_callback_method;
		r_reports.areas = monitored_areas;
	}
	monitored_areas.clear();
}

static void _deliver(ObjectID p_id, const StringName &p_method, const Map<AreaSW::BodyKey, AreaSW::BodyState> &p_events) {
	if (!p_id) {
		return;
	}
	for (const Map<AreaSW::BodyKey, AreaSW::BodyState>::Element *E = p_events.front(); E; E = E->next()) {
		if (E->get().state == 0) {
			continue;
		}
		// Looked up before every call: an earlier call may have freed it.
		Object *receiver = ObjectDB::get_instance(p_id);
		if (!receiver) {
			return;
		}
		// Only the sign counts: a tally of 2 gives one added event, just as 1 does.
		const Variant status = E->get().state > 0 ? PhysicsServer::AREA_BODY_ADDED : PhysicsServer::AREA_BODY_REMOVED;
		const Variant rid = E->key().rid;
		const Variant instance_id = (int64_t)E->key().instance_id;
		const Variant body_shape = (int)E->key().body_shape;
		const Variant area_shape = (int)E->key().area_shape;
		const Variant *args[5] = { &status, &rid, &instance_id, &body_shape, &area_shape };
		Variant::CallError ce;
		receiver->call(p_method, args, 5, ce);
	}
}

void AreaSW::deliver_reports(const Reports &p_reports) {
	_deliver(p_reports.monitor_id, p_reports.monitor_method, p_reports.bodies);
	_deliver(p_reports.area_monitor_id, p_reports.area_monitor_method, p_reports.areas);
}

// The order matters: bodies are woken while the constraints still lead to them, and both nodes
// leave the old space's lists while get_space still returns that space. Events pending from the
// old space are dropped undelivered.
void AreaSW::set_space(SpaceSW *p_space) {
	if (get_space()) {
		wakeup_bodies_it_pulls();
		if (monitor_query_list.in_list()) {
			get_space()->area_remove_from_monitor_query_list(&monitor_query_list);
		}
		if (moved_list.in_list()) {
			get_space()->area_remove_from_moved_list(&moved_list);
		}
	}
	monitored_bodies.clear();
	monitored_areas.clear();
	_set_space(p_space);
}

// Each list node is given this area, so that whoever walks a space's list can get from the node
// back to its area.
AreaSW::AreaSW() :
		CollisionObjectSW(TYPE_AREA),
		monitor_query_list(this),
		moved_list(this) {
	_set_static(true);
	set_ray_pickable(false);
}

AreaSW::~AreaSW() {
}
