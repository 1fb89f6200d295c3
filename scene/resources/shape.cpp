/*
 * Ties a 3D shape resource to its physics server shape and turns its line segments into debug
 * geometry. Data and margin go straight to the server when there is one. Both get_debug_mesh and
 * add_vertices_to_array draw on _gen_debug_mesh_lines, but only the first keeps its result.
 */
#include "scene/resources/shape.h"

#include "core/class_db.h"
#include "core/os/os.h"
#include "scene/main/scene_tree.h"
#include "scene/resources/material.h"
#include "scene/resources/mesh.h"
#include "servers/physics_server.h"

Shape::Shape(RID p_rid) :
		shape(p_rid) {
}

Shape::Shape() {
	// A shape made this way has no server RID; the kinds have to use the other constructor.
	REPORT_ERROR("Constructor must not be called!");
}

Shape::~Shape() {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	if (ps && shape.is_valid()) {
		ps->free(shape);
	}
}

void Shape::_push_data(const Variant &p_data) {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	if (ps && shape.is_valid()) {
		ps->shape_set_data(shape, p_data);
	}
}

void Shape::set_margin(real_t p_margin) {
	// Kept even without a server, so get_margin still answers.
	margin = p_margin;
	PhysicsServer *ps = PhysicsServer::get_singleton();
	if (ps && shape.is_valid()) {
		ps->shape_set_margin(shape, p_margin);
	}
}

Ref<ArrayMesh> Shape::get_debug_mesh() {
	if (debug_mesh.is_valid()) {
		return debug_mesh;
	}
	const Vector<Vector3> lines = _gen_debug_mesh_lines();
	debug_mesh = Ref<ArrayMesh>(memnew(ArrayMesh));
	// A kind without segments gets a mesh without surfaces, and that mesh is kept as well.
	if (lines.empty()) {
		return debug_mesh;
	}
	// No memory for the lines: the debug mesh stays empty.
	PoolVector<Vector3> points;
	FAIL_IF_V(points.resize(lines.size()) != OK, debug_mesh);
	{
		// The inner block ends the write access before points is put in the arrays.
		PoolVector<Vector3>::Write w = points.write();
		for (int i = 0; i < lines.size(); i++) {
			w[i] = lines[i];
		}
	}
	Array arrays;
	FAIL_IF_V(arrays.resize(Mesh::ARRAY_MAX) != OK, Ref<ArrayMesh>());
	arrays[Mesh::ARRAY_VERTEX] = points;
	debug_mesh->add_surface_from_arrays(Mesh::PRIMITIVE_LINES, arrays, Array(), Mesh::ARRAY_COMPRESS_DEFAULT);
	// Without a SceneTree as main loop the surface keeps no collision material.
	SceneTree *tree = Object::cast_to<SceneTree>(OS::get_singleton() ? OS::get_singleton()->get_main_loop() : nullptr);
	if (tree) {
		debug_mesh->surface_set_material(0, tree->get_debug_collision_material());
	}
	return debug_mesh;
}

void Shape::add_vertices_to_array(PoolVector<Vector3> &r_array, const Transform &p_xform) {
	const Vector<Vector3> lines = _gen_debug_mesh_lines();
	if (lines.empty()) {
		return;
	}
	// Existing entries stay: with 4 in the array and 2 new ones, indices 4 and 5 are written.
	const int base = r_array.size();
	FAIL_IF(r_array.resize(base + lines.size()) != OK);
	PoolVector<Vector3>::Write w = r_array.write();
	for (int i = 0; i < lines.size(); i++) {
		w[base + i] = p_xform.xform(lines[i]);
	}
}

void Shape::_bind_methods() {
	ClassDB::bind_method("set_margin", &Shape::set_margin);
	ClassDB::bind_method("get_margin", &Shape::get_margin);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "margin", PROPERTY_HINT_RANGE, "0.001,10,0.001"), "set_margin", "get_margin");
}
