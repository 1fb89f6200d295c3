// Characters riding what they stand on, each row on the built-in server and
// on Bullet: still capsules moved each physics step as a game moves them
// (gravity in the velocity, the result fed back), on KinematicBody platforms
// that a script turns, lifts or moves along in the same steps, on one
// another's heads, and left alone on a slope.

#include "scene/3d/physics_nodes_3d_test_util.h"

#include "modules/bullet/bullet_physics_server.h"
#include "scene/3d/kinematic_body.h"
#include "scene/3d/physics_body.h"
#include "scene/3d/rigid_body.h"
#include "scene/resources/capsule_shape.h"

#include <cmath>
#include <functional>

using namespace tandu_test;

namespace character_riding_both_servers_test {

enum ServerKind {
	BUILT_IN,
	BULLET,
};

const float STEP = 1.0f / 60;
const float GRAVITY = 9.8f;
// The rider: a standing capsule, 0.4 round, 1.8 from feet to top.
const float RIDER_RADIUS = 0.4f;
const float RIDER_HALF_HEIGHT = 0.9f;
const Vector3 UP(0, 1, 0);
const Vector3 SNAP(0, -0.5, 0);

class RidingBothServersTest : public PhysicsTree3DTest, public ::testing::WithParamInterface<ServerKind> {
protected:
	PhysicsServer *make_physics_server() override {
		if (GetParam() == BULLET) {
			return memnew(BulletPhysicsServer);
		}
		return memnew(PhysicsServerSW);
	}

	// A still character standing with its feet at p_feet.
	KinematicBody *add_rider(const Vector3 &p_feet, const char *p_name = "Rider") {
		KinematicBody *rider = add<KinematicBody>(root(), p_name, p_feet + Vector3(0, RIDER_HALF_HEIGHT, 0));
		Ref<CapsuleShape> capsule = memnew(CapsuleShape);
		capsule->set_radius(RIDER_RADIUS);
		capsule->set_height(2 * (RIDER_HALF_HEIGHT - RIDER_RADIUS));
		CollisionShape *cs = memnew(CollisionShape);
		cs->set_shape(capsule);
		// A capsule lies along its Z: stood up.
		cs->set_transform(Transform(Basis(Vector3(1, 0, 0), -Math_PI / 2), Vector3()));
		rider->add_child(cs);
		return rider;
	}
	// A platform box of the given half extents, its top p_half.y above p_at.
	KinematicBody *add_platform(const Vector3 &p_at, const Vector3 &p_half) {
		KinematicBody *platform = add<KinematicBody>(root(), "Platform", p_at);
		add_box(platform, p_half);
		return platform;
	}

	// One game step of a still character under gravity.
	static void move(KinematicBody *p_rider, Vector3 &r_velocity, bool p_snap) {
		r_velocity.y -= GRAVITY * STEP;
		if (p_snap) {
			r_velocity = p_rider->move_and_slide_with_snap(r_velocity, SNAP, UP);
		} else {
			r_velocity = p_rider->move_and_slide(r_velocity, UP);
		}
	}

