#pragma once

#include "scene/3d/spatial.h"
#include "scene/resources/curve_3d.h"

// Holds a 3D curve in its own space; followers placed as its children move
// along it. A new path always has a curve.
class Path : public Spatial {
	TDCLASS(Path, Spatial);

	Ref<Curve3D> curve;

	void _curve_changed();

protected:
	static void _bind_methods();

public:
	void set_curve(const Ref<Curve3D> &p_curve);
	Ref<Curve3D> get_curve() const { return curve; }

	Path();
};

// Puts itself on its parent path's curve at a distance (the offset) and,
// by its rotation mode, turns to follow the curve. It moves only when its
// own offset or settings change: the delta of the last offset change is
// reused by later updates, and a follower whose offset never changed keeps
// its transform. The carried modes (Y, XY, XYZ) accumulate every update's
// turn into the basis.
class PathFollow : public Spatial {
	TDCLASS(PathFollow, Spatial);

public:
	enum RotationMode : int {
		ROTATION_NONE,
		ROTATION_Y,
		ROTATION_XY,
		ROTATION_XYZ,
		ROTATION_ORIENTED,
	};

private:
	Path *path = nullptr;
	float delta_offset = 0;
	float offset = 0;
	float h_offset = 0;
	float v_offset = 0;
	bool cubic = true;
	bool loop = true;
	RotationMode rotation_mode = ROTATION_XYZ;

	void _update_transform();

protected:
	void _validate_property(PropertyInfo &property) const override;
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_offset(float p_offset);
	float get_offset() const { return offset; }
	void set_h_offset(float p_h_offset);
	float get_h_offset() const { return h_offset; }
	void set_v_offset(float p_v_offset);
	float get_v_offset() const { return v_offset; }
	// The offset over the curve's length; ignored, and 0, without a path,
	// a curve or a length.
	void set_unit_offset(float p_unit_offset);
	float get_unit_offset() const;
	void set_rotation_mode(RotationMode p_rotation_mode);
	RotationMode get_rotation_mode() const { return rotation_mode; }
	void set_cubic_interpolation(bool p_enable) { cubic = p_enable; }
	bool get_cubic_interpolation() const { return cubic; }
	void set_loop(bool p_loop) { loop = p_loop; }
	bool has_loop() const { return loop; }

	String get_configuration_warning() const override { return String(); }
};
