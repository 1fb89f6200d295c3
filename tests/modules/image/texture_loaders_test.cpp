// DDS and PVR texture files, BC decompression against libsquish, the PVRTC
// decoder on hand-built blocks and the PVRTC4 encoder's fidelity.

#include "image_codec_test_util.h"

#include "modules/dds/texture_loader_dds.h"
#include "modules/pvr/pvrtc.h"
#include "modules/pvr/texture_loader_pvr.h"
#include "modules/squish/image_decompress_squish.h"
#include "scene/resources/texture.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"

#include <squish.h>

#include <random>

using namespace tandu_test;

namespace {

// Loads DDS and PVR files written to a temporary directory and checks their format, flags, pixels
// and reported errors, then tries the block decoders on data built by hand, drawn at random or
// encoded on the spot. Small helpers assemble the file bytes, a loader turns them into an
// ImageTexture, and the tests read the Image back from it. Compressed images are decoded in place
// and compared with libsquish's output, with values worked out by hand, or with the source picture
// by PSNR.
class TextureLoaderTest : public ImageCodecTest {
protected:
	// Image textures keep their pixels in the rendering server.
	RecordingVisualServer server;
	// The references own the loaders. Tests call them directly, so neither format has to be
	// registered as a resource loader.
	Ref<ResourceFormatDDS> dds = memnew(ResourceFormatDDS);
	Ref<ResourceFormatPVR> pvr = memnew(ResourceFormatPVR);
	TempDir dir;

	void SetUp() override {
		ImageCodecTest::SetUp();
		// Image reaches the BC decoder through this static hook, so it has to be set before a test
		// decompresses DXT data.
		Image::_image_decompress_bc = image_decompress_squish;
	}

