/*
 * Checks the equaliser from its bare band kernel up to its place in a running mixer. EQ turns a
 * preset into coefficients c1, c2 and c3 for each band; the tests compare these with fixed
 * numbers, then feed them to a resonator written out by hand and to sox, two references for what
 * AudioEffectEQ puts out. The fixture's server runs at 44100 Hz and each kernel is set to that
 * rate too, because the coefficients depend on it. The sox comparison fails unless the shell can
 * find a sox binary.
 */
#include "effect_test_util.h"

#include "core/class_db.h"
#include "servers/audio/effects/audio_effect_eq.h"
#include "servers/audio/effects/eq.h"
#include "support/shell_command.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <cstdio>
#include <cstring>

using namespace effect_test;

namespace {

class EqTest : public EffectTest {};

TEST_F(EqTest, PresetCoefficientsFollowTheBandSpacing) {
	struct Row {
		float freq;
		double c1, c2, c3;
	};
	// The rows obey c1 = (1 - c2) / 2 and c3 = (1 + c2) * cos(2 pi f / rate). At 1000 Hz and
	// 44100, c2 = 0.840567 gives c1 = 0.079717 and c3 = 1.840567 * 0.989867 = 1.821917.
	const Row preset6[] = {
		{ 32, 0.002763, 0.994475, 1.994454 },
		{ 100, 0.008656, 0.982688, 1.982487 },
		{ 320, 0.026954, 0.946093, 1.944070 },
		{ 1000, 0.079717, 0.840567, 1.821917 },
		{ 3200, 0.215100, 0.569799, 1.409452 },
		{ 10000, 0.431160, 0.137680, 0.165554 },
	};
	EQ eq;
	eq.set_mix_rate(44100);
	eq.set_preset_band_mode(EQ::PRESET_6_BANDS);
	ASSERT_EQ(eq.get_band_count(), 6);
	for (int i = 0; i < 6; i++) {
		EQ::BandProcess bp = eq.get_band_processor(i);
		EXPECT_EQ(eq.get_band_frequency(i), preset6[i].freq);
		// The table is rounded to six decimals, so half of the last digit is the tightest
		// tolerance it allows.
		EXPECT_NEAR(bp.get_c1(), preset6[i].c1, 5e-7) << i;
		EXPECT_NEAR(bp.get_c2(), preset6[i].c2, 5e-7) << i;
		EXPECT_NEAR(bp.get_c3(), preset6[i].c3, 5e-7) << i;
	}

	eq.set_preset_band_mode(EQ::PRESET_10_BANDS);
	ASSERT_EQ(eq.get_band_count(), 10);
	EQ::BandProcess first = eq.get_band_processor(0);
	EXPECT_NEAR(first.get_c1(), 0.001592, 5e-7);
	EXPECT_NEAR(first.get_c2(), 0.996815, 5e-7);
	EXPECT_NEAR(first.get_c3(), 1.996795, 5e-7);

	// The row with preset value 5 expects no bands and has to stay last, since the index checks
	// after the loop need the equaliser left empty.
	const struct {
		EQ::Preset preset;
		int bands;
	} counts[] = { { EQ::PRESET_8_BANDS, 8 }, { EQ::PRESET_21_BANDS, 21 }, { EQ::PRESET_31_BANDS, 31 }, { EQ::Preset(5), 0 } };
	for (const auto &c : counts) {
		eq.set_preset_band_mode(c.preset);
		EXPECT_EQ(eq.get_band_count(), c.bands) << int(c.preset);
	}
	// Starting from 1 shows that the 0 comes from the failed lookup and not from the variable's
	// first value.
	float freq = 1;
	EXPECT_REPORT(freq = eq.get_band_frequency(0), "Index p_band=0 out of size (band.size()=0)");
	EXPECT_EQ(freq, 0.0f);
	EQ::BandProcess none = eq.get_band_processor(3);
	EXPECT_EQ(none.get_c1(), 0.0f);
}

TEST_F(EqTest, BandsArePublishedAsPropertiesNamedByTheirFrequency) {
	struct Case {
		Ref<AudioEffectEQ> eq;
		int bands;
		const char *first;
		const char *second;
		const char *last;
	};
	const Case cases[] = {
		{ memnew(AudioEffectEQ), 6, "band_db/32_hz", "band_db/100_hz", "band_db/10000_hz" },
		{ memnew(AudioEffectEQ6), 6, "band_db/32_hz", "band_db/100_hz", "band_db/10000_hz" },
		{ memnew(AudioEffectEQ10), 10, "band_db/31_hz", "band_db/62_hz", "band_db/16000_hz" },
		{ memnew(AudioEffectEQ21), 21, "band_db/22_hz", "band_db/32_hz", "band_db/22000_hz" },
	};
	for (const Case &c : cases) {
		Object *obj = const_cast<Object *>(static_cast<const Object *>(c.eq.ptr()));
		EXPECT_EQ(c.eq->get_band_count(), c.bands);
		std::vector<String> names;
		for (const PropertyInfo &p : properties_of(obj)) {
			// The list also holds properties that are not bands. Listing order is kept, which is
			// what lets the first, second and last names be checked by position.
			if (p.name.begins_with("band_db/")) {
				names.push_back(p.name);
				EXPECT_EQ(p.hint_string, String("-60,24,0.1"));
				EXPECT_EQ(p.usage, uint32_t(PROPERTY_USAGE_DEFAULT));
			}
		}
		// Stops the test here on a wrong count, before names[0] or names.back() could read an
		// empty vector.
		ASSERT_EQ(int(names.size()), c.bands) << c.bands;
		EXPECT_EQ(names[0], String(c.first));
		EXPECT_EQ(names[1], String(c.second));
		EXPECT_EQ(names.back(), String(c.last));
	}

	// Calling instance() on the Ref with a dot creates the effect resource; calling it through the
	// arrow, as the tests below do, creates the state that processes audio.
	Ref<AudioEffectEQ6> eq6;
	eq6.instance();
	eq6->set("band_db/1000_hz", -6);
	// In the six-band preset 1000 Hz is the fourth band, after 32, 100 and 320, hence index 3.
	EXPECT_EQ(eq6->get_band_gain_db(3), -6.0f);
	EXPECT_EQ(float(eq6->get("band_db/1000_hz")), -6.0f);
	EXPECT_REPORT(eq6->set_band_gain_db(6, 0), "Index p_band=6 out of size (gain.size()=6)");
	float got = 1;
	EXPECT_REPORT(got = eq6->get_band_gain_db(-1), "Index p_band=-1 out of size (gain.size()=6)");
	EXPECT_EQ(got, 0.0f);
}

// The effect's output is the sum of the band resonators, each run on the
// unprocessed input and weighted by its gain; checked against the resonator
// written out here from its difference equation.
TEST_F(EqTest, OutputIsTheGainWeightedSumOfTheBands) {
	Ref<AudioEffectEQ10> eq;
	eq.instance();
	const float gains_db[10] = { 0, -6, 3, -60, 12, 0, -20, 6, 1, -3 };
	for (int i = 0; i < 10; i++) {
		eq->set_band_gain_db(i, gains_db[i]);
	}
	// Supplies coefficients only. The reference keeps its own history in hist, so it shares no
	// running state with the effect under test.
	EQ kernel;
	kernel.set_mix_rate(44100);
	kernel.set_preset_band_mode(EQ::PRESET_10_BANDS);

	std::vector<AudioFrame> in(4096);
	uint32_t seed = 1;
	for (AudioFrame &f : in) {
		seed = seed * 1664525u + 1013904223u;
		f.l = float(int32_t(seed) / 2147483648.0 * 0.5);
		f.r = 0.25f * f.l;
	}
	std::vector<AudioFrame> out = run(eq->instance(), in);

	double hist[10][4] = {};
	for (size_t i = 0; i < in.size(); i++) {
		double sum = 0;
		for (int b = 0; b < 10; b++) {
			EQ::BandProcess bp = kernel.get_band_processor(b);
			double *h = hist[b]; // x1, x2, y1, y2
			double x = in[i].l;
			// h still holds the two previous samples here, so the shift below must come after this
			// line.
			double y = bp.get_c1() * (x - h[1]) + bp.get_c3() * h[2] - bp.get_c2() * h[3];
			h[1] = h[0];
			h[0] = x;
			h[3] = h[2];
			// The value fed back is y before its gain. Weighting it first would change the
			// resonance of the band and not just its level.
			h[2] = y;
			// The constant is ln(10) / 20, which turns decibels into a factor: -6 dB gives
			// exp(-0.6908), about 0.501.
			sum += y * std::exp(gains_db[b] * 0.11512925464970228);
		}
		ASSERT_NEAR(out[i].l, sum, 2e-5) << i;
	}

	// Direct current settles to nothing: no source signal is added.
	std::vector<AudioFrame> dc(44100, AudioFrame(0.5f, -0.5f));
	// For a constant input x minus the x of two samples earlier is zero, so each band only rings
	// out from the first step. A dry path would leave 0.5 here.
	std::vector<AudioFrame> settled = run(eq->instance(), dc);
	EXPECT_NEAR(settled.back().l, 0.0, 1e-4);
	EXPECT_NEAR(settled.back().r, 0.0, 1e-4);
}

TEST_F(EqTest, EveryBandAtMinus60ScalesTheSumByAThousandth) {
	Ref<AudioEffectEQ6> flat;
	flat.instance();
	Ref<AudioEffectEQ6> low;
	low.instance();
	for (int i = 0; i < 6; i++) {
		// -60 dB is a factor of 10^(-60 / 20) = 0.001. The other effect keeps its default gains,
		// so the ratio holds only while those are 0 dB.
		low->set_band_gain_db(i, -60);
	}
	std::vector<AudioFrame> in = sine(4096, 440.0, 0.5);
	std::vector<AudioFrame> a = run(flat->instance(), in);
	std::vector<AudioFrame> b = run(low->instance(), in);
	for (size_t i = 0; i < in.size(); i++) {
		ASSERT_NEAR(b[i].l, a[i].l * 0.001, 1e-7) << i;
	}
}

// A burst and a minute of silence through the server's mixing thread leave
// no subnormal value in any band's history.
TEST_F(EqTest, TailsThroughTheMixerEndWithoutSubnormals) {
	AudioServer *server = AudioServer::get_singleton();
	Ref<AudioEffectEQ21> eq;
	eq.instance();
	server->add_bus_effect(0, eq);
	static int burst_steps;
	// A static keeps its value when the test is repeated in one process, so the count is set again
	// on each run. It is static because the callback is a plain function and cannot capture a
	// local.
	burst_steps = 4;
	struct Producer {
		static void mix(void *) {
			if (burst_steps <= 0) {
				return;
			}
			burst_steps--;
			AudioFrame *buf = AudioServer::get_singleton()->thread_get_channel_mix_buffer(0, 0);
			for (int i = 0; i < 1024; i++) {
				float s = float(std::sin(i * 0.3) * 0.8);
				buf[i] = AudioFrame(s, -s);
			}
		}
	};
	server->add_callback(Producer::mix, nullptr);
	std::vector<int32_t> out(1024 * 2);
	// Integer division gives 2583 steps of 1024 frames, just under sixty seconds; the callback
	// writes sound only on its first four calls.
	const int steps = 60 * 44100 / 1024;
	for (int i = 0; i < steps; i++) {
		audio->driver.process(1024, out.data());
	}
	server->remove_callback(Producer::mix, nullptr);

	// Fetches the instance the server itself has been mixing with, since a newly made one would
	// have an empty history.
	Ref<AudioEffectEQInstance> fx = server->get_bus_effect_instance(0, 0, 0);
	ASSERT_TRUE(fx.is_valid());
	int subnormal = 0;
	for (int ch = 0; ch < 2; ch++) {
		for (int b = 0; b < 21; b++) {
			float h[6];
			fx->get_band_processor(ch, b).get_history(h);
			for (float v : h) {
				subnormal += std::fpclassify(v) == FP_SUBNORMAL;
			}
		}
	}
	EXPECT_EQ(subnormal, 0);
}

// At 0 dB the equaliser is its six band sections in parallel: sox's biquad
// with each band's coefficients, the six outputs mixed at unit gain.
TEST_F(EqTest, SixBandsAtZeroDbAreSoxBiquadsMixed) {
	tandu_test::TempDir dir;
	std::vector<AudioFrame> in = noise(8192, 0.5f, 4242);
	std::vector<float> mono(in.size());
	for (size_t i = 0; i < in.size(); i++) {
		mono[i] = in[i].l;
		// Both channels carry the same signal, so the outputs must be identical at the end and one
		// mono reference serves for both.
		in[i].r = in[i].l;
	}
	std::string in_path = dir.write("in.f32", std::string(reinterpret_cast<const char *>(mono.data()), mono.size() * sizeof(float)));

	EQ eq;
	eq.set_mix_rate(44100);
	eq.set_preset_band_mode(EQ::PRESET_6_BANDS);
	// -D turns dithering off, which would add noise to the comparison, and -m sums the inputs.
	std::string mix = "sox -D -m";
	for (int b = 0; b < eq.get_band_count(); b++) {
		EQ::BandProcess p = eq.get_band_processor(b);
		char effect[160];
		// sox takes b0 b1 b2 a0 a1 a2 and subtracts the feedback terms, so c3, which is added in
		// the resonator, changes sign and c2 does not. Nine significant digits carry a float
		// exactly.
		snprintf(effect, sizeof(effect), "biquad %.9g 0 %.9g 1 %.9g %.9g", p.get_c1(), -p.get_c1(), -p.get_c3(), p.get_c2());
		std::string band_path = dir.file("band" + std::to_string(b) + ".f32");
		std::string output;
		ASSERT_TRUE(tandu_test::run_command("sox -D -t f32 -r 44100 -c 1 '" + in_path + "' -t f32 '" + band_path + "' " + effect + " 2>&1", &output)) << output;
		// An explicit volume of 1 on each input keeps sox from scaling the mix down by the number
		// of files.
		mix += " -v 1 -t f32 -r 44100 -c 1 '" + band_path + "'";
	}
	std::string out_path = dir.file("mixed.f32");
	std::string output;
	ASSERT_TRUE(tandu_test::run_command(mix + " -t f32 '" + out_path + "' 2>&1", &output)) << output;
	std::string bytes = tandu_test::read_file(out_path);
	ASSERT_EQ(bytes.size(), mono.size() * sizeof(float));
	std::vector<float> reference(mono.size());
	memcpy(reference.data(), bytes.data(), bytes.size());

	Ref<AudioEffectEQ6> fx;
	fx.instance();
	std::vector<AudioFrame> out = run(fx->instance(), in);
	double worst = 0;
	for (size_t i = 0; i < out.size(); i++) {
		worst = std::max(worst, double(std::fabs(out[i].l - reference[i])));
		ASSERT_EQ(out[i].l, out[i].r) << i;
	}
	EXPECT_LT(worst, 2e-5);
	// Guards against a match between two silent signals: the second half of the output must really
	// contain some 1000 Hz.
	EXPECT_GT(amplitude_at(out, false, 4096, 4096, 1000.0), 0.001);
}

} // namespace
