/*
 * Keeps one registration in a Navigation2D in step with this node's place in the tree, its
 * transform, its resource and its enabled flag. Entering the tree finds the space and registers, a
 * move passes on the new transform, and leaving removes the registration and forgets the space. A
 * registration_id of -1 means not registered; any other value goes with a navigation_node that is
 * set.
 */
#include "scene/2d/navigation_polygon_instance.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "scene/2d/navigation_2d.h"

// The caller makes sure that there is a space, a valid polygon and no current registration: the
// old id is overwritten, not removed.
void NavigationPolygonInstance::_register() {
	registration_id = navigation_node->navpoly_add(navigation_polygon, get_relative_transform_to_parent(navigation_node), this);
}

void NavigationPolygonInstance::set_enabled(bool p_enabled) {
	if (enabled == p_enabled) {
		return;
	}
	enabled = p_enabled;
	// Outside the tree only the flag changes; entering the tree reads it and registers then.
	if (!is_inside_tree()) {
		return;
	}
	if (enabled) {
		if (navigation_node && navigation_polygon.is_valid()) {
			_register();
		}
	} else if (registration_id != -1) {
		navigation_node->navpoly_remove(registration_id);
		registration_id = -1;
	}
}

void NavigationPolygonInstance::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			navigation_node = nullptr;
			Node *c = this;
			while (c) {
				navigation_node = Object::cast_to<Navigation2D>(c);
				if (navigation_node) {
					break;
				}
				// A parent that is not a Node2D casts to null and ends the search, since the
				// relative transform can be built only through Node2D parents.
				c = Object::cast_to<Node2D>(c->get_parent());
			}
			if (navigation_node && enabled && navigation_polygon.is_valid()) {
				_register();
			}
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED: {
			if (navigation_node && registration_id != -1) {
				// Arrives only because the constructor turns transform notifications on.
				navigation_node->navpoly_set_transform(registration_id, get_relative_transform_to_parent(navigation_node));
			}
		} break;
		case NOTIFICATION_EXIT_TREE: {
			if (navigation_node && registration_id != -1) {
				navigation_node->navpoly_remove(registration_id);
				registration_id = -1;
			}
			navigation_node = nullptr;
		} break;
	}
}

void NavigationPolygonInstance::set_navigation_polygon(const Ref<NavigationPolygon> &p_navpoly) {
	if (p_navpoly == navigation_polygon) {
		return;
	}
	// The old polygon leaves the space first; registering the new one below would otherwise
	// overwrite the id needed to remove it.
	if (navigation_node && registration_id != -1) {
		navigation_node->navpoly_remove(registration_id);
		registration_id = -1;
	}
	if (navigation_polygon.is_valid()) {
		// Done while the member still refers to the old resource, so that its changes no longer
		// call this node.
		navigation_polygon->disconnect(CoreStringNames::get_singleton()->changed, this, "_navpoly_changed");
	}
	navigation_polygon = p_navpoly;
	if (navigation_polygon.is_valid()) {
		navigation_polygon->connect(CoreStringNames::get_singleton()->changed, this, "_navpoly_changed");
	}
	if (navigation_node && navigation_polygon.is_valid() && enabled) {
		_register();
	}
	update_configuration_warning();
}

Rect2 NavigationPolygonInstance::_edit_get_rect() const {
	return navigation_polygon.is_valid() ? navigation_polygon->_edit_get_rect() : Rect2();
}

bool NavigationPolygonInstance::_edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const {
	return navigation_polygon.is_valid() ? navigation_polygon->_edit_is_selected_on_click(p_point, p_tolerance) : false;
}

void NavigationPolygonInstance::_bind_methods() {
	ClassDB::bind_method("set_navigation_polygon", &NavigationPolygonInstance::set_navigation_polygon);
	ClassDB::bind_method("get_navigation_polygon", &NavigationPolygonInstance::get_navigation_polygon);
	ClassDB::bind_method("set_enabled", &NavigationPolygonInstance::set_enabled);
	ClassDB::bind_method("is_enabled", &NavigationPolygonInstance::is_enabled);
	ClassDB::bind_method("_navpoly_changed", &NavigationPolygonInstance::_navpoly_changed);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "navpoly", PROPERTY_HINT_RESOURCE_TYPE, "NavigationPolygon"), "set_navigation_polygon", "get_navigation_polygon");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "enabled"), "set_enabled", "is_enabled");
}

NavigationPolygonInstance::NavigationPolygonInstance() {
	set_notify_transform(true);
}
