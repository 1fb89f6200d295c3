#pragma once

#include "servers/audio/audio_effect.h"

// The equalisers, one class per band count.
// Least form: the classes scripts can name; the bands join with the audio
// server.

class AudioEffectEQ : public AudioEffect {
	TDCLASS(AudioEffectEQ, AudioEffect);
};

class AudioEffectEQ6 : public AudioEffectEQ {
	TDCLASS(AudioEffectEQ6, AudioEffectEQ);
};

class AudioEffectEQ10 : public AudioEffectEQ {
	TDCLASS(AudioEffectEQ10, AudioEffectEQ);
};

class AudioEffectEQ21 : public AudioEffectEQ {
	TDCLASS(AudioEffectEQ21, AudioEffectEQ);
};
