/*
 * Drives the canvas through the server's public calls against a recording backend, then checks
 * either the commands stored on an item or the item lists a drawn frame hands to the renderer. The
 * fixture sets up one viewport with one canvas; tests hang items under that canvas, call frame()
 * to draw, and compare the recorded lists by item address. Values such as final clips and
 * look-ahead links are read from the items after a frame has been drawn. Refused calls are checked
 * by the exact text of their report, so rewording a condition in the canvas code changes what
 * these tests expect.
 */
#include "servers/visual/visual_server_canvas.h"

#include "core/project_settings.h"
#include "servers/visual/visual_server_globals.h"
#include "servers/visual/visual_server_raster.h"
#include "support/memory_cap.h"
#include "support/recording_server_test.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using tandu_test::BackendCall;
using tandu_test::RecordingBackend;
using tandu_test::RecordingRasterizer;
typedef DodazoRuzudu VS;
typedef RasterizerCanvas::Item RItem;
// The canvas's item, which carries the parent and child links. It converts to RItem, so its
// address can be compared directly with the entries of a recorded list.
typedef DodazoRuzuduCanvas::Item CItem;

namespace {

template <class T>
Vector<T> vec(std::initializer_list<T> p_values) {
	Vector<T> v;
	for (const T &value : p_values) {
		v.push_back(value);
	}
	return v;
}

// Gives each test a 100 by 100 viewport shown on screen 0 with a single empty canvas. The culling
// test relies on that size: an item at (500, 500) lies outside it.
class CanvasTest : public tandu_test::RecordingServerTest {
protected:
	RID viewport;
	RID canvas;

	void SetUp() override {
		RecordingServerTest::SetUp();
		viewport = server->viewport_create();
		server->viewport_set_size(viewport, 100, 100);
		server->viewport_set_active(viewport, true);
		server->viewport_attach_to_screen(viewport, Rect2(0, 0, 100, 100), 0);
		canvas = server->canvas_create();
		server->viewport_attach_canvas(viewport, canvas);
	}

	// Looks the item up afresh on each call. A handle has to be live here, because callers
	// dereference the result at once.
	static CItem *item(RID p_item) { return DodazoRuzuduGlobals::canvas->get_item(p_item); }

	// An item under p_parent holding one 10 by 10 rectangle at p_pos.
	RID add_item(RID p_parent, const Vector2 &p_pos = Vector2(), bool p_commands = true) {
		const RID rid = server->canvas_item_create();
		server->canvas_item_set_parent(rid, p_parent);
		server->canvas_item_set_transform(rid, Transform2D(0, p_pos));
		// Without the rectangle the item has no commands at all, which the backbuffer test uses to
		// show that an item can be listed for its copy alone.
		if (p_commands) {
			server->canvas_item_add_rect(rid, Rect2(0, 0, 10, 10), Color(1, 1, 1, 1));
		}
		return rid;
	}

	// The item lists the frame handed over, one per z level drawn.
	std::vector<BackendCall> frame() {
		// Drops what earlier frames recorded; otherwise the result would mix their lists, and
		// possibly items freed since, with those of this draw.
		backend.calls.clear();
		server->draw(false, 0);
		return backend.of("canvas.canvas_render_items");
	}

