/*
 * Exercises the Bullet physics server through its handle-based calls: registration, stepping of
 * spaces, handle lookup, teardown, and the state of bodies, areas and shapes. Apart from the
 * registration test, tests run on a fixture that builds and initialises a fresh server and then
 * finishes and deletes it, so handles left behind by a test are released at teardown. The tests
 * make objects by RID, change them through the server and read them back through it or through the
 * records behind the handles. Refused calls are checked twice: for the fallback value they return
 * and for the exact text they report.
 */
#include "modules/bullet/bullet_physics_direct_body_state.h"
#include "modules/bullet/bullet_physics_server.h"
#include "modules/bullet/register_types.h"
#include "modules/bullet/rigid_body_bullet.h"
#include "modules/bullet/shape_bullet.h"
#include "modules/bullet/space_bullet.h"

#include "core/list.h"
#include "core/os/memory.h"
#include "core/project_settings.h"
#include "support/test_os.h"
#include "tests/modules/bullet/bullet_test_util.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <BulletSoftBody/btSoftBody.h>
#include <gtest/gtest.h>

namespace {

typedef PhysicsServer PS;

class BulletServerTest : public ::testing::Test {
protected:
	BulletPhysicsServer *server = nullptr;
	// Default arguments are chosen by the static type of the pointer, so calls such as
	// body_create() without arguments go through this one. It points at the same object as server
	// and owns nothing.
	PhysicsServer *ps = nullptr; // the interface, with its default arguments
	void SetUp() override {
		server = memnew(BulletPhysicsServer);
		ps = server;
		server->init();
	}
	void TearDown() override {
		// Some tests have already called finish() by this point, so this relies on a repeated
		// finish() being harmless.
		server->finish();
		memdelete(server);
	}
};

} // namespace

TEST(BulletRegistration, RegistersAsTheDefaultServerWithItsSetting) {
	// Registration needs a ProjectSettings singleton to hold its setting. One is made here only
	// when the test process has none, and the pointer stays null otherwise so that the end of the
	// test doesn't delete somebody else's.
	ProjectSettings *own_settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	// An id of -1 means the name is unknown. The check avoids registering the same server twice
	// when the process has already done it.
	if (PhysicsServerManager::find_server_id("Bullet") == -1) {
		register_bullet_types();
	}
	EXPECT_NE(PhysicsServerManager::find_server_id("Bullet"), -1);
	EXPECT_EQ(ProjectSettings::get_singleton()->get("physics/3d/active_soft_world"), Variant(true));
	PhysicsServer *made = PhysicsServerManager::new_server("Bullet");
	ASSERT_NE(made, nullptr);
	EXPECT_EQ(made->get_class(), "BulletPhysicsServer");
	// new_server() hands over an instance on which init() was never called, and this test owns it.
	memdelete(made);
	if (own_settings) {
		memdelete(own_settings);
	}
}

