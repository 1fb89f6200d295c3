#include "servers/physics_2d/physics_2d_server_sw.h"

#include "core/os/memory.h"
#include "core/project_settings.h"
#include "servers/physics_2d/body_2d_sw.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace physics_2d_sleep_test {

typedef Physics2DServer PS;

struct SleepRow;

// A box of 20 px resting on a static floor 400 px wide, under 98 px/s^2
// downwards, through the server as a game reaches it.
class Physics2DSleep : public ::testing::Test {
public:
	ProjectSettings *own_settings = nullptr;
	Physics2DServerSW *server = nullptr;
	PS *ps = nullptr;
	RID space;
	RID floor;
	RID floor_shape;
	RID box;
	RID box_shape;
	// What a row makes around the box (an area, a second space).
	RID extra;
	std::vector<RID> shapes;

	void SetUp() override {
		own_settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
		server = memnew(Physics2DServerSW);
		ps = server;
		server->init();
		space = ps->space_create();
		ps->space_set_active(space, true);
		ps->area_set_param(space, PS::AREA_PARAM_GRAVITY, 98);
		ps->area_set_param(space, PS::AREA_PARAM_GRAVITY_VECTOR, Vector2(0, 1));
		ps->area_set_param(space, PS::AREA_PARAM_LINEAR_DAMP, 0);
		ps->area_set_param(space, PS::AREA_PARAM_ANGULAR_DAMP, 0);
		floor_shape = rectangle(Vector2(200, 10));
		floor = body(floor_shape, Vector2(0, 100), PS::BODY_MODE_STATIC);
		box_shape = rectangle(Vector2(10, 10));
		box = body(box_shape, Vector2(0, 80));
	}
	void TearDown() override {
		server->finish();
		memdelete(server);
		if (own_settings) {
			memdelete(own_settings);
		}
	}

	RID rectangle(const Vector2 &p_extents) {
		const RID shape = ps->rectangle_shape_create();
		ps->shape_set_data(shape, p_extents);
		shapes.push_back(shape);
		return shape;
	}

	RID body(RID p_shape, const Vector2 &p_at, PS::BodyMode p_mode = PS::BODY_MODE_RIGID) {
		const RID b = ps->body_create();
		ps->body_set_mode(b, p_mode);
		ps->body_add_shape(b, p_shape);
		ps->body_set_state(b, PS::BODY_STATE_TRANSFORM, Transform2D(0, p_at));
		ps->body_set_state(b, PS::BODY_STATE_CAN_SLEEP, true);
		ps->body_set_space(b, space);
		return b;
	}

	RID area(const Vector2 &p_at, const Vector2 &p_gravity) {
		const RID a = ps->area_create();
		ps->area_add_shape(a, rectangle(Vector2(50, 50)));
		ps->area_set_transform(a, Transform2D(0, p_at));
		ps->area_set_space_override_mode(a, PS::AREA_SPACE_OVERRIDE_REPLACE);
		ps->area_set_param(a, PS::AREA_PARAM_GRAVITY, 98);
		ps->area_set_param(a, PS::AREA_PARAM_GRAVITY_VECTOR, p_gravity);
		ps->area_set_space(a, space);
		return a;
	}

	void frame() {
		ps->sync();
		ps->flush_queries();
		ps->end_sync();
		ps->step(1.0f / 60.0f);
	}

	void frames(int p_count) {
		for (int i = 0; i < p_count; i++) {
			frame();
		}
	}

	// A static body without shapes for joints to hold on to.
	RID anchor(const Vector2 &p_at) {
		const RID b = ps->body_create();
		ps->body_set_mode(b, PS::BODY_MODE_STATIC);
		ps->body_set_state(b, PS::BODY_STATE_TRANSFORM, Transform2D(0, p_at));
		ps->body_set_space(b, space);
		return b;
	}
	// A spring at its rest length from the box up to an anchor 100 px above.
	void hang_on_spring() {
		extra = ps->damped_spring_joint_create(Vector2(0, 80), Vector2(0, -20), box, anchor(Vector2(0, -20)));
	}

	// Tilts the floor by half a radian and puts the box on it, turned alike:
	// the friction of the two holds it there.
	void on_slope() {
		const real_t angle = 0.5;
		const Vector2 up = Transform2D(angle, Vector2()).basis_xform(Vector2(0, -1));
		ps->body_set_state(floor, PS::BODY_STATE_TRANSFORM, Transform2D(angle, Vector2(0, 100)));
		ps->body_set_state(box, PS::BODY_STATE_TRANSFORM, Transform2D(angle, Vector2(0, 100) + up * 20.5));
	}

