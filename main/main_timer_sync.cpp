#include "main/main_timer_sync.h"

#include "core/engine.h"
#include "core/math/math_funcs.h"

void MainFrameTime::clamp_idle(float p_min, float p_max) {
	if (p_min > idle_step) {
		idle_step = p_min;
	} else if (idle_step > p_max) {
		idle_step = p_max;
	}
}

// The most steps one frame may count. A huge jitter fix, or a frame far
// longer than the step rate can count, would overflow the conversion to an
// int (and the totals of 12 frames after it); the counts stop at a bound
// that keeps every total and difference of totals in range.
static const int MAX_FRAME_STEPS = INT32_MAX / 32;

static int _floor_steps(float p_steps) {
	const float floored = Math::floor(p_steps);
	if (floored != floored) {
		return 0;
	}
	if (floored >= (float)MAX_FRAME_STEPS) {
		return MAX_FRAME_STEPS;
	}
	if (floored <= (float)-MAX_FRAME_STEPS) {
		return -MAX_FRAME_STEPS;
	}
	return (int)floored;
}

float MainTimerSync::get_physics_jitter_fix() {
	Engine *engine = Engine::get_singleton();
	return engine ? engine->get_physics_jitter_fix() : 0.5f;
}

int MainTimerSync::get_average_physics_steps(float &r_min, float &r_max) {
	r_min = typical_steps_total[0];
	r_max = r_min + 1;

	for (int i = 1; i < CONTROL_STEPS; i++) {
		const float typical_lower = typical_steps_total[i];
		const float current_min = typical_lower / (i + 1);
		if (current_min > r_max) {
			return i;
		}
		if (current_min > r_min) {
			r_min = current_min;
		}
		const float current_max = (typical_lower + 1) / (i + 1);
		if (current_max < r_min) {
			return i;
		}
		if (current_max < r_max) {
			r_max = current_max;
		}
	}
	return CONTROL_STEPS;
}

MainFrameTime MainTimerSync::advance_core(float p_frame_slice, int p_iterations_per_second, float p_idle_step) {
	MainFrameTime ret;
	ret.idle_step = p_idle_step;

	accumulated_time += ret.idle_step;
	const float steps_in_clock = accumulated_time * p_iterations_per_second;
	ret.physics_steps = _floor_steps(steps_in_clock);

	// The range of counts that keeps every span of the last frames (this one
	// included) at its typical total.
	int min_typical_steps = typical_steps_total[0];
	int max_typical_steps = min_typical_steps + 1;
	bool update_typical = false;
	for (int i = 0; i < CONTROL_STEPS - 1; i++) {
		const int steps_left_to_match_typical = typical_steps_total[i + 1] - frame_steps_total[i];
		if (steps_left_to_match_typical > max_typical_steps || steps_left_to_match_typical + 1 < min_typical_steps) {
			update_typical = true;
			break;
		}
		if (steps_left_to_match_typical > min_typical_steps) {
			min_typical_steps = steps_left_to_match_typical;
		}
		if (steps_left_to_match_typical + 1 < max_typical_steps) {
			max_typical_steps = steps_left_to_match_typical + 1;
		}
	}

	// Inside the jitter fix of the clock the typical count wins; beyond it
	// the clock does, and the history learns the new count.
	const float jitter_fix = get_physics_jitter_fix();
	if (ret.physics_steps < min_typical_steps) {
		const int max_possible_steps = _floor_steps(steps_in_clock + jitter_fix);
		if (max_possible_steps < min_typical_steps) {
			ret.physics_steps = max_possible_steps;
			update_typical = true;
		} else {
			ret.physics_steps = min_typical_steps;
		}
	} else if (ret.physics_steps > max_typical_steps) {
		const int min_possible_steps = _floor_steps(steps_in_clock - jitter_fix);
		if (min_possible_steps > max_typical_steps) {
			ret.physics_steps = min_possible_steps;
			update_typical = true;
		} else {
			ret.physics_steps = max_typical_steps;
		}
	}

	accumulated_time -= ret.physics_steps * p_frame_slice;

	for (int i = CONTROL_STEPS - 1; i > 0; i--) {
		frame_steps_total[i] = frame_steps_total[i - 1] + ret.physics_steps;
	}
	frame_steps_total[0] = ret.physics_steps;

	// The typical totals move only as far as needed to hold the new history.
	if (update_typical) {
		for (int i = CONTROL_STEPS - 1; i >= 0; i--) {
			if (typical_steps_total[i] > frame_steps_total[i]) {
				typical_steps_total[i] = frame_steps_total[i];
			} else if (typical_steps_total[i] < frame_steps_total[i] - 1) {
				typical_steps_total[i] = frame_steps_total[i] - 1;
			}
		}
	}

	return ret;
}

