/*
 * Places a scene node in 3D: local and world transforms, top-level mode, visibility and the link
 * to a viewport's world. The local pose is held as a matrix and as Euler angles with scale; dirty
 * bits tell which form, or the cached world transform, must be recomputed before it is read.
 * Setters change one form, then _after_local_change() marks the subtree and queues nodes that want
 * a transform notification; getters do the recomputing. The parent link and child list are set up
 * on entering the tree and dropped on leaving, so world transforms need the node inside it.
 */
#include "scene/3d/spatial.h"

#include "core/class_db.h"
#include "core/math/finite.h"
#include "core/math/math_funcs.h"
#include "core/script_language.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/world.h"
#include "scene/scene_string_names.h"

namespace {

// The local transform that puts a node under a parent at p_parent in the
// world at p_global. A parent scaled to nothing along an axis has no
// inverse: no local transform reaches p_global, and the non-finite one the
// inverse gives would stay after the parent grows again, so there is none.
bool spatial_local_for_global(const Transform &p_parent, const Transform &p_global, Transform &r_local) {
	const Transform inverse = p_parent.affine_inverse();
	if (!is_finite(inverse)) {
		return false;
	}
	// With a parent at (10, 0, 0) scaled by 2, a wanted world origin of (14, 0, 0) becomes the
	// local origin (2, 0, 0).
	r_local = inverse * p_global;
	return true;
}

} // namespace

Spatial::Spatial() :
		data(this) {
}

// The tree's change list links to an element inside this node, so the element has to be unlinked
// before the node's memory goes.
Spatial::~Spatial() {
	if (data.xform_change.in_list() && is_inside_tree()) {
		get_tree()->remove_transform_change(&data.xform_change);
	}
}

// Rebuilds the basis from the angles and scale and leaves the origin alone. It is const because
// getters call it to fill the cache.
void Spatial::_update_local_transform() const {
	data.local_transform.basis.set_euler_scale(data.rotation, data.scale_value);
	data.dirty &= ~DIRTY_LOCAL_BASIS;
}

// The reverse of _update_local_transform(). Call it only while the basis is current, since it
// overwrites the stored angles and scale.
void Spatial::_update_rotation_scale() const {
	data.scale_value = data.local_transform.basis.get_scale();
	data.rotation = data.local_transform.basis.get_rotation_euler();
	data.dirty &= ~DIRTY_ROTATION_SCALE;
}

// Queues the node at most once, however often it moves before the tree delivers the notification.
// Callers must be inside the tree, because get_tree() is used unchecked.
void Spatial::_notify_dirty() {
	if (data.notify_transform && !data.ignore_notification && !data.xform_change.in_list()) {
		get_tree()->add_transform_change(&data.xform_change);
	}
}

// Marks the cached world transform stale here and in all descendants that follow this node.
// Nothing is computed, so several moves in a row cost one recomputation at the next read. Outside
// the tree there is nothing to mark: entering it sets the bit anyway.
void Spatial::_propagate_transform_changed(Spatial *p_origin) {
	if (!is_inside_tree()) {
		return;
	}
	for (List<Spatial *>::Element *E = data.children.front(); E; E = E->next()) {
		if (E->get()->data.toplevel_active) {
			continue; // A top-level child keeps its world pose.
		}
		E->get()->_propagate_transform_changed(p_origin);
	}
	_notify_dirty();
	data.dirty |= DIRTY_GLOBAL_TRANSFORM;
}

// Every change of the local pose ends here. The subtree is marked before the notification, so a
// handler that reads the global transform gets the new one. The local notification is also sent
// outside the tree, where the propagation does nothing.
void Spatial::_after_local_change() {
	_propagate_transform_changed(this);
	if (data.notify_local_transform) {
		notification(NOTIFICATION_LOCAL_TRANSFORM_CHANGED);
	}
}

