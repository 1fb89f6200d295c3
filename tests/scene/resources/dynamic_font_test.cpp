// Dynamic fonts: glyph coverage against FreeType called directly with the
// same flags, page sizes and packing, the colour emoji path, outlines,
// fallbacks, spacings, oversampling and the font-file loader.

#include "scene/resources/dynamic_font.h"

#include "core/os/mutex.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_STROKER_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

using namespace tandu_test;

namespace {

const char *DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string GLYF_PATH = data_path("fonts/glyfTest.ttf");
const std::string CFF_PATH = data_path("fonts/CFFTest.otf");
const std::string EMOJI_PATH = data_path("fonts/NotoColorEmoji-subset.ttf");
const char *GLYF = GLYF_PATH.c_str();
const char *CFF = CFF_PATH.c_str();
const char *EMOJI = EMOJI_PATH.c_str();

class DynamicFontRecorder : public RecordingVisualServer {
public:
	struct Draw {
		Rect2 rect;
		RID texture;
		Rect2 source;
		Color modulate;
	};
	std::vector<Draw> draws;
	void canvas_item_add_texture_rect_region(RID p_item, const Rect2 &p_rect, RID p_texture, const Rect2 &p_source_rect, const Color &p_modulate, bool p_transpose, RID p_normal_map, bool p_clip_uv) override {
		draws.push_back({ p_rect, p_texture, p_source_rect, p_modulate });
	}
};

// The glyph FreeType itself renders for a character, as rows of coverage
// (or BGRA bytes).
struct FreetypeReference {
	int width = 0;
	int rows = 0;
	int left = 0;
	int top = 0;
	float advance = 0;
	int pixel_mode = 0;
	std::vector<uint8_t> pixels;
};

FreetypeReference freetype_glyph(const char *p_path, int p_size, uint32_t p_char, int p_load_flags, int p_outline = 0) {
	FreetypeReference ref;
	FT_Library library;
	FT_Face face;
	EXPECT_EQ(FT_Init_FreeType(&library), 0);
	EXPECT_EQ(FT_New_Face(library, p_path, 0, &face), 0);
	if (FT_HAS_COLOR(face) && face->num_fixed_sizes > 0) {
		FT_Select_Size(face, 0);
	} else {
		FT_Set_Pixel_Sizes(face, 0, p_size);
	}
	const FT_Bitmap *bm = nullptr;
	FT_Glyph glyph = nullptr;
	FT_Stroker stroker = nullptr;
	if (p_outline) {
		EXPECT_EQ(FT_Load_Char(face, p_char, FT_LOAD_NO_BITMAP), 0);
		FT_Stroker_New(library, &stroker);
		FT_Stroker_Set(stroker, p_outline * 64, FT_STROKER_LINECAP_BUTT, FT_STROKER_LINEJOIN_ROUND, 0);
		FT_Get_Glyph(face->glyph, &glyph);
		FT_Glyph_Stroke(&glyph, stroker, 1);
		FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1);
		FT_BitmapGlyph bg = (FT_BitmapGlyph)glyph;
		bm = &bg->bitmap;
		ref.left = bg->left;
		ref.top = bg->top;
		ref.advance = glyph->advance.x / 65536.0;
	} else {
		EXPECT_EQ(FT_Load_Char(face, p_char, p_load_flags), 0);
		EXPECT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL), 0);
		bm = &face->glyph->bitmap;
		ref.left = face->glyph->bitmap_left;
		ref.top = face->glyph->bitmap_top;
		ref.advance = face->glyph->advance.x / 64.0;
	}
	ref.width = bm->width;
	ref.rows = bm->rows;
	ref.pixel_mode = bm->pixel_mode;
	const int bpp = bm->pixel_mode == FT_PIXEL_MODE_BGRA ? 4 : 1;
	for (int i = 0; i < (int)bm->rows; i++) {
		for (int j = 0; j < (int)bm->width * bpp; j++) {
			ref.pixels.push_back(bm->buffer[i * bm->pitch + j]);
		}
	}
	if (glyph) {
		FT_Done_Glyph(glyph);
	}
	if (stroker) {
		FT_Stroker_Done(stroker);
	}
	FT_Done_Face(face);
	FT_Done_FreeType(library);
	return ref;
}

