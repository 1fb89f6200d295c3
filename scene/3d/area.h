#pragma once

#include "core/vset.h"
#include "scene/3d/collision_object.h"

// A region of 3D space made of its shapes: it overrides gravity and damping
// for the bodies inside, reports the bodies and areas that enter and leave
// it, and can send the sound played inside it to a bus of its own and to a
// reverb bus (the 3D sound players ask the six audio getters).
//
// The server reports overlaps of shape pairs while it flushes its queries;
// the area keeps one record per overlapping object (how many pairs were
// reported, which, and whether the node is in the tree) and follows the node
// into and out of the tree. `locked` is set while a report changes the
// records and signals go out: a handler cannot switch monitoring or
// detectability under the walk (it does so deferred). Leaving the tree from
// such a handler clears the records once the report is done, instead of
// leaving them stale. The tree hooks walk a copy of the pairs, so a handler
// of their signals may clear the records or free the area.
class Area : public CollisionObject {
	TDCLASS(Area, CollisionObject);
	TD_MOVED_IN_PARENT_HEED(Area, Object::MOVED_HEED_NONE);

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
	Vector3 gravity_vec = Vector3(0, -1, 0);
	real_t gravity = 9.8;
	bool gravity_is_point = false;
	real_t gravity_distance_scale = 0;
	real_t angular_damp = 1;
	real_t linear_damp = 0.1;
	uint32_t collision_mask = 1;
	uint32_t collision_layer = 1;
	int priority = 0;
	bool monitoring = false;
	bool monitorable = false;
	bool locked = false;
	// A clear asked for while locked, done when the report ends.
	bool clear_pending = false;

	// (the other object's shape, this area's shape), ordered by the first.
	struct ShapePair {
		int other_shape = 0;
		int self_shape = 0;
		bool operator<(const ShapePair &p_sp) const {
			return other_shape == p_sp.other_shape ? self_shape < p_sp.self_shape : other_shape < p_sp.other_shape;
		}
		ShapePair() {}
		ShapePair(int p_other, int p_self) :
				other_shape(p_other), self_shape(p_self) {}
	};

	// Pairs reported added minus removed; duplicates collapse in `shapes`.
	struct ObjectState {
		int rc = 0;
		bool in_tree = false;
		VSet<ShapePair> shapes;
	};

	Map<ObjectID, ObjectState> body_map;
	Map<ObjectID, ObjectState> area_map;

	bool audio_bus_override = false;
	StringName audio_bus = "Master";
	bool use_reverb_bus = false;
	StringName reverb_bus = "Master";
	real_t reverb_amount = 0;
	real_t reverb_uniformity = 0;

	// The signal and hook names of one kind of monitored object, so bodies
	// and areas share the record code.
	struct MonitorKind;
	static const MonitorKind BODY_KIND;
	static const MonitorKind AREA_KIND;

	void _inout(const MonitorKind &p_kind, Map<ObjectID, ObjectState> &r_map, int p_status, int p_instance, int p_other_shape, int p_self_shape);
	void _enter_tree_of(const MonitorKind &p_kind, Map<ObjectID, ObjectState> &r_map, ObjectID p_id);
	void _exit_tree_of(const MonitorKind &p_kind, Map<ObjectID, ObjectState> &r_map, ObjectID p_id);
	void _clear_map(const MonitorKind &p_kind, Map<ObjectID, ObjectState> &r_map);
	Array _get_overlapping(const Map<ObjectID, ObjectState> &p_map) const;
	void _unlock();

	void _body_inout(int p_status, const RID &p_body, int p_instance, int p_body_shape, int p_area_shape);
	void _body_enter_tree(ObjectID p_id);
	void _body_exit_tree(ObjectID p_id);
	void _area_inout(int p_status, const RID &p_area, int p_instance, int p_area_shape, int p_self_shape);
	void _area_enter_tree(ObjectID p_id);
	void _area_exit_tree(ObjectID p_id);

	void _clear_monitoring();
	StringName _existing_bus(const StringName &p_bus) const;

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
	void set_gravity_vector(const Vector3 &p_vec);
	Vector3 get_gravity_vector() const { return gravity_vec; }
	void set_gravity(real_t p_gravity);
	real_t get_gravity() const { return gravity; }
	void set_angular_damp(real_t p_angular_damp);
	real_t get_angular_damp() const { return angular_damp; }
	void set_linear_damp(real_t p_linear_damp);
	real_t get_linear_damp() const { return linear_damp; }
	// Stored truncated toward zero; the server gets the value as given.
	void set_priority(real_t p_priority);
	real_t get_priority() const { return priority; }

	void set_collision_mask(uint32_t p_mask);
	uint32_t get_collision_mask() const { return collision_mask; }
	void set_collision_layer(uint32_t p_layer);
	uint32_t get_collision_layer() const { return collision_layer; }
	// Bit numbers are taken modulo 32.
	void set_collision_mask_bit(int p_bit, bool p_value);
	bool get_collision_mask_bit(int p_bit) const;
	void set_collision_layer_bit(int p_bit, bool p_value);
	bool get_collision_layer_bit(int p_bit) const;

	void set_monitoring(bool p_enable);
	bool is_monitoring() const { return monitoring; }
	void set_monitorable(bool p_enable);
	bool is_monitorable() const { return monitorable; }

	// In instance id order, inside the tree or not.
	Array get_overlapping_bodies() const;
	Array get_overlapping_areas() const;
	// Whether the node overlaps and is inside the tree.
	bool overlaps_body(Node *p_body) const;
	bool overlaps_area(Node *p_area) const;

	void set_audio_bus_override(bool p_override) { audio_bus_override = p_override; }
	bool is_overriding_audio_bus() const { return audio_bus_override; }
	void set_audio_bus(const StringName &p_audio_bus) { audio_bus = p_audio_bus; }
	// The bus name when some bus has it, else "Master".
	StringName get_audio_bus() const { return _existing_bus(audio_bus); }

	void set_use_reverb_bus(bool p_enable) { use_reverb_bus = p_enable; }
	bool is_using_reverb_bus() const { return use_reverb_bus; }
	void set_reverb_bus(const StringName &p_audio_bus) { reverb_bus = p_audio_bus; }
	StringName get_reverb_bus() const { return _existing_bus(reverb_bus); }
	void set_reverb_amount(real_t p_amount) { reverb_amount = p_amount; }
	real_t get_reverb_amount() const { return reverb_amount; }
	void set_reverb_uniformity(real_t p_uniformity) { reverb_uniformity = p_uniformity; }
	real_t get_reverb_uniformity() const { return reverb_uniformity; }

	Area();
	~Area();
};
