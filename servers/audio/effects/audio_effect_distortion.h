#pragma once

#include "servers/audio/audio_effect.h"

// Least form: the class scripts can name; its processing joins with the
// audio server.

class AudioEffectDistortion : public AudioEffect {
	TDCLASS(AudioEffectDistortion, AudioEffect);
};
