#include "servers/audio_server.h"

#include "support/audio_test_driver.h"
#include "core/class_db.h"
#include "core/project_settings.h"
#include "servers/audio/audio_bus_layout.h"
#include "servers/audio/audio_driver_dummy.h"
#include "servers/audio/audio_effect.h"
#include "servers/audio/audio_period.h"
#include "servers/audio/effects/audio_effect_amplify.h"
#include "servers/audio/effects/audio_effect_filter.h"
#include "servers/audio/effects/audio_effect_reverb.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace {

// A server on the manual driver with a producer that writes a constant
// frame into chosen buses in every step.
class AudioServerTest : public ::testing::Test {
protected:
	ManualAudioDriver driver;
	AudioServer *server = nullptr;
	// Bus index -> value written by the producer; empty: nothing.
	std::vector<std::pair<int, float>> writes;
	int steps = 0;

	static void produce(void *p_self) {
		AudioServerTest *self = static_cast<AudioServerTest *>(p_self);
		self->steps++;
		AudioServer *server = AudioServer::get_singleton();
		for (const std::pair<int, float> &w : self->writes) {
			AudioFrame *buf = server->thread_get_channel_mix_buffer(w.first, 0);
			for (int i = 0; i < server->thread_get_mix_buffer_size(); i++) {
				buf[i] += AudioFrame(w.second, -w.second);
			}
		}
	}

	static ProjectSettings *settings;

	static void SetUpTestSuite() {
		settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	}

	static void TearDownTestSuite() {
		if (settings) {
			memdelete(settings);
		}
	}

	void SetUp() override {
		if (!ClassDB::class_exists("AudioServer")) {
			ClassDB::register_class<AudioServer>();
		}
		server = memnew(AudioServer);
		server->init();
		server->add_callback(produce, this);
	}

	void TearDown() override {
		server->remove_callback(produce, this);
		server->finish();
		memdelete(server);
	}

	// The first left sample the driver receives for one buffer of p_frames.
	std::vector<int32_t> pull(int p_frames) {
		std::vector<int32_t> out(p_frames * 2);
		driver.process(p_frames, out.data());
		return out;
	}
};

ProjectSettings *AudioServerTest::settings = nullptr;

TEST_F(AudioServerTest, DriverRequestsAreSlicedFromWholeSteps) {
	struct Case {
		int frames;
		int steps_after;
	};
	// 512 runs a step, the next 512 consumes it, 1500 needs two more and
	// leaves 548 pending, so 548 more run none.
	const Case cases[] = { { 512, 1 }, { 512, 1 }, { 1500, 3 }, { 548, 3 }, { 1, 4 } };
	for (const Case &c : cases) {
		pull(c.frames);
		EXPECT_EQ(steps, c.steps_after) << c.frames;
	}
}

TEST_F(AudioServerTest, SamplesConvertToTwentyBitsShiftedUp) {
	struct Case {
		float in;
		int32_t out;
	};
	const Case cases[] = {
		{ 1.5f, 2147481600 },
		{ 1.0f, 2147481600 },
		{ -3.0f, -2147481600 },
		{ 0.5f, 524287 * 2048 },
		{ 0.0f, 0 },
		{ NAN, 0 },
	};
	for (const Case &c : cases) {
		writes = { { 0, c.in } };
		std::vector<int32_t> out = pull(1024);
		// NaN makes both sides NaN; the right channel carries -x.
		EXPECT_EQ(out[0], c.out) << c.in;
		EXPECT_EQ(out[2046], c.out) << c.in;
	}
}

