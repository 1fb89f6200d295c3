#include "servers/visual/visual_server_wrap_mt.h"

#include "core/command_queue_mt.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"
#include "support/wait_deadline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

using tandu_test::RecordingVisualServer;
typedef DodazoRuzudu VS;

namespace {

// Lets a test see how many frame requests wait for the render thread.
class PeekWrapper : public DodazoRuzuduWrapMT {
public:
	uint64_t pending() const { return pending_frame_requests.load(); }
	using DodazoRuzuduWrapMT::DodazoRuzuduWrapMT;
};

// The wrapped server: records calls and threads as the recording server
// does, and the arguments the ordering and frame tests look at.
class WrappedServer : public RecordingVisualServer {
public:
	std::mutex values_mutex;
	std::vector<std::pair<Thread::ID, int>> z_indices;
	std::vector<double> frame_steps;
	std::vector<RID> textures_made;
	Thread::ID init_thread = 0;
	Thread::ID finish_thread = 0;
	size_t freed_before_finish = 0;
	// While set, texture_set_path on the server thread waits until the
	// wrapper has this many frame requests pending.
	PeekWrapper *wrapper = nullptr;
	std::atomic<int> hold_until_pending{ -1 };
	std::atomic<bool> vsync{ false };
	Thread::ID vsync_thread = 0;

	void init() override {
		_record("init");
		init_thread = Thread::get_caller_id();
	}
	void finish() override {
		_record("finish");
		finish_thread = Thread::get_caller_id();
		freed_before_finish = freed.size();
	}
	// Run once inside the next draw, as game code: the frame handlers the
	// raster server's draw emits.
	std::function<void()> frame_handler;
	int drawing = 0;
	int deepest_draw = 0;

	void draw(bool p_swap_buffers, double p_frame_step) override {
		_record("draw");
		frame_steps.push_back(p_frame_step);
		drawing++;
		deepest_draw = std::max(deepest_draw, drawing);
		std::function<void()> handler;
		std::swap(handler, frame_handler);
		if (handler) {
			CommandQueueMT::GameCodeScope game_code;
			handler();
		}
		drawing--;
	}
	void canvas_item_set_z_index(RID p_item, int p_z) override {
		_record("canvas_item_set_z_index");
		std::lock_guard<std::mutex> lock(values_mutex);
		z_indices.push_back({ Thread::get_caller_id(), p_z });
	}
	void texture_set_path(RID p_texture, const String &p_path) override {
		_record("texture_set_path");
		while (hold_until_pending >= 0 && wrapper->pending() < uint64_t(hold_until_pending)) {
			std::this_thread::yield();
		}
	}
	RID texture_create() override {
		_record("texture_create");
		RID rid = _make_rid();
		textures_made.push_back(rid);
		return rid;
	}
	void texture_debug_usage(List<TextureInfo> *p_info) override {
		_record("texture_debug_usage");
		TextureInfo info;
		info.width = 5;
		p_info->push_back(info);
	}
	int get_render_info(RenderInfo p_info) override {
		_record("get_render_info");
		return 40 + int(p_info);
	}
	void call_set_use_vsync(bool p_enable) override {
		_record("call_set_use_vsync");
		vsync_thread = Thread::get_caller_id();
		vsync = p_enable;
	}
};

const char *POOL_SETTING = "memory/limits/multithreaded_server/rid_pool_prealloc";

class WrapMT : public ::testing::Test {
protected:
	static ProjectSettings *own_settings;
	WrappedServer *server = nullptr;
	PeekWrapper *wrapper = nullptr;
	const Thread::ID main_id = Thread::get_caller_id();

	static void SetUpTestSuite() {
		own_settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	}
	static void TearDownTestSuite() {
		if (own_settings) {
			memdelete(own_settings);
		}
	}

	void make(bool p_threaded, int p_pool_size = 3, bool p_init = true) {
		ProjectSettings::get_singleton()->set(POOL_SETTING, p_pool_size);
		server = memnew(WrappedServer);
		wrapper = memnew(PeekWrapper(server, p_threaded));
		server->wrapper = wrapper;
		if (p_init) {
			wrapper->init();
		}
	}

	void TearDown() override {
		if (wrapper) {
			wrapper->finish();
			memdelete(wrapper);
		}
	}

