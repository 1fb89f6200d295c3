#pragma once

#include "scene/2d/node_2d.h"

class CollisionObject2D;

// Gives its parent collision object shapes built from a polygon: convex
// pieces (solids) or one segment outline. Like CollisionShape2D it owns one
// shape owner in the parent while parented to a collision object; its shapes
// are rebuilt from scratch on every polygon or mode change and held only by
// that owner.
class CollisionPolygon2D : public Node2D {
	TDCLASS(CollisionPolygon2D, Node2D);
	TD_MOVED_IN_PARENT_HEED(CollisionPolygon2D, Object::MOVED_HEED_NONE);

public:
	enum BuildMode : uint32_t {
		BUILD_SOLIDS,
		BUILD_SEGMENTS,
	};

private:
	Vector<Vector2> polygon;
	BuildMode build_mode = BUILD_SOLIDS;
	Rect2 aabb = Rect2(-10, -10, 20, 20);
	CollisionObject2D *parent = nullptr;
	uint32_t owner_id = 0;
	bool disabled = false;
	bool one_way_collision = false;
	real_t one_way_collision_margin = 1.0;

	void _build_polygon();
	void _update_in_shape_owner(bool p_xform_only = false);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	Rect2 _edit_get_rect() const override { return aabb; }
	bool _edit_use_rect() const override { return true; }
	bool _edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const override;

	void set_build_mode(BuildMode p_mode);
	BuildMode get_build_mode() const { return build_mode; }
	void set_polygon(const Vector<Vector2> &p_polygon);
	Vector<Vector2> get_polygon() const { return polygon; }
	void set_disabled(bool p_disabled);
	bool is_disabled() const { return disabled; }
	void set_one_way_collision(bool p_enable);
	bool is_one_way_collision_enabled() const { return one_way_collision; }
	void set_one_way_collision_margin(float p_margin);
	float get_one_way_collision_margin() const { return one_way_collision_margin; }

	String get_configuration_warning() const override { return String(); }

	CollisionPolygon2D();
};
