/*
 * Holds a curve on one node and places another node along it. Path passes its curve's changes on
 * as its own curve_changed signal. PathFollow takes its direct parent as the path on entering the
 * tree; its setters store a value and then have _update_transform recompute the node's transform
 * from the baked curve, which needs a path, a curve and a nonzero length. An offset change also
 * records the step from the previous offset, which the Y, XY and XYZ modes use to find the
 * direction of travel.
 */
#include "scene/3d/path.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"

#include <cmath>

Path::Path() {
	Ref<Curve3D> new_curve;
	new_curve.instance();
	set_curve(new_curve);
}

// Silent outside the tree, so the set_curve call in the constructor emits nothing.
void Path::_curve_changed() {
	if (is_inside_tree()) {
		emit_signal("curve_changed");
	}
}

void Path::set_curve(const Ref<Curve3D> &p_curve) {
	// Without the disconnect, edits to the replaced curve would still raise this node's signal.
	if (curve.is_valid()) {
		curve->disconnect("changed", this, "_curve_changed");
	}
	curve = p_curve;
	if (curve.is_valid()) {
		curve->connect("changed", this, "_curve_changed");
	}
	// Called directly because swapping curves does not make either curve emit "changed"; listeners
	// get the same signal for a swap as for an edit.
	_curve_changed();
}

void Path::_bind_methods() {
	ClassDB::bind_method("set_curve", &Path::set_curve);
	ClassDB::bind_method("get_curve", &Path::get_curve);
	// Bound because set_curve connects to it by name.
	ClassDB::bind_method("_curve_changed", &Path::_curve_changed);
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "curve", PROPERTY_HINT_RESOURCE_TYPE, "Curve3D"), "set_curve", "get_curve");
	ADD_SIGNAL(MethodInfo("curve_changed"));
}

// Below this a look-ahead or an angle counts as none.
static const float PATH_FOLLOW_EPSILON = 0.00001f;

static float _path_fposmod(float p_x, float p_y) {
	float value = std::fmod(p_x, p_y);
	if ((value < 0 && p_y > 0) || (value > 0 && p_y < 0)) {
		value += p_y;
	}
	return value;
}

void PathFollow::_update_transform() {
	if (!path) {
		return;
	}
	Ref<Curve3D> c = path->get_curve();
	if (c.is_null() || delta_offset == 0) {
		return;
	}
	const float bl = c->get_baked_length();
	if (bl == 0.0f) {
		return;
	}
	const float bi = c->get_bake_interval();
	float o = offset;
	float o_next = offset + bi;
	if (loop) {
		o = _path_fposmod(o, bl);
		o_next = _path_fposmod(o_next, bl);
	} else if (rotation_mode == ROTATION_ORIENTED && o_next >= bl) {
		// Keeps the two samples one bake interval apart at the end of an open curve, so that a
		// forward direction can still be formed.
		o = bl - bi;
		o_next = bl;
	}

	const Vector3 pos = c->interpolate_baked(o, cubic);
	Transform t = get_transform();

	if (rotation_mode == ROTATION_NONE) {
		t.origin = pos + Vector3(h_offset, v_offset, 0);
	} else if (rotation_mode == ROTATION_ORIENTED) {
		Vector3 forward = c->interpolate_baked(o_next, cubic) - pos;
		if (forward.length_squared() < 1e-10f) {
			forward = Vector3(0, 0, 1);
		} else {
			forward.normalize();
		}
		Vector3 up = c->interpolate_baked_up_vector(o, true);
		// True only when the look-ahead wrapped past the end of a loop: with length 10 and
		// interval 0.2, offset 9.9 looks ahead to 0.1. The up vector is then turned halfway
		// towards the one past the seam, to soften the jump between them.
		if (o_next < o) {
			const Vector3 up1 = c->interpolate_baked_up_vector(o_next, true);
			Vector3 axis = up.cross(up1);
			if (axis.length_squared() < 1e-10f) {
				axis = forward;
			} else {
				axis.normalize();
			}
			up.rotate(axis, up.angle_to(up1) * 0.5f);
		}
		// Read before the basis is overwritten, then put back, so the node keeps its scale.
		const Vector3 scale = t.basis.get_scale();
		const Vector3 sideways = up.cross(forward).normalized();
		// Computed again from the other two axes, since the curve's up vector need not be at right
		// angles to forward.
		up = forward.cross(sideways).normalized();
		t.basis.set(sideways, up, forward);
		t.basis.scale_local(scale);
		t.origin = pos + sideways * h_offset + up * v_offset;
	} else {
		t.origin = pos;
		// Compares the step just taken with the next one of equal length: moving from 2 to 2.5
		// samples the curve at 2, 2.5 and 3. The turn between them is added to the basis the node
		// already has, so orientation builds up over successive moves.
		const Vector3 t_prev = (pos - c->interpolate_baked(o - delta_offset, cubic)).normalized();
		const Vector3 t_cur = (c->interpolate_baked(o + delta_offset, cubic) - pos).normalized();
		Vector3 axis = t_prev.cross(t_cur);
		const float dot = t_prev.dot(t_cur);
		// Rounding can push the dot product slightly past 1, where acos has no result.
		const float angle = Math::acos(CLAMP(dot, -1.0f, 1.0f));
		if (Math::abs(angle) > PATH_FOLLOW_EPSILON) {
			// The restricted modes drop components of the axis but keep the full angle. If nothing
			// is left of the axis, as for a purely vertical bend in Y mode, no turn is made.
			if (rotation_mode == ROTATION_Y) {
				axis.x = 0;
				axis.z = 0;
			} else if (rotation_mode == ROTATION_XY) {
				axis.z = 0;
			}
			if (axis.length() > PATH_FOLLOW_EPSILON) {
				t.rotate_basis(axis.normalized(), angle);
			}
		}
		const float tilt = c->interpolate_baked_tilt(o);
		if (Math::abs(tilt) > PATH_FOLLOW_EPSILON) {
			Vector3 tilt_axis = t_cur;
			if (rotation_mode == ROTATION_Y) {
				tilt_axis.x = 0;
				tilt_axis.z = 0;
			} else if (rotation_mode == ROTATION_XY) {
				tilt_axis.z = 0;
			}
			if (tilt_axis.length() > PATH_FOLLOW_EPSILON) {
				t.rotate_basis(tilt_axis.normalized(), tilt);
			}
		}
		t.translate(Vector3(h_offset, v_offset, 0));
	}
	set_transform(t);
}

