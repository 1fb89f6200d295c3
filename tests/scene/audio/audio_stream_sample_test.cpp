#include "scene/resources/audio_stream_sample.h"

#include "core/os/file_access.h"
#include "core/project_settings.h"
#include "support/audio_test_driver.h"
#include "support/test_os.h"
#include "support/test_support.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

using namespace tandu_test;

namespace {

class AudioStreamSampleTest : public ::testing::Test {
protected:
	ManualAudioDriver driver;
	AudioServer *server = nullptr;

	void SetUp() override { server = memnew(AudioServer); }
	void TearDown() override { memdelete(server); }

	static Ref<AudioStreamSample> make_16(const std::vector<int16_t> &p_samples, bool p_stereo = false) {
		Ref<AudioStreamSample> sample;
		sample.instance();
		sample->set_format(AudioStreamSample::FORMAT_16_BITS);
		sample->set_stereo(p_stereo);
		PoolVector<uint8_t> bytes;
		EXPECT_EQ(bytes.resize(p_samples.size() * 2), OK);
		{
			PoolVector<uint8_t>::Write w = bytes.write();
			memcpy(w.ptr(), p_samples.data(), bytes.size());
		}
		sample->set_data(bytes);
		return sample;
	}

	// The left channel of p_frames mixed frames, in stored units.
	static std::vector<int> mix_left(Ref<AudioStreamPlayback> p_playback, int p_frames, float p_rate_scale = 1) {
		std::vector<AudioFrame> out(p_frames);
		p_playback->mix(out.data(), p_rate_scale, p_frames);
		std::vector<int> left;
		for (const AudioFrame &f : out) {
			left.push_back(int(std::lround(f.l * 32767)));
		}
		return left;
	}

	static std::vector<int16_t> ramp(int p_count) {
		std::vector<int16_t> s;
		for (int i = 0; i < p_count; i++) {
			s.push_back(int16_t((i + 1) * 100));
		}
		return s;
	}
};

TEST_F(AudioStreamSampleTest, PlainPlaybackEndsAfterTheGuardFrame) {
	Ref<AudioStreamSample> sample = make_16({ 1000, -32768, 32767, 5 });
	Ref<AudioStreamPlayback> playback = sample->instance_playback();
	playback->start(0);
	EXPECT_EQ(mix_left(playback, 8), (std::vector<int>{ 1000, -32768, 32767, 5, 0, 0, 0, 0 }));
	EXPECT_FALSE(playback->is_playing());
}

// The mix thread ends a playback while the player's step asks whether it
// still plays.
TEST_F(AudioStreamSampleTest, TheMixEndsAPlaybackTheMainThreadIsWatching) {
	Ref<AudioStreamSample> sample = make_16(ramp(256));
	Ref<AudioStreamPlayback> playback = sample->instance_playback();
	playback->start(0);
	std::thread mix_thread([&]() {
		for (int block = 0; block < 64; block++) {
			mix_left(playback, 16);
		}
	});
	int seen_playing = 0;
	while (playback->is_playing()) {
		seen_playing++;
		std::this_thread::yield();
	}
	WITHIN_DEADLINE(mix_thread.join());
	EXPECT_FALSE(playback->is_playing());
	EXPECT_EQ(mix_left(playback, 4), (std::vector<int>{ 0, 0, 0, 0 })) << seen_playing;
}

TEST_F(AudioStreamSampleTest, RateScaleAndLoopsStepThroughTheFrames) {
	struct Case {
		const char *what;
		AudioStreamSample::LoopMode mode;
		int begin;
		int end;
		float rate_scale;
		int frames;
		// In hundreds. A forward loop wraps before its end frame; ping-pong
		// turns on it; backward starts at end - begin.
		std::vector<int> expected;
		bool playing_after;
	};
	const Case cases[] = {
		{ "rate 2", AudioStreamSample::LOOP_DISABLED, 0, 0, 2, 7, { 1, 3, 5, 7, 9, 0, 0 }, false },
		{ "forward", AudioStreamSample::LOOP_FORWARD, 2, 5, 1, 9, { 1, 2, 3, 4, 5, 3, 4, 5, 3 }, true },
		{ "ping-pong", AudioStreamSample::LOOP_PING_PONG, 2, 5, 1, 10, { 1, 2, 3, 4, 5, 6, 5, 4, 3, 4 }, true },
		{ "backward", AudioStreamSample::LOOP_BACKWARD, 2, 5, 1, 5, { 4, 3, 5, 4, 3 }, true },
		// Steps longer than the loop fold back into it by the loop's length.
		{ "forward, step past the loop", AudioStreamSample::LOOP_FORWARD, 2, 5, 10, 5, { 1, 5, 3, 4, 5 }, true },
		{ "ping-pong, step past the loop", AudioStreamSample::LOOP_PING_PONG, 2, 5, 10, 4, { 1, 4, 3, 5 }, true },
		{ "backward, step past the loop", AudioStreamSample::LOOP_BACKWARD, 2, 5, 10, 3, { 4, 3, 5 }, true },
		{ "loop end past the data plays as no loop", AudioStreamSample::LOOP_FORWARD, 2, 50, 1, 12, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0 }, false },
		{ "begin after end plays as no loop", AudioStreamSample::LOOP_FORWARD, 5, 2, 1, 12, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0 }, false },
		{ "negative begin plays as no loop", AudioStreamSample::LOOP_PING_PONG, -3, 4, 1, 12, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0 }, false },
		{ "a step below one unit is silence", AudioStreamSample::LOOP_DISABLED, 0, 0, 1e-6f, 3, { 0, 0, 0 }, false },
		{ "NaN rate is silence", AudioStreamSample::LOOP_DISABLED, 0, 0, NAN, 3, { 0, 0, 0 }, false },
	};
	for (const Case &c : cases) {
		Ref<AudioStreamSample> sample = make_16(ramp(10));
		sample->set_loop_mode(c.mode);
		sample->set_loop_begin(c.begin);
		sample->set_loop_end(c.end);
		Ref<AudioStreamPlayback> playback = sample->instance_playback();
		playback->start(0);
		std::vector<int> got = mix_left(playback, c.frames, c.rate_scale);
		for (int &v : got) {
			v /= 100;
		}
		EXPECT_EQ(got, c.expected) << c.what;
		EXPECT_EQ(playback->is_playing(), c.playing_after) << c.what;
	}
}

