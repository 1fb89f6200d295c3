#pragma once

#include "core/math/aabb.h"
#include "scene/3d/spatial.h"

class CollisionObject;

// Gives its parent collision object a prism: the outline in the node's x-y
// plane, split into convex pieces, each extruded along z by the depth into
// one convex shape. The shapes are rebuilt from scratch on every outline or
// depth change, so their flat indices change then.
class CollisionPolygon : public Spatial {
	TDCLASS(CollisionPolygon, Spatial);

	real_t depth = 1.0;
	AABB aabb = AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2));
	Vector<Vector2> polygon;
	uint32_t owner_id = 0;
	CollisionObject *parent = nullptr; // not owned
	bool disabled = false;

	void _build_polygon();
	void _update_in_shape_owner(bool p_xform_only = false);
	bool _is_editable_3d_polygon() const { return true; }

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_depth(real_t p_depth);
	real_t get_depth() const { return depth; }

	void set_polygon(const Vector<Vector2> &p_polygon);
	Vector<Vector2> get_polygon() const { return polygon; }

	void set_disabled(bool p_disabled);
	bool is_disabled() const { return disabled; }

	// Fixed: the outline is not measured.
	virtual AABB get_item_rect() const { return aabb; }

	String get_configuration_warning() const override { return String(); }

	CollisionPolygon();
};
