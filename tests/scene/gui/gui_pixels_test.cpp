// Controls drawn by the rendering server over the GLES2 back end into the
// test context's window and read back at the swap: texture rectangles in
// every stretch mode against ImageMagick's resizes, extents and tiles, a
// nine-patch against its nine cut and resized pieces, and colour rectangles
// in a grid on a panel against ImageMagick's rectangles. Textures are sampled
// nearest and every scale is whole, so the pictures must match exactly. Any
// GL error fails the test.

#include "scene/gui/color_rect.h"
#include "scene/gui/grid_container.h"
#include "scene/gui/nine_patch_rect.h"
#include "scene/gui/panel_container.h"
#include "scene/gui/texture_rect.h"
#include "scene/resources/style_box.h"

#include "scene/gui/gui_gl_test_util.h"
#include "support/image_test_util.h"
#include "support/shell_command.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace tandu_test;

namespace {

class GuiPixelTest : public GuiGLTest {
protected:
	TempDir dir;

	// A texture of distinct texels, nearest-sampled, and the same picture
	// as a PNG for ImageMagick.
	Ref<ImageTexture> make_texture(int p_width, int p_height, std::string *r_png) {
		std::vector<uint8_t> bytes;
		for (int y = 0; y < p_height; y++) {
			for (int x = 0; x < p_width; x++) {
				const uint8_t c[4] = { uint8_t(x * 255 / (p_width - 1)), uint8_t(y * 255 / (p_height - 1)), uint8_t(64 + ((x + y) % 3) * 64), 255 };
				bytes.insert(bytes.end(), c, c + 4);
			}
		}
		const std::string raw = dir.write("texels.rgba", std::string(bytes.begin(), bytes.end()));
		*r_png = dir.file("texels.png");
		EXPECT_TRUE(run_command("convert -size " + std::to_string(p_width) + "x" + std::to_string(p_height) + " -depth 8 'rgba:" + raw + "' '" + *r_png + "'"));
		Ref<ImageTexture> texture;
		texture.instance();
		texture->create_from_image(make_image(p_width, p_height, Image::FORMAT_RGBA8, bytes), 0);
		return texture;
	}

	// ImageMagick's picture of p_size as RGB bytes.
	std::vector<uint8_t> magick(const std::string &p_args, int p_size) {
		std::string out;
		EXPECT_TRUE(run_command("convert -background black " + p_args + " -flatten -depth 8 rgb:-", &out)) << p_args;
		EXPECT_EQ(out.size(), size_t(p_size * p_size * 3)) << p_args;
		return std::vector<uint8_t>(out.begin(), out.end());
	}

