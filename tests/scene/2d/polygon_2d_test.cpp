/*
 * Drives a polygon node inside a scene tree and checks what reaches a recording canvas server:
 * points, triangle indices, colours, UVs, bones and weights. A test changes settings on the
 * fixture's one polygon, forces a redraw through drawn(), and reads the record kept under the
 * polygon's canvas item. The cached triangulation is tested by counting triangulated points and by
 * comparing indices with a newly made node. The records live in the server and are replaced by
 * later redraws, so a test that compares across frames copies the indices first.
 */
#include "scene/2d/canvas_test_util.h"

#include "scene/2d/polygon_2d.h"
#include "scene/2d/skeleton_2d.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace tandu_test;

namespace {

PoolVector<Vector2> points(std::initializer_list<Vector2> p_points) {
	PoolVector<Vector2> result;
	for (const Vector2 &p : p_points) {
		result.push_back(p);
	}
	return result;
}

PoolVector<float> floats(std::initializer_list<float> p_values) {
	PoolVector<float> result;
	for (float v : p_values) {
		result.push_back(v);
	}
	return result;
}

PoolVector<int> ints(std::initializer_list<int> p_values) {
	PoolVector<int> result;
	for (int v : p_values) {
		result.push_back(v);
	}
	return result;
}

// The polygon is added to the tree and stepped once before a test body runs, so each test starts
// after the node's first frame. The tests never free it themselves.
class Polygon2DTest : public CanvasTreeTest {
protected:
	Polygon2D *polygon = nullptr;

	void SetUp() override {
		CanvasTreeTest::SetUp();
		polygon = memnew(Polygon2D);
		polygon->set_name("P");
		root()->add_child(polygon);
		step();
	}

	// Redraws and returns what reached the server; none when nothing was sent.
	const CanvasRecordingServer::TriangleArray *drawn() {
		// Erasing the old record first means that a non-null result can only come from this
		// redraw. The pointer refers into the server's map, and the next drawn() erases that
		// entry, so read or copy what you need before calling it again.
		server->triangle_arrays.erase(polygon->get_canvas_item());
		polygon->update();
		step();
		auto E = server->triangle_arrays.find(polygon->get_canvas_item());
		return E == server->triangle_arrays.end() ? nullptr : &E->second;
	}