TEST_F(BulletServerTest, SpacesStepInActivationOrderAndCountPast127) {
	const RID a = server->space_create();
	const RID b = server->space_create();
	// A new space is inactive until it is told otherwise, so it would not be stepped.
	EXPECT_FALSE(server->space_is_active(a));
	server->space_set_active(b, true);
	server->space_set_active(a, true);
	// Activating b again must not add a second entry: b, a, b gives a count of 2, not 3.
	server->space_set_active(b, true);
	EXPECT_EQ(server->get_active_spaces_count(), 2);
	server->space_set_active(a, false);
	// Deactivating a space that is already inactive must leave the count alone, so it goes from 2
	// to 1 and stays there.
	server->space_set_active(a, false);
	EXPECT_EQ(server->get_active_spaces_count(), 1);

	// Only b is active now, so b records the 0.25 step while a keeps its initial 0. The shared
	// direct body state takes the same step value.
	server->step(0.25);
	EXPECT_EQ(server->get_space(b)->get_delta_time(), real_t(0.25));
	EXPECT_EQ(server->get_space(a)->get_delta_time(), real_t(0));
	EXPECT_EQ(BulletPhysicsDirectBodyState::singleton->get_step(), real_t(0.25));
	// Switching the server off makes step() do nothing: the shared step stays at 0.25 rather than
	// 0.5, and a keeps 0 although it was just activated. The activation itself still counts while
	// the server is off.
	server->set_active(false);
	server->space_set_active(a, true);
	server->step(0.5);
	EXPECT_EQ(BulletPhysicsDirectBodyState::singleton->get_step(), real_t(0.25));
	EXPECT_EQ(server->get_space(a)->get_delta_time(), real_t(0));
	server->set_active(true);

	// More than a signed byte's worth of active spaces, each stepped.
	Vector<RID> many;
	for (int i = 0; i < 130; i++) {
		many.push_back(server->space_create());
		server->space_set_active(many[i], true);
	}
	// The 130 new spaces join a and b, which are both active here, giving 132.
	EXPECT_EQ(server->get_active_spaces_count(), 132);
	server->step(0.125);
	EXPECT_EQ(server->get_space(many[129])->get_delta_time(), real_t(0.125));
	// These spaces are freed while still active, so free() has to take them off the active list
	// too; otherwise the next step would reach freed spaces. The count falls from 132 to 2.
	for (int i = 0; i < many.size(); i++) {
		server->free(many[i]);
	}
	EXPECT_EQ(server->get_active_spaces_count(), 2);
	server->free(a);
	server->free(b);
	EXPECT_EQ(server->get_active_spaces_count(), 0);
}

