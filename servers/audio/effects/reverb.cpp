/*
 * Computes a mono reverb block by block: the input runs through a predelay line with feedback and
 * an optional high-pass, then through parallel damped combs whose outputs are summed, then through
 * all-pass filters in series, and is finally mixed with the dry signal. configure_buffers()
 * allocates the delay lines for the current mix rate and spread, and either all of them exist
 * afterwards or none does. process() uses the lines without checking, so has_buffers() must hold
 * before it is called. Positions and filter histories persist between blocks.
 */
#include "servers/audio/effects/reverb.h"

#include "core/os/memory.h"
#include "servers/audio/audio_effect.h"

#include <cmath>

// Delays in seconds, each the float nearest a whole number of frames at
// 44.1 kHz (1116 ... 1617 and 225 ... 556 frames).
const float Reverb::comb_tunings[MAX_COMBS] = {
	0.025306122448979593f,
	0.026938775510204082f,
	0.028956916099773241f,
	0.03074829931972789f,
	0.032244897959183672f,
	0.03380952380952381f,
	0.035306122448979592f,
	0.036666666666666667f
};

const float Reverb::allpass_tunings[MAX_ALLPASS] = {
	0.0051020408163265302f,
	0.007732426303854875f,
	0.01f,
	0.012607709750566893f
};

// Rounds to the nearest integer, ties to even, as the line lengths are laid
// out.
static int round_even(double p_value) {
	return int(std::nearbyint(p_value));
}

// The length of a line with spread frames out of p_size in use.
static int effective_length(int p_size, int p_spread_frames, float p_extra_spread) {
	// Of 1139 frames with 23 for spread, a setting of 0 uses 1116, 1 uses all 1139, and 0.5 leaves
	// out 12 (11.5 rounded to even) and uses 1127. A NaN or a setting above 1 uses the whole line.
	double unused = std::nearbyint(p_spread_frames * (1.0 - double(p_extra_spread)));
	if (!(unused >= 0)) {
		unused = 0;
	}
	int len = unused >= p_size ? 1 : p_size - int(unused);
	return len < 1 ? 1 : (len > p_size ? p_size : len);
}

// p_src and p_dst must not overlap: p_dst is zeroed and built up before p_src is read again for
// the dry part.
void Reverb::process(const float *p_src, float *p_dst, int p_frames) {
	// Frames beyond the limit are neither processed nor written, so a caller with a longer block
	// has to split it.
	if (p_frames > INPUT_BUFFER_MAX_SIZE) {
		p_frames = INPUT_BUFFER_MAX_SIZE;
	}
	if (p_frames <= 0) {
		return;
	}

	// Held in range before the conversion, so a NaN or huge predelay is the
	// shortest or the longest one.
	double predelay = std::nearbyint(double(params.mix_rate) * params.predelay * 0.001f);
	int predelay_frames;
	if (!(predelay >= MIN_PREDELAY_FRAMES)) {
		predelay_frames = MIN_PREDELAY_FRAMES;
	} else if (predelay >= echo_buffer_size) {
		predelay_frames = echo_buffer_size - 1;
	} else {
		predelay_frames = int(predelay);
	}

	for (int i = 0; i < p_frames; i++) {
		if (echo_buffer_pos >= echo_buffer_size) {
			echo_buffer_pos = 0;
		}
		// At 44,100 Hz the line has 22,051 slots; position 100 with a 100 ms predelay of 4,410
		// frames gives -4,310, which wraps to slot 17,741.
		int read_pos = echo_buffer_pos - predelay_frames;
		while (read_pos < 0) {
			read_pos += echo_buffer_size;
		}
		// The sum is what gets stored, so an echo comes round again scaled by predelay_fb on each
		// pass.
		float in = AudioEffect::flushed(echo_buffer[read_pos] * params.predelay_fb + p_src[i]);
		echo_buffer[echo_buffer_pos] = in;
		input_buffer[i] = in;
		// The combs add into p_dst, so it has to start from zero.
		p_dst[i] = 0;
		echo_buffer_pos++;
	}

	if (params.hpf > 0) {
		// One-pole high-pass with its corner at 6000 Hz times the setting. hp_a1 and hp_a2 cancel,
		// so a constant input dies away; hpf_h1 holds the previous input and hpf_h2 the previous
		// output.
		float hpaux = float(std::exp(-2.0 * M_PI * 6000.0 * params.hpf / params.mix_rate));
		float hp_a1 = (1.0f + hpaux) / 2.0f;
		float hp_a2 = -(1.0f + hpaux) / 2.0f;
		float hp_b1 = hpaux;
		for (int i = 0; i < p_frames; i++) {
			float in = input_buffer[i];
			input_buffer[i] = in * hp_a1 + hpf_h1 * hp_a2 + hpf_h2 * hp_b1;
			hpf_h2 = input_buffer[i];
			hpf_h1 = in;
		}
	}

	// Each line's state is kept in locals while it runs: stores through the
	// float buffers could otherwise alias it, and it would be reloaded every
	// frame.
	for (int i = 0; i < MAX_COMBS; i++) {
		Comb &c = comb[i];
		// Recomputed per block, so a new spread needs no reallocation. The position is checked
		// against the limit before each access, which covers a line that has just become shorter.
		const int size_limit = effective_length(c.size, c.extra_spread_frames, params.extra_spread);
		float *buffer = c.buffer;
		const float feedback = c.feedback;
		const float damp = c.damp;
		const float damp_inv = 1.0f - damp;
		float damp_h = c.damp_h;
		int pos = c.pos;
		for (int j = 0; j < p_frames; j++) {
			if (pos >= size_limit) {
				pos = 0;
			}
			float out = AudioEffect::flushed(buffer[pos] * feedback);
			// This sits inside the feedback loop, so high frequencies lose more on every round
			// trip than low ones.
			out = out * damp_inv + damp_h * damp; // Lowpass.
			damp_h = out;
			buffer[pos] = input_buffer[j] + out;
			p_dst[j] += out;
			pos++;
		}
		c.damp_h = damp_h;
		c.pos = pos;
	}

	static const float allpass_feedback = 0.7f;
	for (int i = 0; i < MAX_ALLPASS; i++) {
		AllPass &a = allpass[i];
		const int size_limit = effective_length(a.size, a.extra_spread_frames, params.extra_spread);
		float *buffer = a.buffer;
		int pos = a.pos;
		for (int j = 0; j < p_frames; j++) {
			if (pos >= size_limit) {
				pos = 0;
			}
			float aux = buffer[pos];
			// An impulse of 1 into an empty line stores 1 and outputs -0.7; when it comes round,
			// 0.7 is stored and 1 - 0.49 = 0.51 comes out.
			float stored = AudioEffect::flushed(allpass_feedback * aux + p_dst[j]);
			buffer[pos] = stored;
			p_dst[j] = aux - allpass_feedback * stored;
			pos++;
		}
		a.pos = pos;
	}

	static const float wet_scale = 0.6f;
	for (int i = 0; i < p_frames; i++) {
		p_dst[i] = p_src[i] * params.dry + params.wet * wet_scale * p_dst[i];
	}
}

