#include "scene/gui/video_player.h"

#include "core/class_db.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/gui/gui_test_util.h"
#include "scene/scene_test_util.h"
#include "support/audio_test_driver.h"
#include "support/test_os.h"
#include "support/test_video_playback.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

using namespace tandu_test;

namespace {

// A platform whose microsecond clock the test moves.
class ClockOS : public TestOS {
public:
	// Read by the mixing thread while the test moves it.
	std::atomic<uint64_t> now{ 1000000 };
	uint64_t get_ticks_usec() const override { return now.load(); }
};

// A player in a tree, mixing into a manual driver's master bus, driven by a
// clock the test moves.
class VideoPlayerTest : public GuiTreeTest {
protected:
	ScopedOS<ClockOS> clock;
	ManualAudioServer *audio = nullptr;
	VideoPlayer *player = nullptr;
	Ref<TestVideoStream> stream;

	void SetUp() override {
		GuiTreeTest::SetUp();
		if (!ClassDB::class_exists("TestVideoStream")) {
			ClassDB::register_class<TestVideoStream>();
			ClassDB::register_class<TestVideoPlayback>();
		}
		audio = new ManualAudioServer;
		stream.instance();
		player = memnew(VideoPlayer);
		root()->add_child(player);
	}

	void TearDown() override {
		root()->remove_child(player);
		memdelete(player);
		stream.unref();
		delete audio;
		GuiTreeTest::TearDown();
	}

	// Moves the clock and runs one idle frame of the tree.
	void advance(double p_seconds) {
		clock.os.now += uint64_t(p_seconds * 1e6);
		tree->idle(0.016f);
	}

	// p_frames frames of the master bus output, as stereo floats.
	std::vector<float> mix(int p_frames) {
		std::vector<int32_t> out(size_t(p_frames) * 2);
		audio->driver.process(p_frames, out.data());
		std::vector<float> result;
		for (int32_t v : out) {
			result.push_back(v / 2147481600.0f);
		}
		return result;
	}

