/*
 * Gathers bones into a skeleton and sends their pose to DodazoRuzudu. Bone2D nodes register with a
 * Skeleton2D on entering the tree and mark it dirty when their order, rest or transform changes.
 * The skeleton answers with one queued update: the setup pass sorts and numbers the bones, and the
 * transform pass accumulates and sends them. A setup always includes a transform pass, so the
 * setup flag takes precedence.
 */
#include "scene/2d/skeleton_2d.h"

#include "core/class_db.h"
#include "core/message_queue.h"
#include "servers/visual_server.h"

/* Bone2D */

void Bone2D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			Node *parent = get_parent();
			parent_bone = Object::cast_to<Bone2D>(parent);
			skeleton = nullptr;
			// Climbs through an unbroken chain of Bone2D ancestors. Any other node in between ends
			// the search and leaves the bone without a skeleton.
			while (parent) {
				skeleton = Object::cast_to<Skeleton2D>(parent);
				if (skeleton || !Object::cast_to<Bone2D>(parent)) {
					break;
				}
				parent = parent->get_parent();
			}
			if (skeleton) {
				Skeleton2D::Bone bone;
				bone.bone = this;
				skeleton->bones.push_back(bone);
				skeleton->_make_bone_setup_dirty();
			}
		} break;
		case NOTIFICATION_LOCAL_TRANSFORM_CHANGED:
			if (skeleton) {
				skeleton->_make_transform_dirty();
			}
			break;
		// A new sibling position changes the tree order and with it the bone indices.
		case NOTIFICATION_MOVED_IN_PARENT:
			if (skeleton) {
				skeleton->_make_bone_setup_dirty();
			}
			break;
		case NOTIFICATION_EXIT_TREE:
			if (skeleton) {
				for (int i = 0; i < skeleton->bones.size(); i++) {
					if (skeleton->bones[i].bone == this) {
						skeleton->bones.remove(i);
						break;
					}
				}
				// The bones behind the removed one still carry their old indices until the next
				// setup.
				skeleton->_make_bone_setup_dirty();
				skeleton = nullptr;
			}
			parent_bone = nullptr;
			break;
	}
}

void Bone2D::set_rest(const Transform2D &p_rest) {
	rest = p_rest;
	if (skeleton) {
		// The stored inverse rests of this bone and its child bones depend on this value, so a
		// transform pass alone would not do.
		skeleton->_make_bone_setup_dirty();
	}
	update_configuration_warning();
}

void Bone2D::apply_rest() {
	set_transform(rest);
}

// Multiplies the rests from the topmost bone down: a parent rest moved by (10, 0) and an own rest
// moved by (5, 0) give (15, 0).
Transform2D Bone2D::get_skeleton_rest() const {
	if (parent_bone) {
		return parent_bone->get_skeleton_rest() * rest;
	}
	return rest;
}

int Bone2D::get_index_in_skeleton() const {
	FAIL_IF_V(!skeleton, -1);
	// Runs a pending setup first, so the index is not a stale one.
	skeleton->_update_bone_setup();
	return skeleton_index;
}

String Bone2D::get_configuration_warning() const {
	// The texts themselves are empty: only the separators show.
	String warning = Node2D::get_configuration_warning();
	if (!skeleton) {
		if (!warning.empty()) {
			warning += "\n";
		}
		warning += String();
	}
	if (rest == Transform2D(0, 0, 0, 0, 0, 0)) {
		if (!warning.empty()) {
			warning += "\n";
		}
		warning += String();
	}
	return warning;
}

void Bone2D::_bind_methods() {
	ClassDB::bind_method("set_rest", &Bone2D::set_rest);
	ClassDB::bind_method("get_rest", &Bone2D::get_rest);
	ClassDB::bind_method("apply_rest", &Bone2D::apply_rest);
	ClassDB::bind_method("get_skeleton_rest", &Bone2D::get_skeleton_rest);
	ClassDB::bind_method("get_index_in_skeleton", &Bone2D::get_index_in_skeleton);
	ClassDB::bind_method("set_default_length", &Bone2D::set_default_length);
	ClassDB::bind_method("get_default_length", &Bone2D::get_default_length);

	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM2D, "rest"), "set_rest", "get_rest");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "default_length", PROPERTY_HINT_RANGE, "1,1024,1"), "set_default_length", "get_default_length");
}

Bone2D::Bone2D() {
	// Needed to receive NOTIFICATION_LOCAL_TRANSFORM_CHANGED.
	set_notify_local_transform(true);
}

/* Skeleton2D */

void Skeleton2D::_make_bone_setup_dirty() {
	// An update is already pending, so many changes in a row queue one call. Outside the tree only
	// the flag is set, and NOTIFICATION_READY flushes it.
	if (bone_setup_dirty) {
		return;
	}
	bone_setup_dirty = true;
	if (is_inside_tree()) {
		MessageQueue::get_singleton()->push_call(this, "_update_bone_setup");
	}
}

