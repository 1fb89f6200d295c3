/*
 * Checks that the GLES2 canvas gives the same bytes whether rectangles are batched or drawn one by
 * one, and that batching saves draw calls. Each case in a table fills a fresh scene with items, a
 * modulate and sometimes a light. The test then draws that scene twice into one target, with
 * batching off and then on, and reads pixels and counters after each pass. An extra drawing
 * without items shows that the scene left marks at all. The case also states the vertex bytes per
 * corner, and most cases an exact number of batched draws, so a change in how runs are split or
 * which vertex format is picked fails here even if the picture is right.
 */
#include "canvas_test_fixture.h"

#include <deque>

using namespace tandu_test;

namespace rasterizer_canvas_gles2_batch_test {

using Light = RasterizerCanvas::Light;

// The items of one scene; the deque keeps their addresses while it grows.
struct Scene {
	std::deque<Item> items;
	std::deque<Light> lights;
	Light *light_list = nullptr;
	Color modulate = Color(1, 1, 1, 1);
	bool transparent = false;

	// The reference stays valid through later calls, since growing a deque at its end moves no
	// element. The clip case relies on this when it keeps a pointer to an earlier item.
	Item &add(const Transform2D &p_xform = Transform2D()) {
		items.emplace_back();
		items.back().final_transform = p_xform;
		return items.back();
	}

