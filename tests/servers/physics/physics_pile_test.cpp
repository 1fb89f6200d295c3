// Columns of unit boxes dropped onto a floor come to rest: each layer sinks
// into the one below by no more than the space's allowed penetration (a
// resting contact is corrected only past it), the column stays over its
// footprint and the whole column goes to sleep. The bounds are outcomes
// after five seconds, not trajectories.
#include "servers/physics/physics_server_sw.h"

#include "core/math/random_pcg.h"
#include "core/os/memory.h"
#include "servers/physics/body_pair_sw.h"
#include "servers/physics/collision_solver_sat.h"
#include "servers/physics/step_sw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace physics_pile_test {

typedef PhysicsServer PS;

constexpr real_t PILE_GAP = 0.1; // between boxes as they are dropped
constexpr int PILE_STEPS = 300; // five seconds at 60 steps a second
// How far past the allowed penetration a layer may rest: a twentieth of it.
constexpr real_t PILE_SINK_TOLERANCE = 0.05;

struct PileCase {
	int levels;
	real_t max_drift; // of the top box's centre from above the bottom box's start
};

TEST(PhysicsPile, ColumnsOfBoxesRestOnTheirAllowedPenetrationAndSleep) {
	const PileCase cases[] = {
		{ 1, 0.001 },
		{ 2, 0.001 },
		{ 3, 0.01 },
		{ 5, 0.05 },
	};
	for (const PileCase &pc : cases) {
		SCOPED_TRACE(pc.levels);
		PhysicsServerSW *server = memnew(PhysicsServerSW);
		PhysicsServer *ps = server;
		ps->init();
		const RID space = ps->space_create();
		ps->space_set_active(space, true);
		const real_t allowed_penetration = ps->space_get_param(space, PS::SPACE_PARAM_BODY_MAX_ALLOWED_PENETRATION);
		const RID floor_shape = ps->shape_create(PS::SHAPE_BOX);
		ps->shape_set_data(floor_shape, Vector3(20, 1, 20));
		const RID floor = ps->body_create(PS::BODY_MODE_STATIC);
		ps->body_add_shape(floor, floor_shape);
		ps->body_set_state(floor, PS::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(0, -1, 0)));
		ps->body_set_space(floor, space);
		const RID box = ps->shape_create(PS::SHAPE_BOX);
		ps->shape_set_data(box, Vector3(0.5, 0.5, 0.5));
		std::vector<RID> bodies;
		for (int l = 0; l < pc.levels; l++) {
			const RID b = ps->body_create(PS::BODY_MODE_RIGID);
			ps->body_add_shape(b, box);
			ps->body_set_state(b, PS::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(0, 0.5 + PILE_GAP + l * (1 + PILE_GAP), 0)));
			ps->body_set_state(b, PS::BODY_STATE_CAN_SLEEP, true);
			ps->body_set_space(b, space);
			bodies.push_back(b);
		}
		for (int s = 0; s < PILE_STEPS; s++) {
			server->flush_queries();
			server->step(1.0f / 60);
		}
		server->flush_queries();

		const Transform top = ps->body_get_state(bodies.back(), PS::BODY_STATE_TRANSFORM);
		const real_t sink_per_layer = (pc.levels - 0.5f - top.origin.y) / pc.levels;
		EXPECT_GT(sink_per_layer, 0);
		EXPECT_LE(sink_per_layer, allowed_penetration * (1 + PILE_SINK_TOLERANCE));
		EXPECT_LE(Vector3(top.origin.x, 0, top.origin.z).length(), pc.max_drift);
		for (const RID &b : bodies) {
			EXPECT_TRUE(bool(ps->body_get_state(b, PS::BODY_STATE_SLEEPING)));
		}
		// Read before any is freed: freeing a box wakes the one on it.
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
}

// Everything a pile's bodies are after some steps, as bytes: the wide and the
// plain contact solve must agree to the bit.
struct PileRun {
	std::vector<unsigned char> bytes;
	int contacts_seen = 0;
};

enum PileScene {
	PILE_SCENE_BOX_COLUMNS, // unit boxes in staggered columns of eight
	PILE_SCENE_ROUND_ON_A_SLOPE, // spheres and capsules, bouncy and rough, on a tilted floor
	PILE_SCENE_MIXED_HEAP, // boxes, spheres and capsules of several masses dropped into one heap
	// Columns of one to six boxes, so that islands of unequal length meet;
	// the tallest column's top two boxes pinned together (an island with a
	// joint) and one column's boxes heavier.
	PILE_SCENE_UNEVEN_COLUMNS,
	// Columns of small, tilted boxes made almost inside one another, their
	// shape's solver bias at its most: the pushes apart are hard enough that
	// a turn is cut to the step's limit and the push through the centres of
	// mass takes over.
	PILE_SCENE_DEEP_OVERLAP,
};