	// The threads that ran a call of the wrapped server, in order.
	std::vector<Thread::ID> threads_of(const std::string &p_name) const {
		std::vector<Thread::ID> threads;
		for (const RecordingVisualServer::Call &call : server->get_calls()) {
			if (call.name == p_name) {
				threads.push_back(call.thread);
			}
		}
		return threads;
	}
};

ProjectSettings *WrapMT::own_settings = nullptr;

struct KindCase {
	const char *name;
	std::function<void(DodazoRuzudu *)> call;
	// Whether the wrapped server runs it on the calling thread although
	// a render thread exists.
	bool direct;
};

const KindCase kind_cases[] = {
	{ "texture_set_path", [](DodazoRuzudu *vs) { vs->texture_set_path(RID(), "res://a.png"); }, false },
	{ "canvas_item_set_z_index", [](DodazoRuzudu *vs) { vs->canvas_item_set_z_index(RID(), 3); }, false },
	{ "free", [](DodazoRuzudu *vs) { vs->free(RID()); }, false },
	{ "texture_get_width", [](DodazoRuzudu *vs) { vs->texture_get_width(RID()); }, false },
	{ "canvas_light_create", [](DodazoRuzudu *vs) { EXPECT_TRUE(vs->canvas_light_create().is_valid()); }, false },
	{ "has_changed", [](DodazoRuzudu *vs) { vs->has_changed(); }, false },
	{ "texture_debug_usage", [](DodazoRuzudu *vs) { List<VS::TextureInfo> list; vs->texture_debug_usage(&list); EXPECT_EQ(list.size(), 1); }, false },
	{ "shader_get_param_list", [](DodazoRuzudu *vs) { List<PropertyInfo> list; vs->shader_get_param_list(RID(), &list); }, false },
	{ "get_render_info", [](DodazoRuzudu *vs) { EXPECT_EQ(vs->get_render_info(VS::INFO_DRAW_CALLS_IN_FRAME), 45); }, true },
	{ "viewport_get_render_info", [](DodazoRuzudu *vs) { vs->viewport_get_render_info(RID(), VS::VIEWPORT_RENDER_INFO_OBJECTS_IN_FRAME); }, true },
	{ "has_feature", [](DodazoRuzudu *vs) { vs->has_feature(VS::FEATURE_SHADERS); }, true },
	{ "has_os_feature", [](DodazoRuzudu *vs) { vs->has_os_feature("s3tc"); }, true },
	{ "is_low_end", [](DodazoRuzudu *vs) { vs->is_low_end(); }, true },
};

TEST_F(WrapMT, EachCallKindReachesTheServerOnItsThread) {
	for (bool threaded : { true, false }) {
		make(threaded);
		for (const KindCase &c : kind_cases) {
			SCOPED_TRACE(std::string(c.name) + (threaded ? " threaded" : " unthreaded"));
			c.call(wrapper);
			wrapper->sync();
			const std::vector<Thread::ID> threads = threads_of(c.name);
			ASSERT_EQ(threads.size(), 1u);
			EXPECT_EQ(threads[0] == main_id, c.direct || !threaded);
		}
		wrapper->finish();
		memdelete(wrapper);
		wrapper = nullptr;
	}
}

TEST_F(WrapMT, AGetterAfterASetterFromTheSameThreadSeesTheChange) {
	make(true);
	const RID texture = wrapper->texture_create();
	wrapper->texture_allocate(texture, 64, 32, 0, Image::FORMAT_RGB8, VS::TEXTURE_TYPE_2D, 5);
	EXPECT_EQ(wrapper->texture_get_width(texture), 64u);
	EXPECT_EQ(wrapper->texture_get_flags(texture), 5u);
	// An argument copied into the queue does not follow the caller's value.
	String path = "res://one.png";
	wrapper->texture_set_path(texture, path);
	path = "res://two.png";
	wrapper->sync();
	EXPECT_EQ(server->count_calls("texture_set_path"), 1u);
}

TEST_F(WrapMT, CallsFromManyThreadsRunInTheOrderEachThreadMadeThem) {
	const int THREADS = 4;
	const int CALLS = 500;
	for (bool threaded : { true, false }) {
		SCOPED_TRACE(threaded);
		make(threaded);
		std::atomic<int> done{ 0 };
		std::vector<std::thread> threads;
		std::vector<Thread::ID> ids(THREADS);
		for (int t = 0; t < THREADS; t++) {
			threads.emplace_back([&, t] {
				ids[t] = Thread::get_caller_id();
				for (int i = 0; i < CALLS; i++) {
					wrapper->canvas_item_set_z_index(RID(), t * CALLS + i);
				}
				done++;
			});
		}
		// Without a render thread the calls wait for this thread's syncs.
		while (done < THREADS) {
			wrapper->sync();
			std::this_thread::yield();
		}
		for (std::thread &t : threads) {
			WITHIN_DEADLINE(t.join());
		}
		wrapper->sync();

		std::vector<int> next(THREADS, 0);
		ASSERT_EQ(server->z_indices.size(), size_t(THREADS * CALLS));
		for (const auto &entry : server->z_indices) {
			// Every call ran on the server thread, never on its caller.
			EXPECT_EQ(entry.first == main_id, !threaded);
			const int t = entry.second / CALLS;
			EXPECT_EQ(entry.second % CALLS, next[t]);
			next[t]++;
		}
		wrapper->finish();
		memdelete(wrapper);
		wrapper = nullptr;
	}
}

TEST_F(WrapMT, WithoutARenderThreadAnotherThreadsQuestionWaitsForSync) {
	make(false);
	std::atomic<bool> answered{ false };
	std::thread asker([&] {
		wrapper->canvas_item_set_z_index(RID(), 9);
		EXPECT_EQ(wrapper->get_render_info(VS::INFO_OBJECTS_IN_FRAME), 40);
		wrapper->has_changed();
		answered = true;
	});
	while (!answered) {
		wrapper->sync();
		std::this_thread::yield();
	}
	WITHIN_DEADLINE(asker.join());
	// Queued calls ran on this thread, in the asker's order; the statistic
	// was read at once on the asker's thread.
	std::vector<std::string> names;
	for (const RecordingVisualServer::Call &call : server->get_calls()) {
		if (call.name != "init" && call.name != "get_render_info") {
			names.push_back(call.name);
			EXPECT_EQ(call.thread, main_id) << call.name;
		}
	}
	EXPECT_EQ(names, (std::vector<std::string>{ "canvas_item_set_z_index", "has_changed" }));
	const std::vector<Thread::ID> info_threads = threads_of("get_render_info");
	ASSERT_EQ(info_threads.size(), 1u);
	EXPECT_NE(info_threads[0], main_id);
}

TEST_F(WrapMT, SyncReturnsOnceEverythingBeforeItHasRun) {
	make(true);
	for (int i = 0; i < 1000; i++) {
		wrapper->canvas_item_set_z_index(RID(), i);
	}
	wrapper->sync();
	EXPECT_EQ(server->z_indices.size(), 1000u);
	EXPECT_EQ(wrapper->pending(), 0u);
}

TEST_F(WrapMT, ADrawOvertakenByANewerRequestIsDropped) {
	make(true);
	// Two draws queued while the render thread is busy: only the newer one
	// is drawn.
	server->hold_until_pending = 2;
	wrapper->texture_set_path(RID(), "");
	wrapper->draw(true, 1.0);
	wrapper->draw(true, 2.0);
	// A question waits for the queue without asking for a frame.
	wrapper->has_changed();
	EXPECT_EQ(server->frame_steps, std::vector<double>{ 2.0 });
	EXPECT_EQ(wrapper->pending(), 0u);

	// A draw still queued when sync is asked for is dropped.
	wrapper->texture_set_path(RID(), "");
	wrapper->draw(true, 3.0);
	std::thread syncer([&] { wrapper->sync(); });
	WITHIN_DEADLINE(syncer.join());
	EXPECT_EQ(server->frame_steps, std::vector<double>{ 2.0 });

	// A draw with nothing after it is drawn, with its own arguments.
	server->hold_until_pending = -1;
	wrapper->draw(false, 4.0);
	wrapper->has_changed();
	EXPECT_EQ(server->frame_steps, (std::vector<double>{ 2.0, 4.0 }));
	EXPECT_EQ(threads_of("draw"), (std::vector<Thread::ID>(2, server->init_thread)));
	EXPECT_NE(server->init_thread, main_id);
}

// A frame handler on the render thread that waits for a thread: the wait
// runs the queue, so the thread's call with an answer, its sync and its
// frame asked meanwhile all go through; that frame is drawn after the one
// whose handler waited, not inside it.
TEST_F(WrapMT, AFrameHandlerWaitingForAThreadServesWhatTheThreadAsks) {
	std::vector<KindCase> rows;
	for (const KindCase &c : kind_cases) {
		if (!c.direct) {
			rows.push_back(c);
		}
	}
	// Pooled: the second creation finds the pool of one empty.
	rows.push_back({ "texture_create", [](DodazoRuzudu *vs) { vs->texture_create(); vs->texture_create(); }, false });
	for (const KindCase &row : rows) {
		SCOPED_TRACE(row.name);
		make(true, 1);
		std::atomic<bool> handled{ false };
		server->frame_handler = [&]() {
			struct Asks {
				DodazoRuzudu *vs;
				const KindCase *row;
			} asks = { wrapper, &row };
			Thread *thread = Thread::create([](void *p_asks) {
				Asks *a = static_cast<Asks *>(p_asks);
				a->row->call(a->vs);
				a->vs->sync();
				a->vs->draw(true, 2.0);
				// Answered only once the draw before it has run.
				a->vs->texture_get_flags(RID());
			},
					&asks);
			ASSERT_NE(thread, nullptr);
			WITHIN_DEADLINE(Thread::wait_to_finish(thread));
			memdelete(thread);
			handled = true;
		};
		const auto handler_ends = [&]() {
			while (!handled.load()) {
				std::this_thread::yield();
			}
			return true;
		};
		wrapper->draw(true, 1.0);
		EXPECT_TRUE(WITHIN_DEADLINE(handler_ends()));
		wrapper->finish();
		EXPECT_EQ(server->frame_steps, (std::vector<double>{ 1.0, 2.0 }));
		EXPECT_EQ(server->deepest_draw, 1);
		EXPECT_EQ(server->count_calls(row.name), row.name == std::string("texture_create") ? 2u : 1u);
		memdelete(wrapper);
		wrapper = nullptr;
	}
}

TEST_F(WrapMT, WithoutARenderThreadDrawIsImmediate) {
	make(false);
	wrapper->draw(true, 0.25);
	EXPECT_EQ(server->frame_steps, std::vector<double>{ 0.25 });
	EXPECT_EQ(wrapper->pending(), 0u);
}

TEST_F(WrapMT, PooledCreationsHandOutRIDsInTheOrderTheServerMadeThem) {
	make(true, 3);
	std::vector<RID> handed;
	for (int i = 0; i < 4; i++) {
		handed.push_back(wrapper->texture_create());
		// The first creation and the one after the pool ran dry refill it.
		EXPECT_EQ(server->textures_made.size(), i < 3 ? 3u : 6u);
	}
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(handed[i], server->textures_made[i]);
	}
	EXPECT_EQ(threads_of("texture_create"), std::vector<Thread::ID>(6, server->init_thread));

