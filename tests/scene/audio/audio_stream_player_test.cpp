/*
 * Plays a constant-level sample through a real audio server and compares the mixed output with
 * levels worked out by hand. Calls on the player are heard only when the driver is asked to
 * process a block, so each check of the output follows a mix step. Because every source frame is
 * equal, a change across the output shows the gain alone, whichever part of the sample is playing.
 * The parameterized fixture reuses the same setup but picks the speaker mode before the server
 * starts, then checks each channel pair.
 */
#include "scene/audio/audio_stream_player.h"

#include "core/class_db.h"
#include "core/project_settings.h"
#include "scene/resources/audio_stream_sample.h"
#include "support/audio_test_driver.h"
#include "scene/scene_test_util.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// A player on the manual driver's master bus, playing a 16-bit sample whose
// every frame is 0.5 (16383.5 in stored units rounds to 16384 / 32767).
class AudioStreamPlayerTest : public tandu_test::TreeTest {
protected:
	ManualAudioDriver driver;
	AudioServer *server = nullptr;
	AudioStreamPlayer *player = nullptr;
	Ref<AudioStreamSample> sample;

	void SetUp() override {
		TreeTest::SetUp();
		// SetUp runs for every test, so the class is registered only when the registry lacks it.
		if (!ClassDB::class_exists("AudioServer")) {
			ClassDB::register_class<AudioServer>();
		}
		server = memnew(AudioServer);
		server->init();
		sample.instance();
		sample->set_format(AudioStreamSample::FORMAT_16_BITS);
		PoolVector<uint8_t> bytes;
		const int frames = 44100;
		EXPECT_EQ(bytes.resize(frames * 2), OK);
		{
			// The write access ends with this block, before the vector is handed to the sample.
			PoolVector<uint8_t>::Write w = bytes.write();
			for (int i = 0; i < frames; i++) {
				w[i * 2] = 0x00;
				w[i * 2 + 1] = 0x40; // 16384
			}
		}
		sample->set_data(bytes);
		player = memnew(AudioStreamPlayer);
		player->set_stream(sample);
		root()->add_child(player);
	}

	// The player leaves the tree and is freed while the server still exists; the server is
	// finished before it is deleted. The driver, a fixture member, outlives both.
	void TearDown() override {
		root()->remove_child(player);
		memdelete(player);
		sample.unref();
		server->finish();
		memdelete(server);
		TreeTest::TearDown();
	}

	// One mix step's master output, left channel, as floats.
	std::vector<float> step() {
		// 1024 stereo frames, interleaved, so the left channel sits at the even indices.
		std::vector<int32_t> out(2048);
		driver.process(1024, out.data());
		std::vector<float> left;
		for (int i = 0; i < 1024; i++) {
			left.push_back(out[i * 2] / 2147481600.0f);
		}
		return left;
	}
};

// About 0.500015. A plain 0.5 would miss by 1.5e-5, more than the 1e-5 some checks allow.
const float LEVEL = 16384 / 32767.0f;

TEST_F(AudioStreamPlayerTest, PlayStartsAtFullVolumeAtTheNextStep) {
	EXPECT_FALSE(player->is_playing());
	player->play(0.5);
	std::vector<float> left = step();
	EXPECT_NEAR(left[0], LEVEL, 1e-5);
	EXPECT_NEAR(left[1023], LEVEL, 1e-5);
	// 0.5 s is frame 22050, and one step moves on 1024 frames, to about 0.5232 s.
	EXPECT_NEAR(player->get_playback_position(), (22050 + 1024) / 44100.0, 1e-4);
}

TEST_F(AudioStreamPlayerTest, PlayBeforeTheStartPlaysFromTheTop) {
	for (float from : { -1.0f, -INFINITY, NAN }) {
		player->play(from);
		std::vector<float> left = step();
		EXPECT_NEAR(left[0], LEVEL, 1e-5) << from;
		EXPECT_NEAR(player->get_playback_position(), 1024 / 44100.0, 1e-4) << from;
		// Lets the tree run a frame, so a player that took the sound for ended would have stopped
		// by the check below.
		tree->idle(0.016f);
		EXPECT_TRUE(player->is_playing()) << from;
		player->stop();
		// Uses up the fade-out of the stop, so the next start is not mixed with it.
		step();
	}
}

