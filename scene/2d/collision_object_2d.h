#pragma once

#include "scene/2d/node_2d.h"
#include "scene/main/collision_shape_owners.h"
#include "scene/resources/shape_2d.h"

template <class T>
class ShapeSendAfterFlush;

class InputEvent;

// The base of the 2D nodes that stand for an object of the 2D physics server:
// an area or a body, made by the subclass and freed here. The node keeps the
// object's space, global transform, canvas and pickable flag in step with
// its place in the tree, and groups the object's shapes into shape owners
// (one per CollisionShape2D or CollisionPolygon2D child, or per script
// request). The server sees one flat list of shapes per object; each owner's
// entries remember their place in it, renumbered as shapes come and go.
// Viewports pick these under the pointer and hand them the input nothing
// else took. Main thread only.
class CollisionObject2D : public Node2D {
	TDCLASS(CollisionObject2D, Node2D);
	TD_MOVED_IN_PARENT_HEED(CollisionObject2D, Object::MOVED_HEED_NONE);

	RID rid;
	bool area = false;
	bool pickable = true;

	struct ShapeData {
		// By id: the owner is not ours and may be freed while it owns
		// shapes here; a freed one reads as null.
		ObjectID owner_id = 0;
		Transform2D xform;
		struct Shape {
			Ref<Shape2D> shape;
			int index = 0;
		};
		// Nearly always one, held here.
		InlineVector<Shape> shapes;
		bool disabled = false;
		bool one_way_collision = false;
		real_t one_way_collision_margin = 0;
	};

	// By owner id, so every walk goes in ascending id order; the first
	// owner is held in the object.
	CollisionShapeOwners<ShapeData> shapes;
	int total_subshapes = 0;
	Transform2D last_transform;
	bool only_update_transform_changes = false;

	void _send_transform(const Transform2D &p_transform);
	Array _get_shape_owners();

protected:
	CollisionObject2D(RID p_rid, bool p_area);

	void _notification(int p_what);
	static void _bind_methods();
	void _update_pickable();
	// Shapes switched on or off, or one way, while the server reports
	// (inside its handlers) wait until the report is over: the server
	// takes no such switch then (scene/main/shape_send_after_flush.h).
	bool shape_send_pending = false;
	bool _in_physics_flush() const;
	void _send_shape_settings();
	friend class ShapeSendAfterFlush<CollisionObject2D>;
	void set_only_update_transform_changes(bool p_enable) { only_update_transform_changes = p_enable; }
	friend class KinematicBody2D;

public:
	RID get_rid() const { return rid; }

	void set_pickable(bool p_enabled);
	bool is_pickable() const { return pickable; }

	uint32_t create_shape_owner(Object *p_owner);
	void remove_shape_owner(uint32_t owner);
	void get_shape_owners(List<uint32_t> *r_owners);

	void shape_owner_set_transform(uint32_t p_owner, const Transform2D &p_transform);
	Transform2D shape_owner_get_transform(uint32_t p_owner) const;
	Object *shape_owner_get_owner(uint32_t p_owner) const;

	void shape_owner_set_disabled(uint32_t p_owner, bool p_disabled);
	bool is_shape_owner_disabled(uint32_t p_owner) const;

	void shape_owner_set_one_way_collision(uint32_t p_owner, bool p_enable);
	bool is_shape_owner_one_way_collision_enabled(uint32_t p_owner) const;
	void shape_owner_set_one_way_collision_margin(uint32_t p_owner, float p_margin);
	float get_shape_owner_one_way_collision_margin(uint32_t p_owner) const;

	// A new shape starts enabled and two-way in the server, whatever the
	// owner's settings, until the owner's next setter call.
	void shape_owner_add_shape(uint32_t p_owner, const Ref<Shape2D> &p_shape);
	int shape_owner_get_shape_count(uint32_t p_owner) const;
	Ref<Shape2D> shape_owner_get_shape(uint32_t p_owner, int p_shape) const;
	int shape_owner_get_shape_index(uint32_t p_owner, int p_shape) const;
	void shape_owner_remove_shape(uint32_t p_owner, int p_shape);
	void shape_owner_clear_shapes(uint32_t p_owner);
	// Whether clearing the owner's shapes and adding p_shape back would leave
	// the server object as it is: the owner holds p_shape alone, at the last
	// index, enabled and two-way, as a shape added anew is (its one-way
	// margin, which does nothing while it is two-way, aside).
	bool shape_owner_holds_as_added(uint32_t p_owner, const Ref<Shape2D> &p_shape) const;

	// The owner that holds the server shape number p_shape_index.
	uint32_t shape_find_owner(int p_shape_index) const;

	String get_configuration_warning() const override;

	// Called by the viewport's picking pass: the script's "_input_event" and
	// the "input_event" signal, and the hover pair "mouse_entered" and
	// "mouse_exited".
	void _input_event(Object *p_viewport, const Ref<InputEvent> &p_input_event, int p_shape);
	void _mouse_enter();
	void _mouse_exit();

	// Freed while engine code still holds the node: the body leaves the
	// server now, and the destructor finds none.
	void _release_server_objects_now() override;
	~CollisionObject2D();
};
