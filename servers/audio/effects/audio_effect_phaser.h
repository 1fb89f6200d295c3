#pragma once

#include <atomic>

#include "servers/audio/audio_effect.h"

// Six first-order all-pass stages per channel whose common corner is swept
// by a sine between two frequencies, with feedback; the chain's output is
// added to the input, which carves moving notches.
class AudioEffectPhaser : public AudioEffect {
	TDCLASS(AudioEffectPhaser, AudioEffect);
	friend class AudioEffectPhaserInstance;

	std::atomic<float> range_min{ 440 };
	std::atomic<float> range_max{ 1600 };
	std::atomic<float> rate{ 0.5f };
	std::atomic<float> feedback{ 0.7f };
	std::atomic<float> depth{ 1 };

protected:
	static void _bind_methods();

public:
	Ref<AudioEffectInstance> instance() override;
	uint64_t get_instance_bytes() const override;

	void set_range_min_hz(float p_hz);
	float get_range_min_hz() const;
	void set_range_max_hz(float p_hz);
	float get_range_max_hz() const;
	void set_rate_hz(float p_hz);
	float get_rate_hz() const;
	void set_feedback(float p_fbk);
	float get_feedback() const;
	void set_depth(float p_depth);
	float get_depth() const;
};

class AudioEffectPhaserInstance : public AudioEffectInstance {
	TDCLASS(AudioEffectPhaserInstance, AudioEffectInstance);
	friend class AudioEffectPhaser;

	// One first-order all-pass stage: unity gain, a phase shift from 0 at DC
	// to 180 degrees at half the mix rate.
	class AllpassDelay {
		float a = 0, h = 0;

	public:
		_ALWAYS_INLINE_ void delay(float d) { a = (1.f - d) / (1.f + d); }
		_ALWAYS_INLINE_ float update(float s) {
			float y = s * -a + h;
			h = y * a + s;
			return y;
		}
	};

	static constexpr int STAGES = 6;

	Ref<AudioEffectPhaser> base;
	float phase = 0;
	AudioFrame h;
	AllpassDelay allpass[2][STAGES];

public:
	void process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) override;
};