	// Pixels of the square at p_at that differ from p_expected.
	static int differing(const Pixels &p_window, const Point2 &p_at, int p_size, const std::vector<uint8_t> &p_expected) {
		if (p_expected.size() != size_t(p_size * p_size * 3)) {
			return -1;
		}
		int count = 0;
		for (int y = 0; y < p_size; y++) {
			for (int x = 0; x < p_size; x++) {
				const uint8_t *got = p_window.at(int(p_at.x) + x, int(p_at.y) + y);
				const uint8_t *want = &p_expected[(size_t(y) * p_size + x) * 3];
				count += got[0] != want[0] || got[1] != want[1] || got[2] != want[2];
			}
		}
		return count;
	}
};

TEST_F(GuiPixelTest, TextureRectModesMatchImageMagick) {
	std::string png;
	Ref<ImageTexture> texture = make_texture(16, 8, &png);
	const std::string src = "'" + png + "'";
	const int S = 64;
	const std::string canvas = "-size 64x64 xc:black ";

	TextureRect *tr = memnew(TextureRect);
	tr->set_texture(texture);
	tr->set_expand(true);
	tr->set_position(Point2(20, 10));
	tr->set_size(Size2(S, S));
	tree->get_root()->add_child(tr);

	struct Case {
		TextureRect::StretchMode mode;
		bool expand;
		std::string magick;
	};
	const Case cases[] = {
		{ TextureRect::STRETCH_SCALE_ON_EXPAND, false, canvas + src + " -geometry +0+0 -composite" },
		{ TextureRect::STRETCH_SCALE_ON_EXPAND, true, src + " -filter point -resize 64x64!" },
		{ TextureRect::STRETCH_SCALE, true, src + " -filter point -resize 64x64!" },
		{ TextureRect::STRETCH_TILE, true, "-size 64x64 tile:" + src },
		{ TextureRect::STRETCH_KEEP, true, canvas + src + " -geometry +0+0 -composite" },
		{ TextureRect::STRETCH_KEEP_CENTERED, true, src + " -gravity center -extent 64x64" },
		{ TextureRect::STRETCH_KEEP_ASPECT, true, canvas + "\\( " + src + " -filter point -resize 64x32! \\) -geometry +0+0 -composite" },
		{ TextureRect::STRETCH_KEEP_ASPECT_CENTERED, true, src + " -filter point -resize 64x32! -gravity center -extent 64x64" },
		{ TextureRect::STRETCH_KEEP_ASPECT_COVERED, true, src + " -crop 8x8+4+0 +repage -filter point -resize 64x64!" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.magick);
		tr->set_expand(c.expand);
		tr->set_stretch_mode(c.mode);
		tr->set_size(Size2(S, S));
		const Pixels &window = frame();
		EXPECT_EQ(differing(window, tr->get_position(), S, magick(c.magick, S)), 0) << "mode " << c.mode;
		// Outside the control the window keeps its clear colour.
		const uint8_t *outside = window.at(10, 100);
		EXPECT_EQ(outside[0] + outside[1] + outside[2], 0);
		EXPECT_TRUE(GLTestContext::take_errors().empty());
	}
}

TEST_F(GuiPixelTest, NinePatchRectMatchesItsNinePieces) {
	std::string png;
	Ref<ImageTexture> texture = make_texture(16, 16, &png);
	const std::string s = "'" + png + "'";

	NinePatchRect *np = memnew(NinePatchRect);
	np->set_texture(texture);
	for (int m = 0; m < 4; m++) {
		np->set_patch_margin(Margin(m), 4);
	}
	np->set_position(Point2(30, 20));
	np->set_size(Size2(40, 40));
	tree->get_root()->add_child(np);

	// Corners kept, edges and centre 8 -> 32: whole multiples, so nearest
	// sampling repeats each texel as a point resize does.
	const std::string pieces =
			"-size 40x40 xc:black "
			"\\( " + s + " -crop 4x4+0+0 +repage \\) -geometry +0+0 -composite "
			"\\( " + s + " -crop 8x4+4+0 +repage -filter point -resize 32x4! \\) -geometry +4+0 -composite "
			"\\( " + s + " -crop 4x4+12+0 +repage \\) -geometry +36+0 -composite "
			"\\( " + s + " -crop 4x8+0+4 +repage -filter point -resize 4x32! \\) -geometry +0+4 -composite "
			"\\( " + s + " -crop 8x8+4+4 +repage -filter point -resize 32x32! \\) -geometry +4+4 -composite "
			"\\( " + s + " -crop 4x8+12+4 +repage -filter point -resize 4x32! \\) -geometry +36+4 -composite "
			"\\( " + s + " -crop 4x4+0+12 +repage \\) -geometry +0+36 -composite "
			"\\( " + s + " -crop 8x4+4+12 +repage -filter point -resize 32x4! \\) -geometry +4+36 -composite "
			"\\( " + s + " -crop 4x4+12+12 +repage \\) -geometry +36+36 -composite";
	EXPECT_EQ(differing(frame(), np->get_position(), 40, magick(pieces, 40)), 0);

	// Without the centre, the middle shows the clear colour.
	np->set_draw_center(false);
	const Pixels &window = frame();
	const uint8_t *middle = window.at(50, 40);
	EXPECT_EQ(middle[0] + middle[1] + middle[2], 0);
	const uint8_t *corner = window.at(30, 20);
	EXPECT_EQ(std::vector<int>(corner, corner + 3), (std::vector<int>{ 0, 0, 64 }));
	EXPECT_TRUE(GLTestContext::take_errors().empty());
}


TEST_F(GuiPixelTest, AGridOnAPanelDrawsItsCellsWhereTheLayoutPutsThem) {
	Ref<StyleBoxFlat> panel;
	panel.instance();
	panel->set_bg_color(Color(0.5, 0.5, 0.5));
	for (int m = 0; m < 4; m++) {
		panel->set_default_margin(Margin(m), 4);
	}
	PanelContainer *pc = memnew(PanelContainer);
	pc->add_style_override("panel", panel);
	pc->set_position(Point2(10, 10));
	GridContainer *grid = memnew(GridContainer);
	grid->set_columns(2);
	grid->add_constant_override("hseparation", 2);
	grid->add_constant_override("vseparation", 2);
	pc->add_child(grid);
	const Color colours[] = { Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1), Color(1, 1, 1) };
	for (const Color &c : colours) {
		ColorRect *cell = memnew(ColorRect);
		cell->set_frame_color(c);
		cell->set_custom_minimum_size(Size2(20, 10));
		grid->add_child(cell);
	}
	tree->get_root()->add_child(pc);
	frame();
	// The panel shrinks to 4 + 20 + 2 + 20 + 4 by 4 + 10 + 2 + 10 + 4.
	EXPECT_EQ(pc->get_size(), Size2(50, 30));
	const std::vector<uint8_t> expected = magick("-size 64x64 xc:black -fill 'rgb(128,128,128)' -draw 'rectangle 10,10 59,39' "
												 "-fill red -draw 'rectangle 14,14 33,23' -fill lime -draw 'rectangle 36,14 55,23' "
												 "-fill blue -draw 'rectangle 14,26 33,35' -fill white -draw 'rectangle 36,26 55,35'",
			64);
	// The panel's grey is 127 or 128 by rounding; every other pixel exactly.
	const Pixels &window = frame();
	int wrong = 0;
	for (int y = 0; y < 64; y++) {
		for (int x = 0; x < 64; x++) {
			const uint8_t *got = window.at(x, y);
			const uint8_t *want = &expected[(size_t(y) * 64 + x) * 3];
			for (int i = 0; i < 3; i++) {
				wrong += std::abs(int(got[i]) - int(want[i])) > 1;
			}
		}
	}
	EXPECT_EQ(wrong, 0);
	EXPECT_TRUE(GLTestContext::take_errors().empty());
}

} // namespace