// The glyph's cell as the face packed it: the coverage (alpha) of LA8 pages
// or the RGBA bytes of colour pages.
std::vector<uint8_t> packed_glyph(const Ref<DynamicFontAtSize> &p_face, const DynamicFontAtSize::Character &p_char) {
	std::vector<uint8_t> out;
	Ref<Image> page = p_face->get_page_image(p_char.texture_idx);
	const int bpp = page->get_format() == Image::FORMAT_LA8 ? 2 : 4;
	const PoolVector<uint8_t> data = page->get_data();
	const uint8_t *bytes = data.read().ptr();
	for (int y = 0; y < p_char.uv_rect.size.y; y++) {
		for (int x = 0; x < p_char.uv_rect.size.x; x++) {
			const uint8_t *px = bytes + ((int(p_char.uv_rect.position.y) + y) * page->get_width() + int(p_char.uv_rect.position.x) + x) * bpp;
			if (bpp == 2) {
				EXPECT_EQ(px[0], 255) << "luminance";
				out.push_back(px[1]);
			} else {
				out.insert(out.end(), px, px + 4);
			}
		}
	}
	return out;
}

class DynamicFontTest : public ::testing::Test {
protected:
	DynamicFontRecorder server;

	void SetUp() override {
		DynamicFontAtSize::font_oversampling = 1.0;
		DynamicFont::initialize_dynamic_fonts();
	}
	void TearDown() override {
		DynamicFontAtSize::font_oversampling = 1.0;
		DynamicFont::finish_dynamic_fonts();
	}

	static Ref<DynamicFontData> data(const char *p_path) {
		Ref<DynamicFontData> d = memnew(DynamicFontData);
		d->set_font_path(p_path);
		return d;
	}
	static Ref<DynamicFont> font(const Ref<DynamicFontData> &p_data, int p_size) {
		Ref<DynamicFont> f = memnew(DynamicFont);
		f->set_size(p_size);
		f->set_font_data(p_data);
		return f;
	}
};

TEST_F(DynamicFontTest, GlyphsMatchFreeTypeByteForByte) {
	struct Case {
		const char *path;
		int size;
		const char *chars;
		DynamicFontData::Hinting hinting;
		int flags;
	};
	const Case cases[] = {
		{ DEJAVU, 16, "Ag@ %", DynamicFontData::HINTING_NORMAL, FT_LOAD_TARGET_NORMAL },
		{ DEJAVU, 40, "Qy", DynamicFontData::HINTING_LIGHT, FT_LOAD_TARGET_LIGHT },
		{ DEJAVU, 23, "W", DynamicFontData::HINTING_NONE, FT_LOAD_NO_HINTING },
		{ GLYF, 24, "0159", DynamicFontData::HINTING_NORMAL, FT_LOAD_TARGET_NORMAL },
		{ CFF, 30, "01Q", DynamicFontData::HINTING_NORMAL, FT_LOAD_TARGET_NORMAL },
	};
	for (const Case &c : cases) {
		Ref<DynamicFontData> d = data(c.path);
		d->set_hinting(c.hinting);
		Ref<DynamicFont> f = font(d, c.size);
		Ref<DynamicFontAtSize> face = f->get_face_at_size();
		ASSERT_TRUE(face->is_valid()) << c.path;
		for (const char *p = c.chars; *p; p++) {
			SCOPED_TRACE(std::string(c.path) + " '" + *p + "' at " + std::to_string(c.size));
			const FreetypeReference ref = freetype_glyph(c.path, c.size, *p, c.flags);
			EXPECT_FLOAT_EQ(f->get_char_size(*p).x, ref.advance);
			DynamicFontAtSize::Character ch;
			ASSERT_TRUE(face->get_character(*p, &ch));
			ASSERT_TRUE(ch.found);
			EXPECT_EQ(ch.uv_rect.size, Size2(ref.width, ref.rows));
			EXPECT_FLOAT_EQ(ch.left_offset, ref.left);
			EXPECT_FLOAT_EQ(ch.top_offset, face->get_ascent() - ref.top);
			EXPECT_EQ(packed_glyph(face, ch), ref.pixels);
		}
	}

	// The outline face strokes the same outline FreeType strokes.
	Ref<DynamicFont> outlined = font(data(DEJAVU), 20);
	outlined->set_outline_size(2);
	outlined->draw_char(RID(), Point2(), 'B', 0, Color(1, 1, 1), true);
	Ref<DynamicFontAtSize> outline_face = outlined->get_outline_face_at_size();
	DynamicFontAtSize::Character ch;
	ASSERT_TRUE(outline_face->get_character('B', &ch));
	const FreetypeReference ref = freetype_glyph(DEJAVU, 20, 'B', 0, 2);
	EXPECT_EQ(ch.uv_rect.size, Size2(ref.width, ref.rows));
	EXPECT_EQ(packed_glyph(outline_face, ch), ref.pixels);
}

