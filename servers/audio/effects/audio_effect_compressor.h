#pragma once

#include "servers/audio/audio_effect.h"

// Least form: the class scripts can name; its processing joins with the
// audio server.

class AudioEffectCompressor : public AudioEffect {
	TDCLASS(AudioEffectCompressor, AudioEffect);
};

// One channel pair's compressor. The server tells it which pair it serves,
// so that a side-chain reads the same pair of another bus.
// Least form: passes the signal through until the effects land.
class AudioEffectCompressorInstance : public AudioEffectInstance {
	TDCLASS(AudioEffectCompressorInstance, AudioEffectInstance);

public:
	int current_channel = -1;

	void process(const AudioFrame *p_src, AudioFrame *p_dst, int p_frame_count) override {
		for (int i = 0; i < p_frame_count; i++) {
			p_dst[i] = p_src[i];
		}
	}
};
