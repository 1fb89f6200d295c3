/*
 * Runs known signals through the compressor, limiter and distortion effects and compares what
 * comes out with expected levels. Most tests set parameters on an effect resource, take an
 * instance from it and feed that to run(), where the per-stream state, such as the envelope or the
 * band-split filter, belongs to the instance. A test that reads the envelope or carries state from
 * one run to the next therefore keeps hold of its instance. The side-chain test instead mixes real
 * buses through the audio server, since a key signal only exists there.
 */
#include "effect_test_util.h"

#include "servers/audio/effects/audio_effect_compressor.h"
#include "servers/audio/effects/audio_effect_distortion.h"
#include "servers/audio/effects/audio_effect_limiter.h"
#include "support/test_os.h"

using namespace effect_test;

namespace {

// Adds nothing to the shared fixture but a suite name; the audio member used below comes from
// EffectTest.
class DynamicsTest : public EffectTest {};

// Equal on both channels and starting on the positive half: with the default period, frames 0 to
// 49 are +p_amp and 50 to 99 are -p_amp. The magnitude never changes, so a level detector sees a
// steady input. The half period is an integer division, so p_period must be at least 2, and an odd
// one loses a frame.
std::vector<AudioFrame> square(int p_frames, float p_amp, int p_period = 100) {
	std::vector<AudioFrame> v(p_frames);
	for (int i = 0; i < p_frames; i++) {
		float s = (i / (p_period / 2)) % 2 ? -p_amp : p_amp;
		v[i] = AudioFrame(s, s);
	}
	return v;
}

TEST_F(DynamicsTest, CompressorSettlesAtItsRatioBelowTheDetectorsLevel) {
	Ref<AudioEffectCompressor> comp;
	comp.instance();
	Ref<AudioEffectCompressorInstance> fx = comp->instance();
	std::vector<AudioFrame> out = run(fx, square(44100, 2.0f));
	// 20 log10(2) x 2.08136892 = 12.531 dB over; reduction x (1 - 4) / 4.
	EXPECT_NEAR(fx->get_envelope_db(), 12.531, 1e-3);
	// Frame 44099 is in half period 881, an odd one, so the last input is -2.0 and only the
	// magnitude is compared. A change of -9.398 dB is a gain of 0.3389, which turns 2.0 into
	// 0.6778.
	EXPECT_NEAR(std::fabs(out.back().l), 0.6778, 1e-4);
	EXPECT_NEAR(std::fabs(out.back().l) / 2.0, 0.3389, 1e-4);
	EXPECT_NEAR(20 * std::log10(std::fabs(out.back().l) / 2.0), -9.398, 1e-3);
}

TEST_F(DynamicsTest, CompressorMixAndRatioTable) {
	struct Case {
		float ratio, gain_db, mix;
		float amp;
		double expected_gain; // Of the settled output over the input.
	};
	// About 12.531 dB, the settled envelope for an amplitude of 2. The ratio 2 row keeps half of
	// it as reduction: -6.266 dB, a gain of about 0.486.
	const double over = 20 * std::log10(2.0) * 2.08136892;
	// Mix blends linearly, not in dB: 6 dB of makeup is a gain of 1.9953, and at mix 0.5 the
	// result is 0.9976 + 0.5 = 1.4976.
	const Case cases[] = {
		{ 4, 0, 0, 2.0f, 1.0 }, // Mix 0: the input.
		{ 1, 6, 1, 2.0f, std::pow(10.0, 6 / 20.0) }, // Ratio 1: only the makeup.
		{ 1, 6, 0.5f, 2.0f, std::pow(10.0, 6 / 20.0) * 0.5 + 0.5 },
		{ 4, 0, 1, 0.5f, 1.0 }, // Below the threshold.
		{ 2, 0, 1, 2.0f, std::pow(10.0, -over / 2 / 20) },
		// Ratios below 1, 0 or negative are held at 1 (no expansion, no
		// division by zero).
		{ 0.5f, 0, 1, 2.0f, 1.0 },
		{ 0, 0, 1, 2.0f, 1.0 },
		{ -3, 0, 1, 2.0f, 1.0 },
	};
	for (const Case &c : cases) {
		Ref<AudioEffectCompressor> comp;
		comp.instance();
		comp->set_ratio(c.ratio);
		comp->set_gain(c.gain_db);
		comp->set_mix(c.mix);
		std::vector<AudioFrame> in = square(44100, c.amp);
		std::vector<AudioFrame> out = run(comp->instance(), in);
		// Input and output end on the same negative half, so the sign cancels and the quotient is
		// the gain itself.
		EXPECT_NEAR(out.back().l / in.back().l, c.expected_gain, 1e-4) << c.ratio << " " << c.gain_db << " " << c.mix << " " << c.amp;
	}
}

TEST_F(DynamicsTest, CompressorTimesAtOrBelowZeroFollowAtOnceAndStayFinite) {
	const float times[] = { 0.0f, -1.0f, NAN, INFINITY, 1e30f };
	for (float t : times) {
		Ref<AudioEffectCompressor> comp;
		comp.instance();
		comp->set_attack_us(t);
		comp->set_release_ms(t);
		std::vector<AudioFrame> out = run(comp->instance(), square(20 * 1024, 2.0f));
		EXPECT_TRUE(all_finite(out)) << t;
	}
	Ref<AudioEffectCompressor> comp;
	comp.instance();
	comp->set_attack_us(0);
	// With no attack time a single frame must bring the envelope to its full level, the same
	// 12.531 dB that the default attack reaches over a long run.
	Ref<AudioEffectCompressorInstance> fx = comp->instance();
	run(fx, square(1, 2.0f));
	EXPECT_NEAR(fx->get_envelope_db(), 12.531, 1e-3);
}

// The side-chain bus's same pair drives the gain; a bus that does not exist
// falls back to the master bus; an instance the server did not make detects
// on its own input.
TEST_F(DynamicsTest, SideChainReadsAnotherBusOfTheSamePair) {
	AudioServer *server = AudioServer::get_singleton();
	server->set_bus_count(3);
	server->set_bus_name(1, "Key");
	server->set_bus_name(2, "Music");
	server->set_bus_send(2, "Master");
	server->set_bus_send(1, "Master");

	Ref<AudioEffectCompressor> comp;
	comp.instance();
	comp->set_sidechain("Key");
	server->add_bus_effect(2, comp);

	// Static because a member function of a local class cannot use the automatic variables of the
	// enclosing test.
	static float key_level;
	struct Producer {
		static void mix(void *) {
			AudioServer *s = AudioServer::get_singleton();
			AudioFrame *music = s->thread_get_channel_mix_buffer(2, 0);
			AudioFrame *key = s->thread_get_channel_mix_buffer(1, 0);
			for (int i = 0; i < 1024; i++) {
				// The music stays at 0.25, below the threshold, so an envelope above 1 dB can only
				// have come from the key bus.
				music[i] = AudioFrame(0.25f, 0.25f);
				key[i] = AudioFrame((i / 50) % 2 ? -key_level : key_level, 0);
			}
		}
	};
	server->add_callback(Producer::mix, nullptr);
	std::vector<int32_t> out(2048);
	struct Case {
		float key;
		bool ducked;
	};
	// The silent key goes first, so no envelope left by the loud one can be mistaken for a
	// response to it.
	const Case cases[] = { { 0.0f, false }, { 2.0f, true } };
	for (const Case &c : cases) {
		key_level = c.key;
		// Twenty blocks of 1024 frames let the envelope settle before it is read.
		for (int i = 0; i < 20; i++) {
			audio->driver.process(1024, out.data());
		}
		Ref<AudioEffectCompressorInstance> fx = server->get_bus_effect_instance(2, 0, 0);
		ASSERT_TRUE(fx.is_valid());
		EXPECT_EQ(fx->channel_index, 0);
		EXPECT_EQ(fx->get_envelope_db() > 1.0f, c.ducked) << c.key;
	}
	server->remove_callback(Producer::mix, nullptr);

	PropertyInfo p;
	ASSERT_TRUE(find_property(comp.ptr(), "sidechain", &p));
	EXPECT_EQ(p.hint, PROPERTY_HINT_ENUM);
	// Buses are listed in index order, including Music, the bus that holds the effect.
	EXPECT_EQ(p.hint_string, String(",Master,Key,Music"));

	Ref<AudioEffectCompressorInstance> loose = comp->instance();
	EXPECT_EQ(loose->channel_index, -1);
	run(loose, square(4096, 2.0f));
	// The tolerance is wider than in the settling test because the envelope has had 4096 frames
	// here, not 44100.
	EXPECT_NEAR(loose->get_envelope_db(), 12.531, 0.1);
}

TEST_F(DynamicsTest, LimiterMapsLevelsThroughItsCurve) {
	struct Case {
		float threshold_db;
		float in, out;
	};
	// At threshold 0, inputs up to 0.8 are scaled by 0.98855 and those from 0.81 sit at that
	// ceiling. At -6 dB the scale grows by 10^(6/20) to 1.97242, so 0.2 gives 0.39448 while 0.5 is
	// already held at the ceiling.
	const Case cases[] = {
		{ 0, 0.5f, 0.49428f },
		{ 0, 0.8f, 0.79084f },
		{ 0, 0.81f, 0.98855f },
		{ 0, 1.0f, 0.98855f },
		{ 0, 2.0f, 0.98855f },
		{ 0, -1.0f, -0.98855f },
		{ 0, 0.0f, 0.0f },
		{ -6, 0.5f, 0.98855f },
		{ -6, 0.2f, 0.2f * 1.97242f },
	};
	for (const Case &c : cases) {
		Ref<AudioEffectLimiter> lim;
		lim.instance();
		lim->set_threshold_db(c.threshold_db);
		lim->set_soft_clip_ratio(c.in * 7); // Never read.
		// The right channel carries the negated input, which checks that the curve is symmetric
		// about zero.
		std::vector<AudioFrame> out = run(lim->instance(), std::vector<AudioFrame>(4, AudioFrame(c.in, -c.in)));
		EXPECT_NEAR(out[3].l, c.out, 2e-5) << c.threshold_db << " " << c.in;
		EXPECT_NEAR(out[3].r, -c.out, 2e-5) << c.threshold_db << " " << c.in;
	}

	// Whatever the parameters, nothing leaves above the ceiling.
	Ref<AudioEffectLimiter> lim;
	lim.instance();
	const float odd[] = { 0.0f, -1.0f, 1e30f, NAN, INFINITY, -25.0f };
	for (float v : odd) {
		lim->set_soft_clip_db(v);
		lim->set_threshold_db(-30);
		std::vector<AudioFrame> out = run(lim->instance(), noise(2048, 1.5f));
		for (const AudioFrame &f : out) {
			// The bound is the ceiling with a little room for rounding. A NaN output fails too, as
			// it compares false with everything.
			ASSERT_LE(std::fabs(f.l), 0.98856f) << v;
		}
	}
}

TEST_F(DynamicsTest, DistortionShapesTheLowBandByMode) {
	// Waveshape at drive 0: the input (the band split undone by the sum).
	Ref<AudioEffectDistortion> dist;
	dist.instance();
	dist->set_mode(AudioEffectDistortion::MODE_WAVESHAPE);
	std::vector<AudioFrame> in = noise(4096, 0.5f);
	std::vector<AudioFrame> out = run(dist->instance(), in);
	for (size_t i = 0; i < in.size(); i++) {
		ASSERT_NEAR(out[i].l, in[i].l, 1e-6) << i;
	}

	// Clip at the defaults: a first sample of 0.5 leaves as about 0.49996.
	dist->set_mode(AudioEffectDistortion::MODE_CLIP);
	// A fresh filter puts about 0.4488 of the 0.5 in the low band. Only that part is shaped; the
	// other 0.0512 is added back unchanged.
	out = run(dist->instance(), std::vector<AudioFrame>(1, AudioFrame(0.5f, 0.5f)));
	EXPECT_NEAR(out[0].l, 0.49996, 1e-5);

	// A mode outside the five: gains and the band split only.
	dist->set_mode(AudioEffectDistortion::Mode(7));
	dist->set_pre_gain(6);
	out = run(dist->instance(), in);
	// Reference for the band split: a one-pole low-pass at the default 16000 Hz, with c about
	// 0.102 and a zero start like a new instance.
	float c = float(std::exp(-2.0 * M_PI * 16000.0 / 44100.0));
	float h = 0;
	for (size_t i = 0; i < in.size(); i++) {
		float lp = (1.0f - c) * in[i].l + c * h;
		// The state keeps the low band before the gain; storing the boosted value would feed the
		// gain back into later frames.
		h = lp;
		float expected = (in[i].l - lp) + lp * float(std::pow(10.0, 6 / 20.0));
		ASSERT_NEAR(out[i].l, expected, 1e-5) << i;
	}

	// Lo-fi at drive 0.5 quantises the low band to steps of 1/512.
	dist->set_mode(AudioEffectDistortion::MODE_LOFI);
	// The same effect object serves each section, so the 6 dB set above has to be undone.
	dist->set_pre_gain(0);
	dist->set_drive(0.5f);
	dist->set_keep_hf_hz(1e9f); // The whole signal in the low band.
	out = run(dist->instance(), in);
	for (size_t i = 0; i < in.size(); i++) {
		// A multiple of 1/512 becomes a whole number here, as 0.25 becomes 128. Any high band
		// added back after the quantising would break that.
		double steps = out[i].l * 512.0;
		ASSERT_NEAR(steps, std::round(steps), 1e-3) << i;
	}
}

TEST_F(DynamicsTest, DistortionShapersAtKnownPoints) {
	struct Case {
		AudioEffectDistortion::Mode mode;
		float drive;
		float in, out, tolerance;
	};
	// The huge overdrive inputs check that the curve saturates at 1 instead of overflowing. Clip
	// raises the magnitude to a power and restores the sign, since a negative base with a
	// fractional exponent gives NaN: -0.25 becomes about -0.49993. A tolerance of 0 demands
	// exactly 1.
	const Case cases[] = {
		{ AudioEffectDistortion::MODE_OVERDRIVE, 0, 1.0f, 0.65796f, 1e-5f },
		{ AudioEffectDistortion::MODE_OVERDRIVE, 0.7f, -1.0f, -0.95131f, 1e-5f },
		{ AudioEffectDistortion::MODE_OVERDRIVE, 0, 1e30f, 1.0f, 1e-6f },
		{ AudioEffectDistortion::MODE_OVERDRIVE, 0, -1e30f, -1.0f, 1e-6f },
		{ AudioEffectDistortion::MODE_ATAN, 1, 100.0f, 0.1112f, 1e-4f },
		{ AudioEffectDistortion::MODE_ATAN, 0, 0.25f, 0.25f, 1e-4f },
		{ AudioEffectDistortion::MODE_CLIP, 0, 3.0f, 1.0f, 0 },
		{ AudioEffectDistortion::MODE_CLIP, 0.5f, 0.25f, std::pow(0.25f, 0.5001f), 1e-6f },
		{ AudioEffectDistortion::MODE_CLIP, 0.5f, -0.25f, -std::pow(0.25f, 0.5001f), 1e-6f },
		{ AudioEffectDistortion::MODE_CLIP, 0.5f, -3.0f, -1.0f, 0 },
	};
	for (const Case &c : cases) {
		Ref<AudioEffectDistortion> dist;
		dist.instance();
		dist->set_mode(c.mode);
		dist->set_drive(c.drive);
		// The band split passes everything to the shaper: c = 0.
		dist->set_keep_hf_hz(1e9f);
		std::vector<AudioFrame> out = run(dist->instance(), std::vector<AudioFrame>(1, AudioFrame(c.in, c.in)));
		EXPECT_NEAR(out[0].l, c.out, c.tolerance) << int(c.mode) << " " << c.drive << " " << c.in;
	}

	// A NaN that comes in does not stay in the band split.
	Ref<AudioEffectDistortion> dist;
	dist.instance();
	// Both runs must share this instance. The low-pass feeds its last output into the next, so one
	// stored NaN would spoil every later frame, and a new instance would start without it.
	Ref<AudioEffectInstance> fx = dist->instance();
	std::vector<AudioFrame> bad(4, AudioFrame(NAN, NAN));
	run(fx, bad);
	std::vector<AudioFrame> after = run(fx, noise(1024, 0.5f));
	EXPECT_TRUE(all_finite(after));
}

} // namespace
