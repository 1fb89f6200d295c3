#include "main/main_timer_sync.h"

#include "core/engine.h"
#include "core/os/memory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A run of frames through one timer, as the frame loop drives it.
class TimerRun {
	MainTimerSync timer;
	uint64_t ticks = 1000000;
	double remainder = 0;

public:
	int iterations_per_second = 60;
	int fixed_fps = -1;
	std::vector<int> steps;
	std::vector<float> idles;

	TimerRun() { timer.init(ticks); }

	// One frame of the given length in seconds; the clock counts whole
	// microseconds, the fractions are carried.
	MainFrameTime frame(double p_seconds) {
		double usec = p_seconds * 1000000 + remainder;
		uint64_t whole = (uint64_t)usec;
		remainder = usec - whole;
		ticks += whole;
		timer.set_cpu_ticks_usec(ticks);
		timer.set_fixed_fps(fixed_fps);
		MainFrameTime result = timer.advance(1.0f / iterations_per_second, iterations_per_second);
		steps.push_back(result.physics_steps);
		idles.push_back(result.idle_step);
		return result;
	}

	void frames(int p_count, double p_seconds) {
		for (int i = 0; i < p_count; i++) {
			frame(p_seconds);
		}
	}

	int total_steps() const {
		int total = 0;
		for (int s : steps) {
			total += s;
		}
		return total;
	}
};

class MainTimerSyncTest : public ::testing::Test {
	Engine *own_engine = nullptr;
	float previous_jitter = 0.5f;

protected:
	void SetUp() override {
		if (!Engine::get_singleton()) {
			own_engine = memnew(Engine);
		}
		previous_jitter = Engine::get_singleton()->get_physics_jitter_fix();
		set_jitter(0.5f);
	}
	void TearDown() override {
		Engine::get_singleton()->set_physics_jitter_fix(previous_jitter);
		if (own_engine) {
			memdelete(own_engine);
		}
	}
	void set_jitter(float p_jitter) { Engine::get_singleton()->set_physics_jitter_fix(p_jitter); }
};

const float SLICE = 1.0f / 60;

TEST(MainFrameTime, ClampIdle) {
	const struct {
		float idle, min, max, result;
	} cases[] = {
		{ 0.5f, 0.0f, 1.0f, 0.5f },
		{ -1.0f, 0.0f, 1.0f, 0.0f },
		{ 2.0f, 0.0f, 1.0f, 1.0f },
		// Crossed bounds: the lower one is tested first.
		{ 0.5f, 0.75f, 0.25f, 0.75f },
		{ 0.0f, 0.75f, 0.25f, 0.75f },
		{ 1.0f, 0.75f, 0.25f, 0.25f },
	};
	for (const auto &c : cases) {
		MainFrameTime t;
		t.idle_step = c.idle;
		t.clamp_idle(c.min, c.max);
		EXPECT_EQ(t.idle_step, c.result) << c.idle << " in [" << c.min << ", " << c.max << "]";
	}
}

// Steady frame rates: the step counts frame after frame, once the history
// has settled, and whether the idle step is the frame time.
TEST_F(MainTimerSyncTest, SteadyFrameRates) {
	const struct {
		const char *name;
		double frame_seconds;
		int iterations_per_second;
		std::vector<int> settled_steps; // Repeated.
	} cases[] = {
		{ "one step a frame", 1.0 / 60, 60, { 1 } },
		{ "two steps a frame", 1.0 / 30, 60, { 2 } },
		{ "a step every other frame", 1.0 / 120, 60, { 0, 1 } },
		{ "a step every third frame", 1.0 / 180, 60, { 0, 0, 1 } },
		{ "three steps at 90 per second", 1.0 / 30, 90, { 3 } },
	};
	for (const auto &c : cases) {
		TimerRun run;
		run.iterations_per_second = c.iterations_per_second;
		run.frames(60, c.frame_seconds);
		// Settled: the pattern repeats from some frame on, in phase.
		std::vector<int> tail(run.steps.end() - 24, run.steps.end());
		bool matched = false;
		for (size_t phase = 0; phase < c.settled_steps.size() && !matched; phase++) {
			matched = true;
			for (size_t i = 0; i < tail.size(); i++) {
				matched = matched && tail[i] == c.settled_steps[(i + phase) % c.settled_steps.size()];
			}
		}
		EXPECT_TRUE(matched) << c.name;
		// Physics keeps up with the clock.
		EXPECT_NEAR(run.total_steps(), 60 * c.frame_seconds * c.iterations_per_second, 1.0) << c.name;
		for (size_t i = 36; i < run.idles.size(); i++) {
			EXPECT_NEAR(run.idles[i], c.frame_seconds, 1e-5) << c.name << " frame " << i;
		}
	}
}

