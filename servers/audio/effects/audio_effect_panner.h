#pragma once

#include <atomic>

#include "servers/audio/audio_effect.h"

// A balance control: as pan moves right the left channel fades and its share
// moves into the right channel, and the other way round.
class AudioEffectPanner : public AudioEffect {
	TDCLASS(AudioEffectPanner, AudioEffect);
	friend class AudioEffectPannerInstance;

	std::atomic<float> pan{ 0 };

protected:
	static void _bind_methods();

public:
	Ref<AudioEffectInstance> instance() override;
	uint64_t get_instance_bytes() const override;
	void set_pan(float p_pan);
	float get_pan() const;
};

class AudioEffectPannerInstance : public AudioEffectInstance {
	TDCLASS(AudioEffectPannerInstance, AudioEffectInstance);
	friend class AudioEffectPanner;

	Ref<AudioEffectPanner> base;

public:
	void process(const AudioFrame *p_src, AudioFrame *p_dst, int p_frame_count) override;
};
