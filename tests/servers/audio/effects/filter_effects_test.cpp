/*
 * Compares the filter effects with references computed outside them: sox, the response function of
 * AudioFilterSW, and a chain of its single-sample processors. make_filter picks the effect class
 * for a mode, design computes one section's coefficients from the same settings, and sox_biquad
 * and through_sox run a chain of such sections on one channel. A slope is a number of sections,
 * stored one lower: FilterDB value 0 means one section and 3 means four. The last two tests use no
 * reference and check that extreme or contradictory settings still give finite, and for crossed
 * band edges bounded, output.
 */
#include "effect_test_util.h"

#include "core/class_db.h"
#include "servers/audio/audio_filter_sw.h"
#include "servers/audio/effects/audio_effect_filter.h"
#include "support/shell_command.h"
#include "support/test_support.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace effect_test;

namespace {

class FilterTest : public EffectTest {};

// The mode is chosen through the effect's class, not by a setter. A mode without a case of its own
// gets the plain AudioEffectFilter.
Ref<AudioEffectFilter> make_filter(AudioFilterSW::Mode p_mode) {
	switch (p_mode) {
		case AudioFilterSW::BANDPASS:
			return Ref<AudioEffectFilter>(memnew(AudioEffectBandPassFilter));
		case AudioFilterSW::HIGHPASS:
			return Ref<AudioEffectFilter>(memnew(AudioEffectHighPassFilter));
		case AudioFilterSW::LOWPASS:
			return Ref<AudioEffectFilter>(memnew(AudioEffectLowPassFilter));
		case AudioFilterSW::NOTCH:
			return Ref<AudioEffectFilter>(memnew(AudioEffectNotchFilter));
		case AudioFilterSW::BANDLIMIT:
			return Ref<AudioEffectFilter>(memnew(AudioEffectBandLimitFilter));
		case AudioFilterSW::LOWSHELF:
			return Ref<AudioEffectFilter>(memnew(AudioEffectLowShelfFilter));
		case AudioFilterSW::HIGHSHELF:
			return Ref<AudioEffectFilter>(memnew(AudioEffectHighShelfFilter));
		default:
			return Ref<AudioEffectFilter>(memnew(AudioEffectFilter));
	}
}

// The coefficients the effect's design gives for one section.
AudioFilterSW::Coeffs design(AudioFilterSW::Mode p_mode, float p_cutoff, float p_resonance, float p_gain, int p_stages) {
	AudioFilterSW f;
	f.set_mode(p_mode);
	f.set_cutoff(p_cutoff);
	f.set_resonance(p_resonance);
	f.set_gain(p_gain);
	// The stage count matters even though one section is returned, because the resonance is
	// adjusted to the number of sections that will be chained.
	f.set_stages(p_stages);
	f.set_sampling_rate(44100);
	AudioFilterSW::Coeffs c;
	// Comes after the setters, as the coefficients are computed from the settings held at this
	// moment.
	f.prepare_coefficients(&c);
	return c;
}

// Runs one channel through sox with the given effects chain; empty on failure.
std::vector<float> through_sox(const tandu_test::TempDir &p_dir, const std::vector<float> &p_in, const std::string &p_effects) {
	std::string in_bytes(reinterpret_cast<const char *>(p_in.data()), p_in.size() * sizeof(float));
	// Each call reuses the names in.f32 and out.f32 in the directory, so a result is read into
	// memory before the next call overwrites it.
	std::string in_path = p_dir.write("in.f32", in_bytes);
	std::string out_path = p_dir.file("out.f32");
	std::string cmd = "sox -D -t f32 -r 44100 -c 1 '" + in_path + "' -t f32 '" + out_path + "' " + p_effects + " 2>&1";
	std::string output;
	if (!tandu_test::run_command(cmd, &output)) {
		// Fatal assertions need a function returning void, so the failure is recorded here and
		// callers stop on the size of the empty result.
		ADD_FAILURE() << cmd << "\n" << output;
		return {};
	}
	std::string bytes = tandu_test::read_file(out_path);
	std::vector<float> out(bytes.size() / sizeof(float));
	memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
	return out;
}

// The text begins with a space so that several sections can be appended one after another into a
// single effects chain.
std::string sox_biquad(const AudioFilterSW::Coeffs &c) {
	char text[256];
	// Our feedback coefficients are signed to be added; sox subtracts them.
	snprintf(text, sizeof(text), " biquad %.9g %.9g %.9g 1 %.9g %.9g", c.b0, c.b1, c.b2, -c.a1, -c.a2);
	return text;
}

// Every response at every slope, run by the effect over the whole block, is
// the same signal sox's biquad gives with the design's coefficients chained
// as many times.
TEST_F(FilterTest, EveryModeAndSlopeMatchesSoxChainedBiquads) {
	tandu_test::TempDir dir;
	// Quiet enough that no shelf's boost reaches sox's clipping.
	std::vector<AudioFrame> in = noise(8192, 0.1f);
	std::vector<float> left(in.size());
	// Only the left channel goes to sox, and only the left output is compared with it.
	for (size_t i = 0; i < in.size(); i++) {
		left[i] = in[i].l;
	}
	const AudioFilterSW::Mode modes[] = { AudioFilterSW::LOWPASS, AudioFilterSW::HIGHPASS, AudioFilterSW::BANDPASS, AudioFilterSW::NOTCH,
		AudioFilterSW::BANDLIMIT, AudioFilterSW::LOWSHELF, AudioFilterSW::HIGHSHELF };
	for (AudioFilterSW::Mode mode : modes) {
		// db runs over the four slopes, with db + 1 sections each: 0 is one section, 3 is four.
		for (int db = 0; db < 4; db++) {
			Ref<AudioEffectFilter> filter = make_filter(mode);
			ASSERT_TRUE(filter.is_valid());
			// For a band-limit the resonance is the lower edge in hertz, so 400 with a cutoff of
			// 1500 makes a real band; 0.7 would not be a comparable setting.
			float resonance = mode == AudioFilterSW::BANDLIMIT ? 400.0f : 0.7f;
			filter->set_cutoff(1500);
			filter->set_resonance(resonance);
			filter->set_gain(mode == AudioFilterSW::LOWSHELF || mode == AudioFilterSW::HIGHSHELF ? 2.5f : 1.0f);
			filter->set_db(AudioEffectFilter::FilterDB(db));
			std::vector<AudioFrame> out = run(filter->instance(), in);

			// The gain is read back from the effect, so the design and the effect work from the
			// same value.
			AudioFilterSW::Coeffs c = design(mode, 1500, resonance, filter->get_gain(), db + 1);
			std::string chain;
			// Identical sections are chained, db + 1 of them, to match the slope set on the
			// effect.
			for (int s = 0; s <= db; s++) {
				chain += sox_biquad(c);
			}
			std::vector<float> expected = through_sox(dir, left, chain);
			// Must hold before the loop below, which indexes expected by the length of the input.
			ASSERT_EQ(expected.size(), left.size());
			double worst = 0;
			for (size_t i = 0; i < left.size(); i++) {
				worst = std::max(worst, std::fabs(double(out[i].l) - expected[i]));
			}
			// Reports the worst difference once per mode and slope and goes on, so one bad
			// response does not hide the others.
			EXPECT_LT(worst, 2e-5) << "mode " << int(mode) << " stages " << db + 1;
		}
	}
}

// The one-stage low-pass is the cookbook low-pass sox builds itself.
TEST_F(FilterTest, LowPassIsSoxsTwoPoleLowPass) {
	tandu_test::TempDir dir;
	std::vector<AudioFrame> in = noise(8192, 0.4f);
	std::vector<float> left(in.size());
	for (size_t i = 0; i < in.size(); i++) {
		left[i] = in[i].l;
	}
	// Nothing is set on this effect, so the match also fixes its defaults: 2000 Hz, a Q of 0.5 and
	// a single section.
	Ref<AudioEffectLowPassFilter> lp;
	lp.instance();
	std::vector<AudioFrame> out = run(lp->instance(), in);
	std::vector<float> expected = through_sox(dir, left, "lowpass -2 2000 0.5q");
	ASSERT_EQ(expected.size(), left.size());
	for (size_t i = 0; i < left.size(); i++) {
		ASSERT_NEAR(out[i].l, expected[i], 1e-6) << i;
	}
}

// A steady sine leaves n sections at |H(f)|^n of its amplitude.
TEST_F(FilterTest, MagnitudeAtTwentyFrequenciesIsTheSectionResponseToTheStages) {
	const double freqs[20] = { 50, 80, 120, 200, 300, 450, 600, 800, 1000, 1300, 1600, 2000, 2600, 3300, 4200, 5500, 7000, 9000, 12000, 16000 };
	const AudioFilterSW::Mode modes[] = { AudioFilterSW::LOWPASS, AudioFilterSW::HIGHPASS, AudioFilterSW::BANDPASS, AudioFilterSW::LOWSHELF };
	for (AudioFilterSW::Mode mode : modes) {
		// The step of 3 tests just the two ends, one section and four.
		for (int stages = 1; stages <= 4; stages += 3) {
			AudioFilterSW f;
			f.set_mode(mode);
			// These are the effect's default cutoff and resonance. The effect below is given only
			// a gain and a slope, so the two agree only while those defaults stay.
			f.set_cutoff(2000);
			f.set_resonance(0.5);
			f.set_gain(2);
			f.set_stages(stages);
			f.set_sampling_rate(44100);
			AudioFilterSW::Coeffs c;
			f.prepare_coefficients(&c);
			for (double hz : freqs) {
				Ref<AudioEffectFilter> filter = make_filter(mode);
				filter->set_gain(2);
				filter->set_db(AudioEffectFilter::FilterDB(stages - 1));
				std::vector<AudioFrame> out = run(filter->instance(), sine(44100, hz, 0.5));
				// The first half second is skipped to let the filter settle. The window of 22050
				// samples is half a second, and since the frequencies are even numbers of hertz it
				// holds whole cycles (50 Hz gives 25), so the single bin measures without leakage.
				// Dividing by the input's 0.5 gives the gain.
				double measured = amplitude_at(out, false, 22050, 22050, hz) / 0.5;
				// get_response is a squared magnitude, hence the root. A response of 0.25 means
				// 0.5 per section, and four sections give 0.5^4 = 0.0625.
				double expected = std::pow(std::sqrt(double(f.get_response(float(hz), &c))), stages);
				// The fixed part of the tolerance covers frequencies deep in the stop band, where
				// a purely relative one would shrink to almost nothing.
				EXPECT_NEAR(measured, expected, 2e-3 + expected * 2e-3) << "mode " << int(mode) << " stages " << stages << " at " << hz;
			}
		}
	}
}

TEST_F(FilterTest, SlopesChangeAtBlockEdgesAndResumeTheirHistories) {
	Ref<AudioEffectHighPassFilter> hp;
	hp.instance();
	hp->set_db(AudioEffectFilter::FILTER_24DB);
	std::vector<AudioFrame> dc(44100, AudioFrame(0.5f, 0.5f));
	std::vector<AudioFrame> out = run(hp->instance(), dc);
	// A constant signal must vanish through a high-pass, and further down pass a low-pass
	// unchanged at 0.5.
	EXPECT_NEAR(out.back().l, 0.0, 1e-5);

	Ref<AudioEffectLowPassFilter> lp;
	lp.instance();
	lp->set_db(AudioEffectFilter::FILTER_24DB);
	out = run(lp->instance(), dc);
	EXPECT_NEAR(out.back().l, 0.5, 1e-5);

	// 24 dB, then 6 dB for a block, then 24 dB again: stages 2-4 resume
	// from their old histories, as a reference that never ran them shows.
	std::vector<AudioFrame> in = noise(3072, 0.3f);
	// A new instance starts with clean histories, as the reference does. It follows lp, so set_db
	// below takes effect at its next block.
	Ref<AudioEffectInstance> fx = lp->instance();
	AudioFilterSW f;
	f.set_cutoff(2000);
	f.set_resonance(0.5);
	f.set_sampling_rate(44100);
	AudioFilterSW::Processor ref[4];
	// Sections per block; one less is the FilterDB value, so 4 becomes 3, the 24 dB slope.
	int stage_for_block[3] = { 4, 1, 4 };
	std::vector<AudioFrame> got(in.size());
	for (int b = 0; b < 3; b++) {
		lp->set_db(AudioEffectFilter::FilterDB(stage_for_block[b] - 1));
		fx->process(in.data() + b * 1024, got.data() + b * 1024, 1024);
		f.set_stages(stage_for_block[b]);
		for (int s = 0; s < 4; s++) {
			// The flag is true only for the first block, where the histories start clean. In later
			// blocks they are kept, which is what sections 2 to 4 need in order to resume.
			ref[s].set_filter(&f, b == 0);
			// The coefficients depend on the stage count set just above, so they are computed
			// again for each block.
			ref[s].update_coeffs();
		}
		for (int i = 0; i < 1024; i++) {
			float x = in[b * 1024 + i].l;
			for (int s = 0; s < stage_for_block[b]; s++) {
				// process_one changes x in place, so each section filters what the one before it
				// produced.
				ref[s].process_one(x);
			}
			// Exact equality is asked for, so the effect must do the same arithmetic in the same
			// order as the single-sample path.
			ASSERT_EQ(got[b * 1024 + i].l, x) << b << ":" << i;
		}
	}
}

TEST_F(FilterTest, GainIsListedOnlyWhereTheResponseUsesItOrThePartListsIt) {
	struct Case {
		Ref<AudioEffectFilter> filter;
		bool lists_gain;
	};
	const Case cases[] = {
		{ memnew(AudioEffectFilter), true },
		{ memnew(AudioEffectLowPassFilter), false },
		{ memnew(AudioEffectHighPassFilter), false },
		{ memnew(AudioEffectBandPassFilter), false },
		{ memnew(AudioEffectNotchFilter), true },
		{ memnew(AudioEffectBandLimitFilter), true },
		{ memnew(AudioEffectLowShelfFilter), true },
		{ memnew(AudioEffectHighShelfFilter), true },
	};
	for (const Case &c : cases) {
		Object *obj = const_cast<Object *>(static_cast<const Object *>(c.filter.ptr()));
		String cls = obj->get_class();
		PropertyInfo p;
		ASSERT_TRUE(find_property(obj, "gain", &p)) << cls.utf8().get_data();
		// A class that hides the gain still has the property in its list, but with a usage of 0.
		// That is why the lookup succeeds for each case and the usage tells them apart.
		EXPECT_EQ(p.usage != 0, c.lists_gain) << cls.utf8().get_data();
		ASSERT_TRUE(find_property(obj, "db", &p));
		EXPECT_EQ(p.hint, PROPERTY_HINT_ENUM);
		EXPECT_EQ(p.hint_string, String("6 dB,12 dB,18 dB,24 dB"));
		ASSERT_TRUE(find_property(obj, "cutoff_hz", &p));
		EXPECT_EQ(p.hint_string, String("1,40000,0.1"));
		EXPECT_FLOAT_EQ(float(obj->get("cutoff_hz")), 2000.0f);
	}
	// The value has to match the position in the hint string above, where 24 dB is entry 3 counted
	// from 0.
	EXPECT_EQ(ClassDB::get_integer_constant("AudioEffectFilter", "FILTER_24DB"), 3);
}

// Out-of-range slopes and parameters that would poison the histories still
// give a written, finite block that goes on sounding afterwards.
TEST_F(FilterTest, BadParametersStillWriteFiniteBlocks) {
	std::vector<AudioFrame> in = noise(2048, 0.5f);
	struct Case {
		AudioFilterSW::Mode mode;
		int db;
		float cutoff, resonance, gain;
	};
	const float nan = NAN;
	// Covers slopes above and below the valid 0 to 3, a band-limit with its lower edge at 0 or its
	// cutoff at exactly half of 44100, and shelves given NaN or infinity throughout.
	const Case cases[] = {
		{ AudioFilterSW::LOWPASS, 7, 2000, 0.5f, 1 },
		{ AudioFilterSW::LOWPASS, -3, 2000, 0.5f, 1 },
		{ AudioFilterSW::BANDLIMIT, 0, 2000, 0, 1 },
		{ AudioFilterSW::BANDLIMIT, 1, 22050, 0.5f, 1 },
		{ AudioFilterSW::LOWSHELF, 0, nan, nan, nan },
		{ AudioFilterSW::HIGHSHELF, 3, INFINITY, INFINITY, INFINITY },
	};
	for (const Case &c : cases) {
		Ref<AudioEffectFilter> filter = make_filter(c.mode);
		filter->set_db(AudioEffectFilter::FilterDB(c.db));
		filter->set_cutoff(c.cutoff);
		filter->set_resonance(c.resonance);
		filter->set_gain(c.gain);
		Ref<AudioEffectInstance> fx = filter->instance();
		// Filled with NaN beforehand, so a frame the effect fails to write is caught by the same
		// check as a bad result.
		std::vector<AudioFrame> out(in.size(), AudioFrame(NAN, NAN));
		fx->process(in.data(), out.data(), 1024);
		// The second block starts from the history the first one left, so a value that spoiled the
		// history shows up here.
		fx->process(in.data() + 1024, out.data() + 1024, 1024);
		EXPECT_TRUE(all_finite(out)) << int(c.mode) << " db " << c.db;
	}
}

// A band-limit whose lower edge (the resonance, after its per-stage root)
// lies above the cutoff, or past half the mix rate, stays a stable band
// between its edges: its sections once had poles outside the unit circle and
// filled the bus with infinities within seconds (found by the fuzz target).
TEST_F(FilterTest, ABandLimitWhoseEdgesCrossStaysBounded) {
	std::vector<AudioFrame> in = noise(1024, 0.5f, 777);
	struct Case {
		int db;
		float cutoff, resonance;
	};
	// With one section, a cutoff of 500 and a lower edge of 3000 are plainly crossed, and 1e9 lies
	// far beyond 22050. The first row puts the two edges almost on top of each other near 1 Hz.
	const Case cases[] = {
		{ 3, 1, 1.0019f },
		{ 0, 500, 3000 },
		{ 1, 500, 3000 },
		{ 3, 500, 3000 },
		{ 0, 2000, 1e9f },
		{ 1, 2000, 30000 },
		{ 2, 15000, 15000 },
	};
	for (const Case &c : cases) {
		Ref<AudioEffectFilter> filter = make_filter(AudioFilterSW::BANDLIMIT);
		filter->set_db(AudioEffectFilter::FilterDB(c.db));
		filter->set_cutoff(c.cutoff);
		filter->set_resonance(c.resonance);
		Ref<AudioEffectInstance> fx = filter->instance();
		std::vector<AudioFrame> out(in.size());
		float peak = 0;
		// An unstable section grows with time, so the same block is repeated: 200 * 1024 frames
		// are about 4.6 seconds.
		for (int block = 0; block < 200; block++) {
			fx->process(in.data(), out.data(), int(in.size()));
			for (const AudioFrame &f : out) {
				peak = std::max(peak, std::max(std::fabs(f.l), std::fabs(f.r)));
			}
		}
		// Both checks are needed. std::max as used above skips a NaN, so peak alone could miss
		// one, but a NaN in the feedback stays there and reaches the last block. The peak catches
		// growth that is still finite; 10 leaves wide room above an input of at most 0.5.
		EXPECT_TRUE(all_finite(out)) << c.cutoff << " " << c.resonance << " db " << c.db;
		EXPECT_LT(peak, 10.0f) << c.cutoff << " " << c.resonance << " db " << c.db;
	}
}

} // namespace
