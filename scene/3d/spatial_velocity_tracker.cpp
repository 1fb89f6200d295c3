/*
 * Estimates a node's linear velocity by dividing the distance over its recent samples by their
 * time span. Callers feed update_position, which stamps each position through _now and keeps the
 * newest at index 0; get_tracked_linear_velocity walks from there into the past. _now and _seconds
 * read the same mode flag, so stamps convert properly as long as the mode stays put while samples
 * are held.
 */
#include "scene/3d/spatial_velocity_tracker.h"

#include "core/class_db.h"
#include "core/engine.h"

uint64_t SpatialVelocityTracker::_now() const {
	if (!Engine::get_singleton()) {
		return 0; // No frames are counted without the engine.
	}
	return physics_step ? Engine::get_singleton()->get_physics_frames() : Engine::get_singleton()->get_frame_ticks();
}

void SpatialVelocityTracker::update_position(const Vector3 &p_position) {
	PositionHistory ph;
	ph.position = p_position;
	ph.frame = _now();

	// Stamps 10, 11, 11 leave two entries, so neighbours differ in time.
	if (position_history_len == 0 || position_history[0].frame != ph.frame) {
		// Runs from the oldest slot down, so each sample is copied before it is overwritten.
		for (int i = HISTORY_LENGTH - 1; i > 0; i--) {
			position_history[i] = position_history[i - 1];
		}
		position_history_len = MIN(position_history_len + 1, int(HISTORY_LENGTH));
	}
	position_history[0] = ph;
}

float SpatialVelocityTracker::_seconds(uint64_t p_ticks) const {
	if (physics_step) {
		const int per_second = Engine::get_singleton() ? Engine::get_singleton()->get_iterations_per_second() : 60;
		return float(double(p_ticks) / per_second);
	}
	return float(double(p_ticks) * 0.000001);
}

Vector3 SpatialVelocityTracker::get_tracked_linear_velocity() const {
	// The window the samples, with the newest one's age, must fit in.
	const float max_time = 1.0f / 5.0f;
	if (position_history_len == 0) {
		return Vector3();
	}
	const float base_time = _seconds(_now() - position_history[0].frame);
	Vector3 distance;
	float time = 0;
	for (int i = 0; i < position_history_len - 1; i++) {
		const float delta = _seconds(position_history[i].frame - position_history[i + 1].frame);
		// With the newest sample 0.19 s old, a pair 0.0167 s apart already exceeds 0.2 and the
		// result is zero.
		if (base_time + time + delta > max_time) {
			break;
		}
		distance += position_history[i].position - position_history[i + 1].position;
		time += delta;
	}
	// A lone sample leaves time at zero.
	return time != 0 ? distance / time : Vector3();
}

void SpatialVelocityTracker::reset(const Vector3 &p_new_pos) {
	PositionHistory ph;
	ph.position = p_new_pos;
	ph.frame = _now();
	for (int i = 0; i < HISTORY_LENGTH; i++) {
		position_history[i] = ph;
	}
	// One counted entry makes the jump to the new place add no velocity.
	position_history_len = 1;
}

void SpatialVelocityTracker::_bind_methods() {
	ClassDB::bind_method("set_track_physics_step", &SpatialVelocityTracker::set_track_physics_step);
	ClassDB::bind_method("is_tracking_physics_step", &SpatialVelocityTracker::is_tracking_physics_step);
	ClassDB::bind_method("update_position", &SpatialVelocityTracker::update_position);
	ClassDB::bind_method("get_tracked_linear_velocity", &SpatialVelocityTracker::get_tracked_linear_velocity);
	ClassDB::bind_method("reset", &SpatialVelocityTracker::reset);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "track_physics_step"), "set_track_physics_step", "is_tracking_physics_step");
}