	Ref<TestVideoPlayback> playback() { return stream->last; }
};

TEST_F(VideoPlayerTest, RingIsSizedFromRateAndBufferingOrRefusedForUnplayableSound) {
	struct Case {
		int channels;
		int rate;
		int msec;
		int capacity; // 0: plays silently.
	};
	const Case cases[] = {
		{ 2, 44100, 500, 32768 },
		{ 1, 48000, 500, 32768 },
		{ 2, 22050, 1000, 32768 },
		{ 4, 8000, 10, 128 },
		{ 6, 192000, 1000, 262144 },
		{ 2, 44100, 10, 512 },
		{ 2, 7999, 500, 0 },
		{ 2, 192001, 500, 0 },
		{ 2, 0, 500, 0 },
		{ 2, -44100, 500, 0 },
		{ 3, 44100, 500, 0 },
		{ 8, 44100, 500, 0 },
		{ 0, 44100, 500, 0 },
		{ -1, 44100, 500, 0 },
	};
	for (const Case &c : cases) {
		stream->channels = c.channels;
		stream->rate = c.rate;
		player->set_buffering_msec(c.msec);
		ReportCapture capture;
		player->set_stream(stream);
		EXPECT_EQ(player->get_ring_capacity(), c.capacity) << c.channels << " " << c.rate;
		// Sound the player cannot take never reaches it.
		bool has_callback = playback()->mix_callback != nullptr;
		EXPECT_EQ(has_callback, c.capacity > 0) << c.channels << " " << c.rate;
		bool warned = !capture.reports.empty();
		EXPECT_EQ(warned, c.capacity == 0 && c.channels > 0) << c.channels << " " << c.rate;
		player->play();
		advance(0.1);
		advance(0.1);
		EXPECT_TRUE(player->is_playing());
		mix(2048);
	}
}

TEST_F(VideoPlayerTest, RecordsTheDecodedSineOnTheMasterBus) {
	struct Case {
		int channels;
		float volume;
	};
	// Mono reaches both sides; of more channels only the first two count.
	const Case cases[] = { { 1, 1.0f }, { 2, 1.0f }, { 2, 0.25f }, { 6, 1.0f } };
	for (const Case &c : cases) {
		stream->channels = c.channels;
		player->set_stream(stream);
		player->set_volume(c.volume);
		player->play();
		advance(0.0); // The first tick only reads the clock.
		EXPECT_EQ(playback()->updates, 0);
		advance(0.2);
		ASSERT_EQ(playback()->updates, 1);
		std::vector<float> out = mix(4096);
		// The resampler reads one frame ahead at equal rates.
		float worst = 0;
		for (int i = 0; i < 4096; i++) {
			float left = TestVideoPlayback::sample(i + 1, 0, 44100) * c.volume;
			float right = TestVideoPlayback::sample(i + 1, c.channels == 1 ? 0 : 1, 44100) * c.volume;
			worst = std::max(worst, std::fabs(out[i * 2] - left));
			worst = std::max(worst, std::fabs(out[i * 2 + 1] - right));
		}
		EXPECT_LT(worst, 1e-4f) << c.channels << " " << c.volume;
		player->stop();
	}
}

TEST_F(VideoPlayerTest, PushTakesOnlyTheFreeSpaceAndTheRestComesLater) {
	stream->channels = 1;
	stream->rate = 8000;
	player->set_buffering_msec(10); // 80 frames: a ring of 128.
	player->set_stream(stream);
	ASSERT_EQ(player->get_ring_capacity(), 128);
	player->play();
	advance(0);
	advance(0.025); // 200 frames fall due.
	ASSERT_EQ(playback()->offered.size(), 1u);
	EXPECT_EQ(playback()->offered[0], 200);
	EXPECT_EQ(playback()->taken[0], 127);
	advance(0.0005); // A few more frames: the 73 left over come first.
	EXPECT_EQ(playback()->offered.back(), int(playback()->frames_made) - 127);
	EXPECT_GT(playback()->frames_made, 200);
	EXPECT_EQ(playback()->taken.back(), 0);
}

// Sound left in the ring by a run that played to its end is not heard before
// the new run's and does not turn its sound away: playing again starts with
// an empty ring.
TEST_F(VideoPlayerTest, PlayingAgainAfterTheEndStartsWithAnEmptyRing) {
	stream->channels = 1;
	stream->rate = 8000;
	stream->length = 0.1f;
	player->set_buffering_msec(10); // A ring of 128 frames.
	player->set_stream(stream);
	player->play();
	advance(0);
	advance(0.05); // 400 frames fall due; the ring fills up.
	advance(0.1);
	ASSERT_FALSE(player->is_playing());

	player->play();
	advance(0);
	size_t before = playback()->taken.size();
	advance(0.025);
	ASSERT_GT(playback()->taken.size(), before);
	EXPECT_EQ(playback()->taken[before], 127);
}

TEST_F(VideoPlayerTest, StarvedMixWaitsTwoStepsThenFadesWhatItHas) {
	stream->channels = 2;
	player->set_stream(stream);
	player->play();
	advance(0);
	advance(0.01); // 441 frames, fewer than one 1024-frame step.
	std::vector<float> out = mix(1024 * 3);
	for (int i = 0; i < 1024 * 2 * 2; i++) {
		ASSERT_EQ(out[i], 0.0f) << i;
	}
	// The third step mixes the short buffer, faded out, then silence.
	float energy = 0;
	for (int i = 2048 * 2; i < 2048 * 2 + 400 * 2; i++) {
		energy += std::fabs(out[i]);
	}
	EXPECT_GT(energy, 1.0f);
	EXPECT_EQ(out[3071 * 2], 0.0f);
}

TEST_F(VideoPlayerTest, PauseKeepsTheClockFromJumpingAndMixesNothing) {
	player->set_stream(stream);
	player->play();
	advance(0);
	advance(0.1);
	EXPECT_NEAR(playback()->position, 0.1, 1e-6);
	player->set_paused(true);
	EXPECT_TRUE(playback()->paused);
	advance(5.0);
	std::vector<float> out = mix(1024);
	EXPECT_EQ(out[100], 0.0f);
	player->set_paused(false);
	advance(0.05); // Only a clock reading.
	EXPECT_NEAR(playback()->position, 0.1, 1e-6);
	advance(0.05);
	EXPECT_NEAR(playback()->position, 0.15, 1e-6);
}

TEST_F(VideoPlayerTest, FinishedOnceAtTheEndOfTheStream) {
	stream->length = 0.3f;
	player->set_stream(stream);
	tree->get_root()->add_child(make_node("watcher"));
	TraceNode *watcher = Object::cast_to<TraceNode>(root()->get_node(NodePath("watcher")));
	player->connect("finished", watcher, "on_plain");
	player->play();
	advance(0);
	advance(0.2);
	EXPECT_TRUE(player->is_playing());
	advance(0.2);
	EXPECT_FALSE(player->is_playing());
	advance(0.2);
	int count = 0;
	for (const std::string &line : trace()) {
		count += line.find("on_plain") != std::string::npos;
	}
	EXPECT_EQ(count, 1);
	root()->remove_child(watcher);
	memdelete(watcher);
}

// A stream that cannot play (its file did not open: no playback, or one
// that stays stopped) ends its run at the next step with "finished", once,
// so a game waiting for the video goes on; without a stream play does
// nothing and nothing is reported.
TEST_F(VideoPlayerTest, ARunThatCannotStartIsReportedFinished) {
	struct Case {
		const char *name;
		bool has_stream;
		bool makes_playback;
		bool playback_plays;
		int finished;
	} cases[] = {
		{ "no playback made", true, false, false, 1 },
		{ "a playback that stays stopped", true, true, false, 1 },
		{ "no stream", false, true, true, 0 },
	};
	tree->get_root()->add_child(make_node("watcher"));
	TraceNode *watcher = Object::cast_to<TraceNode>(root()->get_node(NodePath("watcher")));
	player->connect("finished", watcher, "on_plain");
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		stream->makes_playback = c.makes_playback;
		stream->playback_plays = c.playback_plays;
		player->set_stream(c.has_stream ? stream : Ref<TestVideoStream>());
		trace().clear();
		player->play();
		EXPECT_FALSE(player->is_playing());
		advance(0);
		advance(0.1);
		advance(0.1);
		int count = 0;
		for (const std::string &line : trace()) {
			count += line.find("on_plain") != std::string::npos;
		}
		EXPECT_EQ(count, c.finished);
	}
	root()->remove_child(watcher);
	memdelete(watcher);
}