TEST_F(MainTimerSyncTest, TheFirstFrameRunsOneStep) {
	// The initial history allows exactly one step, whatever the clock says
	// within the jitter fix.
	const struct {
		double frame_steps;
		int steps;
	} cases[] = {
		{ 1.0, 1 },
		{ 0.6, 1 },
		{ 1.4, 1 },
		{ 0.4, 0 }, // Beyond the jitter fix: the clock wins.
		{ 2.6, 2 }, // floor(2.6 - 0.5)
	};
	for (const auto &c : cases) {
		TimerRun run;
		run.frame(c.frame_steps / 60);
		EXPECT_EQ(run.steps[0], c.steps) << c.frame_steps;
	}
}

TEST_F(MainTimerSyncTest, SlightlySlowFramesStillRunOneStepEach) {
	// 59.9 Hz: the extra time is carried, not turned into extra steps...
	TimerRun run;
	run.frames(120, 1.0 / 59.9);
	EXPECT_EQ(run.steps, std::vector<int>(120, 1));
	for (float idle : run.idles) {
		EXPECT_NEAR(idle, SLICE, SLICE * 0.01);
	}
	// ...until it passes what the jitter fix allows: then a frame runs two,
	// and physics stays in step with the clock.
	run.frames(1080, 1.0 / 59.9);
	int doubles = 0;
	for (int s : run.steps) {
		doubles += s == 2;
		EXPECT_GE(s, 1);
		EXPECT_LE(s, 2);
	}
	EXPECT_GE(doubles, 1);
	EXPECT_NEAR(run.total_steps(), 1200 * 60 / 59.9, 1.5);
}

// At 50 steps a second a step is a whole number of microseconds, so the
// clock adds no rounding of its own to these.
TEST_F(MainTimerSyncTest, AlternatingFramesWithoutJitterFix) {
	set_jitter(0);
	TimerRun run;
	run.iterations_per_second = 50;
	const double slice = 1.0 / 50;
	run.frames(20, slice);
	for (int i = 0; i < 30; i++) {
		run.frame(0.9 * slice);
		run.frame(1.1 * slice);
	}
	for (size_t i = 20; i < run.steps.size(); i += 2) {
		EXPECT_EQ(run.steps[i], 0) << i;
		EXPECT_EQ(run.steps[i + 1], 2) << i;
		EXPECT_NEAR(run.idles[i], 0.9 * slice, 1e-6) << i;
		EXPECT_NEAR(run.idles[i + 1], 1.1 * slice, 1e-6) << i;
	}
}

TEST_F(MainTimerSyncTest, AlternatingFramesWithTheJitterFixRunOneStepEach) {
	TimerRun run;
	run.iterations_per_second = 50;
	const double slice = 1.0 / 50;
	run.frames(20, slice);
	for (int i = 0; i < 30; i++) {
		run.frame(0.9 * slice);
		run.frame(1.1 * slice);
	}
	// The first short frame may still run none: the initial typical totals
	// allow 0 or 1 a frame. From then on the count holds at one, and the
	// idle step follows physics rather than the jittery clock.
	for (size_t i = 24; i < run.steps.size(); i++) {
		EXPECT_EQ(run.steps[i], 1) << i;
		EXPECT_NEAR(run.idles[i], slice, 1e-6) << i;
	}
	EXPECT_NEAR(run.total_steps(), 80, 1);
}

TEST_F(MainTimerSyncTest, ForcedFrameRate) {
	TimerRun run;
	run.fixed_fps = 30;
	// The measured time does not matter.
	for (int i = 0; i < 40; i++) {
		run.frame(i % 2 ? 0.001 : 0.2);
	}
	EXPECT_EQ(run.steps[0], 1); // The initial history allows one step.
	for (size_t i = 10; i < run.steps.size(); i++) {
		EXPECT_EQ(run.steps[i], 2) << i;
		EXPECT_NEAR(run.idles[i], 1.0f / 30, 1e-6) << i;
	}
}

TEST_F(MainTimerSyncTest, ForcedFrameRateBelowOneCountsAsNone) {
	// 1 / 0 would make the step infinite; the measured time serves instead.
	for (int forced : { 0, -5 }) {
		TimerRun run, unforced;
		run.fixed_fps = forced;
		for (int i = 0; i < 30; i++) {
			run.frame(i % 3 ? SLICE : 2 * SLICE);
			unforced.frame(i % 3 ? SLICE : 2 * SLICE);
		}
		EXPECT_EQ(run.steps, unforced.steps) << forced;
		EXPECT_EQ(run.idles, unforced.idles) << forced;
	}
}

