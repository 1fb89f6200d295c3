#include "servers/physics_2d/joints_2d_sw.h"
#include "servers/physics_2d/physics_2d_world.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

namespace {

using tandu_test::PhysicsWorld;
using tandu_test::physics_at;

// Every moving body's transform and velocities, bit for bit.
std::vector<uint32_t> contact_solver_state(const std::vector<Body2DSW *> &p_bodies) {
	std::vector<uint32_t> words;
	auto add = [&words](const void *p_data, size_t p_size) {
		const uint32_t *w = static_cast<const uint32_t *>(p_data);
		words.insert(words.end(), w, w + p_size / sizeof(uint32_t));
	};
	for (const Body2DSW *b : p_bodies) {
		const Transform2D t = b->get_transform();
		const Vector2 v = b->get_linear_velocity();
		const real_t w = b->get_angular_velocity();
		add(&t, sizeof(t));
		add(&v, sizeof(v));
		add(&w, sizeof(w));
	}
	return words;
}

// A scene whose islands hold every kind of contact the solver meets: boxes
// and circles piled on a floor with mixed friction and bounce, a kinematic
// platform carrying a box, and (when asked) a pin joint between two of the
// boxes, which makes their island solve in place.
std::vector<uint32_t> run_contact_scene(bool p_flat, bool p_with_joint) {
	PhysicsWorld world;
	world.stepper.set_flat_contacts_min_pairs(p_flat ? 0 : INT_MAX);
	Shape2DSW *floor = world.shape(tandu_test::physics_segment(Vector2(-400, 0), Vector2(400, 0)));
	world.body(floor, physics_at(0, 200), Physics2DServer::BODY_MODE_STATIC);
	Shape2DSW *box = world.shape(tandu_test::physics_rectangle(Vector2(10, 10)));
	Shape2DSW *circle = world.shape(tandu_test::physics_circle(9));
	std::vector<Body2DSW *> bodies;
	for (int i = 0; i < 24; i++) {
		Body2DSW *b = world.body(i % 3 ? box : circle, physics_at((i % 6) * 19.5f - 60 + (i / 6) * 3, 150 - (i / 6) * 21));
		b->set_param(Physics2DServer::BODY_PARAM_FRICTION, 0.2f + (i % 4) * 0.25f);
		b->set_param(Physics2DServer::BODY_PARAM_BOUNCE, (i % 5) * 0.1f);
		bodies.push_back(b);
	}
	Body2DSW *platform = world.body(world.shape(tandu_test::physics_rectangle(Vector2(40, 5))), physics_at(200, 150), Physics2DServer::BODY_MODE_KINEMATIC);
	bodies.push_back(world.body(box, physics_at(200, 134)));
	// Made after the world, so it goes before the bodies it holds.
	std::unique_ptr<PinJoint2DSW> pin;
	if (p_with_joint) {
		pin.reset(new PinJoint2DSW(bodies[1]->get_transform().get_origin(), bodies[1], bodies[7]));
	}
	for (int i = 0; i < 180; i++) {
		platform->set_state(Physics2DServer::BODY_STATE_TRANSFORM, physics_at(200 + i * 0.5f, 150 - i * 0.2f));
		world.run(1);
	}
	return contact_solver_state(bodies);
}

// The flat copies give the very bits that solving every pair in place gives,
// also beside an island with a joint.
TEST(ContactSolver2DSW, GivesTheSameBitsAsSolvingEachPairInPlace) {
	for (bool with_joint : { false, true }) {
		const std::vector<uint32_t> in_place = run_contact_scene(false, with_joint);
		const std::vector<uint32_t> flat = run_contact_scene(true, with_joint);
		ASSERT_EQ(flat.size(), in_place.size());
		EXPECT_TRUE(flat == in_place) << with_joint;
	}
}

} // namespace
