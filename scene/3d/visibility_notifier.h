#pragma once

#include "core/math/aabb.h"
#include "core/set.h"
#include "scene/3d/spatial.h"

class Camera;

// Tells when its box comes into and goes out of the view of the cameras of
// its world, through signals. The world's visibility index decides; the
// notifier only keeps the set of cameras that see it.
// Least form: the box, the camera set and the signals; the enabler that
// switches other nodes on and off joins with the 3D nodes.
class VisibilityNotifier : public Spatial {
	TDCLASS(VisibilityNotifier, Spatial);

	Set<Camera *> cameras;
	AABB aabb = AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2));
	// The world registered with, from entering the world to leaving it.
	Ref<World> registered_world;

	AABB _world_box() const;

protected:
	// Run when the first camera starts and the last one stops seeing it.
	virtual void _screen_enter() {}
	virtual void _screen_exit() {}

	void _notification(int p_what);
	static void _bind_methods();

public:
	// Called by the world's visibility index.
	void _enter_camera(Camera *p_camera);
	void _exit_camera(Camera *p_camera);

	void set_aabb(const AABB &p_aabb);
	AABB get_aabb() const { return aabb; }
	bool is_on_screen() const { return !cameras.empty(); }

	VisibilityNotifier();
};
