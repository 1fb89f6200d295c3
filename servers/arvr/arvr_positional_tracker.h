#pragma once

#include "core/math/transform.h"
#include "core/object.h"
#include "core/string_name.h"
#include "servers/arvr_server.h"

class Mutex;

// One tracked device other than the headset: a hand controller, a base
// station, an anchor found in the real world. Its driver owns it, sets it
// up, registers it with the server and updates its pose; nodes read it.
// A tracker freed while still registered leaves the server's list first.
//
// Threads: the pose (orientation, position and the two tracking flags) is
// guarded by the tracker's own recursive lock, so a driver may update it on
// one thread while nodes read it on another; the other fields are not.
class ARVRPositionalTracker : public Object {
	TDCLASS(ARVRPositionalTracker, Object);

public:
	enum TrackerHand {
		TRACKER_HAND_UNKNOWN,
		TRACKER_LEFT_HAND,
		TRACKER_RIGHT_HAND,
	};

	// Joypad ids a tracker may name: the input system's device table.
	enum {
		JOYPAD_ID_MAX = 16,
	};

private:
	Mutex *lock = nullptr;
	ARVRServer::TrackerType type = ARVRServer::TRACKER_UNKNOWN;
	StringName name = "Unknown";
	int tracker_id = 0;
	int joy_id = -1;
	bool tracks_orientation = false;
	Basis orientation;
	bool tracks_position = false;
	Vector3 rw_position;
	TrackerHand hand = TRACKER_HAND_UNKNOWN;
	float rumble = 0;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_type(ARVRServer::TrackerType p_type);
	ARVRServer::TrackerType get_type() const { return type; }
	int get_tracker_id() const { return tracker_id; }
	void set_name(const String &p_name);
	StringName get_name() const { return name; }
	// -1 (none) or an id of the input system's joypad table.
	void set_joy_id(int p_joy_id);
	int get_joy_id() const { return joy_id; }

	bool get_tracks_orientation() const { return tracks_orientation; }
	// Bases that are not finite are refused: they would reach the nodes.
	void set_orientation(const Basis &p_orientation);
	Basis get_orientation() const;
	bool get_tracks_position() const { return tracks_position; }
	// In game units: the real-world position times the world scale.
	void set_position(const Vector3 &p_position);
	Vector3 get_position() const;
	void set_rw_position(const Vector3 &p_rw_position);
	Vector3 get_rw_position() const;

	void set_hand(TrackerHand p_hand);
	TrackerHand get_hand() const { return hand; }
	void set_rumble(float p_rumble);
	float get_rumble() const { return rumble; }

	Transform get_transform(bool p_adjust_by_reference_frame) const;

	ARVRPositionalTracker();
	~ARVRPositionalTracker();
};
