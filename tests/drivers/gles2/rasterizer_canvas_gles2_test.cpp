/*
 * Tests the canvas renderer at two levels: static layout and validation helpers called directly
 * without GL, and recorded commands drawn into an offscreen target. A drawing test appends
 * commands to an Item with add_command, passes the item to draw, and checks the returned Pixels
 * against a golden image, single spots or both. Commands of one item take effect in the order they
 * were added, so a later one paints over an earlier one and a transform moves what follows it.
 * Tests of bad input pair the expected reports with a pixel that shows what was still drawn.
 */
#include "canvas_test_fixture.h"

using namespace tandu_test;

namespace {

// Layout helpers, without GL.

TEST(RasterizerCanvasGLES2Layout, ScissorOfAClip) {
	// GL counts scissor rows from the bottom, so the unflipped box starts at height minus the
	// clip's lower edge. The sum is taken before truncation: 480 - (20.2 + 50.5) = 409.3 gives
	// 409, whereas truncating each part first would give 410. A flipped target keeps the clip's
	// own y, 20.2 cut to 20.
	struct Case {
		Rect2 clip;
		int height;
		bool flipped;
		GLint box[4];
	} cases[] = {
		{ Rect2(10.7, 20.2, 100.9, 50.5), 480, false, { 10, 409, 100, 50 } },
		{ Rect2(10.7, 20.2, 100.9, 50.5), 480, true, { 10, 20, 100, 50 } },
		{ Rect2(0, 0, 64, 64), 64, false, { 0, 0, 64, 64 } },
	};
	for (const Case &c : cases) {
		GLint box[4];
		RasterizerCanvasGLES2::clip_to_scissor(c.clip, c.height, c.flipped, box);
		for (int i = 0; i < 4; i++) {
			EXPECT_EQ(box[i], c.box[i]) << i;
		}
	}
}

// Bars come back as left, right, top, bottom, which is not the order of the margins. The far bars
// start at the window size less their margin: 1280 - 20 = 1260 and 720 - 30 = 690. Side bars take
// the full height and the other two the full width, so they overlap in the corners.
TEST(RasterizerCanvasGLES2Layout, WindowMarginBars) {
	const int margin[4] = { 80, 10, 20, 30 }; // Left, top, right, bottom.
	Rect2 bars[4];
	RasterizerCanvasGLES2::window_margin_bars(Size2(1280, 720), margin, bars);
	EXPECT_EQ(bars[0], Rect2(0, 0, 80, 720));
	EXPECT_EQ(bars[1], Rect2(1260, 0, 20, 720));
	EXPECT_EQ(bars[2], Rect2(0, 0, 1280, 10));
	EXPECT_EQ(bars[3], Rect2(0, 690, 1280, 30));
	// The same margins in a taller window show that the bar length follows the window size passed
	// in.
	RasterizerCanvasGLES2::window_margin_bars(Size2(720, 1280), margin, bars);
	EXPECT_EQ(bars[0], Rect2(0, 0, 80, 1280));
}

// The two axes (1, 2) and (3, 4) fill the first two columns and the origin (5, 6) lands in
// elements 12 and 13. The remaining ones on the diagonal keep z and w unchanged.
TEST(RasterizerCanvasGLES2Layout, TransformsAreColumnMajor) {
	GLfloat m[16];
	RasterizerCanvasGLES2::store_transform_2d(Transform2D(1, 2, 3, 4, 5, 6), m);
	const GLfloat expected[16] = { 1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1 };
	for (int i = 0; i < 16; i++) {
		EXPECT_EQ(m[i], expected[i]) << i;
	}
}

// The 16 vertices form a 4 x 4 grid numbered row by row, and each cell takes six indices, two
// triangles. A patch drawn without its centre can simply shorten the index count, which works only
// while the centre cell is last in the table.
TEST(RasterizerCanvasGLES2Layout, NinePatchCentreComesLast) {
	// Leaving out the last six indices leaves out the cell of vertices 5, 6, 9, 10.
	const uint8_t *centre = RasterizerCanvasGLES2::ninepatch_indices + RasterizerCanvasGLES2::NINEPATCH_INDEX_COUNT - 6;
	for (int i = 0; i < 6; i++) {
		EXPECT_TRUE(centre[i] == 5 || centre[i] == 6 || centre[i] == 9 || centre[i] == 10);
	}
	// Each earlier cell must touch at least one vertex outside the inner four, so fewer than six
	// of its indices may be inner ones. Six would mean that a second centre cell is drawn even
	// when the centre is left out.
	for (int i = 0; i < RasterizerCanvasGLES2::NINEPATCH_INDEX_COUNT - 6; i += 6) {
		int inner = 0;
		for (int j = 0; j < 6; j++) {
			const uint8_t v = RasterizerCanvasGLES2::ninepatch_indices[i + j];
			inner += (v == 5 || v == 6 || v == 9 || v == 10);
		}
		EXPECT_LT(inner, 6);
	}
}

// Malformed commands that the recorders do not all refuse.
TEST(RasterizerCanvasGLES2Layout, InconsistentCommandsAreNotDrawable) {
	// Each step repairs the previous fault before adding the next, so a refusal can be blamed on
	// one cause. A valid command is checked first, to show that the base case itself is accepted.
	Item::CommandPrimitive primitive;
	primitive.points = vec<Vector2>({ Vector2(), Vector2(1, 0), Vector2(0, 1) });
	EXPECT_TRUE(RasterizerCanvasGLES2::command_is_drawable(&primitive));
	primitive.colors = vec<Color>({ Color(), Color() });
	EXPECT_FALSE(RasterizerCanvasGLES2::command_is_drawable(&primitive));
	// One colour for all points is allowed, so this resets the colours to a valid state; the
	// refusal that follows comes from one UV for three points.
	primitive.colors = vec<Color>({ Color() });
	primitive.uvs = vec<Vector2>({ Vector2() });
	EXPECT_FALSE(RasterizerCanvasGLES2::command_is_drawable(&primitive));
	primitive.uvs.clear();
	primitive.points.push_back(Vector2(1, 1));
	primitive.points.push_back(Vector2(2, 2));
	EXPECT_FALSE(RasterizerCanvasGLES2::command_is_drawable(&primitive)) << "five points";

	Item::CommandPolygon polygon;
	polygon.points = vec<Vector2>({ Vector2(), Vector2(1, 0), Vector2(0, 1) });
	polygon.indices = vec<int>({ 0, 1, 2 });
	polygon.count = 3;
	EXPECT_TRUE(RasterizerCanvasGLES2::command_is_drawable(&polygon));
	// Three points allow indices 0 to 2, so 3 is the first value out of range.
	polygon.indices = vec<int>({ 0, 1, 3 });
	EXPECT_FALSE(RasterizerCanvasGLES2::command_is_drawable(&polygon)) << "index past the points";
	polygon.indices = vec<int>({ 0, 1, 2 });
	polygon.count = 6;
	EXPECT_FALSE(RasterizerCanvasGLES2::command_is_drawable(&polygon)) << "count past the indices";
	polygon.count = 3;
	// Bones and weights come in fours per point. Three points need 12 entries of each, and these
	// lists hold 4.
	polygon.bones = vec<int>({ 0, 0, 0, 0 });
	polygon.weights = vec<float>({ 1, 0, 0, 0 });
	EXPECT_FALSE(RasterizerCanvasGLES2::command_is_drawable(&polygon)) << "bones of one point";

	Item::CommandPolyLine polyline;
	polyline.lines = vec<Vector2>({ Vector2(), Vector2(1, 1) });
	// Three colours fit neither one for the whole line nor one for each of its two points.
	polyline.line_colors = vec<Color>({ Color(), Color(), Color() });
	EXPECT_FALSE(RasterizerCanvasGLES2::command_is_drawable(&polyline));
}

// Every command kind, drawn into a 64 x 64 target and compared with its
// golden; spot pixels say what the golden should show.

struct CommandCase {
	const char *name;
	// Fills an empty item with the commands of the case. The fixture is passed in because the
	// builders capture nothing, yet some need it to make textures.
	std::function<void(CanvasRenderTest &, Item &)> build;
	std::vector<std::tuple<int, int, int, int, int>> spots; // x, y, r, g, b
};

using CanvasCommands = CanvasRenderTest;

TEST_F(CanvasCommands, EachKindMatchesItsGolden) {
	const CommandCase cases[] = {
		{ "rect", [](CanvasRenderTest &, Item &item) {
			 Item::CommandRect *r = add_command<Item::CommandRect>(item);
			 // Covers columns 8 to 39 and rows 16 to 31, so the spots at x = 39 and x = 40 sit on
			 // either side of the right edge.
			 r->rect = Rect2(8, 16, 32, 16);
			 r->modulate = Color(1, 0.5, 0);
		 },
				{ { 10, 18, 255, 128, 0 }, { 4, 4, 0, 0, 0 }, { 39, 31, 255, 128, 0 }, { 40, 31, 0, 0, 0 } } },
		{ "rect_negative_size", [](CanvasRenderTest &, Item &item) {
			 Item::CommandRect *r = add_command<Item::CommandRect>(item);
			 // A negative size extends left and up from the position: this covers x from 20 to 40
			 // and y from 10 to 40.
			 r->rect = Rect2(40, 40, -20, -30);
			 r->modulate = Color(0, 1, 1);
		 },
				{ { 21, 11, 0, 255, 255 }, { 19, 11, 0, 0, 0 } } },
		{ "rect_textured_flags", [](CanvasRenderTest &t, Item &item) {
			 RID texture = t.make_quadrant_texture();
			 const uint8_t flags[4] = { 0, Item::CANVAS_RECT_FLIP_H, Item::CANVAS_RECT_FLIP_V, Item::CANVAS_RECT_TRANSPOSE };
			 for (int i = 0; i < 4; i++) {
				 Item::CommandRect *r = add_command<Item::CommandRect>(item);
				 // Flag i goes to cell (i % 2, i / 2) of a 2 x 2 grid. The spot (60, 36) is at
				 // (28, 4) in the transposed cell; swapping the axes reads (4, 28), in the blue
				 // bottom left quadrant.
				 r->rect = Rect2((i % 2) * 32, (i / 2) * 32, 32, 32);
				 r->texture = texture;
				 r->modulate = Color(1, 1, 1);
				 r->flags = flags[i];
			 }
		 },
				// Plain: red top left; flipped horizontally: green top left;
				// flipped vertically: blue top left; transposed: the top
				// right shows the bottom left (blue).
				{ { 4, 4, 255, 0, 0 }, { 36, 4, 0, 255, 0 }, { 4, 36, 0, 0, 255 }, { 60, 36, 0, 0, 255 } } },
		{ "rect_region_and_tile", [](CanvasRenderTest &t, Item &item) {
			 RID texture = t.make_quadrant_texture();
			 Item::CommandRect *region = add_command<Item::CommandRect>(item);
			 region->rect = Rect2(0, 0, 32, 32);
			 region->texture = texture;
			 region->modulate = Color(1, 1, 1);
			 // Selects the green top right quadrant alone, so green at the middle of the rectangle
			 // shows that the source is respected.
			 region->source = Rect2(8, 0, 8, 8);
			 region->flags = Item::CANVAS_RECT_REGION;
			 Item::CommandRect *tiled = add_command<Item::CommandRect>(item);
			 tiled->rect = Rect2(0, 32, 64, 32);
			 tiled->texture = texture;
			 tiled->modulate = Color(1, 1, 1);
			 // Source and destination have the same size, one texel per pixel, and the source is
			 // larger than the texture, so it has to repeat. Spot (20, 36) reads texel (20, 4),
			 // which wraps to (4, 4), red; (28, 44) wraps to (12, 12), white.
			 tiled->source = Rect2(0, 0, 64, 32);
			 tiled->flags = Item::CANVAS_RECT_REGION | Item::CANVAS_RECT_TILE;
		 },
				{ { 16, 16, 0, 255, 0 }, { 4, 36, 255, 0, 0 }, { 20, 36, 255, 0, 0 }, { 28, 44, 255, 255, 255 } } },
		{ "lines", [](CanvasRenderTest &, Item &item) {
			 Item::CommandLine *thin = add_command<Item::CommandLine>(item);
			 // Half coordinates run the thin line through the pixel centres of row 8, which avoids
			 // a tie between two rows.
			 thin->from = Vector2(4.5, 8.5);
			 thin->to = Vector2(60.5, 8.5);
			 thin->color = Color(1, 1, 0);
			 thin->width = 1;
			 Item::CommandLine *wide = add_command<Item::CommandLine>(item);
			 wide->from = Vector2(8, 32);
			 wide->to = Vector2(56, 32);
			 wide->color = Color(0, 1, 0);
			 // Width is spread evenly about y = 32, covering 28 to 36, so rows 29 and 34 are
			 // filled and row 40 is not.
			 wide->width = 8;
		 },
				{ { 32, 8, 255, 255, 0 }, { 32, 29, 0, 255, 0 }, { 32, 34, 0, 255, 0 }, { 32, 40, 0, 0, 0 } } },
		{ "polylines", [](CanvasRenderTest &, Item &item) {
			 Item::CommandPolyLine *strip = add_command<Item::CommandPolyLine>(item);
			 // Points alternate between the upper and lower edge, red on the left and blue on the
			 // right, so the colour depends on x alone.
			 strip->triangles = vec<Vector2>({ Vector2(4, 4), Vector2(4, 20), Vector2(60, 4), Vector2(60, 20) });
			 strip->triangle_colors = vec<Color>({ Color(1, 0, 0), Color(1, 0, 0), Color(0, 0, 1), Color(0, 0, 1) });
			 Item::CommandPolyLine *multi = add_command<Item::CommandPolyLine>(item);
			 multi->multiline = true;
			 for (int i = 0; i < 8; i++) {
				 // Each pair of points is a separate segment, seven pixels from the next. Column 6
				 // must stay black between the lines in columns 4 and 11.
				 multi->lines.push_back(Vector2(4 + i * 7 + 0.5, 30));
				 multi->lines.push_back(Vector2(4 + i * 7 + 0.5, 60));
			 }
			 multi->line_colors = vec<Color>({ Color(1, 1, 1) });
		 },
				{ { 5, 12, 250, 0, 5 }, { 4, 45, 255, 255, 255 }, { 6, 45, 0, 0, 0 } } },
		{ "ninepatch", [](CanvasRenderTest &t, Item &item) {
			 RID texture = t.make_quadrant_texture();
			 for (int i = 0; i < 2; i++) {
				 Item::CommandNinePatch *np = add_command<Item::CommandNinePatch>(item);
				 np->rect = Rect2(2 + i * 32, 8, 28, 48);
				 np->texture = texture;
				 np->color = Color(1, 1, 1);
				 np->margin[MARGIN_LEFT] = 4;
				 np->margin[MARGIN_TOP] = 4;
				 np->margin[MARGIN_RIGHT] = 4;
				 np->margin[MARGIN_BOTTOM] = 4;
				 // Only the first patch fills its middle; the spot (48, 32) lies in the middle of
				 // the second and must stay black.
				 np->draw_center = i == 0;
			 }
		 },
				{ { 3, 9, 255, 0, 0 }, { 28, 54, 255, 255, 255 }, { 48, 32, 0, 0, 0 } } },
		{ "primitives", [](CanvasRenderTest &t, Item &item) {
			 Item::CommandPrimitive *triangle = add_command<Item::CommandPrimitive>(item);
			 triangle->points = vec<Vector2>({ Vector2(2, 2), Vector2(30, 2), Vector2(2, 30) });
			 // Colours are interpolated between the corners. At the pixel centre (4.5, 4.5), green
			 // and blue each weigh 2.5 / 28, about 23 of 255, which leaves about 209 for red.
			 triangle->colors = vec<Color>({ Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1) });
			 Item::CommandPrimitive *single = add_command<Item::CommandPrimitive>(item);
			 single->points = vec<Vector2>({ Vector2(34, 2), Vector2(62, 2), Vector2(34, 30) });
			 single->colors = vec<Color>({ Color(1, 0, 1) });
			 Item::CommandPrimitive *quad = add_command<Item::CommandPrimitive>(item);
			 quad->points = vec<Vector2>({ Vector2(8, 36), Vector2(56, 36), Vector2(56, 60), Vector2(8, 60) });
			 quad->uvs = vec<Vector2>({ Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1) });
			 quad->texture = t.make_quadrant_texture();
		 },
				{ { 4, 4, 209, 23, 23 }, { 38, 6, 255, 0, 255 }, { 12, 40, 255, 0, 0 }, { 52, 58, 255, 255, 255 } } },
		{ "polygon_and_circle", [](CanvasRenderTest &, Item &item) {
			 Item::CommandPolygon *polygon = add_command<Item::CommandPolygon>(item);
			 polygon->points = vec<Vector2>({ Vector2(4, 4), Vector2(28, 4), Vector2(28, 28), Vector2(4, 28) });
			 polygon->indices = vec<int>({ 0, 1, 2, 2, 3, 0 });
			 // Blue at y = 4 fades to green at y = 28. Row 5 has its centre at 5.5, so green is
			 // 1.5 / 24 of 255, about 16, and blue 239.
			 polygon->colors = vec<Color>({ Color(0, 0, 1), Color(0, 0, 1), Color(0, 1, 0), Color(0, 1, 0) });
			 polygon->count = 6;
			 Item::CommandCircle *circle = add_command<Item::CommandCircle>(item);
			 circle->pos = Vector2(44, 44);
			 // The spot (32, 32) is inside the circle's bounding square but about 16 from its
			 // centre, so it stays black.
			 circle->radius = 14;
			 circle->color = Color(1, 1, 0);
		 },
				{ { 16, 5, 0, 16, 239 }, { 44, 44, 255, 255, 0 }, { 44, 57, 255, 255, 0 }, { 32, 32, 0, 0, 0 } } },
		{ "transform", [](CanvasRenderTest &, Item &item) {
			 Item::CommandTransform *transform = add_command<Item::CommandTransform>(item);
			 // Turned by 45 degrees about (32, 8), the 24-pixel square reaches down to about y =
			 // 42 along its diagonal. The spot (32, 40) would be outside it without the rotation.
			 transform->xform = Transform2D(Math_PI / 4, Vector2(32, 8));
			 Item::CommandRect *r = add_command<Item::CommandRect>(item);
			 r->rect = Rect2(0, 0, 24, 24);
			 r->modulate = Color(1, 1, 1);
		 },
				{ { 32, 20, 255, 255, 255 }, { 32, 40, 255, 255, 255 }, { 20, 10, 0, 0, 0 } } },
	};

	// One target serves all cases, so the black spots need each draw to start from a cleared
	// image: (20, 10) in "transform" was inside the polygon of the case before it.
	RID target = make_target();
	for (const CommandCase &c : cases) {
		SCOPED_TRACE(c.name);
		Item item;
		c.build(*this, item);
		Pixels pixels = draw(target, { &item });
		EXPECT_TRUE(matches_golden("canvas", c.name, pixels));
		for (const auto &spot : c.spots) {
			// The last argument is the allowed difference per channel. It absorbs approximate
			// values: the polyline spot listed as 250, 0, 5 works out to about 248, 0, 7.
			EXPECT_TRUE(pixel_is(pixels, std::get<0>(spot), std::get<1>(spot), std::get<2>(spot), std::get<3>(spot), std::get<4>(spot), 8));
		}
	}
}

