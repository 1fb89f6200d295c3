#pragma once

#include "core/object.h"

// A tracked controller or anchor.
// Least form: the class scripts can name; its members join with the AR/VR
// subsystem.
class ARVRPositionalTracker : public Object {
	TDCLASS(ARVRPositionalTracker, Object);
};
