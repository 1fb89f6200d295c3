#include "modules/opensimplex/noise_texture.h"
#include "modules/opensimplex/open_simplex_noise.h"
#include "modules/opensimplex/register_types.h"

#include "core/class_db.h"
#include "core/image.h"
#include "core/message_queue.h"
#include "core/os/thread.h"

#include "support/image_test_util.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"

#include "changed_counter.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

using tandu_test::RecordingVisualServer;

namespace {

// The texture's updates belong to the main thread; the test's thread plays it.
struct NoiseTextureMainThread : Thread {
	static ID make_caller_main() {
		const ID previous = _main_thread_id;
		_main_thread_id = Thread::get_caller_id();
		return previous;
	}
	static void restore(ID p_previous) { _main_thread_id = p_previous; }
};

class NoiseTextureTest : public ::testing::Test {
protected:
	Thread::ID previous_main = 0;

	static void SetUpTestSuite() {
		if (!ClassDB::class_exists("OpenSimplexNoise")) {
			register_opensimplex_types();
		}
		tandu_test::ChangedCounter::ensure_registered();
	}

	RecordingVisualServer server;
	Ref<NoiseTexture> texture;
	tandu_test::ChangedCounter *counter = nullptr;

	void SetUp() override {
		previous_main = NoiseTextureMainThread::make_caller_main();
		MessageQueue::get_singleton()->flush();
		texture.instance();
		counter = memnew(tandu_test::ChangedCounter);
		texture->connect("changed", counter, "on_changed");
	}
	void TearDown() override {
		texture.unref();
		MessageQueue::get_singleton()->flush();
		memdelete(counter);
		NoiseTextureMainThread::restore(previous_main);
	}

	static Ref<OpenSimplexNoise> make_noise(int p_seed) {
		Ref<OpenSimplexNoise> noise;
		noise.instance();
		noise->set_seed(p_seed);
		noise->set_period(8.0f);
		return noise;
	}

