// One frame of the engine: the physics steps and their limit, the idle step,
// drawing, the sleeps and the end of the loop, on a clock the test moves.

#include "core/engine.h"
#include "core/os/main_loop.h"
#include "main/main.h"
#include "main/main_options.h"
#include "servers/visual_server.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The platform of a frame: a clock that only sleeps move, a main loop, and
// whether the window can be drawn.
class FrameOS : public tandu_test::TestOS {
public:
	mutable uint64_t now = 1000000;
	mutable std::vector<uint32_t> sleeps;
	MainLoop *loop = nullptr;
	bool drawable = true;

	uint64_t get_ticks_usec() const override { return now; }
	void delay_usec(uint32_t p_usec) const override {
		sleeps.push_back(p_usec);
		now += p_usec;
	}
	MainLoop *get_main_loop() const override { return loop; }
	bool can_draw() const override { return drawable; }
};

class MainIterationRecordingLoop : public MainLoop {
public:
	int iterations = 0;
	// The physics step on which iteration asks to quit; 0 for never.
	int quit_on_iteration = 0;
	std::vector<float> idle_steps;
	std::vector<float> iteration_steps;

	bool iteration(float p_time) override {
		iterations++;
		iteration_steps.push_back(p_time);
		return iterations == quit_on_iteration;
	}
	bool idle(float p_time) override {
		idle_steps.push_back(p_time);
		return false;
	}
};

class RecordingServer : public tandu_test::RecordingVisualServer {
public:
	int syncs = 0;
	bool changed = false;
	std::vector<double> draw_steps;

	void sync() override { syncs++; }
	bool has_changed() const override { return changed; }
	void draw(bool p_swap_buffers, double p_frame_step) override { draw_steps.push_back(p_frame_step); }
};

class MainIterationTest : public ::testing::Test {
protected:
	tandu_test::ScopedOS<FrameOS> scoped;
	FrameOS &os = scoped.os;
	Engine *own_engine = nullptr;
	MainIterationRecordingLoop *loop = nullptr;
	RecordingServer *server = nullptr;
	MainOptions saved_options;

	void SetUp() override {
		if (!Engine::get_singleton()) {
			own_engine = memnew(Engine);
		}
		Engine *engine = Engine::get_singleton();
		engine->set_iterations_per_second(60);
		// Without the jitter fix each frame runs the steps its time holds.
		engine->set_physics_jitter_fix(0);
		engine->set_target_fps(0);
		engine->set_frame_delay(0);
		engine->set_time_scale(1);
		os.set_low_processor_usage_mode(false);
		os.set_low_processor_usage_mode_sleep_usec(8000);

		loop = memnew(MainIterationRecordingLoop);
		os.loop = loop;
		server = memnew(RecordingServer);
		saved_options = Main::get_options();
		Main::get_options() = MainOptions();
		Main::reset_frame_state();
	}

	void TearDown() override {
		Main::get_options() = saved_options;
		Main::reset_frame_state();
		memdelete(server);
		// A loop the OS still holds is not freed.
		os.loop = nullptr;
		memdelete(loop);
		Engine *engine = Engine::get_singleton();
		engine->set_physics_jitter_fix(0.5);
		if (own_engine) {
			memdelete(own_engine);
		}
	}

	// Moves the clock as if the last frame took p_usec, then runs a frame.
	bool frame_after(uint64_t p_usec) {
		os.now += p_usec;
		os.sleeps.clear();
		return Main::iteration();
	}
};

TEST_F(MainIterationTest, AFrameWithoutStepsStillIdlesAndDraws) {
	EXPECT_FALSE(frame_after(1000));
	EXPECT_EQ(loop->iterations, 0);
	EXPECT_EQ(loop->idle_steps.size(), 1u);
	EXPECT_EQ(server->syncs, 1);
	EXPECT_EQ(server->draw_steps.size(), 1u);
	EXPECT_FALSE(Engine::get_singleton()->is_in_physics_frame());
}