TEST_F(AudioStreamSampleTest, BadFieldsNeverReadOutsideTheData) {
	Ref<AudioStreamSample> sample = make_16(ramp(4));
	sample->set_mix_rate(0);
	Ref<AudioStreamPlayback> playback = sample->instance_playback();
	playback->start(0);
	EXPECT_EQ(mix_left(playback, 2), (std::vector<int>{ 0, 0 }));
	sample->set_mix_rate(44100);
	sample->set_format(AudioStreamSample::Format(7));
	playback->start(0);
	EXPECT_EQ(mix_left(playback, 2), (std::vector<int>{ 0, 0 }));
	EXPECT_EQ(sample->get_length(), 0);
}

TEST_F(AudioStreamSampleTest, SeekLandsOnWholeFramesInsideTheData) {
	Ref<AudioStreamSample> sample = make_16(ramp(44100));
	Ref<AudioStreamPlayback> playback = sample->instance_playback();
	struct Case {
		float to;
		float position;
	};
	// No number lands at the start.
	const Case cases[] = { { -1, 0 }, { 0.5f, 0.5f }, { 5, 44055 / 44100.0f }, { NAN, 0 } };
	for (const Case &c : cases) {
		playback->seek(c.to);
		EXPECT_NEAR(playback->get_playback_position(), c.position, 1e-6) << c.to;
	}
}

TEST_F(AudioStreamSampleTest, WavFilesCarryTheSamplesAndAnExtension) {
	TempDir dir;
	Ref<AudioStreamSample> sample;
	sample.instance();
	PoolVector<uint8_t> bytes;
	bytes.push_back(uint8_t(-128));
	bytes.push_back(127);
	bytes.push_back(0);
	sample->set_data(bytes);
	sample->set_mix_rate(8000);

	struct Case {
		const char *name;
		const char *written;
	};
	const Case cases[] = { { "a", "a.wav" }, { "b.wav", "b.wav" }, { "c.WAV", "c.WAV.wav" } };
	for (const Case &c : cases) {
		ASSERT_EQ(sample->save_to_wav(String::utf8(dir.file(c.name).c_str())), OK) << c.name;
		std::string wav = read_file(dir.file(c.written));
		ASSERT_EQ(wav.size(), 47u) << c.name;
		EXPECT_EQ(wav.substr(0, 4), "RIFF");
		EXPECT_EQ(uint8_t(wav[24]) | (uint8_t(wav[25]) << 8), 8000);
		EXPECT_EQ(uint8_t(wav[44]), 0);
		EXPECT_EQ(uint8_t(wav[45]), 255);
		EXPECT_EQ(uint8_t(wav[46]), 128);
	}
	EXPECT_REPORT(EXPECT_EQ(sample->save_to_wav(String::utf8(dir.file("missing/dir/x").c_str())), ERR_FILE_CANT_WRITE), "Condition ' !file ' is true. returned: ERR_FILE_CANT_WRITE");
	sample->set_format(AudioStreamSample::FORMAT_IMA_ADPCM);
	EXPECT_REPORT(EXPECT_EQ(sample->save_to_wav(String::utf8(dir.file("d").c_str())), ERR_UNAVAILABLE), "Saving IMA_ADPC samples are not supported yet");
}

