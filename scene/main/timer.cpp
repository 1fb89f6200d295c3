/*
 * Runs the countdown on the node's internal idle or physics steps. start() fills time_left and
 * turns on the kind of step that timer_process_mode selects; _notification() hands each step's
 * delta to _countdown(), which emits "timeout" and either stops the timer or refills it.
 * processing records that the timer was started and paused that it is held; _set_process()
 * combines the two, so changes to either go through it.
 */
#include "scene/main/timer.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"

void Timer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_READY:
			if (autostart) {
				start();
				autostart = false;
			}
			break;
		case NOTIFICATION_INTERNAL_PROCESS:
			// Both tests must hold, so a step that arrives after a stop or a mode switch counts
			// nothing.
			if (timer_process_mode == TIMER_PROCESS_IDLE && is_processing_internal()) {
				_countdown(get_process_delta_time());
			}
			break;
		case NOTIFICATION_INTERNAL_PHYSICS_PROCESS:
			if (timer_process_mode == TIMER_PROCESS_PHYSICS && is_physics_processing_internal()) {
				_countdown(get_physics_process_delta_time());
			}
			break;
	}
}

// At most one timeout per step: a frame longer than the wait time leaves a
// repeating timer behind, and it fires in every following step until it has
// caught up. The state is updated before "timeout", so a handler sees a
// one-shot timer stopped and may start it again.
void Timer::_countdown(double p_delta) {
	time_left -= p_delta;
	if (time_left >= 0) {
		return;
	}
	if (one_shot) {
		stop();
	} else {
		// Added, not assigned, so the overshoot carries over: with a wait of 1.0, 0.02 left and a
		// step of 0.05, time_left goes to -0.03 and then to 0.97.
		time_left += wait_time;
	}
	emit_signal("timeout");
}

void Timer::set_wait_time(float p_time) {
	FAIL_IF(p_time <= 0);
	// Comparisons with NaN are false, so it passes the test above and needs its own.
	FAIL_IF(Math::is_nan(p_time));
	wait_time = p_time;
}

void Timer::start(float p_time) {
	if (p_time > 0) {
		wait_time = p_time;
	}
	time_left = wait_time;
	_set_process(true);
}

void Timer::stop() {
	time_left = -1;
	_set_process(false);
	autostart = false;
}

void Timer::set_paused(bool p_paused) {
	if (paused == p_paused) {
		return;
	}
	paused = p_paused;
	// processing still holds what start() or stop() last asked for, so releasing a stopped timer
	// does not start it.
	_set_process(processing);
}

void Timer::set_timer_process_mode(TimerProcessMode p_mode) {
	if (timer_process_mode == p_mode) {
		return;
	}
	// Moves a running countdown to the other kind of step. A held or stopped timer has neither on,
	// so nothing moves, and the next _set_process() uses the new mode.
	switch (timer_process_mode) {
		case TIMER_PROCESS_PHYSICS:
			if (is_physics_processing_internal()) {
				set_physics_process_internal(false);
				set_process_internal(true);
			}
			break;
		case TIMER_PROCESS_IDLE:
			if (is_processing_internal()) {
				set_process_internal(false);
				set_physics_process_internal(true);
			}
			break;
	}
	timer_process_mode = p_mode;
}

void Timer::_set_process(bool p_process) {
	switch (timer_process_mode) {
		case TIMER_PROCESS_PHYSICS:
			set_physics_process_internal(p_process && !paused);
			break;
		case TIMER_PROCESS_IDLE:
			set_process_internal(p_process && !paused);
			break;
	}
	processing = p_process;
}

void Timer::_bind_methods() {
	ClassDB::bind_method("set_wait_time", &Timer::set_wait_time);
	ClassDB::bind_method("get_wait_time", &Timer::get_wait_time);
	ClassDB::bind_method("set_one_shot", &Timer::set_one_shot);
	ClassDB::bind_method("is_one_shot", &Timer::is_one_shot);
	ClassDB::bind_method("set_autostart", &Timer::set_autostart);
	ClassDB::bind_method("has_autostart", &Timer::has_autostart);
	ClassDB::bind_method("start", &Timer::start, -1);
	ClassDB::bind_method("stop", &Timer::stop);
	ClassDB::bind_method("set_paused", &Timer::set_paused);
	ClassDB::bind_method("is_paused", &Timer::is_paused);
	ClassDB::bind_method("is_stopped", &Timer::is_stopped);
	ClassDB::bind_method("get_time_left", &Timer::get_time_left);
	ClassDB::bind_method("set_timer_process_mode", &Timer::set_timer_process_mode);
	ClassDB::bind_method("get_timer_process_mode", &Timer::get_timer_process_mode);

	ADD_SIGNAL(MethodInfo("timeout"));

	ADD_PROPERTY(PropertyInfo(Variant::INT, "process_mode", PROPERTY_HINT_ENUM, "Physics,Idle"), "set_timer_process_mode", "get_timer_process_mode");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "wait_time", PROPERTY_HINT_EXP_RANGE, "0.01,4096,0.01"), "set_wait_time", "get_wait_time");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "one_shot"), "set_one_shot", "is_one_shot");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "autostart"), "set_autostart", "has_autostart");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "paused", PROPERTY_HINT_NONE, "", 0), "set_paused", "is_paused");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "time_left", PROPERTY_HINT_NONE, "", 0), "", "get_time_left");

	BIND_CONSTANT(TIMER_PROCESS_PHYSICS);
	BIND_CONSTANT(TIMER_PROCESS_IDLE);
}

Timer::Timer() {
}