// Handles freed since the commands were recorded draw as none.
TEST_F(CanvasCommands, FreedTexturesDrawAsNone) {
	RID target = make_target();
	RID texture = storage->texture_create();
	storage->texture_allocate(texture, 4, 4, 0, Image::FORMAT_RGBA8, DodazoRuzudu::TEXTURE_TYPE_2D, 0);
	// The handle is freed before recording, so the commands hold one that is not empty but no
	// longer refers to anything.
	storage->free(texture);

	Item item;
	Item::CommandRect *r = add_command<Item::CommandRect>(item);
	r->rect = Rect2(0, 0, 64, 64);
	r->texture = texture;
	r->normal_map = texture;
	r->modulate = Color(0, 1, 0);
	Item::CommandNinePatch *np = add_command<Item::CommandNinePatch>(item);
	// Covers the same area as the green rectangle and comes after it, so a green pixel proves that
	// the nine-patch was skipped.
	np->rect = Rect2(0, 0, 64, 64);
	np->texture = texture;
	np->color = Color(1, 0, 0);
	Item::CommandMesh *mesh = add_command<Item::CommandMesh>(item);
	// Here the stale handle was also never that of a mesh; the same goes for the multimesh below.
	mesh->mesh = texture;
	Item::CommandMultiMesh *multimesh = add_command<Item::CommandMultiMesh>(item);
	multimesh->multimesh = texture;

	Pixels pixels;
	EXPECT_REPORTS(pixels = draw(target, { &item }), "NinePatch without texture not supported yet in GLES2 backend, skipping.");
	EXPECT_TRUE(pixel_is(pixels, 32, 32, 0, 255, 0));
}

