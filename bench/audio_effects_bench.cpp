// The bus effects over 60 s of stereo 44.1 kHz pink noise, in the mixer's
// 1,024-frame blocks: each effect against a plain loop of its own kernel with
// nothing around it (the floor; aim: within 1.5x), the equalisers, filters
// and reverb also against sox doing the same work on the same noise (the
// peer; aim: at least as fast), and a bus of EQ21, compressor, reverb and
// limiter as the server runs it (aim: under 3% of a core). Each engine case
// also counts the allocations its process calls make (aim: none).
#include "bench_allocations.h"
#include "bench_engine.h"
#include "bench_pair.h"
#include "bench_temp_dir.h"

#include "servers/audio/audio_filter_sw.h"
#include "servers/audio/effects/audio_effect_amplify.h"
#include "servers/audio/effects/audio_effect_chorus.h"
#include "servers/audio/effects/audio_effect_compressor.h"
#include "servers/audio/effects/audio_effect_delay.h"
#include "servers/audio/effects/audio_effect_distortion.h"
#include "servers/audio/effects/audio_effect_eq.h"
#include "servers/audio/effects/audio_effect_filter.h"
#include "servers/audio/effects/audio_effect_limiter.h"
#include "servers/audio/effects/audio_effect_panner.h"
#include "servers/audio/effects/audio_effect_phaser.h"
#include "servers/audio/effects/audio_effect_pitch_shift.h"
#include "servers/audio/effects/audio_effect_reverb.h"
#include "servers/audio/effects/audio_effect_spectrum_analyzer.h"
#include "servers/audio/effects/audio_effect_stereo_enhance.h"
#include "servers/audio/effects/eq.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Sends about sixty seconds of generated stereo noise through each bus effect and through
// hand-written loops of the same signal processing, block by block, to compare their cost. Three
// runners hold the timing: run_engine drives an effect instance made by a factory, run_floor
// drives a lambda whose captured buffers last across blocks, and run_sox times a whole child
// process. The equaliser and low-pass floors take their coefficients from the engine's own design
// classes, so both sides run the same sections. bus_chain stands apart, timing one block per
// iteration through four effects in a row.
const int FX_RATE = 44100;
const int FX_BLOCK = 1024;
// 60 s in whole blocks.
const int FX_FRAMES = (FX_RATE * 60 / FX_BLOCK) * FX_BLOCK;

// Pink noise (white noise through a three-pole 1/f approximation), made once,
// and the same frames as raw 32-bit floats for sox.
struct PinkNoise {
	// FX_FRAMES long: 2,646,000 / 1,024 rounds down to 2,583 blocks, or 2,644,992 frames. The
	// runners step by whole blocks and rely on this to stay inside the vector.
	std::vector<AudioFrame> frames;
	// Stays empty when no temporary file could be created, and the destructor then has nothing to
	// remove.
	std::string raw_path;

	PinkNoise() {
		frames.resize(FX_FRAMES);
		// A fixed seed gives the same noise in each run, so timings that depend on the signal stay
		// comparable.
		uint32_t seed = 2024;
		float b[2][3] = {};
		for (int i = 0; i < FX_FRAMES; i++) {
			float side[2];
			for (int c = 0; c < 2; c++) {
				// The unsigned product wraps at 32 bits, which is the generator's modulus. Reading
				// the result as signed and dividing by 2^31 spreads it over about -1 to 1.
				seed = seed * 1664525u + 1013904223u;
				float white = float(int32_t(seed) / 2147483648.0);
				// Each side has its own three filter memories. The sides draw alternate numbers
				// from one generator, so left and right differ.
				b[c][0] = 0.99765f * b[c][0] + white * 0.0990460f;
				b[c][1] = 0.96300f * b[c][1] + white * 0.2965164f;
				b[c][2] = 0.57000f * b[c][2] + white * 1.0526913f;
				side[c] = (b[c][0] + b[c][1] + b[c][2] + white * 0.1848f) * 0.12f;
			}
			frames[i] = AudioFrame(side[0], side[1]);
		}
		std::string name = bench_temp_path("pink-XXXXXX");
		// mkstemp replaces the X characters in place, so it needs the string's own writable
		// buffer.
		int fd = mkstemp(&name[0]);
		if (fd >= 0) {
			FILE *f = fdopen(fd, "wb");
			// Written as raw memory, which relies on AudioFrame being two adjacent floats, left
			// then right. That is the layout run_sox declares with f32 and two channels.
			fwrite(frames.data(), sizeof(AudioFrame), frames.size(), f);
			fclose(f);
			raw_path = name;
		}
	}
	~PinkNoise() {
		if (!raw_path.empty()) {
			unlink(raw_path.c_str());
		}
	}
};

PinkNoise &pink() {
	// A function-local static: the noise is generated on first use, and its destructor removes the
	// temporary file at normal exit.
	static PinkNoise noise;
	return noise;
}

// The engine's effect over the noise: a fresh instance (made outside the
// timing, as the server makes it when the bus changes), then every block.
void run_engine(benchmark::State &state, const std::function<Ref<AudioEffect>()> &p_make) {
	bench_ensure_core();
	// The first call to pink generates the noise and writes the file, which has to happen before
	// the timed loop.
	const std::vector<AudioFrame> &in = pink().frames;
	std::vector<AudioFrame> out(FX_BLOCK);
	Ref<AudioEffect> effect = p_make();
	uint64_t allocations = 0;
	for (auto _ : state) {
		state.PauseTiming();
		Ref<AudioEffectInstance> fx = effect->instance();
		// Counting starts once the instance exists and stops before it is released, so making and
		// freeing it stay out of the tally.
		bench_count_allocations(true);
		state.ResumeTiming();
		for (int at = 0; at < FX_FRAMES; at += FX_BLOCK) {
			fx->process(&in[at], out.data(), FX_BLOCK);
		}
		benchmark::DoNotOptimize(out.data());
		state.PauseTiming();
		allocations += bench_count_allocations(false);
		fx.unref();
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * FX_FRAMES);
	// The total over all iterations, not an average, so a single allocation anywhere shows up.
	state.counters["allocations_in_process"] = double(allocations);
}