	bool asleep(RID p_body) { return ps->body_get_state(p_body, PS::BODY_STATE_SLEEPING); }
	Vector2 at(RID p_body) { return Transform2D(ps->body_get_state(p_body, PS::BODY_STATE_TRANSFORM)).get_origin(); }

	// Steps until the body sleeps, at most 3 s.
	bool sleeps(RID p_body) {
		for (int i = 0; i < 180 && !asleep(p_body); i++) {
			frame();
		}
		return asleep(p_body);
	}

	// Each row in a world of its own: the box settles and sleeps, then the
	// row's change, once or at every one of the row's frames.
	void run(const std::vector<SleepRow> &p_rows);
};

// How the box should move after the change, over the frames of its row.
enum Outcome {
	FALLS, // at least 5 px down
	RISES, // at least 5 px up
	MOVES_RIGHT, // at least 1 px right
	SLIDES, // at least 5 px any way
	STAYS_AWAKE, // awake at the end
};

struct SleepRow {
	const char *name;
	// Run before the box settles: what the row needs around it.
	std::function<void(Physics2DSleep *)> prepare;
	// Run once the box sleeps, or at every one of the row's frames.
	std::function<void(Physics2DSleep *)> change;
	bool every_frame;
	int frames;
	Outcome outcome;
};

void Physics2DSleep::run(const std::vector<SleepRow> &p_rows) {
	for (const SleepRow &row : p_rows) {
		SCOPED_TRACE(row.name);
		TearDown();
		SetUp();
		if (row.prepare) {
			row.prepare(this);
		}
		ASSERT_TRUE(sleeps(box));
		if (!row.every_frame) {
			row.change(this);
		}
		const Vector2 before = at(box);
		for (int i = 0; i < row.frames; i++) {
			if (row.every_frame) {
				row.change(this);
			}
			frame();
		}
		const Vector2 moved = at(box) - before;
		switch (row.outcome) {
			case FALLS:
				EXPECT_GT(moved.y, 5) << moved.x << " " << moved.y;
				break;
			case RISES:
				EXPECT_LT(moved.y, -5) << moved.x << " " << moved.y;
				break;
			case MOVES_RIGHT:
				EXPECT_GT(moved.x, 1) << moved.x << " " << moved.y;
				break;
			case SLIDES:
				EXPECT_GT(moved.length(), 5) << moved.x << " " << moved.y;
				break;
			case STAYS_AWAKE:
				EXPECT_FALSE(asleep(box));
				break;
		}
	}
}

