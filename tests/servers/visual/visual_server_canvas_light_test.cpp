/*
 * Checks the canvas lights and their occluders by driving the server against a backend that
 * records its calls. Results are read in three ways: the number of recorded backend calls, the
 * error reports, and the fields of the light and occluder objects behind the RIDs. The fixture
 * prepares one active viewport on the screen with one canvas, so that a draw reaches what a test
 * attaches to that canvas. Calls pile up from the setup on, so a test clears them before the step
 * it counts.
 */
#include "servers/visual/visual_server_canvas.h"

#include "core/project_settings.h"
#include "servers/visual/visual_server_globals.h"
#include "servers/visual/visual_server_raster.h"
#include "support/pool_records_scope.h"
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
typedef RasterizerCanvas::Light Light;
typedef RasterizerCanvas::LightOccluderInstance Occluder;

namespace {

class CanvasLightTest : public tandu_test::RecordingServerTest {
protected:
	RID viewport;
	RID canvas;

	// The base class goes first, since server is used right after it. The viewport covers 100 by
	// 100 pixels of the screen, and the tests place their lights inside or outside that area.
	void SetUp() override {
		RecordingServerTest::SetUp();
		viewport = server->viewport_create();
		server->viewport_set_size(viewport, 100, 100);
		server->viewport_set_active(viewport, true);
		server->viewport_attach_to_screen(viewport, Rect2(0, 0, 100, 100), 0);
		canvas = server->canvas_create();
		server->viewport_attach_canvas(viewport, canvas);
	}

	// Looks behind a RID at the object itself, for state that the server's interface does not give
	// out. The pointer stays owned by the canvas server.
	static Light *light(RID p_light) { return DodazoRuzuduGlobals::canvas->get_light(p_light); }
	static Occluder *occluder(RID p_occluder) { return DodazoRuzuduGlobals::canvas->get_occluder(p_occluder); }