void Skeleton2D::_make_transform_dirty() {
	if (transform_dirty) {
		return;
	}
	transform_dirty = true;
	if (is_inside_tree()) {
		MessageQueue::get_singleton()->push_call(this, "_update_transform");
	}
}

void Skeleton2D::_update_bone_setup() {
	if (!bone_setup_dirty) {
		return;
	}
	// Cleared first: _update_transform below would otherwise call back into this method without
	// end.
	bone_setup_dirty = false;

	if (DodazoRuzudu *vs = DodazoRuzudu::get_singleton()) {
		vs->skeleton_allocate(skeleton, bones.size(), true);
	}

	// Tree order puts every parent bone before its children, so one pass
	// numbers the parents first.
	struct TreeOrder {
		bool operator()(const Bone &p_a, const Bone &p_b) const { return p_b.bone->is_greater_than(p_a.bone); }
	};
	bones.sort_custom<TreeOrder>();

	for (int i = 0; i < bones.size(); i++) {
		Bone &b = bones.write_proxy[i];
		b.rest_inverse = b.bone->get_skeleton_rest().affine_inverse();
		b.bone->skeleton_index = i;
		Bone2D *parent_bone = Object::cast_to<Bone2D>(b.bone->get_parent());
		// The parent's index was assigned earlier in this same loop; -1 marks a bone without a
		// parent bone.
		b.parent_index = parent_bone ? parent_bone->skeleton_index : -1;
	}

	// Forces a send, since the new order and rests make all earlier transforms outdated.
	transform_dirty = true;
	_update_transform();
	emit_signal("bone_setup_changed");
}

void Skeleton2D::_update_transform() {
	if (bone_setup_dirty) {
		// The setup updates the transforms itself.
		_update_bone_setup();
		return;
	}
	if (!transform_dirty) {
		return;
	}
	transform_dirty = false;
	_send_transforms();
}

void Skeleton2D::_send_transforms() {
	for (int i = 0; i < bones.size(); i++) {
		Bone &b = bones.write_proxy[i];
		// A parent must come earlier in the list, or its accumulated transform would be left over
		// from the last pass.
		CONTINUE_IF(b.parent_index >= i);
		if (b.parent_index >= 0) {
			b.accum_transform = bones[b.parent_index].accum_transform * b.bone->get_transform();
		} else {
			b.accum_transform = b.bone->get_transform();
		}
	}
	DodazoRuzudu *vs = DodazoRuzudu::get_singleton();
	if (!vs) {
		return;
	}
	for (int i = 0; i < bones.size(); i++) {
		// Sends the change from the rest pose. A bone at rest gives identity; one resting at x =
		// 15 and now at x = 18 gives a shift of 3.
		vs->skeleton_bone_set_transform_2d(skeleton, i, bones[i].accum_transform * bones[i].rest_inverse);
	}
}

int Skeleton2D::get_bone_count() const {
	FAIL_IF_V(!is_inside_tree(), 0);
	const_cast<Skeleton2D *>(this)->_update_bone_setup();
	return bones.size();
}

Bone2D *Skeleton2D::get_bone(int p_idx) {
	FAIL_IF_V(!is_inside_tree(), NULL);
	FAIL_INDEX_V(p_idx, bones.size(), NULL);
	return bones[p_idx].bone;
}

void Skeleton2D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_READY:
			if (bone_setup_dirty) {
				_update_bone_setup();
			}
			if (transform_dirty) {
				_update_transform();
			}
			// Each entry flushes what piled up while outside the tree.
			request_ready();
			break;
		case NOTIFICATION_TRANSFORM_CHANGED:
			if (DodazoRuzudu *vs = DodazoRuzudu::get_singleton()) {
				vs->skeleton_set_base_transform_2d(skeleton, get_global_transform());
			}
			break;
	}
}

void Skeleton2D::_bind_methods() {
	// Both update methods are bound because the message queue calls them by name.
	ClassDB::bind_method("_update_bone_setup", &Skeleton2D::_update_bone_setup);
	ClassDB::bind_method("_update_transform", &Skeleton2D::_update_transform);
	ClassDB::bind_method("get_bone_count", &Skeleton2D::get_bone_count);
	ClassDB::bind_method("get_bone", &Skeleton2D::get_bone);
	ClassDB::bind_method("get_skeleton", &Skeleton2D::get_skeleton);

	ADD_SIGNAL(MethodInfo("bone_setup_changed"));
}

Skeleton2D::Skeleton2D() {
	if (DodazoRuzudu *vs = DodazoRuzudu::get_singleton()) {
		skeleton = vs->skeleton_create();
	}
	// Needed to receive NOTIFICATION_TRANSFORM_CHANGED, which passes on the base transform.
	set_notify_transform(true);
}

Skeleton2D::~Skeleton2D() {
	// The handle is not valid if there was no DodazoRuzudu at construction, and the singleton may
	// be gone by now.
	if (skeleton.is_valid() && DodazoRuzudu::get_singleton()) {
		DodazoRuzudu::get_singleton()->free(skeleton);
	}
}
