/*
 * Buffers interleaved frames in a ring and reads them back as stereo at another rate. The producer
 * fills the staging buffer and calls write; mix interpolates over what is published and then gives
 * the used slots back. The position in offset carries over between mixes, and its whole part stays
 * equal to the read index, so the two must be reset together. setup has to succeed before frames
 * can flow.
 */
#include "servers/audio/audio_rb_resampler.h"

#include "core/error_macros.h"
#include "core/os/memory.h"

#include <cstring>

// Source frames per output frame in units of 1/8192, rounded down: 22050 to 44100 gives 4096, half
// a frame. The target rate is zero before setup, so callers check rb first.
uint32_t AudioRBResampler::_increment() const {
	return uint32_t((uint64_t(src_mix_rate) * MIX_FRAC_LEN) / target_mix_rate);
}

template <int C>
uint32_t AudioRBResampler::_resample(AudioFrame *p_dest, int p_todo, int32_t p_increment, uint32_t p_read_pos, uint32_t p_read_space) {
	// Starting from the leftover fraction makes the result count whole frames crossed: a leftover
	// of 4096 plus three steps of 4096 is 16384, so 2 frames.
	uint32_t consumed = offset & MIX_FRAC_MASK;
	const uint32_t position_mask = (1u << (rb_bits + MIX_FRAC_BITS)) - 1;
	// The last frame the producer published. The last output steps onto the
	// write position, and each output's neighbour may lie one past what was
	// published: those slots are the producer's to write, so the published
	// end is held instead of read (it is also the only sound value there).
	const uint32_t last = (p_read_pos + p_read_space - 1) & rb_mask;

	for (int i = 0; i < p_todo; i++) {
		offset = int32_t((uint32_t(offset) + uint32_t(p_increment)) & position_mask);
		consumed += p_increment;
		uint32_t pos = uint32_t(offset) >> MIX_FRAC_BITS;
		float frac = float(offset & MIX_FRAC_MASK) / float(MIX_FRAC_LEN);
		// The distance from the read index, across the wrap: in a ring of 8, position 1 is 3 ahead
		// of read index 6.
		const uint32_t ahead = (pos - p_read_pos) & rb_mask;
		if (ahead >= p_read_space) {
			pos = last;
		}
		uint32_t next = ahead + 1 >= p_read_space ? pos : ((pos + 1) & rb_mask);
		const float *v = &rb[pos * C];
		const float *v_next = &rb[next * C];
		if (C == 1) {
			float value = v[0] + (v_next[0] - v[0]) * frac;
			p_dest[i] = AudioFrame(value, value);
		} else {
			// Only the first pair of a surround frame is mixed.
			p_dest[i] = AudioFrame(v[0] + (v_next[0] - v[0]) * frac, v[1] + (v_next[1] - v[1]) * frac);
		}
	}
	return consumed >> MIX_FRAC_BITS;
}

void AudioRBResampler::write(uint32_t p_frames) {
	// Equal indices mean empty, so one slot must stay free: a ring of 8 holds 7 frames.
	FAIL_IF(p_frames >= rb_len);
	int w = rb_write_pos.load(std::memory_order_relaxed);
	for (uint32_t i = 0; i < p_frames; i++) {
		memcpy(&rb[w * channels], &read_buf[i * channels], channels * sizeof(float));
		w = (w + 1) & rb_mask;
	}
	rb_write_pos.store(w, std::memory_order_release);
}

int AudioRBResampler::get_channel_count() const {
	if (!rb) {
		return 0;
	}
	return channels;
}

int AudioRBResampler::get_num_of_ready_frames() {
	if (!rb) {
		return 0;
	}
	return int((int64_t(get_reader_space()) * MIX_FRAC_LEN) / int64_t(_increment()));
}