TEST_F(AudioStreamSampleTest, ImaAdpcmDecodesLikeTheReferenceEncoder) {
	std::string wav = read_file(data_path("audio/sine_ima.wav"));
	std::string decoded = read_file(data_path("audio/sine_ima_decoded.raw"));
	const size_t data_start = 60;
	const size_t block = 256;
	const size_t header = 4;
	ASSERT_GE(wav.size(), data_start + block);
	ASSERT_GE(decoded.size(), 505u * 2);
	// The block's header: predictor 0, step index 0, our decoder's start.
	ASSERT_EQ(wav.substr(data_start, header), std::string(4, '\0'));

	Ref<AudioStreamSample> sample;
	sample.instance();
	sample->set_format(AudioStreamSample::FORMAT_IMA_ADPCM);
	PoolVector<uint8_t> bytes;
	for (size_t i = data_start + header; i < data_start + block; i++) {
		bytes.push_back(uint8_t(wav[i]));
	}
	sample->set_data(bytes);
	Ref<AudioStreamPlayback> playback = sample->instance_playback();
	playback->start(2.0); // Always from the start.
	std::vector<AudioFrame> out(504);
	playback->mix(out.data(), 1, 504);

	int mismatches = 0;
	for (int i = 0; i < 504; i++) {
		// Sample 0 of the block is the header's predictor.
		int16_t expected = int16_t(uint8_t(decoded[(i + 1) * 2]) | (uint8_t(decoded[(i + 1) * 2 + 1]) << 8));
		mismatches += int(std::lround(out[i].l * 32767)) != expected;
	}
	EXPECT_EQ(mismatches, 0);
	EXPECT_EQ(decoded[0], 0);
}

} // namespace

namespace {

// Nibbles that keep pushing one way drive the step to its top, where the
// summed difference is wider than 16 bits: the predictor must stay pinned at
// the rail, not wrap and swing back across.
TEST_F(AudioStreamSampleTest, ImaAdpcmHoldsTheRailAtTheLargestStep) {
	struct Case {
		uint8_t byte;
		int rail;
	};
	const Case cases[] = { { 0x77, 32767 }, { 0xFF, -32768 } };
	for (const Case &c : cases) {
		Ref<AudioStreamSample> sample;
		sample.instance();
		sample->set_format(AudioStreamSample::FORMAT_IMA_ADPCM);
		PoolVector<uint8_t> bytes;
		for (int i = 0; i < 16; i++) {
			bytes.push_back(c.byte);
		}
		sample->set_data(bytes);
		Ref<AudioStreamPlayback> playback = sample->instance_playback();
		playback->start(0);
		std::vector<int> left = mix_left(playback, 32);
		// Eleven nibbles raise the step index from 0 to its top, 88.
		for (int i = 16; i < 32; i++) {
			EXPECT_EQ(left[i], c.rail) << int(c.byte) << " frame " << i;
		}
	}
}

} // namespace

namespace {

// Bytes past the last whole frame (data whose length is not a whole number
// of frames for its format) are no sound: every frame that reaches past the
// last whole one must come out as it does for the same sample cut to whole
// frames, however the play reaches the end.
TEST_F(AudioStreamSampleTest, StrayBytesAfterTheLastFrameStaySilent) {
	struct Case {
		AudioStreamSample::Format format;
		bool stereo;
		int frames; // Whole frames; one more frame's bytes, less one, follow.
		AudioStreamSample::LoopMode loop;
		float rate_scale;
	};
	const Case cases[] = {
		{ AudioStreamSample::FORMAT_8_BITS, true, 1, AudioStreamSample::LOOP_DISABLED, 1 },
		{ AudioStreamSample::FORMAT_8_BITS, true, 3, AudioStreamSample::LOOP_DISABLED, 0.5f },
		{ AudioStreamSample::FORMAT_16_BITS, false, 4, AudioStreamSample::LOOP_DISABLED, 0.75f },
		{ AudioStreamSample::FORMAT_16_BITS, true, 4, AudioStreamSample::LOOP_DISABLED, 1 },
		{ AudioStreamSample::FORMAT_16_BITS, true, 5, AudioStreamSample::LOOP_PING_PONG, 1 },
		{ AudioStreamSample::FORMAT_8_BITS, true, 5, AudioStreamSample::LOOP_PING_PONG, 0.5f },
		{ AudioStreamSample::FORMAT_16_BITS, true, 6, AudioStreamSample::LOOP_BACKWARD, 0.5f },
		{ AudioStreamSample::FORMAT_16_BITS, false, 6, AudioStreamSample::LOOP_FORWARD, 1.5f },
	};
	const int MIX = 64;
	for (const Case &c : cases) {
		const int sample_bytes = c.format == AudioStreamSample::FORMAT_16_BITS ? 2 : 1;
		const int frame_bytes = sample_bytes * (c.stereo ? 2 : 1);
		std::vector<AudioFrame> mixed[2];
		for (int ragged = 0; ragged < 2; ragged++) {
			Ref<AudioStreamSample> sample;
			sample.instance();
			sample->set_format(c.format);
			sample->set_stereo(c.stereo);
			sample->set_loop_mode(c.loop);
			sample->set_loop_begin(1);
			sample->set_loop_end(c.frames);
			PoolVector<uint8_t> bytes;
			for (int i = 0; i < c.frames * frame_bytes; i++) {
				// Quarter-scale samples, low byte first.
				bytes.push_back(uint8_t((i % sample_bytes) == sample_bytes - 1 ? 0x20 : 0));
			}
			for (int i = 0; ragged && i < frame_bytes - 1; i++) {
				bytes.push_back(0x7f); // Near full scale were it heard.
			}
			sample->set_data(bytes);
			Ref<AudioStreamPlayback> playback = sample->instance_playback();
			playback->start(0);
			mixed[ragged].resize(MIX);
			playback->mix(mixed[ragged].data(), c.rate_scale, MIX);
		}
		for (int i = 0; i < MIX; i++) {
			EXPECT_EQ(mixed[1][i].l, mixed[0][i].l) << c.frames << " frames, loop " << int(c.loop) << ", frame " << i;
			EXPECT_EQ(mixed[1][i].r, mixed[0][i].r) << c.frames << " frames, loop " << int(c.loop) << ", frame " << i;
		}
		EXPECT_NE(mixed[0][0].l, 0.0f); // The whole frames are heard.
	}
}

} // namespace

