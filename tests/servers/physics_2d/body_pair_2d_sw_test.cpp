#include "core/math/math_funcs.h"
#include "servers/physics_2d/body_pair_2d_sw.h"
#include "servers/physics_2d/physics_2d_world.h"
#include "support/test_os.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

namespace {

using tandu_test::PhysicsWorld;
using tandu_test::physics_at;

Vector2 velocity_of(const Body2DSW *p_body) {
	return p_body->get_state(Physics2DServer::BODY_STATE_LINEAR_VELOCITY);
}

// A floor: a static segment along y = p_y.
Body2DSW *make_floor(PhysicsWorld &p_world, real_t p_y, real_t p_half_width = 400) {
	Shape2DSW *segment = p_world.shape(tandu_test::physics_segment(Vector2(-p_half_width, 0), Vector2(p_half_width, 0)));
	return p_world.body(segment, physics_at(0, p_y), Physics2DServer::BODY_MODE_STATIC);
}

// A box on a segment comes to rest within the allowed penetration, reports
// the floor as its contact, and sleeps only when allowed to.
TEST(BodyPair2DSW, ABoxRestsOnAFloorAndSleepsOnlyWhenAllowed) {
	for (bool can_sleep : { false, true }) {
		PhysicsWorld world;
		Body2DSW *floor = make_floor(world, 100);
		Body2DSW *box = world.body(world.shape(tandu_test::physics_rectangle(Vector2(10, 10))), physics_at(0, 60));
		box->set_max_contacts_reported(4);
		box->set_state(Physics2DServer::BODY_STATE_CAN_SLEEP, can_sleep);
		world.run(90);
		const real_t penetration = box->get_transform().get_origin().y + 10 - 100;
		EXPECT_LE(penetration, 0.3f + 0.05f);
		EXPECT_GE(penetration, -0.05f);
		EXPECT_NEAR(box->get_transform().get_origin().x, 0, 0.01);
		EXPECT_NEAR(box->get_transform().get_rotation(), 0, 1e-3);
		ASSERT_GE(box->get_contact_count(), 1);
		EXPECT_EQ(box->get_contact(0).collider, floor->get_self());
		// Seen from the box: from the floor up to it.
		EXPECT_NEAR(box->get_contact(0).local_normal.y, -1, 1e-4);
		world.run(60);
		EXPECT_EQ(!box->is_active(), can_sleep);
	}
}

TEST(BodyPair2DSW, ElasticCirclesSwapVelocities) {
	PhysicsWorld world(0);
	Shape2DSW *circle = world.shape(tandu_test::physics_circle(10));
	Body2DSW *a = world.body(circle, physics_at(0, 0));
	Body2DSW *b = world.body(circle, physics_at(40, 0));
	for (Body2DSW *body : { a, b }) {
		body->set_param(Physics2DServer::BODY_PARAM_BOUNCE, 1);
	}
	a->set_state(Physics2DServer::BODY_STATE_LINEAR_VELOCITY, Vector2(120, 0));
	b->set_state(Physics2DServer::BODY_STATE_LINEAR_VELOCITY, Vector2(-60, 0));
	world.run(30);
	EXPECT_NEAR(velocity_of(a).x, -60, 60 * 0.03);
	EXPECT_NEAR(velocity_of(b).x, 120, 120 * 0.03);
	EXPECT_NEAR(velocity_of(a).y, 0, 1e-3);
	EXPECT_LT(a->get_transform().get_origin().x, b->get_transform().get_origin().x - 20);
}

// On an incline of angle theta a box slides exactly when tan(theta) exceeds
// the friction, with the acceleration g (sin(theta) - friction cos(theta)).
TEST(BodyPair2DSW, ABoxSlidesDownAnInclineOnlyWhenFrictionIsBelowItsSlope) {
	const real_t theta = Math_PI / 6; // tan = 0.577
	const struct {
		real_t friction;
		bool slides;
	} cases[] = { { 0.0f, true }, { 0.4f, true }, { 0.5f, true }, { 0.7f, false }, { 1.0f, false } };
	for (const auto &c : cases) {
		PhysicsWorld world;
		Shape2DSW *slab = world.shape(tandu_test::physics_rectangle(Vector2(300, 20)));
		Body2DSW *slope = world.body(slab, Transform2D(theta, Vector2()), Physics2DServer::BODY_MODE_STATIC);
		slope->set_param(Physics2DServer::BODY_PARAM_FRICTION, c.friction);
		// Resting on the slab's upper face, 21 above its middle line.
		const Vector2 normal(Math::sin(theta), -Math::cos(theta));
		const Vector2 start = normal * 30.0f;
		Body2DSW *box = world.body(world.shape(tandu_test::physics_rectangle(Vector2(10, 10))), Transform2D(theta, start));
		world.run(120);
		const Vector2 down_slope(Math::cos(theta), Math::sin(theta));
		const real_t travelled = (box->get_transform().get_origin() - start).dot(down_slope);
		if (c.slides) {
			const real_t expected = 0.5f * 98 * (Math::sin(theta) - c.friction * Math::cos(theta)) * 4;
			EXPECT_NEAR(travelled, expected, 0.1f * expected + 1) << c.friction;
		} else {
			EXPECT_LT(std::abs(travelled), 1) << c.friction;
		}
	}
}

// A 2-px circle at 10,000 px/s moves 167 px a step: the shape test misses
// a thin wall it jumps over; the ray cast and the shape swept along the
// step's motion (forward, where the body is heading) do not.
TEST(BodyPair2DSW, AFastSmallBodyStopsAtAWallOnlyWithContinuousCollision) {
	const struct {
		Physics2DServer::CCDMode mode;
		bool stops;
	} cases[] = { { Physics2DServer::CCD_MODE_DISABLED, false }, { Physics2DServer::CCD_MODE_CAST_RAY, true }, { Physics2DServer::CCD_MODE_CAST_SHAPE, true } };
	for (const auto &c : cases) {
		PhysicsWorld world(0);
		Shape2DSW *wall_shape = world.shape(tandu_test::physics_segment(Vector2(0, -100), Vector2(0, 100)));
		world.body(wall_shape, physics_at(500, 0), Physics2DServer::BODY_MODE_STATIC);
		Body2DSW *bullet = world.body(world.shape(tandu_test::physics_circle(2)), physics_at(0, 0));
		bullet->set_continuous_collision_detection_mode(c.mode);
		bullet->set_state(Physics2DServer::BODY_STATE_LINEAR_VELOCITY, Vector2(10000, 0));
		world.run(10);
		if (c.stops) {
			// Held short of the wall, not thrown back.
			EXPECT_LT(bullet->get_transform().get_origin().x, 500) << c.mode;
			EXPECT_GT(bullet->get_transform().get_origin().x, 300) << c.mode;
			EXPECT_NEAR(velocity_of(bullet).x, 0, 1) << c.mode;
		} else {
			EXPECT_GT(bullet->get_transform().get_origin().x, 1600) << c.mode;
		}
	}
}

TEST(BodyPair2DSW, OneWayShapeHoldsFromAboveAndLetsThroughFromBelow) {
	PhysicsWorld world;
	Body2DSW *platform = make_floor(world, 100);
	platform->set_shape_as_one_way_collision(0, true, 0);
	Shape2DSW *square = world.shape(tandu_test::physics_rectangle(Vector2(10, 10)));
	Body2DSW *from_above = world.body(square, physics_at(-100, 60));
	Body2DSW *from_below = world.body(square, physics_at(100, 130));
	// Rises 115 px, above the platform, and is back after 3.1 s.
	from_below->set_state(Physics2DServer::BODY_STATE_LINEAR_VELOCITY, Vector2(0, -150));
	real_t highest = 130;
	for (int i = 0; i < 240; i++) {
		world.run(1);
		highest = MIN(highest, from_below->get_transform().get_origin().y);
	}
	EXPECT_LT(highest, 20);
	EXPECT_NEAR(from_above->get_transform().get_origin().y, 90, 0.4);
	// Up through the platform, then back down onto it.
	EXPECT_NEAR(from_below->get_transform().get_origin().y, 90, 0.4);
}

// A kinematic platform turning through pi carries the box on it: the
// platform's step turn is taken the short way, never as a turn of -2 pi.
TEST(BodyPair2DSW, APlatformTurningThroughPiCarriesItsBox) {
	PhysicsWorld world;
	Shape2DSW *slab = world.shape(tandu_test::physics_rectangle(Vector2(80, 10)));
	Body2DSW *platform = world.body(slab, Transform2D(Math_PI - 0.15, Vector2(0, 100)), Physics2DServer::BODY_MODE_KINEMATIC);
	Body2DSW *box = world.body(world.shape(tandu_test::physics_rectangle(Vector2(10, 10))), Transform2D(Math_PI - 0.15, Vector2(0, 80)).orthonormalized());
	world.run(30); // Settles on the platform.
	real_t fastest = 0;
	real_t angle = Math_PI - 0.15;
	for (int i = 0; i < 45; i++) {
		angle += 0.3 / 60; // 0.3 rad/s, through pi at step 30.
		platform->set_state(Physics2DServer::BODY_STATE_TRANSFORM, Transform2D(angle, Vector2(0, 100)));
		world.run(1);
		fastest = MAX(fastest, velocity_of(box).length());
		EXPECT_LT(std::abs(platform->get_angular_velocity()), 0.31f) << i;
	}
	EXPECT_LT(fastest, 30);
	EXPECT_LT(box->get_transform().get_origin().distance_to(Vector2(0, 80)), 10);
}

TEST(BodyPair2DSW, LayersAndExceptionsKeepBodiesApart) {
	const struct {
		uint32_t layer_b, mask_b;
		bool except_a, except_b;
		bool collide;
	} cases[] = {
		{ 1, 1, false, false, true },
		{ 2, 2, false, false, false },
		{ 2, 1, false, false, true }, // the box's mask takes the floor's layer
		{ 1, 1, true, false, false },
		{ 1, 1, false, true, false },
	};
	for (const auto &c : cases) {
		PhysicsWorld world;
		Body2DSW *floor = make_floor(world, 100);
		Body2DSW *box = world.body(world.shape(tandu_test::physics_rectangle(Vector2(10, 10))), physics_at(0, 85));
		box->set_collision_layer(c.layer_b);
		box->set_collision_mask(c.mask_b);
		if (c.except_a) {
			floor->add_exception(box->get_self());
		}
		if (c.except_b) {
			box->add_exception(floor->get_self());
		}
		world.run(30);
		EXPECT_EQ(box->get_transform().get_origin().y < 95, c.collide) << c.layer_b << c.mask_b << c.except_a << c.except_b;
	}
}

// A pyramid of touching 32-px boxes (rows offset by half a box) on a floor,
// under 9.8 m/s^2 at 32 px per metre, stepped for ten seconds at 8
// iterations: where its top box ends and how fast its fastest box still
// moves.
struct PyramidOutcome {
	real_t top_sag = 0; // How far the top box sank, in px.
	real_t top_drift = 0; // How far it moved sideways, in px.
	real_t fastest = 0; // px/s at the end.
};

PyramidOutcome run_pyramid(int p_rows, int p_steps) {
	const real_t half = 16;
	PhysicsWorld world(9.8f * 32);
	make_floor(world, 0, 2000);
	Shape2DSW *box = world.shape(tandu_test::physics_rectangle(Vector2(half, half)));
	std::vector<Body2DSW *> bodies;
	for (int row = 0; row < p_rows; row++) {
		for (int i = 0; i < p_rows - row; i++) {
			const real_t x = (i - (p_rows - row) * 0.5f) * half * 2;
			bodies.push_back(world.body(box, physics_at(x, -half - row * half * 2)));
		}
	}
	const Vector2 top_start = bodies.back()->get_transform().get_origin();
	world.run(p_steps);
	PyramidOutcome outcome;
	const Vector2 top_end = bodies.back()->get_transform().get_origin();
	outcome.top_sag = top_end.y - top_start.y;
	outcome.top_drift = Math::abs(top_end.x - top_start.x);
	for (Body2DSW *b : bodies) {
		outcome.fastest = MAX(outcome.fastest, velocity_of(b).length());
	}
	return outcome;
}

// A pyramid stands: its top sinks by no more than a quarter of a box (the
// allowed penetration of each row adds up, and the first steps fall a
// little before every row has its contacts), stays over the middle, and
// every box has come to rest (under 5 cm/s).
TEST(BodyPair2DSW, APyramidOfBoxesStandsAndComesToRest) {
	for (int rows : { 20, 30 }) {
		const PyramidOutcome outcome = run_pyramid(rows, 600);
		EXPECT_LT(outcome.top_sag, 8) << rows;
		EXPECT_LT(outcome.top_drift, 4) << rows;
		EXPECT_LT(outcome.fastest, 0.05f * 32) << rows;
	}
}

// Circles of 8 px poured into a box 12 circles wide and left to settle for
// ten seconds: the deepest overlap between two of them, in px.
real_t run_circle_pile(int p_count) {
	const real_t radius = 8;
	PhysicsWorld world(9.8f * 32);
	make_floor(world, 0, 400);
	Shape2DSW *wall = world.shape(tandu_test::physics_segment(Vector2(0, 0), Vector2(0, -4000)));
	for (real_t x : { -100.0f, 100.0f }) {
		// Smooth walls: they carry none of the pile's weight.
		world.body(wall, physics_at(x, 0), Physics2DServer::BODY_MODE_STATIC)->set_param(Physics2DServer::BODY_PARAM_FRICTION, 0);
	}
	Shape2DSW *circle = world.shape(tandu_test::physics_circle(radius));
	std::vector<Body2DSW *> circles;
	for (int i = 0; i < p_count; i++) {
		const real_t x = (i % 11 - 5) * 17.6f + (i / 11 % 2) * 4;
		circles.push_back(world.body(circle, physics_at(x, -radius - 1 - (i / 11) * 17.6f)));
	}
	world.run(600);
	real_t deepest = 0;
	for (size_t i = 0; i < circles.size(); i++) {
		for (size_t j = i + 1; j < circles.size(); j++) {
			const real_t gap = circles[i]->get_transform().get_origin().distance_to(circles[j]->get_transform().get_origin());
			deepest = MAX(deepest, radius * 2 - gap);
		}
	}
	return deepest;
}

// A pile of circles holds its own weight: 60 layers deep between smooth
// walls, no two circles overlap by a quarter of their radius (they did by
// two thirds of it when the push-out was solved among the velocity
// iterations).
TEST(BodyPair2DSW, ADeepPileOfCirclesIsNotCrushed) {
	EXPECT_LT(run_circle_pile(660), 2);
}

// Two steps of a stack must not depend on where the bodies live: every order
// is by creation, never by address.
uint64_t run_stack_and_hash(bool p_reverse_storage) {
	std::vector<std::unique_ptr<char[]>> junk;
	if (p_reverse_storage) {
		for (int i = 0; i < 50; i++) {
			junk.emplace_back(new char[24 + i * 40]);
		}
	}
	const int rows = 8;
	const int count = rows * (rows + 1) / 2;
	std::unique_ptr<Body2DSW[]> storage(new Body2DSW[count]);
	PhysicsWorld world;
	make_floor(world, 200, 1000);
	Shape2DSW *square = world.shape(tandu_test::physics_rectangle(Vector2(10, 10)));
	std::vector<Body2DSW *> bodies;
	int n = 0;
	for (int row = 0; row < rows; row++) {
		for (int i = 0; i < rows - row; i++) {
			Body2DSW *slot = &storage[p_reverse_storage ? count - 1 - n : n];
			const Vector2 at((i - (rows - row) * 0.5f) * 21, 189 - row * 20.5f);
			bodies.push_back(world.body(square, physics_at(at.x, at.y), Physics2DServer::BODY_MODE_RIGID, slot));
			n++;
		}
	}
	world.run(120);
	uint64_t hash = 1469598103934665603ull;
	auto mix = [&hash](const void *p_data, size_t p_size) {
		const unsigned char *bytes = static_cast<const unsigned char *>(p_data);
		for (size_t i = 0; i < p_size; i++) {
			hash = (hash ^ bytes[i]) * 1099511628211ull;
		}
	};
	for (Body2DSW *b : bodies) {
		const Transform2D t = b->get_transform();
		const Vector2 v = b->get_linear_velocity();
		const real_t w = b->get_angular_velocity();
		mix(&t, sizeof(t));
		mix(&v, sizeof(v));
		mix(&w, sizeof(w));
	}
	return hash;
}

TEST(BodyPair2DSW, AStackEndsTheSameWhereverItsBodiesLive) {
	const uint64_t forward = run_stack_and_hash(false);
	EXPECT_EQ(run_stack_and_hash(true), forward);
	EXPECT_EQ(run_stack_and_hash(false), forward);

	// And in another process, whose heap has another history.
	int fds[2];
	ASSERT_EQ(pipe(fds), 0);
	const pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		close(fds[0]);
		std::vector<std::unique_ptr<char[]>> junk;
		for (int i = 0; i < 300; i++) {
			junk.emplace_back(new char[16 + (i * 7919) % 700]);
		}
		const uint64_t hash = run_stack_and_hash(true);
		const ssize_t written = write(fds[1], &hash, sizeof(hash));
		_exit(written == ssize_t(sizeof(hash)) ? 0 : 1);
	}
	close(fds[1]);
	uint64_t from_child = 0;
	const ssize_t got = read(fds[0], &from_child, sizeof(from_child));
	close(fds[0]);
	int status = 0;
	WITHIN_DEADLINE(waitpid(child, &status, 0));
	ASSERT_EQ(got, ssize_t(sizeof(from_child)));
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
	EXPECT_EQ(from_child, forward);
}