// False leaves p_dest untouched; true also covers a block that is partly or wholly silence.
bool AudioRBResampler::mix(AudioFrame *p_dest, int p_frames) {
	if (!rb) {
		return false;
	}
	int32_t increment = int32_t(_increment());
	// One snapshot of the producer's progress for the whole mix.
	const int read_pos = rb_read_pos.load(std::memory_order_relaxed);
	const int read_space = get_reader_space();
	const int target_todo = int(MIN((int64_t(read_space) * MIX_FRAC_LEN) / int64_t(increment), int64_t(p_frames)));

	uint32_t src_read = 0;
	switch (channels) {
		case 1:
			src_read = _resample<1>(p_dest, target_todo, increment, read_pos, read_space);
			break;
		case 2:
			src_read = _resample<2>(p_dest, target_todo, increment, read_pos, read_space);
			break;
		case 4:
			src_read = _resample<4>(p_dest, target_todo, increment, read_pos, read_space);
			break;
		case 6:
			src_read = _resample<6>(p_dest, target_todo, increment, read_pos, read_space);
			break;
	}

	if (src_read > uint32_t(read_space)) {
		src_read = read_space;
	}
	// Stored only after the slots were read, since the producer may overwrite them from here on.
	rb_read_pos.store((read_pos + int(src_read)) & rb_mask, std::memory_order_release);

	// The producer is behind: what there was fades out instead of clicking.
	if (target_todo < p_frames) {
		// With 4 frames made the factors are 1, 0.75, 0.5 and 0.25. With none the loop does not
		// run, so nothing is divided by zero.
		for (int i = 0; i < target_todo; i++) {
			p_dest[i] *= float(target_todo - i) / float(target_todo);
		}
	}
	for (int i = target_todo; i < p_frames; i++) {
		p_dest[i] = AudioFrame(0, 0);
	}
	return true;
}

Error AudioRBResampler::setup(int p_channels, int p_src_mix_rate, int p_target_mix_rate, int p_buffer_msec, int p_minbuff_needed) {
	// These are the channel counts mix has a case for.
	FAIL_IF_V(p_channels != 1 && p_channels != 2 && p_channels != 4 && p_channels != 6, ERR_INVALID_PARAMETER);
	// The step is src * 8192 / target in 32 bits and must advance.
	FAIL_IF_V(p_src_mix_rate <= 0 || p_target_mix_rate <= 0 || uint64_t(p_src_mix_rate) * MIX_FRAC_LEN > 0xFFFFFFFFu || uint64_t(p_src_mix_rate) * MIX_FRAC_LEN < uint64_t(p_target_mix_rate), ERR_INVALID_PARAMETER);

	double desired_double = MAX(0.001 * double(p_src_mix_rate) * p_buffer_msec, double(p_minbuff_needed));
	int desired_rb_len = desired_double < double(1 << MAX_RB_BITS) ? int(desired_double) : (1 << MAX_RB_BITS) - 1;
	int new_rb_bits = 0;
	// Picks the power of two strictly above the request, as one slot stays unused: 4800 frames
	// take 13 bits, a ring of 8192, and so do 4096.
	for (int i = 30; i >= 0; i--) {
		if (desired_rb_len > 0 && (desired_rb_len & (1 << i))) {
			new_rb_bits = i + 1;
			break;
		}
	}
	if (new_rb_bits > MAX_RB_BITS) {
		new_rb_bits = MAX_RB_BITS;
	}

	if (rb && (uint32_t(new_rb_bits) != rb_bits || uint32_t(p_channels) != channels)) {
		memdelete_arr(rb);
		memdelete_arr(read_buf);
		rb = nullptr;
		read_buf = nullptr;
	}

	if (!rb) {
		uint32_t len = 1u << new_rb_bits;
		float *new_rb = memnew_arr(float, len * p_channels);
		float *new_read_buf = memnew_arr(float, len * p_channels);
		// The fields are assigned only once both buffers exist; on failure rb stays null and mix
		// returns false.
		if (!new_rb || !new_read_buf) {
			if (new_rb) {
				memdelete_arr(new_rb);
			}
			if (new_read_buf) {
				memdelete_arr(new_read_buf);
			}
			FAIL_NOW_V(ERR_OUT_OF_MEMORY);
		}
		channels = p_channels;
		rb_bits = new_rb_bits;
		rb_len = len;
		rb_mask = rb_len - 1;
		rb = new_rb;
		read_buf = new_read_buf;
	}

	src_mix_rate = p_src_mix_rate;
	target_mix_rate = p_target_mix_rate;
	offset = 0;
	rb_read_pos = 0;
	rb_write_pos = 0;

	for (uint32_t i = 0; i < rb_len * channels; i++) {
		rb[i] = 0;
		read_buf[i] = 0;
	}
	return OK;
}

// A null rb is what mix and the queries test for, so they report nothing until the next setup. A
// second call does nothing.
void AudioRBResampler::clear() {
	if (!rb) {
		return;
	}
	memdelete_arr(rb);
	memdelete_arr(read_buf);
	rb = nullptr;
	read_buf = nullptr;
	offset = 0;
	rb_read_pos = 0;
	rb_write_pos = 0;
}

AudioRBResampler::~AudioRBResampler() {
	if (rb) {
		memdelete_arr(rb);
		memdelete_arr(read_buf);
	}
}
