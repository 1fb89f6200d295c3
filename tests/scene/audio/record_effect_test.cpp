#include "servers/audio/effects/audio_effect_record.h"

#include "core/os/os.h"
#include "scene/resources/audio_stream_sample.h"
#include "scene/scene_test_util.h"
#include "servers/audio/effects/audio_effect_amplify.h"
#include "servers/audio/effects/resource_importer_wav.h"
#include "support/audio_test_driver.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A bus whose source writes a fixed list of frames over and over, recorded
// through the record effect on the master bus.
class RecordEffectTest : public ::testing::Test {
protected:
	ManualAudioServer *audio = nullptr;
	Ref<AudioEffectRecord> record;
	static std::vector<AudioFrame> source;

	static void produce(void *) {
		AudioFrame *buf = AudioServer::get_singleton()->thread_get_channel_mix_buffer(0, 0);
		for (int i = 0; i < 1024; i++) {
			buf[i] = source[i % source.size()];
		}
	}

	void SetUp() override {
		tandu_test::ensure_scene_types();
		start();
		record.instance();
		source = { AudioFrame(1.0f, -1.0f) };
	}
	void start() {
		audio = new ManualAudioServer;
		audio->server->add_callback(produce, nullptr);
	}
	void TearDown() override {
		record.unref();
		quit();
	}

	// Ends the audio server as the engine's end does (a test may end it
	// before its own end, and start another).
	void quit() {
		if (audio) {
			audio->server->remove_callback(produce, nullptr);
			delete audio;
			audio = nullptr;
		}
	}

	void pull(int p_blocks) {
		std::vector<int32_t> out(2048);
		for (int i = 0; i < p_blocks; i++) {
			audio->driver.process(1024, out.data());
		}
	}

	Ref<AudioEffectRecordInstance> active() {
		return AudioServer::get_singleton()->get_bus_effect_instance(0, 0, 0);
	}

	// Records p_blocks blocks, stops and waits for the IO thread to end.
	Ref<AudioStreamSample> record_blocks(int p_blocks, int p_format) {
		record->set_format(p_format);
		record->set_recording_active(true);
		pull(p_blocks);
		record->set_recording_active(false);
		Ref<AudioEffectRecordInstance> fx = active();
		while (fx->is_io_thread_running()) {
			OS::get_singleton()->delay_usec(100);
		}
		return record->get_recording();
	}
};

std::vector<AudioFrame> RecordEffectTest::source;

TEST_F(RecordEffectTest, RecordingBeforeTheEffectIsOnABusIsRefused) {
	EXPECT_REPORT(record->set_recording_active(true), "Recording should not be set as active before Tandu has initialized.");
	EXPECT_FALSE(record->is_recording_active());
	Ref<AudioStreamSample> empty = record->get_recording();
	ASSERT_TRUE(empty.is_valid());
	EXPECT_EQ(empty->get_data().size(), 0);
}

TEST_F(RecordEffectTest, SixteenAndEightBitRecordingsKeepTheFramesInterleaved) {
	audio->server->add_bus_effect(0, record);
	Ref<AudioStreamSample> sample = record_blocks(2, AudioEffectRecord::FORMAT_16_BITS);
	ASSERT_TRUE(sample.is_valid());
	PoolVector<uint8_t> data = sample->get_data();
	ASSERT_EQ(data.size(), 2048 * 4);
	const uint8_t expected16[4] = { 0xFF, 0x7F, 0x00, 0x80 };
	for (int i = 0; i < data.size(); i++) {
		ASSERT_EQ(data[i], expected16[i % 4]) << i;
	}
	EXPECT_EQ(sample->get_format(), AudioStreamSample::FORMAT_16_BITS);
	EXPECT_EQ(sample->get_loop_mode(), AudioStreamSample::LOOP_DISABLED);
	EXPECT_EQ(sample->get_loop_begin(), 0);
	EXPECT_EQ(sample->get_loop_end(), 0);
	EXPECT_EQ(sample->get_mix_rate(), 44100);
	EXPECT_TRUE(sample->is_stereo());

	// Converted again in another format from the same data.
	source = { AudioFrame(1.0f, -1.0f), AudioFrame(0.5f, -0.3f) };
	sample = record_blocks(1, AudioEffectRecord::FORMAT_8_BITS);
	data = sample->get_data();
	ASSERT_EQ(data.size(), 2048);
	const int8_t expected8[4] = { 127, -128, 64, -38 };
	for (int i = 0; i < data.size(); i++) {
		ASSERT_EQ(int8_t(data[i]), expected8[i % 4]) << i;
	}

	record->set_format(7);
	Ref<AudioStreamSample> none;
	EXPECT_REPORT(none = record->get_recording(), "Format not implemented.");
	EXPECT_EQ(none->get_data().size(), 0);
	EXPECT_EQ(int(none->get_format()), 7);
}

TEST_F(RecordEffectTest, ImaAdpcmEncodesBothChannelsInterleaved) {
	struct Case {
		std::vector<float> in;
		std::vector<uint8_t> out;
	};
	const Case cases[] = {
		{ { 0.5f }, { 0, 0, 0, 0, 0xA7 } },
		{ {}, { 0, 0, 0, 0 } },
		{ { 0.5f, 0.0f }, { 0, 0, 0, 0, 0xA7 } },
		{ { NAN, 2.0f, -2.0f }, { 0, 0, 0, 0, 0x70, 0x2F } }, // NaN is silence; a silent pad.
	};
	for (const Case &c : cases) {
		Vector<float> in;
		for (float f : c.in) {
			in.push_back(f);
		}
		PoolVector<uint8_t> out;
		ResourceImporterWAV::_compress_ima_adpcm(in, out);
		ASSERT_EQ(out.size(), int(c.out.size())) << c.in.size();
		for (int i = 0; i < out.size(); i++) {
			EXPECT_EQ(out[i], c.out[i]) << i;
		}
	}

	audio->server->add_bus_effect(0, record);
	source = { AudioFrame(0.5f, -0.5f) };
	Ref<AudioStreamSample> sample = record_blocks(1, AudioEffectRecord::FORMAT_IMA_ADPCM);
	PoolVector<uint8_t> data = sample->get_data();
	ASSERT_EQ(data.size(), 2 * (1024 / 2 + 4));
	EXPECT_EQ(data[8], 0x77); // Left: nibbles 7, 7.
	for (int i = 0; i < 8; i++) {
		EXPECT_EQ(data[i], 0) << i;
	}
}

