/*
 * Turns the first surface of a mesh into a Bullet soft body and carries the body's state both
 * ways. Mesh vertices at one position are merged into one node, and a table from node to vertices
 * links the two sides: building fills it, resetting reads rest positions through it, and drawing
 * writes each node back to its vertices. Each rebuild destroys the old body first, then applies
 * the stored tuning values, pins and asleep start to the new one. Setters therefore store their
 * value first and touch Bullet only when a body exists.
 */
#include "modules/bullet/soft_body_bullet.h"

#include "core/map.h"
#include "modules/bullet/bullet_types_converter.h"
#include "modules/bullet/space_bullet.h"
#include "scene/3d/soft_body_dodazo_ruzudu_handler.h"
#include "servers/visual_server.h"

#include <BulletSoftBody/btSoftBodyHelpers.h>

#include <cmath>

SoftBodyBullet::SoftBodyBullet() :
		CollisionObjectBullet(CollisionObjectBullet::TYPE_SOFT_BODY) {}

SoftBodyBullet::~SoftBodyBullet() {
	// The Bullet body goes with the base.
}

void SoftBodyBullet::reload_body() {
	if (space) {
		space->remove_soft_body(this);
		space->add_soft_body(this);
	}
}

// The old space must both remove and forget the body. Removal only takes it out of the Bullet
// world, while the space's own list still names it, and the space empties itself by calling this
// with null until that list is empty.
void SoftBodyBullet::set_space(SpaceBullet *p_space) {
	if (space) {
		space->remove_soft_body(this);
		space->forget_soft_body(this);
	}
	space = p_space;
	if (space) {
		space->add_soft_body(this);
	}
}

int SoftBodyBullet::get_node_count() const {
	return bt_soft_body ? bt_soft_body->m_nodes.size() : 0;
}

// Without a Bullet body the node count is 0, so no index passes.
bool SoftBodyBullet::has_node(int p_node_index) const {
	return p_node_index >= 0 && p_node_index < get_node_count();
}

void SoftBodyBullet::update_visual_server(SoftBodyDodazoRuzuduHandler *p_handler) {
	if (!bt_soft_body || !p_handler) {
		return;
	}
	const btSoftBody::tNodeArray &nodes = bt_soft_body->m_nodes;
	const int nodes_count = nodes.size();
	// Bounded by Bullet's nodes, not by the table, which can be longer. A node's position and
	// normal go to every vertex merged into it, so vertices split along a hard edge come out with
	// one shared normal.
	for (int node = 0; node < nodes_count; node++) {
		const Vector<int> &vertices = indices_table[node];
		const btSoftBody::Node &n = nodes[node];
		for (int i = 0; i < vertices.size(); i++) {
			p_handler->set_vertex(vertices[i], &n.m_x);
			p_handler->set_normal(vertices[i], &n.m_n);
		}
	}
	btVector3 aabb_min;
	btVector3 aabb_max;
	bt_soft_body->getAabb(aabb_min, aabb_max);
	AABB aabb;
	B_TO_T(aabb_min, aabb.position);
	// AABB holds a position and a size, not two corners: from -1 to 2 gives position -1 and size
	// 3.
	B_TO_T(aabb_max - aabb_min, aabb.size);
	p_handler->set_aabb(aabb);
}

// The mesh is kept even when it is refused below, but the body of the previous mesh never outlives
// the call.
void SoftBodyBullet::set_soft_mesh(const Ref<Mesh> &p_mesh) {
	soft_mesh = p_mesh;
	if (soft_mesh.is_null()) {
		destroy_soft_body();
		return;
	}
	if (soft_mesh->get_surface_count() < 1) {
		// Nothing to build from: no body for nodes that no longer exist.
		destroy_soft_body();
		return;
	}
	Array arrays = soft_mesh->surface_get_arrays(0);
	if (arrays.size() != Mesh::ARRAY_MAX) {
		// The mesh's server keeps no arrays to build from.
		destroy_soft_body();
		FAIL_IF(arrays.size() != Mesh::ARRAY_MAX);
	}
	if (!(soft_mesh->surface_get_format(0) & DodazoRuzudu::ARRAY_FORMAT_INDEX)) {
		// The body of an earlier mesh would be drawn into this one's
		// vertices: it goes too.
		destroy_soft_body();
		FAIL_IF(!(soft_mesh->surface_get_format(0) & DodazoRuzudu::ARRAY_FORMAT_INDEX));
	}
	set_trimesh_body_shape(arrays[Mesh::ARRAY_INDEX], arrays[Mesh::ARRAY_VERTEX]);
}