	// p_steps physics steps; in each the rider moves and the platform's
	// script runs, in the tree order given, and p_check looks at what the
	// step left.
	void ride(int p_steps, bool p_platform_first, const std::function<void()> &p_move_platform, const std::function<void()> &p_move_rider, const std::function<void(int)> &p_check) {
		for (int i = 0; i < p_steps; i++) {
			in_physics_frame([&]() {
				if (p_platform_first) {
					p_move_platform();
					p_move_rider();
				} else {
					p_move_rider();
					p_move_platform();
				}
			});
			step();
			p_check(i);
		}
	}
};

std::string kind_name(const ::testing::TestParamInfo<ServerKind> &p_info) {
	return p_info.param == BULLET ? "Bullet" : "BuiltIn";
}

// The platform's top at y 0.25; its axis through the origin.
TEST_P(RidingBothServersTest, ARiderOnATurningPlatformGoesRoundWithItsFloor) {
	struct Row {
		float turn; // radians a second about +Y
		float radius; // rider's distance from the axis
		float bearing; // degrees from +X towards +Z where it stands
		bool platform_first;
		bool snap;
	};
	const Row rows[] = {
		{ 1, 2.5, 0, false, false },
		{ 3, 2.5, 0, false, false },
		{ -1, 1.5, 90, false, false },
		{ -3, 3.5, 225, true, false },
		{ 3, 1.5, 135, false, true },
		{ 1, 3.5, 300, true, true },
		{ -3, 2.5, 30, false, true },
	};
	const int steps = 130;
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << "turn " << row.turn << " radius " << row.radius << " bearing " << row.bearing << (row.platform_first ? " platform first" : "") << (row.snap ? " snap" : ""));
		KinematicBody *platform = add_platform(Vector3(), Vector3(5, 0.25, 5));
		const real_t b = Math::deg2rad(row.bearing);
		KinematicBody *rider = add_rider(Vector3(std::cos(b) * row.radius, 0.25, std::sin(b) * row.radius));
		step();
		// Where the rider stands in the platform's frame.
		const Vector3 local = rider->get_global_transform().origin;
		Vector3 velocity;
		int off_floor = 0;
		float worst_velocity = 0, worst_bearing = 0, worst_radius = 0;
		ride(steps, row.platform_first, [&]() { platform->rotate_y(row.turn * STEP); }, [&]() { move(rider, velocity, row.snap); }, [&](int p_step) {
			if (!rider->is_on_floor()) {
				off_floor++;
			}
			const Transform on_platform = platform->get_global_transform();
			const Vector3 at = rider->get_global_transform().origin;
			const Vector3 place = on_platform.xform(local);
			worst_bearing = MAX(worst_bearing, std::fabs(Vector2(at.x, at.z).angle_to(Vector2(place.x, place.z))));
			worst_radius = MAX(worst_radius, std::fabs(Vector2(at.x, at.z).length() - row.radius));
			// The platform has turned once before the rider sees it turn.
			if (p_step >= 2 && rider->get_slide_count() > 0) {
				const Vector3 contact = rider->get_slide_collision(rider->get_slide_count() - 1).collision_point;
				const Vector3 expected = Vector3(0, row.turn, 0).cross(contact - on_platform.origin);
				worst_velocity = MAX(worst_velocity, rider->get_floor_velocity().distance_to(expected));
			}
		});
		EXPECT_EQ(off_floor, 0);
		// The floor moves as its point under the rider does.
		EXPECT_LE(worst_velocity, 0.02f);
		// Two steps behind its floor, never more: the step that turns the
		// platform gives its velocity, and the next move carries the rider.
		EXPECT_LE(worst_bearing, 2 * std::fabs(row.turn) * STEP + 0.01f);
		// Carried round with its floor's point, it keeps its distance (held
		// closer by the turntable's rows).
		EXPECT_LE(worst_radius, 0.2f * row.radius);
		memdelete(rider);
		memdelete(platform);
		step();
	}
}

// A turntable turning for 10 s, the rider standing still on it: it keeps
// its distance from the axis, carried round with the point it stands on.
TEST_P(RidingBothServersTest, ARiderOnATurntableKeepsItsDistanceFromTheAxis) {
	struct Row {
		float degrees; // a second about +Y
		float radius;
		bool platform_first;
		bool snap;
	};
	const Row rows[] = {
		{ 30, 2.5, false, false },
		{ 90, 2.5, false, false },
		{ 180, 2.5, false, false },
		{ -90, 1.5, true, false },
		{ 180, 3.5, true, true },
		{ -30, 3.5, false, true },
	};
	const int steps = 600;
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << row.degrees << " deg/s at " << row.radius << (row.platform_first ? " platform first" : "") << (row.snap ? " snap" : ""));
		KinematicBody *platform = add_platform(Vector3(), Vector3(5, 0.25, 5));
		KinematicBody *rider = add_rider(Vector3(row.radius, 0.25, 0));
		step();
		Vector3 velocity;
		int off_floor = 0;
		float worst_radius = 0;
		const real_t turn = Math::deg2rad(row.degrees);
		ride(steps, row.platform_first, [&]() { platform->rotate_y(turn * STEP); }, [&]() { move(rider, velocity, row.snap); }, [&](int) {
			if (!rider->is_on_floor()) {
				off_floor++;
			}
			const Vector3 at = rider->get_global_transform().origin;
			worst_radius = MAX(worst_radius, std::fabs(Vector2(at.x, at.z).length() - row.radius));
		});
		EXPECT_EQ(off_floor, 0);
		EXPECT_LE(worst_radius, 0.02f);
		memdelete(rider);
		memdelete(platform);
		step();
	}
}