MainFrameTime MainTimerSync::advance_checked(float p_frame_slice, int p_iterations_per_second, float p_idle_step) {
	// A forced rate replaces the measured time. Only a positive one can: a
	// rate of 0 would make the step infinite and the step count undefined.
	if (fixed_fps > 0) {
		p_idle_step = 1.0f / fixed_fps;
	}

	// The time asked for: this frame's and what the last one kept back.
	p_idle_step += idle_deficit;

	MainFrameTime ret = advance_core(p_frame_slice, p_iterations_per_second, p_idle_step);

	// The offset between the idle clock and the physics clock, which the
	// last clamp keeps within one step.
	const double idle_minus_accumulated = (double)ret.idle_step - (double)accumulated_time;

	// Towards the average of the history once at least 4 control steps agree.
	float min_average_physics_steps, max_average_physics_steps;
	const int consistent_steps = get_average_physics_steps(min_average_physics_steps, max_average_physics_steps);
	if (consistent_steps > 3) {
		ret.clamp_idle(min_average_physics_steps * p_frame_slice, max_average_physics_steps * p_frame_slice);
	}

	// Never further than the jitter fix from the time asked for.
	const float max_clock_deviation = get_physics_jitter_fix() * p_frame_slice;
	ret.clamp_idle(p_idle_step - max_clock_deviation, p_idle_step + max_clock_deviation);

	// The time not yet consumed by physics stays within [0, one step]. And
	// a frame never lasts less than nothing: after a frame that ran no step
	// the lower bound would be negative, which the time kept back in the
	// deficit makes up instead. 0 is always within the bounds then, as the
	// offset is never below minus one step.
	const float lowest_idle = (float)idle_minus_accumulated;
	ret.clamp_idle(MAX(lowest_idle, 0.0f), (float)(idle_minus_accumulated + p_frame_slice));
	accumulated_time = ret.idle_step <= lowest_idle ? 0.0f : (float)((double)ret.idle_step - idle_minus_accumulated);

	idle_deficit = p_idle_step - ret.idle_step;

	return ret;
}

void MainTimerSync::init(uint64_t p_cpu_ticks_usec) {
	current_ticks_usec = previous_ticks_usec = p_cpu_ticks_usec;
}

void MainTimerSync::set_cpu_ticks_usec(uint64_t p_cpu_ticks_usec) {
	current_ticks_usec = p_cpu_ticks_usec;
}

void MainTimerSync::set_fixed_fps(int p_fixed_fps) {
	fixed_fps = p_fixed_fps;
}

float MainTimerSync::get_cpu_idle_step() {
	const uint64_t elapsed_usec = current_ticks_usec - previous_ticks_usec;
	previous_ticks_usec = current_ticks_usec;
	return (float)((double)elapsed_usec * 0.000001);
}

MainFrameTime MainTimerSync::advance(float p_frame_slice, int p_iterations_per_second) {
	const float idle_step = get_cpu_idle_step();
	return advance_checked(p_frame_slice, p_iterations_per_second, idle_step);
}

MainTimerSync::MainTimerSync() {
	for (int i = CONTROL_STEPS - 1; i >= 0; i--) {
		frame_steps_total[i] = i;
		typical_steps_total[i] = i;
	}
}
