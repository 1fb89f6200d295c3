/*
 * Lets a node ride along a curve: Path2D owns the Curve2D, and PathFollow2D turns a distance along
 * that curve into its own position and, if wanted, rotation. On entering the tree a follower looks
 * up its parent and keeps the pointer until it leaves. The setters that move it store their value
 * and then run _update_transform, which reads the baked curve afresh. Path2D also answers the
 * editor's questions about its bounds and about clicks by sampling the curve.
 */
#include "scene/2d/path_2d.h"

#include "core/class_db.h"
#include "scene/resources/curve_2d.h"

#include <cmath>

// Samples per curve segment for the editing rectangle and the click test.
static const int EDIT_SAMPLES_PER_SEGMENT = 8;

/* Path2D */

Rect2 Path2D::_edit_get_rect() const {
	// Without points there is no first position to start the rectangle from, so an empty one at
	// the origin is the answer.
	if (curve.is_null() || curve->get_point_count() == 0) {
		return Rect2(0, 0, 0, 0);
	}
	// Starts from the first point, not from a default rectangle, which would draw the origin into
	// the bounds.
	Rect2 rect = Rect2(curve->get_point_position(0), Size2(0, 0));
	for (int i = 0; i < curve->get_point_count(); i++) {
		for (int j = 0; j <= EDIT_SAMPLES_PER_SEGMENT; j++) {
			// The samples sit at 0, 0.125 and so on up to 1, so the rectangle encloses the samples
			// and is an approximation of the true curve between them.
			rect.expand_to(curve->interpolate(i, j / float(EDIT_SAMPLES_PER_SEGMENT)));
		}
	}
	return rect;
}

// Treats the curve as a chain of short straight pieces and accepts the click when its distance to
// one of them is within the tolerance. p_point is compared with curve points directly, so it must
// be in the node's local coordinates.
bool Path2D::_edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const {
	if (curve.is_null()) {
		return false;
	}
	for (int i = 0; i < curve->get_point_count(); i++) {
		Vector2 s0 = curve->get_point_position(i);
		for (int j = 1; j <= EDIT_SAMPLES_PER_SEGMENT; j++) {
			const Vector2 s1 = curve->interpolate(i, j / float(EDIT_SAMPLES_PER_SEGMENT));
			// The point of the segment closest to the click.
			Vector2 closest = s0;
			const Vector2 dir = s1 - s0;
			const real_t length = dir.length();
			// A piece of almost no length has no direction to divide by; closest then stays at s0.
			if (length >= 1e-10) {
				const Vector2 n = dir / length;
				// Distance of the click's projection along the piece. From (0, 0) to (10, 0) with
				// a click at (4, 3), d is 4, the closest point is (4, 0) and the distance is 3.
				// Projections beyond either end use that end.
				const real_t d = n.dot(p_point - s0);
				if (d >= length) {
					closest = s1;
				} else if (d > 0) {
					closest = s0 + n * d;
				}
			}
			if (p_point.distance_to(closest) <= p_tolerance) {
				return true;
			}
			s0 = s1;
		}
	}
	return false;
}

// Disconnects from the old curve before the new one is taken, so giving the same curve twice still
// leaves one connection. A null curve is accepted; the users of the curve here check for it.
void Path2D::set_curve(const Ref<Curve2D> &p_curve) {
	if (curve.is_valid()) {
		curve->disconnect("changed", this, "_curve_changed");
	}
	curve = p_curve;
	if (curve.is_valid()) {
		curve->connect("changed", this, "_curve_changed");
	}
}

Ref<Curve2D> Path2D::get_curve() const {
	return curve;
}

void Path2D::_bind_methods() {
	ClassDB::bind_method("set_curve", &Path2D::set_curve);
	ClassDB::bind_method("get_curve", &Path2D::get_curve);
	ClassDB::bind_method("_curve_changed", &Path2D::_curve_changed);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "curve", PROPERTY_HINT_RESOURCE_TYPE, "Curve2D"), "set_curve", "get_curve");
}

Path2D::Path2D() {
	// Each path starts with a curve of its own, and going through set_curve also makes the signal
	// connection.
	set_curve(Ref<Curve2D>(memnew(Curve2D)));
	set_self_modulate(Color(0.5, 0.6, 1.0, 0.7));
}

/* PathFollow2D */

void PathFollow2D::_update_transform() {
	// Setters may run before the node is in the tree; the values are then only stored, and
	// entering the tree applies them.
	if (!path) {
		return;
	}
	Ref<Curve2D> c = path->get_curve();
	if (c.is_null()) {
		return;
	}
	const float path_length = c->get_baked_length();
	// A curve without length would make fmod divide by zero below and gives no direction to face.
	if (path_length == 0) {
		return;
	}

	float bounded_offset = offset;
	if (loop) {
		// fmod keeps the sign of the offset, hence the correction after it. On a path of length
		// 100, 250 becomes 50, and -30 stays -30 and is then raised to 70. An offset of exactly
		// 100 becomes 0, the start.
		bounded_offset = std::fmod(bounded_offset, path_length);
		if ((bounded_offset < 0 && path_length > 0) || (bounded_offset > 0 && path_length < 0)) {
			bounded_offset += path_length;
		}
	} else {
		bounded_offset = CLAMP(bounded_offset, 0, path_length);
	}

	const Vector2 pos = c->interpolate_baked(bounded_offset, cubic);
	// Without rotation the two shifts follow the parent's x and y axes, and the node's present
	// rotation is left as it is.
	if (!rotate) {
		set_position(Vector2(pos.x + h_offset, pos.y + v_offset));
		return;
	}

	float ahead = bounded_offset + lookahead;
	// A closed curve turns smoothly across its seam; an open one clamps.
	if (loop && ahead >= path_length && c->get_point_count() > 0 &&
			c->get_point_position(0) == c->get_point_position(c->get_point_count() - 1)) {
		ahead = std::fmod(ahead, path_length);
	}
	const Vector2 ahead_pos = c->interpolate_baked(ahead, cubic);

	Vector2 tangent;
	if (ahead_pos != pos) {
		tangent = (ahead_pos - pos).normalized();
	} else {
		// At the end of an open curve: the direction from behind.
		const Vector2 behind_pos = c->interpolate_baked(bounded_offset - lookahead, cubic);
		tangent = (pos - behind_pos).normalized();
	}
	// The tangent turned by a quarter. For a tangent of (0, 1) the normal is (-1, 0), so h_offset
	// 5 and v_offset 2 shift the node by (-2, 5).
	const Vector2 normal(-tangent.y, tangent.x);

	set_rotation(tangent.angle());
	set_position(pos + tangent * h_offset + normal * v_offset);
}