	template <class T>
	const T *last_command(RID p_item) {
		const Vector<RItem::Command *> &commands = item(p_item)->commands;
		// The cast is unchecked, so T must be the type of the command added last. An item with no
		// commands gives null.
		return commands.size() ? static_cast<const T *>(commands[commands.size() - 1]) : nullptr;
	}
};

TEST_F(CanvasTest, PolylinesBecomeLinesOrTriangleStrips) {
	const RID it = server->canvas_item_create();
	const Vector<Vector2> three = vec<Vector2>({ Vector2(0, 0), Vector2(10, 0), Vector2(10, 10) });

	// Width 1 without antialiasing keeps the three points as plain lines and builds no strip. The
	// empty colour array is stored as one white entry.
	server->canvas_item_add_polyline(it, three, Vector<Color>(), 1, false);
	const RItem::CommandPolyLine *thin = last_command<RItem::CommandPolyLine>(it);
	EXPECT_EQ(thin->lines.size(), 3);
	EXPECT_EQ(thin->triangles.size(), 0);
	ASSERT_EQ(thin->line_colors.size(), 1);
	EXPECT_EQ(thin->line_colors[0], Color(1, 1, 1, 1));

	// Width 2 builds a strip with two vertices per point, so 3 points give 6. Antialiasing adds an
	// outline of the same length.
	server->canvas_item_add_polyline(it, three, Vector<Color>(), 2, true);
	const RItem::CommandPolyLine *wide = last_command<RItem::CommandPolyLine>(it);
	ASSERT_EQ(wide->triangles.size(), 6);
	ASSERT_EQ(wide->lines.size(), 6);
	// The first point's offset is the first segment's normal, width/2 long.
	EXPECT_EQ(wide->triangles[0], Vector2(0, -1));
	// The second vertex of each pair lies on the opposite side of the line: the first segment runs
	// along x, so the two offsets are (0, -1) and (0, 1).
	EXPECT_EQ(wide->triangles[1], Vector2(0, 1));
	EXPECT_EQ(wide->lines[0], Vector2(0, -1));
	// The outline goes along one side and comes back along the other, so its first and last
	// entries are both sides of the first point.
	EXPECT_EQ(wide->lines[5], Vector2(0, 1));

	// Three colours for two points match neither accepted count. A polyline then falls back to a
	// single colour, whereas a primitive or polygon in the same position is refused.
	server->canvas_item_add_polyline(it, vec<Vector2>({ Vector2(), Vector2(1, 1) }), vec<Color>({ Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1) }), 1, false);
	EXPECT_EQ(last_command<RItem::CommandPolyLine>(it)->line_colors.size(), 1);