TEST_F(MainTimerSyncTest, OneLongFrameAfterASteadyHistory) {
	TimerRun run;
	run.iterations_per_second = 50;
	const double slice = 1.0 / 50;
	run.frames(30, slice);
	run.frame(3 * slice);
	EXPECT_EQ(run.steps.back(), 2); // floor(3 - 0.5)
	// The step it kept back runs within the history's length, and physics
	// is then level with the clock again.
	run.frames(12, slice);
	for (auto it = run.steps.end() - 12; it != run.steps.end(); ++it) {
		EXPECT_GE(*it, 1);
		EXPECT_LE(*it, 2);
	}
	EXPECT_EQ(run.total_steps(), 30 + 3 + 12);
	run.frames(12, slice);
	EXPECT_EQ(std::vector<int>(run.steps.end() - 12, run.steps.end()), std::vector<int>(12, 1));
}

TEST_F(MainTimerSyncTest, ChangesOfRateAreFollowed) {
	TimerRun run;
	run.frames(30, SLICE);
	run.frames(60, 2 * SLICE);
	EXPECT_EQ(std::vector<int>(run.steps.end() - 20, run.steps.end()), std::vector<int>(20, 2));
	run.frames(60, SLICE / 2);
	int steps_last_20 = 0;
	for (auto it = run.steps.end() - 20; it != run.steps.end(); ++it) {
		EXPECT_LE(*it, 1);
		steps_last_20 += *it;
	}
	EXPECT_EQ(steps_last_20, 10);
	EXPECT_NEAR(run.total_steps(), 30 + 120 + 30, 1.0);
}

TEST_F(MainTimerSyncTest, IrregularFramesKeepPhysicsWithTheClock) {
	// A fixed pseudo-random sequence between 5 and 50 ms. Short frames after
	// long ones would get a negative idle step from the clamps alone.
	TimerRun run;
	uint32_t state = 12345;
	double elapsed = 0;
	for (int i = 0; i < 2000; i++) {
		state = state * 1103515245u + 12345u;
		double frame = 0.005 + (state >> 8) % 45000 / 1000000.0;
		elapsed += frame;
		MainFrameTime t = run.frame(frame);
		EXPECT_GE(t.physics_steps, 0);
		EXPECT_GE(t.idle_step, 0);
	}
	EXPECT_NEAR(run.total_steps() * SLICE, elapsed, 2 * SLICE);
}

// Settings far out of the ordinary: the step counts stay in range (never
// negative), so physics keeps running.
TEST_F(MainTimerSyncTest, CountsStayInRangeForExtremeSettings) {
	const struct {
		const char *name;
		float jitter;
		int iterations_per_second;
		double first_frame_seconds;
		double frame_seconds;
	} cases[] = {
		// The history always wins over the clock.
		{ "a jitter fix of 1e10", 1e10f, 60, 0.5 / 60, 1.0 / 60 },
		// 3e9 steps in the first frame, more than an int holds.
		{ "a frame of 3000 s at a million steps a second", 0.5f, 1000000, 3000, 1e-3 },
	};
	for (const auto &c : cases) {
		set_jitter(c.jitter);
		TimerRun run;
		run.iterations_per_second = c.iterations_per_second;
		run.frame(c.first_frame_seconds);
		run.frames(60, c.frame_seconds);
		for (size_t i = 0; i < run.steps.size(); i++) {
			EXPECT_GE(run.steps[i], 0) << c.name << " frame " << i;
			EXPECT_GE(run.idles[i], 0) << c.name << " frame " << i;
		}
		// Physics is not stalled: the last frame still steps.
		EXPECT_GT(run.steps.back(), 0) << c.name;
	}
	// With the history winning, physics still keeps up with the clock.
	set_jitter(1e10f);
	TimerRun run;
	run.frame(0.5 / 60);
	run.frames(60, 1.0 / 60);
	EXPECT_NEAR(run.total_steps(), 60.5, 1.0);
}

TEST_F(MainTimerSyncTest, IdleStepWithoutADecision) {
	MainTimerSync timer;
	timer.init(5000000);
	timer.set_cpu_ticks_usec(5250000);
	EXPECT_FLOAT_EQ(timer.get_cpu_idle_step(), 0.25f);
	// Consumed: nothing more until the clock moves.
	EXPECT_EQ(timer.get_cpu_idle_step(), 0.0f);
}

} // namespace
