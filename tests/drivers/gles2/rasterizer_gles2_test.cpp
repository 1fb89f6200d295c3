/*
 * Drives the GLES2 rasterizer on a test GL context and checks its window layout, its start-up and
 * teardown, its clock and counters, and the way a picture travels from a render target to the
 * window. The layout tests call static functions and build no renderer, while the frame tests get
 * theirs from a fixture and look into the storage's frame state, which holds the current target,
 * the pending clear and the clock. A drawn frame runs in a fixed order: begin the frame, make the
 * target current, draw, make no target current, blit, end the frame. Tests that turn the screen
 * put the former orientation back.
 */
#include "gles2_test_fixture.h"

#include "drivers/gles2/rasterizer_scene_gles2.h"
#include "support/image_test_util.h"

#include <GLES2/gl2.h>

using namespace tandu_test;

namespace {

// Landscape in all three forms swaps the sides, so 1024 x 600 becomes 600 x 1024. The plain sensor
// setting counts as upright here, like both portraits.
TEST(RasterizerGLES2Layout, WindowViewportTurnsInLandscape) {
	struct Case {
		OS::ScreenOrientation orientation;
		int width;
		int height;
	} cases[] = {
		{ OS::SCREEN_ORIENTATION_LANDSCAPE, 600, 1024 },
		{ OS::SCREEN_ORIENTATION_PORTRAIT, 1024, 600 },
		{ OS::SCREEN_ORIENTATION_REVERSE_LANDSCAPE, 600, 1024 },
		{ OS::SCREEN_ORIENTATION_REVERSE_PORTRAIT, 1024, 600 },
		{ OS::SCREEN_ORIENTATION_SENSOR_LANDSCAPE, 600, 1024 },
		{ OS::SCREEN_ORIENTATION_SENSOR_PORTRAIT, 1024, 600 },
		{ OS::SCREEN_ORIENTATION_SENSOR, 1024, 600 },
	};
	ScopedOS<TestOS> scoped; // A window of 1024 x 600.
	for (const Case &c : cases) {
		scoped.os.set_screen_orientation(c.orientation);
		Vector2i size = RasterizerGLES2::window_viewport_size();
		EXPECT_EQ(size.x, c.width) << c.orientation;
		EXPECT_EQ(size.y, c.height) << c.orientation;
	}
}

// The image keeps its proportions and is centred, so the longer side may be cut or left with bars.
// In an 800 x 600 window a 100 x 50 image is scaled by 12 to 1200 x 600 and starts at (800 - 1200)
// / 2 = -200. In 600 x 800 the scale is 6, giving 600 x 300 at y = 250. A square window is filled
// across its width.
TEST(RasterizerGLES2Layout, BootImageFillsTheShorterSide) {
	struct Case {
		Vector2i window;
		Vector2i image;
		Rect2 rect;
	} cases[] = {
		{ Vector2i(800, 600), Vector2i(100, 50), Rect2(-200, 0, 1200, 600) },
		{ Vector2i(600, 800), Vector2i(100, 50), Rect2(0, 250, 600, 300) },
		{ Vector2i(600, 600), Vector2i(60, 30), Rect2(0, 150, 600, 300) },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(RasterizerGLES2::boot_image_rect(c.window, c.image), c.rect);
	}
}

TEST(RasterizerGLES2Layout, DebugMessageText) {
	EXPECT_EQ(RasterizerGLES2::gl_debug_text(0x8246, 0x824C, 7, 0x9146, "bad"), "GL ERROR: Source: OpenGL\tType: Error\tID: 7\tSeverity: High\tMessage: bad");
	EXPECT_EQ(RasterizerGLES2::gl_debug_text(0x824B, 0x824F, 0, 0x9148, "x"), "GL ERROR: Source: Other\tType: Portability\tID: 0\tSeverity: Low\tMessage: x");
	// Codes with no known name leave their field empty, while the labels, tabs, ID and message
	// stay in place.
	EXPECT_EQ(RasterizerGLES2::gl_debug_text(1, 2, 3, 4, "y"), "GL ERROR: Source: \tType: \tID: 3\tSeverity: \tMessage: y");
}

// A renderer started and ended on a context leaves it as it found it: the
// built-in textures, the 2D and 3D renderers' buffers, the shadow maps and
// every compiled program go with it.
using RasterizerGLES2Lifetime = GLTest;

TEST_F(RasterizerGLES2Lifetime, LeavesNoGLObjects) {
	// Made only when no instance exists yet, and deleted at the end only in that case, so an
	// instance owned elsewhere outlives the test.
	ShaderTypes *types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
	// GL keeps a deleted program (and its shaders) while it is in use: none
	// is, before and after.
	glUseProgram(0);
	const GLObjectCounts before = GLTestContext::count_objects();
	RasterizerGLES2 *rasterizer = memnew(RasterizerGLES2);
	{
		ReportCapture quiet; // The renderer line of start-up.
		rasterizer->initialize();
	}
	RasterizerSceneGLES2 *scene = static_cast<RasterizerSceneGLES2 *>(rasterizer->get_scene());
	// Both shadow allocations are called directly, so that their buffers exist and the teardown
	// has them to release.
	scene->_directional_shadow_allocate();
	scene->_shadow_cubemaps_allocate();
	// The target is deliberately never freed here: deleting the rasterizer has to release its GL
	// objects too.
	RID target = rasterizer->get_storage()->render_target_create();
	rasterizer->get_storage()->render_target_set_size(target, 16, 16);
	rasterizer->begin_frame(0.016);
	rasterizer->set_current_render_target(target);
	rasterizer->end_frame(false);
	// Without this the last comparison would also pass if the renderer had created nothing at all.
	EXPECT_NE(GLTestContext::count_objects(), before);
	memdelete(rasterizer);
	glUseProgram(0);
	EXPECT_EQ(GLTestContext::count_objects(), before);
	if (types) {
		memdelete(types);
	}
}

using RasterizerGLES2Frame = GLES2Test;

TEST_F(RasterizerGLES2Frame, ClockCountsAndWraps) {
	rasterizer->begin_frame(0);
	// A step of zero leaves the total at 0, yet the frame's delta is raised to 0.001, so it is
	// never zero for code that divides by it.
	EXPECT_EQ(rasterizer->get_time_total(), 0);
	EXPECT_EQ(storage->frame.count, 1u);
	EXPECT_FLOAT_EQ(storage->frame.delta, 0.001f);

	rasterizer->begin_frame(3600);
	rasterizer->begin_frame(61.5);
	EXPECT_EQ(storage->frame.count, 3u);
	EXPECT_FLOAT_EQ(storage->frame.delta, 61.5f);
	// The first element is the whole total, 0 + 3600 + 61.5. The others are remainders: 61.5 is
	// what is left past 3600, and 1.5 what is left past 61 full minutes.
	EXPECT_FLOAT_EQ(storage->frame.time[0], 3661.5f);
	EXPECT_FLOAT_EQ(storage->frame.time[1], 61.5f);
	EXPECT_FLOAT_EQ(storage->frame.time[2], 61.5f);
	EXPECT_FLOAT_EQ(storage->frame.time[3], 1.5f);
}

TEST_F(RasterizerGLES2Frame, CountersMoveToTheLastFrame) {
	storage->info.counts[RasterizerStorageGLES2::INFO_COUNTER_DRAW_CALLS] = 5;
	rasterizer->begin_frame(0.016);
	// Queries answer for the frame before: begin_frame moves the running count of 5 there and
	// starts again from zero.
	EXPECT_EQ(storage->get_render_info(DodazoRuzudu::INFO_DRAW_CALLS_IN_FRAME), 5);
	EXPECT_EQ(storage->info.counts[RasterizerStorageGLES2::INFO_COUNTER_DRAW_CALLS], 0u);

	storage->info.counts[RasterizerStorageGLES2::INFO_COUNTER_DRAW_CALLS] = 10;
	// A capture reports only the difference between its two ends: the count goes from 10 to 13, so
	// 3 is expected and the 10 drawn earlier is left out.
	storage->render_info_begin_capture();
	storage->info.counts[RasterizerStorageGLES2::INFO_COUNTER_DRAW_CALLS] += 3;
	storage->render_info_end_capture();
	EXPECT_EQ(storage->get_captured_render_info(DodazoRuzudu::INFO_DRAW_CALLS_IN_FRAME), 3);
	EXPECT_EQ(storage->get_render_info(DodazoRuzudu::INFO_USAGE_VIDEO_MEM_TOTAL), 0);
	EXPECT_EQ(storage->get_render_info(DodazoRuzudu::RenderInfo(99)), 0);
}

TEST_F(RasterizerGLES2Frame, RenderTargetChecks) {
	RID rt = storage->render_target_create();
	storage->render_target_set_size(rt, 8, 8);

	// The expected text is the failed condition as written in the rasterizer, with NULL expanded
	// to __null, so rewording a condition there means changing it here.
	EXPECT_REPORTS(rasterizer->restore_render_target(), "Condition ' storage->frame.current_rt == __null ' is true.");
	EXPECT_REPORTS(rasterizer->clear_render_target(Color(1, 0, 0)), "Condition ' !storage->frame.current_rt ' is true.");

	rasterizer->set_current_render_target(rt);
	EXPECT_REPORTS(rasterizer->blit_render_target_to_screen(rt, Rect2(0, 0, 8, 8)), "Condition ' storage->frame.current_rt ' is true.");
	// With a target still current, the check above would fire first and the one for a null target
	// would not be reached.
	rasterizer->set_current_render_target(RID());
	EXPECT_REPORTS(rasterizer->blit_render_target_to_screen(RID(), Rect2(0, 0, 8, 8)), "Condition ' !rt ' is true.");
	storage->free(rt);
}

// A clear asked of a target is made when the window becomes current first.
TEST_F(RasterizerGLES2Frame, PendingClearIsMadeOnSwitchToTheWindow) {
	RID rt = storage->render_target_create();
	storage->render_target_set_size(rt, 4, 4);
	rasterizer->set_current_render_target(rt);
	rasterizer->clear_render_target(Color(0, 1, 0, 1));
	rasterizer->set_current_render_target(RID());
	EXPECT_FALSE(storage->frame.clear_request);

	// Bound through GL directly, so the pixels come from the target's own buffer and not from the
	// window that is now current.
	glBindFramebuffer(GL_FRAMEBUFFER, storage->render_target_get(rt)->fbo.get());
	Pixels pixels = GLTestContext::read_pixels(0, 0, 4, 4);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	EXPECT_EQ(pixels.at(2, 2)[0], 0);
	EXPECT_EQ(pixels.at(2, 2)[1], 255);
	storage->free(rt);
}

// A texture drawn into a render target, the target blitted to the window.
TEST_F(RasterizerGLES2Frame, TextureCopiedToTargetAndBlitted) {
	// Red grows with x, green with y, and blue makes a checkerboard of 4-pixel squares, so a
	// flipped, mirrored or shifted copy differs from the golden image. The pixel at (5, 2) is 80,
	// 32, 255.
	std::vector<uint8_t> bytes;
	for (int y = 0; y < 16; y++) {
		for (int x = 0; x < 16; x++) {
			bytes.push_back(x * 16);
			bytes.push_back(y * 16);
			bytes.push_back(((x / 4 + y / 4) % 2) * 255);
			bytes.push_back(255);
		}
	}
	Ref<Image> image = make_image(16, 16, Image::FORMAT_RGBA8, bytes);
	RID texture = storage->texture_create();
	storage->texture_allocate(texture, 16, 16, 0, Image::FORMAT_RGBA8, DodazoRuzudu::TEXTURE_TYPE_2D, 0);
	storage->texture_set_data(texture, image, 0);

	RID rt = storage->render_target_create();
	storage->render_target_set_size(rt, 64, 48);
	rasterizer->begin_frame(0.016);
	rasterizer->set_current_render_target(rt);
	rasterizer->clear_render_target(Color(0.25, 0.5, 0.75, 1));

	canvas->canvas_begin();
	canvas->bind_begin_program();
	// The source texture is put on the last texture unit for the draw that follows, after the
	// program is bound.
	glActiveTexture(GL_TEXTURE0 + storage->config.max_texture_units - 1);
	glBindTexture(GL_TEXTURE_2D, storage->texture_get(texture)->tex_id);
	canvas->draw_generic_textured_rect(Rect2(8, 8, 32, 24), Rect2(0, 0, 1, 1));
	canvas->canvas_end();

	// The blit refuses to run while a target is current, and the clear below would otherwise land
	// in the target instead of the window.
	rasterizer->set_current_render_target(RID());
	glClearColor(0, 0, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	// The 64 x 48 target is doubled to 128 x 96, and the window around it keeps the black of the
	// clear.
	rasterizer->blit_render_target_to_screen(rt, Rect2(16, 16, 128, 96));
	// Read before the frame is presented, since the back buffer's contents are not guaranteed
	// after a swap.
	Pixels window = GLTestContext::read_pixels(0, 0, GLTestContext::WINDOW_WIDTH, GLTestContext::WINDOW_HEIGHT);
	rasterizer->end_frame(true);
	EXPECT_TRUE(matches_golden("gles2", "texture_to_target_blit", window));

	storage->free(rt);
	storage->free(texture);
}

TEST_F(RasterizerGLES2Frame, BootImageIsDrawnAndPresented) {
	std::vector<uint8_t> bytes;
	for (int y = 0; y < 10; y++) {
		for (int x = 0; x < 20; x++) {
			bytes.push_back(x * 12);
			// Falls from 255 to 30 over the ten rows, so it stays within a byte and shows which
			// way up the image is.
			bytes.push_back(255 - y * 25);
			bytes.push_back(128);
		}
	}
	Ref<Image> image = make_image(20, 10, Image::FORMAT_RGB8, bytes);
	os().swap_count = 0;
	rasterizer->set_boot_image(image, Color(0.5, 0, 0.5), false);
	// set_boot_image presents by itself, with no begin_frame or end_frame around it.
	EXPECT_EQ(os().swap_count, 1);
	EXPECT_TRUE(matches_golden("gles2", "boot_image", os().presented));

	// Nothing to show: nothing drawn, nothing presented.
	rasterizer->set_boot_image(Ref<Image>(), Color(), false);
	EXPECT_EQ(os().swap_count, 1);
}

// Start-up pays the driver's compiler only for what it shows: a started
// renderer holds the one program the boot image draws with, and showing the
// boot image, then a first frame that draws nothing (an empty project's, on
// a turned screen, where the boot image leaves the landscape lookup asked
// for), builds nothing more. Every other family waits for a frame that
// draws with it.
TEST_F(RasterizerGLES2Frame, StartUpBuildsOnlyTheBootImageProgram) {
	const OS::ScreenOrientation orientation = os().get_screen_orientation();
	os().set_screen_orientation(OS::SCREEN_ORIENTATION_LANDSCAPE);
	RasterizerSceneGLES2 *scene = static_cast<RasterizerSceneGLES2 *>(rasterizer->get_scene());
	// Pointers to the common base let one loop compare the number of built versions for each
	// family.
	const struct {
		const char *family;
		ShaderGLES2 *program;
		int versions;
	} cases[] = {
		{ "canvas", &canvas->canvas_program, 1 },
		{ "canvas shadow", &canvas->shadow_program, 0 },
		{ "lens distortion", &canvas->lens_program, 0 },
		{ "scene", &scene->state.scene_shader, 0 },
		{ "cube to paraboloid", &scene->state.cube_to_dp_shader, 0 },
		{ "copy", &storage->shaders.copy, 0 },
		{ "cubemap filter", &storage->shaders.cubemap_filter, 0 },
	};
	Ref<Image> image = make_image(2, 2, Image::FORMAT_RGB8, std::vector<uint8_t>(12, 200));
	rasterizer->set_boot_image(image, Color(0, 0, 0), false);
	RID rt = storage->render_target_create();
	storage->render_target_set_size(rt, 16, 16);
	rasterizer->begin_frame(0.016);
	rasterizer->set_current_render_target(rt);
	canvas->canvas_begin();
	// A null list is a frame without items, which must not build a program either.
	canvas->canvas_render_items(nullptr, 0, Color(1, 1, 1), nullptr, Transform2D());
	canvas->canvas_end();
	rasterizer->set_current_render_target(RID());
	rasterizer->end_frame(false);
	for (const auto &c : cases) {
		EXPECT_EQ(c.program->get_cached_version_count(), c.versions) << c.family;
	}
	storage->free(rt);
	// Reached even when a count is wrong, because EXPECT checks do not leave the test.
	os().set_screen_orientation(orientation);
}

// Items drawn into a target leave the landscape lookup on for the blit
// that follows: its window pixels are those of a second blit.
TEST_F(RasterizerGLES2Frame, BlitAfterItemsKeepsTheLandscapeLookup) {
	const OS::ScreenOrientation before = os().get_screen_orientation();
	os().set_screen_orientation(OS::SCREEN_ORIENTATION_LANDSCAPE);
	RID rt = storage->render_target_create();
	storage->render_target_set_size(rt, 64, 48);
	rasterizer->begin_frame(0.016);
	rasterizer->set_current_render_target(rt);
	rasterizer->clear_render_target(Color(0.25, 0.5, 0.75, 1));
	RasterizerCanvas::Item item;
	RasterizerCanvas::Item::CommandRect *rect = memnew(RasterizerCanvas::Item::CommandRect);
	rect->rect = Rect2(4, 4, 24, 12);
	rect->modulate = Color(1, 0, 0);
	item.commands.push_back(rect);
	canvas->canvas_begin();
	canvas->canvas_render_items(&item, 0, Color(1, 1, 1), nullptr, Transform2D());
	canvas->canvas_end();
	rasterizer->set_current_render_target(RID());

	Pixels blits[2];
	// The first blit runs on the state the items left behind, the second on the state left by a
	// blit. Each starts from a black window, so only that state can make them differ.
	for (Pixels &window : blits) {
		glClearColor(0, 0, 0, 1);
		glClear(GL_COLOR_BUFFER_BIT);
		rasterizer->blit_render_target_to_screen(rt, Rect2(0, 0, 96, 128));
		window = GLTestContext::read_pixels(0, 0, GLTestContext::WINDOW_WIDTH, GLTestContext::WINDOW_HEIGHT);
	}
	rasterizer->end_frame(true);
	os().set_screen_orientation(before);
	EXPECT_TRUE(blits[0].rgba == blits[1].rgba);
	// Two blank windows would be equal as well, so the red item is looked for. Its 24 x 12 in a 64
	// x 48 target becomes about 36 x 32 in the 96 x 128 blit, some 1152 pixels, far above the
	// limit of 100. The background has too little red to be counted.
	int red = 0;
	for (size_t i = 0; i < blits[0].rgba.size(); i += 4) {
		red += blits[0].rgba[i] > 200 && blits[0].rgba[i + 1] < 50;
	}
	EXPECT_GT(red, 100) << "the item shows in the window";
	storage->free(rt);
}

} // namespace