void PathFollow2D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			// The cast gives null under any other kind of parent, and the follower then stays
			// where it is.
			path = Object::cast_to<Path2D>(get_parent());
			if (path) {
				_update_transform();
			}
			break;
		case NOTIFICATION_EXIT_TREE:
			// Dropped here so that no later setter reaches a path the node no longer belongs to.
			path = nullptr;
			break;
	}
}

void PathFollow2D::_validate_property(PropertyInfo &r_property) const {
	if (r_property.name == "offset") {
		// Limit of the editor's slider while no curve is known; with a curve, its length replaces
		// it. The hint still lets larger values be typed.
		float max = 10000;
		if (path && path->get_curve().is_valid()) {
			max = path->get_curve()->get_baked_length();
		}
		r_property.hint_string = "0," + rtos(max) + ",0.01,or_greater";
	}
}

void PathFollow2D::set_offset(float p_offset) {
	offset = p_offset;
	if (path) {
		_update_transform();
	}
}

void PathFollow2D::set_h_offset(float p_h_offset) {
	h_offset = p_h_offset;
	if (path) {
		_update_transform();
	}
}

void PathFollow2D::set_v_offset(float p_v_offset) {
	v_offset = p_v_offset;
	if (path) {
		_update_transform();
	}
}

void PathFollow2D::set_unit_offset(float p_unit_offset) {
	if (path && path->get_curve().is_valid() && path->get_curve()->get_baked_length()) {
		// On a path of length 200, 0.25 becomes offset 50. Only the distance is kept, so the
		// fraction read back shifts when the curve's length changes.
		set_offset(p_unit_offset * path->get_curve()->get_baked_length());
	}
}

float PathFollow2D::get_unit_offset() const {
	if (path && path->get_curve().is_valid() && path->get_curve()->get_baked_length()) {
		// The stored offset is not wrapped first: 250 on a path of length 200 reads 1.25, even
		// when looping.
		return get_offset() / path->get_curve()->get_baked_length();
	}
	return 0;
}

void PathFollow2D::set_rotate(bool p_rotate) {
	rotate = p_rotate;
	_update_transform();
}

void PathFollow2D::_bind_methods() {
	// The names are what properties, scripts and the "changed" connection refer to, so a rename
	// here must be made there as well.
	ClassDB::bind_method("set_offset", &PathFollow2D::set_offset);
	ClassDB::bind_method("get_offset", &PathFollow2D::get_offset);
	ClassDB::bind_method("set_h_offset", &PathFollow2D::set_h_offset);
	ClassDB::bind_method("get_h_offset", &PathFollow2D::get_h_offset);
	ClassDB::bind_method("set_v_offset", &PathFollow2D::set_v_offset);
	ClassDB::bind_method("get_v_offset", &PathFollow2D::get_v_offset);
	ClassDB::bind_method("set_unit_offset", &PathFollow2D::set_unit_offset);
	ClassDB::bind_method("get_unit_offset", &PathFollow2D::get_unit_offset);
	ClassDB::bind_method("set_rotate", &PathFollow2D::set_rotate);
	ClassDB::bind_method("is_rotating", &PathFollow2D::is_rotating);
	ClassDB::bind_method("set_cubic_interpolation", &PathFollow2D::set_cubic_interpolation);
	ClassDB::bind_method("get_cubic_interpolation", &PathFollow2D::get_cubic_interpolation);
	ClassDB::bind_method("set_loop", &PathFollow2D::set_loop);
	ClassDB::bind_method("has_loop", &PathFollow2D::has_loop);
	ClassDB::bind_method("set_lookahead", &PathFollow2D::set_lookahead);
	ClassDB::bind_method("get_lookahead", &PathFollow2D::get_lookahead);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "offset", PROPERTY_HINT_RANGE, "0,10000,0.01,or_greater"), "set_offset", "get_offset");
	// Shown in the editor but not saved: it is derived from offset, which is the value that is
	// stored.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "unit_offset", PROPERTY_HINT_RANGE, "0,1,0.0001,or_greater", PROPERTY_USAGE_EDITOR), "set_unit_offset", "get_unit_offset");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "h_offset"), "set_h_offset", "get_h_offset");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "v_offset"), "set_v_offset", "get_v_offset");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "rotate"), "set_rotate", "is_rotating");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "cubic_interp"), "set_cubic_interpolation", "get_cubic_interpolation");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "loop"), "set_loop", "has_loop");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "lookahead", PROPERTY_HINT_RANGE, "0.001,1024.0,0.001"), "set_lookahead", "get_lookahead");
}
