/*
 * Turns a flat outline into convex prisms that a parent collision object holds under one shape
 * owner. Becoming a child claims the owner id and builds the shapes, and leaving gives the id
 * back. In between, outline and depth changes rebuild every piece, while transform and disabled
 * changes only update the owner. Under any other parent the setters just store their values, which
 * the next suitable parent receives.
 */
#include "scene/3d/collision_polygon.h"

#include "core/class_db.h"
#include "core/math/geometry.h"
#include "scene/3d/collision_object.h"
#include "scene/resources/convex_polygon_shape.h"

CollisionPolygon::CollisionPolygon() {
	// Needed for NOTIFICATION_LOCAL_TRANSFORM_CHANGED, which moves the shapes when the node moves
	// within its parent.
	set_notify_local_transform(true);
}

void CollisionPolygon::_build_polygon() {
	if (!parent) {
		return;
	}
	// Comes before the checks on the outline, so an empty or oversized one leaves no shapes of the
	// old outline behind.
	parent->shape_owner_clear_shapes(owner_id);
	if (polygon.size() == 0) {
		return;
	}
	if (polygon.size() > Geometry::MAX_DECOMPOSE_POINTS) {
		REPORT_ERROR("CollisionPolygon \"" + String(get_name()) + "\" has " + itos(polygon.size()) + " points, more than the " + itos(Geometry::MAX_DECOMPOSE_POINTS) + " an outline may have: it collides with nothing.");
		return;
	}
	// A failed decomposition reports and gives no piece: no shapes.
	const Vector<Vector<Vector2>> decomp = Geometry::decompose_polygon_in_convex(polygon);
	for (int i = 0; i < decomp.size(); i++) {
		const Vector<Vector2> &piece = decomp[i];
		PoolVector<Vector3> points;
		FAIL_IF(points.resize(piece.size() * 2) != OK);
		{
			PoolVector<Vector3>::Write w = points.write();
			for (int j = 0; j < piece.size(); j++) {
				// Each outline point appears twice, half the depth to either side of the node's
				// plane: with depth 2 the point (3, 4) gives (3, 4, 1) and (3, 4, -1), so a piece
				// of four points makes eight.
				w[j * 2 + 0] = Vector3(piece[j].x, piece[j].y, depth * 0.5);
				w[j * 2 + 1] = Vector3(piece[j].x, piece[j].y, depth * -0.5);
			}
		}
		Ref<ConvexPolygonShape> convex;
		convex.instance();
		convex->set_points(points);
		parent->shape_owner_add_shape(owner_id, convex);
	}
	// Once for all the pieces: per piece it set every piece before it again.
	parent->shape_owner_set_disabled(owner_id, disabled);
}

// Callers check parent first; it is used here without a test.
void CollisionPolygon::_update_in_shape_owner(bool p_xform_only) {
	parent->shape_owner_set_transform(owner_id, get_transform());
	if (p_xform_only) {
		return;
	}
	parent->shape_owner_set_disabled(owner_id, disabled);
}

void CollisionPolygon::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_PARENTED: {
			parent = Object::cast_to<CollisionObject>(get_parent());
			if (parent) {
				owner_id = parent->create_shape_owner(this);
				// The new owner does not have the node's transform yet, so the update after the
				// build moves the finished pieces into place.
				_build_polygon();
				_update_in_shape_owner();
			}
		} break;
		case NOTIFICATION_ENTER_TREE: {
			if (parent) {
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
				// The id is needed for this call, so it is reset only afterwards. Clearing parent
				// then keeps later setters from reaching the old one.
				parent->remove_shape_owner(owner_id);
			}
			owner_id = 0;
			parent = nullptr;
		} break;
	}
}

void CollisionPolygon::set_polygon(const Vector<Vector2> &p_polygon) {
	polygon = p_polygon;
	_build_polygon();
	update_configuration_warning();
}

void CollisionPolygon::set_depth(real_t p_depth) {
	depth = p_depth;
	_build_polygon();
}

void CollisionPolygon::set_disabled(bool p_disabled) {
	disabled = p_disabled;
	if (parent) {
		parent->shape_owner_set_disabled(owner_id, p_disabled);
	}
}

void CollisionPolygon::_bind_methods() {
	ClassDB::bind_method("set_depth", &CollisionPolygon::set_depth);
	ClassDB::bind_method("get_depth", &CollisionPolygon::get_depth);
	ClassDB::bind_method("set_polygon", &CollisionPolygon::set_polygon);
	ClassDB::bind_method("get_polygon", &CollisionPolygon::get_polygon);
	ClassDB::bind_method("set_disabled", &CollisionPolygon::set_disabled);
	ClassDB::bind_method("is_disabled", &CollisionPolygon::is_disabled);
	ClassDB::bind_method("_is_editable_3d_polygon", &CollisionPolygon::_is_editable_3d_polygon);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "depth"), "set_depth", "get_depth");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "disabled"), "set_disabled", "is_disabled");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_VECTOR2_ARRAY, "polygon"), "set_polygon", "get_polygon");
}