	// A textured light on the canvas at p_pos; the recording storage gives
	// every texture 64 by 64 pixels.
	RID add_light(const Vector2 &p_pos) {
		// The light is never switched on here, so the tests that draw depend on a new light being
		// enabled. The texture sets its extent: 64 by 64 pixels centred on p_pos.
		const RID rid = server->canvas_light_create();
		server->canvas_light_attach_to_canvas(rid, canvas);
		server->canvas_light_set_texture(rid, server->texture_create());
		server->canvas_light_set_transform(rid, Transform2D(0, p_pos));
		return rid;
	}
};

TEST_F(CanvasLightTest, ShadowBuffersFollowTheSwitchAndTheSize) {
	const RID l = server->canvas_light_create();
	// From here on the counts start at zero. The totals below are running ones, as nothing is
	// cleared between the steps.
	backend.calls.clear();
	server->canvas_light_set_shadow_enabled(l, true);
	// Enabling a shadow that is already on must not create a second buffer.
	server->canvas_light_set_shadow_enabled(l, true);
	EXPECT_EQ(backend.count("storage.canvas_light_shadow_buffer_create"), 1u);
	// 48 is not a power of two and is raised to the next one, 64. The shadow is on, so the new
	// size replaces the buffer at once and the count goes to 2. Asking for 64 afterwards changes
	// nothing and creates nothing.
	server->canvas_light_set_shadow_buffer_size(l, 48);
	EXPECT_EQ(light(l)->shadow_buffer_size, 64);
	EXPECT_EQ(backend.count("storage.canvas_light_shadow_buffer_create"), 2u);
	server->canvas_light_set_shadow_buffer_size(l, 64);
	EXPECT_EQ(backend.count("storage.canvas_light_shadow_buffer_create"), 2u);
	// Sizes from 32 to 16384 are taken, and the bounds are tested before any rounding.
	EXPECT_REPORT(server->canvas_light_set_shadow_buffer_size(l, 20000), "Condition ' p_size < 32 || p_size > 16384 ' is true.");
	EXPECT_REPORT(server->canvas_light_set_shadow_gradient_length(l, -1), "Condition ' p_length < 0 ' is true.");
	// Switching the shadow off gives up the buffer and leaves its RID invalid.
	server->canvas_light_set_shadow_enabled(l, false);
	EXPECT_FALSE(light(l)->shadow_buffer.is_valid());
	EXPECT_REPORT(server->canvas_light_set_energy(RID(), 2), "Condition ' !clight ' is true.");
}

// A mode, filter or cull mode outside its list is refused and the last
// one given stays.
TEST_F(CanvasLightTest, ValuesOutsideTheirListsAreRefused) {
	const RID l = server->canvas_light_create();
	const RID poly = server->canvas_occluder_polygon_create();
	const RID occ = server->canvas_light_occluder_create();
	// The polygon's cull mode is not read directly. The occluder keeps a copy in cull_cache, so it
	// must be tied to the polygon for the checks below.
	server->canvas_light_occluder_set_polygon(occ, poly);
	// These three values are what the refused calls must leave in place.
	server->canvas_light_set_mode(l, VS::CANVAS_LIGHT_MODE_SUB);
	server->canvas_light_set_shadow_filter(l, VS::CANVAS_LIGHT_FILTER_PCF5);
	server->canvas_occluder_polygon_set_cull_mode(poly, VS::CANVAS_OCCLUDER_POLYGON_CULL_CLOCKWISE);
	// The call is kept as a function so that it runs only inside EXPECT_REPORT, where its message
	// is caught.
	struct Case {
		std::function<void()> set;
		const char *report;
	};
	// Each list is tried at both ends: with its size, the first number past the last entry, and
	// with -1. Four modes are numbered 0 to 3, so 4 is refused. The lambdas hold references to l
	// and poly, which outlive the loop.
	const Case cases[] = {
		{ [&]() { server->canvas_light_set_mode(l, VS::CanvasLightMode(4)); }, "Index int(p_mode)=4 out of size (CANVAS_LIGHT_MODES=4)" },
		{ [&]() { server->canvas_light_set_mode(l, VS::CanvasLightMode(-1)); }, "Index int(p_mode)=-1 out of size (CANVAS_LIGHT_MODES=4)" },
		{ [&]() { server->canvas_light_set_shadow_filter(l, VS::CanvasLightShadowFilter(6)); }, "Index int(p_filter)=6 out of size (CANVAS_LIGHT_FILTERS=6)" },
		{ [&]() { server->canvas_light_set_shadow_filter(l, VS::CanvasLightShadowFilter(-1)); }, "Index int(p_filter)=-1 out of size (CANVAS_LIGHT_FILTERS=6)" },
		{ [&]() { server->canvas_occluder_polygon_set_cull_mode(poly, VS::CanvasOccluderPolygonCullMode(3)); }, "Index int(p_mode)=3 out of size (OCCLUDER_CULL_MODES=3)" },
		{ [&]() { server->canvas_occluder_polygon_set_cull_mode(poly, VS::CanvasOccluderPolygonCullMode(-1)); }, "Index int(p_mode)=-1 out of size (OCCLUDER_CULL_MODES=3)" },
	};
	for (const Case &c : cases) {
		EXPECT_REPORT(c.set(), c.report);
	}
	// Read after all six refusals, so a setter that stored its value before reporting would show
	// here.
	EXPECT_EQ(light(l)->mode, VS::CANVAS_LIGHT_MODE_SUB);
	EXPECT_EQ(light(l)->shadow_filter, VS::CANVAS_LIGHT_FILTER_PCF5);
	EXPECT_EQ(occluder(occ)->cull_cache, VS::CANVAS_OCCLUDER_POLYGON_CULL_CLOCKWISE);
	// The last of each list is taken.
	server->canvas_light_set_mode(l, VS::CANVAS_LIGHT_MODE_MASK);
	server->canvas_light_set_shadow_filter(l, VS::CANVAS_LIGHT_FILTER_PCF13);
	server->canvas_occluder_polygon_set_cull_mode(poly, VS::CANVAS_OCCLUDER_POLYGON_CULL_COUNTER_CLOCKWISE);
	EXPECT_EQ(light(l)->mode, VS::CANVAS_LIGHT_MODE_MASK);
	EXPECT_EQ(light(l)->shadow_filter, VS::CANVAS_LIGHT_FILTER_PCF13);
	EXPECT_EQ(occluder(occ)->cull_cache, VS::CANVAS_OCCLUDER_POLYGON_CULL_COUNTER_CLOCKWISE);
}

TEST_F(CanvasLightTest, PolygonShapesBecomeSegmentsSharedWithTheirOccluders) {
	const RID poly = server->canvas_occluder_polygon_create();
	const RID occ = server->canvas_light_occluder_create();
	// The occluder is tied to the polygon while that still has no shape. The later changes must
	// therefore be passed on by the polygon, without the occluder being set again.
	server->canvas_light_occluder_set_polygon(occ, poly);
	PoolVector<Vector2> square;
	for (const Vector2 &p : { Vector2(0, 0), Vector2(4, 0), Vector2(4, 2), Vector2(0, 2) }) {
		square.push_back(p);
	}
	server->canvas_occluder_polygon_set_shape(poly, square, true);
	// The corners run from 0 to 4 in x and from 0 to 2 in y, which gives the box (0, 0, 4, 2).
	EXPECT_EQ(occluder(occ)->aabb_cache, Rect2(0, 0, 4, 2));
	server->canvas_occluder_polygon_set_cull_mode(poly, VS::CANVAS_OCCLUDER_POLYGON_CULL_CLOCKWISE);
	EXPECT_EQ(occluder(occ)->cull_cache, VS::CANVAS_OCCLUDER_POLYGON_CULL_CLOCKWISE);
	// An open shape is read as pairs of points, one pair to a segment. A single point has size & 1
	// = 1 and is refused.
	PoolVector<Vector2> odd;
	odd.push_back(Vector2());
	EXPECT_REPORT(server->canvas_occluder_polygon_set_shape(poly, odd, false), "Condition ' p_shape.size() & 1 ' is true.");

	// Freeing the polygon leaves its occluders without one.
	server->free(poly);
	// The occluder outlives the polygon, so both RIDs must be cleared or a later draw would follow
	// them to something freed.
	EXPECT_FALSE(occluder(occ)->polygon.is_valid());
	EXPECT_FALSE(occluder(occ)->polygon_buffer.is_valid());
}

// Segments that cannot be had leave the polygon with the shape it had.
TEST_F(CanvasLightTest, APolygonShapeWithoutMemoryKeepsTheOldShape) {
	const RID poly = server->canvas_occluder_polygon_create();
	const RID occ = server->canvas_light_occluder_create();
	server->canvas_light_occluder_set_polygon(occ, poly);
	PoolVector<Vector2> square;
	for (const Vector2 &p : { Vector2(0, 0), Vector2(4, 0), Vector2(4, 2), Vector2(0, 2) }) {
		square.push_back(p);
	}
	server->canvas_occluder_polygon_set_shape(poly, square, true);
	// The copy shares its memory with square until set writes to it, and then gets its own. This
	// has to happen before the scope below, because that separate copy needs pool memory too.
	PoolVector<Vector2> wide = square;
	wide.set(1, Vector2(8, 0));
	{
		// Both objects work until the closing brace, so the shape is set without pool records
		// while the reports are collected.
		tandu_test::PoolRecordsScope no_records;
		tandu_test::ReportCapture capture;
		server->canvas_occluder_polygon_set_shape(poly, wide, true);
		// The failed resize may report something of its own first, so only the last message is
		// compared. The assertion keeps back() from being called on an empty list.
		ASSERT_FALSE(capture.messages().empty());
		EXPECT_EQ(capture.messages().back(), "Condition ' lines.resize(segments * 2) != OK ' is true.");
	}
	// The wide shape would have given a box 8 across. A width of 4 shows that the old one is still
	// in place.
	EXPECT_EQ(occluder(occ)->aabb_cache, Rect2(0, 0, 4, 2));
}

TEST_F(CanvasLightTest, LightsInReachAreUpdatedAndCastShadowsOnTheOccluders) {
	// With 64 by 64 textures near covers 18 to 82 on both axes, inside the 100 by 100 viewport.
	// The other covers 468 to 532 and lies wholly outside.
	const RID near = add_light(Vector2(50, 50));
	const RID far = add_light(Vector2(500, 500));
	server->canvas_light_set_shadow_enabled(near, true);
	const RID poly = server->canvas_occluder_polygon_create();
	// The segment from (40, 40) to (60, 40) lies within the square of near, and its occluder is
	// attached to the same canvas as the light.
	PoolVector<Vector2> segment;
	segment.push_back(Vector2(40, 40));
	segment.push_back(Vector2(60, 40));
	server->canvas_occluder_polygon_set_shape_as_lines(poly, segment);
	const RID occ = server->canvas_light_occluder_create();
	server->canvas_light_occluder_set_polygon(occ, poly);
	server->canvas_light_occluder_attach_to_canvas(occ, canvas);

	backend.calls.clear();
	server->draw(false, 0);
	// Every enabled textured light is updated; only the one in reach casts.
	EXPECT_EQ(backend.count("canvas.light_internal_update"), 2u);
	EXPECT_EQ(backend.count("canvas.canvas_light_shadow_buffer_update"), 1u);
	// rect_cache is relative to the light: half of 64 on each side of its origin, hence -32. The
	// place on the canvas is kept apart in light_pos.
	EXPECT_EQ(light(near)->rect_cache, Rect2(-32, -32, 64, 64));
	EXPECT_EQ(light(near)->light_pos, Vector2(50, 50));
	// The transform is cached for the light out of reach as well.
	EXPECT_EQ(light(far)->xform_cache.get_origin(), Vector2(500, 500));
}

TEST_F(CanvasLightTest, MaskingLightsMarkTheItemsTheyTouch) {
	// The light covers -22 to 42 on both axes, so both items lie under it and only their light
	// masks tell them apart.
	const RID mask = add_light(Vector2(10, 10));
	server->canvas_light_set_mode(mask, VS::CANVAS_LIGHT_MODE_MASK);
	const RID touched = server->canvas_item_create();
	server->canvas_item_set_parent(touched, canvas);
	server->canvas_item_add_rect(touched, Rect2(0, 0, 10, 10), Color(1, 1, 1, 1));
	const RID other_mask = server->canvas_item_create();
	server->canvas_item_set_parent(other_mask, canvas);
	server->canvas_item_add_rect(other_mask, Rect2(0, 0, 10, 10), Color(1, 1, 1, 1));
	// The mask 2 has only the second bit set, which the light's default mask does not share. The
	// item touched keeps its default mask and does match.
	server->canvas_item_set_light_mask(other_mask, 2);
	// The marks are set while drawing, so they can be read only after this call.
	server->draw(false, 0);
	EXPECT_TRUE(DodazoRuzuduGlobals::canvas->get_item(touched)->light_masked);
	EXPECT_FALSE(DodazoRuzuduGlobals::canvas->get_item(other_mask)->light_masked);
}

TEST_F(CanvasLightTest, FreeingACanvasDetachesItsLightsAndOccluders) {
	const RID l = add_light(Vector2());
	const RID occ = server->canvas_light_occluder_create();
	server->canvas_light_occluder_attach_to_canvas(occ, canvas);
	// The canvas goes first, while the light and the occluder are still attached. Both must
	// survive it with their canvas RID cleared.
	server->free(canvas);
	EXPECT_FALSE(light(l)->canvas.is_valid());
	EXPECT_FALSE(occluder(occ)->canvas.is_valid());
	backend.calls.clear();
	server->free(l);
	// The light can still be freed after its canvas, and its backend part is released exactly
	// once.
	EXPECT_EQ(backend.count("canvas.light_internal_free"), 1u);
}

} // namespace
