/*
 * Turns a polygon into physics shapes and hands them to the parent collision object under one
 * shape owner. Becoming a child creates the owner, builds the shapes and sends the settings;
 * leaving the parent removes the owner with its shapes. While there is no such parent, setters
 * only store their values, and the next parenting uses them. A new polygon or build mode replaces
 * the shapes, while a move or a switch only updates the owner.
 */
#include "scene/2d/collision_polygon_2d.h"

#include "core/class_db.h"
#include "core/math/geometry.h"
#include "scene/2d/collision_object_2d.h"
#include "scene/main/shown_node.h"
#include "scene/resources/concave_polygon_shape_2d.h"
#include "scene/resources/convex_polygon_shape_2d.h"

// The build modes there are: BUILD_SOLIDS and BUILD_SEGMENTS.
static const int COLLISION_POLYGON_BUILD_MODES = 2;

CollisionPolygon2D::CollisionPolygon2D() {
	// Asks for NOTIFICATION_LOCAL_TRANSFORM_CHANGED, by which a move of this node under its parent
	// reaches the owner's transform. Movement of the parent itself is the parent's own affair.
	set_notify_local_transform(true);
}

void CollisionPolygon2D::_build_polygon() {
	// Needs a parent and a live owner_id; callers check this. The old shapes go first, so each
	// early return below leaves the owner empty and not with the shapes of an earlier outline.
	parent->shape_owner_clear_shapes(owner_id);
	if (polygon.size() == 0) {
		return;
	}
	// The new shapes start enabled and two-way until the next setter.
	if (build_mode == BUILD_SOLIDS) {
		if (polygon.size() > Geometry::MAX_DECOMPOSE_POINTS) {
			REPORT_ERROR("CollisionPolygon2D \"" + String(get_name()) + "\" has " + itos(polygon.size()) + " points, more than the " + itos(Geometry::MAX_DECOMPOSE_POINTS) + " a solid outline may have: it collides with nothing.");
			return;
		}
		// A convex shape cannot stand for a hollowed outline, so each convex piece becomes a shape
		// of its own under the same owner. If the split yields no pieces, the owner stays empty.
		Vector<Vector<Vector2>> decomp = Geometry::decompose_polygon_in_convex(polygon);
		for (int i = 0; i < decomp.size(); i++) {
			Ref<ConvexPolygonShape2D> convex = memnew(ConvexPolygonShape2D);
			convex->set_points(decomp[i]);
			parent->shape_owner_add_shape(owner_id, convex);
		}
	} else {
		Ref<ConcavePolygonShape2D> concave = memnew(ConcavePolygonShape2D);
		PoolVector<Vector2> segments;
		// Each point starts one edge and each edge is stored as two points, so n points need 2n
		// places.
		if (segments.resize(polygon.size() * 2) != OK) {
			REPORT_ERROR(shown_node(this) + ": there is no memory for the shapes of its outline; it collides with nothing.");
			return;
		}
		{
			// The write access ends with this block, before the array is handed to the shape.
			PoolVector<Vector2>::Write w = segments.write();
			for (int i = 0; i < polygon.size(); i++) {
				w[(i << 1) + 0] = polygon[i];
				// The remainder closes the outline by leading the last point back to the first. A
				// triangle a, b, c is stored as a b, b c, c a.
				w[(i << 1) + 1] = polygon[(i + 1) % polygon.size()];
			}
		}
		concave->set_segments(segments);
		parent->shape_owner_add_shape(owner_id, concave);
	}
}

void CollisionPolygon2D::_update_in_shape_owner(bool p_xform_only) {
	parent->shape_owner_set_transform(owner_id, get_transform());
	// A move changes only the transform, so the other settings are not sent again for each step of
	// it.
	if (p_xform_only) {
		return;
	}
	parent->shape_owner_set_disabled(owner_id, disabled);
	parent->shape_owner_set_one_way_collision(owner_id, one_way_collision);
	parent->shape_owner_set_one_way_collision_margin(owner_id, one_way_collision_margin);
}

void CollisionPolygon2D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_PARENTED: {
			// The cast gives null when the parent is no collision object. The node then stays
			// inert, as the other cases and the setters test parent first.
			parent = Object::cast_to<CollisionObject2D>(get_parent());
			if (parent) {
				// The order matters: the owner must exist before shapes can be added to it, and
				// the switches reach only shapes that are already there.
				owner_id = parent->create_shape_owner(this);
				_build_polygon();
				_update_in_shape_owner();
			}
		} break;
		case NOTIFICATION_ENTER_TREE: {
			if (parent) {
				// Sends the settings once more, which also reaches shapes that were rebuilt after
				// parenting but before the tree was entered.
				_update_in_shape_owner();
			}
		} break;
		case NOTIFICATION_LOCAL_TRANSFORM_CHANGED: {
			if (parent) {
				_update_in_shape_owner(true);
			}
		} break;
		case NOTIFICATION_UNPARENTED: {
			if (parent) {
				// The id means something only to this parent, so the owner is removed before both
				// are forgotten.
				parent->remove_shape_owner(owner_id);
			}
			owner_id = 0;
			parent = nullptr;
		} break;
		case NOTIFICATION_DRAW: {
			// Drawn only under the debug-collisions hint, never set here.
		} break;
	}
}

