#include "scene/2d/audio_stream_player_2d.h"

#include "scene/2d/area_2d.h"
#include "scene/resources/audio_stream_sample.h"
#include "scene/resources/world_2d.h"
#include "servers/physics_2d_server.h"
#include "support/recording_physics_2d_server.h"
#include "support/audio_test_driver.h"
#include "scene/scene_test_util.h"
#include "support/test_os.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace {

// A space whose point query reports the given objects and remembers how it
// was asked.
class FakeSpaceState2D : public tandu_test::EmptyPhysics2DDirectSpaceState {
	TDCLASS(FakeSpaceState2D, tandu_test::EmptyPhysics2DDirectSpaceState);

public:
	std::vector<Object *> found;
	uint32_t last_mask = 0;
	bool last_bodies = true;
	bool last_areas = false;

	int intersect_point(const Vector2 &p_point, ShapeResult *r_results, int p_result_max, const Set<RID> &p_exclude, uint32_t p_collision_mask, bool p_collide_with_bodies, bool p_collide_with_areas, bool p_pick_point) override {
		last_mask = p_collision_mask;
		last_bodies = p_collide_with_bodies;
		last_areas = p_collide_with_areas;
		int count = 0;
		for (Object *o : found) {
			if (count < p_result_max) {
				r_results[count++].collider = o;
			}
		}
		return count;
	}
};

class FakePhysics2DServer : public tandu_test::LoggingPhysics2DServer {
	TDCLASS(FakePhysics2DServer, tandu_test::LoggingPhysics2DServer);

public:
	FakeSpaceState2D state;

	void init() override {}
	void step(float p_step) override {}
	void sync() override {}
	void flush_queries() override {}
	void end_sync() override {}
	void finish() override {}
	int get_process_info(ProcessInfo p_info) override { return 0; }
	Physics2DDirectSpaceState *space_get_direct_state(RID p_space) override { return &state; }
};

// A 2D player in a listening 800x600 viewport of its own world, playing a
// 16-bit sample whose every frame is 16384 / 32767.
class AudioStreamPlayer2DTest : public tandu_test::TreeTest {
protected:
	ManualAudioDriver driver;
	AudioServer *server = nullptr;
	Viewport *viewport = nullptr;
	AudioStreamPlayer2D *player = nullptr;
	Ref<AudioStreamSample> sample;

	static Ref<AudioStreamSample> make_sample(int p_frames) {
		Ref<AudioStreamSample> s;
		s.instance();
		s->set_format(AudioStreamSample::FORMAT_16_BITS);
		PoolVector<uint8_t> bytes;
		EXPECT_EQ(bytes.resize(p_frames * 2), OK);
		{
			PoolVector<uint8_t>::Write w = bytes.write();
			for (int i = 0; i < p_frames; i++) {
				w[i * 2] = 0x00;
				w[i * 2 + 1] = 0x40;
			}
		}
		s->set_data(bytes);
		return s;
	}

	void SetUp() override {
		TreeTest::SetUp();
		if (!ClassDB::class_exists("AudioServer")) {
			ClassDB::register_class<AudioServer>();
		}
		server = memnew(AudioServer);
		server->init();
		viewport = memnew(Viewport);
		viewport->set_size(Size2(800, 600));
		viewport->set_as_audio_listener_2d(true);
		root()->add_child(viewport);
		sample = make_sample(44100);
		player = memnew(AudioStreamPlayer2D);
		player->set_stream(sample);
		player->set_position(Vector2(400, 300));
		viewport->add_child(player);
	}

	void TearDown() override {
		root()->remove_child(viewport);
		memdelete(viewport);
		sample.unref();
		server->finish();
		memdelete(server);
		TreeTest::TearDown();
	}

	void physics() { player->notification(Node::NOTIFICATION_INTERNAL_PHYSICS_PROCESS); }

	// One mix step's master output, every channel as floats.
	std::vector<AudioFrame> step(int p_pairs = 1) {
		std::vector<int32_t> out(1024 * 2 * p_pairs);
		driver.process(1024, out.data());
		std::vector<AudioFrame> frames;
		for (int i = 0; i < 1024 * p_pairs; i++) {
			frames.push_back(AudioFrame(out[i * 2] / 2147481600.0f, out[i * 2 + 1] / 2147481600.0f));
		}
		return frames;
	}
};

const float LEVEL = 16384 / 32767.0f;