void SoftBodyBullet::destroy_soft_body() {
	if (!bt_soft_body) {
		return;
	}
	// Must come before the pointer is cleared: the space asks this object for its Bullet body in
	// order to take it out of the world. It stays on the space's list, so a later body can join
	// the same space.
	if (space) {
		space->remove_soft_body(this);
	}
	destroyBulletCollisionObject();
	bt_soft_body = nullptr;
	// The material went with the Bullet body that owned it. Pins and tuning values stay for the
	// next build.
	mat0 = nullptr;
	indices_table.clear();
}

void SoftBodyBullet::set_trimesh_body_shape(PoolVector<int> p_indices, PoolVector<Vector3> p_vertices) {
	destroy_soft_body();
	indices_table.clear();

	const int vertex_count = p_vertices.size();
	// Leftover indices that make no whole triangle are ignored: 7 indices give 2 triangles.
	const int triangle_count = p_indices.size() / 3;
	if (vertex_count == 0 || triangle_count == 0) {
		return;
	}
	PoolVector<Vector3>::Read vertices = p_vertices.read();
	PoolVector<int>::Read indices = p_indices.read();
	// Refused before anything is built: NaN would break the merge's order
	// and spread through the world; an index past the vertices reads
	// memory that is not the mesh.
	for (int i = 0; i < vertex_count; i++) {
		FAIL_IF(!is_finite_bt(vertices[i]));
	}
	for (int i = 0; i < triangle_count * 3; i++) {
		FAIL_INDEX(indices[i], vertex_count);
	}

	// Vertices at exactly the same position become one node.
	Map<Vector3, int> unique_positions;
	Vector<int> vertex_to_node;
	FAIL_IF(vertex_to_node.resize(vertex_count) != OK);
	// For vertices at positions A, B, A, C, vertex_to_node becomes 0, 1, 0, 2 and indices_table
	// becomes {0, 2}, {1}, {3}.
	for (int v = 0; v < vertex_count; v++) {
		Map<Vector3, int>::Element *E = unique_positions.find(vertices[v]);
		int node;
		if (E) {
			node = E->get();
		} else {
			// The count before the insertion is the new node's index, and matches the slot pushed
			// onto indices_table just below. The two must grow together.
			node = unique_positions.size();
			unique_positions.insert(vertices[v], node);
			indices_table.push_back(Vector<int>());
		}
		indices_table.write_proxy[node].push_back(v);
		vertex_to_node.write_proxy[v] = node;
	}

	const int node_count = indices_table.size();
	Vector<btScalar> positions;
	FAIL_IF(positions.resize(node_count * 3) != OK);
	for (int node = 0; node < node_count; node++) {
		// Any vertex of the node would do, as they share one position; the first always exists.
		const Vector3 &p = vertices[indices_table[node][0]];
		positions.write_proxy[node * 3 + 0] = p.x;
		positions.write_proxy[node * 3 + 1] = p.y;
		positions.write_proxy[node * 3 + 2] = p.z;
	}

	// Bullet's faces wind the other way round.
	Vector<int> triangles;
	FAIL_IF(triangles.resize(triangle_count * 3) != OK);
	for (int t = 0; t < triangle_count; t++) {
		// Corners 0 and 2 change places. With the four vertices above, the mesh triangle 0, 1, 3
		// becomes nodes 2, 1, 0.
		triangles.write_proxy[t * 3 + 0] = vertex_to_node[indices[t * 3 + 2]];
		triangles.write_proxy[t * 3 + 1] = vertex_to_node[indices[t * 3 + 1]];
		triangles.write_proxy[t * 3 + 2] = vertex_to_node[indices[t * 3 + 0]];
	}

	btSoftBodyWorldInfo fake_world_info;
	// Bullet makes nodes only up to the highest index the triangles use, so trailing vertices in
	// no triangle have a table entry but no node. The world information is a local that only
	// serves construction; setup_soft_body drops the pointer to it before it goes out of scope.
	bt_soft_body = btSoftBodyHelpers::CreateFromTriMesh(fake_world_info, positions.ptr(), triangles.ptr(), triangle_count, false);
	setup_soft_body();
}

