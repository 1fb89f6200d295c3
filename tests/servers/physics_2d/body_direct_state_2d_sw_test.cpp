/*
 * Drives the shared direct-state singleton by pointing its body field at one body, stepping a
 * small world and reading results back through it. One test covers contacts, index checks and
 * metadata lookup; the other covers sleep, velocity, impulse and force. The singleton and its
 * resolver hook outlive each test's world, so a test must set body before querying and clear a
 * hook it installed.
 */
#include "servers/physics_2d/physics_2d_world.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

namespace {

using tandu_test::PhysicsWorld;
using tandu_test::physics_at;

// The resolver receives only an RID, so the world it searches has to be reached through this
// pointer; set it before any lookup.
PhysicsWorld *resolving_world = nullptr;

Body2DSW *resolve_in_world(const RID &p_rid) {
	return static_cast<Body2DSW *>(resolving_world->handles.getornull(p_rid));
}

TEST(Physics2DDirectBodyStateSW, ReadsTheLastStepsContactsAndRefusesOthers) {
	PhysicsWorld world;
	Shape2DSW *segment = world.shape(tandu_test::physics_segment(Vector2(-100, 0), Vector2(100, 0)));
	Body2DSW *floor = world.body(segment, physics_at(0, 100), Physics2DServer::BODY_MODE_STATIC);
	floor->set_shape_metadata(0, "floor");
	floor->set_instance_id(55);
	// The box's lower face starts at 89 + 10 = 99, one px above the floor, and ten steps of
	// gravity bring it into contact.
	Body2DSW *box = world.body(world.shape(tandu_test::physics_rectangle(Vector2(10, 10))), physics_at(0, 89));
	// Room for four contacts, so the count of 2 below is not merely the cap.
	box->set_max_contacts_reported(4);
	world.run(10);

	Physics2DDirectBodyStateSW *state = Physics2DDirectBodyStateSW::singleton;
	ASSERT_NE(state, nullptr);
	state->body = box;
	ASSERT_EQ(state->get_contact_count(), 2);
	EXPECT_EQ(state->get_contact_collider(0), floor->get_self());
	EXPECT_EQ(state->get_contact_collider_id(1), 55u);
	EXPECT_EQ(state->get_contact_local_shape(0), 0);
	EXPECT_NEAR(state->get_contact_local_normal(0).y, -1, 1e-4);
	EXPECT_NEAR(state->get_contact_collider_position(0).y, 100, 0.01);
	EXPECT_EQ(state->get_contact_collider_velocity_at_position(0), Vector2());
	EXPECT_EQ(state->get_total_gravity(), Vector2(0, 98));
	EXPECT_EQ(state->get_inverse_mass(), 1);

	// Valid indices are 0 and 1 here; anything else reports and yields a fallback value.
	EXPECT_REPORT(EXPECT_EQ(state->get_contact_local_shape(2), -1), "Index p_contact_idx=2 out of size (body->contact_count=2)");
	EXPECT_REPORT(EXPECT_EQ(state->get_contact_collider(-1), RID()), "Index p_contact_idx=-1 out of size (body->contact_count=2)");
	EXPECT_REPORT(EXPECT_EQ(state->get_contact_collider_shape_metadata(2).get_type(), Variant::NIL), "Index p_contact_idx=2 out of size (body->contact_count=2)");

	// Metadata through the server's body table; a shape gone since the
	// step reads as nil.
	EXPECT_EQ(state->get_contact_collider_shape_metadata(0).get_type(), Variant::NIL);
	resolving_world = &world;
	Physics2DDirectBodyStateSW::resolve_body = resolve_in_world;
	EXPECT_EQ(String(state->get_contact_collider_shape_metadata(0)), "floor");
	floor->remove_shape(0);
	EXPECT_NO_REPORT(EXPECT_EQ(state->get_contact_collider_shape_metadata(0).get_type(), Variant::NIL));
	// The floor leaving its space takes its contacts along.
	floor->set_space(nullptr);
	EXPECT_EQ(state->get_contact_count(), 0);
	// The hook is static, so leaving it set would let later lookups use a destroyed world.
	Physics2DDirectBodyStateSW::resolve_body = nullptr;
	resolving_world = nullptr;
}

TEST(Physics2DDirectBodyStateSW, SleepStateKeepsTheVelocities) {
	PhysicsWorld world(0);
	Body2DSW *body = world.body(nullptr, physics_at(0, 0));
	Physics2DDirectBodyStateSW *state = Physics2DDirectBodyStateSW::singleton;
	state->body = body;
	state->set_linear_velocity(Vector2(60, 0));
	state->set_sleep_state(true);
	EXPECT_TRUE(state->is_sleeping());
	world.run(1);
	EXPECT_EQ(state->get_transform().get_origin(), Vector2());
	// A velocity set during sleep is stored without waking the body.
	state->set_linear_velocity(Vector2(120, 0));
	EXPECT_TRUE(state->is_sleeping());
	state->set_sleep_state(false);
	world.run(1);
	// One step of 1/60 s at 120 px/s moves it 2 px; the sleeping step added nothing.
	EXPECT_FLOAT_EQ(state->get_transform().get_origin().x, 2);
	state->apply_central_impulse(Vector2(0, 3));
	state->add_central_force(Vector2(0, 60));
	// With mass 1 the impulse adds 3 at once, while the force waits for the step.
	EXPECT_EQ(state->get_linear_velocity(), Vector2(120, 3));
	world.run(1);
	// 3 + 60 / 60 = 4.
	EXPECT_FLOAT_EQ(state->get_linear_velocity().y, 4);
}

} // namespace
