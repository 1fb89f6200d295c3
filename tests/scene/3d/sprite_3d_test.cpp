// 3D sprites: the quad a frame of a sheet makes, centring and its odd-size
// half pixel, axes and flips, coalesced redraws, colour inheritance, the
// triangle mesh; animated sprites: timing over long steps and huge speeds,
// clamped frames and the animation hint.

#include "scene/3d/visual_3d_test_util.h"

#include "scene/3d/sprite_3d.h"

namespace sprite_3d_test {

using namespace tandu_test;

// Records the immediate calls of one object as they come.
class SpriteServer : public Scene3DRecordingServer {
public:
	// Vertices, UVs and colours pile up in call order until the next immediate_clear, so they
	// describe the latest drawing, and index i is the same corner in all three. The tangent map
	// holds just the last value and is not cleared.
	std::map<RID, std::vector<Vector3>> vertices;
	std::map<RID, std::vector<Vector2>> uvs;
	std::map<RID, std::vector<Color>> colors;
	std::map<RID, Plane> tangent;
	void immediate_clear(RID p_im) override {
		vertices[p_im].clear();
		uvs[p_im].clear();
		colors[p_im].clear();
		// The clear opens a redraw and is the one immediate call logged here, so tests count its
		// lines to count redraws.
		log("immediate_clear", p_im);
	}
	void immediate_vertex(RID p_im, const Vector3 &p_vertex) override { vertices[p_im].push_back(p_vertex); }
	void immediate_uv(RID p_im, const Vector2 &p_uv) override { uvs[p_im].push_back(p_uv); }
	void immediate_color(RID p_im, const Color &p_color) override { colors[p_im].push_back(p_color); }
	void immediate_tangent(RID p_im, const Plane &p_tangent) override { tangent[p_im] = p_tangent; }
};

class Sprite3DTest : public SceneTest {
protected:
	ScopedOS<TestOS> os;
	SpriteServer *server = nullptr;
	SceneTree *tree = nullptr;

	void SetUp() override {
		SceneTest::SetUp();
		// The server comes before the tree, because nodes talk to it as soon as they exist.
		// TearDown goes the other way round.
		server = memnew(SpriteServer);
		tree = memnew(SceneTree);
		tree->init();
		MessageQueue::get_singleton()->flush();
	}
	void TearDown() override {
		// Calls still queued may refer to nodes of the tree, so they run before it is deleted. The
		// second flush handles what the deletion itself queued, and the server goes last because
		// nodes and textures release their RIDs through it.
		MessageQueue::get_singleton()->flush();
		tree->finish();
		memdelete(tree);
		MessageQueue::get_singleton()->flush();
		memdelete(server);
		SceneTest::TearDown();
	}