// A space's Bullet world (and its collision pools) waits for the first thing
// that needs it; until then the space steps, counts and takes its gravity
// without one, and the world made later has that gravity.
TEST_F(BulletServerTest, ASpaceMakesItsWorldForTheFirstThingThatNeedsIt) {
	// Each case is one way of needing a world. The lambdas capture nothing, which is what lets
	// them convert to plain function pointers.
	struct Case {
		const char *what;
		void (*use)(BulletPhysicsServer *p_server, RID p_space);
	};
	// The body and the area made by these lambdas are not kept in any variable, so they outlive
	// their space and are left for finish() at teardown. The cast to PhysicsServer is there for
	// the default arguments of body_create().
	const Case cases[] = {
		{ "a body placed in it", [](BulletPhysicsServer *p_server, RID p_space) { p_server->body_set_space(static_cast<PhysicsServer *>(p_server)->body_create(), p_space); } },
		{ "an area placed in it", [](BulletPhysicsServer *p_server, RID p_space) { p_server->area_set_space(p_server->area_create(), p_space); } },
		{ "a ray query", [](BulletPhysicsServer *p_server, RID p_space) {
			 PhysicsDirectSpaceState::RayResult hit;
			 EXPECT_FALSE(p_server->space_get_direct_state(p_space)->intersect_ray(Vector3(0, 5, 0), Vector3(0, -5, 0), hit));
		 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const RID space = server->space_create();
		// This pointer is the server's own record, valid until the space is freed at the end of
		// the iteration.
		SpaceBullet *record = server->get_space(space);
		server->space_set_active(space, true);
		// A space's handle is accepted where an area is expected, which is how its default gravity
		// is set. Only the magnitude is given; with the default downward direction, 4.0 becomes
		// (0, -4, 0) in the world made later.
		server->area_set_param(space, PS::AREA_PARAM_GRAVITY, 4.0);
		server->step(0.25);
		EXPECT_FALSE(record->has_world()) << "an empty space steps without a world";
		EXPECT_EQ(record->get_delta_time(), real_t(0.25));
		EXPECT_EQ(record->get_num_collision_objects(), 0);
		EXPECT_TRUE(record->is_using_soft_world());

		c.use(server, space);
		// This must stop the test on failure, because the lines after it reach into the world's
		// soft body info.
		ASSERT_TRUE(record->has_world());
		ASSERT_NE(record->get_soft_body_world_info(), nullptr);
		EXPECT_EQ(record->get_soft_body_world_info()->m_gravity, btVector3(0, -4, 0)) << "the gravity set before the world was made";
		server->step(0.25);
		server->space_set_active(space, false);
		server->free(space);
	}
}

TEST_F(BulletServerTest, FreedAndForeignHandlesResolveToNothing) {
	const RID space = server->space_create();
	const RID body = ps->body_create();
	const RID shape = server->shape_create(PS::SHAPE_SPHERE);
	server->free(body);
	struct Case {
		const char *name;
		RID rid;
	};
	// Handles are looked up per kind, so a live space or shape is as unknown to a body call as a
	// freed or empty handle. All four must take the same refusal path.
	const Case cases[] = { { "freed body", body }, { "space as body", space }, { "shape as body", shape }, { "empty", RID() } };
	for (const Case &c : cases) {
		// The inner check covers the returned fallback and the outer one the reported text.
		EXPECT_REPORT(EXPECT_EQ(server->body_get_mode(c.rid), PS::BODY_MODE_STATIC), "Condition ' !body ' is true. returned: BODY_MODE_STATIC");
		EXPECT_REPORT(server->body_set_state(c.rid, PS::BODY_STATE_LINEAR_VELOCITY, Vector3(1, 0, 0)), "Condition ' !body ' is true.");
		// The text contains the stringified NULL, which GCC and Clang expand to __null, so this
		// expectation depends on the compiler.
		EXPECT_REPORT(EXPECT_EQ(server->body_get_direct_state(c.rid), nullptr), "Condition ' !body ' is true. returned: __null");
	}
	// A second free of the same handle is reported rather than touching the released body.
	EXPECT_REPORT(server->free(body), "Method/Function Failed.");
	EXPECT_REPORT(server->free(RID()), "Method/Function Failed.");
	EXPECT_REPORT(EXPECT_EQ(server->space_is_active(shape), false), "Condition ' !space ' is true. returned: false");
	EXPECT_REPORT(EXPECT_EQ(server->shape_get_type(space), PS::SHAPE_CUSTOM), "Condition ' !shape ' is true. returned: PhysicsServer::SHAPE_CUSTOM");
	EXPECT_REPORT(EXPECT_EQ(server->shape_create(PS::SHAPE_CUSTOM), RID()), "Method/Function Failed, returning: RID()");
	EXPECT_EQ(server->get_process_info(PS::INFO_ACTIVE_OBJECTS), 0);
	server->shape_set_custom_solver_bias(shape, 5);
	EXPECT_EQ(server->shape_get_custom_solver_bias(shape), 0);
	server->free(shape);
	server->free(space);
}

// A game that never frees its handles leaves them to the server's end, which
// frees them all (the sanitizer build sees any that would leak).
TEST_F(BulletServerTest, FinishFreesWhatTheGameLeft) {
	// The objects refer to one another on purpose: the box and the area share one shape, the hinge
	// joins the box to the ground, and the bodies and area sit in an active space. finish() must
	// take this apart in an order that leaves no dangling reference.
	const RID space = ps->space_create();
	ps->space_set_active(space, true);
	const RID plane = ps->shape_create(PS::SHAPE_PLANE);
	ps->shape_set_data(plane, Plane(Vector3(0, 1, 0), 0));
	const RID box_shape = ps->shape_create(PS::SHAPE_BOX);
	ps->shape_set_data(box_shape, Vector3(0.5, 0.5, 0.5));
	const RID ground = ps->body_create(PS::BODY_MODE_STATIC);
	ps->body_add_shape(ground, plane);
	ps->body_set_space(ground, space);
	const RID box = ps->body_create(PS::BODY_MODE_RIGID);
	ps->body_add_shape(box, box_shape);
	ps->body_set_space(box, space);
	const RID area = ps->area_create();
	ps->area_add_shape(area, box_shape);
	ps->area_set_space(area, space);
	const RID hinge = ps->joint_create_hinge(box, Transform(), ground, Transform());
	ps->step(1.0 / 60);

	// Capturing starts after the setup, so the messages compared are those of finish() itself.
	tandu_test::ReportCapture capture;
	server->finish();
	EXPECT_EQ(capture.messages(), std::vector<std::string>{});
	// After finish() these handles must be unknown to the server, so freeing each one again is
	// refused.
	for (const RID &gone : { hinge, box, ground, area, space, plane, box_shape }) {
		EXPECT_REPORT(server->free(gone), "Method/Function Failed.");
	}
}

TEST_F(BulletServerTest, FinishIsHarmlessTwiceAndWithoutInit) {
	server->finish();
	server->finish();
	EXPECT_EQ(BulletPhysicsDirectBodyState::singleton, nullptr);
	server->init();
	// A repeated init() must leave the server in a state that the single finish() at teardown can
	// clean up.
	server->init();
	EXPECT_NE(BulletPhysicsDirectBodyState::singleton, nullptr);
}

TEST_F(BulletServerTest, FreeingASpaceOrAShapeLeavesItsUsersValid) {
	const RID space = server->space_create();
	const RID sphere = server->shape_create(PS::SHAPE_SPHERE);
	server->shape_set_data(sphere, 1);
	const RID body = ps->body_create();
	const RID area = server->area_create();
	ps->body_add_shape(body, sphere);
	// The sphere now fills two slots of the body, so freeing it must remove both; dropping just
	// the first match would leave a count of 1.
	server->body_add_shape(body, sphere, Transform(Basis(), Vector3(1, 0, 0)));
	ps->area_add_shape(area, sphere);
	server->body_set_space(body, space);
	server->area_set_space(area, space);
	// The two objects are the body and the area; shapes don't count.
	EXPECT_EQ(server->get_space(space)->get_num_collision_objects(), 2);

	server->free(sphere);
	EXPECT_EQ(server->body_get_shape_count(body), 0);
	EXPECT_EQ(server->area_get_shape_count(area), 0);

	// Freeing the space detaches its users without freeing them: their handles still resolve, and
	// their space reads as the empty RID.
	server->free(space);
	EXPECT_EQ(server->body_get_space(body), RID());
	EXPECT_EQ(server->area_get_space(area), RID());
	server->free(body);
	server->free(area);
}

TEST_F(BulletServerTest, NewBodiesAndTheirParameters) {
	const RID body = ps->body_create();
	EXPECT_EQ(server->body_get_mode(body), PS::BODY_MODE_RIGID);
	EXPECT_EQ(server->body_get_collision_layer(body), 1u);
	EXPECT_EQ(server->body_get_collision_mask(body), 1u);
	EXPECT_EQ(server->body_get_param(body, PS::BODY_PARAM_MASS), 1);
	EXPECT_EQ(server->body_get_param(body, PS::BODY_PARAM_FRICTION), 0.5);
	EXPECT_EQ(server->body_get_param(body, PS::BODY_PARAM_BOUNCE), 0);
	EXPECT_FALSE(server->body_is_continuous_collision_detection_enabled(body));
	EXPECT_EQ(server->body_get_max_contacts_reported(body), 0);
	// This pointer is read again after the mode changes below, so the test relies on the body
	// keeping the same btRigidBody throughout.
	const btRigidBody *bt = server->get_rigid_body(body)->get_bt_rigid_body();
	EXPECT_FLOAT_EQ(bt->getLinearSleepingThreshold(), 0.2f);
	EXPECT_FLOAT_EQ(bt->getAngularSleepingThreshold(), 0.2f);

	// Mass 0 is stored but the Bullet mass stays; the next rigid mode uses 1.
	server->body_set_param(body, PS::BODY_PARAM_MASS, 3);
	server->body_set_param(body, PS::BODY_PARAM_MASS, 0);
	EXPECT_EQ(server->body_get_param(body, PS::BODY_PARAM_MASS), 3);
	server->body_set_mode(body, PS::BODY_MODE_RIGID);
	EXPECT_EQ(server->body_get_param(body, PS::BODY_PARAM_MASS), 1);
	EXPECT_REPORT(server->body_set_param(body, PS::BODY_PARAM_MASS, -1), "Condition ' p_value < 0 ' is true.");
	// The value is printed as a whole number, so 2.7 appears as 2 in the message.
	EXPECT_REPORT(server->body_set_param(body, PS::BodyParameter(9), 2.7), "Parameter 9 not supported by bullet. Value: 2");
	EXPECT_REPORT(EXPECT_EQ(server->body_get_param(body, PS::BodyParameter(9)), 0), "Parameter 9 not supported by bullet");

	struct ModeCase {
		PS::BodyMode mode;
		real_t mass;
		bool is_static;
	};
	// The order matters: rigid follows kinematic, so its mass must come back from 0 to 1 and the
	// safe margin must drop from 0.001 to 0.
	const ModeCase modes[] = {
		{ PS::BODY_MODE_STATIC, 0, true },
		{ PS::BODY_MODE_KINEMATIC, 0, true },
		{ PS::BODY_MODE_RIGID, 1, false },
		{ PS::BODY_MODE_CHARACTER, 1, false },
	};
	for (const ModeCase &m : modes) {
		server->body_set_mode(body, m.mode);
		EXPECT_EQ(server->body_get_param(body, PS::BODY_PARAM_MASS), m.mass) << m.mode;
		EXPECT_EQ(server->get_rigid_body(body)->is_static_object(), m.is_static) << m.mode;
		EXPECT_EQ(server->body_get_kinematic_safe_margin(body), m.mode == PS::BODY_MODE_KINEMATIC ? real_t(0.001) : real_t(0)) << m.mode;
	}
	// The loop ends in character mode, where a zero angular factor keeps the body from being
	// turned.
	EXPECT_TRUE(bullet_test::xyz_eq(bt->getAngularFactor(), btVector3(0, 0, 0)));

	server->body_set_user_flags(body, 7);
	EXPECT_EQ(server->body_get_user_flags(body), 0u);
	server->free(body);
}

TEST_F(BulletServerTest, VelocitiesForcesExceptionsAndContactLimits) {
	const RID body = ps->body_create();
	const RID other = ps->body_create();
	const RID area = server->area_create();
	server->body_set_state(body, PS::BODY_STATE_LINEAR_VELOCITY, Vector3(1, 5, 0));
	// The axis velocity replaces just the part of the velocity along its own direction: (1, 5, 0)
	// loses its 5 along y and gains 3, giving (1, 3, 0).
	server->body_set_axis_velocity(body, Vector3(0, 3, 0));
	EXPECT_EQ(Vector3(server->body_get_state(body, PS::BODY_STATE_LINEAR_VELOCITY)), Vector3(1, 3, 0));
	// A zero vector has no direction, so the call must leave the velocity as it was instead of
	// normalising by zero.
	server->body_set_axis_velocity(body, Vector3());
	EXPECT_EQ(Vector3(server->body_get_state(body, PS::BODY_STATE_LINEAR_VELOCITY)), Vector3(1, 3, 0));

	server->body_add_torque(body, Vector3(0, 0, 2));
	// Setting a force replaces the previous one, so two calls give 4 and not 8, and the torque
	// added before must survive.
	server->body_set_applied_force(body, Vector3(4, 0, 0));
	server->body_set_applied_force(body, Vector3(4, 0, 0));
	EXPECT_EQ(server->body_get_applied_force(body), Vector3(4, 0, 0));
	EXPECT_EQ(server->body_get_applied_torque(body), Vector3(0, 0, 2));

	server->body_add_collision_exception(body, other);
	server->body_add_collision_exception(body, other);
	// An area is accepted as an exception as well as a body, and the repeated call for other adds
	// nothing, leaving two exceptions.
	server->body_add_collision_exception(body, area);
	EXPECT_REPORT(server->body_add_collision_exception(body, RID()), "Condition ' !other_body ' is true.");
	List<RID> exceptions;
	// The getter appends to the list it is given: this entry plus the two exceptions makes 3.
	exceptions.push_back(RID());
	server->body_get_collision_exceptions(body, &exceptions);
	EXPECT_EQ(exceptions.size(), 3);
	EXPECT_TRUE(server->get_rigid_body(body)->has_collision_exception(server->get_rigid_body(other)));
	// An exception is stored just on the body it was added to, not mirrored on the other one.
	EXPECT_FALSE(server->get_rigid_body(other)->has_collision_exception(server->get_rigid_body(body)));

	EXPECT_REPORT(server->body_set_max_contacts_reported(body, -1), "Condition ' 0 > p_maxCollisionsDetection ' is true.");
	server->body_set_max_contacts_reported(body, 4);
	// 1 << 30 is 1073741824. Unlike a negative limit, which is refused, one that is too large is
	// reported and then clamped, so the value read back is the maximum and not the earlier 4.
	EXPECT_REPORT(server->body_set_max_contacts_reported(body, 1 << 30), "A body reports at most 1024 contacts; 1073741824 asked.");
	EXPECT_EQ(server->body_get_max_contacts_reported(body), RigidBodyBullet::MAX_CONTACTS_REPORTED);

	// Despite its name this call takes an area too, and the id can be read back through the area
	// getter. A space is refused.
	server->body_attach_object_instance_id(area, 77);
	EXPECT_EQ(server->area_get_object_instance_id(area), 77u);
	const RID space = server->space_create();
	EXPECT_REPORT(server->body_attach_object_instance_id(space, 1), "Condition ' !body ' is true.");
	server->free(space);
	server->free(area);
	server->free(other);
	server->free(body);
}

TEST_F(BulletServerTest, ShapeSlotsOutOfRangeAreRefusedAndChangeNothing) {
	const RID body = ps->body_create();
	const RID sphere = server->shape_create(PS::SHAPE_SPHERE);
	server->shape_set_data(sphere, 1);
	ps->body_add_shape(body, sphere);
	// With one shape, 0 is the only valid index. The values try below the range, the first index
	// past the end, and one far beyond it.
	for (int index : { -1, 1, 1000 }) {
		EXPECT_REPORT(server->body_set_shape_transform(body, index, Transform()), "Index p_index=" + std::to_string(index) + " out of size (get_shape_count()=1)");
		EXPECT_REPORT(server->body_remove_shape(body, index), "Index p_index=" + std::to_string(index) + " out of size (get_shape_count()=1)");
		EXPECT_REPORT(server->body_set_shape(body, index, sphere), "Index p_index=" + std::to_string(index) + " out of size (get_shape_count()=1)");
		{
			tandu_test::ReportCapture capture;
			EXPECT_EQ(server->body_get_shape(body, index), RID());
			EXPECT_EQ(server->body_get_shape_transform(body, index), Transform());
			server->body_set_shape_disabled(body, index, true);
			// Three calls produce four messages, so one of them reports more than once; the test
			// fixes the total rather than the texts.
			EXPECT_EQ(capture.messages().size(), 4u);
		}
	}
	// The refused removals and replacements must have left the single slot and its shape in place.
	EXPECT_EQ(server->body_get_shape_count(body), 1);
	EXPECT_EQ(server->body_get_shape(body, 0), sphere);
	server->free(body);
	server->free(sphere);
}