TEST_F(RecordEffectTest, TheBusSoundsUnchangedAndAnEditEndsTheRecording) {
	audio->server->add_bus_effect(0, record);
	std::vector<AudioFrame> in(1024, AudioFrame(0.25f, -0.75f)), out(1024);
	Ref<AudioEffectRecordInstance> fx = active();
	fx->process(in.data(), out.data(), 1024);
	EXPECT_EQ(out[1023].l, 0.25f);

	record->set_recording_active(true);
	EXPECT_TRUE(record->is_recording_active());
	pull(1);
	Ref<AudioEffectAmplify> amp;
	amp.instance();
	audio->server->add_bus_effect(0, amp);
	EXPECT_FALSE(record->is_recording_active());
	while (fx->is_io_thread_running()) {
		OS::get_singleton()->delay_usec(100);
	}
	// The new active instance has no data yet.
	EXPECT_EQ(Ref<AudioStreamSample>(record->get_recording())->get_data().size(), 0);
}

TEST_F(RecordEffectTest, AnOverrunRingStopsTheRecordingAndSaysSo) {
	audio->server->add_bus_effect(0, record);
	record->set_recording_active(true);
	Ref<AudioEffectRecordInstance> fx = active();
	// One block longer than the ring cannot be kept whole.
	std::vector<AudioFrame> huge(300000, AudioFrame(0.5f, 0.5f));
	std::vector<AudioFrame> out(huge.size());
	fx->process(huge.data(), out.data(), int(huge.size()));
	EXPECT_EQ(out.back().l, 0.5f);
	while (fx->is_io_thread_running()) {
		OS::get_singleton()->delay_usec(100);
	}
	EXPECT_FALSE(record->is_recording_active());
	Ref<AudioStreamSample> sample;
	EXPECT_REPORT(sample = record->get_recording(), "The recording stopped early: the bus made frames faster than they were stored, so only those before were kept.");
	ASSERT_TRUE(sample.is_valid());
	EXPECT_EQ(sample->get_data().size(), 0);
}

TEST_F(RecordEffectTest, ASavedRecordingReloadsEqual) {
	audio->server->add_bus_effect(0, record);
	source.clear();
	for (int i = 0; i < 100; i++) {
		source.push_back(AudioFrame(std::sin(i * 0.3f) * 0.6f, std::cos(i * 0.2f) * 0.4f));
	}
	Ref<AudioStreamSample> sample = record_blocks(3, AudioEffectRecord::FORMAT_16_BITS);
	tandu_test::TempDir dir;
	String path = String::utf8(dir.file("take.wav").c_str());
	ASSERT_EQ(sample->save_to_wav(path), OK);
	std::string bytes = tandu_test::read_file(dir.file("take.wav"));
	ASSERT_EQ(bytes.size(), 44u + 3 * 1024 * 4);
	PoolVector<uint8_t> data = sample->get_data();
	for (int i = 0; i < data.size(); i++) {
		ASSERT_EQ(uint8_t(bytes[44 + i]), data[i]) << i;
	}
	EXPECT_EQ(bytes.substr(0, 4), "RIFF");
}

// The engine ending while a bus records: the audio server's end stops the
// recording and joins its IO thread, whether the game still holds the effect
// or the server held the last reference, so no thread of the recording runs
// on after the server (before, it went on, or freed its instance on its own
// thread after the server had gone). What was mixed until then is kept.
TEST_F(RecordEffectTest, QuittingWhileRecordingEndsTheRecordingWithTheServer) {
	for (bool game_holds_effect : { true, false }) {
		SCOPED_TRACE(game_holds_effect ? "the game holds the effect" : "only the bus holds the effect");
		if (!audio) {
			start();
		}
		if (record.is_null()) {
			record.instance();
		}
		audio->server->add_bus_effect(0, record);
		record->set_format(AudioEffectRecord::FORMAT_16_BITS);
		record->set_recording_active(true);
		Ref<AudioEffectRecordInstance> fx = active();
		ASSERT_TRUE(fx.is_valid());
		const ObjectID fx_id = fx->get_instance_id();
		pull(3);
		if (game_holds_effect) {
			fx.unref();
			quit();
			ASSERT_NE(ObjectDB::get_instance(fx_id), nullptr);
			EXPECT_FALSE(Object::cast_to<AudioEffectRecordInstance>(ObjectDB::get_instance(fx_id))->is_io_thread_running());
			EXPECT_FALSE(record->is_recording_active());
			// Every frame mixed before the end, none lost (the sample is
			// made with a server running again: its data needs one).
			start();
			Ref<AudioStreamSample> sample = record->get_recording();
			ASSERT_TRUE(sample.is_valid());
			EXPECT_EQ(sample->get_data().size(), 3 * 1024 * 2 * 2);
			record.unref();
		} else {
			fx.unref();
			record.unref();
			quit();
		}
		// Gone with the effect, on this thread, its IO thread joined.
		EXPECT_EQ(ObjectDB::get_instance(fx_id), nullptr);
	}
}

} // namespace
