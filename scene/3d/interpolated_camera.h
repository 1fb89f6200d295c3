#pragma once

#include "scene/3d/camera.h"

// A camera that follows a target node: each idle frame, while enabled, its
// world transform moves a fraction of the way to the target's, and when the
// target is a camera of the same projection its planes and fov or size move
// too. The fraction is the speed times the frame's duration, held within
// 0..1: past 1 the camera would overshoot the target and, above 2, swing
// further away each frame; below 0 it would run from the target, further
// each frame, until its transform is no number.
class InterpolatedCamera : public Camera {
	TDCLASS(InterpolatedCamera, Camera);

	bool enabled = false;
	float speed = 1;
	NodePath target;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_target_path(const NodePath &p_path) { target = p_path; }
	NodePath get_target_path() const { return target; }
	// Follows the node at its path from here, as it is now.
	void set_target(const Object *p_target);
	// A speed that is no number is refused: it would reach the transform.
	void set_speed(float p_speed);
	float get_speed() const { return speed; }
	void set_interpolation_enabled(bool p_enable);
	bool is_interpolation_enabled() const { return enabled; }
};
