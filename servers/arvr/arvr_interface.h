#pragma once

#include "core/math/camera_matrix.h"
#include "core/math/transform.h"
#include "core/reference.h"
#include "core/rid.h"

class Mutex;

// One kind of AR or VR device: what it can do, bringing it up and down,
// the render target size, each eye's transform and projection, taking each
// rendered eye image, and a per-frame update. An implementation makes
// itself the server's primary interface when it initialises and gives that
// up when it uninitialises.
//
// Threads: the per-frame calls (process, the per-eye operations, the render
// target size, is_stereo) come from the rendering server's draw step, on
// the render thread when rendering has one; scripts call the bound methods
// on the main thread. Implementations hold `lock` around their own work;
// the base's operations never take it.
class ARVRInterface : public Reference {
	TDCLASS(ARVRInterface, Reference);

public:
	enum Capabilities {
		ARVR_NONE = 0,
		ARVR_MONO = 1,
		ARVR_STEREO = 2,
		ARVR_AR = 4,
		ARVR_EXTERNAL = 8,
	};

	enum Eyes {
		EYE_MONO,
		EYE_LEFT,
		EYE_RIGHT,
	};

	enum Tracking_status {
		ARVR_NORMAL_TRACKING,
		ARVR_EXCESSIVE_MOTION,
		ARVR_INSUFFICIENT_FEATURES,
		ARVR_UNKNOWN_TRACKING,
		ARVR_NOT_TRACKING,
	};

protected:
	// Recursive: an implementation's process may call its own locked
	// operations.
	Mutex *lock = nullptr;
	Tracking_status tracking_state = ARVR_UNKNOWN_TRACKING;

	static void _bind_methods();

public:
	bool is_primary();
	void set_is_primary(bool p_is_primary);
	void set_is_initialized(bool p_initialized);
	Tracking_status get_tracking_status() const { return tracking_state; }

	virtual StringName get_name() const;
	virtual int get_capabilities() const = 0;
	virtual bool is_initialized() const = 0;
	virtual bool initialize() = 0;
	virtual void uninitialize() = 0;

	virtual bool get_anchor_detection_is_enabled() const { return false; }
	virtual void set_anchor_detection_is_enabled(bool p_enable) {}

	// One eye's render target, in pixels.
	virtual Size2 get_render_targetsize() = 0;
	// True when two eyes are rendered.
	virtual bool is_stereo() = 0;
	// The eye's camera transform in the game world, given the transform
	// that places tracking space there.
	virtual Transform get_transform_for_eye(Eyes p_eye, const Transform &p_cam_transform) = 0;
	virtual CameraMatrix get_projection_for_eye(Eyes p_eye, real_t p_aspect, real_t p_z_near, real_t p_z_far) = 0;
	// Takes one eye's image; it may show it on the window.
	virtual void commit_for_eye(Eyes p_eye, RID p_render_target, const Rect2 &p_screen_rect) = 0;
	// Once a drawn frame while initialised.
	virtual void process() = 0;

	ARVRInterface();
	~ARVRInterface();
};
