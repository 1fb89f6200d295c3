// Stream texture files written here from their format: raw pictures and
// chains, packed levels, custom sizes, and damaged files.

#include "scene/resources/texture.h"
#include "scene/resources/resource_format_loader_stream_texture.h"

#include "drivers/png/image_loader_png.h"
#include "support/image_test_util.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace tandu_test;

namespace {

// Writes the low p_size bytes of p_value, lowest byte first whatever the host's byte order: put(s,
// 300, 2) appends 0x2C, 0x01. Higher bytes are dropped without notice, so a value has to fit its
// field; 65535 is the most a two-byte size takes.
void put(std::string &r_bytes, uint64_t p_value, int p_size) {
	for (int i = 0; i < p_size; i++) {
		r_bytes.push_back((char)((p_value >> (8 * i)) & 0xFF));
	}
}

// Builds the 20 bytes that open a file: a four-byte tag, four two-byte sizes with each custom size
// behind the real one, then flags and format word of four bytes each. A custom size of 0 leaves
// that side as the picture has it.
std::string stream_texture_header(int p_w, int p_cw, int p_h, int p_ch, uint32_t p_flags, uint32_t p_format_word) {
	std::string s = "TUST";
	put(s, p_w, 2);
	put(s, p_cw, 2);
	put(s, p_h, 2);
	put(s, p_ch, 2);
	put(s, p_flags, 4);
	put(s, p_format_word, 4);
	return s;
}

std::string stream_texture_bytes_of(const Ref<Image> &p_image) {
	const std::vector<uint8_t> b = image_bytes(p_image);
	return std::string(b.begin(), b.end());
}

// The blob starts with a four-byte tag of its own, which a case below cuts off. Its length is
// passed explicitly because packed bytes may hold zeros, and the read access lasts until the
// string has copied them. It needs the packer that the fixture's png member installs.
std::string packed(const Ref<Image> &p_image) {
	const PoolVector<uint8_t> blob = Image::lossless_packer(p_image);
	return std::string((const char *)blob.read().ptr(), blob.size());
}

Ref<Image> gradient(int p_w, int p_h) {
	std::vector<uint8_t> b(p_w * p_h * 4);
	for (size_t i = 0; i < b.size(); i++) {
		// As 7 is odd, a byte value returns only after 256 bytes, so in a picture of up to 8 x 8
		// RGBA8 no two bytes are alike and a shifted or swapped byte shows. The alpha bytes vary
		// like the rest.
		b[i] = (i * 7) & 0xFF;
	}
	return make_image(p_w, p_h, Image::FORMAT_RGBA8, b);
}

class StreamTextureTest : public ::testing::Test {
protected:
	RecordingVisualServer server;
	ImageLoaderPNG png; // Installs the lossless packer and unpacker.
	TempDir dir;
	Ref<ResourceFormatLoaderStreamTexture> loader = memnew(ResourceFormatLoaderStreamTexture);

