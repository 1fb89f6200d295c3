#pragma once

#include <atomic>

#include "core/vector.h"
#include "servers/audio/audio_effect.h"

// Stereo width around the mid signal, plus either a delayed right channel or
// a delayed mid signal added to the left and taken from the right.
class AudioEffectStereoEnhance : public AudioEffect {
	TDCLASS(AudioEffectStereoEnhance, AudioEffect);
	friend class AudioEffectStereoEnhanceInstance;

	std::atomic<float> pan_pullout{ 1 };
	std::atomic<float> time_pullout{ 0 };
	std::atomic<float> surround{ 0 };

	// The ring's length at the current mix rate.
	static uint32_t _ring_length();

protected:
	static void _bind_methods();

public:
	Ref<AudioEffectInstance> instance() override;
	uint64_t get_instance_bytes() const override;

	void set_pan_pullout(float p_amount);
	float get_pan_pullout() const;
	void set_time_pullout(float p_amount);
	float get_time_pullout() const;
	void set_surround(float p_amount);
	float get_surround() const;
};

class AudioEffectStereoEnhanceInstance : public AudioEffectInstance {
	TDCLASS(AudioEffectStereoEnhanceInstance, AudioEffectInstance);
	friend class AudioEffectStereoEnhance;

	// The longest delay the ring holds, in seconds.
	static constexpr float MAX_DELAY_SECONDS = 0.052f;

	Ref<AudioEffectStereoEnhance> base;
	Vector<float> delay_ring;
	uint32_t ring_mask = 0;
	uint32_t ring_pos = 0;

public:
	void process(const AudioFrame *p_src, AudioFrame *p_dst, int p_frame_count) override;
};
