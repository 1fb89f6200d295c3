#pragma once

#include "scene/main/node.h"

// A node that counts down a wait time and emits "timeout" when it runs out,
// once or repeatedly, in idle frames or physics steps. It counts only inside
// a tree and while it may process under the tree's pause rules.
//
// The internal idle processing is on exactly while the timer runs, is not
// held and counts in idle frames; the internal physics processing likewise
// for physics steps.
class Timer : public Node {
	TDCLASS(Timer, Node);
	TD_MOVED_IN_PARENT_HEED(Timer, Object::MOVED_HEED_NONE);

public:
	enum TimerProcessMode : uint32_t {
		TIMER_PROCESS_PHYSICS,
		TIMER_PROCESS_IDLE,
	};

private:
	float wait_time = 1.0;
	bool one_shot = false;
	bool autostart = false;
	bool processing = false;
	bool paused = false;
	// Negative or zero while stopped.
	double time_left = -1.0;
	TimerProcessMode timer_process_mode = TIMER_PROCESS_IDLE;

	void _set_process(bool p_process);
	void _countdown(double p_delta);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	// Zero or less is refused; a running countdown keeps its time left.
	void set_wait_time(float p_time);
	float get_wait_time() const { return wait_time; }

	void set_one_shot(bool p_one_shot) { one_shot = p_one_shot; }
	bool is_one_shot() const { return one_shot; }

	void set_autostart(bool p_start) { autostart = p_start; }
	bool has_autostart() const { return autostart; }

	// A positive time becomes the new wait time.
	void start(float p_time = -1);
	void stop();

	// A held timer keeps its time left.
	void set_paused(bool p_paused);
	bool is_paused() const { return paused; }

	bool is_stopped() const { return get_time_left() <= 0; }
	float get_time_left() const { return time_left > 0 ? time_left : 0; }

	void set_timer_process_mode(TimerProcessMode p_mode);
	TimerProcessMode get_timer_process_mode() const { return timer_process_mode; }

	Timer();
};