TEST_F(AudioStreamPlayer2DTest, GainFallsWithDistanceAndPansAcrossTheScreen) {
	struct Case {
		const char *what;
		Vector2 position;
		float attenuation;
		float volume_db;
		int outputs;
		float left, right;
	};
	const Case cases[] = {
		{ "centre", Vector2(400, 300), 1, 0, 1, 0.5f, 0.5f },
		{ "left edge", Vector2(0, 300), 1, 0, 1, 0.8f, 0.0f },
		{ "off-screen right", Vector2(1200, 300), 1, 0, 1, 0.0f, 0.6f },
		{ "quadratic", Vector2(400, 1300), 2, 0, 1, 0.125f, 0.125f },
		{ "quieter", Vector2(400, 300), 1, -6.0206f, 1, 0.25f, 0.25f },
		{ "beyond max distance", Vector2(400, 2301), 1, 0, 0, 0, 0 },
	};
	for (const Case &c : cases) {
		player->set_position(c.position);
		player->set_attenuation(c.attenuation);
		player->set_volume_db(c.volume_db);
		player->play();
		physics();
		ASSERT_EQ(player->get_output_count(), c.outputs) << c.what;
		std::vector<AudioFrame> out = step();
		if (c.outputs) {
			AudioStreamPlayer2D::Output o = player->get_output(0);
			EXPECT_NEAR(o.volume.l, c.left, 1e-4) << c.what;
			EXPECT_NEAR(o.volume.r, c.right, 1e-4) << c.what;
			EXPECT_EQ(o.viewport, viewport) << c.what;
		}
		// A new sound starts at its own gain, without a ramp.
		EXPECT_NEAR(out[0].l, LEVEL * c.left, 1e-4) << c.what;
		EXPECT_NEAR(out[1023].r, LEVEL * c.right, 1e-4) << c.what;
		player->stop();
		step();
	}
	// A negative curve grows toward the maximum distance; it stays bounded.
	player->set_position(Vector2(400, 2300));
	player->set_attenuation(-4);
	player->play();
	physics();
	AudioStreamPlayer2D::Output o = player->get_output(0);
	EXPECT_LE(o.volume.l, 16.0f);
	EXPECT_GT(o.volume.l, 1.0f);

	EXPECT_REPORT(player->set_max_distance(0), "Condition ' p_pixels <= 0.0 ' is true.");
	EXPECT_EQ(player->get_max_distance(), 2000.0f);
}

// Scripts may set any number; the bus never gets inf or NaN, and the levels
// the ranges allow are mixed as set.
TEST_F(AudioStreamPlayer2DTest, ScriptNumbersOutsideTheRangesNeverReachTheBusUnbounded) {
	const float inf = std::numeric_limits<float>::infinity();
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float top = Math::db2linear(24.0f);
	struct Case {
		const char *what;
		float volume_db, attenuation;
		float gain; // either side at the screen centre, halved by the pan
	};
	const Case cases[] = {
		{ "top of the range", 24, 1, top * 0.5f },
		{ "1000 dB", 1000, 1, top * 0.5f },
		{ "inf dB", inf, 1, top * 0.5f },
		{ "NaN dB", nan, 1, 0 },
		{ "-inf dB", -inf, 1, 0 },
		{ "NaN attenuation", 0, nan, 0 },
		{ "inf attenuation", 0, inf, 0 },
		{ "-inf attenuation", 0, -inf, 15.848932f * 0.5f },
	};
	player->set_position(Vector2(400, 400));
	for (const Case &c : cases) {
		player->set_volume_db(c.volume_db);
		player->set_attenuation(c.attenuation);
		player->play();
		physics();
		ASSERT_EQ(player->get_output_count(), 1) << c.what;
		AudioStreamPlayer2D::Output o = player->get_output(0);
		EXPECT_NEAR(o.volume.l, c.gain * (c.attenuation == 1 ? 0.95f : 1), 1e-3) << c.what;
		step();
		const AudioFrame *bus = server->thread_get_channel_mix_buffer(0, 0);
		for (int i = 0; i < 1024; i += 97) {
			EXPECT_TRUE(std::isfinite(bus[i].l) && std::isfinite(bus[i].r)) << c.what << " " << i;
		}
		player->stop();
		step();
	}

	struct Refusal {
		float pixels;
		const char *report;
	};
	const Refusal refusals[] = {
		{ 0, "Condition ' p_pixels <= 0.0 ' is true." },
		{ -1, "Condition ' p_pixels <= 0.0 ' is true." },
		{ nan, "Condition ' std::isnan(p_pixels) ' is true." },
	};
	for (const Refusal &r : refusals) {
		EXPECT_REPORT(player->set_max_distance(r.pixels), r.report);
		EXPECT_EQ(player->get_max_distance(), 2000.0f);
	}
}

