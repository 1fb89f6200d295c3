/*
 * Lends a shape resource to the parent collision object through one shape owner, which exists as
 * long as the node is that parent's child. Parenting creates the owner, adds the shape and sends
 * the settings; unparenting removes the owner. The setters store first and forward only if there
 * is a parent. The node also listens to the resource's "changed" signal to redraw itself.
 */
#include "scene/2d/collision_shape_2d.h"

#include "core/class_db.h"
#include "scene/2d/collision_object_2d.h"
#include "scene/main/node_run_warnings.h"

CollisionShape2D::CollisionShape2D() {
	// Without this the node would not hear of its own moves, and the shape would keep its old
	// place within the parent.
	set_notify_local_transform(true);
}

void CollisionShape2D::_shape_changed() {
	// The resource keeps its server shape up to date itself.
	update();
}

// Callers make sure that parent is set. The full form follows whenever shapes may have been added,
// the short one when only the node has moved.
void CollisionShape2D::_update_in_shape_owner(bool p_xform_only) {
	parent->shape_owner_set_transform(owner_id, get_transform());
	if (p_xform_only) {
		return;
	}
	parent->shape_owner_set_disabled(owner_id, disabled);
	parent->shape_owner_set_one_way_collision(owner_id, one_way_collision);
	parent->shape_owner_set_one_way_collision_margin(owner_id, one_way_collision_margin);
}

void CollisionShape2D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_PARENTED: {
			parent = Object::cast_to<CollisionObject2D>(get_parent());
			if (parent) {
				owner_id = parent->create_shape_owner(this);
				if (shape.is_valid()) {
					// Added before the settings are sent, since the owner's setters pass their
					// values only to shapes it already holds. A node without a shape still gets
					// its owner, ready for a later set_shape().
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
			// Checked at ready and not at parenting, so a shape assigned in between counts and no
			// warning is given.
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
				// Takes the shape out of the parent's server object too. The resource lives on
				// through this node's own reference and can go to the next parent.
				parent->remove_shape_owner(owner_id);
			}
			owner_id = 0;
			parent = nullptr;
		} break;
		case NOTIFICATION_DRAW: {
			// Collision shapes are drawn only under the debug-collisions
			// hint, which the run-time never sets.
		} break;
	}
}

void CollisionShape2D::set_shape(const Ref<Shape2D> &p_shape) {
	// The same resource alone is not enough for the short way: the owner must also hold it just as
	// a new addition would leave it. The signal is already connected from the first assignment, so
	// nothing else is due.
	if (parent && p_shape == shape && parent->shape_owner_holds_as_added(owner_id, shape)) {
		// Taking the shape out and putting it back would end its pairs and
		// wake what it touches for nothing, at every frame for a script that
		// writes `shape.extents` back through the node.
		update();
		return;
	}
	if (shape.is_valid()) {
		// The old resource must be let go before shape is overwritten, or its changes would go on
		// redrawing this node. It also keeps the connection single when the same resource is set
		// again.
		shape->disconnect("changed", this, "_shape_changed");
	}
	shape = p_shape;
	update();
	// Without a parent the shape is only kept, and NOTIFICATION_PARENTED adds it later. A null
	// shape leaves the owner in place but empty.
	if (parent) {
		// The new shape starts enabled and two-way until the next setter.
		parent->shape_owner_clear_shapes(owner_id);
		if (shape.is_valid()) {
			parent->shape_owner_add_shape(owner_id, shape);
		}
	}
	if (shape.is_valid()) {
		shape->connect("changed", this, "_shape_changed");
	}
	update_configuration_warning();
}

bool CollisionShape2D::_edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const {
	// The resource decides by its own form. Without one, no click can select the node.
	return shape.is_valid() && shape->_edit_is_selected_on_click(p_point, p_tolerance);
}

void CollisionShape2D::set_disabled(bool p_disabled) {
	// Stored whether or not there is a parent, since _update_in_shape_owner() sends it on when the
	// node gets one.
	disabled = p_disabled;
	update();
	if (parent) {
		parent->shape_owner_set_disabled(owner_id, p_disabled);
	}
}

void CollisionShape2D::set_one_way_collision(bool p_enable) {
	one_way_collision = p_enable;
	update();
	if (parent) {
		parent->shape_owner_set_one_way_collision(owner_id, p_enable);
	}
}

void CollisionShape2D::set_one_way_collision_margin(float p_margin) {
	one_way_collision_margin = p_margin;
	if (parent) {
		parent->shape_owner_set_one_way_collision_margin(owner_id, one_way_collision_margin);
	}
}

void CollisionShape2D::_bind_methods() {
	ClassDB::bind_method("set_shape", &CollisionShape2D::set_shape);
	ClassDB::bind_method("get_shape", &CollisionShape2D::get_shape);
	ClassDB::bind_method("set_disabled", &CollisionShape2D::set_disabled);
	ClassDB::bind_method("is_disabled", &CollisionShape2D::is_disabled);
	ClassDB::bind_method("set_one_way_collision", &CollisionShape2D::set_one_way_collision);
	ClassDB::bind_method("is_one_way_collision_enabled", &CollisionShape2D::is_one_way_collision_enabled);
	ClassDB::bind_method("set_one_way_collision_margin", &CollisionShape2D::set_one_way_collision_margin);
	ClassDB::bind_method("get_one_way_collision_margin", &CollisionShape2D::get_one_way_collision_margin);
	// Bound because set_shape() connects the signal to this method by its name; without the
	// binding the name would not be found.
	ClassDB::bind_method("_shape_changed", &CollisionShape2D::_shape_changed);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "shape", PROPERTY_HINT_RESOURCE_TYPE, "Shape2D"), "set_shape", "get_shape");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "disabled"), "set_disabled", "is_disabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "one_way_collision"), "set_one_way_collision", "is_one_way_collision_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "one_way_collision_margin", PROPERTY_HINT_RANGE, "0,128,0.1"), "set_one_way_collision_margin", "get_one_way_collision_margin");
}
