#include "scene/audio/audio_playback_requests.h"

#include "core/class_db.h"
#include "core/resource.h"
#include "scene/2d/audio_stream_player_2d.h"
#include "scene/3d/audio_stream_player_3d.h"
#include "scene/audio/audio_stream_player.h"
#include "scene/resources/audio_stream_sample.h"
#include "scene/scene_test_util.h"
#include "servers/audio_server.h"
#include "support/audio_test_driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// The requests a player leaves for the mix, driven by hand in the order the
// main thread and the mix step take them, over a one-second sample.
class AudioPlaybackRequestsTest : public tandu_test::SceneTest {
protected:
	std::unique_ptr<ManualAudioServer> audio;
	AudioServer *server = nullptr;
	Ref<AudioStreamSample> sample;
	AudioPlaybackRequests requests;

	void SetUp() override {
		SceneTest::SetUp();
		audio.reset(new ManualAudioServer);
		server = audio->server;
		sample.instance();
		sample->set_format(AudioStreamSample::FORMAT_16_BITS);
		PoolVector<uint8_t> silence;
		EXPECT_EQ(silence.resize(44100 * 2), OK);
		sample->set_data(silence);
	}

	void TearDown() override {
		requests.set_stream(Ref<AudioStream>());
		sample.unref();
		audio.reset();
		SceneTest::TearDown();
	}

	// What the next mix step would do: -1 nothing, 0 mix, 1 fade out.
	int next_mix() const {
		bool fade_out = false;
		if (!requests.begin_mix(fade_out)) {
			return -1;
		}
		return fade_out ? 1 : 0;
	}
};

TEST_F(AudioPlaybackRequestsTest, PlainPlayStartsAtTheNextMixAndAStopEndsItWithoutFinished) {
	EXPECT_FALSE(requests.play_now(0)); // no stream yet
	EXPECT_FALSE(requests.is_playing());
	EXPECT_EQ(next_mix(), -1);

	requests.set_stream(sample);
	ASSERT_TRUE(requests.get_stream_playback().is_valid());
	EXPECT_EQ(requests.get_mix_buffer_size(), server->thread_get_mix_buffer_size());

	ASSERT_TRUE(requests.play_now(0.25));
	EXPECT_TRUE(requests.is_playing());
	EXPECT_FALSE(requests.take_end()); // a seek is waiting
	EXPECT_EQ(next_mix(), 0);
	EXPECT_TRUE(requests.start_seek_request());
	EXPECT_FALSE(requests.start_seek_request()); // taken once
	EXPECT_NEAR(requests.get_playback_position(), 0.25, 1e-4);
	EXPECT_FALSE(requests.take_end());

	requests.stop();
	EXPECT_EQ(next_mix(), 1);
	requests.end_fade_out();
	EXPECT_FALSE(requests.is_playing());
	EXPECT_FALSE(requests.playback()->is_playing());
	EXPECT_EQ(next_mix(), -1);
	EXPECT_TRUE(requests.take_stopped_by_mix());
	EXPECT_FALSE(requests.take_stopped_by_mix());

	// A sound that ran out ends (and says "finished") at the next step.
	ASSERT_TRUE(requests.play_now(0));
	requests.start_seek_request();
	requests.playback()->stop();
	EXPECT_TRUE(requests.take_end());
	EXPECT_FALSE(requests.is_active());
	EXPECT_FALSE(requests.take_stopped_by_mix());

	// A new stream drops what was asked of the old one.
	ASSERT_TRUE(requests.play_now(0.5));
	requests.set_stream(sample);
	EXPECT_FALSE(requests.is_active());
	EXPECT_FALSE(requests.has_seek_request());
}

// A start before the beginning, or at no number at all, plays from the top.
// Left as it came it read as no request: the sound ended unheard and said
// "finished".
TEST_F(AudioPlaybackRequestsTest, StartsBeforeTheBeginningPlayFromTheTop) {
	struct Case {
		const char *what;
		float from;
	};
	const Case cases[] = {
		{ "-1", -1.0f },
		{ "-0.001", -0.001f },
		{ "-inf", -INFINITY },
		{ "nan", NAN },
	};
	for (const Case &c : cases) {
		requests.set_stream(sample);
		ASSERT_TRUE(requests.play_now(c.from)) << c.what;
		EXPECT_TRUE(requests.has_seek_request()) << c.what;
		EXPECT_TRUE(requests.start_seek_request()) << c.what;
		EXPECT_TRUE(requests.playback()->is_playing()) << c.what;
		EXPECT_EQ(requests.get_playback_position(), 0.0f) << c.what;
		EXPECT_FALSE(requests.take_end()) << c.what;

		// A seek there from the middle goes back to the top.
		requests.playback()->start(0.5);
		requests.seek(c.from);
		EXPECT_TRUE(requests.start_seek_request()) << c.what;
		EXPECT_EQ(requests.get_playback_position(), 0.0f) << c.what;

		requests.set_stream(sample);
		ASSERT_TRUE(requests.play_after_step(c.from)) << c.what;
		requests.take_play_request();
		EXPECT_TRUE(requests.start_seek_request()) << c.what;
		requests.end_positional_step();
		EXPECT_TRUE(requests.is_active()) << c.what;
		EXPECT_EQ(requests.get_playback_position(), 0.0f) << c.what;
	}
}

