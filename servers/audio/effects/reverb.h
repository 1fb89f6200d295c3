#pragma once

#include "core/typedefs.h"

#include <cstdint>

// A mono reverberation kernel: a predelay line with feedback, an optional
// one-pole high-pass, eight parallel damped feedback combs and four series
// all-passes, then a dry/wet mix. Used by one thread at a time: configured
// when its effect instance is made, then run by the mixing thread.
class Reverb {
public:
	enum {
		INPUT_BUFFER_MAX_SIZE = 1024,
	};

private:
	enum {
		MAX_COMBS = 8,
		MAX_ALLPASS = 4,
		// The shortest predelay and line, in frames.
		MIN_PREDELAY_FRAMES = 10,
		MIN_LINE_FRAMES = 5,
	};

	static const float comb_tunings[MAX_COMBS];
	static const float allpass_tunings[MAX_ALLPASS];

	struct Comb {
		int size = 0;
		float *buffer = nullptr;
		float feedback = 0;
		float damp = 0;
		float damp_h = 0;
		int pos = 0;
		int extra_spread_frames = 0;
	};

	struct AllPass {
		int size = 0;
		float *buffer = nullptr;
		int pos = 0;
		int extra_spread_frames = 0;
	};

	Comb comb[MAX_COMBS];
	AllPass allpass[MAX_ALLPASS];
	float *input_buffer = nullptr;
	float *echo_buffer = nullptr;
	int echo_buffer_size = 0;
	int echo_buffer_pos = 0;

	float hpf_h1 = 0, hpf_h2 = 0;

	struct Parameters {
		float room_size = 0.8f;
		float damp = 0.5f;
		float wet = 0.0f;
		float dry = 1.0f;
		float mix_rate = 44100;
		float extra_spread_base = 0;
		float extra_spread = 1.0f;
		float predelay = 150;
		float predelay_fb = 0.4f;
		float hpf = 0;
	} params;

	// The frames of each line, the same for the lines made and the bytes
	// told before.
	static int _line_frames(float p_tuning, float p_mix_rate, float p_extra_spread_base);
	static int _spread_frames(float p_mix_rate, float p_extra_spread_base);
	static int _echo_frames(float p_mix_rate);

	// False, holding no line, when one of them could not be had.
	bool configure_buffers();
	void update_parameters();
	void clear_buffers();

public:
	void set_room_size(float p_size);
	void set_damp(float p_damp);
	void set_wet(float p_wet);
	void set_dry(float p_dry);
	void set_predelay(float p_predelay); // Milliseconds.
	void set_predelay_feedback(float p_predelay_fb);
	void set_highpass(float p_frq);
	void set_mix_rate(float p_mix_rate);
	void set_extra_spread(float p_spread);
	void set_extra_spread_base(float p_sec);

	// p_src and p_dst are distinct; at most INPUT_BUFFER_MAX_SIZE frames are
	// read and written. Only a kernel that has its buffers may run.
	void process(const float *p_src, float *p_dst, int p_frames);
	bool has_buffers() const;

	// The bytes of the lines and buffers a kernel holds at p_mix_rate with
	// lines longer by p_extra_spread_base seconds.
	static uint64_t buffer_bytes(float p_mix_rate, float p_extra_spread_base);

	// The length of comb or all-pass line p_index, for checks of the layout.
	int get_comb_size(int p_index) const { return comb[p_index].size; }
	int get_allpass_size(int p_index) const { return allpass[p_index].size; }

	Reverb();
	~Reverb();
	Reverb(const Reverb &) = delete;
	Reverb &operator=(const Reverb &) = delete;
};
