/*
 * Copies this node's transform, or chosen parts of it, onto another node whenever this one moves.
 * _update_cache turns the path into an instance id and refuses targets that would feed the
 * movement back; _update_remote looks that id up and writes the transform. The path is resolved
 * when the node is ready and whenever it is set inside the tree. A cache of 0 means there is no
 * target, and pushes then do nothing.
 */
#include "scene/3d/remote_transform.h"

#include "core/class_db.h"
#include "core/object_db.h"
#include "scene/main/scene_tree.h"

// Node paths restricted to the classes in the hint string.
static const PropertyHint REMOTE_3D_HINT_NODE_PATH_VALID_TYPES = PropertyHint(35);

void RemoteTransform::_update_cache() {
	// Cleared first, so that each early return below leaves no target rather than the old one.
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
	if (_leads_back(node)) {
		return;
	}
	cache = node->get_instance_id();
}

// Whether following the remote transforms from this node on comes back
// here: each would push the one before it, and a move of the first would be
// overwritten by the last one's old transform. Every link is tested when it
// is made, so the links stay free of loops; the walk is still held to the
// tree's node count.
bool RemoteTransform::_leads_back(const Node *p_node) const {
	// Outside the tree the limit is 0 and the answer is false without a walk. Inside, suppose A
	// pushes B, B pushes C, and C is now given A: the walk starts at A, steps to B, finds that B's
	// target is C, and returns true, so C gets no target.
	const int limit = is_inside_tree() ? get_tree()->get_node_count() : 0;
	const RemoteTransform *rt = Object::cast_to<RemoteTransform>(p_node);
	for (int steps = 0; rt && steps < limit; steps++) {
		if (!rt->cache) {
			return false;
		}
		Object *next = ObjectDB::get_instance(rt->cache);
		if (next == this) {
			return true;
		}
		// A target that is gone or is no RemoteTransform gives null here, which ends the loop: the
		// chain stops there.
		rt = Object::cast_to<RemoteTransform>(next);
	}
	return false;
}

void RemoteTransform::_update_remote() {
	if (!is_inside_tree() || !cache) {
		return;
	}
	Spatial *n = Object::cast_to<Spatial>(ObjectDB::get_instance(cache));
	if (!n || !n->is_inside_tree()) {
		return;
	}
	if (!update_remote_position && !update_remote_rotation && !update_remote_scale) {
		return;
	}
	if (use_global_coordinates) {
		// With all three parts wanted the transform is copied whole, with no splitting into
		// rotation and scale.
		if (update_remote_position && update_remote_rotation && update_remote_scale) {
			n->set_global_transform(get_global_transform());
			return;
		}
		const Transform our_trans = get_global_transform();
		if (update_remote_rotation) {
			n->set_rotation(our_trans.basis.get_rotation_euler());
		}
		if (update_remote_scale) {
			n->set_scale(our_trans.basis.get_scale());
		}
		if (update_remote_position) {
			// Read after the rotation and scale were written, so that only the origin is replaced.
			// A transform read earlier would put the old basis back.
			Transform n_trans = n->get_global_transform();
			n_trans.set_origin(our_trans.get_origin());
			n->set_global_transform(n_trans);
		}
	} else {
		if (update_remote_position && update_remote_rotation && update_remote_scale) {
			// Each local transform is relative to its own parent: a source at (1, 0, 0) under a
			// parent at (10, 0, 0) puts the target at (1, 0, 0) under the target's parent.
			n->set_transform(get_transform());
			return;
		}
		const Transform our_trans = get_transform();
		if (update_remote_rotation) {
			n->set_rotation(our_trans.basis.get_rotation_euler());
		}
		if (update_remote_scale) {
			n->set_scale(our_trans.basis.get_scale());
		}
		if (update_remote_position) {
			Transform n_trans = n->get_transform();
			n_trans.set_origin(our_trans.get_origin());
			n->set_transform(n_trans);
		}
	}
}

void RemoteTransform::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_READY:
			// This resolves the path without pushing; the target moves at the next transform
			// change or setter that pushes.
			_update_cache();
			break;
		case NOTIFICATION_TRANSFORM_CHANGED:
			if (is_inside_tree() && cache) {
				_update_remote();
			}
			break;
	}
}

void RemoteTransform::set_remote_node(const NodePath &p_remote_node) {
	remote_node = p_remote_node;
	// Outside the tree only the path is stored, and the ready notification resolves it.
	if (is_inside_tree()) {
		_update_cache();
		_update_remote();
	}
	update_configuration_warning();
}

void RemoteTransform::set_use_global_coordinates(bool p_enable) {
	// Nothing is pushed here; the new choice counts from the next push on.
	use_global_coordinates = p_enable;
}

void RemoteTransform::set_update_position(bool p_update) {
	update_remote_position = p_update;
	// Pushes at once, so a part just switched on reaches the target without waiting for a move.
	_update_remote();
}

void RemoteTransform::set_update_rotation(bool p_update) {
	update_remote_rotation = p_update;
	_update_remote();
}

void RemoteTransform::set_update_scale(bool p_update) {
	update_remote_scale = p_update;
	_update_remote();
}

void RemoteTransform::_bind_methods() {
	ClassDB::bind_method("set_remote_node", &RemoteTransform::set_remote_node);
	ClassDB::bind_method("get_remote_node", &RemoteTransform::get_remote_node);
	ClassDB::bind_method("set_use_global_coordinates", &RemoteTransform::set_use_global_coordinates);
	ClassDB::bind_method("get_use_global_coordinates", &RemoteTransform::get_use_global_coordinates);
	ClassDB::bind_method("set_update_position", &RemoteTransform::set_update_position);
	ClassDB::bind_method("get_update_position", &RemoteTransform::get_update_position);
	ClassDB::bind_method("set_update_rotation", &RemoteTransform::set_update_rotation);
	ClassDB::bind_method("get_update_rotation", &RemoteTransform::get_update_rotation);
	ClassDB::bind_method("set_update_scale", &RemoteTransform::set_update_scale);
	ClassDB::bind_method("get_update_scale", &RemoteTransform::get_update_scale);

	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "remote_path", REMOTE_3D_HINT_NODE_PATH_VALID_TYPES, "Spatial"), "set_remote_node", "get_remote_node");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "use_global_coordinates"), "set_use_global_coordinates", "get_use_global_coordinates");
	ADD_GROUP("Update", "update_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "update_position"), "set_update_position", "get_update_position");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "update_rotation"), "set_update_rotation", "get_update_rotation");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "update_scale"), "set_update_scale", "get_update_scale");
}

RemoteTransform::RemoteTransform() {
	// Without this request NOTIFICATION_TRANSFORM_CHANGED would not arrive and moves would not be
	// pushed.
	set_notify_transform(true);
}
