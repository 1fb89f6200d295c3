/*
 * Checks the rendering server's front against a backend that records the calls it receives instead
 * of drawing. Tests clear that record, call the server, then compare the names, order or values
 * left in it; where a result stays inside the server, they query its own state instead. Between
 * them they cover the steps of a frame, which calls mark the server as changed, where a freed
 * handle goes, and callbacks and meshes that outlive a single call.
 */
#include "servers/visual/visual_server_raster.h"

#include "core/class_db.h"
#include "core/project_settings.h"
#include "servers/visual/visual_server_canvas.h"
#include "servers/visual/visual_server_globals.h"
#include "servers/visual/visual_server_scene.h"
#include "support/recording_server_test.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using tandu_test::BackendCall;
using tandu_test::RecordingBackend;
using tandu_test::RecordingRasterizer;
typedef DodazoRuzudu VS;

namespace {

class RasterTest : public tandu_test::RecordingServerTest {
protected:
	// The abstract server is registered as a virtual class, which ClassDB does not instantiate,
	// and the concrete one as an ordinary class.
	static void SetUpTestSuite() {
		RecordingServerTest::SetUpTestSuite();
		ClassDB::register_virtual_class<DodazoRuzudu>();
		ClassDB::register_class<DodazoRuzuduRaster>();
	}
};

TEST_F(RasterTest, AFrameWithoutViewportsStillRunsEveryStep) {
	// Set-up may already have recorded calls, and the indices used below count from the start of
	// the frame.
	backend.calls.clear();
	server->black_bars_set_margins(7, 0, 7, 0);
	server->draw(false, 0.5);
	// The comparison is exact, so an extra, missing or reordered step fails here.
	EXPECT_EQ(backend.names(), (std::vector<std::string>{ "begin_frame", "storage.update_dirty_resources", "canvas.draw_window_margins", "end_frame" }));
	EXPECT_EQ(backend.calls[2].value, 7);
	// The value recorded for end_frame matches the false given to draw: no buffer swap.
	EXPECT_EQ(backend.calls[3].value, 0);
}

struct CountCase {
	const char *name;
	// A std::function rather than a plain pointer, because two of the cases capture the viewport.
	std::function<void(DodazoRuzudu *, RID, RID)> call;
	bool counts;
};

TEST_F(RasterTest, ChangesAreCountedByWhatAffectsDrawing) {
	const RID texture = server->texture_create();
	const RID item = server->canvas_item_create();
	const RID viewport = server->viewport_create();
	// What counts is the call, not its outcome: environment_set_bg_color counts even with an empty
	// handle. Queries and creation do not count, and neither do the clear colour, the margins or a
	// free of an empty handle.
	const CountCase cases[] = {
		{ "texture_set_path", [](DodazoRuzudu *vs, RID t, RID) { vs->texture_set_path(t, "res://a.png"); }, true },
		{ "texture_get_width", [](DodazoRuzudu *vs, RID t, RID) { vs->texture_get_width(t); }, false },
		{ "texture_create", [](DodazoRuzudu *vs, RID, RID) { vs->texture_create(); }, false },
		{ "canvas_item_set_z_index", [](DodazoRuzudu *vs, RID, RID i) { vs->canvas_item_set_z_index(i, 3); }, true },
		{ "viewport_set_size", [&](DodazoRuzudu *vs, RID, RID) { vs->viewport_set_size(viewport, 8, 8); }, true },
		{ "viewport_get_texture", [&](DodazoRuzudu *vs, RID, RID) { vs->viewport_get_texture(viewport); }, false },
		{ "environment_set_bg_color", [](DodazoRuzudu *vs, RID, RID) { vs->environment_set_bg_color(RID(), Color()); }, true },
		{ "camera_set_transform", [](DodazoRuzudu *vs, RID, RID) { vs->camera_set_transform(RID(), Transform()); }, true },
		{ "instances_cull_aabb", [](DodazoRuzudu *vs, RID, RID) { vs->instances_cull_aabb(AABB(), RID()); }, false },
		{ "set_boot_image", [](DodazoRuzudu *vs, RID, RID) { vs->set_boot_image(Ref<Image>(), Color(), false); }, true },
		{ "set_default_clear_color", [](DodazoRuzudu *vs, RID, RID) { vs->set_default_clear_color(Color()); }, false },
		{ "black_bars_set_margins", [](DodazoRuzudu *vs, RID, RID) { vs->black_bars_set_margins(1, 1, 1, 1); }, false },
		{ "free", [](DodazoRuzudu *vs, RID, RID) { vs->free(RID()); }, false },
	};
	for (const CountCase &c : cases) {
		SCOPED_TRACE(c.name);
		// Drawing resets the changed state, so no case inherits a change from the one before; the
		// check that follows proves it.
		server->draw(false, 0);
		EXPECT_FALSE(server->has_changed());
		c.call(server, texture, item);
		EXPECT_EQ(server->has_changed(), c.counts);
	}
}

// The handle's kind picks the one part that frees it: no other part is
// asked, and a handle of no known kind reaches none.
TEST_F(RasterTest, FreeGoesStraightToThePartOfTheHandlesKind) {
	const RID texture = server->texture_create();
	const RID canvas = server->canvas_create();
	const RID viewport = server->viewport_create();
	const RID scenario = server->scenario_create();
	const RID environment = server->environment_create();
	// Made without base or scenario, so freeing the scenario earlier in the table does not touch
	// it.
	const RID instance = server->instance_create();
	struct Case {
		const char *name;
		RID rid;
		std::vector<std::string> calls;
	};
	// The order matters: the texture is freed a second time near the end and still reaches
	// storage, since the route depends on the handle's kind and not on whether it is still alive.
	// A canvas is held by the server alone, hence its empty list.
	const Case cases[] = {
		{ "texture", texture, { "storage.free" } },
		{ "canvas", canvas, {} },
		// The viewport frees its render target and shadow atlas.
		{ "viewport", viewport, { "storage.free", "scene.free" } },
		// The scenario frees its probe shadow atlas and reflection atlas.
		{ "scenario", scenario, { "scene.free", "scene.free" } },
		{ "environment", environment, { "scene.free" } },
		// The instance brings the dirty ones up to date before and after.
		{ "instance", instance, { "storage.update_dirty_resources", "storage.update_dirty_resources" } },
		{ "texture again", texture, { "storage.free" } },
		{ "unknown", RID(), {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		backend.calls.clear();
		EXPECT_NO_REPORT(server->free(c.rid));
		EXPECT_EQ(backend.names(), c.calls);
	}
	// The call lists cannot show that server-side objects are gone, so they are looked up. For the
	// canvas this is the only proof.
	EXPECT_EQ(DodazoRuzuduGlobals::canvas->get_canvas(canvas), nullptr);
	EXPECT_EQ(DodazoRuzuduGlobals::viewport->get_viewport(viewport), nullptr);
	EXPECT_EQ(DodazoRuzuduGlobals::scene->get_scenario(scenario), nullptr);
	EXPECT_EQ(DodazoRuzuduGlobals::scene->get_instance(instance), nullptr);
	EXPECT_FALSE(DodazoRuzuduGlobals::scene_render->is_environment(environment));
}

TEST_F(RasterTest, FrameDrawnCallbacksRunOnceAfterTheNextFrame) {
	Object *first = memnew(Object);
	Object *second = memnew(Object);
	Object *gone = memnew(Object);
	// set_block_signals serves as the callback because is_blocking_signals then shows whether it
	// ran.
	server->request_frame_drawn_callback(first, "set_block_signals", true);
	server->request_frame_drawn_callback(gone, "set_block_signals", true);
	server->request_frame_drawn_callback(second, "set_block_signals", true);
	server->request_frame_drawn_callback(second, "no_such_method", 1);
	// Deleted while its callback is still waiting. The frame has to pass over it silently: the
	// single report expected below belongs to no_such_method.
	memdelete(gone);
	// A request only queues; nothing is called before a frame is drawn.
	EXPECT_FALSE(first->is_blocking_signals());

	tandu_test::ReportCapture capture;
	server->draw(false, 0);
	EXPECT_TRUE(first->is_blocking_signals());
	EXPECT_TRUE(second->is_blocking_signals());
	ASSERT_EQ(capture.messages().size(), 1u);
	// rfind with position 0 can match only at the start, so this tests the message's prefix.
	EXPECT_EQ(capture.messages()[0].rfind("Error calling frame drawn function: ", 0), 0u) << capture.messages()[0];

	// Each ran once: nothing is left for the next frame.
	first->set_block_signals(false);
	// The flag was put back to false just before, so a callback left in the queue would show by
	// turning it true again.
	server->draw(false, 0);
	EXPECT_FALSE(first->is_blocking_signals());
	// A null object is refused at the request, not later in the frame.
	EXPECT_REPORT(server->request_frame_drawn_callback(nullptr, "set_block_signals", true), "Parameter ' p_where ' is null.");
	memdelete(first);
	memdelete(second);
}

TEST_F(RasterTest, TheTestCubeIsCachedAndFreedAtFinish) {
	const RID cube = server->get_test_cube();
	EXPECT_TRUE(cube.is_valid());
	// The cube is made on the first request; later ones answer the same handle.
	EXPECT_EQ(server->get_test_cube(), cube);
	backend.calls.clear();
	server->finish();
	// The cube has to be released before the backend is finalized, as its storage belongs to the
	// backend.
	EXPECT_EQ(backend.names(), (std::vector<std::string>{ "storage.free", "finalize" }));
	EXPECT_EQ(backend.calls[0].rid, cube);
	// finish() has shut the server down, so it is started again before the fixture's own
	// tear-down.
	server->init();
}

TEST_F(RasterTest, LightCreatorsNameTheirKind) {
	backend.calls.clear();
	server->directional_light_create();
	server->omni_light_create();
	server->spot_light_create();
	// The three creators share one backend call, so three lights leave three records of it.
	EXPECT_EQ(backend.count("storage.light_create"), 3u);
}

} // namespace