TEST_F(MainIterationTest, ASlowFrameRunsEightStepsAndShortensOnlyTheIdleStep) {
	const uint64_t drawn_before = Engine::get_singleton()->get_frames_drawn();
	const uint64_t physics_before = Engine::get_singleton()->get_physics_frames();
	// Twelve steps of 1/60 s are due.
	frame_after(200000);
	EXPECT_EQ(loop->iterations, 8);
	EXPECT_EQ(Engine::get_singleton()->get_physics_frames() - physics_before, 8u);
	ASSERT_EQ(loop->idle_steps.size(), 1u);
	ASSERT_EQ(server->draw_steps.size(), 1u);
	EXPECT_NEAR(server->draw_steps[0] - loop->idle_steps[0], 4.0 / 60.0, 1e-5);
	EXPECT_EQ(Engine::get_singleton()->get_frames_drawn() - drawn_before, 1u);
}

TEST_F(MainIterationTest, AStoppedClockStillRunsEachStepDueWithNoTime) {
	Engine::get_singleton()->set_time_scale(0);
	const uint64_t physics_before = Engine::get_singleton()->get_physics_frames();
	// Three steps of 1/60 s are due: the game's physics step runs for each,
	// as long as nothing.
	frame_after(50000);
	EXPECT_EQ(loop->iteration_steps, std::vector<float>(3, 0.0f));
	EXPECT_EQ(Engine::get_singleton()->get_physics_frames() - physics_before, 3u);
	EXPECT_EQ(loop->idle_steps, std::vector<float>{ 0.0f });
	ASSERT_EQ(server->draw_steps.size(), 1u);
	EXPECT_EQ(server->draw_steps[0], 0.0);
}

TEST_F(MainIterationTest, AForcedFrameRateRunsEveryStepWithoutSleeping) {
	Main::get_options().fixed_fps = 10;
	// One frame of a forced 10 frames per second holds 6 steps; a forced
	// rate is never limited.
	frame_after(0);
	EXPECT_EQ(loop->iterations, 6);
	EXPECT_TRUE(os.sleeps.empty());
	Engine::get_singleton()->set_target_fps(30);
	frame_after(0);
	EXPECT_TRUE(os.sleeps.empty());
}

TEST_F(MainIterationTest, AForcedFrameRateBelowOneCountsAsNone) {
	// "--fixed-fps" with 0, a negative number or no number at all.
	for (const int fixed_fps : { 0, -5 }) {
		SCOPED_TRACE(fixed_fps);
		Main::get_options().fixed_fps = fixed_fps;
		Engine::get_singleton()->set_frame_delay(5);
		loop->iterations = 0;
		// Twelve steps of 1/60 s are due: the step limit holds.
		frame_after(200000);
		EXPECT_EQ(loop->iterations, 8);
		// And the frame sleeps as any unforced frame does.
		EXPECT_EQ(os.sleeps, std::vector<uint32_t>{ 5000 });
		Main::reset_frame_state();
	}
}

TEST_F(MainIterationTest, QuitEndsTheLoopAfterTheFirstFrameWithAForcedFrameRateToo) {
	Main::get_options().auto_quit = true;
	EXPECT_TRUE(frame_after(1000));
	Main::get_options().fixed_fps = 60;
	EXPECT_TRUE(frame_after(1000));
}

TEST_F(MainIterationTest, AQuittingStepEndsThePhysicsButTheFrameStillIdlesAndDraws) {
	loop->quit_on_iteration = 2;
	// Three steps are due.
	EXPECT_TRUE(frame_after(50000));
	EXPECT_EQ(loop->iterations, 2);
	EXPECT_EQ(loop->idle_steps.size(), 1u);
	EXPECT_EQ(server->draw_steps.size(), 1u);
}

