#pragma once

#include <atomic>

#include "core/string_name.h"
#include "servers/audio/audio_effect.h"

// Dynamic range compression with makeup gain, a wet/dry mix and an optional
// side-chain: the level that drives it can come from another bus's same
// channel pair. Both sides of a pair share one envelope.
class AudioEffectCompressor : public AudioEffect {
	TDCLASS(AudioEffectCompressor, AudioEffect);
	friend class AudioEffectCompressorInstance;

	std::atomic<float> threshold{ 0 };
	std::atomic<float> ratio{ 4 };
	std::atomic<float> gain{ 0 };
	std::atomic<float> attack_us{ 20 };
	std::atomic<float> release_ms{ 250 };
	std::atomic<float> mix{ 1 };
	// Written under the audio driver lock, read by the mixing thread that
	// holds it.
	StringName sidechain;

protected:
	void _validate_property(PropertyInfo &r_property) const override;
	static void _bind_methods();

public:
	Ref<AudioEffectInstance> instance() override;
	uint64_t get_instance_bytes() const override;

	void set_threshold(float p_threshold);
	float get_threshold() const;
	void set_ratio(float p_ratio);
	float get_ratio() const;
	void set_gain(float p_gain);
	float get_gain() const;
	void set_attack_us(float p_attack_us);
	float get_attack_us() const;
	void set_release_ms(float p_release_ms);
	float get_release_ms() const;
	void set_mix(float p_mix);
	float get_mix() const;
	void set_sidechain(const StringName &p_sidechain);
	StringName get_sidechain() const;
};

// One channel pair's compressor. The server tells it which pair it serves,
// so that a side-chain reads the same pair of another bus.
class AudioEffectCompressorInstance : public AudioEffectInstance {
	TDCLASS(AudioEffectCompressorInstance, AudioEffectInstance);
	friend class AudioEffectCompressor;

	Ref<AudioEffectCompressor> base;
	float rundb = 0;

public:
	// The pair this instance serves; -1 for one the server did not make.
	int channel_index = -1;

	void process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) override;
	// The smoothed level above the threshold, in dB.
	float get_envelope_db() const { return rundb; }
};