	// A multiline shares the polyline's command type and is told apart by its flag. It is recorded
	// without antialiasing even though the last argument is true.
	server->canvas_item_add_multiline(it, three, Vector<Color>(), 1, true);
	EXPECT_TRUE(last_command<RItem::CommandPolyLine>(it)->multiline);
	EXPECT_FALSE(last_command<RItem::CommandPolyLine>(it)->antialiased);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
using CanvasDeathTest = CanvasTest;

// A wide polyline whose strip cannot be had (its points are had, twice as
// many vertices are not: an address space capped above what is mapped) is
// refused with a report and goes, leaving the item without it. It runs in a
// process of its own; the sanitizers' allocators end the process on a
// failed allocation.
TEST_F(CanvasDeathTest, APolylineWhoseStripCannotBeHadIsNotKept) {
	// This style starts the test program again for the child process, which runs this test from
	// its beginning, so the setup below is repeated there before the capped call.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	const RID it = server->canvas_item_create();
	Vector<Vector2> points;
	// 131072 points, whose strip needs 262144 vertices. The points are allocated before the cap
	// applies, so the larger request is the one left to fail.
	ASSERT_EQ(points.resize(1 << 17), OK);
	for (int i = 0; i < points.size(); i++) {
		points.write_proxy[i] = Vector2(i, 0);
	}
	EXPECT_EXIT(tandu_test::run_under_a_memory_cap([&] {
		tandu_test::ReportCapture capture;
		// Counted just before the call. An equal count afterwards shows that the half-built
		// command and whatever arrays it had obtained were released.
		const uint64_t live = Memory::get_alloc_count();
		DodazoRuzuduGlobals::canvas->canvas_item_add_polyline(it, points, Vector<Color>(), 2, true);
		const std::vector<std::string> messages = capture.messages();
		// Only the last report is compared, so a failed allocation may make reports of its own
		// before the refusal.
		return Memory::get_alloc_count() == live && item(it)->commands.size() == 0 && !messages.empty() &&
				messages.back() == "Condition ' pline->triangles.resize(pc * 2) != OK ' is true.";
	}),
			::testing::ExitedWithCode(0), "");
	// Frees the item in the parent process; the capped call ran in the child and left this one
	// without commands.
	server->free(it);
}
#endif

TEST_F(CanvasTest, TextureRectanglesTurnSignsIntoFlags) {
	const RID it = server->canvas_item_create();
	// The width of -10 is stored as a size of 10 plus the horizontal flip flag, while the source
	// rectangle keeps the sign. Tiling sets the region flag too, although no region was passed.
	server->canvas_item_add_texture_rect(it, Rect2(0, 0, -10, 5), RID(), true, Color(1, 1, 1, 1), false, RID());
	const RItem::CommandRect *rect = last_command<RItem::CommandRect>(it);
	EXPECT_EQ(rect->rect.size, Vector2(10, 5));
	EXPECT_EQ(rect->source, Rect2(0, 0, -10, 5));
	EXPECT_EQ(rect->flags, RItem::CANVAS_RECT_TILE | RItem::CANVAS_RECT_REGION | RItem::CANVAS_RECT_FLIP_H);

	// Transposing swaps the stored size from 4 by 8 to 8 by 4. Both sizes are positive, so no flip
	// flag appears.
	server->canvas_item_add_texture_rect_region(it, Rect2(0, 0, 4, 8), RID(), Rect2(1, 2, 3, 4), Color(1, 1, 1, 1), true, RID(), true);
	rect = last_command<RItem::CommandRect>(it);
	EXPECT_EQ(rect->rect.size, Vector2(8, 4));
	EXPECT_EQ(rect->flags, RItem::CANVAS_RECT_REGION | RItem::CANVAS_RECT_TRANSPOSE | RItem::CANVAS_RECT_CLIP_UV);
}

struct BadCall {
	const char *name;
	// Takes the server and the item as arguments, which lets the table be built before the item
	// exists and lets a case ignore the item and pass an empty handle.
	std::function<void(DodazoRuzudu *, RID)> call;
	std::string message;
};

TEST_F(CanvasTest, CommandsThatWouldMakeTheRendererReadPastTheirArraysAreRefused) {
	const Vector<Vector2> four = vec<Vector2>({ Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1) });
	// One point more than a primitive may hold; four points are accepted at the end of this test.
	const Vector<Vector2> five = vec<Vector2>({ Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1), Vector2(0, 2) });
	// For four points the accepted counts are none, one for the whole shape, or one per point. Two
	// would leave the renderer reading past the colours.
	const Vector<Color> two_colors = vec<Color>({ Color(), Color() });
	// The bounds are probed just past their edge where possible: index 4 with vertices 0 to 3, or
	// 2 triangles, needing 6 indices, when 3 are given. The z case passes an empty handle as well,
	// so its message shows that the range is tested first.
	const BadCall cases[] = {
		{ "five-point primitive", [&](DodazoRuzudu *vs, RID it) { vs->canvas_item_add_primitive(it, five, Vector<Color>(), Vector<Vector2>(), RID(), 1, RID()); },
		  "Condition ' point_count == 0 || point_count > MAX_PRIMITIVE_POINTS ' is true." },
		{ "empty primitive", [&](DodazoRuzudu *vs, RID it) { vs->canvas_item_add_primitive(it, Vector<Vector2>(), Vector<Color>(), Vector<Vector2>(), RID(), 1, RID()); },
		  "Condition ' point_count == 0 || point_count > MAX_PRIMITIVE_POINTS ' is true." },
		{ "primitive with short colours", [&](DodazoRuzudu *vs, RID it) { vs->canvas_item_add_primitive(it, four, two_colors, Vector<Vector2>(), RID(), 1, RID()); },
		  "Condition ' p_colors.size() > 1 && p_colors.size() != point_count ' is true." },
		{ "polygon with short colours", [&](DodazoRuzudu *vs, RID it) { vs->canvas_item_add_polygon(it, four, two_colors, Vector<Vector2>(), RID(), RID(), false); },
		  "Condition ' p_colors.size() > 1 && p_colors.size() != point_count ' is true." },
		{ "polygon with short uvs", [&](DodazoRuzudu *vs, RID it) { vs->canvas_item_add_polygon(it, four, Vector<Color>(), vec<Vector2>({ Vector2() }), RID(), RID(), false); },
		  "Condition ' p_uvs.size() && p_uvs.size() != point_count ' is true." },
		{ "index past the points", [&](DodazoRuzudu *vs, RID it) { vs->canvas_item_add_triangle_array(it, vec<int>({ 0, 1, 4 }), four, Vector<Color>(), Vector<Vector2>(), Vector<int>(), Vector<float>(), RID(), -1, RID()); },
		  "Index indices[i]=4 out of size (vertex_count=4)" },
		{ "more triangles than given", [&](DodazoRuzudu *vs, RID it) { vs->canvas_item_add_triangle_array(it, vec<int>({ 0, 1, 2 }), four, Vector<Color>(), Vector<Vector2>(), Vector<int>(), Vector<float>(), RID(), 2, RID()); },
		  "Condition ' p_count != -1 && (p_count < 0 || int64_t(p_count) * 3 > available) ' is true." },
		{ "triangle colours of another count", [&](DodazoRuzudu *vs, RID it) { vs->canvas_item_add_triangle_array(it, Vector<int>(), five, two_colors, Vector<Vector2>(), Vector<int>(), Vector<float>(), RID(), -1, RID()); },
		  "Condition ' !p_colors.empty() && p_colors.size() != vertex_count && p_colors.size() != 1 ' is true." },
		{ "one-point polyline", [&](DodazoRuzudu *vs, RID it) { vs->canvas_item_add_polyline(it, vec<Vector2>({ Vector2() }), Vector<Color>(), 1, false); },
		  "Condition ' p_points.size() < 2 ' is true." },
		{ "z beyond the range, checked before the handle", [&](DodazoRuzudu *vs, RID) { vs->canvas_item_set_z_index(RID(), 5000); },
		  "Condition ' p_z < DodazoRuzudu::CANVAS_ITEM_Z_MIN || p_z > DodazoRuzudu::CANVAS_ITEM_Z_MAX ' is true." },
		{ "unknown item", [&](DodazoRuzudu *vs, RID) { vs->canvas_item_add_rect(RID(), Rect2(), Color()); }, "Condition ' !canvas_item ' is true." },
	};
	const RID it = server->canvas_item_create();
	for (const BadCall &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_REPORT(c.call(server, it), c.message);
		// The item is shared by all cases, so a command left behind by one refused call would also
		// fail the cases after it.
		EXPECT_EQ(item(it)->commands.size(), 0);
	}
	// The same shapes within bounds are recorded.
	server->canvas_item_add_triangle_array(it, Vector<int>(), vec<Vector2>({ Vector2(), Vector2(1, 0), Vector2(0, 1), Vector2(), Vector2(1, 0), Vector2(0, 1) }), Vector<Color>(), Vector<Vector2>(), Vector<int>(), Vector<float>(), RID(), 1, RID());
	// Six points are available but one triangle was asked for, so the command draws 3 of them.
	EXPECT_EQ(last_command<RItem::CommandPolygon>(it)->count, 3);
	server->canvas_item_add_primitive(it, four, vec<Color>({ Color() }), Vector<Vector2>(), RID(), 1, RID());
	EXPECT_EQ(item(it)->commands.size(), 2);
}

