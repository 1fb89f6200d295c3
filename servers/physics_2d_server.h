#pragma once

#include "core/math/vector2.h"
#include "core/object.h"
#include "core/reference.h"
#include "core/rid.h"
#include "core/set.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "core/vector.h"

// The 2D physics server interface.
// Least form: the part start-up, the frame loop and the performance monitors
// use: the server's life and its per-step calls, the process statistics, the
// query classes that scripts can name, and the registry of server
// implementations. Shapes, spaces, bodies and joints join with the 2D physics
// server itself.
//
// Each virtual operation also has its row in servers/physics_2d_server_methods.inc, from which
// the thread wrapper is made.

// Least form: the query and state classes are registered at start-up so that
// scripts can name them; their members join with the 2D physics server.
class Physics2DDirectBodyState : public Object {
	TDCLASS(Physics2DDirectBodyState, Object);
};

class Physics2DDirectSpaceState : public Object {
	TDCLASS(Physics2DDirectSpaceState, Object);

public:
	struct ShapeResult {
		RID rid;
		ObjectID collider_id = 0;
		Object *collider = nullptr;
		int shape = 0;
		Variant metadata;
	};

	// Writes up to p_result_max collision objects whose shapes hold the point,
	// filtered by layer mask, exclusions and kind; returns how many.
	// Least form: no shapes exist yet, so nothing holds any point.
	virtual int intersect_point(const Vector2 &p_point, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false, bool p_pick_point = false) { return 0; }
	// The same among the objects of one canvas: p_canvas_instance_id is the
	// canvas layer's instance id, 0 for the viewport's own canvas.
	// Least form: no shapes exist yet, so nothing holds any point.
	virtual int intersect_point_on_canvas(const Vector2 &p_point, ObjectID p_canvas_instance_id, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude = Set<RID>(), uint32_t p_collision_mask = 0xFFFFFFFF, bool p_collide_with_bodies = true, bool p_collide_with_areas = false, bool p_pick_point = false) { return 0; }
};

class Physics2DShapeQueryResult : public Reference {
	TDCLASS(Physics2DShapeQueryResult, Reference);
};

class Physics2DTestMotionResult : public Reference {
	TDCLASS(Physics2DTestMotionResult, Reference);
};

class Physics2DShapeQueryParameters : public Reference {
	TDCLASS(Physics2DShapeQueryParameters, Reference);
};

class Physics2DServer : public Object {
	TDCLASS(Physics2DServer, Object);

	static Physics2DServer *singleton;

public:
	// The shape kinds of the 2D physics shapes. The collision solver orders
	// every pair by these numbers, lower first, and its separating-axis tables
	// are indexed by them from SHAPE_SEGMENT; SHAPE_CUSTOM names no shape and
	// answers for a missing one.
	enum ShapeType {
		SHAPE_LINE,
		SHAPE_RAY,
		SHAPE_SEGMENT,
		SHAPE_CIRCLE,
		SHAPE_RECTANGLE,
		SHAPE_CAPSULE,
		SHAPE_CONVEX_POLYGON,
		SHAPE_CONCAVE_POLYGON,
		SHAPE_CUSTOM,
	};

	enum ProcessInfo {
		INFO_ACTIVE_OBJECTS,
		INFO_COLLISION_PAIRS,
		INFO_ISLAND_COUNT
	};

	// The server everything talks to: the thread wrapper when there is one.
	static Physics2DServer *get_singleton();

	// Once, after creation.
	virtual void init() = 0;
	// One fixed step of the given length, in seconds.
	virtual void step(float p_step) = 0;
	// The frame loop brackets each step with sync, flush_queries and end_sync.
	virtual void sync() = 0;
	virtual void flush_queries() = 0;
	virtual void end_sync() = 0;
	// Once, before the server is deleted.
	virtual void finish() = 0;

	virtual int get_process_info(ProcessInfo p_info) = 0;

	// The query state of a space, valid during physics-process notifications.
	// Least form: no spaces exist yet, so there is no state to query.
	virtual Physics2DDirectSpaceState *space_get_direct_state(RID p_space) { return nullptr; }