// A resting box wakes whenever what holds or pushes it changes, and moves as
// the change says; woken, it does not fall asleep again at its next step.
TEST_F(Physics2DSleep, ARestingBodyWakesWhenWhatHoldsOrPushesItChanges) {
	const std::vector<SleepRow> rows = {
		{ "teleported up", nullptr, [](Physics2DSleep *t) { t->ps->body_set_state(t->box, PS::BODY_STATE_TRANSFORM, Transform2D(0, Vector2(0, -120))); }, false, 60, FALLS },
		{ "woken by its sleeping state", nullptr, [](Physics2DSleep *t) { t->ps->body_set_state(t->box, PS::BODY_STATE_SLEEPING, false); }, false, 10, STAYS_AWAKE },
		{ "floor freed", nullptr, [](Physics2DSleep *t) { t->ps->free(t->floor); }, false, 60, FALLS },
		{ "floor out of its space", nullptr, [](Physics2DSleep *t) { t->ps->body_set_space(t->floor, RID()); }, false, 60, FALLS },
		{ "floor moved down", nullptr, [](Physics2DSleep *t) { t->ps->body_set_state(t->floor, PS::BODY_STATE_TRANSFORM, Transform2D(0, Vector2(0, 400))); }, false, 60, FALLS },
		{ "floor turned", nullptr, [](Physics2DSleep *t) { t->ps->body_set_state(t->floor, PS::BODY_STATE_TRANSFORM, Transform2D(Math_PI / 2, Vector2(-200, 100))); }, false, 60, FALLS },
		{ "floor's shape removed", nullptr, [](Physics2DSleep *t) { t->ps->body_remove_shape(t->floor, 0); }, false, 60, FALLS },
		{ "floor's shape replaced", nullptr, [](Physics2DSleep *t) { t->ps->body_set_shape(t->floor, 0, t->rectangle(Vector2(200, 2))); }, false, 60, FALLS },
		{ "floor's shape disabled", nullptr, [](Physics2DSleep *t) { t->ps->body_set_shape_disabled(t->floor, 0, true); }, false, 60, FALLS },
		{ "floor's shape resized", nullptr, [](Physics2DSleep *t) { t->ps->shape_set_data(t->floor_shape, Vector2(200, 2)); }, false, 60, FALLS },
		{ "floor's shape moved within it", nullptr, [](Physics2DSleep *t) { t->ps->body_set_shape_transform(t->floor, 0, Transform2D(0, Vector2(0, 300))); }, false, 60, FALLS },
		{ "floor's layer and mask changed", nullptr, [](Physics2DSleep *t) {
			 t->ps->body_set_collision_layer(t->floor, 2);
			 t->ps->body_set_collision_mask(t->floor, 2);
		 },
				false, 60, FALLS },
		{ "box's layer and mask changed", nullptr, [](Physics2DSleep *t) {
			 t->ps->body_set_collision_layer(t->box, 2);
			 t->ps->body_set_collision_mask(t->box, 2);
		 },
				false, 60, FALLS },
		{ "floor excepts it from collisions", nullptr, [](Physics2DSleep *t) { t->ps->body_add_collision_exception(t->floor, t->box); }, false, 60, FALLS },
		{ "floor made rigid", nullptr, [](Physics2DSleep *t) { t->ps->body_set_mode(t->floor, PS::BODY_MODE_RIGID); }, false, 60, FALLS },
		{ "body under it freed", [](Physics2DSleep *t) {
			 // The box stands on a second box, which is freed.
			 const RID under = t->body(t->rectangle(Vector2(10, 10)), Vector2(0, 80));
			 t->ps->body_set_state(t->box, PS::BODY_STATE_TRANSFORM, Transform2D(0, Vector2(0, 60)));
			 t->floor_shape = under; // Freed by the change.
		 },
				[](Physics2DSleep *t) { t->ps->free(t->floor_shape); }, false, 60, FALLS },
		{ "joint holding it up freed", [](Physics2DSleep *t) {
			 // Pinned to the world where it hangs, 70 px above the floor.
			 t->ps->body_set_state(t->box, PS::BODY_STATE_TRANSFORM, Transform2D(0, Vector2(0, 10)));
			 t->floor_shape = t->ps->pin_joint_create(Vector2(0, 10), t->box);
		 },
				[](Physics2DSleep *t) { t->ps->free(t->floor_shape); }, false, 60, FALLS },
		{ "gravity scale reversed", nullptr, [](Physics2DSleep *t) { t->ps->body_set_param(t->box, PS::BODY_PARAM_GRAVITY_SCALE, -1); }, false, 60, RISES },
		{ "space's gravity reversed", nullptr, [](Physics2DSleep *t) { t->ps->area_set_param(t->space, PS::AREA_PARAM_GRAVITY_VECTOR, Vector2(0, -1)); }, false, 60, RISES },
		{ "gravity of an area it is in reversed", [](Physics2DSleep *t) { t->floor_shape = t->area(Vector2(0, 80), Vector2(0, 1)); },
				[](Physics2DSleep *t) { t->ps->area_set_param(t->floor_shape, PS::AREA_PARAM_GRAVITY_VECTOR, Vector2(0, -1)); }, false, 60, RISES },
		// In these three the space pulls up and an area around the box down.
		{ "area it is in moved away", [](Physics2DSleep *t) {
			 t->ps->area_set_param(t->space, PS::AREA_PARAM_GRAVITY_VECTOR, Vector2(0, -1));
			 t->floor_shape = t->area(Vector2(0, 80), Vector2(0, 1));
		 },
				[](Physics2DSleep *t) { t->ps->area_set_transform(t->floor_shape, Transform2D(0, Vector2(1000, 80))); }, false, 60, RISES },
		{ "area it is in freed", [](Physics2DSleep *t) {
			 t->ps->area_set_param(t->space, PS::AREA_PARAM_GRAVITY_VECTOR, Vector2(0, -1));
			 t->floor_shape = t->area(Vector2(0, 80), Vector2(0, 1));
		 },
				[](Physics2DSleep *t) { t->ps->free(t->floor_shape); }, false, 60, RISES },
		{ "area it is in stops overriding", [](Physics2DSleep *t) {
			 t->ps->area_set_param(t->space, PS::AREA_PARAM_GRAVITY_VECTOR, Vector2(0, -1));
			 t->floor_shape = t->area(Vector2(0, 80), Vector2(0, 1));
		 },
				[](Physics2DSleep *t) { t->ps->area_set_space_override_mode(t->floor_shape, PS::AREA_SPACE_OVERRIDE_DISABLED); }, false, 60, RISES },
		{ "floor given a constant velocity", nullptr, [](Physics2DSleep *t) { t->ps->body_set_state(t->floor, PS::BODY_STATE_LINEAR_VELOCITY, Vector2(60, 0)); }, false, 30, MOVES_RIGHT },
		{ "kinematic floor moving down", [](Physics2DSleep *t) { t->ps->body_set_mode(t->floor, PS::BODY_MODE_KINEMATIC); },
				[](Physics2DSleep *t) {
					t->ps->body_set_state(t->floor, PS::BODY_STATE_TRANSFORM, Transform2D(0, t->at(t->floor) + Vector2(0, 1)));
				},
				true, 60, FALLS },
		// Slower than the sleep threshold: the push alone would not wake it.
		{ "kinematic body moving into it", [](Physics2DSleep *t) {
			 t->floor_shape = t->body(t->rectangle(Vector2(10, 10)), Vector2(-21, 80), PS::BODY_MODE_KINEMATIC);
		 },
				[](Physics2DSleep *t) {
					t->ps->body_set_state(t->floor_shape, PS::BODY_STATE_TRANSFORM, Transform2D(0, t->at(t->floor_shape) + Vector2(0.025, 0)));
				},
				true, 120, MOVES_RIGHT },
	};

	run(rows);
}

