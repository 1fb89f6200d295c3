// A render target shown over the whole window is drawn straight into it
// while nothing reads its picture: the window must show the same pixels as
// drawing into the target and blitting it, whatever happens mid-frame.

#include "canvas_test_fixture.h"

using namespace tandu_test;

namespace {

class TargetOnScreen : public CanvasRenderTest {
public:
	struct Frame {
		Pixels window;
		// Asked for the window, and still there when the frame ended.
		bool on_screen = false;
		bool stayed = false;
	};

	Rect2 window_rect() const {
		const Vector2i window = RasterizerGLES2::window_viewport_size();
		return Rect2(0, 0, window.x, window.y);
	}

	// One frame of the items on a target shown over the whole window, as the
	// viewport server draws one: offered the window when p_offer, else drawn
	// into the target and blitted.
	Frame show(RID p_target, const std::vector<Item *> &p_items, bool p_offer, RasterizerCanvas::Light *p_light = nullptr, const Color &p_clear = Color(0.2, 0.3, 0.4, 1)) {
		for (size_t i = 0; i < p_items.size(); i++) {
			p_items[i]->next = i + 1 < p_items.size() ? p_items[i + 1] : nullptr;
		}
		Frame frame;
		const Rect2 screen = window_rect();
		rasterizer->begin_frame(0.016);
		frame.on_screen = storage->render_target_set_on_screen(p_target, p_offer ? screen : Rect2());
		rasterizer->set_current_render_target(p_target);
		rasterizer->clear_render_target(p_clear);
		canvas->canvas_begin();
		canvas->canvas_render_items(p_items.empty() ? nullptr : p_items[0], 0, Color(1, 1, 1, 1), p_light, Transform2D());
		canvas->canvas_end();
		rasterizer->set_current_render_target(RID());
		frame.stayed = frame.on_screen && storage->render_target_is_on_screen(p_target);
		if (!frame.stayed) {
			rasterizer->blit_render_target_to_screen(p_target, screen, 0);
		}
		frame.window = GLTestContext::read_pixels(0, 0, GLTestContext::WINDOW_WIDTH, GLTestContext::WINDOW_HEIGHT);
		rasterizer->end_frame(true);
		return frame;
	}

