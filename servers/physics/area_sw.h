#pragma once

#include "core/map.h"
#include "core/self_list.h"
#include "core/set.h"
#include "core/string_name.h"
#include "core/variant.h"
#include "servers/physics/collision_object_sw.h"
#include "servers/physics/constraint_sw.h"
#include "servers/physics_server.h"

class BodySW;

// An area of the software engine: a collision object that overrides the
// gravity and damping of the bodies inside it (by priority, in one of the
// override modes) and reports what enters and leaves it to a receiver named
// by its instance id.
//
// Reports are tallied per shape pair between two flushes, so an overlap that
// begins and ends between them costs no call. Delivery works on a detached
// copy of the tallies: a receiver may free the area, or queue new events,
// while its calls run, and the walk never reads the area again.
class AreaSW : public CollisionObjectSW {
public:
	// One overlapping shape pair seen from the area.
	struct BodyKey {
		RID rid;
		ObjectID instance_id = 0;
		uint32_t body_shape = 0;
		uint32_t area_shape = 0;

		bool operator<(const BodyKey &p_key) const {
			if (rid == p_key.rid) {
				if (body_shape == p_key.body_shape) {
					return area_shape < p_key.area_shape;
				}
				return body_shape < p_key.body_shape;
			}
			return rid < p_key.rid;
		}

		BodyKey() {}
		BodyKey(BodySW *p_body, uint32_t p_body_shape, uint32_t p_area_shape);
		BodyKey(AreaSW *p_area, uint32_t p_body_shape, uint32_t p_area_shape);
	};

	// Positive: started overlapping since the last flush; negative: stopped;
	// 0: nothing to report.
	struct BodyState {
		int state = 0;
		void inc() { state++; }
		void dec() { state--; }
	};

	// What one flush delivers, taken out of the area whole.
	struct Reports {
		ObjectID monitor_id = 0;
		StringName monitor_method;
		Map<BodyKey, BodyState> bodies;
		ObjectID area_monitor_id = 0;
		StringName area_monitor_method;
		Map<BodyKey, BodyState> areas;
	};

private:
	PhysicsServer::AreaSpaceOverrideMode space_override_mode = PhysicsServer::AREA_SPACE_OVERRIDE_DISABLED;
	real_t gravity = 9.80665;
	Vector3 gravity_vector = Vector3(0, -1, 0);
	bool gravity_is_point = false;
	real_t gravity_distance_scale = 0;
	real_t point_attenuation = 1;
	real_t linear_damp = 0.1;
	real_t angular_damp = 1;
	int priority = 0;
	bool monitorable = false;

	ObjectID monitor_callback_id = 0;
	StringName monitor_callback_method;
	ObjectID area_monitor_callback_id = 0;
	StringName area_monitor_callback_method;

	SelfList<AreaSW> monitor_query_list;
	SelfList<AreaSW> moved_list;

	Map<BodyKey, BodyState> monitored_bodies;
	Map<BodyKey, BodyState> monitored_areas;

	Set<ConstraintSW *, ConstraintSWCreationOrder> constraints;

	void _queue_monitor_update();
	void _add_to_moved_list();
	// Wakes the body of every pair that overlaps the area.
	void _wakeup_bodies_inside();
	// The gravity the area gives changed: a body sleeping inside would never
	// feel it. The space's default area wakes every body there.
	void _wakeup_pulled_bodies();

protected:
	void _shapes_changed() override {}
	void _shapes_changing() override { wakeup_bodies_it_pulls(); }

public:
	void set_transform(const Transform &p_transform);

	void set_space_override_mode(PhysicsServer::AreaSpaceOverrideMode p_mode);
	PhysicsServer::AreaSpaceOverrideMode get_space_override_mode() const { return space_override_mode; }

	// Values that are not finite are refused with a report: they would spread
	// through every body inside.
	void set_param(PhysicsServer::AreaParameter p_param, const Variant &p_value);
	Variant get_param(PhysicsServer::AreaParameter p_param) const;

	void set_monitorable(bool p_monitorable);
	bool is_monitorable() const { return monitorable; }

	void set_priority(int p_priority) { priority = p_priority; }
	int get_priority() const { return priority; }

	real_t get_gravity() const { return gravity; }
	Vector3 get_gravity_vector() const { return gravity_vector; }
	bool is_gravity_point() const { return gravity_is_point; }
	real_t get_gravity_distance_scale() const { return gravity_distance_scale; }
	real_t get_point_attenuation() const { return point_attenuation; }
	real_t get_linear_damp() const { return linear_damp; }
	real_t get_angular_damp() const { return angular_damp; }

	void set_monitor_callback(ObjectID p_id, const StringName &p_method);
	bool has_monitor_callback() const { return monitor_callback_id != 0; }
	void set_area_monitor_callback(ObjectID p_id, const StringName &p_method);
	bool has_area_monitor_callback() const { return area_monitor_callback_id != 0; }

	void add_body_to_query(BodySW *p_body, uint32_t p_body_shape, uint32_t p_area_shape);
	void remove_body_from_query(BodySW *p_body, uint32_t p_body_shape, uint32_t p_area_shape);
	void add_area_to_query(AreaSW *p_area, uint32_t p_area_shape, uint32_t p_self_shape);
	void remove_area_from_query(AreaSW *p_area, uint32_t p_area_shape, uint32_t p_self_shape);

	void add_constraint(ConstraintSW *p_constraint) { constraints.insert(p_constraint); }
	void remove_constraint(ConstraintSW *p_constraint) { constraints.erase(p_constraint); }
	const Set<ConstraintSW *, ConstraintSWCreationOrder> &get_constraints() const { return constraints; }
	void clear_constraints() { constraints.clear(); }

	SelfList<AreaSW> *get_monitor_query_list_entry() { return &monitor_query_list; }
	SelfList<AreaSW> *get_moved_list_entry() { return &moved_list; }

	// Hands over the pending reports with their receivers and empties the
	// tallies. A receiver found gone is forgotten here (its reports dropped),
	// so later overlaps are no longer recorded for it.
	void take_reports(Reports &r_reports);
	// Calls the receivers of p_reports: all body events before all area
	// events, each in key order, five arguments each. Reads nothing of the
	// area, which a receiver may free.
	static void deliver_reports(const Reports &p_reports);

	// Wakes the bodies inside when the area overrides what pulls them:
	// before it leaves its space or loses a shape, they fall another way.
	void wakeup_bodies_it_pulls();

	void set_space(SpaceSW *p_space) override;

	AreaSW();
	~AreaSW() override;
};
