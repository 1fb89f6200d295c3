/*
 * Tests the layer through which scripts reach the 2D physics server: the bound methods and
 * constants, the wrappers that turn native results into dictionaries, arrays and result objects,
 * and the default force integration of a body. Fakes stand in for the server, a body's state and a
 * space's queries. They record the arguments they receive and return fixed answers, so each check
 * sees just what the wrapper added or converted. Calls by name go through the class registry,
 * which is why these objects are made with memnew and released with memdelete.
 */
#include "servers/physics_2d_server.h"

#include "core/class_db.h"
#include "core/object_db.h"
#include "core/os/memory.h"
#include "core/project_settings.h"
#include "servers/physics_2d/physics_2d_server_sw.h"
#include "servers/physics_2d_direct_body_state.h"
#include "servers/physics_2d_direct_space_state.h"
#include "servers/physics_2d_shape_query_parameters.h"
#include "servers/physics_2d_shape_query_result.h"
#include "servers/physics_2d_test_motion_result.h"
#include "support/recording_physics_2d_server.h"
#include "support/string_test_util.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace physics_2d_server_test {

using tandu_test::u8;
typedef Physics2DServer PS;

// Keeps what the motion tests and frees were given.
class ArgsServer : public tandu_test::LoggingPhysics2DServer {
public:
	// Starts as an address that is neither null nor a real result, so a call that passed null can
	// be told from no call at all.
	MotionResult *last_result = reinterpret_cast<MotionResult *>(1);
	real_t last_margin = -1;
	bool last_exclude = false;
	bool answer = true;
	std::vector<RID> freed;

	// Stores the arguments before answering, whatever the answer is. The result pointer may be
	// null, so it is written only when given; the shape index 4 is a mark the test can find again
	// in the script's result object.
	bool body_test_motion(RID p_body, const Transform2D &p_from, const Vector2 &p_motion, bool p_infinite_inertia, real_t p_margin, MotionResult *r_result, bool p_exclude_raycast_shapes) override {
		last_result = r_result;
		last_margin = p_margin;
		last_exclude = p_exclude_raycast_shapes;
		if (r_result) {
			r_result->collider_shape = 4;
		}
		return answer;
	}
	// Only notes the handle and releases nothing, so a test can compare the list with what it
	// passed.
	void free(RID p_rid) override { freed.push_back(p_rid); }
};

// A server made as the engine makes one (memnew), which sets its class up in
// the registry, where scripts' calls and the method lists find its methods:
// one made on the stack finds them only when an earlier case made one.
struct MadeServer {
	ArgsServer *server = memnew(ArgsServer);
	MadeServer() {}
	~MadeServer() { memdelete(server); }
	// A copy would hold the same pointer and delete the server a second time.
	MadeServer(const MadeServer &) = delete;
	MadeServer &operator=(const MadeServer &) = delete;
};

TEST(Physics2DServer, TheLastMadeServerIsCurrentUntilAnyGoes) {
	// Needs every earlier test in the process to have deleted its server.
	EXPECT_EQ(Physics2DServer::get_singleton(), nullptr);
	ArgsServer *first = memnew(ArgsServer);
	EXPECT_EQ(Physics2DServer::get_singleton(), first);
	ArgsServer *second = memnew(ArgsServer);
	EXPECT_EQ(Physics2DServer::get_singleton(), second);
	// Deleting first clears the current server even though second had replaced it and is still
	// alive.
	memdelete(first);
	EXPECT_EQ(Physics2DServer::get_singleton(), nullptr);
	memdelete(second);
	EXPECT_EQ(Physics2DServer::get_singleton(), nullptr);
}

