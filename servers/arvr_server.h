#pragma once

#include "core/math/transform.h"
#include "core/object.h"
#include "servers/arvr/arvr_interface.h"

// The AR/VR server: the primary interface the rendering server draws
// through, and the world origin the eyes are placed from.
// Least form: one interface, the primary one, set directly; the interface
// list, trackers and the script interface join with the AR/VR subsystem.
class ARVRServer : public Object {
	TDCLASS(ARVRServer, Object);

	static ARVRServer *singleton;

	Transform world_origin;
	Ref<ARVRInterface> primary_interface;
	uint64_t last_commit_usec = 0;
	uint64_t commit_count = 0;

public:
	static ARVRServer *get_singleton();

	Transform get_world_origin() const { return world_origin; }
	void set_world_origin(const Transform &p_origin) { world_origin = p_origin; }
	Ref<ARVRInterface> get_primary_interface() const { return primary_interface; }
	void set_primary_interface(const Ref<ARVRInterface> &p_interface) { primary_interface = p_interface; }

	// Lets the interfaces update once; called before the viewports are
	// drawn.
	void _process();
	// Records that a frame was handed to the headset.
	void _mark_commit();
	uint64_t get_last_commit_usec() const { return last_commit_usec; }
	uint64_t get_commit_count() const { return commit_count; }

	ARVRServer();
	~ARVRServer();
};
