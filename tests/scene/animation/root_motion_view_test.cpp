// The root-motion view: when it redraws, how far its grid moves against an
// animation tree's root motion (wrapped into one cell), its line count and
// fading, its box, its bound on the line count, and following the tree's
// idle or physics processing.

#include "scene/animation/animation_tree_test_util.h"

#include "scene/3d/visual_3d_test_util.h"
#include "scene/animation/root_motion_view.h"

namespace root_motion_view_test {

using namespace tandu_test;

// Keeps the vertices and colours of the immediate objects since their last
// clear, and counts the redraws.
class GridServer : public Scene3DRecordingServer {
public:
	std::map<RID, std::vector<Vector3>> vertices;
	std::map<RID, std::vector<Color>> colors;
	std::map<RID, int> redraws;
	std::map<RID, int> materials;
	void immediate_clear(RID p_im) override {
		vertices[p_im].clear();
		colors[p_im].clear();
		redraws[p_im]++;
	}
	void immediate_vertex(RID p_im, const Vector3 &p_vertex) override { vertices[p_im].push_back(p_vertex); }
	void immediate_color(RID p_im, const Color &p_color) override { colors[p_im].push_back(p_color); }
	void immediate_set_material(RID p_im, RID p_material) override { materials[p_im] += p_material.is_valid(); }
};

// A walk of 1 unit per second along p_direction, looping every 4 s, on the
// node "t".
Ref<Animation> walking_animation(const Vector3 &p_direction) {
	Ref<Animation> a;
	a.instance();
	a->set_length(4);
	a->set_loop(true);
	const int t = a->add_track(Animation::TYPE_TRANSFORM);
	a->track_set_path(t, NodePath("t"));
	a->transform_track_insert_key(t, 0, Vector3(), Quat(), Vector3(1, 1, 1));
	a->transform_track_insert_key(t, 4, p_direction * 4, Quat(), Vector3(1, 1, 1));
	return a;
}

class RootMotionViewTest : public AnimationTreeTest {
protected:
	GridServer *server = nullptr;
	RootMotionView *view = nullptr;

	void SetUp() override {
		AnimationTreeTest::SetUp();
		ensure_canvas_test_types();
		server = memnew(GridServer);
		player->add_animation("walk", walking_animation(Vector3(1, 0, 0)));
		player->add_animation("climb", walking_animation(Vector3(1, 1, 0)));
		view = memnew(RootMotionView);
		view->set_name("view");
		scene->add_child(view);
		view->set_animation_path(NodePath("../tree"));
	}
	void TearDown() override {
		AnimationTreeTest::TearDown();
		memdelete(server);
	}

	RID im() { return view->get_base(); }
	int redraws() { return server->redraws[im()]; }
	const std::vector<Vector3> &vertices() { return server->vertices[im()]; }

	// A tree step of p_delta, then a frame in which the view looks at it.
	void frame(float p_delta) {
		anim_tree->advance(p_delta);
		tree->idle(0.016f);
	}