// Room size and damping feed values cached in the combs, hence the update; wet, dry, predelay and
// spread are read directly by process() and are just stored.
void Reverb::set_room_size(float p_size) {
	params.room_size = p_size;
	update_parameters();
}

void Reverb::set_damp(float p_damp) {
	params.damp = p_damp;
	update_parameters();
}

void Reverb::set_wet(float p_wet) {
	params.wet = p_wet;
}

void Reverb::set_dry(float p_dry) {
	params.dry = p_dry;
}

void Reverb::set_predelay(float p_predelay) {
	params.predelay = p_predelay;
}

void Reverb::set_predelay_feedback(float p_predelay_fb) {
	params.predelay_fb = p_predelay_fb;
}

void Reverb::set_highpass(float p_frq) {
	if (p_frq > 1) {
		p_frq = 1;
	}
	// Written as a negated comparison so that a NaN also becomes 0, which switches the high-pass
	// off.
	if (!(p_frq >= 0)) {
		p_frq = 0;
	}
	params.hpf = p_frq;
}

void Reverb::set_extra_spread(float p_spread) {
	params.extra_spread = p_spread;
}

// Frees and reallocates every delay line, so the sounding tail is lost. The result is not passed
// on; has_buffers() tells whether it worked.
void Reverb::set_mix_rate(float p_mix_rate) {
	params.mix_rate = p_mix_rate;
	configure_buffers();
}

void Reverb::set_extra_spread_base(float p_sec) {
	params.extra_spread_base = p_sec;
	configure_buffers();
}

// The first comb's tuning at 48,000 Hz is 1214.69 frames, rounded to 1215 before the spread is
// added.
int Reverb::_line_frames(float p_tuning, float p_mix_rate, float p_extra_spread_base) {
	int len = round_even(double(p_tuning) * p_mix_rate) + _spread_frames(p_mix_rate, p_extra_spread_base);
	return len < MIN_LINE_FRAMES ? int(MIN_LINE_FRAMES) : len;
}

int Reverb::_spread_frames(float p_mix_rate, float p_extra_spread_base) {
	return round_even(double(p_extra_spread_base) * p_mix_rate);
}

// Half a second of predelay plus one frame.
int Reverb::_echo_frames(float p_mix_rate) {
	// At 48,000 Hz this is 24,001 frames. The lower bound leaves room for the shortest predelay at
	// very low rates.
	int frames = int(p_mix_rate * 0.5f + 1);
	return frames < MIN_PREDELAY_FRAMES + 1 ? int(MIN_PREDELAY_FRAMES + 1) : frames;
}

