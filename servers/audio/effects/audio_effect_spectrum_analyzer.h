#pragma once

#include "servers/audio/audio_effect.h"

// The spectrum analyser and the instance scripts query.
// Least form: the classes scripts can name; the analysis joins with the audio
// server.

class AudioEffectSpectrumAnalyzer : public AudioEffect {
	TDCLASS(AudioEffectSpectrumAnalyzer, AudioEffect);
};

class AudioEffectSpectrumAnalyzerInstance : public AudioEffectInstance {
	TDCLASS(AudioEffectSpectrumAnalyzerInstance, AudioEffectInstance);
};
