/*
 * Checks the reverb at two levels: most tests set parameters on an AudioEffectReverb, make an
 * instance and push frames through it, while the limits test drives the Reverb kernel directly.
 * The instance holds one kernel per side, 0 for left and 1 for right, and their delay lines keep
 * state between blocks. A fresh instance therefore starts from silence, and tests that compare two
 * runs make a new one for each.
 */
#include "effect_test_util.h"

#include "servers/audio/effects/audio_effect_reverb.h"
#include "servers/audio/effects/reverb.h"
#include "support/test_os.h"

using namespace effect_test;

namespace {

class ReverbTest : public EffectTest {};

TEST_F(ReverbTest, LinesAreLaidOutFromTheTablesAndTheRightSideIsSpread) {
	Ref<AudioEffectReverb> reverb;
	reverb.instance();
	Ref<AudioEffectReverbInstance> fx = reverb->instance();
	const int combs[8] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
	const int allpasses[4] = { 225, 341, 441, 556 };
	for (int i = 0; i < 8; i++) {
		// No spread is set here, so these are the default lengths: comb 0 holds 1116 frames on the
		// left and 1139 on the right.
		EXPECT_EQ(fx->get_reverb(0).get_comb_size(i), combs[i]) << i;
		EXPECT_EQ(fx->get_reverb(1).get_comb_size(i), combs[i] + 23) << i;
	}
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(fx->get_reverb(0).get_allpass_size(i), allpasses[i]) << i;
		EXPECT_EQ(fx->get_reverb(1).get_allpass_size(i), allpasses[i] + 23) << i;
	}
}

TEST_F(ReverbTest, WetOnlyTailBeginsAtTheFirstCombAndStaysOnItsSide) {
	Ref<AudioEffectReverb> reverb;
	reverb.instance();
	reverb->set_dry(0);
	reverb->set_wet(1);
	std::vector<AudioFrame> in(8192);
	in[0] = AudioFrame(1, 0);
	std::vector<AudioFrame> out = run(reverb->instance(), in);
	// The shortest left comb holds 1116 frames, so a pulse at frame 0 cannot leave the wet path
	// sooner. Exact zeros before that also show that no dry signal gets through.
	for (int i = 0; i < 1116; i++) {
		ASSERT_EQ(out[i].l, 0.0f) << i;
	}
	EXPECT_NE(out[1116].l, 0.0f);
	// The pulse was on the left only, so one nonzero right frame would mean that the sides feed
	// each other.
	for (const AudioFrame &f : out) {
		ASSERT_EQ(f.r, 0.0f);
	}

	// Dry 1, wet 0: the input exactly, on both sides.
	reverb->set_dry(1);
	reverb->set_wet(0);
	std::vector<AudioFrame> noise_in = sine(5000, 313.0, 0.7);
	out = run(reverb->instance(), noise_in, 700);
	for (size_t i = 0; i < noise_in.size(); i++) {
		ASSERT_EQ(out[i].l, noise_in[i].l) << i;
		ASSERT_EQ(out[i].r, noise_in[i].r) << i;
	}
}

TEST_F(ReverbTest, SpreadZeroMakesBothSidesAlike) {
	Ref<AudioEffectReverb> reverb;
	reverb.instance();
	std::vector<AudioFrame> in = sine(8192, 440.0, 0.5);
	std::vector<AudioFrame> out = run(reverb->instance(), in);
	// Shows first that the default spread does separate the sides; otherwise the equality after
	// set_spread(0) would prove nothing.
	bool differ = false;
	for (const AudioFrame &f : out) {
		differ |= f.l != f.r;
	}
	EXPECT_TRUE(differ);

	reverb->set_spread(0);
	out = run(reverb->instance(), in);
	for (size_t i = 0; i < out.size(); i++) {
		ASSERT_EQ(out[i].l, out[i].r) << i;
	}

	// Past 1 the lines would run beyond their ends; it acts as 1.
	reverb->set_spread(5);
	std::vector<AudioFrame> wide = run(reverb->instance(), in);
	reverb->set_spread(1);
	std::vector<AudioFrame> one = run(reverb->instance(), in);
	for (size_t i = 0; i < out.size(); i++) {
		ASSERT_EQ(wide[i].r, one[i].r) << i;
	}
}

