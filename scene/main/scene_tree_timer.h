#pragma once

#include "core/reference.h"

// A one-shot countdown owned by the scene tree rather than by a node: the
// tree counts it down once per idle frame, emits "timeout" when it runs out
// and lets go of it. It lives as long as somebody holds a reference.
class SceneTreeTimer : public Reference {
	TDCLASS(SceneTreeTimer, Reference);

	float time_left = 0;
	bool process_pause = true;

protected:
	static void _bind_methods();

public:
	void set_time_left(float p_time) { time_left = p_time; }
	float get_time_left() const { return time_left; }

	// Whether it keeps counting while the tree is paused.
	void set_pause_mode_process(bool p_process) { process_pause = p_process; }
	bool is_pause_mode_process() const { return process_pause; }

	SceneTreeTimer();
};