// A floor over the noise: p_kernel(src, dst, count) holds its own state.
void run_floor(benchmark::State &state, const std::function<void(const AudioFrame *, AudioFrame *, int)> &p_kernel) {
	const std::vector<AudioFrame> &in = pink().frames;
	std::vector<AudioFrame> out(FX_BLOCK);
	for (auto _ : state) {
		for (int at = 0; at < FX_FRAMES; at += FX_BLOCK) {
			// The kernel outlives the iterations, so its filter memories and rings run on from the
			// end of the noise into its start, whereas run_engine begins each pass with a new
			// instance.
			p_kernel(&in[at], out.data(), FX_BLOCK);
		}
		benchmark::DoNotOptimize(out.data());
	}
	state.SetItemsProcessed(state.iterations() * FX_FRAMES);
}

// sox reading the same noise and running p_effects, writing nothing.
void run_sox(benchmark::State &state, const std::string &p_effects) {
	// The measured time covers the shell, the start of sox and the reading of the file as well as
	// the effect itself.
	const std::string command = "sox -t f32 -r 44100 -c 2 " + pink().raw_path + " -n " + p_effects + " 2>/dev/null";
	for (auto _ : state) {
		// A missing sox also arrives here, as the shell then returns a non-zero status. The case
		// is reported as an error and not as a very fast run.
		if (system(command.c_str()) != 0) {
			state.SkipWithError("sox failed");
			break;
		}
	}
	state.SetItemsProcessed(state.iterations() * FX_FRAMES);
}

// --- Gain effects ---

void amplify_engine(benchmark::State &state) {
	run_engine(state, [] {
		Ref<AudioEffectAmplify> fx(memnew(AudioEffectAmplify));
		fx->set_volume_db(-6);
		return Ref<AudioEffect>(fx);
	});
}

void amplify_floor(benchmark::State &state) {
	// 0.1151... is ln(10)/20, which turns decibels into a natural exponent: exp(-6 * 0.1151) is
	// about 0.501. The later floors use the same factor.
	const float g = float(std::exp(-6 * 0.11512925464970228));
	run_floor(state, [g](const AudioFrame *s, AudioFrame *d, int n) {
		for (int i = 0; i < n; i++) {
			d[i] = s[i] * g;
		}
	});
}

void panner_engine(benchmark::State &state) {
	run_engine(state, [] {
		Ref<AudioEffectPanner> fx(memnew(AudioEffectPanner));
		fx->set_pan(0.3f);
		return Ref<AudioEffect>(fx);
	});
}

void panner_floor(benchmark::State &state) {
	// A pan of 0.3 to the right leaves 1 - 0.3 = 0.7 of the left channel in place and moves the
	// rest over: an input of l = 1, r = 0 becomes l = 0.7, r = 0.3.
	const float lg = 0.7f, rg = 1.0f;
	run_floor(state, [=](const AudioFrame *s, AudioFrame *d, int n) {
		for (int i = 0; i < n; i++) {
			d[i].l = s[i].l * lg + s[i].r * (1 - rg);
			d[i].r = s[i].r * rg + s[i].l * (1 - lg);
		}
	});
}

void stereo_enhance_engine(benchmark::State &state) {
	run_engine(state, [] {
		Ref<AudioEffectStereoEnhance> fx(memnew(AudioEffectStereoEnhance));
		fx->set_pan_pullout(1.5f);
		fx->set_time_pullout(10);
		return Ref<AudioEffect>(fx);
	});
}

void stereo_enhance_floor(benchmark::State &state) {
	std::vector<float> ring(4096);
	uint32_t pos = 0;
	run_floor(state, [&](const AudioFrame *s, AudioFrame *d, int n) {
		for (int i = 0; i < n; i++) {
			float c = (s[i].l + s[i].r) * 0.5f;
			// Widens each side's distance from the centre: l = 1, r = 0 has the centre 0.5 and
			// becomes 1.25 and -0.25.
			float l = c + (s[i].l - c) * 1.5f;
			float r = c + (s[i].r - c) * 1.5f;
			ring[pos & 4095] = r;
			d[i].l = l;
			// 441 frames are the 10 ms set in the engine case. The size is a power of two, so the
			// mask also wraps the unsigned underflow at the start: (0 - 441) & 4095 is 3655, a
			// slot still holding silence.
			d[i].r = ring[(pos - 441) & 4095];
			pos++;
		}
	});
}

// --- Equalisers: parallel band resonators summed with their gains ---

std::function<Ref<AudioEffect>()> make_eq(int p_bands) {
	// Returns a factory and not an effect, so run_engine decides when it is made. A band count
	// other than 6 or 10 gives the 21-band version.
	return [p_bands] {
		Ref<AudioEffectEQ> fx;
		if (p_bands == 6) {
			fx = Ref<AudioEffectEQ>(memnew(AudioEffectEQ6));
		} else if (p_bands == 10) {
			fx = Ref<AudioEffectEQ>(memnew(AudioEffectEQ10));
		} else {
			fx = Ref<AudioEffectEQ>(memnew(AudioEffectEQ21));
		}
		for (int i = 0; i < fx->get_band_count(); i++) {
			// The gains repeat as -2, 0 and 2 dB. EqBands computes the same pattern for the floor,
			// so the two formulas have to change together.
			fx->set_band_gain_db(i, float(i % 3) * 2 - 2);
		}
		return Ref<AudioEffect>(fx);
	};
}

