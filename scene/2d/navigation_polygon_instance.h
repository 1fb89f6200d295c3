#pragma once

#include "scene/2d/node_2d.h"
#include "scene/resources/navigation_polygon.h"

class Navigation2D;

// Places a navigation polygon in the space of the nearest Navigation2D
// above it (found on entering the tree, through Node2D parents only): it is
// registered there, under this node's transform relative to that space,
// while the node is in the tree and enabled.
class NavigationPolygonInstance : public Node2D {
	TDCLASS(NavigationPolygonInstance, Node2D);

	bool enabled = true;
	int registration_id = -1;
	Ref<NavigationPolygon> navigation_polygon;
	Navigation2D *navigation_node = nullptr;

	// The resource's changes reach the registration only when it is made
	// again (a move, a new resource, re-entering or re-enabling).
	void _navpoly_changed() {}
	void _register();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	Rect2 _edit_get_rect() const override;
	bool _edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const override;

	void set_enabled(bool p_enabled);
	bool is_enabled() const { return enabled; }

	void set_navigation_polygon(const Ref<NavigationPolygon> &p_navpoly);
	Ref<NavigationPolygon> get_navigation_polygon() const { return navigation_polygon; }

	int get_registration_id() const { return registration_id; }

	String get_configuration_warning() const override { return String(); }

	NavigationPolygonInstance();
};
