#pragma once

#include "core/math/vector2.h"
#include "core/vector.h"
#include "servers/audio/audio_effect.h"

#include <atomic>

// A measuring effect: passes the bus through and keeps a few seconds of
// magnitude spectra that scripts query from their own thread.
class AudioEffectSpectrumAnalyzer : public AudioEffect {
	TDCLASS(AudioEffectSpectrumAnalyzer, AudioEffect);
	friend class AudioEffectSpectrumAnalyzerInstance;

public:
	enum FFT_Size : int {
		FFT_SIZE_256,
		FFT_SIZE_512,
		FFT_SIZE_1024,
		FFT_SIZE_2048,
		FFT_SIZE_4096,
		FFT_SIZE_MAX
	};

private:
	// More history than this (seconds, two and a half times the hint's
	// longest) is not kept: a huge length would ask for gigabytes.
	static constexpr float MAX_BUFFER_LENGTH = 10.0f;

	std::atomic<float> buffer_length{ 2 };
	std::atomic<float> tapback_pos{ 0.01f };
	std::atomic<FFT_Size> fft_size{ FFT_SIZE_1024 };

	// The spectra the history keeps and the bins of each, at the current mix
	// rate and buffer length.
	void _history_shape(int64_t &r_spectra, int &r_bins) const;

protected:
	static void _bind_methods();

public:
	Ref<AudioEffectInstance> instance() override;
	uint64_t get_instance_bytes() const override;

	void set_buffer_length(float p_seconds);
	float get_buffer_length() const;
	void set_tap_back_pos(float p_seconds);
	float get_tap_back_pos() const;
	void set_fft_size(FFT_Size p_fft_size);
	FFT_Size get_fft_size() const;
};

// The ring of spectra is allocated once and written in place by the mixing
// thread; queries read it without a lock and may see a spectrum that is
// partly old and partly new. Its values are stored and loaded as relaxed
// atomics; the newest index is released by the mixing thread and acquired
// by queries, so the newest spectrum is seen whole; the capture time is a
// relaxed atomic.
class AudioEffectSpectrumAnalyzerInstance : public AudioEffectInstance {
	TDCLASS(AudioEffectSpectrumAnalyzerInstance, AudioEffectInstance);
	friend class AudioEffectSpectrumAnalyzer;

public:
	enum MagnitudeMode : int {
		MAGNITUDE_AVERAGE,
		MAGNITUDE_MAX,
	};

private:
	Ref<AudioEffectSpectrumAnalyzer> base;

	// history_size spectra of bin_count frames each, one block; written in
	// place through history_write, never reallocated after instance().
	Vector<AudioFrame> history;
	AudioFrame *history_write = nullptr;
	Vector<float> capture;
	int capture_pos = 0;
	int bin_count = 0;
	int history_size = 0;
	std::atomic<int> history_pos{ 0 };
	float mix_rate = 44100;
	std::atomic<uint64_t> last_capture_time{ 0 };

protected:
	static void _bind_methods();

public:
	void process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) override;

	Vector2 get_magnitude_for_frequency_range(float p_begin, float p_end, MagnitudeMode p_mode = MAGNITUDE_MAX) const;
	// The same query as asked at engine clock p_now_usec (microseconds),
	// which may lie before the last capture: the clock is read by a thread
	// that the mixing thread can overtake.
	Vector2 magnitude_at_time(uint64_t p_now_usec, float p_begin, float p_end, MagnitudeMode p_mode) const;
	uint64_t get_last_capture_time() const { return last_capture_time.load(std::memory_order_relaxed); }
	int get_history_size() const { return history_size; }
};