// The bands' coefficients as the kernel makes them.
struct EqBands {
	std::vector<float> c1, c2, c3, gain;
	explicit EqBands(int p_preset) {
		EQ eq;
		eq.set_mix_rate(FX_RATE);
		eq.set_preset_band_mode(EQ::Preset(p_preset));
		for (int i = 0; i < eq.get_band_count(); i++) {
			EQ::BandProcess p = eq.get_band_processor(i);
			c1.push_back(p.get_c1());
			c2.push_back(p.get_c2());
			c3.push_back(p.get_c3());
			gain.push_back(float(std::exp((float(i % 3) * 2 - 2) * 0.11512925464970228)));
		}
	}
};

void eq_floor(benchmark::State &state, int p_preset) {
	EqBands bands(p_preset);
	const int n_bands = int(bands.c1.size());
	// Per band and side: the two past inputs and outputs.
	std::vector<float> h(n_bands * 8, 0.0f);
	run_floor(state, [&](const AudioFrame *s, AudioFrame *d, int n) {
		for (int i = 0; i < n; i++) {
			float l = 0, r = 0;
			for (int b = 0; b < n_bands; b++) {
				// Eight values per band: slots 0 and 1 are the last two left inputs, 2 and 3 the
				// last two left outputs, and 4 to 7 the same for the right side.
				float *hb = &h[b * 8];
				// The resonator is y = c1 * (x - x two frames ago) + c3 * (last y) - c2 * (y
				// before that). It has to read the history before the shifts below, which move the
				// older slot first so that no value is lost.
				float yl = bands.c1[b] * (s[i].l - hb[1]) + bands.c3[b] * hb[2] - bands.c2[b] * hb[3];
				hb[1] = hb[0];
				hb[0] = s[i].l;
				hb[3] = hb[2];
				hb[2] = yl;
				float yr = bands.c1[b] * (s[i].r - hb[5]) + bands.c3[b] * hb[6] - bands.c2[b] * hb[7];
				hb[5] = hb[4];
				hb[4] = s[i].r;
				hb[7] = hb[6];
				hb[6] = yr;
				// The gain is applied to the sum only. The history keeps the unscaled output, so
				// the gain does not enter the feedback.
				l += yl * bands.gain[b];
				r += yr * bands.gain[b];
			}
			d[i] = AudioFrame(l, r);
		}
	});
}

// The same resonators as sox biquads, one after another (the same sums).
std::string eq_sox_effects(int p_preset) {
	EqBands bands(p_preset);
	std::string effects;
	char text[160];
	for (size_t b = 0; b < bands.c1.size(); b++) {
		// sox takes b0 b1 b2 a0 a1 a2 and subtracts the feedback terms, hence the turned signs of
		// c3 and c2. Nine significant digits are enough to carry a float through text unchanged.
		snprintf(text, sizeof(text), " biquad %.9g 0 %.9g 1 %.9g %.9g", bands.c1[b], -bands.c1[b], -bands.c3[b], bands.c2[b]);
		effects += text;
	}
	return effects;
}

void eq6_engine(benchmark::State &state) {
	run_engine(state, make_eq(6));
}
void eq6_floor(benchmark::State &state) {
	eq_floor(state, EQ::PRESET_6_BANDS);
}
void eq6_sox(benchmark::State &state) {
	run_sox(state, eq_sox_effects(EQ::PRESET_6_BANDS));
}
void eq10_engine(benchmark::State &state) {
	run_engine(state, make_eq(10));
}
void eq10_floor(benchmark::State &state) {
	eq_floor(state, EQ::PRESET_10_BANDS);
}
void eq21_engine(benchmark::State &state) {
	run_engine(state, make_eq(21));
}
void eq21_floor(benchmark::State &state) {
	eq_floor(state, EQ::PRESET_21_BANDS);
}
void eq21_sox(benchmark::State &state) {
	run_sox(state, eq_sox_effects(EQ::PRESET_21_BANDS));
}

// --- Filters: one to four identical biquad sections ---

std::function<Ref<AudioEffect>()> make_lowpass(int p_stages) {
	return [p_stages] {
		Ref<AudioEffectLowPassFilter> fx(memnew(AudioEffectLowPassFilter));
		fx->set_cutoff(2000);
		fx->set_resonance(0.5f);
		// The enumeration starts at 0 for a single stage, so four stages are value 3.
		fx->set_db(AudioEffectFilter::FilterDB(p_stages - 1));
		return Ref<AudioEffect>(fx);
	};
}

void lowpass_floor(benchmark::State &state, int p_stages) {
	AudioFilterSW design;
	design.set_mode(AudioFilterSW::LOWPASS);
	design.set_cutoff(2000);
	design.set_resonance(0.5f);
	design.set_sampling_rate(FX_RATE);
	design.set_stages(p_stages);
	AudioFilterSW::Coeffs c;
	// The settings above all have to be in place before this call, which derives the coefficients
	// from them.
	design.prepare_coefficients(&c);
	std::vector<float> h(p_stages * 8, 0.0f);
	run_floor(state, [&](const AudioFrame *s, AudioFrame *d, int n) {
		for (int i = 0; i < n; i++) {
			float l = s[i].l, r = s[i].r;
			for (int k = 0; k < p_stages; k++) {
				float *hk = &h[k * 8];
				// The feedback terms are added here, so a1 and a2 come from the design with their
				// signs already turned.
				float yl = c.b0 * l + c.b1 * hk[0] + c.b2 * hk[1] + c.a1 * hk[2] + c.a2 * hk[3];
				hk[1] = hk[0];
				hk[0] = l;
				hk[3] = hk[2];
				hk[2] = yl;
				float yr = c.b0 * r + c.b1 * hk[4] + c.b2 * hk[5] + c.a1 * hk[6] + c.a2 * hk[7];
				hk[5] = hk[4];
				hk[4] = r;
				hk[7] = hk[6];
				hk[6] = yr;
				// Each section's output is the next one's input. This is a cascade, unlike the
				// equaliser, whose bands all read the same input.
				l = yl;
				r = yr;
			}
			d[i] = AudioFrame(l, r);
		}
	});
}