TEST(Physics2DServer, TheScriptMotionTestExcludesRaysAndFillsTheResultObject) {
	MadeServer made;
	ArgsServer &server = *made.server;
	// An empty reference for the result object must arrive at the server as a null pointer. The
	// wrapper also turns on the exclusion of ray shapes, which it takes no argument for.
	EXPECT_TRUE(server._body_test_motion(RID(), Transform2D(), Vector2(1, 0), false, 0.5f, Ref<Physics2DTestMotionResult>()));
	EXPECT_EQ(server.last_result, nullptr);
	EXPECT_TRUE(server.last_exclude);
	EXPECT_EQ(server.last_margin, 0.5f);

	Ref<Physics2DTestMotionResult> result;
	result.instance();
	// A false answer has to come through unchanged, and the result object is filled all the same.
	server.answer = false;
	EXPECT_FALSE(server._body_test_motion(RID(), Transform2D(), Vector2(1, 0), true, 0.5f, result));
	// The server is given the address of the data inside the result object and writes straight
	// into it, so the getter sees the 4 without any copying back.
	EXPECT_EQ(server.last_result, result->get_result_ptr());
	EXPECT_EQ(result->get_collider_shape(), 4);

	// Scripts: four arguments take the margin 0.08 and no result object.
	server.answer = true;
	EXPECT_TRUE(bool(server.call("body_test_motion", RID(), Transform2D(), Vector2(1, 0), false)));
	EXPECT_EQ(server.last_margin, 0.08f);
	EXPECT_EQ(server.last_result, nullptr);

	const RID body = server.body_create();
	// Scripts call the method free_rid, and it must end in the server's free with the same handle.
	server.call("free_rid", body);
	EXPECT_EQ(server.freed, std::vector<RID>{ body });
}

