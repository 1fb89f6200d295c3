#pragma once

#include "core/vset.h"
#include "scene/2d/collision_object_2d.h"

// A region of 2D space made of its shapes: it overrides gravity and damping
// for the bodies inside, reports the bodies and areas that enter and leave
// it, and can send the sound played inside it to a bus of its own.
//
// The server reports overlaps of shape pairs while it flushes its queries;
// the area keeps one record per overlapping node (how many pairs, which, and
// whether the node is in the tree) and follows the node into and out of the
// tree. `locked` is set while a report changes the records and signals go
// out: a handler of those signals cannot switch monitoring or clear the
// records under the walk.
class Area2D : public CollisionObject2D {
	TDCLASS(Area2D, CollisionObject2D);
	TD_MOVED_IN_PARENT_HEED(Area2D, Object::MOVED_HEED_NONE);

public:
	enum SpaceOverride : uint32_t {
		SPACE_OVERRIDE_DISABLED,
		SPACE_OVERRIDE_COMBINE,
		SPACE_OVERRIDE_COMBINE_REPLACE,
		SPACE_OVERRIDE_REPLACE,
		SPACE_OVERRIDE_REPLACE_COMBINE
	};

private:
	SpaceOverride space_override = SPACE_OVERRIDE_DISABLED;
	Vector2 gravity_vec = Vector2(0, 1);
	real_t gravity = 98;
	bool gravity_is_point = false;
	real_t gravity_distance_scale = 0;
	real_t linear_damp = 0.1;
	real_t angular_damp = 1;
	uint32_t collision_mask = 1;
	uint32_t collision_layer = 1;
	int priority = 0;
	bool monitoring = false;
	bool monitorable = false;
	bool locked = false;

	struct ShapePair {
		int body_shape = 0;
		int area_shape = 0;
		bool operator<(const ShapePair &p_sp) const {
			return body_shape == p_sp.body_shape ? area_shape < p_sp.area_shape : body_shape < p_sp.body_shape;
		}
		ShapePair() {}
		ShapePair(int p_bs, int p_as) :
				body_shape(p_bs), area_shape(p_as) {}
	};

	struct BodyState {
		int ref_count = 0;
		bool in_tree = false;
		VSet<ShapePair> shapes;
	};

	// The same record serves other areas: (area_shape, self_shape).
	Map<ObjectID, BodyState> body_map;
	Map<ObjectID, BodyState> area_map;

	bool audio_bus_override = false;
	StringName audio_bus;

	// The names of the four signals and two tree hooks of one kind of
	// monitored object, so bodies and areas share the record code.
	struct MonitorKind;
	static const MonitorKind BODY_KIND;
	static const MonitorKind AREA_KIND;

	void _inout(const MonitorKind &p_kind, Map<ObjectID, BodyState> &r_map, int p_status, int p_instance, int p_other_shape, int p_self_shape);
	void _enter_tree_of(const MonitorKind &p_kind, Map<ObjectID, BodyState> &r_map, ObjectID p_id);
	void _exit_tree_of(const MonitorKind &p_kind, Map<ObjectID, BodyState> &r_map, ObjectID p_id);
	void _clear_map(const MonitorKind &p_kind, Map<ObjectID, BodyState> &r_map);
	Array _get_overlapping(const Map<ObjectID, BodyState> &p_map) const;

	void _body_inout(int p_status, const RID &p_body, int p_instance, int p_body_shape, int p_area_shape);
	void _body_enter_tree(ObjectID p_id);
	void _body_exit_tree(ObjectID p_id);
	void _area_inout(int p_status, const RID &p_area, int p_instance, int p_area_shape, int p_self_shape);
	void _area_enter_tree(ObjectID p_id);
	void _area_exit_tree(ObjectID p_id);

	void _clear_monitoring();

protected:
	void _notification(int p_what);
	static void _bind_methods();
	void _validate_property(PropertyInfo &property) const override;

public:
	void set_space_override_mode(SpaceOverride p_mode);
	SpaceOverride get_space_override_mode() const { return space_override; }
	void set_gravity_is_point(bool p_enabled);
	bool is_gravity_a_point() const { return gravity_is_point; }
	void set_gravity_distance_scale(real_t p_scale);
	real_t get_gravity_distance_scale() const { return gravity_distance_scale; }
	void set_gravity_vector(const Vector2 &p_vec);
	Vector2 get_gravity_vector() const { return gravity_vec; }
	void set_gravity(real_t p_gravity);
	real_t get_gravity() const { return gravity; }
	void set_linear_damp(real_t p_linear_damp);
	real_t get_linear_damp() const { return linear_damp; }
	void set_angular_damp(real_t p_angular_damp);
	real_t get_angular_damp() const { return angular_damp; }
	// Stored truncated toward zero; the server gets the value as given.
	void set_priority(real_t p_priority);
	real_t get_priority() const { return priority; }

	void set_monitoring(bool p_enable);
	bool is_monitoring() const { return monitoring; }
	void set_monitorable(bool p_enable);
	bool is_monitorable() const { return monitorable; }

	void set_collision_mask(uint32_t p_mask);
	uint32_t get_collision_mask() const { return collision_mask; }
	void set_collision_layer(uint32_t p_layer);
	uint32_t get_collision_layer() const { return collision_layer; }
	// Bit numbers outside 0-31 are reported and change nothing; they read
	// false.
	void set_collision_mask_bit(int p_bit, bool p_value);
	bool get_collision_mask_bit(int p_bit) const;
	void set_collision_layer_bit(int p_bit, bool p_value);
	bool get_collision_layer_bit(int p_bit) const;

	// In instance id order, inside the tree or not.
	Array get_overlapping_bodies() const;
	Array get_overlapping_areas() const;
	// Whether the node overlaps and is inside the tree.
	bool overlaps_body(Node *p_body) const;
	bool overlaps_area(Node *p_area) const;

	void set_audio_bus_override(bool p_override) { audio_bus_override = p_override; }
	bool is_overriding_audio_bus() const { return audio_bus_override; }
	void set_audio_bus_name(const StringName &p_audio_bus) { audio_bus = p_audio_bus; }
	// The bus name when some bus has it, else "Master".
	StringName get_audio_bus_name() const;

	Area2D();
	~Area2D();
};
