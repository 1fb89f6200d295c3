/*
 * Checks the performance monitors against the places their figures come from: the engine, the
 * memory pool, the object and resource counts, the message queue, the main loop and the servers.
 * The fixture makes a new Performance for each of its tests, and that instance is also the
 * singleton while the test runs. The rest of the core is shared by the whole binary, so object and
 * resource counts are compared with a reading taken first, not with fixed numbers. Server figures
 * are read once without servers and once with fakes whose answers reveal which selector was asked
 * for. Node counts need the scene classes, so they are taken in a child process and come back as
 * printed text.
 */
#include "main/performance.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/message_queue.h"
#include "core/object_db.h"
#include "core/os/main_loop.h"
#include "core/os/memory.h"
#include "core/pool_vector.h"
#include "core/project_settings.h"
#include "core/resource.h"
#include "core/resource_cache.h"
#include "scene/main/node.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/register_scene_types.h"
#include "support/scene_types_server.h"
#include "servers/audio_server.h"
#include "servers/physics_2d_server.h"
#include "support/recording_physics_2d_server.h"
#include "servers/physics_server.h"
#include "support/recording_physics_server.h"
#include "servers/visual_server.h"
#include "support/recording_visual_server.h"
#include "support/file_test_util.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <string>

using namespace tandu_test;

namespace {

class PerformanceTest : public ::testing::Test {
protected:
	Performance *performance = nullptr;

	// Registering the class once for the suite lets the tests look up its constants and methods by
	// name in ClassDB.
	static void SetUpTestSuite() {
		ClassDB::register_class<Performance>();
	}

	void SetUp() override {
		performance = memnew(Performance);
	}

	void TearDown() override {
		// Deleting the instance also drops the frame times a test has pushed, so the next one
		// starts from zero again.
		memdelete(performance);
	}