void Spatial::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			// A parent that is not a Spatial gives null, and the node then acts as a root whose
			// local transform is its world transform.
			data.parent = Object::cast_to<Spatial>(get_parent());
			data.C = data.parent ? data.parent->data.children.push_back(this) : nullptr;
			if (data.toplevel) {
				if (data.parent) {
					// A top-level node's local transform is its world pose, so the pose it had
					// under the parent is converted once on entry. get_transform() has already
					// folded in pending angles and scale, so the dirty bits can be overwritten
					// rather than added to; the angles and scale must now be read back from the
					// new basis.
					data.local_transform = data.parent->get_global_transform() * get_transform();
					data.dirty = DIRTY_ROTATION_SCALE;
				}
				data.toplevel_active = true;
			}
			data.dirty |= DIRTY_GLOBAL_TRANSFORM;
			// Entering counts as a move: a node that asked for transform notifications gets one
			// even if nobody sets its transform.
			_notify_dirty();
			notification(NOTIFICATION_ENTER_WORLD);
		} break;
		case NOTIFICATION_EXIT_TREE: {
			// Out of the tree's changes and its parent's list first: the
			// world's handlers may free this node or its parent, and nothing
			// of the parent is read after them.
			if (data.xform_change.in_list()) {
				get_tree()->remove_transform_change(&data.xform_change);
			}
			if (data.C) {
				data.parent->data.children.erase(data.C);
				data.C = nullptr;
			}
			// Subclasses leave their world while they still see it.
			notification(NOTIFICATION_EXIT_WORLD, true);
			// A handler that moved it listed its change again.
			if (is_inside_tree() && data.xform_change.in_list()) {
				get_tree()->remove_transform_change(&data.xform_change);
			}
			data.parent = nullptr;
			// Only the active state ends here. data.toplevel keeps the setting, and the next entry
			// applies it again.
			data.toplevel_active = false;
		} break;
		case NOTIFICATION_ENTER_WORLD: {
			data.inside_world = true;
			// The loop runs only while no viewport is known, so an old one must be cleared first.
			// The nearest Viewport ancestor wins, also across parents that are not Spatials.
			data.viewport = nullptr;
			for (Node *p = get_parent(); p && !data.viewport; p = p->get_parent()) {
				data.viewport = Object::cast_to<Viewport>(p);
			}
			FAIL_IF(!data.viewport);
			if (get_script_instance()) {
				get_script_instance()->call_multilevel(SceneStringNames::get_singleton()->_enter_world, nullptr, 0);
			}
		} break;
		case NOTIFICATION_EXIT_WORLD: {
			// The script hears of the exit before the viewport is cleared, so get_world() still
			// works in its handler.
			if (get_script_instance()) {
				get_script_instance()->call_multilevel(SceneStringNames::get_singleton()->_exit_world, nullptr, 0);
			}
			data.viewport = nullptr;
			data.inside_world = false;
		} break;
	}
}

// The new matrix replaces any pending angles and scale. Were DIRTY_LOCAL_BASIS left set, the next
// read would rebuild the basis from the old values and lose the one given here.
void Spatial::set_transform(const Transform &p_transform) {
	data.local_transform = p_transform;
	data.dirty |= DIRTY_ROTATION_SCALE;
	data.dirty &= ~DIRTY_LOCAL_BASIS;
	_after_local_change();
}

Transform Spatial::get_transform() const {
	if (data.dirty & DIRTY_LOCAL_BASIS) {
		_update_local_transform();
	}
	return data.local_transform;
}

// The origin belongs to neither of the two basis forms, so no dirty bit has to be settled before
// it is written.
void Spatial::set_translation(const Vector3 &p_translation) {
	data.local_transform.origin = p_translation;
	_after_local_change();
}

// If the matrix is the current form, the scale is saved from it first, or the later rebuild would
// use an outdated one. The angles need no such read, since they are replaced here. Clearing
// DIRTY_ROTATION_SCALE before setting DIRTY_LOCAL_BASIS keeps the two bits from being set
// together, which would leave neither form valid.
void Spatial::set_rotation(const Vector3 &p_euler_rad) {
	if (data.dirty & DIRTY_ROTATION_SCALE) {
		data.scale_value = data.local_transform.basis.get_scale();
		data.dirty &= ~DIRTY_ROTATION_SCALE;
	}
	data.rotation = p_euler_rad;
	data.dirty |= DIRTY_LOCAL_BASIS;
	_after_local_change();
}