TEST_F(AudioStreamPlayer2DTest, OutputsRampFromTheirLastGainAndFadeOnStop) {
	player->play();
	physics();
	step();
	// Moving to the left edge ramps from (0.5, 0.5) to (0.8, 0) over a buffer.
	player->set_position(Vector2(0, 300));
	physics();
	std::vector<AudioFrame> out = step();
	for (int i : { 0, 512, 1023 }) {
		EXPECT_NEAR(out[i].l, LEVEL * (0.5f + 0.3f * i / 1024.0f), 1e-4) << i;
		EXPECT_NEAR(out[i].r, LEVEL * (0.5f - 0.5f * i / 1024.0f), 1e-4) << i;
	}
	// Without a new physics step the same outputs are used again.
	out = step();
	EXPECT_NEAR(out[0].l, LEVEL * 0.8f, 1e-4);

	// A stop followed at once by a play is not carried out: one 128-frame
	// fade, then the new position at full gain.
	int physics_processing = player->is_physics_processing_internal();
	EXPECT_TRUE(physics_processing);
	player->stop();
	player->play(0.5);
	out = step();
	EXPECT_NEAR(out[0].l, LEVEL * 0.8f, 1e-4);
	EXPECT_EQ(out[128].l, 0.0f);
	physics();
	out = step();
	EXPECT_NEAR(out[0].l, LEVEL * 0.8f, 1e-4);
	EXPECT_NEAR(player->get_playback_position(), 0.5 + 1024 / 44100.0, 1e-3);

	// A stop fades out, keeps the position and ends processing on the main
	// thread without "finished".
	tandu_test::TraceNode *listener = tandu_test::make_node("listener");
	player->connect("finished", listener, "on_signal", varray(String("finished")));
	tandu_test::trace().clear();
	player->stop();
	out = step();
	EXPECT_LT(std::abs(out[127].l), LEVEL * 0.01f);
	EXPECT_EQ(out[128].l, 0.0f);
	EXPECT_FALSE(player->is_playing());
	physics();
	EXPECT_FALSE(player->is_physics_processing_internal());
	EXPECT_TRUE(tandu_test::trace().empty());

	// A sound that ends on its own tells the main thread.
	player->set_stream(make_sample(1500));
	player->play();
	physics();
	step();
	step();
	physics();
	EXPECT_FALSE(player->is_playing());
	EXPECT_EQ(tandu_test::trace(), std::vector<std::string>{ "listener:finished" });
	memdelete(listener);
}

TEST_F(AudioStreamPlayer2DTest, PausingFadesOutAndBackInOverABuffer) {
	player->play();
	physics();
	step();
	player->set_stream_paused(true);
	std::vector<AudioFrame> out = step();
	EXPECT_NEAR(out[0].l, LEVEL * 0.5f, 1e-4);
	EXPECT_EQ(out[128].l, 0.0f);
	float position = player->get_playback_position();
	out = step();
	EXPECT_EQ(out[0].l, 0.0f);
	EXPECT_EQ(player->get_playback_position(), position);
	player->set_stream_paused(false);
	out = step();
	EXPECT_NEAR(out[0].l, 0.0f, 1e-6);
	EXPECT_NEAR(out[1023].l, LEVEL * 0.5f * 1023 / 1024.0f, 1e-4);
}

TEST_F(AudioStreamPlayer2DTest, SurroundPairsAllCarryTheOutputAndMissingBusesAddNothing) {
	driver.mode = AudioDriver::SPEAKER_SURROUND_51;
	player->set_position(Vector2(0, 300));
	player->play();
	physics();
	std::vector<AudioFrame> out = step(3);
	for (int pair = 0; pair < 3; pair++) {
		EXPECT_NEAR(out[100 * 3 + pair].l, LEVEL * 0.8f, 1e-4) << pair;
		EXPECT_EQ(out[100 * 3 + pair].r, 0.0f) << pair;
	}

	// The bus of the physics step is gone by the mix step.
	server->add_bus();
	server->set_bus_name(1, "Effects");
	player->set_bus("Effects");
	physics();
	server->set_bus_count(1);
	out = step(3);
	EXPECT_EQ(out[100 * 3].l, 0.0f);
}