// The platform's top at y 0.25 at the start.
TEST_P(RidingBothServersTest, ARiderOnARisingPlatformStaysOnItsFloorEveryStep) {
	struct Row {
		Vector3 velocity; // the platform's, units a second
		int rising_steps; // then it stops
		bool platform_first;
		bool snap;
	};
	const Row rows[] = {
		{ Vector3(0, 2, 0), 90, false, false },
		{ Vector3(0, 5, 0), 90, false, false },
		{ Vector3(0, 2, 0), 90, true, false },
		{ Vector3(0, 5, 0), 90, true, false },
		{ Vector3(0, 5, 0), 90, false, true },
		// An escalator: up and along.
		{ Vector3(2, 2, 0), 90, false, false },
		{ Vector3(-1, 5, 2), 90, true, false },
		// Stopping at the top leaves it standing there.
		{ Vector3(0, 5, 0), 45, false, false },
		{ Vector3(0, 2, 0), 45, true, true },
	};
	const int steps = 90;
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << "platform at (" << row.velocity.x << ", " << row.velocity.y << ", " << row.velocity.z << ") for " << row.rising_steps << " steps" << (row.platform_first ? " platform first" : "") << (row.snap ? " snap" : ""));
		KinematicBody *platform = add_platform(Vector3(), Vector3(2, 0.25, 2));
		KinematicBody *rider = add_rider(Vector3(0, 0.25, 0));
		step();
		Vector3 velocity;
		int moves = 0;
		int off_floor = 0;
		float worst_height = 0, worst_along = 0;
		ride(steps, row.platform_first, [&]() {
			if (moves++ < row.rising_steps) {
				platform->set_translation(platform->get_translation() + row.velocity * STEP); } }, [&]() { move(rider, velocity, row.snap); }, [&](int p_step) {
			if (!rider->is_on_floor()) {
				off_floor++;
			}
			// The step has moved the platform once more after the rider.
			const Vector3 feet = rider->get_global_transform().origin - Vector3(0, RIDER_HALF_HEIGHT, 0);
			const Vector3 top = platform->get_global_transform().origin + Vector3(0, 0.25, 0) - (p_step < row.rising_steps ? row.velocity * STEP : Vector3());
			worst_height = MAX(worst_height, std::fabs(feet.y - top.y));
			worst_along = MAX(worst_along, Vector2(feet.x - top.x, feet.z - top.z).length());
		});
		EXPECT_EQ(off_floor, 0);
		// Standing on it: no hop and no sinking.
		EXPECT_LE(worst_height, 0.02f);
		// Carried along with what the floor does along itself, a step behind.
		EXPECT_LE(worst_along, Vector2(row.velocity.x, row.velocity.z).length() * STEP + 0.01f);
		memdelete(rider);
		memdelete(platform);
		step();
	}
}

// A rigid floor pushed up by its velocity: the solver keeps it out of the
// rider, so it is the rider's carry alone that makes room for it. Rigid
// bodies are obstacles to the rider here on both servers (infinite inertia
// off), as a game that rides them passes.
TEST_P(RidingBothServersTest, ARiderOnARigidBodyPushedUpLetsItRise) {
	for (float speed : { 2.0f, 5.0f }) {
		SCOPED_TRACE(testing::Message() << "rising at " << speed);
		RigidBody *platform = add<RigidBody>(root(), "Platform", Vector3());
		add_box(platform, Vector3(2, 0.25, 2));
		platform->set_gravity_scale(0);
		KinematicBody *rider = add_rider(Vector3(0, 0.25, 0));
		step();
		Vector3 velocity;
		const int steps = 90;
		ride(steps, false, [&]() { platform->set_linear_velocity(Vector3(0, speed, 0)); }, [&]() {
			velocity.y -= GRAVITY * STEP;
			velocity = rider->move_and_slide(velocity, UP, false, 4, 0.785398f, false); }, [](int) {});
		const float top = platform->get_global_transform().origin.y + 0.25f;
		const float feet = rider->get_global_transform().origin.y - RIDER_HALF_HEIGHT;
		// Held down by its rider, it rose half of this or less.
		EXPECT_GE(top, 0.8f * speed * steps * STEP);
		EXPECT_NEAR(feet, top, 0.1f);
		memdelete(rider);
		memdelete(platform);
		step();
	}
}