TEST_F(AudioServerTest, SoloMuteAndSendDecideWhatReachesTheMaster) {
	// Buses: 0 Master, 1 "A", 2 "B" (sends to A), 3 "C"; each of 1..3 gets
	// its own level so the master's sum tells who was heard.
	server->set_bus_count(4);
	server->set_bus_name(1, "A");
	server->set_bus_name(2, "B");
	server->set_bus_name(3, "C");
	server->set_bus_send(2, "A");
	writes = { { 1, 0.001f }, { 2, 0.01f }, { 3, 0.1f } };

	struct Case {
		const char *what;
		std::vector<int> solo;
		std::vector<int> mute;
		const char *c_send;
		float expected;
	};
	const Case cases[] = {
		{ "all", {}, {}, "Master", 0.111f },
		{ "mute A drops A and B through it", {}, { 1 }, "Master", 0.1f },
		{ "mute C", {}, { 3 }, "Master", 0.011f },
		{ "solo B keeps the chain to the master", { 2 }, {}, "Master", 0.011f },
		{ "solo A alone", { 1 }, {}, "Master", 0.001f },
		{ "solo ignores mute", { 3 }, { 3 }, "Master", 0.1f },
		{ "two solos", { 1, 3 }, {}, "Master", 0.101f },
		{ "send to a missing bus ends in the master", {}, {}, "Nowhere", 0.111f },
		{ "send to itself ends in the master", {}, {}, "C", 0.111f },
		{ "send to a later bus is the master", {}, { 3 }, "Master", 0.011f },
	};
	for (const Case &c : cases) {
		for (int i = 0; i < 4; i++) {
			server->set_bus_solo(i, false);
			server->set_bus_mute(i, false);
		}
		for (int b : c.solo) {
			server->set_bus_solo(b, true);
		}
		for (int b : c.mute) {
			server->set_bus_mute(b, true);
		}
		server->set_bus_send(3, c.c_send);
		std::vector<int32_t> out = pull(1024);
		EXPECT_NEAR(out[10] / 2147481600.0, c.expected, 1e-5) << c.what;
	}
	// A later bus as target: bus 1 sending to 3 goes to the master, not to 3.
	server->set_bus_send(1, "C");
	server->set_bus_mute(3, true);
	std::vector<int32_t> out = pull(1024);
	EXPECT_NEAR(out[10] / 2147481600.0, 0.011, 1e-5);
}

TEST_F(AudioServerTest, VolumeAndPeaksFollowTheGain) {
	writes = { { 0, 0.5f } };
	struct Case {
		float db;
		float expected;
	};
	const Case cases[] = { { 0, 0.5f }, { -6.0206f, 0.25f }, { 6.0206f, 1.0f }, { -120, 0.5e-6f }, { 800, 0 }, { INFINITY, 0 } }; // Past about 770 dB the gain is inf: silence.
	for (const Case &c : cases) {
		server->set_bus_volume_db(0, c.db);
		std::vector<int32_t> out = pull(1024);
		EXPECT_NEAR(out[0] / 2147481600.0, c.expected, 1e-4) << c.db;
		EXPECT_NEAR(server->get_bus_peak_volume_left_db(0, 0), 20 * std::log10(c.expected + 1e-10), 1e-2) << c.db;
	}
}

TEST_F(AudioServerTest, SilentChannelsSwitchOffAfterTheDisableTime) {
	writes = { { 0, 0.5f } };
	pull(1024);
	writes.clear();
	ASSERT_TRUE(server->is_bus_channel_active(0, 0));
	// 88200 frames at 44100 Hz: off in the 87th step after the last audible one.
	int step = 0;
	while (server->is_bus_channel_active(0, 0) && step < 200) {
		pull(1024);
		step++;
	}
	EXPECT_EQ(step, 87);
	float peak = server->get_bus_peak_volume_left_db(0, 0);
	pull(1024);
	EXPECT_EQ(server->get_bus_peak_volume_left_db(0, 0), peak);
}