TEST_F(AudioStreamPlayer2DTest, OverridingAreasChooseTheBus) {
	FakePhysics2DServer physics_server;
	server->set_bus_count(3);
	server->set_bus_name(1, "Cave");
	server->set_bus_name(2, "Hall");
	Area2D *plain = memnew(Area2D);
	Area2D *cave = memnew(Area2D);
	cave->set_audio_bus_override(true);
	cave->set_audio_bus_name("Cave");
	Area2D *hall = memnew(Area2D);
	hall->set_audio_bus_override(true);
	hall->set_audio_bus_name("Hall");
	Area2D *gone = memnew(Area2D);
	gone->set_audio_bus_override(true);
	gone->set_audio_bus_name("Gone");

	struct Case {
		std::vector<Object *> found;
		int bus;
	};
	const Case cases[] = {
		{ {}, 0 },
		{ { plain, cave, hall }, 1 },
		{ { hall, cave }, 2 },
		{ { gone, cave }, 0 },
	};
	player->set_area_mask(6);
	for (const Case &c : cases) {
		physics_server.state.found = c.found;
		player->play();
		physics();
		ASSERT_EQ(player->get_output_count(), 1);
		EXPECT_EQ(player->get_output(0).bus_index, c.bus);
		EXPECT_EQ(physics_server.state.last_mask, 6u);
		EXPECT_FALSE(physics_server.state.last_bodies);
		EXPECT_TRUE(physics_server.state.last_areas);
		step();
	}
	for (Area2D *a : { plain, cave, hall, gone }) {
		memdelete(a);
	}
}

TEST_F(AudioStreamPlayer2DTest, AtMostEightListenersHearIt) {
	Ref<World2D> world;
	world.instance();
	Node *holder = memnew(Node);
	root()->add_child(holder);
	std::vector<Viewport *> listeners;
	for (int i = 0; i < 9; i++) {
		Viewport *vp = memnew(Viewport);
		vp->set_world_2d(world);
		vp->set_size(Size2(800, 600));
		vp->set_as_audio_listener_2d(true);
		holder->add_child(vp);
		listeners.push_back(vp);
	}
	viewport->remove_child(player);
	listeners[0]->add_child(player);
	player->set_volume_db(-20);
	player->play();
	physics();
	EXPECT_EQ(player->get_output_count(), 8);
	std::vector<AudioFrame> out = step();
	EXPECT_NEAR(out[10].l, LEVEL * 0.1f * 0.5f * 8, 1e-4);

	// A viewport that stops listening drops out; the others keep ramping from
	// their own gains, so the sum is steady.
	listeners[3]->set_as_audio_listener_2d(false);
	physics();
	EXPECT_EQ(player->get_output_count(), 8);
	out = step();
	EXPECT_NEAR(out[10].l, LEVEL * 0.1f * 0.5f * 8, 1e-4);

	listeners[0]->remove_child(player);
	viewport->add_child(player);
	root()->remove_child(holder);
	for (Viewport *vp : listeners) {
		memdelete(vp);
	}
	memdelete(holder);
}

// The mix reads the outputs on its own thread while the main thread plays
// the sound again and computes new ones in the next step.
TEST_F(AudioStreamPlayer2DTest, StepsHandTheirOutputsToAMixRunningMeanwhile) {
	player->play();
	physics();
	driver.locking = true;
	std::atomic<bool> done{ false };
	std::atomic<int> blocks{ 0 };
	std::thread mix_thread([&]() {
		std::vector<int32_t> out(1024 * 2);
		while (!done) {
			driver.lock();
			driver.process(1024, out.data());
			driver.unlock();
			blocks++;
		}
	});
	// Until the mix has run a while meanwhile, both places each round.
	while (blocks < 1) {
		std::this_thread::yield();
	}
	const int blocks_before = blocks;
	const Vector2 places[] = { Vector2(800, 300), Vector2(0, 300) };
	for (int round = 0; round < 1000 || blocks < blocks_before + 20; round++) {
		for (const Vector2 &place : places) {
			player->set_position(place);
			player->play();
			physics();
		}
	}
	done = true;
	WITHIN_DEADLINE(mix_thread.join());
	driver.locking = false;
	// The last step, at the left edge, is what the mix has.
	ASSERT_EQ(player->get_output_count(), 1);
	EXPECT_NEAR(player->get_output(0).volume.l, 0.8f, 1e-4);
	EXPECT_NEAR(player->get_output(0).volume.r, 0.0f, 1e-4);
}

// A script may free the player from its "finished" handler, in the tree's
// own physics pass; the mix no longer reaches it.
TEST_F(AudioStreamPlayer2DTest, AFinishedHandlerMayFreeThePlayer) {
	player->set_stream(make_sample(1500));
	player->connect("finished", player, "free");
	player->play();
	tree->iteration(1 / 60.0f);
	step();
	step();
	tree->iteration(1 / 60.0f);
	EXPECT_EQ(viewport->get_child_count(), 0);
	player = nullptr;
	tree->iteration(1 / 60.0f);
	std::vector<AudioFrame> out = step();
	EXPECT_EQ(out[0].l, 0.0f);
}

} // namespace
