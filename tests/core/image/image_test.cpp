// Image: the chain layout of every format, creation checks, pixel encodings,
// conversion and mipmaps.

#include "core/image.h"

#include "support/image_test_util.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace tandu_test;

namespace {

// What one format must answer to the size queries. The bytes of a level are width × height ×
// pixel_size >> shift, after each side is raised to its minimum and rounded up to a multiple of
// block. For DXT1, 5 × 3 becomes 8 × 4, and 32 × 1 >> 1 = 16. Its 8 × 8 chain is 32 + 8 + 8 + 8 =
// 56, since each level below the first still needs a whole block.
struct ChainCase {
	Image::Format format;
	const char *name;
	int pixel_size;
	int shift;
	int block;
	int min_w, min_h;
	int size_8x8_chain; // 8 × 8 with the full chain
	int size_5x3; // 5 × 3, level 0
};

// Plain formats: 8×8 chain is 64+16+4+1 = 85 pixels; block formats are sized
// per 4×4 block, PVRTC at least 2 × 2 blocks per level.
const ChainCase chain_cases[] = {
	{ Image::FORMAT_L8, "Lum8", 1, 0, 1, 1, 1, 85, 15 },
	{ Image::FORMAT_LA8, "LumAlpha8", 2, 0, 1, 1, 1, 170, 30 },
	{ Image::FORMAT_R8, "Red8", 1, 0, 1, 1, 1, 85, 15 },
	{ Image::FORMAT_RG8, "RedGreen", 2, 0, 1, 1, 1, 170, 30 },
	{ Image::FORMAT_RGB8, "RGB8", 3, 0, 1, 1, 1, 255, 45 },
	{ Image::FORMAT_RGBA8, "RGBA8", 4, 0, 1, 1, 1, 340, 60 },
	{ Image::FORMAT_RGBA4444, "RGBA4444", 2, 0, 1, 1, 1, 170, 30 },
	{ Image::FORMAT_RGBA5551, "RGBA5551", 2, 0, 1, 1, 1, 170, 30 },
	{ Image::FORMAT_RF, "RFloat", 4, 0, 1, 1, 1, 340, 60 },
	{ Image::FORMAT_RGF, "RGFloat", 8, 0, 1, 1, 1, 680, 120 },
	{ Image::FORMAT_RGBF, "RGBFloat", 12, 0, 1, 1, 1, 1020, 180 },
	{ Image::FORMAT_RGBAF, "RGBAFloat", 16, 0, 1, 1, 1, 1360, 240 },
	{ Image::FORMAT_RH, "RHalf", 2, 0, 1, 1, 1, 170, 30 },
	{ Image::FORMAT_RGH, "RGHalf", 4, 0, 1, 1, 1, 340, 60 },
	{ Image::FORMAT_RGBH, "RGBHalf", 6, 0, 1, 1, 1, 510, 90 },
	{ Image::FORMAT_RGBAH, "RGBAHalf", 8, 0, 1, 1, 1, 680, 120 },
	{ Image::FORMAT_RGBE9995, "RGBE9995", 4, 0, 1, 1, 1, 340, 60 },
	{ Image::FORMAT_DXT1, "DXT1 RGB8", 1, 1, 4, 4, 4, 56, 16 },
	{ Image::FORMAT_DXT3, "DXT3 RGBA8", 1, 0, 4, 4, 4, 112, 32 },
	{ Image::FORMAT_DXT5, "DXT5 RGBA8", 1, 0, 4, 4, 4, 112, 32 },
	{ Image::FORMAT_RGTC_R, "RGTC Red8", 1, 1, 4, 4, 4, 56, 16 },
	{ Image::FORMAT_RGTC_RG, "RGTC RedGreen8", 1, 0, 4, 4, 4, 112, 32 },
	{ Image::FORMAT_BPTC_RGBA, "BPTC_RGBA", 1, 0, 4, 4, 4, 112, 32 },
	{ Image::FORMAT_BPTC_RGBF, "BPTC_RGBF", 1, 0, 4, 4, 4, 112, 32 },
	{ Image::FORMAT_BPTC_RGBFU, "BPTC_RGBFU", 1, 0, 4, 4, 4, 112, 32 },
	// PVRTC2: each level at least 16 × 8 → 32 bytes; 8×8 has 4 levels.
	{ Image::FORMAT_PVRTC2, "PVRTC2", 1, 2, 4, 16, 8, 128, 32 },
	{ Image::FORMAT_PVRTC2A, "PVRTC2A", 1, 2, 4, 16, 8, 128, 32 },
	// PVRTC4: each level at least 8 × 8 → 32 bytes.
	{ Image::FORMAT_PVRTC4, "PVRTC4", 1, 1, 4, 8, 8, 128, 32 },
	{ Image::FORMAT_PVRTC4A, "PVRTC4A", 1, 1, 4, 8, 8, 128, 32 },
	{ Image::FORMAT_ETC, "ETC", 1, 1, 4, 4, 4, 56, 16 },
	{ Image::FORMAT_ETC2_R11, "ETC2_R11", 1, 1, 4, 4, 4, 56, 16 },
	{ Image::FORMAT_ETC2_R11S, "ETC2_R11S", 1, 1, 4, 4, 4, 56, 16 },
	{ Image::FORMAT_ETC2_RG11, "ETC2_RG11", 1, 0, 4, 4, 4, 112, 32 },
	{ Image::FORMAT_ETC2_RG11S, "ETC2_RG11S", 1, 0, 4, 4, 4, 112, 32 },
	{ Image::FORMAT_ETC2_RGB8, "ETC2_RGB8", 1, 1, 4, 4, 4, 56, 16 },
	{ Image::FORMAT_ETC2_RGBA8, "ETC2_RGBA8", 1, 0, 4, 4, 4, 112, 32 },
	{ Image::FORMAT_ETC2_RGB8A1, "ETC2_RGB8A1", 1, 1, 4, 4, 4, 56, 16 },
};

TEST(ImageModel, EveryFormatSizesItsChainAndLevelsAlike) {
	// The table must have as many rows as there are formats, so adding a format without a row
	// fails here rather than going untested.
	ASSERT_EQ(sizeof(chain_cases) / sizeof(chain_cases[0]), size_t(Image::FORMAT_MAX));
	for (const ChainCase &c : chain_cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(Image::get_format_name(c.format), c.name);
		EXPECT_EQ(Image::get_format_pixel_size(c.format), c.pixel_size);
		EXPECT_EQ(Image::get_format_pixel_rshift(c.format), c.shift);
		EXPECT_EQ(Image::get_format_block_size(c.format), c.block);
		int mw, mh;
		Image::get_format_min_pixel_size(c.format, mw, mh);
		EXPECT_EQ(mw, c.min_w);
		EXPECT_EQ(mh, c.min_h);
		EXPECT_EQ(Image::get_image_data_size(8, 8, c.format, true), c.size_8x8_chain);
		EXPECT_EQ(Image::get_image_data_size(5, 3, c.format, false), c.size_5x3);

		// The per-level queries never name bytes outside the chain, and the
		// levels tile it exactly.
		Image image(8, 8, true, c.format);
		// This stops the test if the size is wrong, because the level checks below take the total
		// for granted.
		ASSERT_EQ(image.get_data().size(), c.size_8x8_chain);
		int expected_offset = 0;
		for (int level = 0; level <= image.get_mipmap_count(); level++) {
			int ofs, size, w, h;
			image.get_mipmap_offset_size_and_dimensions(level, ofs, size, w, h);
			// Each level must start where the one before it ended, which rules out both gaps and
			// overlaps. For DXT1 the levels start at 0, 32, 40 and 48, and the last ends at 56,
			// the size of the array.
			EXPECT_EQ(ofs, expected_offset) << "level " << level;
			// The static query works from the size and format alone and must agree with the one
			// that asks the image.
			EXPECT_EQ(ofs, Image::get_image_mipmap_offset(8, 8, c.format, level));
			expected_offset = ofs + size;
		}
		EXPECT_EQ(expected_offset, c.size_8x8_chain);
	}
	EXPECT_EQ(Image::get_format_pixel_size(Image::Format(40)), 0);
	// The inner check runs inside the reporting macro, so one call proves both the empty name and
	// the report. The same nesting is used below wherever a refused call also returns a value.
	EXPECT_REPORT(EXPECT_EQ(Image::get_format_name(Image::Format(37)), ""), "Index p_format=37 out of size (FORMAT_MAX=37)");
}

TEST(ImageModel, ChainOffsetsOfThePartExamples) {
	Image rgba(64, 32, true, Image::FORMAT_RGBA8);
	EXPECT_EQ(rgba.get_data().size(), 10924);
	// The count leaves out the base: 64 × 32 is followed by 32 × 16, 16 × 8, 8 × 4, 4 × 2, 2 × 1
	// and 1 × 1. A side that has reached 1 stays there while the other goes on halving.
	EXPECT_EQ(rgba.get_mipmap_count(), 6);
	const int offsets[] = { 0, 8192, 10240, 10752, 10880, 10912, 10920 };
	for (int i = 0; i <= 6; i++) {
		// At four bytes per pixel the levels take 8192, 2048, 512, 128, 32, 8 and 4 bytes. Each
		// offset is the sum of the sizes before it, and the last, 10920 + 4, ends at the total of
		// 10924.
		EXPECT_EQ(rgba.get_mipmap_offset(i), offsets[i]);
	}
	EXPECT_REPORT(EXPECT_EQ(rgba.get_mipmap_offset(7), -1), "Index p_mipmap=7 out of size (get_mipmap_count() + 1=7)");

	Image rgb(5, 3, true, Image::FORMAT_RGB8);
	// Halving rounds down, so the levels are 5 × 3, 2 × 1 and 1 × 1: 45 + 6 + 3 = 54 bytes.
	EXPECT_EQ(rgb.get_data().size(), 54);
	EXPECT_EQ(rgb.get_mipmap_count(), 2);

	Image one(1, 1, true, Image::FORMAT_RGBA8);
	EXPECT_EQ(one.get_data().size(), 4);
	EXPECT_EQ(one.get_mipmap_count(), 0);
	// Having mipmaps is a property of its own and cannot be derived from the count: a 1 × 1 image
	// has its full chain and still no level past the base.
	EXPECT_TRUE(one.has_mipmaps());

	Image plain(4, 4, false, Image::FORMAT_L8);
	EXPECT_EQ(plain.get_mipmap_offset(0), 0);
	EXPECT_REPORT(plain.get_mipmap_offset(1), "Index p_mipmap=1 out of size (get_mipmap_count() + 1=1)");

	// DXT1 reports its small levels as 4 × 4 blocks.
	Image dxt(8, 8, true, Image::FORMAT_DXT1);
	int ofs, size, w, h;
	// Level 2 is 2 × 2 by halving but is stored as one 4 × 4 block of 8 bytes. It starts after the
	// 32 bytes of the base and the 8 of level 1.
	dxt.get_mipmap_offset_size_and_dimensions(2, ofs, size, w, h);
	EXPECT_EQ(ofs, 40);
	EXPECT_EQ(size, 8);
	EXPECT_EQ(w, 4);
	EXPECT_EQ(h, 4);
}

TEST(ImageModel, CreationRefusesBadSizesAndArraysAndKeepsTheImage) {
	Image image(2, 2, false, Image::FORMAT_L8);
	// Checking the side less one against the limit covers both ends at once: 0 gives -1 and 16385
	// gives 16384, and both lie outside the range.
	EXPECT_REPORT(image.create(16385, 1, false, Image::FORMAT_L8), "Index p_width - 1=16384 out of size (MAX_WIDTH=16384)");
	EXPECT_REPORT(image.create(0, 1, false, Image::FORMAT_L8), "Index p_width - 1=-1 out of size (MAX_WIDTH=16384)");
	EXPECT_REPORT(image.create(1, 0, false, Image::FORMAT_L8), "Index p_height - 1=-1 out of size (MAX_HEIGHT=16384)");
	// The smallest int, as 2^31 in a file arrives: less one it is no int.
	EXPECT_REPORT(image.create(INT32_MIN, 1, false, Image::FORMAT_L8), "Index p_width - 1=-2147483649 out of size (MAX_WIDTH=16384)");
	EXPECT_REPORT(image.create(1, INT32_MIN, false, Image::FORMAT_L8, PoolVector<uint8_t>()), "Index p_height - 1=-2147483649 out of size (MAX_HEIGHT=16384)");
	Dictionary stored;
	// As a 32-bit int this value becomes -2147483648, so the stored form reaches the same check as
	// the direct calls above and must produce the same report.
	stored["width"] = int64_t(2147483648LL);
	stored["height"] = 1;
	stored["format"] = "Lum8";
	stored["mipmaps"] = false;
	stored["data"] = PoolVector<uint8_t>();
	EXPECT_REPORT(image.set("data", stored), "Index p_width - 1=-2147483649 out of size (MAX_WIDTH=16384)");
	EXPECT_EQ(image.get_width(), 2);
	EXPECT_EQ(image.get_data().size(), 4);

	// The largest side allowed: 16384 - 1 is the last index in range.
	image.create(16384, 1, false, Image::FORMAT_L8);
	EXPECT_EQ(image.get_width(), 16384);

	PoolVector<uint8_t> bytes;
	ASSERT_EQ(bytes.resize(56), OK);
	// 56 bytes is exactly the 8 × 8 DXT1 chain. An array handed in has to match the computed size
	// to the byte.
	image.create(8, 8, true, Image::FORMAT_DXT1, bytes);
	EXPECT_EQ(image.get_format(), Image::FORMAT_DXT1);
	for (int size : { 55, 57 }) {
		PoolVector<uint8_t> wrong;
		ASSERT_EQ(wrong.resize(size), OK);
		// A 4 × 4 L8 image needs 16 bytes, so neither array fits. That the format is still DXT1
		// afterwards shows that the size is checked before any field is changed.
		EXPECT_REPORT(image.create(4, 4, false, Image::FORMAT_L8, wrong), "Condition ' p_data.size() != size ' is true.");
		EXPECT_EQ(image.get_format(), Image::FORMAT_DXT1);
	}

	Image empty;
	EXPECT_TRUE(empty.empty());
	// An image without pixels has sides of 0, and these count as powers of two.
	EXPECT_TRUE(empty.is_size_po2());
	EXPECT_TRUE(Image(64, 32, false, Image::FORMAT_L8).is_size_po2());
	EXPECT_FALSE(Image(5, 3, false, Image::FORMAT_L8).is_size_po2());
}

// Sizes are counted in 64 bits: an image whose bytes pass what a byte array
// holds (2^31 - 1) is refused with a report and the image is kept, where a
// 16384² RGBAF image (4 GiB, 0 in an int) was made with no bytes at all.
TEST(ImageModel, ImagesPastTheByteLimitAreRefusedNotMadeHollow) {
	// A size, chain flag and format whose bytes do not fit, with the format name and the exact
	// byte count that the report must show. The count has 64 bits because the values start at
	// 2^31.
	struct Case {
		int width, height;
		bool mipmaps;
		Image::Format format;
		const char *format_text;
		int64_t bytes;
	};
	// The first row is 2^28 pixels of 16 bytes, 2^32, which is 0 in 32 bits. The second is 2^31,
	// one byte past the limit. In the last two the base alone is 2^31 bytes, and the chain brings
	// 357913941 pixels of 8 bytes.
	const Case cases[] = {
		{ 16384, 16384, false, Image::FORMAT_RGBAF, "RGBAFloat", int64_t(1) << 32 },
		{ 16384, 8192, false, Image::FORMAT_RGBAF, "RGBAFloat", int64_t(1) << 31 },
		{ 16384, 16384, false, Image::FORMAT_RGBF, "RGBFloat", int64_t(3) << 30 },
		{ 16384, 16384, true, Image::FORMAT_RGBAH, "RGBAHalf", 2863311528 },
		{ 16384, 16384, true, Image::FORMAT_RGF, "RGFloat", 2863311528 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.format_text);
		const std::string report = "An image of " + std::to_string(c.width) + "x" + std::to_string(c.height) + " in format " + c.format_text + (c.mipmaps ? " with mipmaps" : "") + " needs " + std::to_string(c.bytes) + " bytes, more than the 2147483647 an image holds.";
		EXPECT_EQ(Image::get_image_data_size(c.width, c.height, c.format, c.mipmaps), -1);
		Image image(2, 2, false, Image::FORMAT_L8);
		EXPECT_REPORT(image.create(c.width, c.height, c.mipmaps, c.format), report);
		// The array is empty and would not match either. The report shows that the size limit is
		// checked before the array is compared with it.
		EXPECT_REPORT(image.create(c.width, c.height, c.mipmaps, c.format, PoolVector<uint8_t>()), report);
		EXPECT_EQ(image.get_width(), 2);
		EXPECT_EQ(image.get_format(), Image::FORMAT_L8);
		EXPECT_EQ(image.get_data().size(), 4);
		// A constructor has no earlier picture to keep, so a refused size leaves an empty image of
		// width 0.
		Image made(c.width, c.height, c.mipmaps, c.format);
		EXPECT_TRUE(made.empty());
		EXPECT_EQ(made.get_width(), 0);
	}
	// Just below the limit the size is exact.
	EXPECT_EQ(Image::get_image_data_size(16384, 16384, Image::FORMAT_RGBA8, true), 1431655764);
	// One row of 16384 pixels at 16 bytes is 262144 bytes, and this image stays below 2^31 by
	// exactly that much.
	EXPECT_EQ(Image::get_image_data_size(16384, 8191, Image::FORMAT_RGBAF, false), 2147221504);

	// Operations that widen an image refuse where the result would not fit:
	// a conversion to a wider format, a resize to a larger size.
	Image wide(16384, 8192, false, Image::FORMAT_L8);
	ASSERT_EQ(wide.get_data().size(), 16384 * 8192);
	// The capture starts after the wide image is made, so it collects just the reports of the
	// refused conversion and the refused resize, four in all.
	ReportCapture capture;
	wide.convert(Image::FORMAT_RGBAF);
	EXPECT_EQ(wide.get_format(), Image::FORMAT_L8);
	EXPECT_EQ(wide.get_data().size(), 16384 * 8192);
	Image small(4, 4, false, Image::FORMAT_RGBAF);
	small.resize(16384, 16384);
	EXPECT_EQ(small.get_width(), 4);
	EXPECT_EQ(small.get_data().size(), 4 * 4 * 16);
	EXPECT_EQ(capture.messages().size(), 4u);
}

// A format value from a script that names no format is refused wherever an
// image takes one: an image of it would claim a size with no bytes behind it,
// and converting to it wrote a whole image into an empty array.
TEST(ImageModel, FormatsOutsideTheEnumerationAreRefused) {
	// The value just below the range, the first one past it, and one far outside.
	for (int bad : { -1, int(Image::FORMAT_MAX), 1000 }) {
		SCOPED_TRACE(bad);
		const std::string report = "Index int(p_format)=" + std::to_string(bad) + " out of size (FORMAT_MAX=37)";
		Image image(2, 2, false, Image::FORMAT_RGBA8);
		image.fill(Color(1, 0, 0, 1));
		EXPECT_REPORT(image.convert(Image::Format(bad)), "Index int(p_new_format)=" + std::to_string(bad) + " out of size (FORMAT_MAX=37)");
		EXPECT_REPORT(image.create(4, 4, false, Image::Format(bad)), report);
		// The format is checked before the array, since without a valid format there is no size to
		// compare the array with.
		EXPECT_REPORT(image.create(4, 4, false, Image::Format(bad), PoolVector<uint8_t>()), report);
		EXPECT_EQ(image.get_format(), Image::FORMAT_RGBA8);
		EXPECT_EQ(image.get_width(), 2);
		// Converting in place could have left the old format with new bytes, so the pixels are
		// compared as well as the format.
		EXPECT_EQ(image_bytes(image), std::vector<uint8_t>({ 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255 }));
	}
}

TEST(ImageModel, LockingGivesTheImageItsOwnBytes) {
	PoolVector<uint8_t> bytes;
	ASSERT_EQ(bytes.resize(4), OK);
	// The write access is a temporary that lasts until the end of this statement, so it is
	// released before the array is handed to the image.
	memset(bytes.write().ptr(), 7, 4);
	Image image(1, 1, false, Image::FORMAT_RGBA8, bytes);
	image.lock();
	image.set_pixel(0, 0, Color(0, 0, 0, 0));
	image.unlock();
	// The caller's array keeps its 7s, so the write through the lock went to bytes that belong to
	// the image alone. Without this, drawing on the image would change arrays held elsewhere.
	EXPECT_EQ(bytes[0], 7);
	EXPECT_EQ(image.get_data()[0], 0);

	// Locking is not counted: one unlock releases two locks.
	image.lock();
	image.lock();
	image.unlock();
	EXPECT_FALSE(image.is_locked());

	Image empty;
	// There are no bytes to point to, so the lock is refused and the image must not appear locked
	// afterwards.
	EXPECT_REPORT(empty.lock(), "Condition ' data.size() == 0 ' is true.");
	EXPECT_FALSE(empty.is_locked());
}

TEST(ImagePixels, AccessOutsideTheLockOrTheImageIsRefused) {
	Image image(2, 2, false, Image::FORMAT_RGBA8);
	// Pixel access goes through the pointer that locking sets up, so without a lock the call is
	// refused before the coordinates matter.
	EXPECT_REPORT(image.set_pixel(0, 0, Color(1, 1, 1, 1)), "Condition ' !ptr ' is true.");
	image.lock();
	EXPECT_REPORT(image.set_pixel(2, 0, Color(1, 1, 1, 1)), "Index p_x=2 out of size (width=2)");
	EXPECT_REPORT(image.get_pixel(0, -1), "Index p_y=-1 out of size (height=2)");
	image.unlock();
	// A new image is zeroed, so a nonzero byte would mean that a refused write went through after
	// all.
	for (uint8_t b : image_bytes(image)) {
		EXPECT_EQ(b, 0);
	}

	Image dxt(4, 4, false, Image::FORMAT_DXT1);
	dxt.lock();
	// A block format can be locked, but its blocks hold no single pixels, so reading returns a
	// default colour with a report and writing changes nothing.
	EXPECT_REPORT(EXPECT_EQ(dxt.get_pixel(0, 0), Color()), "Method/Function Failed, returning: Color()");
	EXPECT_REPORT(dxt.set_pixel(0, 0, Color()), "Method/Function Failed.");
}

// A colour to write, the bytes it must be stored as, and the colour read back. The two colours
// differ where the format lacks a channel or precision: R8 returns green and blue as 0 and alpha
// as 1.
struct PixelCase {
	Image::Format format;
	Color in;
	std::vector<uint8_t> stored;
	Color out;
};

TEST(ImagePixels, EachFormatEncodesAndDecodesAsSpecified) {
	const float nan = NAN;
	// Byte formats clamp to 0 to 1, turn NaN into 0 and cut the fraction, so 0.25 gives 63. L8
	// stores the largest channel: 0.9 × 255 gives 229. RGBA5551 sets its alpha bit only above one
	// half, so 0.5 gives 0 and 0.51 gives 1. Half floats are cut as well: 65535 is stored as
	// 65504, while 70000 is past the range and becomes infinity.
	const PixelCase cases[] = {
		{ Image::FORMAT_RGBA8, Color(1, 0.5, 0, 1), { 255, 127, 0, 255 }, Color(1, 127 / 255.0, 0, 1) },
		{ Image::FORMAT_RGBA8, Color(-1, 2, nan, 0.25), { 0, 255, 0, 63 }, Color(0, 1, 0, 63 / 255.0) },
		{ Image::FORMAT_L8, Color(0.2, 0.9, 0.1, 1), { 229 }, Color(229 / 255.0, 229 / 255.0, 229 / 255.0, 1) },
		{ Image::FORMAT_LA8, Color(0.2, 0.9, 0.1, 0.5), { 229, 127 }, Color(229 / 255.0, 229 / 255.0, 229 / 255.0, 127 / 255.0) },
		{ Image::FORMAT_R8, Color(0.5, 1, 1, 0), { 127 }, Color(127 / 255.0, 0, 0, 1) },
		{ Image::FORMAT_RG8, Color(0.5, 1, 1, 0), { 127, 255 }, Color(127 / 255.0, 1, 0, 1) },
		{ Image::FORMAT_RGB8, Color(0, 1, 0.5, 0), { 0, 255, 127 }, Color(0, 1, 127 / 255.0, 1) },
		{ Image::FORMAT_RGBA4444, Color(1, 0, 0, 1), { 0x0F, 0xF0 }, Color(1, 0, 0, 1) },
		{ Image::FORMAT_RGBA5551, Color(1, 0, 0, 0.5), { 0x1F, 0x00 }, Color(1, 0, 0, 0) },
		{ Image::FORMAT_RGBA5551, Color(0, 0, 1, 0.51), { 0x00, 0xFC }, Color(0, 0, 1, 1) },
		{ Image::FORMAT_RF, Color(1.5, 2, 3, 4), { 0, 0, 0xC0, 0x3F }, Color(1.5, 0, 0, 1) },
		{ Image::FORMAT_RH, Color(1, 0, 0, 1), { 0x00, 0x3C }, Color(1, 0, 0, 1) },
		{ Image::FORMAT_RH, Color(-1.0e-5, 0, 0, 1), { 0x00, 0x00 }, Color(0, 0, 0, 1) },
		{ Image::FORMAT_RH, Color(70000, 0, 0, 1), { 0x00, 0x7C }, Color(INFINITY, 0, 0, 1) },
		{ Image::FORMAT_RH, Color(65535, 0, 0, 1), { 0xFF, 0x7B }, Color(65504, 0, 0, 1) },
		{ Image::FORMAT_RGBAH, Color(0.5, -2, 0, 0.25), { 0x00, 0x38, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x34 }, Color(0.5, -2, 0, 0.25) },
		// Mantissas 256, exponent 16.
		{ Image::FORMAT_RGBE9995, Color(1, 1, 1, 0.5), { 0x00, 0x01, 0x02, 0x84 }, Color(1, 1, 1, 1) },
		{ Image::FORMAT_RGBE9995, Color(0, 0, 0, 1), { 0, 0, 0, 0 }, Color(0, 0, 0, 1) },
		{ Image::FORMAT_RGBE9995, Color(65408, 65408, 65408, 1), { 0xFF, 0xFF, 0xFF, 0xFF }, Color(65408, 65408, 65408, 1) },
	};
	for (const PixelCase &c : cases) {
		SCOPED_TRACE(std::string(Image::get_format_name(c.format).utf8().get_data()) + " " + std::string(String(c.in).utf8().get_data()));
		Image image(1, 1, false, c.format);
		image.lock();
		// Writing and reading happen under one lock, and the stored bytes are compared after it is
		// released.
		image.set_pixel(0, 0, c.in);
		EXPECT_EQ(image.get_pixel(0, 0), c.out);
		image.unlock();
		EXPECT_EQ(image_bytes(image), c.stored);
	}

	// The smallest subnormal half reads back exactly.
	Ref<Image> half = make_image(1, 1, Image::FORMAT_RH, { 0x01, 0x00 });
	half->lock();
	// Writing cuts values this small to zero, as the row with -1.0e-5 shows, but reading keeps
	// them, so halves that come from elsewhere are not lost. Bit pattern 1 is 2^-24.
	EXPECT_EQ(half->get_pixel(0, 0).r, std::ldexp(1.0f, -24));
	// A vector position is cut to whole pixels. Rounding 0.9 up would name column 1, which this
	// one-pixel image does not have.
	EXPECT_EQ(half->get_pixelv(Vector2(0.9, 0.2)).r, std::ldexp(1.0f, -24));
}

// One pixel in its source format and the bytes it must have after the conversion.
struct ConvertCase {
	Image::Format from;
	std::vector<uint8_t> in;
	Image::Format to;
	std::vector<uint8_t> out;
};

// Between the 8-bit formats grey is the cut average, with missing channels as 0: (30 + 60 + 91) /
// 3 = 60, and R8 of 200 gives 200 / 3 = 66. Other formats go through colours, where L8 takes the
// largest channel. The same colour thus gives 101 from RGBA8, 305 / 3, but 229 from RGBAF, so
// moving a format from one path to the other changes its results.
TEST(ImageConversion, BytePathAndGeneralPathFollowTheirRules) {
	const ConvertCase cases[] = {
		{ Image::FORMAT_RGB8, { 30, 60, 91 }, Image::FORMAT_L8, { 60 } },
		{ Image::FORMAT_RGB8, { 30, 60, 91 }, Image::FORMAT_LA8, { 60, 255 } },
		{ Image::FORMAT_RGBA8, { 10, 20, 30, 40 }, Image::FORMAT_LA8, { 20, 40 } },
		{ Image::FORMAT_RGBA8, { 10, 20, 30, 40 }, Image::FORMAT_RGB8, { 10, 20, 30 } },
		{ Image::FORMAT_L8, { 77 }, Image::FORMAT_LA8, { 77, 255 } },
		{ Image::FORMAT_L8, { 77 }, Image::FORMAT_RGBA8, { 77, 77, 77, 255 } },
		{ Image::FORMAT_R8, { 200 }, Image::FORMAT_L8, { 66 } },
		{ Image::FORMAT_RG8, { 200, 100 }, Image::FORMAT_L8, { 100 } },
		{ Image::FORMAT_LA8, { 9, 8 }, Image::FORMAT_RG8, { 9, 9 } },
		{ Image::FORMAT_R8, { 9 }, Image::FORMAT_RGB8, { 9, 0, 0 } },
		{ Image::FORMAT_RGBA8, { 51, 229, 25, 255 }, Image::FORMAT_L8, { 101 } },
		// 0.2, 0.9, 0.1, 1 as floats: the general path takes the largest.
		{ Image::FORMAT_RGBAF, { 0xCD, 0xCC, 0x4C, 0x3E, 0x66, 0x66, 0x66, 0x3F, 0xCD, 0xCC, 0xCC, 0x3D, 0, 0, 0x80, 0x3F }, Image::FORMAT_L8, { 229 } },
		{ Image::FORMAT_RF, { 0, 0, 0, 0x3F }, Image::FORMAT_RGBA8, { 127, 0, 0, 255 } },
		{ Image::FORMAT_RGBA8, { 255, 1, 2, 3 }, Image::FORMAT_RF, { 0, 0, 0x80, 0x3F } },
	};
	for (const ConvertCase &c : cases) {
		SCOPED_TRACE(std::string(Image::get_format_name(c.from).utf8().get_data()) + " to " + Image::get_format_name(c.to).utf8().get_data());
		Ref<Image> image = make_image(1, 1, c.from, c.in);
		image->convert(c.to);
		EXPECT_EQ(image->get_format(), c.to);
		EXPECT_EQ(image_bytes(image), c.out);
	}
}

TEST(ImageConversion, MipmapsAreRebuiltAndCompressedFormatsRefused) {
	Image image(64, 32, true, Image::FORMAT_RGBA8);
	image.convert(Image::FORMAT_RGB8);
	EXPECT_TRUE(image.has_mipmaps());
	// The chain has 2731 pixels at either format: 10924 / 4 before and 2731 × 3 = 8193 now.
	EXPECT_EQ(image.get_data().size(), 8193);

	Image dxt(4, 4, false, Image::FORMAT_DXT1);
	EXPECT_REPORT(dxt.convert(Image::FORMAT_RGBA8), "Method/Function Failed.");
	// Conversion refuses block formats as the target as well as the source, and the image stays in
	// the format it had.
	EXPECT_REPORT(image.convert(Image::FORMAT_DXT1), "Method/Function Failed.");
	EXPECT_EQ(image.get_format(), Image::FORMAT_RGB8);

	Image empty;
	// An empty image has nothing to convert. The call returns without a report and does not take
	// on the new format, so the default L8 remains.
	EXPECT_NO_REPORT(empty.convert(Image::FORMAT_RGBA8));
	EXPECT_EQ(empty.get_format(), Image::FORMAT_L8);
}

TEST(ImageMipmaps, LevelsAverageTheirParents) {
	Ref<Image> image = make_image(4, 4, Image::FORMAT_L8, { 0, 0, 255, 255, 0, 0, 255, 255, 10, 20, 30, 40, 50, 60, 70, 80 });
	ASSERT_EQ(image->generate_mipmaps(), OK);
	// Each level is computed from the stored bytes of the one above, with 2 added for rounding.
	// (10 + 20 + 50 + 60 + 2) >> 2 = 35, and the last level is (0 + 255 + 35 + 55 + 2) >> 2 = 86.
	EXPECT_EQ(image_bytes(image), std::vector<uint8_t>({ 0, 0, 255, 255, 0, 0, 255, 255, 10, 20, 30, 40, 50, 60, 70, 80, 0, 255, 35, 55, 86 }));

	// Odd sizes leave out the last column and row.
	std::vector<uint8_t> odd(15);
	for (int i = 0; i < 15; i++) {
		odd[i] = i * 10;
	}
	image = make_image(5, 3, Image::FORMAT_L8, odd);
	image->generate_mipmaps();
	std::vector<uint8_t> bytes = image_bytes(image);
	ASSERT_EQ(bytes.size(), 18u);
	// The base has 15 bytes, so level 1 starts at byte 15. It is 2 × 1 and covers columns 0 to 3
	// of the first two rows; the second row starts with 50.
	EXPECT_EQ(bytes[15], (0 + 10 + 50 + 60 + 2) >> 2);
	EXPECT_EQ(bytes[16], (20 + 30 + 70 + 80 + 2) >> 2);

	// A side of 1 counts its column twice.
	image = make_image(1, 4, Image::FORMAT_L8, { 10, 20, 30, 41 });
	image->generate_mipmaps();
	bytes = image_bytes(image);
	// Level 1 is 1 × 2. Its first value is (10 + 10 + 20 + 20 + 2) >> 2 = 15 and its second (30 +
	// 30 + 41 + 41 + 2) >> 2 = 36.
	EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 6), std::vector<uint8_t>({ 15, 36 }));

	// Normal maps renormalise on request.
	const std::vector<uint8_t> normals = { 255, 128, 128, 128, 255, 128, 128, 255, 128, 255, 128, 128 };
	image = make_image(2, 2, Image::FORMAT_RGB8, normals);
	image->generate_mipmaps(true);
	bytes = image_bytes(image);
	// The plain average is (192, 192, 128), a vector of length about 0.72. Scaled back to length
	// 1, x and y become 0.707, stored as (0.707 / 2 + 0.5) × 255 = 217. The run without the
	// request below keeps the short vector.
	EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 12, bytes.end()), std::vector<uint8_t>({ 217, 217, 128 }));
	image = make_image(2, 2, Image::FORMAT_RGB8, normals);
	image->generate_mipmaps(false);
	bytes = image_bytes(image);
	EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 12, bytes.end()), std::vector<uint8_t>({ 192, 192, 128 }));

	// Halves: 1, 1, 1, 0 → 0.75.
	image = make_image(2, 2, Image::FORMAT_RH, { 0, 0x3C, 0, 0x3C, 0, 0x3C, 0, 0 });
	image->generate_mipmaps();
	bytes = image_bytes(image);
	// The base takes four halves, 8 bytes, so the averaged value starts at byte 8 with its low
	// byte first: 0x3A00 is 0.75.
	EXPECT_EQ(bytes[8], 0x00);
	EXPECT_EQ(bytes[9], 0x3A);
}