TEST_F(AudioStreamPlayerTest, VolumeChangesRampOverOneBuffer) {
	player->play();
	step();
	player->set_volume_db(-20);
	std::vector<float> left = step();
	for (int i : { 0, 512, 1023 }) {
		// -20 dB is a gain of 0.1. Dividing by 1024 puts frame 512 at 0.55 and frame 1023 just
		// above 0.1; the target itself is reached only at the next step.
		float gain = 1.0f + (0.1f - 1.0f) * i / 1024.0f;
		EXPECT_NEAR(left[i], LEVEL * gain, 1e-4) << i;
	}
	left = step();
	EXPECT_NEAR(left[0], LEVEL * 0.1f, 1e-4);
}

// A script may set any level; the bus gets at most the top of the range,
// never inf. The level as set is what the getter answers.
TEST_F(AudioStreamPlayerTest, LevelsAboveTheRangeMixAtItsTop) {
	const float inf = std::numeric_limits<float>::infinity();
	const float top = Math::db2linear(24.0f);
	// A quiet bus, so that the top of the range reads below full scale.
	server->set_bus_volume_db(0, -40);
	player->play();
	step();
	for (float db : { 24.0f, 400.0f, 1000.0f, inf }) {
		player->set_volume_db(db);
		// This step takes the ramp to the new level; the one after it is steady and can be
		// measured.
		step();
		std::vector<float> left = step();
		EXPECT_NEAR(left[500], LEVEL * top * 0.01f, 1e-4) << db;
		EXPECT_EQ(player->get_volume_db(), db);
		// Read as floats here because the driver's integer output cannot represent inf.
		const AudioFrame *bus = server->thread_get_channel_mix_buffer(0, 0);
		EXPECT_TRUE(std::isfinite(bus[500].l)) << db;
	}
}

TEST_F(AudioStreamPlayerTest, StopFadesOutOver128FramesWithoutFinished) {
	struct Case {
		const char *what;
		bool pause;
	};
	const Case cases[] = { { "stop", false }, { "pause", true } };
	for (const Case &c : cases) {
		player->play();
		step();
		if (c.pause) {
			player->set_stream_paused(true);
		} else {
			player->stop();
		}
		std::vector<float> left = step();
		EXPECT_NEAR(left[0], LEVEL, 1e-4) << c.what;
		EXPECT_LT(left[127], LEVEL * 0.01f) << c.what;
		EXPECT_EQ(left[128], 0.0f) << c.what;
		// A paused player still counts as playing and a stopped one does not, so the case's flag
		// is also the expected answer.
		EXPECT_EQ(player->is_playing(), c.pause) << c.what;
		float position = player->get_playback_position();
		left = step();
		EXPECT_EQ(left[0], 0.0f) << c.what;
		EXPECT_EQ(player->get_playback_position(), position) << c.what;
		player->set_stream_paused(false);
	}
	// Unpausing fades in from -80 dB over one buffer.
	player->play();
	step();
	player->set_stream_paused(true);
	step();
	player->set_stream_paused(false);
	std::vector<float> left = step();
	// -80 dB is a gain of 0.0001, well under this bound. The ramp ends one frame short of full
	// level, at about 0.999, hence the 0.99 below.
	EXPECT_LT(left[0], LEVEL * 0.001f);
	EXPECT_GT(left[1023], LEVEL * 0.99f);
}

