/*
 * Keeps one mesh registration in step with the node's life in the tree. Entering the tree finds
 * the space and registers the mesh, a mesh change swaps the registration, a move updates its
 * transform, and leaving the tree removes it. The shared state is nav_id: -1 means no
 * registration, and only _register and _unregister change it here.
 */
#include "scene/3d/navigation_mesh_instance.h"

#include "core/class_db.h"
#include "scene/3d/mesh_instance.h"
#include "scene/3d/navigation.h"
#include "scene/main/scene_tree.h"

// Overwrites nav_id without looking at it, so a caller must have dropped any earlier registration
// first.
void NavigationMeshInstance::_register() {
	if (navigation && enabled && navmesh.is_valid()) {
		nav_id = navigation->navmesh_add(navmesh, get_relative_transform(navigation), this);
	}
}

void NavigationMeshInstance::_unregister() {
	if (navigation && nav_id != -1) {
		navigation->navmesh_remove(nav_id);
		// Makes a second call do nothing, as when a disabled node leaves the tree.
		nav_id = -1;
	}
}

void NavigationMeshInstance::set_enabled(bool p_enabled) {
	if (enabled == p_enabled) {
		return;
	}
	enabled = p_enabled;
	if (!is_inside_tree()) {
		return;
	}
	if (!enabled) {
		_unregister();
	} else {
		_register();
	}
	if (debug_view) {
		debug_view->set_material_override(enabled ? get_tree()->get_debug_navigation_material() : get_tree()->get_debug_navigation_disabled_material());
	}
	update_gizmo();
}

void NavigationMeshInstance::set_navigation_mesh(const Ref<NavigationMesh> &p_navmesh) {
	if (p_navmesh == navmesh) {
		return;
	}
	// Must run before _register, which would overwrite nav_id and leave the old mesh registered.
	_unregister();
	navmesh = p_navmesh;
	_register();
	if (debug_view && navmesh.is_valid()) {
		debug_view->set_mesh(navmesh->get_debug_mesh());
	}
	update_gizmo();
	update_configuration_warning();
}

void NavigationMeshInstance::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			Spatial *c = this;
			while (c) {
				navigation = Object::cast_to<Navigation>(c);
				if (navigation) {
					_register();
					break;
				}
				c = c->get_parent_spatial();
			}
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED: {
			if (navigation && nav_id != -1) {
				navigation->navmesh_set_transform(nav_id, get_relative_transform(navigation));
			}
		} break;
		case NOTIFICATION_EXIT_TREE: {
			// Needs navigation still set, so the pointer is cleared last.
			_unregister();
			if (debug_view) {
				debug_view->queue_delete();
				debug_view = nullptr;
			}
			navigation = nullptr;
		} break;
	}
}

void NavigationMeshInstance::_bind_methods() {
	ClassDB::bind_method("set_navigation_mesh", &NavigationMeshInstance::set_navigation_mesh);
	ClassDB::bind_method("get_navigation_mesh", &NavigationMeshInstance::get_navigation_mesh);
	ClassDB::bind_method("set_enabled", &NavigationMeshInstance::set_enabled);
	ClassDB::bind_method("is_enabled", &NavigationMeshInstance::is_enabled);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "navmesh", PROPERTY_HINT_RESOURCE_TYPE, "NavigationMesh"), "set_navigation_mesh", "get_navigation_mesh");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "enabled"), "set_enabled", "is_enabled");
}

NavigationMeshInstance::NavigationMeshInstance() {
	// Asks for NOTIFICATION_TRANSFORM_CHANGED, which is not sent by default.
	set_notify_transform(true);
}