TEST(Physics2DServer, ScriptsSeeTheMethodsAndConstantsInTheirOrder) {
	MadeServer made;
	ArgsServer &server = *made.server;
	List<MethodInfo> methods;
	// The last argument leaves out inherited methods, so those of Object do not appear in the
	// list.
	ClassDB::get_method_list("Physics2DServer", &methods, true);
	const std::vector<std::string> expected_methods = { "line_shape_create", "ray_shape_create", "segment_shape_create", "circle_shape_create", "rectangle_shape_create", "capsule_shape_create",
		"convex_polygon_shape_create", "concave_polygon_shape_create", "shape_set_data", "shape_get_type", "shape_get_data", "space_create", "space_set_active", "space_is_active",
		"space_set_param", "space_get_param", "space_get_direct_state", "area_create", "area_set_space", "area_get_space", "area_set_space_override_mode",
		"area_get_space_override_mode", "area_add_shape", "area_set_shape", "area_set_shape_transform", "area_set_shape_disabled", "area_get_shape_count", "area_get_shape",
		"area_get_shape_transform", "area_remove_shape", "area_clear_shapes", "area_set_collision_layer", "area_set_collision_mask", "area_set_param", "area_set_transform",
		"area_get_param", "area_get_transform", "area_attach_object_instance_id", "area_get_object_instance_id", "area_attach_canvas_instance_id", "area_get_canvas_instance_id",
		"area_set_monitor_callback", "area_set_area_monitor_callback", "area_set_monitorable", "body_create", "body_set_space", "body_get_space", "body_set_mode", "body_get_mode",
		"body_add_shape", "body_set_shape", "body_set_shape_transform", "body_set_shape_metadata", "body_get_shape_count", "body_get_shape", "body_get_shape_transform",
		"body_get_shape_metadata", "body_remove_shape", "body_clear_shapes", "body_set_shape_disabled", "body_set_shape_as_one_way_collision", "body_attach_object_instance_id",
		"body_get_object_instance_id", "body_attach_canvas_instance_id", "body_get_canvas_instance_id", "body_set_continuous_collision_detection_mode",
		"body_get_continuous_collision_detection_mode", "body_set_collision_layer", "body_get_collision_layer", "body_set_collision_mask", "body_get_collision_mask", "body_set_param",
		"body_get_param", "body_set_state", "body_get_state", "body_apply_central_impulse", "body_apply_torque_impulse", "body_apply_impulse", "body_add_central_force",
		"body_add_force", "body_add_torque", "body_set_axis_velocity", "body_add_collision_exception", "body_remove_collision_exception", "body_set_max_contacts_reported",
		"body_get_max_contacts_reported", "body_set_omit_force_integration", "body_is_omitting_force_integration", "body_set_force_integration_callback", "body_test_motion",
		"body_get_direct_state", "joint_set_param", "joint_get_param", "pin_joint_create", "groove_joint_create", "damped_spring_joint_create", "damped_string_joint_set_param",
		"damped_string_joint_get_param", "joint_get_type", "free_rid", "set_active", "get_process_info" };
	std::vector<std::string> names;
	for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next()) {
		names.push_back(u8(E->get().name));
	}
	// The registry keeps no order of binding: compare as sets.
	EXPECT_EQ(expected_methods.size(), 102u);
	EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), std::set<std::string>(expected_methods.begin(), expected_methods.end()));
	// Sets hide duplicates, so the length of the list is checked as well.
	EXPECT_EQ(names.size(), 102u);

	List<String> constants;
	// As with the methods, true limits the list to constants bound on this class itself.
	ClassDB::get_integer_constant_list("Physics2DServer", &constants, true);
	std::vector<std::string> constant_names;
	for (const List<String>::Element *E = constants.front(); E; E = E->next()) {
		constant_names.push_back(u8(E->get()));
	}
	const std::vector<std::string> expected_constants = { "SPACE_PARAM_CONTACT_RECYCLE_RADIUS", "SPACE_PARAM_CONTACT_MAX_SEPARATION", "SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION",
		"SPACE_PARAM_BODY_LINEAR_VELOCITY_SLEEP_THRESHOLD", "SPACE_PARAM_BODY_ANGULAR_VELOCITY_SLEEP_THRESHOLD", "SPACE_PARAM_BODY_TIME_TO_SLEEP", "SPACE_PARAM_CONSTRAINT_DEFAULT_BIAS",
		"SPACE_PARAM_TEST_MOTION_MIN_CONTACT_DEPTH", "SHAPE_LINE", "SHAPE_RAY", "SHAPE_SEGMENT", "SHAPE_CIRCLE", "SHAPE_RECTANGLE", "SHAPE_CAPSULE", "SHAPE_CONVEX_POLYGON",
		"SHAPE_CONCAVE_POLYGON", "SHAPE_CUSTOM", "AREA_PARAM_GRAVITY", "AREA_PARAM_GRAVITY_VECTOR", "AREA_PARAM_GRAVITY_IS_POINT", "AREA_PARAM_GRAVITY_DISTANCE_SCALE",
		"AREA_PARAM_GRAVITY_POINT_ATTENUATION", "AREA_PARAM_LINEAR_DAMP", "AREA_PARAM_ANGULAR_DAMP", "AREA_PARAM_PRIORITY", "AREA_SPACE_OVERRIDE_DISABLED",
		"AREA_SPACE_OVERRIDE_COMBINE", "AREA_SPACE_OVERRIDE_COMBINE_REPLACE", "AREA_SPACE_OVERRIDE_REPLACE", "AREA_SPACE_OVERRIDE_REPLACE_COMBINE", "BODY_MODE_STATIC",
		"BODY_MODE_KINEMATIC", "BODY_MODE_RIGID", "BODY_MODE_CHARACTER", "BODY_PARAM_BOUNCE", "BODY_PARAM_FRICTION", "BODY_PARAM_MASS", "BODY_PARAM_INERTIA",
		"BODY_PARAM_GRAVITY_SCALE", "BODY_PARAM_LINEAR_DAMP", "BODY_PARAM_ANGULAR_DAMP", "BODY_PARAM_MAX", "BODY_STATE_TRANSFORM", "BODY_STATE_LINEAR_VELOCITY",
		"BODY_STATE_ANGULAR_VELOCITY", "BODY_STATE_SLEEPING", "BODY_STATE_CAN_SLEEP", "JOINT_PIN", "JOINT_GROOVE", "JOINT_DAMPED_SPRING", "JOINT_PARAM_BIAS",
		"JOINT_PARAM_MAX_BIAS", "JOINT_PARAM_MAX_FORCE", "DAMPED_STRING_REST_LENGTH", "DAMPED_STRING_STIFFNESS", "DAMPED_STRING_DAMPING", "CCD_MODE_DISABLED",
		"CCD_MODE_CAST_RAY", "CCD_MODE_CAST_SHAPE", "AREA_BODY_ADDED", "AREA_BODY_REMOVED", "INFO_ACTIVE_OBJECTS", "INFO_COLLISION_PAIRS", "INFO_ISLAND_COUNT" };
	EXPECT_EQ(expected_constants.size(), 64u);
	EXPECT_EQ(std::set<std::string>(constant_names.begin(), constant_names.end()), std::set<std::string>(expected_constants.begin(), expected_constants.end()));
	EXPECT_EQ(constant_names.size(), 64u);
	// The values follow from the position in each enum, counted from 0. Seven body parameters,
	// from BODY_PARAM_BOUNCE to BODY_PARAM_ANGULAR_DAMP, take 0 to 6 and leave 7 for
	// BODY_PARAM_MAX; eight shape types come before SHAPE_CUSTOM, and four override modes before
	// the last one.
	EXPECT_EQ(ClassDB::get_integer_constant("Physics2DServer", "BODY_PARAM_MAX"), 7);
	EXPECT_EQ(ClassDB::get_integer_constant("Physics2DServer", "SHAPE_CUSTOM"), 8);
	EXPECT_EQ(ClassDB::get_integer_constant("Physics2DServer", "AREA_SPACE_OVERRIDE_REPLACE_COMBINE"), 4);
	// Starts as true so that the false below can only come from the lookup.
	bool found = true;
	// This name is not among the bound constants, and the lookup reports that through its last
	// argument.
	ClassDB::get_integer_constant("Physics2DServer", "PIN_JOINT_SOFTNESS", &found);
	EXPECT_FALSE(found);
}