// A body whose velocity stopped being finite between steps (a custom
// integrator set it so) is stopped alone, once, before the solve: the body it
// rests on is neither stopped with it nor again at every later step through
// their contact, and both go on resting.
TEST(BodyPair2DSW, ABodyWhoseVelocityStoppedBeingFiniteIsStoppedAloneBeforeTheSolve) {
	struct Case {
		const char *name;
		Vector2 linear;
		real_t angular;
	};
	const Case cases[] = {
		{ "linear NaN", Vector2(NAN, 0), 0 },
		{ "linear infinite", Vector2(0, INFINITY), 0 },
		{ "angular NaN", Vector2(), NAN },
	};
	const std::string stop = "A body's velocity ran past every finite value in a step; it is stopped where it was.";
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		PhysicsWorld world;
		make_floor(world, 100);
		Body2DSW *under = world.body(world.shape(tandu_test::physics_rectangle(Vector2(10, 10))), physics_at(0, 90));
		Body2DSW *top = world.body(world.shape(tandu_test::physics_rectangle(Vector2(10, 10))), physics_at(0, 70));
		for (Body2DSW *b : { under, top }) {
			b->set_state(Physics2DServer::BODY_STATE_CAN_SLEEP, false);
		}
		world.run(60);
		const real_t rest = under->get_transform().get_origin().y;
		{
			top->set_linear_velocity(c.linear);
			top->set_angular_velocity(c.angular);
			tandu_test::ReportCapture capture;
			world.run(1);
			EXPECT_EQ(capture.messages(), std::vector<std::string>{ stop });
		}
		tandu_test::ReportCapture capture;
		world.run(30);
		EXPECT_EQ(capture.messages(), std::vector<std::string>{});
		EXPECT_NEAR(under->get_transform().get_origin().y, rest, 0.5);
		EXPECT_NEAR(top->get_transform().get_origin().y, rest - 20, 0.5);
	}
}

} // namespace