std::string lowpass_sox_effects(int p_stages) {
	std::string effects;
	for (int i = 0; i < p_stages; i++) {
		// -2 asks sox for the two-pole form, and the q suffix makes 0.5 a Q value, matching one
		// biquad section of the floor.
		effects += " lowpass -2 2000 0.5q";
	}
	return effects;
}

void lowpass1_engine(benchmark::State &state) {
	run_engine(state, make_lowpass(1));
}
void lowpass1_floor(benchmark::State &state) {
	lowpass_floor(state, 1);
}
void lowpass1_sox(benchmark::State &state) {
	run_sox(state, lowpass_sox_effects(1));
}
void lowpass4_engine(benchmark::State &state) {
	run_engine(state, make_lowpass(4));
}
void lowpass4_floor(benchmark::State &state) {
	lowpass_floor(state, 4);
}
void lowpass4_sox(benchmark::State &state) {
	run_sox(state, lowpass_sox_effects(4));
}

// --- Time effects ---

void chorus_engine(benchmark::State &state) {
	run_engine(state, [] { return Ref<AudioEffect>(memnew(AudioEffectChorus)); });
}

// The default two voices: a sine-swept, interpolated read from the ring, a
// one-pole low-pass and a panned gain each, added to the dry input.
void chorus_floor(benchmark::State &state) {
	const int mask = 16383;
	std::vector<AudioFrame> ring(mask + 1);
	uint32_t ring_pos = 0;
	// Sweep depths of 2 and 3 ms, turned into frames at 44.1 frames per millisecond. The delays
	// below are 15 and 20 ms in the same unit: 661.5 rounded to 662, and 882.
	const float depth[2] = { 2 * 44.1f, 3 * 44.1f };
	const uint32_t delay[2] = { 662, 882 };
	const double rate[2] = { 0.8, 1.2 };
	// Coefficient of a one-pole low-pass at 8,000 Hz, about 0.32: that share of the old value is
	// kept in each frame.
	const float k = float(std::exp(-2.0 * M_PI * 8000 / FX_RATE));
	const float vol_l[2] = { 0.5f, 0.25f }, vol_r[2] = { 0.25f, 0.5f };
	double phase[2] = { 0, 0 };
	AudioFrame memory[2];
	run_floor(state, [&](const AudioFrame *s, AudioFrame *d, int n) {
		for (int i = 0; i < n; i++) {
			// The whole block goes into the ring before either voice reads it, and the output
			// starts as the dry signal that both voices add to.
			ring[(ring_pos + i) & mask] = s[i];
			d[i] = s[i];
		}
		for (int v = 0; v < 2; v++) {
			const float step = float(rate[v] / FX_RATE);
			float ph = float(phase[v]);
			AudioFrame m = memory[v];
			for (int i = 0; i < n; i++) {
				float wave = std::sin(ph * 2.0f * float(M_PI)) * depth[v];
				// floor and not truncation, so that the fraction stays a forward step for negative
				// sweeps too: -2.25 splits into -3 and 0.75.
				int64_t whole = int64_t(std::floor(wave));
				float frac = wave - float(whole);
				// A larger sweep reads further back, and the interpolation goes towards the next
				// older frame. The sweep reaches at most 133 frames against a delay of 882, and 89
				// against 662, so the read stays behind the write position. Unsigned wrap handles
				// a negative whole.
				uint32_t pos = ring_pos + i - delay[v] - uint32_t(whole);
				AudioFrame val = ring[pos & mask];
				AudioFrame next = ring[(pos - 1) & mask];
				val.l += (next.l - val.l) * frac;
				val.r += (next.r - val.r) * frac;
				m.l = val.l * (1 - k) + m.l * k;
				m.r = val.r * (1 - k) + m.r * k;
				d[i].l += m.l * vol_l[v];
				d[i].r += m.r * vol_r[v];
				ph += step;
				// Keeps the phase between 0 and 1, so precision does not fade as the run goes on.
				ph -= std::floor(ph);
			}
			memory[v] = m;
			phase[v] = ph;
		}
		// Moved only after both voices are done, since both count their positions from the start
		// of the block.
		ring_pos += n;
	});
}

void delay_engine(benchmark::State &state) {
	run_engine(state, [] {
		Ref<AudioEffectDelay> fx(memnew(AudioEffectDelay));
		fx->set_feedback_active(true);
		return Ref<AudioEffect>(fx);
	});
}

