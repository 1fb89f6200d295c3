#pragma once

#include "core/math/plane.h"
#include "core/rid.h"
#include "core/vector.h"
#include "scene/3d/spatial.h"
#include "scene/3d/spatial_velocity_tracker.h"

class Viewport;

// The eye of a viewport onto its 3D world. Cameras register with the
// viewport of the world they enter; at most one per viewport is current and
// attached to the server viewport. The current one registers with the world,
// which is how sound players find who listens and how visibility notifiers
// learn who sees them.
// Least form: perspective and orthogonal projections with a kept height,
// rays through viewport points, the frustum, and Doppler tracking. Cull masks,
// environments, offsets, the frustum projection and interpolation join with
// the 3D nodes.
class Camera : public Spatial {
	TDCLASS(Camera, Spatial);

public:
	enum Projection {
		PROJECTION_PERSPECTIVE,
		PROJECTION_ORTHOGONAL,
	};

	enum DopplerTracking {
		DOPPLER_TRACKING_DISABLED,
		DOPPLER_TRACKING_IDLE_STEP,
		DOPPLER_TRACKING_PHYSICS_STEP
	};

	enum {
		// Sent by the viewport when this camera becomes or stops being its
		// current one.
		NOTIFICATION_BECAME_CURRENT = 50,
		NOTIFICATION_LOST_CURRENT = 51,
	};

private:
	// Wanted current: kept while outside the tree, so the camera becomes
	// current again when it enters.
	bool current = false;
	// The viewport this camera registered with, from entering its world to
	// leaving it.
	Viewport *viewport = nullptr;
	RID camera;

	Projection mode = PROJECTION_PERSPECTIVE;
	float fov = 70;
	float size = 1;
	float z_near = 0.05;
	float z_far = 100;

	DopplerTracking doppler_tracking = DOPPLER_TRACKING_DISABLED;
	Ref<SpatialVelocityTracker> velocity_tracker;

	void _update_camera();
	void _send_projection();
	// The ray's direction in the camera's space, and the viewport point in
	// camera coordinates with the viewport's size.
	Vector3 _local_ray_normal(const Point2 &p_point) const;
	bool _camera_point(const Point2 &p_point, Vector2 &r_pos, Size2 &r_size) const;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	RID get_camera() const { return camera; }

	// Makes this the current camera of its viewport; remembered until the
	// camera enters the tree.
	void make_current();
	// With p_enable_next the viewport picks another registered camera.
	void clear_current(bool p_enable_next = true);
	void set_current(bool p_current);
	bool is_current() const;

	void set_perspective(float p_fovy_degrees, float p_z_near, float p_z_far);
	void set_orthogonal(float p_size, float p_z_near, float p_z_far);
	void set_projection(Projection p_mode);
	Projection get_projection() const { return mode; }
	void set_fov(float p_fov);
	float get_fov() const { return fov; }
	void set_size(float p_size);
	float get_size() const { return size; }
	void set_znear(float p_near);
	float get_znear() const { return z_near; }
	void set_zfar(float p_far);
	float get_zfar() const { return z_far; }

	Transform get_camera_transform() const { return get_global_transform(); }

	// The ray through a point of the viewport, in world space: where it
	// starts and its unit direction.
	Vector3 project_ray_origin(const Point2 &p_point) const;
	Vector3 project_ray_normal(const Point2 &p_point) const;

	// The six world-space planes of the view volume for the viewport's
	// visible size; empty outside a world.
	Vector<Plane> get_frustum() const;

	void set_doppler_tracking(DopplerTracking p_tracking);
	DopplerTracking get_doppler_tracking() const { return doppler_tracking; }
	// The measured velocity while Doppler tracking is on, else zero.
	Vector3 get_doppler_tracked_velocity() const;

	Camera();
	~Camera();
};
