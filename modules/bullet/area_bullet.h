#pragma once

#include "core/string_name.h"
#include "core/variant.h"
#include "core/vector.h"
#include "modules/bullet/collision_object_bullet.h"
#include "servers/physics_server.h"

class btGhostObject;

// An area: a Bullet ghost object that collects broad-phase pairs but never
// responds to contacts. The space decides after each step which objects
// really overlap its shapes and feeds its overlap list; at the start of the
// next step the area turns the list's changes into monitor calls and into
// on_enter_area/on_exit_area on the objects (bodies apply its gravity and
// damping override from then on).
class AreaBullet : public RigidCollisionObjectBullet {
public:
	struct MonitorCallback {
		ObjectID callback_id = 0;
		StringName callback_method;
	};

	enum OverlapState {
		OVERLAP_STATE_DIRTY = 0, // not yet confirmed by the current check
		OVERLAP_STATE_INSIDE,
		OVERLAP_STATE_ENTER, // entered, not yet dispatched
		OVERLAP_STATE_EXIT, // left, not yet dispatched
	};

	struct OverlappingObjectData {
		CollisionObjectBullet *object = nullptr;
		OverlapState state = OVERLAP_STATE_DIRTY;

		OverlappingObjectData() {}
		OverlappingObjectData(CollisionObjectBullet *p_object, OverlapState p_state) :
				object(p_object),
				state(p_state) {}
		bool operator==(const OverlappingObjectData &p_other) const { return object == p_other.object && state == p_other.state; }
	};

private:
	// The monitor call's five arguments, allocated once and reused.
	Variant event_args[5];
	Variant *event_arg_pointers[5];

	btGhostObject *bt_ghost;
	Vector<OverlappingObjectData> overlapping_objects;
	bool monitorable = true;

	PhysicsServer::AreaSpaceOverrideMode override_mode = PhysicsServer::AREA_SPACE_OVERRIDE_DISABLED;
	bool override_gravity_is_point = false;
	real_t override_distance_scale = 0;
	real_t override_attenuation = 1;
	Vector3 override_gravity_vector = Vector3(0, -1, 0);
	real_t override_gravity_magnitude = 10;
	real_t override_linear_damp = 0.1;
	real_t override_angular_damp = 1;
	int override_priority = 0;

	bool scratched = false;

	// Indexed by the overlapping object's Type (areas 0, bodies 1).
	MonitorCallback monitor_callbacks[2];

	// One monitor call, with all it needs, made after the overlap list is
	// up to date.
	struct Event {
		ObjectID target = 0;
		StringName method;
		PhysicsServer::AreaBodyStatus status = PhysicsServer::AREA_BODY_ADDED;
		RID other;
		ObjectID other_instance = 0;
	};
	void _queue_event(Vector<Event> &r_events, CollisionObjectBullet *p_other_object, PhysicsServer::AreaBodyStatus p_status);
	static void _send_events(const Vector<Event> &p_events);

public:
	AreaBullet();
	~AreaBullet() override;

	btGhostObject *get_bt_ghost() const { return bt_ghost; }

	void set_monitorable(bool p_monitorable) { monitorable = p_monitorable; }
	bool is_monitorable() const { return monitorable; }
	bool is_monitoring() const;

	void main_shape_changed() override;
	void reload_body() override;
	void set_space(SpaceBullet *p_space) override;

	void dispatch_callbacks() override;
	void call_event(CollisionObjectBullet *p_other_object, PhysicsServer::AreaBodyStatus p_status);

	void on_collision_filters_change() override;
	void on_collision_checker_start() override {}
	void on_collision_checker_end() override { is_transform_changed = false; }

	Vector<OverlappingObjectData> &get_overlapping_objects() { return overlapping_objects; }
	int find_overlapping_object(CollisionObjectBullet *p_colObj);
	void add_overlap(CollisionObjectBullet *p_otherObject);
	void put_overlap_as_exit(int p_index);
	void put_overlap_as_inside(int p_index);
	void remove_overlap(CollisionObjectBullet *p_object, bool p_notify);
	void clear_overlaps(bool p_notify);

	void set_param(PhysicsServer::AreaParameter p_param, const Variant &p_value);
	Variant get_param(PhysicsServer::AreaParameter p_param) const;

	void set_event_callback(Type p_callbackObjectType, ObjectID p_id, const StringName &p_method);
	bool has_event_callback(Type p_callbackObjectType);

	void on_enter_area(AreaBullet *p_area) override {}
	void on_exit_area(AreaBullet *p_area) override;

	void set_spOv_mode(PhysicsServer::AreaSpaceOverrideMode p_mode);
	PhysicsServer::AreaSpaceOverrideMode get_spOv_mode() const { return override_mode; }
	bool is_spOv_gravityPoint() const { return override_gravity_is_point; }
	real_t get_spOv_gravityPointDistanceScale() const { return override_distance_scale; }
	const Vector3 &get_spOv_gravityVec() const { return override_gravity_vector; }
	real_t get_spOv_gravityMag() const { return override_gravity_magnitude; }
	real_t get_spOv_linearDamp() const { return override_linear_damp; }
	real_t get_spOv_angularDamp() const { return override_angular_damp; }
	int get_spOv_priority() const { return override_priority; }

	void scratch() { scratched = true; }

private:
	// The bodies inside take the area's new gravity and damping.
	void _tell_bodies_inside(bool p_was_point);
};
