/*
 * Pushes this node's transform onto another Node2D named by a path, whole or by position, rotation
 * and scale separately. _update_cache resolves the path to an instance id, and _update_remote uses
 * that id for each push, triggered by a transform change or by a setter. The path is resolved on
 * ready and when it is set inside the tree, not on each push.
 */
#include "scene/2d/remote_transform_2d.h"

#include "core/class_db.h"
#include "core/object_db.h"

// Node paths restricted to the classes in the hint string.
static const PropertyHint REMOTE_HINT_NODE_PATH_VALID_TYPES = PropertyHint(35);

void RemoteTransform2D::_update_cache() {
	// Cleared first, so every early return below leaves no target and _update_remote does nothing.
	cache = 0;
	if (!has_node(remote_node)) {
		return;
	}
	Node *node = get_node(remote_node);
	// A node cannot follow itself, its ancestors or its descendants: each
	// push would move the source again.
	if (!node || node == this || node->is_a_parent_of(this) || is_a_parent_of(node)) {
		return;
	}
	cache = node->get_instance_id();
}

void RemoteTransform2D::_update_remote() {
	if (!is_inside_tree() || !cache) {
		return;
	}
	// The id may outlive its node, in which case the lookup gives null. The cast also drops a
	// target that is not a Node2D, which _update_cache lets through.
	Node2D *n = Object::cast_to<Node2D>(ObjectDB::get_instance(cache));
	if (!n || !n->is_inside_tree()) {
		return;
	}

	if (use_global_coordinates) {
		if (update_remote_position && update_remote_rotation && update_remote_scale) {
			n->set_global_transform(get_global_transform());
			return;
		}
		Transform2D n_trans = n->get_global_transform();
		Transform2D our_trans = get_global_transform();
		// Read before the transform is written, because that write replaces the target's scale
		// with the one carried by our_trans.
		const Vector2 n_scale = n->get_scale();
		if (!update_remote_position) {
			our_trans.set_origin(n_trans.get_origin());
		}
		// With position on and rotation off, a source at (10, 0) turned 90 degrees and a target at
		// (5, 5) turned 30 degrees leave the target at (10, 0), still turned 30 degrees.
		if (!update_remote_rotation) {
			our_trans.set_rotation(n_trans.get_rotation());
		}
		n->set_global_transform(our_trans);
		n->set_scale(update_remote_scale ? get_global_scale() : n_scale);
	} else {
		// Same steps as the global branch, but on the transforms relative to each node's own
		// parent, so the two nodes can end up at different places on screen.
		if (update_remote_position && update_remote_rotation && update_remote_scale) {
			n->set_transform(get_transform());
			return;
		}
		Transform2D n_trans = n->get_transform();
		Transform2D our_trans = get_transform();
		const Vector2 n_scale = n->get_scale();
		if (!update_remote_position) {
			our_trans.set_origin(n_trans.get_origin());
		}
		if (!update_remote_rotation) {
			our_trans.set_rotation(n_trans.get_rotation());
		}
		n->set_transform(our_trans);
		n->set_scale(update_remote_scale ? get_scale() : n_scale);
	}
}

void RemoteTransform2D::_notification(int p_what) {
	switch (p_what) {
		// By ready the whole added branch has entered the tree, so a path to a later sibling
		// resolves. Only the id is stored here; the first push waits for a transform change or a
		// setter.
		case NOTIFICATION_READY:
			_update_cache();
			break;
		case NOTIFICATION_TRANSFORM_CHANGED:
			if (is_inside_tree() && cache) {
				_update_remote();
			}
			break;
	}
}

void RemoteTransform2D::set_remote_node(const NodePath &p_remote_node) {
	remote_node = p_remote_node;
	// Outside the tree the path cannot be resolved, so it is only stored until ready. Inside, the
	// cache must be renewed before the push, or the old target would be moved.
	if (is_inside_tree()) {
		_update_cache();
		_update_remote();
	}
	update_configuration_warning();
}

void RemoteTransform2D::set_use_global_coordinates(bool p_enable) {
	use_global_coordinates = p_enable;
	// Safe to call before the node has a target or a tree, as _update_remote checks for both
	// itself.
	_update_remote();
}

void RemoteTransform2D::set_update_position(bool p_update) {
	update_remote_position = p_update;
	_update_remote();
}

void RemoteTransform2D::set_update_rotation(bool p_update) {
	update_remote_rotation = p_update;
	_update_remote();
}

void RemoteTransform2D::set_update_scale(bool p_update) {
	update_remote_scale = p_update;
	_update_remote();
}

void RemoteTransform2D::_bind_methods() {
	ClassDB::bind_method("set_remote_node", &RemoteTransform2D::set_remote_node);
	ClassDB::bind_method("get_remote_node", &RemoteTransform2D::get_remote_node);
	ClassDB::bind_method("set_use_global_coordinates", &RemoteTransform2D::set_use_global_coordinates);
	ClassDB::bind_method("get_use_global_coordinates", &RemoteTransform2D::get_use_global_coordinates);
	ClassDB::bind_method("set_update_position", &RemoteTransform2D::set_update_position);
	ClassDB::bind_method("get_update_position", &RemoteTransform2D::get_update_position);
	ClassDB::bind_method("set_update_rotation", &RemoteTransform2D::set_update_rotation);
	ClassDB::bind_method("get_update_rotation", &RemoteTransform2D::get_update_rotation);
	ClassDB::bind_method("set_update_scale", &RemoteTransform2D::set_update_scale);
	ClassDB::bind_method("get_update_scale", &RemoteTransform2D::get_update_scale);

	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "remote_path", REMOTE_HINT_NODE_PATH_VALID_TYPES, "Node2D"), "set_remote_node", "get_remote_node");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "use_global_coordinates"), "set_use_global_coordinates", "get_use_global_coordinates");
	ADD_GROUP("Update", "update_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "update_position"), "set_update_position", "get_update_position");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "update_rotation"), "set_update_rotation", "get_update_rotation");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "update_scale"), "set_update_scale", "get_update_scale");
}

RemoteTransform2D::RemoteTransform2D() {
	// Without this opt-in the node would not receive NOTIFICATION_TRANSFORM_CHANGED, and moving it
	// would push nothing.
	set_notify_transform(true);
}
