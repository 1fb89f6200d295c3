// Velocity tracking: dx/dt over the newest samples on idle ticks and on
// physics frames, the 0.2 s window counting the newest sample's age, one
// sample a frame, and a fresh history after reset.

#include "scene/scene_test_util.h"

#include "scene/3d/spatial_velocity_tracker.h"
#include "support/engine_frame_stepper.h"

namespace spatial_velocity_tracker_test {

using namespace tandu_test;

class SpatialVelocityTrackerTest : public SceneTest {
protected:
	// The clock the tracker reads, ours for the test.
	Engine own_engine;
	Engine &engine() { return own_engine; }
};

TEST_F(SpatialVelocityTrackerTest, IdleTicksGiveDistanceOverTime) {
	Ref<SpatialVelocityTracker> t;
	t.instance();
	EXPECT_EQ(t->get_tracked_linear_velocity(), Vector3());
	struct Step {
		uint64_t usec;
		float x;
	};
	// 10 units a second, sampled every 50 ms.
	const Step steps[] = { { 1000000, 0 }, { 1050000, 0.5f }, { 1100000, 1.0f }, { 1150000, 1.5f }, { 1200000, 2.0f } };
	for (const Step &s : steps) {
		EngineFrameStepper::set_frame_ticks(engine(), s.usec);
		t->update_position(Vector3(s.x, 0, 0));
	}
	EXPECT_NEAR(t->get_tracked_linear_velocity().x, 10, 1e-3);
	// A second position in the same frame replaces the first.
	t->update_position(Vector3(2.5f, 0, 0));
	EXPECT_NEAR(t->get_tracked_linear_velocity().x, 2.0 / 0.15, 1e-3) << "from 0.5 to 2.5 over the four samples kept";
	// Not fed for 0.3 s: still.
	EngineFrameStepper::set_frame_ticks(engine(), 1500000);
	EXPECT_EQ(t->get_tracked_linear_velocity(), Vector3());
	// Reset starts one sample afresh: no velocity yet.
	t->reset(Vector3(9, 9, 9));
	EXPECT_EQ(t->get_tracked_linear_velocity(), Vector3());
}

TEST_F(SpatialVelocityTrackerTest, PhysicsFramesAtTheIterationRate) {
	Ref<SpatialVelocityTracker> t;
	t.instance();
	t->set_track_physics_step(true);
	const int rate = engine().get_iterations_per_second();
	for (int f = 1; f <= 4; f++) {
		EngineFrameStepper::set_physics_frames(engine(), 100 + f);
		t->update_position(Vector3(0, 0, f * 0.1f));
	}
	EXPECT_NEAR(t->get_tracked_linear_velocity().z, 0.1f * rate, 1e-2);
	bool valid = false;
	EXPECT_TRUE(bool(t->get("track_physics_step", &valid)));
	EXPECT_TRUE(valid);
}

} // namespace spatial_velocity_tracker_test
