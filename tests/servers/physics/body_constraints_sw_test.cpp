// A body's list of constraints on the built-in 3D server: a floor under N
// resting boxes holds N contact pairs, and taking them away, all at once or
// one box at a time, costs work in proportion to N (counted in the entries
// the lists' edits read or move), while the floor still knows every box it
// holds.
#include "servers/physics/body_sw.h"
#include "servers/physics/physics_server_sw.h"

#include "core/math/random_pcg.h"
#include "core/os/memory.h"
#include "core/project_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace body_constraints_sw_test {

typedef PhysicsServer PS;

// A floor with N unit boxes set down on it two units apart, one step run
// so that each box has its pair with the floor.
struct FloorOfBoxes {
	ProjectSettings *own_settings = nullptr;
	PhysicsServerSW *server = nullptr;
	PS *ps = nullptr;
	RID space;
	RID floor_shape;
	RID box_shape;
	RID floor;
	std::vector<RID> boxes;

	FloorOfBoxes(int p_count, bool p_asleep) {
		own_settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
		server = memnew(PhysicsServerSW);
		ps = server;
		ps->init();
		space = ps->space_create();
		ps->space_set_active(space, true);
		int side = 1;
		while (side * side < p_count) {
			side++;
		}
		floor_shape = ps->shape_create(PS::SHAPE_BOX);
		ps->shape_set_data(floor_shape, Vector3(side + 2, 0.5, side + 2));
		floor = ps->body_create(PS::BODY_MODE_STATIC);
		ps->body_add_shape(floor, floor_shape);
		ps->body_set_state(floor, PS::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(0, -0.5, 0)));
		ps->body_set_space(floor, space);
		box_shape = ps->shape_create(PS::SHAPE_BOX);
		ps->shape_set_data(box_shape, Vector3(0.5, 0.5, 0.5));
		for (int i = 0; i < p_count; i++) {
			const RID b = ps->body_create(PS::BODY_MODE_RIGID);
			ps->body_add_shape(b, box_shape);
			ps->body_set_state(b, PS::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3((i % side - side / 2) * 2, 0.5, (i / side - side / 2) * 2)));
			ps->body_set_state(b, PS::BODY_STATE_CAN_SLEEP, p_asleep);
			ps->body_set_space(b, space);
			boxes.push_back(b);
		}
		step();
		for (int s = 0; p_asleep && s < 120 && !asleep(boxes.back()); s++) {
			step();
		}
	}
	void step() {
		server->flush_queries();
		server->step(1.0f / 60);
	}
	bool asleep(RID p_body) const { return ps->body_get_state(p_body, PS::BODY_STATE_SLEEPING); }
	int floor_constraints() { return floor.is_valid() ? server->get_body(floor)->get_constraint_map().size() : 0; }
	~FloorOfBoxes() {
		for (const RID &b : boxes) {
			ps->free(b);
		}
		if (floor.is_valid()) {
			ps->free(floor);
		}
		ps->free(box_shape);
		ps->free(floor_shape);
		ps->free(space);
		ps->finish();
		memdelete(server);
		if (own_settings) {
			memdelete(own_settings);
		}
	}
};

TEST(BodyConstraintsSW, TakingAFloorsPairsAwayWorksInProportionToTheirCount) {
	struct TakeCase {
		const char *name;
		bool asleep;
		std::function<void(FloorOfBoxes &)> take;
	};
	const TakeCase cases[] = {
		{ "the floor freed under resting boxes", false, [](FloorOfBoxes &f) {
					f.ps->free(f.floor);
					f.floor = RID();
				} },
		{ "the floor freed under sleeping boxes", true, [](FloorOfBoxes &f) {
					f.ps->free(f.floor);
					f.floor = RID();
				} },
		{ "the floor taken out of its space", true, [](FloorOfBoxes &f) { f.ps->body_set_space(f.floor, RID()); } },
		{ "every box freed, the first made first", false, [](FloorOfBoxes &f) {
					for (const RID &b : f.boxes) {
						f.ps->free(b);
					}
					f.boxes.clear();
				} },
		{ "every box freed, the last made first", true, [](FloorOfBoxes &f) {
					for (size_t i = f.boxes.size(); i > 0; i--) {
						f.ps->free(f.boxes[i - 1]);
					}
					f.boxes.clear();
				} },
		{ "every box taken out of the space in a shuffled order", false, [](FloorOfBoxes &f) {
					std::vector<RID> order = f.boxes;
					RandomPCG rng(7);
					for (size_t i = order.size(); i > 1; i--) {
						std::swap(order[i - 1], order[rng.rand() % i]);
					}
					for (const RID &b : order) {
						f.ps->body_set_space(b, RID());
					}
				} },
	};
	for (const TakeCase &tc : cases) {
		SCOPED_TRACE(tc.name);
		for (int count : { 500, 2000 }) {
			SCOPED_TRACE(count);
			FloorOfBoxes f(count, tc.asleep);
			ASSERT_EQ(f.floor_constraints(), count);
			const uint64_t before = BodySW::get_constraint_map_work();
			tc.take(f);
			const double work = double(BodySW::get_constraint_map_work() - before);
			// A search of the floor's list and a share of closing its gaps
			// for each pair: under 2,000 pairs, a few dozen entries each.
			EXPECT_LT(work / count, 2 * std::log2(double(count)) + 8);
			EXPECT_EQ(f.floor_constraints(), 0);
		}
	}
}

// Boxes freed in a shuffled order leave gaps in the floor's list: the ones
// left are all still found there, and fall when the floor moves away.
TEST(BodyConstraintsSW, TheFloorStillHoldsEveryBoxLeftAfterOthersGo) {
	FloorOfBoxes f(400, true);
	RandomPCG rng(11);
	std::vector<RID> kept;
	for (const RID &b : f.boxes) {
		if (rng.rand() % 3 == 0) {
			kept.push_back(b);
		} else {
			f.ps->free(b);
		}
	}
	f.boxes = kept;
	ASSERT_EQ(f.floor_constraints(), int(kept.size()));
	f.ps->body_set_state(f.floor, PS::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(0, -5, 0)));
	for (int s = 0; s < 30; s++) {
		f.step();
	}
	int fallen = 0;
	for (const RID &b : kept) {
		fallen += Transform(f.ps->body_get_state(b, PS::BODY_STATE_TRANSFORM)).origin.y < -0.5;
	}
	EXPECT_EQ(fallen, int(kept.size()));
}

} // namespace body_constraints_sw_test