TEST_F(AudioServerTest, NewBusesGetFreeNames) {
	server->add_bus();
	server->add_bus();
	EXPECT_EQ(server->get_bus_name(1), String("New Bus"));
	EXPECT_EQ(server->get_bus_name(2), String("New Bus 2"));
	EXPECT_EQ(server->get_bus_send(1), StringName());

	struct Case {
		int bus;
		const char *name;
		const char *expected;
	};
	server->set_bus_count(4);
	EXPECT_EQ(server->get_bus_send(3), StringName("Master"));
	const Case cases[] = {
		{ 1, "Drums", "Drums" },
		{ 2, "Drums", "Drums 2" },
		{ 3, "Drums", "Drums 3" },
		{ 0, "Music", "Master" },
		{ 2, "Drums", "Drums 4" },
	};
	for (const Case &c : cases) {
		server->set_bus_name(c.bus, c.name);
		EXPECT_EQ(server->get_bus_name(c.bus), String(c.expected)) << c.bus << c.name;
	}
	EXPECT_EQ(server->get_bus_index("Drums 3"), 3);
	EXPECT_EQ(server->get_bus_index("Nothing"), -1);
	EXPECT_REPORT(server->set_bus_count(0), "Condition ' p_count < 1 ' is true.");
	EXPECT_EQ(server->get_bus_count(), 4);
}

// A new bus goes where asked, never in front of the master, and a position
// before the list is refused in the words scripts know.
TEST_F(AudioServerTest, AddedBusesLandWhereAsked) {
	struct Case {
		int count;
		int position;
		int lands_at;
	};
	const Case cases[] = {
		{ 1, -1, 1 },
		{ 1, 0, 1 },
		{ 3, 0, 1 },
		{ 3, 2, 2 },
		{ 3, 99, 3 },
	};
	for (const Case &c : cases) {
		server->set_bus_count(c.count);
		for (int i = 1; i < c.count; i++) {
			server->set_bus_name(i, itos(i));
		}
		server->add_bus(c.position);
		ASSERT_EQ(server->get_bus_count(), c.count + 1) << c.count << " " << c.position;
		EXPECT_EQ(server->get_bus_name(c.lands_at), String("New Bus")) << c.count << " " << c.position;
	}
	server->set_bus_count(1);
	EXPECT_REPORT(server->add_bus(-5), "Index p_pos=-5 out of size (size() + 1=2)");
	EXPECT_EQ(server->get_bus_count(), 1);
}

TEST_F(AudioServerTest, MovingBusesLandsInFrontOfTheTarget) {
	struct Case {
		int bus;
		int to;
		std::vector<const char *> order;
	};
	const Case cases[] = {
		{ 1, 3, { "Master", "2", "1", "3" } },
		{ 3, 1, { "Master", "3", "1", "2" } },
		{ 1, -1, { "Master", "2", "3", "1" } },
		{ 1, 4, { "Master", "2", "3", "1" } },
		{ 1, 2, { "Master", "1", "2", "3" } },
		{ 1, 1, { "Master", "1", "2", "3" } },
	};
	for (const Case &c : cases) {
		server->set_bus_count(1);
		server->set_bus_count(4);
		for (int i = 1; i < 4; i++) {
			server->set_bus_name(i, itos(i));
		}
		server->move_bus(c.bus, c.to);
		for (int i = 0; i < 4; i++) {
			EXPECT_EQ(server->get_bus_name(i), String(c.order[i])) << c.bus << "->" << c.to;
		}
	}
	EXPECT_REPORT(server->move_bus(0, 2), "Condition ' p_bus < 1 || p_bus >= buses.size() ' is true.");
	EXPECT_REPORT(server->move_bus(1, 5), "Condition ' p_to_pos != -1 && (p_to_pos < 1 || p_to_pos > buses.size()) ' is true.");
}

// Adds a fixed amount to every sample and counts its instances.
class AddEffect : public AudioEffect {
public:
	int instances = 0;
	float amount = 0.25f;

	class Instance : public AudioEffectInstance {
	public:
		float amount = 0;
		void process(const AudioFrame *p_src, AudioFrame *p_dst, int p_frame_count) override {
			for (int i = 0; i < p_frame_count; i++) {
				p_dst[i] = p_src[i] + AudioFrame(amount, amount);
			}
		}
	};

	uint64_t get_instance_bytes() const override { return sizeof(Instance); }
	Ref<AudioEffectInstance> instance() override {
		instances++;
		Ref<Instance> fx;
		fx.instance();
		fx->amount = amount;
		return fx;
	}
};