// A character on another's head, the one below on a platform that stands,
// moves along or rises; in each step the platform moves, then the one below,
// then the one on top, each as a game moves a still character.
TEST_P(RidingBothServersTest, ACharacterOnAnotherStaysOnlyOnAFlatTop) {
	enum Top {
		STAYS, // on its floor every step, carried a step or two behind
		HOPS, // off its floor at many steps, but still on the other's head
		SLIDES, // on its floor every step, but slid across the other's head
		FALLS, // slid off the other's head onto the platform
		SHOULDERS, // slid off the other's head onto its round shoulder
	};
	enum Floor {
		KEEPS, // the one below on its floor at every step but the first two
		LOSES, // off it at many steps
		FLICKERS, // off it at a few steps, on it at most
		EITHER, // the one below is not what the row looks at
	};
	struct Outcome {
		Top top;
		Floor below;
		float below_lag_min, below_lag_max; // farthest from its place on the platform
	};
	struct Row {
		const char *name;
		Vector3 velocity; // the platform's, units a second
		bool box_below; // else a capsule like the one on top
		bool snap_top, snap_below;
		Outcome on[2]; // BUILT_IN, BULLET
	};
	const float ANY = 1e6; // no bound
	const Row rows[] = {
		{ "capsules, still", Vector3(), false, false, false, { { STAYS, KEEPS, 0, 0.02 }, { STAYS, KEEPS, 0, 0.02 } } },
		// Carried by its floor's speed as it is at each move (not as it was
		// at the last contact): on Bullet a capsule stays on a capsule, on
		// the built-in server only under the snaps. Without them the one on
		// top slides off the round head, and at 2 comes to stand on the
		// other's shoulder, holding it back.
		{ "capsules, along at 2", Vector3(2, 0, 0), false, false, false, { { SHOULDERS, KEEPS, 0, 0.35 }, { STAYS, KEEPS, 0, 0.08 } } },
		{ "capsules, along at 5", Vector3(0, 0, 5), false, false, false, { { FALLS, KEEPS, 0, 0.18 }, { STAYS, KEEPS, 0, 0.18 } } },
		{ "capsules, along at 2, snaps", Vector3(2, 0, 0), false, true, true, { { STAYS, KEEPS, 0, 0.08 }, { STAYS, KEEPS, 0, 0.08 } } },
		// Rising, a capsule on the built-in server slides off the round
		// head; on Bullet it stays.
		{ "capsules, rising at 2", Vector3(0, 2, 0), false, false, false, { { FALLS, EITHER, 0, ANY }, { STAYS, KEEPS, 0, 0.08 } } },
		// The one on top, pressing down on the one below while the platform
		// holds it up, gives way to it: the one below keeps its floor and
		// its place a step behind, snapped or not, still, along or rising.
		{ "box below, along at 2", Vector3(2, 0, 0), true, false, false, { { STAYS, KEEPS, 0, 0.08 }, { STAYS, KEEPS, 0, 0.08 } } },
		{ "box below, along at 5", Vector3(0, 0, -5), true, false, false, { { STAYS, KEEPS, 0, 0.18 }, { STAYS, KEEPS, 0, 0.18 } } },
		{ "box below, along at 2, snap on top", Vector3(2, 0, 0), true, true, false, { { STAYS, KEEPS, 0, 0.08 }, { STAYS, KEEPS, 0, 0.08 } } },
		{ "box below, along at 2, snap below", Vector3(2, 0, 0), true, false, true, { { STAYS, KEEPS, 0, 0.08 }, { STAYS, KEEPS, 0, 0.08 } } },
		{ "box below, along at 2, snaps", Vector3(-2, 0, 0), true, true, true, { { STAYS, KEEPS, 0, 0.08 }, { STAYS, KEEPS, 0, 0.08 } } },
		{ "box below, still, snaps", Vector3(), true, true, true, { { STAYS, KEEPS, 0, 0.02 }, { STAYS, KEEPS, 0, 0.02 } } },
		{ "box below, rising at 2", Vector3(0, 2, 0), true, false, false, { { STAYS, KEEPS, 0, 0.08 }, { STAYS, KEEPS, 0, 0.08 } } },
		{ "box below, rising at 5", Vector3(0, 5, 0), true, false, false, { { STAYS, KEEPS, 0, 0.18 }, { STAYS, KEEPS, 0, 0.18 } } },
	};
	const int steps = 130;
	// Off its floor at this many steps or more is "many"; keeping it allows
	// the first two, where the one below meets its floor and the one on top
	// settles on it.
	const int many = steps * 3 / 10;
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		const Outcome &expected = row.on[GetParam()];
		const float below_top = 0.25f + 2 * RIDER_HALF_HEIGHT;
		KinematicBody *platform = add_platform(Vector3(), Vector3(8, 0.25, 8));
		KinematicBody *below;
		if (row.box_below) {
			below = add<KinematicBody>(root(), "Below", Vector3(0, 0.25 + RIDER_HALF_HEIGHT, 0));
			add_box(below, Vector3(RIDER_RADIUS, RIDER_HALF_HEIGHT, RIDER_RADIUS));
		} else {
			below = add_rider(Vector3(0, 0.25, 0), "Below");
		}
		KinematicBody *top = add_rider(Vector3(0, below_top, 0), "Top");
		step();
		const Vector3 place = below->get_global_transform().origin;
		Vector3 below_velocity, top_velocity;
		int below_off = 0, top_off = 0;
		float below_lag = 0, top_lag = 0;
		for (int i = 0; i < steps; i++) {
			in_physics_frame([&]() {
				platform->set_translation(platform->get_translation() + row.velocity * STEP);
				move(below, below_velocity, row.snap_below);
				move(top, top_velocity, row.snap_top);
			});
			step();
			below_off += below->is_on_floor() ? 0 : 1;
			top_off += top->is_on_floor() ? 0 : 1;
			const Vector3 at = below->get_global_transform().origin;
			below_lag = MAX(below_lag, at.distance_to(platform->get_global_transform().xform(place)));
			const Vector3 head = top->get_global_transform().origin - at;
			top_lag = MAX(top_lag, Vector2(head.x, head.z).length());
		}
		const Vector3 head = top->get_global_transform().origin - below->get_global_transform().origin;
		// The top's feet against the other's top.
		const float feet = head.y - 2 * RIDER_HALF_HEIGHT;
		const float along = Vector2(row.velocity.x, row.velocity.z).length();
		switch (expected.top) {
			case STAYS:
				EXPECT_EQ(top_off, 0);
				EXPECT_LE(top_lag, 2 * along * STEP + 0.01f);
				// Pressed a little in where the one below is pushed up into it.
				EXPECT_NEAR(feet, 0, 0.2f);
				break;
			case HOPS:
				EXPECT_GE(top_off, many);
				EXPECT_LE(top_lag, 2 * along * STEP + 0.01f);
				EXPECT_NEAR(feet, 0, 0.4f);
				break;
			case SLIDES:
				EXPECT_EQ(top_off, 0);
				EXPECT_GT(top_lag, 2 * along * STEP + 0.01f);
				EXPECT_LT(Vector2(head.x, head.z).length(), 2 * RIDER_RADIUS);
				EXPECT_NEAR(feet, 0, 0.2f);
				break;
			case FALLS:
				EXPECT_GT(top_off, 0);
				EXPECT_LE(feet, -1.5f);
				EXPECT_GE(Vector2(head.x, head.z).length(), 2 * RIDER_RADIUS);
				break;
			case SHOULDERS:
				EXPECT_GT(top_off, 0);
				EXPECT_GT(feet, -1.5f);
				EXPECT_LT(feet, -0.2f);
				EXPECT_GE(Vector2(head.x, head.z).length(), 2 * RIDER_RADIUS);
				break;
		}
		if (expected.below == KEEPS) {
			EXPECT_LE(below_off, 2);
		} else if (expected.below == LOSES) {
			EXPECT_GE(below_off, many);
		} else if (expected.below == FLICKERS) {
			EXPECT_GT(below_off, 2);
			EXPECT_LT(below_off, many);
		}
		EXPECT_GE(below_lag, expected.below_lag_min);
		EXPECT_LE(below_lag, expected.below_lag_max);
		memdelete(top);
		memdelete(below);
		memdelete(platform);
		step();
	}
}