TEST_F(AudioPlaybackRequestsTest, PositionalPlayWaitsForTheStepAndAStopDropsIt) {
	requests.set_stream(sample);
	ASSERT_TRUE(requests.play_after_step(0.5));
	EXPECT_TRUE(requests.is_active());
	EXPECT_FALSE(requests.has_seek_request());
	requests.take_play_request();
	EXPECT_TRUE(requests.has_seek_request());
	EXPECT_TRUE(requests.start_seek_request());
	EXPECT_NEAR(requests.get_playback_position(), 0.5, 1e-4);
	requests.end_positional_step();
	EXPECT_TRUE(requests.is_active()); // still sounding

	// A stop before the step drops the play request it follows.
	ASSERT_TRUE(requests.play_after_step(0));
	requests.stop();
	EXPECT_EQ(next_mix(), 1);
	requests.end_positional_step();
	requests.clear_fades();
	EXPECT_FALSE(requests.is_active());
	EXPECT_TRUE(requests.take_stopped_by_mix());
	requests.take_play_request();
	EXPECT_FALSE(requests.is_active());

	// A sound that ran out goes inactive without a stop.
	ASSERT_TRUE(requests.play_after_step(0));
	requests.take_play_request();
	requests.start_seek_request();
	requests.playback()->stop();
	requests.end_positional_step();
	EXPECT_FALSE(requests.is_active());
	EXPECT_FALSE(requests.take_stopped_by_mix());
}

TEST_F(AudioPlaybackRequestsTest, PausesFadeOutHoldAndFadeBackIn) {
	requests.set_stream(sample);
	ASSERT_TRUE(requests.play_now(0));
	requests.start_seek_request();

	struct Case {
		const char *what;
		std::function<void()> pause;
		std::function<void()> resume;
	};
	const Case cases[] = {
		{ "stream_paused", [&] { requests.set_paused(true); }, [&] { requests.set_paused(false); } },
		{ "tree", [&] { requests.pause_with_tree(); }, [&] { requests.resume_with_tree(); } },
	};
	for (const Case &c : cases) {
		c.pause();
		EXPECT_TRUE(requests.is_paused()) << c.what;
		EXPECT_EQ(next_mix(), 1) << c.what;
		EXPECT_FALSE(requests.is_fading_in()) << c.what;
		requests.clear_fades();
		EXPECT_EQ(next_mix(), -1) << c.what; // held silent
		EXPECT_TRUE(requests.is_playing()) << c.what;
		c.pause(); // pausing again changes nothing
		EXPECT_EQ(next_mix(), -1) << c.what;

		c.resume();
		EXPECT_FALSE(requests.is_paused()) << c.what;
		EXPECT_EQ(next_mix(), 0) << c.what;
		EXPECT_TRUE(requests.is_fading_in()) << c.what;
		requests.clear_fades();
		c.resume(); // resuming what is not paused changes nothing
		EXPECT_FALSE(requests.is_fading_in()) << c.what;
	}
}

TEST_F(AudioPlaybackRequestsTest, EveryPlayerListsTheBusesAndFallsBackToMaster) {
	server->add_bus();
	server->set_bus_name(1, "Music");

	PropertyInfo other(Variant::REAL, "volume_db", PROPERTY_HINT_RANGE, "-80,24");
	AudioPlaybackRequests::hint_bus_options(other);
	EXPECT_EQ(String(other.hint_string), String("-80,24"));

	Node *players[] = { memnew(AudioStreamPlayer), memnew(AudioStreamPlayer2D), memnew(AudioStreamPlayer3D) };
	for (Node *player : players) {
		List<PropertyInfo> properties;
		player->get_property_list(&properties);
		String hint = "(none)";
		for (const List<PropertyInfo>::Element *E = properties.front(); E; E = E->next()) {
			if (E->get().name == "bus") {
				hint = E->get().hint_string;
			}
		}
		EXPECT_EQ(hint, String("Master,Music")) << tandu_test::utf8(player->get_class());

		player->set("bus", "Music");
		EXPECT_EQ(StringName(player->get("bus")), StringName("Music"));
		server->set_bus_name(1, "Effects");
		EXPECT_EQ(StringName(player->get("bus")), StringName("Master")) << tandu_test::utf8(player->get_class());
		server->set_bus_name(1, "Music");
		memdelete(player);
	}
}

// Every class with a "bus" property, as the class registry lists them: a
// scene that names a bus the layout lacks is warned about by one check,
// whichever kind of player it sets.
TEST_F(AudioPlaybackRequestsTest, EveryClassWithABusTellsOfABusTheLayoutLacks) {
	server->add_bus();
	server->set_bus_name(1, "Music");
	List<StringName> classes;
	ClassDB::get_class_list(&classes);
	Vector<String> with_bus;
	for (const List<StringName>::Element *E = classes.front(); E; E = E->next()) {
		List<PropertyInfo> properties;
		ClassDB::get_property_list(E->get(), &properties);
		bool has_bus = false;
		for (const List<PropertyInfo>::Element *P = properties.front(); P; P = P->next()) {
			has_bus = has_bus || P->get().name == "bus";
		}
		if (!has_bus || !ClassDB::can_instance(E->get())) {
			continue;
		}
		with_bus.push_back(E->get());
		Object *object = ClassDB::instance(E->get());
		ASSERT_NE(object, nullptr) << tandu_test::utf8(E->get());
		EXPECT_EQ(Resource::describe_unnamed_value(object, "bus", String("Musik")),
				String("names no bus of the bus layout (its buses: \"Master\", \"Music\") (did you mean \"Music\"?); the sound plays on \"Master\""))
				<< tandu_test::utf8(E->get());
		EXPECT_EQ(Resource::describe_unnamed_value(object, "bus", String("Music")), String()) << tandu_test::utf8(E->get());
		memdelete(object);
	}
	// The players the registry must have listed.
	for (const char *name : { "AudioStreamPlayer", "AudioStreamPlayer2D", "AudioStreamPlayer3D", "VideoPlayer" }) {
		EXPECT_NE(with_bus.find(name), -1) << name;
	}
}

} // namespace
