/*
 * Checks the Fourier transform that DAXPitchShift provides, then the pitch shifter and the
 * spectrum analyzer. Test tones sit at whole multiples of BIN_HZ, so each fits a whole number of
 * cycles into 2048 frames and falls into a single bin, which lets amplitudes be compared with
 * exact figures. Pitch tests make a new instance for each run, since an instance carries
 * overlapping blocks from call to call. Analyzer tests mostly keep one instance, feed it 2048
 * frames per spectrum and then query its history by time.
 */
#include "effect_test_util.h"

#include "servers/audio/effects/audio_effect_pitch_shift.h"
#include "servers/audio/effects/audio_effect_spectrum_analyzer.h"
#include "support/test_os.h"

#include <complex>

using namespace effect_test;

namespace {

class SpectralTest : public EffectTest {};

// Bin spacing of a 2048-point transform at 44.1 kHz, about 21.53 Hz; bin 40 is about 861 Hz.
const double BIN_HZ = 44100.0 / 2048.0;

TEST_F(SpectralTest, TransformIsTheDiscreteFourierTransform) {
	for (int n : { 2, 8, 64, 2048 }) {
		std::vector<float> buf(2 * n);
		std::vector<std::complex<double>> x(n);
		uint32_t seed = n;
		for (int i = 0; i < n; i++) {
			// Unsigned wraparound is defined, and seeding with n makes the noise the same on every
			// run. The signed cast and the division bring it into -1 to 1.
			seed = seed * 1664525u + 1013904223u;
			float re = float(int32_t(seed) / 2147483648.0);
			seed = seed * 1664525u + 1013904223u;
			float im = float(int32_t(seed) / 2147483648.0);
			buf[2 * i] = re;
			buf[2 * i + 1] = im;
			x[i] = std::complex<double>(re, im);
		}
		std::vector<float> forward = buf;
		// Works in place on interleaved real and imaginary parts; the sign -1 selects the forward
		// direction, 1 the inverse.
		DAXPitchShift::daxFft(forward.data(), n, -1);
		double worst = 0;
		for (int k = 0; k < n; k++) {
			std::complex<double> sum;
			for (int i = 0; i < n; i++) {
				// The reference is the plain sum in double precision, n terms for each bin, so it
				// shares no code with the transform under test.
				sum += x[i] * std::polar(1.0, -2.0 * M_PI * double(k) * i / n);
			}
			worst = std::max(worst, std::abs(sum - std::complex<double>(forward[2 * k], forward[2 * k + 1])));
		}
		EXPECT_LT(worst, 1e-5 * n) << n;

		// The inverse is unscaled: n times the input.
		DAXPitchShift::daxFft(forward.data(), n, 1);
		// With n = 8, an input of 0.5 comes back as 4.0; the tolerance grows with n for the same
		// reason.
		for (int i = 0; i < 2 * n; i++) {
			ASSERT_NEAR(forward[i], buf[i] * n, 1e-4 * n) << n << ":" << i;
		}
	}
}

TEST_F(SpectralTest, PitchOneDelaysByThreeQuartersOfAFrameAtOneAndAHalfTimes) {
	Ref<AudioEffectPitchShift> shift;
	shift.instance();
	std::vector<AudioFrame> in = sine(8192, 40 * BIN_HZ, 0.5);
	std::vector<AudioFrame> out = run(shift->instance(), in);
	for (int i = 0; i < 512; i++) {
		ASSERT_EQ(out[i].l, 0.0f) << i;
	}
	// 1536 is three quarters of 2048. Frames 512 to 4095 belong to the start-up and are not
	// compared.
	for (int i = 4096; i < 8192; i++) {
		ASSERT_NEAR(out[i].l, 1.5f * in[i - 1536].l, 2e-4) << i;
		ASSERT_NEAR(out[i].r, 1.5f * in[i - 1536].r, 2e-4) << i;
	}
}

TEST_F(SpectralTest, PitchTwoMovesBinFortyToEighty) {
	Ref<AudioEffectPitchShift> shift;
	shift.instance();
	shift->set_pitch_scale(2);
	std::vector<AudioFrame> out = run(shift->instance(), sine(16384, 40 * BIN_HZ, 1.0));
	// Measures the second half only, past the start-up. Its 8192 frames hold 320 whole cycles of
	// bin 80 and 160 of bin 40, so neither tone leaks into the other's reading.
	EXPECT_NEAR(amplitude_at(out, false, 8192, 8192, 80 * BIN_HZ), 1.0, 0.02);
	EXPECT_LT(amplitude_at(out, false, 8192, 8192, 40 * BIN_HZ), 0.01);

	// Above a quarter of the rate nothing is left.
	std::vector<AudioFrame> high = run(shift->instance(), sine(16384, 600 * BIN_HZ, 1.0));
	// Bin 600 doubled would be bin 1200, past the 1024 that mark half the rate, so it has to be
	// dropped rather than folded back. The mean square of a full-level sine would be 0.5.
	double energy = 0;
	for (int i = 8192; i < 16384; i++) {
		energy += high[i].l * high[i].l;
	}
	EXPECT_LT(energy / 8192, 1e-6);
}

TEST_F(SpectralTest, PitchScaleRefusesWhatIsNotAPositiveNumber) {
	Ref<AudioEffectPitchShift> shift;
	shift.instance();
	EXPECT_REPORT(shift->set_pitch_scale(0), "Condition ' p_pitch_scale <= 0.0 ' is true.");
	EXPECT_REPORT(shift->set_pitch_scale(-1), "Condition ' p_pitch_scale <= 0.0 ' is true.");
	EXPECT_REPORT(shift->set_pitch_scale(NAN), "Condition ' !std::isfinite(p_pitch_scale) ' is true.");
	EXPECT_REPORT(shift->set_pitch_scale(INFINITY), "Condition ' !std::isfinite(p_pitch_scale) ' is true.");
	// The four refused calls left the default in place. NaN needs the finite check, as it compares
	// false with <= 0.
	EXPECT_EQ(shift->get_pitch_scale(), 1.0f);
	shift->set_pitch_scale(20);
	EXPECT_EQ(shift->get_pitch_scale(), 20.0f);

	// Scales whose bin index once overflowed an integer: every bin but 0 is
	// dropped, nothing is written outside the arrays.
	for (float scale : { 2.1e6f, 3e9f, 1e30f, 3.4e38f }) {
		// At 2.1e6, bin 1023 maps to about 2,148,300,000, just above the largest 32-bit signed
		// integer; at 3e9 bin 1 already does.
		shift->set_pitch_scale(scale);
		std::vector<AudioFrame> out = run(shift->instance(), noise(8192, 0.5f));
		EXPECT_TRUE(all_finite(out)) << scale;
	}
}

class SpectrumTest : public EffectTest {
protected:
	Ref<AudioEffectSpectrumAnalyzer> analyzer;
	Ref<AudioEffectSpectrumAnalyzerInstance> fx;

