#pragma once

#include "core/resource.h"

// An effect on an audio bus and its per-bus instance.
// Least form: the classes scripts can name; processing joins with the audio
// server.

class AudioEffect : public Resource {
	TDCLASS(AudioEffect, Resource);
};

class AudioEffectInstance : public Reference {
	TDCLASS(AudioEffectInstance, Reference);
};