TEST(ImageMipmaps, RefusalsAndClearing) {
	Image dxt(4, 4, false, Image::FORMAT_DXT1);
	EXPECT_REPORT(EXPECT_EQ(dxt.generate_mipmaps(), ERR_UNAVAILABLE), "Method/Function Failed, returning: ERR_UNAVAILABLE");
	Image empty;
	EXPECT_REPORT(EXPECT_EQ(empty.generate_mipmaps(), ERR_UNCONFIGURED), "Condition ' width == 0 || height == 0 ' is true. returned: ERR_UNCONFIGURED");

	Image one(1, 1, false, Image::FORMAT_RGBA8);
	EXPECT_EQ(one.generate_mipmaps(), OK);
	// The call succeeds and sets the flag although there is no level to add, and the size remains
	// 4 bytes.
	EXPECT_TRUE(one.has_mipmaps());
	EXPECT_EQ(one.get_data().size(), 4);

	Image chain(64, 32, false, Image::FORMAT_RGBA8);
	chain.generate_mipmaps();
	EXPECT_EQ(chain.get_data().size(), 10924);
	chain.clear_mipmaps();
	// Clearing cuts the array back to the base level, 64 × 32 × 4 bytes, and the pixels of that
	// level are kept.
	EXPECT_EQ(chain.get_data().size(), 8192);
	EXPECT_FALSE(chain.has_mipmaps());

	// The packed formats average through their colours rather than leave
	// stale bytes.
	Ref<Image> packed = make_image(2, 2, Image::FORMAT_RGBA4444, { 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF });
	EXPECT_EQ(packed->generate_mipmaps(), OK);
	std::vector<uint8_t> bytes = image_bytes(packed);
	// The base is four pixels of two bytes, so level 1 starts at byte 8. Equal parents must give
	// the same value again.
	EXPECT_EQ(bytes[8], 0xFF);
	EXPECT_EQ(bytes[9], 0xFF);

	// A locked image keeps its array.
	Image locked(4, 4, false, Image::FORMAT_L8);
	locked.lock();
	// Adding levels would resize the array while the lock holds a pointer into it, so the call is
	// refused until the image is unlocked.
	EXPECT_REPORT(EXPECT_EQ(locked.generate_mipmaps(), ERR_LOCKED), "Condition ' is_locked() ' is true. returned: ERR_LOCKED");
	EXPECT_FALSE(locked.has_mipmaps());
	locked.unlock();
}

// Compression and decompression are reached through function slots. These expectations hold only
// while no codec has been installed in the test program; one that fills the ETC slots would change
// the answers.
TEST(ImageCompression, EmptySlotsAnswerUnavailable) {
	Image image(4, 4, false, Image::FORMAT_RGBA8);
	EXPECT_REPORT(EXPECT_EQ(image.compress(Image::COMPRESS_ETC, Image::COMPRESS_SOURCE_GENERIC, 0.7), ERR_UNAVAILABLE), "Condition ' !_image_compress_etc1_func ' is true. returned: ERR_UNAVAILABLE");
	EXPECT_EQ(image.compress(Image::CompressMode(7), Image::COMPRESS_SOURCE_GENERIC, 0.7), OK);
	EXPECT_EQ(image.decompress(), ERR_UNAVAILABLE);
	Image etc(4, 4, false, Image::FORMAT_ETC);
	// The format is a compressed one this time, so it is the lack of a decoder that gives the
	// answer, and not the lack of anything to decode.
	EXPECT_EQ(etc.decompress(), ERR_UNAVAILABLE);
}

} // namespace