void SoftBodyBullet::setup_soft_body() {
	if (!bt_soft_body) {
		return;
	}
	setupBulletCollisionObject(bt_soft_body);
	// The space gives its own world information when the body joins it.
	bt_soft_body->m_worldInfo = nullptr;
	bt_soft_body->getCollisionShape()->setMargin(0.01);
	bt_soft_body->setCollisionFlags(bt_soft_body->getCollisionFlags() & (~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT)));

	// Joining must follow the clearing of m_worldInfo above, since add_soft_body stores the
	// space's own there.
	if (space) {
		space->add_soft_body(this);
	}

	mat0 = bt_soft_body->appendMaterial();
	// Adds links between nodes two links apart, which resist folding. They point to mat0, so the
	// values written next are theirs too.
	bt_soft_body->generateBendingConstraints(2, mat0);
	mat0->m_kLST = linear_stiffness;
	mat0->m_kAST = areaAngular_stiffness;
	mat0->m_kVST = volume_stiffness;

	// Velocity, position, drift and cluster iterations all share the one precision.
	bt_soft_body->m_cfg.viterations = simulation_precision;
	bt_soft_body->m_cfg.piterations = simulation_precision;
	bt_soft_body->m_cfg.diterations = simulation_precision;
	bt_soft_body->m_cfg.citerations = simulation_precision;
	bt_soft_body->m_cfg.kDP = damping_coefficient;
	bt_soft_body->m_cfg.kDG = drag_coefficient;
	bt_soft_body->m_cfg.kPR = pressure_coefficient;
	bt_soft_body->m_cfg.kMT = pose_matching_coefficient;
	// Done before the pins are applied, so the total is spread over all nodes, including those
	// about to be pinned.
	bt_soft_body->setTotalMass(total_mass, false);

	// Runs after the bending links are added, so that they are ordered along with the rest.
	btSoftBodyHelpers::ReoptimizeLinkOrder(bt_soft_body);
	bt_soft_body->updateBounds();

	// Pins made before this mesh, for nodes it has.
	for (int i = pinned_nodes.size() - 1; 0 <= i; --i) {
		if (has_node(pinned_nodes[i])) {
			// Mass 0 gives the node an inverse mass of 0, which the solver does not move. A pin
			// beyond this mesh's nodes is skipped but stays listed for a later mesh.
			bt_soft_body->setMass(pinned_nodes[i], 0);
		}
	}
	if (start_deactivated) {
		// Used once: a later rebuild starts awake unless sleep is asked for again while there is
		// no body.
		start_deactivated = false;
		bt_soft_body->forceActivationState(WANTS_DEACTIVATION);
	}
}

void SoftBodyBullet::set_soft_transform(const Transform &p_transform) {
	FAIL_IF(!is_finite_bt(p_transform));
	// The reset makes the transform absolute. A vertex at x = 2 moved by 1 lands at 3 however
	// often this is called; move_all_nodes alone would go on to 4.
	reset_all_node_positions();
	move_all_nodes(p_transform);
}

void SoftBodyBullet::move_all_nodes(const Transform &p_transform) {
	if (!bt_soft_body) {
		return;
	}
	btTransform bt_transform;
	T_TO_B(p_transform, bt_transform);
	bt_soft_body->transform(bt_transform);
}

void SoftBodyBullet::reset_all_node_positions() {
	if (soft_mesh.is_null() || !bt_soft_body) {
		return;
	}
	Array arrays = soft_mesh->surface_get_arrays(0);
	if (arrays.size() != Mesh::ARRAY_MAX) {
		// The mesh's server keeps no arrays to build from.
		destroy_soft_body();
		FAIL_IF(arrays.size() != Mesh::ARRAY_MAX);
	}
	PoolVector<Vector3> vertices = arrays[Mesh::ARRAY_VERTEX];
	PoolVector<Vector3>::Read r = vertices.read();
	btSoftBody::tNodeArray &nodes = bt_soft_body->m_nodes;
	for (int node = nodes.size() - 1; 0 <= node; --node) {
		const int vertex = indices_table[node][0];
		// The body was built from this mesh; a mesh changed since keeps
		// the node where it is.
		if (vertex >= vertices.size()) {
			continue;
		}
		T_TO_B(r[vertex], nodes[node].m_x);
		// m_q is the previous position. Left behind, it would make the jump look like motion, so
		// it follows m_x, and velocities and forces are zeroed.
		nodes[node].m_q = nodes[node].m_x;
		nodes[node].m_v = btVector3(0, 0, 0);
		nodes[node].m_vn = btVector3(0, 0, 0);
		nodes[node].m_f = btVector3(0, 0, 0);
	}
}

