#include "effect_test_util.h"

#include "servers/audio/effects/audio_effect_chorus.h"
#include "servers/audio/effects/audio_effect_delay.h"
#include "servers/audio/effects/audio_effect_phaser.h"
#include "support/test_os.h"

#include <complex>

using namespace effect_test;

namespace {

class TimeEffectsTest : public EffectTest {};

std::vector<AudioFrame> impulse(int p_frames, AudioFrame p_value = AudioFrame(1, 1)) {
	std::vector<AudioFrame> v(p_frames);
	v[0] = p_value;
	return v;
}

TEST_F(TimeEffectsTest, ChorusVoicesAreDelayedFilteredAndPannedCopies) {
	std::vector<AudioFrame> in = noise(4096, 0.5f);

	Ref<AudioEffectChorus> chorus;
	chorus.instance();
	chorus->set_wet(0);
	std::vector<AudioFrame> out = run(chorus->instance(), in);
	for (size_t i = 0; i < in.size(); i++) {
		ASSERT_EQ(out[i].l, in[i].l) << i;
		ASSERT_EQ(out[i].r, in[i].r) << i;
	}

	// Depth 0 and delay 0: a fixed 10-frame delay, unfiltered at 16 kHz.
	chorus->set_wet(1);
	chorus->set_dry(0);
	chorus->set_voice_count(1);
	chorus->set_voice_delay_ms(0, 0);
	chorus->set_voice_depth_ms(0, 0);
	chorus->set_voice_cutoff_hz(0, 16000);
	chorus->set_voice_pan(0, 0);
	out = run(chorus->instance(), in);
	for (size_t i = 0; i < in.size(); i++) {
		AudioFrame expected = i < 10 ? AudioFrame(0, 0) : in[i - 10];
		ASSERT_EQ(out[i].l, expected.l) << i;
		ASSERT_EQ(out[i].r, expected.r) << i;
	}

	// Below 16 kHz the copy goes through the one-pole low-pass.
	chorus->set_voice_cutoff_hz(0, 2000);
	out = run(chorus->instance(), in);
	float k = float(std::exp(-2.0 * M_PI * 2000.0 / 44100.0));
	AudioFrame memory;
	for (size_t i = 0; i < in.size(); i++) {
		AudioFrame x = i < 10 ? AudioFrame(0, 0) : in[i - 10];
		memory.l = x.l * (1.0f - k) + memory.l * k;
		ASSERT_NEAR(out[i].l, memory.l, 1e-6) << i;
	}

	// Cutoff 0 silences the voice.
	chorus->set_voice_cutoff_hz(0, 0);
	out = run(chorus->instance(), in);
	for (size_t i = 0; i < in.size(); i++) {
		ASSERT_EQ(out[i].l, 0.0f) << i;
	}
}

TEST_F(TimeEffectsTest, ChorusDefaultsStaySilentUntilTheirDelayAndPanAsSet) {
	Ref<AudioEffectChorus> chorus;
	chorus.instance();
	chorus->set_dry(0);
	chorus->set_voice_count(1);
	std::vector<AudioFrame> out = run(chorus->instance(), impulse(4096));
	int first = -1;
	double l = 0, r = 0;
	for (int i = 0; i < 4096; i++) {
		if (first < 0 && (out[i].l != 0 || out[i].r != 0)) {
			first = i;
		}
		l += std::fabs(out[i].l);
		r += std::fabs(out[i].r);
	}
	// 662 frames, less at most the depth of 88.2 frames the sine has reached.
	EXPECT_GE(first, 662 - 89);
	EXPECT_LE(first, 662 + 89);
	// Voice 1 pans to -0.5: full level on the left, half on the right.
	EXPECT_NEAR(r / l, 0.5, 1e-6);
	EXPECT_GT(l, 0.4);
}

TEST_F(TimeEffectsTest, ChorusRefusesBadVoicesAndHidesVoicesAboveTheCount) {
	Ref<AudioEffectChorus> chorus;
	chorus.instance();
	EXPECT_REPORT(chorus->set_voice_count(0), "Condition ' p_voices < 1 || p_voices > MAX_VOICES ' is true.");
	EXPECT_REPORT(chorus->set_voice_count(5), "Condition ' p_voices < 1 || p_voices > MAX_VOICES ' is true.");
	EXPECT_EQ(chorus->get_voice_count(), 2);
	float rate = 1;
	EXPECT_REPORT(rate = chorus->get_voice_rate_hz(4), "Index p_voice=4 out of size (MAX_VOICES=4)");
	EXPECT_EQ(rate, 0.0f);
	EXPECT_REPORT(chorus->set_voice_pan(-1, 1), "Index p_voice=-1 out of size (MAX_VOICES=4)");

	struct Case {
		const char *name;
		bool listed;
		float value;
	};
	const Case cases[] = {
		{ "voice/1/delay_ms", true, 15 },
		{ "voice/1/rate_hz", true, 0.8f },
		{ "voice/2/depth_ms", true, 3 },
		{ "voice/2/pan", true, 0.5f },
		{ "voice/3/delay_ms", false, 12 },
		{ "voice/4/cutoff_hz", false, 16000 },
	};
	for (const Case &c : cases) {
		PropertyInfo p;
		ASSERT_TRUE(find_property(chorus.ptr(), c.name, &p)) << c.name;
		EXPECT_EQ(p.usage != 0, c.listed) << c.name;
		EXPECT_FLOAT_EQ(float(chorus->get(c.name)), c.value) << c.name;
	}
	chorus->set("voice/4/level_db", -3);
	EXPECT_EQ(chorus->get_voice_level_db(3), -3.0f);
	chorus->set_voice_count(4);
	PropertyInfo p;
	ASSERT_TRUE(find_property(chorus.ptr(), "voice/4/pan", &p));
	EXPECT_NE(p.usage, 0u);
}

TEST_F(TimeEffectsTest, DelayTapsRepeatTheInputAtTheirLevelsAndPans) {
	Ref<AudioEffectDelay> delay;
	delay.instance();
	std::vector<AudioFrame> out = run(delay->instance(), impulse(30000));
	double g1 = std::pow(10.0, -6 / 20.0);
	double g2 = std::pow(10.0, -12 / 20.0);
	EXPECT_EQ(out[0].l, 1.0f);
	EXPECT_NEAR(out[11025].l, g1 * 0.8, 1e-6);
	EXPECT_NEAR(out[11025].r, g1, 1e-6);
	EXPECT_NEAR(out[22050].l, g2, 1e-6);
	EXPECT_NEAR(out[22050].r, g2 * 0.6, 1e-6);
	int nonzero = 0;
	for (const AudioFrame &f : out) {
		nonzero += f.l != 0 || f.r != 0;
	}
	EXPECT_EQ(nonzero, 3);

	// Taps and feedback off: the input itself.
	delay->set_tap1_active(false);
	delay->set_tap2_active(false);
	std::vector<AudioFrame> in = noise(3000, 0.5f);
	out = run(delay->instance(), in);
	for (size_t i = 0; i < in.size(); i++) {
		ASSERT_EQ(out[i].l, in[i].l) << i;
	}

	// A tap of delay 0 reads the frame just written.
	delay->set_dry(0);
	delay->set_tap1_active(true);
	delay->set_tap1_delay_ms(0);
	delay->set_tap1_level_db(0);
	delay->set_tap1_pan(0);
	out = run(delay->instance(), in);
	for (size_t i = 0; i < in.size(); i++) {
		ASSERT_EQ(out[i].l, in[i].l) << i;
		ASSERT_EQ(out[i].r, in[i].r) << i;
	}
}

TEST_F(TimeEffectsTest, DelayFeedbackReturnsLowPassedEchoesAndStaysInsideItsRing) {
	Ref<AudioEffectDelay> delay;
	delay.instance();
	delay->set_tap1_active(false);
	delay->set_tap2_active(false);
	delay->set_feedback_active(true);
	std::vector<AudioFrame> out = run(delay->instance(), impulse(3 * 14994 + 10));
	double k = std::exp(-2.0 * M_PI * 16000.0 / 44100.0);
	double first = std::pow(10.0, -6 / 20.0) * (1.0 - k);
	EXPECT_NEAR(out[14994].l, first, 1e-6);
	EXPECT_NEAR(out[14994].l, 0.501 * 0.898, 1e-3);
	for (int i = 1; i < 14994; i++) {
		ASSERT_EQ(out[i].l, 0.0f) << i;
	}
	EXPECT_GT(out[2 * 14994].l, 0.0f);
	EXPECT_LT(out[2 * 14994].l, out[14994].l * 0.6f);

	// A delay of 0 acts as one frame: each frame gets the previous output.
	delay->set_feedback_delay_ms(0);
	out = run(delay->instance(), impulse(8));
	EXPECT_EQ(out[0].l, 1.0f);
	EXPECT_NEAR(out[1].l, first, 1e-6);

	// Lengths past the ring, below 0 or NaN, and levels above 0 dB, neither
	// leave the ring nor grow without end.
	const float delays[] = { 1e9f, 6000.0f, -5.0f, NAN, INFINITY };
	for (float ms : delays) {
		delay->set_feedback_delay_ms(ms);
		delay->set_feedback_level_db(40);
		std::vector<AudioFrame> o = run(delay->instance(), noise(20 * 1024, 0.9f));
		EXPECT_TRUE(all_finite(o)) << ms;
	}
}

TEST_F(TimeEffectsTest, PhaserSettlesAtItsFeedbackGainAndPassesSilence) {
	Ref<AudioEffectPhaser> phaser;
	phaser.instance();
	std::vector<AudioFrame> silence(4096);
	std::vector<AudioFrame> out = run(phaser->instance(), silence);
	for (const AudioFrame &f : out) {
		ASSERT_EQ(f.l, 0.0f);
	}

	// A fixed corner: a constant 1 settles at 1 + depth / (1 - feedback).
	phaser->set_range_min_hz(1000);
	phaser->set_range_max_hz(1000);
	out = run(phaser->instance(), std::vector<AudioFrame>(44100, AudioFrame(1, 1)));
	EXPECT_NEAR(out.back().l, 1.0 + 1.0 / 0.3, 1e-3);
	EXPECT_NEAR(out.back().l, 4.333, 1e-3);
	EXPECT_NEAR(out.back().r, 4.333, 1e-3);

	// Unity depth 0: the input itself.
	phaser->set_depth(0);
	std::vector<AudioFrame> in = noise(2048, 0.5f);
	out = run(phaser->instance(), in);
	for (size_t i = 0; i < in.size(); i++) {
		ASSERT_EQ(out[i].l, in[i].l);
	}
}

// With a constant corner and no feedback the chain is a fixed filter H^6
// (H the first-order all-pass), so a steady sine leaves at |1 + H^6| of its
// amplitude.
TEST_F(TimeEffectsTest, AFixedCornerGivesTheAllPassChainsResponse) {
	Ref<AudioEffectPhaser> phaser;
	phaser.instance();
	phaser->set_feedback(0);
	phaser->set_range_min_hz(2000);
	phaser->set_range_max_hz(2000);
	double d = 2000.0 / 22050.0;
	double a = (1 - d) / (1 + d);
	for (double hz : { 300.0, 1200.0, 2500.0, 6000.0 }) {
		std::complex<double> z = std::exp(std::complex<double>(0, -2 * M_PI * hz / 44100.0));
		std::complex<double> h = std::pow((-a + z) / (1.0 - a * z), 6);
		double expected = std::abs(1.0 + h);
		std::vector<AudioFrame> out = run(phaser->instance(), sine(44100, hz, 0.5));
		EXPECT_NEAR(amplitude_at(out, false, 22050, 22050, hz) / 0.5, expected, 3e-3) << hz;
	}
}

// A sweep modulated near the mix rate at full feedback: the chain's gain
// then exceeds the loop's and its return grew to infinity within a block
// (found by the fuzz target); the return is held and the frames stay finite.
TEST_F(TimeEffectsTest, APhaserSweptAtAudioRateWithFullFeedbackStaysFinite) {
	std::vector<AudioFrame> in(40 * 1024);
	for (size_t i = 0; i < in.size(); i++) {
		in[i] = AudioFrame((i / 50) & 1 ? 1.5f : -1.5f, 0.7f);
	}
	for (float rate : { 1e5f, -1e5f, 22050.0f }) {
		Ref<AudioEffectPhaser> phaser;
		phaser.instance();
		phaser->set_rate_hz(rate);
		phaser->set_feedback(0.999f);
		phaser->set_range_min_hz(0);
		EXPECT_TRUE(all_finite(run(phaser->instance(), in))) << rate;
	}
}

} // namespace
