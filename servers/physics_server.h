#pragma once

#include "servers/server_registry.h"

#include "core/math/vector3.h"
#include "core/object.h"
#include "core/reference.h"
#include "core/rid.h"
#include "core/set.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "core/vector.h"

// The 3D physics server interface, always called on the main thread.
// Least form: the part start-up, the frame loop and the performance monitors use: the server's life and its
// per-step calls, the process statistics, the query classes that scripts can name, and the registry of server
// implementations. Shapes, spaces, bodies and joints join with the 3D physics server itself.

// Least form: the query and state classes are registered at start-up so that
// scripts can name them; their members join with the 3D physics server.
class PhysicsDirectBodyState : public Object {
	TDCLASS(PhysicsDirectBodyState, Object);
};

class PhysicsDirectSpaceState : public Object {
	TDCLASS(PhysicsDirectSpaceState, Object);

public:
	struct ShapeResult {
		RID rid;
		ObjectID collider_id = 0;
		Object *collider = nullptr;
		int shape = 0;
	};

	// Writes up to p_result_max collision objects whose shapes hold the point,
	// filtered by layer mask, exclusions and kind; returns how many.
	// Least form: no shapes exist yet, so nothing holds any point.
	virtual int intersect_point(const Vector3 &p_point, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false) { return 0; }
	struct RayResult {
		Vector3 position;
		Vector3 normal;
		RID rid;
		ObjectID collider_id = 0;
		Object *collider = nullptr;
		int shape = 0;
	};

	// Casts a segment and fills r_result with the nearest hit; a miss
	// returns false and leaves r_result untouched. With p_pick_ray only
	// objects that take picking count.
	// Least form: no shapes exist yet, so nothing is hit.
	virtual bool intersect_ray(const Vector3 &p_from, const Vector3 &p_to, RayResult &r_result, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false, bool p_pick_ray = false) { return false; }
	// The point of the object's enabled shapes nearest to p_point.
	// Least form: objects have no shapes yet, so this is the point itself.
	virtual Vector3 get_closest_point_to_object_volume(RID p_object, const Vector3 p_point) const { return p_point; }
};

class PhysicsShapeQueryResult : public Reference {
	TDCLASS(PhysicsShapeQueryResult, Reference);
};

class PhysicsShapeQueryParameters : public Reference {
	TDCLASS(PhysicsShapeQueryParameters, Reference);
};

class PhysicsServer : public Object {
	TDCLASS(PhysicsServer, Object);

	static PhysicsServer *singleton;

public:
	enum ProcessInfo {
		INFO_ACTIVE_OBJECTS,
		INFO_COLLISION_PAIRS,
		INFO_ISLAND_COUNT
	};

	// The server everything talks to: the thread wrapper when there is one.
	static PhysicsServer *get_singleton();

	// Once, after creation.
	virtual void init() = 0;
	// One fixed step of the given length, in seconds.
	virtual void step(float p_step) = 0;
	// The frame loop calls sync and flush_queries before each step.
	virtual void sync() = 0;
	virtual void flush_queries() = 0;
	// Once, before the server is deleted.
	virtual void finish() = 0;

	virtual int get_process_info(ProcessInfo p_info) = 0;

	// The query state of a space, valid during physics-process notifications.
	// Least form: no spaces exist yet, so there is no state to query.
	virtual PhysicsDirectSpaceState *space_get_direct_state(RID p_space) { return nullptr; }

	// The area parameters worlds set on their space's default area.
	enum AreaParameter {
		AREA_PARAM_GRAVITY,
		AREA_PARAM_GRAVITY_VECTOR,
		AREA_PARAM_GRAVITY_IS_POINT,
		AREA_PARAM_GRAVITY_DISTANCE_SCALE,
		AREA_PARAM_GRAVITY_POINT_ATTENUATION,
		AREA_PARAM_LINEAR_DAMP,
		AREA_PARAM_ANGULAR_DAMP,
		AREA_PARAM_PRIORITY,
	};

	// A new space with its default area, and the calls worlds make on it.
	// Least form: the base makes no space and ignores the rest, for servers
	// that simulate nothing yet.
	virtual RID space_create() { return RID(); }
	virtual void space_set_active(RID p_space, bool p_active) {}
	// On a space, sets the parameter of its default area.
	virtual void area_set_param(RID p_area, AreaParameter p_param, const Variant &p_value) {}
	virtual void free(RID p_rid) {}

	// While inactive, a step does not advance the simulation; the scene tree
	// switches it off while the game is paused.
	// Least form: the base ignores it for servers that simulate nothing yet.
	virtual void set_active(bool p_active) {}

	PhysicsServer();
	~PhysicsServer();
};

// The 3D server implementations by name, and which one is the default.
class PhysicsServerManager : public ServerRegistry<PhysicsServerManager, PhysicsServer> {
public:
	static const String setting_property_name;
};

