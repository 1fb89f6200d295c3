// PNG decoding: the pixel formats a file can hold, and files that are cut
// short, corrupt or claim more pixels than can be held.

#include "core/image.h"
#include "drivers/png/image_loader_png.h"
#include "drivers/png/resource_saver_png.h"
#include "core/io/image_loader.h"
#include "core/os/file_access.h"
#include "support/image_test_util.h"
#include "support/test_support.h"
#include "main/app_icon.gen.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Appends the value with its highest byte first, as PNG stores integers: 0x01020304 becomes 01 02
// 03 04.
void put_be32(std::string &r_bytes, uint32_t p_value) {
	for (int i = 3; i >= 0; i--) {
		r_bytes.push_back((char)((p_value >> (8 * i)) & 0xff));
	}
}

// Writes length, type, data and checksum. The length counts the data alone, while the checksum
// covers type and data but not the length. Three bytes of data thus make a chunk of 15 bytes.
// p_type must have at least four characters, as exactly four are read.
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
	// The rest of the header: 8 bits a sample, the colour type, then zeros for compression, filter
	// and interlace. The list form keeps the zero bytes, which a plain C string would end at.
	ihdr += std::string({ 8, (char)p_color_type, 0, 0, 0 });
	chunk(png, "IHDR", ihdr);
	std::string raw;
	for (uint32_t y = 0; y < p_height; y++) {
		// Each row starts with a filter byte, and 0 means the samples are stored unchanged. A 3 x
		// 2 RGB picture is therefore 2 * (1 + 9) = 20 bytes before packing.
		raw.push_back(0);
		raw += std::string(p_width * channels, (char)p_value);
	}
	// compressBound gives the worst case. compress then overwrites packed_size with the length it
	// really used, and the string is cut to that, so no padding ends up in the chunk.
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
		// Each call starts from a new, empty image, so a width of 0 after a failed decode shows
		// that nothing was filled in, not even from an earlier success.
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
		// Exactly one pixel's bytes per pixel, with no row padding or mipmaps: 3 * 2 * 3 = 18
		// bytes for RGB8.
		ASSERT_EQ(data.size(), 3 * 2 * Image::get_format_pixel_size(c.format));
		EXPECT_EQ(data[0], 200);
		EXPECT_EQ(data[data.size() - 1], 200);
	}
}

TEST_F(ImageLoaderPNGTest, TheBuiltInIconDecodesThroughTheByteConstructor) {
	// This constructor takes encoded bytes and needs a PNG decoder in place, which the fixture's
	// loader provides.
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
	// The first half of a good file still has a valid signature, so this gets past the check that
	// stops the text above and fails later, for want of data.
	EXPECT_EQ(decode(good.substr(0, good.size() / 2), image), ERR_FILE_CORRUPT);
	EXPECT_EQ(image->get_width(), 0);
	// libpng's own message, then the decoder's.
	EXPECT_EQ(capture.reports.size(), 4u);
}

// The reports go through the engine alone: libpng prints nothing of its own
// (a tool's output would show its lines beside the engine's).
TEST_F(ImageLoaderPNGTest, LibpngPrintsNothingOfItsOwnOnABrokenFile) {
	const std::string good = make_png(4, 4, 6, 1);
	Ref<Image> image;
	// Standard error is captured outside the ReportCapture, which takes the engine's reports. What
	// is left to search is text written straight to the stream.
	testing::internal::CaptureStderr();
	{
		tandu_test::ReportCapture capture;
		EXPECT_EQ(decode("not a png at all", image), ERR_FILE_CORRUPT);
		EXPECT_EQ(decode(good.substr(0, good.size() / 2), image), ERR_FILE_CORRUPT);
		EXPECT_EQ(capture.reports.size(), 4u);
	}
	const std::string printed = testing::internal::GetCapturedStderr();
	EXPECT_EQ(printed.find("libpng"), std::string::npos) << printed;
}

