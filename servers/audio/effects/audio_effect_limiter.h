#pragma once

#include <atomic>

#include "servers/audio/audio_effect.h"

// Keeps every sample at or below a ceiling: a gain bringing the threshold up
// to the ceiling, a soft-clip zone, then a hard clamp. Memoryless.
class AudioEffectLimiter : public AudioEffect {
	TDCLASS(AudioEffectLimiter, AudioEffect);
	friend class AudioEffectLimiterInstance;

	std::atomic<float> threshold{ 0 };
	std::atomic<float> ceiling{ -0.1f };
	std::atomic<float> soft_clip{ 2 };
	std::atomic<float> soft_clip_ratio{ 10 };

protected:
	static void _bind_methods();

public:
	Ref<AudioEffectInstance> instance() override;
	uint64_t get_instance_bytes() const override;

	void set_threshold_db(float p_threshold);
	float get_threshold_db() const;
	void set_ceiling_db(float p_ceiling);
	float get_ceiling_db() const;
	void set_soft_clip_db(float p_soft_clip);
	float get_soft_clip_db() const;
	void set_soft_clip_ratio(float p_soft_clip);
	float get_soft_clip_ratio() const;
};

class AudioEffectLimiterInstance : public AudioEffectInstance {
	TDCLASS(AudioEffectLimiterInstance, AudioEffectInstance);
	friend class AudioEffectLimiter;

	Ref<AudioEffectLimiter> base;

public:
	void process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) override;
};