// Two taps from a ring and a low-passed feedback loop.
void delay_floor(benchmark::State &state) {
	std::vector<AudioFrame> ring(32768), feedback(FX_RATE);
	uint32_t pos = 0;
	uint32_t fb_pos = 0;
	// In frames at 44.1 kHz, the taps are 250 and 500 ms and the feedback loop 340 ms. The ring of
	// 32,768 holds the longest tap, and only the first 14,994 slots of the feedback buffer are
	// used.
	const uint32_t tap1 = 11025, tap2 = 22050, fb_len = 14994;
	const AudioFrame v1(0.4f, 0.6f), v2(0.35f, 0.15f);
	const float lpf_c = float(std::exp(-2.0 * M_PI * 16000 / FX_RATE)), lpf_ic = 1 - lpf_c, fb_level = 0.5f;
	AudioFrame h;
	run_floor(state, [&](const AudioFrame *s, AudioFrame *d, int n) {
		for (int i = 0; i < n; i++) {
			ring[pos & 32767] = s[i];
			AudioFrame out = s[i] + ring[(pos - tap1) & 32767] * v1 + ring[(pos - tap2) & 32767] * v2;
			// The slot is read before it is overwritten below, so it holds what was stored one
			// full loop earlier.
			out += feedback[fb_pos];
			// One-pole low-pass with the feedback level folded into the input term: for a constant
			// signal h settles at half of out, so the repeats die away.
			h = out * (lpf_ic * fb_level) + h * lpf_c;
			feedback[fb_pos] = h;
			d[i] = out;
			if (++fb_pos >= fb_len) {
				fb_pos = 0;
			}
			pos++;
		}
	});
}

void phaser_engine(benchmark::State &state) {
	run_engine(state, [] { return Ref<AudioEffect>(memnew(AudioEffectPhaser)); });
}

// Six swept first-order all-pass stages a side with feedback.
void phaser_floor(benchmark::State &state) {
	float a1 = 0, phase = 0;
	float zm[2][6] = {};
	AudioFrame h;
	// The sweep limits as fractions of half the sample rate, about 0.020 and 0.073.
	const float dmin = 440.0f / (FX_RATE / 2.0f), dmax = 1600.0f / (FX_RATE / 2.0f);
	const float increment = float(2.0 * M_PI * 0.5 / FX_RATE);
	run_floor(state, [&](const AudioFrame *s, AudioFrame *d, int n) {
		for (int i = 0; i < n; i++) {
			phase += increment;
			if (phase >= float(2.0 * M_PI)) {
				phase -= float(2.0 * M_PI);
			}
			// Maps the sine from -1..1 to 0..1 and then between the limits. The resulting
			// coefficient moves between about 0.96 at the low end and 0.86 at the high end.
			float dd = dmin + (dmax - dmin) * ((std::sin(phase) + 1.f) / 2.f);
			a1 = (1.f - dd) / (1.f + dd);
			float side[2] = { s[i].l + h.l * 0.7f, s[i].r + h.r * 0.7f };
			for (int c = 0; c < 2; c++) {
				float y = side[c];
				for (int k = 0; k < 6; k++) {
					float out = y * -a1 + zm[c][k];
					// Uses the stage's input y together with its output, so it has to run before y
					// is replaced for the next stage.
					zm[c][k] = out * a1 + y;
					y = out;
				}
				side[c] = y;
			}
			// Only the wet signal is fed back. The dry input is added for the output alone.
			h = AudioFrame(side[0], side[1]);
			d[i] = AudioFrame(s[i].l + side[0], s[i].r + side[1]);
		}
	});
}

// --- Reverb: per side a predelay echo, eight damped combs, four all-passes ---

void reverb_engine(benchmark::State &state) {
	run_engine(state, [] { return Ref<AudioEffect>(memnew(AudioEffectReverb)); });
}

// The reverb state of one channel. Positions and damping memories are members, so tails continue
// from one block into the next.
struct ReverbFloorSide {
	std::vector<float> echo = std::vector<float>(FX_RATE);
	int echo_pos = 0;
	std::vector<float> comb[8], allpass[4];
	int comb_pos[8] = {}, allpass_pos[4] = {};
	float damp_h[8] = {};

	// p_spread lengthens each comb and all-pass line. The right side uses 23, making its first
	// comb 1,139 frames against 1,116 on the left, so the two tails differ.
	explicit ReverbFloorSide(int p_spread) {
		static const int combs[8] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
		static const int allpasses[4] = { 225, 341, 441, 556 };
		for (int i = 0; i < 8; i++) {
			comb[i].assign(combs[i] + p_spread, 0.0f);
		}
		for (int i = 0; i < 4; i++) {
			allpass[i].assign(allpasses[i] + p_spread, 0.0f);
		}
	}

	void process(const float *p_src, float *p_dst, float *p_input, int p_frames) {
		const int predelay = 6615;
		const float feedback = 0.924f, damp = 0.5f;
		for (int i = 0; i < p_frames; i++) {
			if (echo_pos >= int(echo.size())) {
				echo_pos = 0;
			}
			// 6,615 frames are 150 ms. Near the start of the buffer the index turns negative and
			// wraps: position 100 reads slot 100 - 6,615 + 44,100 = 37,585.
			int read = echo_pos - predelay;
			if (read < 0) {
				read += int(echo.size());
			}
			// The sum is written back to the echo line, so the predelay repeats itself at 0.4 of
			// its level each time round. The combs read this value from p_input.
			float in = echo[read] * 0.4f + p_src[i];
			echo[echo_pos++] = in;
			p_input[i] = in;
			p_dst[i] = 0;
		}
		// The combs run in parallel: each reads p_input and adds to p_dst, which was cleared
		// above. One comb handles the whole block before the next, with its position and damping
		// kept in locals and stored back afterwards.
		for (int c = 0; c < 8; c++) {
			float *buffer = comb[c].data();
			int size = int(comb[c].size());
			int pos = comb_pos[c];
			float h = damp_h[c];
			for (int j = 0; j < p_frames; j++) {
				if (pos >= size) {
					pos = 0;
				}
				float out = buffer[pos] * feedback;
				// Half of the new value and half of the previous output: a low-pass inside the
				// loop, so high frequencies fade faster with each pass.
				out = out * (1.0f - damp) + h * damp;
				h = out;
				buffer[pos] = p_input[j] + out;
				p_dst[j] += out;
				pos++;
			}
			comb_pos[c] = pos;
			damp_h[c] = h;
		}
		for (int a = 0; a < 4; a++) {
			float *buffer = allpass[a].data();
			int size = int(allpass[a].size());
			int pos = allpass_pos[a];
			for (int j = 0; j < p_frames; j++) {
				if (pos >= size) {
					pos = 0;
				}
				float aux = buffer[pos];
				// The all-passes run in series, in place on p_dst. The line is updated first
				// because the output uses the new entry: the result is aux - 0.7 * (0.7 * aux +
				// input), or 0.51 * aux - 0.7 * input.
				buffer[pos] = 0.7f * aux + p_dst[j];
				p_dst[j] = aux - 0.7f * buffer[pos];
				pos++;
			}
			allpass_pos[a] = pos;
		}
		for (int i = 0; i < p_frames; i++) {
			// The dry signal at full level plus 0.3 of the tail. p_src must therefore stay a
			// separate buffer from p_dst.
			p_dst[i] = p_src[i] + 0.5f * 0.6f * p_dst[i];
		}
	}
};

