// Image: resizing, editing, analysis, halving and doubling, the stored form
// and text pictures.

#include "core/image.h"

#include "core/class_db.h"
#include "support/image_test_util.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tandu_test;

namespace {

// One row of the resize table: an image of w × h built from the bytes in, the target size and
// filter, and the exact bytes wanted. The row is compared as a whole byte array, so out must hold
// to_w × to_h pixels at the size of the format; the float row has 4 pixels of 4 bytes, 16 in all.
struct ResizeCase {
	const char *name;
	int w, h;
	Image::Format format;
	std::vector<uint8_t> in;
	int to_w, to_h;
	Image::Interpolation filter;
	std::vector<uint8_t> out;
};

// Bilinear positions are x × source width / target width, with no half-pixel shift. A row of 2
// made 4 wide samples 0, 0.5, 1 and 1.5, which gives 0, 127, 255 and, with the missing neighbour
// clamped to the last column, 255. From 3 to 2 the positions are 0 and 1.5, so the first row gives
// 10 and (20 + 30) / 2 = 25. In the tiny half row, half of the smallest normal value is stored as
// 0.
TEST(ImageResize, FiltersGiveThePartsResults) {
	const ResizeCase cases[] = {
		{ "nearest 2x2 to 4x4", 2, 2, Image::FORMAT_L8, { 1, 2, 3, 4 }, 4, 4, Image::INTERPOLATE_NEAREST, { 1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4 } },
		{ "bilinear row", 2, 1, Image::FORMAT_L8, { 0, 255 }, 4, 1, Image::INTERPOLATE_BILINEAR, { 0, 127, 255, 255 } },
		{ "bilinear square", 2, 2, Image::FORMAT_L8, { 0, 255, 255, 0 }, 4, 4, Image::INTERPOLATE_BILINEAR, { 0, 127, 255, 255, 127, 127, 127, 127, 255, 127, 0, 0, 255, 127, 0, 0 } },
		{ "bilinear 3 to 2", 3, 3, Image::FORMAT_L8, { 10, 20, 30, 40, 50, 60, 70, 80, 90 }, 2, 2, Image::INTERPOLATE_BILINEAR, { 10, 25, 55, 70 } },
		{ "bilinear float", 2, 1, Image::FORMAT_RF, { 0, 0, 0, 0, 0, 0, 0x80, 0x3F }, 4, 1, Image::INTERPOLATE_BILINEAR, { 0, 0, 0, 0, 0, 0, 0, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F } },
		{ "bilinear half", 2, 1, Image::FORMAT_RH, { 0, 0, 0, 0x3C }, 4, 1, Image::INTERPOLATE_BILINEAR, { 0, 0, 0, 0x38, 0, 0x3C, 0, 0x3C } },
		{ "bilinear tiny half", 2, 1, Image::FORMAT_RH, { 0, 0, 0, 0x04 }, 4, 1, Image::INTERPOLATE_BILINEAR, { 0, 0, 0, 0, 0, 0x04, 0, 0x04 } },
		{ "trilinear growing", 2, 1, Image::FORMAT_L8, { 0, 255 }, 4, 1, Image::INTERPOLATE_TRILINEAR, { 0, 127, 255, 255 } },
	};
	for (const ResizeCase &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<Image> image = make_image(c.w, c.h, c.format, c.in);
		image->resize(c.to_w, c.to_h, c.filter);
		EXPECT_EQ(image->get_width(), c.to_w);
		EXPECT_EQ(image->get_height(), c.to_h);
		// Comparing the whole array also checks its length, so an image that came back with extra
		// mipmap bytes would fail here even if its base level were right.
		EXPECT_EQ(image_bytes(image), c.out);
	}
}

// A flat picture stays flat under the cubic filter only away from the top and left edges. The
// expected edge value is 17/16 of the fill, 200 × 17/16 = 212.5, stored as 213. The corner has the
// factor in both directions, 225.8, stored as 226.
TEST(ImageResize, CubicEdgesAndLargeReductions) {
	Image flat(4, 4, false, Image::FORMAT_L8);
	// L8 keeps the largest of the three colour channels, so red alone sets the grey level to 200.
	flat.fill(Color(200 / 255.0, 0, 0, 1));
	flat.resize(8, 8, Image::INTERPOLATE_CUBIC);
	const std::vector<uint8_t> bytes = image_bytes(flat);
	// The result is 8 wide, so index 1 is column 1 of the top row, 8 is column 0 of the second
	// row, 9 is the pixel at (1, 1) and 63 is the last pixel at (7, 7).
	EXPECT_EQ(bytes[0], 226);
	EXPECT_EQ(bytes[1], 213);
	EXPECT_EQ(bytes[8], 213);
	EXPECT_EQ(bytes[9], 200);
	EXPECT_EQ(bytes[63], 200);

	std::vector<uint8_t> row(8192);
	for (int i = 0; i < 8192; i++) {
		// Neighbouring columns differ by 7 modulo 256, so a sample taken one column off gives a
		// different byte and is caught.
		row[i] = (i * 7) & 0xFF;
	}
	Ref<Image> wide = make_image(8192, 1, Image::FORMAT_L8, row);
	wide->resize(4096, 1);
	const std::vector<uint8_t> halved = image_bytes(wide);
	for (int j = 0; j < 4096; j++) {
		// Halving the width puts each sample exactly on an even source column, so no blending
		// takes place and the bytes are plain copies. The long row shows that positions stay exact
		// up to its last column.
		ASSERT_EQ(halved[j], row[2 * j]) << j;
	}
}

// With a chain present the trilinear filter reads from the stored levels. A reduction by exactly 2
// must equal level 1, and one that falls between two levels must equal a weighted mix of both,
// each first scaled to the target size.
TEST(ImageResize, TrilinearSamplesTheChain) {
	std::vector<uint8_t> pixels(256 * 256);
	for (size_t i = 0; i < pixels.size(); i++) {
		// The row start contributes 256 × 31, which is 0 modulo 256, so the first term depends on
		// the column alone. The second term adds 17 per row; without it all the rows would be
		// alike and a wrong row could not be seen.
		pixels[i] = (i * 31 + i / 256 * 17) & 0xFF;
	}
	Ref<Image> image = make_image(256, 256, Image::FORMAT_L8, pixels);
	image->generate_mipmaps();
	// The copy is made before the resize, because resizing replaces the chain that the expected
	// level is taken from. Shrinking an image with mipmaps drops its base, so level 1 becomes the
	// base of the copy.
	Ref<Image> level1 = image->duplicate();
	level1->shrink_x2();
	image->resize(128, 128, Image::INTERPOLATE_TRILINEAR);
	EXPECT_TRUE(image->has_mipmaps());
	// This compares complete chains, not just the 128 × 128 base, so the smaller levels rebuilt
	// after the resize must match those below the old level 1.
	EXPECT_EQ(image_bytes(image), image_bytes(level1));

	// 256 → 48: levels 2 and 3 blended with alpha 149.
	Ref<Image> source = make_image(256, 256, Image::FORMAT_L8, pixels);
	source->generate_mipmaps();
	// Two shrinks turn the 256 × 256 base into level 2, which is 64 × 64 and so larger than the
	// target of 48.
	Ref<Image> b2 = source->duplicate();
	b2->shrink_x2();
	b2->shrink_x2();
	// The chain is cleared before the resize so that none is rebuilt and image_bytes returns just
	// the 48 × 48 base, which can then be indexed pixel by pixel.
	b2->clear_mipmaps();
	b2->resize(48, 48);
	// Three shrinks give level 3 at 32 × 32, which has to be enlarged to 48. The target lies
	// between the two levels, so both take part in the mix.
	Ref<Image> b3 = source->duplicate();
	b3->shrink_x2();
	b3->shrink_x2();
	b3->shrink_x2();
	b3->clear_mipmaps();
	b3->resize(48, 48);
	// The source is resized last, since both reference images are copied from its original chain.
	source->resize(48, 48, Image::INTERPOLATE_TRILINEAR);
	const std::vector<uint8_t> got = base_bytes(source);
	const std::vector<uint8_t> l2 = image_bytes(b2);
	const std::vector<uint8_t> l3 = image_bytes(b3);
	for (size_t i = 0; i < got.size(); i++) {
		// The base 2 logarithm of 256 / 48 is 2.415, so level 2 has a share of 0.585, or 149 parts
		// of 256, and the other 107 go to level 3. The shift divides by 256 and cuts the fraction
		// off, so the sum has to be formed before it.
		ASSERT_EQ(got[i], (l3[i] * 107 + l2[i] * 149) >> 8) << i;
	}
	// The resized image has its full chain again: 2304 + 576 + 144 + 36 + 9 + 1 = 3070 bytes for
	// the sides 48, 24, 12, 6, 3 and 1.
	EXPECT_EQ((int)image_bytes(source).size(), Image::get_image_data_size(48, 48, Image::FORMAT_L8, true));
}

// Each refused call here must report and return before it touches the image. The exact report text
// shows which check was reached first, so changing the order of the checks breaks these
// expectations.
TEST(ImageResize, RefusalsLeaveTheImage) {
	Image image(4, 4, false, Image::FORMAT_L8);
	EXPECT_REPORT(image.resize(16385, 4), "Condition ' p_width > MAX_WIDTH ' is true.");
	EXPECT_REPORT(image.resize(0, 10), "Condition ' p_width <= 0 ' is true.");
	// A resize to the present size asks for no work, so even a filter value that names no filter
	// passes without a report.
	EXPECT_NO_REPORT(image.resize(4, 4, Image::Interpolation(9)));
	EXPECT_EQ(image.get_width(), 4);
	Image empty;
	// The target of 0 would fail the size check too. The other text shows that an image with no
	// pixels is turned away before the target size is looked at.
	EXPECT_REPORT(empty.resize(0, 0), "Method/Function Failed.");
	Image dxt(4, 4, false, Image::FORMAT_DXT1);
	EXPECT_REPORT(dxt.resize(8, 8), "Method/Function Failed.");
	EXPECT_REPORT(dxt.resize_to_po2(), "Method/Function Failed.");

	Image odd(100, 60, false, Image::FORMAT_RGB8);
	odd.resize_to_po2();
	EXPECT_EQ(odd.get_size(), Vector2(128, 64));
	// The image is already 128 × 64 at this point, both powers of two. The argument asks for a
	// square, so the smaller side grows to match the larger.
	odd.resize_to_po2(true);
	EXPECT_EQ(odd.get_size(), Vector2(128, 128));
}

// A negative destination replaces the start column or row of the source window by its absolute
// value; it is not added to it. With a window from column 2 and a destination of -1, copying
// starts at column 1, giving 2 and 6. A window that starts before the source moves the destination
// instead: from (-2, -2), pixel 1 lands at (2, 2).
TEST(ImageEdit, BlitPlacementFollowsTheSourceWindowRule) {
	std::vector<uint8_t> src(16);
	for (int i = 0; i < 16; i++) {
		// Pixels are numbered from 1, so a 0 in a result can only mean a destination pixel that
		// was not written.
		src[i] = i + 1;
	}
	// The source window, the place in the destination, and the 16 bytes that a zeroed 4 × 4
	// destination must hold afterwards.
	struct Case {
		Rect2 rect;
		Vector2 dest;
		std::vector<uint8_t> expect;
	};
	const Case cases[] = {
		{ Rect2(0, 0, 4, 4), Vector2(-1, 0), { 2, 3, 4, 0, 6, 7, 8, 0, 10, 11, 12, 0, 14, 15, 16, 0 } },
		{ Rect2(0, 0, 4, 4), Vector2(3, 3), { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 } },
		{ Rect2(2, 0, 2, 2), Vector2(-1, 0), { 2, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
		{ Rect2(-2, -2, 4, 4), Vector2(0, 0), { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 5, 6 } },
		{ Rect2(10, 10, 2, 2), Vector2(0, 0), std::vector<uint8_t>(16, 0) },
		{ Rect2(0, 0, 0, 2), Vector2(0, 0), std::vector<uint8_t>(16, 0) },
	};
	// The replaced start column never reads past the source: of a 2 × 2
	// source only column 1 is left to copy.
	Ref<Image> narrow_dst = memnew(Image(4, 1, false, Image::FORMAT_L8));
	// The window leaves source columns 0 and 1, and its start at -2 moves the destination from -1
	// to 1. The negative destination then sets the start column to 1, so value 2 goes to
	// destination column 1. The next one would be source column 2, which does not exist, and
	// destination column 2 keeps its 0.
	narrow_dst->blit_rect(make_image(2, 2, Image::FORMAT_L8, { 1, 2, 3, 4 }), Rect2(-2, 0, 4, 1), Vector2(-1, 0));
	EXPECT_EQ(image_bytes(narrow_dst), std::vector<uint8_t>({ 0, 2, 0, 0 }));

	for (const Case &c : cases) {
		SCOPED_TRACE(String(c.rect).utf8().get_data());
		// Each case gets a new zeroed destination, as bytes left by an earlier copy would show up
		// in the comparison.
		Ref<Image> dst = memnew(Image(4, 4, false, Image::FORMAT_L8));
		// Windows that miss the source or have no width are not errors: nothing is copied and
		// nothing is reported.
		EXPECT_NO_REPORT(dst->blit_rect(make_image(4, 4, Image::FORMAT_L8, src), c.rect, c.dest));
		EXPECT_EQ(image_bytes(dst), c.expect);
	}
}

TEST(ImageEdit, MasksBlendsAndRefusals) {
	Ref<Image> src = make_image(2, 1, Image::FORMAT_RGBA8, { 255, 0, 0, 255, 0, 255, 0, 255 });
	// The mask works as a switch and not as a strength: alpha 1 of 255 copies the first pixel in
	// full, with its own alpha of 255, while alpha 0 leaves the second untouched.
	Ref<Image> mask = make_image(2, 1, Image::FORMAT_RGBA8, { 0, 0, 0, 1, 0, 0, 0, 0 });
	Ref<Image> dst = memnew(Image(2, 1, false, Image::FORMAT_RGBA8));
	dst->blit_rect_mask(src, mask, Rect2(0, 0, 2, 1), Vector2());
	EXPECT_EQ(image_bytes(dst), std::vector<uint8_t>({ 255, 0, 0, 255, 0, 0, 0, 0 }));

	// Source colour, destination colour and the wanted blend. The rows fit source × source alpha +
	// destination × destination alpha × (1 - source alpha). With source alpha 0.5 over an opaque
	// blue, red is 0.5 and blue 0.5; over a blue of alpha 0 the blue adds nothing.
	struct BlendCase {
		Color s, d, out;
	};
	const BlendCase blends[] = {
		{ Color(1, 0, 0, 1), Color(0, 0, 1, 1), Color(1, 0, 0, 1) },
		{ Color(1, 0, 0, 0), Color(0, 0, 1, 1), Color(0, 0, 1, 1) },
		{ Color(1, 0, 0, 0.5), Color(0, 0, 1, 1), Color(0.5, 0, 0.5, 1) },
		{ Color(1, 0, 0, 0.5), Color(0, 0, 1, 0), Color(0.5, 0, 0, 0.5) },
	};
	for (const BlendCase &c : blends) {
		// Float pixels hold 0.5 exactly, so the blend can be compared for equality. A byte format
		// would cut it down to 127 / 255.
		Ref<Image> s = memnew(Image(1, 1, false, Image::FORMAT_RGBAF));
		Ref<Image> d = memnew(Image(1, 1, false, Image::FORMAT_RGBAF));
		s->fill(c.s);
		d->fill(c.d);
		d->blend_rect(s, Rect2(0, 0, 1, 1), Vector2());
		// Pixels can be read only while the image is locked, and the blend has to come before the
		// lock is taken here.
		d->lock();
		EXPECT_EQ(d->get_pixel(0, 0), c.out);
		d->unlock();
	}

	EXPECT_REPORT(dst->blit_rect(Ref<Image>(), Rect2(), Vector2()), "Condition ' p_src.is_null() ' is true.");
	EXPECT_REPORT(dst->blit_rect(make_image(1, 1, Image::FORMAT_L8, { 1 }), Rect2(0, 0, 1, 1), Vector2()), "Condition ' format != p_src->format ' is true.");
	Ref<Image> dxt = memnew(Image(4, 4, false, Image::FORMAT_DXT1));
	// The source is a copy with the same format, so the check for differing formats passes and the
	// call gets as far as the check for formats without single pixels.
	EXPECT_REPORT(dxt->blit_rect(dxt->duplicate(), Rect2(0, 0, 4, 4), Vector2()), "Condition ' !_can_modify(format) ' is true.");
}

// Blending block-compressed images has no pixels to blend: one refusal,
// not two reports for every pixel of the rectangle.
TEST(ImageEdit, CompressedBlendsAreRefusedOnce) {
	for (Image::Format format : { Image::FORMAT_DXT1, Image::FORMAT_ETC2_RGBA8 }) {
		SCOPED_TRACE(Image::get_format_name(format).utf8().get_data());
		Ref<Image> dst = memnew(Image(64, 64, false, format));
		Ref<Image> src = memnew(Image(64, 64, false, format));
		const std::vector<uint8_t> before = image_bytes(dst);
		EXPECT_REPORT(dst->blend_rect(src, Rect2(0, 0, 64, 64), Vector2()), "Condition ' !_can_modify(format) ' is true.");
		EXPECT_REPORT(dst->blend_rect_mask(src, src, Rect2(0, 0, 64, 64), Vector2()), "Condition ' !_can_modify(format) ' is true.");
		EXPECT_EQ(image_bytes(dst), before);
	}
}

TEST(ImageEdit, PixelOperations) {
	Image rgb(2, 2, false, Image::FORMAT_RGB8);
	// Colour values are cut, not rounded, on the way to bytes: 0.5 × 255 = 127.5 becomes 127.
	rgb.fill(Color(1, 0.5, 0, 1));
	EXPECT_EQ(image_bytes(rgb), std::vector<uint8_t>({ 255, 127, 0, 255, 127, 0, 255, 127, 0, 255, 127, 0 }));

	Ref<Image> row = make_image(3, 1, Image::FORMAT_L8, { 1, 2, 3 });
	row->flip_x();
	EXPECT_EQ(image_bytes(row), std::vector<uint8_t>({ 3, 2, 1 }));
	Ref<Image> column = make_image(1, 3, Image::FORMAT_L8, { 1, 2, 3 });
	column->flip_y();
	EXPECT_EQ(image_bytes(column), std::vector<uint8_t>({ 3, 2, 1 }));

	Ref<Image> small = make_image(2, 2, Image::FORMAT_L8, { 1, 2, 3, 4 });
	// Cropping to a larger size extends the picture: the old pixels stay in the top left corner,
	// and the new column and row are zero.
	small->crop(3, 3);
	EXPECT_EQ(image_bytes(small), std::vector<uint8_t>({ 1, 2, 0, 3, 4, 0, 0, 0, 0 }));
	// The limit applies to the right end of the area, start plus width, so a wide area can fail
	// through its start even when its width alone would fit.
	EXPECT_REPORT(small->crop_from_point(0, 0, 16385, 1), "Condition ' p_x + p_width > MAX_WIDTH ' is true.");

	Ref<Image> pm = make_image(1, 1, Image::FORMAT_RGBA8, { 255, 255, 255, 128 });
	// The product is divided by 256, not by 255: 255 × 128 / 256 = 127.5, cut to 127. Alpha itself
	// stays as it is.
	pm->premultiply_alpha();
	EXPECT_EQ(image_bytes(pm), std::vector<uint8_t>({ 127, 127, 127, 128 }));

	Ref<Image> srgb = make_image(1, 1, Image::FORMAT_RGBA8, { 255, 128, 0, 77 });
	// The curve applies to the colour bytes, where 128 becomes 55. Alpha is linear already, so 77
	// must come through unchanged.
	srgb->srgb_to_linear();
	EXPECT_EQ(image_bytes(srgb), std::vector<uint8_t>({ 255, 55, 0, 77 }));
	Ref<Image> lum = make_image(1, 1, Image::FORMAT_L8, { 5 });
	EXPECT_REPORT(lum->srgb_to_linear(), "Condition ' format != FORMAT_RGB8 && format != FORMAT_RGBA8 ' is true.");

	Ref<Image> bump = make_image(2, 1, Image::FORMAT_RF, { 0, 0, 0x80, 0x3F, 0, 0, 0, 0 });
	// The heights are 1 and 0, and neighbours wrap around the image. Pixel 0 falls by 1 to its
	// right, giving the normal (1, 0, 1) / √2, and (0.707 / 2 + 0.5) × 255 = 217. Pixel 1 has
	// column 0 as its right neighbour and rises by 1, so its x is -0.707, stored as 37. The single
	// row is its own neighbour, which leaves y at 127.
	bump->bumpmap_to_normalmap();
	EXPECT_EQ(image_bytes(bump), std::vector<uint8_t>({ 217, 127, 217, 255, 37, 127, 217, 255 }));

	Ref<Image> hdr = memnew(Image(2, 1, false, Image::FORMAT_RGBE9995));
	hdr->lock();
	hdr->set_pixel(0, 0, Color(1, 1, 1));
	hdr->set_pixel(1, 0, Color(0.5, 0, 0));
	hdr->unlock();
	// The result is a separate image with three bytes per pixel. Linear 0.5 becomes 0.735 on the
	// sRGB curve, and 0.735 × 255 is cut to 187.
	Ref<Image> ldr = hdr->rgbe_to_srgb();
	EXPECT_EQ(image_bytes(ldr), std::vector<uint8_t>({ 255, 255, 255, 187, 0, 0 }));
}

// A NaN or infinite scale makes every normal NaN, which no byte can hold.
TEST(ImageEdit, NonFiniteBumpScalesAreRefused) {
	const std::vector<uint8_t> heights = { 0, 0, 0x80, 0x3F, 0, 0, 0, 0 };
	for (float scale : { float(NAN), float(INFINITY), -float(INFINITY) }) {
		Ref<Image> bump = make_image(2, 1, Image::FORMAT_RF, heights);
		EXPECT_REPORT(bump->bumpmap_to_normalmap(scale), "Condition ' !std::isfinite(p_bump_scale) ' is true.");
		// Heights and finished normals both take four bytes per pixel here, so the size would not
		// show a half-done conversion; the format and the bytes do.
		EXPECT_EQ(bump->get_format(), Image::FORMAT_RF);
		EXPECT_EQ(image_bytes(bump), heights);
	}
}

// Alpha 20 is the lowest value that counts as opaque. Pixels below it take the colour of the
// nearest opaque pixel within 4 columns and keep their own alpha. Pixel 1 has opaque pixels at
// distance 1 on both sides, and the expected red shows that the first one found, pixel 0, wins the
// tie.
TEST(ImageEdit, AlphaEdgesBleedFromTheNearestOpaquePixel) {
	std::vector<uint8_t> px(7 * 1 * 4, 0);
	// Pixel 0 opaque red; pixel 1 alpha 19; pixel 2 alpha 20 (blue); pixel 6
	// is 4 columns from pixel 2.
	px[0] = 255, px[3] = 255;
	// Pixels take four bytes each, so pixel n starts at 4 × n and its alpha is at 4 × n + 3.
	px[4 + 3] = 19;
	px[8 + 2] = 255, px[8 + 3] = 20;
	Ref<Image> image = make_image(7, 1, Image::FORMAT_RGBA8, px);
	image->fix_alpha_edges();
	const std::vector<uint8_t> out = image_bytes(image);
	EXPECT_EQ(std::vector<uint8_t>(out.begin() + 4, out.begin() + 8), std::vector<uint8_t>({ 255, 0, 0, 19 }));
	EXPECT_EQ(std::vector<uint8_t>(out.begin() + 8, out.begin() + 12), std::vector<uint8_t>({ 0, 0, 255, 20 }));
	EXPECT_EQ(std::vector<uint8_t>(out.begin() + 24, out.begin() + 28), std::vector<uint8_t>({ 0, 0, 255, 0 }));
	// The opaque pixel is at column 0. Pixel 4, whose red is byte 16, is just within reach and
	// turns 9; pixel 5, at byte 20, is one column too far and stays 0.
	Ref<Image> far = make_image(6, 1, Image::FORMAT_RGBA8, { 9, 9, 9, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
	far->fix_alpha_edges();
	EXPECT_EQ(image_bytes(far)[20], 0);
	EXPECT_EQ(image_bytes(far)[16], 9);
}

TEST(ImageAnalysis, AlphaVisibilityAndChannels) {
	// The alphas of two black pixels and the mode they must give. Alpha 0 and 1 count as fully
	// clear, 254 and 255 as fully opaque. A value from 2 to 253 in either pixel makes the image a
	// blended one; the rows with 2 and 253 test both ends of that range.
	struct AlphaCase {
		std::vector<uint8_t> alphas;
		Image::AlphaMode mode;
	};
	const AlphaCase cases[] = {
		{ { 255, 0 }, Image::ALPHA_BIT },
		{ { 255, 1 }, Image::ALPHA_BIT },
		{ { 255, 2 }, Image::ALPHA_BLEND },
		{ { 253, 255 }, Image::ALPHA_BLEND },
		{ { 254, 255 }, Image::ALPHA_NONE },
	};
	for (const AlphaCase &c : cases) {
		Ref<Image> image = make_image(2, 1, Image::FORMAT_RGBA8, { 0, 0, 0, c.alphas[0], 0, 0, 0, c.alphas[1] });
		EXPECT_EQ(image->detect_alpha(), c.mode);
	}
	// A block format cannot be scanned pixel by pixel, so the answer follows from the format.
	// RGBA4444 gives no alpha in the same way, whatever its pixels hold.
	EXPECT_EQ(Image(4, 4, false, Image::FORMAT_DXT5).detect_alpha(), Image::ALPHA_BLEND);
	EXPECT_EQ(Image(4, 4, false, Image::FORMAT_RGBA4444).detect_alpha(), Image::ALPHA_NONE);

	EXPECT_FALSE(Image(1, 1, false, Image::FORMAT_RGB8).is_invisible());
	EXPECT_TRUE(Image(1, 1, false, Image::FORMAT_RGBAH).is_invisible());
	EXPECT_TRUE(Image(2, 2, false, Image::FORMAT_RGBA8).is_invisible());
	// The smallest alpha above zero is enough to make a pixel visible, although its colour is
	// black.
	EXPECT_FALSE(make_image(1, 1, Image::FORMAT_RGBA8, { 0, 0, 0, 1 })->is_invisible());
	EXPECT_TRUE(Image(1, 1, false, Image::FORMAT_R8).is_invisible());

	// A format without alpha has no transparent pixels to trim, so its used area is the whole
	// image. An image that is fully transparent gives an empty rectangle.
	EXPECT_EQ(Image(10, 5, false, Image::FORMAT_RGB8).get_used_rect(), Rect2(0, 0, 10, 5));
	Ref<Image> used = memnew(Image(10, 10, false, Image::FORMAT_RGBA8));
	EXPECT_EQ(used->get_used_rect(), Rect2());
	used->lock();
	// The pixel is black and nearly transparent, so alpha alone must make it count. The rectangle
	// includes its last pixel, so one pixel has size 1 × 1.
	used->set_pixel(4, 7, Color(0, 0, 0, 3 / 255.0));
	used->unlock();
	EXPECT_EQ(used->get_used_rect(), Rect2(4, 7, 1, 1));

	// Two RGBA pixels and the smallest set of channels that can hold both. Detection covers all
	// the pixels: in the second row it is the alpha of 128 in the second pixel that turns grey
	// into grey with alpha. Blue that is not part of a grey, or alpha next to colour, needs the
	// full set.
	struct ChannelCase {
		std::vector<uint8_t> rgba;
		Image::DetectedChannels detected;
	};
	const ChannelCase channels[] = {
		{ { 0, 0, 0, 255, 0, 0, 0, 255 }, Image::DETECTED_L },
		{ { 9, 9, 9, 255, 9, 9, 9, 128 }, Image::DETECTED_LA },
		{ { 255, 0, 0, 255, 0, 0, 0, 255 }, Image::DETECTED_R },
		{ { 255, 255, 0, 255, 255, 255, 0, 255 }, Image::DETECTED_RG },
		{ { 0, 0, 255, 255, 0, 0, 255, 255 }, Image::DETECTED_RGBA },
		{ { 255, 0, 9, 255, 0, 0, 0, 128 }, Image::DETECTED_RGBA },
	};
	for (const ChannelCase &c : channels) {
		EXPECT_EQ(make_image(2, 1, Image::FORMAT_RGBA8, c.rgba)->get_detected_channels(), c.detected);
	}
	Ref<Image> grey = make_image(2, 1, Image::FORMAT_RGBA8, { 40, 40, 40, 255, 90, 90, 90, 255 });
	// The conversion averages the three channels, and for a grey pixel the average is the value
	// itself, so nothing is lost.
	grey->optimize_channels();
	EXPECT_EQ(grey->get_format(), Image::FORMAT_L8);
	EXPECT_EQ(image_bytes(grey), std::vector<uint8_t>({ 40, 90 }));
}

TEST(ImageHalving, ShrinkDropsLevelZeroOrAverages) {
	Image chain(64, 32, true, Image::FORMAT_RGBA8);
	const std::vector<uint8_t> before = image_bytes(chain);
	chain.shrink_x2();
	EXPECT_EQ(chain.get_size(), Vector2(32, 16));
	// The base takes 64 × 32 × 4 = 8192 bytes. With a chain nothing is averaged: those bytes are
	// cut off the front and level 1 becomes the base.
	EXPECT_EQ(image_bytes(chain), std::vector<uint8_t>(before.begin() + 8192, before.end()));

	Image dxt(8, 8, true, Image::FORMAT_DXT1);
	// Dropping a level needs no access to pixels, so a block format can shrink as long as it has a
	// chain: 56 - 32 = 24 bytes remain. Without one, pixels would have to be averaged, and the
	// call is refused.
	dxt.shrink_x2();
	EXPECT_EQ(dxt.get_size(), Vector2(4, 4));
	EXPECT_EQ(dxt.get_data().size(), 24);
	Image dxt_plain(8, 8, false, Image::FORMAT_DXT1);
	EXPECT_REPORT(dxt_plain.shrink_x2(), "Condition ' !_can_modify(format) ' is true.");

	Ref<Image> four = make_image(2, 2, Image::FORMAT_L8, { 10, 11, 12, 13 });
	four->shrink_x2();
	// The average is rounded by adding 2 before the division: (10 + 11 + 12 + 13 + 2) / 4 = 12.
	EXPECT_EQ(image_bytes(four), std::vector<uint8_t>({ 12 }));

	Ref<Image> line = make_image(3, 1, Image::FORMAT_L8, { 1, 2, 3 });
	EXPECT_REPORT(line->shrink_x2(), "Condition ' width < 2 || height < 2 ' is true.");
	EXPECT_EQ(line->get_width(), 3);
	Image one(1, 1, true, Image::FORMAT_L8);
	// A 1 × 1 image counts as having mipmaps but has no level 1 to move to, so the lookup of that
	// level is what refuses the call.
	EXPECT_REPORT(one.shrink_x2(), "Index p_mipmap=1 out of size (get_mipmap_count() + 1=1)");
	EXPECT_EQ(one.get_width(), 1);
}

// The hq2x output of a 3 × 3 picture around its centre pixel, for one
// pattern and each of its rotations and mirror images.
static std::vector<uint32_t> hq2x_centre(const uint32_t p_grid[9]) {
	std::vector<uint8_t> bytes(9 * 4);
	// The words are copied as they lie in memory. On a little-endian machine the lowest byte is
	// red and the highest alpha, so 0xFF000000 is opaque black.
	memcpy(bytes.data(), p_grid, 36);
	Ref<Image> image = make_image(3, 3, Image::FORMAT_RGBA8, bytes);
	image->expand_x2_hq2x();
	const std::vector<uint8_t> out = image_bytes(image);
	std::vector<uint32_t> words(36);
	memcpy(words.data(), out.data(), 144);
	// Centre block: rows 2 and 3, columns 2 and 3 of the 6 × 6 result.
	return { words[2 * 6 + 2], words[2 * 6 + 3], words[3 * 6 + 2], words[3 * 6 + 3] };
}

TEST(ImageHalving, Hq2xKeepsEdgesAndIsSymmetric) {
	const uint32_t W = 0xFFFFFFFF, B = 0xFF000000;
	// Flat: unchanged.
	const uint32_t flat[9] = { W, W, W, W, W, W, W, W, W };
	EXPECT_EQ(hq2x_centre(flat), std::vector<uint32_t>({ W, W, W, W }));
	// A black corner region top-left of a white centre: the top-left output
	// takes (2 E + 3 B + 3 D) / 8 of the edge; the others stay white or lean.
	const uint32_t corner[9] = { B, B, W, B, W, W, W, W, W };
	const std::vector<uint32_t> got = hq2x_centre(corner);
	EXPECT_EQ(got[0], 0xFF3F3F3Fu); // 2·255 / 8 = 63
	EXPECT_EQ(got[3], W);

	// Rotations and mirror images of the pattern move the result with them.
	auto rotate = [](const uint32_t *p_in, uint32_t *r_out) {
		for (int y = 0; y < 3; y++) {
			for (int x = 0; x < 3; x++) {
				// A quarter turn clockwise: the pixel at column x, row y goes to row x, column 2 -
				// y. The top left pixel therefore lands at the top right.
				r_out[x * 3 + (2 - y)] = p_in[y * 3 + x];
			}
		}
	};
	uint32_t grid[9];
	memcpy(grid, corner, sizeof(grid));
	std::vector<uint32_t> expect = got;
	// Four turns, each tested plain and mirrored, cover the eight symmetries of a square.
	for (int turn = 0; turn < 4; turn++) {
		EXPECT_EQ(hq2x_centre(grid), expect) << "turn " << turn;
		uint32_t mirrored[9];
		for (int y = 0; y < 3; y++) {
			for (int x = 0; x < 3; x++) {
				mirrored[y * 3 + 2 - x] = grid[y * 3 + x];
			}
		}
		// The block is listed as top left, top right, bottom left, bottom right, so a left-right
		// mirror swaps the two entries of each row.
		EXPECT_EQ(hq2x_centre(mirrored), std::vector<uint32_t>({ expect[1], expect[0], expect[3], expect[2] })) << "mirrored turn " << turn;
		// The turned grid needs an array of its own, because turning in place would overwrite
		// cells that are still to be read.
		uint32_t next[9];
		rotate(grid, next);
		memcpy(grid, next, sizeof(grid));
		// The expected block turns along with the grid: the old bottom left moves to the top left,
		// and the old top left to the top right.
		expect = { expect[2], expect[0], expect[3], expect[1] };
	}

	// Other formats come back in their own format; mipmaps are rebuilt.
	Ref<Image> lum = make_image(2, 2, Image::FORMAT_L8, { 50, 50, 50, 50 });
	lum->expand_x2_hq2x();
	EXPECT_EQ(lum->get_format(), Image::FORMAT_L8);
	EXPECT_EQ(image_bytes(lum), std::vector<uint8_t>(16, 50));
	Image chain(16, 16, true, Image::FORMAT_RGBA8);
	chain.expand_x2_hq2x();
	EXPECT_EQ(chain.get_size(), Vector2(32, 32));
	EXPECT_EQ(chain.get_data().size(), Image::get_image_data_size(32, 32, Image::FORMAT_RGBA8, true));
	// Doubling 8193 would give 16386, beyond the limit of 16384, so the largest side that can be
	// doubled is 8192.
	Image wide(8193, 1, false, Image::FORMAT_L8);
	EXPECT_REPORT(wide.expand_x2_hq2x(), "Condition ' width > MAX_WIDTH / 2 || height > MAX_HEIGHT / 2 ' is true.");
}

TEST(ImageStoredForm, DictionaryRoundTripAndRefusals) {
	Ref<Image> image = make_image(2, 1, Image::FORMAT_RGBA8, { 1, 2, 3, 4, 5, 6, 7, 8 });
	// The stored form has the keys width, height, format, mipmaps and data. The format is held as
	// its name, not as its number.
	const Dictionary d = image->get("data");
	EXPECT_EQ(d.keys().size(), 5);
	EXPECT_EQ(String(d["format"]), "RGBA8");
	Ref<Image> copy;
	copy.instance();
	copy->set("data", d);
	EXPECT_EQ(image_bytes(copy), image_bytes(image));

	Dictionary bad = d.duplicate();
	// Format names are matched with their case. The other four entries remain valid, so the name
	// is the one reason for the refusal.
	bad["format"] = "rgba8";
	EXPECT_REPORT(copy->set("data", bad), "Condition ' ddformat == FORMAT_MAX ' is true.");
	Dictionary missing;
	missing["width"] = 1;
	missing["height"] = 1;
	missing["format"] = "RGBA8";
	// The data entry is absent as well, but mipmaps is looked up first, so that is the one
	// reported.
	EXPECT_REPORT(copy->set("data", missing), "Condition ' !p_data.has(\"mipmaps\") ' is true.");

	Ref<Image> dup = image->duplicate();
	dup->lock();
	dup->set_pixel(0, 0, Color(0, 0, 0, 0));
	dup->unlock();
	// Writing to the duplicate must not reach the original, whose first byte is still 1.
	EXPECT_EQ(image_bytes(image)[0], 1);

	EXPECT_EQ(ClassDB::get_integer_constant("Image", "FORMAT_MAX"), 37);
	EXPECT_EQ(ClassDB::get_integer_constant("Image", "MAX_WIDTH"), 16384);
}

TEST(ImageText, XpmPictures) {
	// The first line gives width, height, number of colours and characters per pixel. Next come
	// the colour lines, each starting with its key, then the pixel rows. The key may be a space,
	// as here. The colour #FF00FF stands for transparent: it is stored as four zero bytes and
	// makes the image RGBA8 instead of RGB8.
	const char *alpha[] = { "2 1 2 1", "  c #FF00FF", ".c #00ff00", " .", nullptr };
	Image a(alpha);
	EXPECT_EQ(a.get_format(), Image::FORMAT_RGBA8);
	EXPECT_EQ(image_bytes(a), std::vector<uint8_t>({ 0, 0, 0, 0, 0, 255, 0, 255 }));

	// Tabs separate the numbers of the first line as well as spaces do. With no transparent colour
	// in the table the result has no alpha.
	const char *rgb[] = { "2\t1\t2\t1", "  c #FF0000", ".c #00ff00", " .", nullptr };
	Image b(rgb);
	EXPECT_EQ(b.get_format(), Image::FORMAT_RGB8);
	EXPECT_EQ(image_bytes(b), std::vector<uint8_t>({ 255, 0, 0, 0, 255, 0 }));

	// Digits missing from a colour count as zero, so #1234 gives the bytes 0x12, 0x34 and 0.
	const char *nibbles[] = { "1 1 1 1", "x c #1234", "x", nullptr };
	EXPECT_EQ(image_bytes(Image(nibbles)), std::vector<uint8_t>({ 0x12, 0x34, 0 }));

	// The limits are checked on the first line alone, before a colour line is read, which is why
	// the list can end right after it.
	const char *many[] = { "1 1 40000 1", nullptr };
	EXPECT_REPORT(b.create(many), "Condition ' colormap_size > 32766 ' is true.");
	const char *wide_keys[] = { "1 1 1 6", nullptr };
	EXPECT_REPORT(b.create(wide_keys), "Condition ' pixelchars > 5 ' is true.");
	const char *unknown[] = { "2 1 1 1", "x c #010203", "xy", nullptr };
	Image c;
	EXPECT_REPORT(c.create(unknown), "Condition ' !colorptr ' is true.");
	// The height promises two rows but the list ends after one. The closing null pointer is what
	// shows this, so it has to be present.
	const char *short_list[] = { "1 2 1 1", "x c #010203", "x", nullptr };
	EXPECT_REPORT(c.create(short_list), "Parameter ' line ' is null.");
	// Both refused calls on this image must leave its earlier picture in place.
	EXPECT_EQ(image_bytes(b), std::vector<uint8_t>({ 255, 0, 0, 0, 255, 0 }));
}

} // namespace
