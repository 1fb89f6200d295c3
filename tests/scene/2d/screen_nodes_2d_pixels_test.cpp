// The 2D lights, occluders, particles and cameras drawn through the GLES2
// back end into the test context's window, against goldens in
// tests/data/golden/screen_nodes_2d/ (every channel within 2/255, see
// support/gl_test_context.h): a lit sprite per light mode, shadows per
// filter and per occluder cull mode, particles at a fixed seed and rate, and
// a zoomed, turned camera held by its limits. Any GL error fails the test.

#include "core/image.h"
#include "core/math/math_funcs.h"
#include "drivers/png/image_loader_png.h"
#include "scene/2d/camera_2d.h"
#include "scene/2d/cpu_particles_2d.h"
#include "scene/2d/light_2d.h"
#include "scene/2d/light_occluder_2d.h"
#include "scene/resources/occluder_polygon_2d.h"
#include "scene/2d/sprite.h"
#include "scene/main/scene_tree.h"
#include "scene/gui/gui_gl_test_util.h"
#include "scene/main/viewport.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace tandu_test;

namespace {

// A texture of the window's size in one colour, or a light's soft disc
// (white in the middle, fading to nothing at the edge), or a checker board.
Ref<ImageTexture> screen_texture(int p_width, int p_height, const std::function<Color(int, int)> &p_color) {
	Ref<Image> image;
	image.instance();
	image->create(p_width, p_height, false, Image::FORMAT_RGBA8);
	// The pixels may only be written between lock() and unlock(), and the texture is made after
	// the unlock.
	image->lock();
	for (int y = 0; y < p_height; y++) {
		for (int x = 0; x < p_width; x++) {
			image->set_pixel(x, y, p_color(x, y));
		}
	}
	image->unlock();
	Ref<ImageTexture> t;
	t.instance();
	t->create_from_image(image, 0);
	return t;
}

// The centre, 31.5, lies between the two middle pixels, which keeps the disc symmetric. Brightness
// falls linearly: pixel (31, 31) is 0.71 away and gets about 0.98, while the corner is 44.5 away,
// beyond the radius of 32, and gets 0. Alpha fades along with the colour.
Ref<ImageTexture> light_disc() {
	return screen_texture(64, 64, [](int x, int y) {
		const float d = Vector2(x - 31.5f, y - 31.5f).length() / 32.0f;
		const float v = d >= 1 ? 0 : 1 - d;
		return Color(v, v, v, v);
	});
}

class ScreenNodesPixelTest : public GuiGLTest {
protected:
	ImageLoaderPNG png;

	Color clear_color() const override { return Color(0.1, 0.1, 0.2); }

	Node *root() { return tree->get_root(); }

	// Advances the tree by p_delta, runs the deferred calls and only then draws, so that changes
	// queued by the nodes are in the picture. The reference is to the window's own buffer, which
	// the next frame overwrites.
	const Pixels &frame_after(float p_delta) {
		tree->idle(p_delta);
		MessageQueue::get_singleton()->flush();
		server->draw(true, 0);
		return os().presented;
	}

	// A grey backdrop over the whole window, lit by what the case adds.
	Sprite *backdrop() {
		Sprite *s = memnew(Sprite);
		s->set_texture(screen_texture(160, 120, [](int, int) { return Color(0.5, 0.5, 0.5, 1); }));
		s->set_centered(false);
		root()->add_child(s);
		return s;
	}

	// The disc has a radius of 32 pixels, so p_scale 2 lights a radius of 64. The three colour
	// channels differ, so a mix-up between them would change the picture.
	Light2D *light(const Vector2 &p_at, float p_scale) {
		Light2D *l = memnew(Light2D);
		l->set_texture(light_disc());
		l->set_texture_scale(p_scale);
		l->set_position(p_at);
		l->set_color(Color(1, 0.8, 0.4));
		root()->add_child(l);
		return l;
	}

	LightOccluder2D *square_occluder(const Vector2 &p_at, OccluderPolygon2D::CullMode p_cull, bool p_clockwise) {
		Ref<OccluderPolygon2D> poly;
		poly.instance();
		PoolVector<Vector2> points;
		const Vector2 corners[4] = { Vector2(-8, -8), Vector2(8, -8), Vector2(8, 8), Vector2(-8, 8) };
		// The corners are listed clockwise on screen; reading them from 3 down to 0 reverses the
		// winding, which the cull modes depend on.
		for (int i = 0; i < 4; i++) {
			points.push_back(corners[p_clockwise ? i : 3 - i]);
		}
		poly->set_polygon(points);
		poly->set_cull_mode(p_cull);
		LightOccluder2D *o = memnew(LightOccluder2D);
		o->set_occluder_polygon(poly);
		o->set_position(p_at);
		root()->add_child(o);
		return o;
	}