	void SetUp() override {
		EffectTest::SetUp();
		analyzer.instance();
		// With no tap offset, the time passed to a query alone decides which spectrum it reads.
		analyzer->set_tap_back_pos(0);
		fx = analyzer->instance();
	}

	// The newest spectrum, asked at the moment of the last capture.
	Vector2 now(float p_begin, float p_end, AudioEffectSpectrumAnalyzerInstance::MagnitudeMode p_mode) {
		return fx->magnitude_at_time(fx->get_last_capture_time(), p_begin, p_end, p_mode);
	}
};

TEST_F(SpectrumTest, ASineReadsItsAmplitudeInItsBin) {
	EXPECT_EQ(fx->get_magnitude_for_frequency_range(0, 20000), Vector2());
	// 2 seconds at 44,100 Hz over 1024 frames is 86.1, plus 1 and truncated gives 87.
	EXPECT_EQ(fx->get_history_size(), 87);

	std::vector<AudioFrame> in = sine(2048, 40 * BIN_HZ, 1.0);
	for (AudioFrame &f : in) {
		// Unequal sides show that x reports the left and y the right.
		f.r *= 0.25f;
	}
	std::vector<AudioFrame> out = run(fx, in);
	for (size_t i = 0; i < in.size(); i++) {
		ASSERT_EQ(out[i].l, in[i].l);
	}
	using M = AudioEffectSpectrumAnalyzerInstance;
	for (M::MagnitudeMode mode : { M::MAGNITUDE_MAX, M::MAGNITUDE_AVERAGE }) {
		// Equal limits select one bin, so maximum and average must agree.
		Vector2 m = now(40 * BIN_HZ, 40 * BIN_HZ, mode);
		EXPECT_NEAR(m.x, 1.0, 1e-4);
		EXPECT_NEAR(m.y, 0.25, 1e-4);
		EXPECT_LT(now(60 * BIN_HZ, 60 * BIN_HZ, mode).x, 1e-3);
	}
	// Either order, and clamped to the bins there are.
	EXPECT_EQ(now(30 * BIN_HZ, 50 * BIN_HZ, M::MAGNITUDE_MAX), now(50 * BIN_HZ, 30 * BIN_HZ, M::MAGNITUDE_MAX));
	EXPECT_EQ(now(-500, -100, M::MAGNITUDE_AVERAGE), now(0, 0, M::MAGNITUDE_AVERAGE));
	EXPECT_EQ(now(30000, 1e9f, M::MAGNITUDE_AVERAGE), now(1023 * BIN_HZ, 1023 * BIN_HZ, M::MAGNITUDE_AVERAGE));
	Vector2 avg = now(39 * BIN_HZ, 41 * BIN_HZ, M::MAGNITUDE_AVERAGE);
	// Bins 39 to 41 are averaged and only bin 40 holds the tone, hence 1/3.
	EXPECT_NEAR(avg.x, 1.0 / 3.0, 1e-3);

	// Direct current c reads 2c in bin 0 (no window).
	run(fx, std::vector<AudioFrame>(2048, AudioFrame(0.25f, 0)));
	// A sine splits its energy between a positive and a negative frequency, and the scale makes up
	// for that half. Direct current has no such twin, so 0.25 reads 0.5.
	Vector2 dc = now(0, 0, M::MAGNITUDE_MAX);
	EXPECT_NEAR(dc.x, 0.5, 1e-5);
	EXPECT_EQ(dc.y, 0.0f);
}

TEST_F(SpectrumTest, QueriesStepBackInTimeAndNeverHang) {
	using M = AudioEffectSpectrumAnalyzerInstance;
	// Spectrum k holds a DC level of k / 100.
	for (int k = 1; k <= 5; k++) {
		run(fx, std::vector<AudioFrame>(2048, AudioFrame(k / 200.0f, 0)));
	}
	uint64_t last = fx->get_last_capture_time();
	const double step_us = 1024.0 / 44100.0 * 1e6;
	struct Case {
		double back_us;
		float level;
	};
	const Case cases[] = {
		{ 0, 0.05f },
		{ step_us * 0.5, 0.05f },
		{ step_us * 1.5, 0.04f },
		{ step_us * 2.5, 0.03f },
		{ step_us * 4.5, 0.01f },
		{ step_us * 5.5, 0.0f }, // The ring's untouched first spectrum.
	};
	for (const Case &c : cases) {
		// Asking later than the last capture is what steps back: 1.5 steps, about 34,830
		// microseconds, reads the spectrum before the newest, and a part of a step counts for
		// nothing.
		Vector2 m = fx->magnitude_at_time(last + uint64_t(c.back_us), 0, 0, M::MAGNITUDE_MAX);
		EXPECT_NEAR(m.x, c.level, 1e-5) << c.back_us;
	}
	// A clock read before the mixing thread stored its capture time: the
	// newest spectrum, at once.
	EXPECT_NEAR(fx->magnitude_at_time(last - 1000, 0, 0, M::MAGNITUDE_MAX).x, 0.05, 1e-5);
	// Times are unsigned, so subtracting the capture time from 0 would wrap to a huge age instead
	// of a negative one.
	EXPECT_NEAR(fx->magnitude_at_time(0, 0, 0, M::MAGNITUDE_MAX).x, 0.05, 1e-5);
	// Idle for 2^20 seconds, or an endless tap: one step, somewhere in the ring.
	Vector2 far = fx->magnitude_at_time(last + (uint64_t(1) << 40), 0, 0, M::MAGNITUDE_MAX);
	// Which slot such an age lands on is left open; only a finite value is required.
	EXPECT_TRUE(std::isfinite(far.x));
	analyzer->set_tap_back_pos(INFINITY);
	EXPECT_TRUE(std::isfinite(fx->magnitude_at_time(last, 0, 0, M::MAGNITUDE_MAX).x));
	analyzer->set_tap_back_pos(NAN);
	// The tap is changed on the analyzer, yet the existing instance follows it; NaN acts as no
	// offset.
	EXPECT_NEAR(fx->magnitude_at_time(last, 0, 0, M::MAGNITUDE_MAX).x, 0.05, 1e-5);
}

TEST_F(SpectrumTest, SizesAndLengthsAreCheckedWhenSet) {
	EXPECT_REPORT(analyzer->set_fft_size(AudioEffectSpectrumAnalyzer::FFT_Size(5)), "Index p_fft_size=5 out of size (FFT_SIZE_MAX=5)");
	EXPECT_REPORT(analyzer->set_fft_size(AudioEffectSpectrumAnalyzer::FFT_Size(-1)), "Index p_fft_size=-1 out of size (FFT_SIZE_MAX=5)");
	EXPECT_EQ(analyzer->get_fft_size(), AudioEffectSpectrumAnalyzer::FFT_SIZE_1024);
	for (float length : { 0.0f, -1.0f, NAN }) {
		// Written as !(p_seconds > 0), the check also catches NaN, which p_seconds <= 0 would let
		// through.
		EXPECT_REPORT(analyzer->set_buffer_length(length), "Condition ' !(p_seconds > 0) ' is true.");
	}
	EXPECT_EQ(analyzer->get_buffer_length(), 2.0f);

	struct Case {
		AudioEffectSpectrumAnalyzer::FFT_Size size;
		float length;
		int history;
	};
	const Case cases[] = {
		{ AudioEffectSpectrumAnalyzer::FFT_SIZE_1024, 2, 87 },
		{ AudioEffectSpectrumAnalyzer::FFT_SIZE_256, 0.1f, 18 },
		{ AudioEffectSpectrumAnalyzer::FFT_SIZE_4096, 0.01f, 1 },
		{ AudioEffectSpectrumAnalyzer::FFT_SIZE_256, 1e30f, int(10.0 / 256 * 44100 + 1) },
	};
	// The length is limited to 10 seconds and the history to at least one entry: 0.1 s at size 256
	// gives 17.2 + 1, so 18; 0.01 s at 4096 gives 0.1 + 1, so 1; 1e30 s gives 1723.
	for (const Case &c : cases) {
		analyzer->set_fft_size(c.size);
		analyzer->set_buffer_length(c.length);
		Ref<AudioEffectSpectrumAnalyzerInstance> made = analyzer->instance();
		EXPECT_EQ(made->get_history_size(), c.history) << c.length;
		// No output is compared; the run only has to get through on every history length, down to
		// a single entry.
		run(made, noise(8192, 0.5f));
	}
}

} // namespace
