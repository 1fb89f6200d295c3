// SVG drawings: librsvg's own reference renderings, the sizes the loader
// chooses and the colour replacement.

#include "image_codec_test_util.h"

#include "core/dictionary.h"
#include "support/test_os.h"

using namespace tandu_test;

namespace {

// Renders SVG drawings, taken from files or built as strings in the tests, and checks their size,
// format and pixels against reference PNGs or exact colours. Files go through the loader registry
// that the base fixture fills; strings go straight to the SVG loader's static entry point, where
// scale, upsampling and colour conversion are chosen per call. The replacement colours are static
// state of that loader, so teardown clears them before the registry is emptied.
class SVGLoaderTest : public ImageCodecTest {
protected:
	void TearDown() override {
		ImageLoaderSVG::set_convert_colors(nullptr);
		ImageCodecTest::TearDown();
	}

	// The returned reference is valid even when rendering fails, so a caller that expects a
	// refusal has to look at r_error.
	static Ref<Image> from_string(const std::string &p_svg, float p_scale, bool p_upsample, bool p_convert = false, Error *r_error = nullptr) {
		Ref<Image> image;
		image.instance();
		const Error err = ImageLoaderSVG::create_image_from_string(image, p_svg.c_str(), p_scale, p_upsample, p_convert);
		if (r_error) {
			*r_error = err;
		}
		return image;
	}