// Inconsistent lists are skipped with a report; the rest of the item draws.
TEST_F(CanvasCommands, InconsistentCommandsAreSkipped) {
	RID target = make_target();
	Item item;
	Item::CommandPrimitive *empty = add_command<Item::CommandPrimitive>(item);
	(void)empty;
	Item::CommandPrimitive *five = add_command<Item::CommandPrimitive>(item);
	// Five points exceed what a primitive may have. Both this shape and the triangle below would
	// cover (60, 4), so black there shows that neither was drawn.
	five->points = vec<Vector2>({ Vector2(), Vector2(64, 0), Vector2(64, 64), Vector2(0, 64), Vector2(32, 32) });
	Item::CommandPolygon *polygon = add_command<Item::CommandPolygon>(item);
	polygon->points = vec<Vector2>({ Vector2(), Vector2(64, 0), Vector2(64, 64) });
	polygon->indices = vec<int>({ 0, 1, 7 });
	polygon->count = 3;
	Item::CommandRect *r = add_command<Item::CommandRect>(item);
	r->rect = Rect2(16, 16, 32, 32);
	r->modulate = Color(0, 0, 1);

	Pixels pixels;
	EXPECT_REPORTS(pixels = draw(target, { &item }),
			"Condition ' primitive->points.size() < 1 ' is true. Continuing..:",
			"A canvas command whose point, colour, UV or index lists disagree is skipped.",
			"A canvas command whose point, colour, UV or index lists disagree is skipped.");
	EXPECT_TRUE(pixel_is(pixels, 32, 32, 0, 0, 255));
	EXPECT_TRUE(pixel_is(pixels, 60, 4, 0, 0, 0));
}