TEST_F(CanvasTest, TheLocalRectangleFollowsTheCommands) {
	const RID it = server->canvas_item_create();
	server->canvas_item_add_set_transform(it, Transform2D(0, Vector2(100, 0)));
	server->canvas_item_add_rect(it, Rect2(0, 0, 10, 10), Color());
	server->canvas_item_add_rect(it, Rect2(0, 0, 20, 5), Color());
	// The transform counts for the rectangle right after it only: (100, 0, 10, 10) merged with (0,
	// 0, 20, 5) spans x from 0 to 110 and y from 0 to 10. This call also caches the result, which
	// the next check depends on.
	EXPECT_EQ(item(it)->get_rect(), Rect2(0, 0, 110, 10));
	// A circle does not mark the rectangle dirty; a clear does.
	server->canvas_item_add_circle(it, Vector2(-50, 0), 5, Color());
	EXPECT_EQ(item(it)->get_rect(), Rect2(0, 0, 110, 10));
	server->canvas_item_clear(it);
	server->canvas_item_add_circle(it, Vector2(-50, 0), 5, Color());
	// Recomputed from the circle alone: centre (-50, 0) and radius 5 give a 10 by 10 box starting
	// at (-55, -5).
	EXPECT_EQ(item(it)->get_rect(), Rect2(-55, -5, 10, 10));
}