void reverb_floor(benchmark::State &state) {
	ReverbFloorSide left(0), right(23);
	// Scratch for one channel at a time, sized for one block, so n must not exceed FX_BLOCK.
	float src[FX_BLOCK], dst[FX_BLOCK], input[FX_BLOCK];
	run_floor(state, [&](const AudioFrame *s, AudioFrame *d, int n) {
		for (int i = 0; i < n; i++) {
			src[i] = s[i].l;
		}
		left.process(src, dst, input, n);
		for (int i = 0; i < n; i++) {
			d[i].l = dst[i];
			src[i] = s[i].r;
		}
		right.process(src, dst, input, n);
		for (int i = 0; i < n; i++) {
			d[i].r = dst[i];
		}
	});
}

void reverb_sox(benchmark::State &state) {
	run_sox(state, " reverb");
}

// --- Dynamics ---

void compressor_engine(benchmark::State &state) {
	run_engine(state, [] {
		Ref<AudioEffectCompressor> fx(memnew(AudioEffectCompressor));
		fx->set_threshold(-12);
		return Ref<AudioEffect>(fx);
	});
}

// A peak detector in dB, attack and release smoothing, and the gain back.
void compressor_floor(benchmark::State &state) {
	const float inv_threshv = float(1.0 / std::exp(-12 * 0.11512925464970228));
	// Time constants of 20 microseconds and 250 ms as the share kept per frame: about 0.32 for the
	// attack and 0.9999 for the release.
	const float attack = float(std::exp(-1.0 / (20e-6 * FX_RATE))), release = float(std::exp(-1.0 / (0.25 * FX_RATE)));
	// A ratio of 4 gives -0.75: for 4 dB of smoothed overshoot the gain drops by 3 dB.
	const float q = (1.0f - 4.0f) / 4.0f;
	float rundb = 0;
	run_floor(state, [&](const AudioFrame *s, AudioFrame *d, int n) {
		for (int i = 0; i < n; i++) {
			float peak = std::max(std::fabs(s[i].l), std::fabs(s[i].r));
			float overdb = 2.08136892f * float(std::log(double(peak) * inv_threshv) * 8.685889638065037);
			// Written as a negation so that NaN is caught too. Silence arrives as negative
			// infinity, from the logarithm of 0, and also becomes 0.
			if (!(overdb >= 0)) {
				overdb = 0;
			}
			rundb = overdb + (rundb - overdb) * (overdb > rundb ? attack : release);
			d[i] = s[i] * float(std::exp(rundb * q * 0.11512925464970228));
		}
	});
}

void limiter_engine(benchmark::State &state) {
	run_engine(state, [] {
		Ref<AudioEffectLimiter> fx(memnew(AudioEffectLimiter));
		fx->set_threshold_db(-6);
		return Ref<AudioEffect>(fx);
	});
}

void limiter_floor(benchmark::State &state) {
	const float ceildb = -0.1f, threshdb = -6, sc = -2;
	const float ceiling = float(std::exp(ceildb * 0.11512925464970228));
	// Raises the threshold to the ceiling: -0.1 - (-6) = 5.9 dB, a factor of about 1.97.
	const float makeup = float(std::exp((ceildb - threshdb) * 0.11512925464970228));
	const float scv = float(std::exp(sc * 0.11512925464970228));
	const float sccomp = std::fabs((ceildb - sc) / (10 + ceildb - sc));
	run_floor(state, [=](const AudioFrame *s, AudioFrame *d, int n) {
		// No state links one sample to another, so the frames are treated as a flat run of 2 * n
		// floats.
		const float *src = reinterpret_cast<const float *>(s);
		float *dst = reinterpret_cast<float *>(d);
		for (int i = 0; i < n * 2; i++) {
			float spl = src[i] * makeup;
			float sign = spl < 0 ? -1.0f : 1.0f;
			float a = std::fabs(spl);
			if (a > scv) {
				a = scv + float(std::exp((float(std::log(a) * 8.685889638065037) - ceildb) * sccomp * 0.11512925464970228));
			}
			dst[i] = sign * std::min(a, ceiling);
		}
	});
}

void distortion_engine(benchmark::State &state) {
	run_engine(state, [] {
		Ref<AudioEffectDistortion> fx(memnew(AudioEffectDistortion));
		fx->set_drive(0.4f);
		return Ref<AudioEffect>(fx);
	});
}

