#pragma once

#include <atomic>

#include "core/vector.h"
#include "servers/audio/audio_effect.h"

// Two echo taps with their own delay, level and pan, and a feedback loop that
// returns the whole output low-passed and attenuated after a third delay.
// Parameters are read once per 256-frame chunk.
class AudioEffectDelay : public AudioEffect {
	TDCLASS(AudioEffectDelay, AudioEffect);
	friend class AudioEffectDelayInstance;

public:
	// Seconds of input the rings hold: more than the hints' longest delay
	// (1.5 s) twice over.
	static constexpr float MAX_DELAY_SECONDS = 3.1f;

private:
	std::atomic<float> dry{ 1.0f };

	std::atomic<bool> tap_1_active{ true };
	std::atomic<float> tap_1_delay_ms{ 250 };
	std::atomic<float> tap_1_level{ -6 };
	std::atomic<float> tap_1_pan{ 0.2f };

	std::atomic<bool> tap_2_active{ true };
	std::atomic<float> tap_2_delay_ms{ 500 };
	std::atomic<float> tap_2_level{ -12 };
	std::atomic<float> tap_2_pan{ -0.4f };

	std::atomic<bool> feedback_active{ false };
	std::atomic<float> feedback_delay_ms{ 340 };
	std::atomic<float> feedback_level{ -6 };
	std::atomic<float> feedback_lowpass{ 16000 };

	// The length of both rings at the current mix rate.
	static uint32_t _ring_length();

protected:
	static void _bind_methods();

public:
	Ref<AudioEffectInstance> instance() override;
	uint64_t get_instance_bytes() const override;

	void set_dry(float p_dry);
	float get_dry();

	void set_tap1_active(bool p_active);
	bool is_tap1_active() const;
	void set_tap1_delay_ms(float p_delay_ms);
	float get_tap1_delay_ms() const;
	void set_tap1_level_db(float p_level_db);
	float get_tap1_level_db() const;
	void set_tap1_pan(float p_pan);
	float get_tap1_pan() const;

	void set_tap2_active(bool p_active);
	bool is_tap2_active() const;
	void set_tap2_delay_ms(float p_delay_ms);
	float get_tap2_delay_ms() const;
	void set_tap2_level_db(float p_level_db);
	float get_tap2_level_db() const;
	void set_tap2_pan(float p_pan);
	float get_tap2_pan() const;

	void set_feedback_active(bool p_active);
	bool is_feedback_active() const;
	void set_feedback_delay_ms(float p_delay_ms);
	float get_feedback_delay_ms() const;
	void set_feedback_level_db(float p_level_db);
	float get_feedback_level_db() const;
	void set_feedback_lowpass(float p_lowpass);
	float get_feedback_lowpass() const;
};

class AudioEffectDelayInstance : public AudioEffectInstance {
	TDCLASS(AudioEffectDelayInstance, AudioEffectInstance);
	friend class AudioEffectDelay;

	// Parameters are read once per chunk of this many frames.
	static constexpr int CHUNK_FRAMES = 256;

	Ref<AudioEffectDelay> base;

	Vector<AudioFrame> ring_buffer;
	uint32_t ring_buffer_pos = 0;
	uint32_t ring_buffer_mask = 0;

	// The feedback ring is used up to the current feedback length, not
	// through the mask; the length is held inside the ring.
	Vector<AudioFrame> feedback_buffer;
	uint32_t feedback_buffer_pos = 0;

	AudioFrame h;

	void _process_chunk(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count);

public:
	void process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) override;
};