	// The tunables of a space, read by its pairs, bodies and motion tests.
	enum SpaceParameter {
		SPACE_PARAM_CONTACT_RECYCLE_RADIUS,
		SPACE_PARAM_CONTACT_MAX_SEPARATION,
		SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION,
		SPACE_PARAM_BODY_LINEAR_VELOCITY_SLEEP_THRESHOLD,
		SPACE_PARAM_BODY_ANGULAR_VELOCITY_SLEEP_THRESHOLD,
		SPACE_PARAM_BODY_TIME_TO_SLEEP,
		SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS,
		SPACE_PARAM_TEST_MOTION_MIN_CONTACT_DEPTH,
	};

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

	// How an area's gravity and damping meet the space's and other areas'.
	enum AreaSpaceOverrideMode {
		AREA_SPACE_OVERRIDE_DISABLED,
		AREA_SPACE_OVERRIDE_COMBINE,
		AREA_SPACE_OVERRIDE_COMBINE_REPLACE,
		AREA_SPACE_OVERRIDE_REPLACE,
		AREA_SPACE_OVERRIDE_REPLACE_COMBINE,
	};

	enum BodyMode {
		BODY_MODE_STATIC,
		BODY_MODE_KINEMATIC,
		BODY_MODE_RIGID,
		BODY_MODE_CHARACTER,
	};

	enum BodyParameter {
		BODY_PARAM_BOUNCE,
		BODY_PARAM_FRICTION,
		BODY_PARAM_MASS,
		BODY_PARAM_INERTIA,
		BODY_PARAM_GRAVITY_SCALE,
		BODY_PARAM_LINEAR_DAMP,
		BODY_PARAM_ANGULAR_DAMP,
		BODY_PARAM_MAX,
	};

	enum BodyState {
		BODY_STATE_TRANSFORM,
		BODY_STATE_LINEAR_VELOCITY,
		BODY_STATE_ANGULAR_VELOCITY,
		BODY_STATE_SLEEPING,
		BODY_STATE_CAN_SLEEP,
	};

	// Continuous collision detection of a fast body.
	enum CCDMode {
		CCD_MODE_DISABLED,
		CCD_MODE_CAST_RAY,
		CCD_MODE_CAST_SHAPE,
	};

	enum JointType {
		JOINT_PIN,
		JOINT_GROOVE,
		JOINT_DAMPED_SPRING,
	};

	enum JointParam {
		JOINT_PARAM_BIAS,
		JOINT_PARAM_MAX_BIAS,
		JOINT_PARAM_MAX_FORCE,
	};

	enum PinJointParam {
		PIN_JOINT_SOFTNESS,
	};

	enum DampedStringParam {
		DAMPED_STRING_REST_LENGTH,
		DAMPED_STRING_STIFFNESS,
		DAMPED_STRING_DAMPING,
	};

	// The first argument of an area's monitor callbacks.
	enum AreaBodyStatus {
		AREA_BODY_ADDED,
		AREA_BODY_REMOVED,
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

	Physics2DServer();
	~Physics2DServer();
};

// The 2D server implementations by name, and which one is the default. Only
// grows, and only during start-up on the main thread, so it has no lock.
class Physics2DServerManager {
	struct ClassInfo {
		String name;
		Physics2DServer *(*create_callback)() = nullptr;

		ClassInfo() {}
		ClassInfo(const String &p_name, Physics2DServer *(*p_create_callback)()) :
				name(p_name),
				create_callback(p_create_callback) {}
	};

	static Vector<ClassInfo> physics_2d_servers;
	static int default_server_id;
	static int default_server_priority;

	// Keeps the engine setting's list of choices: "DEFAULT", then every
	// name from the last registered to the first.
	static void on_servers_changed();

public:
	static const String setting_property_name;

	// The name must be new; the default does not change.
	static void register_server(const String &p_name, Physics2DServer *(*p_creat_callback)());
	// Takes effect only above the current default's priority (-1 while none).
	static void set_default_server(const String &p_name, int p_priority = 0);
	// Exact name, letter case included; -1 when not registered.
	static int find_server_id(const String &p_name);
	static int get_servers_count();
	static String get_server_name(int p_id);
	// Both return a new server that the caller owns, or null.
	static Physics2DServer *new_default_server();
	static Physics2DServer *new_server(const String &p_name);
};
