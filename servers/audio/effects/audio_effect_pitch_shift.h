#pragma once

#include <atomic>

#include "servers/audio/audio_effect.h"

// A phase-vocoder pitch shifter for one channel: overlapping frames are
// analysed with a short-time Fourier transform, each bin's true frequency is
// estimated from its phase advance, bins move to the scaled frequency and
// the frame is resynthesised by overlap-add. Its state lives in fixed arrays
// sized for the longest frame, so running it allocates nothing.
class DAXPitchShift {
public:
	// The longest frame the shifter supports, in samples.
	static constexpr int MAX_FRAME_LENGTH = 8192;

private:
	float input_fifo[MAX_FRAME_LENGTH];
	float output_fifo[MAX_FRAME_LENGTH];
	float fft_work[2 * MAX_FRAME_LENGTH];
	float last_phase[MAX_FRAME_LENGTH / 2 + 1];
	float phase_sum[MAX_FRAME_LENGTH / 2 + 1];
	float output_accum[2 * MAX_FRAME_LENGTH];
	float analysis_freq[MAX_FRAME_LENGTH];
	float analysis_magn[MAX_FRAME_LENGTH];
	float synthesis_freq[MAX_FRAME_LENGTH];
	float synthesis_magn[MAX_FRAME_LENGTH];
	// Write position in input_fifo; 0 until the shifter first runs.
	int fifo_pos = 0;
	// The Hann window of window_size samples, made when the shifter first
	// runs at that size (the same values the per-sample formula gives).
	double window[MAX_FRAME_LENGTH];
	int window_size = 0;

public:
	// In-place radix-2 complex transform of p_frame_size values stored
	// interleaved (real, imaginary); p_sign -1 forward, +1 inverse, unscaled.
	static void daxFft(float *p_buffer, int p_frame_size, int p_sign);

	// Reads p_sample_count samples at a stride of p_stride from p_input and
	// writes as many to p_output. The frame size is a power of two up to
	// MAX_FRAME_LENGTH that p_oversampling divides, the same at every call.
	void PitchShift(float p_pitch_shift, int p_sample_count, int p_frame_size, int p_oversampling, float p_sample_rate, const float *p_input, float *p_output, int p_stride);

	DAXPitchShift();
};

// Raises or lowers the pitch of a bus by a constant factor without changing
// its tempo; the output lags by three quarters of a 2,048-sample frame.
class AudioEffectPitchShift : public AudioEffect {
	TDCLASS(AudioEffectPitchShift, AudioEffect);
	friend class AudioEffectPitchShiftInstance;

	std::atomic<float> pitch_scale{ 1.0f };

protected:
	static void _bind_methods();

public:
	Ref<AudioEffectInstance> instance() override;
	uint64_t get_instance_bytes() const override;

	void set_pitch_scale(float p_pitch_scale);
	float get_pitch_scale() const;
};

class AudioEffectPitchShiftInstance : public AudioEffectInstance {
	TDCLASS(AudioEffectPitchShiftInstance, AudioEffectInstance);
	friend class AudioEffectPitchShift;

	// The frame and its overlap the effect always uses.
	static constexpr int FRAME_SIZE = 2048;
	static constexpr int OVERSAMPLING = 4;

	Ref<AudioEffectPitchShift> base;
	DAXPitchShift shifter_left;
	DAXPitchShift shifter_right;

public:
	void process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) override;
};