// Column i of the uneven scene holds i % 6 + 1 boxes.
constexpr int UNEVEN_COLUMN_COUNT = 12;

static void pile_append(std::vector<unsigned char> &r_bytes, const void *p_data, size_t p_size) {
	const unsigned char *at = static_cast<const unsigned char *>(p_data);
	r_bytes.insert(r_bytes.end(), at, at + p_size);
}

static PileRun pile_run(PileScene p_scene, bool p_wide, bool p_side_by_side = true, bool p_box_box_wide = true) {
	BodyPairSW::set_wide_solve(p_wide);
	StepSW::set_islands_side_by_side(p_side_by_side);
	sat_set_box_box_wide(p_box_box_wide);
	PhysicsServerSW *server = memnew(PhysicsServerSW);
	PhysicsServer *ps = server;
	ps->init();
	const RID space = ps->space_create();
	ps->space_set_active(space, true);
	std::vector<RID> shapes;
	const RID floor_shape = ps->shape_create(PS::SHAPE_BOX);
	ps->shape_set_data(floor_shape, Vector3(30, 1, 30));
	shapes.push_back(floor_shape);
	const RID floor = ps->body_create(PS::BODY_MODE_STATIC);
	ps->body_add_shape(floor, floor_shape);
	const Basis tilt = p_scene == PILE_SCENE_ROUND_ON_A_SLOPE ? Basis(Vector3(1, 0, 0.3).normalized(), 0.25) : Basis();
	ps->body_set_state(floor, PS::BODY_STATE_TRANSFORM, Transform(tilt, Vector3(0, -1, 0)));
	ps->body_set_space(floor, space);

	const RID box = ps->shape_create(PS::SHAPE_BOX);
	ps->shape_set_data(box, Vector3(0.5, 0.5, 0.5));
	const RID sphere = ps->shape_create(PS::SHAPE_SPHERE);
	ps->shape_set_data(sphere, 0.5);
	const RID capsule = ps->shape_create(PS::SHAPE_CAPSULE);
	Dictionary capsule_data;
	capsule_data["radius"] = 0.3;
	capsule_data["height"] = 0.6;
	ps->shape_set_data(capsule, capsule_data);
	const RID small_box = ps->shape_create(PS::SHAPE_BOX);
	ps->shape_set_data(small_box, Vector3(0.15, 0.15, 0.15));
	ps->shape_set_custom_solver_bias(small_box, 1);
	shapes.push_back(box);
	shapes.push_back(small_box);
	shapes.push_back(sphere);
	shapes.push_back(capsule);

	std::vector<RID> bodies;
	RandomPCG rng(7);
	// The uneven scene's boxes: column and level of each.
	std::vector<std::pair<int, int>> uneven;
	for (int column = 0; column < UNEVEN_COLUMN_COUNT; column++) {
		for (int level = 0; level <= column % 6; level++) {
			uneven.push_back(std::make_pair(column, level));
		}
	}
	const int body_count = p_scene == PILE_SCENE_UNEVEN_COLUMNS ? int(uneven.size()) : 48;
	for (int i = 0; i < body_count; i++) {
		const RID b = ps->body_create(PS::BODY_MODE_RIGID);
		Vector3 at;
		RID shape = box;
		switch (p_scene) {
			case PILE_SCENE_UNEVEN_COLUMNS:
				at = Vector3(uneven[i].first * 1.6f + rng.random(-0.1f, 0.1f), 0.6f + uneven[i].second * 1.1f, rng.random(-0.1f, 0.1f));
				if (uneven[i].first == 3) {
					ps->body_set_param(b, PS::BODY_PARAM_MASS, 4);
				}
				break;
			case PILE_SCENE_BOX_COLUMNS:
				at = Vector3((i / 8) * 1.5f + rng.random(-0.15f, 0.15f), 0.6f + (i % 8) * 1.1f, rng.random(-0.15f, 0.15f));
				break;
			case PILE_SCENE_DEEP_OVERLAP:
				shape = small_box;
				at = Vector3((i / 8) * 1.5f + rng.random(-0.05f, 0.05f), 0.2f + (i % 8) * 0.1f, rng.random(-0.05f, 0.05f));
				break;
			case PILE_SCENE_ROUND_ON_A_SLOPE:
				shape = i % 2 ? sphere : capsule;
				at = Vector3(rng.random(-4.0f, 4.0f), 2 + i * 0.4f, rng.random(-4.0f, 4.0f));
				ps->body_set_param(b, PS::BODY_PARAM_BOUNCE, 0.5);
				ps->body_set_param(b, PS::BODY_PARAM_FRICTION, 0.3);
				break;
			case PILE_SCENE_MIXED_HEAP:
				shape = i % 3 == 0 ? box : (i % 3 == 1 ? sphere : capsule);
				at = Vector3(rng.random(-1.0f, 1.0f), 1 + i * 0.7f, rng.random(-1.0f, 1.0f));
				ps->body_set_param(b, PS::BODY_PARAM_MASS, 1 + i % 4);
				break;
		}
		ps->body_add_shape(b, shape);
		Basis turn(Vector3(0, 1, 0), rng.random(0.0f, 0.2f));
		if (p_scene == PILE_SCENE_DEEP_OVERLAP) {
			turn = Basis(Vector3(rng.random(-1.0f, 1.0f), 1, rng.random(-1.0f, 1.0f)).normalized(), rng.random(0.3f, 0.8f));
		}
		ps->body_set_state(b, PS::BODY_STATE_TRANSFORM, Transform(turn, at));
		ps->body_set_space(b, space);
		bodies.push_back(b);
	}
	RID pin;
	if (p_scene == PILE_SCENE_UNEVEN_COLUMNS) {
		// The two top boxes of the first six-box column (column 5).
		int top = -1;
		for (int i = 0; i < body_count; i++) {
			if (uneven[i].first == 5 && uneven[i].second == 5) {
				top = i;
			}
		}
		pin = ps->joint_create_pin(bodies[top - 1], Vector3(0, 0.55, 0), bodies[top], Vector3(0, -0.55, 0));
	}

	PileRun run;
	for (int s = 0; s < 150; s++) {
		server->flush_queries();
		server->step(1.0f / 60);
		run.contacts_seen += ps->get_process_info(PS::INFO_COLLISION_PAIRS);
		if (s % 10 != 9) {
			continue;
		}
		for (const RID &b : bodies) {
			const Transform t = ps->body_get_state(b, PS::BODY_STATE_TRANSFORM);
			const Vector3 v = ps->body_get_state(b, PS::BODY_STATE_LINEAR_VELOCITY);
			const Vector3 w = ps->body_get_state(b, PS::BODY_STATE_ANGULAR_VELOCITY);
			pile_append(run.bytes, &t, sizeof(t));
			pile_append(run.bytes, &v, sizeof(v));
			pile_append(run.bytes, &w, sizeof(w));
		}
	}
	if (pin.is_valid()) {
		ps->free(pin);
	}
	for (const RID &b : bodies) {
		ps->free(b);
	}
	ps->free(floor);
	for (const RID &shape : shapes) {
		ps->free(shape);
	}
	ps->free(space);
	ps->finish();
	memdelete(server);
	BodyPairSW::set_wide_solve(true);
	StepSW::set_islands_side_by_side(true);
	sat_set_box_box_wide(true);
	return run;
}