	// Sets the orientation and the window size the game sees (the test
	// window itself stays 160 x 120: turned, the game sees it 120 x 160).
	Size2 orient(OS::ScreenOrientation p_orientation) {
		os().set_screen_orientation(p_orientation);
		const bool turned = p_orientation != OS::SCREEN_ORIENTATION_PORTRAIT;
		os().window_size = turned ? Size2(GLTestContext::WINDOW_HEIGHT, GLTestContext::WINDOW_WIDTH) : Size2(GLTestContext::WINDOW_WIDTH, GLTestContext::WINDOW_HEIGHT);
		return os().window_size;
	}
};

// Pixels of the game's window (its lower left corner of the test window,
// rows top-down) whose channels, alpha too, differ by more than p_tolerance.
int pixels_apart(const Pixels &p_a, const Pixels &p_b, int p_tolerance = 2) {
	const Vector2i window = RasterizerGLES2::window_viewport_size();
	int apart = 0;
	for (int y = p_a.height - window.y; y < p_a.height; y++) {
		for (int x = 0; x < window.x; x++) {
			const uint8_t *a = p_a.at(x, y);
			const uint8_t *b = p_b.at(x, y);
			for (int c = 0; c < 4; c++) {
				if (std::abs(int(a[c]) - int(b[c])) > p_tolerance) {
					apart++;
					break;
				}
			}
		}
	}
	return apart;
}

// Each scene drawn on screen and through the blit, upright and turned both
// ways (alpha too: the window must show opaque, whatever blending left in it).
// Scenes that read the screen take the target off screen in the middle
// of the frame: what the window held so far goes into the target (turned back
// when the window is turned) and the rest is drawn there.
TEST_F(TargetOnScreen, DrawsThePixelsTheBlitShows) {
	struct Scene {
		const char *name;
		bool reads_screen;
	};
	const Scene scenes[] = {
		{ "rects and a texture", false },
		{ "clipped", false },
		{ "lit", false },
		{ "screen uv", true },
		{ "back-buffer copy", true },
	};
	const OS::ScreenOrientation orientations[] = { OS::SCREEN_ORIENTATION_PORTRAIT, OS::SCREEN_ORIENTATION_LANDSCAPE, OS::SCREEN_ORIENTATION_REVERSE_LANDSCAPE };
	RID quadrants = make_quadrant_texture();
	RID light_texture = make_solid_texture(16, 16, Color(1, 1, 1, 0.5));
	RID screen_uv = make_material("shader_type canvas_item; void fragment() { COLOR = vec4(SCREEN_UV, 0.5, 1.0); }");
	RID inverse = make_material("shader_type canvas_item; void fragment() { COLOR = vec4(1.0 - texture(SCREEN_TEXTURE, SCREEN_UV).rgb, 1.0); }");
	for (OS::ScreenOrientation orientation : orientations) {
		const Size2 size = orient(orientation);
		for (const Scene &scene : scenes) {
			SCOPED_TRACE(std::string(scene.name) + ", orientation " + std::to_string(int(orientation)));
			Item left, corner, texture, last;
			rect_item(left, Rect2(0, 0, size.x / 3, size.y), Color(1, 0, 0));
			rect_item(corner, Rect2(size.x / 2, 8, size.x / 2 - 4, size.y / 4), Color(0, 1, 0, 0.5));
			rect_item(texture, Rect2(10, size.y / 2, 48, 32), Color(1, 1, 1), quadrants);
			rect_item(last, Rect2(size.x / 4, size.y / 3, size.x / 2, size.y / 2), Color(1, 1, 0));
			if (std::string(scene.name) == "clipped") {
				last.final_clip_owner = &last;
				last.final_clip_rect = Rect2(size.x / 4 + 6, size.y / 3 + 3, 20, 30);
			} else if (std::string(scene.name) == "screen uv") {
				last.material = screen_uv;
			} else if (std::string(scene.name) == "back-buffer copy") {
				last.material = inverse;
				last.copy_back_buffer = memnew(Item::CopyBackBuffer);
				last.copy_back_buffer->full = true;
			}
			const std::vector<Item *> items = { &left, &corner, &texture, &last };
			CanvasTestLight light;
			light.texture = light_texture;
			light.color = Color(0.2, 0.4, 1);
			light.mode = DodazoRuzudu::CANVAS_LIGHT_MODE_MIX;
			light.scale = 3;
			light.place(storage, Transform2D(0, Vector2(size.x / 2, size.y / 2)));
			CanvasTestLight *lit = std::string(scene.name) == "lit" ? &light : nullptr;

			RID blitted = make_target(int(size.x), int(size.y));
			const Frame reference = show(blitted, items, false, lit);
			EXPECT_FALSE(reference.on_screen);
			RID direct = make_target(int(size.x), int(size.y));
			const Frame frame = show(direct, items, true, lit);
			EXPECT_TRUE(frame.on_screen);
			EXPECT_EQ(frame.stayed, !scene.reads_screen);
			EXPECT_EQ(storage->render_target_get(direct)->fbo.get() != 0, scene.reads_screen) << "a colour buffer only when read";
			EXPECT_LE(pixels_apart(frame.window, reference.window), 4);
			// The same once more: a target that was read stays off screen.
			const Frame again = show(direct, items, true, lit);
			EXPECT_EQ(again.on_screen, !scene.reads_screen);
			EXPECT_LE(pixels_apart(again.window, reference.window), 4);
		}
	}
	orient(OS::SCREEN_ORIENTATION_PORTRAIT);
}

// A frame drawn on screen; then another target draws the first one's
// texture (before it, as the viewport server orders off-screen targets
// first). The reader's first frame gets the new, cleared buffer; from the
// next frame on it reads what the target drew, and the window keeps showing
// the right picture all through.
TEST_F(TargetOnScreen, ATextureReaderGetsThePictureFromItsNextFrame) {
	const Size2 size = orient(OS::SCREEN_ORIENTATION_PORTRAIT);
	RID shown = make_target(int(size.x), int(size.y));
	RID blitted = make_target(int(size.x), int(size.y));
	Item red, green;
	rect_item(red, Rect2(0, 0, size.x / 2, size.y), Color(1, 0, 0));
	rect_item(green, Rect2(size.x / 2, 0, size.x / 2, size.y), Color(0, 1, 0));
	const std::vector<Item *> items = { &red, &green };
	const Frame reference = show(blitted, items, false);

	const Frame first = show(shown, items, true);
	ASSERT_TRUE(first.stayed);
	EXPECT_EQ(storage->render_target_get(shown)->fbo.get(), 0u);
	EXPECT_LE(pixels_apart(first.window, reference.window), 0);

	RID reader_target = make_target(SIZE, SIZE);
	Item picture;
	rect_item(picture, Rect2(0, 0, SIZE, SIZE), Color(1, 1, 1), storage->render_target_get_texture(shown));
	for (int frame_number = 2; frame_number <= 3; frame_number++) {
		SCOPED_TRACE("frame " + std::to_string(frame_number));
		const Pixels read = draw(reader_target, { &picture }, Color(0, 0, 1, 1));
		const Frame frame = show(shown, items, true);
		EXPECT_FALSE(frame.on_screen) << "read: the target keeps its buffer";
		EXPECT_TRUE(storage->render_target_was_used(shown));
		EXPECT_LE(pixels_apart(frame.window, reference.window), 0);
		if (frame_number == 2) {
			// The new buffer, cleared (an opaque target reads black).
			EXPECT_TRUE(pixel_is(read, SIZE / 4, SIZE / 2, 0, 0, 0));
		} else {
			// Left half red and right half green, whichever way up the
			// picture's rows run in the texture.
			EXPECT_TRUE(pixel_is(read, SIZE / 4, SIZE / 2, 255, 0, 0));
			EXPECT_TRUE(pixel_is(read, 3 * SIZE / 4, SIZE / 2, 0, 255, 0));
		}
	}
}

// The window resized: a target that no longer fits it exactly is drawn and
// blitted (scaled), and goes back on screen once it is resized to match.
TEST_F(TargetOnScreen, WindowResizeTakesTheTargetOffScreenAndBack) {
	Size2 size = orient(OS::SCREEN_ORIENTATION_PORTRAIT);
	RID shown = make_target(int(size.x), int(size.y));
	Item red, blue;
	rect_item(red, Rect2(4, 4, 40, 30), Color(1, 0, 0));
	rect_item(blue, Rect2(60, 50, 70, 40), Color(0, 0, 1));
	const std::vector<Item *> items = { &red, &blue };
	EXPECT_TRUE(show(shown, items, true).stayed);

	os().window_size = Size2(80, 60);
	struct Step {
		Size2 target;
		bool on_screen;
	};
	const Step steps[] = { { Size2(160, 120), false }, { Size2(80, 60), true } };
	for (const Step &step : steps) {
		SCOPED_TRACE("target " + std::to_string(int(step.target.x)));
		storage->render_target_set_size(shown, int(step.target.x), int(step.target.y));
		RID blitted = make_target(int(step.target.x), int(step.target.y));
		const Frame reference = show(blitted, items, false);
		const Frame frame = show(shown, items, true);
		EXPECT_EQ(frame.on_screen, step.on_screen);
		EXPECT_EQ(storage->render_target_get(shown)->fbo.get() != 0, !step.on_screen);
		EXPECT_LE(pixels_apart(frame.window, reference.window), 0);
	}
	orient(OS::SCREEN_ORIENTATION_PORTRAIT);
}

// Asking for the data of a target drawn on screen (its picture is gone with
// the frame presented) draws its viewport again into a buffer of its own.
TEST_F(TargetOnScreen, DataOfATargetOnScreenIsDrawnAgain) {
	static RasterizerGLES2 *redraw_rasterizer = nullptr;
	static RasterizerCanvasGLES2 *redraw_canvas = nullptr;
	static std::vector<Item *> *scene = nullptr;
	static int redraws = 0;
	const Size2 size = orient(OS::SCREEN_ORIENTATION_PORTRAIT);
	Item red, green;
	rect_item(red, Rect2(0, 0, size.x, size.y / 2), Color(1, 0, 0));
	rect_item(green, Rect2(0, size.y / 2, size.x, size.y / 2), Color(0, 1, 0));
	std::vector<Item *> items = { &red, &green };
	red.next = &green;
	redraw_rasterizer = rasterizer;
	redraw_canvas = canvas;
	scene = &items;
	redraws = 0;

	storage->redraw_render_target = [](RID p_target) {
		redraws++;
		redraw_rasterizer->set_current_render_target(p_target);
		redraw_rasterizer->clear_render_target(Color(0, 0, 0, 1));
		redraw_canvas->canvas_begin();
		redraw_canvas->canvas_render_items((*scene)[0], 0, Color(1, 1, 1, 1), nullptr, Transform2D());
		redraw_canvas->canvas_end();
		redraw_rasterizer->set_current_render_target(RID());
	};
	RID shown = make_target(int(size.x), int(size.y));
	ASSERT_TRUE(show(shown, items, true).stayed);
	Ref<Image> image = storage->texture_get_data(storage->render_target_get_texture(shown), 0);
	storage->redraw_render_target = nullptr;
	EXPECT_EQ(redraws, 1);
	ASSERT_TRUE(image.is_valid());
	EXPECT_EQ(image->get_width(), int(size.x));
	EXPECT_EQ(image->get_height(), int(size.y));
	// Rows as GL reads them, bottom first: the picture's top is red.
	image->flip_y();
	image->lock();
	EXPECT_EQ(image->get_pixel(10, 10), Color(1, 0, 0, 1));
	EXPECT_EQ(image->get_pixel(10, int(size.y) - 10), Color(0, 1, 0, 1));
	image->unlock();
	EXPECT_FALSE(storage->render_target_is_on_screen(shown));
	EXPECT_FALSE(show(shown, items, true).on_screen) << "read: it keeps its buffer";

	// Asking for the GL name is reading too.
	RID named = make_target(int(size.x), int(size.y));
	ASSERT_TRUE(show(named, items, true).stayed);
	EXPECT_NE(storage->texture_get_texid(storage->render_target_get_texture(named)), 0u);
	EXPECT_FALSE(storage->render_target_is_on_screen(named));
}

} // namespace

