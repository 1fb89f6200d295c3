#pragma once

#include <atomic>

#include "servers/audio/audio_effect.h"
#include "servers/audio/effects/reverb.h"

// Room reverberation: one kernel per side, the right side's lines a little
// longer (by the spread) so the two sides decorrelate.
class AudioEffectReverb : public AudioEffect {
	TDCLASS(AudioEffectReverb, AudioEffect);
	friend class AudioEffectReverbInstance;

	std::atomic<float> predelay{ 150 };
	std::atomic<float> predelay_fb{ 0.4f };
	std::atomic<float> hpf{ 0 };
	std::atomic<float> room_size{ 0.8f };
	std::atomic<float> damping{ 0.5f };
	std::atomic<float> spread{ 1.0f };
	std::atomic<float> dry{ 1.0f };
	std::atomic<float> wet{ 0.5f };

protected:
	static void _bind_methods();

public:
	Ref<AudioEffectInstance> instance() override;
	uint64_t get_instance_bytes() const override;

	void set_predelay_msec(float p_msec);
	float get_predelay_msec() const;
	void set_predelay_feedback(float p_feedback);
	float get_predelay_feedback() const;
	void set_room_size(float p_size);
	float get_room_size() const;
	void set_damping(float p_damping);
	float get_damping() const;
	void set_spread(float p_spread);
	float get_spread() const;
	void set_dry(float p_dry);
	float get_dry() const;
	void set_wet(float p_wet);
	float get_wet() const;
	void set_hpf(float p_hpf);
	float get_hpf() const;
};

class AudioEffectReverbInstance : public AudioEffectInstance {
	TDCLASS(AudioEffectReverbInstance, AudioEffectInstance);
	friend class AudioEffectReverb;

public:
	// The right side's lines are longer by this many seconds (23 frames at
	// 44.1 kHz) with the spread at 1.
	static constexpr float RIGHT_SPREAD_SECONDS = 0.000521f;

private:
	Ref<AudioEffectReverb> base;
	float tmp_src[Reverb::INPUT_BUFFER_MAX_SIZE];
	float tmp_dst[Reverb::INPUT_BUFFER_MAX_SIZE];
	Reverb reverb[2];

public:
	void process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) override;
	// The kernel of one side (0 left, 1 right), for checks of its layout.
	const Reverb &get_reverb(int p_side) const { return reverb[p_side & 1]; }
	AudioEffectReverbInstance();
};
