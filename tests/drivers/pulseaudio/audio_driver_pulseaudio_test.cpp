#include "drivers/pulseaudio/audio_driver_pulseaudio.h"

#include "core/class_db.h"
#include "core/project_settings.h"
#include "core/math/math_funcs.h"
#include "core/os/os.h"
#include "servers/audio_server.h"
#include "support/pulse_server.h"
#include "support/shell_command.h"
#include "support/test_os.h"
#include "support/poll_deadline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <map>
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

	// Records p_sink's monitor until one recording of p_frames is more than
	// half p_frame: a device switch happens on the driver's thread, and the
	// mixer of a sanitizer build falls behind real time now and then (a
	// recording then holds silence where it fell behind).
	const auto reaches = [&](const std::string &p_sink, int p_channels, int p_frames, const std::vector<int16_t> &p_frame) {
		for (tandu_test::PollDeadline deadline(10000); deadline.running();) {
			if (count_frames(pulse.record(p_sink + ".monitor", p_channels, p_frames), p_frame) > p_frames / 2) {
				return true;
			}
		}
		return false;
	};

	// 0.5 is 524287 << 11 on the driver side, 16383 after the shift to 16
	// bits; -0.5 gives -16384.
	EXPECT_TRUE(reaches("stereo_sink", 2, 22050, { 16383, -16384 }));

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
		EXPECT_TRUE(reaches(c.sink, c.channels, 8820, c.frame)) << c.sink;
		EXPECT_EQ(String(server->get_device()), String(c.sink));
	}

	Array devices = server->get_device_list();
	EXPECT_EQ(devices.size(), 4);
	EXPECT_NE(devices.find("six_sink"), -1);
	// Measured once the stream is ready again after the last switch.
	float latency = 0;
	for (tandu_test::PollDeadline deadline(5000); deadline.running() && latency == 0;) {
		latency = driver.get_latency();
		if (latency == 0) {
			OS::get_singleton()->delay_usec(10000);
		}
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
	// record stream is ready: allow a loaded machine ten seconds for it.
	int fill = 0;
	const uint64_t give_up = OS::get_singleton()->get_ticks_usec() + 10000000;
	while (fill < 8192 && OS::get_singleton()->get_ticks_usec() < give_up) {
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

// A 441 Hz tone at half scale, whole periods of 100 frames, on the master bus.
struct Tone {
	int frame = 0;

	static float value(int p_frame) { return 0.5f * std::sin(float(Math_TAU) * (p_frame % 100) / 100.0f); }
	// What a 16-bit sink holds for a mixed sample: 20 bits shifted up, then
	// the upper 16 bits.
	static int16_t stored(float p_value) { return int16_t((int32_t(CLAMP(p_value, -1.0f, 1.0f) * 1048575.0f) * 2048) >> 16); }

	static void produce(void *p_self) {
		Tone *self = static_cast<Tone *>(p_self);
		AudioServer *server = AudioServer::get_singleton();
		AudioFrame *buf = server->thread_get_channel_mix_buffer(0, 0);
		for (int i = 0; i < server->thread_get_mix_buffer_size(); i++) {
			float v = value(self->frame++);
			buf[i] = AudioFrame(v, -v);
		}
	}
};

// The frame of the tone a recording starts at: the phase whose first 200
// frames fit best (the server started recording somewhere in a period).
int align_tone(const std::vector<int16_t> &p_samples, float p_gain) {
	int best = 0;
	int64_t best_error = INT64_MAX;
	for (int phase = 0; phase < 100; phase++) {
		int64_t error = 0;
		for (int i = 0; i < 200 && i * 2 < int(p_samples.size()); i++) {
			error += std::abs(p_samples[i * 2] - Tone::stored(Tone::value(phase + i) * p_gain));
		}
		if (error < best_error) {
			best_error = error;
			best = phase;
		}
	}
	return best;
}

TEST_F(PulseAudioDriverTest, ARecordedToneMatchesTheMix) {
	PulseServer pulse;
	ASSERT_TRUE(pulse.running()) << pulse.error();

	AudioDriverPulseAudio driver;
	ASSERT_EQ(driver.init(), OK);
	driver.set_singleton();
	AudioServer *server = memnew(AudioServer);
	server->init();
	Tone tone;
	server->add_callback(Tone::produce, &tone);

	// At 0 dB every sample within one step of the mix, left and right, with
	// no gap. A loaded machine may starve the stream now and then, which the
	// gap check catches; one clean recording of a few must exist.
	int best_off = -1;
	int best_zero_run = 0;
	for (int attempt = 0; attempt < 5 && best_off != 0; attempt++) {
		std::vector<int16_t> samples = pulse.record("stereo_sink.monitor", 2, 22050);
		ASSERT_EQ(samples.size(), 44100u);
		int phase = align_tone(samples, 1.0f);
		int off = 0;
		int zero_run = 0, longest_zero_run = 0;
		for (int i = 0; i < 22050; i++) {
			int16_t expected = Tone::stored(Tone::value(phase + i));
			off += std::abs(samples[i * 2] - expected) > 1 || std::abs(samples[i * 2 + 1] + expected) > 2;
			zero_run = samples[i * 2] == 0 ? zero_run + 1 : 0;
			longest_zero_run = std::max(longest_zero_run, zero_run);
		}
		if (best_off < 0 || off < best_off) {
			best_off = off;
			best_zero_run = longest_zero_run;
		}
	}
	EXPECT_EQ(best_off, 0);
	// The tone passes zero once a half period; a longer run is a gap.
	EXPECT_LE(best_zero_run, 1);

	// At other gains, the level by RMS.
	server->set_bus_volume_db(0, -12);
	OS::get_singleton()->delay_usec(200000);
	// As above, a starved stream's gap lowers a recording's level: the one
	// nearest the expected level of up to five counts.
	const double expected_rms = 0.5 / std::sqrt(2.0) * Math::db2linear(-12.0);
	double best_rms = 0;
	for (int attempt = 0; attempt < 5 && std::abs(best_rms - expected_rms) > 0.002; attempt++) {
		std::vector<int16_t> samples = pulse.record("stereo_sink.monitor", 2, 22050);
		double sum = 0;
		for (int i = 0; i < 22050; i++) {
			sum += double(samples[i * 2]) * samples[i * 2];
		}
		const double rms = std::sqrt(sum / 22050) / 32768.0;
		if (std::abs(rms - expected_rms) < std::abs(best_rms - expected_rms)) {
			best_rms = rms;
		}
	}
	EXPECT_NEAR(best_rms, expected_rms, 0.002);

	server->remove_callback(Tone::produce, &tone);
	driver.finish();
	server->finish();
	memdelete(server);
	AudioDriver::clear_singleton();
}

// A sawtooth whose every frame of a 4096-frame cycle has its own sample
// value (about eight 16-bit steps apart, none of them 0), so a recording
// tells which frames of the mix it holds; the mixing thread sleeps once,
// in the middle, long enough for the stream to run dry.
struct StallingCounter {
	static constexpr int CYCLE = 4096;
	std::atomic<int> frame{ 0 };
	std::atomic<int> stall_at{ -1 };
	int stall_usec = 0;

	static float value(int p_frame) { return (float((p_frame % CYCLE)) + 0.5f) / CYCLE - 0.5f; }

	static void produce(void *p_self) {
		StallingCounter *self = static_cast<StallingCounter *>(p_self);
		AudioServer *server = AudioServer::get_singleton();
		AudioFrame *buf = server->thread_get_channel_mix_buffer(0, 0);
		const int start = self->frame.load();
		const int stall_at = self->stall_at.load();
		if (stall_at >= 0 && start >= stall_at) {
			self->stall_at = -1;
			OS::get_singleton()->delay_usec(self->stall_usec);
		}
		for (int i = 0; i < server->thread_get_mix_buffer_size(); i++) {
			float v = value(start + i);
			buf[i] = AudioFrame(v, v);
		}
		self->frame = start + server->thread_get_mix_buffer_size();
	}
};

TEST_F(PulseAudioDriverTest, AStarvedStreamDelaysTheMixButLosesNoneOfIt) {
	PulseServer pulse;
	ASSERT_TRUE(pulse.running()) << pulse.error();

	AudioDriverPulseAudio driver;
	ASSERT_EQ(driver.init(), OK);
	driver.set_singleton();
	AudioServer *server = memnew(AudioServer);
	server->init();
	StallingCounter counter;
	counter.stall_usec = 300000;
	server->add_callback(StallingCounter::produce, &counter);

	std::map<int16_t, int> frame_of;
	for (int f = 0; f < StallingCounter::CYCLE; f++) {
		frame_of[Tone::stored(StallingCounter::value(f))] = f;
	}
	ASSERT_EQ(int(frame_of.size()), StallingCounter::CYCLE);

	// A second from now, well inside the recording (a loaded machine may
	// take a while to start it), the mix stalls.
	counter.stall_at = counter.frame.load() + 44100;
	const int recorded = 110250;
	std::vector<int16_t> samples = pulse.record("stereo_sink.monitor", 2, recorded);
	ASSERT_EQ(int(samples.size()), recorded * 2);
	EXPECT_EQ(counter.stall_at.load(), -1);

	// Walk the sound: each frame follows the one before, silence between
	// two frames is a delay, a frame further on is mix missing. The monitor
	// misses one part it cannot help: at the end of an underrun the sink
	// rewinds the silence it had rendered ahead (at most the 2048 bytes,
	// 512 frames, it asks for) to play the new data at once, and a monitor
	// cannot take back what it already delivered. A device plays it.
	int previous = -1;
	int largest_loss = 0, silent = 0, unknown = 0, losses = 0;
	std::string where;
	for (int i = 0; i < recorded; i++) {
		const int16_t v = samples[i * 2];
		if (v == 0) {
			silent++;
			continue;
		}
		auto found = frame_of.find(v);
		if (found == frame_of.end()) {
			unknown++;
			continue;
		}
		if (previous >= 0) {
			const int step = (found->second - previous + StallingCounter::CYCLE) % StallingCounter::CYCLE;
			if (step != 1) {
				largest_loss = std::max(largest_loss, step - 1);
				losses++;
				where += " " + std::to_string(i) + ":" + std::to_string(step - 1);
			}
		}
		previous = found->second;
	}
	EXPECT_EQ(unknown, 0);
	EXPECT_LE(largest_loss, 512) << losses << " losses at (recorded frame:frames missing)" << where << "; silent frames " << silent;
	// The stall was heard as silence, the sound coming later instead.
	EXPECT_GT(silent, 4410);

	server->remove_callback(StallingCounter::produce, &counter);
	driver.finish();
	server->finish();
	memdelete(server);
	AudioDriver::clear_singleton();
}

TEST_F(PulseAudioDriverTest, PlayingOnDefaultFollowsTheServersDefaultSink) {
	PulseServer pulse;
	ASSERT_TRUE(pulse.running()) << pulse.error();

	AudioDriverPulseAudio *driver = nullptr;
	AudioServer *server = nullptr;
	auto stop = [&]() {
		server->remove_callback(produce, nullptr);
		driver->finish();
		server->finish();
		memdelete(server);
		AudioDriver::clear_singleton();
		memdelete(driver);
	};

	// Four periods of 512 frames wait on the server: about 46 ms. The driver
	// reads it once, when the stream is ready, and a loaded machine can delay
	// that one reading; so up to three fresh streams are tried and the
	// closest reading counts.
	const float expected = 0.0464f;
	float best = 0;
	for (int stream = 0; stream < 3 && !(std::abs(best - expected) <= 0.025f); stream++) {
		if (driver) {
			stop();
		}
		driver = memnew(AudioDriverPulseAudio);
		ASSERT_EQ(driver->init(), OK);
		driver->set_singleton();
		server = memnew(AudioServer);
		server->init();
		server->add_callback(produce, nullptr);
		float latency = 0;
		for (tandu_test::PollDeadline deadline(2000); deadline.running() && latency == 0;) {
			latency = driver->get_latency();
			OS::get_singleton()->delay_usec(1000);
		}
		if (stream == 0 || std::abs(latency - expected) < std::abs(best - expected)) {
			best = latency;
		}
	}
	EXPECT_NEAR(best, expected, 0.025f);
	EXPECT_EQ(String(server->get_device()), String("Default"));

	ASSERT_TRUE(run_command("pactl set-default-sink mono_sink"));
	bool found = false;
	for (int attempt = 0; attempt < 30 && !found; attempt++) {
		std::vector<int16_t> samples = pulse.record("mono_sink.monitor", 1, 8820);
		found = count_frames(samples, { -1 }) > 4410;
	}
	EXPECT_TRUE(found);
	EXPECT_EQ(String(server->get_device()), String("Default"));
	stop();
}

// The manager registry is the process's own: the one test that registers.
TEST_F(PulseAudioDriverTest, WithoutAServerTheManagerFallsBackToTheSilentDriverOnce) {
	static AudioDriverPulseAudio registered;
	AudioDriverManager::add_driver(&registered);
	ASSERT_EQ(AudioDriverManager::get_driver(0), &registered);
	AudioDriver *silent = AudioDriverManager::get_driver(AudioDriverManager::get_driver_count() - 1);

	const char *servers[] = { "tcp:127.0.0.1:1", "unix:/nonexistent/tandu/native" };
	for (const char *address : servers) {
		setenv("PULSE_SERVER", address, 1);
		AudioDriver::clear_singleton();
		EXPECT_REPORT(AudioDriverManager::initialize(-1), "All audio drivers failed, falling back to the dummy driver.");
		EXPECT_EQ(AudioDriver::get_singleton(), silent) << address;
		silent->finish();
		registered.finish();
		unsetenv("PULSE_SERVER");
	}

	PulseServer pulse;
	ASSERT_TRUE(pulse.running()) << pulse.error();
	AudioDriver::clear_singleton();
	EXPECT_NO_REPORT(AudioDriverManager::initialize(-1));
	EXPECT_EQ(AudioDriver::get_singleton(), &registered);
	registered.finish();
	AudioDriver::clear_singleton();
}

} // namespace
