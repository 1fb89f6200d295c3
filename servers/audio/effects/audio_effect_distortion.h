/*
 * Declares a distortion effect in two parts: a resource whose settings are atomics, so one thread
 * can set them while another reads them, and an instance that reads them through base and keeps
 * the filter state of one stream.
 */
#pragma once

#include <atomic>

#include "servers/audio/audio_effect.h"

// Waveshaping of the band below keep_hf_hz; the band above passes by.
class AudioEffectDistortion : public AudioEffect {
	TDCLASS(AudioEffectDistortion, AudioEffect);
	friend class AudioEffectDistortionInstance;

public:
	// The order must match the names in the enum hint of _bind_methods(), which pairs them with
	// these values by position.
	enum Mode : int {
		MODE_CLIP,
		MODE_ATAN,
		MODE_LOFI,
		MODE_OVERDRIVE,
		MODE_WAVESHAPE,
	};

private:
	std::atomic<Mode> mode{ MODE_CLIP };
	std::atomic<float> pre_gain{ 0 };
	std::atomic<float> post_gain{ 0 };
	std::atomic<float> keep_hf_hz{ 16000 };
	std::atomic<float> drive{ 0 };

protected:
	static void _bind_methods();

public:
	Ref<AudioEffectInstance> instance() override;
	uint64_t get_instance_bytes() const override;

	void set_mode(Mode p_mode);
	Mode get_mode() const;
	void set_pre_gain(float p_pre_gain);
	float get_pre_gain() const;
	void set_keep_hf_hz(float p_keep_hf_hz);
	float get_keep_hf_hz() const;
	void set_drive(float p_drive);
	float get_drive() const;
	void set_post_gain(float p_post_gain);
	float get_post_gain() const;
};

class AudioEffectDistortionInstance : public AudioEffectInstance {
	TDCLASS(AudioEffectDistortionInstance, AudioEffectInstance);
	friend class AudioEffectDistortion;

	Ref<AudioEffectDistortion> base;
	// Low-pass state per channel, 0 left and 1 right, carried from one process() call to the next.
	float h[2] = { 0, 0 };

public:
	void process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) override;
};