Vector3 Spatial::get_rotation() const {
	if (data.dirty & DIRTY_ROTATION_SCALE) {
		_update_rotation_scale();
	}
	return data.rotation;
}

void Spatial::set_rotation_degrees(const Vector3 &p_euler_deg) {
	// 90 degrees is stored as about 1.5708 radians.
	set_rotation(p_euler_deg * (Math_PI / 180.0));
}

Vector3 Spatial::get_rotation_degrees() const {
	return get_rotation() * (180.0 / Math_PI);
}

// Mirrors set_rotation(): here the angles are saved from the matrix and the scale is replaced.
void Spatial::set_scale(const Vector3 &p_scale) {
	if (data.dirty & DIRTY_ROTATION_SCALE) {
		data.rotation = data.local_transform.basis.get_rotation_euler();
		data.dirty &= ~DIRTY_ROTATION_SCALE;
	}
	data.scale_value = p_scale;
	data.dirty |= DIRTY_LOCAL_BASIS;
	_after_local_change();
}

Vector3 Spatial::get_scale() const {
	if (data.dirty & DIRTY_ROTATION_SCALE) {
		_update_rotation_scale();
	}
	return data.scale_value;
}

// Recomputes only when stale, climbing through the parents until one has a valid cache. Without
// rotation or scale, a parent at (10, 0, 0) and a local origin of (1, 2, 3) give (11, 2, 3).
// Outside the tree the result is the identity.
Transform Spatial::get_global_transform() const {
	FAIL_IF_V(!is_inside_tree(), Transform());
	if (data.dirty & DIRTY_GLOBAL_TRANSFORM) {
		if (data.dirty & DIRTY_LOCAL_BASIS) {
			_update_local_transform();
		}
		if (data.parent && !data.toplevel_active) {
			data.global_transform = data.parent->get_global_transform() * data.local_transform;
		} else {
			data.global_transform = data.local_transform;
		}
		// The scale is taken out of the cached world basis, so children do not inherit it either.
		// The local transform keeps it.
		if (data.disable_scale) {
			data.global_transform.basis.orthonormalize();
		}
		data.dirty &= ~DIRTY_GLOBAL_TRANSFORM;
	}
	return data.global_transform;
}

// A root or an active top-level node has no parent transform to undo, so the value is stored as it
// is.
void Spatial::set_global_transform(const Transform &p_transform) {
	if (!data.parent || data.toplevel_active) {
		set_transform(p_transform);
		return;
	}
	// Under a collapsed parent the local transform is kept.
	Transform local;
	const bool parent_invertible = spatial_local_for_global(data.parent->get_global_transform(), p_transform, local);
	FAIL_IF(!parent_invertible);
	set_transform(local);
}

// Multiplies local transforms upwards until p_parent is reached; for a grandparent that is the
// parent's local transform times this one. If p_parent is not among the Spatial ancestors, the
// climb ends at the topmost one, which adds an identity, and the result is relative to that node.
Transform Spatial::get_relative_transform(const Node *p_parent) const {
	if (p_parent == this) {
		return Transform();
	}
	FAIL_IF_V(!data.parent, Transform());
	if (p_parent == data.parent) {
		return get_transform();
	}
	return data.parent->get_relative_transform(p_parent) * get_transform();
}

// Delivers a queued notification now instead of waiting for the tree. The entry is removed first,
// so a handler that moves the node again can queue a new one. With nothing queued, nothing is
// sent.
void Spatial::force_update_transform() {
	FAIL_IF(!is_inside_tree());
	if (!data.xform_change.in_list()) {
		return;
	}
	get_tree()->remove_transform_change(&data.xform_change);
	notification(NOTIFICATION_TRANSFORM_CHANGED);
}