	// The pointers are in drawing order and good only while the scene lives. Drawing links the
	// items through their next fields anew each time, so one scene can be drawn repeatedly.
	std::vector<Item *> list() {
		std::vector<Item *> result;
		for (Item &item : items) {
			result.push_back(&item);
		}
		return result;
	}
};

// Appends a rectangle with flags and a source region, which the fixture's rect_item does not take.
// The item's final_transform must be set before the call, because the cached bounds are computed
// from it here. Each call overwrites those bounds, so after several calls they are those of the
// last rectangle.
Item::CommandRect *add_rect(Item &r_item, const Rect2 &p_rect, const Color &p_color, RID p_texture = RID(), uint8_t p_flags = 0, const Rect2 &p_source = Rect2()) {
	Item::CommandRect *r = add_command<Item::CommandRect>(r_item);
	r->rect = p_rect;
	r->modulate = p_color;
	r->texture = p_texture;
	r->flags = p_flags;
	r->source = p_source;
	r_item.global_rect_cache = r_item.final_transform.xform(p_rect);
	return r;
}

// A repeatable sequence in [0, 1).
struct Sequence {
	// The fixed start gives the same numbers in each run; a scene that needs them makes its own
	// Sequence and so does not depend on the cases before it.
	uint32_t state = 12345;
	float next() {
		// Unsigned overflow wraps modulo 2^32, which the sequence relies on. From 12345 the state
		// becomes 87628868.
		state = state * 1664525u + 1013904223u;
		// Dropping the low 8 bits leaves 24, which a float holds exactly, so the result can't
		// round up to 1. The first value is 342300 / 16777216, about 0.0204.
		return float(state >> 8) / float(1 << 24);
	}
};

// One scene and what drawing it batched must cost. Textures and materials that build makes through
// the fixture outlive the scene and are freed at tear-down.
struct BatchCase {
	const char *name;
	std::function<void(CanvasRenderTest &, Scene &)> build;
	// Draw calls with batching on, or -1 where only "fewer" is asked.
	int batched_draws;
	// The bytes a batched corner takes: 16 where every item only moves and
	// every rectangle has one colour, 32 where colours differ, 80 where an
	// item turns or scales.
	int corner_bytes;
};

using CanvasBatching = CanvasRenderTest;

// Every scene is drawn with batching on and off: the bytes must be the same,
// and the batched drawing must take fewer draws where it can batch at all.
TEST_F(CanvasBatching, BatchedScenesMatchUnbatchedBytes) {
	const BatchCase cases[] = {
		{ "overlapping translucent sprites at fractional positions", [](CanvasRenderTest &t, Scene &s) {
			 RID texture = t.make_quadrant_texture();
			 Sequence random;
			 for (int i = 0; i < 200; i++) {
				 Item &item = s.add(Transform2D(0, Vector2(random.next() * 56 - 4, random.next() * 56 - 4)));
				 // The translucent sprites overlap, so a changed drawing order would show in the
				 // blended bytes. The differing alphas are what ask for 32 bytes a corner.
				 add_rect(item, Rect2(random.next(), random.next(), 3 + random.next() * 9, 3 + random.next() * 9), Color(1, 1, 1, 0.2 + random.next() * 0.6), texture);
			 }
		 },
				1, 32 },
		{ "rotated and scaled items", [](CanvasRenderTest &t, Scene &s) {
			 RID texture = t.make_quadrant_texture();
			 Sequence random;
			 for (int i = 0; i < 60; i++) {
				 Transform2D xform(random.next() * 6.3f, Vector2(random.next() * 64, random.next() * 64));
				 xform.scale_basis(Size2(0.5 + random.next() * 1.5, 0.5 + random.next()));
				 Item &item = s.add(xform);
				 add_rect(item, Rect2(-6.3, -4.7, 12.6, 9.4), Color(1, 1, 1, 0.7), texture);
			 }
		 },
				1, 80 },
		{ "flips, transposes and regions", [](CanvasRenderTest &t, Scene &s) {
			 RID texture = t.make_quadrant_texture();
			 const uint8_t flags[6] = { 0, Item::CANVAS_RECT_FLIP_H, Item::CANVAS_RECT_FLIP_V, Item::CANVAS_RECT_TRANSPOSE, Item::CANVAS_RECT_FLIP_H | Item::CANVAS_RECT_TRANSPOSE, Item::CANVAS_RECT_REGION | Item::CANVAS_RECT_FLIP_V };
			 for (int i = 0; i < 12; i++) {
				 Item &item = s.add(Transform2D(0, Vector2((i % 4) * 16 + 0.25, (i / 4) * 21 + 0.6)));
				 // Twelve items go through the six flag sets twice, the second time with a region
				 // added to each set.
				 const uint8_t f = flags[i % 6] | (i >= 6 ? Item::CANVAS_RECT_REGION : 0);
				 // Odd items get a negative width on top of their flags. The region runs from 2.5
				 // to 14 across and 1.25 to 11 down, over the quadrant edges at 8, so a wrong flip
				 // shows in the colours.
				 add_rect(item, Rect2(0, 0, i % 2 ? -15.5 : 15.5, 19.3), Color(1, 1, 1), texture, f, Rect2(2.5, 1.25, 11.5, 9.75));
			 }
		 },
				1, 16 },
		// Smaller white batches keep the vertex colour; this many leave it out.
		{ "white sprites, enough to leave the vertex colour out", [](CanvasRenderTest &t, Scene &s) {
			 RID texture = t.make_quadrant_texture();
			 Sequence random;
			 for (int i = 0; i < RasterizerCanvasGLES2::BATCH_SKIP_VERTEX_COLOR_RECTS_MIN + 20; i++) {
				 Item &item = s.add(Transform2D(0, Vector2(random.next() * 60 - 2, random.next() * 60 - 2)));
				 add_rect(item, Rect2(random.next(), random.next(), 2 + random.next() * 5, 2 + random.next() * 5), Color(1, 1, 1), texture);
			 }
		 },
				1, 16 },
		// The case of many small sprites: texels mapped one to one at whole
		// pixels, nearest and filtered, mirrored, and then scaled at
		// fractions, each texel of its own colour and alpha.
		{ "white sprites of their texture's size at whole pixels, then scaled", [](CanvasRenderTest &t, Scene &s) {
			 const RID nearest = t.make_texel_pattern_texture(8, 0);
			 const RID filtered = t.make_texel_pattern_texture(8, DodazoRuzudu::TEXTURE_FLAG_FILTER);
			 const uint8_t flips[4] = { 0, Item::CANVAS_RECT_FLIP_H, Item::CANVAS_RECT_FLIP_V, Item::CANVAS_RECT_FLIP_H | Item::CANVAS_RECT_FLIP_V };
			 Sequence random;
			 const int run = RasterizerCanvasGLES2::BATCH_SKIP_VERTEX_COLOR_RECTS_MIN + 8;
			 // Three runs of equal length: nearest at whole pixels, filtered at whole pixels,
			 // filtered and scaled. The texture changes just once, between the first two, which
			 // gives the two draws expected.
			 for (int i = 0; i < run * 3; i++) {
				 const bool scaled = i >= run * 2;
				 const float x = scaled ? random.next() * 60 - 3 : float(int(random.next() * 58));
				 const float y = scaled ? random.next() * 60 - 3 : float(int(random.next() * 58));
				 Item &item = s.add(Transform2D(0, Vector2(x, y)));
				 const Size2 size = scaled ? Size2(3 + random.next() * 10, 3 + random.next() * 10) : Size2(8, 8);
				 add_rect(item, Rect2(Point2(), size), Color(1, 1, 1), i < run ? nearest : filtered, flips[i % 4]);
			 }
		 },
				2, 16 },
		{ "textures, untextured rects and normal maps in turn", [](CanvasRenderTest &t, Scene &s) {
			 RID quadrants = t.make_quadrant_texture();
			 RID solid = t.make_solid_texture(4, 4, Color(0, 0.5, 1, 0.5));
			 const RID textures[5] = { quadrants, quadrants, solid, RID(), quadrants };
			 for (int i = 0; i < 20; i++) {
				 Item &item = s.add(Transform2D(0, Vector2(i * 2.7, i * 2.3)));
				 Item::CommandRect *r = add_rect(item, Rect2(0, 0, 14, 14), Color(1, 0.8, 0.6, 0.8), textures[i % 5]);
				 // Items 9 and 19 use the quadrant texture like their neighbours, so only the
				 // normal map tells item 9 apart from 10 and 11.
				 if (i % 10 == 9) {
					 r->normal_map = solid;
				 }
			 }
		 },
				-1, 16 },
		{ "item and canvas modulate", [](CanvasRenderTest &t, Scene &s) {
			 RID texture = t.make_quadrant_texture();
			 s.modulate = Color(0.9, 0.7, 1, 0.8);
			 for (int i = 0; i < 16; i++) {
				 Item &item = s.add(Transform2D(0, Vector2((i % 4) * 15.5, (i / 4) * 15.5)));
				 // The item modulate changes once, at the ninth item, hence two draws. The
				 // rectangles' own colour stays the same, so a corner still takes 16 bytes.
				 item.final_modulate = i < 8 ? Color(1, 1, 1, 1) : Color(0.3, 1, 0.5, 0.6);
				 add_rect(item, Rect2(0, 0, 20, 20), Color(1, 1, 1, 0.75), texture);
			 }
			 // Below the visible alpha: drawn by neither way.
			 Item &faint = s.add();
			 faint.final_modulate = Color(1, 1, 1, 0.0005);
			 add_rect(faint, Rect2(0, 0, 64, 64), Color(1, 0, 0));
		 },
				2, 16 },
		{ "clips on some items", [](CanvasRenderTest &t, Scene &s) {
			 Sequence random;
			 Item *clip_owner = nullptr;
			 for (int i = 0; i < 30; i++) {
				 Item &item = s.add(Transform2D(0, Vector2(random.next() * 48, random.next() * 48)));
				 if (i % 10 == 0) {
					 // Items 0 to 9 are clipped by item 0, items 10 to 19 by item 10 and the rest
					 // by nothing: three clip states, three draws.
					 clip_owner = i == 20 ? nullptr : &item;
					 item.final_clip_rect = Rect2(4.5 + i, 8.2, 30.4, 40.1);
				 }
				 item.final_clip_owner = clip_owner;
				 add_rect(item, Rect2(0, 0, 16, 16), Color(random.next(), random.next(), 1, 0.5));
			 }
		 },
				3, 32 },
		{ "light passes between batchable items", [](CanvasRenderTest &t, Scene &s) {
			 RID light_texture = t.make_solid_texture(16, 16, Color(1, 1, 1, 1));
			 s.lights.emplace_back();
			 Light &light = s.lights.back();
			 light.texture = light_texture;
			 light.color = Color(1, 0.2, 0.2);
			 light.mode = DodazoRuzudu::CANVAS_LIGHT_MODE_ADD;
			 light.item_mask = 1;
			 light.xform_cache = Transform2D(0, Vector2(32, 32));
			 light.rect_cache = Rect2(-16, -16, 32, 32);
			 Transform2D to_rect;
			 to_rect.scale(light.rect_cache.size);
			 to_rect.columns[2] = light.rect_cache.position;
			 // Maps canvas positions to 0..1 over the light's rectangle. That is 32 wide and
			 // centred on (32, 32), so (16, 16) goes to (0, 0) and (48, 48) to (1, 1).
			 light.light_shadow_xform = (light.xform_cache * to_rect).affine_inverse();
			 light.light_pos = Vector2(32, 32);
			 s.light_list = &light;
			 for (int i = 0; i < 24; i++) {
				 Item &item = s.add(Transform2D(0, Vector2((i % 6) * 10.5, (i / 6) * 14.5)));
				 // Every third item is in the light's mask; the others are not lit.
				 item.light_mask = i % 3 == 0 ? 1 : 2;
				 add_rect(item, Rect2(0, 0, 14, 18), Color(0.4, 0.6, 0.8, 0.7));
			 }
		 },
				-1, 16 },
		{ "materials, other commands and transforms break the runs", [](CanvasRenderTest &t, Scene &s) {
			 RID texture = t.make_quadrant_texture();
			 RID material = t.make_material("shader_type canvas_item; void fragment() { COLOR = texture(TEXTURE, UV).brga * vec4(1.0, 1.0, 1.0, 0.6); }");
			 for (int i = 0; i < 18; i++) {
				 Item &item = s.add(Transform2D(0, Vector2((i % 6) * 9.7, (i / 6) * 19.1)));
				 add_rect(item, Rect2(0, 0, 15, 15), Color(1, 1, 1, 0.6), texture);
				 if (i % 6 == 2) {
					 item.material = material;
				 } else if (i % 6 == 4) {
					 Item::CommandLine *line = add_command<Item::CommandLine>(item);
					 line->from = Vector2(0, 0);
					 line->to = Vector2(15, 15);
					 line->color = Color(1, 1, 0, 0.5);
					 line->width = 2.5;
				 } else if (i % 6 == 5) {
					 // Follows the item's first rectangle and precedes its second, so only the
					 // second is turned.
					 Item::CommandTransform *transform = add_command<Item::CommandTransform>(item);
					 transform->xform = Transform2D(0.3, Vector2(2, 1));
					 add_rect(item, Rect2(0, 0, 8, 8), Color(0, 1, 0, 0.5), texture);
				 }
			 }
		 },
				-1, 16 },
		{ "several rects per item on a transparent target", [](CanvasRenderTest &t, Scene &s) {
			 RID texture = t.make_quadrant_texture();
			 s.transparent = true;
			 for (int i = 0; i < 8; i++) {
				 Item &item = s.add(Transform2D(0.1 * i, Vector2(i * 7.5, 4.25)));
				 for (int j = 0; j < 4; j++) {
					 // The region spans the middle of the texture and so holds all four colours.
					 // On the transparent target the differing alphas also put the blending of the
					 // alpha channel under comparison.
					 add_rect(item, Rect2(0, j * 13.3, 9.5, 12), Color(1, 1, 1, 0.25 * (j + 1)), texture, Item::CANVAS_RECT_REGION, Rect2(4, 4, 8, 8));
				 }
			 }
		 },
				1, 80 },
		{ "runs of rects around other commands in one item, as controls draw", [](CanvasRenderTest &t, Scene &s) {
			 RID box = t.make_quadrant_texture();
			 RID glyphs = t.make_solid_texture(4, 4, Color(1, 1, 0.5, 0.8));
			 for (int i = 0; i < 16; i++) {
				 Item &item = s.add(Transform2D(0, Vector2((i % 4) * 15.5 + 0.5, (i / 4) * 15.25)));
				 // Each item clips itself to its own rectangle, so no run can go on into the next
				 // item. The 36 draws are 16 runs of glyphs, 8 nine patches on the odd items, and
				 // a line and a last rectangle on each of the 6 items divisible by 3.
				 item.final_clip_owner = &item;
				 item.final_clip_rect = Rect2((i % 4) * 15.5 + 0.5, (i / 4) * 15.25, 13, 12);
				 item.final_modulate = i % 5 == 4 ? Color(1, 0.5, 1, 0.7) : Color(1, 1, 1, 1);
				 if (i % 2) {
					 Item::CommandNinePatch *patch = add_command<Item::CommandNinePatch>(item);
					 patch->rect = Rect2(0, 0, 14, 13);
					 patch->source = Rect2(0, 0, 16, 16);
					 patch->texture = box;
					 for (int m = 0; m < 4; m++) {
						 patch->margin[m] = 4;
					 }
					 patch->color = Color(1, 1, 1, 0.9);
				 }
				 for (int c = 0; c < 4; c++) {
					 add_rect(item, Rect2(1 + c * 3.5, 3, 3, 7), Color(1, 1, 1, 0.9), glyphs);
				 }
				 if (i % 3 == 0) {
					 Item::CommandLine *line = add_command<Item::CommandLine>(item);
					 line->from = Vector2(0, 11);
					 line->to = Vector2(14, 11);
					 line->color = Color(0, 1, 1, 0.6);
					 line->width = 1;
					 add_rect(item, Rect2(2, 1, 5, 2), Color(1, 0, 0, 0.5));
				 }
			 }
		 },
				36, 16 },
		{ "sprites that only move, one colour and then another", [](CanvasRenderTest &t, Scene &s) {
			 RID texture = t.make_quadrant_texture();
			 for (int i = 0; i < 24; i++) {
				 Item &item = s.add(Transform2D(0, Vector2((i % 6) * 9.3 + 0.3, (i / 6) * 13.7 - 0.45)));
				 // The colour changes only after 20 rectangles, yet all 24 must count 32 bytes a
				 // corner, 3072 in total. Keeping the first 20 at 16 would give 1792.
				 add_rect(item, Rect2(0.5, 0.25, 12.5, 11.75), i < 20 ? Color(1, 1, 1, 0.8) : Color(0.2, 1, 0.6, 0.8), texture);
			 }
		 },
				1, 32 },
		{ "sprites that only move, and then one that turns a quarter", [](CanvasRenderTest &t, Scene &s) {
			 RID texture = t.make_quadrant_texture();
			 for (int i = 0; i < 24; i++) {
				 // Only the last item turns, and still the whole batch must take the 80 byte
				 // corner and stay one draw.
				 Item &item = s.add(Transform2D(i < 23 ? 0 : Math_PI / 2, Vector2((i % 6) * 9.3 + 0.3, (i / 6) * 13.7 - 0.45)));
				 add_rect(item, Rect2(0.5, 0.25, 12.5, 11.75), Color(1, 1, 1, 0.8), texture);
			 }
		 },
				1, 80 },
		{ "more rects than one draw takes", [](CanvasRenderTest &t, Scene &s) {
			 Sequence random;
			 // The first draw is filled to its limit and the 500 rectangles left over make the
			 // second.
			 for (int i = 0; i < RasterizerCanvasGLES2::BATCH_RECTS_MAX + 500; i++) {
				 Item &item = s.add(Transform2D(0, Vector2(random.next() * 62, random.next() * 62)));
				 add_rect(item, Rect2(0, 0, 2.5, 2.5), Color(random.next(), random.next(), random.next(), 0.3));
			 }
		 },
				2, 32 },
	};

	for (const BatchCase &c : cases) {
		SCOPED_TRACE(c.name);
		// Made anew for each case, so the items and the commands they own go before the fixture
		// frees the textures.
		Scene scene;
		c.build(*this, scene);
		RID target = make_target(SIZE, SIZE, scene.transparent);
		const Color clear(0.1, 0.2, 0.3, scene.transparent ? 0.0 : 1.0);

		int draws[2];
		Pixels pixels[2];
		RasterizerCanvasGLES2::BatchCounts counts;
		// The unbatched pass comes first: counts is overwritten in each pass and must end up with
		// the batched one's numbers for the checks below. Index 0 is unbatched, index 1 batched.
		for (int batched = 0; batched < 2; batched++) {
			canvas->batching_enabled = batched;
			// The frame's start zeroes the counts.
			pixels[batched] = draw(target, scene.list(), clear, scene.light_list, 0, scene.modulate);
			// Must be read before the next drawing, whose frame start clears it.
			draws[batched] = int(storage->info.counts[RasterizerStorageGLES2::INFO_COUNTER_DRAW_CALLS]);
			counts = canvas->batch_counts;
		}
		canvas->batching_enabled = true;

		// The clear colour alone, as a base for counting the pixels the scene changed.
		const Pixels empty = draw(target, {}, clear);
		int drawn = 0;
		for (size_t i = 0; i < empty.rgba.size(); i += 4) {
			drawn += memcmp(&pixels[0].rgba[i], &empty.rgba[i], 4) != 0;
		}
		// At least 513 of the 4096 pixels must differ from the clear colour. Without this, two
		// blank pictures would pass the comparison below.
		EXPECT_GT(drawn, SIZE * SIZE / 8) << "the scene draws something";
		EXPECT_TRUE(pixels[0].rgba == pixels[1].rgba) << "batched bytes differ from one draw per rect";
		const int64_t rects = counts.rects[RasterizerCanvasGLES2::BATCH_FORMAT_MOVED_ONE_COLOR] + counts.rects[RasterizerCanvasGLES2::BATCH_FORMAT_MOVED] + counts.rects[RasterizerCanvasGLES2::BATCH_FORMAT_FULL];
		EXPECT_GT(rects, 0);
		// Four corners to a rectangle, whichever format it went into. The 200 sprites of the first
		// scene make 200 * 4 * 32 = 25600 bytes.
		EXPECT_EQ(counts.vertex_bytes, rects * 4 * c.corner_bytes);
		EXPECT_LT(draws[1], draws[0]);
		if (c.batched_draws >= 0) {
			EXPECT_EQ(draws[1], c.batched_draws);
		}
	}
}

} // namespace rasterizer_canvas_gles2_batch_test
