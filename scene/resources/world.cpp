#include "scene/resources/world.h"

#include "core/class_db.h"
#include "core/map.h"
#include "core/math/octree.h"
#include "core/project_settings.h"
#include "scene/resources/environment.h"
#include "servers/physics_server.h"
#include "servers/visual_server.h"

// Until the 3D side registers its hooks no camera sees anything; a camera
// or notifier registered that early is a setup fault, said once.
static Vector<Plane> _unhooked_get_frustum(const Camera *) {
	REPORT_ERROR_ONCE("The 3D visibility hooks are not registered: no camera sees anything.");
	return Vector<Plane>();
}

static void _unhooked_tell(VisibilityNotifier *, Camera *) {
	REPORT_ERROR_ONCE("The 3D visibility hooks are not registered: no notifier is told.");
}

World::VisibilityHooks World::visibility_hooks = { _unhooked_get_frustum, _unhooked_tell, _unhooked_tell };

// The 3D visibility index: notifier boxes in an octree, and per registered
// camera the notifiers it sees, each stamped with the pass that last found
// it, so that nothing needs clearing between passes.
struct SpatialIndexer {
	const World::VisibilityHooks &hooks;

	struct NotifierData {
		AABB aabb;
		OctreeElementID element_id = 0;
	};

	struct CameraData {
		Map<VisibilityNotifier *, uint64_t> notifiers;
	};

	// Results of one camera's frustum query. One buffer per world, allocated
	// once; a camera sees at most this many notifiers in a pass.
	static const int CULL_BUFFER_SIZE = 32768;

	Octree<VisibilityNotifier> octree;
	Map<VisibilityNotifier *, NotifierData> notifiers;
	Map<Camera *, CameraData> cameras;
	Vector<VisibilityNotifier *> cull_buffer;
	bool dirty = false;
	uint64_t pass = 0;
	uint64_t last_frame = 0;

	void _notifier_add(VisibilityNotifier *p_notifier, const AABB &p_rect) {
		FAIL_IF(notifiers.has(p_notifier));
		NotifierData nd;
		nd.aabb = p_rect;
		nd.element_id = octree.create(p_notifier, p_rect, 0, false, 0, 1);
		notifiers[p_notifier] = nd;
		dirty = true;
	}

	void _notifier_update(VisibilityNotifier *p_notifier, const AABB &p_rect) {
		Map<VisibilityNotifier *, NotifierData>::Element *E = notifiers.find(p_notifier);
		FAIL_IF(!E);
		if (E->get().aabb == p_rect) {
			return;
		}
		E->get().aabb = p_rect;
		octree.move(E->get().element_id, p_rect);
		dirty = true;
	}

	void _notifier_remove(VisibilityNotifier *p_notifier) {
		Map<VisibilityNotifier *, NotifierData>::Element *E = notifiers.find(p_notifier);
		FAIL_IF(!E);
		octree.erase(E->get().element_id);
		notifiers.erase(E);
		// The index is consistent before the notifier hears anything.
		List<Camera *> removed;
		for (Map<Camera *, CameraData>::Element *F = cameras.front(); F; F = F->next()) {
			if (F->get().notifiers.erase(p_notifier)) {
				removed.push_back(F->key());
			}
		}
		for (List<Camera *>::Element *F = removed.front(); F; F = F->next()) {
			hooks.exit_camera(p_notifier, F->get());
		}
		dirty = true;
	}

	void _add_camera(Camera *p_camera) {
		FAIL_IF(cameras.has(p_camera));
		cameras[p_camera] = CameraData();
		dirty = true;
	}

	void _update_camera(Camera *p_camera) {
		Map<Camera *, CameraData>::Element *E = cameras.find(p_camera);
		FAIL_IF(!E);
		dirty = true;
	}

	void _remove_camera(Camera *p_camera) {
		FAIL_IF(!cameras.has(p_camera));
		List<VisibilityNotifier *> removed;
		for (Map<VisibilityNotifier *, uint64_t>::Element *E = cameras[p_camera].notifiers.front(); E; E = E->next()) {
			removed.push_back(E->key());
		}
		for (List<VisibilityNotifier *>::Element *E = removed.front(); E; E = E->next()) {
			hooks.exit_camera(E->get(), p_camera);
		}
		cameras.erase(p_camera);
	}

