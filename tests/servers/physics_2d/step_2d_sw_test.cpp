/*
 * Tests the step that advances a space: it groups active bodies into islands through their
 * constraints, sets up and solves each island, and puts islands to sleep or wakes them as a whole.
 * A counting constraint records how often the step sets it up and solves it, which makes the walk
 * visible from outside. The links touch their bodies when they are destroyed, so each test
 * declares its world before them and lets them go first.
 */
#include "servers/physics_2d/physics_2d_world.h"
#include "support/test_os.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cmath>
#include <limits>

namespace {

using tandu_test::PhysicsWorld;

// A constraint between two bodies that counts what the step asks of it.
class CountingLink : public Constraint2DSW {
	// The base constructor receives the address of this array before it is filled; the constructor
	// body then stores the two bodies. The second argument of add_constraint is the body's index
	// in it.
	Body2DSW *bodies[2];

public:
	bool setup_result = true;
	int setups = 0;
	int solves = 0;

	bool setup(real_t p_step) override {
		setups++;
		return setup_result;
	}
	void solve(real_t p_step) override { solves++; }

	CountingLink(Body2DSW *p_a, Body2DSW *p_b) :
			Constraint2DSW(bodies, 2) {
		bodies[0] = p_a;
		bodies[1] = p_b;
		p_a->add_constraint(this, 0);
		p_b->add_constraint(this, 1);
	}
	// Unhooks the link from both bodies, so they must still be alive at this point.
	~CountingLink() override {
		bodies[0]->remove_constraint(this);
		bodies[1]->remove_constraint(this);
	}
};

TEST(Step2DSW, AnEmptySpaceStillMeasuresEveryStageAndCounts) {
	PhysicsWorld world;
	for (int i = 0; i < Space2DSW::ELAPSED_TIME_MAX; i++) {
		// A stale value far above what one short step should take; a stage that was not measured
		// would keep it.
		world.space.set_elapsed_time(Space2DSW::ElapsedTime(i), 123456789);
	}
	world.space.set_island_count(5);
	world.space.set_active_objects(5);
	world.run(1);
	for (int i = 0; i < Space2DSW::ELAPSED_TIME_MAX; i++) {
		EXPECT_LT(world.space.get_elapsed_time(Space2DSW::ElapsedTime(i)), 123456789u) << i;
	}
	EXPECT_EQ(world.space.get_island_count(), 0);
	EXPECT_EQ(world.space.get_active_objects(), 0);
	// The counter starts at 1, so one step makes it 2.
	EXPECT_EQ(world.stepper.get_step_counter(), 2u);
	EXPECT_FALSE(world.space.is_locked());
}

TEST(Step2DSW, AStepThatIsNotAPositiveFiniteLengthIsSkipped) {
	const float lengths[] = { 0, -1.0f / 60, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
	for (float length : lengths) {
		PhysicsWorld world;
		Body2DSW *body = world.body(nullptr, tandu_test::physics_at(1, 2));
		Body2DSW *kinematic = world.body(nullptr, Transform2D(), Physics2DServer::BODY_MODE_KINEMATIC);
		// Moves the kinematic body by 5 and turns it by 1 radian. A step would derive velocities
		// from this, so zero velocities show that no part of the step ran.
		kinematic->set_state(Physics2DServer::BODY_STATE_TRANSFORM, Transform2D(1, Vector2(5, 0)));
		body->set_state(Physics2DServer::BODY_STATE_LINEAR_VELOCITY, Vector2(3, 0));
		world.dt = length;
		world.run(3);
		EXPECT_EQ(world.stepper.get_step_counter(), 1u) << length;
		EXPECT_EQ(body->get_transform(), tandu_test::physics_at(1, 2)) << length;
		EXPECT_EQ(body->get_linear_velocity(), Vector2(3, 0)) << length;
		EXPECT_EQ(kinematic->get_linear_velocity(), Vector2()) << length;
		EXPECT_EQ(kinematic->get_angular_velocity(), 0) << length;
	}
}

TEST(Step2DSW, IslandsJoinThroughFreeBodiesOnlyAndAreSolvedAsAsked) {
	PhysicsWorld world(0);
	Body2DSW *a = world.body(nullptr, Transform2D());
	Body2DSW *b = world.body(nullptr, Transform2D());
	Body2DSW *wall = world.body(nullptr, Transform2D(), Physics2DServer::BODY_MODE_STATIC);
	Body2DSW *c = world.body(nullptr, Transform2D());
	// a-b twice, b-wall, wall-c: the wall joins nothing, so two islands.
	CountingLink ab(a, b), ab2(a, b), bw(b, wall), wc(wall, c);
	world.iterations = 3;
	world.run(1);
	// The islands are {a, b} and {c}. The static wall is not counted as active, which leaves 3
	// active bodies.
	EXPECT_EQ(world.space.get_island_count(), 2);
	EXPECT_EQ(world.space.get_active_objects(), 3);
	for (CountingLink *l : { &ab, &ab2, &bw, &wc }) {
		EXPECT_EQ(l->setups, 1);
		EXPECT_EQ(l->solves, 3);
	}
	EXPECT_EQ(wall->get_island_step(), 0u);

	// An island whose head drops out goes on under its survivors; one with
	// none left is not solved at all.
	world.iterations = 2;
	// A constraint whose setup returns false is left out of that step's solving. So ab and wc stay
	// at 3 solves, while ab2 and bw reach 3 + 2 = 5. Island {c} had only wc and has nothing left
	// to solve.
	ab.setup_result = false;
	wc.setup_result = false;
	world.run(1);
	EXPECT_EQ(ab.solves, 3);
	EXPECT_EQ(wc.solves, 3);
	EXPECT_EQ(ab2.solves, 5);
	EXPECT_EQ(bw.solves, 5);

	// With no iterations the setups still run, a third time for ab2, but the solve count stays at
	// 5.
	world.iterations = 0;
	world.run(1);
	EXPECT_EQ(ab2.setups, 3);
	EXPECT_EQ(ab2.solves, 5);
}

// A constraint may still hold a body that left the space (a joint of a body
// moved elsewhere): that body joins none of the space's islands.
TEST(Step2DSW, ABodyOutsideTheSpaceJoinsNoIsland) {
	PhysicsWorld world(0);
	Body2DSW *inside = world.body(nullptr, Transform2D());
	Body2DSW *outside = world.body(nullptr, Transform2D());
	// Allowed to sleep, so that its still time would grow over the 40 steps if the island walk
	// reached it.
	outside->set_state(Physics2DServer::BODY_STATE_CAN_SLEEP, true);
	CountingLink link(inside, outside);
	outside->set_space(nullptr);
	world.run(40);
	EXPECT_EQ(link.solves, 40 * world.iterations);
	EXPECT_EQ(outside->get_island_step(), 0u);
	EXPECT_EQ(outside->get_still_time(), 0);
}

struct ChainRun {
	PhysicsWorld *world;
};

void *run_chain_step(void *p_run) {
	static_cast<ChainRun *>(p_run)->world->run(1);
	return nullptr;
}

// The island walk is depth first; a chain of 20,000 bodies would need that
// many nested calls, far past a 256 KiB thread stack.
TEST(Step2DSW, ALongChainIsOneIslandOnASmallStack) {
	PhysicsWorld world(0);
	const int count = 20000;
	std::vector<Body2DSW *> bodies;
	for (int i = 0; i < count; i++) {
		bodies.push_back(world.body(nullptr, Transform2D()));
	}
	std::vector<std::unique_ptr<CountingLink>> links;
	// Linked from the first body made, which the active list walks last.
	for (int i = count - 1; i > 0; i--) {
		// Makes 19,999 links, each joining a body to the one made just before it.
		links.emplace_back(new CountingLink(bodies[i], bodies[i - 1]));
	}
	ChainRun run = { &world };
	pthread_attr_t attr;
	pthread_attr_init(&attr);
	pthread_attr_setstacksize(&attr, 256 * 1024);
	pthread_t thread;
	ASSERT_EQ(pthread_create(&thread, &attr, run_chain_step, &run), 0);
	// The world lives on this stack frame, so the thread has to end before the test goes on.
	WITHIN_DEADLINE(pthread_join(thread, nullptr));
	pthread_attr_destroy(&attr);
	EXPECT_EQ(world.space.get_island_count(), 1);
	for (const auto &l : links) {
		ASSERT_EQ(l->solves, world.iterations);
	}
	// Destroys the links while the world still holds their bodies.
	links.clear();
}

TEST(Step2DSW, AnIslandSleepsAndWakesTogether) {
	PhysicsWorld world(0);
	Body2DSW *still = world.body(nullptr, Transform2D());
	Body2DSW *moving = world.body(nullptr, Transform2D());
	Body2DSW *alone = world.body(nullptr, Transform2D());
	for (Body2DSW *b : { still, moving, alone }) {
		b->set_state(Physics2DServer::BODY_STATE_CAN_SLEEP, true);
	}
	CountingLink link(still, moving);
	// A speed of 5 is above the default linear sleep threshold of 2, so this body cannot come to
	// rest and keeps the whole island awake.
	moving->set_state(Physics2DServer::BODY_STATE_LINEAR_VELOCITY, Vector2(5, 0));
	world.run(60);
	EXPECT_TRUE(still->is_active());
	EXPECT_TRUE(moving->is_active());
	// The still body has passed its own time to sleep and is held awake only by its neighbour,
	// whereas the unlinked body has gone to sleep.
	EXPECT_GT(still->get_still_time(), 0.5f);
	EXPECT_FALSE(alone->is_active());

	moving->set_state(Physics2DServer::BODY_STATE_LINEAR_VELOCITY, Vector2());
	world.run(31);
	EXPECT_FALSE(still->is_active());
	EXPECT_FALSE(moving->is_active());
	// The count is read after one more step, which starts with both bodies already asleep.
	world.run(1);
	EXPECT_EQ(world.space.get_active_objects(), 0);

	// Waking one wakes its neighbour through the island check.
	moving->set_state(Physics2DServer::BODY_STATE_LINEAR_VELOCITY, Vector2(5, 0));
	// Setting a velocity wakes only that body; its neighbour follows during the next step.
	EXPECT_FALSE(still->is_active());
	world.run(1);
	EXPECT_TRUE(still->is_active());
}

} // namespace