	// Leaves out a view box, so at scale 1 the body's coordinates are pixels. The body is inserted
	// as it stands.
	static std::string rect(float p_w, float p_h, const std::string &p_body) {
		return "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::to_string(p_w) + "' height='" + std::to_string(p_h) + "'>" + p_body + "</svg>";
	}
};

// convert() changes an image in place; working on a duplicate leaves the caller's format as the
// loader chose it.
std::vector<uint8_t> rgba(Ref<Image> p_image) {
	Ref<Image> copy = p_image->duplicate();
	copy->convert(Image::FORMAT_RGBA8);
	return image_bytes(copy);
}

TEST_F(SVGLoaderTest, ReferenceTestsRenderAlike) {
	const char *tests[] = { "specificity", "style-with-xml-comments", "duplicate-id", "a-pseudo-class", "483-attribute-selectors", "filter-conv-bounds", "filter-offset", "structural-pseudo-classes", "filter-conv-divisor", "filter-effects-region" };
	for (const char *name : tests) {
		SCOPED_TRACE(name);
		Error err;
		Ref<Image> image = load(path(std::string("svg/") + name + ".svg"), &err);
		ASSERT_EQ(err, OK);
		Ref<Image> reference = load(path(std::string("svg/") + name + "-ref.png"));
		// Fatal, because the pixel comparison below needs arrays of equal size.
		ASSERT_EQ(image->get_size(), reference->get_size());
		// Rendered at twice the size and halved: edges differ a little.
		EXPECT_GE(psnr(rgba(image), rgba(reference)), 28.0);
	}
	Error err;
	// The loader does not unpack gzip data that come under the .svg extension: it reports them as
	// corrupt.
	EXPECT_REPORT(load(path("svg/gzip-compressed.svg"), &err), "SVG Corrupted");
	EXPECT_EQ(err, ERR_FILE_CORRUPT);
}

TEST_F(SVGLoaderTest, SizesFollowTheScaleAndTheLimits) {
	TempDir dir;
	const std::string drawing = rect(100, 50, "<rect width='100' height='50' fill='#ff0000'/>");
	const String file = String::utf8(dir.write("d.svg", drawing).c_str());
	Ref<Image> image = load(file);
	EXPECT_EQ(image->get_size(), Vector2(100, 50));
	EXPECT_EQ(image->get_format(), Image::FORMAT_RGBA8);
	EXPECT_EQ(rgba(image)[0], 255);

	Ref<Image> scaled;
	scaled.instance();
	// The registry route takes a scale too: 100x50 at 2.0 gives 200x100.
	ASSERT_EQ(ImageLoader::load_image(file, scaled, nullptr, false, 2.0), OK);
	EXPECT_EQ(scaled->get_size(), Vector2(200, 100));

	EXPECT_EQ(from_string(rect(10, 10, ""), 1.5, false)->get_size(), Vector2(15, 15));
	// Fractions are cut, not rounded: 10.9 gives 10, where rounding would give 11.
	EXPECT_EQ(from_string(rect(10.9, 10.9, ""), 1, false)->get_size(), Vector2(10, 10));
	// Without width and height, the view box gives the size.
	EXPECT_EQ(from_string("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 30 20'/>", 1, false)->get_size(), Vector2(30, 20));

	Error err;
	// Too large a width is a range error, unlike text that cannot be parsed, which counts as a
	// corrupt file.
	EXPECT_REPORT(from_string(rect(9000, 10, ""), 1, true, false, &err), "Condition ' w > Image::MAX_WIDTH ' is true. returned: ERR_PARAMETER_RANGE_ERROR");
	EXPECT_EQ(err, ERR_PARAMETER_RANGE_ERROR);
	EXPECT_REPORT(from_string("not svg at all", 1, true, false, &err), "SVG Corrupted");
	EXPECT_EQ(err, ERR_FILE_CORRUPT);

	// Pictures the drawing names are never read from disk.
	const std::string png = dir.write("p.png", read_file(data_path("images/pngsuite/basn2c08.png")));
	// The linked picture would cover the whole drawing, so any of it being read would show up as
	// non-zero bytes.
	Ref<Image> with_link = from_string(rect(32, 32, "<image href='" + png + "' width='32' height='32'/>"), 1, false);
	// Shows that the PNG itself loads, so the blank drawing is not down to a bad file.
	EXPECT_TRUE(ImageCodecTest::load(String::utf8(png.c_str()))->get_width() == 32);
	EXPECT_EQ(rgba(with_link), std::vector<uint8_t>(32 * 32 * 4, 0));

	// The registry returns the fixture's own loader object, and finds it for an upper-case
	// extension as well.
	EXPECT_EQ(ImageLoader::recognize("svg"), &svg);
	EXPECT_EQ(ImageLoader::recognize("SVGZ"), &svg);
}

TEST_F(SVGLoaderTest, ColoursAreReplacedPairAfterPair) {
	Dictionary pairs;
	pairs[Color(1, 0, 0)] = Color(0, 0, 1);
	pairs[Color(0, 0, 1)] = Color(0, 1, 0);
	// A value that is not a Color leaves its key alone: the yellow case below stays yellow.
	pairs[Color(1, 1, 0)] = "not a colour";
	ImageLoaderSVG::set_convert_colors(&pairs);

	struct Case {
		const char *body;
		std::vector<uint8_t> pixel;
	};
	const Case cases[] = {
		// Red goes to blue, which the next pair takes to green.
		{ "<rect width='4' height='4' fill='#ff0000'/>", { 0, 255, 0, 255 } },
		{ "<rect width='4' height='4' style='fill:rgb(255, 0, 0)'/>", { 0, 255, 0, 255 } },
		// The fill's own opacity stays.
		{ "<rect width='4' height='4' fill='#f00' fill-opacity='0.5'/>", { 0, 255, 0, 128 } },
		{ "<rect width='4' height='4' fill='#ffff00'/>", { 255, 255, 0, 255 } },
		{ "<defs><linearGradient id='g'><stop offset='0' stop-color='#ff0000'/><stop offset='1' stop-color='#ff0000'/></linearGradient></defs><rect width='4' height='4' fill='url(#g)'/>", { 0, 255, 0, 255 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.body);
		Ref<Image> image = from_string(rect(4, 4, c.body), 1, false, true);
		const std::vector<uint8_t> px = rgba(image);
		// A row is 4 x 4 = 16 bytes, so bytes 20 to 23 are pixel (1, 1), which lies off the
		// drawing's edge. The tolerance of 1 absorbs rounding, as with half opacity: 127.5 against
		// 128.
		EXPECT_LE(max_difference(std::vector<uint8_t>(px.begin() + 20, px.begin() + 24), c.pixel), 1);
	}
	// Off unless asked for, and forgotten after a null.
	EXPECT_EQ(rgba(from_string(rect(4, 4, "<rect width='4' height='4' fill='#ff0000'/>"), 1, false, false))[20], 255);
	ImageLoaderSVG::set_convert_colors(nullptr);
	// Conversion is asked for here, so it is the cleared table that keeps the red.
	EXPECT_EQ(rgba(from_string(rect(4, 4, "<rect width='4' height='4' fill='#ff0000'/>"), 1, false, true))[20], 255);
}

} // namespace
