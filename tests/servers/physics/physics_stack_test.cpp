// Stacks of unit boxes dropped onto a static floor, at the space's default
// parameters and the server's default iterations, read after fixed steps of
// 1/60 s: columns stand with their layers resting on the allowed
// penetration, and a pile of a hundred columns keeps them standing.
#include "servers/physics/physics_server_sw.h"

#include "core/math/random_pcg.h"
#include "core/os/memory.h"

#include <gtest/gtest.h>

#include <vector>

namespace physics_stack_test {

typedef PhysicsServer PS;

constexpr real_t STACK_STEP = 1.0f / 60;
constexpr real_t STACK_GAP = 0.1; // between boxes as they are dropped

// A space with a static floor whose top is at height 0, and unit boxes.
struct StackWorld {
	PhysicsServerSW *server = nullptr;
	PhysicsServer *ps = nullptr;
	RID space;
	RID floor_shape;
	RID floor;
	RID box;
	std::vector<RID> bodies;

	explicit StackWorld(real_t p_floor_half_size) {
		server = memnew(PhysicsServerSW);
		ps = server;
		ps->init();
		space = ps->space_create();
		ps->space_set_active(space, true);
		floor_shape = ps->shape_create(PS::SHAPE_BOX);
		ps->shape_set_data(floor_shape, Vector3(p_floor_half_size, 1, p_floor_half_size));
		floor = ps->body_create(PS::BODY_MODE_STATIC);
		ps->body_add_shape(floor, floor_shape);
		ps->body_set_state(floor, PS::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(0, -1, 0)));
		ps->body_set_space(floor, space);
		box = ps->shape_create(PS::SHAPE_BOX);
		ps->shape_set_data(box, Vector3(0.5, 0.5, 0.5));
	}
	RID add_box(const Vector3 &p_origin, bool p_can_sleep) {
		const RID b = ps->body_create(PS::BODY_MODE_RIGID);
		ps->body_add_shape(b, box);
		ps->body_set_state(b, PS::BODY_STATE_TRANSFORM, Transform(Basis(), p_origin));
		ps->body_set_state(b, PS::BODY_STATE_CAN_SLEEP, p_can_sleep);
		ps->body_set_space(b, space);
		bodies.push_back(b);
		return b;
	}
	void run(real_t p_seconds) {
		const int steps = int(p_seconds / STACK_STEP + 0.5f);
		for (int s = 0; s < steps; s++) {
			server->flush_queries();
			server->step(STACK_STEP);
		}
		server->flush_queries();
	}
	Vector3 origin(int p_body) const {
		return Transform(ps->body_get_state(bodies[p_body], PS::BODY_STATE_TRANSFORM)).origin;
	}
	~StackWorld() {
		for (const RID &b : bodies) {
			ps->free(b);
		}
		ps->free(floor);
		ps->free(box);
		ps->free(floor_shape);
		ps->free(space);
		ps->finish();
		memdelete(server);
	}
};

// How far the boxes p_first .. p_first + p_levels - 1 of one column overlap
// at worst: each with the one below, the first with the floor.
static real_t column_overlap(const StackWorld &p_world, int p_first, int p_levels) {
	real_t worst = 0.5f - p_world.origin(p_first).y;
	for (int l = 1; l < p_levels; l++) {
		worst = MAX(worst, 1 - (p_world.origin(p_first + l).y - p_world.origin(p_first + l - 1).y));
	}
	return worst;
}

// A column stands while its top box is near its resting height and over the
// column's footprint.
static bool column_stands(const StackWorld &p_world, int p_first, int p_levels, const Vector3 &p_base) {
	const Vector3 top = p_world.origin(p_first + p_levels - 1);
	const real_t rest = p_levels - 0.5f;
	return top.y > rest - 0.25f && Vector2(top.x - p_base.x, top.z - p_base.z).length() < 0.25f;
}

