// Bitmap fonts: measuring, clipping and aligning text, kerning, fallbacks
// (cycles included), the stored form, and hand-written ".fnt" files.

#include "scene/resources/font.h"

#include "core/io/resource_loader.h"
#include "scene/resources/resource_format_loader_stream_texture.h"
#include "drivers/png/image_loader_png.h"
#include "support/image_test_util.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace tandu_test;

namespace {

class Recorder : public RecordingVisualServer {
public:
	std::vector<Rect2> rects;
	std::vector<Color> colors;
	void canvas_item_add_texture_rect_region(RID p_item, const Rect2 &p_rect, RID p_texture, const Rect2 &p_source_rect, const Color &p_modulate, bool p_transpose, RID p_normal_map, bool p_clip_uv) override {
		rects.push_back(p_rect);
		colors.push_back(p_modulate);
	}
};

class FontTest : public ::testing::Test {
protected:
	Recorder server;
	Ref<BitmapFont> font = memnew(BitmapFont);

	void SetUp() override {
		Ref<ImageTexture> page = memnew(ImageTexture);
		page->create(64, 64, Image::FORMAT_RGBA8);
		font->add_texture(page);
		font->set_height(12);
		font->set_ascent(10);
		// 'A' 7.9 wide, 'B' 5 wide, space without picture.
		font->add_char('A', 0, Rect2(0, 0, 8, 12), Vector2(1, 2), 7.9);
		font->add_char('B', 0, Rect2(8, 0, 5, 12), Vector2(0, 0));
		font->add_char(' ', -1, Rect2(0, 0, 4, 0), Vector2());
		font->add_kerning_pair('A', 'B', 2);
	}
};

TEST_F(FontTest, MeasuringAndDrawing) {
	EXPECT_EQ(font->get_string_size(""), Size2(0, 12));
	EXPECT_EQ(font->get_char_size('A', 'B'), Size2(5.9, 12));
	EXPECT_EQ(font->get_char_size('A', 0), Size2(7.9, 12));
	EXPECT_FLOAT_EQ(font->get_string_size("AB A").x, 5.9 + 5 + 4 + 7.9);
	EXPECT_EQ(font->get_descent(), 2);

	font->draw(RID(), Point2(100, 50), "A");
	ASSERT_EQ(server.rects.size(), 1u);
	EXPECT_EQ(server.rects[0], Rect2(101, 42, 8, 12));

	// Clip width 7: 'A' (7 when truncated) still fits; the next does not.
	server.rects.clear();
	font->draw(RID(), Point2(), "AB", Color(1, 1, 1), 7);
	EXPECT_EQ(server.rects.size(), 1u);
	server.rects.clear();
	font->draw(RID(), Point2(), "AB", Color(1, 1, 1), -1);
	EXPECT_EQ(server.rects.size(), 2u);

	// A space advances without drawing; bad page indices are reported.
	server.rects.clear();
	EXPECT_EQ(font->draw_char(RID(), Point2(), ' '), 4);
	EXPECT_TRUE(server.rects.empty());
	font->add_char('X', 1, Rect2(0, 0, 3, 3), Vector2());
	EXPECT_REPORT(EXPECT_EQ(font->draw_char(RID(), Point2(), 'X'), 0), "Condition ' c->texture_idx < -1 || c->texture_idx >= textures.size() ' is true. returned: 0");

	// Alignment inside a width of 20 for a text 5 wide.
	struct Case {
		HAlign align;
		float x;
	};
	for (const Case &c : { Case{ HALIGN_LEFT, 0 }, Case{ HALIGN_CENTER, 7 }, Case{ HALIGN_RIGHT, 15 } }) {
		server.rects.clear();
		font->draw_halign(RID(), Point2(), c.align, 20, "B");
		ASSERT_EQ(server.rects.size(), 1u);
		EXPECT_EQ(server.rects[0].position.x, c.x);
	}
	EXPECT_REPORT(font->draw_halign(RID(), Point2(), HAlign(7), 20, "B"), "Unknown halignment type");
}

// Advances past a page are refused (a character 3e9 wide passed a clip of
// 100 through an undefined int conversion); the widest clips, and an
// aligning width that is no number draws nothing instead of text at no
// position.
TEST_F(FontTest, WidthsPastTheIntsClipAsNumbers) {
	EXPECT_REPORT(font->add_char('W', 0, Rect2(0, 0, 4, 4), Vector2(), 3e9f), "BitmapFont: 3000000000 for the advance of character 87 is refused; it takes -16384 to 16384.");
	EXPECT_EQ(font->get_char_size('W').x, 0);
	font->add_char('W', 0, Rect2(0, 0, 4, 4), Vector2(), BitmapFont::MAX_ADVANCE);
	font->draw(RID(), Point2(), "WB", Color(1, 1, 1), 100);
	EXPECT_TRUE(server.rects.empty());
	font->draw(RID(), Point2(), "WB", Color(1, 1, 1), -1);
	EXPECT_EQ(server.rects.size(), 2u);

	for (float width : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() }) {
		SCOPED_TRACE(width);
		server.rects.clear();
		EXPECT_REPORT(font->draw_halign(RID(), Point2(), HALIGN_CENTER, width, "B"), "Condition ' !is_finite(p_width) ' is true.");
		EXPECT_TRUE(server.rects.empty());
	}
	// A width past the ints clips at the largest int.
	server.rects.clear();
	font->draw_halign(RID(), Point2(), HALIGN_LEFT, 1e10f, "B");
	ASSERT_EQ(server.rects.size(), 1u);
	EXPECT_EQ(server.rects[0].position.x, 0);
}

