// Sleeping bodies on the Bullet server: a body asleep on a floor wakes when
// something ends or may end its contact, or changes what pushes it, and
// then moves as it should; woken, it does not fall straight back asleep.
// Settled stacks still fall asleep and stay where they are.
#include "modules/bullet/bullet_physics_server.h"
#include "modules/bullet/rigid_body_bullet.h"
#include "modules/bullet/space_bullet.h"

#include "core/object.h"
#include "core/os/memory.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace bullet_sleep_test {

typedef PhysicsServer PS;

const real_t STEP = 1.0 / 60.0;

// Takes the area monitor calls, which only have to exist.
class Monitor : public Object {
public:
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		r_error.error = Variant::CallError::CALL_OK;
		return Variant();
	}
};

class BulletSleep : public ::testing::Test {
public: // the rows' changes reach in through a reference

	BulletPhysicsServer *server = nullptr;
	PhysicsServer *ps = nullptr;
	RID space;
	std::vector<RID> made;
	std::vector<RID> spaces;
	Monitor monitor;

	void SetUp() override {
		server = memnew(BulletPhysicsServer);
		ps = server;
		server->init();
		new_space();
	}
	void TearDown() override {
		free_made();
		server->finish();
		memdelete(server);
	}
	void new_space() {
		space = server->space_create();
		server->space_set_active(space, true);
		spaces.push_back(space);
	}
	// Frees what was made, the spaces last.
	void free_made() {
		for (auto it = made.rbegin(); it != made.rend(); ++it) {
			server->free(*it);
		}
		made.clear();
		for (const RID &s : spaces) {
			server->free(s);
		}
		spaces.clear();
	}
	RID own(RID p_rid) {
		made.push_back(p_rid);
		return p_rid;
	}
	RID box_shape(const Vector3 &p_half) {
		const RID s = own(server->shape_create(PS::SHAPE_BOX));
		server->shape_set_data(s, p_half);
		return s;
	}
	RID body(PS::BodyMode p_mode, RID p_shape, const Vector3 &p_at) {
		const RID b = own(ps->body_create(p_mode));
		ps->body_add_shape(b, p_shape);
		server->body_set_state(b, PS::BODY_STATE_TRANSFORM, Transform(Basis(), p_at));
		server->body_set_space(b, space);
		return b;
	}
	RID area(RID p_shape, const Vector3 &p_at) {
		const RID a = own(server->area_create());
		ps->area_add_shape(a, p_shape);
		server->area_set_transform(a, Transform(Basis(), p_at));
		server->area_set_monitor_callback(a, &monitor, "_on_event");
		server->area_set_space(a, space);
		return a;
	}
	Vector3 origin(RID p_body) const { return Transform(server->body_get_state(p_body, PS::BODY_STATE_TRANSFORM)).origin; }
	bool sleeping(RID p_body) const { return server->body_get_state(p_body, PS::BODY_STATE_SLEEPING); }
	void step(int p_count = 1) {
		for (int i = 0; i < p_count; i++) {
			server->step(STEP);
		}
	}
	// Steps until every body given sleeps, at most p_limit steps.
	bool settle(const std::vector<RID> &p_bodies, int p_limit) {
		for (int i = 0; i < p_limit; i++) {
			step();
			bool all = true;
			for (const RID &b : p_bodies) {
				all = all && sleeping(b);
			}
			if (all) {
				return true;
			}
		}
		return false;
	}
};

// What a resting crate does after the change.
enum Outcome {
	FALLS, // at least 0.2 down
	RISES, // at least 0.5 up
	MOVES, // at least 0.2 anywhere
	PUSHED, // at least 0.3 along +x
	STAYS_AWAKE, // awake at every step
	STAYS_PUT, // within 0.01 of where it was
};

// The scene of a row: a crate resting on a floor whose top is at y = 0.
struct Scene {
	RID floor;
	RID floor_shape;
	RID crate;
	RID under; // the crate below it, in a stack of two
	RID other; // a kinematic box beside it
	RID zone; // an area around it
};

