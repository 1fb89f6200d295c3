// Layered textures and cube maps: files written here from their format (raw
// and packed layers, damaged files), the stored forms, and cube sides.

#include "scene/resources/texture_layered.h"

#include "drivers/png/image_loader_png.h"
#include "support/image_test_util.h"
#include "support/recording_visual_server.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using namespace tandu_test;

namespace {

// Keeps every layer a texture is given.
class LayerRecorder : public RecordingVisualServer {
public:
	// Keyed by texture and layer number, so a layer set twice keeps its later image. The entry
	// holds a reference to the image it was handed, not a copy of the pixels.
	std::map<std::pair<RID, int>, Ref<Image>> layers;
	// The base class is called first so that its own record of the call is still made; the tests
	// count these calls by name as well as reading the images back.
	void texture_set_data(RID p_texture, const Ref<Image> &p_image, int p_layer) override {
		RecordingVisualServer::texture_set_data(p_texture, p_image, p_layer);
		layers[{ p_texture, p_layer }] = p_image;
	}
	// A layer that was never set gives a null reference. Looking it up with find also keeps the
	// map unchanged, where operator[] would add an empty entry and could not be used in a const
	// method.
	Ref<Image> texture_get_data(RID p_texture, int p_layer) const override {
		auto E = layers.find({ p_texture, p_layer });
		return E == layers.end() ? Ref<Image>() : E->second;
	}
};

// Appends the low p_size bytes of the value, least significant first, whatever the byte order of
// the machine. For example, 0x0102 with the default size of 4 becomes 02 01 00 00.
void texture_layered_put(std::string &r_bytes, uint64_t p_value, int p_size = 4) {
	for (int i = 0; i < p_size; i++) {
		r_bytes.push_back((char)((p_value >> (8 * i)) & 0xFF));
	}
}

// Builds the start of a file: the magic without its terminating zero, then six 32-bit fields in
// the order of the parameters. A four-letter magic gives 4 + 6 * 4 = 28 bytes. In these tests
// compression 0 is followed by packed layers, 1 and 2 by raw ones.
std::string header(const char *p_magic, uint32_t p_w, uint32_t p_h, uint32_t p_d, uint32_t p_flags, uint32_t p_format, uint32_t p_compression) {
	std::string s = p_magic;
	texture_layered_put(s, p_w);
	texture_layered_put(s, p_h);
	texture_layered_put(s, p_d);
	texture_layered_put(s, p_flags);
	texture_layered_put(s, p_format);
	texture_layered_put(s, p_compression);
	return s;
}

// Makes an RGBA8 image whose bytes depend only on their position and the seed, so calling it again
// with the same arguments gives an equal image to compare with. Seed 1 starts 31, 38, 45 and seed
// 2 starts 62, 69, 76. With mipmaps the pattern runs on through the smaller levels, which are
// therefore not scaled copies of the first.
Ref<Image> pattern(int p_w, int p_h, int p_seed, bool p_mipmaps = false) {
	std::vector<uint8_t> b(Image::get_image_data_size(p_w, p_h, Image::FORMAT_RGBA8, p_mipmaps));
	for (size_t i = 0; i < b.size(); i++) {
		b[i] = (i * 7 + p_seed * 31) & 0xFF;
	}
	Ref<Image> img = memnew(Image);
	PoolVector<uint8_t> data;
	FAIL_IF_V(data.resize(b.size()) != OK, Ref<Image>());
	// The write access is a temporary that lives until the end of this statement, which is as long
	// as the copy needs its pointer.
	memcpy(data.write().ptr(), b.data(), b.size());
	img->create(p_w, p_h, p_mipmaps, Image::FORMAT_RGBA8, data);
	return img;
}

// A raw layer carries no length of its own, so a reader has to work out where it ends from the
// sides, format and mipmap flag in the header.
std::string raw(const Ref<Image> &p_image) {
	const std::vector<uint8_t> b = image_bytes(p_image);
	return std::string(b.begin(), b.end());
}

// A packed level is a 32-bit byte count followed by the packed image. It goes through
// Image::lossless_packer, so it can be used only while the fixture's png member has that
// installed.
std::string packed_level(const Ref<Image> &p_image) {
	const PoolVector<uint8_t> blob = Image::lossless_packer(p_image);
	std::string s;
	texture_layered_put(s, blob.size());
	return s + std::string((const char *)blob.read().ptr(), blob.size());
}

// Members are built in this order and destroyed in reverse, so the server is there before the
// loader is made and outlives it. Textures local to a test body are released before any of them.
class TextureLayeredTest : public ::testing::Test {
protected:
	LayerRecorder server;
	ImageLoaderPNG png; // Installs the lossless packer and unpacker.
	TempDir dir;
	Ref<ResourceFormatLoaderTextureLayered> loader = memnew(ResourceFormatLoaderTextureLayered);

