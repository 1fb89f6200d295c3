#pragma once

#include "scene/3d/spatial.h"
#include "scene/resources/shape.h"

class CollisionObject;

// Gives its parent collision object one shape, placed by this node's local
// transform. While the parent is a collision object the node owns one shape
// owner on it, made when parented and removed when unparented; under any
// other parent it only keeps its settings.
class CollisionShape : public Spatial {
	TDCLASS(CollisionShape, Spatial);
	TD_MOVED_IN_PARENT_HEED(CollisionShape, Object::MOVED_HEED_NONE);

	Ref<Shape> shape;
	uint32_t owner_id = 0;
	CollisionObject *parent = nullptr; // not owned
	Node *debug_shape = nullptr;
	bool disabled = false;

	void _update_in_shape_owner(bool p_xform_only = false);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	// The resource updates its server shape itself: nothing to do here.
	void resource_changed(RES res) {}

	void set_shape(const Ref<Shape> &p_shape);
	Ref<Shape> get_shape() const { return shape; }

	void set_disabled(bool p_disabled);
	bool is_disabled() const { return disabled; }

	// The convex hull of each sibling mesh in turn: the last one wins.
	void make_convex_from_brothers();
	void _create_debug_shape();

	String get_configuration_warning() const override;

	CollisionShape();
	~CollisionShape();
};
