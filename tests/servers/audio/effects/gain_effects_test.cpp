#include "effect_test_util.h"

#include "core/class_db.h"
#include "servers/audio/effects/audio_effect_amplify.h"
#include "servers/audio/effects/audio_effect_panner.h"
#include "servers/audio/effects/audio_effect_stereo_enhance.h"
#include "support/test_os.h"

using namespace effect_test;

namespace {

class GainEffectsTest : public EffectTest {};

std::vector<AudioFrame> ramp_input(int p_frames) {
	std::vector<AudioFrame> v(p_frames);
	for (int i = 0; i < p_frames; i++) {
		v[i] = AudioFrame(0.25f + 0.5f * std::sin(i * 0.01f), -0.5f + 0.25f * std::cos(i * 0.03f));
	}
	return v;
}

TEST_F(GainEffectsTest, AmplifyRampsAChangeOverOneBlockAndHoldsAConstantGain) {
	Ref<AudioEffectAmplify> amp;
	amp.instance();
	Ref<AudioEffectInstance> fx = amp->instance();
	std::vector<AudioFrame> ones(1024, AudioFrame(1, -1));

	std::vector<AudioFrame> out = run(fx, ones);
	for (int i = 0; i < 1024; i++) {
		ASSERT_EQ(out[i].l, 1.0f) << i;
		ASSERT_EQ(out[i].r, -1.0f) << i;
	}

	amp->set_volume_db(-6.0206f);
	out = run(fx, ones);
	EXPECT_FLOAT_EQ(out[0].l, 1.0f);
	EXPECT_NEAR(out[1023].l, 1.0 - 0.5 * 1023.0 / 1024.0, 1e-4);
	EXPECT_NEAR(out[512].l, 0.75, 1e-3);
	EXPECT_NEAR(out[1023].r, -(1.0 - 0.5 * 1023.0 / 1024.0), 1e-4);

	out = run(fx, ones);
	for (int i = 0; i < 1024; i++) {
		ASSERT_NEAR(out[i].l, 0.5, 1e-4) << i;
	}

	// A new instance starts at the current gain: no ramp.
	Ref<AudioEffectInstance> fresh = amp->instance();
	out = run(fresh, ones);
	EXPECT_NEAR(out[0].l, 0.5, 1e-4);

	// A count of 0 writes nothing but moves the ramp's start.
	amp->set_volume_db(0);
	AudioFrame sentinel(7, 7);
	fresh->process(ones.data(), &sentinel, 0);
	EXPECT_EQ(sentinel.l, 7.0f);
	out = run(fresh, ones);
	EXPECT_FLOAT_EQ(out[0].l, 1.0f);
}

TEST_F(GainEffectsTest, PannerMovesOneSidesShareIntoTheOther) {
	struct Case {
		float pan;
		float l, r; // Expected from a frame (0.5, 0.25).
	};
	const Case cases[] = {
		{ 0.0f, 0.5f, 0.25f },
		{ 1.0f, 0.0f, 0.75f },
		{ -1.0f, 0.75f, 0.0f },
		{ 0.5f, 0.25f, 0.5f }, // left 0.5 l, right r + 0.5 l.
		{ -0.5f, 0.625f, 0.125f },
		{ 3.0f, 0.0f, 0.75f }, // Beyond +-1 acts as +-1.
		{ -3.0f, 0.75f, 0.0f },
	};
	Ref<AudioEffectPanner> panner;
	panner.instance();
	Ref<AudioEffectInstance> fx = panner->instance();
	std::vector<AudioFrame> in(16, AudioFrame(0.5f, 0.25f));
	for (const Case &c : cases) {
		panner->set_pan(c.pan);
		std::vector<AudioFrame> out = run(fx, in);
		EXPECT_FLOAT_EQ(out[15].l, c.l) << c.pan;
		EXPECT_FLOAT_EQ(out[15].r, c.r) << c.pan;
	}
}

TEST_F(GainEffectsTest, StereoEnhanceWidensAndDelaysAsAsked) {
	Ref<AudioEffectStereoEnhance> enhance;
	enhance.instance();
	std::vector<AudioFrame> in = ramp_input(3000);

	// Defaults pass everything through (within the rounding of the mid).
	std::vector<AudioFrame> out = run(enhance->instance(), in);
	for (size_t i = 0; i < in.size(); i++) {
		ASSERT_NEAR(out[i].l, in[i].l, 1e-7) << i;
		ASSERT_NEAR(out[i].r, in[i].r, 1e-7) << i;
	}

	// Width 0 is mono.
	enhance->set_pan_pullout(0);
	out = run(enhance->instance(), in);
	for (size_t i = 0; i < in.size(); i++) {
		ASSERT_FLOAT_EQ(out[i].l, (in[i].l + in[i].r) * 0.5f) << i;
		ASSERT_FLOAT_EQ(out[i].r, (in[i].l + in[i].r) * 0.5f) << i;
	}

	// 10 ms at 44.1 kHz: the right side 441 frames late, silent before.
	enhance->set_pan_pullout(1);
	enhance->set_time_pullout(10);
	out = run(enhance->instance(), in);
	for (size_t i = 0; i < in.size(); i++) {
		ASSERT_NEAR(out[i].l, in[i].l, 1e-7) << i;
		ASSERT_NEAR(out[i].r, i < 441 ? 0.0f : in[i - 441].r, 1e-7) << i;
	}

	// A delay past the 4,096-frame ring reads it modulo its length.
	enhance->set_time_pullout(1000.0f * (4096 + 441) / 44100.0f + 0.001f);
	std::vector<AudioFrame> wrapped = run(enhance->instance(), in);
	for (size_t i = 441; i < in.size(); i++) {
		ASSERT_NEAR(wrapped[i].r, in[i - 441].r, 1e-7) << i;
	}

	// Surround: the delayed mid added to the left, taken from the right.
	enhance->set_time_pullout(10);
	enhance->set_surround(0.5f);
	out = run(enhance->instance(), in);
	for (size_t i = 0; i < in.size(); i++) {
		float mid = i < 441 ? 0.0f : (in[i - 441].l + in[i - 441].r) * 0.5f * 0.5f;
		ASSERT_NEAR(out[i].l, in[i].l + mid, 1e-6) << i;
		ASSERT_NEAR(out[i].r, in[i].r - mid, 1e-6) << i;
	}
}

TEST_F(GainEffectsTest, GainEffectsPublishTheirParameters) {
	struct Case {
		Ref<AudioEffect> effect;
		const char *property;
		const char *hint;
		float value;
	};
	const Case cases[] = {
		{ memnew(AudioEffectAmplify), "volume_db", "-80,24,0.01", 0 },
		{ memnew(AudioEffectPanner), "pan", "-1,1,0.01", 0 },
		{ memnew(AudioEffectStereoEnhance), "pan_pullout", "0,4,0.01", 1 },
		{ memnew(AudioEffectStereoEnhance), "time_pullout_ms", "0,50,0.01", 0 },
		{ memnew(AudioEffectStereoEnhance), "surround", "0,1,0.01", 0 },
	};
	for (const Case &c : cases) {
		Object *obj = const_cast<Object *>(static_cast<const Object *>(c.effect.ptr()));
		PropertyInfo p;
		ASSERT_TRUE(find_property(obj, c.property, &p)) << c.property;
		EXPECT_EQ(p.hint, PROPERTY_HINT_RANGE) << c.property;
		EXPECT_EQ(p.hint_string, String(c.hint)) << c.property;
		EXPECT_EQ(p.usage, uint32_t(PROPERTY_USAGE_DEFAULT)) << c.property;
		EXPECT_FLOAT_EQ(float(obj->get(c.property)), c.value) << c.property;
		obj->set(c.property, 0.75f);
		EXPECT_FLOAT_EQ(float(obj->get(c.property)), 0.75f) << c.property;
	}
}

// The denormal flush: a biased exponent below 16 (|x| < 2^-111) is 0, from 16
// on the value stays, on both signs; NaN and infinities pass.
TEST_F(GainEffectsTest, TheFlushZeroesExponentsBelowSixteen) {
	const struct {
		float in;
		float out;
	} cases[] = {
		{ 0x1p-111f, 0x1p-111f },
		{ -0x1p-111f, -0x1p-111f },
		{ std::nextafter(0x1p-111f, 0.0f), 0.0f },
		{ -0x1.fffffep-112f, 0.0f },
		{ 0x1p-149f, 0.0f },
		{ -0.0f, 0.0f },
		{ 1.5f, 1.5f },
		{ INFINITY, INFINITY },
		{ -INFINITY, -INFINITY },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(AudioEffect::flushed(c.in), c.out) << c.in;
	}
	EXPECT_TRUE(std::isnan(AudioEffect::flushed(NAN)));
}

// The widest width and surround a float holds, on a loud bus: the output
// stays finite (the products overflowed to infinity, found by the fuzz
// target).
TEST_F(GainEffectsTest, StereoEnhanceGainsAtTheFloatLimitStayFinite) {
	std::vector<AudioFrame> in(2048);
	for (size_t i = 0; i < in.size(); i++) {
		in[i] = AudioFrame((i / 50) & 1 ? 1.5f : -1.5f, 0.7f);
	}
	for (int surround = 0; surround < 2; surround++) {
		Ref<AudioEffectStereoEnhance> fx;
		fx.instance();
		fx->set_pan_pullout(3.4e38f);
		fx->set_surround(surround ? 3.4e38f : 0.0f);
		fx->set_time_pullout(1);
		EXPECT_TRUE(all_finite(run(fx->instance(), in))) << surround;
	}
}

} // namespace