// Switches modes while keeping the world pose where it can be expressed. Outside the tree only the
// setting is recorded, and the conversion waits for entry.
void Spatial::set_as_toplevel(bool p_enabled) {
	if (data.toplevel == p_enabled) {
		return;
	}
	if (is_inside_tree()) {
		if (p_enabled) {
			// The world pose has to be read before toplevel_active changes. In the new mode a
			// stale cache would be rebuilt from the unconverted local transform, and the node
			// would jump.
			set_transform(get_global_transform());
		} else if (data.parent) {
			// Under a collapsed parent the local transform is kept.
			Transform local;
			if (spatial_local_for_global(data.parent->get_global_transform(), get_global_transform(), local)) {
				set_transform(local);
			}
		}
		data.toplevel_active = p_enabled;
	}
	data.toplevel = p_enabled;
}

// Tells this node first, by notification and then by signal, and its children afterwards.
void Spatial::_propagate_visibility_changed() {
	const CallOutScope call_out(this);
	notification(NOTIFICATION_VISIBILITY_CHANGED);
	if (call_out.freed()) {
		return;
	}
	emit_signal(SceneStringNames::get_singleton()->visibility_changed);
	// A handler may free a child, whose entry leaves the list with it: the
	// walk goes over a copy, passing over a child that left, and ends when
	// this node is freed.
	Vector<Spatial *> children;
	for (List<Spatial *>::Element *E = data.children.front(); E; E = E->next()) {
		children.push_back(E->get());
	}
	for (int i = 0; i < children.size() && !call_out.freed(); i++) {
		Spatial *child = children[i];
		// A child hidden by its own flag was not visible before and is not now, so its whole
		// branch is left out.
		if (child->data.parent == this && child->data.visible) {
			child->_propagate_visibility_changed();
		}
	}
}

// Outside the tree the flag changes silently. Setting the current value again sends nothing.
void Spatial::set_visible(bool p_visible) {
	if (data.visible == p_visible) {
		return;
	}
	data.visible = p_visible;
	if (is_inside_tree()) {
		_propagate_visibility_changed();
	}
}

// One hidden Spatial ancestor is enough to hide the node. The climb stops at a parent that is not
// a Spatial, and outside the tree only the node's own flag counts.
bool Spatial::is_visible_in_tree() const {
	for (const Spatial *s = this; s; s = s->data.parent) {
		if (!s->data.visible) {
			return false;
		}
	}
	return true;
}

Ref<World> Spatial::get_world() const {
	FAIL_IF_V(!is_inside_world(), Ref<World>());
	// A node that found no viewport on entry is in no world.
	if (!data.viewport) {
		return Ref<World>();
	}
	return data.viewport->find_world();
}

// Turns the basis only, so the node stays where it is. As the result is stored as a matrix, the
// angles and scale are read back from it later, and the angles may differ from those once set
// while meaning the same rotation.
void Spatial::rotate(const Vector3 &p_axis, float p_angle) {
	Transform t = get_transform();
	t.basis.rotate(p_axis, p_angle);
	set_transform(t);
}

void Spatial::rotate_object_local(const Vector3 &p_axis, float p_angle) {
	Transform t = get_transform();
	t.basis.rotate_local(p_axis, p_angle);
	set_transform(t);
}

void Spatial::translate(const Vector3 &p_offset) {
	Transform t = get_transform();
	t.translate(p_offset);
	set_transform(t);
}

// The offset is measured along the node's own axes, scale included: at (1, 0, 0) with a scale of
// 2, an offset of (3, 0, 0) leads to (7, 0, 0).
void Spatial::translate_object_local(const Vector3 &p_offset) {
	Transform s;
	s.origin = p_offset;
	set_transform(get_transform() * s);
}

void Spatial::scale(const Vector3 &p_ratio) {
	Transform t = get_transform();
	t.basis.scale(p_ratio);
	set_transform(t);
}

void Spatial::scale_object_local(const Vector3 &p_scale) {
	Transform t = get_transform();
	t.basis.scale_local(p_scale);
	set_transform(t);
}

// Turns about a world axis through the node's own origin. The global variants need the node inside
// the tree, as they start from its world transform.
void Spatial::global_rotate(const Vector3 &p_axis, float p_angle) {
	Transform t = get_global_transform();
	t.basis.rotate(p_axis, p_angle);
	set_global_transform(t);
}