void PathFollow::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			// Only a direct parent counts; under any other node path is null and the setters
			// merely store their values.
			path = Object::cast_to<Path>(get_parent());
			if (path) {
				_update_transform();
			}
			break;
		case NOTIFICATION_EXIT_TREE:
			path = nullptr;
			break;
	}
}

// Offsets that are no number are refused: an offset along the curve would
// be kept and read back as such, and one across it would reach the
// follower's transform.
void PathFollow::set_offset(float p_offset) {
	FAIL_IF(!std::isfinite(p_offset));
	// Taken before offset is overwritten. Moving backwards makes it negative, which reverses the
	// sampled directions too.
	delta_offset = p_offset - offset;
	offset = p_offset;
	if (path) {
		_update_transform();
	}
}

void PathFollow::set_h_offset(float p_h_offset) {
	FAIL_IF(!std::isfinite(p_h_offset));
	h_offset = p_h_offset;
	if (path) {
		_update_transform();
	}
}

void PathFollow::set_v_offset(float p_v_offset) {
	FAIL_IF(!std::isfinite(p_v_offset));
	v_offset = p_v_offset;
	if (path) {
		_update_transform();
	}
}

void PathFollow::set_unit_offset(float p_unit_offset) {
	FAIL_IF(!std::isfinite(p_unit_offset));
	// Dropped without a usable length, as a fraction has no meaning then. On a curve of length 8,
	// 0.25 becomes offset 2.
	if (path && path->get_curve().is_valid() && path->get_curve()->get_baked_length()) {
		set_offset(p_unit_offset * path->get_curve()->get_baked_length());
	}
}

float PathFollow::get_unit_offset() const {
	if (path && path->get_curve().is_valid() && path->get_curve()->get_baked_length()) {
		// The stored offset is not wrapped, even when looping: offset 10 on a length of 8 reads
		// back as 1.25.
		return offset / path->get_curve()->get_baked_length();
	}
	return 0;
}

void PathFollow::set_rotation_mode(RotationMode p_rotation_mode) {
	rotation_mode = p_rotation_mode;
	_update_transform();
}

void PathFollow::_validate_property(PropertyInfo &property) const {
	if (property.name == "offset") {
		float max = 10000;
		if (path && path->get_curve().is_valid()) {
			// Fits the editor's slider to the real curve; 10000 serves while no curve is known.
			max = path->get_curve()->get_baked_length();
		}
		property.hint_string = "0," + rtos(max) + ",0.01,or_greater";
	}
}

void PathFollow::_bind_methods() {
	ClassDB::bind_method("set_offset", &PathFollow::set_offset);
	ClassDB::bind_method("get_offset", &PathFollow::get_offset);
	ClassDB::bind_method("set_h_offset", &PathFollow::set_h_offset);
	ClassDB::bind_method("get_h_offset", &PathFollow::get_h_offset);
	ClassDB::bind_method("set_v_offset", &PathFollow::set_v_offset);
	ClassDB::bind_method("get_v_offset", &PathFollow::get_v_offset);
	ClassDB::bind_method("set_unit_offset", &PathFollow::set_unit_offset);
	ClassDB::bind_method("get_unit_offset", &PathFollow::get_unit_offset);
	ClassDB::bind_method("set_rotation_mode", &PathFollow::set_rotation_mode);
	ClassDB::bind_method("get_rotation_mode", &PathFollow::get_rotation_mode);
	ClassDB::bind_method("set_cubic_interpolation", &PathFollow::set_cubic_interpolation);
	ClassDB::bind_method("get_cubic_interpolation", &PathFollow::get_cubic_interpolation);
	ClassDB::bind_method("set_loop", &PathFollow::set_loop);
	ClassDB::bind_method("has_loop", &PathFollow::has_loop);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "offset", PROPERTY_HINT_RANGE, "0,10000,0.01,or_greater"), "set_offset", "get_offset");
	// Editor use only, since the value is derived from offset and the curve's length.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "unit_offset", PROPERTY_HINT_RANGE, "0,1,0.0001,or_greater", PROPERTY_USAGE_EDITOR), "set_unit_offset", "get_unit_offset");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "h_offset"), "set_h_offset", "get_h_offset");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "v_offset"), "set_v_offset", "get_v_offset");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "rotation_mode", PROPERTY_HINT_ENUM, "None,Y,XY,XYZ,Oriented"), "set_rotation_mode", "get_rotation_mode");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "cubic_interp"), "set_cubic_interpolation", "get_cubic_interpolation");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "loop"), "set_loop", "has_loop");

	BIND_ENUM_CONSTANT(ROTATION_NONE);
	BIND_ENUM_CONSTANT(ROTATION_Y);
	BIND_ENUM_CONSTANT(ROTATION_XY);
	BIND_ENUM_CONSTANT(ROTATION_XYZ);
	BIND_ENUM_CONSTANT(ROTATION_ORIENTED);
}