TEST_F(BulletSleep, ARestingBodyWakesWhenItsWorldChangesAndMovesAsItShould) {
	enum Setup {
		ON_FLOOR,
		ON_KINEMATIC_FLOOR,
		ON_STACK, // the crate on another crate on the floor
		BESIDE_KINEMATIC, // a kinematic box at x = -2
		IN_AREA, // the space's gravity up, an area's down holds the crate on the floor
		IN_THE_AIR, // the crate put to sleep at y = 3 with nothing under it
	};
	struct Case {
		const char *what;
		Setup setup;
		std::function<void(BulletSleep &, Scene &)> change;
		Outcome outcome;
		// Run at each step after the change, when set.
		std::function<void(BulletSleep &, Scene &, int)> each_step = nullptr;
	};
	const Vector3 crate_half(0.5, 0.5, 0.5);
	auto move = [](BulletSleep &t, RID p_body, const Transform &p_to) {
		t.server->body_set_state(p_body, PS::BODY_STATE_TRANSFORM, p_to);
	};
	const Case cases[] = {
		// Woken by any means, the crate does not go back to sleep at once.
		{ "crate teleported up", ON_FLOOR, [&](BulletSleep &t, Scene &s) { move(t, s.crate, Transform(Basis(), Vector3(0, 3, 0))); }, FALLS },
		{ "crate woken with sleeping = false", ON_FLOOR, [](BulletSleep &t, Scene &s) { t.server->body_set_state(s.crate, PS::BODY_STATE_SLEEPING, false); }, STAYS_AWAKE },
		{ "crate given another mass", ON_FLOOR, [](BulletSleep &t, Scene &s) { t.server->body_set_param(s.crate, PS::BODY_PARAM_MASS, 2); }, STAYS_AWAKE },
		{ "crate set rigid again", ON_FLOOR, [](BulletSleep &t, Scene &s) { t.server->body_set_mode(s.crate, PS::BODY_MODE_RIGID); }, STAYS_AWAKE },
		{ "crate asleep in the air woken with sleeping = false", IN_THE_AIR, [](BulletSleep &t, Scene &s) { t.server->body_set_state(s.crate, PS::BODY_STATE_SLEEPING, false); }, FALLS },
		{ "kinematic floor moved down under the crate", ON_KINEMATIC_FLOOR, [&](BulletSleep &t, Scene &s) { move(t, s.floor, Transform(Basis(), Vector3(0, -2.5, 0))); }, FALLS },
		{ "kinematic floor lowered step by step", ON_KINEMATIC_FLOOR, nullptr, FALLS, [&](BulletSleep &t, Scene &s, int p_step) { move(t, s.floor, Transform(Basis(), Vector3(0, -0.5 - 0.02 * (p_step + 1), 0))); } },
		// What ends or may end the crate's contact.
		{ "floor freed", ON_FLOOR, [](BulletSleep &t, Scene &s) {
			 t.server->free(s.floor);
			 t.made.erase(std::find(t.made.begin(), t.made.end(), s.floor));
		 },
				FALLS },
		{ "floor taken out of the space", ON_FLOOR, [](BulletSleep &t, Scene &s) { t.server->body_set_space(s.floor, RID()); }, FALLS },
		{ "floor moved down", ON_FLOOR, [&](BulletSleep &t, Scene &s) { move(t, s.floor, Transform(Basis(), Vector3(0, -2.5, 0))); }, FALLS },
		{ "floor turned", ON_FLOOR, [&](BulletSleep &t, Scene &s) { move(t, s.floor, Transform(Basis(Vector3(0, 0, 1), 0.5), Vector3(0, -0.5, 0))); }, MOVES },
		{ "floor's shape removed", ON_FLOOR, [](BulletSleep &t, Scene &s) { t.server->body_remove_shape(s.floor, 0); }, FALLS },
		{ "floor's shapes cleared", ON_FLOOR, [](BulletSleep &t, Scene &s) { t.server->body_clear_shapes(s.floor); }, FALLS },
		{ "floor's shape replaced by a thinner one", ON_FLOOR, [](BulletSleep &t, Scene &s) { t.server->body_set_shape(s.floor, 0, t.box_shape(Vector3(5, 0.05, 5))); }, FALLS },
		{ "floor's shape disabled", ON_FLOOR, [](BulletSleep &t, Scene &s) { t.server->body_set_shape_disabled(s.floor, 0, true); }, FALLS },
		{ "floor's shape resized", ON_FLOOR, [](BulletSleep &t, Scene &s) { t.server->shape_set_data(s.floor_shape, Vector3(5, 0.05, 5)); }, FALLS },
		{ "floor's shape freed", ON_FLOOR, [](BulletSleep &t, Scene &s) {
			 t.server->free(s.floor_shape);
			 t.made.erase(std::find(t.made.begin(), t.made.end(), s.floor_shape));
		 },
				FALLS },
		{ "floor's layer, then its mask, away from the crate's", ON_FLOOR, [](BulletSleep &t, Scene &s) {
			 t.server->body_set_collision_layer(s.floor, 4);
			 t.server->body_set_collision_mask(s.floor, 4);
		 },
				FALLS },
		{ "crate's mask no longer naming the floor", ON_FLOOR, [](BulletSleep &t, Scene &s) {
			 t.server->body_set_collision_mask(s.crate, 2);
			 t.server->body_set_collision_layer(s.crate, 2);
		 },
				FALLS },
		{ "floor excepted from the crate's collisions", ON_FLOOR, [](BulletSleep &t, Scene &s) { t.server->body_add_collision_exception(s.crate, s.floor); }, FALLS },
		{ "crate excepted from the floor's collisions", ON_FLOOR, [](BulletSleep &t, Scene &s) { t.server->body_add_collision_exception(s.floor, s.crate); }, FALLS },
		{ "floor made rigid", ON_FLOOR, [](BulletSleep &t, Scene &s) { t.server->body_set_mode(s.floor, PS::BODY_MODE_RIGID); }, FALLS },
		{ "crate under it freed", ON_STACK, [](BulletSleep &t, Scene &s) {
			 t.server->free(s.under);
			 t.made.erase(std::find(t.made.begin(), t.made.end(), s.under));
		 },
				FALLS },
		// What a body reads and does right after the crate under it went: as
		// if that crate's wake came at once.
		{ "crate under it freed, the crate read awake at once", ON_STACK, [](BulletSleep &t, Scene &s) {
			 t.server->free(s.under);
			 t.made.erase(std::find(t.made.begin(), t.made.end(), s.under));
			 EXPECT_FALSE(t.sleeping(s.crate));
		 },
				FALLS },
		{ "crate under it freed, then the crate put to sleep", ON_STACK, [](BulletSleep &t, Scene &s) {
			 t.server->free(s.under);
			 t.made.erase(std::find(t.made.begin(), t.made.end(), s.under));
			 t.server->body_set_state(s.crate, PS::BODY_STATE_SLEEPING, true);
		 },
				STAYS_PUT },
		{ "crate under it freed, then the crate's layer set to what it holds", ON_STACK, [](BulletSleep &t, Scene &s) {
			 t.server->free(s.under);
			 t.made.erase(std::find(t.made.begin(), t.made.end(), s.under));
			 t.server->body_set_collision_layer(s.crate, t.server->body_get_collision_layer(s.crate));
		 },
				FALLS },
		{ "crate under it taken out of the space", ON_STACK, [](BulletSleep &t, Scene &s) { t.server->body_set_space(s.under, RID()); }, FALLS },
		{ "crate under it teleported away", ON_STACK, [&](BulletSleep &t, Scene &s) { move(t, s.under, Transform(Basis(), Vector3(10, 0.5, 0))); }, FALLS },
		{ "kinematic box moving into it", BESIDE_KINEMATIC, nullptr, PUSHED, [&](BulletSleep &t, Scene &s, int p_step) { move(t, s.other, Transform(Basis(), Vector3(-2 + 0.05 * (p_step + 1), 0.5, 0))); } },
		{ "kinematic box teleported into it", BESIDE_KINEMATIC, [&](BulletSleep &t, Scene &s) { move(t, s.other, Transform(Basis(), Vector3(-0.6, 0.5, 0))); }, PUSHED },
		// What pushes the crate.
		{ "crate's gravity scale turned over", ON_FLOOR, [](BulletSleep &t, Scene &s) { t.server->body_set_param(s.crate, PS::BODY_PARAM_GRAVITY_SCALE, -1); }, RISES },
		{ "space's gravity turned up", ON_FLOOR, [](BulletSleep &t, Scene &s) { t.server->area_set_param(t.space, PS::AREA_PARAM_GRAVITY_VECTOR, Vector3(0, 1, 0)); }, RISES },
		{ "space's gravity made negative", ON_FLOOR, [](BulletSleep &t, Scene &s) { t.server->area_set_param(t.space, PS::AREA_PARAM_GRAVITY, -10); }, RISES },
		{ "area's gravity turned up", IN_AREA, [](BulletSleep &t, Scene &s) { t.server->area_set_param(s.zone, PS::AREA_PARAM_GRAVITY_VECTOR, Vector3(0, 1, 0)); }, RISES },
		{ "area's gravity override disabled", IN_AREA, [](BulletSleep &t, Scene &s) { t.server->area_set_space_override_mode(s.zone, PS::AREA_SPACE_OVERRIDE_DISABLED); }, RISES },
		{ "area moved away", IN_AREA, [](BulletSleep &t, Scene &s) { t.server->area_set_transform(s.zone, Transform(Basis(), Vector3(50, 0, 0))); }, RISES },
		{ "area taken out of the space", IN_AREA, [](BulletSleep &t, Scene &s) { t.server->area_set_space(s.zone, RID()); }, RISES },
		{ "area freed", IN_AREA, [](BulletSleep &t, Scene &s) {
			 t.server->free(s.zone);
			 t.made.erase(std::find(t.made.begin(), t.made.end(), s.zone));
		 },
				RISES },
		{ "floor given a constant velocity", ON_FLOOR, [](BulletSleep &t, Scene &s) { t.server->body_set_state(s.floor, PS::BODY_STATE_LINEAR_VELOCITY, Vector3(2, 0, 0)); }, STAYS_AWAKE },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		new_space();
		// A failed assertion ends the row, not the table.
		[&] {
			Scene s;
			s.floor_shape = box_shape(Vector3(5, 0.5, 5));
			const RID crate_shape = box_shape(crate_half);
			const bool kinematic_floor = c.setup == ON_KINEMATIC_FLOOR;
			s.floor = body(kinematic_floor ? PS::BODY_MODE_KINEMATIC : PS::BODY_MODE_STATIC, s.floor_shape, Vector3(0, -0.5, 0));
			std::vector<RID> resting;
			if (c.setup == ON_STACK) {
				s.under = body(PS::BODY_MODE_RIGID, crate_shape, Vector3(0, 0.5, 0));
				resting.push_back(s.under);
			}
			if (c.setup == IN_AREA) {
				server->area_set_param(space, PS::AREA_PARAM_GRAVITY_VECTOR, Vector3(0, 1, 0));
				s.zone = area(box_shape(Vector3(3, 3, 3)), Vector3(0, 1, 0));
				server->area_set_space_override_mode(s.zone, PS::AREA_SPACE_OVERRIDE_REPLACE);
			}
			if (c.setup == BESIDE_KINEMATIC) {
				s.other = body(PS::BODY_MODE_KINEMATIC, crate_shape, Vector3(-2, 0.5, 0));
			}
			const Vector3 at = c.setup == ON_STACK ? Vector3(0, 1.5, 0) : c.setup == IN_THE_AIR ? Vector3(0, 3, 0) : Vector3(0, 0.5, 0);
			s.crate = body(PS::BODY_MODE_RIGID, crate_shape, at);
			resting.push_back(s.crate);
			if (c.setup == IN_THE_AIR) {
				server->body_set_state(s.crate, PS::BODY_STATE_SLEEPING, true);
			}
			if (kinematic_floor) {
				// Bullet wakes every body with a contact on a kinematic body at
				// each step: such a body never sleeps. It rests, awake.
				step(240);
				ASSERT_FALSE(sleeping(s.crate)) << c.what;
			} else {
				ASSERT_TRUE(settle(resting, 600)) << c.what;
				step(30); // asleep for a while: nothing left over from falling asleep
				ASSERT_TRUE(sleeping(s.crate)) << c.what;
			}
			const Vector3 rest = origin(s.crate);
			if (c.setup == IN_THE_AIR) {
				ASSERT_EQ(rest.y, 3) << c.what;
			} else {
				ASSERT_NEAR(rest.y, at.y, 0.05) << c.what;
			}

			if (c.change) {
				c.change(*this, s);
			}
			const Vector3 start = origin(s.crate);
			bool awake_throughout = true;
			for (int i = 0; i < 60; i++) {
				if (c.each_step) {
					c.each_step(*this, s, i);
				}
				step();
				awake_throughout = awake_throughout && !sleeping(s.crate);
			}
			const Vector3 end = origin(s.crate);
			switch (c.outcome) {
				case FALLS:
					EXPECT_LT(end.y, start.y - 0.2) << c.what;
					break;
				case RISES:
					EXPECT_GT(end.y, start.y + 0.5) << c.what;
					break;
				case MOVES:
					EXPECT_GT((end - start).length(), 0.2) << c.what;
					break;
				case PUSHED:
					EXPECT_GT(end.x, start.x + 0.3) << c.what;
					break;
				case STAYS_AWAKE:
					EXPECT_TRUE(awake_throughout) << c.what;
					break;
				case STAYS_PUT:
					EXPECT_LT((end - start).length(), 0.01) << c.what;
					break;
			}
		}();
		free_made();
	}
}