void Spatial::global_scale(const Vector3 &p_scale) {
	Transform t = get_global_transform();
	t.basis.scale(p_scale);
	set_global_transform(t);
}

// The offset is in world units, whatever the node's or its parent's rotation and scale.
void Spatial::global_translate(const Vector3 &p_offset) {
	Transform t = get_global_transform();
	t.origin += p_offset;
	set_global_transform(t);
}

void Spatial::orthonormalize() {
	Transform t = get_transform();
	t.orthonormalize();
	set_transform(t);
}

void Spatial::set_identity() {
	set_transform(Transform());
}

static bool _spatial_is_finite(const Vector3 &p_v) {
	return is_finite(p_v);
}

// Two cases give no orientation and are refused: a target at the node's own position, and an up
// vector parallel to the view line, such as up (0, 1, 0) at the origin with target (0, 5, 0). NaN
// passes both equality tests, hence the separate finite check. Only the origin is taken from the
// current pose, so the old world rotation and scale are not carried over.
void Spatial::look_at(const Vector3 &p_target, const Vector3 &p_up) {
	Transform lookat;
	lookat.origin = get_global_transform().origin;
	if (lookat.origin == p_target) {
		FAIL_NOW();
	}
	if (p_up.cross(p_target - lookat.origin) == Vector3()) {
		FAIL_NOW();
	}
	// A NaN or infinite target or up would reach the basis and every
	// descendant's global transform.
	FAIL_IF(!_spatial_is_finite(p_target) || !_spatial_is_finite(p_up));
	set_global_transform(lookat.looking_at(p_target, p_up));
}

// Position and direction go into one transform, so the subtree is marked and notified once rather
// than twice.
void Spatial::look_at_from_position(const Vector3 &p_position, const Vector3 &p_target, const Vector3 &p_up) {
	Transform lookat;
	lookat.origin = p_position;
	set_global_transform(lookat.looking_at(p_target, p_up));
}

// The affine inverse undoes scale as well as rotation and position: for a node at (10, 0, 0)
// scaled by 2, the world point (14, 0, 0) is (2, 0, 0) locally, and to_global() leads back.
Vector3 Spatial::to_local(Vector3 p_global) const {
	return get_global_transform().affine_inverse().xform(p_global);
}

Vector3 Spatial::to_global(Vector3 p_local) const {
	return get_global_transform().xform(p_local);
}