// Polygons and multilines larger than the starting buffers grow them.
TEST_F(CanvasCommands, LargeStreamsGrowTheBuffers) {
	RID target = make_target();
	Item item;
	Item::CommandPolygon *polygon = add_command<Item::CommandPolygon>(item);
	// 64 x 64 cells of two triangles over the whole target: 4,225 points and
	// colours, 24,576 indices (beyond the 128 KiB buffers with colours).
	const int cells = 64;
	for (int y = 0; y <= cells; y++) {
		for (int x = 0; x <= cells; x++) {
			polygon->points.push_back(Vector2(x, y));
			polygon->colors.push_back(Color(0, 1, 0));
			polygon->uvs.push_back(Vector2());
		}
	}
	for (int y = 0; y < cells; y++) {
		for (int x = 0; x < cells; x++) {
			// Corners of the cell, with 65 points to a row: a and b on the upper edge, c and d
			// below them. Cell (1, 0) gives a = 1, b = 2, c = 66, d = 67.
			const int a = y * (cells + 1) + x;
			const int b = a + 1;
			const int c = a + cells + 1;
			const int d = c + 1;
			polygon->indices.append_array(vec<int>({ a, b, d, d, c, a }));
		}
	}
	polygon->count = polygon->indices.size();

	Item::CommandPolyLine *lines = add_command<Item::CommandPolyLine>(item);
	lines->multiline = true;
	// The 20,000 points fall on just eight pixel columns in the top left corner, so the stream is
	// large while the rest of the target still shows the polygon.
	for (int i = 0; i < 10000; i++) {
		lines->lines.push_back(Vector2(0.5 + (i % 8), 0));
		lines->lines.push_back(Vector2(0.5 + (i % 8), 8));
		lines->line_colors.push_back(Color(1, 0, 0));
		lines->line_colors.push_back(Color(1, 0, 0));
	}

	// Read after recording and before drawing, since the buffer grows during the draw. The
	// comparison needs a buffer that starts smaller than this item's data.
	const uint32_t before = canvas->polygon_buffer_bytes;
	Pixels pixels = draw(target, { &item });
	EXPECT_GT(canvas->polygon_buffer_bytes, before);
	EXPECT_TRUE(pixel_is(pixels, 40, 40, 0, 255, 0));
	// This pixel belongs to the last cell, so it is green only if the end of the index list was
	// drawn too.
	EXPECT_TRUE(pixel_is(pixels, 63, 63, 0, 255, 0));
	EXPECT_TRUE(pixel_is(pixels, 3, 4, 255, 0, 0));
}

} // namespace
