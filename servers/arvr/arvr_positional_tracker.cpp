/*
 * Stores a tracker's pose in real-world units together with its type, id, hand and joypad,
 * refusing poses that are not finite. Positions given in game units are divided by the server's
 * world scale on the way in and multiplied by it on the way out, so a later scale change moves
 * them too. Ids depend on which trackers the server has registered, so type and hand are best set
 * before the tracker is added, the type first because changing it resets the hand.
 */
#include "servers/arvr/arvr_positional_tracker.h"

#include "core/class_db.h"
#include "core/math/finite.h"
#include "core/os/mutex.h"

namespace {

bool arvr_is_finite(const Vector3 &p_v) {
	return is_finite(p_v);
}

bool arvr_is_finite(const Basis &p_b) {
	return is_finite(p_b);
}

} // namespace

void ARVRPositionalTracker::set_type(ARVRServer::TrackerType p_type) {
	// Setting the same type again keeps the id and hand. A fresh tracker set to TRACKER_UNKNOWN
	// therefore keeps id 0, which find_by_type_and_id refuses.
	if (type == p_type) {
		return;
	}
	type = p_type;
	hand = TRACKER_HAND_UNKNOWN;

	ARVRServer *arvr_server = ARVRServer::get_singleton();
	FAIL_NULL(arvr_server);
	tracker_id = arvr_server->get_free_tracker_id_for_type(p_type);
}

void ARVRPositionalTracker::set_name(const String &p_name) {
	name = p_name;
}

void ARVRPositionalTracker::set_joy_id(int p_joy_id) {
	// The nodes read the joypad table at this id.
	FAIL_IF(p_joy_id < -1 || p_joy_id >= JOYPAD_ID_MAX);
	joy_id = p_joy_id;
}

void ARVRPositionalTracker::set_orientation(const Basis &p_orientation) {
	FAIL_IF(!arvr_is_finite(p_orientation));
	MutexLock guard(lock);
	// The flag rises with the first accepted basis, and nothing here lowers it again.
	tracks_orientation = true;
	orientation = p_orientation;
}

Basis ARVRPositionalTracker::get_orientation() const {
	MutexLock guard(lock);
	return orientation;
}

void ARVRPositionalTracker::set_position(const Vector3 &p_position) {
	FAIL_IF(!arvr_is_finite(p_position));
	MutexLock guard(lock);
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	FAIL_NULL(arvr_server);
	real_t world_scale = arvr_server->get_world_scale();
	// Checked before the division. At scale 2 a position of (4, 0, 0) is kept as (2, 0, 0), and
	// get_position returns (6, 0, 0) once the scale is 3.
	FAIL_IF(world_scale == 0);
	// A tiny scale can carry a large position past the float range.
	const Vector3 rw = p_position / world_scale;
	FAIL_IF(!arvr_is_finite(rw));
	tracks_position = true;
	rw_position = rw;
}

Vector3 ARVRPositionalTracker::get_position() const {
	MutexLock guard(lock);
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	// Without a server there is no scale to apply, so the real-world position is returned as it
	// is.
	FAIL_NULL_V(arvr_server, rw_position);
	return rw_position * arvr_server->get_world_scale();
}

void ARVRPositionalTracker::set_rw_position(const Vector3 &p_rw_position) {
	FAIL_IF(!arvr_is_finite(p_rw_position));
	MutexLock guard(lock);
	tracks_position = true;
	rw_position = p_rw_position;
}

Vector3 ARVRPositionalTracker::get_rw_position() const {
	MutexLock guard(lock);
	return rw_position;
}