// A character left alone on a 45 degree slope for 130 steps from rest: how
// far it goes down. Its floor angle is 46 degrees unless the row puts it at
// the slope's own 45, where the snap's test (below the angle, no margin)
// holds at the steps where rounding leaves the contact a hair inside it.
TEST_P(RidingBothServersTest, AStillCharacterOnASlopeGoesDownAsFarAsItsServerLetsIt) {
	struct Row {
		const char *name;
		bool snap;
		bool stop_on_slope;
		bool stands; // zeroes what it moves along each step, as with no input
		bool at_limit;
		float down_min[2], down_max[2]; // BUILT_IN, BULLET
	};
	const Row rows[] = {
		{ "gravity kept", false, false, false, false, { 16.0, 16.0 }, { 16.8, 16.8 } },
		// Bullet's snap lands it a little further down at each step.
		{ "gravity kept, snap", true, false, false, false, { 17.2, 21.2 }, { 18.0, 22.2 } },
		{ "standing", false, false, true, false, { 0.45, 0.45 }, { 0.55, 0.55 } },
		// The built-in server's snap stops where the separating-axis test
		// finds it clear, a hair above where GJK alone let it go.
		{ "standing, snap", true, false, true, false, { 1.5, 5.6 }, { 1.8, 6.0 } },
		// More than without the snap, less than with it at every step.
		{ "standing, snap, at the limit", true, false, true, true, { 0.55, 1.0 }, { 1.5, 5.4 } },
		{ "gravity kept, stop on slope", false, true, false, false, { 0, 0 }, { 0.1, 0.1 } },
		{ "gravity kept, snap, stop on slope", true, true, false, false, { 0, 0 }, { 0.1, 0.1 } },
		{ "standing, snap, stop on slope", true, true, true, false, { 0, 0 }, { 0.1, 0.1 } },
		{ "standing, snap, stop on slope, at the limit", true, true, true, true, { 0, 0 }, { 0.1, 0.1 } },
	};
	const real_t angle = Math_PI / 4;
	const Vector3 normal = Basis(Vector3(0, 0, 1), angle).xform(UP);
	const int steps = 130;
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		const float floor_angle = row.at_limit ? angle : Math::deg2rad(46.0f);
		StaticBody *slope = add<StaticBody>(root(), "Slope", Vector3());
		slope->set_rotation(Vector3(0, 0, angle));
		add_box(slope, Vector3(40, 0.5, 40));
		// The lower end of the capsule touching the slope's top face.
		KinematicBody *rider = add_rider(Vector3());
		rider->set_translation(normal * (0.5 + RIDER_RADIUS) + Vector3(0, RIDER_HALF_HEIGHT - RIDER_RADIUS, 0));
		step();
		const Vector3 start = rider->get_global_transform().origin;
		Vector3 velocity;
		int off_floor = 0;
		for (int i = 0; i < steps; i++) {
			in_physics_frame([&]() {
				if (row.stands) {
					velocity.x = velocity.z = 0;
				}
				velocity.y -= GRAVITY * STEP;
				if (row.snap) {
					velocity = rider->move_and_slide_with_snap(velocity, SNAP, UP, row.stop_on_slope, 4, floor_angle);
				} else {
					velocity = rider->move_and_slide(velocity, UP, row.stop_on_slope, 4, floor_angle);
				}
			});
			step();
			off_floor += rider->is_on_floor() ? 0 : 1;
		}
		const Vector3 moved = rider->get_global_transform().origin - start;
		EXPECT_EQ(off_floor, 0);
		if (row.down_min[GetParam()] > 0) {
			// Along the slope, downhill: as far down as across.
			EXPECT_NEAR(moved.x, moved.y, 0.02f);
			EXPECT_LT(moved.x, 0.0f);
		}
		EXPECT_GE(moved.length(), row.down_min[GetParam()]);
		EXPECT_LE(moved.length(), row.down_max[GetParam()]);
		memdelete(rider);
		memdelete(slope);
		step();
	}
}

INSTANTIATE_TEST_SUITE_P(Servers, RidingBothServersTest, ::testing::Values(BUILT_IN, BULLET), kind_name);

} // namespace character_riding_both_servers_test