TEST(PhysicsPile, TheWideContactSolveGivesThePlainSolvesBits) {
	for (PileScene scene : { PILE_SCENE_BOX_COLUMNS, PILE_SCENE_ROUND_ON_A_SLOPE, PILE_SCENE_MIXED_HEAP, PILE_SCENE_UNEVEN_COLUMNS, PILE_SCENE_DEEP_OVERLAP }) {
		SCOPED_TRACE(int(scene));
		const PileRun wide = pile_run(scene, true);
		const PileRun plain = pile_run(scene, false);
		EXPECT_GT(plain.contacts_seen, 0);
		ASSERT_EQ(wide.bytes.size(), plain.bytes.size());
		EXPECT_TRUE(wide.bytes == plain.bytes);
	}
}

// Islands of body pairs solved two at a time give the bits of solving each
// island alone, whatever the islands' lengths and with an island holding a
// joint among them.
TEST(PhysicsPile, IslandsSolvedSideBySideGiveTheBitsOfOneByOne) {
	for (PileScene scene : { PILE_SCENE_BOX_COLUMNS, PILE_SCENE_ROUND_ON_A_SLOPE, PILE_SCENE_UNEVEN_COLUMNS, PILE_SCENE_DEEP_OVERLAP }) {
		SCOPED_TRACE(int(scene));
		const PileRun side_by_side = pile_run(scene, true, true);
		const PileRun alone = pile_run(scene, true, false);
		EXPECT_GT(alone.contacts_seen, 0);
		ASSERT_EQ(side_by_side.bytes.size(), alone.bytes.size());
		EXPECT_TRUE(side_by_side.bytes == alone.bytes);
	}
}

// Box pairs whose axes are tested four at a time step as when they are
// tested one at a time.
TEST(PhysicsPile, BoxPairAxesFourAtATimeGiveTheBitsOfOneAtATime) {
	for (PileScene scene : { PILE_SCENE_BOX_COLUMNS, PILE_SCENE_MIXED_HEAP, PILE_SCENE_UNEVEN_COLUMNS }) {
		SCOPED_TRACE(int(scene));
		const PileRun four = pile_run(scene, true, true, true);
		const PileRun one = pile_run(scene, true, true, false);
		EXPECT_GT(one.contacts_seen, 0);
		ASSERT_EQ(four.bytes.size(), one.bytes.size());
		EXPECT_TRUE(four.bytes == one.bytes);
	}
}

} // namespace physics_pile_test
