#pragma once

#include "core/object.h"

// The AR/VR server.
// Least form: the singleton that start-up creates and the shutdown deletes.
// Interfaces, trackers and the world origin join with the AR/VR subsystem.
class ARVRServer : public Object {
	TDCLASS(ARVRServer, Object);

	static ARVRServer *singleton;

public:
	static ARVRServer *get_singleton();

	ARVRServer();
	~ARVRServer();
};