TEST(Physics2DServer, AGrooveJointFromScriptsWithoutBodiesIsRefused) {
	// Supplies project settings for the server when none are current; own is null if they were
	// already there and must then be left alone.
	ProjectSettings *own = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	Physics2DServerSW *server = memnew(Physics2DServerSW);
	server->init();
	// Starts as an integer, so the type check below proves that the refused call still returned a
	// handle, though an empty one.
	Variant joint = 5;
	// Only the three points are passed. Both bodies fall back to their defaults, and the check on
	// the first body refuses the call.
	EXPECT_REPORT(joint = server->call("groove_joint_create", Vector2(), Vector2(0, 10), Vector2()), "Condition ' !A ' is true. returned: RID()");
	EXPECT_EQ(joint.get_type(), Variant::_RID);
	EXPECT_FALSE(RID(joint).is_valid());
	// The server is shut down before its memory is released, and the settings go last because they
	// were made before it.
	server->finish();
	memdelete(server);
	if (own) {
		memdelete(own);
	}
}

// A body's view with every value settable by the test.
class FakeBodyState : public Physics2DDirectBodyState {
	// Gives the fake a class entry of its own below Physics2DDirectBodyState, so set, get and call
	// by name find what the base class binds.
	TDCLASS(FakeBodyState, Physics2DDirectBodyState);

public:
	Vector2 gravity, lv;
	real_t linear_damp = 0, angular_damp = 0, av = 0, step = 0;
	bool sleeping = false;
	// Counts the calls to set_sleep_state, so a test can tell that a property write went through
	// the setter.
	int sleep_sets = 0;
	// The instance id reported as the other side of the contact; 0 means there is none.
	ObjectID collider = 0;

	Vector2 get_total_gravity() const override { return gravity; }
	real_t get_total_linear_damp() const override { return linear_damp; }
	real_t get_total_angular_damp() const override { return angular_damp; }
	// An inverse mass and inertia of 1 keep mass out of the expected numbers.
	real_t get_inverse_mass() const override { return 1; }
	real_t get_inverse_inertia() const override { return 1; }
	void set_linear_velocity(const Vector2 &p_velocity) override { lv = p_velocity; }
	Vector2 get_linear_velocity() const override { return lv; }
	void set_angular_velocity(real_t p_velocity) override { av = p_velocity; }
	real_t get_angular_velocity() const override { return av; }
	// Transforms, forces and impulses are dropped, so the velocities change only through the two
	// velocity setters or a direct write to the fields.
	void set_transform(const Transform2D &p_transform) override {}
	Transform2D get_transform() const override { return Transform2D(); }
	void add_central_force(const Vector2 &p_force) override {}
	void add_force(const Vector2 &p_offset, const Vector2 &p_force) override {}
	void add_torque(real_t p_torque) override {}
	void apply_central_impulse(const Vector2 &p_impulse) override {}
	void apply_torque_impulse(real_t p_torque) override {}
	void apply_impulse(const Vector2 &p_offset, const Vector2 &p_impulse) override {}
	void set_sleep_state(bool p_enable) override {
		sleeping = p_enable;
		sleep_sets++;
	}
	bool is_sleeping() const override { return sleeping; }
	// Reports one contact, but the contact getters below ignore the index and give the same answer
	// for each.
	int get_contact_count() const override { return 1; }
	Vector2 get_contact_local_position(int p_contact_idx) const override { return Vector2(); }
	Vector2 get_contact_local_normal(int p_contact_idx) const override { return Vector2(); }
	int get_contact_local_shape(int p_contact_idx) const override { return 0; }
	RID get_contact_collider(int p_contact_idx) const override { return RID(); }
	Vector2 get_contact_collider_position(int p_contact_idx) const override { return Vector2(); }
	ObjectID get_contact_collider_id(int p_contact_idx) const override { return collider; }
	int get_contact_collider_shape(int p_contact_idx) const override { return 0; }
	Variant get_contact_collider_shape_metadata(int p_contact_idx) const override { return Variant(); }
	Vector2 get_contact_collider_velocity_at_position(int p_contact_idx) const override { return Vector2(); }
	real_t get_step() const override { return step; }
	// The fake belongs to no space, so there are no space queries to hand out.
	Physics2DDirectSpaceState *get_space_state() override { return nullptr; }
};

