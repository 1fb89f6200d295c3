#pragma once

#include "scene/3d/mesh_instance.h"
#include "scene/3d/soft_body_dodazo_ruzudu_handler.h"

// A mesh the physics server deforms: the node owns one soft body of the
// server, hands it a private copy of its mesh (surface 0, triangles, with a
// vertex buffer made for rewriting) and, once per drawn frame, lets the
// server write the simulated vertices into that copy. While simulating the
// node is top-level at the identity, since the server writes world
// coordinates. Servers that do not simulate soft bodies leave the mesh
// undeformed. The simulation parameters live on the server only.
class SoftBody : public MeshInstance {
	TDCLASS(SoftBody, MeshInstance);

public:
	// A simulated point held by the server, optionally following a node at
	// a fixed offset in that node's frame. The node is held by id: it may
	// be freed while the point names it.
	struct PinnedPoint {
		int point_index = -1;
		NodePath spatial_attachment_path;
		ObjectID spatial_attachment = 0;
		Vector3 offset;
	};

private:
	Vector<PinnedPoint> pinned_points;
	bool pinned_points_cache_dirty = true;

	SoftBodyDodazoRuzuduHandler visual_server_handler;
	RID physics_rid;
	bool mesh_owner = false;
	uint32_t collision_mask = 1;
	uint32_t collision_layer = 1;
	NodePath parent_collision_ignore;
	bool simulation_started = false;
	bool ray_pickable = false;

	void _update_pickable();
	void _draw_soft_mesh();
	void update_physics_server();
	void become_mesh_owner();

	// Indices come from scripts and saved scenes: a negative one, or one
	// past the mesh's vertices, is reported and refused.
	bool _check_point_index(int p_point_index) const;
	int _point_count() const;
	Spatial *_attachment(const PinnedPoint &p_point) const;
	Vector3 _offset_for(int p_point_index, Spatial *p_attachment, const Vector3 &p_old);

	void _pin_point_on_physics_server(int p_point_index, bool pin);
	int _has_pinned_point(int p_point_index) const;
	void _add_pinned_point(int p_point_index, const NodePath &p_spatial_attachment_path);
	void _remove_pinned_point(int p_point_index);
	void _make_cache_dirty() { pinned_points_cache_dirty = true; }
	void _update_cache_pin_points_datas();
	void _reset_points_offsets() {}

	bool _set_property_pinned_points_indices(const Array &p_indices);
	bool _set_property_pinned_points_attachment(int p_item, const String &p_what, const Variant &p_value);
	bool _get_property_pinned_points(int p_item, const String &p_what, Variant &r_ret) const;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;
	void _notification(int p_what);
	static void _bind_methods();
	void _changed_callback(Object *p_changed, const char *p_prop) override;

public:
	String get_configuration_warning() const override;
	RID get_physics_rid() const { return physics_rid; }

	void set_collision_mask(uint32_t p_mask);
	uint32_t get_collision_mask() const { return collision_mask; }
	void set_collision_layer(uint32_t p_layer);
	uint32_t get_collision_layer() const { return collision_layer; }
	void set_collision_mask_bit(int p_bit, bool p_value);
	bool get_collision_mask_bit(int p_bit) const;
	void set_collision_layer_bit(int p_bit, bool p_value);
	bool get_collision_layer_bit(int p_bit) const;

	void set_parent_collision_ignore(const NodePath &p_parent_collision_ignore) { parent_collision_ignore = p_parent_collision_ignore; }
	const NodePath &get_parent_collision_ignore() const { return parent_collision_ignore; }

	Array get_collision_exceptions();
	void add_collision_exception_with(Node *p_node);
	void remove_collision_exception_with(Node *p_node);

	void set_simulation_precision(int p_simulation_precision);
	int get_simulation_precision();
	void set_total_mass(real_t p_total_mass);
	real_t get_total_mass();
	void set_linear_stiffness(real_t p_linear_stiffness);
	real_t get_linear_stiffness();
	void set_areaAngular_stiffness(real_t p_areaAngular_stiffness);
	real_t get_areaAngular_stiffness();
	void set_volume_stiffness(real_t p_volume_stiffness);
	real_t get_volume_stiffness();
	void set_pressure_coefficient(real_t p_pressure_coefficient);
	real_t get_pressure_coefficient();
	void set_pose_matching_coefficient(real_t p_pose_matching_coefficient);
	real_t get_pose_matching_coefficient();
	void set_damping_coefficient(real_t p_damping_coefficient);
	real_t get_damping_coefficient();
	void set_drag_coefficient(real_t p_drag_coefficient);
	real_t get_drag_coefficient();

	Vector3 get_point_transform(int p_point_index);
	void pin_point_toggle(int p_point_index);
	void pin_point(int p_point_index, bool pin, const NodePath &p_spatial_attachment_path = NodePath());
	bool is_point_pinned(int p_point_index) const { return _has_pinned_point(p_point_index) != -1; }
	Vector<PinnedPoint> get_pinned_points_indices() const { return pinned_points; }
	void set_pinned_points_indices(const Vector<PinnedPoint> &p_pinned_points_indices);
	void reset_softbody_pin();

	void set_ray_pickable(bool p_ray_pickable);
	bool is_ray_pickable() const { return ray_pickable; }

	SoftBody();
	~SoftBody();
};