	void _update(uint64_t p_frame) {
		if (p_frame == last_frame) {
			return; // Viewports sharing the world, and both steps of a frame.
		}
		last_frame = p_frame;
		if (!dirty) {
			return;
		}
		// The handlers told below may free a camera or a notifier, or take
		// one out of the tree, which removes it from this index: the walk
		// goes by a copy of the cameras and asks the index again after each
		// call. A freed one is only detached while the walk's scope holds
		// (Object::CallOutScope), so an address in the copy can't name a
		// newer object.
		const Object::CallOutScope walk(nullptr);
		Vector<Camera *> walked;
		for (Map<Camera *, CameraData>::Element *E = cameras.front(); E; E = E->next()) {
			walked.push_back(E->key());
		}
		for (int ci = 0; ci < walked.size(); ci++) {
			Camera *c = walked[ci];
			Map<Camera *, CameraData>::Element *E = cameras.find(c);
			if (!E) {
				continue;
			}
			pass++;
			const Vector<Plane> planes = hooks.get_frustum(c);
			// Without planes the camera sees nothing (an empty list would
			// bound nothing and take in everything).
			int count = 0;
			if (!planes.empty() && !cull_buffer.empty()) {
				count = octree.cull_convex(planes, cull_buffer.ptrw(), MIN(cull_buffer.size(), CULL_BUFFER_SIZE));
			}
			List<VisibilityNotifier *> added;
			List<VisibilityNotifier *> removed;
			Map<VisibilityNotifier *, uint64_t> &seen = E->get().notifiers;
			for (int i = 0; i < count; i++) {
				VisibilityNotifier *n = cull_buffer[i];
				Map<VisibilityNotifier *, uint64_t>::Element *F = seen.find(n);
				if (F) {
					F->get() = pass;
				} else {
					// Recorded as it is told, below.
					added.push_back(n);
				}
			}
			for (Map<VisibilityNotifier *, uint64_t>::Element *F = seen.front(); F; F = F->next()) {
				if (F->get() != pass) {
					removed.push_back(F->key());
				}
			}
			for (List<VisibilityNotifier *>::Element *F = added.front(); F; F = F->next()) {
				Map<Camera *, CameraData>::Element *still = cameras.find(c);
				if (!still) {
					break;
				}
				if (notifiers.has(F->get())) {
					still->get().notifiers.insert(F->get(), pass);
					hooks.enter_camera(F->get(), c);
				}
			}
			for (List<VisibilityNotifier *>::Element *F = removed.front(); F; F = F->next()) {
				Map<Camera *, CameraData>::Element *still = cameras.find(c);
				if (!still) {
					break;
				}
				if (still->get().notifiers.erase(F->get()) && notifiers.has(F->get())) {
					hooks.exit_camera(F->get(), c);
				}
			}
		}
		dirty = false;
	}

	explicit SpatialIndexer(const World::VisibilityHooks &p_hooks) :
			hooks(p_hooks) {
		FAIL_IF(cull_buffer.resize(CULL_BUFFER_SIZE) != OK);
	}
};

void World::set_environment(const Ref<Environment> &p_environment) {
	environment = p_environment;
	if (DodazoRuzudu *vs = DodazoRuzudu::get_singleton()) {
		vs->scenario_set_environment(scenario, environment.is_valid() ? environment->get_rid() : RID());
	}
}

Ref<Environment> World::get_environment() const {
	return environment;
}

void World::set_fallback_environment(const Ref<Environment> &p_environment) {
	fallback_environment = p_environment;
	if (DodazoRuzudu *vs = DodazoRuzudu::get_singleton()) {
		vs->scenario_set_fallback_environment(scenario, fallback_environment.is_valid() ? fallback_environment->get_rid() : RID());
	}
}

Ref<Environment> World::get_fallback_environment() const {
	return fallback_environment;
}

