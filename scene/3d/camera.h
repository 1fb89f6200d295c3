#pragma once

#include "scene/3d/spatial.h"
#include "scene/3d/spatial_velocity_tracker.h"

// The eye of a viewport onto its 3D world. The current camera of each
// viewport registers with the viewport's world, which is how sound players
// find who listens.
// Least form: what the 3D sound players use: the current camera, its world
// registration and Doppler tracking. Projection, culling, environments and
// picking join with the 3D nodes.
class Camera : public Spatial {
	TDCLASS(Camera, Spatial);

public:
	enum DopplerTracking {
		DOPPLER_TRACKING_DISABLED,
		DOPPLER_TRACKING_IDLE_STEP,
		DOPPLER_TRACKING_PHYSICS_STEP
	};

private:
	bool current = false;
	// The world this camera registered with, while it is registered.
	Ref<World> registered_world;
	DopplerTracking doppler_tracking = DOPPLER_TRACKING_DISABLED;
	Ref<SpatialVelocityTracker> velocity_tracker;

	void _register();
	void _unregister();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	// Makes this the current camera of its viewport, replacing the previous
	// one in the world's list; remembered until the camera enters the tree.
	void make_current();
	void clear_current();
	void set_current(bool p_current);
	bool is_current() const { return current; }

	void set_doppler_tracking(DopplerTracking p_tracking);
	DopplerTracking get_doppler_tracking() const { return doppler_tracking; }
	// The measured velocity while Doppler tracking is on, else zero.
	Vector3 get_doppler_tracked_velocity() const;

	Camera();
};
