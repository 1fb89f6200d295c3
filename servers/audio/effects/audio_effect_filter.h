#pragma once

#include "servers/audio/audio_effect.h"

// The filter effects, one class per filter shape.
// Least form: the classes scripts can name; the filtering joins with the
// audio server.

class AudioEffectFilter : public AudioEffect {
	TDCLASS(AudioEffectFilter, AudioEffect);
};

class AudioEffectLowPassFilter : public AudioEffectFilter {
	TDCLASS(AudioEffectLowPassFilter, AudioEffectFilter);
};

class AudioEffectHighPassFilter : public AudioEffectFilter {
	TDCLASS(AudioEffectHighPassFilter, AudioEffectFilter);
};

class AudioEffectBandPassFilter : public AudioEffectFilter {
	TDCLASS(AudioEffectBandPassFilter, AudioEffectFilter);
};

class AudioEffectNotchFilter : public AudioEffectFilter {
	TDCLASS(AudioEffectNotchFilter, AudioEffectFilter);
};

class AudioEffectBandLimitFilter : public AudioEffectFilter {
	TDCLASS(AudioEffectBandLimitFilter, AudioEffectFilter);
};

class AudioEffectLowShelfFilter : public AudioEffectFilter {
	TDCLASS(AudioEffectLowShelfFilter, AudioEffectFilter);
};

class AudioEffectHighShelfFilter : public AudioEffectFilter {
	TDCLASS(AudioEffectHighShelfFilter, AudioEffectFilter);
};