void SoftBodyBullet::set_activation_state(bool p_active) {
	if (space) {
		// Wakes still owed for bodies that left are carried out first; run later, they could wake
		// this body just after it was put to sleep.
		space->wake_where_bodies_left();
	}
	if (!bt_soft_body) {
		start_deactivated = !p_active;
		return;
	}
	if (p_active) {
		bt_soft_body->setActivationState(ACTIVE_TAG);
	} else {
		bt_soft_body->setActivationState(WANTS_DEACTIVATION);
	}
}

void SoftBodyBullet::set_total_mass(real_t p_val) {
	// Zero or a negative total becomes 1.
	if (0 >= p_val) {
		p_val = 1;
	}
	total_mass = p_val;
	if (bt_soft_body) {
		// False keeps the proportions between node masses instead of deriving them from face
		// areas.
		bt_soft_body->setTotalMass(total_mass, false);
	}
}

void SoftBodyBullet::set_linear_stiffness(real_t p_val) {
	linear_stiffness = p_val;
	// mat0 is set during setup and cleared with the body, so this test covers it too.
	if (bt_soft_body) {
		mat0->m_kLST = linear_stiffness;
	}
}

void SoftBodyBullet::set_areaAngular_stiffness(real_t p_val) {
	areaAngular_stiffness = p_val;
	if (bt_soft_body) {
		mat0->m_kAST = areaAngular_stiffness;
	}
}

void SoftBodyBullet::set_volume_stiffness(real_t p_val) {
	volume_stiffness = p_val;
	if (bt_soft_body) {
		mat0->m_kVST = volume_stiffness;
	}
}

void SoftBodyBullet::set_simulation_precision(int p_val) {
	if (p_val < MIN_SIMULATION_PRECISION || p_val > MAX_SIMULATION_PRECISION) {
		// A request for 0 becomes 1, and one for 250 becomes 100.
		const int clamped = CLAMP(p_val, MIN_SIMULATION_PRECISION, MAX_SIMULATION_PRECISION);
		REPORT_WARNING(vformat("Soft body simulation precision %d is outside %d..%d; %d is used.", p_val, MIN_SIMULATION_PRECISION, MAX_SIMULATION_PRECISION, clamped));
		p_val = clamped;
	}
	simulation_precision = p_val;
	if (bt_soft_body) {
		bt_soft_body->m_cfg.viterations = simulation_precision;
		bt_soft_body->m_cfg.piterations = simulation_precision;
		bt_soft_body->m_cfg.diterations = simulation_precision;
		bt_soft_body->m_cfg.citerations = simulation_precision;
	}
}

void SoftBodyBullet::set_pressure_coefficient(real_t p_val) {
	pressure_coefficient = p_val;
	if (bt_soft_body) {
		bt_soft_body->m_cfg.kPR = pressure_coefficient;
	}
}

void SoftBodyBullet::set_pose_matching_coefficient(real_t p_val) {
	pose_matching_coefficient = p_val;
	if (bt_soft_body) {
		bt_soft_body->m_cfg.kMT = pose_matching_coefficient;
	}
}

void SoftBodyBullet::set_damping_coefficient(real_t p_val) {
	damping_coefficient = p_val;
	if (bt_soft_body) {
		bt_soft_body->m_cfg.kDP = damping_coefficient;
	}
}

void SoftBodyBullet::set_drag_coefficient(real_t p_val) {
	drag_coefficient = p_val;
	if (bt_soft_body) {
		bt_soft_body->m_cfg.kDG = drag_coefficient;
	}
}

void SoftBodyBullet::set_node_position(int p_node_index, const Vector3 &p_global_position) {
	btVector3 position;
	T_TO_B(p_global_position, position);
	set_node_position(p_node_index, position);
}