	// Each call overwrites the same t.stex and asks the loader directly, so a test can load
	// several files in turn and knows the path that a report will name.
	Ref<StreamTexture> load(const std::string &p_bytes, Error &r_error) {
		const String path = String::utf8(dir.write("t.stex", p_bytes).c_str());
		return loader->load(path, path, &r_error);
	}
};

TEST_F(StreamTextureTest, RawPicturesAndCustomSizes) {
	const Ref<Image> picture = gradient(64, 32);
	Error err;
	Ref<StreamTexture> texture = load(stream_texture_header(64, 0, 32, 0, 7, Image::FORMAT_RGBA8) + stream_texture_bytes_of(picture), err);
	ASSERT_EQ(err, OK);
	EXPECT_EQ(texture->get_size(), Size2(64, 32));
	EXPECT_EQ(texture->get_flags(), 7u);
	// The picture's alpha bytes vary, yet the texture is expected to report no alpha.
	EXPECT_FALSE(texture->has_alpha());
	EXPECT_EQ(server.count_calls("texture_set_size_override"), 0u);
	EXPECT_EQ(image_bytes(texture->get_data()), image_bytes(picture));

	// Just the width is overridden: the pixels are still 64 x 32, while the texture reports 128 x
	// 32. The server's count runs on over both loads, so the 1 below belongs to this one.
	texture = load(stream_texture_header(64, 128, 32, 0, 7, Image::FORMAT_RGBA8) + stream_texture_bytes_of(picture), err);
	ASSERT_EQ(err, OK);
	EXPECT_EQ(texture->get_size(), Size2(128, 32));
	EXPECT_EQ(server.count_calls("texture_set_size_override"), 1u);

	// The raw chain: every level after the picture.
	Ref<Image> chain = gradient(8, 8);
	chain->generate_mipmaps();
	// The header gives the size of the first level alone; the mipmap bit announces the rest. For 8
	// x 8 RGBA8 that is 256 + 64 + 16 + 4 = 340 bytes.
	texture = load(stream_texture_header(8, 0, 8, 0, 0, Image::FORMAT_RGBA8 | StreamTexture::FORMAT_BIT_HAS_MIPMAPS) + stream_texture_bytes_of(chain), err);
	ASSERT_EQ(err, OK);
	EXPECT_TRUE(texture->get_data()->has_mipmaps());
}

TEST_F(StreamTextureTest, PackedLevelsJoinIntoOneChain) {
	Error err;
	const Ref<Image> one = gradient(4, 4);
	// The format word carries the lossless bit and no pixel format, so the RGBA8 layout has to
	// come from the packed level. A level count follows the header, then each level's byte length
	// and bytes.
	std::string file = stream_texture_header(4, 0, 4, 0, 0, StreamTexture::FORMAT_BIT_LOSSLESS);
	put(file, 1, 4);
	put(file, packed(one).size(), 4);
	file += packed(one);
	Ref<StreamTexture> texture = load(file, err);
	ASSERT_EQ(err, OK);
	EXPECT_EQ(image_bytes(texture->get_data()), image_bytes(one));

	Ref<Image> chain = gradient(4, 4);
	chain->generate_mipmaps();
	file = stream_texture_header(4, 0, 4, 0, 0, StreamTexture::FORMAT_BIT_LOSSLESS);
	// A 4 x 4 picture has three levels: 4 x 4, 2 x 2 and 1 x 1.
	put(file, 3, 4);
	for (int level = 0; level < 3; level++) {
		Ref<Image> l = chain->duplicate();
		for (int i = 0; i < level; i++) {
			l->shrink_x2();
		}
		// Each blob must hold one level alone, so the smaller ones still hanging below it are
		// dropped before packing.
		l->clear_mipmaps();
		put(file, packed(l).size(), 4);
		file += packed(l);
	}
	texture = load(file, err);
	ASSERT_EQ(err, OK);
	EXPECT_EQ(image_bytes(texture->get_data()), image_bytes(chain));
}

TEST_F(StreamTextureTest, DamagedFilesAreCorrupt) {
	const Ref<Image> picture = gradient(4, 4);
	// The count is given apart from the levels, so that a file can claim more than it holds.
	auto chain_of = [&](uint32_t p_count, const std::vector<std::string> &p_levels, uint32_t p_bit = StreamTexture::FORMAT_BIT_LOSSLESS) {
		std::string f = stream_texture_header(4, 0, 4, 0, 0, p_bit);
		put(f, p_count, 4);
		for (const std::string &l : p_levels) {
			put(f, l.size(), 4);
			f += l;
		}
		return f;
	};
	// Promises mipmaps but ends after the first level: 256 bytes of the 340 the chain needs.
	std::string raw_short = stream_texture_header(8, 0, 8, 0, 0, Image::FORMAT_RGBA8 | StreamTexture::FORMAT_BIT_HAS_MIPMAPS) + stream_texture_bytes_of(gradient(8, 8));
	std::string huge_level = stream_texture_header(4, 0, 4, 0, 0, StreamTexture::FORMAT_BIT_LOSSLESS);
	// One level that claims 4294967280 bytes with none behind it; read as a signed 32-bit number,
	// that length would be -16.
	put(huge_level, 1, 4);
	put(huge_level, 0xFFFFFFF0u, 4);
	struct Case {
		const char *name;
		std::string bytes;
	};
	const Case cases[] = {
		{ "magic", "TUSX" + stream_texture_header(4, 0, 4, 0, 0, Image::FORMAT_RGBA8).substr(4) + stream_texture_bytes_of(picture) },
		{ "short raw chain", raw_short },
		{ "short raw picture", stream_texture_header(64, 0, 64, 0, 0, Image::FORMAT_RGBA8) + "abc" },
		{ "no levels", chain_of(0, {}) },
		{ "too many levels", chain_of(4000000000u, { packed(picture) }) },
		{ "level past the end", huge_level },
		{ "level without its tag", chain_of(1, { packed(picture).substr(4) }) },
		{ "levels that make no chain", chain_of(2, { packed(picture), packed(picture) }) },
		{ "format past the list", stream_texture_header(4, 0, 4, 0, 0, 99) + stream_texture_bytes_of(picture) },
		{ "zero size", stream_texture_header(0, 0, 4, 0, 0, Image::FORMAT_RGBA8) },
		// One packed level whose size is not the header's.
		{ "65535 x 65535 over a 4 x 4 level", [&] {
			 std::string f = stream_texture_header(65535, 0, 65535, 0, 0, StreamTexture::FORMAT_BIT_LOSSLESS);
			 put(f, 1, 4);
			 put(f, packed(picture).size(), 4);
			 return f + packed(picture);
		 }() },
		{ "4 x 8 over a 4 x 4 level", [&] {
			 // Only the height disagrees here, so a check of the width alone would let it through.
			 std::string f = stream_texture_header(4, 0, 8, 0, 0, StreamTexture::FORMAT_BIT_LOSSLESS);
			 put(f, 1, 4);
			 put(f, packed(picture).size(), 4);
			 return f + packed(picture);
		 }() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Starting from OK shows that the error was set by this load.
		Error err = OK;
		ReportCapture capture;
		Ref<StreamTexture> texture = load(c.bytes, err);
		EXPECT_EQ(err, ERR_FILE_CORRUPT);
		EXPECT_TRUE(texture.is_null());
		EXPECT_FALSE(capture.messages().empty());
	}
}

// Packed WebP starts that declare 8192 x 8192: extended, lossless and lossy
// frames in their container, and a bare lossy frame.
std::string packed_webp_header(const std::string &p_form) {
	std::string frame;
	if (p_form == "VP8X") {
		// The length is spelled out because the literal holds zero bytes, at the first of which
		// the string would otherwise end. This form stores each side less one in three bytes: ff
		// 1f 00 is 8191.
		frame = std::string("\x10\0\0\0\xff\x1f\0\xff\x1f\0", 10);
	} else if (p_form == "VP8L") {
		// Each side less one takes 14 bits, the height right above the width.
		const uint32_t bits = 8191 | 8191 << 14;
		frame = "\x2f" + std::string(1, char(bits & 0xff)) + char((bits >> 8) & 0xff) + char((bits >> 16) & 0xff) + char(bits >> 24);
	} else {
		// A lossy frame stores the sides themselves, low byte first: 00 20 is 0x2000, or 8192.
		frame = std::string("\x50\x02\0\x9d\x01\x2a\0\x20\0\x20", 10);
	}
	frame += std::string(64, '\0');
	if (p_form == "bare VP8") {
		return "WEBP" + frame;
	}
	std::string chunk = p_form;
	put(chunk, frame.size(), 4);
	chunk += frame;
	std::string riff = "RIFF";
	// The RIFF size counts the form name and the chunk with its eight-byte head: for VP8X, 4 + 8 +
	// 74 = 86.
	put(riff, 4 + chunk.size(), 4);
	// The first WEBP is the packed level's tag, the second the container's form name.
	return "WEBP" + riff + "WEBP" + chunk;
}

// Each packed level is held to the size the header gives before it is
// unpacked: a small file of levels that each unpack to 8192 x 8192 once took
// gigabytes before its chain was found not to add up.
TEST_F(StreamTextureTest, ALevelUnlikeItsHeaderIsRefusedBeforeItIsUnpacked) {
	const Ref<Image> four = gradient(4, 4);
	const Ref<Image> two = gradient(2, 2);
	const Ref<Image> one = gradient(1, 1);
	const std::string huge = packed_png_header(8192, 8192);
	auto chain_of = [&](const std::vector<std::string> &p_levels, uint32_t p_bit = StreamTexture::FORMAT_BIT_LOSSLESS) {
		std::string f = stream_texture_header(4, 0, 4, 0, 0, p_bit);
		put(f, p_levels.size(), 4);
		for (const std::string &l : p_levels) {
			put(f, l.size(), 4);
			f += l;
		}
		return f;
	};
	struct Case {
		const char *name;
		std::string bytes;
		const char *report; // After "Corrupt stream texture '<path>': "; none when it loads.
		// Levels are checked and unpacked in turn, so this is the number of good levels before the
		// refused one. A wrong level count is refused before the first, which gives 0.
		int unpacked;
	};
	const Case cases[] = {
		{ "the chain", chain_of({ packed(four), packed(two), packed(one) }), nullptr, 3 },
		{ "a first level of 8192 x 8192", chain_of({ huge, packed(two), packed(one) }), "level 0 is 8192x8192, where its 4x4 header gives 4x4.", 0 },
		{ "a second level of the first's size", chain_of({ packed(four), packed(four), packed(one) }), "level 1 is 4x4, where its 4x4 header gives 2x2.", 1 },
		{ "a last level of 8192 x 8192", chain_of({ packed(four), packed(two), huge }), "level 2 is 8192x8192, where its 4x4 header gives 1x1.", 2 },
		{ "one level of 8192 x 8192", chain_of({ huge }), "level 0 is 8192x8192, where its 4x4 header gives 4x4.", 0 },
		{ "fifteen levels of 8192 x 8192", chain_of(std::vector<std::string>(15, huge)), "15 levels, where its 4x4 header gives 1 or 3.", 0 },
		{ "two levels", chain_of({ packed(four), packed(two) }), "2 levels, where its 4x4 header gives 1 or 3.", 0 },
		{ "an extended WebP of 8192 x 8192", chain_of({ packed_webp_header("VP8X") }, StreamTexture::FORMAT_BIT_LOSSY), "level 0 is 8192x8192, where its 4x4 header gives 4x4.", 0 },
		{ "a lossless WebP of 8192 x 8192", chain_of({ packed_webp_header("VP8L") }, StreamTexture::FORMAT_BIT_LOSSY), "level 0 is 8192x8192, where its 4x4 header gives 4x4.", 0 },
		{ "a lossy WebP of 8192 x 8192", chain_of({ packed_webp_header("VP8 ") }, StreamTexture::FORMAT_BIT_LOSSY), "level 0 is 8192x8192, where its 4x4 header gives 4x4.", 0 },
		{ "a bare lossy WebP frame of 8192 x 8192", chain_of({ packed_webp_header("bare VP8") }, StreamTexture::FORMAT_BIT_LOSSY), "level 0 is 8192x8192, where its 4x4 header gives 4x4.", 0 },
	};
	const std::string path = dir.file("t.stex");
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Made anew for each case, since the count is compared with that case's own number.
		CountingUnpackers counting;
		Error err = OK;
		Ref<StreamTexture> texture;
		if (c.report) {
			EXPECT_REPORT(texture = load(c.bytes, err), "Corrupt stream texture '" + path + "': " + c.report);
			EXPECT_EQ(err, ERR_FILE_CORRUPT);
			EXPECT_TRUE(texture.is_null());
		} else {
			EXPECT_NO_REPORT(texture = load(c.bytes, err));
			EXPECT_EQ(err, OK);
		}
		// The error alone would not tell an early refusal from one made after unpacking; this
		// count does.
		EXPECT_EQ(CountingUnpackers::calls, c.unpacked);
	}
}

TEST_F(StreamTextureTest, TheLoaderNamesItsType) {
	// The extension is matched in either case.
	EXPECT_EQ(loader->get_resource_type("a/B.STEX"), "StreamTexture");
	EXPECT_EQ(loader->get_resource_type("a/b.png"), "");
	EXPECT_TRUE(loader->handles_type("StreamTexture"));
	// The loader answers for its exact type, not for the more general Texture.
	EXPECT_FALSE(loader->handles_type("Texture"));
	Error err;
	// A file that cannot be opened has its own error, apart from the corrupt one.
	EXPECT_REPORT(loader->load("/nonexistent/x.stex", "", &err), "Condition ' !f ' is true. returned: ERR_CANT_OPEN");
	EXPECT_EQ(err, ERR_CANT_OPEN);
}

} // namespace
