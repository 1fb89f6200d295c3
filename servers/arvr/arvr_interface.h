#pragma once

#include "core/reference.h"

// An AR/VR device interface.
// Least form: the class scripts can name; its members join with the AR/VR
// subsystem.
class ARVRInterface : public Reference {
	TDCLASS(ARVRInterface, Reference);
};
