#pragma once

#include "core/list.h"
#include "core/math/transform.h"
#include "core/reference.h"
#include "core/self_list.h"
#include "scene/main/node.h"

class Viewport;
class World;

// The editor's gizmo slot. Nothing in the run-time implements or calls it; it
// is registered so that the "gizmo" property has a type.
class SpatialGizmo : public Reference {
	TDCLASS(SpatialGizmo, Reference);

public:
	virtual void create() = 0;
	virtual void transform() = 0;
	virtual void clear() = 0;
	virtual void redraw() = 0;
	virtual void free() = 0;
};

// A node with a place in 3D space: a local transform relative to the nearest
// Spatial parent and a lazily computed global one.
//
// Derived values are computed on read: the local basis from rotation and
// scale, rotation and scale from the local basis, the global transform from
// the parent's. A change marks the whole in-tree Spatial subtree stale (every
// change walks it all, marked or not) and queues each node that asked for
// NOTIFICATION_TRANSFORM_CHANGED on the scene tree's pending list, so a node
// hears of any number of changes once, at the tree's next flush. Only
// NOTIFICATION_LOCAL_TRANSFORM_CHANGED is sent at once.
//
// Main thread only: the getters fill caches, so even two readers race.
class Spatial : public Node {
	TDCLASS(Spatial, Node);
	TD_MOVED_IN_PARENT_HEED(Spatial, Object::MOVED_HEED_NONE);

public:
	enum {
		NOTIFICATION_TRANSFORM_CHANGED = 29,
		// Sent right after entering and right before leaving the tree.
		NOTIFICATION_ENTER_WORLD = 41,
		NOTIFICATION_EXIT_WORLD = 42,
		NOTIFICATION_VISIBILITY_CHANGED = 43,
		// Sent at once by every local transform writer; not bound.
		NOTIFICATION_LOCAL_TRANSFORM_CHANGED = 44,
	};

private:
	enum {
		DIRTY_NONE = 0,
		DIRTY_ROTATION_SCALE = 1,
		DIRTY_LOCAL_BASIS = 2,
		DIRTY_GLOBAL_TRANSFORM = 4,
	};

	// Hot first: read by every propagation and global transform query. The
	// getters fill the caches, hence mutable.
	struct Data {
		mutable SelfList<Node> xform_change;
		mutable Transform global_transform;
		mutable Transform local_transform;
		mutable Vector3 rotation;
		mutable Vector3 scale_value = Vector3(1, 1, 1);
		mutable int dirty = DIRTY_NONE;

		Viewport *viewport = nullptr;
		bool toplevel_active = false;
		bool toplevel = false;
		bool inside_world = false;

		Spatial *parent = nullptr;
		List<Spatial *> children;
		List<Spatial *>::Element *C = nullptr;

		bool ignore_notification = false;
		bool notify_local_transform = false;
		bool notify_transform = false;
		bool visible = true;
		bool disable_scale = false;

		explicit Data(Node *p_self) :
				xform_change(p_self) {}
	} data;

	void _update_local_transform() const;
	void _update_rotation_scale() const;
	void _after_local_change();
	void _propagate_visibility_changed();
	void _propagate_transform_changed(Spatial *p_origin);

	Ref<SpatialGizmo> _get_gizmo() const { return Ref<SpatialGizmo>(); }
	void _set_gizmo(const Ref<SpatialGizmo> &) {}

protected:
	void _notify_dirty();

	void _notification(int p_what);
	static void _bind_methods();

public:
	Spatial();
	~Spatial();

	Spatial *get_parent_spatial() const { return data.parent; }

	// While set the node is never queued for NOTIFICATION_TRANSFORM_CHANGED;
	// its subtree still is.
	void set_ignore_transform_notification(bool p_ignore) { data.ignore_notification = p_ignore; }

	void set_transform(const Transform &p_transform);
	Transform get_transform() const;
	void set_translation(const Vector3 &p_translation);
	Vector3 get_translation() const { return data.local_transform.origin; }
	void set_rotation(const Vector3 &p_euler_rad);
	Vector3 get_rotation() const;
	void set_rotation_degrees(const Vector3 &p_euler_deg);
	Vector3 get_rotation_degrees() const;
	void set_scale(const Vector3 &p_scale);
	Vector3 get_scale() const;

	// The parent's global transform times the local one, recomputed only after
	// a change; orthonormalized while scale is disabled. Inside the tree only.
	Transform get_global_transform() const;
	void set_global_transform(const Transform &p_transform);
	// The product of the local transforms from p_parent down to this node.
	Transform get_relative_transform(const Node *p_parent) const;

	// Delivers a pending NOTIFICATION_TRANSFORM_CHANGED now instead of at the flush.
	void force_update_transform();

	void set_as_toplevel(bool p_enabled);
	bool is_set_as_toplevel() const { return data.toplevel; }

	void set_disable_scale(bool p_enabled) { data.disable_scale = p_enabled; }
	bool is_scale_disabled() const { return data.disable_scale; }

	// Turning one on queues nothing: the next change or tree entry does.
	void set_notify_transform(bool p_enable) { data.notify_transform = p_enable; }
	bool is_transform_notification_enabled() const { return data.notify_transform; }
	void set_notify_local_transform(bool p_enable) { data.notify_local_transform = p_enable; }
	bool is_local_transform_notification_enabled() const { return data.notify_local_transform; }

	void set_visible(bool p_visible);
	bool is_visible() const { return data.visible; }
	void show() { set_visible(true); }
	void hide() { set_visible(false); }
	// Own flag and those along the Spatial parent links.
	bool is_visible_in_tree() const;

	// The 3D world of the node's viewport; reported and null outside a world.
	Ref<World> get_world() const;
	bool is_inside_world() const { return data.inside_world; }

	// Operations on the local transform (parent's frame), the node's own frame
	// and world space.
	void rotate(const Vector3 &p_axis, float p_angle);
	void rotate_x(float p_angle) { rotate(Vector3(1, 0, 0), p_angle); }
	void rotate_y(float p_angle) { rotate(Vector3(0, 1, 0), p_angle); }
	void rotate_z(float p_angle) { rotate(Vector3(0, 0, 1), p_angle); }
	void translate(const Vector3 &p_offset);
	void scale(const Vector3 &p_ratio);
	void rotate_object_local(const Vector3 &p_axis, float p_angle);
	void scale_object_local(const Vector3 &p_scale);
	void translate_object_local(const Vector3 &p_offset);
	void global_rotate(const Vector3 &p_axis, float p_angle);
	void global_scale(const Vector3 &p_scale);
	void global_translate(const Vector3 &p_offset);
	void orthonormalize();
	void set_identity();

	// Turns the node's -Z axis towards the target, keeping its world position
	// and dropping its scale. Refused when the target is the node's own
	// position or along up, or when either is not finite.
	void look_at(const Vector3 &p_target, const Vector3 &p_up);
	void look_at_from_position(const Vector3 &p_position, const Vector3 &p_target, const Vector3 &p_up);

	Vector3 to_local(Vector3 p_global) const;
	Vector3 to_global(Vector3 p_local) const;

	// Editor gizmos do not exist in the run-time.
	void update_gizmo() {}
};
