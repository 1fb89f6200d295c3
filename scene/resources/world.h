#pragma once

#include "core/list.h"
#include "core/resource.h"
#include "core/vector.h"

class Camera;
class Environment;

// A 3D world: the rendering scenario and the physics space that the
// viewports showing it share.
//
// Least form: the scenario, made by the rendering server when one exists,
// and the fallback environment. The physics
// space, the environment proper and the registry of cameras join with the
// world itself.
class World : public Resource {
	TDCLASS(World, Resource);

	RID scenario;
	RID space;
	Ref<Environment> fallback_environment;
	// The current camera of each viewport showing this world, in the order
	// they became current.
	Vector<Camera *> cameras;

protected:
	static void _bind_methods();

public:
	RID get_scenario() const { return scenario; }
	// Least form: the 3D physics server has no spaces yet, so this is empty.
	RID get_space() const { return space; }

	// Cameras register when they become current and leave when they stop.
	void _register_camera(Camera *p_camera);
	void _remove_camera(Camera *p_camera);
	void get_camera_list(List<Camera *> *r_cameras) const;

	// The viewports' per-frame visibility pass; runs at most once a frame.
	// Least form: no 3D visibility notifiers exist yet, so there is nothing
	// to index.
	void _update(uint64_t p_frame) {}

	// Used where no camera's or world's own environment applies.
	void set_fallback_environment(const Ref<Environment> &p_environment);
	Ref<Environment> get_fallback_environment() const;

	World();
	~World();
};