namespace {

// The landscape lookup is asked for only where the screen is turned: upright,
// canvas_begin and the items leave it off (the plain lookup gives the same
// colours), so no program version is made for canvas_begin's bind alone.
TEST_F(TargetOnScreen, TheLandscapeLookupIsOnlyAskedForOnATurnedScreen) {
	const struct {
		OS::ScreenOrientation orientation;
		bool lookup;
	} cases[] = {
		{ OS::SCREEN_ORIENTATION_PORTRAIT, false },
		{ OS::SCREEN_ORIENTATION_LANDSCAPE, true },
		{ OS::SCREEN_ORIENTATION_REVERSE_LANDSCAPE, true },
		{ OS::SCREEN_ORIENTATION_SENSOR_LANDSCAPE, true },
		{ OS::SCREEN_ORIENTATION_REVERSE_PORTRAIT, false },
	};
	RID target = make_target();
	Item item;
	rect_item(item, Rect2(4, 4, 20, 20), Color(1, 0, 0));

	// Upright, a frame of items and its blit make no version with the lookup.
	const int versions = canvas->canvas_program.get_cached_version_count();
	for (int frame = 0; frame < 2; frame++) {
		show(target, { &item }, false);
	}
	const int made = canvas->canvas_program.get_cached_version_count() - versions;
	canvas->canvas_program.set_conditional(CanvasShaderGLES2::USE_FORCE_LANDSCAPE, true);
	canvas->canvas_program.set_conditional(CanvasShaderGLES2::USE_TEXTURE_RECT, true);
	canvas->canvas_program.bind();
	EXPECT_EQ(canvas->canvas_program.get_cached_version_count() - versions, made + 1) << "the landscape blit version was not made before";
	canvas->canvas_program.set_conditional(CanvasShaderGLES2::USE_FORCE_LANDSCAPE, false);

	for (const auto &c : cases) {
		SCOPED_TRACE(int(c.orientation));
		os().set_screen_orientation(c.orientation);
		rasterizer->set_current_render_target(target);
		canvas->canvas_begin();
		EXPECT_EQ(canvas->canvas_program._get_conditional(CanvasShaderGLES2::USE_FORCE_LANDSCAPE), c.lookup);
		canvas->canvas_render_items(&item, 0, Color(1, 1, 1, 1), nullptr, Transform2D());
		EXPECT_EQ(canvas->canvas_program._get_conditional(CanvasShaderGLES2::USE_FORCE_LANDSCAPE), c.lookup);
		canvas->canvas_end();
		rasterizer->set_current_render_target(RID());
	}
	os().set_screen_orientation(OS::SCREEN_ORIENTATION_PORTRAIT);
}

} // namespace
