#pragma once

#include "core/math/aabb.h"
#include "core/math/transform.h"
#include "core/pool_vector.h"
#include "core/reference.h"
#include "core/vector.h"
#include "modules/bullet/collision_object_bullet.h"
#include "scene/resources/mesh.h"

#include <BulletSoftBody/btSoftBody.h>

class SoftBodyDodazoRuzuduHandler;

// A deformable body made from the first surface of a mesh: each distinct
// vertex position becomes one Bullet node, the triangles its faces and
// links, and after a step the nodes are written back into the mesh the node
// draws. The tuning values and the pinned nodes are kept in engine terms so
// that they survive a rebuild from another mesh; they reach the Bullet body
// whenever one exists. Lives only in spaces with a soft world.
class SoftBodyBullet : public CollisionObjectBullet {
	btSoftBody *bt_soft_body = nullptr;
	// For each node, the mesh vertices at its position, in mesh order.
	Vector<Vector<int> > indices_table;
	// The body's material, owned by the Bullet body.
	btSoftBody::Material *mat0 = nullptr;
	Ref<Mesh> soft_mesh;

	// Each of the four solver passes runs this many times per step; it comes
	// from files and scripts, so it is kept within the range the node offers.
	int simulation_precision = 5;
	real_t total_mass = 1.;
	real_t linear_stiffness = 0.5;
	real_t areaAngular_stiffness = 0.5;
	real_t volume_stiffness = 0.5;
	real_t pressure_coefficient = 0.;
	real_t pose_matching_coefficient = 0.;
	real_t damping_coefficient = 0.01;
	real_t drag_coefficient = 0.;
	Vector<int> pinned_nodes;
	// An asleep start asked for before the Bullet body exists is applied
	// when it is built.
	bool start_deactivated = false;

	void setup_soft_body();
	void destroy_soft_body();
	void pin_node(int p_node_index);
	void unpin_node(int p_node_index);
	int search_node_pinned(int p_node_index) const;
	bool has_node(int p_node_index) const;

public:
	// The node's range for the precision: above it a step takes minutes.
	static constexpr int MIN_SIMULATION_PRECISION = 1;
	static constexpr int MAX_SIMULATION_PRECISION = 100;

	SoftBodyBullet();
	~SoftBodyBullet() override;

	void on_collision_filters_change() override {}
	void on_collision_checker_start() override {}
	void on_collision_checker_end() override {}
	void dispatch_callbacks() override {}
	void on_enter_area(AreaBullet *p_area) override { (void)p_area; }
	void on_exit_area(AreaBullet *p_area) override { (void)p_area; }

	void reload_body() override;
	void set_space(SpaceBullet *p_space) override;

	btSoftBody *get_bt_soft_body() const { return bt_soft_body; }
	int get_node_count() const;
	const Vector<Vector<int> > &get_indices_table() const { return indices_table; }
	const Vector<int> &get_pinned_nodes() const { return pinned_nodes; }

	void update_visual_server(SoftBodyDodazoRuzuduHandler *p_handler);

	void set_soft_mesh(const Ref<Mesh> &p_mesh);
	// Builds the Bullet body from triangle indices over vertex positions;
	// without a usable triangle the soft body is left without one.
	void set_trimesh_body_shape(PoolVector<int> p_indices, PoolVector<Vector3> p_vertices);

	void set_soft_transform(const Transform &p_transform);
	void move_all_nodes(const Transform &p_transform);
	void reset_all_node_positions();

	void set_activation_state(bool p_active);

	void set_total_mass(real_t p_val);
	real_t get_total_mass() const { return total_mass; }
	void set_linear_stiffness(real_t p_val);
	real_t get_linear_stiffness() const { return linear_stiffness; }
	void set_areaAngular_stiffness(real_t p_val);
	real_t get_areaAngular_stiffness() const { return areaAngular_stiffness; }
	void set_volume_stiffness(real_t p_val);
	real_t get_volume_stiffness() const { return volume_stiffness; }
	void set_simulation_precision(int p_val);
	int get_simulation_precision() const { return simulation_precision; }
	void set_pressure_coefficient(real_t p_val);
	real_t get_pressure_coefficient() const { return pressure_coefficient; }
	void set_pose_matching_coefficient(real_t p_val);
	real_t get_pose_matching_coefficient() const { return pose_matching_coefficient; }
	void set_damping_coefficient(real_t p_val);
	real_t get_damping_coefficient() const { return damping_coefficient; }
	void set_drag_coefficient(real_t p_val);
	real_t get_drag_coefficient() const { return drag_coefficient; }

	// Node indices outside the body's nodes are reported and change or
	// read nothing.
	void set_node_position(int p_node_index, const Vector3 &p_global_position);
	void set_node_position(int p_node_index, const btVector3 &p_global_position);
	void get_node_position(int p_node_index, Vector3 &r_position) const;
	void get_node_offset(int p_node_index, Vector3 &r_offset) const;
	void get_node_offset(int p_node_index, btVector3 &r_offset) const;
	void set_node_mass(int p_node_index, real_t p_mass);
	real_t get_node_mass(int p_node_index) const;
	void reset_all_node_mass();
};