	// The corners run clockwise on screen, where y points down. The inverted test depends on this
	// order, with (10, 10) coming before (0, 10).
	static const PoolVector<Vector2> square() { return points({ Vector2(0, 0), Vector2(10, 0), Vector2(10, 10), Vector2(0, 10) }); }
};

TEST_F(Polygon2DTest, TooFewPointsDrawNothing) {
	for (int n = 0; n < 3; n++) {
		PoolVector<Vector2> p;
		for (int i = 0; i < n; i++) {
			p.push_back(Vector2(i, i * i));
		}
		polygon->set_polygon(p);
		// The call log is emptied in each round, so the count below covers this redraw alone: too
		// few points must stop the drawing before any skeleton is attached.
		server->clear_calls();
		EXPECT_EQ(drawn(), nullptr) << n;
		EXPECT_EQ(server->count_calls("canvas_item_attach_skeleton"), 0u);
	}
	polygon->set_polygon(square());
	// Internal vertices are taken off the point count. With 4 of the 4 points internal, no outline
	// is left to fill.
	polygon->set_internal_vertex_count(4);
	EXPECT_EQ(drawn(), nullptr);
}

TEST_F(Polygon2DTest, PlainPolygonWithOffsetColoursAndUVs) {
	polygon->set_polygon(square());
	polygon->set_offset(Vector2(5, 1));
	const auto *t = drawn();
	ASSERT_NE(t, nullptr);
	// Four corners make two triangles, so 2 * 3 = 6 indices.
	EXPECT_EQ(t->indices.size(), 6u);
	// The offset is already in the points that are sent: (10, 10) + (5, 1) = (15, 11).
	EXPECT_EQ(t->points[2], Vector2(15, 11));
	// Without vertex colours a single entry stands for the whole polygon, not one per point.
	EXPECT_EQ(t->colors, std::vector<Color>{ Color(1, 1, 1) });
	EXPECT_TRUE(t->uvs.empty());
	EXPECT_TRUE(t->bones.empty());
	for (int i : t->indices) {
		EXPECT_TRUE(i >= 0 && i < 4);
	}

	// Colours and UVs are used only when they match the points.
	PoolVector<Color> colors;
	// Three colours for four points do not match, so the node's own colour is sent instead. The
	// fourth, pushed further down, makes the counts equal and switches to one colour per point.
	colors.push_back(Color(1, 0, 0));
	colors.push_back(Color(0, 1, 0));
	colors.push_back(Color(0, 0, 1));
	polygon->set_vertex_colors(colors);
	polygon->set_color(Color(0.5, 0.5, 0.5));
	EXPECT_EQ(drawn()->colors, std::vector<Color>{ Color(0.5, 0.5, 0.5) });
	colors.push_back(Color(1, 1, 0));
	polygon->set_vertex_colors(colors);
	EXPECT_EQ(drawn()->colors.size(), 4u);

	Ref<ImageTexture> texture;
	texture.instance();
	texture->create(20, 10, Image::FORMAT_RGBA8);
	polygon->set_texture(texture);
	// Again one short: with three UVs for four points, the texture coordinates come from the
	// offset points divided by the 20 x 10 texture, which gives (15 / 20, 11 / 10) for point 2.
	polygon->set_uv(points({ Vector2(0, 0), Vector2(20, 0), Vector2(20, 10) }));
	EXPECT_EQ(drawn()->uvs[2], Vector2(15.0 / 20, 11.0 / 10)); // from the points
	polygon->set_uv(points({ Vector2(0, 0), Vector2(20, 0), Vector2(20, 10), Vector2(0, 10) }));
	polygon->set_texture_scale(Vector2(2, 1));
	polygon->set_texture_offset(Vector2(1, 0));
	// The texture offset is added before the scale is applied: x is (20 + 1) * 2 / 20, and y stays
	// 10 / 10 = 1.
	EXPECT_EQ(drawn()->uvs[2], Vector2(2 * 21.0 / 20, 1));
	polygon->set_texture_rotation_degrees(90);
	EXPECT_NEAR(polygon->get_texture_rotation_degrees(), 90, 1e-4);
}

TEST_F(Polygon2DTest, InvertedSquareGetsItsFrameAfterTheLowestPoint) {
	// The frame is joined to the outline by a cut whose two sides lie 0.00001 apart, so that no
	// two points coincide. The subtraction is done in double and then narrowed, because the points
	// are compared exactly below.
	const float e = float(10 - 0.00001);
	struct Case {
		PoolVector<Vector2> outline;
		std::vector<Vector2> expected;
	};
	// The frame is the outline's bounding box, 0 to 10, grown by the border of 5, hence -5 to 15.
	// Two corners share the largest y, and the one that comes first in the outline is opened: (10,
	// 10) in the first case, (0, 10) in the second.
	const Case cases[] = {
		{ square(), { Vector2(0, 0), Vector2(10, 0), Vector2(10, 10), Vector2(10, 15), Vector2(15, 15), Vector2(15, -5), Vector2(-5, -5), Vector2(-5, 15), Vector2(e, 15), Vector2(e, 10), Vector2(0, 10) } },
		// Wound the other way: the exchanged frame after (0, 10), which moves.
		{ points({ Vector2(0, 0), Vector2(0, 10), Vector2(10, 10), Vector2(10, 0) }),
				{ Vector2(0, 0), Vector2(float(-0.00001), 10), Vector2(float(-0.00001), 15), Vector2(-5, 15), Vector2(-5, -5), Vector2(15, -5), Vector2(15, 15), Vector2(0, 15), Vector2(0, 10), Vector2(10, 10), Vector2(10, 0) } },
	};
	polygon->set_invert(true);
	polygon->set_invert_border(5);
	for (const Case &c : cases) {
		polygon->set_polygon(c.outline);
		const auto *t = drawn();
		ASSERT_NE(t, nullptr);
		EXPECT_EQ(t->points, c.expected);
		// Eleven points: the 4 corners plus 7 for the frame and its cut.
		for (int i : t->indices) {
			EXPECT_TRUE(i >= 0 && i < 11);
		}
	}

	// No lowest point: nothing to open the outline at, nothing drawn.
	const float nan = std::numeric_limits<float>::quiet_NaN();
	// Comparisons with NaN are false, so no corner can win as the lowest. The polygon is still
	// inverted here, which is what makes the lowest point matter.
	polygon->set_polygon(points({ Vector2(nan, nan), Vector2(nan, nan), Vector2(nan, nan) }));
	EXPECT_EQ(drawn(), nullptr);
}

TEST_F(Polygon2DTest, SubPolygonsShareThePointsAndBadIndicesAreLeftOut) {
	polygon->set_polygon(points({ Vector2(0, 0), Vector2(10, 0), Vector2(10, 10), Vector2(0, 10), Vector2(5, 5) }));
	// The last point, (5, 5) at index 4, becomes an interior point. Sub-polygons may still refer
	// to it.
	polygon->set_internal_vertex_count(1);
	Array polygons;
	polygons.push_back(ints({ 0, 1, 4 }));
	polygons.push_back(ints({ 1, 2, 4 }));
	polygons.push_back(ints({ 0, 1 })); // too short: skipped
	// Valid indices are 0 to 4, so -1 and 5 fall just outside on either side. Each of these two
	// sub-polygons is dropped whole with one report, while the short one above is skipped without
	// any.
	polygons.push_back(ints({ 2, 3, -1 }));
	polygons.push_back(ints({ 3, 0, 5 }));
	polygon->set_polygons(polygons);
	const CanvasRecordingServer::TriangleArray *t = nullptr;
	EXPECT_REPORTS(t = drawn(),
			"Condition ' idx < 0 || idx >= points.size() ' is true. Continuing..:",
			"Condition ' idx < 0 || idx >= points.size() ' is true. Continuing..:");
	ASSERT_NE(t, nullptr);
	EXPECT_EQ(t->points.size(), 5u);
	// Sorting makes the check independent of the order in which triangles and their corners are
	// emitted. What remains is 0, 1, 4 and 1, 2, 4.
	std::vector<int> sorted = t->indices;
	std::sort(sorted.begin(), sorted.end());
	EXPECT_EQ(sorted, (std::vector<int>{ 0, 1, 1, 2, 4, 4 }));
}

TEST_F(Polygon2DTest, SkinnedPointsKeepTheirFourLargestWeights) {
	Skeleton2D *skeleton = memnew(Skeleton2D);
	skeleton->set_name("Skel");
	root()->add_child(skeleton);
	const char *names[] = { "A", "B", "C", "D", "E" };
	for (const char *name : names) {
		Bone2D *bone = memnew(Bone2D);
		bone->set_name(name);
		bone->set_rest(Transform2D());
		skeleton->add_child(bone);
	}
	step();
	polygon->set_polygon(points({ Vector2(0, 0), Vector2(10, 0), Vector2(10, 10) }));
	polygon->set_skeleton(NodePath("../Skel"));
	// Each bone lists one weight per polygon point, so a point's weights are read down the column.
	// Point 0 gets 0.5, 0.5, 0.8, 0.2 and 0.1 from A to E.
	polygon->add_bone(NodePath("A"), floats({ 0.5, 0, -1 }));
	polygon->add_bone(NodePath("B"), floats({ 0.5, 0, 0 }));
	polygon->add_bone(NodePath("C"), floats({ 0.8, 0, 0 }));
	polygon->add_bone(NodePath("D"), floats({ 0.2, 0, 0 }));
	polygon->add_bone(NodePath("E"), floats({ 0.1, 1, 0 })); // smallest: dropped at point 0
	// This path leads to no bone. Its weight of 1 would be the largest at point 0, so the slots
	// checked below also show that it was left out.
	polygon->add_bone(NodePath("Missing"), floats({ 1, 1, 1 }));
	polygon->add_bone(NodePath("A"), floats({ 1, 1 })); // wrong length
	const auto *t = drawn();
	ASSERT_NE(t, nullptr);
	EXPECT_EQ(server->item_skeleton[polygon->get_canvas_item()], skeleton->get_skeleton());
	// Four slots for each of the three points, used or not. Point n starts at slot 4 * n.
	ASSERT_EQ(t->bones.size(), 12u);
	// Slots are ordered from the largest weight down: C, A, B, D. A and B tie at 0.5 and keep
	// their bone order.
	EXPECT_EQ(std::vector<int>(t->bones.begin(), t->bones.begin() + 4), (std::vector<int>{ 2, 0, 1, 3 }));
	// Only the four kept weights are summed, so they are scaled to add up to 1: 0.8 / 2.0 = 0.4
	// for C and 0.2 / 2.0 = 0.1 for D. The dropped 0.1 of E plays no part.
	const float total = 0.8f + 0.5f + 0.5f + 0.2f;
	EXPECT_FLOAT_EQ(t->weights[0], 0.8f / total);
	EXPECT_FLOAT_EQ(t->weights[1], 0.5f / total);
	EXPECT_FLOAT_EQ(t->weights[3], 0.2f / total);
	// Point 1 is moved by E alone, which is the skeleton's bone 4, so its single weight stays 1.
	EXPECT_EQ(t->bones[4], 4);
	EXPECT_FLOAT_EQ(t->weights[4], 1);
	// A negative weight never enters a slot; nothing to normalise.
	EXPECT_EQ(std::vector<float>(t->weights.begin() + 8, t->weights.end()), (std::vector<float>{ 0, 0, 0, 0 }));

	// Reordering the bones redraws through the skeleton's signal.
	skeleton->move_child(skeleton->get_node(NodePath("C")), 0);
	// Plain steps instead of drawn(), because drawn() would request the redraw itself and hide a
	// signal that never arrives.
	step();
	step();
	// C still has the largest weight at point 0, but its index in the skeleton has gone from 2 to
	// 0.
	EXPECT_EQ(server->triangle_arrays[polygon->get_canvas_item()].bones[0], 0);

	// Without the skeleton the attachment is cleared.
	polygon->set_skeleton(NodePath());
	// Called only for the redraw, which brings the attachment on the server up to date; the result
	// is not needed.
	drawn();
	EXPECT_EQ(server->item_skeleton[polygon->get_canvas_item()], RID());
}

TEST_F(Polygon2DTest, StoredBonesComeInPairs) {
	// The stored form is one flat array that alternates a bone path with its weights, so an odd
	// size means that a path has no weights.
	Array odd;
	odd.push_back(NodePath("A"));
	odd.push_back(floats({ 1 }));
	odd.push_back(NodePath("B"));
	polygon->add_bone(NodePath("X"), floats({ 1 }));
	EXPECT_REPORT(polygon->set("bones", odd), "Condition ' p_bones.size() & 1 ' is true.");
	// The odd array is refused as a whole: X, added before, is still the only bone.
	EXPECT_EQ(polygon->get_bone_count(), 1);
	odd.push_back(floats({ 0.5 }));
	polygon->set("bones", odd);
	// A valid array replaces the bones instead of adding to them; otherwise X would make it three.
	EXPECT_EQ(polygon->get_bone_count(), 2);
	EXPECT_EQ(polygon->get_bone_path(1), NodePath("B"));
	EXPECT_EQ(Array(polygon->get("bones")).size(), 4);
	EXPECT_REPORT(polygon->erase_bone(2), "Index p_idx=2 out of size (bone_weights.size()=2)");
	EXPECT_REPORT(EXPECT_EQ(polygon->get_bone_path(5), NodePath()), "Index p_index=5 out of size (bone_weights.size()=2)");
}

// Values a game can get wrong: whatever is drawn has finite corners.
TEST_F(Polygon2DTest, HostileValuesDrawOnlyFiniteCorners) {
	struct Case {
		const char *name;
		PoolVector<Vector2> outline;
		bool invert;
		float border;
	};
	const Case cases[] = {
		{ "nan corner", points({ Vector2(0, 0), Vector2(NAN, 0), Vector2(10, 10), Vector2(0, 10) }), false, 100 },
		{ "inf corner", points({ Vector2(0, 0), Vector2(INFINITY, 0), Vector2(10, 10), Vector2(0, 10) }), false, 100 },
		{ "nan corner inverted", points({ Vector2(0, 0), Vector2(NAN, 0), Vector2(10, 10), Vector2(0, 10) }), true, 100 },
		{ "border nan", square(), true, NAN },
		{ "border inf", square(), true, INFINITY },
		{ "border negative", square(), true, -50 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		polygon->set_polygon(c.outline);
		polygon->set_invert(c.invert);
		const CanvasRecordingServer::TriangleArray *a = nullptr;
		{
			// The messages are collected but not examined, so a case may report or stay silent.
			// The capture ends before the checks start.
			ReportCapture capture;
			polygon->set_invert_border(c.border);
			a = drawn();
		}
		// Drawing nothing is an accepted answer to bad values; only what is drawn has to hold up.
		if (!a) {
			continue;
		}
		// Bad corners and out-of-range indices are counted together, so a failing case gives one
		// message instead of one per point.
		int bad = 0;
		for (const Vector2 &p : a->points) {
			bad += std::isfinite(p.x) && std::isfinite(p.y) ? 0 : 1;
		}
		for (int i : a->indices) {
			bad += i >= 0 && i < int(a->points.size()) ? 0 : 1;
		}
		EXPECT_EQ(bad, 0) << a->points.size() << " points";
	}
}

// A star of p_points points (every other one pulled in), not convex.
PoolVector<Vector2> star(int p_points) {
	PoolVector<Vector2> result;
	for (int i = 0; i < p_points; i++) {
		const double angle = Math_PI * 2 * i / p_points;
		// Odd points sit at radius 60 and even ones at 100, which makes the odd ones reflex
		// corners.
		const double radius = i % 2 ? 60 : 100;
		result.push_back(Vector2(radius * std::cos(angle), radius * std::sin(angle)));
	}
	return result;
}

// Redraws that change only the colour triangulate the outline once, however
// many frames and points: the ear clipping is not paid per frame.
TEST_F(Polygon2DTest, RedrawsOfAnUnchangedOutlineTriangulateItOnce) {
	for (int size : { 200, 800 }) {
		polygon->set_polygon(star(size));
		// The counter is shared by all polygons and keeps running, so only its growth from here on
		// means anything.
		const uint64_t before = Polygon2D::points_triangulated;
		const std::vector<int> first = drawn()->indices;
		for (int frame = 0; frame < 10; frame++) {
			// The colour differs in every frame, which requests a redraw while the outline stays
			// as it was.
			polygon->set_color(Color(1, frame / 10.0f, 0));
			step();
			EXPECT_EQ(server->triangle_arrays[polygon->get_canvas_item()].indices, first);
		}
		// Growth equal to size means that one pass was made by drawn() and none by the ten frames
		// after it.
		EXPECT_EQ(Polygon2D::points_triangulated - before, uint64_t(size)) << size;
		// A simple polygon of n corners splits into n - 2 triangles, so 200 points give 3 * 198 =
		// 594 indices.
		EXPECT_EQ(first.size(), size_t(3 * (size - 2)));
	}
}

// Whatever the triangles are made of changes them on the next redraw; each
// change is checked against a node given the same settings afresh.
TEST_F(Polygon2DTest, ChangingWhatTheTrianglesAreMadeOfTriangulatesAgain) {
	struct Case {
		const char *name;
		std::function<void(Polygon2D *)> change;
	};
	const Case cases[] = {
		{ "polygon", [](Polygon2D *p) { p->set_polygon(star(12)); } },
		{ "offset", [](Polygon2D *p) { p->set_offset(Vector2(3, 4)); } },
		{ "invert", [](Polygon2D *p) { p->set_invert(true); } },
		{ "invert border", [](Polygon2D *p) { p->set_invert(true); p->set_invert_border(7); } },
		{ "interior points", [](Polygon2D *p) { p->set_internal_vertex_count(2); } },
		{ "sub-polygons", [](Polygon2D *p) {
			Array polygons;
			polygons.push_back(ints({ 0, 2, 4, 6 }));
			p->set_polygons(polygons);
		} },
		// The Array is shared with its getter's callers: no setter runs.
		{ "sub-polygons edited in place", [this](Polygon2D *p) {
			Array polygons;
			polygons.push_back(ints({ 0, 2, 4 }));
			p->set_polygons(polygons);
			// Draws the first version so that its triangles are already kept when the array is
			// edited behind the node's back.
			drawn();
			Array shared = p->get_polygons();
			shared[0] = ints({ 0, 2, 4, 6 });
			shared.push_back(ints({ 1, 3, 5 }));
		} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// All cases share one polygon, so every setting goes back to its starting value. The
		// drawn() that follows leaves triangles of this plain star behind, which the change must
		// then replace.
		polygon->set_polygon(star(10));
		polygon->set_offset(Vector2());
		polygon->set_invert(false);
		polygon->set_invert_border(100);
		polygon->set_internal_vertex_count(0);
		polygon->set_polygons(Array());
		drawn();
		c.change(polygon);
		// The in-place edit runs no setter, so something else has to ask for the redraw. The
		// colour does so without affecting the triangles.
		polygon->set_color(Color(0, 1, 0));
		step();
		const std::vector<int> kept = server->triangle_arrays[polygon->get_canvas_item()].indices;

		Polygon2D *fresh = memnew(Polygon2D);
		root()->add_child(fresh);
		fresh->set_polygon(polygon->get_polygon());
		fresh->set_offset(polygon->get_offset());
		fresh->set_invert(polygon->get_invert());
		fresh->set_invert_border(polygon->get_invert_border());
		fresh->set_internal_vertex_count(polygon->get_internal_vertex_count());
		// A deep copy, so that the new node does not share its arrays with the polygon under test.
		fresh->set_polygons(polygon->get_polygons().duplicate(true));
		step();
		EXPECT_EQ(kept, server->triangle_arrays[fresh->get_canvas_item()].indices);
		// Two empty lists would compare equal above, so this makes sure that something was drawn.
		EXPECT_FALSE(kept.empty());
		root()->remove_child(fresh);
		memdelete(fresh);
	}
}

} // namespace