TEST_F(DynamicFontTest, PagesAreSizedFromTheFontAndPacked) {
	struct Case {
		int size;
		float oversampling;
		int page;
	};
	const Case cases[] = { { 16, 1.0, 256 }, { 40, 1.0, 512 }, { 16, 2.5, 512 }, { 600, 1.0, 4096 } };
	for (const Case &c : cases) {
		DynamicFontAtSize::font_oversampling = c.oversampling;
		Ref<DynamicFont> f = font(data(DEJAVU), c.size);
		f->get_char_size('x');
		Ref<DynamicFontAtSize> face = f->get_face_at_size();
		ASSERT_EQ(face->get_page_count(), 1) << c.size;
		EXPECT_EQ(face->get_page_size(0), c.page) << c.size << " at " << c.oversampling;
		EXPECT_EQ(face->get_page_format(0), Image::FORMAT_LA8);
	}
	DynamicFontAtSize::font_oversampling = 1.0;

	// A space still takes a 2x2 cell; glyphs go side by side on the floor.
	Ref<DynamicFont> f = font(data(DEJAVU), 16);
	Ref<DynamicFontAtSize> face = f->get_face_at_size();
	f->get_char_size(' ');
	f->get_char_size('l');
	DynamicFontAtSize::Character space, ell;
	ASSERT_TRUE(face->get_character(' ', &space));
	ASSERT_TRUE(face->get_character('l', &ell));
	EXPECT_EQ(space.uv_rect, Rect2(1, 1, 0, 0));
	EXPECT_EQ(ell.uv_rect.position, Point2(3, 1)) << "the leftmost lowest run after the space's cell";

	// Pages are uploaded once before drawing, not per glyph.
	EXPECT_TRUE(face->get_page_texture(0).is_null());
	server.draws.clear();
	f->draw(RID(), Point2(0, 20), "lll");
	ASSERT_EQ(server.draws.size(), 3u);
	ASSERT_TRUE(face->get_page_texture(0).is_valid());
	EXPECT_EQ(server.draws[0].texture, face->get_page_texture(0)->get_rid());
	EXPECT_EQ(server.draws[0].source, ell.uv_rect);
	EXPECT_EQ(server.draws[0].rect.position, Point2(ell.left_offset, 20 - face->get_ascent() + ell.top_offset));
}

TEST_F(DynamicFontTest, ColourEmojiComeFromTheNearestStrikeScaled) {
	Ref<DynamicFont> f = font(data(EMOJI), 34);
	Ref<DynamicFontAtSize> face = f->get_face_at_size();
	ASSERT_TRUE(face->is_valid());
	EXPECT_FLOAT_EQ(face->get_color_strike_scale(), 34.0 / 136.0);

	const uint32_t emoji = 0x1F600;
	server.draws.clear();
	const float advance = f->draw_char(RID(), Point2(0, 40), emoji, 0, Color(0.2, 0.4, 0.6, 0.5));
	ASSERT_EQ(server.draws.size(), 1u);
	EXPECT_EQ(server.draws[0].modulate, Color(1, 1, 1, 0.5)) << "colour glyphs only fade";
	DynamicFontAtSize::Character ch;
	ASSERT_TRUE(face->get_character(emoji, &ch));
	EXPECT_EQ(face->get_page_format(ch.texture_idx), Image::FORMAT_RGBA8);

	const FreetypeReference ref = freetype_glyph(EMOJI, 34, emoji, FT_LOAD_COLOR);
	ASSERT_EQ(ref.pixel_mode, FT_PIXEL_MODE_BGRA);
	EXPECT_EQ(ch.uv_rect.size, Size2(ref.width, ref.rows));
	EXPECT_FLOAT_EQ(ch.rect.size.x, ref.width * 34.0 / 136.0);
	EXPECT_FLOAT_EQ(advance, ref.advance * 34.0 / 136.0);
	std::vector<uint8_t> rgba = ref.pixels;
	for (size_t i = 0; i < rgba.size(); i += 4) {
		std::swap(rgba[i], rgba[i + 2]);
	}
	EXPECT_EQ(packed_glyph(face, ch), rgba);
}