TEST_F(FontTest, KerningFallbacksAndCycles) {
	font->add_kerning_pair('A', 'B', 0);
	EXPECT_EQ(font->get_kerning_pair('A', 'B'), 0);

	Ref<BitmapFont> other = memnew(BitmapFont);
	other->add_texture(font->get_texture(0));
	other->add_char('Z', 0, Rect2(0, 0, 6, 6), Vector2());
	font->set_fallback(other);
	EXPECT_EQ(font->get_char_size('Z'), Size2(6, 6));
	EXPECT_REPORT(font->set_fallback(font), "Condition ' p_fallback == this ' is true.");
	// A cycle ends the lookup as not found.
	other->set_fallback(font);
	EXPECT_EQ(font->get_char_size('?'), Size2());
	EXPECT_EQ(font->draw_char(RID(), Point2(), '?'), 0);
	other->set_fallback(Ref<BitmapFont>());
}

// A fallback chain is bounded: set from the bottom up, as a file is read, the
// link past MAX_FALLBACKS is refused with a line naming the font; a chain
// linked from the top down is cut at the same depth by the lookup.
TEST_F(FontTest, FallbackChainsAreBounded) {
	const int limit = BitmapFont::MAX_FALLBACKS;
	auto holding_z = [&]() {
		Ref<BitmapFont> f = memnew(BitmapFont);
		f->add_texture(font->get_texture(0));
		f->add_char('Z', 0, Rect2(0, 0, 6, 6), Vector2());
		return f;
	};

	Ref<BitmapFont> below = holding_z();
	for (int i = 0; i < limit; i++) {
		Ref<BitmapFont> f = memnew(BitmapFont);
		EXPECT_NO_REPORT(f->set_fallback(below));
		below = f;
	}
	EXPECT_EQ(below->get_char_size('Z'), Size2(6, 6));
	Ref<BitmapFont> over = memnew(BitmapFont);
	over->set_path("res://fonts.tres::65");
	EXPECT_REPORT(over->set_fallback(below), "res://fonts.tres::65: a font falls back through at most " + std::to_string(limit) + " fonts; this fallback would go further and is refused.");
	EXPECT_TRUE(over->get_fallback().is_null());

	struct Case {
		int depth; // of the font holding the character, below the first
		Size2 size;
	} cases[] = {
		{ limit, Size2(6, 6) },
		{ limit + 1, Size2() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.depth);
		std::vector<Ref<BitmapFont>> chain;
		for (int i = 0; i < c.depth; i++) {
			chain.push_back(memnew(BitmapFont));
		}
		chain.push_back(holding_z());
		for (int i = 0; i < c.depth; i++) {
			EXPECT_NO_REPORT(chain[i]->set_fallback(chain[i + 1]));
		}
		EXPECT_EQ(chain[0]->get_char_size('Z'), c.size);
	}
}