TEST_F(CanvasTest, ItemsAreListedPerZLevelInWalkOrder) {
	const RID parent = add_item(canvas);
	const RID behind = add_item(parent);
	const RID high = add_item(parent);
	const RID low = add_item(parent);
	server->canvas_item_set_draw_behind_parent(behind, true);
	server->canvas_item_set_z_index(parent, 1000);
	// Relative to the parent's 1000 this adds up to 5000, which is clamped to 4096, the level
	// expected for the last list.
	server->canvas_item_set_z_index(high, 4000);
	server->canvas_item_set_z_index(low, -4096);
	// Makes -4096 absolute. As a relative value it would land at 1000 - 4096 = -3096.
	server->canvas_item_set_z_as_relative_to_parent(low, false);

	const std::vector<BackendCall> lists = frame();
	ASSERT_EQ(lists.size(), 3u);
	EXPECT_EQ(lists[0].value, -4096);
	EXPECT_EQ(lists[0].items, std::vector<const RItem *>{ item(low) });
	EXPECT_EQ(lists[1].value, 1000);
	// The child drawn behind inherits level 1000 and comes before its parent in the same list.
	// Levels without items produce no list, hence three in total.
	EXPECT_EQ(lists[1].items, (std::vector<const RItem *>{ item(behind), item(parent) }));
	EXPECT_EQ(lists[2].value, 4096);
	EXPECT_EQ(lists[2].items, std::vector<const RItem *>{ item(high) });
}

// Each listed item's look-ahead is the item LIST_AHEAD further on in its own
// list of this frame, or null: never one of another list or of an earlier
// frame, which may be gone (the renderer reads the items it names).
TEST_F(CanvasTest, ListedItemsPointAheadOnlyWithinTheirOwnList) {
	const int ahead = RItem::LIST_AHEAD;
	std::vector<RID> items;
	// A run of 20 at z 0, three at z 5, then 12 more at z 0, walked in
	// that order.
	for (int i = 0; i < 35; i++) {
		items.push_back(add_item(canvas, Vector2(i, 0)));
		// The draw index pins the walk to creation order, which the run lengths below are counted
		// from.
		server->canvas_item_set_draw_index(items.back(), i);
		if (i >= 20 && i < 23) {
			server->canvas_item_set_z_index(items.back(), 5);
		}
	}
	// Accepts a null link anywhere but counts the others, so the caller must compare the total;
	// otherwise a list with no links at all would pass.
	auto check = [ahead](const std::vector<BackendCall> &p_lists) {
		int linked = 0;
		for (const BackendCall &list : p_lists) {
			for (size_t i = 0; i < list.items.size(); i++) {
				const RItem *expected = i + ahead < list.items.size() ? list.items[i + ahead] : nullptr;
				const RItem *link = list.items[i]->list_ahead;
				EXPECT_TRUE(link == nullptr || link == expected) << "z " << list.value << " item " << i;
				linked += link != nullptr;
			}
		}
		return linked;
	};
	std::vector<BackendCall> lists = frame();
	ASSERT_EQ(lists.size(), 2u);
	ASSERT_EQ(lists[0].items.size(), 32u);
	// Both runs at z 0 link within themselves; three items are too few.
	EXPECT_EQ(check(lists), (20 - ahead) + (12 - ahead));

	// One of the first run freed and one of the second moved to z 5: the
	// next frame's links name neither where it was, and the second run,
	// split into runs of 7 and 4, has none.
	server->free(items[15]);
	server->canvas_item_set_z_index(items[30], 5);
	lists = frame();
	ASSERT_EQ(lists.size(), 2u);
	ASSERT_EQ(lists[0].items.size(), 30u);
	// The first run is down to 19 items and is the only one long enough to link. The list holds 19
	// + 7 + 4 = 30.
	EXPECT_EQ(check(lists), 19 - ahead);
}