	// Takes the first child until none is left, so it empties the whole root. Loops call it after
	// comparing, because all cases draw into the same window and leftovers would show in the next
	// golden.
	void clear() {
		while (root()->get_child_count()) {
			Node *n = root()->get_child(0);
			root()->remove_child(n);
			memdelete(n);
		}
		MessageQueue::get_singleton()->flush();
	}
};

TEST_F(ScreenNodesPixelTest, LightModesMatchTheirGoldens) {
	const char *names[] = { "light_add", "light_sub", "light_mix", "light_mask" };
	// The number is cast to the light's mode, so the names above must stay in the order of that
	// enumeration.
	for (int mode = 0; mode < 4; mode++) {
		backdrop();
		light(Vector2(80, 60), 2)->set_mode(Light2D::Mode(mode));
		const Pixels &window = frame();
		EXPECT_TRUE(GLTestContext::take_errors().empty());
		EXPECT_TRUE(matches_golden("screen_nodes_2d", names[mode], window));
		clear();
	}
}

TEST_F(ScreenNodesPixelTest, ShadowsPerFilterAndCullMode) {
	struct Case {
		const char *name;
		Light2D::ShadowFilter filter;
		OccluderPolygon2D::CullMode cull;
		bool clockwise;
	};
	// The first three cases change only the filter, with culling off. The last two keep the
	// unfiltered shadow and the same winding, so only the cull mode tells them apart.
	const Case cases[] = {
		{ "shadow_filter_none", Light2D::SHADOW_FILTER_NONE, OccluderPolygon2D::CULL_DISABLED, true },
		{ "shadow_filter_pcf5", Light2D::SHADOW_FILTER_PCF5, OccluderPolygon2D::CULL_DISABLED, true },
		{ "shadow_filter_pcf13", Light2D::SHADOW_FILTER_PCF13, OccluderPolygon2D::CULL_DISABLED, true },
		{ "occluder_cull_clockwise", Light2D::SHADOW_FILTER_NONE, OccluderPolygon2D::CULL_CLOCKWISE, true },
		{ "occluder_cull_counter_clockwise", Light2D::SHADOW_FILTER_NONE, OccluderPolygon2D::CULL_COUNTER_CLOCKWISE, true },
	};
	for (const Case &c : cases) {
		backdrop();
		// At scale 3 the light reaches 96 pixels, well past the occluder 40 pixels to its right,
		// which leaves room for the shadow behind it.
		Light2D *l = light(Vector2(50, 60), 3);
		l->set_shadow_enabled(true);
		l->set_shadow_color(Color(0, 0, 0, 1));
		l->set_shadow_filter(c.filter);
		// Smoothing is given only to the filtered cases; the unfiltered shadow keeps 0.
		l->set_shadow_smooth(c.filter == Light2D::SHADOW_FILTER_NONE ? 0 : 2);
		square_occluder(Vector2(90, 60), c.cull, c.clockwise);
		const Pixels &window = frame();
		EXPECT_TRUE(GLTestContext::take_errors().empty()) << c.name;
		EXPECT_TRUE(matches_golden("screen_nodes_2d", c.name, window)) << c.name;
		clear();
	}
}

TEST_F(ScreenNodesPixelTest, ParticlesAtAFixedSeedAndRate) {
	// The picture depends on the random numbers drawn after this point, so seeding comes before
	// the node exists. Another random call in between would shift the particles and miss the
	// golden.
	Math::seed(7);
	CPUParticles2D *p = memnew(CPUParticles2D);
	p->set_amount(48);
	p->set_lifetime(1);
	// Matches the 1/60 second passed to each frame below, so particle time advances in step with
	// the frames.
	p->set_fixed_fps(60);
	p->set_spread(60);
	p->set_param(CPUParticles2D::PARAM_INITIAL_LINEAR_VELOCITY, 80);
	p->set_param_randomness(CPUParticles2D::PARAM_INITIAL_LINEAR_VELOCITY, 0.5);
	p->set_param(CPUParticles2D::PARAM_SCALE, 3);
	p->set_param(CPUParticles2D::PARAM_HUE_VARIATION, 0.3);
	p->set_param_randomness(CPUParticles2D::PARAM_HUE_VARIATION, 1);
	p->set_color(Color(1, 0.5, 0.2));
	p->set_draw_order(CPUParticles2D::DRAW_ORDER_LIFETIME);
	p->set_position(Vector2(30, 60));
	root()->add_child(p);
	// With the frame after the loop this makes 31 frames, about 0.52 of the 1 second lifetime.
	for (int i = 0; i < 30; i++) {
		frame_after(1.0f / 60);
	}
	const Pixels &window = frame_after(1.0f / 60);
	EXPECT_TRUE(GLTestContext::take_errors().empty());
	EXPECT_TRUE(matches_golden("screen_nodes_2d", "particles_seed_7", window));
}

TEST_F(ScreenNodesPixelTest, CameraZoomRotationAndLimits) {
	Sprite *board = memnew(Sprite);
	// Twice the window in each direction, in squares of 20 pixels, so that a shift, a turn or a
	// wrong zoom all show.
	board->set_texture(screen_texture(320, 240, [](int x, int y) {
		const bool dark = ((x / 20) + (y / 20)) % 2;
		return dark ? Color(0.2, 0.3, 0.6, 1) : Color(0.9, 0.9, 0.8, 1);
	}));
	board->set_centered(false);
	root()->add_child(board);
	Camera2D *c = memnew(Camera2D);
	c->set_zoom(Vector2(0.75, 0.75));
	c->set_rotating(true);
	c->set_rotation(0.3);
	// The right and bottom limits equal the board's 320 x 240, so a camera aimed far outside must
	// still end up over the board.
	c->set_limit(MARGIN_RIGHT, 320);
	c->set_limit(MARGIN_BOTTOM, 240);
	c->set_position(Vector2(1000, 1000)); // held by the limits
	c->make_current();
	root()->add_child(c);
	const Pixels &window = frame();
	EXPECT_TRUE(GLTestContext::take_errors().empty());
	EXPECT_TRUE(matches_golden("screen_nodes_2d", "camera_zoom_rotation_limits", window));
}

// Light and occluder values a game can get wrong: the frame is drawn without
// a GL error, without a report per frame, and a light of no size or of no
// number lights nothing.
TEST_F(ScreenNodesPixelTest, HostileLightAndOccluderValues) {
	backdrop();
	// Copied by value on purpose: the frames drawn below overwrite the window's buffer, and this
	// one is the unlit picture they are compared with.
	const Pixels plain = frame();
	clear();
	struct Case {
		const char *name;
		float scale;
		std::vector<Vector2> occluder;
		bool lit;
	};
	const std::vector<Vector2> square = { Vector2(-8, -8), Vector2(8, -8), Vector2(8, 8), Vector2(-8, 8) };
	// The last field tells whether the picture must differ from the bare backdrop. A negative
	// scale still lights, and an unusable occluder does not put the light out.
	const Case cases[] = {
		{ "scale 0", 0, square, false },
		{ "scale nan", NAN, square, false },
		{ "scale inf", INFINITY, square, false },
		{ "scale negative", -3, square, true },
		{ "occluder of one point", 3, { Vector2(1, 1) }, true },
		{ "occluder of two points", 3, { Vector2(-8, -8), Vector2(8, 8) }, true },
		{ "occluder with a nan point", 3, { Vector2(-8, -8), Vector2(NAN, -8), Vector2(8, 8) }, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		backdrop();
		Light2D *l = nullptr;
		{
			// Setting bad values and drawing the first frame may report; these messages are
			// collected and not examined.
			ReportCapture capture;
			l = light(Vector2(50, 60), c.scale);
			l->set_shadow_enabled(true);
			LightOccluder2D *o = square_occluder(Vector2(90, 60), OccluderPolygon2D::CULL_DISABLED, true);
			PoolVector<Vector2> points;
			for (const Vector2 &p : c.occluder) {
				points.push_back(p);
			}
			// The occluder starts as a proper square and is then given the case's points, so the
			// bad outline arrives as a change to an existing shape.
			o->get_occluder_polygon()->set_polygon(points);
			frame();
		}
		// Empties the error list, so that the check below speaks only for the second frame.
		GLTestContext::take_errors();
		// A second capture around an unchanged frame: any message here would be repeated for as
		// long as the values stay.
		ReportCapture capture;
		const Pixels &window = frame();
		EXPECT_TRUE(GLTestContext::take_errors().empty());
		EXPECT_EQ(capture.messages(), std::vector<std::string>{});
		// Compares every pixel: a light that must not shine has to leave the backdrop exactly as
		// it was, and the others must change at least one.
		EXPECT_EQ(window.rgba != plain.rgba, c.lit);
		clear();
	}
}

} // namespace