// What holds the box changes in its own shape, its mode, its space, the
// friction that keeps it on a slope, a one-way floor or an area around it:
// it wakes and moves as the change says, where it hung where it slept.
TEST_F(Physics2DSleep, ARestingBodyWakesWhenItsShapeModeSpaceOrHoldChanges) {
	const std::vector<SleepRow> rows = {
		{ "its shape disabled", nullptr, [](Physics2DSleep *t) { t->ps->body_set_shape_disabled(t->box, 0, true); }, false, 60, FALLS },
		{ "its shape removed", nullptr, [](Physics2DSleep *t) { t->ps->body_remove_shape(t->box, 0); }, false, 60, FALLS },
		{ "its shapes cleared", nullptr, [](Physics2DSleep *t) { t->ps->body_clear_shapes(t->box); }, false, 60, FALLS },
		{ "its shape freed", nullptr, [](Physics2DSleep *t) { t->ps->free(t->box_shape); }, false, 60, FALLS },
		{ "its shape shrunk", nullptr, [](Physics2DSleep *t) { t->ps->shape_set_data(t->box_shape, Vector2(10, 2)); }, false, 60, FALLS },
		{ "its shape replaced by a flatter one", nullptr, [](Physics2DSleep *t) { t->ps->body_set_shape(t->box, 0, t->rectangle(Vector2(10, 2))); }, false, 60, FALLS },
		{ "its shape moved up within it", nullptr, [](Physics2DSleep *t) { t->ps->body_set_shape_transform(t->box, 0, Transform2D(0, Vector2(0, -40))); }, false, 60, FALLS },
		{ "made static, its floor freed, rigid again", nullptr, [](Physics2DSleep *t) {
			 t->ps->body_set_mode(t->box, PS::BODY_MODE_STATIC);
			 t->ps->free(t->floor);
			 t->ps->body_set_mode(t->box, PS::BODY_MODE_RIGID);
		 },
				false, 60, FALLS },
		{ "made kinematic, its floor freed, rigid again", nullptr, [](Physics2DSleep *t) {
			 t->ps->body_set_mode(t->box, PS::BODY_MODE_KINEMATIC);
			 t->ps->free(t->floor);
			 t->ps->body_set_mode(t->box, PS::BODY_MODE_RIGID);
		 },
				false, 60, FALLS },
		{ "made static, its floor freed, made a character", nullptr, [](Physics2DSleep *t) {
			 t->ps->body_set_mode(t->box, PS::BODY_MODE_STATIC);
			 t->ps->free(t->floor);
			 t->ps->body_set_mode(t->box, PS::BODY_MODE_CHARACTER);
		 },
				false, 60, FALLS },
		{ "told it may not sleep, made static, its floor freed, rigid again", nullptr, [](Physics2DSleep *t) {
			 t->ps->body_set_state(t->box, PS::BODY_STATE_CAN_SLEEP, false);
			 t->ps->body_set_mode(t->box, PS::BODY_MODE_STATIC);
			 t->ps->free(t->floor);
			 t->ps->body_set_mode(t->box, PS::BODY_MODE_RIGID);
		 },
				false, 60, FALLS },
		{ "taken out of its space, its floor freed, put back", nullptr, [](Physics2DSleep *t) {
			 t->ps->body_set_space(t->box, RID());
			 t->ps->free(t->floor);
			 t->ps->body_set_space(t->box, t->space);
		 },
				false, 60, FALLS },
		{ "taken out of its space, put back elsewhere", nullptr, [](Physics2DSleep *t) {
			 t->ps->body_set_space(t->box, RID());
			 t->ps->body_set_state(t->box, PS::BODY_STATE_TRANSFORM, Transform2D(0, Vector2(1000, 80)));
			 t->ps->body_set_space(t->box, t->space);
		 },
				false, 60, FALLS },
		// A static block entering the space where the box sleeps, across its
		// right half, pushes it out to the left.
		{ "a static block added across it", nullptr, [](Physics2DSleep *t) {
			 t->extra = t->ps->body_create();
			 t->ps->body_set_mode(t->extra, PS::BODY_MODE_STATIC);
			 t->ps->body_add_shape(t->extra, t->rectangle(Vector2(10, 10)));
			 t->ps->body_set_state(t->extra, PS::BODY_STATE_TRANSFORM, Transform2D(0, Vector2(10, 80)));
			 t->ps->body_set_space(t->extra, t->space);
		 },
				false, 60, SLIDES },
		{ "a static block taken out, moved across it, added again", [](Physics2DSleep *t) { t->extra = t->body(t->rectangle(Vector2(10, 10)), Vector2(300, 80), PS::BODY_MODE_STATIC); },
				[](Physics2DSleep *t) {
					t->ps->body_set_space(t->extra, RID());
					t->ps->body_set_state(t->extra, PS::BODY_STATE_TRANSFORM, Transform2D(0, Vector2(10, 80)));
					t->ps->body_set_space(t->extra, t->space);
				},
				false, 60, SLIDES },
		{ "moved to a space with nothing under it", nullptr, [](Physics2DSleep *t) {
			 t->extra = t->ps->space_create();
			 t->ps->space_set_active(t->extra, true);
			 t->ps->area_set_param(t->extra, PS::AREA_PARAM_GRAVITY, 98);
			 t->ps->area_set_param(t->extra, PS::AREA_PARAM_GRAVITY_VECTOR, Vector2(0, 1));
			 t->ps->body_set_space(t->box, t->extra);
		 },
				false, 60, FALLS },
		{ "floor's friction dropped to 0 on a slope", [](Physics2DSleep *t) { t->on_slope(); }, [](Physics2DSleep *t) { t->ps->body_set_param(t->floor, PS::BODY_PARAM_FRICTION, 0); }, false, 60, SLIDES },
		{ "its own friction dropped to 0 on a slope", [](Physics2DSleep *t) { t->on_slope(); }, [](Physics2DSleep *t) { t->ps->body_set_param(t->box, PS::BODY_PARAM_FRICTION, 0); }, false, 60, SLIDES },
		// Turned over, the floor's shape holds only what comes up from below.
		{ "floor's shape made one-way the other way up", [](Physics2DSleep *t) { t->ps->body_set_shape_transform(t->floor, 0, Transform2D(Math_PI, Vector2())); },
				[](Physics2DSleep *t) { t->ps->body_set_shape_as_one_way_collision(t->floor, 0, true, 0); }, false, 60, FALLS },
		{ "area pulling up placed around it", nullptr, [](Physics2DSleep *t) { t->extra = t->area(Vector2(0, 80), Vector2(0, -1)); }, false, 60, RISES },
		{ "a groove made that holds it higher up", nullptr, [](Physics2DSleep *t) { t->extra = t->ps->groove_joint_create(Vector2(-10, 0), Vector2(10, 0), Vector2(0, 80), t->anchor(Vector2(0, 0)), t->box); }, false, 60, RISES },
		{ "its spring's rest length shortened", [](Physics2DSleep *t) { t->hang_on_spring(); }, [](Physics2DSleep *t) { t->ps->damped_string_joint_set_param(t->extra, PS::DAMPED_STRING_REST_LENGTH, 0); }, false, 60, RISES },
		// A force or an impulse that changes how it moves still wakes it.
		{ "pushed right by a force", nullptr, [](Physics2DSleep *t) { t->ps->body_add_central_force(t->box, Vector2(200, 0)); }, false, 30, MOVES_RIGHT },
		{ "an impulse up", nullptr, [](Physics2DSleep *t) { t->ps->body_apply_central_impulse(t->box, Vector2(0, -200)); }, false, 10, RISES },
		{ "an axis velocity to the right", nullptr, [](Physics2DSleep *t) { t->ps->body_set_axis_velocity(t->box, Vector2(60, 0)); }, false, 10, MOVES_RIGHT },
	};
	run(rows);
}