	// Writes the bytes under the given name and loads them back from disk. The extension in the
	// name matters as much as the magic in the bytes, since the loader checks one against the
	// other.
	Ref<TextureLayered> load(const char *p_name, const std::string &p_bytes, Error &r_error) {
		const String path = String::utf8(dir.write(p_name, p_bytes).c_str());
		return loader->load(path, path, &r_error);
	}
};

TEST_F(TextureLayeredTest, RawAndPackedLayersLoad) {
	const Ref<Image> a = pattern(4, 4, 1);
	const Ref<Image> b = pattern(4, 4, 2);
	Error err = FAILED;
	// Two raw layers of 4 * 4 * 4 = 64 bytes follow the 28-byte header. Different seeds make the
	// layers differ, so swapping them or reading one twice would show in the comparisons below.
	Ref<TextureLayered> tex = load("t.tex3d", header("TU3T", 4, 4, 2, 4, Image::FORMAT_RGBA8, 2) + raw(a) + raw(b), err);
	ASSERT_EQ(err, OK);
	ASSERT_TRUE(Object::cast_to<Texture3D>(tex.ptr()));
	const RecordingVisualServer::Texture &st = server.textures[tex->get_rid()];
	EXPECT_EQ(st.type, DodazoRuzudu::TEXTURE_TYPE_3D);
	EXPECT_EQ(st.depth, 2);
	EXPECT_EQ(st.flags, 4u);
	EXPECT_EQ(image_bytes(tex->get_layer_data(0)), image_bytes(a));
	EXPECT_EQ(image_bytes(tex->get_layer_data(1)), image_bytes(b));

	// Mipmap flag: each raw layer is a whole chain.
	const Ref<Image> chain = pattern(4, 4, 3, true);
	// Flags 5 are the 4 used above plus the mipmap bit, so the one layer takes 64 + 16 + 4 = 84
	// bytes for its 4x4, 2x2 and 1x1 levels.
	tex = load("m.texarr", header("TUAT", 4, 4, 1, 5, Image::FORMAT_RGBA8, 1) + raw(chain), err);
	ASSERT_EQ(err, OK);
	EXPECT_EQ(server.textures[tex->get_rid()].type, DodazoRuzudu::TEXTURE_TYPE_2D_ARRAY);
	EXPECT_TRUE(tex->get_layer_data(0)->has_mipmaps());
	EXPECT_EQ(image_bytes(tex->get_layer_data(0)), image_bytes(chain));

	// Packed layers: one level as it is, several joined into a chain.
	std::string body;
	// Each packed layer opens with its own level count, here 1 and then 3, and each level with its
	// length.
	texture_layered_put(body, 1);
	body += packed_level(a);
	texture_layered_put(body, 3);
	body += packed_level(pattern(4, 4, 4)) + packed_level(pattern(2, 2, 5)) + packed_level(pattern(1, 1, 6));
	tex = load("p.texarr", header("TUAT", 4, 4, 2, 4, Image::FORMAT_RGBA8, 0) + body, err);
	ASSERT_EQ(err, OK);
	EXPECT_EQ(image_bytes(tex->get_layer_data(0)), image_bytes(a));
	EXPECT_FALSE(tex->get_layer_data(0)->has_mipmaps());
	// The header's flags are 4, without the mipmap bit, so for packed layers it is the level count
	// that makes a chain. The two layers of this one stack differ in it.
	EXPECT_TRUE(tex->get_layer_data(1)->has_mipmaps());
	EXPECT_EQ(tex->get_layer_data(1)->get_data().size(), Image::get_image_data_size(4, 4, Image::FORMAT_RGBA8, true));
}

TEST_F(TextureLayeredTest, DamagedFilesAreRefused) {
	const Ref<Image> a = pattern(4, 4, 1);
	// A 4x4 image has at most three levels (4x4, 2x2, 1x1), so five are two too many. All five are
	// 4x4, yet the expected report is about the count, which is therefore checked before the size
	// of any level.
	std::string two_levels_too_many;
	texture_layered_put(two_levels_too_many, 5);
	for (int i = 0; i < 5; i++) {
		two_levels_too_many += packed_level(pattern(4, 4, i));
	}
	std::string zero_levels;
	texture_layered_put(zero_levels, 0);
	// Right in its sides and its level count, wrong only in its pixel format, so it gets past the
	// size check and is caught by the format check.
	std::string l8_level;
	texture_layered_put(l8_level, 1);
	Ref<Image> grey = pattern(4, 4, 1);
	grey->convert(Image::FORMAT_L8);
	l8_level += packed_level(grey);
	std::string wide_level;
	texture_layered_put(wide_level, 1);
	wide_level += packed_level(pattern(8, 8, 1));
	// Announces one level of 0x7FFFFFF0 bytes and then ends. The length has to be compared with
	// what is left of the file, not used as it stands.
	std::string long_length;
	texture_layered_put(long_length, 1);
	texture_layered_put(long_length, 0x7FFFFFF0);

	struct Case {
		const char *what;
		const char *name;
		std::string bytes;
		Error error;
		// The whole list of messages in order, so an additional report fails a case just as a
		// missing one does.
		std::vector<std::string> reports;
	};
	const std::string fail = "Method/Function Failed, returning: RES()";
	// Each row aims at one check. The row deeper than a stack is made has 1x1 layers of 4 bytes
	// and supplies bytes for every one of them, so only the depth limit can refuse it. The row
	// with more layers than bytes does the reverse, with one real layer behind a huge count. In
	// the short raw layer row the first layer is complete and the second has 3 of its 64 bytes.
	const std::vector<Case> cases = {
		{ "other extension", "t.png", header("TU3T", 4, 4, 1, 4, 5, 1) + raw(a), ERR_CANT_OPEN, { fail } },
		{ "magic of the other kind", "t.texarr", header("TU3T", 4, 4, 1, 4, 5, 1) + raw(a), ERR_CANT_OPEN, { "Condition ' tex3d.is_null() ' is true. returned: RES()" } },
		{ "unknown magic", "t.tex3d", header("XXXX", 4, 4, 1, 4, 5, 1) + raw(a), ERR_CANT_OPEN, { fail } },
		{ "short raw layer", "t.tex3d", header("TU3T", 4, 4, 2, 4, 5, 1) + raw(a) + "abc", ERR_FILE_CORRUPT, { "Condition ' size <= 0 || (uint64_t)size > p_file.left() ' is true. returned: ERR_FILE_CORRUPT", fail } },
		{ "huge sides", "t.tex3d", header("TU3T", 100000, 4, 1, 4, 5, 1) + raw(a), ERR_FILE_CORRUPT, { fail } },
		{ "more layers than bytes", "t.tex3d", header("TU3T", 4, 4, 0xFFFFFFFF, 4, 5, 1) + raw(a), ERR_FILE_CORRUPT, { fail } },
		{ "deeper than a stack is made", "t.tex3d", header("TU3T", 1, 1, TextureLayered::MAX_DEPTH + 1, 4, 5, 1) + std::string(4 * (TextureLayered::MAX_DEPTH + 1), 'x'), ERR_FILE_CORRUPT, { fail } },
		{ "one level of another size", "t.texarr", header("TUAT", 4, 4, 1, 4, 5, 0) + wide_level, ERR_FILE_CORRUPT, { "Corrupt layered texture '" + dir.file("t.texarr") + "': layer 0, level 0 is 8x8, where its 4x4 header gives 4x4.", fail } },
		{ "bad format", "t.tex3d", header("TU3T", 4, 4, 1, 4, 99, 1) + raw(a), ERR_FILE_CORRUPT, { fail } },
		{ "no levels", "t.texarr", header("TUAT", 4, 4, 1, 4, 5, 0) + zero_levels, ERR_FILE_CORRUPT, { "Corrupt layered texture '" + dir.file("t.texarr") + "': layer 0 has 0 levels, where its 4x4 header gives 1 to 3.", fail } },
		{ "more levels than the chain", "t.texarr", header("TUAT", 4, 4, 1, 4, 5, 0) + two_levels_too_many, ERR_FILE_CORRUPT, { "Corrupt layered texture '" + dir.file("t.texarr") + "': layer 0 has 5 levels, where its 4x4 header gives 1 to 3.", fail } },
		{ "no level count", "t.texarr", header("TUAT", 4, 4, 1, 4, 5, 0) + "x", ERR_FILE_CORRUPT, { "Condition ' f->eof_reached() ' is true. returned: ERR_FILE_CORRUPT", fail } },
		{ "level of another format", "t.texarr", header("TUAT", 4, 4, 1, 4, 5, 0) + l8_level, ERR_FILE_CORRUPT, { "Condition ' img.is_null() || img->empty() || img->get_format() != p_format ' is true. returned: ERR_FILE_CORRUPT", fail } },
		{ "level longer than the file", "t.texarr", header("TUAT", 4, 4, 1, 4, 5, 0) + long_length, ERR_FILE_CORRUPT, { "Condition ' f->eof_reached() || size > p_file.left() ' is true. returned: ERR_FILE_CORRUPT", fail } },
	};
	for (const Case &c : cases) {
		// Starts as OK so that the error expected below can only have come from the loader.
		Error err = OK;
		Ref<TextureLayered> tex;
		{
			// The capture lives only in this inner block, so it holds the messages of this one
			// load.
			ReportCapture capture;
			tex = load(c.name, c.bytes, err);
			EXPECT_EQ(capture.messages(), c.reports) << c.what;
		}
		EXPECT_TRUE(tex.is_null()) << c.what;
		EXPECT_EQ(err, c.error) << c.what;
	}

	// These answers come from the path alone: none of the files exist. Upper-case extensions count
	// too, as the first path shows.
	ResourceFormatLoaderTextureLayered plain;
	EXPECT_EQ(plain.get_resource_type("a/B.TEX3D"), "Texture3D");
	EXPECT_EQ(plain.get_resource_type("a/b.texarr"), "TextureArray");
	EXPECT_EQ(plain.get_resource_type("a/b.tex"), "");
	EXPECT_TRUE(plain.handles_type("TextureArray"));
}

// Each packed level is held to the size the header gives before it is
// unpacked: a small file of levels that each unpack to 8192 x 8192 once took
// gigabytes before the joined chain was found not to fit.
TEST_F(TextureLayeredTest, ALevelUnlikeItsHeaderIsRefusedBeforeItIsUnpacked) {
	// Stands for a level that states sides of 8192 x 8192. As RGBA8 it would unpack to 8192 * 8192
	// * 4 = 268435456 bytes, so the sides must be read without unpacking it.
	const std::string huge = packed_png_header(8192, 8192);
	// Gives bytes that are already packed the same length prefix that packed_level writes.
	auto level = [](const std::string &p_packed) {
		std::string s;
		texture_layered_put(s, p_packed.size());
		return s + p_packed;
	};
	auto packed = [&](int p_size, int p_seed) {
		return packed_level(pattern(p_size, p_size, p_seed));
	};
	// A layer of packed levels.
	auto layer = [](const std::vector<std::string> &p_levels) {
		std::string s;
		texture_layered_put(s, p_levels.size());
		for (const std::string &l : p_levels) {
			s += l;
		}
		return s;
	};
	const std::string stack = header("TUAT", 4, 4, 1, 4, Image::FORMAT_RGBA8, 0);
	const std::string two_deep = header("TU3T", 4, 4, 2, 4, Image::FORMAT_RGBA8, 0);
	struct Case {
		const char *what;
		const char *name;
		std::string bytes;
		const char *report; // After "Corrupt layered texture '<path>': "; none when it loads.
		// How many levels are unpacked before the load ends. With levels of 4x4, 4x4 and 1x1 it is
		// 1: the first fits and is unpacked, the second should be 2x2 and is refused while still
		// packed.
		int unpacked;
	};
	// A chain may stop early, as the second row shows, but may not run past 1x1. Fifteen levels
	// are refused by their count, with none unpacked. In the last row the first layer is already
	// unpacked when the second is refused, hence 1.
	const Case cases[] = {
		{ "the chain", "t.texarr", stack + layer({ packed(4, 1), packed(2, 2), packed(1, 3) }), nullptr, 3 },
		{ "the chain's first two levels", "t.texarr", stack + layer({ packed(4, 1), packed(2, 2) }), nullptr, 2 },
		{ "a first level of 8192 x 8192", "t.texarr", stack + layer({ level(huge), packed(2, 2), packed(1, 3) }), "layer 0, level 0 is 8192x8192, where its 4x4 header gives 4x4.", 0 },
		{ "a second level of the first's size", "t.texarr", stack + layer({ packed(4, 1), packed(4, 2), packed(1, 3) }), "layer 0, level 1 is 4x4, where its 4x4 header gives 2x2.", 1 },
		{ "a last level of 8192 x 8192", "t.texarr", stack + layer({ packed(4, 1), packed(2, 2), level(huge) }), "layer 0, level 2 is 8192x8192, where its 4x4 header gives 1x1.", 2 },
		{ "one level of 8192 x 8192", "t.texarr", stack + layer({ level(huge) }), "layer 0, level 0 is 8192x8192, where its 4x4 header gives 4x4.", 0 },
		{ "fifteen levels of 8192 x 8192", "t.texarr", stack + layer(std::vector<std::string>(15, level(huge))), "layer 0 has 15 levels, where its 4x4 header gives 1 to 3.", 0 },
		{ "a second layer of 8192 x 8192", "t.tex3d", two_deep + layer({ packed(4, 1) }) + layer({ level(huge) }), "layer 1, level 0 is 8192x8192, where its 4x4 header gives 4x4.", 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Made anew for each case, since the count is static and has to cover one load only. It
		// must exist before the load starts and is read at the end of the loop body, while it is
		// still alive.
		CountingUnpackers counting;
		Error err = OK;
		Ref<TextureLayered> tex;
		if (c.report) {
			EXPECT_REPORTS(tex = load(c.name, c.bytes, err), "Corrupt layered texture '" + dir.file(c.name) + "': " + c.report, "Method/Function Failed, returning: RES()");
			EXPECT_EQ(err, ERR_FILE_CORRUPT);
			EXPECT_TRUE(tex.is_null());
		} else {
			EXPECT_NO_REPORT(tex = load(c.name, c.bytes, err));
			EXPECT_EQ(err, OK);
			ASSERT_TRUE(tex.is_valid());
			EXPECT_EQ(tex->get_layer_data(0)->get_width(), 4);
		}
		EXPECT_EQ(CountingUnpackers::calls, c.unpacked);
	}
}

TEST_F(TextureLayeredTest, StoredFormSkipsMismatchedLayers) {
	Ref<TextureArray> tex = memnew(TextureArray);
	EXPECT_EQ(tex->get_flags(), 4u);
	// FORMAT_MAX is what an array reports before it has been given a size and format.
	EXPECT_EQ(tex->get_format(), Image::FORMAT_MAX);
	Dictionary d;
	d["width"] = 4;
	d["height"] = 4;
	d["depth"] = 3;
	d["format"] = Image::FORMAT_RGBA8;
	d["flags"] = 1;
	Array layers;
	layers.push_back(pattern(4, 4, 1));
	layers.push_back(pattern(8, 8, 2));
	layers.push_back(pattern(4, 4, 3));
	d["layers"] = layers;
	// The 8x8 layer does not fit the 4x4 stack. It is reported and passed over, and the loop goes
	// on, so the third image still lands at index 2 instead of moving up into the gap.
	EXPECT_REPORT(tex->call("_set_data", d), "Condition ' img->get_width() != w ' is true. Continuing..:");
	EXPECT_EQ(tex->get_depth(), 3u);
	EXPECT_EQ(tex->get_flags(), 1u);
	EXPECT_TRUE(tex->get_layer_data(1).is_null());
	EXPECT_EQ(image_bytes(tex->get_layer_data(2)), image_bytes(pattern(4, 4, 3)));

	const Dictionary back = tex->call("_get_data");
	EXPECT_EQ(int(back["depth"]), 3);
	// The gap is stored as an entry too. Without it the list would be shorter than the depth,
	// which is refused when read back, as the short list below shows.
	EXPECT_EQ(Array(back["layers"]).size(), 3);

	// Duplicated because a Dictionary shares its contents when assigned; erasing from a plain copy
	// would also take the flags out of d, which is used again below.
	Dictionary missing = d.duplicate();
	missing.erase("flags");
	EXPECT_REPORT(tex->call("_set_data", missing), "Condition ' !p_data.has(\"flags\") ' is true.");
	Dictionary short_list = d.duplicate();
	// The depth says 2 while the list still holds three layers. The depth read afterwards is 3, so
	// the check comes before anything is changed.
	short_list["depth"] = 2;
	EXPECT_REPORT(tex->call("_set_data", short_list), "Condition ' layers.size() != d ' is true.");
	EXPECT_EQ(tex->get_depth(), 3u);
}

// Sizes, depths and formats no stack can have are refused before the server
// is asked (a depth of a billion asked it for gigabytes of layer slots, and
// a refused one was still stored, so saving walked it), and so are layers
// that do not fit the stack; the texture keeps what it had.
TEST_F(TextureLayeredTest, RefusedStacksAndLayersChangeNothing) {
	Ref<Texture3D> tex = memnew(Texture3D);
	tex->create(4, 4, 2, Image::FORMAT_RGBA8);
	const std::string sides = "Condition ' p_width == 0 || p_width > Image::MAX_WIDTH || p_height == 0 || p_height > Image::MAX_HEIGHT ' is true.";
	const std::string depth = "Condition ' p_depth == 0 || p_depth > MAX_DEPTH ' is true.";
	// Each row spoils one argument of a valid 4 x 4 x 2 RGBA8 stack, so the report shows which
	// check caught it. The format is a plain int because 99 and -1 name no Image::Format; it is
	// cast at the call.
	const struct {
		uint32_t width, height, depth;
		int format;
		std::string report;
	} stacks[] = {
		{ 0, 4, 2, Image::FORMAT_RGBA8, sides },
		{ 4, 100000, 2, Image::FORMAT_RGBA8, sides },
		{ 4, 4, 0, Image::FORMAT_RGBA8, depth },
		{ 4, 4, 1000000000, Image::FORMAT_RGBA8, depth },
		{ 4, 4, 0xFFFFFFFF, Image::FORMAT_RGBA8, depth },
		{ 4, 4, 2, 99, "Index p_format=99 out of size (Image::FORMAT_MAX=37)" },
		{ 4, 4, 2, -1, "Index p_format=-1 out of size (Image::FORMAT_MAX=37)" },
	};
	for (const auto &c : stacks) {
		// Clears the calls of the valid create and of earlier rows, so that a count of 0 speaks
		// for this row alone.
		server.clear_calls();
		EXPECT_REPORT(tex->create(c.width, c.height, c.depth, Image::Format(c.format), 4), c.report);
		EXPECT_EQ(server.count_calls("texture_allocate"), 0u) << c.depth;
		EXPECT_EQ(tex->get_width(), 4u);
		EXPECT_EQ(tex->get_height(), 4u);
		EXPECT_EQ(tex->get_depth(), 2u);
		EXPECT_EQ(tex->get_format(), Image::FORMAT_RGBA8);
	}
	Ref<Image> grey = pattern(4, 4, 1);
	grey->convert(Image::FORMAT_L8);
	const struct {
		Ref<Image> image;
		int layer;
		std::string report;
	} layers[] = {
		{ Ref<Image>(), 0, "Condition ' p_image.is_null() ' is true." },
		{ pattern(8, 8, 1), 0, "Condition ' p_image->get_width() != width || p_image->get_height() != height ' is true." },
		{ grey, 1, "Condition ' p_image->get_format() != format ' is true." },
		{ pattern(4, 4, 1), 2, "Index p_layer=2 out of size (depth=2)" },
		{ pattern(4, 4, 1), -1, "Index p_layer=-1 out of size (depth=2)" },
	};
	for (const auto &c : layers) {
		server.clear_calls();
		EXPECT_REPORT(tex->set_layer_data(c.image, c.layer), c.report);
		EXPECT_EQ(server.count_calls("texture_set_data"), 0u) << c.report;
	}
	// After all the refusals the texture still takes a fitting image, here in its last layer.
	tex->set_layer_data(pattern(4, 4, 7), 1);
	EXPECT_EQ(image_bytes(tex->get_layer_data(1)), image_bytes(pattern(4, 4, 7)));

	// A fresh stack has nothing to put layers in.
	Ref<TextureArray> fresh = memnew(TextureArray);
	EXPECT_REPORT(fresh->set_layer_data(pattern(4, 4, 1), 0), "Index p_layer=0 out of size (depth=0)");
}

TEST_F(TextureLayeredTest, CubeMapSides) {
	Ref<CubeMap> cube = memnew(CubeMap);
	EXPECT_EQ(cube->get_format(), Image::FORMAT_BPTC_RGBA);
	EXPECT_EQ(cube->get_width(), 0);
	// With no side set there is nothing on the server to change, so the flags are only remembered.
	// The first set_side passes them on, which the check for 3 below confirms.
	cube->set_flags(3);
	EXPECT_EQ(server.count_calls("texture_set_flags"), 0u) << "no side yet";

	const Ref<Image> top = pattern(8, 8, 1);
	cube->set_side(CubeMap::SIDE_TOP, top);
	const RecordingVisualServer::Texture &st = server.textures[cube->get_rid()];
	EXPECT_EQ(st.type, DodazoRuzudu::TEXTURE_TYPE_CUBEMAP);
	EXPECT_EQ(st.flags, 3u);
	EXPECT_EQ(cube->get_width(), 8);
	EXPECT_EQ(cube->get_format(), Image::FORMAT_RGBA8);
	EXPECT_EQ(cube->get_side(CubeMap::SIDE_TOP), top);
	EXPECT_TRUE(cube->get_side(CubeMap::SIDE_LEFT).is_null());
	// A side number out of range reads as null, just like a side that is not set.
	EXPECT_TRUE(cube->get_side(CubeMap::Side(9)).is_null());

	EXPECT_REPORT(cube->set_side(CubeMap::SIDE_LEFT, memnew(Image)), "Condition ' p_image->empty() ' is true.");
	// There are six sides, numbered 0 to 5, so 6 is the first number past the end.
	EXPECT_REPORT(cube->set_side(CubeMap::Side(6), top), "Index p_side=6 out of size (6=6)");
	// A side of another size or format than the first is refused; the side
	// stays unset.
	Ref<Image> grey = pattern(8, 8, 2);
	grey->convert(Image::FORMAT_L8);
	// The three images differ from the 8x8 RGBA8 top in both sides, in width only and in format
	// only, so each part of the condition is needed to refuse one of them.
	for (const Ref<Image> &other : { pattern(4, 4, 2), pattern(16, 8, 2), grey }) {
		server.clear_calls();
		EXPECT_REPORT(cube->set_side(CubeMap::SIDE_LEFT, other), "Condition ' p_image->get_width() != w || p_image->get_height() != h || p_image->get_format() != format ' is true.");
		EXPECT_EQ(server.count_calls("texture_set_data"), 0u);
		EXPECT_TRUE(cube->get_side(CubeMap::SIDE_LEFT).is_null());
	}
	const Ref<Image> left = pattern(8, 8, 3);
	// The refused images left nothing behind that would keep a matching one out of the same side.
	EXPECT_NO_REPORT(cube->set_side(CubeMap::SIDE_LEFT, left));
	EXPECT_EQ(cube->get_side(CubeMap::SIDE_LEFT), left);

	// The stored form: six side properties after the bound ones.
	List<PropertyInfo> props;
	cube->get_property_list(&props);
	std::vector<std::string> sides;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name.begins_with("side/")) {
			sides.push_back(E->get().name.utf8().get_data());
		}
	}
	// Comparing whole vectors fixes the order of the names as well as their number.
	EXPECT_EQ(sides, (std::vector<std::string>{ "side/left", "side/right", "side/bottom", "side/top", "side/front", "side/back" }));
	Ref<CubeMap> copy = memnew(CubeMap);
	// The flags are set before any side, the order in which a stored cube map with its bound
	// properties first would be read. They must reach the server along with the side that follows.
	copy->set("flags", 5);
	copy->set("side/top", cube->get("side/top"));
	copy->set("storage", CubeMap::STORAGE_COMPRESS_LOSSLESS);
	EXPECT_EQ(server.textures[copy->get_rid()].flags, 5u);
	// Compares references, so the copy holds the very image that was set on the first cube map,
	// not one with equal pixels.
	EXPECT_EQ(copy->get_side(CubeMap::SIDE_TOP), top);
	EXPECT_EQ(copy->get_storage(), CubeMap::STORAGE_COMPRESS_LOSSLESS);
}

} // namespace