TEST_F(VideoPlayerTest, StreamSettingsAndLifecycle) {
	// No stream: play does nothing, the name says so.
	player->play();
	EXPECT_FALSE(player->is_playing());
	EXPECT_EQ(player->get_stream_name(), "<No Stream>");
	EXPECT_EQ(player->get_stream_position(), 0.0f);
	EXPECT_TRUE(player->get_video_texture().is_null());

	player->set_audio_track(3);
	player->set_stream(stream);
	EXPECT_EQ(stream->audio_track, 3);
	Ref<TestVideoPlayback> first = playback();
	player->play();
	EXPECT_TRUE(first->playing);
	// The same stream again: stopped and replaced by a fresh playback.
	player->set_stream(stream);
	EXPECT_FALSE(first->playing);
	EXPECT_EQ(stream->instanced, 2);
	EXPECT_NE(playback().ptr(), first.ptr());
	EXPECT_FALSE(player->is_playing());

	// Buffering changes wait for the next stream.
	player->set_buffering_msec(10);
	EXPECT_EQ(player->get_ring_capacity(), 32768);
	player->set_stream(stream);
	EXPECT_EQ(player->get_ring_capacity(), 512);

	// Outside the tree play refuses.
	root()->remove_child(player);
	EXPECT_REPORTS(player->play(), "Condition ' !is_inside_tree() ' is true.");
	root()->add_child(player);

	// A texture that is not an ImageTexture is handed out but not drawn.
	stream->use_image_texture = false;
	player->set_stream(stream);
	EXPECT_TRUE(player->get_video_texture().is_valid());
	player->set_expand(false);
	EXPECT_EQ(player->get_minimum_size(), Size2());
	stream->use_image_texture = true;
	player->set_stream(stream);
	player->play();
	advance(0);
	advance(0.1);
	EXPECT_EQ(player->get_minimum_size(), Size2(1, 1));
	player->set_expand(true);
	EXPECT_EQ(player->get_minimum_size(), Size2());
}

