#pragma once

#include "core/rid.h"
#include "scene/3d/spatial.h"
#include "scene/main/collision_shape_owners.h"
#include "scene/resources/shape.h"

template <class T>
class ShapeSendAfterFlush;

class InputEvent;
class PhysicsServer;

// The base of the 3D nodes that stand for an object of the 3D physics
// server: an area or a body, made by the subclass and freed here. The node
// keeps the object's space, global transform and ray-pickable flag in step
// with its place in the world, and groups the object's shapes into shape
// owners (one per CollisionShape or CollisionPolygon child, or per script
// request). The server sees one flat list of shapes per object; each owner's
// entries remember their place in it, renumbered as shapes come and go,
// while owner ids are never renumbered. Viewports pick these with their
// camera's ray and hand them the input nothing else took. Main thread only.
//
// The nodes reach the server only through PhysicsServer. Without a server
// (a tool that only loads files) the object holds an empty RID and the
// node only keeps its own fields.
class CollisionObject : public Spatial {
	TDCLASS(CollisionObject, Spatial);
	TD_MOVED_IN_PARENT_HEED(CollisionObject, Object::MOVED_HEED_NONE);

	bool area = false;
	RID rid;
	bool capture_input_on_drag = false;
	bool ray_pickable = true;

	struct ShapeData {
		// By id: the owner is not ours and may be freed while it owns
		// shapes here; a freed one reads as null.
		ObjectID owner_id = 0;
		Transform xform;
		struct ShapeBase {
			Ref<Shape> shape;
			int index = 0;
		};
		// Nearly always one, held here.
		InlineVector<ShapeBase> shapes;
		bool disabled = false;
	};

	int total_subshapes = 0;
	// By owner id, so every walk goes in ascending id order; the first
	// owner is held in the object.
	CollisionShapeOwners<ShapeData> shapes;

	void _send_transform();
	// The server to send shape removals to: none while the object is freed
	// out of the tree.
	PhysicsServer *_shape_removal_server() const;
	void _update_pickable();
	// Shapes switched on or off while the server reports (inside its
	// handlers) wait until the report is over: the server takes no such
	// switch then (scene/main/shape_send_after_flush.h).
	bool shape_send_pending = false;
	bool _in_physics_flush() const;
	void _send_shape_settings();
	friend class ShapeSendAfterFlush<CollisionObject>;
	Array _get_shape_owners();

protected:
	CollisionObject(RID p_rid, bool p_area);

	void _notification(int p_what);
	static void _bind_methods();

public:
	RID get_rid() const { return rid; }

	uint32_t create_shape_owner(Object *p_owner);
	void remove_shape_owner(uint32_t owner);
	void get_shape_owners(List<uint32_t> *r_owners);

	void shape_owner_set_transform(uint32_t p_owner, const Transform &p_transform);
	Transform shape_owner_get_transform(uint32_t p_owner) const;
	Object *shape_owner_get_owner(uint32_t p_owner) const;

	void shape_owner_set_disabled(uint32_t p_owner, bool p_disabled);
	bool is_shape_owner_disabled(uint32_t p_owner) const;

	// A new shape starts enabled in the server, whatever the owner's
	// disabled flag, until the owner's next shape_owner_set_disabled.
	void shape_owner_add_shape(uint32_t p_owner, const Ref<Shape> &p_shape);
	int shape_owner_get_shape_count(uint32_t p_owner) const;
	Ref<Shape> shape_owner_get_shape(uint32_t p_owner, int p_shape) const;
	int shape_owner_get_shape_index(uint32_t p_owner, int p_shape) const;
	void shape_owner_remove_shape(uint32_t p_owner, int p_shape);
	void shape_owner_clear_shapes(uint32_t p_owner);
	// Whether clearing the owner's shapes, adding p_shape back and disabling
	// it as p_disabled says would leave the server object as it is: the
	// owner holds p_shape alone, at the last index, disabled as asked.
	bool shape_owner_holds_as_added(uint32_t p_owner, const Ref<Shape> &p_shape, bool p_disabled) const;

	// The owner that holds the server shape number p_shape_index; 0 for an
	// index out of range, like the answer for owner 0.
	uint32_t shape_find_owner(int p_shape_index) const;

	void set_ray_pickable(bool p_ray_pickable);
	bool is_ray_pickable() const { return ray_pickable; }
	// With it, a left-button press on this object sends it every picked
	// event until the release.
	void set_capture_input_on_drag(bool p_capture) { capture_input_on_drag = p_capture; }
	bool get_capture_input_on_drag() const { return capture_input_on_drag; }

	String get_configuration_warning() const override;

	// Called by the viewport's picking pass: the script's "_input_event" and
	// the "input_event" signal, and the hover pair "mouse_entered" and
	// "mouse_exited".
	virtual void _input_event(Node *p_camera, const Ref<InputEvent> &p_input_event, const Vector3 &p_pos, const Vector3 &p_normal, int p_shape);
	virtual void _mouse_enter();
	virtual void _mouse_exit();

	// Freed while engine code still holds the node: the body leaves the
	// server now, and the destructor finds none.
	void _release_server_objects_now() override;
	~CollisionObject();
};