	// A refused file gives a null reference, with the reason in r_error; callers check one of them
	// before they use the texture.
	Ref<ImageTexture> load_texture(Ref<ResourceFormatLoader> p_loader, const std::string &p_file, Error &r_error) {
		const String file = String::utf8(p_file.c_str());
		Ref<Resource> res = p_loader->load(file, file, &r_error);
		return res;
	}
};

// Writes the least significant byte first whatever the host's byte order: 124 becomes 7C 00 00 00.
void put32(std::string &r_bytes, uint32_t p_value) {
	for (int i = 0; i < 4; i++) {
		r_bytes.push_back((char)((p_value >> (8 * i)) & 0xFF));
	}
}

// A DDS header: magic, the 31 header words and the pixel format.
std::string dds_header(uint32_t p_flags, uint32_t p_width, uint32_t p_height, uint32_t p_pitch, uint32_t p_mipmaps, uint32_t p_pf_flags, const char *p_fourcc, uint32_t p_bits, uint32_t p_r, uint32_t p_g, uint32_t p_b, uint32_t p_a) {
	std::string h = "DDS ";
	// The header's own size, without the magic: 31 words of 4 bytes. With the 4 magic bytes, pixel
	// data start at offset 128.
	put32(h, 124);
	put32(h, p_flags);
	// Height precedes width in the file, the reverse of the parameter order.
	put32(h, p_height);
	put32(h, p_width);
	put32(h, p_pitch);
	put32(h, 0);
	put32(h, p_mipmaps);
	for (int i = 0; i < 11; i++) {
		put32(h, 0);
	}
	// Size of the pixel format part: the eight words from this one to the alpha mask.
	put32(h, 32);
	put32(h, p_pf_flags);
	// The explicit length keeps zero bytes, so a code of four zeros still fills its word.
	h += std::string(p_fourcc, 4);
	put32(h, p_bits);
	put32(h, p_r);
	put32(h, p_g);
	put32(h, p_b);
	put32(h, p_a);
	for (int i = 0; i < 5; i++) {
		put32(h, 0);
	}
	return h;
}

TEST_F(TextureLoaderTest, DdsBlockFilesDecompressAsLibsquishDoes) {
	const std::string source = data_path("images/pngsuite/basn6a08.png");
	struct Case {
		const char *name;
		const char *options;
		Image::Format format;
		int flags;
	};
	// With mipmaps=0 the file holds level 0 alone; the last case leaves the option out to get a
	// chain.
	const Case cases[] = {
		{ "dxt1.dds", "-define dds:compression=dxt1 -define dds:mipmaps=0", Image::FORMAT_DXT1, squish::kDxt1 },
		{ "dxt5.dds", "-define dds:compression=dxt5 -define dds:mipmaps=0", Image::FORMAT_DXT5, squish::kDxt5 },
		{ "dxt5_chain.dds", "-define dds:compression=dxt5", Image::FORMAT_DXT5, squish::kDxt5 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string file = dir.file(c.name);
		run_command("convert '" + source + "' " + c.options + " '" + file + "'");
		Error err;
		Ref<ImageTexture> texture = load_texture(dds, file, err);
		ASSERT_EQ(err, OK);
		// The same flags are expected for a single level and for a chain.
		EXPECT_EQ(texture->get_flags(), 7u);
		Ref<Image> image = texture->get_data();
		// Has to come before decompress(), which replaces the format in place.
		ASSERT_EQ(image->get_format(), c.format);
		const std::string bytes = read_file(file);
		ASSERT_EQ(image->decompress(), OK);
		ASSERT_EQ(image->get_format(), Image::FORMAT_RGBA8);
		// Level 0 against libsquish on the file's own blocks.
		std::vector<uint8_t> expected(32 * 32 * 4);
		// Skips the 128 bytes of magic and header. Level 0 comes first in the data, so the same
		// offset serves the chain.
		squish::DecompressImage(expected.data(), 32, 32, bytes.data() + 128, c.flags);
		EXPECT_EQ(base_bytes(image), expected);
	}
}

// Chains larger than the heap's biggest block decode into a mapping of their
// own: every level as libsquish decodes that level's blocks.
TEST_F(TextureLoaderTest, LargeBlockChainsDecompressAsLibsquishDoes) {
	// The RGBA8 base level alone takes 2048 x 512 x 4 bytes, which is 4 MiB, and the sides differ
	// so that one reaches 1 before the other.
	const int w = 2048;
	const int h = 512;
	const struct {
		Image::Format format;
		int flags;
	} cases[] = { { Image::FORMAT_DXT1, squish::kDxt1 }, { Image::FORMAT_DXT5, squish::kDxt5 } };
	for (const auto &c : cases) {
		SCOPED_TRACE(Image::get_format_name(c.format).utf8().get_data());
		PoolVector<uint8_t> blocks;
		ASSERT_EQ(blocks.resize(Image::get_image_data_size(w, h, c.format, true)), OK);
		{
			// The fixed seed makes each run decode the same blocks. Random bytes are usable input
			// because every bit pattern is a decodable DXT block.
			std::mt19937 rng(5);
			// Write access ends with this scope, before the array is handed to the Image.
			PoolVector<uint8_t>::Write wr = blocks.write();
			uint8_t *bytes = wr.ptr();
			for (int i = 0; i < blocks.size(); i++) {
				bytes[i] = rng() & 0xFF;
			}
		}
		const Ref<Image> source = memnew(Image(w, h, true, c.format, blocks));
		// Only the duplicate is decoded; the source stays compressed because its level offsets are
		// needed below.
		Ref<Image> image = source->duplicate();
		ASSERT_EQ(image->decompress(), OK);
		ASSERT_EQ(image->get_format(), Image::FORMAT_RGBA8);
		const std::vector<uint8_t> decoded = image_bytes(image);
		ASSERT_EQ(int(decoded.size()), Image::get_image_data_size(w, h, Image::FORMAT_RGBA8, true));
		// Guards the premise of the test: a chain that fitted into a heap block would not reach
		// the separate mapping.
		ASSERT_GT(decoded.size(), Memory::HEAP_BLOCK_MAX_BYTES);
		// The count leaves out the base level, hence <=. Here it is 11, for levels 0 to 11.
		for (int i = 0; i <= source->get_mipmap_count(); i++) {
			SCOPED_TRACE(i);
			int ofs, size, block_w, block_h;
			source->get_mipmap_offset_size_and_dimensions(i, ofs, size, block_w, block_h);
			const int level_w = MAX(1, w >> i);
			// A side shifted down to zero is held at 1: level 10 is 2048 >> 10 = 2 wide and 512 >>
			// 10 = 0, so 1, high.
			const int level_h = MAX(1, h >> i);
			std::vector<uint8_t> expected(level_w * level_h * 4);
			// libsquish reads whole 4x4 blocks but writes only the pixels inside the level, so a
			// 2x1 level needs just 8 bytes of output.
			squish::DecompressImage(expected.data(), level_w, level_h, blocks.read().ptr() + ofs, c.flags);
			// The decoded chain has its own layout, so the offset into the blocks cannot be reused
			// here.
			const int dst = Image::get_image_mipmap_offset(w, h, Image::FORMAT_RGBA8, i);
			EXPECT_TRUE(std::equal(expected.begin(), expected.end(), decoded.begin() + dst));
		}
	}
}

TEST_F(TextureLoaderTest, DdsUncompressedLayoutsConvert) {
	struct Case {
		const char *name;
		uint32_t pf_flags, bits, r, g, b, a;
		// Built with an explicit length, since a pixel may hold zero bytes, such as 00 7C.
		std::string pixel;
		Image::Format format;
		std::vector<uint8_t> expected;
	};
	// Narrow channels are shifted up without filling the low bits: 31 << 3 = 248, and the 6-bit
	// green 63 << 2 = 252. Ten-bit channels keep their high eight: 1023 >> 2 = 255. In the red
	// case the word is 0x7C00, whose top bit is clear, so alpha is 0. The last byte 7F leaves 01
	// in the two alpha bits, which gives 64, while 11 gives 255.
	const Case cases[] = {
		{ "bgra8", 0x41, 32, 0xff0000, 0xff00, 0xff, 0xff000000, std::string("\x01\x02\x03\x04", 4), Image::FORMAT_RGBA8, { 3, 2, 1, 4 } },
		{ "rgb8", 0x40, 24, 0xff, 0xff00, 0xff0000, 0, std::string("\x01\x02\x03", 3), Image::FORMAT_RGB8, { 1, 2, 3 } },
		{ "bgr5a1 white", 0x41, 16, 0x7c00, 0x3e0, 0x1f, 0x8000, std::string("\xff\xff", 2), Image::FORMAT_RGBA8, { 248, 248, 248, 255 } },
		{ "bgr5a1 red", 0x41, 16, 0x7c00, 0x3e0, 0x1f, 0x8000, std::string("\x00\x7c", 2), Image::FORMAT_RGBA8, { 248, 0, 0, 0 } },
		{ "bgr565", 0x40, 16, 0xf800, 0x7e0, 0x1f, 0, std::string("\xff\xff", 2), Image::FORMAT_RGB8, { 248, 252, 248 } },
		{ "bgr10a2 alpha 1", 0x41, 32, 0x3ff00000, 0xffc00, 0x3ff, 0xc0000000, std::string("\xff\xff\xff\x7f", 4), Image::FORMAT_RGBA8, { 255, 255, 255, 64 } },
		{ "bgr10a2 alpha 3", 0x41, 32, 0x3ff00000, 0xffc00, 0x3ff, 0xc0000000, std::string("\xff\xff\xff\xff", 4), Image::FORMAT_RGBA8, { 255, 255, 255, 255 } },
		{ "grey", 0x0, 8, 0xff, 0xff, 0xff, 0, std::string("\x55", 1), Image::FORMAT_L8, { 0x55 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// One pixel, with no pitch and no level count: these layouts load without either. Each
		// case overwrites the same file.
		const std::string file = dir.write("u.dds", dds_header(0x1007, 1, 1, 0, 0, c.pf_flags, "\0\0\0\0", c.bits, c.r, c.g, c.b, c.a) + c.pixel);
		Error err;
		Ref<ImageTexture> texture = load_texture(dds, file, err);
		ASSERT_EQ(err, OK);
		EXPECT_EQ(texture->get_data()->get_format(), c.format);
		EXPECT_EQ(image_bytes(texture->get_data()), c.expected);
	}
}

TEST_F(TextureLoaderTest, DdsDamagedHeadersAreCorrupt) {
	// Far more than the 32 bytes an 8x8 DXT1 level takes, so the cases that use it cannot fail for
	// want of data.
	const std::string blocks(256, '\0');
	struct Case {
		const char *name;
		std::string bytes;
		std::string report;
	};
	// Each case is built to trip one check. An 8x8 DXT1 level is 2 x 2 blocks of 8 bytes, 32 in
	// all, so a pitch of 31 is wrong and 31 bytes of data are too few. The full chain is 8, 4, 2,
	// 1, so two levels are neither a single one nor a chain. The huge image also has a pitch of 0,
	// so its report shows that the sides are checked before the size. The last case changes the
	// header size from 124 to 128.
	const Case cases[] = {
		{ "pitch", dds_header(0x81007, 8, 8, 31, 1, 0x4, "DXT1", 0, 0, 0, 0, 0) + blocks, "Condition ' size != pitch ' is true. returned: RES()" },
		{ "linear size flag", dds_header(0x1007, 8, 8, 32, 1, 0x4, "DXT1", 0, 0, 0, 0, 0) + blocks, "Condition ' !(flags & DDSD_LINEARSIZE) ' is true. returned: RES()" },
		{ "no levels", dds_header(0xA1007, 8, 8, 32, 0, 0x4, "DXT1", 0, 0, 0, 0, 0) + blocks, "Condition ' mipmaps == 0 || mipmaps > full_chain ' is true. returned: RES()" },
		{ "partial chain", dds_header(0xA1007, 8, 8, 32, 2, 0x4, "DXT1", 0, 0, 0, 0, 0) + blocks, "Condition ' mipmaps != 1 && mipmaps != full_chain ' is true. returned: RES()" },
		{ "huge", dds_header(0x81007, 100000, 100000, 0, 1, 0x4, "DXT1", 0, 0, 0, 0, 0), "Condition ' width < 1 || height < 1 || width > Image::MAX_WIDTH || height > Image::MAX_HEIGHT ' is true. returned: RES()" },
		{ "short", dds_header(0x81007, 8, 8, 32, 1, 0x4, "DXT1", 0, 0, 0, 0, 0) + std::string(31, '\0'), "Condition ' size > left ' is true. returned: RES()" },
		{ "header size", [] { std::string h = dds_header(0x81007, 8, 8, 32, 1, 0x4, "DXT1", 0, 0, 0, 0, 0); h[4] = (char)128; return h + std::string(32, '\0'); }(), "Method/Function Failed, returning: RES()" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string file = dir.write("bad.dds", c.bytes);
		Error err;
		ReportCapture capture;
		Ref<ImageTexture> texture = load_texture(dds, file, err);
		EXPECT_EQ(err, ERR_FILE_CORRUPT);
		EXPECT_TRUE(texture.is_null());
		// Compares the whole list, so a second report would fail the case as well.
		EXPECT_EQ(capture.messages(), std::vector<std::string>({ c.report }));
	}
	// The extension is matched in mixed case too.
	EXPECT_EQ(dds->get_resource_type("a/b.DDS"), "ImageTexture");
}

// One 4-bit PVRTC block: all modulation values v, colours packed.
std::string pvrtc_block(uint32_t p_modulation, uint32_t p_colors) {
	std::string b;
	// Modulation comes first, then the colours: 8 bytes for 4x4 pixels.
	put32(b, p_modulation);
	put32(b, p_colors);
	return b;
}

TEST_F(TextureLoaderTest, PvrtcHandBuiltBlocksDecode) {
	EXPECT_EQ(pvrtc::twiddle_uv(4, 4, 1, 0), 1u);
	EXPECT_EQ(pvrtc::twiddle_uv(4, 4, 0, 1), 2u);
	EXPECT_EQ(pvrtc::twiddle_uv(4, 4, 1, 1), 3u);
	// The first two arguments are height and width, then y and x. Bits interleave, y lowest, for
	// as long as both sides have them; the longer side's remaining bits go on top. For x = 5 in
	// 2x8, the low bit of x lands at 2 and the remaining 2 is shifted to 8, giving 10. In the next
	// check y = 5 gives 1 + 8 = 9.
	EXPECT_EQ(pvrtc::twiddle_uv(2, 8, 0, 5), 10u);
	EXPECT_EQ(pvrtc::twiddle_uv(8, 2, 5, 0), 9u);
	EXPECT_REPORT(pvrtc::twiddle_uv(3, 4, 0, 0), "Condition ' !_is_po2(p_height) ' is true. returned: 0");

	// Opaque A = (31, 16, 8) as 5-bit red, green and 4-bit blue; B black;
	// mode flag clear, modulation 0: every pixel is A widened to 8 bits.
	const uint32_t a = 0x8000 | (31 << 10) | (16 << 5) | (4 << 1);
	// Only the opaque bit is set. Shifted left by 16 below, it fills the upper half of the colour
	// word, where B is kept.
	const uint32_t b = 0x8000;
	struct Case {
		const char *name;
		uint32_t modulation;
		uint32_t colors;
		std::vector<uint8_t> pixel;
	};
	// Widening repeats the high bits: green 16 becomes (16 << 3) | (16 >> 2) = 132. Blue is stored
	// as 4 in four bits, which is 8 in five and then 66. Halfway to black these give 127, 66 and
	// 33, and punch-through sets alpha to 0.
	const Case cases[] = {
		{ "colour A", 0, a | (b << 16), { 255, 132, 66, 255 } },
		// Mode flag set, modulation 2 everywhere: punch-through, halfway.
		{ "punch-through", 0xAAAAAAAA, a | 1 | (b << 16), { 127, 66, 33, 0 } },
		{ "colour B", 0xFFFFFFFF, a | (b << 16), { 0, 0, 0, 255 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string blocks;
		// Four blocks cover 8x8 pixels. PVRTC blends the colours of neighbouring blocks, so they
		// are all alike here, and one expected value holds for each of the 64 pixels.
		for (int i = 0; i < 4; i++) {
			blocks += pvrtc_block(c.modulation, c.colors);
		}
		Ref<Image> image = make_image(8, 8, Image::FORMAT_PVRTC4A, std::vector<uint8_t>(blocks.begin(), blocks.end()));
		ASSERT_EQ(image->decompress(), OK);
		ASSERT_EQ(image->get_format(), Image::FORMAT_RGBA8);
		const std::vector<uint8_t> bytes = image_bytes(image);
		for (int i = 0; i < 64; i++) {
			ASSERT_EQ(std::vector<uint8_t>(bytes.begin() + i * 4, bytes.begin() + i * 4 + 4), c.pixel) << i;
		}
	}

	// A chain is regenerated after decoding.
	Ref<Image> chain = memnew(Image(8, 8, true, Image::FORMAT_PVRTC4));
	ASSERT_EQ(chain->decompress(), OK);
	EXPECT_TRUE(chain->has_mipmaps());
	// The size is that of the RGBA8 chain: 64 + 16 + 4 + 1 = 85 pixels, or 340 bytes.
	EXPECT_EQ(chain->get_data().size(), Image::get_image_data_size(8, 8, Image::FORMAT_RGBA8, true));
}

TEST_F(TextureLoaderTest, Pvrtc4EncodingKeepsThePicture) {
	struct Case {
		const char *file;
		double psnr_floor;
		Image::Format format;
	};
	// Measured 30.6 and 32.1 dB.
	const Case cases[] = {
		{ "images/webp/gopher-doc.8bpp.png", 24.0, Image::FORMAT_PVRTC4 },
		{ "images/pngsuite/basn6a08.png", 24.0, Image::FORMAT_PVRTC4A },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.file);
		Ref<Image> source = load(String::utf8(data_path(c.file).c_str()));
		// Brings the source to the layout that decompress() returns, so the two byte arrays can be
		// compared directly.
		source->convert(Image::FORMAT_RGBA8);
		source->resize(64, 64);
		Ref<Image> image = source->duplicate();
		// PVRTC2 is asked for, yet both cases expect a 4-bit format; which of the two depends on
		// the picture, as both sources are RGBA8 by now.
		ASSERT_EQ(image->compress(Image::COMPRESS_PVRTC2, Image::COMPRESS_SOURCE_GENERIC, 1.0), OK);
		EXPECT_EQ(image->get_format(), c.format);
		ASSERT_EQ(image->decompress(), OK);
		EXPECT_GE(psnr(image_bytes(image), image_bytes(source)), c.psnr_floor);
	}

	// Sides round up to multiples of 8; a chain is kept.
	Ref<Image> odd = memnew(Image(60, 100, true, Image::FORMAT_RGB8));
	// 60 goes up to 64 and 100 to 104, which is 13 x 8: the sides need not become powers of two or
	// equal.
	odd->compress(Image::COMPRESS_PVRTC4, Image::COMPRESS_SOURCE_GENERIC, 1.0);
	EXPECT_EQ(odd->get_size(), Vector2(64, 104));
	EXPECT_EQ(odd->get_format(), Image::FORMAT_PVRTC4);
	EXPECT_TRUE(odd->has_mipmaps());
}

// Writes a header of 13 words, 52 bytes, then the data. p_mipmaps leaves out the base level: the
// 2x2 RGBA8 chain below passes 1 and holds 16 + 4 = 20 bytes.
std::string pvr_file(uint32_t p_header_size, uint32_t p_width, uint32_t p_height, uint32_t p_mipmaps, uint32_t p_flags, const std::string &p_data) {
	std::string f;
	put32(f, p_header_size);
	put32(f, p_height);
	put32(f, p_width);
	put32(f, p_mipmaps);
	put32(f, p_flags);
	// Taken from the data as given, so a file cut afterwards still claims the full length.
	put32(f, p_data.size());
	for (int i = 0; i < 5; i++) {
		put32(f, 0);
	}
	f += "PVR!";
	put32(f, 1);
	return f + p_data;
}

TEST_F(TextureLoaderTest, PvrFilesNameTheirFormat) {
	struct Case {
		const char *name;
		std::string bytes;
		Error error;
		Image::Format format;
		uint32_t flags;
		// Read only when loading fails; the cases that set no value expect a single report.
		size_t reports = 1;
	};
	// Enough for 8x8 pixels at 4 bits each, which fits both PVRTC4 and DXT1.
	const std::string pvrtc8(32, '\0');
	// The two PVRTC4 cases differ only in bit 0x8000, which selects the format with alpha. Texture
	// flags are 6 without a chain and 7 with one. The short chain has 16 bytes where 20 are
	// needed, and the cut file keeps 60 - 52 = 8 of its 32 data bytes.
	const Case cases[] = {
		{ "pvrtc4a", pvr_file(52, 8, 8, 0, 0x8019, pvrtc8), OK, Image::FORMAT_PVRTC4A, 6 },
		{ "pvrtc4", pvr_file(52, 8, 8, 0, 0x19, pvrtc8), OK, Image::FORMAT_PVRTC4, 6 },
		{ "dxt1", pvr_file(52, 8, 8, 0, 0x81, pvrtc8), OK, Image::FORMAT_DXT1, 6 },
		{ "rgba8 chain", pvr_file(52, 2, 2, 1, 0x12, std::string(20, '\x7f')), OK, Image::FORMAT_RGBA8, 7 },
		// Image creation reports the size first.
		{ "short chain", pvr_file(52, 2, 2, 1, 0x12, std::string(16, '\x7f')), ERR_FILE_CORRUPT, Image::FORMAT_L8, 0, 2 },
		{ "header 44", pvr_file(44, 8, 8, 0, 0x19, pvrtc8), ERR_FILE_CORRUPT, Image::FORMAT_L8, 0 },
		{ "unknown type", pvr_file(52, 8, 8, 0, 0x77, pvrtc8), ERR_FILE_CORRUPT, Image::FORMAT_L8, 0 },
		{ "data past the end", pvr_file(52, 8, 8, 0, 0x19, pvrtc8).substr(0, 60), ERR_FILE_CORRUPT, Image::FORMAT_L8, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string file = dir.write("t.pvr", c.bytes);
		Error err;
		ReportCapture capture;
		Ref<ImageTexture> texture = load_texture(pvr, file, err);
		EXPECT_EQ(err, c.error);
		if (c.error == OK) {
			ASSERT_TRUE(texture.is_valid());
			EXPECT_EQ(texture->get_data()->get_format(), c.format);
			EXPECT_EQ(texture->get_flags(), c.flags);
		} else {
			EXPECT_TRUE(texture.is_null());
			// Only the number of reports is compared here, not their wording.
			EXPECT_EQ(capture.messages().size(), c.reports);
		}
	}
	// This loader names the general type, unlike the DDS one, but still accepts requests for an
	// ImageTexture.
	EXPECT_EQ(pvr->get_resource_type("x.PVR"), "Texture");
	EXPECT_TRUE(pvr->handles_type("ImageTexture"));
}

} // namespace