// A buffering of no time would size a ring that holds no frame: every push
// refused, and a decoder waiting for room (WebM's) waiting for ever. Such a
// length is refused and the one before kept.
TEST_F(VideoPlayerTest, BufferingOfNoTimeIsRefused) {
	struct Case {
		int msec;
		const char *report;
	};
	const Case cases[] = {
		{ 0, "Video buffering of 0 ms refused: it must be at least 1 ms." },
		{ -1, "Video buffering of -1 ms refused: it must be at least 1 ms." },
		{ -500, "Video buffering of -500 ms refused: it must be at least 1 ms." },
	};
	stream->channels = 2;
	stream->rate = 44100;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.msec);
		player->set_buffering_msec(250);
		EXPECT_REPORT(player->set_buffering_msec(c.msec), c.report);
		EXPECT_EQ(player->get_buffering_msec(), 250);
		player->set_stream(stream);
		EXPECT_EQ(player->get_ring_capacity(), 16384);
	}
	// The shortest length still holds frames: 44 of them, in a ring of 64.
	EXPECT_NO_REPORT(player->set_buffering_msec(1));
	player->set_stream(stream);
	EXPECT_EQ(player->get_ring_capacity(), 64);
}

// The volume as set reads back, but the sound mixes as the players' does: a
// volume that is no number is silence and one past 24 dB mixes at 24 dB, so
// neither sends NaN or inf into the bus.
TEST_F(VideoPlayerTest, AVolumeThatIsNoNumberIsSilenceAndAHugeOneIsCapped) {
	const float top = Math::db2linear(24.0f);
	struct Case {
		float volume;
		float heard_as;
	};
	const Case cases[] = { { NAN, 0 }, { INFINITY, top }, { 1e30f, top }, { -INFINITY, -top } };
	auto heard = [&](float p_volume) {
		player->set_stream(stream);
		player->set_volume(p_volume);
		player->play();
		advance(0.0);
		advance(0.2);
		std::vector<float> out = mix(2048);
		player->stop();
		return out;
	};
	for (const Case &c : cases) {
		std::vector<float> out = heard(c.volume);
		if (std::isnan(c.volume)) {
			EXPECT_TRUE(std::isnan(player->get_volume()));
		} else {
			EXPECT_EQ(player->get_volume(), c.volume);
		}
		std::vector<float> reference = heard(c.heard_as);
		ASSERT_EQ(out.size(), reference.size());
		float loudest = 0;
		for (size_t i = 0; i < out.size(); i++) {
			ASSERT_TRUE(std::isfinite(out[i])) << c.volume << " at " << i;
			ASSERT_EQ(out[i], reference[i]) << c.volume << " at " << i;
			loudest = std::max(loudest, std::fabs(out[i]));
		}
		EXPECT_EQ(loudest > 0.1f, c.heard_as != 0) << c.volume;
	}
}