TEST_F(AudioServerTest, EffectsRunInSlotOrderWhileEnabled) {
	Ref<AddEffect> a;
	a.instance();
	Ref<AddEffect> b;
	b.instance();
	b->amount = 0.125f;
	server->add_bus_effect(0, a);
	server->add_bus_effect(0, b, 7);
	EXPECT_EQ(a->instances, 2); // Rebuilt when b joined.
	writes = { { 0, 0.0f } };

	struct Case {
		bool a_on;
		bool b_on;
		bool bypass;
		float expected;
	};
	const Case cases[] = {
		{ true, true, false, 0.375f },
		{ false, true, false, 0.125f },
		{ true, false, false, 0.25f },
		{ true, true, true, 0.0f },
	};
	for (const Case &c : cases) {
		server->set_bus_effect_enabled(0, 0, c.a_on);
		server->set_bus_effect_enabled(0, 1, c.b_on);
		server->set_bus_bypass_effects(0, c.bypass);
		std::vector<int32_t> out = pull(1024);
		EXPECT_NEAR(out[0] / 2147481600.0, c.expected, 1e-5);
	}
	EXPECT_REPORT(server->remove_bus_effect(0, 5), "Index p_index=5 out of size (size()=2)");
	EXPECT_EQ(server->get_bus_effect_count(0), 2);
}

TEST_F(AudioServerTest, CallbacksRunOncePerPairInOrder) {
	static std::vector<int> calls;
	calls.clear();
	struct Counter {
		static void call(void *p_user) { calls.push_back(*static_cast<int *>(p_user)); }
	};
	int ids[2] = { 1, 2 };
	server->add_update_callback(Counter::call, &ids[1]);
	server->add_update_callback(Counter::call, &ids[0]);
	server->add_update_callback(Counter::call, &ids[0]);
	server->update();
	EXPECT_EQ(calls, (std::vector<int>{ 1, 2 }));
	server->remove_update_callback(Counter::call, &ids[0]);
	server->remove_update_callback(Counter::call, &ids[1]);
	calls.clear();
	server->update();
	EXPECT_TRUE(calls.empty());
}

TEST_F(AudioServerTest, AudioDataBlocksAreCounted) {
	size_t base = server->audio_data_get_total_memory_usage();
	void *a = server->audio_data_alloc(100);
	void *b = server->audio_data_alloc(50);
	server->audio_data_free(a);
	EXPECT_EQ(server->audio_data_get_total_memory_usage(), base + 50);
	EXPECT_EQ(server->audio_data_get_max_memory_usage(), base + 150);
	int local = 0;
	EXPECT_REPORT(server->audio_data_free(&local), "Method/Function Failed.");
	EXPECT_EQ(server->audio_data_get_total_memory_usage(), base + 50);
	server->audio_data_free(b);
}

TEST_F(AudioServerTest, LayoutsRoundTripAndRefuseHugeIndices) {
	server->set_bus_count(3);
	server->set_bus_name(1, "Music");
	server->set_bus_name(2, "Music 9");
	server->set_bus_send(2, "Music");
	server->set_bus_volume_db(2, -12);
	server->set_bus_mute(1, true);
	Ref<AudioBusLayout> layout = server->generate_bus_layout();

	server->set_bus_count(1);
	server->set_bus_layout(layout);
	ASSERT_EQ(server->get_bus_count(), 3);
	EXPECT_EQ(server->get_bus_name(2), String("Music 9"));
	EXPECT_EQ(server->get_bus_send(2), StringName("Music"));
	EXPECT_FLOAT_EQ(server->get_bus_volume_db(2), -12);
	EXPECT_TRUE(server->is_bus_mute(1));

	Ref<AudioBusLayout> fresh;
	fresh.instance();
	struct Case {
		const char *property;
		bool handled;
		int buses_after;
	};
	const Case cases[] = {
		{ "bus/3/mute", true, 4 },
		{ "bus/2/colour", false, 4 },
		{ "bus/-1/name", false, 4 },
		{ "bus/2000000000/name", false, 4 },
		{ "bus/255/name", true, 256 },
		{ "bus/256/name", false, 256 },
		{ "bus/1/effect/100000/enabled", false, 256 },
		{ "other/1/name", false, 256 },
	};
	for (const Case &c : cases) {
		bool valid = false;
		fresh->set(c.property, true, &valid);
		EXPECT_EQ(valid, c.handled) << c.property;
		EXPECT_EQ(int(fresh->get("bus/" + itos(c.buses_after - 1) + "/name").get_type()), int(Variant::STRING)) << c.property;
	}
	fresh->set("bus/0/name", "Music");
	server->set_bus_layout(fresh);
	EXPECT_EQ(server->get_bus_count(), 256);
	EXPECT_EQ(server->get_bus_name(0), String("Master"));
}

