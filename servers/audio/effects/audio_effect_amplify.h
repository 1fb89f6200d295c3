#pragma once

#include <atomic>

#include "servers/audio/audio_effect.h"

// A gain in decibels on both channels; a change is ramped linearly in
// amplitude over one block so it does not click.
class AudioEffectAmplify : public AudioEffect {
	TDCLASS(AudioEffectAmplify, AudioEffect);
	friend class AudioEffectAmplifyInstance;

	std::atomic<float> volume_db{ 0 };

protected:
	static void _bind_methods();

public:
	Ref<AudioEffectInstance> instance() override;
	uint64_t get_instance_bytes() const override;
	void set_volume_db(float p_volume);
	float get_volume_db() const;
};

class AudioEffectAmplifyInstance : public AudioEffectInstance {
	TDCLASS(AudioEffectAmplifyInstance, AudioEffectInstance);
	friend class AudioEffectAmplify;

	Ref<AudioEffectAmplify> base;
	// The gain the next block starts from.
	float prev_volume_db = 0;

public:
	void process(const AudioFrame *p_src, AudioFrame *p_dst, int p_frame_count) override;
};