	// canvas_light_create has no pool: one made per call.
	wrapper->canvas_light_create();
	EXPECT_EQ(server->count_calls("canvas_light_create"), 1u);

	// finish frees what the pools still hold, on the render thread, before
	// the wrapped server finishes.
	wrapper->finish();
	EXPECT_EQ(server->freed_before_finish, 2u);
	EXPECT_EQ(server->freed, (std::vector<RID>{ server->textures_made[4], server->textures_made[5] }));
	EXPECT_EQ(server->finish_thread, server->init_thread);
	memdelete(wrapper);
	wrapper = nullptr;
}

TEST_F(WrapMT, AServerThreadCreationBypassesThePool) {
	make(false, 3);
	const RID rid = wrapper->mesh_create();
	EXPECT_TRUE(rid.is_valid());
	EXPECT_EQ(server->count_calls("mesh_create"), 1u);
	wrapper->finish();
	EXPECT_EQ(server->freed.size(), 0u);
	memdelete(wrapper);
	wrapper = nullptr;
}

struct PooledCase {
	const char *name;
	RID (DodazoRuzudu::*create)();
};

// Every pooled kind, in the order of the wrapper's pools.
const PooledCase pooled_cases[] = {
	{ "texture_create", &DodazoRuzudu::texture_create },
	{ "sky_create", &DodazoRuzudu::sky_create },
	{ "shader_create", &DodazoRuzudu::shader_create },
	{ "material_create", &DodazoRuzudu::material_create },
	{ "mesh_create", &DodazoRuzudu::mesh_create },
	{ "multimesh_create", &DodazoRuzudu::multimesh_create },
	{ "immediate_create", &DodazoRuzudu::immediate_create },
	{ "skeleton_create", &DodazoRuzudu::skeleton_create },
	{ "directional_light_create", &DodazoRuzudu::directional_light_create },
	{ "omni_light_create", &DodazoRuzudu::omni_light_create },
	{ "spot_light_create", &DodazoRuzudu::spot_light_create },
	{ "reflection_probe_create", &DodazoRuzudu::reflection_probe_create },
	{ "gi_probe_create", &DodazoRuzudu::gi_probe_create },
	{ "lightmap_capture_create", &DodazoRuzudu::lightmap_capture_create },
	{ "particles_create", &DodazoRuzudu::particles_create },
	{ "camera_create", &DodazoRuzudu::camera_create },
	{ "viewport_create", &DodazoRuzudu::viewport_create },
	{ "environment_create", &DodazoRuzudu::environment_create },
	{ "scenario_create", &DodazoRuzudu::scenario_create },
	{ "instance_create", &DodazoRuzudu::instance_create },
	{ "canvas_create", &DodazoRuzudu::canvas_create },
	{ "canvas_item_create", &DodazoRuzudu::canvas_item_create },
	{ "canvas_light_occluder_create", &DodazoRuzudu::canvas_light_occluder_create },
	{ "canvas_occluder_polygon_create", &DodazoRuzudu::canvas_occluder_polygon_create },
};