TEST_F(DynamicFontTest, FallbacksAndTheReplacementCharacter) {
	Ref<DynamicFontData> glyf = data(GLYF);
	Ref<DynamicFont> f = font(glyf, 24);
	// glyfTest has digits only: 'A' is missing, and so is U+FFFD.
	server.draws.clear();
	EXPECT_EQ(f->draw_char(RID(), Point2(), 'A'), 0);
	EXPECT_TRUE(server.draws.empty());
	EXPECT_EQ(f->get_char_size('A'), Size2(0, f->get_height()));

	Ref<DynamicFontData> broken = data("/nonexistent/font.ttf");
	Ref<DynamicFontData> dejavu = data(DEJAVU);
	{
		ReportCapture capture;
		f->add_fallback(broken);
	}
	f->add_fallback(dejavu);
	const FreetypeReference ref = freetype_glyph(DEJAVU, 24, 'A', FT_LOAD_TARGET_NORMAL);
	EXPECT_FLOAT_EQ(f->get_char_size('A').x, ref.advance);
	EXPECT_EQ(f->get_char_size('A').y, f->get_height()) << "the main face's height";
	EXPECT_FLOAT_EQ(f->draw_char(RID(), Point2(), 'A'), ref.advance);
	ASSERT_EQ(server.draws.size(), 1u);
	EXPECT_NE(server.draws[0].texture, RID());

	// The stored form of the fallbacks.
	List<PropertyInfo> props;
	f->get_property_list(&props);
	std::vector<std::string> fallback_names;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name.begins_with("fallback/")) {
			fallback_names.push_back(E->get().name.utf8().get_data());
		}
	}
	EXPECT_EQ(fallback_names, (std::vector<std::string>{ "fallback/0", "fallback/1", "fallback/2" }));
	bool valid = false;
	f->set("fallback/2", data(CFF), &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(f->get_fallback_count(), 3);
	f->set("fallback/0", Variant(), &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(f->get_fallback(0), dejavu);
	f->set("fallback/5", data(CFF), &valid);
	EXPECT_FALSE(valid);
	EXPECT_TRUE(Ref<DynamicFontData>(f->get("fallback/2")).is_null());

	EXPECT_REPORT(f->add_fallback(Ref<DynamicFontData>()), "Condition ' p_data.is_null() ' is true.");
	EXPECT_REPORT(f->remove_fallback(7), "Index p_idx=7 out of size (fallbacks.size()=2)");

	// With an outline the outline faces follow the fallbacks in step.
	f->set_outline_size(1);
	f->remove_fallback(0);
	server.draws.clear();
	f->draw_char(RID(), Point2(), '1', 0, Color(1, 1, 1), true);
	f->draw_char(RID(), Point2(), 'Q', 0, Color(1, 1, 1), true);
	EXPECT_EQ(server.draws.size(), 2u) << "'1' from the main face, 'Q' from the CFF fallback";
}

TEST_F(DynamicFontTest, SettingsSpacingsAndOutlinePass) {
	Ref<DynamicFont> blank = memnew(DynamicFont);
	EXPECT_EQ(blank->get_size(), 16);
	EXPECT_EQ(blank->get_height(), 1);
	EXPECT_EQ(blank->get_char_size('x'), Size2(1, 1));
	EXPECT_FALSE(blank->has_outline());
	EXPECT_EQ(blank->get_outline_color(), Color(1, 1, 1, 1));
	EXPECT_REPORT(blank->set_outline_size(256), "Condition ' p_size < 0 || p_size > (255) ' is true.");
	EXPECT_REPORT(blank->set_outline_size(-1), "Condition ' p_size < 0 || p_size > (255) ' is true.");
	EXPECT_NO_REPORT(blank->set_outline_size(255));

	Ref<DynamicFont> f = font(data(DEJAVU), 18);
	Ref<DynamicFontAtSize> old_face = f->get_face_at_size();
	EXPECT_REPORT(f->set_size(0), "Condition ' cache_id.size < 1 ' is true.");
	EXPECT_EQ(f->get_size(), 0);
	EXPECT_EQ(f->get_face_at_size(), old_face);
	f->set_size(18);
	// Sizes the face key cannot hold are refused before they reach it; the
	// old size and face stay.
	for (int bad : { -5, -1, DynamicFont::MAX_SIZE + 1, 34464 + 65536, INT32_MAX, INT32_MIN }) {
		SCOPED_TRACE(bad);
		EXPECT_REPORT(f->set_size(bad), "Condition ' p_size < 0 || p_size > MAX_SIZE ' is true.");
		EXPECT_EQ(f->get_size(), 18) << bad;
		EXPECT_EQ(f->get_face_at_size(), old_face) << bad;
	}
	EXPECT_NO_REPORT(f->set_size(DynamicFont::MAX_SIZE));
	EXPECT_EQ(f->get_size(), DynamicFont::MAX_SIZE);
	f->set_size(18);

	const float a = f->get_char_size('a').x;
	const float sp = f->get_char_size(' ').x;
	f->set_spacing(DynamicFont::SPACING_CHAR, 2);
	f->set_spacing(DynamicFont::SPACING_SPACE, 5);
	f->set_spacing(DynamicFont::SPACING_TOP, 3);
	EXPECT_FLOAT_EQ(f->get_char_size(' ').x, sp + 7);
	EXPECT_FLOAT_EQ(f->get_char_size('a', 'b').x, a + 2);
	EXPECT_FLOAT_EQ(f->get_char_size('a').x, a);
	EXPECT_FLOAT_EQ(f->draw_char(RID(), Point2(), ' '), sp + 2);
	EXPECT_FLOAT_EQ(f->get_ascent(), old_face->get_ascent() + 3);
	EXPECT_FLOAT_EQ(f->get_char_size('A', 'V').x, f->get_char_size('A', 'x').x) << "no kerning";
	// Spacings past the largest are refused, the old kept; the largest add
	// up as numbers.
	EXPECT_REPORT(f->set_spacing(DynamicFont::SPACING_CHAR, INT32_MAX), "DynamicFont: 2147483647 for extra_spacing_char is refused; it takes -4096 to 4096.");
	EXPECT_REPORT(f->set_spacing(DynamicFont::SPACING_SPACE, INT32_MIN), "DynamicFont: -2147483648 for extra_spacing_space is refused; it takes -4096 to 4096.");
	EXPECT_FLOAT_EQ(f->get_char_size(' ').x, sp + 7);
	f->set_spacing(DynamicFont::SPACING_CHAR, DynamicFont::MAX_SPACING);
	f->set_spacing(DynamicFont::SPACING_SPACE, DynamicFont::MAX_SPACING);
	EXPECT_FLOAT_EQ(f->get_char_size(' ').x, sp + 2.0f * DynamicFont::MAX_SPACING);
	f->set_spacing(DynamicFont::SPACING_CHAR, 2);
	f->set_spacing(DynamicFont::SPACING_SPACE, 5);

	// Without an outline the outline pass only advances.
	server.draws.clear();
	EXPECT_FLOAT_EQ(f->draw_char(RID(), Point2(), 'a', 0, Color(1, 1, 1), true), a + 2);
	EXPECT_TRUE(server.draws.empty());
	f->set_outline_size(2);
	f->set_outline_color(Color(1, 0, 0, 0.5));
	f->draw_char(RID(), Point2(), 'a', 0, Color(1, 1, 1, 0.5), true);
	ASSERT_EQ(server.draws.size(), 1u);
	EXPECT_EQ(server.draws[0].modulate, Color(1, 0, 0, 0.25));
	EXPECT_NE(server.draws[0].texture, RID());
	EXPECT_TRUE(f->has_outline());

	// Faces are shared per data and key.
	Ref<DynamicFontData> d = f->get_font_data();
	Ref<DynamicFont> twin = font(d, 18);
	EXPECT_EQ(twin->get_face_at_size(), f->get_face_at_size());
	DynamicFontData::CacheID small_filtered, big;
	small_filtered.size = 16;
	small_filtered.filter = 1;
	big.size = 17;
	EXPECT_TRUE(big < small_filtered);
}

// A whole string's new glyphs, its outline's too, are made before its first
// is drawn, so each page is uploaded once; what is drawn, and where each
// glyph sits in its page, is what drawing the characters one by one gives.
// A clipped string makes only what it draws.
TEST_F(DynamicFontTest, AStringUploadsItsPageOnceAndDrawsAsItsCharacters) {
	const String text = "click to move";
	struct Case {
		int size;
		int clip;
		int outline;
	} cases[] = {
		{ 22, -1, 0 },
		{ 23, -1, 2 },
		{ 24, 40, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.size);
		// Each case its own data: faces are shared per data and size.
		Ref<DynamicFont> whole = font(data(DEJAVU), c.size);
		Ref<DynamicFont> single = font(data(DEJAVU), c.size);
		whole->set_outline_size(c.outline);
		single->set_outline_size(c.outline);
		ASSERT_NE(whole->get_face_at_size(), single->get_face_at_size());

		server.draws.clear();
		server.clear_calls();
		whole->draw(RID(), Point2(10, 30), text, Color(1, 1, 1), c.clip);
		const size_t uploads = server.count_calls("texture_set_data");
		std::vector<DynamicFontRecorder::Draw> drawn = server.draws;

		// The reference: the characters measured and drawn in turn.
		server.draws.clear();
		server.clear_calls();
		float ofs = 0;
		int count = 0;
		for (int i = 0; i < text.length(); i++) {
			const float width = single->get_char_size(text[i]).x;
			if (c.clip >= 0 && ofs + width > c.clip) {
				break;
			}
			ofs += single->draw_char(RID(), Point2(10 + ofs, 30), text[i], text[i + 1], Color(1, 1, 1), c.outline > 0);
			count++;
		}
		if (c.outline > 0) {
			ofs = 0;
			for (int i = 0; i < count; i++) {
				ofs += single->draw_char(RID(), Point2(10 + ofs, 30), text[i], text[i + 1], Color(1, 1, 1), false);
			}
		}
		const size_t one_by_one = server.count_calls("texture_set_data");
		if (c.clip >= 0) {
			// A clipped string is drawn as before: glyph by glyph.
			EXPECT_GT(count, 1);
			EXPECT_LT(count, text.length());
			EXPECT_EQ(uploads, one_by_one);
		} else if (c.outline > 0) {
			// The outline's page and the body's, each once.
			EXPECT_EQ(uploads, 2u);
			EXPECT_GT(one_by_one, 5u);
		} else {
			EXPECT_EQ(uploads, 1u);
			EXPECT_GT(one_by_one, 5u);
		}
		ASSERT_EQ(drawn.size(), server.draws.size());
		for (size_t i = 0; i < drawn.size(); i++) {
			EXPECT_EQ(drawn[i].rect, server.draws[i].rect) << i;
			EXPECT_EQ(drawn[i].source, server.draws[i].source) << i;
			EXPECT_EQ(drawn[i].modulate, server.draws[i].modulate) << i;
		}
		EXPECT_EQ(whole->get_face_at_size()->get_page_count(), single->get_face_at_size()->get_page_count());
	}
}

// The window's factor is held so a face rasterises at 1 px at least and the
// largest font size at most: no factor (a window of no width gives 0), a
// negative one or one that is no number rasterises as 1, and the extremes
// keep metrics near the unscaled ones (0 made every height infinite, NaN
// every size NaN, and a million gave FreeType a size it refused, leaving the
// old metrics divided by a million).
TEST_F(DynamicFontTest, OversamplingIsHeldToSizesFreeTypeDraws) {
	Ref<DynamicFont> f = font(data(DEJAVU), 32);
	const float height = f->get_height();
	const float width = f->get_string_size("Hg").x;
	const struct {
		float factor;
		float face_factor;
	} cases[] = {
		{ 0.0f, 1.0f },
		{ -1.0f, 1.0f },
		{ std::numeric_limits<float>::quiet_NaN(), 1.0f },
		{ std::numeric_limits<float>::infinity(), 1.0f },
		{ 1e6f, float(DynamicFont::MAX_SIZE) / 32 },
		{ 1e-6f, 1.0f / 32 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.factor);
		DynamicFontAtSize::font_oversampling = c.factor;
		DynamicFont::update_oversampling();
		EXPECT_FLOAT_EQ(f->get_face_at_size()->get_oversampling(), c.face_factor);
		const float h = f->get_height();
		const float w = f->get_string_size("Hg").x;
		if (c.face_factor == 1.0f) {
			EXPECT_EQ(h, height);
			EXPECT_EQ(w, width);
		} else if (c.face_factor > 1.0f) {
			EXPECT_NEAR(h, height, 2.0f);
			EXPECT_NEAR(w, width, 2.0f);
		} else {
			// One rasterised pixel scaled up: coarse, but of a line's order.
			EXPECT_GT(h, 0.0f);
			EXPECT_LT(h, 4 * height);
			EXPECT_TRUE(std::isfinite(w));
		}
	}
	// The same factor again keeps the face's pages.
	DynamicFontAtSize::font_oversampling = 0.0f;
	DynamicFont::update_oversampling();
	f->get_char_size('x');
	const int pages = f->get_face_at_size()->get_page_count();
	DynamicFont::update_oversampling();
	EXPECT_EQ(f->get_face_at_size()->get_page_count(), pages);
	EXPECT_GT(pages, 0);
}

TEST_F(DynamicFontTest, OversamplingRebuildsSharedFacesOnce) {
	Ref<DynamicFontData> d = data(DEJAVU);
	Ref<DynamicFont> a = font(d, 20);
	Ref<DynamicFont> b = font(d, 20);
	a->get_char_size('x');
	Ref<DynamicFontAtSize> face = a->get_face_at_size();
	EXPECT_EQ(face->get_page_count(), 1);
	const float height = face->get_height();

	DynamicFont::update_oversampling();
	EXPECT_EQ(face->get_page_count(), 1) << "unchanged factor keeps the pages";

	DynamicFontAtSize::font_oversampling = 2.0;
	DynamicFont::update_oversampling();
	EXPECT_EQ(face->get_page_count(), 0);
	EXPECT_EQ(face->get_oversampling(), 2.0);
	EXPECT_NEAR(face->get_height(), height, 1.0);
	// Glyphs come back rasterised at twice the size, drawn at the same size.
	a->get_char_size('x');
	DynamicFontAtSize::Character ch;
	ASSERT_TRUE(face->get_character('x', &ch));
	const FreetypeReference ref = freetype_glyph(DEJAVU, 40, 'x', FT_LOAD_TARGET_NORMAL);
	EXPECT_EQ(ch.uv_rect.size, Size2(ref.width, ref.rows));
	EXPECT_FLOAT_EQ(ch.rect.size.x, ref.width / 2.0);
}

TEST_F(DynamicFontTest, LoaderAndBrokenSources) {
	ResourceFormatLoaderDynamicFont loader;
	EXPECT_EQ(loader.get_resource_type("res://a/font.TTF"), "DynamicFontData");
	EXPECT_EQ(loader.get_resource_type("res://font.otf"), "DynamicFontData");
	EXPECT_EQ(loader.get_resource_type("res://font.woff"), "");
	EXPECT_TRUE(loader.handles_type("DynamicFontData"));
	EXPECT_FALSE(loader.handles_type("DynamicFont"));
	List<String> extensions;
	loader.get_recognized_extensions(&extensions);
	EXPECT_EQ(extensions.size(), 2);

	Error err = FAILED;
	Ref<DynamicFontData> missing = loader.load("/nonexistent/font.ttf", "", &err);
	EXPECT_EQ(err, OK);
	ASSERT_TRUE(missing.is_valid());
	Ref<DynamicFont> f = memnew(DynamicFont);
	EXPECT_REPORT(f->set_font_data(missing), "Condition ' !f ' is true. returned: ERR_CANT_OPEN Font file \"/nonexistent/font.ttf\" does not exist; text in this font is not drawn.");
	EXPECT_FALSE(f->get_face_at_size()->is_valid());
	EXPECT_EQ(f->get_char_size('a'), Size2(1, 1));
	// Told once for the data: another size, or an outline, opens another
	// face of the same missing file.
	Ref<DynamicFont> other = memnew(DynamicFont);
	other->set_size(30);
	other->set_outline_size(2);
	EXPECT_NO_REPORT(other->set_font_data(missing));
	EXPECT_FALSE(other->get_face_at_size()->is_valid());
	EXPECT_NO_REPORT(other->get_char_size('a'));
	server.draws.clear();
	EXPECT_EQ(f->draw_char(RID(), Point2(), 'a'), 0);
	EXPECT_TRUE(server.draws.empty());

	// Not a font at all, and no source.
	const std::string readme = data_path("fonts/README.md");
	Ref<DynamicFontData> not_font = data(readme.c_str());
	EXPECT_REPORT(font(not_font, 16), "Condition ' error ' is true. returned: ERR_FILE_CANT_OPEN");
	EXPECT_REPORT(font(memnew(DynamicFontData), 16), "Method/Function Failed, returning: ERR_UNCONFIGURED");

	// Bytes held by the embedder.
	const std::string file = read_file(GLYF_PATH);
	ASSERT_FALSE(file.empty());
	const std::vector<uint8_t> bytes(file.begin(), file.end());
	Ref<DynamicFontData> memory = memnew(DynamicFontData);
	memory->set_font_ptr(bytes.data(), bytes.size());
	Ref<DynamicFont> from_memory = font(memory, 24);
	EXPECT_TRUE(from_memory->get_face_at_size()->is_valid());
	EXPECT_FLOAT_EQ(from_memory->get_char_size('5').x, freetype_glyph(GLYF, 24, '5', FT_LOAD_TARGET_NORMAL).advance);
}

// A font file of ordinary size is read once, and every face of the data reads
// those bytes: a face made after the file is gone still loads. A larger file
// is streamed by each face, so a face made then cannot load. Glyphs are the
// same either way.
TEST_F(DynamicFontTest, AFileIsReadOnceForEveryFaceUnlessItIsLarge) {
	const std::string bytes = read_file(DEJAVU);
	ASSERT_FALSE(bytes.empty());
	ASSERT_LT(bytes.size(), (size_t)DynamicFontData::MAX_FILE_IN_MEMORY);
	struct Case {
		const char *name;
		size_t padding; // Bytes after the font's own, which faces never read.
		bool later_face_loads;
	};
	const Case cases[] = {
		{ "small.ttf", 0, true },
		{ "large.ttf", DynamicFontData::MAX_FILE_IN_MEMORY + 1 - bytes.size(), false },
	};
	const FreetypeReference ref = freetype_glyph(DEJAVU, 24, 'g', FT_LOAD_TARGET_NORMAL);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TempDir dir;
		const std::string path = dir.write(c.name, bytes + std::string(c.padding, '\0'));
		Ref<DynamicFontData> d = data(path.c_str());
		Ref<DynamicFont> first = font(d, 24);
		ASSERT_TRUE(first->get_face_at_size()->is_valid());
		EXPECT_FLOAT_EQ(first->get_char_size('g').x, ref.advance);
		DynamicFontAtSize::Character ch;
		ASSERT_TRUE(first->get_face_at_size()->get_character('g', &ch));
		EXPECT_EQ(packed_glyph(first->get_face_at_size(), ch), ref.pixels);

		ASSERT_EQ(std::remove(path.c_str()), 0);
		Ref<DynamicFont> later = memnew(DynamicFont);
		later->set_size(30);
		if (c.later_face_loads) {
			EXPECT_NO_REPORT(later->set_font_data(d));
			ASSERT_TRUE(later->get_face_at_size()->is_valid());
			EXPECT_FLOAT_EQ(later->get_char_size('g').x, freetype_glyph(DEJAVU, 30, 'g', FT_LOAD_TARGET_NORMAL).advance);
		} else {
			EXPECT_REPORT(later->set_font_data(d), "Condition ' !f ' is true. returned: ERR_CANT_OPEN Font file \"" + path + "\" does not exist; text in this font is not drawn.");
			EXPECT_FALSE(later->get_face_at_size()->is_valid());
		}
		// The first face keeps drawing whatever became of the file.
		EXPECT_FLOAT_EQ(first->get_char_size('W').x, freetype_glyph(DEJAVU, 24, 'W', FT_LOAD_TARGET_NORMAL).advance);
	}
}

