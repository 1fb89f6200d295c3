/*
 * Passes the mesh with its texture and normal map to the canvas whenever the node is asked to
 * draw, and exposes the three as properties. The setters store a reference and call update, which
 * leads to a later draw notification; nothing is drawn in the setters themselves.
 */
#include "scene/2d/mesh_instance_2d.h"

#include "core/class_db.h"
#include "scene/resources/mesh.h"

void MeshInstance2D::_notification(int p_what) {
	// Without a mesh the notification draws nothing, so clearing the mesh empties the item at its
	// next redraw.
	if (p_what == NOTIFICATION_DRAW && mesh.is_valid()) {
		draw_mesh(mesh, texture, normal_map);
	}
}

void MeshInstance2D::set_mesh(const Ref<Mesh> &p_mesh) {
	if (mesh != p_mesh) {
		mesh = p_mesh;
	}
	// Outside the test on purpose of the flow: setting the same mesh again still asks for a
	// redraw.
	update();
}

Rect2 MeshInstance2D::_edit_get_rect() const {
	if (mesh.is_null()) {
		return Rect2();
	}
	const AABB box = mesh->get_aabb();
	return Rect2(box.position.x, box.position.y, box.size.x, box.size.y);
}

Ref<Mesh> MeshInstance2D::get_mesh() const {
	return mesh;
}

void MeshInstance2D::set_texture(const Ref<Texture> &p_texture) {
	// The early return also keeps texture_changed from being emitted when the texture stays the
	// same.
	if (p_texture == texture) {
		return;
	}
	texture = p_texture;
	update();
	emit_signal("texture_changed");
}

void MeshInstance2D::set_normal_map(const Ref<Texture> &p_texture) {
	if (normal_map != p_texture) {
		normal_map = p_texture;
	}
	update();
}

void MeshInstance2D::_bind_methods() {
	ClassDB::bind_method("set_mesh", &MeshInstance2D::set_mesh);
	ClassDB::bind_method("get_mesh", &MeshInstance2D::get_mesh);
	ClassDB::bind_method("set_texture", &MeshInstance2D::set_texture);
	ClassDB::bind_method("get_texture", &MeshInstance2D::get_texture);
	ClassDB::bind_method("set_normal_map", &MeshInstance2D::set_normal_map);
	ClassDB::bind_method("get_normal_map", &MeshInstance2D::get_normal_map);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "mesh", PROPERTY_HINT_RESOURCE_TYPE, "Mesh"), "set_mesh", "get_mesh");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "normal_map", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_normal_map", "get_normal_map");
}

MeshInstance2D::MeshInstance2D() {
}

MeshInstance2D::~MeshInstance2D() {
}