	Ref<ImageTexture> texture(int p_width, int p_height) {
		Ref<ImageTexture> t;
		t.instance();
		t->create(p_width, p_height, Image::FORMAT_RGBA8);
		return t;
	}
	// Sprites queue their redraw as a deferred call, so changes show up in the server's records
	// only after this.
	void flush() { MessageQueue::get_singleton()->flush(); }
	RID im_of(SpriteBase3D *p_sprite) { return p_sprite->get_base(); }
	static bool near2(const Vector2 &p_a, const Vector2 &p_b) { return p_a.distance_to(p_b) < 1e-5f; }
};

TEST_F(Sprite3DTest, FrameOfASheetMakesItsQuad) {
	Sprite3D *s = memnew(Sprite3D);
	tree->get_root()->add_child(s);
	s->set_texture(texture(64, 32));
	s->set_hframes(4);
	s->set_vframes(2);
	// The frame is set after the counts because it is checked against hframes * vframes: 5 fits
	// into 4 * 2 = 8.
	s->set_frame(5);
	s->set_centered(false);
	flush();
	const RID im = im_of(s);
	const std::vector<Vector3> &v = server->vertices[im];
	ASSERT_EQ(v.size(), 4u);
	// A frame is 64 / 4 by 32 / 2, so 16 by 16 pixels, or 0.16 units at 0.01 a pixel. Corners run
	// top left, top right, bottom right, bottom left, with Y pointing up.
	EXPECT_TRUE(approx(v[0], Vector3(0, 0.16f, 0)));
	EXPECT_TRUE(approx(v[2], Vector3(0.16f, 0, 0)));
	const std::vector<Vector2> &uv = server->uvs[im];
	// Frame 5 is column 5 % 4 = 1 in row 5 / 4 = 1, so U runs from 0.25 to 0.5 and V from 0.5 to
	// 1. V grows downwards, so the top left corner has the smaller one.
	EXPECT_TRUE(near2(uv[0], Vector2(0.25f, 0.5f)));
	EXPECT_TRUE(near2(uv[2], Vector2(0.5f, 1.0f)));
	EXPECT_EQ(server->tangent[im].d, 1);
	EXPECT_EQ(s->get_aabb(), AABB(Vector3(), Vector3(0.16f, 0.16f, 0)));

	s->set_centered(true);
	flush();
	EXPECT_TRUE(approx(server->vertices[im][3], Vector3(-0.08f, -0.08f, 0)));

	for (const PropertyInfo &p : properties_of(s)) {
		if (p.name == "frame") {
			EXPECT_EQ(utf8(p.hint_string), "0,7,1");
		}
	}
	EXPECT_REPORT(s->set_frame(8), "Index p_frame=8 out of size (vframes * hframes=8)");
	EXPECT_REPORT(s->set_vframes(0), "Condition ' p_amount < 1 ' is true.");
	EXPECT_EQ(s->get_frame(), 5);
	s->queue_delete();
}

TEST_F(Sprite3DTest, OddSizesKeepTheirHalfPixelAndRegionsCutFrames) {
	Sprite3D *s = memnew(Sprite3D);
	tree->get_root()->add_child(s);
	s->set_texture(texture(3, 3));
	flush();
	// Half of 3 is 1.5. The item rectangle rounds its corner from -1.5 to -1, while the quad below
	// keeps the exact -1.5 pixels, which is -0.015 units.
	EXPECT_EQ(s->get_item_rect(), Rect2(-1, -1, 3, 3));
	EXPECT_TRUE(approx(server->vertices[im_of(s)][3], Vector3(-0.015f, -0.015f, 0)));

	s->set_texture(texture(64, 64));
	s->set_region(true);
	s->set_region_rect(Rect2(10, 10, 20, 40));
	s->set_hframes(2);
	s->set_centered(false);
	flush();
	// The region, not the texture, is divided into frames: 20 / 2 = 10 wide and 40 high.
	EXPECT_EQ(s->get_item_rect().size, Size2(10, 40));
	EXPECT_TRUE(approx(server->vertices[im_of(s)][1], Vector3(0.1f, 0.4f, 0)));

	// The same rectangle again, or a new one while regions are off, queues
	// nothing.
	server->lines.clear();
	s->set_region_rect(Rect2(10, 10, 20, 40));
	s->set_region(false);
	flush();
	// Switching the region off does redraw, so the count is taken after that flush. The comparison
	// below then covers the new rectangle alone.
	const size_t after_region_off = server->count(im_of(s), "immediate_clear");
	s->set_region_rect(Rect2(0, 0, 5, 5));
	flush();
	EXPECT_EQ(server->count(im_of(s), "immediate_clear"), after_region_off);
	s->queue_delete();
}

TEST_F(Sprite3DTest, AxesFlipsAndOneRedrawPerBurst) {
	Sprite3D *s = memnew(Sprite3D);
	tree->get_root()->add_child(s);
	s->set_texture(texture(10, 20));
	s->set_centered(false);
	flush();
	struct Case {
		Vector3::Axis axis;
		Vector3 corner; // vertex 1: (x1, y1) of the plane
	};
	// The quad is 0.1 wide and 0.2 high. For Y its height runs along -Z, and for X its width does,
	// so the corner's sign changes along with the axis.
	const Case cases[] = {
		{ Vector3::AXIS_Z, Vector3(0.1f, 0.2f, 0) },
		{ Vector3::AXIS_Y, Vector3(0.1f, 0, -0.2f) },
		{ Vector3::AXIS_X, Vector3(0, 0.2f, -0.1f) },
	};
	for (const Case &c : cases) {
		s->set_axis(c.axis);
		flush();
		EXPECT_TRUE(approx(server->vertices[im_of(s)][1], c.corner)) << c.axis;
	}
	s->set_axis(Vector3::AXIS_Z);
	s->set_flip_h(true);
	s->set_flip_v(true);
	// This empties the log, not the message queue. The redraw asked for by the axis and the flips
	// is still pending, so the single clear expected below covers all six changes.
	server->lines.clear();
	s->set_opacity(0.5);
	s->set_pixel_size(0.02f);
	s->set_offset(Vector2(1, 1));
	EXPECT_EQ(server->count(im_of(s), "immediate_clear"), 0u) << "drawn at the flush";
	flush();
	EXPECT_EQ(server->count(im_of(s), "immediate_clear"), 1u);
	// Corner 0 would have UV (0, 0) without flips; flipped both ways it takes the opposite corner.
	EXPECT_TRUE(near2(server->uvs[im_of(s)][0], Vector2(1, 1)));
	EXPECT_FLOAT_EQ(server->colors[im_of(s)][0].a, 0.5f);
	EXPECT_REPORT(s->set_draw_flag(SpriteBase3D::DrawFlags(3), true), "Index p_flag=3 out of size (FLAG_MAX=3)");
	EXPECT_REPORT(s->set_alpha_cut_mode(SpriteBase3D::AlphaCutMode(3)), "Index p_mode=3 out of size (3=3)");

	// No texture: empty geometry, the last box kept.
	const AABB box = s->get_aabb();
	s->set_texture(Ref<Texture>());
	flush();
	EXPECT_TRUE(server->vertices[im_of(s)].empty());
	EXPECT_EQ(s->get_aabb(), box);
	s->queue_delete();
}

// An axis outside X, Y and Z, a size, offset or region that is no number
// are refused: the sprite keeps its setting and its quad (an unknown axis
// wrote the normal outside its vector; NaN made every vertex and the box
// NaN).
TEST_F(Sprite3DTest, UnknownAxesAndValuesThatAreNoNumberAreRefused) {
	Sprite3D *s = memnew(Sprite3D);
	tree->get_root()->add_child(s);
	s->set_texture(texture(64, 64));
	s->set_region(true);
	s->set_region_rect(Rect2(0, 0, 10, 20));
	flush();
	// This is a copy on purpose: a reference into the map would follow a later redraw, and the
	// comparison would hold whatever was drawn.
	const std::vector<Vector3> quad = server->vertices[im_of(s)];
	const AABB box = s->get_aabb();
	ASSERT_EQ(quad.size(), 4u);
	struct Case {
		const char *name;
		std::function<void()> set;
		std::string report;
	};
	const std::string shown = "Sprite3D \"" + std::string(String(s->get_path()).utf8().get_data()) + "\"";
	// The casts make values that the enum does not name. The third row goes in by property name
	// and has to meet the same check as the direct call.
	const Case cases[] = {
		{ "axis 3", [&] { s->set_axis(Vector3::Axis(3)); }, "Condition ' p_axis < Vector3::AXIS_X || p_axis > Vector3::AXIS_Z ' is true." },
		{ "axis -1", [&] { s->set_axis(Vector3::Axis(-1)); }, "Condition ' p_axis < Vector3::AXIS_X || p_axis > Vector3::AXIS_Z ' is true." },
		{ "stored axis", [&] { s->set("axis", 7); }, "Condition ' p_axis < Vector3::AXIS_X || p_axis > Vector3::AXIS_Z ' is true." },
		{ "pixel size", [&] { s->set_pixel_size(NAN); }, "Condition ' !std::isfinite(p_amount) ' is true." },
		{ "offset", [&] { s->set_offset(Vector2(INFINITY, 0)); }, "Condition ' !std::isfinite(p_offset.x) || !std::isfinite(p_offset.y) ' is true." },
		{ "region", [&] { s->set_region_rect(Rect2(NAN, 0, 10, 10)); }, "Condition ' !_region_is_finite(p_region_rect) ' is true." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_REPORT(c.set(), c.report);
		// Flushing after the refusal lets a redraw that was queued anyway reach the server, where
		// a changed quad would show.
		flush();
		EXPECT_EQ(s->get_axis(), Vector3::AXIS_Z);
		EXPECT_EQ(s->get_pixel_size(), 0.01f);
		EXPECT_EQ(s->get_offset(), Vector2());
		EXPECT_EQ(s->get_region_rect(), Rect2(0, 0, 10, 20));
		EXPECT_EQ(server->vertices[im_of(s)], quad);
		EXPECT_EQ(s->get_aabb(), box);
	}
	s->queue_delete();
}

TEST_F(Sprite3DTest, ColourComesFromTheDirectParentSprite) {
	Sprite3D *parent = memnew(Sprite3D);
	Sprite3D *child = memnew(Sprite3D);
	Spatial *plain = memnew(Spatial);
	Sprite3D *under_plain = memnew(Sprite3D);
	parent->add_child(child);
	parent->add_child(plain);
	plain->add_child(under_plain);
	for (Sprite3D *s : { parent, child, under_plain }) {
		s->set_texture(texture(4, 4));
	}
	tree->get_root()->add_child(parent);
	parent->set_modulate(Color(1, 1, 1, 0.5));
	parent->set_opacity(0.5);
	child->set_modulate(Color(1, 0, 0, 1));
	child->set_opacity(0.8f);
	flush();
	const Color c = server->colors[im_of(child)][0];
	EXPECT_FLOAT_EQ(c.r, 1);
	EXPECT_FLOAT_EQ(c.g, 0);
	// The parent has 0.5 as both modulate alpha and opacity. Passing both down would give 0.5 *
	// 0.5 * 0.8 = 0.2, but 0.4 is expected, so just one of them reaches the child.
	EXPECT_FLOAT_EQ(c.a, 0.5f * 0.8f);
	// The Spatial in between cuts the inheritance, so this sprite keeps full alpha.
	EXPECT_FLOAT_EQ(server->colors[im_of(under_plain)][0].a, 1);

	// Only the parent is changed, yet the child's colours depend on it, so the child must be
	// redrawn as well. Its red becomes 0 * 1 = 0.
	parent->set_modulate(Color(0, 1, 1, 1));
	flush();
	EXPECT_FLOAT_EQ(server->colors[im_of(child)][0].r, 0);

	// The mesh of the item rectangle, cached until the next update.
	Ref<TriangleMesh> m = child->generate_triangle_mesh();
	ASSERT_TRUE(m.is_valid());
	EXPECT_EQ(child->generate_triangle_mesh(), m);
	child->set_offset(Vector2(1, 0));
	// m still holds the old mesh, so a new one can't get the same address and pass for it. No
	// flush is needed in between: the offset drops the cached mesh at once.
	EXPECT_NE(child->generate_triangle_mesh(), m);
	parent->queue_delete();
}

class AnimatedSprite3DTest : public Sprite3DTest {
protected:
	Ref<SpriteFrames> frames;
	AnimatedSprite3D *s = nullptr;

	void SetUp() override {
		Sprite3DTest::SetUp();
		frames.instance();
		frames->add_animation("walk");
		frames->add_animation("idle");
		for (int i = 0; i < 4; i++) {
			frames->add_frame("default", texture(3, 3));
			frames->add_frame("walk", texture(8, 8));
		}
		// Five frames a second make a period of 0.2 s, which the timing cases build on. "idle"
		// gets no frames and serves as the empty animation.
		frames->set_animation_speed("default", 5);
		s = memnew(AnimatedSprite3D);
		tree->get_root()->add_child(s);
		s->set_sprite_frames(frames);
	}
	void TearDown() override {
		s->queue_delete();
		MessageQueue::get_singleton()->flush();
		// queue_delete only marks the sprite; an idle step of zero length carries the deletion
		// out. The sprite's hold on the frames is gone by then, so the unref below can release
		// them.
		tree->idle(0);
		frames.unref(); // its textures go while their server is there
		Sprite3DTest::TearDown();
	}
	void step(float p_delta) {
		tree->idle(p_delta);
	}
};

TEST_F(AnimatedSprite3DTest, StepsAdvanceByWholePeriods) {
	struct Case {
		bool loop;
		float delta;
		int steps;
		int frame;
	};
	// With periods of 0.2 s, one step of 0.5 s holds two whole ones and gives frame 2. Three steps
	// make 1.5 s, seven periods, and 7 % 4 = 3. Without looping, the count stops at the last
	// frame, 3, and the sprite still reports that it is playing.
	const Case cases[] = {
		{ true, 0.5f, 1, 2 },
		{ true, 0.5f, 2, 0 }, // the fifth period ends with the step: it flips at the next
		{ true, 0.5f, 3, 3 },
		{ false, 2.0f, 1, 3 },
		{ false, 0.5f, 5, 3 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.loop) + " " + std::to_string(c.delta) + " x" + std::to_string(c.steps));
		s->stop();
		frames->set_animation_loop("default", c.loop);
		s->set_frame(0);
		s->play();
		for (int i = 0; i < c.steps; i++) {
			step(c.delta);
		}
		EXPECT_EQ(s->get_frame(), c.frame);
		EXPECT_TRUE(s->is_playing());
	}
	// Speeds far beyond any frame rate end at once, on the frame the count
	// of periods gives.
	s->stop();
	frames->set_animation_loop("default", true);
	frames->set_animation_speed("default", 1e9);
	s->set_frame(0);
	s->play();
	// At 1e9 frames a second this step spans about 16 million periods, and at 3e30 more than a
	// 64-bit integer can count. Rounding decides the exact frame, so only the range is checked.
	step(0.016f);
	EXPECT_GE(s->get_frame(), 0);
	EXPECT_LT(s->get_frame(), 4);
	frames->set_animation_speed("default", 3e30f);
	step(0.016f);
	EXPECT_GE(s->get_frame(), 0);
	EXPECT_LT(s->get_frame(), 4);
}

TEST_F(AnimatedSprite3DTest, FramesAreClampedAndAnimationsListed) {
	struct Case {
		int set;
		int stored;
	};
	// Out-of-range frames are pulled to the nearest valid index, 0 to 3 here, whereas Sprite3D
	// refuses them with a report.
	const Case cases[] = { { 99, 3 }, { -5, 0 }, { 2, 2 } };
	for (const Case &c : cases) {
		s->set_frame(c.set);
		EXPECT_EQ(s->get_frame(), c.stored);
	}
	EXPECT_EQ(s->get_item_rect(), Rect2(-1, -1, 3, 3));
	for (const PropertyInfo &p : properties_of(s)) {
		if (p.name == "animation") {
			// The names are sorted, not listed in the order they were added, which was walk before
			// idle.
			EXPECT_EQ(utf8(p.hint_string), "default,idle,walk");
		}
		if (p.name == "frame") {
			EXPECT_EQ(utf8(p.hint_string), "0,3,1");
		}
	}
	// Another animation starts at frame 0; an empty one that does not loop
	// runs out to -1 and then nothing draws.
	s->play("walk");
	EXPECT_EQ(s->get_frame(), 0);
	EXPECT_EQ(String(s->get_animation()), "walk");
	frames->set_animation_speed("idle", 10);
	frames->set_animation_loop("idle", false);
	s->play("idle");
	step(0.2f);
	// The run ends on the last index, count - 1, which is 0 - 1 = -1 for an animation without
	// frames.
	EXPECT_EQ(s->get_frame(), -1);
	flush();
	EXPECT_TRUE(server->vertices[im_of(s)].empty());
	s->set_sprite_frames(Ref<SpriteFrames>());
	// Taking the frames away also resets the index, so the -1 does not linger.
	EXPECT_EQ(s->get_frame(), 0);
}

} // namespace sprite_3d_test