// The clip shaper on the band below keep_hf_hz, the band above added back.
void distortion_floor(benchmark::State &state) {
	const float lpf_c = float(std::exp(-2.0 * M_PI * 16000 / FX_RATE)), lpf_ic = 1 - lpf_c;
	// With a drive of 0.4 the exponent is about 0.6. Being below 1, it lifts quiet samples: 0.25
	// becomes about 0.44.
	const float clip_exp = 1.0001f - 0.4f;
	float h[2] = {};
	run_floor(state, [&](const AudioFrame *s, AudioFrame *d, int n) {
		const float *src = reinterpret_cast<const float *>(s);
		float *dst = reinterpret_cast<float *>(d);
		for (int i = 0; i < n * 2; i++) {
			// Samples alternate between the sides, so i & 1 picks the filter memory: 0 for left, 1
			// for right.
			float lp = lpf_ic * src[i] + lpf_c * h[i & 1];
			h[i & 1] = lp;
			float m = std::min(1.0f, std::pow(std::fabs(lp), clip_exp));
			dst[i] = (lp < 0 ? -m : m) + (src[i] - lp);
		}
	});
}

// --- Spectral effects ---

void pitch_shift_engine(benchmark::State &state) {
	run_engine(state, [] {
		Ref<AudioEffectPitchShift> fx(memnew(AudioEffectPitchShift));
		fx->set_pitch_scale(1.5f);
		return Ref<AudioEffect>(fx);
	});
}

// Per side and hop of 512 frames: a windowed 2,048-point transform each
// way, each bin's magnitude and phase and back, and the overlap-add.
void pitch_shift_floor(benchmark::State &state) {
	const int size = 2048, hop = 512;
	std::vector<float> window(size);
	for (int k = 0; k < size; k++) {
		// A raised cosine, 0 at the first point and 1 in the middle at k = 1,024. Blocks start 512
		// frames apart, so four windows overlap at any frame.
		window[k] = float(-0.5 * std::cos(2.0 * M_PI * k / size) + 0.5);
	}
	std::vector<float> fifo[2], accum[2], work(size * 2), phase_sum(size / 2 + 1), last_phase(size / 2 + 1);
	for (int c = 0; c < 2; c++) {
		fifo[c].assign(size, 0.0f);
		accum[c].assign(size * 2, 0.0f);
	}
	int fill = 0;
	run_floor(state, [&](const AudioFrame *s, AudioFrame *d, int n) {
		for (int i = 0; i < n; i++) {
			// New frames fill the last 512 slots of the input window while finished output is read
			// from the front of the accumulator, so the sound leaves later than it came in.
			fifo[0][size - hop + fill] = s[i].l;
			fifo[1][size - hop + fill] = s[i].r;
			d[i] = AudioFrame(accum[0][fill], accum[1][fill]);
			if (++fill < hop) {
				continue;
			}
			fill = 0;
			for (int c = 0; c < 2; c++) {
				for (int k = 0; k < size; k++) {
					work[2 * k] = fifo[c][k] * window[k];
					work[2 * k + 1] = 0;
				}
				DAXPitchShift::daxFft(work.data(), size, -1);
				for (int k = 0; k <= size / 2; k++) {
					// In double precision, as the kernel's phase arithmetic is.
					double re = work[2 * k], im = work[2 * k + 1];
					double magn = 2 * std::sqrt(re * re + im * im);
					double phase = std::atan2(im, re);
					phase_sum[k] += float(phase - last_phase[k]);
					last_phase[k] = float(phase);
					work[2 * k] = float(magn * std::cos(double(phase_sum[k])));
					work[2 * k + 1] = float(magn * std::sin(double(phase_sum[k])));
				}
				DAXPitchShift::daxFft(work.data(), size, 1);
				for (int k = 0; k < size; k++) {
					accum[c][k] += window[k] * work[2 * k] * (2.0f / (size / 2 * 4));
				}
				// The accumulator is twice the window, and its upper half is not written by the
				// overlap-add. Sliding by one hop therefore brings in zeros for the next sum. The
				// ranges overlap, hence memmove.
				memmove(accum[c].data(), accum[c].data() + hop, size * sizeof(float));
				memmove(fifo[c].data(), fifo[c].data() + hop, (size - hop) * sizeof(float));
			}
		}
	});
}

void spectrum_engine(benchmark::State &state) {
	// Captures are stamped with the platform's clock.
	bench_ensure_os(Size2(64, 64), false);
	run_engine(state, [] { return Ref<AudioEffect>(memnew(AudioEffectSpectrumAnalyzer)); });
}

// The frames copied through, and per 2,048 frames one transform a side and
// the magnitudes into a ring.
void spectrum_floor(benchmark::State &state) {
	const int bins = 1024;
	// Two interleaved complex buffers of 2,048 points, which is 4,096 floats each: left from 0,
	// right from bins * 4.
	std::vector<float> work(bins * 8);
	// A ring of 87 spectra with 1,024 bins each. At one spectrum per 2,048 frames it spans about 4
	// s.
	std::vector<AudioFrame> history(bins * 87);
	int pos = 0, slot = 0;
	run_floor(state, [&](const AudioFrame *s, AudioFrame *d, int n) {
		for (int i = 0; i < n; i++) {
			d[i] = s[i];
			work[pos * 2] = s[i].l;
			work[pos * 2 + 1] = 0;
			work[bins * 4 + pos * 2] = s[i].r;
			work[bins * 4 + pos * 2 + 1] = 0;
			if (++pos < bins * 2) {
				continue;
			}
			pos = 0;
			DAXPitchShift::daxFft(work.data(), bins * 2, -1);
			DAXPitchShift::daxFft(work.data() + bins * 4, bins * 2, -1);
			slot = (slot + 1) % 87;
			AudioFrame *spectrum = &history[slot * bins];
			// Only the lower half is read, because the transform of a real signal mirrors it in
			// the upper half.
			for (int k = 0; k < bins; k++) {
				float lr = work[k * 2], li = work[k * 2 + 1], rr = work[bins * 4 + k * 2], ri = work[bins * 4 + k * 2 + 1];
				spectrum[k] = AudioFrame(std::sqrt(lr * lr + li * li) / bins, std::sqrt(rr * rr + ri * ri) / bins);
			}
		}
	});
}

