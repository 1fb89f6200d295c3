#pragma once

#include "core/math/plane.h"
#include "core/rid.h"
#include "core/vector.h"
#include "scene/3d/spatial.h"
#include "scene/3d/spatial_velocity_tracker.h"

class Environment;
class Viewport;
struct CameraMatrix;

// The eye of a viewport onto its 3D world. Cameras register with the
// viewport of the world they enter; at most one per viewport is current and
// attached to the server viewport. The current one registers with the world,
// which is how sound players find who listens and how visibility notifiers
// learn who sees them.
//
// A viewport, and so a window, of zero width or height has no view: the
// queries that map through it answer with their neutral value (the camera's
// own ray, the origin, an empty frustum) instead of dividing by zero.
class Camera : public Spatial {
	TDCLASS(Camera, Spatial);

public:
	enum Projection : int {
		PROJECTION_PERSPECTIVE,
		PROJECTION_ORTHOGONAL,
	};

	enum KeepAspect : int {
		KEEP_WIDTH,
		KEEP_HEIGHT,
	};

	enum DopplerTracking : int {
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

	// Makes the next projection setter send its values even when unchanged.
	bool force_change = false;
	Projection mode = PROJECTION_PERSPECTIVE;
	float fov = 70;
	float size = 1;
	float z_near = 0.05;
	float z_far = 100;
	float v_offset = 0;
	float h_offset = 0;
	KeepAspect keep_aspect = KEEP_HEIGHT;
	uint32_t layers = 0xfffff;
	Ref<Environment> environment;

	DopplerTracking doppler_tracking = DOPPLER_TRACKING_DISABLED;
	Ref<SpatialVelocityTracker> velocity_tracker;

	void _update_camera_mode();
	// Store and send without checks: the public setters check first, and the
	// mode refresh re-sends what they stored.
	void _set_perspective(float p_fovy_degrees, float p_z_near, float p_z_far);
	void _set_orthogonal(float p_size, float p_z_near, float p_z_far);
	// The viewport point in camera coordinates with the camera rectangle's
	// size; false when that has no area.
	bool _camera_point(const Point2 &p_point, Vector2 &r_pos, Size2 &r_size) const;
	// The projection for an aspect, as the keep mode reads the fov or size.
	void _projection_for(CameraMatrix &r_matrix, float p_aspect) const;
	Size2 _visible_size() const;

protected:
	void _update_camera();
	virtual void _request_camera_update() { _update_camera(); }
	bool _can_gizmo_scale() const { return false; }
	void _validate_property(PropertyInfo &property) const override;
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
	// Values other than the two projections are ignored.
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

	void set_h_offset(float p_offset);
	float get_h_offset() const { return h_offset; }
	void set_v_offset(float p_offset);
	float get_v_offset() const { return v_offset; }
	void set_keep_aspect_mode(KeepAspect p_aspect);
	KeepAspect get_keep_aspect_mode() const { return keep_aspect; }
	void set_cull_mask(uint32_t p_layers);
	uint32_t get_cull_mask() const { return layers; }
	void set_cull_mask_bit(int p_layer, bool p_enable);
	bool get_cull_mask_bit(int p_layer) const;
	void set_environment(const Ref<Environment> &p_environment);
	Ref<Environment> get_environment() const;

	// The orthonormalized global transform moved by the offsets along the
	// camera's own axes: what the server and every query use.
	virtual Transform get_camera_transform() const;

	// The ray through a point of the viewport: its direction in camera
	// space, and where it starts and its unit direction in world space.
	virtual Vector3 project_local_ray_normal(const Point2 &p_point) const;
	virtual Vector3 project_ray_origin(const Point2 &p_point) const;
	virtual Vector3 project_ray_normal(const Point2 &p_point) const;
	// World point to viewport point and back (onto the near plane).
	virtual Point2 unproject_position(const Vector3 &p_pos) const;
	virtual Vector3 project_position(const Point2 &p_point) const;
	// Whether the point lies behind the near plane of the node's own
	// transform.
	bool is_position_behind(const Vector3 &p_pos) const;

	// The six world-space planes of the view volume for the viewport's
	// visible size; empty outside a world.
	virtual Vector<Plane> get_frustum() const;
	// The eye and the four near-plane corners, in camera space.
	Vector<Vector3> get_near_plane_points() const;

	void set_doppler_tracking(DopplerTracking p_tracking);
	DopplerTracking get_doppler_tracking() const { return doppler_tracking; }
	// The measured velocity while Doppler tracking is on, else zero.
	Vector3 get_doppler_tracked_velocity() const;

	Camera();
	~Camera();
};
