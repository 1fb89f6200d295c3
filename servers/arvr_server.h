#pragma once

#include "core/array.h"
#include "core/math/transform.h"
#include "core/object.h"
#include "core/vector.h"
#include "servers/arvr/arvr_interface.h"

class ARVRPositionalTracker;
class Mutex;

// The hub of AR/VR support: the registered device interfaces and the
// primary one the rendering server draws through, the registered trackers,
// the world scale, world origin and re-centring frame that map tracking
// space into the game, and the frame timings.
//
// Threads: scripts and nodes call the server on the main thread; the
// rendering server's draw step (the render thread when rendering has one)
// calls _process, _mark_commit, get_primary_interface and
// get_world_origin. The interface and tracker lists are guarded by one
// lock, and _process walks a copy of the interfaces taken under it, so the
// main thread may change the lists while a frame is drawn.
//
// The server holds a reference to each interface but never owns trackers:
// a tracker leaves the list when it is freed.
class ARVRServer : public Object {
	TDCLASS(ARVRServer, Object);

public:
	enum TrackerType : uint32_t {
		TRACKER_CONTROLLER = 0x01,
		TRACKER_BASESTATION = 0x02,
		TRACKER_ANCHOR = 0x04,
		TRACKER_ANY_KNOWN = 0x7f,
		TRACKER_UNKNOWN = 0x80,
		TRACKER_ANY = 0xff,
	};

	enum RotationMode : uint32_t {
		RESET_FULL_ROTATION = 0,
		RESET_BUT_KEEP_TILT = 1,
		DONT_RESET_ROTATION = 2,
	};

private:
	static ARVRServer *singleton;

	Mutex *lists_lock = nullptr;
	Vector<Ref<ARVRInterface>> interfaces;
	Vector<ARVRPositionalTracker *> trackers;
	Ref<ARVRInterface> primary_interface;

	float world_scale = 1.0;
	Transform world_origin;
	Transform reference_frame;

	uint64_t last_process_usec = 0;
	uint64_t last_commit_usec = 0;
	uint64_t last_frame_usec = 0;

protected:
	static void _bind_methods();

public:
	static ARVRServer *get_singleton();

	// Game units per real-world unit. Values that are not finite or not
	// above 0 are refused: every tracked position is divided by it.
	void set_world_scale(float p_world_scale);
	float get_world_scale() const { return world_scale; }

	Transform get_world_origin() const { return world_origin; }
	void set_world_origin(const Transform &p_origin) { world_origin = p_origin; }

	Transform get_reference_frame() const { return reference_frame; }
	void center_on_hmd(RotationMode p_rotation_mode, bool p_keep_height);
	Transform get_hmd_transform();

	void add_interface(const Ref<ARVRInterface> &p_interface);
	void remove_interface(const Ref<ARVRInterface> &p_interface);
	int get_interface_count() const;
	Ref<ARVRInterface> get_interface(int p_index) const;
	Ref<ARVRInterface> find_interface(const String &p_name) const;
	Array get_interfaces() const;

	void add_tracker(ARVRPositionalTracker *p_tracker);
	void remove_tracker(ARVRPositionalTracker *p_tracker);
	int get_tracker_count() const;
	ARVRPositionalTracker *get_tracker(int p_index) const;
	ARVRPositionalTracker *find_by_type_and_id(TrackerType p_tracker_type, int p_tracker_id) const;
	bool is_tracker_id_in_use_for_type(TrackerType p_tracker_type, int p_tracker_id) const;
	int get_free_tracker_id_for_type(TrackerType p_tracker_type) const;
	bool has_tracker(const ARVRPositionalTracker *p_tracker) const;

	Ref<ARVRInterface> get_primary_interface() const;
	// A null interface is refused: clearing is clear_primary_interface_if's.
	void set_primary_interface(const Ref<ARVRInterface> &p_primary_interface);
	void clear_primary_interface_if(const Ref<ARVRInterface> &p_primary_interface);

	uint64_t get_last_process_usec() const { return last_process_usec; }
	uint64_t get_last_commit_usec() const { return last_commit_usec; }
	uint64_t get_last_frame_usec() const { return last_frame_usec; }

	// Once a drawn frame, before the viewports: every initialised interface
	// updates its state.
	void _process();
	// After the AR/VR viewports were handed over.
	void _mark_commit();

	ARVRServer();
	~ARVRServer();
};