	// Flushes the message queue until the texture has applied this many
	// images in all; false after a minute without (a sanitizer build on a
	// busy machine takes seconds for the big seamless image).
	bool applied(int p_count) {
		for (int i = 0; i < 60000; i++) {
			MessageQueue::get_singleton()->flush();
			if (counter->count >= p_count) {
				return true;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		return false;
	}

	const RecordingVisualServer::Texture &server_texture() {
		return server.textures[texture->get_rid()];
	}
};

bool same_pixels(const Ref<Image> &p_a, const Ref<Image> &p_b) {
	return p_a.is_valid() && p_b.is_valid() && p_a->get_width() == p_b->get_width() && p_a->get_height() == p_b->get_height() && p_a->get_format() == p_b->get_format() && tandu_test::image_bytes(p_a) == tandu_test::image_bytes(p_b);
}

TEST_F(NoiseTextureTest, DefaultsAndAFirstUpdateWithoutNoise) {
	EXPECT_EQ(texture->get_width(), 512);
	EXPECT_EQ(texture->get_height(), 512);
	EXPECT_FALSE(texture->get_seamless());
	EXPECT_FALSE(texture->is_normalmap());
	EXPECT_EQ(texture->get_bump_strength(), 8.0f);
	EXPECT_EQ(texture->get_flags(), 7u);
	EXPECT_TRUE(texture->get_noise().is_null());
	EXPECT_FALSE(texture->has_alpha());

	// Three settings in one frame: one update, which without noise applies
	// nothing and says so once.
	texture->set_width(64);
	texture->set_height(32);
	texture->set_seamless(true);
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(counter->count, 1);
	EXPECT_TRUE(texture->get_data().is_null());
	EXPECT_EQ(server_texture().width, 0);
}

// The first image is made on the main thread at the first flush; later ones
// on a worker, handed back through the queue. Each matches the noise's own
// image of the same settings exactly.
TEST_F(NoiseTextureTest, ImagesMatchTheNoiseAndLaterOnesComeFromAWorker) {
	Ref<OpenSimplexNoise> noise = make_noise(3);
	texture->set_width(48);
	texture->set_height(40);
	texture->set_noise(noise);
	MessageQueue::get_singleton()->flush();
	ASSERT_EQ(counter->count, 1);
	EXPECT_TRUE(same_pixels(texture->get_data(), noise->get_image(48, 40)));
	EXPECT_EQ(server_texture().width, 48);
	EXPECT_EQ(server_texture().height, 40);
	EXPECT_EQ(server_texture().flags, 7u);
	EXPECT_TRUE(same_pixels(server_texture().image, texture->get_data()));

	server.clear_calls();
	noise->set_seed(11);
	ASSERT_TRUE(applied(2));
	EXPECT_TRUE(same_pixels(texture->get_data(), noise->get_image(48, 40)));
	// Every rendering-server call came from the main thread.
	for (const auto &call : server.get_calls()) {
		EXPECT_EQ(call.thread, Thread::get_caller_id()) << call.name;
	}

	server.clear_calls();
	texture->set_flags(Texture::FLAG_FILTER);
	EXPECT_EQ(texture->get_flags(), uint32_t(Texture::FLAG_FILTER));
	EXPECT_EQ(server.call_names(), std::vector<std::string>{ "texture_set_flags" });
}

// A noise changed on another thread still updates the texture on the main
// thread, at the next flush.
TEST_F(NoiseTextureTest, NoiseChangesFromOtherThreadsArriveThroughTheQueue) {
	Ref<OpenSimplexNoise> noise = make_noise(1);
	texture->set_width(16);
	texture->set_height(16);
	texture->set_noise(noise);
	ASSERT_TRUE(applied(1));
	server.clear_calls();

	std::thread other([&] { noise->set_octaves(1); });
	WITHIN_DEADLINE(other.join());
	EXPECT_EQ(counter->count, 1);
	ASSERT_TRUE(applied(2));
	EXPECT_TRUE(same_pixels(texture->get_data(), noise->get_image(16, 16)));
	for (const auto &call : server.get_calls()) {
		EXPECT_EQ(call.thread, Thread::get_caller_id()) << call.name;
	}
}

TEST_F(NoiseTextureTest, ChangesWhileAWorkerRunsCollapseIntoOneMoreGeneration) {
	Ref<OpenSimplexNoise> noise = make_noise(5);
	noise->set_octaves(6);
	texture->set_noise(noise);
	MessageQueue::get_singleton()->flush();
	ASSERT_EQ(counter->count, 1);

	// A big seamless image keeps the worker busy while three more changes
	// arrive.
	texture->set_width(512);
	texture->set_seamless(true);
	MessageQueue::get_singleton()->flush(); // starts the worker
	noise->set_seed(6);
	noise->set_seed(7);
	noise->set_seed(8);
	ASSERT_TRUE(applied(3));
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(counter->count, 3);
	// The last generation read the settings current when it ran.
	EXPECT_TRUE(same_pixels(texture->get_data(), noise->get_seamless_image(512)));
}

TEST_F(NoiseTextureTest, SeamlessImagesAreSquareAndUploadedAtTheirOwnSize) {
	Ref<OpenSimplexNoise> noise = make_noise(2);
	texture->set_noise(noise);
	texture->set_seamless(true);
	texture->set_width(64);
	texture->set_height(32);
	MessageQueue::get_singleton()->flush();
	ASSERT_EQ(counter->count, 1);
	EXPECT_EQ(texture->get_width(), 64);
	EXPECT_EQ(texture->get_height(), 32);
	ASSERT_TRUE(texture->get_data().is_valid());
	EXPECT_EQ(texture->get_data()->get_width(), 64);
	EXPECT_EQ(texture->get_data()->get_height(), 64);
	// The server's texture holds what it was given, no more and no less.
	EXPECT_EQ(server_texture().width, 64);
	EXPECT_EQ(server_texture().height, 64);
	EXPECT_TRUE(same_pixels(texture->get_data(), noise->get_seamless_image(64)));
}

TEST_F(NoiseTextureTest, NormalMapsUseTheCurrentBumpStrength) {
	Ref<OpenSimplexNoise> noise = make_noise(4);
	texture->set_noise(noise);
	texture->set_width(32);
	texture->set_height(32);
	MessageQueue::get_singleton()->flush();
	ASSERT_EQ(counter->count, 1);

	// Hidden in the editor and without effect while no normal map is made.
	texture->set_bump_strength(3.0f);
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(counter->count, 1);
	List<PropertyInfo> properties;
	texture->get_property_list(&properties);
	bool seen = false;
	for (const List<PropertyInfo>::Element *e = properties.front(); e; e = e->next()) {
		if (e->get().name == "bump_strength") {
			seen = true;
			EXPECT_EQ(e->get().usage, uint32_t(PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL));
		}
	}
	EXPECT_TRUE(seen);

	texture->set_as_normalmap(true);
	ASSERT_TRUE(applied(2));
	Ref<Image> expected = noise->get_image(32, 32);
	expected->bumpmap_to_normalmap(3.0f);
	EXPECT_EQ(texture->get_data()->get_format(), Image::FORMAT_RGBA8);
	EXPECT_TRUE(same_pixels(texture->get_data(), expected));
}

TEST_F(NoiseTextureTest, AReplacedNoiseNoLongerRegenerates) {
	Ref<OpenSimplexNoise> first = make_noise(1);
	Ref<OpenSimplexNoise> second = make_noise(2);
	texture->set_width(16);
	texture->set_height(16);
	texture->set_noise(first);
	MessageQueue::get_singleton()->flush();
	texture->set_noise(second);
	ASSERT_TRUE(applied(2));
	first->set_seed(40);
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(counter->count, 2);
	EXPECT_TRUE(same_pixels(texture->get_data(), second->get_image(16, 16)));
}

TEST_F(NoiseTextureTest, SizesOutsideWhatAnImageCanHoldAreRefused) {
	EXPECT_REPORT(texture->set_width(0), "The noise texture's width must be 1 to 16384 pixels, not 0.");
	EXPECT_REPORT(texture->set_height(16385), "The noise texture's height must be 1 to 16384 pixels, not 16385.");
	EXPECT_EQ(texture->get_width(), 512);
	EXPECT_EQ(texture->get_height(), 512);
}

// A stored NaN or infinite strength would make every normal NaN.
TEST_F(NoiseTextureTest, NonFiniteBumpStrengthsAreRefused) {
	for (float strength : { float(NAN), float(INFINITY), -float(INFINITY) }) {
		EXPECT_REPORT(texture->set_bump_strength(strength), "The noise texture's bump strength must be a finite number.");
		EXPECT_EQ(texture->get_bump_strength(), 8.0f);
	}
}

// Freeing the texture while its worker runs waits for the worker; the
// hand-off that comes due afterwards is dropped. On a loaded machine the
// worker can finish inside the flush that starts it, whose hand-off then
// applies there: what counts is that nothing is applied after the free.
TEST_F(NoiseTextureTest, FreeingDuringGenerationWaitsAndDropsTheHandOff) {
	Ref<OpenSimplexNoise> noise = make_noise(9);
	texture->set_noise(noise);
	texture->set_width(16);
	texture->set_height(16);
	MessageQueue::get_singleton()->flush();
	ASSERT_EQ(counter->count, 1);
	texture->set_width(512);
	MessageQueue::get_singleton()->flush(); // starts the worker
	const int applied_before_the_free = counter->count;
	EXPECT_LE(applied_before_the_free, 2);
	texture.unref();
	EXPECT_NO_REPORT(MessageQueue::get_singleton()->flush());
	EXPECT_EQ(counter->count, applied_before_the_free);
}

} // namespace
