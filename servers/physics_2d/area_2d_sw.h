#pragma once

#include "core/map.h"
#include "core/self_list.h"
#include "core/set.h"
#include "core/string_name.h"
#include "servers/physics_2d/collision_object_2d_sw.h"
#include "servers/physics_2d/constraint_2d_sw.h"
#include "servers/physics_2d_server.h"

class Body2DSW;
class Space2DSW;

// A collision object that never takes part in solving. It may override the
// gravity and damping of the bodies inside it (their force integration reads
// its parameters), and it records every start and end of an overlap, shape
// against shape, which its area pairs tell it, then reports the net changes
// once per physics frame through its two monitor callbacks: one object and
// method for bodies, another for areas.
//
// Runs on the thread that steps the server; the callbacks run inside
// call_queries while a map is walked, so they must not change this area's
// callbacks or space.
class Area2DSW : public CollisionObject2DSW {
public:
	// One overlap, shape against shape, seen from the area. Ordered by the
	// other object's handle (creation order), then its shape, then ours.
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
		BodyKey(Body2DSW *p_body, uint32_t p_body_shape, uint32_t p_area_shape);
		BodyKey(Area2DSW *p_area, uint32_t p_body_shape, uint32_t p_area_shape);
	};

	// Positive: the overlap began since the last report; negative: it
	// ended; 0: nothing to report.
	struct BodyState {
		int state = 0;
		void inc() { state++; }
		void dec() { state--; }
	};

private:
	Physics2DServer::AreaSpaceOverrideMode space_override_mode = Physics2DServer::AREA_SPACE_OVERRIDE_DISABLED;
	real_t gravity = 9.80665;
	Vector2 gravity_vector = Vector2(0, -1);
	bool gravity_is_point = false;
	real_t gravity_distance_scale = 0;
	// Kept for get_param; the force integration does not read it.
	real_t gravity_point_attenuation = 1;
	real_t linear_damp = 0.1;
	real_t angular_damp = 1;
	int priority = 0;
	bool monitorable = false;

	ObjectID monitor_callback_id = 0;
	StringName monitor_callback_method;
	ObjectID area_monitor_callback_id = 0;
	StringName area_monitor_callback_method;

	SelfList<Area2DSW> monitor_query_link;
	SelfList<Area2DSW> moved_link;

	Map<BodyKey, BodyState> monitored_bodies;
	Map<BodyKey, BodyState> monitored_areas;

	Set<Constraint2DSW *, Constraint2DSWCreationOrder> constraints;

	void _queue_monitor_update();
	// Sets one of the two callbacks: a new object re-registers the shapes
	// and drops every pending change, the same object only takes the method.
	void _set_callback(ObjectID &r_id, StringName &r_method, ObjectID p_id, const StringName &p_method);
	void _add_to_moved_list();
	// Reports the net changes of one map to its callback and empties it;
	// forgets a callback whose object is gone.
	void _report(Map<BodyKey, BodyState> &r_monitored, ObjectID &r_callback_id, const StringName &p_method);

protected:
	void _shapes_changed() override {}
	void _wake_concerned() override;

public:
	void set_monitor_callback(ObjectID p_id, const StringName &p_method);
	bool has_monitor_callback() const { return monitor_callback_id != 0; }

	void set_area_monitor_callback(ObjectID p_id, const StringName &p_method);
	bool has_area_monitor_callback() const { return area_monitor_callback_id != 0; }

	void add_body_to_query(Body2DSW *p_body, uint32_t p_body_shape, uint32_t p_area_shape);
	void remove_body_from_query(Body2DSW *p_body, uint32_t p_body_shape, uint32_t p_area_shape);

	void add_area_to_query(Area2DSW *p_area, uint32_t p_area_shape, uint32_t p_self_shape);
	void remove_area_from_query(Area2DSW *p_area, uint32_t p_area_shape, uint32_t p_self_shape);

	// Values outside the enumeration are ignored and read as nil; a value
	// that is not finite is refused with a report.
	void set_param(Physics2DServer::AreaParameter p_param, const Variant &p_value);
	Variant get_param(Physics2DServer::AreaParameter p_param) const;

	void set_space_override_mode(Physics2DServer::AreaSpaceOverrideMode p_mode);
	Physics2DServer::AreaSpaceOverrideMode get_space_override_mode() const { return space_override_mode; }

	real_t get_gravity() const { return gravity; }
	Vector2 get_gravity_vector() const { return gravity_vector; }
	bool is_gravity_point() const { return gravity_is_point; }
	real_t get_gravity_distance_scale() const { return gravity_distance_scale; }
	real_t get_point_attenuation() const { return gravity_point_attenuation; }
	real_t get_linear_damp() const { return linear_damp; }
	real_t get_angular_damp() const { return angular_damp; }
	int get_priority() const { return priority; }

	void add_constraint(Constraint2DSW *p_constraint) { constraints.insert(p_constraint); }
	void remove_constraint(Constraint2DSW *p_constraint) { constraints.erase(p_constraint); }
	const Set<Constraint2DSW *, Constraint2DSWCreationOrder> &get_constraints() const { return constraints; }
	void clear_constraints() { constraints.clear(); }
	void wake_bodies_inside();

	void set_monitorable(bool p_monitorable);
	bool is_monitorable() const { return monitorable; }

	void set_transform(const Transform2D &p_transform);

	void set_space(Space2DSW *p_space) override;

	// The space's query flush: bodies' changes, then areas'.
	void call_queries();

	Area2DSW();
	~Area2DSW() override;
};