// A metric that is no number would reach every line and glyph laid out with
// the font: refused, the old value (or the old character) kept.
TEST_F(FontTest, MetricsThatAreNoNumberAreRefused) {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	EXPECT_REPORT(font->set_height(nan), "Condition ' !is_finite(p_height) ' is true.");
	EXPECT_REPORT(font->set_ascent(-inf), "Condition ' !is_finite(p_ascent) ' is true.");
	EXPECT_EQ(font->get_height(), 12);
	EXPECT_EQ(font->get_ascent(), 10);

	struct Case {
		const char *name;
		Rect2 rect;
		Vector2 align;
		float advance;
		const char *report;
	};
	const Case cases[] = {
		{ "rect", Rect2(0, nan, 8, 12), Vector2(), 3, "Condition ' !is_finite(p_rect) ' is true." },
		{ "align", Rect2(0, 0, 8, 12), Vector2(inf, 0), 3, "Condition ' !is_finite(p_align) ' is true." },
		{ "advance", Rect2(0, 0, 8, 12), Vector2(), nan, "Condition ' !is_finite(p_advance) ' is true." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_REPORT(font->add_char('A', 0, c.rect, c.align, c.advance), c.report);
		EXPECT_REPORT(font->add_char('C', 0, c.rect, c.align, c.advance), c.report);
		EXPECT_EQ(font->get_char_size('A'), Size2(7.9f, 12));
		EXPECT_EQ(font->get_char_size('C'), Size2());
	}
}

TEST_F(FontTest, StoredFormTruncatesAndChecksLengths) {
	font->add_char('C', 0, Rect2(2.9, -2.9, 3, 3), Vector2(1.5, 0), 4.7);
	Ref<BitmapFont> copy = memnew(BitmapFont);
	copy->set("textures", font->get("textures"));
	copy->set("chars", font->get("chars"));
	copy->set("kernings", font->get("kernings"));
	EXPECT_EQ(copy->get_character_count(), font->get_character_count());
	EXPECT_EQ(copy->get_character('C').rect, Rect2(2, -2, 3, 3));
	EXPECT_EQ(copy->get_character('C').advance, 4);
	EXPECT_EQ(copy->get_kerning_pair('A', 'B'), 2);

	PoolVector<int> eight;
	ASSERT_EQ(eight.resize(8), OK);
	EXPECT_REPORT(copy->set("chars", eight), "Condition ' len % 9 ' is true.");
	PoolVector<int> two;
	ASSERT_EQ(two.resize(2), OK);
	EXPECT_REPORT(copy->set("kernings", two), "Condition ' len % 3 ' is true.");
}

TEST(BitmapFontFile, HandWrittenDescriptionsLoad) {
	Recorder server;
	Ref<ResourceFormatLoaderStreamTexture> pages = memnew(ResourceFormatLoaderStreamTexture);
	ResourceLoader::add_resource_format_loader(pages);
	TempDir dir;
	// A 2 × 2 RGBA8 stream texture as the page.
	std::string page = "TUST";
	const uint8_t head[] = { 2, 0, 0, 0, 2, 0, 0, 0, 7, 0, 0, 0, Image::FORMAT_RGBA8, 0, 0, 0 };
	page += std::string((const char *)head, sizeof(head));
	page += std::string(16, '\x7f');
	dir.write("page.stex", page);
	const std::string fnt =
			"info face=\"Sans Bold\" size=12\n"
			"common lineHeight=14 base=11 scaleW=32\n"
			"page id=0 file=\"page.stex\"\n"
			"page id=1 file=\"missing.stex\"\n"
			"chars count=2\n"
			"char id=65 x=10 y=0 width=8 height=12 xoffset=1 yoffset=2 xadvance=9 page=0\n"
			"char id=66 x=1.9 y=0 width=6 height=12\n"
			"char id=67 width=\"5\n"
			"kernings count=1\n"
			"kerning first=65 second=66 amount=-2";
	const String path = String::utf8(dir.write("f.fnt", fnt).c_str());
	Ref<BitmapFont> font = memnew(BitmapFont);
	Error err;
	{
		ReportCapture capture;
		err = font->create_from_fnt(path);
		const std::vector<std::string> messages = capture.messages();
		EXPECT_EQ(std::count(messages.begin(), messages.end(), "Can't load font texture!"), 1);
	}
	ASSERT_EQ(err, OK);
	EXPECT_EQ(font->get_name(), "Sans Bold");
	EXPECT_EQ(font->get_height(), 14);
	EXPECT_EQ(font->get_ascent(), 11);
	EXPECT_EQ(font->get_texture_count(), 1);
	EXPECT_EQ(font->get_character('A').rect, Rect2(10, 0, 8, 12));
	EXPECT_EQ(font->get_character('A').advance, 9);
	// No advance: the width; "1.9" reads as 1; a broken quote drops the pair.
	EXPECT_EQ(font->get_character('B').advance, 6);
	EXPECT_EQ(font->get_character('B').rect.position.x, 1);
	EXPECT_EQ(font->get_character('C').rect.size.x, 0);
	EXPECT_EQ(font->get_char_size('A', 'B').x, 7);

	EXPECT_REPORT(EXPECT_EQ(font->create_from_fnt("/nonexistent/f.fnt"), ERR_FILE_NOT_FOUND), "Method/Function Failed, returning: ERR_FILE_NOT_FOUND");
	EXPECT_EQ(font->get_height(), 14);

	Ref<ResourceFormatLoaderBMFont> loader = memnew(ResourceFormatLoaderBMFont);
	EXPECT_EQ(loader->get_resource_type("a.FNT"), "BitmapFont");
	EXPECT_TRUE(loader->handles_type("BitmapFont"));
	EXPECT_FALSE(loader->handles_type("Font"));
	const String empty = String::utf8(dir.write("empty.fnt", "").c_str());
	Ref<BitmapFont> cleared = loader->load(empty, empty, &err);
	ASSERT_TRUE(cleared.is_valid());
	EXPECT_EQ(cleared->get_height(), 1);
	ResourceLoader::remove_resource_format_loader(pages);
}

// Amounts at the ends of the int range: the stored kerning is the negated
// amount, held to an int where the least int has no negation.
TEST(BitmapFontFile, KerningAmountsAtTheIntEnds) {
	TempDir dir;
	const std::string fnt =
			"common lineHeight=14 base=11\n"
			"char id=65 width=8 height=12 xadvance=9\n"
			"kerning first=65 second=66 amount=-2147483648\n"
			"kerning first=65 second=67 amount=2147483647\n"
			"kerning first=65 second=68 amount=-2147483647\n";
	const String path = String::utf8(dir.write("ends.fnt", fnt).c_str());
	Ref<BitmapFont> font = memnew(BitmapFont);
	ASSERT_EQ(font->create_from_fnt(path), OK);
	EXPECT_EQ(font->get_kerning_pair('A', 'B'), INT32_MAX);
	EXPECT_EQ(font->get_kerning_pair('A', 'C'), -INT32_MAX);
	EXPECT_EQ(font->get_kerning_pair('A', 'D'), INT32_MAX);
	EXPECT_EQ(font->get_char_size('A', 'B').x, 9.0f - float(INT32_MAX));
}

} // namespace