// --- A bus: EQ21, compressor, reverb and limiter in a row, the buffers
// swapped after each as the server swaps them ---

void bus_chain(benchmark::State &state) {
	bench_ensure_core();
	const std::vector<AudioFrame> &in = pink().frames;
	Ref<AudioEffect> effects[4] = { make_eq(21)(), Ref<AudioEffect>(memnew(AudioEffectCompressor)), Ref<AudioEffect>(memnew(AudioEffectReverb)), Ref<AudioEffect>(memnew(AudioEffectLimiter)) };
	Ref<AudioEffectInstance> chain[4];
	// The instances are made once and kept, so filters and tails run on across blocks, and making
	// them is not timed.
	for (int i = 0; i < 4; i++) {
		chain[i] = effects[i]->instance();
	}
	std::vector<AudioFrame> a(FX_BLOCK), b(FX_BLOCK);
	int at = 0;
	uint64_t allocations = 0;
	for (auto _ : state) {
		bench_count_allocations(true);
		// The chain overwrites its input buffer, so each block is copied from the shared noise.
		// The copy is part of the measured time.
		std::copy(in.begin() + at, in.begin() + at + FX_BLOCK, a.begin());
		for (Ref<AudioEffectInstance> &fx : chain) {
			fx->process(a.data(), b.data(), FX_BLOCK);
			// Swapping vectors exchanges their storage without copying samples. After each effect
			// the newest result is in a, ready as the next input.
			std::swap(a, b);
		}
		benchmark::DoNotOptimize(a.data());
		allocations += bench_count_allocations(false);
		// FX_FRAMES is a multiple of the block, so the position returns exactly to 0 and a block
		// does not run past the end.
		at = (at + FX_BLOCK) % FX_FRAMES;
	}
	state.SetItemsProcessed(state.iterations() * FX_BLOCK);
	// The share of a core the mixing thread needs for the bus in real time.
	state.counters["core_share_at_44100Hz"] = benchmark::Counter(double(FX_BLOCK) / FX_RATE * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	state.counters["allocations_in_process"] = double(allocations);
}

} // namespace

TANDU_BENCH_FLOOR(audio_effect_amplify, amplify_engine, amplify_floor);
TANDU_BENCH_FLOOR(audio_effect_panner, panner_engine, panner_floor);
TANDU_BENCH_FLOOR(audio_effect_stereo_enhance, stereo_enhance_engine, stereo_enhance_floor);
TANDU_BENCH_FLOOR(audio_effect_eq6, eq6_engine, eq6_floor);
TANDU_BENCH_FLOOR(audio_effect_eq10, eq10_engine, eq10_floor);
TANDU_BENCH_FLOOR(audio_effect_eq21, eq21_engine, eq21_floor);
TANDU_BENCH_FLOOR(audio_effect_lowpass_1_stage, lowpass1_engine, lowpass1_floor);
TANDU_BENCH_FLOOR(audio_effect_lowpass_4_stages, lowpass4_engine, lowpass4_floor);
TANDU_BENCH_FLOOR(audio_effect_delay, delay_engine, delay_floor);
TANDU_BENCH_FLOOR(audio_effect_phaser, phaser_engine, phaser_floor);
TANDU_BENCH_FLOOR(audio_effect_reverb, reverb_engine, reverb_floor);
TANDU_BENCH_FLOOR(audio_effect_compressor, compressor_engine, compressor_floor);
TANDU_BENCH_FLOOR(audio_effect_limiter, limiter_engine, limiter_floor);
TANDU_BENCH_FLOOR(audio_effect_distortion, distortion_engine, distortion_floor);
TANDU_BENCH_FLOOR(audio_effect_pitch_shift, pitch_shift_engine, pitch_shift_floor);
TANDU_BENCH_FLOOR(audio_effect_spectrum, spectrum_engine, spectrum_floor);
TANDU_BENCH_FLOOR(audio_effect_chorus, chorus_engine, chorus_floor);

// The sox pairs use wall time: sox works in a child process, whose processor time does not count
// towards this one. The engine side uses the same clock so that the two can be compared.
BENCHMARK(eq6_engine)->Name("audio_effect_eq6_sox/engine")->UseRealTime();
BENCHMARK(eq6_sox)->Name("audio_effect_eq6_sox/peer")->UseRealTime();
BENCHMARK(eq21_engine)->Name("audio_effect_eq21_sox/engine")->UseRealTime();
BENCHMARK(eq21_sox)->Name("audio_effect_eq21_sox/peer")->UseRealTime();
BENCHMARK(lowpass1_engine)->Name("audio_effect_lowpass_1_stage_sox/engine")->UseRealTime();
BENCHMARK(lowpass1_sox)->Name("audio_effect_lowpass_1_stage_sox/peer")->UseRealTime();
BENCHMARK(lowpass4_engine)->Name("audio_effect_lowpass_4_stages_sox/engine")->UseRealTime();
BENCHMARK(lowpass4_sox)->Name("audio_effect_lowpass_4_stages_sox/peer")->UseRealTime();
BENCHMARK(reverb_engine)->Name("audio_effect_reverb_sox/engine")->UseRealTime();
BENCHMARK(reverb_sox)->Name("audio_effect_reverb_sox/peer")->UseRealTime();

BENCHMARK(bus_chain)->Name("audio_effect_bus_eq21_compressor_reverb_limiter");
