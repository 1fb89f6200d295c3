#include "drivers/pulseaudio/audio_driver_pulseaudio.h"

#include "core/class_db.h"
#include "core/project_settings.h"
#include "support/pulse_server.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace tandu_test;

namespace {

// The driver against a real server: the mixer's master bus gets a constant
// frame (0.5, -0.5) from a producer, and the sinks' monitors are recorded.
class PulseAudioDriverTest : public ::testing::Test {
protected:
	static ProjectSettings *settings;

	static void SetUpTestSuite() {
		settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
		if (!ClassDB::class_exists("AudioServer")) {
			ClassDB::register_class<AudioServer>();
		}
	}

	static void TearDownTestSuite() {
		if (settings) {
			memdelete(settings);
		}
	}

	static void produce(void *p_self) {
		AudioServer *server = AudioServer::get_singleton();
		AudioFrame *buf = server->thread_get_channel_mix_buffer(0, 0);
		for (int i = 0; i < server->thread_get_mix_buffer_size(); i++) {
			buf[i] = AudioFrame(0.5f, -0.5f);
		}
	}

	// Counts the frames of a recording equal to the expected samples.
	static int count_frames(const std::vector<int16_t> &p_samples, const std::vector<int16_t> &p_frame) {
		int found = 0;
		for (size_t i = 0; i + p_frame.size() <= p_samples.size(); i += p_frame.size()) {
			bool same = true;
			for (size_t c = 0; c < p_frame.size(); c++) {
				same = same && p_samples[i + c] == p_frame[c];
			}
			found += same;
		}
		return found;
	}
};

ProjectSettings *PulseAudioDriverTest::settings = nullptr;

TEST_F(PulseAudioDriverTest, WithoutAServerInitFails) {
	const char *servers[] = { "tcp:127.0.0.1:1", "unix:/nonexistent/tandu/native" };
	for (const char *address : servers) {
		setenv("PULSE_SERVER", address, 1);
		AudioDriverPulseAudio driver;
		EXPECT_EQ(driver.init(), ERR_CANT_OPEN) << address;
		driver.finish();
		unsetenv("PULSE_SERVER");
	}
}

TEST_F(PulseAudioDriverTest, MixedSoundReachesTheSinksInTheirChannels) {
	PulseServer pulse;
	ASSERT_TRUE(pulse.running()) << pulse.error();

	AudioDriverPulseAudio driver;
	ASSERT_EQ(driver.init(), OK);
	EXPECT_EQ(driver.get_period_frames(), 512u);
	EXPECT_EQ(driver.get_mix_channels(), 2);
	driver.set_singleton();

	AudioServer *server = memnew(AudioServer);
	server->init();
	server->add_callback(produce, nullptr);

	// 0.5 is 524287 << 11 on the driver side, 16383 after the shift to 16
	// bits; -0.5 gives -16384.
	std::vector<int16_t> stereo = pulse.record("stereo_sink.monitor", 2, 22050);
	EXPECT_GT(count_frames(stereo, { 16383, -16384 }), 11025);

	struct Case {
		const char *sink;
		int channels;
		std::vector<int16_t> frame;
	};
	// A mono device gets the rounded-down average of left and right; six
	// channels are mixed one to one, the master's pair in the first two.
	const Case cases[] = {
		{ "mono_sink", 1, { -1 } },
		{ "six_sink", 6, { 16383, -16384, 0, 0, 0, 0 } },
	};
	for (const Case &c : cases) {
		server->set_device(c.sink);
		bool found = false;
		// The switch happens on the driver's thread; a few recordings apart.
		for (int attempt = 0; attempt < 20 && !found; attempt++) {
			std::vector<int16_t> samples = pulse.record(std::string(c.sink) + ".monitor", c.channels, 8820);
			found = count_frames(samples, c.frame) > 4410;
		}
		EXPECT_TRUE(found) << c.sink;
		EXPECT_EQ(String(server->get_device()), String(c.sink));
	}

	Array devices = server->get_device_list();
	EXPECT_EQ(devices.size(), 4);
	EXPECT_NE(devices.find("six_sink"), -1);
	float latency = 0;
	for (int attempt = 0; attempt < 100 && latency == 0; attempt++) {
		latency = driver.get_latency();
	}
	EXPECT_GT(latency, 0.0f);
	EXPECT_LT(latency, 0.2f);

	server->remove_callback(produce, nullptr);
	driver.finish();
	server->finish();
	memdelete(server);
	AudioDriver::clear_singleton();
}

TEST_F(PulseAudioDriverTest, CaptureFillsTheInputRingFromTheSource) {
	PulseServer pulse;
	ASSERT_TRUE(pulse.running()) << pulse.error();

	AudioDriverPulseAudio driver;
	ASSERT_EQ(driver.init(), OK);
	driver.capture_set_device("sine_source");
	ASSERT_EQ(driver.capture_start(), OK);
	EXPECT_EQ(String(driver.capture_get_device()), String("Default"));

	// The switch to the named source happens on the driver's thread once the
	// record stream is ready.
	int fill = 0;
	for (int attempt = 0; attempt < 2000 && fill < 8192; attempt++) {
		driver.lock();
		fill = driver.get_input_fill();
		driver.unlock();
		OS::get_singleton()->delay_usec(1000);
	}
	ASSERT_EQ(fill, 8192);

	// 440 Hz: about 880 sign changes a second in the left channel.
	driver.lock();
	Vector<int32_t> ring = driver.get_input_buffer();
	driver.unlock();
	int crossings = 0;
	for (int i = 2; i < ring.size(); i += 2) {
		crossings += (ring[i - 2] < 0) != (ring[i] < 0);
	}
	double seconds = (ring.size() / 2) / 44100.0;
	EXPECT_NEAR(crossings / seconds, 880, 60);

	driver.capture_stop();
	driver.finish();
}

} // namespace