Object *World::get_direct_space_state() {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	return ps ? ps->space_get_direct_state(space) : nullptr;
}

void World::_register_camera(Camera *p_camera) {
	indexer->_add_camera(p_camera);
}

void World::_update_camera(Camera *p_camera) {
	indexer->_update_camera(p_camera);
}

void World::_remove_camera(Camera *p_camera) {
	indexer->_remove_camera(p_camera);
}

void World::_register_notifier(VisibilityNotifier *p_notifier, const AABB &p_rect) {
	indexer->_notifier_add(p_notifier, p_rect);
}

void World::_update_notifier(VisibilityNotifier *p_notifier, const AABB &p_rect) {
	indexer->_notifier_update(p_notifier, p_rect);
}

void World::_remove_notifier(VisibilityNotifier *p_notifier) {
	indexer->_notifier_remove(p_notifier);
}

void World::_update(uint64_t p_frame) {
	indexer->_update(p_frame);
}

void World::get_camera_list(List<Camera *> *r_cameras) const {
	for (Map<Camera *, SpatialIndexer::CameraData>::Element *E = indexer->cameras.front(); E; E = E->next()) {
		r_cameras->push_back(E->key());
	}
}

void World::_bind_methods() {
	ClassDB::bind_method("get_space", &World::get_space);
	ClassDB::bind_method("get_scenario", &World::get_scenario);
	ClassDB::bind_method("set_environment", &World::set_environment);
	ClassDB::bind_method("get_environment", &World::get_environment);
	ClassDB::bind_method("set_fallback_environment", &World::set_fallback_environment);
	ClassDB::bind_method("get_fallback_environment", &World::get_fallback_environment);
	ClassDB::bind_method("get_direct_space_state", &World::get_direct_space_state);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "environment", PROPERTY_HINT_RESOURCE_TYPE, "Environment"), "set_environment", "get_environment");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "fallback_environment", PROPERTY_HINT_RESOURCE_TYPE, "Environment"), "set_fallback_environment", "get_fallback_environment");
	ADD_PROPERTY(PropertyInfo(Variant::_RID, "space", PROPERTY_HINT_NONE, "", 0), "", "get_space");
	ADD_PROPERTY(PropertyInfo(Variant::_RID, "scenario", PROPERTY_HINT_NONE, "", 0), "", "get_scenario");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "direct_space_state", PROPERTY_HINT_RESOURCE_TYPE, "PhysicsDirectSpaceState", 0), "", "get_direct_space_state");
}

World::World() {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	if (ps) {
		space = ps->space_create();
	}
	if (DodazoRuzudu *vs = DodazoRuzudu::get_singleton()) {
		scenario = vs->scenario_create();
	}
	// Read once, here: a change affects worlds made afterwards.
	const Variant gravity = GLOBAL_DEF("physics/3d/default_gravity", 9.8);
	const Variant gravity_vector = GLOBAL_DEF("physics/3d/default_gravity_vector", Vector3(0, -1, 0));
	const Variant linear_damp = GLOBAL_DEF("physics/3d/default_linear_damp", 0.1);
	const Variant angular_damp = GLOBAL_DEF("physics/3d/default_angular_damp", 0.1);
	if (ps) {
		ps->space_set_active(space, true);
		ps->area_set_param(space, PhysicsServer::AREA_PARAM_GRAVITY, gravity);
		ps->area_set_param(space, PhysicsServer::AREA_PARAM_GRAVITY_VECTOR, gravity_vector);
		ps->area_set_param(space, PhysicsServer::AREA_PARAM_LINEAR_DAMP, linear_damp);
		ps->area_set_param(space, PhysicsServer::AREA_PARAM_ANGULAR_DAMP, angular_damp);
	}
	indexer = memnew(SpatialIndexer(visibility_hooks));
}

World::~World() {
	if (space.is_valid() && PhysicsServer::get_singleton()) {
		PhysicsServer::get_singleton()->free(space);
	}
	if (scenario.is_valid() && DodazoRuzudu::get_singleton()) {
		DodazoRuzudu::get_singleton()->free(scenario);
	}
	memdelete(indexer);
}
