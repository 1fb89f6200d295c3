#pragma once

#include "core/resource.h"

// A saved arrangement of audio buses.
// Least form: the class scripts can name; its buses join with the audio
// server.

class AudioBusLayout : public Resource {
	TDCLASS(AudioBusLayout, Resource);
};