// A chunk that claims more bytes than the file has left is read to the file's
// end and no further (past it there is nothing, not zeros to inflate).
TEST_F(ImageLoaderPNGTest, AChunkLongerThanTheFileStopsAtItsEnd) {
	std::string claims = make_png(16, 16, 6, 1);
	const size_t idat = claims.find("IDAT");
	ASSERT_NE(idat, std::string::npos);
	// find gives the position of the chunk's type, and its length is the four bytes before that.
	// 0x7fffffff is the largest length the PNG format allows.
	claims.replace(idat - 4, 4, std::string("\x7f\xff\xff\xff", 4));
	claims.resize(idat + 4 + 6); // The stream's header and a few bytes of it.
	Ref<Image> image;
	EXPECT_REPORTS(EXPECT_EQ(decode(claims, image), ERR_FILE_CORRUPT), "IDAT: chunk data is too large", "Read Error", "PNG Corrupted");
}

// libpng takes a chunk's whole claimed length in memory before reading it;
// a claim past what the file can hold (or inflate to) is refused before that,
// and chunks that fit still read.
TEST_F(ImageLoaderPNGTest, AnAncillaryChunkClaimingMoreThanTheFileIsRefusedBeforeItsAllocation) {
	const std::string good = make_png(4, 4, 6, 1);
	// Steps back over the length field to where the chunk really begins, so that another chunk can
	// be inserted between whole chunks.
	const size_t idat = good.find("IDAT") - 4;
	std::string text;
	// The size is passed because a zero byte separates keyword and text: 7 + 1 + 5 = 13. Without
	// it the string would end after Comment.
	chunk(text, "tEXt", std::string("Comment\0small", 13));
	Ref<Image> image;
	// First the case that must work: a small text chunk that fits in the file doesn't stop the
	// picture from loading.
	ASSERT_EQ(decode(good.substr(0, idat) + text + good.substr(idat), image), OK);
	EXPECT_EQ(image->get_width(), 4);

	std::string claims = good.substr(0, idat);
	put_be32(claims, 0x34000000); // 832 MiB.
	// Only eight bytes of data follow the type, and no checksum, so the claimed length can't be
	// met.
	claims += "tEXtSoftware";
	tandu_test::ReportCapture capture;
	EXPECT_EQ(decode(claims, image), ERR_FILE_CORRUPT);
	const std::vector<std::string> messages = capture.messages();
	// The message may stand anywhere among the reports, but the decoder's own verdict has to be
	// the last one.
	EXPECT_NE(std::find(messages.begin(), messages.end(), "tEXt: insufficient memory to read chunk"), messages.end()) << ::testing::PrintToString(messages);
	EXPECT_EQ(messages.back(), "PNG Corrupted");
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
	// chunk works out a matching checksum, so the file is refused for its size and not for a
	// damaged header.
	chunk(fixed, "IHDR", ihdr);
	// Both versions of signature and header are 8 + 25 = 33 bytes long, so the replacement leaves
	// the chunks after them where they were.
	claim.replace(0, fixed.size(), fixed);
	Ref<Image> image;
	EXPECT_REPORT(EXPECT_EQ(decode(claim, image), ERR_FILE_CORRUPT), "PNG too large: 60000x60000.");
}

// A one-row grey PNG of the given bit depth whose packed row is p_row.
std::string make_low_depth_grey(uint32_t p_width, int p_depth, const std::string &p_row) {
	std::string png = "\x89PNG\r\n\x1a\n";
	std::string ihdr;
	put_be32(ihdr, p_width);
	put_be32(ihdr, 1);
	ihdr += std::string({ (char)p_depth, 0, 0, 0, 0 });
	chunk(png, "IHDR", ihdr);
	// The single row with its filter byte 0 in front. Pixels are packed from the high bits down,
	// and a row fills whole bytes: four 1-bit pixels use the upper half of one byte.
	const std::string raw = std::string(1, '\0') + p_row;
	uLongf packed_size = compressBound(raw.size());
	std::string packed(packed_size, '\0');
	compress((Bytef *)&packed[0], &packed_size, (const Bytef *)raw.data(), raw.size());
	packed.resize(packed_size);
	chunk(png, "IDAT", packed);
	chunk(png, "IEND", "");
	return png;
}