void ARVRPositionalTracker::set_hand(TrackerHand p_hand) {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	FAIL_NULL(arvr_server);
	if (hand == p_hand) {
		return;
	}
	// Only controllers have a hand; other types may hold nothing but TRACKER_HAND_UNKNOWN.
	FAIL_IF((type != ARVRServer::TRACKER_CONTROLLER) && (p_hand != ARVRPositionalTracker::TRACKER_HAND_UNKNOWN));
	hand = p_hand;
	if (type != ARVRServer::TRACKER_CONTROLLER) {
		return;
	}
	// The hand's own id is taken only if no registered controller has it. A left controller with
	// id 3 becomes 1 when 1 is free and otherwise stays 3; going back to an unknown hand keeps the
	// current id.
	if (hand == TRACKER_LEFT_HAND && !arvr_server->is_tracker_id_in_use_for_type(type, 1)) {
		tracker_id = 1;
	} else if (hand == TRACKER_RIGHT_HAND && !arvr_server->is_tracker_id_in_use_for_type(type, 2)) {
		tracker_id = 2;
	}
}

void ARVRPositionalTracker::set_rumble(float p_rumble) {
	// Negative values and NaN both fail the comparison and become 0; there is no upper limit.
	rumble = p_rumble > 0 ? p_rumble : 0;
}

Transform ARVRPositionalTracker::get_transform(bool p_adjust_by_reference_frame) const {
	Transform transform;
	transform.basis = get_orientation();
	transform.origin = get_position();
	if (p_adjust_by_reference_frame) {
		ARVRServer *arvr_server = ARVRServer::get_singleton();
		FAIL_NULL_V(arvr_server, transform);
		// The frame goes on the left so that it acts on the finished pose: a frame that only
		// translates by (-1, 0, -2) takes an origin of (1, 1, 2) to (0, 1, 0).
		transform = arvr_server->get_reference_frame() * transform;
	}
	return transform;
}

void ARVRPositionalTracker::_notification(int p_what) {
	if (p_what == NOTIFICATION_PREDELETE) {
		// A tracker freed while registered would leave the server pointing
		// at freed memory.
		// Registration takes duplicates: every entry goes.
		ARVRServer *arvr_server = ARVRServer::get_singleton();
		while (arvr_server && arvr_server->has_tracker(this)) {
			arvr_server->remove_tracker(this);
		}
	}
}

void ARVRPositionalTracker::_bind_methods() {
	BIND_CONSTANT(TRACKER_HAND_UNKNOWN);
	BIND_CONSTANT(TRACKER_LEFT_HAND);
	BIND_CONSTANT(TRACKER_RIGHT_HAND);

	ClassDB::bind_method("get_type", &ARVRPositionalTracker::get_type);
	ClassDB::bind_method("get_name", &ARVRPositionalTracker::get_name);
	ClassDB::bind_method("get_joy_id", &ARVRPositionalTracker::get_joy_id);
	ClassDB::bind_method("get_tracks_orientation", &ARVRPositionalTracker::get_tracks_orientation);
	ClassDB::bind_method("get_orientation", &ARVRPositionalTracker::get_orientation);
	ClassDB::bind_method("get_tracks_position", &ARVRPositionalTracker::get_tracks_position);
	ClassDB::bind_method("get_position", &ARVRPositionalTracker::get_position);
	ClassDB::bind_method("get_hand", &ARVRPositionalTracker::get_hand);
	ClassDB::bind_method("get_transform", &ARVRPositionalTracker::get_transform);

	ClassDB::bind_method("_set_type", &ARVRPositionalTracker::set_type);
	ClassDB::bind_method("_set_name", &ARVRPositionalTracker::set_name);
	ClassDB::bind_method("_set_joy_id", &ARVRPositionalTracker::set_joy_id);
	ClassDB::bind_method("_set_orientation", &ARVRPositionalTracker::set_orientation);
	ClassDB::bind_method("_set_rw_position", &ARVRPositionalTracker::set_rw_position);

	ClassDB::bind_method("get_rumble", &ARVRPositionalTracker::get_rumble);
	ClassDB::bind_method("set_rumble", &ARVRPositionalTracker::set_rumble);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "rumble"), "set_rumble", "get_rumble");
}

ARVRPositionalTracker::ARVRPositionalTracker() {
	lock = Mutex::create(true);
}

ARVRPositionalTracker::~ARVRPositionalTracker() {
	if (lock) {
		memdelete(lock);
		lock = nullptr;
	}
}