	// Takes a plain int so that tests can ask for indices outside the enumeration, such as -1 or
	// 28.
	float monitor(int p_monitor) const {
		return performance->get_monitor(Performance::Monitor(p_monitor));
	}
};

// A row's place in the table is the value its constant must have. In type, 0 goes with counts, 1
// with memory sizes and 2 with times.
struct MonitorRow {
	const char *constant;
	const char *name;
	int type;
};

// Every monitor in index order: constant, display name and type.
const MonitorRow monitor_rows[] = {
	{ "TIME_FPS", "time/fps", 0 },
	{ "TIME_PROCESS", "time/process", 2 },
	{ "TIME_PHYSICS_PROCESS", "time/physics_process", 2 },
	{ "MEMORY_STATIC", "memory/static", 1 },
	{ "MEMORY_DYNAMIC", "memory/dynamic", 1 },
	{ "MEMORY_STATIC_MAX", "memory/static_max", 1 },
	{ "MEMORY_DYNAMIC_MAX", "memory/dynamic_max", 1 },
	{ "MEMORY_MESSAGE_BUFFER_MAX", "memory/msg_buf_max", 1 },
	{ "OBJECT_COUNT", "object/objects", 0 },
	{ "OBJECT_RESOURCE_COUNT", "object/resources", 0 },
	{ "OBJECT_NODE_COUNT", "object/nodes", 0 },
	{ "RENDER_OBJECTS_IN_FRAME", "raster/objects_drawn", 0 },
	{ "RENDER_VERTICES_IN_FRAME", "raster/vertices_drawn", 0 },
	{ "RENDER_MATERIAL_CHANGES_IN_FRAME", "raster/mat_changes", 0 },
	{ "RENDER_SHADER_CHANGES_IN_FRAME", "raster/shader_changes", 0 },
	{ "RENDER_SURFACE_CHANGES_IN_FRAME", "raster/surface_changes", 0 },
	{ "RENDER_DRAW_CALLS_IN_FRAME", "raster/draw_calls", 0 },
	{ "RENDER_VIDEO_MEM_USED", "video/video_mem", 1 },
	{ "RENDER_TEXTURE_MEM_USED", "video/texture_mem", 1 },
	{ "RENDER_VERTEX_MEM_USED", "video/vertex_mem", 1 },
	{ "RENDER_USAGE_VIDEO_MEM_TOTAL", "video/video_mem_max", 1 },
	{ "PHYSICS_2D_ACTIVE_OBJECTS", "physics_2d/active_objects", 0 },
	{ "PHYSICS_2D_COLLISION_PAIRS", "physics_2d/collision_pairs", 0 },
	{ "PHYSICS_2D_ISLAND_COUNT", "physics_2d/islands", 0 },
	{ "PHYSICS_3D_ACTIVE_OBJECTS", "physics_3d/active_objects", 0 },
	{ "PHYSICS_3D_COLLISION_PAIRS", "physics_3d/collision_pairs", 0 },
	{ "PHYSICS_3D_ISLAND_COUNT", "physics_3d/islands", 0 },
	{ "AUDIO_OUTPUT_LATENCY", "audio/output_latency", 2 },
};

TEST_F(PerformanceTest, MonitorsHaveTheirConstantsNamesAndTypes) {
	// An assertion that stops the test, because the loop below runs to MONITOR_MAX and would read
	// past the end of a shorter table.
	ASSERT_EQ(int(sizeof(monitor_rows) / sizeof(monitor_rows[0])), int(Performance::MONITOR_MAX));
	for (int i = 0; i < Performance::MONITOR_MAX; i++) {
		const MonitorRow &row = monitor_rows[i];
		SCOPED_TRACE(row.constant);
		// Tells a registered constant of value 0, as TIME_FPS has, from a lookup that found
		// nothing.
		bool found = false;
		EXPECT_EQ(ClassDB::get_integer_constant("Performance", row.constant, &found), i);
		EXPECT_TRUE(found);
		// Plain constants: scripts see no enumeration name.
		EXPECT_EQ(ClassDB::get_integer_constant_enum("Performance", row.constant), StringName());
		EXPECT_EQ(u8(performance->get_monitor_name(Performance::Monitor(i))), row.name);
		EXPECT_EQ(int(performance->get_monitor_type(Performance::Monitor(i))), row.type);
	}
	// The number is written out on purpose: a new monitor has to change it, the table and the
	// messages in the range test below.
	EXPECT_EQ(ClassDB::get_integer_constant("Performance", "MONITOR_MAX"), 28);
	EXPECT_EQ(performance, Performance::get_singleton());
}

TEST_F(PerformanceTest, OutOfRangeReadsZeroSilentlyAndNamesReport) {
	// One below the first index, one past the last (27) and one far outside.
	for (int index : { -1, 28, 1000 }) {
		SCOPED_TRACE(index);
		EXPECT_NO_REPORT(EXPECT_EQ(monitor(index), 0.0f));
	}
	// Unlike the reading itself, the name and type lookups report a bad index. They still return
	// something usable: an empty name, or the quantity type.
	EXPECT_REPORT(EXPECT_EQ(performance->get_monitor_name(Performance::Monitor(28)), String()), "Index p_monitor=28 out of size (MONITOR_MAX=28)");
	EXPECT_REPORT(EXPECT_EQ(performance->get_monitor_type(Performance::Monitor(-1)), Performance::MONITOR_TYPE_QUANTITY), "Index p_monitor=-1 out of size (MONITOR_MAX=28)");
}

TEST_F(PerformanceTest, FrameTimesAreZeroUntilTheFirstSecondThenAsPushed) {
	EXPECT_EQ(monitor(Performance::TIME_PROCESS), 0.0f);
	EXPECT_EQ(monitor(Performance::TIME_PHYSICS_PROCESS), 0.0f);
	// The two values differ, so swapped setters or monitors would show. No arithmetic is done on
	// them, so exact comparison works.
	performance->set_process_time(0.0125f);
	performance->set_physics_process_time(0.004f);
	EXPECT_EQ(monitor(Performance::TIME_PROCESS), 0.0125f);
	EXPECT_EQ(monitor(Performance::TIME_PHYSICS_PROCESS), 0.004f);

	// The one method scripts can call.
	EXPECT_TRUE(ClassDB::has_method("Performance", "get_monitor"));
	EXPECT_FALSE(ClassDB::has_method("Performance", "get_monitor_name"));
	// Calls by name, as a script would. The result arrives as a REAL Variant, and converting it
	// back to float gives exactly the value pushed.
	Variant value = performance->call("get_monitor", Performance::TIME_PROCESS);
	EXPECT_EQ(value.get_type(), Variant::REAL);
	EXPECT_EQ(float(value), 0.0125f);
}

TEST_F(PerformanceTest, CoreFiguresComeFromTheirOwners) {
	// The variable is set only when this test had to make the engine itself. An engine that was
	// there before is left alone below.
	Engine *engine = Engine::get_singleton() ? nullptr : memnew(Engine);
	EXPECT_EQ(monitor(Performance::TIME_FPS), Engine::get_singleton()->get_frames_per_second());
	if (engine) {
		memdelete(engine);
	}

	// No counters in the allocator: the static figures are always 0.
	EXPECT_EQ(monitor(Performance::MEMORY_STATIC), 0.0f);
	EXPECT_EQ(monitor(Performance::MEMORY_STATIC_MAX), 0.0f);
	// Monitors return floats, which hold whole numbers exactly only up to 16777216. Converting the
	// expected total in the same way makes both sides round alike.
	EXPECT_EQ(monitor(Performance::MEMORY_DYNAMIC), float(MemoryPool::total_memory));
	EXPECT_EQ(monitor(Performance::MEMORY_DYNAMIC_MAX), float(MemoryPool::max_memory));

	// Other objects are alive in the binary, this test's Performance among them, so the count is
	// checked by its change: two more, then back.
	const float objects = monitor(Performance::OBJECT_COUNT);
	EXPECT_EQ(objects, float(ObjectDB::get_object_count()));
	Object *a = memnew(Object);
	Object *b = memnew(Object);
	EXPECT_EQ(monitor(Performance::OBJECT_COUNT), objects + 2);
	memdelete(a);
	memdelete(b);
	EXPECT_EQ(monitor(Performance::OBJECT_COUNT), objects);

	MessageQueue *queue = MessageQueue::get_singleton();
	ASSERT_NE(queue, nullptr);
	// Any call with an argument will do: it only has to take up room in the queue's buffer.
	queue->push_call(performance, "get_monitor", 0);
	queue->flush();
	// Read after the flush has emptied the queue, so a figure above zero must be the peak and not
	// the current use.
	const float buffer_max = monitor(Performance::MEMORY_MESSAGE_BUFFER_MAX);
	EXPECT_GT(buffer_max, 0.0f);
	EXPECT_EQ(buffer_max, float(queue->get_max_buffer_usage()));
	// A peak: a later empty flush does not lower it.
	queue->flush();
	EXPECT_EQ(monitor(Performance::MEMORY_MESSAGE_BUFFER_MAX), buffer_max);

	// Only resources with a path are in the cache.
	const float resources = monitor(Performance::OBJECT_RESOURCE_COUNT);
	EXPECT_EQ(resources, float(ResourceCache::get_cached_resource_count()));
	{
		// Two resources are made but only one gets a path, so the count rises by one. Both
		// references end with this block, which takes the cached one out again.
		Ref<Resource> unnamed;
		unnamed.instance();
		Ref<Resource> cached;
		cached.instance();
		cached->set_path("res://performance_monitor_test.tres");
		EXPECT_EQ(monitor(Performance::OBJECT_RESOURCE_COUNT), resources + 1);
	}
	EXPECT_EQ(monitor(Performance::OBJECT_RESOURCE_COUNT), resources);

	// Without a scene tree as the main loop there are no nodes.
	EXPECT_EQ(monitor(Performance::OBJECT_NODE_COUNT), 0.0f);
	// A main loop that is not a scene tree must read 0 as well, just like having no main loop.
	MainLoop *plain = memnew(MainLoop);
	TestOS::get_test_singleton()->set_test_main_loop(plain);
	EXPECT_EQ(monitor(Performance::OBJECT_NODE_COUNT), 0.0f);
	// Detached before it is deleted, so that the OS object is not left pointing at freed memory.
	TestOS::get_test_singleton()->set_test_main_loop(nullptr);
	memdelete(plain);
}

// The node counts of a scene tree main loop: the root alone, with two nodes
// added, and after one of them left. Printed for the parent to match.
void report_tree_node_counts() {
	// Nothing made in this function is deleted: it runs only in a child process, which ends with
	// _exit.
	if (!ProjectSettings::get_singleton()) {
		memnew(ProjectSettings);
	}
	tandu_test::register_scene_types_with_server();
	Performance *performance = memnew(Performance);
	SceneTree *tree = memnew(SceneTree);
	TestOS::get_test_singleton()->set_test_main_loop(tree);
	// The root enters the tree when the main loop starts.
	tree->init();

	const int alone = int(performance->get_monitor(Performance::OBJECT_NODE_COUNT));
	Node *a = memnew(Node);
	Node *b = memnew(Node);
	tree->get_root()->add_child(a);
	a->add_child(b);
	const int grown = int(performance->get_monitor(Performance::OBJECT_NODE_COUNT));
	// Node b still exists after this but is outside the tree. The count falls from 3 to 2, so it
	// covers the nodes in the tree and not all that are allocated.
	a->remove_child(b);
	const int shrunk = int(performance->get_monitor(Performance::OBJECT_NODE_COUNT));
	// Goes to stderr because that is the stream EXPECT_EXIT matches its pattern against.
	fprintf(stderr, "nodes %d %d %d\n", alone, grown, shrunk);
	fflush(stderr);
	_exit(0);
}

// In a child process: the scene classes registered here would stay for the
// start-up tests of this binary, which bring them up themselves.
TEST(PerformanceDeathTest, NodeCountFollowsASceneTreeMainLoop) {
	// The root alone is 1, with a and b it is 3, and without b it is 2.
	EXPECT_EXIT(report_tree_node_counts(), ::testing::ExitedWithCode(0), "nodes 1 3 2");
}

// Servers whose statistics are their selector plus an offset, so each
// monitor shows which selector it asked for.
class InfoRenderingServer : public tandu_test::RecordingVisualServer {
public:
	// The bases 100, 200 and 300 keep the servers apart: 105 can only be selector 5 of the
	// rendering server, and 201 only selector 1 of the 2D physics server.
	int get_render_info(RenderInfo p_info) override { return 100 + int(p_info); }
};

// The simulation calls do nothing here, since only the statistics matter to the test.
class InfoPhysics2DServer : public tandu_test::LoggingPhysics2DServer {
public:
	void init() override {}
	void step(float p_step) override {}
	void sync() override {}
	void flush_queries() override {}
	void end_sync() override {}
	void finish() override {}
	int get_process_info(ProcessInfo p_info) override { return 200 + int(p_info); }
};

class InfoPhysicsServer : public tandu_test::LoggingPhysicsServer {
public:
	void init() override {}
	void step(float p_step) override {}
	void sync() override {}
	void flush_queries() override {}
	void finish() override {}
	int get_process_info(ProcessInfo p_info) override { return 300 + int(p_info); }
};

TEST_F(PerformanceTest, ServerFiguresComeFromTheirSelectors) {
	struct Case {
		Performance::Monitor monitor;
		float expected;
	};
	const Case cases[] = {
		{ Performance::RENDER_OBJECTS_IN_FRAME, 100 },
		{ Performance::RENDER_VERTICES_IN_FRAME, 101 },
		{ Performance::RENDER_MATERIAL_CHANGES_IN_FRAME, 102 },
		{ Performance::RENDER_SHADER_CHANGES_IN_FRAME, 103 },
		{ Performance::RENDER_SURFACE_CHANGES_IN_FRAME, 104 },
		{ Performance::RENDER_DRAW_CALLS_IN_FRAME, 105 },
		// The memory monitors take the server's selectors 7, 8, 9, then 6.
		{ Performance::RENDER_VIDEO_MEM_USED, 107 },
		{ Performance::RENDER_TEXTURE_MEM_USED, 108 },
		{ Performance::RENDER_VERTEX_MEM_USED, 109 },
		{ Performance::RENDER_USAGE_VIDEO_MEM_TOTAL, 106 },
		{ Performance::PHYSICS_2D_ACTIVE_OBJECTS, 200 },
		{ Performance::PHYSICS_2D_COLLISION_PAIRS, 201 },
		{ Performance::PHYSICS_2D_ISLAND_COUNT, 202 },
		{ Performance::PHYSICS_3D_ACTIVE_OBJECTS, 300 },
		{ Performance::PHYSICS_3D_COLLISION_PAIRS, 301 },
		{ Performance::PHYSICS_3D_ISLAND_COUNT, 302 },
		{ Performance::AUDIO_OUTPUT_LATENCY, 0 },
	};

	// Without the servers every figure reads 0.
	for (const Case &c : cases) {
		// This pass has to come before the servers are made, since they are found through their
		// singletons.
		EXPECT_EQ(monitor(c.monitor), 0.0f) << c.monitor;
	}

	// Nothing is handed to Performance: making a server is enough for the monitors to find it.
	InfoRenderingServer *rendering = memnew(InfoRenderingServer);
	InfoPhysics2DServer *physics_2d = memnew(InfoPhysics2DServer);
	InfoPhysicsServer *physics = memnew(InfoPhysicsServer);
	AudioServer *audio = memnew(AudioServer);
	for (const Case &c : cases) {
		EXPECT_EQ(monitor(c.monitor), c.expected) << c.monitor;
	}
	// The servers go in the reverse order of their making, so none is left for later tests.
	memdelete(audio);
	memdelete(physics);
	memdelete(physics_2d);
	memdelete(rendering);
}

// Does not use the fixture, whose own instance would already hold the singleton and would be
// deleted again in TearDown.
TEST(Performance, DeletingTheInstanceClearsTheSingleton) {
	Performance *performance = memnew(Performance);
	EXPECT_EQ(Performance::get_singleton(), performance);
	memdelete(performance);
	EXPECT_EQ(Performance::get_singleton(), nullptr);
}

} // namespace