TEST_F(MainIterationTest, LowProcessorModeDrawsOnlyChangesOrForcedRedrawsAndSleeps) {
	os.set_low_processor_usage_mode(true);
	const uint64_t drawn_before = Engine::get_singleton()->get_frames_drawn();
	frame_after(1000);
	EXPECT_EQ(server->syncs, 1);
	EXPECT_TRUE(server->draw_steps.empty());
	EXPECT_EQ(Engine::get_singleton()->get_frames_drawn(), drawn_before);
	EXPECT_EQ(os.sleeps, std::vector<uint32_t>{ 8000 });

	server->changed = true;
	frame_after(1000);
	EXPECT_EQ(server->draw_steps.size(), 1u);

	server->changed = false;
	Main::force_redraw();
	frame_after(1000);
	EXPECT_EQ(server->draw_steps.size(), 2u);
	// The request is used up by that draw.
	frame_after(1000);
	EXPECT_EQ(server->draw_steps.size(), 2u);
}

TEST_F(MainIterationTest, AWindowThatCannotBeDrawnIsNotDrawnAndSleeps) {
	os.drawable = false;
	Engine::get_singleton()->set_frame_delay(5);
	frame_after(1000);
	EXPECT_TRUE(server->draw_steps.empty());
	EXPECT_EQ(server->syncs, 1);
	EXPECT_EQ(os.sleeps, std::vector<uint32_t>{ 8000 });
}

TEST_F(MainIterationTest, TheRenderLoopCanBeDisabled) {
	Main::get_options().disable_render_loop = true;
	frame_after(1000);
	frame_after(1000);
	EXPECT_TRUE(server->draw_steps.empty());
}

TEST_F(MainIterationTest, FrameDelaySleepsAfterEachFrame) {
	struct DelayCase {
		uint32_t msec;
		std::vector<uint32_t> sleeps;
	};
	const DelayCase cases[] = {
		{ 5, { 5000 } },
		// Past 32 bits of microseconds the delay is slept whole, in pieces.
		{ 4294968, { UINT32_MAX, 4294968000u - UINT32_MAX } },
	};
	for (const DelayCase &c : cases) {
		SCOPED_TRACE(c.msec);
		os.sleeps.clear();
		Engine::get_singleton()->set_frame_delay(c.msec);
		frame_after(1000);
		EXPECT_EQ(os.sleeps, c.sleeps);
	}
}

TEST_F(MainIterationTest, ATargetFrameRateSleepsUntilOneStepAfterThePreviousTarget) {
	Engine::get_singleton()->set_target_fps(30);
	// The first target lies far behind the clock: no sleep, and the target
	// is pulled up to one step behind the clock.
	frame_after(1000);
	EXPECT_TRUE(os.sleeps.empty());
	const uint64_t first_end = os.now;
	// The next target is the first frame's end, already passed.
	frame_after(1000);
	EXPECT_TRUE(os.sleeps.empty());
	// A frame that ends early sleeps until one step after that target.
	frame_after(1000);
	ASSERT_EQ(os.sleeps.size(), 1u);
	EXPECT_EQ(os.now, first_end + 33333);
	// A late frame does not sleep, and the target never lags the clock by
	// more than a step: the frame after it sleeps a full step again.
	frame_after(100000);
	EXPECT_TRUE(os.sleeps.empty());
	const uint64_t late_end = os.now;
	frame_after(0);
	EXPECT_EQ(os.now, late_end);
	frame_after(0);
	EXPECT_EQ(os.now, late_end + 33333);
}

TEST_F(MainIterationTest, FramesPerSecondArePrintedOnceASecondWhenAsked) {
	tandu_test::ReportCapture capture;
	// The first frame adds the whole clock so far, exactly one second on the
	// test clock: not more than a second, so no statistics yet.
	frame_after(0);
	frame_after(1);
	EXPECT_EQ(capture.printed, "");
	EXPECT_FLOAT_EQ(Engine::get_singleton()->get_frames_per_second(), 2);

	Main::get_options().print_fps = true;
	// The microsecond left over counts towards the next second.
	for (int i = 0; i < 4; i++) {
		frame_after(250000);
	}
	EXPECT_EQ(capture.printed, "Game FPS: 4\n");
	EXPECT_FLOAT_EQ(Engine::get_singleton()->get_frames_per_second(), 4);
}

} // namespace