TEST(AudioPeriod, NearestPowerOfTwoOfTheLatency) {
	struct Case {
		uint32_t rate;
		int latency_ms;
		uint32_t frames;
	};
	const Case cases[] = {
		{ 44100, 15, 512 }, // 661
		{ 44100, 25, 1024 }, // 1102
		{ 48000, 16, 1024 }, // 768, a tie: the larger
		{ 44100, 0, 32 }, // held to 1 ms: 44
		{ 44100, 30, 1024 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(audio_closest_power_of_2(audio_period_frames(c.rate, c.latency_ms)), c.frames) << c.latency_ms;
	}
	EXPECT_EQ(audio_clamp_mix_rate(0), 8000u);
	EXPECT_EQ(audio_clamp_mix_rate(1000000), 192000u);
}

TEST(AudioDriverBase, InputRingWrapsAndCountsItsFill) {
	ManualAudioDriver driver;
	EXPECT_REPORT(driver.write_input(1), "input_buffer_write: Invalid input_position=0 input_buffer.size()=0");
	driver.init_input(512);
	for (int i = 0; i < 4097; i++) {
		driver.write_input(i);
	}
	EXPECT_EQ(driver.get_input_buffer().size(), 4096);
	EXPECT_EQ(driver.get_input_fill(), 4096);
	EXPECT_EQ(driver.get_input_buffer()[0], 4096);
	EXPECT_EQ(driver.get_speaker_mode_by_total_channels(5), AudioDriver::SPEAKER_MODE_STEREO);
	EXPECT_EQ(driver.get_speaker_mode_by_total_channels(6), AudioDriver::SPEAKER_SURROUND_51);
}

} // namespace

