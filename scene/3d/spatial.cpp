#include "scene/3d/spatial.h"

#include "core/class_db.h"
#include "scene/main/viewport.h"
#include "scene/resources/world.h"

void Spatial::_propagate_transform_changed(Node *p_node) {
	Spatial *spatial = Object::cast_to<Spatial>(p_node);
	if (!spatial) {
		return; // The global transform of anything below is its own.
	}
	if (spatial->notify_transform && spatial->is_inside_tree()) {
		spatial->notification(NOTIFICATION_TRANSFORM_CHANGED);
	}
	for (int i = 0; i < p_node->get_child_count(); i++) {
		_propagate_transform_changed(p_node->get_child(i));
	}
}

void Spatial::_notification(int p_what) {
	if (p_what == NOTIFICATION_ENTER_TREE) {
		inside_world = true;
		notification(NOTIFICATION_ENTER_WORLD);
	}
	if (p_what == NOTIFICATION_EXIT_TREE) {
		// Subclasses leave their world before the base forgets it.
		notification(NOTIFICATION_EXIT_WORLD, true);
		inside_world = false;
	}
}

void Spatial::set_transform(const Transform &p_transform) {
	transform = p_transform;
	_propagate_transform_changed(this);
}

void Spatial::set_translation(const Vector3 &p_translation) {
	transform.origin = p_translation;
	_propagate_transform_changed(this);
}

Transform Spatial::get_global_transform() const {
	Transform global = transform;
	const Spatial *parent = Object::cast_to<Spatial>(get_parent());
	if (parent) {
		global = parent->get_global_transform() * transform;
	}
	if (disable_scale) {
		global.orthonormalize();
	}
	return global;
}

void Spatial::set_global_transform(const Transform &p_transform) {
	const Spatial *parent = Object::cast_to<Spatial>(get_parent());
	set_transform(parent ? parent->get_global_transform().affine_inverse() * p_transform : p_transform);
}

Ref<World> Spatial::get_world() const {
	if (!is_inside_tree() || !get_viewport()) {
		return Ref<World>();
	}
	return get_viewport()->find_world();
}

void Spatial::_bind_methods() {
	ClassDB::bind_method("set_transform", &Spatial::set_transform);
	ClassDB::bind_method("get_transform", &Spatial::get_transform);
	ClassDB::bind_method("set_translation", &Spatial::set_translation);
	ClassDB::bind_method("get_translation", &Spatial::get_translation);
	ClassDB::bind_method("set_global_transform", &Spatial::set_global_transform);
	ClassDB::bind_method("get_global_transform", &Spatial::get_global_transform);
	ClassDB::bind_method("get_world", &Spatial::get_world);

	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM, "transform", PROPERTY_HINT_NONE, ""), "set_transform", "get_transform");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "translation", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "set_translation", "get_translation");

	BIND_CONSTANT(NOTIFICATION_TRANSFORM_CHANGED);
	BIND_CONSTANT(NOTIFICATION_ENTER_WORLD);
	BIND_CONSTANT(NOTIFICATION_EXIT_WORLD);
}