// Each kind is made by its own creating operation, whether a refill on the
// render thread makes a batch or the server thread makes one directly.
TEST_F(WrapMT, EachPooledKindIsMadeByItsOwnCreation) {
	static_assert(sizeof(pooled_cases) / sizeof(pooled_cases[0]) == DodazoRuzuduWrapMT::POOL_MAX, "One case per pool.");
	for (bool threaded : { true, false }) {
		make(threaded, 2);
		for (const PooledCase &c : pooled_cases) {
			SCOPED_TRACE(std::string(c.name) + (threaded ? " threaded" : " unthreaded"));
			const size_t calls_before = server->get_calls().size();
			EXPECT_TRUE((wrapper->*c.create)().is_valid());
			// The refill made a batch of two; a server-thread creation one.
			const size_t made = threaded ? 2u : 1u;
			EXPECT_EQ(server->count_calls(c.name), made);
			EXPECT_EQ(server->get_calls().size(), calls_before + made);
		}
		wrapper->finish();
		memdelete(wrapper);
		wrapper = nullptr;
	}
}

TEST_F(WrapMT, AnEmptyPoolSettingStillHandsOutOneRID) {
	make(true, 0);
	const RID first = wrapper->texture_create();
	const RID second = wrapper->texture_create();
	EXPECT_TRUE(first.is_valid());
	EXPECT_NE(first, second);
	EXPECT_EQ(server->textures_made.size(), 2u);
}