// A setting given the value it already has changes nothing, so it wakes
// nothing: a game that applies its settings again at every frame (a manager
// script, an animation track holding a key) keeps its resting bodies asleep.
// Each row sets one value at each of 60 frames; the box sleeps after every
// one and stays where it slept.
TEST_F(Physics2DSleep, ARestingBodyStaysAsleepWhileSettingsAreSetAgainEachFrame) {
	struct Row {
		const char *name;
		std::function<void(Physics2DSleep *)> prepare;
		std::function<void(Physics2DSleep *)> set;
	};
	const auto around = [](Physics2DSleep *t) { t->extra = t->area(Vector2(0, 80), Vector2(0, 1)); };
	const Row rows[] = {
		{ "space's gravity", nullptr, [](Physics2DSleep *t) { t->ps->area_set_param(t->space, PS::AREA_PARAM_GRAVITY, 98); } },
		{ "space's gravity as an integer", nullptr, [](Physics2DSleep *t) { t->ps->area_set_param(t->space, PS::AREA_PARAM_GRAVITY, int64_t(98)); } },
		{ "space's gravity vector", nullptr, [](Physics2DSleep *t) { t->ps->area_set_param(t->space, PS::AREA_PARAM_GRAVITY_VECTOR, Vector2(0, 1)); } },
		{ "space's damping", nullptr, [](Physics2DSleep *t) { t->ps->area_set_param(t->space, PS::AREA_PARAM_LINEAR_DAMP, 0); } },
		{ "gravity of an area around it", around, [](Physics2DSleep *t) { t->ps->area_set_param(t->extra, PS::AREA_PARAM_GRAVITY, 98); } },
		{ "gravity vector of an area around it", around, [](Physics2DSleep *t) { t->ps->area_set_param(t->extra, PS::AREA_PARAM_GRAVITY_VECTOR, Vector2(0, 1)); } },
		{ "priority of an area around it", around, [](Physics2DSleep *t) { t->ps->area_set_param(t->extra, PS::AREA_PARAM_PRIORITY, 0); } },
		{ "place of an area around it", around, [](Physics2DSleep *t) { t->ps->area_set_transform(t->extra, Transform2D(0, Vector2(0, 80))); } },
		{ "mode of an area around it", around, [](Physics2DSleep *t) { t->ps->area_set_space_override_mode(t->extra, PS::AREA_SPACE_OVERRIDE_REPLACE); } },
		{ "floor's place", nullptr, [](Physics2DSleep *t) { t->ps->body_set_state(t->floor, PS::BODY_STATE_TRANSFORM, Transform2D(0, Vector2(0, 100))); } },
		{ "floor's velocity", nullptr, [](Physics2DSleep *t) { t->ps->body_set_state(t->floor, PS::BODY_STATE_LINEAR_VELOCITY, Vector2()); } },
		{ "floor's friction", nullptr, [](Physics2DSleep *t) { t->ps->body_set_param(t->floor, PS::BODY_PARAM_FRICTION, 1); } },
		{ "floor's bounce", nullptr, [](Physics2DSleep *t) { t->ps->body_set_param(t->floor, PS::BODY_PARAM_BOUNCE, 0); } },
		{ "floor's mode", nullptr, [](Physics2DSleep *t) { t->ps->body_set_mode(t->floor, PS::BODY_MODE_STATIC); } },
		{ "floor's layer and mask", nullptr, [](Physics2DSleep *t) {
			 t->ps->body_set_collision_layer(t->floor, 1);
			 t->ps->body_set_collision_mask(t->floor, 1);
		 } },
		{ "floor's shape", nullptr, [](Physics2DSleep *t) { t->ps->body_set_shape(t->floor, 0, t->floor_shape); } },
		{ "floor's shape's place in it", nullptr, [](Physics2DSleep *t) { t->ps->body_set_shape_transform(t->floor, 0, Transform2D()); } },
		{ "floor's shape's size", nullptr, [](Physics2DSleep *t) { t->ps->shape_set_data(t->floor_shape, Vector2(200, 10)); } },
		{ "floor's shape enabled", nullptr, [](Physics2DSleep *t) { t->ps->body_set_shape_disabled(t->floor, 0, false); } },
		{ "floor's shape two-way", nullptr, [](Physics2DSleep *t) { t->ps->body_set_shape_as_one_way_collision(t->floor, 0, false, 0); } },
		{ "box's mode", nullptr, [](Physics2DSleep *t) { t->ps->body_set_mode(t->box, PS::BODY_MODE_RIGID); } },
		{ "box's gravity scale", nullptr, [](Physics2DSleep *t) { t->ps->body_set_param(t->box, PS::BODY_PARAM_GRAVITY_SCALE, 1); } },
		{ "box's mass", nullptr, [](Physics2DSleep *t) { t->ps->body_set_param(t->box, PS::BODY_PARAM_MASS, 1); } },
		{ "box's friction", nullptr, [](Physics2DSleep *t) { t->ps->body_set_param(t->box, PS::BODY_PARAM_FRICTION, 1); } },
		{ "box's damping", nullptr, [](Physics2DSleep *t) { t->ps->body_set_param(t->box, PS::BODY_PARAM_LINEAR_DAMP, -1); } },
		{ "box's place", nullptr, [](Physics2DSleep *t) { t->ps->body_set_state(t->box, PS::BODY_STATE_TRANSFORM, t->ps->body_get_state(t->box, PS::BODY_STATE_TRANSFORM)); } },
		{ "box's velocity", nullptr, [](Physics2DSleep *t) { t->ps->body_set_state(t->box, PS::BODY_STATE_LINEAR_VELOCITY, t->ps->body_get_state(t->box, PS::BODY_STATE_LINEAR_VELOCITY)); } },
		{ "box's spin", nullptr, [](Physics2DSleep *t) { t->ps->body_set_state(t->box, PS::BODY_STATE_ANGULAR_VELOCITY, t->ps->body_get_state(t->box, PS::BODY_STATE_ANGULAR_VELOCITY)); } },
		{ "box's can-sleep", nullptr, [](Physics2DSleep *t) { t->ps->body_set_state(t->box, PS::BODY_STATE_CAN_SLEEP, true); } },
		{ "box's shape's place in it", nullptr, [](Physics2DSleep *t) { t->ps->body_set_shape_transform(t->box, 0, Transform2D()); } },
		{ "box's shape's size", nullptr, [](Physics2DSleep *t) { t->ps->shape_set_data(t->box_shape, Vector2(10, 10)); } },
		{ "box's layer", nullptr, [](Physics2DSleep *t) { t->ps->body_set_collision_layer(t->box, 1); } },
		{ "its spring's rest length", [](Physics2DSleep *t) { t->hang_on_spring(); }, [](Physics2DSleep *t) { t->ps->damped_string_joint_set_param(t->extra, PS::DAMPED_STRING_REST_LENGTH, t->ps->damped_string_joint_get_param(t->extra, PS::DAMPED_STRING_REST_LENGTH)); } },
		{ "its spring's stiffness", [](Physics2DSleep *t) { t->hang_on_spring(); }, [](Physics2DSleep *t) { t->ps->damped_string_joint_set_param(t->extra, PS::DAMPED_STRING_STIFFNESS, 20); } },
		{ "its spring's damping", [](Physics2DSleep *t) { t->hang_on_spring(); }, [](Physics2DSleep *t) { t->ps->damped_string_joint_set_param(t->extra, PS::DAMPED_STRING_DAMPING, 1.5); } },
		{ "its spring's bias", [](Physics2DSleep *t) { t->hang_on_spring(); }, [](Physics2DSleep *t) { t->ps->joint_set_param(t->extra, PS::JOINT_PARAM_BIAS, 0); } },
		{ "its spring's greatest force", [](Physics2DSleep *t) { t->hang_on_spring(); }, [](Physics2DSleep *t) { t->ps->joint_set_param(t->extra, PS::JOINT_PARAM_MAX_FORCE, t->ps->joint_get_param(t->extra, PS::JOINT_PARAM_MAX_FORCE)); } },
		{ "its pin's softness", [](Physics2DSleep *t) { t->extra = t->ps->pin_joint_create(Vector2(0, 80), t->box); }, [](Physics2DSleep *t) { t->ps->pin_joint_set_param(t->extra, PS::PIN_JOINT_SOFTNESS, 0); } },
		{ "box's applied force", nullptr, [](Physics2DSleep *t) { t->ps->body_set_applied_force(t->box, Vector2()); } },
		{ "box's applied torque", nullptr, [](Physics2DSleep *t) { t->ps->body_set_applied_torque(t->box, 0); } },
		{ "no force added", nullptr, [](Physics2DSleep *t) { t->ps->body_add_central_force(t->box, Vector2()); } },
		{ "no force added off its centre", nullptr, [](Physics2DSleep *t) { t->ps->body_add_force(t->box, Vector2(5, 0), Vector2()); } },
		{ "no torque added", nullptr, [](Physics2DSleep *t) { t->ps->body_add_torque(t->box, 0); } },
		{ "no impulse", nullptr, [](Physics2DSleep *t) { t->ps->body_apply_central_impulse(t->box, Vector2()); } },
		{ "no impulse off its centre", nullptr, [](Physics2DSleep *t) { t->ps->body_apply_impulse(t->box, Vector2(5, 0), Vector2()); } },
		{ "the axis velocity it has", nullptr, [](Physics2DSleep *t) {
			 const Vector2 v = t->ps->body_get_state(t->box, PS::BODY_STATE_LINEAR_VELOCITY);
			 t->ps->body_set_axis_velocity(t->box, Vector2(0, v.y));
		 } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		TearDown();
		SetUp();
		if (row.prepare) {
			row.prepare(this);
		}
		ASSERT_TRUE(sleeps(box));
		const Vector2 slept = at(box);
		int frames_asleep = 0;
		for (int i = 0; i < 60; i++) {
			row.set(this);
			frame();
			frames_asleep += asleep(box);
		}
		EXPECT_EQ(frames_asleep, 60);
		EXPECT_EQ(at(box), slept);
	}
}

// The box is still awake, at any step of the half second before it would
// sleep, dropped from a few heights, when its floor goes, moves away or lets
// it through: it falls, and never sleeps in the air as if it still rested.
TEST_F(Physics2DSleep, ABodyAboutToSleepFallsWhenItsFloorGoesAtAnyStep) {
	struct Change {
		const char *name;
		std::function<void(Physics2DSleep *)> apply;
	};
	const Change changes[] = {
		{ "floor freed", [](Physics2DSleep *t) { t->ps->free(t->floor); } },
		{ "floor moved down", [](Physics2DSleep *t) { t->ps->body_set_state(t->floor, PS::BODY_STATE_TRANSFORM, Transform2D(0, Vector2(0, 400))); } },
		{ "floor's shape disabled", [](Physics2DSleep *t) { t->ps->body_set_shape_disabled(t->floor, 0, true); } },
	};
	int instants = 0;
	for (const Change &change : changes) {
		for (real_t drop : { 0.0f, 2.0f, 6.0f }) {
			for (int at_step = 0;; at_step++) {
				SCOPED_TRACE(std::string(change.name) + ", dropped " + std::to_string(int(drop)) + " px, at step " + std::to_string(at_step));
				TearDown();
				SetUp();
				ps->body_set_state(box, PS::BODY_STATE_TRANSFORM, Transform2D(0, Vector2(0, 80 - drop)));
				frames(at_step);
				if (asleep(box)) {
					break;
				}
				instants++;
				change.apply(this);
				const real_t from = at(box).y;
				frames(60);
				EXPECT_GT(at(box).y - from, 5);
				ASSERT_LT(at_step, 180);
			}
		}
	}
	// About a half second of steps for each drop and change.
	EXPECT_GT(instants, 250);
}

// Settled stacks still fall asleep, all at once, and stay where they slept:
// a pyramid of 55 boxes 20 px wide (rows offset by half a box) within a
// second, and a tower of 20 boxes 32 px wide within eight; then 600 frames
// move no box.
TEST_F(Physics2DSleep, SettledStacksFallAsleepAndStayStill) {
	struct Stack {
		const char *name;
		int rows;
		bool pyramid;
		real_t half;
		int frames_to_sleep;
	};
	for (const Stack &stack : { Stack{ "pyramid of 55", 10, true, 10, 60 }, Stack{ "tower of 20", 20, false, 16, 480 } }) {
		SCOPED_TRACE(stack.name);
		TearDown();
		SetUp();
		ps->body_set_space(box, RID());
		const RID shape = rectangle(Vector2(stack.half, stack.half));
		std::vector<RID> boxes;
		for (int row = 0; row < stack.rows; row++) {
			const int across = stack.pyramid ? stack.rows - row : 1;
			for (int i = 0; i < across; i++) {
				const real_t x = (i - (across - 1) * 0.5f) * stack.half * 2;
				boxes.push_back(body(shape, Vector2(x, 90 - stack.half - row * stack.half * 2)));
			}
		}
		int frame_count = 0;
		bool all_asleep = false;
		while (!all_asleep && frame_count < stack.frames_to_sleep) {
			frame();
			frame_count++;
			all_asleep = true;
			for (const RID &b : boxes) {
				all_asleep = all_asleep && asleep(b);
			}
		}
		ASSERT_TRUE(all_asleep);
		std::vector<Vector2> slept;
		for (const RID &b : boxes) {
			slept.push_back(at(b));
		}
		frames(600);
		for (size_t i = 0; i < boxes.size(); i++) {
			EXPECT_TRUE(asleep(boxes[i])) << i;
			EXPECT_EQ(at(boxes[i]), slept[i]) << i;
		}
	}
}

} // namespace physics_2d_sleep_test
