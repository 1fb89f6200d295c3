#include "servers/audio/audio_filter_sw.h"
#include "servers/audio/audio_rb_resampler.h"
#include "servers/audio/audio_stream.h"
#include "servers/audio/effects/audio_effect_chorus.h"
#include "servers/audio/effects/audio_effect_delay.h"
#include "servers/audio/effects/audio_effect_record.h"
#include "servers/audio/effects/audio_effect_spectrum_analyzer.h"
#include "servers/audio/effects/audio_stream_generator.h"

#include "core/project_settings.h"
#include "support/audio_test_driver.h"
#include "support/memory_cap.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// The server the streams read the mix rate from, on the manual driver.
class AudioStreamsTest : public ::testing::Test {
protected:
	ManualAudioDriver driver;
	AudioServer *server = nullptr;
	void SetUp() override { server = memnew(AudioServer); }
	void TearDown() override { memdelete(server); }
};

// A source whose frame k is (k + 1, -(k + 1)) at a chosen rate.
class CountingPlayback : public AudioStreamPlaybackResampled {
public:
	float rate = 44100;
	int next = 0;
	bool playing = true;
	int blocks = 0;

	void begin() { _begin_resample(); }
	void _mix_internal(AudioFrame *p_buffer, int p_frames) override {
		blocks++;
		for (int i = 0; i < p_frames; i++) {
			next++;
			p_buffer[i] = AudioFrame(float(next), -float(next));
		}
	}
	float get_stream_sampling_rate() override { return rate; }
	void start(float p_from_pos) override {}
	void stop() override { playing = false; }
	bool is_playing() const override { return playing; }
	int get_loop_count() const override { return 0; }
	float get_playback_position() const override { return 0; }
	void seek(float p_time) override {}
};

// The cubic formula as written, over the source the CountingPlayback makes.
static float cubic_reference(uint64_t p_position) {
	int k = int(p_position >> 16);
	float mu = (p_position & 0xFFFF) / 65536.0f;
	// Source frame j (0-based) is j + 1; history before the start is 0.
	auto y = [](int j) { return j < 0 ? 0.0f : float(j + 1); };
	float y0 = y(k - 3), y1 = y(k - 2), y2 = y(k - 1), y3 = y(k);
	float mu2 = mu * mu;
	float a0 = y3 - y2 - y0 + y1;
	float a1 = y0 - y1 - a0;
	float a2 = y2 - y0;
	float a3 = y1;
	return a0 * mu * mu2 + a1 * mu2 + a2 * mu + a3;
}

TEST_F(AudioStreamsTest, ResamplingFollowsTheCubicFormulaExactly) {
	struct Case {
		float rate;
		float scale;
		uint64_t step;
	};
	const Case cases[] = {
		{ 44100, 1, 65536 },
		{ 22050, 1, 32768 },
		{ 48000, 1, uint64_t(48000.0 * 65536 / 44100) },
		{ 44100, 2, 131072 },
		{ 44100, 0.37f, uint64_t(44100.0 * 0.37f / 44100 * 65536) },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(AudioStreamPlaybackResampled::compute_increment(c.rate, c.scale, 44100), c.step) << c.rate;
		Ref<CountingPlayback> playback;
		playback.instance();
		playback->rate = c.rate;
		playback->begin();
		std::vector<AudioFrame> out(1500);
		playback->mix(out.data(), c.scale, 700);
		playback->mix(out.data() + 700, c.scale, 800);
		int mismatches = 0;
		for (int i = 0; i < 1500; i++) {
			float expected = cubic_reference(uint64_t(i) * c.step);
			mismatches += out[i].l != expected || out[i].r != -expected;
		}
		EXPECT_EQ(mismatches, 0) << c.rate << " x" << c.scale;
	}
	EXPECT_EQ(AudioStreamPlaybackResampled::compute_increment(44100, NAN, 44100), 0u);
	EXPECT_EQ(AudioStreamPlaybackResampled::compute_increment(0, 1, 44100), 0u);
	EXPECT_EQ(AudioStreamPlaybackResampled::compute_increment(44100, 1, 0), 0u);
	EXPECT_EQ(AudioStreamPlaybackResampled::compute_increment(-44100, 1, 44100), 0u);
	EXPECT_EQ(AudioStreamPlaybackResampled::compute_increment(1e9, 1e9, 1), uint64_t(16 * 256) << 16);
}

