#pragma once

#include <atomic>

#include "core/vector.h"
#include "servers/audio/audio_effect.h"

// Up to four delayed, slowly modulated, low-passed and panned copies of the
// input added to it. Parameters are read once per 256-frame chunk.
class AudioEffectChorus : public AudioEffect {
	TDCLASS(AudioEffectChorus, AudioEffect);
	friend class AudioEffectChorusInstance;

public:
	static constexpr int MAX_VOICES = 4;
	// Seconds of input the ring holds: far more than the longest delay and
	// depth the hints offer (50 + 20 ms); longer ones read it modulo its
	// length.
	static constexpr float RING_SECONDS = 0.24f;
	// Cutoffs at or above this leave a voice unfiltered.
	static constexpr float MS_CUTOFF_MAX = 16000;

private:
	struct Voice {
		std::atomic<float> delay{ 12 };
		std::atomic<float> rate{ 1 };
		std::atomic<float> depth{ 0 };
		std::atomic<float> level{ 0 };
		std::atomic<float> cutoff{ MS_CUTOFF_MAX };
		std::atomic<float> pan{ 0 };
	} voice[MAX_VOICES];

	std::atomic<int> voice_count{ 2 };
	std::atomic<float> wet{ 0.5f };
	std::atomic<float> dry{ 1.0f };

	// The ring's length at the current mix rate.
	static uint32_t _ring_length();

protected:
	void _validate_property(PropertyInfo &r_property) const override;
	static void _bind_methods();

public:
	Ref<AudioEffectInstance> instance() override;
	uint64_t get_instance_bytes() const override;

	void set_voice_count(int p_voices);
	int get_voice_count() const;

	void set_voice_delay_ms(int p_voice, float p_delay_ms);
	float get_voice_delay_ms(int p_voice) const;
	void set_voice_rate_hz(int p_voice, float p_rate_hz);
	float get_voice_rate_hz(int p_voice) const;
	void set_voice_depth_ms(int p_voice, float p_depth_ms);
	float get_voice_depth_ms(int p_voice) const;
	void set_voice_level_db(int p_voice, float p_level_db);
	float get_voice_level_db(int p_voice) const;
	void set_voice_cutoff_hz(int p_voice, float p_cutoff_hz);
	float get_voice_cutoff_hz(int p_voice) const;
	void set_voice_pan(int p_voice, float p_pan);
	float get_voice_pan(int p_voice) const;

	void set_wet(float p_amount);
	float get_wet() const;
	void set_dry(float p_amount);
	float get_dry() const;

	AudioEffectChorus();
};

class AudioEffectChorusInstance : public AudioEffectInstance {
	TDCLASS(AudioEffectChorusInstance, AudioEffectInstance);
	friend class AudioEffectChorus;

	// Parameters are read once per chunk of this many frames.
	static constexpr int CHUNK_FRAMES = 256;

	Ref<AudioEffectChorus> base;
	Vector<AudioFrame> audio_buffer;
	uint32_t buffer_pos = 0;
	uint32_t buffer_mask = 0;
	AudioFrame filter_h[AudioEffectChorus::MAX_VOICES];
	uint64_t cycles[AudioEffectChorus::MAX_VOICES] = {};

	void _process_chunk(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count);

public:
	void process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) override;
};