TEST(PhysicsStack, ColumnsOfBoxesStandOnTheirAllowedPenetration) {
	struct ColumnCase {
		int levels;
		real_t seconds;
	};
	const ColumnCase cases[] = {
		{ 5, 20 },
		{ 10, 60 },
	};
	for (const ColumnCase &cc : cases) {
		SCOPED_TRACE(cc.levels);
		StackWorld world(20);
		const real_t allowed = world.ps->space_get_param(world.space, PS::SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION);
		for (int l = 0; l < cc.levels; l++) {
			world.add_box(Vector3(0, 0.5f + STACK_GAP + l * (1 + STACK_GAP), 0), false);
		}
		// Checked every ten seconds: a column that sinks through itself
		// first stands for a few.
		for (real_t t = 0; t < cc.seconds; t += 10) {
			world.run(10);
			SCOPED_TRACE(t + 10);
			EXPECT_TRUE(column_stands(world, 0, cc.levels, Vector3()));
			EXPECT_LT(column_overlap(world, 0, cc.levels), 2 * allowed);
		}
	}
}

TEST(PhysicsStack, APileOfAHundredColumnsKeepsThemStanding) {
	const int columns = 100;
	const int levels = 10;
	const real_t spacing = 3;
	StackWorld world(35);
	RandomPCG rng(1000);
	std::vector<Vector3> bases;
	for (int c = 0; c < columns; c++) {
		const Vector3 base((c % 10 - 5) * spacing + rng.random(-0.1f, 0.1f), 0, (c / 10 - 5) * spacing + rng.random(-0.1f, 0.1f));
		bases.push_back(base);
		for (int l = 0; l < levels; l++) {
			world.add_box(base + Vector3(0, 0.5f + STACK_GAP + l * (1 + STACK_GAP), 0), false);
		}
	}
	world.run(10);
	int standing = 0;
	for (int c = 0; c < columns; c++) {
		standing += column_stands(world, c * levels, levels, bases[c]);
	}
	EXPECT_GE(standing, 95);
}

// Each box of each column set askew on its own, as a heap of dropped boxes
// is: their landings rock them, and a corner that lifts must be caught when
// it comes down again. Read at 1.5 s, when the pile has landed: no box is
// sunk into another or the floor by more than twice the allowed penetration.
TEST(PhysicsStack, AHeapOfColumnsOfAskewBoxesLandsWithoutSinkingIn) {
	const int columns = 100;
	const int levels = 10;
	const real_t spacing = 3;
	StackWorld world(35);
	const real_t allowed = world.ps->space_get_param(world.space, PS::SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION);
	RandomPCG rng(1000);
	for (int c = 0; c < columns; c++) {
		for (int l = 0; l < levels; l++) {
			const Vector3 askew(rng.random(-0.1f, 0.1f), 0, rng.random(-0.1f, 0.1f));
			world.add_box(Vector3((c % 10 - 5) * spacing, 1 + l * (1 + STACK_GAP), (c / 10 - 5) * spacing) + askew, true);
		}
	}
	world.run(1.5f);
	real_t worst = 0;
	for (int c = 0; c < columns; c++) {
		worst = MAX(worst, column_overlap(world, c * levels, levels));
	}
	EXPECT_LT(worst, 2 * allowed);
}

// A pyramid of twenty rows, each box placed touching the two below it (5 cm
// apart in their row), comes to rest and sleeps within four seconds, its
// top sunk by the allowed penetration of each of the twenty layers of
// contacts under it (the floor's included) and no more: a top that sways
// out of the pyramid's plane never sleeps and wanders off.
TEST(PhysicsStack, APyramidOfTwentyRowsSleepsWithItsTopOnTheAllowedPenetration) {
	const int rows = 20;
	const real_t apart = 1.05;
	StackWorld world(30);
	const real_t allowed = world.ps->space_get_param(world.space, PS::SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION);
	for (int r = 0; r < rows; r++) {
		for (int i = 0; i < rows - r; i++) {
			world.add_box(Vector3((i - (rows - r - 1) * 0.5f) * apart, 0.5f + r, 0), true);
		}
	}
	const int top = int(world.bodies.size()) - 1;
	const Vector3 start = world.origin(top);
	world.run(4);
	int awake = 0;
	for (const RID &b : world.bodies) {
		awake += !bool(world.ps->body_get_state(b, PS::BODY_STATE_SLEEPING));
	}
	EXPECT_EQ(awake, 0);
	// A centimetre of rounding and settling on top of the layers' share.
	EXPECT_LT(world.origin(top).distance_to(start), rows * allowed + 0.01f);
}

} // namespace physics_stack_test