TEST_F(WrapMT, AWorkerCreationWithoutRenderThreadWaitsForSync) {
	make(false, 2);
	std::atomic<int> made{ 0 };
	std::thread worker([&] {
		for (int i = 0; i < 2; i++) {
			EXPECT_TRUE(wrapper->viewport_create().is_valid());
			made++;
		}
	});
	while (made < 2) {
		wrapper->sync();
		std::this_thread::yield();
	}
	WITHIN_DEADLINE(worker.join());
	EXPECT_EQ(threads_of("viewport_create"), std::vector<Thread::ID>(2, main_id));
}

TEST_F(WrapMT, CallsBeforeTheRenderThreadStartsAreQueuedAndRunFirst) {
	make(true, 3, false);
	wrapper->canvas_item_set_z_index(RID(), 1);
	wrapper->init();
	wrapper->sync();
	EXPECT_EQ(server->call_names(), (std::vector<std::string>{ "init", "canvas_item_set_z_index" }));
	EXPECT_NE(server->z_indices[0].first, main_id);
}

TEST_F(WrapMT, FinishRunsWhatWasQueuedThenFinishesTheServer) {
	make(true, 3);
	for (int i = 0; i < 100; i++) {
		wrapper->canvas_item_set_z_index(RID(), i);
	}
	wrapper->finish();
	EXPECT_EQ(server->z_indices.size(), 100u);
	EXPECT_EQ(server->call_names().back(), "finish");
	memdelete(wrapper);
	wrapper = nullptr;
}

TEST_F(WrapMT, TheVsyncHookReachesTheServerOnItsThread) {
	make(true);
	OS::get_singleton()->set_use_vsync(true);
	wrapper->sync();
	EXPECT_TRUE(server->vsync);
	EXPECT_EQ(server->vsync_thread, server->init_thread);
	EXPECT_EQ(DodazoRuzudu::get_singleton(), wrapper);
}

} // namespace

namespace {

TEST_F(WrapMT, StartingTheRenderThreadIsToldInVerboseMode) {
	const bool was_verbose = OS::get_singleton()->is_stdout_verbose();
	OS::get_singleton()->set_stdout_verbose(true);
	for (bool threaded : { false, true }) {
		SCOPED_TRACE(threaded);
		make(threaded, 3, false);
		tandu_test::ReportCapture capture;
		wrapper->init();
		EXPECT_EQ(capture.printed, threaded ? "DodazoRuzuduWrapMT: Creating render thread\nDodazoRuzuduWrapMT: Starting render thread\nDodazoRuzuduWrapMT: Finished render thread\n" : "");
		wrapper->finish();
		memdelete(wrapper);
		wrapper = nullptr;
	}
	OS::get_singleton()->set_stdout_verbose(was_verbose);
}

} // namespace
