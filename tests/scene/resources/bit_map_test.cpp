// BitMap: packing, the two coordinate rules, rectangles, alpha masks,
// growth, outline tracing and simplification, and the stored form.

#include "scene/resources/bit_map.h"

#include "core/array.h"
#include "core/dictionary.h"
#include "drivers/png/image_loader_png.h"
#include "support/image_test_util.h"
#include "support/shell_command.h"
#include "support/test_support.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tandu_test;

namespace {

// Builds small bitmaps and checks them through their stored bytes, single bits, bit counts and
// traced polygons. make_map gives a cleared map of a known size, and stored_bytes unpacks the
// "data" property, so packing can be compared exactly. One test takes its expected mask from
// ImageMagick's convert command, which must be installed for it to pass.
Ref<BitMap> make_map(int p_width, int p_height) {
	Ref<BitMap> map;
	map.instance();
	map->create(Size2(p_width, p_height));
	return map;
}

// The property is a Dictionary whose own "data" entry holds the packed bits. The bytes are copied
// out, so the result doesn't depend on the map afterwards.
std::vector<uint8_t> stored_bytes(const Ref<BitMap> &p_map) {
	const Dictionary d = p_map->get("data");
	const PoolVector<uint8_t> data = d["data"];
	return std::vector<uint8_t>(data.read().ptr(), data.read().ptr() + data.size());
}

TEST(BitMapTest, PackingAndCoordinates) {
	Ref<BitMap> map = make_map(8, 8);
	// 64 bits would fit in 8 bytes, yet 9 are stored: the sizes here follow bits / 8 + 1, which
	// also gives 1 byte for a 1 x 1 map.
	EXPECT_EQ(stored_bytes(map), std::vector<uint8_t>(9, 0));
	Ref<BitMap> small = make_map(1, 1);
	// A fractional size is cut down, so 1.9 becomes 1, while anything below 1 is refused.
	small->create(Size2(1.9, 1));
	EXPECT_EQ(small->get_size(), Size2(1, 1));
	EXPECT_EQ(stored_bytes(small).size(), 1u);
	EXPECT_REPORT(small->create(Size2(0.5, 4)), "Condition ' p_size.width < 1 ' is true.");
	EXPECT_REPORT(small->create(Size2(4, 0)), "Condition ' p_size.height < 1 ' is true.");

	Ref<BitMap> row = make_map(16, 1);
	row->set_bit(Vector2(0, 0), true);
	// Bits fill each byte from the lowest up: column 0 adds 1, column 7 adds 128 (129 together),
	// and column 8 starts the next byte.
	EXPECT_EQ(stored_bytes(row)[0], 1);
	row->set_bit(Vector2(7, 0), true);
	EXPECT_EQ(stored_bytes(row)[0], 129);
	row->set_bit(Vector2(8, 0), true);
	EXPECT_EQ(stored_bytes(row)[1], 1);

	// set_bit truncates, get_bit rounds.
	Ref<BitMap> m = make_map(4, 1);
	m->set_bit(Vector2(2.7, 0), true);
	EXPECT_TRUE(m->get_bit(Vector2(2, 0)));
	// Writing at 2.7 set column 2, but reading at 2.7 looks at column 3, which is clear.
	EXPECT_FALSE(m->get_bit(Vector2(2.7, 0)));
	m->set_bit(Vector2(0, 0), true);
	EXPECT_TRUE(m->get_bit(Vector2(-0.4, 0)));
	// -0.4 rounds to column 0, but -0.6 rounds to -1, which is reported and read as false.
	EXPECT_REPORT(EXPECT_FALSE(m->get_bit(Vector2(-0.6, 0))), "Index x=-1 out of size (width=4)");
	EXPECT_REPORT(m->set_bit(Vector2(0, 1), true), "Index y=1 out of size (height=1)");
	EXPECT_EQ(m->get_true_bit_count(), 2);
}

TEST(BitMapTest, RectanglesAndAlpha) {
	struct Case {
		Rect2 rect;
		int count;
	};
	// Rectangles are clipped to the map: the first reaches past every side and sets all 16 bits,
	// the second starts at column 4, one past the last, and sets none.
	for (const Case &c : { Case{ Rect2(-5, -5, 10, 10), 16 }, Case{ Rect2(4, 0, 2, 2), 0 }, Case{ Rect2(1, 1, 2, 2), 4 } }) {
		Ref<BitMap> map = make_map(4, 4);
		map->set_bit_rect(c.rect, true);
		EXPECT_EQ(map->get_true_bit_count(), c.count) << String(c.rect).utf8().get_data();
	}

	// Each pixel is a luminance and alpha pair, so the alphas are 25, 26, 255 and 0. The default
	// threshold falls between 25 and 26, leaving the middle two pixels set.
	Ref<Image> image = make_image(4, 1, Image::FORMAT_LA8, { 0, 25, 0, 26, 0, 255, 0, 0 });
	Ref<BitMap> map;
	map.instance();
	map->create_from_image_alpha(image);
	EXPECT_EQ(stored_bytes(map), std::vector<uint8_t>({ 0b0110 }));
	// The alpha must exceed the threshold, so at 1.0 even 255 fails, and at -1.0 even 0 passes.
	map->create_from_image_alpha(image, 1.0);
	EXPECT_EQ(map->get_true_bit_count(), 0);
	map->create_from_image_alpha(image, -1.0);
	EXPECT_EQ(map->get_true_bit_count(), 4);
	EXPECT_REPORT(map->create_from_image_alpha(Ref<Image>()), "Condition ' p_image.is_null() || p_image->empty() ' is true.");
}

// Alpha masks of a picture with every alpha level, against ImageMagick's
// alpha channel thresholded at 10%.
TEST(BitMapTest, AlphaMasksMatchImageMagicksThreshold) {
	ImageLoaderPNG png;
	TempDir dir;
	const std::string picture = dir.path() + "/alpha.png";
	// Alpha runs through every level across 16 x 16 pixels, colours vary too.
	ASSERT_TRUE(run_command("convert -size 16x16 gradient:red-blue \\( -size 16x16 xc: -fx '(j*16+i)/255' \\) -alpha off -compose copy_opacity -composite '" + picture + "'"));
	std::string mask;
	// The output is raw grey, one byte per pixel row by row, so pixel (x, y) is at y * 16 + x and
	// is 255 where set.
	ASSERT_TRUE(run_command("convert '" + picture + "' -alpha extract -threshold 10% -depth 8 gray:-", &mask));
	ASSERT_EQ(mask.size(), 256u);

	Ref<Image> image;
	image.instance();
	const std::string file = read_file(picture);
	PoolVector<uint8_t> bytes;
	ASSERT_EQ(bytes.resize(file.size()), OK);
	memcpy(bytes.write().ptr(), file.data(), file.size());
	ASSERT_EQ(image->load_png_from_buffer(bytes), OK);
	ASSERT_EQ(image->get_format(), Image::FORMAT_RGBA8);
	Ref<BitMap> map;
	map.instance();
	// 0.1 * 255 is 25.5, so alpha 26 is the lowest level that passes.
	map->create_from_image_alpha(image, 0.1);
	int set = 0;
	for (int y = 0; y < 16; y++) {
		for (int x = 0; x < 16; x++) {
			EXPECT_EQ(map->get_bit(Point2(x, y)), (uint8_t)mask[y * 16 + x] == 255) << x << ", " << y;
			set += map->get_bit(Point2(x, y));
		}
	}
	// Each level from 0 to 255 occurs once, and the 26 levels from 0 to 25 stay clear, leaving
	// 230.
	EXPECT_EQ(set, 256 - 26) << "alpha 26 and above";
}

TEST(BitMapTest, GrowthStaysInItsCircleAndRectangle) {
	struct Case {
		int radius;
		Rect2 rect;
		int count;
	};
	// Radius 1: the centre and its four neighbours. Radius 2: the 3 × 3 block
	// and the four two away in line (13), not those at √5.
	const Case cases[] = {
		{ 1, Rect2(0, 0, 5, 5), 5 },
		{ 2, Rect2(0, 0, 5, 5), 13 },
		{ 0, Rect2(0, 0, 5, 5), 1 },
		{ -1, Rect2(0, 0, 5, 5), 1 },
		// Only the right half grows; the seed lies outside it.
		{ 1, Rect2(3, 0, 2, 5), 1 },
		{ 1, Rect2(2, 0, 3, 5), 4 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.radius);
		Ref<BitMap> map = make_map(5, 5);
		map->set_bit(Vector2(2, 2), true);
		// Only set bits inside the rectangle grow, and only within it. Starting at column 2 it
		// holds the seed and three neighbours, 4 bits; starting at column 3 it misses the seed, so
		// even (3, 2) stays clear. Radius 0 and -1 leave the lone seed as it was.
		map->grow_mask(c.radius, c.rect);
		EXPECT_EQ(map->get_true_bit_count(), c.count);
	}
}

// Copies into a std::vector, whose comparison covers the order of the points as well as their
// values.
std::vector<Vector2> points(const Vector<Vector2> &p_polygon) {
	return std::vector<Vector2>(p_polygon.ptr(), p_polygon.ptr() + p_polygon.size());
}

TEST(BitMapTest, OutlinesFollowTheSetAreas) {
	Ref<BitMap> empty = make_map(10, 10);
	EXPECT_EQ(empty->clip_opaque_to_polygons(Rect2(0, 0, 10, 10)).size(), 0);

	// A single pixel: its four corners, relative to the rectangle.
	Ref<BitMap> one = make_map(40, 50);
	one->set_bit(Vector2(12, 25), true);
	Vector<Vector<Vector2>> polygons = one->clip_opaque_to_polygons(Rect2(10, 20, 30, 30));
	ASSERT_EQ(polygons.size(), 1);
	// Pixel (12, 25) less the rectangle's origin (10, 20) is (2, 5), so the corners span 2 to 3
	// and 5 to 6, beginning at (2, 6).
	EXPECT_EQ(points(polygons[0]), std::vector<Vector2>({ Vector2(2, 6), Vector2(3, 6), Vector2(3, 5), Vector2(2, 5) }));

	// Two pixels touching at a corner: one region, outlined around the first.
	Ref<BitMap> diagonal = make_map(10, 10);
	diagonal->set_bit(Vector2(1, 1), true);
	diagonal->set_bit(Vector2(2, 2), true);
	polygons = diagonal->clip_opaque_to_polygons(Rect2(0, 0, 10, 10));
	ASSERT_EQ(polygons.size(), 1);
	EXPECT_EQ(points(polygons[0]), std::vector<Vector2>({ Vector2(1, 2), Vector2(2, 2), Vector2(2, 1), Vector2(1, 1) }));

	// A block reaching the right and bottom edges keeps its full outline.
	Ref<BitMap> corner = make_map(4, 4);
	corner->set_bit_rect(Rect2(2, 2, 2, 2), true);
	polygons = corner->clip_opaque_to_polygons(Rect2(0, 0, 4, 4));
	ASSERT_EQ(polygons.size(), 1);
	// Outlines run along pixel edges, so the block over columns 2 and 3 ends at 4, the map's
	// width.
	EXPECT_EQ(points(polygons[0]), std::vector<Vector2>({ Vector2(2, 4), Vector2(4, 4), Vector2(4, 2), Vector2(2, 2) }));

	// An L of many turns simplifies; the script form gives point arrays.
	Ref<BitMap> stairs = make_map(12, 12);
	// Row i sets its first i + 1 pixels, a staircase from 1 to 8 wide.
	for (int i = 0; i < 8; i++) {
		stairs->set_bit_rect(Rect2(0, i, i + 1, 1), true);
	}
	polygons = stairs->clip_opaque_to_polygons(Rect2(0, 0, 12, 12), 2.0);
	ASSERT_EQ(polygons.size(), 1);
	EXPECT_LT(polygons[0].size(), 8);
	EXPECT_GE(polygons[0].size(), 3);
	// The tolerance is left out here, and its default must give as many points as the 2.0 above.
	const Array script_form = stairs->call("opaque_to_polygons", Rect2(0, 0, 12, 12));
	ASSERT_EQ(script_form.size(), 1);
	EXPECT_EQ(PoolVector2Array(script_form[0]).size(), polygons[0].size());
}

TEST(BitMapTest, StoredFormRoundTripsAndShortDataIsRefused) {
	Ref<BitMap> map = make_map(9, 3);
	map->set_bit(Vector2(8, 2), true);
	map->set_bit(Vector2(0, 1), true);
	const Dictionary d = map->get("data");
	Ref<BitMap> copy;
	copy.instance();
	copy->set("data", d);
	EXPECT_EQ(copy->get_size(), map->get_size());
	EXPECT_EQ(stored_bytes(copy), stored_bytes(map));

	Dictionary missing;
	missing["size"] = Vector2(2, 2);
	EXPECT_REPORT(copy->set("data", missing), "Condition ' !p_d.has(\"data\") ' is true.");
	Dictionary short_data;
	short_data["size"] = Vector2(16, 16);
	PoolVector<uint8_t> bytes;
	// 16 x 16 is 256 bits, and 32 bytes is still one short, by the same count that gave the 8 x 8
	// map 9 bytes.
	ASSERT_EQ(bytes.resize(32), OK);
	short_data["data"] = bytes;
	EXPECT_REPORT(copy->set("data", short_data), "Condition ' size_ok && data.size() < _byte_count(size.x, size.y) ' is true.");
	// Both refused dictionaries carried other sizes, so an unchanged 9 x 3 shows nothing was taken
	// from them.
	EXPECT_EQ(copy->get_size(), map->get_size());
}

} // namespace
