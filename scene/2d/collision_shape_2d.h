#pragma once

#include "scene/2d/node_2d.h"
#include "scene/resources/shape_2d.h"

class CollisionObject2D;

// Gives its parent collision object one shape: a shape owner made on
// parenting with this node as its owner object, holding the node's shape
// with the node's local transform, disabled flag and one-way settings.
// Under any other parent it only keeps its settings.
class CollisionShape2D : public Node2D {
	TDCLASS(CollisionShape2D, Node2D);
	TD_MOVED_IN_PARENT_HEED(CollisionShape2D, Object::MOVED_HEED_NONE);

	Ref<Shape2D> shape;
	CollisionObject2D *parent = nullptr;
	uint32_t owner_id = 0;
	bool disabled = false;
	bool one_way_collision = false;
	real_t one_way_collision_margin = 1.0;

	void _shape_changed();
	void _update_in_shape_owner(bool p_xform_only = false);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	bool _edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const override;

	void set_shape(const Ref<Shape2D> &p_shape);
	Ref<Shape2D> get_shape() const { return shape; }
	void set_disabled(bool p_disabled);
	bool is_disabled() const { return disabled; }
	void set_one_way_collision(bool p_enable);
	bool is_one_way_collision_enabled() const { return one_way_collision; }
	void set_one_way_collision_margin(float p_margin);
	float get_one_way_collision_margin() const { return one_way_collision_margin; }

	String get_configuration_warning() const override { return String(); }

	CollisionShape2D();
};