namespace {

// The player's step reads the position while the mix thread moves it: every
// read is a whole position the mix has passed, never one half updated.
TEST_F(AudioStreamSampleTest, ThePositionReadsWholeWhileTheMixMovesIt) {
	Ref<AudioStreamSample> sample = make_16(ramp(8192));
	Ref<AudioStreamPlayback> playback = sample->instance_playback();
	playback->start(0);
	std::atomic<bool> done{ false };
	std::thread mix_thread([&]() {
		for (int block = 0; block < 256; block++) {
			mix_left(playback, 16);
		}
		done.store(true);
	});
	float last = 0;
	int backwards = 0;
	while (!done.load()) {
		const float position = playback->get_playback_position();
		backwards += position < last;
		last = position;
		std::this_thread::yield();
	}
	WITHIN_DEADLINE(mix_thread.join());
	EXPECT_EQ(backwards, 0);
	EXPECT_FLOAT_EQ(playback->get_playback_position(), 4096 / 44100.0f);
}

} // namespace

namespace {

// A script may change the format, the channels or the loop while the mix
// plays the sample (plain stores, no lock): each mix step reads the data in
// one form and one loop throughout, so it never reads past the block or
// makes up frames. The data
// is one value in every form, which a frame has or fades from to the zeros
// after the data.
TEST_F(AudioStreamSampleTest, TheFormatAndLoopMayChangeWhileTheMixPlays) {
	Ref<AudioStreamSample> sample;
	sample.instance();
	sample->set_format(AudioStreamSample::FORMAT_8_BITS);
	sample->set_loop_mode(AudioStreamSample::LOOP_FORWARD);
	const int bytes = 4 << 20;
	PoolVector<uint8_t> data;
	ASSERT_EQ(data.resize(bytes), OK);
	{
		PoolVector<uint8_t>::Write w = data.write();
		memset(w.ptr(), 0x40, bytes);
	}
	sample->set_data(data);
	Ref<AudioStreamPlayback> playback = sample->instance_playback();
	const float loudest = 0x4040 / 32767.0f;

	std::atomic<bool> done{ false };
	std::thread script([&]() {
		for (int i = 0; !done.load(); i++) {
			sample->set_format(i & 1 ? AudioStreamSample::FORMAT_16_BITS : AudioStreamSample::FORMAT_8_BITS);
			sample->set_stereo(i & 2);
			// A loop that fits the data, and one no data holds.
			sample->set_loop_end(i & 4 ? bytes / 4 : 0x7FFFFFFF);
		}
	});
	std::vector<AudioFrame> out(1024);
	int strays = 0;
	for (int round = 0; round < 4000; round++) {
		// Near the end of the data read as 8-bit mono frames.
		playback->start((bytes - 2048 - round) / 44100.0f);
		playback->mix(out.data(), 1, 1024);
		for (const AudioFrame &f : out) {
			strays += !(f.l >= 0 && f.l <= loudest + 1e-6f && f.r >= 0 && f.r <= loudest + 1e-6f);
		}
	}
	done.store(true);
	WITHIN_DEADLINE(script.join());
	EXPECT_EQ(strays, 0);
}

} // namespace