// A script sets a font's data before its size: the face at the default size
// is made but never opened, and every face opens at its first use, at the
// size (and oversampling) it is drawn with. A second face of the data takes
// the open face its source check made, so the data is opened once for both.
TEST_F(DynamicFontTest, FacesOpenAtTheirFirstUseAtTheSizeTheyAreDrawnAt) {
	Ref<DynamicFontData> d = data(DEJAVU);
	Ref<DynamicFont> f = memnew(DynamicFont);
	EXPECT_NO_REPORT(f->set_font_data(d));
	Ref<DynamicFontAtSize> at_default = f->get_face_at_size();
	ASSERT_TRUE(at_default.is_valid());
	f->set_size(30);
	f->set_outline_size(2);
	EXPECT_FALSE(at_default->is_loaded()) << "never drawn at the default size";
	Ref<DynamicFontAtSize> face = f->get_face_at_size();
	Ref<DynamicFontAtSize> outline = f->get_outline_face_at_size();
	EXPECT_FALSE(face->is_loaded());
	EXPECT_FALSE(outline->is_loaded());

	EXPECT_FLOAT_EQ(f->get_char_size('g').x, freetype_glyph(DEJAVU, 30, 'g', FT_LOAD_TARGET_NORMAL).advance);
	EXPECT_TRUE(face->is_loaded());
	EXPECT_FALSE(outline->is_loaded()) << "the outline pass has not run";
	f->draw_char(RID(), Point2(), 'g', 0, Color(1, 1, 1), true);
	EXPECT_TRUE(outline->is_loaded());

	// A second font of the same data at another size, its oversampling
	// changed before its first use: it opens at the new factor.
	Ref<DynamicFont> small = memnew(DynamicFont);
	small->set_font_data(d);
	small->set_size(11);
	Ref<DynamicFontAtSize> small_face = small->get_face_at_size();
	DynamicFontAtSize::font_oversampling = 2.0;
	DynamicFont::update_oversampling();
	EXPECT_FALSE(small_face->is_loaded());
	small->get_char_size('x');
	DynamicFontAtSize::Character ch;
	ASSERT_TRUE(small_face->get_character('x', &ch));
	const FreetypeReference ref = freetype_glyph(DEJAVU, 22, 'x', FT_LOAD_TARGET_NORMAL);
	EXPECT_EQ(ch.uv_rect.size, Size2(ref.width, ref.rows));
	EXPECT_EQ(packed_glyph(small_face, ch), ref.pixels);

	// Bytes that are no font are still refused when a font takes them, each
	// time, and their faces stay invalid.
	const std::string readme = read_file(data_path("fonts/README.md"));
	ASSERT_FALSE(readme.empty());
	Ref<DynamicFontData> not_font = memnew(DynamicFontData);
	not_font->set_font_ptr(reinterpret_cast<const uint8_t *>(readme.data()), readme.size());
	for (int i = 0; i < 2; i++) {
		Ref<DynamicFont> bad = memnew(DynamicFont);
		EXPECT_REPORT(bad->set_font_data(not_font), "Condition ' error ' is true. returned: ERR_FILE_CANT_OPEN");
		EXPECT_FALSE(bad->get_face_at_size()->is_valid());
		EXPECT_EQ(bad->get_char_size('a'), Size2(1, 1));
	}
}

TEST_F(DynamicFontTest, FinishingWithLiveFontsUnlinksThem) {
	Ref<DynamicFont> survivor = memnew(DynamicFont);
	{
		ReportCapture capture;
		DynamicFont::finish_dynamic_fonts();
		EXPECT_EQ(capture.messages(), std::vector<std::string>{ "Condition ' _first != __null ' is true." });
	}
	survivor.unref(); // must not touch the deleted list
	DynamicFont::initialize_dynamic_fonts();
}

} // namespace