namespace {

// Two buses of one name can come from a layout; sends and players resolve the
// name to the later one. Taking either away, by any route, must leave the
// name resolving to the bus that still bears it.
TEST_F(AudioServerTest, DuplicateNamesStillResolveAfterOneLeaves) {
	struct Case {
		const char *what;
		std::function<void(AudioServer *)> change;
		int survivor; // Index, after the change, of the bus still named "Dup".
	};
	const Case cases[] = {
		{ "remove the first", [](AudioServer *s) { s->remove_bus(1); }, 1 },
		{ "remove the second", [](AudioServer *s) { s->remove_bus(2); }, 1 },
		{ "rename the first", [](AudioServer *s) { s->set_bus_name(1, "Other"); }, 2 },
		{ "rename the second", [](AudioServer *s) { s->set_bus_name(2, "Other"); }, 1 },
		{ "shrink the list", [](AudioServer *s) { s->set_bus_count(2); }, 1 },
	};
	for (const Case &c : cases) {
		Ref<AudioBusLayout> layout;
		layout.instance();
		layout->set("bus/1/name", "Dup");
		layout->set("bus/2/name", "Dup");
		layout->set("bus/3/name", "Feeder");
		layout->set("bus/3/send", "Dup");
		server->set_bus_layout(layout);
		c.change(server);
		pull(1024);
		EXPECT_EQ(server->thread_find_bus_index("Dup"), c.survivor) << c.what;
		// A bus sending to the name feeds the survivor, not the master.
		int feeder = server->get_bus_index("Feeder");
		if (feeder < 0) {
			continue; // Shrunk away with the list.
		}
		server->set_bus_volume_db(c.survivor, -200);
		writes = { { feeder, 0.5f } };
		std::vector<int32_t> out = pull(1024);
		EXPECT_EQ(out[0], 0) << c.what;
		writes.clear();
	}
}

// A layout file may name any resource where an effect belongs; the slot
// stays empty rather than reaching the mixer as an effect.
TEST_F(AudioServerTest, LayoutEffectsOfTheWrongTypeAreLeftOut) {
	Ref<AudioBusLayout> layout;
	layout.instance();
	Ref<AudioBusLayout> not_an_effect;
	not_an_effect.instance();
	layout->set("bus/0/effect/0/effect", not_an_effect);
	layout->set("bus/0/effect/0/enabled", true);
	EXPECT_TRUE(layout->get("bus/0/effect/0/effect").is_zero());
	server->set_bus_layout(layout);
	EXPECT_EQ(server->get_bus_effect_count(0), 0);
	writes = { { 0, 0.5f } };
	std::vector<int32_t> out = pull(1024);
	EXPECT_EQ(out[0], 524287 * 2048);
}

TEST_F(AudioServerTest, BusCountsOutsideOneTo255AreRefused) {
	struct Case {
		int count;
		const char *report;
	};
	const Case cases[] = {
		{ 0, "Condition ' p_count < 1 ' is true." },
		{ -1, "Condition ' p_count < 1 ' is true." },
		{ INT_MIN, "Condition ' p_count < 1 ' is true." },
		{ 256, "Index p_count=256 out of size (256=256)" },
		{ INT_MAX, "Index p_count=2147483647 out of size (256=256)" },
	};
	server->set_bus_count(3);
	for (const Case &c : cases) {
		EXPECT_REPORT(server->set_bus_count(c.count), c.report);
		EXPECT_EQ(server->get_bus_count(), 3) << c.count;
	}
	server->set_bus_count(255);
	EXPECT_EQ(server->get_bus_count(), 255);
	server->set_bus_count(1);
	EXPECT_EQ(server->get_bus_count(), 1);
}

// Sends that point at each other, at themselves or at a bus gone: every
// step ends, and the sound reaches the master once.
TEST_F(AudioServerTest, SendLoopsEndInTheMaster) {
	server->set_bus_count(4);
	server->set_bus_name(1, "A");
	server->set_bus_name(2, "B");
	server->set_bus_name(3, "C");
	server->set_bus_send(1, "B");
	server->set_bus_send(2, "A");
	server->set_bus_send(3, "C");
	for (bool solo : { false, true }) {
		for (int b = 1; b < 4; b++) {
			server->set_bus_solo(b, solo);
		}
		writes = { { 1, 0.125f }, { 2, 0.125f }, { 3, 0.125f } };
		std::vector<int32_t> out = pull(1024);
		// B feeds A, A and C feed the master: 0.375 in all.
		EXPECT_EQ(out[0], int32_t(0.375f * 1048575.0f) * 2048) << solo;
	}
	// A sends to B, which now lies in front of it; C sends to A, gone.
	server->remove_bus(1);
	writes = { { 1, 0.125f }, { 2, 0.125f } };
	std::vector<int32_t> out = pull(1024);
	EXPECT_EQ(out[0], int32_t(0.25f * 1048575.0f) * 2048);
}

// A producer that writes no number or one near the float limit (a script's
// generator, say), or a bus gain that takes a frame there or past it: the
// master's filter and reverb, which keep what they saw, must not be left
// holding it (the reverb's tail, muted here, would still carry a NaN). The
// sound that follows is heard again.
TEST_F(AudioServerTest, SamplesPastAnyUseNeverReachAnEffect) {
	struct Case {
		int bus;
		float value;
		float volume_db;
	};
	const Case cases[] = {
		{ 0, NAN, 0 },
		{ 0, INFINITY, 0 },
		{ 0, -INFINITY, 0 },
		{ 1, NAN, 0 },
		{ 1, 3e38f, 24 },
		{ 0, 3e38f, 0 },
		{ 0, -3e38f, 0 },
		{ 1, 0.5f, 760 },
	};
	for (const Case &c : cases) {
		server->set_bus_count(1);
		server->set_bus_count(2);
		server->set_bus_volume_db(1, c.volume_db);
		while (server->get_bus_effect_count(0)) {
			server->remove_bus_effect(0, 0);
		}
		server->add_bus_effect(0, memnew(AudioEffectLowPassFilter));
		Ref<AudioEffectReverb> reverb = memnew(AudioEffectReverb);
		reverb->set_wet(0);
		server->add_bus_effect(0, reverb);
		writes = { { c.bus, c.value } };
		pull(2048);
		writes = { { c.bus, 0.25f } };
		server->set_bus_volume_db(1, 0);
		pull(4096);
		std::vector<int32_t> out = pull(1024);
		EXPECT_NEAR(out[1000] / 2147481600.0, 0.25, 1e-3) << c.bus << " " << c.value;
	}
}

// Effects that each stay finite can still overflow together: four amplifies
// at their top gain take a quiet frame past the float limit. The reverb after
// them, muted here, must not be left holding it once they come down again.
TEST_F(AudioServerTest, AChainOfEffectsNeverHandsOnASamplePastAnyUse) {
	std::vector<Ref<AudioEffectAmplify>> gains;
	for (int i = 0; i < 4; i++) {
		gains.push_back(memnew(AudioEffectAmplify));
		gains.back()->set_volume_db(200);
		server->add_bus_effect(0, gains.back());
	}
	Ref<AudioEffectReverb> reverb = memnew(AudioEffectReverb);
	reverb->set_wet(0);
	server->add_bus_effect(0, reverb);
	writes = { { 0, 0.25f } };
	pull(2048);
	for (Ref<AudioEffectAmplify> &gain : gains) {
		gain->set_volume_db(0);
	}
	pull(4096);
	std::vector<int32_t> out = pull(1024);
	EXPECT_NEAR(out[1000] / 2147481600.0, 0.25, 1e-3);
}

// A layout file keeps at most 256 buses and 64 effects on a bus, so the
// mixer holds no more: what a game builds comes back whole from its saved
// layout, not cut short without a word when it is loaded.
TEST_F(AudioServerTest, WhatTheMixerHoldsComesBackFromItsSavedLayout) {
	{
		tandu_test::ReportCapture capture;
		for (int i = 0; i < 300; i++) {
			server->add_bus();
		}
		for (int i = 0; i < 100; i++) {
			server->add_bus_effect(1, memnew(AudioEffectAmplify));
		}
		ASSERT_EQ(capture.messages().size(), 45u + 36u);
		EXPECT_EQ(capture.messages().front(), "Condition ' buses.size() >= MAX_BUSES ' is true.");
		EXPECT_EQ(capture.messages().back(), "Condition ' buses[p_bus]->effects.size() >= MAX_EFFECTS_PER_BUS ' is true.");
	}
	ASSERT_EQ(server->get_bus_count(), 256);
	ASSERT_EQ(server->get_bus_effect_count(1), 64);

	// Saved and loaded: every bus property set on a new layout.
	Ref<AudioBusLayout> saved = server->generate_bus_layout();
	Ref<AudioBusLayout> loaded = memnew(AudioBusLayout);
	List<PropertyInfo> properties;
	saved->get_property_list(&properties);
	for (const List<PropertyInfo>::Element *E = properties.front(); E; E = E->next()) {
		if (!E->get().name.begins_with("bus/")) {
			continue;
		}
		bool handled = false;
		loaded->set(E->get().name, saved->get(E->get().name), &handled);
		ASSERT_TRUE(handled) << E->get().name.utf8().get_data();
	}
	EXPECT_NO_REPORT(server->set_bus_layout(loaded));
	EXPECT_EQ(server->get_bus_count(), 256);
	EXPECT_EQ(server->get_bus_name(255), String("New Bus 255"));
	EXPECT_EQ(server->get_bus_effect_count(1), 64);
}

TEST_F(AudioServerTest, EffectIndicesOutsideTheChainAreRefused) {
	Ref<AudioEffect> fx = memnew(AudioEffectAmplify);
	server->add_bus_effect(0, fx);
	EXPECT_REPORT(server->remove_bus_effect(0, 5), "Index p_index=5 out of size (size()=1)");
	EXPECT_REPORT(server->swap_bus_effects(0, 0, -1), "Index p_by_effect=-1 out of size (buses[p_bus]->effects.size()=1)");
	EXPECT_REPORT(server->set_bus_effect_enabled(0, 1, false), "Index p_effect=1 out of size (buses[p_bus]->effects.size()=1)");
	EXPECT_REPORT(server->get_bus_effect_instance(0, 0, 1), "Index p_channel=1 out of size (buses[p_bus]->channels.size()=1)");
	EXPECT_EQ(server->get_bus_effect_count(0), 1);
	writes = { { 0, 0.5f } };
	std::vector<int32_t> out = pull(1024);
	EXPECT_EQ(out[0], 524287 * 2048);
}

} // namespace