TEST_F(ImageLoaderPNGTest, LowDepthGreyIsScaledToFullBytes) {
	struct Case {
		int depth;
		std::string row;
		std::vector<uint8_t> pixels;
	};
	// Samples are stretched so that the highest value becomes 255. At 1 bit, 0xA0 starts with 1 0
	// 1 0 and gives 255, 0, 255, 0. At 2 bits the factor is 85: 0x1B holds 0, 1, 2, 3 and gives 0,
	// 85, 170, 255. At 4 bits it is 17: 0, 15, 7, 10 become 0, 255, 119, 170.
	const Case cases[] = {
		{ 1, std::string(1, (char)0xA0), { 255, 0, 255, 0 } },
		{ 2, std::string(1, (char)0x1B), { 0, 85, 170, 255 } },
		{ 4, std::string({ (char)0x0F, (char)0x7A }), { 0, 255, 119, 170 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.depth);
		Ref<Image> image;
		ASSERT_EQ(decode(make_low_depth_grey(4, c.depth, c.row), image), OK);
		EXPECT_EQ(image->get_format(), Image::FORMAT_L8);
		EXPECT_EQ(tandu_test::image_bytes(image), c.pixels);
	}
}

TEST_F(ImageLoaderPNGTest, LosslessBlobsRoundTrip) {
	struct Case {
		Image::Format format;
		std::vector<uint8_t> bytes;
		// The format after the round trip. It differs for RG8, which comes back as RGB8 because
		// PNG has no colour type with just red and green.
		Image::Format unpacked;
	};
	const Case cases[] = {
		{ Image::FORMAT_L8, { 1, 2 }, Image::FORMAT_L8 },
		{ Image::FORMAT_LA8, { 1, 2, 3, 4 }, Image::FORMAT_LA8 },
		{ Image::FORMAT_RGB8, { 1, 2, 3, 4, 5, 6 }, Image::FORMAT_RGB8 },
		{ Image::FORMAT_RGBA8, { 1, 2, 3, 255, 5, 6, 7, 255 }, Image::FORMAT_RGBA8 },
		{ Image::FORMAT_RG8, { 1, 2, 3, 4 }, Image::FORMAT_RGB8 },
	};
	for (const Case &c : cases) {
		Ref<Image> image = tandu_test::make_image(2, 1, c.format, c.bytes);
		const PoolVector<uint8_t> blob = Image::lossless_packer(image);
		// Ensures that there are bytes past the four-byte prefix, and that the comparison below
		// stays inside the blob.
		ASSERT_GT(blob.size(), 4);
		EXPECT_EQ(memcmp(blob.read().ptr(), "PNG ", 4), 0);
		// Packing must not convert the caller's image, even where the stored picture has another
		// format.
		EXPECT_EQ(image->get_format(), c.format);
		Ref<Image> back = Image::lossless_unpacker(blob);
		ASSERT_TRUE(back.is_valid());
		EXPECT_EQ(back->get_format(), c.unpacked);
		// Bytes are compared only where the format survives; RG8 comes back with three bytes a
		// pixel instead of two.
		if (c.format == c.unpacked) {
			EXPECT_EQ(tandu_test::image_bytes(back), c.bytes);
		}
	}
	PoolVector<uint8_t> prefix_only;
	// Four bytes just pass the length check, leaving an empty picture for the decoder to refuse.
	// The three-byte blob below fails the length check itself.
	ASSERT_EQ(prefix_only.resize(4), OK);
	memcpy(prefix_only.write().ptr(), "PNG ", 4);
	EXPECT_REPORTS(EXPECT_TRUE(Image::lossless_unpacker(prefix_only).is_null()), "Not a PNG file", "PNG Corrupted", "Condition ' err ' is true. returned: Ref<Image>()");
	PoolVector<uint8_t> three;
	ASSERT_EQ(three.resize(3), OK);
	EXPECT_REPORT(EXPECT_TRUE(Image::lossless_unpacker(three).is_null()), "Condition ' len < 4 ' is true. returned: Ref<Image>()");
}

TEST_F(ImageLoaderPNGTest, SavedFilesLoadBackAndFailuresKeepTheOldFile) {
	ResourceSaverPNG saver;
	tandu_test::TempDir dir;
	const String path = String::utf8(dir.file("out.png").c_str());
	Ref<Image> image = tandu_test::make_image(3, 1, Image::FORMAT_RGBA8, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 });
	ASSERT_EQ(image->save_png(path), OK);
	// No temporary file may be left beside the picture once the save has succeeded.
	EXPECT_FALSE(FileAccess::exists(path + ".tmp"));

	// Image::load finds its decoder among the registered loaders. This one is a member of the
	// fixture, so it is removed again before the test ends and the object is destroyed.
	ImageLoader::add_image_format_loader(&loader);
	Ref<Image> back;
	back.instance();
	EXPECT_EQ(back->load(path), OK);
	EXPECT_EQ(tandu_test::image_bytes(back), tandu_test::image_bytes(image));

	// A picture that cannot be written leaves the file that was there.
	Ref<Image> etc = memnew(Image(4, 4, false, Image::FORMAT_ETC));
	EXPECT_REPORT(EXPECT_EQ(etc->save_png(path), ERR_INVALID_PARAMETER), "Condition ' img->is_compressed() ' is true. returned: ERR_INVALID_PARAMETER");
	back.instance();
	EXPECT_EQ(back->load(path), OK);
	// Still 3 wide, as first saved, and not 4 like the compressed image that was refused.
	EXPECT_EQ(back->get_width(), 3);
	ImageLoader::remove_image_format_loader(&loader);
}

