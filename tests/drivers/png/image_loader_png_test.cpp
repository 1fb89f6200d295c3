// PNG decoding: the pixel formats a file can hold, and files that are cut
// short, corrupt or claim more pixels than can be held.

#include "core/image.h"
#include "drivers/png/image_loader_png.h"
#include "main/app_icon.gen.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>

namespace {

void put_be32(std::string &r_bytes, uint32_t p_value) {
	for (int i = 3; i >= 0; i--) {
		r_bytes.push_back((char)((p_value >> (8 * i)) & 0xff));
	}
}

void chunk(std::string &r_png, const char *p_type, const std::string &p_data) {
	put_be32(r_png, p_data.size());
	const std::string body = std::string(p_type, 4) + p_data;
	r_png += body;
	put_be32(r_png, crc32(0, (const Bytef *)body.data(), body.size()));
}

// A PNG of the given size and colour type (0 grey, 2 RGB, 4 grey and
// alpha, 6 RGBA), 8 bits a sample, every sample p_value.
std::string make_png(uint32_t p_width, uint32_t p_height, int p_color_type, uint8_t p_value) {
	const int channels = p_color_type == 0 ? 1 : p_color_type == 2 ? 3 : p_color_type == 4 ? 2 : 4;
	std::string png = "\x89PNG\r\n\x1a\n";
	std::string ihdr;
	put_be32(ihdr, p_width);
	put_be32(ihdr, p_height);
	ihdr += std::string({ 8, (char)p_color_type, 0, 0, 0 });
	chunk(png, "IHDR", ihdr);
	std::string raw;
	for (uint32_t y = 0; y < p_height; y++) {
		raw.push_back(0);
		raw += std::string(p_width * channels, (char)p_value);
	}
	uLongf packed_size = compressBound(raw.size());
	std::string packed(packed_size, '\0');
	compress((Bytef *)&packed[0], &packed_size, (const Bytef *)raw.data(), raw.size());
	packed.resize(packed_size);
	chunk(png, "IDAT", packed);
	chunk(png, "IEND", "");
	return png;
}

class ImageLoaderPNGTest : public ::testing::Test {
protected:
	// Installs the memory decoder.
	ImageLoaderPNG loader;

	Error decode(const std::string &p_png, Ref<Image> &r_image) {
		r_image.instance();
		return ImageLoaderPNG::load_png_from_buffer(r_image, (const uint8_t *)p_png.data(), p_png.size());
	}
};

TEST_F(ImageLoaderPNGTest, EachColourTypeKeepsItsChannels) {
	struct Case {
		int color_type;
		Image::Format format;
	};
	for (const Case &c : { Case{ 0, Image::FORMAT_L8 }, Case{ 2, Image::FORMAT_RGB8 }, Case{ 4, Image::FORMAT_LA8 }, Case{ 6, Image::FORMAT_RGBA8 } }) {
		SCOPED_TRACE(c.color_type);
		Ref<Image> image;
		ASSERT_EQ(decode(make_png(3, 2, c.color_type, 200), image), OK);
		EXPECT_EQ(image->get_width(), 3);
		EXPECT_EQ(image->get_height(), 2);
		EXPECT_EQ(image->get_format(), c.format);
		PoolVector<uint8_t> data = image->get_data();
		ASSERT_EQ(data.size(), 3 * 2 * Image::get_format_pixel_size(c.format));
		EXPECT_EQ(data[0], 200);
		EXPECT_EQ(data[data.size() - 1], 200);
	}
}

TEST_F(ImageLoaderPNGTest, TheBuiltInIconDecodesThroughTheByteConstructor) {
	Image icon(app_icon_png, sizeof(app_icon_png));
	EXPECT_EQ(icon.get_width(), 64);
	EXPECT_EQ(icon.get_height(), 64);
	EXPECT_EQ(icon.get_format(), Image::FORMAT_RGBA8);
}

TEST_F(ImageLoaderPNGTest, BrokenFilesAreRefusedWithAReport) {
	const std::string good = make_png(4, 4, 6, 1);
	Ref<Image> image;
	tandu_test::ReportCapture capture;
	EXPECT_EQ(decode("not a png at all", image), ERR_FILE_CORRUPT);
	EXPECT_EQ(decode(good.substr(0, good.size() / 2), image), ERR_FILE_CORRUPT);
	EXPECT_EQ(image->get_width(), 0);
	EXPECT_EQ(capture.reports.size(), 2u);
}

TEST_F(ImageLoaderPNGTest, AHeaderClaimingTooManyPixelsIsRefusedBeforeAnyAllocation) {
	// The header alone: 60000 x 60000 RGBA would be over 13 GiB.
	const std::string huge = make_png(60000, 1, 6, 0);
	std::string claim = huge;
	// Rewrite the height in the header and its checksum.
	std::string ihdr;
	put_be32(ihdr, 60000);
	put_be32(ihdr, 60000);
	ihdr += std::string({ 8, 6, 0, 0, 0 });
	std::string fixed = "\x89PNG\r\n\x1a\n";
	chunk(fixed, "IHDR", ihdr);
	claim.replace(0, fixed.size(), fixed);
	Ref<Image> image;
	EXPECT_REPORT(EXPECT_EQ(decode(claim, image), ERR_OUT_OF_MEMORY), "PNG too large: 60000x60000.");
}

} // namespace
