#pragma once

#include "core/math/transform.h"
#include "scene/main/node.h"

class World;

// A node with a place in 3D space: a transform relative to the nearest
// spatial parent, composed into a global one.
// Least form: what the 3D sound players and cameras use: the local and global
// transforms, the transform-changed notice, disabled scale and the world with
// its enter and exit notices. Top
// level, visibility, gizmos and the cached global transform join with the 3D
// nodes.
class Spatial : public Node {
	TDCLASS(Spatial, Node);

	Transform transform;
	bool notify_transform = false;
	bool disable_scale = false;
	// Set from entering the tree until after the exit-world notice.
	bool inside_world = false;

	void _propagate_transform_changed(Node *p_node);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	enum {
		NOTIFICATION_TRANSFORM_CHANGED = 29,
		// Sent on entering and leaving the tree, and around a change of the
		// viewport's 3D world.
		NOTIFICATION_ENTER_WORLD = 41,
		NOTIFICATION_EXIT_WORLD = 42,
	};

	void set_transform(const Transform &p_transform);
	Transform get_transform() const { return transform; }
	void set_translation(const Vector3 &p_translation);
	Vector3 get_translation() const { return transform.origin; }

	// The parent's global transform times the local one; orthonormalized
	// while scale is disabled.
	Transform get_global_transform() const;
	void set_global_transform(const Transform &p_transform);

	// Sends NOTIFICATION_TRANSFORM_CHANGED whenever the global transform
	// changes (at once, when this node or a spatial ancestor moves).
	void set_notify_transform(bool p_enable) { notify_transform = p_enable; }
	bool is_transform_notification_enabled() const { return notify_transform; }

	void set_disable_scale(bool p_enabled) { disable_scale = p_enabled; }
	bool is_scale_disabled() const { return disable_scale; }

	// The 3D world of the node's viewport; empty outside the tree.
	Ref<World> get_world() const;
	bool is_inside_world() const { return inside_world; }

	// Editor gizmos do not exist in the run-time.
	void update_gizmo() {}
};
