#pragma once

#include "core/math/camera_matrix.h"
#include "core/math/transform.h"
#include "core/reference.h"
#include "core/rid.h"

// An AR/VR device interface: what the rendering server asks of a headset to
// draw one image per eye and hand it over.
// Least form: the class scripts can name and the rendering server's
// questions, answered as by a device without a display; trackers, anchors
// and the script interface join with the AR/VR subsystem.
class ARVRInterface : public Reference {
	TDCLASS(ARVRInterface, Reference);

public:
	enum Eyes {
		EYE_MONO,
		EYE_LEFT,
		EYE_RIGHT,
	};

	// The size the render target must have for this interface.
	virtual Size2 get_render_targetsize() { return Size2(); }
	// True when two eyes are rendered.
	virtual bool is_stereo() { return false; }
	virtual Transform get_transform_for_eye(Eyes p_eye, const Transform &p_cam_transform) { return p_cam_transform; }
	virtual CameraMatrix get_projection_for_eye(Eyes p_eye, real_t p_aspect, real_t p_z_near, real_t p_z_far) {
		CameraMatrix projection;
		projection.set_perspective(60, p_aspect, p_z_near, p_z_far);
		return projection;
	}
	// Takes one eye's image; it may show it on the window.
	virtual void commit_for_eye(Eyes p_eye, RID p_render_target, const Rect2 &p_screen_rect) {}
	// One update of the device's state.
	virtual void process() {}
};
