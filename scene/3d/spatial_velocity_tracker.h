#pragma once

#include "core/math/vector3.h"
#include "core/reference.h"

// Measures a node's linear velocity from its last few positions, stamped
// with the idle frame's time or with physics frames.
class SpatialVelocityTracker : public Reference {
	TDCLASS(SpatialVelocityTracker, Reference);

	enum {
		HISTORY_LENGTH = 4
	};

	struct PositionHistory {
		uint64_t frame = 0;
		Vector3 position;
	};

	bool physics_step = false;
	PositionHistory position_history[HISTORY_LENGTH];
	int position_history_len = 0;

	uint64_t _now() const;
	float _seconds(uint64_t p_ticks) const;

protected:
	static void _bind_methods();

public:
	void set_track_physics_step(bool p_track_physics_step) { physics_step = p_track_physics_step; }
	bool is_tracking_physics_step() const { return physics_step; }
	// The newest sample, or a replacement of it within the same frame.
	void update_position(const Vector3 &p_position);
	// The mean velocity over the newest samples that fit, with the newest
	// one's age, in 0.2 seconds: a tracker not fed for longer reads still.
	Vector3 get_tracked_linear_velocity() const;
	void reset(const Vector3 &p_new_pos);
};