TEST_F(VideoPlayerTest, VolumeInDecibelsAndBusNames) {
	struct Case {
		float db;
		float volume;
		float db_back;
	};
	const Case cases[] = {
		{ 0, 1.0f, 0 },
		{ 6, 1.9952623f, 6 },
		{ -79, 0.000112202f, -79 },
		{ -79.5f, 0, -80 },
		{ -200, 0, -80 },
	};
	for (const Case &c : cases) {
		player->set_volume_db(c.db);
		EXPECT_NEAR(player->get_volume(), c.volume, c.volume * 1e-4 + 1e-9) << c.db;
		EXPECT_NEAR(player->get_volume_db(), c.db_back, 1e-3) << c.db;
	}

	EXPECT_EQ(String(player->get_bus()), "Master");
	player->set_bus("Nowhere");
	EXPECT_EQ(String(player->get_bus()), "Master");
	AudioServer::get_singleton()->add_bus();
	AudioServer::get_singleton()->set_bus_name(1, "Music");
	player->set_bus("Music");
	EXPECT_EQ(String(player->get_bus()), "Music");
	List<PropertyInfo> props;
	player->get_property_list(&props);
	String hint;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "bus") {
			hint = E->get().hint_string;
		}
	}
	EXPECT_EQ(hint, "Master,Music");
}

// A manual driver whose lock is a real mutex, so a test thread can run mix
// steps the way a device thread does while the main thread decodes.
class LockedAudioDriver : public ManualAudioDriver {
public:
	std::mutex mutex;
	void lock() override { mutex.lock(); }
	void unlock() override { mutex.unlock(); }
};

class VideoPlayerThreadTest : public GuiTreeTest {
protected:
	ScopedOS<ClockOS> clock;
	LockedAudioDriver *driver = nullptr;
	AudioServer *server = nullptr;

	void SetUp() override {
		GuiTreeTest::SetUp();
		if (!ClassDB::class_exists("TestVideoStream")) {
			ClassDB::register_class<TestVideoStream>();
			ClassDB::register_class<TestVideoPlayback>();
		}
		if (!ClassDB::class_exists("AudioServer")) {
			ClassDB::register_class<AudioServer>();
		}
		driver = new LockedAudioDriver;
		server = memnew(AudioServer);
		server->init();
	}
	void TearDown() override {
		server->finish();
		memdelete(server);
		delete driver;
		GuiTreeTest::TearDown();
	}
};

// The main thread decodes and pushes while another thread mixes under the
// driver's lock, step for step as many times: every sample heard is one of
// the sine's (no torn or stale frames), and sound does arrive.
TEST_F(VideoPlayerThreadTest, SoundCrossesFromTheDecoderToTheMixingThread) {
	Ref<TestVideoStream> stream;
	stream.instance();
	stream->channels = 1;
	VideoPlayer *player = memnew(VideoPlayer);
	root()->add_child(player);
	player->set_stream(stream);
	player->play();
	clock.os.now += 1000;
	tree->idle(0.016f);

	const int STEPS = 300;
	std::atomic<int> loudest_permille{ 0 };
	std::atomic<int> sounding{ 0 };
	std::atomic<bool> pushed_all{ false };
	std::thread mixer([&] {
		std::vector<int32_t> out(512);
		// Mixes its steps and then on until the decoder has pushed its last,
		// and what it left queued is heard: on a loaded machine this thread
		// can finish its steps before the first push.
		for (int i = 0; i < STEPS || (sounding.load() == 0 && i < STEPS * 20); i++) {
			if (i >= STEPS && !pushed_all.load()) {
				i = STEPS;
			}
			driver->lock();
			driver->process(256, out.data());
			driver->unlock();
			for (int32_t v : out) {
				float f = std::fabs(v / 2147481600.0f);
				if (f > 0) {
					sounding++;
				}
				int permille = int(f * 1000);
				if (permille > loudest_permille) {
					loudest_permille = permille;
				}
			}
			std::this_thread::yield();
		}
	});
	for (int i = 0; i < STEPS; i++) {
		clock.os.now += 5000; // 220 frames of sound per step.
		tree->idle(0.016f);
		std::this_thread::yield();
	}
	pushed_all = true;
	WITHIN_DEADLINE(mixer.join());
	EXPECT_LE(loudest_permille.load(), 500);
	EXPECT_GT(sounding.load(), 0);
	EXPECT_TRUE(player->is_playing());
	root()->remove_child(player);
	memdelete(player);
}

} // namespace
