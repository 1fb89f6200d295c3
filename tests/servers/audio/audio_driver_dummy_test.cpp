#include "servers/audio/audio_driver_dummy.h"

#include "core/class_db.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "support/test_os.h"
#include "support/poll_deadline.h"

#include <gtest/gtest.h>

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace {

// The silent driver's own thread mixing a live server while the main thread
// changes buses: the pairing ThreadSanitizer checks (`make test-tsan`).
class AudioDriverDummyTest : public ::testing::Test {
protected:
	static ProjectSettings *settings;
	static std::atomic<int> mixes;
	static std::atomic<unsigned> csr;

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
#if defined(__x86_64__) || defined(__i386__)
		csr.store(_mm_getcsr(), std::memory_order_relaxed);
#endif
		AudioServer *server = AudioServer::get_singleton();
		for (int bus = 0; bus < server->get_bus_count(); bus++) {
			AudioFrame *buf = server->thread_get_channel_mix_buffer(bus, 0);
			for (int i = 0; i < server->thread_get_mix_buffer_size(); i++) {
				buf[i] += AudioFrame(0.1f, 0.1f);
			}
		}
		mixes.fetch_add(1, std::memory_order_release);
	}

	// Waits (without a time limit on the outcome) until the thread mixed n
	// more steps.
	static void wait_mixes(int p_more) {
		int target = mixes.load(std::memory_order_acquire) + p_more;
		for (tandu_test::PollDeadline deadline(20000); deadline.running() && mixes.load(std::memory_order_acquire) < target;) {
			OS::get_singleton()->delay_usec(1000);
		}
	}
};

ProjectSettings *AudioDriverDummyTest::settings = nullptr;
std::atomic<int> AudioDriverDummyTest::mixes{ 0 };
std::atomic<unsigned> AudioDriverDummyTest::csr{ 0 };

TEST_F(AudioDriverDummyTest, MixesOnItsThreadOnlyAfterStart) {
	AudioDriverDummy driver;
	driver.finish(); // Never initialised: nothing to do.
	ASSERT_EQ(driver.init(), OK);
	EXPECT_EQ(driver.get_buffer_frames(), 512u);
	EXPECT_EQ(driver.get_mix_rate(), 44100);
	driver.set_singleton();

	AudioServer *server = memnew(AudioServer);
	server->add_callback(produce, nullptr);
	int before = mixes.load();
	OS::get_singleton()->delay_usec(30000);
	EXPECT_EQ(mixes.load(), before); // The server was not initialised and started yet.

	server->init(); // Starts the driver.
	wait_mixes(3);
	EXPECT_GE(mixes.load(), before + 3);
#if defined(__x86_64__) || defined(__i386__)
	// Flush-to-zero and denormals-are-zero on the mixing thread.
	EXPECT_EQ(csr.load() & 0x8040u, 0x8040u);
#endif

	// Structural and value changes while the thread mixes.
	for (int i = 0; i < 20; i++) {
		server->add_bus();
		server->set_bus_volume_db(1, -float(i));
		server->set_bus_solo(1, i % 2);
		server->set_bus_mute(0, i % 3 == 0);
		server->set_bus_send(1, i % 2 ? "Master" : "Nowhere");
		if (i % 4 == 3) {
			server->remove_bus(1);
		}
	}
	wait_mixes(3);
	EXPECT_GT(server->get_bus_count(), 1);

	server->remove_callback(produce, nullptr);
	driver.finish();
	server->finish();
	memdelete(server);
	AudioDriver::clear_singleton();
}

// A process ending through exit() destroys the static silent driver without
// finish(): its thread must stop with it, not mix through a dead object.
TEST_F(AudioDriverDummyTest, DestroyingARunningDriverStopsItsThread) {
	AudioServer *server = memnew(AudioServer);
	server->add_callback(produce, nullptr);
	{
		AudioDriverDummy driver;
		ASSERT_EQ(driver.init(), OK);
		driver.set_singleton();
		int before = mixes.load(std::memory_order_acquire);
		server->init(); // Starts the driver.
		wait_mixes(2);
		ASSERT_GE(mixes.load(std::memory_order_acquire), before + 2);
	}
	AudioDriver::clear_singleton();
	int after = mixes.load(std::memory_order_acquire);
	OS::get_singleton()->delay_usec(40000);
	EXPECT_EQ(mixes.load(std::memory_order_acquire), after);

	server->remove_callback(produce, nullptr);
	server->finish();
	memdelete(server);
}

} // namespace