// Uses the same length helpers as configure_buffers(), so the figure matches what is allocated; a
// change to the lines has to go through those helpers or be made in both.
uint64_t Reverb::buffer_bytes(float p_mix_rate, float p_extra_spread_base) {
	uint64_t frames = uint64_t(INPUT_BUFFER_MAX_SIZE) + uint64_t(_echo_frames(p_mix_rate));
	for (int i = 0; i < MAX_COMBS; i++) {
		frames += uint64_t(_line_frames(comb_tunings[i], p_mix_rate, p_extra_spread_base));
	}
	for (int i = 0; i < MAX_ALLPASS; i++) {
		frames += uint64_t(_line_frames(allpass_tunings[i], p_mix_rate, p_extra_spread_base));
	}
	return frames * sizeof(float);
}

// A line of p_frames zeros, or null (reported) when it cannot be had.
static float *zeroed_line(int p_frames) {
	float *line = memnew_arr(float, p_frames);
	if (line) {
		for (int j = 0; j < p_frames; j++) {
			line[j] = 0;
		}
	}
	return line;
}

bool Reverb::configure_buffers() {
	clear_buffers();

	for (int i = 0; i < MAX_COMBS; i++) {
		Comb &c = comb[i];
		c.extra_spread_frames = _spread_frames(params.mix_rate, params.extra_spread_base);
		const int len = _line_frames(comb_tunings[i], params.mix_rate, params.extra_spread_base);
		c.buffer = zeroed_line(len);
		c.pos = 0;
		c.size = c.buffer ? len : 0;
	}

	for (int i = 0; i < MAX_ALLPASS; i++) {
		AllPass &a = allpass[i];
		a.extra_spread_frames = _spread_frames(params.mix_rate, params.extra_spread_base);
		const int len = _line_frames(allpass_tunings[i], params.mix_rate, params.extra_spread_base);
		a.buffer = zeroed_line(len);
		a.pos = 0;
		a.size = a.buffer ? len : 0;
	}

	echo_buffer_size = _echo_frames(params.mix_rate);
	echo_buffer = zeroed_line(echo_buffer_size);
	echo_buffer_pos = 0;

	// If one line could not be had, the others are released too, so no half-built set remains.
	if (!has_buffers()) {
		clear_buffers();
		return false;
	}
	return true;
}

bool Reverb::has_buffers() const {
	for (int i = 0; i < MAX_COMBS; i++) {
		if (!comb[i].buffer) {
			return false;
		}
	}
	for (int i = 0; i < MAX_ALLPASS; i++) {
		if (!allpass[i].buffer) {
			return false;
		}
	}
	return input_buffer && echo_buffer;
}

void Reverb::update_parameters() {
	// Comb feedback and the damping low-pass, the same for all combs.
	float room_offset = 0.7f;
	float room_scale = 0.28f;
	// A room size of 0.5 gives 0.84. The result is held between 0.7 and 0.98, and a NaN becomes
	// 0.98; staying below 1 is what makes the combs decay.
	float feedback = params.room_size * room_scale + room_offset;
	if (feedback < 0.7f) {
		feedback = 0.7f;
	}
	if (!(feedback <= 0.98f)) {
		feedback = 0.98f;
	}
	float damp_corner = (params.damp + 1.0f) / 2.0f;
	// At 44,100 Hz a setting of 0 puts the corner at 2500 Hz and gives 0.70, while 1 puts it at
	// 10,000 Hz and gives 0.24. The coefficient is the share of the previous output kept in the
	// comb's low-pass.
	float damp = float(std::exp(-2.0 * M_PI * 10000.0 * damp_corner * damp_corner / params.mix_rate));
	// Zero turns the low-pass into a pass-through; a NaN would stay in the comb's history for
	// good.
	if (!std::isfinite(damp)) {
		damp = 0;
	}
	for (int i = 0; i < MAX_COMBS; i++) {
		comb[i].feedback = feedback;
		comb[i].damp = damp;
	}
}

// Pointers are nulled and sizes zeroed, so calling this twice is harmless. input_buffer is left
// alone, as its size does not depend on the mix rate.
void Reverb::clear_buffers() {
	if (echo_buffer) {
		memdelete_arr(echo_buffer);
		echo_buffer = nullptr;
	}
	echo_buffer_size = 0;
	for (int i = 0; i < MAX_COMBS; i++) {
		if (comb[i].buffer) {
			memdelete_arr(comb[i].buffer);
		}
		comb[i].buffer = nullptr;
		comb[i].size = 0;
	}
	for (int i = 0; i < MAX_ALLPASS; i++) {
		if (allpass[i].buffer) {
			memdelete_arr(allpass[i].buffer);
		}
		allpass[i].buffer = nullptr;
		allpass[i].size = 0;
	}
}

Reverb::Reverb() {
	// Has to come first: configure_buffers() ends with has_buffers(), which also demands
	// input_buffer and would otherwise release every line again.
	input_buffer = memnew_arr(float, INPUT_BUFFER_MAX_SIZE);
	configure_buffers();
	update_parameters();
}

Reverb::~Reverb() {
	memdelete_arr(input_buffer);
	clear_buffers();
}
