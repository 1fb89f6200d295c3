// Columns of unit boxes dropped onto a floor come to rest: each layer sinks
// into the one below by no more than the space's allowed penetration (a
// resting contact is corrected only past it), the column stays over its
// footprint and the whole column goes to sleep. The bounds are outcomes
// after five seconds, not trajectories.
#include "servers/physics/physics_server_sw.h"

#include "core/os/memory.h"

#include <gtest/gtest.h>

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

} // namespace physics_pile_test