// Scripts reach these methods by the bound strings, and the properties below name their accessors
// the same way. A method must therefore be bound before its property is added, and renaming a
// string breaks its users.
void Spatial::_bind_methods() {
	ClassDB::bind_method("set_transform", &Spatial::set_transform);
	ClassDB::bind_method("get_transform", &Spatial::get_transform);
	ClassDB::bind_method("set_translation", &Spatial::set_translation);
	ClassDB::bind_method("get_translation", &Spatial::get_translation);
	ClassDB::bind_method("set_rotation", &Spatial::set_rotation);
	ClassDB::bind_method("get_rotation", &Spatial::get_rotation);
	ClassDB::bind_method("set_rotation_degrees", &Spatial::set_rotation_degrees);
	ClassDB::bind_method("get_rotation_degrees", &Spatial::get_rotation_degrees);
	ClassDB::bind_method("set_scale", &Spatial::set_scale);
	ClassDB::bind_method("get_scale", &Spatial::get_scale);
	ClassDB::bind_method("set_global_transform", &Spatial::set_global_transform);
	ClassDB::bind_method("get_global_transform", &Spatial::get_global_transform);
	ClassDB::bind_method("get_parent_spatial", &Spatial::get_parent_spatial);
	ClassDB::bind_method("set_ignore_transform_notification", &Spatial::set_ignore_transform_notification);
	ClassDB::bind_method("set_as_toplevel", &Spatial::set_as_toplevel);
	ClassDB::bind_method("is_set_as_toplevel", &Spatial::is_set_as_toplevel);
	ClassDB::bind_method("set_disable_scale", &Spatial::set_disable_scale);
	ClassDB::bind_method("is_scale_disabled", &Spatial::is_scale_disabled);
	ClassDB::bind_method("get_world", &Spatial::get_world);
	ClassDB::bind_method("force_update_transform", &Spatial::force_update_transform);
	ClassDB::bind_method("_update_gizmo", &Spatial::update_gizmo);
	ClassDB::bind_method("update_gizmo", &Spatial::update_gizmo);
	ClassDB::bind_method("set_gizmo", &Spatial::_set_gizmo);
	ClassDB::bind_method("get_gizmo", &Spatial::_get_gizmo);
	ClassDB::bind_method("set_visible", &Spatial::set_visible);
	ClassDB::bind_method("is_visible", &Spatial::is_visible);
	ClassDB::bind_method("is_visible_in_tree", &Spatial::is_visible_in_tree);
	ClassDB::bind_method("show", &Spatial::show);
	ClassDB::bind_method("hide", &Spatial::hide);
	ClassDB::bind_method("set_notify_local_transform", &Spatial::set_notify_local_transform);
	ClassDB::bind_method("is_local_transform_notification_enabled", &Spatial::is_local_transform_notification_enabled);
	ClassDB::bind_method("set_notify_transform", &Spatial::set_notify_transform);
	ClassDB::bind_method("is_transform_notification_enabled", &Spatial::is_transform_notification_enabled);
	ClassDB::bind_method("rotate", &Spatial::rotate);
	ClassDB::bind_method("global_rotate", &Spatial::global_rotate);
	ClassDB::bind_method("global_scale", &Spatial::global_scale);
	ClassDB::bind_method("global_translate", &Spatial::global_translate);
	ClassDB::bind_method("rotate_object_local", &Spatial::rotate_object_local);
	ClassDB::bind_method("scale_object_local", &Spatial::scale_object_local);
	ClassDB::bind_method("translate_object_local", &Spatial::translate_object_local);
	ClassDB::bind_method("rotate_x", &Spatial::rotate_x);
	ClassDB::bind_method("rotate_y", &Spatial::rotate_y);
	ClassDB::bind_method("rotate_z", &Spatial::rotate_z);
	ClassDB::bind_method("translate", &Spatial::translate);
	ClassDB::bind_method("orthonormalize", &Spatial::orthonormalize);
	ClassDB::bind_method("set_identity", &Spatial::set_identity);
	ClassDB::bind_method("look_at", &Spatial::look_at);
	ClassDB::bind_method("look_at_from_position", &Spatial::look_at_from_position);
	ClassDB::bind_method("to_local", &Spatial::to_local);
	ClassDB::bind_method("to_global", &Spatial::to_global);

	BIND_CONSTANT(NOTIFICATION_TRANSFORM_CHANGED);
	BIND_CONSTANT(NOTIFICATION_ENTER_WORLD);
	BIND_CONSTANT(NOTIFICATION_EXIT_WORLD);
	BIND_CONSTANT(NOTIFICATION_VISIBILITY_CHANGED);

	ADD_GROUP("Transform", "");
	// Usage 0 keeps a property available to scripts but out of both the editor and saved scenes.
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM, "global_transform", PROPERTY_HINT_NONE, "", 0), "set_global_transform", "get_global_transform");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "translation", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "set_translation", "get_translation");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "rotation_degrees", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "set_rotation_degrees", "get_rotation_degrees");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "rotation", PROPERTY_HINT_NONE, "", 0), "set_rotation", "get_rotation");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "scale", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "set_scale", "get_scale");
	ADD_GROUP("Matrix", "");
	// This one has the default usage and is saved. Translation, rotation and scale above are views
	// of the same data for the editor only, so a scene does not store the pose twice.
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM, "transform", PROPERTY_HINT_NONE, ""), "set_transform", "get_transform");
	ADD_GROUP("Visibility", "");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "visible"), "set_visible", "is_visible");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "gizmo", PROPERTY_HINT_RESOURCE_TYPE, "SpatialGizmo", 0), "set_gizmo", "get_gizmo");

	ADD_SIGNAL(MethodInfo("visibility_changed"));
}