	void walk(const char *p_animation) {
		anim_tree->set_tree_root(leaf(p_animation));
		anim_tree->set_root_motion_track(NodePath("t"));
		restart();
	}
};

TEST_F(RootMotionViewTest, WithoutATreeTheGridIsDrawnOnceAndStaysStill) {
	view->set_animation_path(NodePath("../nothing"));
	EXPECT_EQ(server->materials[im()], 1);
	tree->idle(0.016f);
	EXPECT_EQ(redraws(), 1);
	// Radius 10, cells of 1: 11 cells each side, two lines a cell.
	EXPECT_EQ(view->get_cells_per_side(), 11);
	EXPECT_EQ(vertices().size(), 1936u);
	tree->idle(0.016f);
	tree->idle(0.016f);
	EXPECT_EQ(redraws(), 1);

	// A tree that is inactive or extracts no root motion counts as no motion.
	view->set_animation_path(NodePath("../tree"));
	walk("walk");
	anim_tree->set_root_motion_track(NodePath());
	frame(0.25);
	frame(0.25);
	EXPECT_EQ(redraws(), 2) << "the path change redraws once";
	anim_tree->set_root_motion_track(NodePath("t"));
	anim_tree->set_active(false);
	tree->idle(0.016f);
	EXPECT_EQ(redraws(), 2);
	EXPECT_EQ(view->get_accumulated_transform(), Transform());
}

TEST_F(RootMotionViewTest, TheGridMovesAgainstTheMotionWithinOneCell) {
	walk("walk");
	tree->idle(0.016f);
	const float expected[] = { 0.75, 0.5, 0.25, 0, 0.75, 0.5 };
	for (float x : expected) {
		frame(0.25);
		EXPECT_NEAR(view->get_accumulated_transform().origin.x, x, 1e-5);
	}
	EXPECT_EQ(redraws(), 7);
	// The grid's first corner moved with the offset.
	EXPECT_NEAR(vertices()[0].x, -11 + 0.5, 1e-4);

	// Vertical motion is dropped, or kept unwrapped.
	for (bool zero_y : { true, false }) {
		SCOPED_TRACE(zero_y);
		view->set_zero_y(zero_y);
		walk("climb");
		for (int i = 1; i <= 6; i++) {
			frame(0.25);
			EXPECT_NEAR(view->get_accumulated_transform().origin.y, zero_y ? 0 : -0.25 * i, 1e-5);
			EXPECT_GE(view->get_accumulated_transform().origin.x, 0);
			EXPECT_LT(view->get_accumulated_transform().origin.x, 1);
		}
	}
}

TEST_F(RootMotionViewTest, LinesFadeOutAtTheRadius) {
	view->set_animation_path(NodePath());
	view->set_color(Color(1, 0.5, 0.25, 0.8));
	tree->idle(0.016f);
	const std::vector<Color> &colors = server->colors[im()];
	ASSERT_EQ(colors.size(), vertices().size());
	for (size_t i = 0; i < colors.size(); i++) {
		const float d = vertices()[i].length();
		EXPECT_NEAR(colors[i].a, 0.8 * MAX(0, 1 - d / 10), 1e-5) << i;
		EXPECT_EQ(colors[i].r, 1);
		EXPECT_EQ(vertices()[i].y, 0);
	}

	// A radius below the cell still draws a 2 x 2 block.
	view->set_radius(0.5);
	tree->idle(0.016f);
	EXPECT_EQ(vertices().size(), 16u);
	EXPECT_EQ(view->get_aabb(), AABB(Vector3(-0.5, 0, -0.5), Vector3(1, 0.001, 1)));
	EXPECT_EQ(view->get_faces(0).size(), 0);
}

TEST_F(RootMotionViewTest, TheLineCountIsBoundedAndEmptySizesDrawNothing) {
	view->set_animation_path(NodePath());
	struct Case {
		float cell_size;
		float radius;
		int per_side;
	};
	const Case cases[] = {
		{ 1e-4f, 10, RootMotionView::MAX_CELLS_PER_SIDE },
		{ 0.1f, 16, 161 },
		{ 0, 10, 0 },
		{ -1, 10, 0 },
		{ 1, 0, 0 },
		{ NAN, 10, 0 },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(std::to_string(k.cell_size) + " " + std::to_string(k.radius));
		view->set_cell_size(k.cell_size);
		view->set_radius(k.radius);
		EXPECT_EQ(view->get_cells_per_side(), k.per_side);
		tree->idle(0.016f);
		EXPECT_EQ(vertices().size(), size_t(4) * (2 * k.per_side) * (2 * k.per_side));
		for (int c = 0; c < 3; c++) {
			EXPECT_TRUE(std::isfinite(view->get_accumulated_transform().origin[c]));
		}
	}
}

TEST_F(RootMotionViewTest, TheViewRunsInTheSameStepsAsTheTree) {
	walk("walk");
	anim_tree->set_process_mode(AnimationTree::ANIMATION_PROCESS_PHYSICS);
	tree->idle(0.016f);
	EXPECT_FALSE(view->is_processing_internal());
	EXPECT_TRUE(view->is_physics_processing_internal());
	anim_tree->set_process_mode(AnimationTree::ANIMATION_PROCESS_IDLE);
	tree->iteration(0.016f);
	EXPECT_TRUE(view->is_processing_internal());
	EXPECT_FALSE(view->is_physics_processing_internal());
	// Manual trees change nothing.
	anim_tree->set_process_mode(AnimationTree::ANIMATION_PROCESS_MANUAL);
	tree->idle(0.016f);
	EXPECT_TRUE(view->is_processing_internal());
}

} // namespace root_motion_view_test
