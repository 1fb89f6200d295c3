#pragma once

#include "core/list.h"
#include "core/math/aabb.h"
#include "core/math/plane.h"
#include "core/resource.h"
#include "core/vector.h"

class Camera;
class Environment;
class VisibilityNotifier;
struct SpatialIndexer;

// A 3D world: the physics space, the rendering scenario with its
// environments, and the visibility index that tells each visibility notifier
// which of the registered cameras see its box. Several viewports may share
// one.
//
// Cameras (the current one of each viewport) and notifiers are held by raw
// pointer and must unregister before they are destroyed. Main thread only.
class World : public Resource {
	TDCLASS(World, Resource);

public:
	// What the visibility index asks of the cameras and notifiers it holds.
	// Those are 3D nodes, a floor above the resources, so the 3D side
	// registers these once with the scene types.
	struct VisibilityHooks {
		Vector<Plane> (*get_frustum)(const Camera *p_camera);
		void (*enter_camera)(VisibilityNotifier *p_notifier, Camera *p_camera);
		void (*exit_camera)(VisibilityNotifier *p_notifier, Camera *p_camera);
	};

private:
	static VisibilityHooks visibility_hooks;

	RID space;
	RID scenario;
	SpatialIndexer *indexer = nullptr;
	Ref<Environment> environment;
	Ref<Environment> fallback_environment;

protected:
	static void _bind_methods();

public:
	static void set_visibility_hooks(const VisibilityHooks &p_hooks) { visibility_hooks = p_hooks; }

	String get_base_extension() const override { return "world"; }

	RID get_space() const { return space; }
	RID get_scenario() const { return scenario; }

	// Both always send the scenario update, also for the stored value.
	void set_environment(const Ref<Environment> &p_environment);
	Ref<Environment> get_environment() const;
	// Used where neither a camera nor the world has an environment.
	void set_fallback_environment(const Ref<Environment> &p_environment);
	Ref<Environment> get_fallback_environment() const;

	// The physics server's query state of the space, or null.
	Object *get_direct_space_state();

	// Cameras register while they are current; nothing is told until the
	// next pass.
	void _register_camera(Camera *p_camera);
	void _update_camera(Camera *p_camera);
	// Tells every notifier the camera saw that it sees it no more.
	void _remove_camera(Camera *p_camera);
	// Boxes are in world coordinates.
	void _register_notifier(VisibilityNotifier *p_notifier, const AABB &p_rect);
	void _update_notifier(VisibilityNotifier *p_notifier, const AABB &p_rect);
	void _remove_notifier(VisibilityNotifier *p_notifier);

	// The visibility pass: runs once per frame number, and only when
	// something changed since the last one.
	void _update(uint64_t p_frame);

	// Appends the registered cameras, in key order.
	void get_camera_list(List<Camera *> *r_cameras) const;

	World();
	~World();
};
