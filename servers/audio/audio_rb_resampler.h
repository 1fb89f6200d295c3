#pragma once

#include "core/error_list.h"
#include "core/typedefs.h"
#include "servers/audio/audio_frame.h"

#include <atomic>
#include <cstdint>

// Carries interleaved float frames from a producer at its own rate to the
// mixing thread at the mix rate: a power-of-two ring with one writer and one
// reader (each moves only its own index), read with linear interpolation.
// The writer fills slots from its index and then publishes them (release);
// the reader reads only published slots, from one snapshot of both indices
// per mix. setup and clear run with the audio server lock held.
class AudioRBResampler {
	// The read position keeps 13 fraction bits in 32; the ring may use the
	// other bits, at most 18 (262144 frames).
	enum {
		MIX_FRAC_BITS = 13,
		MIX_FRAC_LEN = (1 << MIX_FRAC_BITS),
		MIX_FRAC_MASK = MIX_FRAC_LEN - 1,
		MAX_RB_BITS = 18,
	};

	uint32_t rb_bits = 0;
	uint32_t rb_len = 0;
	uint32_t rb_mask = 0;
	uint32_t channels = 0;
	uint32_t src_mix_rate = 0;
	uint32_t target_mix_rate = 0;

	std::atomic<int> rb_read_pos{ 0 };
	std::atomic<int> rb_write_pos{ 0 };

	int32_t offset = 0;
	float *read_buf = nullptr;
	float *rb = nullptr;

	uint32_t _increment() const;
	// Reads only the p_read_space frames published from p_read_pos.
	template <int C>
	uint32_t _resample(AudioFrame *p_dest, int p_todo, int32_t p_increment, uint32_t p_read_pos, uint32_t p_read_space);

public:
	_FORCE_INLINE_ void flush() {
		rb_read_pos = 0;
		rb_write_pos = 0;
		offset = 0;
	}

	_FORCE_INLINE_ int get_reader_space() const {
		int r = rb_read_pos.load(std::memory_order_acquire);
		int w = rb_write_pos.load(std::memory_order_acquire);
		if (r == w) {
			return 0;
		} else if (w > r) {
			return w - r;
		}
		return int(rb_len) - r + w;
	}

	_FORCE_INLINE_ int get_writer_space() const { return int(rb_len) - 1 - get_reader_space(); }
	_FORCE_INLINE_ float *get_write_buffer() { return read_buf; }

	// Moves p_frames frames from the staging buffer into the ring; the
	// producer writes no more than get_writer_space().
	void write(uint32_t p_frames);

	int get_channel_count() const;
	// Output frames the buffered input can make.
	int get_num_of_ready_frames();

	// Rates must be positive and src * 8192 fit in 32 bits, with the step at
	// least one unit; the ring at most MAX_RB_BITS bits.
	Error setup(int p_channels, int p_src_mix_rate, int p_target_mix_rate, int p_buffer_msec, int p_minbuff_needed);
	void clear();
	bool mix(AudioFrame *p_dest, int p_frames);

	AudioRBResampler() {}
	~AudioRBResampler();
};
