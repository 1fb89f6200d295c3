// Sleeping bodies of the built-in 3D server: a box that has come to rest
// and fallen asleep wakes when anything that holds it up or pulls it
// changes, and moves as that change says; settled stacks sleep and stay
// where they settled.
#include "servers/physics/physics_server_sw.h"

#include "core/os/memory.h"
#include "core/project_settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace physics_sleep_test {

typedef PhysicsServer PS;

constexpr real_t SLEEP_STEP = 1.0f / 60;

// A space at its default parameters (gravity 9.8 down, sleeping after half
// a second still) with a static floor whose top is at height 0, and unit
// boxes that may sleep.
struct SleepWorld {
	ProjectSettings *own_settings = nullptr;
	PhysicsServerSW *server = nullptr;
	PS *ps = nullptr;
	RID space;
	RID floor_shape;
	RID floor;
	RID box_shape;
	RID area; // the last area made
	RID kinematic; // the last kinematic body made
	RID own_shape; // the last shape made for one body alone
	std::vector<RID> boxes; // the rigid bodies, in the order made
	std::vector<RID> owned;

	SleepWorld() {
		own_settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
		server = memnew(PhysicsServerSW);
		ps = server;
		ps->init();
		space = ps->space_create();
		ps->space_set_active(space, true);
		floor_shape = ps->shape_create(PS::SHAPE_BOX);
		ps->shape_set_data(floor_shape, Vector3(10, 0.5, 10));
		floor = add_static(floor_shape, Vector3(0, -0.5, 0));
		box_shape = ps->shape_create(PS::SHAPE_BOX);
		ps->shape_set_data(box_shape, Vector3(0.5, 0.5, 0.5));
	}
	RID add_body(PS::BodyMode p_mode, RID p_shape, const Vector3 &p_origin) {
		const RID b = ps->body_create(p_mode);
		ps->body_add_shape(b, p_shape);
		ps->body_set_state(b, PS::BODY_STATE_TRANSFORM, Transform(Basis(), p_origin));
		if (p_mode == PS::BODY_MODE_RIGID) {
			ps->body_set_state(b, PS::BODY_STATE_CAN_SLEEP, true);
			boxes.push_back(b);
		}
		ps->body_set_space(b, space);
		owned.push_back(b);
		if (p_mode == PS::BODY_MODE_KINEMATIC) {
			kinematic = b;
		}
		return b;
	}
	RID add_static(RID p_shape, const Vector3 &p_origin) { return add_body(PS::BODY_MODE_STATIC, p_shape, p_origin); }
	RID add_box(const Vector3 &p_origin) { return add_body(PS::BODY_MODE_RIGID, box_shape, p_origin); }
	RID add_area(const Vector3 &p_origin, const Vector3 &p_half_extents, real_t p_gravity) {
		const RID shape = ps->shape_create(PS::SHAPE_BOX);
		ps->shape_set_data(shape, p_half_extents);
		owned.push_back(shape);
		area = ps->area_create();
		ps->area_add_shape(area, shape);
		ps->area_set_transform(area, Transform(Basis(), p_origin));
		ps->area_set_space_override_mode(area, PS::AREA_SPACE_OVERRIDE_REPLACE);
		ps->area_set_param(area, PS::AREA_PARAM_GRAVITY, p_gravity);
		ps->area_set_space(area, space);
		owned.push_back(area);
		return area;
	}
	// A row freed it: the world does not free it again.
	void forget(RID p_rid) {
		for (std::vector<RID> *list : { &owned, &boxes }) {
			for (size_t i = 0; i < list->size(); i++) {
				if ((*list)[i] == p_rid) {
					list->erase(list->begin() + i);
					break;
				}
			}
		}
	}
	void step() {
		server->flush_queries();
		server->step(SLEEP_STEP);
	}
	void run(real_t p_seconds, const std::function<void()> &p_each_step = nullptr) {
		const int steps = int(p_seconds / SLEEP_STEP + 0.5f);
		for (int s = 0; s < steps; s++) {
			if (p_each_step) {
				p_each_step();
			}
			step();
		}
		server->flush_queries();
	}
	bool asleep(RID p_body) const { return ps->body_get_state(p_body, PS::BODY_STATE_SLEEPING); }
	// Runs until every rigid body sleeps, three seconds at most.
	bool settle() {
		for (int s = 0; s < 180; s++) {
			step();
			bool all = true;
			for (const RID &b : boxes) {
				all = all && asleep(b);
			}
			if (all) {
				return true;
			}
		}
		return false;
	}
	Transform transform(RID p_body) const { return ps->body_get_state(p_body, PS::BODY_STATE_TRANSFORM); }
	Vector3 origin(RID p_body) const { return transform(p_body).origin; }
	void move(RID p_body, const Vector3 &p_by) {
		Transform t = transform(p_body);
		t.origin += p_by;
		ps->body_set_state(p_body, PS::BODY_STATE_TRANSFORM, t);
	}
	~SleepWorld() {
		// Bodies and areas before the shapes they use.
		for (size_t i = owned.size(); i > 0; i--) {
			ps->free(owned[i - 1]);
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

// How the watched box should have moved from where it slept.
enum Moves {
	FALLS, // at least a unit down
	SINKS, // at least a fifth of a unit down
	RISES, // at least a unit up
	SHIFTS, // at least a tenth of a unit, any way
	STAYS_AWAKE, // nothing pushes it, but it is not put back to sleep at once
};

struct WakeCase {
	const char *name;
	// Builds what the row needs around the floor and returns the body to
	// watch.
	std::function<RID(SleepWorld &)> build;
	std::function<void(SleepWorld &, RID)> change;
	// Run before every step after the change, for changes that go on.
	std::function<void(SleepWorld &)> each_step;
	Moves moves;
	real_t seconds;
};

static RID box_on_floor(SleepWorld &w) {
	return w.add_box(Vector3(0, 0.5, 0));
}

// Under a quarter of the gravity, one step of it adds 0.04 to the speed,
// below the sleep threshold (0.1): such a box, once woken, must count its
// still time afresh or it sleeps again at its first step.
static RID light_box_on_floor(SleepWorld &w) {
	const RID b = box_on_floor(w);
	w.ps->body_set_param(b, PS::BODY_PARAM_GRAVITY_SCALE, 0.25);
	return b;
}

// A box on another one: the lower one is changed, the upper one watched.
static RID box_on_box(SleepWorld &w) {
	w.add_box(Vector3(0, 0.5, 0));
	return w.add_box(Vector3(0, 1.5, 0));
}

// A box on a kinematic platform two units over the floor.
static RID box_on_platform(SleepWorld &w) {
	const RID plate = w.ps->shape_create(PS::SHAPE_BOX);
	w.ps->shape_set_data(plate, Vector3(2, 0.25, 2));
	w.owned.push_back(plate);
	w.add_body(PS::BODY_MODE_KINEMATIC, plate, Vector3(0, 2, 0));
	return w.add_box(Vector3(0, 2.75, 0));
}

// A box floating asleep in a zero-gravity area, three units over the floor.
static RID box_in_zero_gravity(SleepWorld &w) {
	w.add_area(Vector3(0, 3, 0), Vector3(2, 2, 2), 0);
	return w.add_box(Vector3(0, 3, 0));
}

// A box on the floor with a shape of its own, which a row may change.
static RID box_of_its_own_shape(SleepWorld &w) {
	w.own_shape = w.ps->shape_create(PS::SHAPE_BOX);
	w.ps->shape_set_data(w.own_shape, Vector3(0.5, 0.5, 0.5));
	w.owned.insert(w.owned.begin(), w.own_shape);
	return w.add_body(PS::BODY_MODE_RIGID, w.own_shape, Vector3(0, 0.5, 0));
}

// A box held by friction on the floor tilted by 20 degrees, a slope that
// friction 1 holds and friction 0 does not.
static RID box_on_slope(SleepWorld &w) {
	const Basis tilt(Vector3(0, 0, 1), Math::deg2rad(20.0));
	w.ps->body_set_state(w.floor, PS::BODY_STATE_TRANSFORM, Transform(tilt, tilt.xform(Vector3(0, -0.5, 0))));
	const RID b = w.add_box(Vector3());
	w.ps->body_set_state(b, PS::BODY_STATE_TRANSFORM, Transform(tilt, tilt.xform(Vector3(0, 0.5, 0))));
	return b;
}

TEST(PhysicsSleep, ASleepingBodyWakesWhenWhatHoldsOrPullsItChangesAndMovesAsItSays) {
	const WakeCase cases[] = {
		{ "teleported up", light_box_on_floor,
				[](SleepWorld &w, RID b) { w.move(b, Vector3(0, 3, 0)); }, nullptr, FALLS, 2 },
		{ "told it is not sleeping", light_box_on_floor,
				[](SleepWorld &w, RID b) { w.ps->body_set_state(b, PS::BODY_STATE_SLEEPING, false); }, nullptr, STAYS_AWAKE, 0.25 },
		{ "its floor freed", box_on_floor,
				[](SleepWorld &w, RID) { w.ps->free(w.floor); w.forget(w.floor); }, nullptr, FALLS, 1 },
		{ "its floor taken out of the space", box_on_floor,
				[](SleepWorld &w, RID) { w.ps->body_set_space(w.floor, RID()); }, nullptr, FALLS, 1 },
		{ "its floor moved down", box_on_floor,
				[](SleepWorld &w, RID) { w.move(w.floor, Vector3(0, -3, 0)); }, nullptr, FALLS, 1.5 },
		{ "its floor turned", box_on_floor,
				[](SleepWorld &w, RID) { w.ps->body_set_state(w.floor, PS::BODY_STATE_TRANSFORM, Transform(Basis(Vector3(0, 0, 1), Math_PI / 3), Vector3(0, -0.5, 0))); }, nullptr, SHIFTS, 1.5 },
		{ "its floor's shape removed", box_on_floor,
				[](SleepWorld &w, RID) { w.ps->body_remove_shape(w.floor, 0); }, nullptr, FALLS, 1 },
		{ "its floor's shape replaced by a thinner one", box_on_floor,
				[](SleepWorld &w, RID) {
					const RID thin = w.ps->shape_create(PS::SHAPE_BOX);
					w.ps->shape_set_data(thin, Vector3(10, 0.05, 10));
					w.owned.insert(w.owned.begin(), thin);
					w.ps->body_set_shape(w.floor, 0, thin);
				},
				nullptr, SINKS, 1 },
		{ "its floor's shape resized", box_on_floor,
				[](SleepWorld &w, RID) { w.ps->shape_set_data(w.floor_shape, Vector3(10, 0.05, 10)); }, nullptr, SINKS, 1 },
		{ "its floor's shape moved down", box_on_floor,
				[](SleepWorld &w, RID) { w.ps->body_set_shape_transform(w.floor, 0, Transform(Basis(), Vector3(0, -3, 0))); }, nullptr, FALLS, 1.5 },
		{ "its floor's shape disabled", box_on_floor,
				[](SleepWorld &w, RID) { w.ps->body_set_shape_disabled(w.floor, 0, true); }, nullptr, FALLS, 1 },
		{ "its floor's layer and mask changed", box_on_floor,
				[](SleepWorld &w, RID) {
					w.ps->body_set_collision_layer(w.floor, 2);
					w.ps->body_set_collision_mask(w.floor, 2);
				},
				nullptr, FALLS, 1 },
		{ "its floor excepting it", box_on_floor,
				[](SleepWorld &w, RID b) { w.ps->body_add_collision_exception(w.floor, b); }, nullptr, FALLS, 1 },
		{ "its floor made rigid", box_on_floor,
				[](SleepWorld &w, RID) { w.ps->body_set_mode(w.floor, PS::BODY_MODE_RIGID); }, nullptr, FALLS, 1 },
		{ "its floor given a constant velocity", box_on_floor,
				[](SleepWorld &w, RID) { w.ps->body_set_state(w.floor, PS::BODY_STATE_LINEAR_VELOCITY, Vector3(2, 0, 0)); }, nullptr, SHIFTS, 1 },
		{ "the box under it freed", box_on_box,
				[](SleepWorld &w, RID) {
					const RID under = w.boxes[0];
					w.ps->free(under);
					w.forget(under);
				},
				nullptr, SINKS, 1 },
		{ "the box under it teleported away", box_on_box,
				[](SleepWorld &w, RID) { w.move(w.boxes[0], Vector3(5, 0, 0)); }, nullptr, SINKS, 1 },
		{ "its kinematic platform moved down at once", box_on_platform,
				[](SleepWorld &w, RID) { w.move(w.kinematic, Vector3(0, -1.5, 0)); }, nullptr, FALLS, 1.5 },
		{ "its kinematic platform sinking slowly", box_on_platform,
				nullptr, [](SleepWorld &w) { w.move(w.kinematic, Vector3(0, -0.01, 0)); }, SINKS, 1 },
		{ "a kinematic body pushing it slowly", [](SleepWorld &w) {
					w.add_body(PS::BODY_MODE_KINEMATIC, w.box_shape, Vector3(-1, 0.5, 0));
					return box_on_floor(w); },
				nullptr, [](SleepWorld &w) { w.move(w.kinematic, Vector3(0.001, 0, 0)); }, SHIFTS, 3 },
		{ "its gravity scale turned over", box_on_floor,
				[](SleepWorld &w, RID b) { w.ps->body_set_param(b, PS::BODY_PARAM_GRAVITY_SCALE, -1); }, nullptr, RISES, 1 },
		{ "the space's gravity turned over", box_on_floor,
				[](SleepWorld &w, RID) { w.ps->area_set_param(w.space, PS::AREA_PARAM_GRAVITY_VECTOR, Vector3(0, 1, 0)); }, nullptr, RISES, 1 },
		{ "the gravity of the area it is in turned over", [](SleepWorld &w) {
					w.add_area(Vector3(0, 0, 0), Vector3(3, 3, 3), 9.8);
					return box_on_floor(w); },
				[](SleepWorld &w, RID) { w.ps->area_set_param(w.area, PS::AREA_PARAM_GRAVITY_VECTOR, Vector3(0, 1, 0)); }, nullptr, RISES, 1 },
		{ "the zero-gravity area it floats in moved away", box_in_zero_gravity,
				[](SleepWorld &w, RID) { w.ps->area_set_transform(w.area, Transform(Basis(), Vector3(50, 3, 0))); }, nullptr, FALLS, 1 },
		{ "the zero-gravity area it floats in freed", box_in_zero_gravity,
				[](SleepWorld &w, RID) {
					w.ps->free(w.area);
					w.forget(w.area);
				},
				nullptr, FALLS, 1 },
		{ "the zero-gravity area it floats in taken out of the space", box_in_zero_gravity,
				[](SleepWorld &w, RID) { w.ps->area_set_space(w.area, RID()); }, nullptr, FALLS, 1 },
		{ "the zero-gravity area's shape disabled", box_in_zero_gravity,
				[](SleepWorld &w, RID) { w.ps->area_set_shape_disabled(w.area, 0, true); }, nullptr, FALLS, 1 },
		{ "the zero-gravity area's override turned off", box_in_zero_gravity,
				[](SleepWorld &w, RID) { w.ps->area_set_space_override_mode(w.area, PS::AREA_SPACE_OVERRIDE_DISABLED); }, nullptr, FALLS, 1 },
		// What changes is the body's own: it wakes, not only what touches it.
		{ "its own shape disabled", box_of_its_own_shape,
				[](SleepWorld &w, RID b) { w.ps->body_set_shape_disabled(b, 0, true); }, nullptr, FALLS, 1 },
		{ "its own shape removed", box_of_its_own_shape,
				[](SleepWorld &w, RID b) { w.ps->body_remove_shape(b, 0); }, nullptr, FALLS, 1 },
		{ "its own shape freed", box_of_its_own_shape,
				[](SleepWorld &w, RID) {
					w.ps->free(w.own_shape);
					w.forget(w.own_shape);
				},
				nullptr, FALLS, 1 },
		{ "its own shape shrunk", box_of_its_own_shape,
				[](SleepWorld &w, RID) { w.ps->shape_set_data(w.own_shape, Vector3(0.1, 0.1, 0.1)); }, nullptr, SINKS, 1 },
		{ "its own shape moved up", box_of_its_own_shape,
				[](SleepWorld &w, RID b) { w.ps->body_set_shape_transform(b, 0, Transform(Basis(), Vector3(0, 2, 0))); }, nullptr, FALLS, 1.5 },
		// Made rigid again, it falls from where it was held; with can_sleep
		// off too. The floor goes while it is not rigid, which wakes only
		// rigid bodies.
		{ "made static, its floor freed, made rigid", box_on_floor,
				[](SleepWorld &w, RID b) {
					w.ps->body_set_mode(b, PS::BODY_MODE_STATIC);
					w.ps->free(w.floor);
					w.forget(w.floor);
					w.ps->body_set_mode(b, PS::BODY_MODE_RIGID);
				},
				nullptr, FALLS, 1 },
		{ "made kinematic, its floor freed, made rigid", box_on_floor,
				[](SleepWorld &w, RID b) {
					w.ps->body_set_mode(b, PS::BODY_MODE_KINEMATIC);
					w.ps->free(w.floor);
					w.forget(w.floor);
					w.ps->body_set_mode(b, PS::BODY_MODE_RIGID);
				},
				nullptr, FALLS, 1 },
		{ "told it may not sleep, made static, its floor freed, made rigid", box_on_floor,
				[](SleepWorld &w, RID b) {
					w.ps->body_set_state(b, PS::BODY_STATE_CAN_SLEEP, false);
					w.ps->body_set_mode(b, PS::BODY_MODE_STATIC);
					w.ps->free(w.floor);
					w.forget(w.floor);
					w.ps->body_set_mode(b, PS::BODY_MODE_RIGID);
				},
				nullptr, FALLS, 1 },
		{ "made a character, its floor freed while static", box_on_floor,
				[](SleepWorld &w, RID b) {
					w.ps->body_set_mode(b, PS::BODY_MODE_STATIC);
					w.ps->free(w.floor);
					w.forget(w.floor);
					w.ps->body_set_mode(b, PS::BODY_MODE_CHARACTER);
				},
				nullptr, FALLS, 1 },
		// Out of the space and in again once its floor went: it enters
		// awake and finds nothing under it.
		{ "taken out of the space, its floor freed, put back", box_on_floor,
				[](SleepWorld &w, RID b) {
					w.ps->body_set_space(b, RID());
					w.ps->free(w.floor);
					w.forget(w.floor);
					w.ps->body_set_space(b, w.space);
				},
				nullptr, FALLS, 1 },
		// A static block entering the space across the box's right half,
		// first or again after it was taken out, pushes the box out.
		{ "a static block added across it", box_on_floor,
				[](SleepWorld &w, RID) { w.add_static(w.box_shape, Vector3(0.6, 0.5, 0)); }, nullptr, SHIFTS, 1 },
		{ "a static block taken out and added again across it", [](SleepWorld &w) {
			 const RID b = box_on_floor(w);
			 w.add_static(w.box_shape, Vector3(5, 0.5, 0));
			 return b;
		 },
				[](SleepWorld &w, RID) {
					const RID block = w.owned.back();
					w.ps->body_set_space(block, RID());
					w.ps->body_set_state(block, PS::BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(0.6, 0.5, 0)));
					w.ps->body_set_space(block, w.space);
				},
				nullptr, SHIFTS, 1 },
		// What held it by friction holds it no more.
		{ "its friction taken away on a slope", box_on_slope,
				[](SleepWorld &w, RID b) { w.ps->body_set_param(b, PS::BODY_PARAM_FRICTION, 0); }, nullptr, SHIFTS, 1 },
		{ "its floor's friction taken away on a slope", box_on_slope,
				[](SleepWorld &w, RID) { w.ps->body_set_param(w.floor, PS::BODY_PARAM_FRICTION, 0); }, nullptr, SHIFTS, 1 },
	};
	for (const WakeCase &wc : cases) {
		SCOPED_TRACE(wc.name);
		SleepWorld w;
		const RID watched = wc.build(w);
		ASSERT_TRUE(w.settle());
		ASSERT_TRUE(w.asleep(watched));
		if (wc.change) {
			wc.change(w, watched);
		}
		// Where the change left it (a teleport moves it).
		const Vector3 rest = w.origin(watched);
		if (wc.moves == STAYS_AWAKE) {
			w.run(wc.seconds);
			EXPECT_FALSE(w.asleep(watched));
			continue;
		}
		w.run(wc.seconds, wc.each_step ? [&]() { wc.each_step(w); } : std::function<void()>());
		const Vector3 moved = w.origin(watched) - rest;
		switch (wc.moves) {
			case FALLS:
				EXPECT_LT(moved.y, -1) << "moved by " << moved.x << ", " << moved.y << ", " << moved.z;
				break;
			case SINKS:
				EXPECT_LT(moved.y, -0.2) << "moved by " << moved.x << ", " << moved.y << ", " << moved.z;
				break;
			case RISES:
				EXPECT_GT(moved.y, 1) << "moved by " << moved.x << ", " << moved.y << ", " << moved.z;
				break;
			case SHIFTS:
				EXPECT_GT(moved.length(), 0.1) << "moved by " << moved.x << ", " << moved.y << ", " << moved.z;
				break;
			case STAYS_AWAKE:
				break;
		}
	}
}

// A game that applies a setting every frame (a manager script, an
// animation track holding a key) sets most of them to what they already
// are: a box asleep on the floor sleeps through all of its 60 frames of
// that. Waking it restarts its still time, so one wake in each frame would
// keep it awake for good.
TEST(PhysicsSleep, AValueSetEachFrameToWhatItIsWakesNothing) {
	struct SameCase {
		const char *name;
		std::function<RID(SleepWorld &)> build;
		std::function<void(SleepWorld &, RID)> each_frame;
	};
	const SameCase cases[] = {
		{ "the floor put where it is", box_on_floor,
				[](SleepWorld &w, RID) { w.ps->body_set_state(w.floor, PS::BODY_STATE_TRANSFORM, w.transform(w.floor)); } },
		{ "the box put where it is", box_on_floor,
				[](SleepWorld &w, RID b) { w.ps->body_set_state(b, PS::BODY_STATE_TRANSFORM, w.transform(b)); } },
		{ "the box given the velocity it has", box_on_floor,
				[](SleepWorld &w, RID b) {
					w.ps->body_set_state(b, PS::BODY_STATE_LINEAR_VELOCITY, w.ps->body_get_state(b, PS::BODY_STATE_LINEAR_VELOCITY));
					w.ps->body_set_state(b, PS::BODY_STATE_ANGULAR_VELOCITY, w.ps->body_get_state(b, PS::BODY_STATE_ANGULAR_VELOCITY));
				} },
		{ "the floor given the velocity it has", box_on_floor,
				[](SleepWorld &w, RID) { w.ps->body_set_state(w.floor, PS::BODY_STATE_LINEAR_VELOCITY, Vector3()); } },
		{ "the box's mode, can_sleep and sleeping set as they are", box_on_floor,
				[](SleepWorld &w, RID b) {
					w.ps->body_set_mode(b, PS::BODY_MODE_RIGID);
					w.ps->body_set_state(b, PS::BODY_STATE_CAN_SLEEP, true);
					w.ps->body_set_state(b, PS::BODY_STATE_SLEEPING, true);
				} },
		{ "the floor's mode set as it is", box_on_floor,
				[](SleepWorld &w, RID) { w.ps->body_set_mode(w.floor, PS::BODY_MODE_STATIC); } },
		{ "the floor's and the box's layers and masks set as they are", box_on_floor,
				[](SleepWorld &w, RID b) {
					for (const RID &body : { w.floor, b }) {
						w.ps->body_set_collision_layer(body, 1);
						w.ps->body_set_collision_mask(body, 1);
					}
				} },
		// The space's handle names no body: the exception holds nothing off.
		{ "an exception the floor has given again", [](SleepWorld &w) {
					w.ps->body_add_collision_exception(w.floor, w.space);
					return box_on_floor(w); },
				[](SleepWorld &w, RID) { w.ps->body_add_collision_exception(w.floor, w.space); } },
		{ "an exception the box does not have taken away", box_on_floor,
				[](SleepWorld &w, RID b) { w.ps->body_remove_collision_exception(b, w.space); } },
		{ "the floor's and the box's friction, bounce and gravity scale set as they are", box_on_floor,
				[](SleepWorld &w, RID b) {
					for (const RID &body : { w.floor, b }) {
						w.ps->body_set_param(body, PS::BODY_PARAM_FRICTION, 1);
						w.ps->body_set_param(body, PS::BODY_PARAM_BOUNCE, 0);
						w.ps->body_set_param(body, PS::BODY_PARAM_GRAVITY_SCALE, 1);
					}
				} },
		{ "an axis of the box left unlocked", box_on_floor,
				[](SleepWorld &w, RID b) { w.ps->body_set_axis_lock(b, PS::BODY_AXIS_LINEAR_X, false); } },
		{ "no force, torque or impulse given to the box", box_on_floor,
				[](SleepWorld &w, RID b) {
					w.ps->body_set_applied_force(b, Vector3());
					w.ps->body_set_applied_torque(b, Vector3());
					w.ps->body_add_central_force(b, Vector3());
					w.ps->body_add_force(b, Vector3(), Vector3(1, 0, 0));
					w.ps->body_add_torque(b, Vector3());
					w.ps->body_apply_central_impulse(b, Vector3());
					w.ps->body_apply_impulse(b, Vector3(1, 0, 0), Vector3());
					w.ps->body_apply_torque_impulse(b, Vector3());
				} },
		{ "the box's speed along an axis kept", box_on_floor,
				[](SleepWorld &w, RID b) {
					const Vector3 v = w.ps->body_get_state(b, PS::BODY_STATE_LINEAR_VELOCITY);
					w.ps->body_set_axis_velocity(b, Vector3(0, v.y, 0));
				} },
		{ "the floor's shape set, placed and enabled as it is", box_on_floor,
				[](SleepWorld &w, RID) {
					w.ps->body_set_shape(w.floor, 0, w.floor_shape);
					w.ps->body_set_shape_transform(w.floor, 0, Transform());
					w.ps->body_set_shape_disabled(w.floor, 0, false);
				} },
		{ "the box's shape set, placed and enabled as it is", box_of_its_own_shape,
				[](SleepWorld &w, RID b) {
					w.ps->body_set_shape(b, 0, w.own_shape);
					w.ps->body_set_shape_transform(b, 0, Transform());
					w.ps->body_set_shape_disabled(b, 0, false);
				} },
		{ "the floor's and the box's shapes given the data they have", box_of_its_own_shape,
				[](SleepWorld &w, RID) {
					w.ps->shape_set_data(w.floor_shape, Vector3(10, 0.5, 10));
					w.ps->shape_set_data(w.own_shape, Vector3(0.5, 0.5, 0.5));
				} },
		{ "the space's gravity set as it is", box_on_floor,
				[](SleepWorld &w, RID) {
					for (PS::AreaParameter p : { PS::AREA_PARAM_GRAVITY, PS::AREA_PARAM_GRAVITY_VECTOR, PS::AREA_PARAM_GRAVITY_IS_POINT, PS::AREA_PARAM_GRAVITY_DISTANCE_SCALE, PS::AREA_PARAM_PRIORITY }) {
						w.ps->area_set_param(w.space, p, w.ps->area_get_param(w.space, p));
					}
				} },
		{ "the gravity of the area it is in set as it is, and the area put where it is", [](SleepWorld &w) {
					w.add_area(Vector3(0, 0, 0), Vector3(3, 3, 3), 4);
					return box_on_floor(w); },
				[](SleepWorld &w, RID) {
					for (PS::AreaParameter p : { PS::AREA_PARAM_GRAVITY, PS::AREA_PARAM_GRAVITY_VECTOR, PS::AREA_PARAM_GRAVITY_IS_POINT, PS::AREA_PARAM_GRAVITY_DISTANCE_SCALE, PS::AREA_PARAM_PRIORITY, PS::AREA_PARAM_LINEAR_DAMP }) {
						w.ps->area_set_param(w.area, p, w.ps->area_get_param(w.area, p));
					}
					w.ps->area_set_space_override_mode(w.area, PS::AREA_SPACE_OVERRIDE_REPLACE);
					w.ps->area_set_transform(w.area, w.ps->area_get_transform(w.area));
					w.ps->area_set_shape_transform(w.area, 0, Transform());
					w.ps->area_set_shape_disabled(w.area, 0, false);
				} },
	};
	for (const SameCase &sc : cases) {
		SCOPED_TRACE(sc.name);
		SleepWorld w;
		const RID watched = sc.build(w);
		ASSERT_TRUE(w.settle());
		const Vector3 slept = w.origin(watched);
		int asleep = 0;
		for (int frame = 0; frame < 60; frame++) {
			sc.each_frame(w, watched);
			w.step();
			asleep += w.asleep(watched);
		}
		EXPECT_EQ(asleep, 60);
		EXPECT_EQ(w.origin(watched), slept);
	}
}

// A real change at every frame wakes the sleeping bodies it touches, but
// one already awake goes on counting its still time: a box settling on a
// floor whose friction a script nudges at every frame still falls asleep.
TEST(PhysicsSleep, AChangeEachFrameLetsTheAwakeBodiesItTouchesFallAsleep) {
	SleepWorld w;
	const RID b = w.add_box(Vector3(0, 0.6, 0));
	int asleep = 0;
	for (int frame = 0; frame < 120; frame++) {
		w.ps->body_set_param(w.floor, PS::BODY_PARAM_FRICTION, frame % 2 ? 1 : 0.9);
		w.step();
		asleep += w.asleep(b);
	}
	// Once asleep, each change wakes it again for its half second.
	EXPECT_GT(asleep, 0);
}

// Stacks set down at rest: they fall asleep within a second or two and
// then lie still, each box where it slept, for ten seconds more: the wakes
// above are not set off by resting contacts themselves.
TEST(PhysicsSleep, SettledStacksSleepAndStayWhereTheySlept) {
	struct StackCase {
		const char *name;
		int rows; // a pyramid of this many rows, or a tower of this many boxes
		bool pyramid;
		real_t gap; // between rows as they are set down
		real_t seconds; // to sleep in
	};
	const StackCase cases[] = {
		{ "a pyramid of 55 boxes", 10, true, 0, 1 },
		{ "a tower of 10 boxes", 10, false, 0, 2 },
	};
	for (const StackCase &sc : cases) {
		SCOPED_TRACE(sc.name);
		SleepWorld w;
		for (int r = 0; r < sc.rows; r++) {
			const int across = sc.pyramid ? sc.rows - r : 1;
			for (int i = 0; i < across; i++) {
				w.add_box(Vector3((i - (across - 1) * 0.5f) * 1.05f, 0.5f + r * (1 + sc.gap), 0));
			}
		}
		int awake = 0;
		w.run(sc.seconds);
		for (const RID &b : w.boxes) {
			awake += !w.asleep(b);
		}
		EXPECT_EQ(awake, 0);
		std::vector<Vector3> slept;
		for (const RID &b : w.boxes) {
			slept.push_back(w.origin(b));
		}
		awake = 0;
		real_t drift = 0;
		for (int s = 0; s < 600; s++) {
			w.step();
			for (const RID &b : w.boxes) {
				awake += !w.asleep(b);
			}
		}
		for (size_t i = 0; i < w.boxes.size(); i++) {
			drift = MAX(drift, w.origin(w.boxes[i]).distance_to(slept[i]));
		}
		EXPECT_EQ(awake, 0);
		EXPECT_EQ(drift, 0);
	}
}

} // namespace physics_sleep_test
