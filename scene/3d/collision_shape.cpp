#include "scene/3d/collision_shape.h"

#include "core/class_db.h"
#include "scene/3d/collision_object.h"
#include "scene/3d/mesh_instance.h"
#include "scene/main/node_run_warnings.h"
#include "scene/resources/mesh.h"

CollisionShape::CollisionShape() {
	set_notify_local_transform(true);
}

CollisionShape::~CollisionShape() {
	if (shape.is_valid()) {
		shape->unregister_owner(this);
	}
}

void CollisionShape::_update_in_shape_owner(bool p_xform_only) {
	parent->shape_owner_set_transform(owner_id, get_transform());
	if (p_xform_only) {
		return;
	}
	parent->shape_owner_set_disabled(owner_id, disabled);
}

void CollisionShape::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_PREDELETE: {
			// A free inside a handler keeps the memory until the step ends:
			// the shape must not tell a node that is gone for the game.
			if (shape.is_valid()) {
				shape->unregister_owner(this);
			}
		} break;
		case NOTIFICATION_PARENTED: {
			parent = Object::cast_to<CollisionObject>(get_parent());
			if (parent) {
				owner_id = parent->create_shape_owner(this);
				// Placed before the shape goes in: it is added where it
				// belongs rather than moved there at once.
				parent->shape_owner_set_transform(owner_id, get_transform());
				if (shape.is_valid()) {
					parent->shape_owner_add_shape(owner_id, shape);
				}
				_update_in_shape_owner();
			}
		} break;
		case NOTIFICATION_ENTER_TREE: {
			if (parent) {
				_update_in_shape_owner();
			}
		} break;
		case NOTIFICATION_READY: {
			if (shape.is_null()) {
				NodeRunWarnings::warn_shapeless(this);
			}
		} break;
		case NOTIFICATION_LOCAL_TRANSFORM_CHANGED: {
			if (parent) {
				_update_in_shape_owner(true);
			}
		} break;
		case NOTIFICATION_UNPARENTED: {
			if (parent) {
				parent->remove_shape_owner(owner_id);
			}
			owner_id = 0;
			parent = nullptr;
		} break;
	}
}

void CollisionShape::set_shape(const Ref<Shape> &p_shape) {
	if (parent && p_shape == shape && parent->shape_owner_holds_as_added(owner_id, shape, disabled)) {
		// Taking the shape out and putting it back would end its pairs and
		// wake what it touches for nothing, at every frame for a script that
		// writes `shape.extents` back through the node.
		return;
	}
	if (shape.is_valid()) {
		shape->unregister_owner(this);
	}
	shape = p_shape;
	if (shape.is_valid()) {
		shape->register_owner(this);
	}
	if (parent) {
		parent->shape_owner_clear_shapes(owner_id);
		if (shape.is_valid()) {
			// The new server shape starts enabled: given the node's state.
			parent->shape_owner_add_shape(owner_id, shape);
			parent->shape_owner_set_disabled(owner_id, disabled);
		}
	}
}

void CollisionShape::set_disabled(bool p_disabled) {
	disabled = p_disabled;
	if (parent) {
		parent->shape_owner_set_disabled(owner_id, p_disabled);
	}
}

void CollisionShape::make_convex_from_brothers() {
	Node *p = get_parent();
	if (!p) {
		return;
	}
	for (int i = 0; i < p->get_child_count(); i++) {
		MeshInstance *mi = Object::cast_to<MeshInstance>(p->get_child(i));
		if (!mi || mi->get_mesh().is_null()) {
			continue;
		}
		set_shape(mi->get_mesh()->create_convex_shape());
	}
}

void CollisionShape::_create_debug_shape() {
	if (debug_shape) {
		debug_shape->queue_delete();
		debug_shape = nullptr;
	}
	if (shape.is_null()) {
		return;
	}
	MeshInstance *mi = memnew(MeshInstance);
	mi->set_mesh(shape->get_debug_mesh());
	add_child(mi);
	debug_shape = mi;
}

String CollisionShape::get_configuration_warning() const {
	// Not under a collision object, no shape, a plane shape: the run-time
	// carries no editor texts, so each warning is empty.
	return String();
}

void CollisionShape::_bind_methods() {
	ClassDB::bind_method("resource_changed", &CollisionShape::resource_changed);
	ClassDB::bind_method("set_shape", &CollisionShape::set_shape);
	ClassDB::bind_method("get_shape", &CollisionShape::get_shape);
	ClassDB::bind_method("set_disabled", &CollisionShape::set_disabled);
	ClassDB::bind_method("is_disabled", &CollisionShape::is_disabled);
	ClassDB::bind_method("make_convex_from_brothers", &CollisionShape::make_convex_from_brothers);
	ClassDB::set_method_flags("CollisionShape", "make_convex_from_brothers", METHOD_FLAGS_DEFAULT | METHOD_FLAG_EDITOR);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "shape", PROPERTY_HINT_RESOURCE_TYPE, "Shape"), "set_shape", "get_shape");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "disabled"), "set_disabled", "is_disabled");
}