void SoftBodyBullet::set_node_position(int p_node_index, const btVector3 &p_global_position) {
	if (!bt_soft_body) {
		return;
	}
	FAIL_INDEX(p_node_index, get_node_count());
	FAIL_IF(!std::isfinite(p_global_position.x()) || !std::isfinite(p_global_position.y()) || !std::isfinite(p_global_position.z()));
	// Only the current position changes; the node keeps its velocity.
	bt_soft_body->m_nodes[p_node_index].m_x = p_global_position;
}

// With no body or a bad index, r_position keeps what the caller put in it.
void SoftBodyBullet::get_node_position(int p_node_index, Vector3 &r_position) const {
	if (!bt_soft_body) {
		return;
	}
	FAIL_INDEX(p_node_index, get_node_count());
	B_TO_T(bt_soft_body->m_nodes[p_node_index].m_x, r_position);
}

// Reads the mesh, not the body, so it gives undeformed positions and works before a body exists.
void SoftBodyBullet::get_node_offset(int p_node_index, Vector3 &r_offset) const {
	if (soft_mesh.is_null() || soft_mesh->get_surface_count() < 1) {
		return;
	}
	Array arrays = soft_mesh->surface_get_arrays(0);
	FAIL_IF(arrays.size() != Mesh::ARRAY_MAX);
	PoolVector<Vector3> vertices = arrays[Mesh::ARRAY_VERTEX];
	if (0 <= p_node_index && p_node_index < vertices.size()) {
		r_offset = vertices[p_node_index];
	}
}

void SoftBodyBullet::get_node_offset(int p_node_index, btVector3 &r_offset) const {
	// Starts at zero, so when nothing can be read the caller gets zero, not its old value.
	Vector3 offset;
	get_node_offset(p_node_index, offset);
	T_TO_B(offset, r_offset);
}

// Without a body the index cannot be checked. A pin is still recorded for the next build, while a
// positive mass only removes a pin and is not itself remembered.
void SoftBodyBullet::set_node_mass(int p_node_index, real_t p_mass) {
	if (bt_soft_body) {
		FAIL_INDEX(p_node_index, get_node_count());
	}
	FAIL_IF(!is_finite_bt(p_mass));
	if (0 >= p_mass) {
		pin_node(p_node_index);
	} else {
		unpin_node(p_node_index);
	}
	if (bt_soft_body) {
		bt_soft_body->setMass(p_node_index, p_mass);
	}
}

real_t SoftBodyBullet::get_node_mass(int p_node_index) const {
	if (bt_soft_body) {
		FAIL_INDEX_V(p_node_index, get_node_count(), 0);
		const btScalar inverse = bt_soft_body->m_nodes[p_node_index].m_im;
		// Bullet stores inverse masses: 0.25 reads back as 4, and a pinned node's 0 as 0 without a
		// division.
		return inverse > 0 ? 1 / inverse : 0;
	}
	return -1 == search_node_pinned(p_node_index) ? 1 : 0;
}

void SoftBodyBullet::reset_all_node_mass() {
	if (bt_soft_body) {
		// Must run before the list is cleared, as it is the only record of which nodes to free.
		// Each gets mass 1; unpinned nodes keep theirs.
		for (int i = pinned_nodes.size() - 1; 0 <= i; --i) {
			if (has_node(pinned_nodes[i])) {
				bt_soft_body->setMass(pinned_nodes[i], 1);
			}
		}
	}
	pinned_nodes.clear();
}

void SoftBodyBullet::pin_node(int p_node_index) {
	// Keeps each index in the list once, so that unpin_node can free it with a single removal.
	if (-1 == search_node_pinned(p_node_index)) {
		pinned_nodes.push_back(p_node_index);
	}
}

void SoftBodyBullet::unpin_node(int p_node_index) {
	const int index = search_node_pinned(p_node_index);
	if (-1 != index) {
		pinned_nodes.remove(index);
	}
}

int SoftBodyBullet::search_node_pinned(int p_node_index) const {
	for (int i = pinned_nodes.size() - 1; 0 <= i; --i) {
		if (p_node_index == pinned_nodes[i]) {
			return i;
		}
	}
	return -1;
}