TEST_F(BulletSleep, SettledStacksFallAsleepAndStayWhereTheyAre) {
	struct Case {
		const char *what;
		std::vector<Vector3> boxes;
	};
	std::vector<Vector3> pyramid;
	const int base = 10; // 55 boxes
	for (int row = 0; row < base; row++) {
		for (int i = 0; i < base - row; i++) {
			pyramid.push_back(Vector3(-base / 2.0 + i + row * 0.5, 0.5 + row, 0));
		}
	}
	// Bullet's solver, left at its own settings, holds a tower of 14 boxes;
	// from 15 up they topple in plain Bullet too.
	std::vector<Vector3> tower;
	for (int i = 0; i < 12; i++) {
		tower.push_back(Vector3(0, 0.5 + i, 0));
	}
	const Case cases[] = {
		{ "a pyramid of 55 boxes", pyramid },
		{ "a tower of 12 boxes", tower },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		new_space();
		// A failed assertion ends the row, not the table.
		[&] {
			body(PS::BODY_MODE_STATIC, box_shape(Vector3(50, 0.5, 50)), Vector3(0, -0.5, 0));
			const RID cube = box_shape(Vector3(0.5, 0.5, 0.5));
			std::vector<RID> boxes;
			for (const Vector3 &at : c.boxes) {
				boxes.push_back(body(PS::BODY_MODE_RIGID, cube, at));
			}
			// Bullet's time to sleep is 2 s of stillness.
			ASSERT_TRUE(settle(boxes, 300)) << c.what;
			std::vector<Vector3> settled;
			for (size_t i = 0; i < boxes.size(); i++) {
				settled.push_back(origin(boxes[i]));
				EXPECT_NEAR(settled[i].y, c.boxes[i].y, 0.05 + 0.005 * c.boxes[i].y) << c.what << " box " << i;
			}
			int woke = 0;
			for (int f = 0; f < 600; f++) {
				step();
				for (const RID &b : boxes) {
					woke += !sleeping(b);
				}
			}
			EXPECT_EQ(woke, 0) << c.what;
			for (size_t i = 0; i < boxes.size(); i++) {
				EXPECT_EQ(origin(boxes[i]), settled[i]) << c.what << " box " << i;
			}
		}();
		free_made();
	}
}