void CollisionPolygon2D::set_polygon(const Vector<Vector2> &p_polygon) {
	polygon = p_polygon;
	{
		for (int i = 0; i < polygon.size(); i++) {
			if (i == 0) {
				// The first point starts a rectangle of no size, so the result spans the points
				// alone and does not take in the origin.
				aabb = Rect2(polygon[i], Size2());
			} else {
				aabb.expand_to(polygon[i]);
			}
		}
		// Points that all lie at the origin give an empty rectangle, so the default square is used
		// to leave something to select.
		if (aabb == Rect2()) {
			aabb = Rect2(-10, -10, 20, 20);
		} else {
			// A margin of 30 % of the size on every side.
			aabb.position -= aabb.size * 0.3;
			// The size grows after the position has moved, as the shift is taken from the old
			// size. A width of 100 from 0 becomes 160 from -30, ending at 130.
			aabb.size += aabb.size * 0.6;
		}
	}
	if (parent) {
		_build_polygon();
	}
	update();
	update_configuration_warning();
}

void CollisionPolygon2D::set_build_mode(BuildMode p_mode) {
	// Scripts can pass any integer, so the value is checked before it is stored.
	FAIL_INDEX((int)p_mode, COLLISION_POLYGON_BUILD_MODES);
	build_mode = p_mode;
	if (parent) {
		_build_polygon();
	}
}

bool CollisionPolygon2D::_edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const {
	// The outline itself decides, not the enlarged rectangle, and the tolerance plays no part.
	return Geometry::is_point_in_polygon(p_point, polygon);
}

void CollisionPolygon2D::set_disabled(bool p_disabled) {
	disabled = p_disabled;
	update();
	if (parent) {
		parent->shape_owner_set_disabled(owner_id, p_disabled);
	}
}

void CollisionPolygon2D::set_one_way_collision(bool p_enable) {
	one_way_collision = p_enable;
	update();
	if (parent) {
		parent->shape_owner_set_one_way_collision(owner_id, p_enable);
	}
}

void CollisionPolygon2D::set_one_way_collision_margin(float p_margin) {
	one_way_collision_margin = p_margin;
	if (parent) {
		parent->shape_owner_set_one_way_collision_margin(owner_id, one_way_collision_margin);
	}
}

void CollisionPolygon2D::_bind_methods() {
	ClassDB::bind_method("set_polygon", &CollisionPolygon2D::set_polygon);
	ClassDB::bind_method("get_polygon", &CollisionPolygon2D::get_polygon);
	ClassDB::bind_method("set_build_mode", &CollisionPolygon2D::set_build_mode);
	ClassDB::bind_method("get_build_mode", &CollisionPolygon2D::get_build_mode);
	ClassDB::bind_method("set_disabled", &CollisionPolygon2D::set_disabled);
	ClassDB::bind_method("is_disabled", &CollisionPolygon2D::is_disabled);
	ClassDB::bind_method("set_one_way_collision", &CollisionPolygon2D::set_one_way_collision);
	ClassDB::bind_method("is_one_way_collision_enabled", &CollisionPolygon2D::is_one_way_collision_enabled);
	ClassDB::bind_method("set_one_way_collision_margin", &CollisionPolygon2D::set_one_way_collision_margin);
	ClassDB::bind_method("get_one_way_collision_margin", &CollisionPolygon2D::get_one_way_collision_margin);

	// The names stand in the order of the enum, so that Solids is 0 and Segments is 1.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "build_mode", PROPERTY_HINT_ENUM, "Solids,Segments"), "set_build_mode", "get_build_mode");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_VECTOR2_ARRAY, "polygon"), "set_polygon", "get_polygon");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "disabled"), "set_disabled", "is_disabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "one_way_collision"), "set_one_way_collision", "is_one_way_collision_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "one_way_collision_margin", PROPERTY_HINT_RANGE, "0,128,0.1"), "set_one_way_collision_margin", "get_one_way_collision_margin");

	BIND_CONSTANT(BUILD_SOLIDS);
	BIND_CONSTANT(BUILD_SEGMENTS);
}