TEST_F(AudioStreamPlayerTest, BusesByNameAndPitch) {
	server->add_bus();
	server->set_bus_name(1, "Music");
	// -6.0206 dB halves the level, which tells this bus apart from the master at full level.
	server->set_bus_volume_db(1, -6.0206f);
	player->set_bus("Nowhere");
	EXPECT_EQ(player->get_bus(), StringName("Master"));
	player->play();
	std::vector<float> left = step();
	EXPECT_NEAR(left[100], LEVEL, 1e-4);
	player->set_bus("Music");
	left = step();
	EXPECT_NEAR(left[100], LEVEL * 0.5f, 1e-4);

	struct Refused {
		float pitch;
		const char *report;
	};
	// NaN has a report of its own because it compares false with everything, so the test for zero
	// or less would let it through.
	const Refused refused[] = {
		{ 0, "Condition ' p_pitch_scale <= 0.0 ' is true." },
		{ -2, "Condition ' p_pitch_scale <= 0.0 ' is true." },
		{ NAN, "Condition ' std::isnan(p_pitch_scale) ' is true." },
	};
	for (const Refused &r : refused) {
		EXPECT_REPORT(player->set_pitch_scale(r.pitch), r.report);
	}
	EXPECT_EQ(player->get_pitch_scale(), 1.0f);
}

} // namespace

namespace {

// Which channel pairs of the bus a player feeds, by speaker mode and mix
// target.
struct MixTargetCase {
	AudioServer::SpeakerMode mode;
	// A plain int, so that a case can pass a value outside the enum, such as 7, which feeds no
	// pair.
	int target;
	int pairs;     // Of the speaker mode.
	unsigned fed;  // Bit n: pair n hears the sound.
};

class AudioStreamPlayerMixTargetTest : public AudioStreamPlayerTest, public ::testing::WithParamInterface<MixTargetCase> {
protected:
	void SetUp() override {
		driver.mode = AudioDriver::SpeakerMode(GetParam().mode); // Read when the server starts.
		AudioStreamPlayerTest::SetUp();
	}
};

TEST_P(AudioStreamPlayerMixTargetTest, FeedsThePairsOfItsTarget) {
	const MixTargetCase &c = GetParam();
	player->set_mix_target(AudioStreamPlayer::MixTarget(c.target));
	player->play();
	const int frames = 256;
	// Sized for all the channels of the mode, for example 256 * 3 * 2 = 1536 values for three
	// pairs. The buffer in step() holds only two channels.
	std::vector<int32_t> out(size_t(frames) * c.pairs * 2);
	driver.process(frames, out.data());
	for (int pair = 0; pair < c.pairs; pair++) {
		// With fed 0x2, pair 1 must read LEVEL and pairs 0 and 2 silence, so sound leaking into
		// another pair fails too.
		const float expected = (c.fed >> pair) & 1 ? LEVEL : 0.0f;
		for (int side = 0; side < 2; side++) {
			const float heard = out[size_t(100) * c.pairs * 2 + pair * 2 + side] / 2147481600.0f;
			EXPECT_NEAR(heard, expected, 1e-4) << "pair " << pair << " side " << side;
		}
	}
}

// In stereo there is only pair 0, so center and surround both land there. With more pairs, stereo
// feeds pair 0, center pair 1 and surround all of them.
INSTANTIATE_TEST_SUITE_P(SpeakerModes, AudioStreamPlayerMixTargetTest,
		::testing::Values(
				MixTargetCase{ AudioServer::SPEAKER_MODE_STEREO, AudioStreamPlayer::MIX_TARGET_CENTER, 1, 0x1 },
				MixTargetCase{ AudioServer::SPEAKER_MODE_STEREO, AudioStreamPlayer::MIX_TARGET_SURROUND, 1, 0x1 },
				MixTargetCase{ AudioServer::SPEAKER_SURROUND_51, AudioStreamPlayer::MIX_TARGET_STEREO, 3, 0x1 },
				MixTargetCase{ AudioServer::SPEAKER_SURROUND_51, AudioStreamPlayer::MIX_TARGET_CENTER, 3, 0x2 },
				MixTargetCase{ AudioServer::SPEAKER_SURROUND_31, AudioStreamPlayer::MIX_TARGET_SURROUND, 2, 0x3 },
				MixTargetCase{ AudioServer::SPEAKER_SURROUND_71, AudioStreamPlayer::MIX_TARGET_SURROUND, 4, 0xF },
				MixTargetCase{ AudioServer::SPEAKER_SURROUND_51, 7, 3, 0x0 }));

} // namespace
