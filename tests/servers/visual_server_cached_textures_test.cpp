#include "servers/visual_server.h"

#include "core/project_settings.h"
#include "support/recording_visual_server.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using tandu_test::RecordingVisualServer;

namespace {

// Holds the first two texture creations until both have begun: two threads
// asking for a cached texture at once, each past the look that found none.
// The recording double keeps its textures in plain tables, so the calls it
// answers take turns (a real server's wrapper hands them to one thread).
class TwoAtOnceServer : public RecordingVisualServer {
	std::mutex gate_mutex;
	std::condition_variable gate;
	int entered = 0;
	std::mutex turns;

public:
	void texture_allocate(RID p_texture, int p_width, int p_height, int p_depth, Image::Format p_format, TextureType p_type, uint32_t p_flags) override {
		std::lock_guard<std::mutex> lock(turns);
		RecordingVisualServer::texture_allocate(p_texture, p_width, p_height, p_depth, p_format, p_type, p_flags);
	}
	void texture_set_data(RID p_texture, const Ref<Image> &p_image, int p_layer) override {
		std::lock_guard<std::mutex> lock(turns);
		RecordingVisualServer::texture_set_data(p_texture, p_image, p_layer);
	}
	void free(RID p_rid) override {
		std::lock_guard<std::mutex> lock(turns);
		RecordingVisualServer::free(p_rid);
	}
	RID texture_create() override {
		{
			std::unique_lock<std::mutex> lock(gate_mutex);
			if (entered < 2) {
				entered++;
				gate.notify_all();
				const auto both_in = [this]() { return entered >= 2; };
				WITHIN_DEADLINE((gate.wait(lock, both_in), true));
			}
		}
		std::lock_guard<std::mutex> lock(turns);
		return RecordingVisualServer::texture_create();
	}
};

struct CachedTextureCase {
	const char *name;
	std::function<RID(DodazoRuzudu *)> get;
};

// Two threads asking for the same ready-made texture at once get the one
// texture, and the second one made meanwhile is freed, not leaked.
TEST(VisualServerCachedTextures, TwoThreadsAskingAtOnceGetOneTexture) {
	ProjectSettings *own_settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	const CachedTextureCase cases[] = {
		{ "get_white_texture", [](DodazoRuzudu *p_server) { return p_server->get_white_texture(); } },
		{ "get_test_texture", [](DodazoRuzudu *p_server) { return p_server->get_test_texture(); } },
	};
	for (const CachedTextureCase &c : cases) {
		SCOPED_TRACE(c.name);
		TwoAtOnceServer server;
		RID got[2];
		std::thread first([&]() { got[0] = c.get(&server); });
		std::thread second([&]() { got[1] = c.get(&server); });
		WITHIN_DEADLINE((first.join(), true));
		WITHIN_DEADLINE((second.join(), true));
		ASSERT_TRUE(got[0].is_valid());
		EXPECT_EQ(got[0], got[1]);
		EXPECT_EQ(c.get(&server), got[0]);
		EXPECT_EQ(server.count_calls("texture_create"), 2u);
		// The one not kept is freed; the kept one lives.
		ASSERT_EQ(server.freed.size(), 1u);
		EXPECT_NE(server.freed[0], got[0]);
		EXPECT_EQ(std::count(server.freed.begin(), server.freed.end(), got[0]), 0);
	}
	if (own_settings) {
		memdelete(own_settings);
	}
}

} // namespace