TEST_F(ReverbTest, PredelayFeedbackIsClampedByItsSetter) {
	struct Case {
		float set, got;
	};
	const Case cases[] = { { 1.5f, 0.98f }, { -1.0f, 0.0f }, { 0.5f, 0.5f }, { NAN, 0.0f } };
	Ref<AudioEffectReverb> reverb;
	reverb.instance();
	for (const Case &c : cases) {
		reverb->set_predelay_feedback(c.set);
		EXPECT_EQ(reverb->get_predelay_feedback(), c.got) << c.set;
	}
}

// The predelay is held between 10 frames and the line's length less one
// (22,050 at 44.1 kHz): predelays that reach the same count give the same
// tail, and a shorter one another.
TEST_F(ReverbTest, KernelLimitsItsBlockAndPredelay) {
	struct Pair {
		float a_ms, b_ms;
		bool same;
	};
	const Pair pairs[] = {
		{ 0.0f, 0.2f, true }, // Both below 10 frames.
		{ -50.0f, 0.0f, true },
		{ 600.0f, 1000.0f, true }, // Both past the line.
		{ 400.0f, 1000.0f, false },
		{ 0.0f, 1.0f, false }, // 44 frames.
	};
	std::vector<float> pulse(1024, 0.0f);
	pulse[0] = 1;
	std::vector<float> zeros(1024, 0.0f);
	for (const Pair &p : pairs) {
		std::vector<float> tails[2];
		for (int k = 0; k < 2; k++) {
			Reverb r;
			r.set_mix_rate(44100);
			r.set_wet(1);
			r.set_dry(0);
			r.set_predelay_feedback(1);
			r.set_predelay(k == 0 ? p.a_ms : p.b_ms);
			std::vector<float> out(1024);
			// 40 blocks make 40,960 frames, longer than the 22,050-frame predelay line, so even
			// the longest predelay shows up in the tail. Only block 0 carries the pulse.
			for (int b = 0; b < 40; b++) {
				r.process(b == 0 ? pulse.data() : zeros.data(), out.data(), 1024);
				tails[k].insert(tails[k].end(), out.begin(), out.end());
			}
		}
		// Comparing with p.same tests both directions: pairs limited to one count must match bit
		// for bit, and 400 ms (17,640 frames) must differ from the limit.
		EXPECT_EQ(tails[0] == tails[1], p.same) << p.a_ms << " vs " << p.b_ms;
	}

	Reverb r;
	r.set_mix_rate(44100);
	r.set_wet(1);
	r.set_dry(0);
	// 1500 frames exceed the 1024 that one call handles; the 7s past that point must survive.
	std::vector<float> src(1500, 0.0f);
	src[0] = 1;
	std::vector<float> dst(1500, 7.0f);
	r.process(src.data(), dst.data(), 1500);
	for (int i = 1024; i < 1500; i++) {
		ASSERT_EQ(dst[i], 7.0f) << i;
	}
	std::vector<float> untouched(4, 5.0f);
	r.process(src.data(), untouched.data(), 0);
	r.process(src.data(), untouched.data(), -3);
	EXPECT_EQ(untouched[0], 5.0f);
}

TEST_F(ReverbTest, ABurstThenSilenceEndsInExactZeros) {
	Ref<AudioEffectReverb> reverb;
	reverb.instance();
	Ref<AudioEffectInstance> fx = reverb->instance();
	std::vector<AudioFrame> burst = sine(4096, 700.0, 0.9);
	std::vector<AudioFrame> out(1024);
	// Calls process directly on one instance, because the burst's tail has to carry over into the
	// silent blocks.
	for (int b = 0; b < 4; b++) {
		fx->process(burst.data() + b * 1024, out.data(), 1024);
	}
	std::vector<AudioFrame> silence(1024);
	// Integer division gives 2583 blocks, just under 60 seconds. Each block overwrites out, so the
	// checks below see only the last one.
	const int blocks = 60 * 44100 / 1024;
	for (int b = 0; b < blocks; b++) {
		fx->process(silence.data(), out.data(), 1024);
	}
	for (const AudioFrame &f : out) {
		ASSERT_EQ(f.l, 0.0f);
		ASSERT_EQ(f.r, 0.0f);
	}
}

} // namespace