TEST_F(AudioStreamsTest, ResamplerFetchesSilenceOnceTheSourceStops) {
	Ref<CountingPlayback> playback;
	playback.instance();
	playback->begin();
	std::vector<AudioFrame> out(600);
	playback->stop();
	playback->mix(out.data(), 1, 600);
	// The fetched block plays to its end, two frames late, then silence.
	EXPECT_EQ(out[2].l, 1.0f);
	EXPECT_EQ(out[257].l, 256.0f);
	EXPECT_EQ(out[258].l, 0.0f);
	EXPECT_EQ(out[599].l, 0.0f);
	EXPECT_EQ(playback->blocks, 1);
}

// A source rate that is no positive number (a generator's set to 0 while it
// plays) gives no step: the playback is silent where it stands rather than
// holding its last frame as a constant offset on the bus, and goes on from
// there once the rate is good again.
TEST_F(AudioStreamsTest, ASourceRateThatIsNoPositiveNumberIsSilence) {
	for (float rate : { 0.0f, -44100.0f, NAN }) {
		Ref<CountingPlayback> playback;
		playback.instance();
		playback->begin();
		std::vector<AudioFrame> out(300);
		playback->mix(out.data(), 1, 300);
		ASSERT_EQ(out[299].l, 298.0f);
		playback->rate = rate;
		playback->mix(out.data(), 1, 300);
		for (int i = 0; i < 300; i++) {
			ASSERT_EQ(out[i].l, 0.0f) << rate << " " << i;
			ASSERT_EQ(out[i].r, 0.0f) << rate << " " << i;
		}
		playback->rate = 44100;
		playback->mix(out.data(), 1, 1);
		EXPECT_EQ(out[0].l, 299.0f) << rate;
	}
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// A ring that cannot be had (a machine out of memory, here a cap on the
// address space) makes no instance or playback, with a report, so nothing
// writes the ring that is not there. At 192 kHz the rings take from 512 KiB
// (the chorus) to 16 MiB. Each case runs in a fresh process of its own,
// whose heap holds no free block that large; the sanitizers' allocators end
// the process on a failed allocation instead of answering null, so their
// builds leave it out (the effects' bound on what an instance holds is shown
// there too).
TEST(AudioStreamsDeathTest, ARingThatCannotBeHadMakesNoInstance) {
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	const std::function<bool()> cases[] = {
		[] { return Ref<AudioEffect>(memnew(AudioEffectDelay))->instance().is_null(); },
		[] { return Ref<AudioEffect>(memnew(AudioEffectChorus))->instance().is_null(); },
		[] { return Ref<AudioEffect>(memnew(AudioEffectRecord))->instance().is_null(); },
		[] { return Ref<AudioEffect>(memnew(AudioEffectSpectrumAnalyzer))->instance().is_null(); },
		[] {
			Ref<AudioStreamGenerator> generator;
			generator.instance();
			generator->set_mix_rate(192000);
			generator->set_buffer_length(10);
			return generator->instance_playback().is_null();
		},
	};
	int row = 0;
	for (const std::function<bool()> &make : cases) {
		SCOPED_TRACE(row++);
		ProjectSettings *settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
		{
			ManualAudioServer audio;
			audio.driver.rate = 192000;
			EXPECT_EXIT(tandu_test::run_under_a_memory_cap(make), ::testing::ExitedWithCode(0), "");
		}
		if (settings) {
			memdelete(settings);
		}
	}
}
#endif

TEST_F(AudioStreamsTest, GeneratorRingKeepsOneSlotFree) {
	struct Case {
		float rate;
		float length;
		int available;
	};
	const Case cases[] = { { 44100, 0.5f, 32767 }, { 22050, 0.25f, 8191 }, { 20, 0.01f, 0 }, { 0, 1, 0 }, { NAN, 1, 0 }, { 1e12f, 100, (1 << 21) - 1 } };
	for (const Case &c : cases) {
		Ref<AudioStreamGenerator> generator;
		generator.instance();
		generator->set_mix_rate(c.rate);
		generator->set_buffer_length(c.length);
		Ref<AudioStreamGeneratorPlayback> playback = generator->instance_playback();
		EXPECT_EQ(playback->get_frames_available(), c.available) << c.rate;
		EXPECT_TRUE(playback->can_push_buffer(0));
	}

	Ref<AudioStreamGenerator> generator;
	generator.instance();
	Ref<AudioStreamGeneratorPlayback> playback = generator->instance_playback();
	PoolVector2Array frames;
	for (int i = 0; i < 100; i++) {
		frames.push_back(Vector2(0.5f, -0.5f));
	}
	EXPECT_TRUE(playback->push_buffer(frames));
	playback->start(0);
	// The priming block took the 100 frames and missed 156: one skip, but
	// start resets the count.
	EXPECT_EQ(playback->get_skips(), 0);
	EXPECT_EQ(playback->get_playback_position(), 0.0f);
	std::vector<AudioFrame> out(256 * 10);
	playback->mix(out.data(), 1, 256 * 10);
	EXPECT_EQ(out[2].l, 0.5f);
	EXPECT_EQ(out[101].l, 0.5f);
	EXPECT_EQ(out[102].l, 0.0f);
	EXPECT_EQ(playback->get_skips(), 10);
	EXPECT_FLOAT_EQ(playback->get_playback_position(), 2560 / 44100.0f);
	EXPECT_REPORT(playback->clear_buffer(), "Condition ' active ' is true.");
	playback->stop();
	playback->clear_buffer();
	EXPECT_EQ(playback->get_playback_position(), 0.0f);

	// The playback keeps its stream alive.
	generator.unref();
	playback->start(0);
	playback->mix(out.data(), 1, 256);
}

TEST_F(AudioStreamsTest, RandomPitchDrawsWithinItsRange) {
	Ref<AudioStreamRandomPitch> random;
	random.instance();
	struct Case {
		float set;
		float stored;
	};
	const Case cases[] = { { 0.5f, 1 }, { 16, 16 }, { NAN, 1 }, { 2, 2 } };
	for (const Case &c : cases) {
		random->set_random_pitch(c.set);
		EXPECT_EQ(random->get_random_pitch(), c.stored);
	}
	EXPECT_EQ(random->get_stream_name(), String("RandomPitch"));
	Ref<AudioStreamPlaybackRandomPitch> playback = random->instance_playback();
	std::vector<AudioFrame> out(4, AudioFrame(1, 1));
	playback->start(0);
	playback->mix(out.data(), 1, 4);
	EXPECT_EQ(out[3].l, 0.0f);
	for (int i = 0; i < 200; i++) {
		playback->start(0);
		EXPECT_GE(playback->get_drawn_pitch(), 0.5f);
		EXPECT_LT(playback->get_drawn_pitch(), 2.0f);
	}
}

// A wrapper that would hold itself, directly or through another, is refused
// and keeps what it had: playing it made each playback inside the next one
// until the stack ran out.
TEST_F(AudioStreamsTest, RandomPitchRefusesAStreamThatHoldsIt) {
	Ref<AudioStreamRandomPitch> outer;
	outer.instance();
	Ref<AudioStreamRandomPitch> inner;
	inner.instance();
	Ref<AudioStreamGenerator> generator;
	generator.instance();
	inner->set_audio_stream(generator);
	outer->set_audio_stream(inner);

	const char *refused = "A random-pitch stream cannot play a stream that holds it.";
	EXPECT_REPORT(outer->set_audio_stream(outer), refused);
	EXPECT_REPORT(inner->set_audio_stream(outer), refused);
	EXPECT_EQ(outer->get_audio_stream(), Ref<AudioStream>(inner));
	EXPECT_EQ(inner->get_audio_stream(), Ref<AudioStream>(generator));

	// Both still make and play their playbacks, down to the generator.
	Ref<AudioStreamPlaybackRandomPitch> playback = outer->instance_playback();
	playback->start(0);
	EXPECT_TRUE(playback->is_playing());
	std::vector<AudioFrame> out(256);
	playback->mix(out.data(), 1, 256);
	EXPECT_TRUE(playback->is_playing());
	playback.unref();
	// The cycle-free chain lets go of its streams: nothing holds itself.
	outer->set_audio_stream(Ref<AudioStream>());
	EXPECT_EQ(inner->reference_get_count(), 1);
}

// A chain of random-pitch streams, each playing the next, plays down to its
// sound as deep as AudioStreamRandomPitch::MAX_CHAIN_DEPTH wrappers; a
// deeper one is silent with one report, whether it was built from the sound
// up or grew under a playback already made (whose playbacks each made the
// next one's inside their own, on the mixing thread, without end).
TEST_F(AudioStreamsTest, RandomPitchChainsHaveADepthBound) {
	const int most = AudioStreamRandomPitch::MAX_CHAIN_DEPTH;
	const std::string refused = "A chain of more than " + std::to_string(most) + " random-pitch streams, each playing the next, plays silence.";
	struct Case {
		const char *name;
		int wrappers;
		bool grown_under_a_playback;
		bool plays;
	} cases[] = {
		{ "the deepest chain played", most, false, true },
		{ "one wrapper more", most + 1, false, false },
		{ "the deepest chain, grown under a playback", most, true, true },
		{ "one more, grown under a playback", most + 1, true, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<AudioStreamGenerator> generator;
		generator.instance();
		std::vector<Ref<AudioStreamRandomPitch>> wrappers(c.wrappers);
		for (Ref<AudioStreamRandomPitch> &w : wrappers) {
			w.instance();
		}
		tandu_test::ReportCapture capture;
		Ref<AudioStreamPlaybackRandomPitch> playback;
		if (c.grown_under_a_playback) {
			// The outermost's playback first, then each link below it.
			playback = wrappers[0]->instance_playback();
			for (int i = 0; i + 1 < c.wrappers; i++) {
				wrappers[i]->set_audio_stream(wrappers[i + 1]);
			}
			wrappers.back()->set_audio_stream(generator);
		} else {
			wrappers.back()->set_audio_stream(generator);
			for (int i = c.wrappers - 2; i >= 0; i--) {
				wrappers[i]->set_audio_stream(wrappers[i + 1]);
			}
			playback = wrappers[0]->instance_playback();
		}
		playback->start(0);
		EXPECT_EQ(playback->is_playing(), c.plays);
		std::vector<AudioFrame> out(256, AudioFrame(1, 1));
		playback->mix(out.data(), 1, 256);
		EXPECT_EQ(capture.messages(), c.plays ? std::vector<std::string>() : std::vector<std::string>{ refused });
		EXPECT_EQ(wrappers[0]->get_length(), generator->get_length());
		playback.unref();
		for (Ref<AudioStreamRandomPitch> &w : wrappers) {
			w->set_audio_stream(Ref<AudioStream>());
		}
	}
}

TEST(AudioFilter, CoefficientsFollowTheDesign) {
	struct Case {
		AudioFilterSW::Mode mode;
		float cutoff;
		float resonance;
		float gain;
		int stages;
		float freq;
		float response_db; // Expected |H|^2 in dB at freq.
		float tolerance;
	};
	const Case cases[] = {
		{ AudioFilterSW::LOWPASS, 5000, 0.5f, 1, 1, 0, 0, 1e-4f },
		{ AudioFilterSW::LOWPASS, 1000, 0.7071f, 1, 1, 10000, -43.3f, 0.5f }, // Steeper than -40 near Nyquist.
		{ AudioFilterSW::HIGHPASS, 1000, 0.7071f, 1, 1, 50, -52, 2 },
		{ AudioFilterSW::HIGHPASS, 1000, 0.7071f, 1, 1, 15000, 0, 0.1f },
		{ AudioFilterSW::NOTCH, 1000, 1, 1, 1, 1000, -120, 100 },
		// The peak keeps a0 = 1 + alpha, so its boost is well below the gain.
		{ AudioFilterSW::PEAK, 1000, 1, 4, 1, 1000, 3.45f, 0.1f },
		{ AudioFilterSW::LOWSHELF, 500, 0.7071f, 4, 1, 20, 24.08f, 0.3f },
		{ AudioFilterSW::HIGHSHELF, 500, 0.7071f, 4, 1, 20000, 24.08f, 0.3f },
		// Past the limit: designed for 21609 Hz, so the pass band is flat.
		{ AudioFilterSW::LOWPASS, 30000, 0.5f, 1, 1, 10000, 0, 0.5f },
	};
	for (const Case &c : cases) {
		AudioFilterSW filter;
		filter.set_mode(c.mode);
		filter.set_cutoff(c.cutoff);
		filter.set_resonance(c.resonance);
		filter.set_gain(c.gain);
		filter.set_stages(c.stages);
		AudioFilterSW::Coeffs coeffs;
		filter.prepare_coefficients(&coeffs);
		float db = 10 * std::log10(filter.get_response(c.freq, &coeffs) + 1e-12f);
		EXPECT_NEAR(db, c.response_db, c.tolerance) << int(c.mode) << " at " << c.freq;
	}

	// A cutoff beyond the limit equals the limit; below 1 Hz equals 1 Hz.
	AudioFilterSW a, b;
	AudioFilterSW::Coeffs ca, cb;
	a.set_cutoff(30000);
	b.set_cutoff(21609);
	a.prepare_coefficients(&ca);
	b.prepare_coefficients(&cb);
	EXPECT_EQ(ca.b0, cb.b0);
	a.set_cutoff(0.25f);
	b.set_cutoff(1);
	a.prepare_coefficients(&ca);
	b.prepare_coefficients(&cb);
	EXPECT_EQ(ca.a1, cb.a1);
}

// Every design stays stable up to and past half the rate (and for a NaN
// cutoff): the section's poles lie inside the unit circle, and an impulse
// fed through it dies away rather than growing to inf.
TEST(AudioFilter, DesignsStayStableNearHalfTheRate) {
	const AudioFilterSW::Mode modes[] = { AudioFilterSW::BANDPASS, AudioFilterSW::HIGHPASS, AudioFilterSW::LOWPASS,
		AudioFilterSW::NOTCH, AudioFilterSW::PEAK, AudioFilterSW::LOWSHELF, AudioFilterSW::HIGHSHELF };
	const float cutoffs[] = { 21000, 22050, 22100, 22500, 22562, 30000, NAN };
	for (AudioFilterSW::Mode mode : modes) {
		for (float cutoff : cutoffs) {
			AudioFilterSW filter;
			filter.set_mode(mode);
			filter.set_cutoff(cutoff);
			filter.set_resonance(0.7071f);
			filter.set_gain(2);
			AudioFilterSW::Coeffs c;
			filter.prepare_coefficients(&c);
			// Denominator 1 - a1 z^-1 - a2 z^-2: the stability triangle.
			EXPECT_LT(std::fabs(c.a2), 1.0f) << int(mode) << " at " << cutoff;
			EXPECT_LT(std::fabs(c.a1), 1.0f - c.a2) << int(mode) << " at " << cutoff;
			AudioFilterSW::Processor processor;
			processor.set_filter(&filter);
			processor.update_coeffs();
			std::vector<float> samples(20000, 0.0f);
			samples[0] = 1;
			processor.process(samples.data(), int(samples.size()));
			EXPECT_LT(std::fabs(samples.back()), 1e-3f) << int(mode) << " at " << cutoff;
		}
	}
}

TEST(AudioFilter, ProcessorsInterpolateOverOneBlock) {
	AudioFilterSW filter;
	AudioFilterSW::Processor processor;
	float samples[4] = { 1, 2, 3, 4 };
	processor.process(samples, 4);
	EXPECT_EQ(samples[3], 4.0f); // No filter: untouched.

	processor.set_filter(&filter);
	processor.update_coeffs(0);
	filter.set_cutoff(200);
	AudioFilterSW::Coeffs target;
	filter.prepare_coefficients(&target);
	processor.update_coeffs(64);
	std::vector<float> block(64, 0.0f);
	processor.process(block.data(), 64, 1, true);
	EXPECT_NEAR(processor.get_coeffs().b0, target.b0, 1e-6);
	EXPECT_NEAR(processor.get_coeffs().a1, target.a1, 1e-5);
}

TEST(AudioRBResampler, RingSizesAndRateConversion) {
	AudioRBResampler rb;
	std::vector<AudioFrame> out(512);
	EXPECT_FALSE(rb.mix(out.data(), 512));
	EXPECT_REPORT(EXPECT_EQ(rb.setup(3, 44100, 44100, 500, 0), ERR_INVALID_PARAMETER), "Condition ' p_channels != 1 && p_channels != 2 && p_channels != 4 && p_channels != 6 ' is true. returned: ERR_INVALID_PARAMETER");
	::tandu_test::ReportCapture capture;
	EXPECT_EQ(rb.setup(2, 0, 44100, 500, 0), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.reports.size(), 1u);

	ASSERT_EQ(rb.setup(2, 44100, 44100, 500, 0), OK);
	EXPECT_EQ(rb.get_writer_space(), 32767);
	ASSERT_EQ(rb.setup(2, 44100, 44100, 10, 4096), OK);
	EXPECT_EQ(rb.get_writer_space(), 8191);

	ASSERT_EQ(rb.setup(2, 22050, 44100, 500, 0), OK);
	float *buf = rb.get_write_buffer();
	for (int i = 0; i < 100; i++) {
		buf[i * 2] = 0.5f;
		buf[i * 2 + 1] = -0.5f;
	}
	rb.write(100);
	EXPECT_EQ(rb.get_num_of_ready_frames(), 200);
	ASSERT_TRUE(rb.mix(out.data(), 200));
	EXPECT_EQ(rb.get_reader_space(), 0);

	ASSERT_EQ(rb.setup(6, 44100, 44100, 500, 0), OK);
	buf = rb.get_write_buffer();
	for (int i = 0; i < 100 * 6; i++) {
		buf[i] = (i % 6) == 0 ? 0.5f : ((i % 6) == 1 ? -0.25f : 9.0f);
	}
	rb.write(100);
	ASSERT_TRUE(rb.mix(out.data(), 512));
	// 100 frames faded from full level to 1/100, then silence; only the
	// first pair of each frame is heard.
	EXPECT_NEAR(out[1].l, 0.5f * 99 / 100, 1e-6);
	EXPECT_NEAR(out[1].r, -0.25f * 99 / 100, 1e-6);
	EXPECT_NEAR(out[98].l, 0.5f * 2 / 100, 1e-6);
	EXPECT_EQ(out[100].l, 0.0f);
	EXPECT_EQ(out[511].r, 0.0f);
}

// The reader never reads past what the producer published: the slots from
// the write position on are the producer's, and here still hold a former
// lap's frames (9.0). The last outputs, whose positions reach the write
// position, hold the published end instead.
TEST(AudioRBResampler, ReadsStopAtThePublishedFrames) {
	struct Case {
		int channels;
		int src_rate;
		int outputs;
	} cases[] = {
		{ 1, 44100, 100 },
		{ 2, 44100, 100 },
		{ 2, 22050, 200 },
		{ 6, 11025, 400 },
	};
	for (const Case &c : cases) {
		AudioRBResampler rb;
		ASSERT_EQ(rb.setup(c.channels, c.src_rate, 44100, 10, 0), OK);
		const int lap = rb.get_writer_space();
		std::vector<AudioFrame> out(size_t(lap) * 4 + 4);
		float *buf = rb.get_write_buffer();
		for (int i = 0; i < lap * c.channels; i++) {
			buf[i] = 9.0f;
		}
		rb.write(lap);
		ASSERT_TRUE(rb.mix(out.data(), rb.get_num_of_ready_frames()));
		ASSERT_EQ(rb.get_reader_space(), 0) << c.channels << " " << c.src_rate;

		for (int i = 0; i < 100 * c.channels; i++) {
			buf[i] = 0.5f;
		}
		rb.write(100);
		ASSERT_EQ(rb.get_num_of_ready_frames(), c.outputs);
		ASSERT_TRUE(rb.mix(out.data(), c.outputs));
		EXPECT_EQ(rb.get_reader_space(), 0);
		for (int i = 0; i < c.outputs; i++) {
			// The first output still leans on the former lap's last frame.
			if (i == 0 && c.src_rate != 44100) {
				continue;
			}
			ASSERT_FLOAT_EQ(out[i].l, 0.5f) << c.channels << " " << c.src_rate << " output " << i;
		}
	}
}

} // namespace