TEST_F(BulletSleep, ABodyAsleepOnAJointFallsWhenTheJointGoes) {
	struct Case {
		const char *what;
		bool free_joint; // else the body it hangs from leaves the space
	};
	const Case cases[] = {
		{ "the joint freed", true },
		{ "the body it hangs from taken out of the space", false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		new_space();
		[&] {
			const RID hook = body(PS::BODY_MODE_STATIC, box_shape(Vector3(0.1, 0.1, 0.1)), Vector3(0, 4, 0));
			const RID crate = body(PS::BODY_MODE_RIGID, box_shape(Vector3(0.5, 0.5, 0.5)), Vector3(0, 3, 0));
			// Hung from a point above its top, clear of the hook.
			const RID joint = server->joint_create_pin(crate, Vector3(0, 0.7, 0), hook, Vector3(0, -0.3, 0));
			ASSERT_TRUE(settle({ crate }, 600)) << c.what;
			const real_t hung = origin(crate).y;
			ASSERT_NEAR(hung, 3, 0.05) << c.what;
			if (c.free_joint) {
				server->free(joint);
			} else {
				own(joint);
				// Its joint leaves with it, as the warning says.
				EXPECT_REPORT(server->body_set_space(hook, RID()), "A body with a joints is destroyed. Please check the implementation in order to destroy the joint before the body.");
			}
			step(30);
			EXPECT_LT(origin(crate).y, hung - 0.5) << c.what;
		}();
		free_made();
	}
}

// Settings set to what they hold, every frame as a script may, rebuild what
// they rebuild but wake nothing: a crate resting on the floor and one put to
// sleep in the air stay asleep where they are. The one in the air still has
// its gravity after it all: woken, it falls.
TEST_F(BulletSleep, SleepingBodiesStayAsleepWhileTheirSettingsAreSetToWhatTheyHold) {
	struct Scene {
		RID floor;
		RID floor_shape;
		RID crate_shape;
		RID resting;
		RID hanging;
	};
	struct Case {
		const char *what;
		std::function<void(BulletSleep &, Scene &)> set_again;
	};
	const Vector3 crate_half(0.5, 0.5, 0.5);
	auto each_body = [](Scene &s, const std::function<void(RID)> &p_set) {
		p_set(s.floor);
		p_set(s.resting);
		p_set(s.hanging);
	};
	const Case cases[] = {
		{ "collision layers", [&](BulletSleep &t, Scene &s) { each_body(s, [&](RID b) { t.server->body_set_collision_layer(b, 1); }); } },
		{ "collision masks", [&](BulletSleep &t, Scene &s) { each_body(s, [&](RID b) { t.server->body_set_collision_mask(b, 1); }); } },
		{ "the shared crate shape's extents", [&](BulletSleep &t, Scene &s) { t.server->shape_set_data(s.crate_shape, crate_half); } },
		{ "the floor shape's extents", [](BulletSleep &t, Scene &s) { t.server->shape_set_data(s.floor_shape, Vector3(5, 0.5, 5)); } },
		{ "the crate shape's margin", [](BulletSleep &t, Scene &s) { t.server->shape_set_margin(s.crate_shape, t.server->shape_get_margin(s.crate_shape)); } },
		{ "each body's shape given to it again", [&](BulletSleep &t, Scene &s) {
			 t.server->body_set_shape(s.floor, 0, s.floor_shape);
			 t.server->body_set_shape(s.resting, 0, s.crate_shape);
			 t.server->body_set_shape(s.hanging, 0, s.crate_shape);
		 } },
		{ "frictions", [&](BulletSleep &t, Scene &s) { each_body(s, [&](RID b) { t.server->body_set_param(b, PS::BODY_PARAM_FRICTION, t.server->body_get_param(b, PS::BODY_PARAM_FRICTION)); }); } },
		{ "places", [&](BulletSleep &t, Scene &s) { each_body(s, [&](RID b) { t.server->body_set_state(b, PS::BODY_STATE_TRANSFORM, t.server->body_get_state(b, PS::BODY_STATE_TRANSFORM)); }); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		new_space();
		// A failed assertion ends the row, not the table.
		[&] {
			Scene s;
			s.floor_shape = box_shape(Vector3(5, 0.5, 5));
			s.crate_shape = box_shape(crate_half);
			s.floor = body(PS::BODY_MODE_STATIC, s.floor_shape, Vector3(0, -0.5, 0));
			s.resting = body(PS::BODY_MODE_RIGID, s.crate_shape, Vector3(0, 0.5, 0));
			s.hanging = body(PS::BODY_MODE_RIGID, s.crate_shape, Vector3(3, 3, 0));
			server->body_set_state(s.hanging, PS::BODY_STATE_SLEEPING, true);
			ASSERT_TRUE(settle({ s.resting, s.hanging }, 600));
			step(30);
			const Vector3 resting_at = origin(s.resting);
			const Vector3 hanging_at = origin(s.hanging);
			int woke = 0;
			for (int f = 0; f < 30; f++) {
				c.set_again(*this, s);
				step();
				woke += !sleeping(s.resting) + !sleeping(s.hanging);
			}
			EXPECT_EQ(woke, 0);
			EXPECT_EQ(origin(s.resting), resting_at);
			EXPECT_EQ(origin(s.hanging), hanging_at);
			server->body_set_state(s.hanging, PS::BODY_STATE_SLEEPING, false);
			step(30);
			EXPECT_LT(origin(s.hanging).y, hanging_at.y - 0.2);
		}();
		free_made();
	}
}

// A crate asleep on a slope, held there by friction, slides once the
// friction that holds it goes, its own or the slope's.
TEST_F(BulletSleep, ABodyAsleepOnASlopeSlidesWhenItsFrictionOrTheSlopesGoes) {
	const real_t tilt = 0.3; // tan 0.3 = 0.31, below the friction of 0.5
	const Basis slope_basis(Vector3(0, 0, 1), tilt);
	for (bool crates_own : { true, false }) {
		SCOPED_TRACE(crates_own ? "the crate's friction" : "the slope's friction");
		new_space();
		[&] {
			const RID slope = own(ps->body_create(PS::BODY_MODE_STATIC));
			ps->body_add_shape(slope, box_shape(Vector3(5, 0.5, 5)));
			server->body_set_state(slope, PS::BODY_STATE_TRANSFORM, Transform(slope_basis, Vector3()));
			server->body_set_space(slope, space);
			// Resting on the slope's top face, turned with it.
			const RID crate = own(ps->body_create(PS::BODY_MODE_RIGID));
			ps->body_add_shape(crate, box_shape(Vector3(0.5, 0.5, 0.5)));
			server->body_set_state(crate, PS::BODY_STATE_TRANSFORM, Transform(slope_basis, slope_basis.xform(Vector3(0, 1, 0))));
			server->body_set_space(crate, space);
			ASSERT_TRUE(settle({ crate }, 600));
			step(30);
			ASSERT_TRUE(sleeping(crate));
			const Vector3 rest = origin(crate);
			server->body_set_param(crates_own ? crate : slope, PS::BODY_PARAM_FRICTION, 0);
			step(60);
			// Down the slope: towards -x, and down.
			EXPECT_LT(origin(crate).x, rest.x - 0.3);
			EXPECT_LT(origin(crate).y, rest.y - 0.05);
		}();
		free_made();
	}
}

} // namespace bullet_sleep_test