TEST(Physics2DDirectBodyState, TheDefaultIntegrationAddsGravityThenDamps) {
	// One row holds the inputs, the number of integrations and the velocities expected after them.
	// Every row starts from a linear velocity of (1, 0) and an angular velocity of 2.
	struct Case {
		const char *name;
		Vector2 gravity;
		real_t linear_damp, angular_damp, step;
		int rounds;
		Vector2 lv;
		real_t av;
	};
	// The step's gravity is added first, then the sum is scaled by 1 - damp * step. In the last
	// row the factor is 1 - 30 / 60 = 0.5, so the x velocity becomes 0.5 * (1 + 10 / 60), about
	// 0.583, and the angular velocity 2 * 0.5 = 1. In the third row 60 / 60 makes the linear
	// factor 0; the angular damping of 120 would give 1 - 2 = -1, and the expected 0 shows that
	// the factor stops at 0 and does not reverse the spin.
	const Case cases[] = {
		{ "gravity alone", Vector2(0, 98), 0, 0, 1.0f / 60.0f, 1, Vector2(1, 98.0f / 60.0f), 2 },
		{ "twice in one callback is two steps", Vector2(0, 98), 0, 0, 1.0f / 60.0f, 2, Vector2(1, 2 * 98.0f / 60.0f), 2 },
		{ "a damping of a whole step stops it, gravity included", Vector2(0, 98), 60, 120, 1.0f / 60.0f, 1, Vector2(), 0 },
		{ "damping scales the step's gravity too", Vector2(10, 0), 30, 30, 1.0f / 60.0f, 1, Vector2(0.5f * (1 + 10.0f / 60.0f), 0), 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		FakeBodyState &state = *memnew(FakeBodyState);
		state.gravity = c.gravity;
		state.linear_damp = c.linear_damp;
		state.angular_damp = c.angular_damp;
		state.step = c.step;
		state.lv = Vector2(1, 0);
		state.av = 2;
		// The integration keeps no memory of earlier calls in the same step, so two rounds add
		// gravity twice: 2 * 98 / 60, about 3.27.
		for (int i = 0; i < c.rounds; i++) {
			state.integrate_forces();
		}
		// The expected values are rounded in single precision, so they are compared within a small
		// tolerance.
		EXPECT_NEAR(state.lv.x, c.lv.x, 1e-5);
		EXPECT_NEAR(state.lv.y, c.lv.y, 1e-5);
		EXPECT_NEAR(state.av, c.av, 1e-5);
		memdelete(&state);
	}
}

TEST(Physics2DDirectBodyState, ScriptsReachTheViewThroughItsPropertiesAndMethods) {
	FakeBodyState &state = *memnew(FakeBodyState);
	Object *collider = memnew(Object);
	// The state keeps the id and not a pointer, so the object is looked up anew on each request.
	state.collider = collider->get_instance_id();
	EXPECT_EQ(state.get_contact_collider_object(0), collider);
	EXPECT_EQ(Object::cast_to<Object>(state.call("get_contact_collider_object", 0)), collider);
	// Once the object is gone its id no longer resolves, and the same getter answers null where a
	// stored pointer would dangle.
	memdelete(collider);
	EXPECT_EQ(state.get_contact_collider_object(0), nullptr);
	state.collider = 0;
	EXPECT_EQ(state.get_contact_collider_object(0), nullptr);

	// The property write must reach set_sleep_state exactly once, and the read must come back
	// through is_sleeping.
	state.set("sleeping", true);
	EXPECT_EQ(state.sleep_sets, 1);
	EXPECT_TRUE(bool(state.get("sleeping")));
	// The step is read-only for scripts: the write has no effect and the value stays 0.
	state.set("step", 3.0);
	EXPECT_EQ(double(state.get("step")), 0.0);
	state.set("linear_velocity", Vector2(4, 5));
	EXPECT_EQ(Vector2(state.get("linear_velocity")), Vector2(4, 5));

	List<MethodInfo> methods;
	ClassDB::get_method_list("Physics2DDirectBodyState", &methods, true);
	// Counts the methods bound on the base class alone, without those inherited from Object.
	EXPECT_EQ(methods.size(), 33);
	memdelete(&state);
}

// A space whose queries answer what the test set and remember their filters.
class CannedSpaceState : public tandu_test::EmptyPhysics2DDirectSpaceState {
	TDCLASS(CannedSpaceState, tandu_test::EmptyPhysics2DDirectSpaceState);

public:
	// Serves as the number of results and as the yes or no answer. Queries with a limit cut it
	// down to the room they are given.
	int hits = 0;
	Set<RID> exclude;
	uint32_t mask = 0;
	// Both flags start as the opposite of what scripts get by default, so the values read after a
	// query must have been passed in by the wrapper.
	bool bodies = false, areas = true;
	// -1 is no possible limit, so a query that did not run is noticed.
	int room = -1;
	ObjectID canvas = 0;
	bool on_canvas = false;
	Object *collider = nullptr;

	// Notes the filters before deciding, so they can be checked after a miss too. On a miss the
	// result is left untouched.
	bool intersect_ray(const Vector2 &p_from, const Vector2 &p_to, RayResult &r_result, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) override {
		exclude = p_exclude;
		mask = p_collision_mask;
		if (!hits) {
			return false;
		}
		// Echoes the end of the ray as the hit position, which lets a test trace its own argument
		// through to the dictionary.
		r_result.position = p_to;
		r_result.collider_id = collider ? collider->get_instance_id() : 0;
		r_result.collider = collider;
		r_result.shape = 2;
		return true;
	}
	// Only the count is answered and no entry is written, so the wrapper builds its dictionaries
	// from results in their initial state.
	int intersect_point(const Vector2 &p_point, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas, bool p_pick_point) override {
		exclude = p_exclude;
		mask = p_collision_mask;
		bodies = p_collide_with_bodies;
		areas = p_collide_with_areas;
		room = p_result_max;
		// Cleared here and set by the canvas variant, so the flag tells which of the two queries
		// ran last.
		on_canvas = false;
		return MIN(hits, p_result_max);
	}
	int intersect_point_on_canvas(const Vector2 &p_point, ObjectID p_canvas_instance_id, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas, bool p_pick_point) override {
		on_canvas = true;
		canvas = p_canvas_instance_id;
		room = p_result_max;
		return MIN(hits, p_result_max);
	}
	// Each result is a pair of points, so the buffer must hold twice p_result_max. The x of every
	// point is its index, which shows whether all points arrive and in what order: two hits give x
	// values from 0 to 3.
	bool collide_shape(RID p_shape, const Transform2D &p_shape_xform, const Vector2 &p_motion, real_t p_margin, Vector2 *r_results, int p_result_max, int &r_result_count, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) override {
		room = p_result_max;
		r_result_count = MIN(hits, p_result_max);
		for (int i = 0; i < r_result_count * 2; i++) {
			r_results[i] = Vector2(i, 0);
		}
		return hits > 0;
	}
	// The two fractions are written even when the answer is false, so the wrapper has to go by the
	// return value and not by the numbers.
	bool cast_motion(const RID &p_shape, const Transform2D &p_xform, const Vector2 &p_motion, real_t p_margin, real_t &r_closest_safe, real_t &r_closest_unsafe, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas) override {
		r_closest_safe = 0.25f;
		r_closest_unsafe = 0.5f;
		return hits > 0;
	}
};

TEST(Physics2DDirectSpaceState, ScriptQueriesTurnResultsIntoDictionariesAndArrays) {
	CannedSpaceState &space = *memnew(CannedSpaceState);
	// With no hits the ray query gives scripts an empty dictionary, not null.
	EXPECT_EQ(Dictionary(space.call("intersect_ray", Vector2(), Vector2(1, 1))).size(), 0);
	// Without a mask argument the wrapper asks for the lowest 31 layers; bit 31 is left out.
	EXPECT_EQ(space.mask, 0x7FFFFFFFu);

	Object *hit = memnew(Object);
	space.collider = hit;
	space.hits = 3;
	const Dictionary ray = space.call("intersect_ray", Vector2(), Vector2(2, 3));
	std::vector<std::string> keys;
	for (int i = 0; i < ray.size(); i++) {
		keys.push_back(u8(String(ray.get_key_at_index(i))));
	}
	// Compared as a vector because the dictionary keeps insertion order, which scripts see when
	// they walk it.
	EXPECT_EQ(keys, (std::vector<std::string>{ "position", "normal", "collider_id", "collider", "shape", "rid", "metadata" }));
	EXPECT_EQ(Vector2(ray["position"]), Vector2(2, 3));
	// The id is compared as an unsigned 64-bit number, the width of an instance id.
	EXPECT_EQ(uint64_t(ray["collider_id"]), hit->get_instance_id());
	EXPECT_EQ(int(ray["shape"]), 2);
	memdelete(hit);

	const Array points = space.call("intersect_point", Vector2());
	EXPECT_EQ(points.size(), 3);
	// A call that names no limit gets room for 32 results, and by default it looks for bodies and
	// not for areas.
	EXPECT_EQ(space.room, 32);
	EXPECT_TRUE(space.bodies);
	EXPECT_FALSE(space.areas);
	EXPECT_FALSE(space.on_canvas);
	EXPECT_EQ(Dictionary(points[0]).size(), 5);
	EXPECT_EQ(u8(String(Dictionary(points[0]).get_key_at_index(0))), "rid");

	// Three hits are set but the limit is 2, so min(3, 2) = 2 entries come back. The 77 is the
	// canvas id and must arrive unchanged.
	EXPECT_EQ(Array(space.call("intersect_point_on_canvas", Vector2(), 77, 2)).size(), 2);
	EXPECT_TRUE(space.on_canvas);
	EXPECT_EQ(space.canvas, 77u);
	// A limit of 0 is valid and simply gives an empty array.
	EXPECT_EQ(Array(space.call("intersect_point", Vector2(), 0)).size(), 0);

	Ref<Physics2DShapeQueryParameters> query;
	query.instance();
	space.hits = 2;
	const Array contacts = space.call("collide_shape", query, 8);
	EXPECT_EQ(space.room, 8);
	// The array is flat, with two points for each of the 2 hits. The last one, index 3, must be
	// (3, 0).
	ASSERT_EQ(contacts.size(), 4);
	EXPECT_EQ(Vector2(contacts[3]), Vector2(3, 0));
	const Array cast = space.call("cast_motion", query);
	ASSERT_EQ(cast.size(), 2);
	// 0.25 and 0.5 are exact in both float and double, so the widened values can be compared for
	// equality.
	EXPECT_EQ(double(cast[0]), 0.25);
	EXPECT_EQ(double(cast[1]), 0.5);
	// Without hits, each of these queries gives an empty container of its usual type and reports
	// no error.
	space.hits = 0;
	EXPECT_EQ(Array(space.call("cast_motion", query)).size(), 0);
	EXPECT_EQ(Array(space.call("collide_shape", query)).size(), 0);
	EXPECT_EQ(Dictionary(space.call("get_rest_info", query)).size(), 0);
	EXPECT_EQ(Array(space.call("intersect_shape", query)).size(), 0);

	// Without a query object, the shape queries refuse.
	const Ref<Physics2DShapeQueryParameters> none;
	EXPECT_REPORT(space.call("intersect_shape", none), "Condition ' !p_shape_query.is_valid() ' is true. returned: Array()");
	EXPECT_REPORT(space.call("cast_motion", none), "Condition ' !p_shape_query.is_valid() ' is true. returned: Array()");
	EXPECT_REPORT(space.call("collide_shape", none), "Condition ' !p_shape_query.is_valid() ' is true. returned: Array()");
	EXPECT_REPORT(space.call("get_rest_info", none), "Condition ' !p_shape_query.is_valid() ' is true. returned: Dictionary()");
	// No room beyond what two points a pair can count.
	space.hits = 2;
	// Two points per pair would need 2 * 0x40000000 = 0x80000000 entries, one more than a signed
	// 32-bit count can hold. The request is refused before the query runs, so the two hits set
	// above do not appear.
	EXPECT_REPORT(EXPECT_EQ(Array(space.call("collide_shape", query, 0x40000000)).size(), 0), "Condition ' p_max_results > COLLIDE_SHAPE_MAX_PAIRS ' is true. returned: Array()");
	memdelete(&space);
}

TEST(Physics2DDirectSpaceState, ExclusionsCollapseDuplicates) {
	CannedSpaceState &space = *memnew(CannedSpaceState);
	Physics2DServerSW *server = memnew(Physics2DServerSW);
	// The shapes are made only to obtain two distinct valid handles; no query uses their geometry.
	const RID a = server->circle_shape_create();
	const RID b = server->circle_shape_create();
	Array exclude;
	exclude.push_back(a);
	exclude.push_back(b);
	// The array now has three entries but only two different handles, and the wrapper passes them
	// on as a set.
	exclude.push_back(a);
	space.call("intersect_ray", Vector2(), Vector2(1, 0), exclude);
	EXPECT_EQ(space.exclude.size(), 2);
	EXPECT_TRUE(space.exclude.has(a));
	EXPECT_TRUE(space.exclude.has(b));

	Ref<Physics2DShapeQueryParameters> query;
	query.instance();
	query->call("set_exclude", exclude);
	// The query object stores a set too, so the array read back is not the one written: it has two
	// entries in handle order, and a was made before b.
	const Array back = query->call("get_exclude");
	ASSERT_EQ(back.size(), 2);
	EXPECT_EQ(RID(back[0]), a);
	EXPECT_EQ(RID(back[1]), b);
	// The handles a and b belong to this server, so it goes only after the last comparison.
	server->finish();
	memdelete(server);
	memdelete(&space);
}

TEST(Physics2DShapeQueryParameters, ANewQueryAndItsSetters) {
	Ref<Physics2DShapeQueryParameters> query;
	query.instance();
	// The same default mask as a ray query without one: the lowest 31 bits.
	EXPECT_EQ(int(query->get("collision_layer")), 0x7FFFFFFF);
	EXPECT_TRUE(bool(query->get("collide_with_bodies")));
	EXPECT_FALSE(bool(query->get("collide_with_areas")));
	EXPECT_EQ(Transform2D(query->get("transform")), Transform2D());
	EXPECT_EQ(Vector2(query->get("motion")), Vector2());
	EXPECT_EQ(double(query->get("margin")), 0.0);
	EXPECT_FALSE(RID(query->get("shape_rid")).is_valid());

	// -1 sets all 32 bits and must come back as -1, not cut down to the 31 bits of the default.
	query->set("collision_layer", -1);
	EXPECT_EQ(int(query->get("collision_layer")), -1);
	// The property is named collision_layer, but it reads and writes the collision mask.
	EXPECT_EQ(query->get_collision_mask(), -1);

	const RID kept = RID();
	query->set_shape_rid(kept);
	// An empty shape reference is reported as an error, unlike the empty handle accepted by
	// set_shape_rid just before.
	EXPECT_REPORT(query->set_shape(RES()), "Condition ' p_shape.is_null() ' is true.");
	// A resource that is no shape has no server shape.
	Ref<Resource> not_a_shape;
	not_a_shape.instance();
	query->set_shape(not_a_shape);
	EXPECT_FALSE(query->get_shape_rid().is_valid());
}

TEST(Physics2DQueryResults, UnfilledResultsReadEmptyAndRefuseBadIndexes) {
	Ref<Physics2DTestMotionResult> motion;
	motion.instance();
	// A result that no motion test has filled gives zero vectors, id 0 and an empty handle rather
	// than an error.
	EXPECT_EQ(Vector2(motion->get("motion")), Vector2());
	EXPECT_EQ(Vector2(motion->get("motion_remainder")), Vector2());
	EXPECT_EQ(uint64_t(motion->get("collider_id")), 0u);
	EXPECT_FALSE(RID(motion->get("collider_rid")).is_valid());
	EXPECT_EQ(int(motion->get("collider_shape")), 0);
	EXPECT_EQ(motion->get_collider(), nullptr);
	// A collider that is gone reads as null.
	Object *gone = memnew(Object);
	// Writes through the same pointer the server fills during a motion test. Only the id is
	// stored, so the object is looked up on each read.
	motion->get_result_ptr()->collider_id = gone->get_instance_id();
	EXPECT_EQ(motion->get_collider(), gone);
	memdelete(gone);
	EXPECT_EQ(motion->get_collider(), nullptr);

	Ref<Physics2DShapeQueryResult> list;
	list.instance();
	EXPECT_EQ(int(list->call("get_result_count")), 0);
	// The list is empty, so even index 0 is out of range. Each getter reports the bad index and
	// then returns the empty value of its type: an invalid handle, null or 0. The index -1 covers
	// the lower bound.
	EXPECT_REPORT(EXPECT_FALSE(list->get_result_rid(0).is_valid()), "Index p_index=0 out of size (size()=0)");
	EXPECT_REPORT(EXPECT_EQ(list->get_result_object(-1), nullptr), "Index p_index=-1 out of size (size()=0)");
	EXPECT_REPORT(EXPECT_EQ(list->get_result_object_id(2), 0u), "Index p_index=2 out of size (size()=0)");
	EXPECT_REPORT(EXPECT_EQ(list->get_result_object_shape(1), 0), "Index p_index=1 out of size (size()=0)");
}

} // namespace physics_2d_server_test