TEST_F(ImageLoaderPNGTest, EngineImageFilesNameTheirInnerFormat) {
	ImageLoader::add_image_format_loader(&loader);
	Ref<ResourceFormatLoaderImage> images;
	images.instance();
	tandu_test::TempDir dir;
	const std::string png = make_png(2, 2, 0, 9);
	auto image_file = [](const std::string &p_ext, const std::string &p_body) {
		std::string f = "TUIM";
		put_be32(f, 0);
		const uint32_t len = p_ext.size();
		// The length is stored low byte first, unlike PNG's own integers. put_be32 only reserves
		// four zero bytes here, and setting the first is enough for names up to 255 characters:
		// gif gives 03 00 00 00.
		f[4] = len & 0xFF;
		return f + p_ext + p_body;
	};
	struct Case {
		std::string bytes;
		Error error;
		std::vector<std::string> reports;
	};
	// The inner format's name is matched without regard to case, so pNg loads. gif is refused
	// although its body is a valid PNG, which shows that the name decides and not the content. The
	// next two files end before the length and inside the four-letter mark.
	const Case cases[] = {
		{ image_file("pNg", png), OK, {} },
		{ image_file("gif", png), ERR_FILE_UNRECOGNIZED, { "Method/Function Failed, returning: RES()" } },
		{ "TUIM", ERR_FILE_UNRECOGNIZED, { "Method/Function Failed, returning: RES()" } },
		{ "TUI", ERR_FILE_UNRECOGNIZED, { "Method/Function Failed, returning: RES()" } },
		// A length past the end of the file is never read.
		{ std::string("TUIM\xff\xff\xff\x7f", 8), ERR_FILE_UNRECOGNIZED, { "Method/Function Failed, returning: RES()" } },
	};
	int n = 0;
	for (const Case &c : cases) {
		SCOPED_TRACE(n);
		const String path = String::utf8(dir.write("f" + std::to_string(n++) + ".image", c.bytes).c_str());
		// Starts as a failure, so an OK seen below must have been written by load.
		Error err = FAILED;
		Ref<Resource> res;
		tandu_test::ReportCapture capture;
		res = images->load(path, path, &err);
		EXPECT_EQ(err, c.error);
		EXPECT_EQ(capture.messages(), c.reports);
		EXPECT_EQ(res.is_valid(), c.error == OK);
	}
	EXPECT_EQ(images->get_resource_type("a/b.IMAGE"), "Image");
	// Only the end of the path counts: a folder named like an image file doesn't make the file
	// inside it one.
	EXPECT_EQ(images->get_resource_type("a.image/b"), "");
	EXPECT_TRUE(images->handles_type("Image"));
	EXPECT_FALSE(images->handles_type("Resource"));
	ImageLoader::remove_image_format_loader(&loader);
}

} // namespace