TEST_F(CanvasTest, HiddenAndTransparentItemsHideTheirSubtrees) {
	struct Case {
		const char *name;
		bool visible;
		float alpha;
		bool drawn;
	};
	// The two small alphas bracket the cutoff: 0.005 hides the item and 0.007 still draws it.
	const Case cases[] = {
		{ "visible", true, 1, true },
		{ "invisible", false, 1, false },
		{ "alpha 0.005", true, 0.005, false },
		{ "alpha 0.007", true, 0.007, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const RID parent = add_item(canvas);
		const RID child = add_item(parent);
		server->canvas_item_set_visible(parent, c.visible);
		server->canvas_item_set_modulate(parent, Color(1, 1, 1, c.alpha));
		const std::vector<BackendCall> lists = frame();
		// The child is itself visible and opaque, so an empty frame shows that the parent's state
		// stopped the walk before reaching it.
		EXPECT_EQ(lists.size(), c.drawn ? 1u : 0u);
		if (c.drawn) {
			EXPECT_EQ(lists[0].items, (std::vector<const RItem *>{ item(parent), item(child) }));
		}
		server->free(parent);
		// Freeing the parent only detaches the child, which stays live and needs a free of its
		// own.
		server->free(child);
	}
}

TEST_F(CanvasTest, ItemsOutsideTheViewAreCulledButTheirChildrenVisited) {
	const RID far = add_item(canvas, Vector2(500, 500));
	// The offsets add up to (0, 0), which puts the child back in view even though its parent is
	// culled.
	const RID child = add_item(far, Vector2(-500, -500));
	const RID backbuffer = add_item(canvas, Vector2(), false);
	// The empty rectangle requests a copy of the full buffer. The copy keeps the item in the list
	// although it has no commands.
	server->canvas_item_set_copy_to_backbuffer(backbuffer, true, Rect2());
	const std::vector<BackendCall> lists = frame();
	ASSERT_EQ(lists.size(), 1u);
	EXPECT_EQ(lists[0].items, (std::vector<const RItem *>{ item(child), item(backbuffer) }));
	EXPECT_TRUE(item(backbuffer)->copy_back_buffer->full);
}

TEST_F(CanvasTest, NestedClipsIntersect) {
	const RID outer = add_item(canvas);
	// Together with the 10 by 10 rectangle from add_item, this makes the outer item's bounds, and
	// so its clip, 50 by 50.
	server->canvas_item_add_rect(outer, Rect2(0, 0, 50, 50), Color());
	server->canvas_item_set_clip(outer, true);
	const RID inner = add_item(outer, Vector2(40, 40));
	server->canvas_item_set_clip(inner, true);
	const RID apart = add_item(outer, Vector2(80, 80));
	server->canvas_item_set_clip(apart, true);
	// The final clips are worked out during the draw, so they can be read only after a frame.
	frame();
	EXPECT_EQ(item(outer)->final_clip_rect, Rect2(0, 0, 50, 50));
	// The inner bounds, 40 to 50 on both axes, fit the outer clip exactly. The item at 80 does not
	// meet it and ends with an empty rectangle.
	EXPECT_EQ(item(inner)->final_clip_rect, Rect2(40, 40, 10, 10));
	EXPECT_EQ(item(inner)->final_clip_owner, item(inner));
	EXPECT_EQ(item(apart)->final_clip_rect, Rect2());
}

TEST_F(CanvasTest, YSortOrdersDescendantsByYThenXOnTies) {
	const RID sorter = add_item(canvas);
	server->canvas_item_set_sort_children_by_y(sorter, true);
	// The children are created in the reverse of the expected order, so a frame that kept creation
	// order would fail.
	const RID bottom = add_item(sorter, Vector2(0, 30));
	const RID right = add_item(sorter, Vector2(5, 10.000005));
	const RID left = add_item(sorter, Vector2(0, 10));
	const std::vector<BackendCall> lists = frame();
	ASSERT_EQ(lists.size(), 1u);
	EXPECT_EQ(lists[0].items, (std::vector<const RItem *>{ item(sorter), item(left), item(right), item(bottom) }));

	// Forty items on one line are each drawn once, in some order.
	for (int i = 0; i < 40; i++) {
		// The x values repeat as 0, 1, 2, so many items tie on both axes and their order is left
		// open. The total is the sorter, the first three children and these forty.
		add_item(sorter, Vector2(i % 3, 50));
	}
	const std::vector<BackendCall> many = frame();
	ASSERT_EQ(many.size(), 1u);
	EXPECT_EQ(many[0].items.size(), 44u);
}

TEST_F(CanvasTest, AMirroredChildIsDrawnAtEachOffset) {
	const RID it = add_item(canvas);
	server->canvas_set_item_mirroring(canvas, it, Vector2(50, 40));
	// With an offset on both axes the item is drawn at its own place, shifted by 50 in x, shifted
	// by 40 in y, and shifted by both.
	EXPECT_EQ(frame().size(), 4u);
	// Mirroring is looked up among the canvas's direct children, so an item placed under another
	// item is not found.
	EXPECT_REPORT(server->canvas_set_item_mirroring(canvas, add_item(it), Vector2(1, 0)), "Condition ' idx == -1 ' is true.");
}

TEST_F(CanvasTest, FreeingAnItemUnhooksItsChildren) {
	const RID parent = add_item(canvas);
	const RID child = add_item(parent);
	server->free(parent);
	EXPECT_FALSE(item(child)->parent.is_valid());
	// The child is still live but hangs under no canvas, so nothing is drawn until it is given a
	// parent again.
	EXPECT_EQ(frame().size(), 0u);
	server->canvas_item_set_parent(child, canvas);
	EXPECT_EQ(frame().size(), 1u);
	server->free(canvas);
	EXPECT_FALSE(item(child)->parent.is_valid());
	// A parent has to be a canvas or another item; a viewport handle is live but of neither kind.
	EXPECT_REPORT(server->canvas_item_set_parent(child, viewport), "Method/Function Failed.");
}

// Children leave their parent's list (an item's or the canvas's) in any
// order, by a new parent or by being freed, and the others keep their order.
TEST_F(CanvasTest, ChildrenLeaveTheirListInAnyOrderAndTheRestKeepTheirs) {
	struct Case {
		const char *name;
		// Indices into the five children, in the order in which they leave.
		std::vector<int> leaving;
		bool freed;
	};
	const Case cases[] = {
		{ "last first, as a tree leaves", { 4, 3, 2, 1, 0 }, false },
		{ "first first", { 0, 1, 2 }, false },
		{ "from the middle, freed", { 2, 0, 4 }, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const RID parent = add_item(canvas);
		// The same positions are emptied in two lists at once, one kept by the item and one by the
		// canvas, since each has its own removal to get right.
		std::vector<RID> item_children, canvas_children;
		for (int i = 0; i < 5; i++) {
			item_children.push_back(add_item(parent));
			canvas_children.push_back(add_item(canvas));
		}
		std::vector<const CItem *> item_left, canvas_left;
		for (int i = 0; i < 5; i++) {
			if (std::find(c.leaving.begin(), c.leaving.end(), i) == c.leaving.end()) {
				item_left.push_back(item(item_children[i]));
				canvas_left.push_back(item(canvas_children[i]));
			}
		}
		for (int i : c.leaving) {
			if (c.freed) {
				server->free(item_children[i]);
				server->free(canvas_children[i]);
			} else {
				// An empty parent handle detaches the child without freeing it.
				server->canvas_item_set_parent(item_children[i], RID());
				server->canvas_item_set_parent(canvas_children[i], RID());
			}
		}
		const Vector<CItem *> &under_item = item(parent)->child_items;
		EXPECT_EQ(std::vector<const CItem *>(under_item.ptr(), under_item.ptr() + under_item.size()), item_left);
		const Vector<DodazoRuzuduCanvas::Canvas::ChildItem> &under_canvas = DodazoRuzuduGlobals::canvas->get_canvas(canvas)->child_items;
		std::vector<const CItem *> canvas_now;
		for (int i = 1; i < under_canvas.size(); i++) { // 0 is the parent
			canvas_now.push_back(under_canvas[i].item);
		}
		EXPECT_EQ(canvas_now, canvas_left);
		// The canvas is shared by the cases and the check above expects this case's parent at
		// index 0, so everything has to go before the next one starts.
		server->free(parent);
		for (int i = 0; i < 5; i++) {
			// Detached children are still live and are freed here; those the case already freed
			// are skipped.
			if (!c.freed || std::find(c.leaving.begin(), c.leaving.end(), i) == c.leaving.end()) {
				server->free(item_children[i]);
				server->free(canvas_children[i]);
			}
		}
	}
}

TEST_F(CanvasTest, AnItemCannotBePlacedUnderItself) {
	const RID parent = add_item(canvas);
	const RID child = add_item(parent);
	const RID grandchild = add_item(child);
	// The check climbs from the proposed parent: grandchild, child, then the item being moved.
	// Accepting it would close a loop that a walk over the tree could not leave.
	EXPECT_REPORT(server->canvas_item_set_parent(parent, grandchild), "Condition ' ancestor == canvas_item ' is true.");
	// The climb starts at the proposed parent itself, so the item is met at the first step.
	EXPECT_REPORT(server->canvas_item_set_parent(parent, parent), "Condition ' ancestor == canvas_item ' is true.");
	// The refused item keeps its place.
	EXPECT_EQ(item(parent)->parent, canvas);
	// All three items are still reached from the canvas and share one z level, so the first list
	// holds them all.
	EXPECT_EQ(frame()[0].items.size(), 3u);
}

} // namespace