namespace {

// The disable time comes from the project's settings, which a user may fill
// with anything: below 0 (or no number) counts as 0, and a time too long to
// count in frames keeps silent channels on.
TEST_F(AudioServerTest, DisableTimesOutsideTheRangeAreBounded) {
	struct Case {
		double seconds;
		int off_after; // Silent steps until the channel is off; 0: not in 200.
	};
	const Case cases[] = {
		{ 0.5, 22 },
		{ 0, 1 },
		{ -1, 1 },
		{ -1e30, 1 },
		{ NAN, 1 },
		{ 1e12, 0 },
		{ INFINITY, 0 },
	};
	ProjectSettings *project = ProjectSettings::get_singleton();
	const Variant saved = project->get("audio/channel_disable_time");
	for (const Case &c : cases) {
		server->finish();
		project->set("audio/channel_disable_time", c.seconds);
		server->init();
		writes = { { 0, 0.5f } };
		pull(1024);
		writes.clear();
		int step = 0;
		while (server->is_bus_channel_active(0, 0) && step < 200) {
			pull(1024);
			step++;
		}
		EXPECT_EQ(step, c.off_after ? c.off_after : 200) << c.seconds;
	}
	project->set("audio/channel_disable_time", saved);
}

} // namespace

namespace {

// A level that is no finite number would make every channel count as silent
// (or as loud) whatever it holds: it is refused when the server starts, with
// a warning, and the default level is used. An effect's tail (here a fixed
// 0.25, about -12 dB) then keeps its channel on after the last write.
TEST_F(AudioServerTest, ThresholdsThatAreNoFiniteNumberFallBackToTheDefault) {
	struct Case {
		double db;
		bool warned;
		bool stays_on; // Still on after 200 steps of the tail alone.
	};
	const Case cases[] = {
		{ -60, false, true },
		{ -6, false, false },
		{ NAN, true, true },
		{ INFINITY, true, true },
		{ -INFINITY, true, true },
	};
	ProjectSettings *project = ProjectSettings::get_singleton();
	const Variant saved = project->get("audio/channel_disable_threshold_db");
	Ref<AddEffect> tail;
	tail.instance();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.db);
		server->finish();
		project->set("audio/channel_disable_threshold_db", c.db);
		{
			tandu_test::ReportCapture capture;
			server->init();
			const std::vector<std::string> warning = { "Setting \"audio/channel_disable_threshold_db\" is not a finite number; the default -60 is used." };
			EXPECT_EQ(capture.messages(), c.warned ? warning : std::vector<std::string>());
			for (const tandu_test::ErrorReport &r : capture.reports) {
				EXPECT_EQ(r.type, Logger::ERR_WARNING);
			}
		}
		server->add_bus_effect(0, tail);
		writes = { { 0, 0.5f } };
		pull(1024);
		writes.clear();
		int step = 0;
		while (server->is_bus_channel_active(0, 0) && step < 200) {
			pull(1024);
			step++;
		}
		EXPECT_EQ(step == 200, c.stays_on) << step;
		server->remove_bus_effect(0, 0);
	}
	project->set("audio/channel_disable_threshold_db", saved);
}

} // namespace
