/*
 * Runs a viewport against the fixture's recording server and compares what its getters answer with
 * what the server was sent. Most tests make a nested viewport outside the tree, set a value and
 * read both sides, then free the viewport by hand. Others put it under the root, since worlds,
 * canvases and activity are sent on entering and withdrawn on leaving. Signals and draws are
 * checked through the fixture's shared trace, and sends through its call log, so both are cleared
 * just before the step being checked.
 */
#include "scene/2d/canvas_test_util.h"

#include "scene/resources/world.h"
#include "scene/resources/world_2d.h"

#include <climits>
#include <string>

using namespace tandu_test;

namespace {

// Compares the two axes and the origin in turn, each by the length of its difference, so that
// rounding in a scale such as 200 / 120 does not fail a test.
bool near(const Transform2D &p_a, const Transform2D &p_b) {
	for (int i = 0; i < 3; i++) {
		if ((p_a[i] - p_b[i]).length() > 1e-4) {
			return false;
		}
	}
	return true;
}

class ViewportTest : public CanvasTreeTest {
protected:

	// The viewport starts outside the tree, so the caller must free it or hand it to a parent with
	// add_child.
	Viewport *make_viewport() {
		Viewport *vp = memnew(Viewport);
		vp->set_name("Sub");
		return vp;
	}
};

TEST_F(ViewportTest, ConstructionSendsOnlyTheShadowAtlasQuadrants) {
	// Drops what earlier viewports sent, so that the list holds only what this constructor sends.
	server->atlas_subdivisions.clear();
	Viewport *vp = make_viewport();
	EXPECT_EQ(server->atlas_subdivisions, (std::vector<int>{ 4, 4, 16, 64 }));
	EXPECT_TRUE(vp->get_world_2d().is_valid());
	EXPECT_EQ(vp->get_size_override(), Size2(1, 1));
	EXPECT_EQ(vp->get_canvas_layers().size(), 1);
	// The single entry has a null key: it is there before any layer has been added.
	EXPECT_TRUE(vp->get_canvas_layers().has(nullptr));
	// Read before the viewport is freed, since it cannot be asked afterwards.
	const RID rid = vp->get_viewport_rid();
	memdelete(vp);
	EXPECT_NE(std::find(server->freed.begin(), server->freed.end(), rid), server->freed.end());
}

TEST_F(ViewportTest, SizeIsFlooredAndChangesOnce) {
	Viewport *vp = make_viewport();
	TraceNode *listener = make_node("L");
	vp->connect("size_changed", listener, "on_plain");
	trace().clear();
	// 100.7 and 50.2 are floored to 100 and 50, and the signal fires once.
	vp->set_size(Size2(100.7, 50.2));
	EXPECT_EQ(trace(), std::vector<std::string>{ "L:on_plain" });
	EXPECT_EQ(vp->get_size(), Size2(100, 50));
	EXPECT_EQ(server->viewport_sizes[vp->get_viewport_rid()], Size2(100, 50));
	server->clear_calls();
	// These floor to 100 and 50 again. The comparison must be made on the floored size: neither a
	// server call nor a second signal may follow.
	vp->set_size(Size2(100.2, 50.9));
	EXPECT_EQ(server->count_calls("viewport_set_size"), 0u);
	EXPECT_EQ(trace().size(), 1u);
	memdelete(vp);
	memdelete(listener);
}

TEST_F(ViewportTest, StretchTransformTable) {
	struct Case {
		const char *what;
		Size2 size;
		bool override_on;
		Size2 override_size;
		Vector2 margin;
		bool stretch;
		Transform2D expected;
	};
	// The scale is the size over the override size plus its margins on both sides. With margins of
	// 10 and 5 that is 200 / (100 + 20) and 100 / (50 + 10), about 1.67 each, and the origin is
	// the margin times the scale, about (16.7, 8.3). The last two rows show that override and
	// stretch are both needed: either alone gives the identity.
	const Case cases[] = {
		{ "scale by two", Size2(200, 100), true, Size2(100, 50), Vector2(), true, Transform2D(2, 0, 0, 2, 0, 0) },
		{ "with margins", Size2(200, 100), true, Size2(100, 50), Vector2(10, 5), true, Transform2D(200.0 / 120, 0, 0, 100.0 / 60, 10 * 200.0 / 120, 5 * 100.0 / 60) },
		{ "stretch without override", Size2(200, 100), false, Size2(100, 50), Vector2(), true, Transform2D() },
		{ "override without stretch", Size2(200, 100), true, Size2(100, 50), Vector2(), false, Transform2D() },
	};
	for (const Case &c : cases) {
		Viewport *vp = make_viewport();
		vp->set_size(c.size);
		vp->set_size_override(c.override_on, c.override_size, c.margin);
		// Stretch is switched on last, so this setter too has to work the transform out again and
		// send it.
		vp->set_size_override_stretch(c.stretch);
		EXPECT_TRUE(near(vp->get_final_transform(), c.expected)) << c.what << " " << utf8(String(vp->get_final_transform()));
		EXPECT_TRUE(near(server->global_canvas_transforms[vp->get_viewport_rid()], c.expected)) << c.what;
		memdelete(vp);
	}

	// An override with no extent on an axis would divide by zero.
	Viewport *vp = make_viewport();
	vp->set_size(Size2(200, 100));
	vp->set_size_override_stretch(true);
	EXPECT_REPORT(vp->set_size_override(true, Size2(100, 0)), "The size override with its margins is zero on an axis; the content is not stretched.");
	EXPECT_EQ(vp->get_final_transform(), Transform2D());
	memdelete(vp);
}

TEST_F(ViewportTest, SizeOverrideKeepsItsSizeForTheDefaultArgument) {
	Viewport *vp = make_viewport();
	// Only the flag is given, so the override size stays at the 1 x 1 it was constructed with, and
	// the visible rectangle follows it.
	vp->set_size_override(true);
	EXPECT_TRUE(vp->is_size_override_enabled());
	EXPECT_EQ(vp->get_size_override(), Size2(1, 1));
	EXPECT_EQ(vp->get_visible_rect(), Rect2(0, 0, 1, 1));
	vp->set_size_override(false);
	// A zero size reports the window's.
	EXPECT_EQ(vp->get_visible_rect(), Rect2(0, 0, 1024, 600));
	// With the override off, a size that is not zero is reported as it is.
	vp->set_size(Size2(30, 20));
	EXPECT_EQ(vp->get_visible_rect(), Rect2(0, 0, 30, 20));
	memdelete(vp);
}

TEST_F(ViewportTest, EnteringAndLeavingTalkToTheServerInOrder) {
	Viewport *vp = make_viewport();
	const RID rid = vp->get_viewport_rid();
	// Leaves out the calls made by the constructor, so that only those of entering the tree are
	// compared.
	server->clear_calls();
	root()->add_child(vp);
	const std::vector<std::string> entered = server->call_names();
	const std::vector<std::string> expected = { "viewport_set_parent_viewport", "viewport_set_scenario", "viewport_attach_canvas", "viewport_set_active" };
	std::vector<std::string> viewport_calls;
	for (const std::string &name : entered) {
		// True only for names that start with the prefix; calls about canvases or other objects
		// are passed over. The rest is compared as a whole, so a missing, extra or swapped
		// viewport call fails.
		if (name.rfind("viewport_", 0) == 0) {
			viewport_calls.push_back(name);
		}
	}
	EXPECT_EQ(viewport_calls, expected);
	EXPECT_EQ(server->viewport_parent[rid], root()->get_viewport_rid());
	// The nested viewport shares the root's 3D world but draws its own 2D one.
	EXPECT_EQ(vp->find_world(), root()->find_world());
	EXPECT_EQ(server->viewport_scenario[rid], root()->find_world()->get_scenario());
	EXPECT_NE(vp->find_world_2d(), root()->find_world_2d());
	EXPECT_TRUE(server->viewport_canvases[rid].count(vp->find_world_2d()->get_canvas()));
	EXPECT_TRUE(server->viewport_active[rid]);
	EXPECT_TRUE(vp->is_in_group("_viewports"));

	// Leaving undoes each part: inactive, an empty scenario, no canvas attached and out of the
	// group. The viewport itself survives and is freed below.
	root()->remove_child(vp);
	EXPECT_FALSE(server->viewport_active[rid]);
	EXPECT_EQ(server->viewport_scenario[rid], RID());
	EXPECT_TRUE(server->viewport_canvases[rid].empty());
	EXPECT_FALSE(vp->is_in_group("_viewports"));
	memdelete(vp);
}

TEST_F(ViewportTest, WorldsResolveAndRefuseBadAssignments) {
	Viewport *vp = make_viewport();
	root()->add_child(vp);

	EXPECT_REPORT(vp->set_world_2d(root()->find_world_2d()), "Unable to use parent world as world_2d");
	// Holding the old world keeps its canvas alive, so that the checks below can tell it from the
	// new one.
	const Ref<World2D> before = vp->get_world_2d();
	// A null world is reported, but the viewport is not left without one: it takes a fresh world
	// and swaps the attached canvas.
	EXPECT_REPORT(vp->set_world_2d(Ref<World2D>()), "Invalid world");
	EXPECT_TRUE(vp->get_world_2d().is_valid());
	EXPECT_NE(vp->get_world_2d(), before);
	EXPECT_TRUE(server->viewport_canvases[vp->get_viewport_rid()].count(vp->get_world_2d()->get_canvas()));
	EXPECT_FALSE(server->viewport_canvases[vp->get_viewport_rid()].count(before->get_canvas()));

	vp->set_use_own_world(true);
	const Ref<World> own = vp->find_world();
	EXPECT_NE(own, root()->find_world());
	// Asking again must keep the world already made; a new one would lose what was put into it.
	vp->set_use_own_world(true);
	EXPECT_EQ(vp->find_world(), own);
	EXPECT_EQ(server->viewport_scenario[vp->get_viewport_rid()], own->get_scenario());
	vp->set_use_own_world(false);
	EXPECT_EQ(vp->find_world(), root()->find_world());

	// No 3D world anywhere: the empty scenario is sent.
	root()->set_world(Ref<World>());
	EXPECT_TRUE(vp->find_world().is_null());
	EXPECT_EQ(server->viewport_scenario[root()->get_viewport_rid()], RID());
}

TEST_F(ViewportTest, CanvasItemsRedrawOnRequestButNotInsideNestedViewports) {
	TestCanvasItem *outer = make_item("Outer");
	Viewport *vp = make_viewport();
	TestCanvasItem *inner = make_item("Inner");
	root()->add_child(outer);
	root()->add_child(vp);
	vp->add_child(inner);
	// Lets the first draws of both items happen, so that the trace cleared next records only
	// requested ones.
	step();
	trace().clear();
	root()->update_canvas_items();
	step();
	EXPECT_EQ(trace(), std::vector<std::string>{ "Outer:DRAW" });
	// The inner item draws into the nested viewport's own world canvas.
	EXPECT_EQ(server->item_parent[inner->get_canvas_item()], vp->find_world_2d()->get_canvas());
}

TEST_F(ViewportTest, CanvasTransformsReachTheServer) {
	root()->set_canvas_transform(Transform2D(0, Vector2(5, 6)));
	// The transform is kept per pair of viewport and canvas. The extra parentheses keep the comma
	// inside the braces from splitting the macro's arguments.
	EXPECT_EQ((server->canvas_transforms[{ root()->get_viewport_rid(), root()->find_world_2d()->get_canvas() }]), Transform2D(0, Vector2(5, 6)));
	root()->set_global_canvas_transform(Transform2D(0, Vector2(1, 2)));
	// The global transform is applied to a point first and the stretch after it, so the order of
	// the product matters.
	EXPECT_EQ(root()->get_final_transform(), root()->get_stretch_transform() * Transform2D(0, Vector2(1, 2)));
	EXPECT_EQ(server->global_canvas_transforms[root()->get_viewport_rid()], root()->get_final_transform());
	EXPECT_EQ(root()->get_camera_coords(Vector2(1, 1)), root()->get_final_transform().xform(Vector2(1, 1)));
}

// Any usage is stored and sent; the server sets its render target flags
// for the four it knows and leaves them as they were for any other.
TEST_F(ViewportTest, AUsageOutsideTheFourIsStoredAndSent) {
	Viewport *vp = make_viewport();
	vp->set_usage(Viewport::USAGE_2D_NO_SAMPLING);
	// The extremes of int show that the value is passed on without being clamped or narrowed.
	const int others[] = { -1, 4, 7, INT_MAX, INT_MIN };
	for (int value : others) {
		EXPECT_NO_REPORT(vp->set_usage(Viewport::Usage(value)));
		EXPECT_EQ(int(vp->get_usage()), value);
		EXPECT_EQ(server->viewport_mode(vp->get_viewport_rid(), "viewport_set_usage"), value);
	}
	for (Viewport::Usage usage : { Viewport::USAGE_2D, Viewport::USAGE_2D_NO_SAMPLING, Viewport::USAGE_3D, Viewport::USAGE_3D_NO_EFFECTS }) {
		vp->set_usage(usage);
		EXPECT_EQ(vp->get_usage(), usage);
		EXPECT_EQ(server->viewport_mode(vp->get_viewport_rid(), "viewport_set_usage"), int(usage));
	}
	memdelete(vp);
}

// An override size or margin that is no number would make the visible
// rectangle, and so every control anchored to the viewport, no number.
TEST_F(ViewportTest, ASizeOverrideThatIsNoNumberIsRefused) {
	// The text of the failed condition itself, so rewording that check in the viewport changes
	// this string too.
	const char *refused = "Condition ' !_is_finite(p_size) || !_is_finite(p_margin) ' is true.";
	const struct {
		Size2 size;
		Vector2 margin;
	} cases[] = {
		{ Size2(NAN, 5), Vector2() },
		{ Size2(5, INFINITY), Vector2() },
		{ Size2(5, 5), Vector2(NAN, 0) },
		{ Size2(5, 5), Vector2(0, -INFINITY) },
	};
	// Each row spoils one component, so width, height and both margins are tested apart. A refused
	// call must change nothing, not even the enabled flag that came with it.
	for (const auto &c : cases) {
		Viewport *vp = make_viewport();
		vp->set_size(Size2(200, 100));
		vp->set_size_override_stretch(true);
		EXPECT_REPORT(vp->set_size_override(true, c.size, c.margin), refused);
		EXPECT_FALSE(vp->is_size_override_enabled());
		EXPECT_EQ(vp->get_size_override(), Size2(1, 1));
		EXPECT_EQ(vp->get_visible_rect(), Rect2(0, 0, 200, 100));
		EXPECT_EQ(vp->get_final_transform(), Transform2D());
		memdelete(vp);
	}
}

// The global canvas transform maps every input event into the viewport: one
// that is no number would drop them all.
TEST_F(ViewportTest, AGlobalCanvasTransformThatIsNoNumberIsRefused) {
	Viewport *vp = make_viewport();
	// Not the identity, so that a refusal which reset the transform would be noticed.
	const Transform2D kept(0, Vector2(3, 4));
	vp->set_global_canvas_transform(kept);
	// A rotation that is no number spoils both axes, the second row only the origin, the third a
	// single element of one axis.
	const Transform2D bad[] = { Transform2D(NAN, Vector2()), Transform2D(0, Vector2(INFINITY, 0)), Transform2D(1, 0, 0, NAN, 0, 0) };
	for (const Transform2D &t : bad) {
		EXPECT_REPORT(vp->set_global_canvas_transform(t), "Condition ' !_is_finite(p_transform) ' is true.");
		EXPECT_EQ(vp->get_global_canvas_transform(), kept);
		EXPECT_EQ(server->global_canvas_transforms[vp->get_viewport_rid()], kept);
	}
	memdelete(vp);
}

} // namespace
