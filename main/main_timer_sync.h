#pragma once

#include "core/typedefs.h"

// One frame's timing decision: how many fixed physics steps to run and how
// long the frame's idle (variable) step is.
struct MainFrameTime {
	float idle_step = 0; // Seconds, before the time scale.
	int physics_steps = 0;

	// Keeps idle_step within [p_min, p_max]. The lower bound is tested
	// first, so crossed bounds give p_min for a step below it.
	void clamp_idle(float p_min, float p_max);
};

// Decides each frame's physics steps from the monotonic clock.
//
// The physics clock advances in whole steps while the idle clock follows
// the measured frame time; jitter in the measured time would make the step
// count flicker (1, 2, 0, 1...) around its typical value. So the count stays
// inside the range the last 12 frames (the control steps) allow for as long
// as the clock is within the jitter fix of it, and the idle step is then
// bent towards the physics clock: towards the average of the history,
// within the jitter fix of the measured time plus the deficit carried over,
// and finally so that the time not yet consumed by physics stays between 0
// and one step.
//
// One instance, owned by start-up and used on the main thread only. Every
// frame calls set_cpu_ticks_usec, set_fixed_fps and advance, in that order.
class MainTimerSync {
	// The frames of history the step count is checked against.
	enum {
		CONTROL_STEPS = 12
	};

	uint64_t previous_ticks_usec = 0;
	uint64_t current_ticks_usec = 0;
	// Clock time not yet consumed by physics steps.
	float accumulated_time = 0;
	// Idle time asked for but not handed out last frame (may be negative).
	float idle_deficit = 0;
	// Entry i: the physics steps run in the last i + 1 frames.
	int frame_steps_total[CONTROL_STEPS];
	// Entry i: the typical steps in i + 1 frames; a count within
	// [entry, entry + 1] is consistent with it.
	int typical_steps_total[CONTROL_STEPS];
	// Forced frame rate; -1 for none.
	int fixed_fps = 0;

	float get_physics_jitter_fix();
	// Counts the leading control steps whose ranges agree, and narrows
	// [r_min, r_max] to the average steps per frame they allow.
	int get_average_physics_steps(float &r_min, float &r_max);
	// The step count: the measured count, kept inside the typical range
	// unless the clock is more than the jitter fix outside it.
	MainFrameTime advance_core(float p_frame_slice, int p_iterations_per_second, float p_idle_step);
	// advance_core, then the idle step bent towards the physics clock.
	MainFrameTime advance_checked(float p_frame_slice, int p_iterations_per_second, float p_idle_step);

public:
	// Sets both clock readings; once, when the main loop starts.
	void init(uint64_t p_cpu_ticks_usec);
	// The clock reading of the current frame.
	void set_cpu_ticks_usec(uint64_t p_cpu_ticks_usec);
	// The forced frame rate, -1 for none. A forced rate replaces the measured
	// time by one frame of that rate.
	void set_fixed_fps(int p_fixed_fps);

	// The decision for this frame: p_frame_slice is one physics step,
	// 1 / p_iterations_per_second seconds.
	MainFrameTime advance(float p_frame_slice, int p_iterations_per_second);
	// The time since the last frame, consuming it, without a decision.
	float get_cpu_idle_step();

	MainTimerSync();
};
