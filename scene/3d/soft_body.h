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

protected:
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

	void set_ray_pickable(bool p_ray_pickable);
	bool is_ray_pickable() const { return ray_pickable; }

	SoftBody();
	~SoftBody();
};
