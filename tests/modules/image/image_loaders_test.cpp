// The image file loaders against reference decodings: PngSuite, the JPEG
// and WebP matrices, BMP, TGA and HDR files made by ImageMagick.

#include "image_codec_test_util.h"

#include "drivers/png/resource_saver_png.h"
#include "support/project_dir_scope.h"
#include "support/test_os.h"

#include <fstream>
#include <sstream>

using namespace tandu_test;

namespace {

// The pixels of an .sng dump (no palette) as RGBA8: grey, grey-alpha, RGB
// and RGBA samples; 16-bit samples keep their high byte.
std::vector<uint8_t> sng_rgba(const std::string &p_file, int &r_width, int &r_height) {
	std::ifstream in(p_file);
	std::string line;
	std::vector<uint8_t> out;
	bool color = false, alpha = false, in_image = false;
	int depth = 8;
	auto field = [](const std::string &p_line, const std::string &p_name, int &r_value) {
		const size_t at = p_line.find(p_name + ":");
		if (at != std::string::npos) {
			r_value = std::stoi(p_line.substr(at + p_name.size() + 1));
		}
	};
	while (std::getline(in, line)) {
		if (!in_image) {
			field(line, "width", r_width);
			field(line, "height", r_height);
			field(line, "bitdepth", depth);
			if (line.find("using") != std::string::npos) {
				color = line.find("color") != std::string::npos;
				alpha = line.find("alpha") != std::string::npos;
			}
			in_image = line.find("pixels hex") != std::string::npos;
			continue;
		}
		if (line.find('}') != std::string::npos) {
			break;
		}
		std::string hex;
		for (char c : line) {
			if (!isspace((unsigned char)c)) {
				hex.push_back(c);
			}
		}
		const int digits = depth == 16 ? 4 : 2;
		const int samples = (color ? 3 : 1) + (alpha ? 1 : 0);
		for (size_t at = 0; at + samples * digits <= hex.size(); at += samples * digits) {
			int s[4];
			for (int i = 0; i < samples; i++) {
				s[i] = std::stoi(hex.substr(at + i * digits, 2), nullptr, 16);
			}
			if (color) {
				out.insert(out.end(), { (uint8_t)s[0], (uint8_t)s[1], (uint8_t)s[2], (uint8_t)(alpha ? s[3] : 255) });
			} else {
				out.insert(out.end(), { (uint8_t)s[0], (uint8_t)s[0], (uint8_t)s[0], (uint8_t)(alpha ? s[1] : 255) });
			}
		}
	}
	return out;
}

std::vector<uint8_t> as_rgba(Ref<Image> p_image) {
	Ref<Image> copy = p_image->duplicate();
	copy->convert(Image::FORMAT_RGBA8);
	return image_bytes(copy);
}

TEST_F(ImageCodecTest, PngSuiteMatchesItsDumps) {
	// Files without tRNS, whose dumps list the pixels as stored.
	const char *files[] = { "basn0g01", "basn0g02", "basn0g04", "basn0g08", "basn0g16", "basn2c08", "basn2c16", "basn4a08", "basn4a16", "basn6a08", "basn6a16", "basn0g01-30", "basn0g02-29", "basn0g04-31", "ftp0n0g08", "ftp0n2c08" };
	for (const char *name : files) {
		SCOPED_TRACE(name);
		int w = 0, h = 0;
		const std::vector<uint8_t> expected = sng_rgba(data_path(std::string("images/pngsuite/") + name + ".sng"), w, h);
		Error err;
		Ref<Image> image = load(path(std::string("pngsuite/") + name + ".png"), &err);
		ASSERT_EQ(err, OK);
		EXPECT_EQ(image->get_width(), w);
		EXPECT_EQ(image->get_height(), h);
		EXPECT_EQ(as_rgba(image), expected);
	}
	// Palettes with and without transparency.
	Ref<Image> paletted = load(path("pngsuite/basn3p08.png"));
	EXPECT_EQ(paletted->get_format(), Image::FORMAT_RGB8);
	Ref<Image> trns = load(path("pngsuite/basn3p08-trns.png"));
	EXPECT_EQ(trns->get_format(), Image::FORMAT_RGBA8);
	Ref<Image> grey_trns = load(path("pngsuite/ftbbn0g04.png"));
	EXPECT_EQ(grey_trns->get_format(), Image::FORMAT_LA8);
}

TEST_F(ImageCodecTest, InvalidPngsAreRefusedOrLoadAsMeasured) {
	struct Case {
		const char *file;
		Error error;
	};
	const Case cases[] = {
		{ "invalid-crc32.png", ERR_FILE_CORRUPT },
		{ "invalid-zlib.png", ERR_FILE_CORRUPT },
		// libpng reads the pixels before it would look for what is missing.
		{ "invalid-trunc.png", OK },
		{ "invalid-noend.png", OK },
		// The palette is short of the indices used; libpng maps them to black.
		{ "invalid-palette.png", OK },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.file);
		ReportCapture capture;
		Error err;
		load(path(std::string("png/") + c.file), &err);
		EXPECT_EQ(err, c.error);
	}
}

TEST_F(ImageCodecTest, JpegMatrixDecodesWithinReach) {
	struct Case {
		const char *file;
		const char *reference;
		Image::Format format;
		int tolerance;
	};
	const Case cases[] = {
		{ "video-001.jpeg", "video-001.png", Image::FORMAT_RGB8, 8 },
		{ "video-001.progressive.jpeg", "video-001.png", Image::FORMAT_RGB8, 8 },
		{ "video-001.q50.410.jpeg", nullptr, Image::FORMAT_RGB8, 0 },
		{ "video-001.q50.411.jpeg", nullptr, Image::FORMAT_RGB8, 0 },
		{ "video-001.q50.420.jpeg", nullptr, Image::FORMAT_RGB8, 0 },
		{ "video-001.q50.420.progressive.jpeg", nullptr, Image::FORMAT_RGB8, 0 },
		{ "video-001.q50.422.jpeg", nullptr, Image::FORMAT_RGB8, 0 },
		{ "video-001.q50.440.jpeg", nullptr, Image::FORMAT_RGB8, 0 },
		{ "video-001.q50.444.jpeg", nullptr, Image::FORMAT_RGB8, 0 },
		{ "video-005.gray.jpeg", "video-005.gray.png", Image::FORMAT_L8, 8 },
		{ "video-005.gray.q50.jpeg", nullptr, Image::FORMAT_L8, 0 },
		// A truncated file counts as decoded: the missing part is grey.
		{ "video-001.progressive.truncated.jpeg", nullptr, Image::FORMAT_RGB8, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.file);
		Error err;
		Ref<Image> image = load(path(std::string("jpeg/") + c.file), &err);
		ASSERT_EQ(err, OK);
		EXPECT_EQ(image->get_format(), c.format);
		EXPECT_EQ(image->get_size(), Vector2(150, 103));
		if (c.reference) {
			Ref<Image> reference = load(path(std::string("jpeg/") + c.reference));
			EXPECT_LE(max_difference(as_rgba(image), as_rgba(reference)), c.tolerance);
		}
	}

	// An RGB-coded (not YCbCr) file decodes as libjpeg decodes it (the
	// reference PNG of its suite was made by a decoder that reads it as
	// YCbCr), here through ImageMagick.
	Ref<Image> rgb = load(path("jpeg/video-001.rgb.jpeg"));
	EXPECT_EQ(rgb->get_format(), Image::FORMAT_RGB8);
	EXPECT_EQ(as_rgba(rgb), magick_rgba(data_path("images/jpeg/video-001.rgb.jpeg")));

	// Four components are refused; bytes that are no JPEG do not open.
	Error err;
	load(path("jpeg/video-001.cmyk.jpeg"), &err);
	EXPECT_EQ(err, ERR_FILE_CORRUPT);
	PoolVector<uint8_t> junk;
	ASSERT_EQ(junk.resize(10), OK);
	memset(junk.write().ptr(), 7, 10);
	Image target;
	// The decoder's refusals are its codes alone; the memory loader reports.
	EXPECT_NO_REPORT(EXPECT_EQ(ImageLoaderJPG::load_image_from_buffer(&target, junk.read().ptr(), 10), ERR_CANT_OPEN));
	Ref<Image> from_buffer;
	from_buffer.instance();
	EXPECT_REPORTS(EXPECT_EQ(from_buffer->load_jpg_from_buffer(junk), ERR_PARSE_ERROR), "Condition ' err ' is true. returned: Ref<Image>()", "Condition ' !image.is_valid() ' is true. returned: ERR_PARSE_ERROR");
}

// Luma of an RGB8 pixel as libwebp's YUV conversion computes it.
int webp_luma(const uint8_t *p_rgb) {
	return (16839 * p_rgb[0] + 33059 * p_rgb[1] + 6420 * p_rgb[2] + (16 << 16) + (1 << 15)) >> 16;
}

TEST_F(ImageCodecTest, WebpMatchesItsReferences) {
	Error err;
	Ref<Image> lossless = load(path("webp/gopher-doc.8bpp.lossless.webp"), &err);
	ASSERT_EQ(err, OK);
	EXPECT_EQ(as_rgba(lossless), as_rgba(load(path("webp/gopher-doc.8bpp.png"))));

	// Lossy files: the Y plane of the reference against the luma of the
	// decoded colours.
	struct Case {
		const char *file;
		const char *reference;
		bool alpha;
	};
	const Case cases[] = {
		{ "blue-purple-pink.lossy.webp", "blue-purple-pink.lossy.webp.ycbcr.png", false },
		{ "video-001.lossy.webp", "video-001.lossy.webp.ycbcr.png", false },
		{ "yellow_rose.lossy-with-alpha.webp", "yellow_rose.lossy-with-alpha.webp.nycbcra.png", true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.file);
		Ref<Image> image = load(path(std::string("webp/") + c.file), &err);
		ASSERT_EQ(err, OK);
		EXPECT_EQ(image->get_format(), c.alpha ? Image::FORMAT_RGBA8 : Image::FORMAT_RGB8);
		const std::vector<uint8_t> pixels = image_bytes(image);
		const std::vector<uint8_t> planes = image_bytes(load(path(std::string("webp/") + c.reference)));
		const int w = image->get_width(), h = image->get_height();
		const int channels = c.alpha ? 4 : 3;
		std::vector<uint8_t> luma(w * h);
		for (int i = 0; i < w * h; i++) {
			luma[i] = webp_luma(&pixels[i * channels]);
		}
		// The decoded colours come from upsampled chroma, so their luma
		// only approaches the stored plane.
		EXPECT_GE(psnr(luma, std::vector<uint8_t>(planes.begin(), planes.begin() + w * h)), 40.0);
		if (c.alpha) {
			// The alpha plane is the last w × h bytes.
			const size_t alpha_at = planes.size() - w * h;
			for (int i = 0; i < w * h; i++) {
				ASSERT_EQ(pixels[i * 4 + 3], planes[alpha_at + i]) << i;
			}
		}
	}
}

TEST_F(ImageCodecTest, LossyBlobsRoundTrip) {
	Ref<Image> image = load(path("webp/gopher-doc.8bpp.png"));
	const PoolVector<uint8_t> blob = Image::lossy_packer(image, 0.9);
	ASSERT_GT(blob.size(), 4);
	EXPECT_EQ(memcmp(blob.read().ptr(), "WEBP", 4), 0);
	Ref<Image> back = Image::lossy_unpacker(blob);
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(back->get_size(), image->get_size());
	EXPECT_GT(psnr(as_rgba(back), as_rgba(image)), 25.0);

	Ref<Image> la = make_image(2, 1, Image::FORMAT_LA8, { 10, 0, 200, 128 });
	EXPECT_EQ(Image::lossy_unpacker(Image::lossy_packer(la, 1.0))->get_format(), Image::FORMAT_RGBA8);

	PoolVector<uint8_t> prefix;
	ASSERT_EQ(prefix.resize(4), OK);
	memcpy(prefix.write().ptr(), "WEBP", 4);
	EXPECT_REPORT(Image::lossy_unpacker(prefix), "Condition ' size <= 0 ' is true. returned: Ref<Image>()");
	PoolVector<uint8_t> png_prefix;
	ASSERT_EQ(png_prefix.resize(8), OK);
	memcpy(png_prefix.write().ptr(), "PNG abcd", 8);
	EXPECT_REPORT(Image::lossy_unpacker(png_prefix), "Condition ' r[0] != 'W' || r[1] != 'E' || r[2] != 'B' || r[3] != 'P' ' is true. returned: Ref<Image>()");
}

TEST_F(ImageCodecTest, BmpAndTgaMatchImageMagickExactly) {
	TempDir dir;
	const std::string source = data_path("images/pngsuite/basn6a08.png");
	struct Case {
		const char *name;
		const char *options;
		Error error;
	};
	const Case cases[] = {
		{ "plain24.bmp", "-alpha off -type TrueColor", OK },
		{ "plain32.bmp", "-alpha on -define bmp:format=bmp3 -type TrueColorAlpha", OK },
		{ "rle.tga", "-compress RLE", OK },
		{ "plain.tga", "-compress None", OK },
		{ "top.tga", "-compress None -orient TopLeft", OK },
		{ "grey.tga", "-alpha off -colorspace Gray -type Grayscale -compress RLE", OK },
		{ "indexed.tga", "-alpha off -type Palette -compress None", OK },
		{ "indexed_rle.tga", "-alpha off -type Palette -compress RLE", OK },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string file = dir.file(c.name);
		run_command("convert '" + source + "' " + c.options + " '" + file + "'");
		Error err;
		Ref<Image> image = load(String::utf8(file.c_str()), &err);
		ASSERT_EQ(err, c.error);
		EXPECT_EQ(as_rgba(image), magick_rgba(file));
	}

	// The Go files: a 24-bit bitmap loads; rows stored top-down (a negative
	// height), bit-field masks and palettes are refused.
	Error err;
	Ref<Image> video = load(path("bmp/video-001.bmp"), &err);
	ASSERT_EQ(err, OK);
	EXPECT_EQ(as_rgba(video), as_rgba(load(path("jpeg/video-001.png"))));
	const struct {
		const char *file;
		Error error;
	} refused[] = { { "bmp/yellow_rose-small.bmp", ERR_FILE_CORRUPT }, { "bmp/yellow_rose-small-v5.bmp", FAILED }, { "bmp/colormap.bmp", FAILED } };
	for (const auto &c : refused) {
		SCOPED_TRACE(c.file);
		Ref<Image> image = load(path(c.file), &err);
		EXPECT_EQ(err, c.error);
		EXPECT_TRUE(image->empty());
	}

	// A run-length TGA whose header claims 65535 x 65535 pixels over a few
	// bytes of runs: refused before 16 GiB are asked for.
	const std::string huge = dir.file("huge.tga");
	{
		const unsigned char header[18] = { 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 32, 8 };
		const unsigned char runs[10] = { 0xff, 1, 2, 3, 4, 0xff, 5, 6, 7, 8 };
		std::ofstream out(huge, std::ios::binary);
		out.write(reinterpret_cast<const char *>(header), sizeof(header));
		out.write(reinterpret_cast<const char *>(runs), sizeof(runs));
	}
	Ref<Image> huge_image = load(String::utf8(huge.c_str()), &err);
	EXPECT_EQ(err, ERR_FILE_CORRUPT);
	EXPECT_TRUE(huge_image->empty());
}

// Files whose headers claim more than the file can hold or than the decoded
// size the project allows, and files of kinds a loader does not read: each is
// refused before the pixels' memory is taken, and says why.
TEST_F(ImageCodecTest, RefusedFilesSayWhyBeforeTakingMemory) {
	const std::string limit = std::string("more than the 256 MiB of \"") + ImageFormatLoader::MAX_DECODED_SIZE_SETTING + "\".";
	const struct {
		const char *file;
		Error error;
		std::vector<std::string> reports;
	} cases[] = {
		{ "hostile/webp-riff-longer-than-file.webp", ERR_FILE_CORRUPT, { "WebP image of 16383x16383 refused: its data take at least 1020 bytes, but the file holds 25.", "Condition ' errdec ' is true. returned: ERR_FILE_CORRUPT" } },
		{ "hostile/webp-chunk-longer-than-riff.webp", ERR_FILE_CORRUPT, { "Method/Function Failed, returning: ERR_FILE_CORRUPT WebP image refused: its header cannot be read (bitstream error)." } },
		{ "hostile/webp-16383-square.webp", ERR_FILE_CORRUPT, { "WebP image of 16383x16383 refused: it would take 1024 MiB decoded, " + limit, "Condition ' errdec ' is true. returned: ERR_FILE_CORRUPT" } },
		{ "hostile/hdr-16384-square.hdr", ERR_FILE_CORRUPT, { "HDR image of 16384x16384 refused: its data take at least 17104949 bytes, but the file holds 257." } },
		{ "hostile/png-16384-square.png", ERR_FILE_CORRUPT, { "PNG image of 16384x16384 refused: its data take at least 1040447 bytes, but the file holds 83." } },
		{ "hostile/bmp-16384-square.bmp", ERR_FILE_CORRUPT, { "BMP image of 16384x16384 refused: its data take at least 805306490 bytes, but the file holds 146." } },
		{ "hostile/jpeg-16384-square.jpg", ERR_OUT_OF_MEMORY, { "JPEG image of 16384x16384 refused: it would take 768 MiB decoded, " + limit } },
		{ "hostile/tga-16-bit-colour-map.tga", FAILED, { "TGA image refused: its colour map has 16-bit entries; only 24-bit ones are read." } },
		{ "bmp/yellow_rose-small.bmp", ERR_FILE_CORRUPT, { "BMP image refused: its rows are stored top-down (a negative height), which is not read." } },
		{ "bmp/yellow_rose-small-v5.bmp", FAILED, { "BMP image refused: only plain 24- and 32-bit pixels are read; this one has 32-bit pixels with compression 3." } },
		{ "bmp/colormap.bmp", FAILED, { "BMP image refused: only plain 24- and 32-bit pixels are read; this one has 8-bit pixels." } },
		// The JPEG decoder's own refusals print nothing.
		{ "jpeg/video-001.cmyk.jpeg", ERR_FILE_CORRUPT, {} },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.file);
		ReportCapture capture;
		Error err;
		Ref<Image> image = load(path(c.file), &err);
		EXPECT_EQ(err, c.error);
		EXPECT_TRUE(image->empty());
		EXPECT_EQ(capture.messages(), c.reports);
	}
}

// The decoded-size limit is the project's setting: an image over it is
// refused with the limit named, and loads once the limit is raised.
TEST_F(ImageCodecTest, DecodedSizeLimitFollowsTheProjectSetting) {
	TempDir dir;
	ProjectDirScope project(dir.path());
	ProjectSettings *settings = ProjectSettings::get_singleton();
	const String file = String::utf8(dir.file("wide.png").c_str());
	std::vector<uint8_t> pixels(1024 * 512 * 4);
	for (size_t i = 0; i < pixels.size(); i++) {
		pixels[i] = uint8_t(i % 251);
	}
	ASSERT_EQ(ResourceSaverPNG::save_image(file, make_image(1024, 512, Image::FORMAT_RGBA8, pixels)), OK);

	const String setting = ImageFormatLoader::MAX_DECODED_SIZE_SETTING;
	const bool had = settings->has_setting(setting);
	const Variant before = had ? settings->get(setting) : Variant();
	settings->set_setting(setting, 1);
	Error err;
	EXPECT_REPORT(load(file, &err), "PNG image of 1024x512 refused: it would take 2 MiB decoded, more than the 1 MiB of \"" + std::string(ImageFormatLoader::MAX_DECODED_SIZE_SETTING) + "\".");
	EXPECT_EQ(err, ERR_OUT_OF_MEMORY);
	settings->set_setting(setting, 2);
	Ref<Image> loaded;
	EXPECT_NO_REPORT(loaded = load(file, &err));
	EXPECT_EQ(err, OK);
	EXPECT_EQ(loaded->get_size(), Vector2(1024, 512));
	// Nothing below 1 MiB: a setting of 0 or less counts as 1.
	settings->set_setting(setting, 0);
	EXPECT_EQ(ImageFormatLoader::get_max_decoded_size(), uint64_t(1) << 20);
	// At the least limit, exactly 1 MiB passes and one row more is refused.
	EXPECT_NO_REPORT(err = ImageFormatLoader::check_decoded_size("PNG", 512, 512, Image::FORMAT_RGBA8));
	EXPECT_EQ(err, OK);
	EXPECT_REPORT(err = ImageFormatLoader::check_decoded_size("PNG", 512, 513, Image::FORMAT_RGBA8), "PNG image of 512x513 refused: it would take 2 MiB decoded, more than the 1 MiB of \"" + std::string(ImageFormatLoader::MAX_DECODED_SIZE_SETTING) + "\".");
	EXPECT_EQ(err, ERR_OUT_OF_MEMORY);
	settings->set_setting(setting, before);
	if (!had) {
		EXPECT_EQ(ImageFormatLoader::get_max_decoded_size(), uint64_t(ImageFormatLoader::DEFAULT_MAX_DECODED_SIZE_MB) << 20);
	}
}

TEST_F(ImageCodecTest, HdrFlatAndRunLengthLoadAlike) {
	TempDir dir;
	const std::string source = data_path("images/pngsuite/basn2c16.png");
	const std::string rle = dir.file("rle.hdr");
	run_command("convert '" + source + "' '" + rle + "'");
	Error err;
	Ref<Image> image = load(String::utf8(rle.c_str()), &err);
	ASSERT_EQ(err, OK);
	EXPECT_EQ(image->get_format(), Image::FORMAT_RGBE9995);

	// The same pixels written flat by hand: header, then RGBE bytes.
	const std::string bytes = read_file(rle);
	const size_t data_at = bytes.find("+X 32\n") + 6;
	ASSERT_NE(data_at, std::string::npos + 6);
	std::string flat = bytes.substr(0, data_at);
	Ref<Image> rgbe = image->duplicate();
	rgbe->lock();
	for (int y = 0; y < 32; y++) {
		for (int x = 0; x < 32; x++) {
			const Color c = rgbe->get_pixel(x, y);
			// Back to Radiance bytes with the exponent the value needs.
			const float m = std::max(c.r, std::max(c.g, c.b));
			int e = 0;
			const float f = m > 0 ? std::frexp(m, &e) * 256.0f / m : 0;
			flat.push_back((char)(uint8_t)std::lround(c.r * f * 255.0f / 256.0f * 256.0f / 255.0f));
			flat.push_back((char)(uint8_t)std::lround(c.g * f * 255.0f / 256.0f * 256.0f / 255.0f));
			flat.push_back((char)(uint8_t)std::lround(c.b * f * 255.0f / 256.0f * 256.0f / 255.0f));
			flat.push_back((char)(m > 0 ? e + 128 : 0));
		}
	}
	rgbe->unlock();
	const std::string flat_path = dir.write("flat.hdr", flat);
	Ref<Image> flat_image = load(String::utf8(flat_path.c_str()), &err);
	ASSERT_EQ(err, OK);
	EXPECT_GE(psnr(as_rgba(flat_image), as_rgba(image)), 40.0);

	struct Case {
		std::string text;
		Error error;
	};
	const std::string pixel = std::string("\xff\xff\xff\x81", 4);
	const Case cases[] = {
		{ "#?RGBE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 1\n" + pixel, OK },
		{ "#?RADIANCE\nEXPOSURE=1.0\n\n-Y 1 +X 1\n" + pixel, OK },
		{ "#?RADIANCE\nFORMAT=32-bit_rle_xyze\n\n-Y 1 +X 1\n" + pixel, ERR_FILE_UNRECOGNIZED },
		{ "#?RADIANCE\n\n+Y 1 +X 1\n" + pixel, ERR_FILE_CORRUPT },
		// A run-length scanline whose length is not the width.
		{ "#?RADIANCE\n\n-Y 1 +X 16\n" + std::string("\x02\x02\x00\x0f", 4) + std::string(64, '\0'), ERR_FILE_CORRUPT },
		// A run past the scanline's end.
		{ "#?RADIANCE\n\n-Y 1 +X 8\n" + std::string("\x02\x02\x00\x08\xff\x01", 6), ERR_FILE_CORRUPT },
		{ "#?RADIANCE\n\n-Y 0 +X 1\n", ERR_FILE_CORRUPT },
	};
	int n = 0;
	for (const Case &c : cases) {
		SCOPED_TRACE(n);
		ReportCapture capture;
		const std::string file = dir.write("case" + std::to_string(n++) + ".hdr", c.text);
		Ref<Image> loaded = load(String::utf8(file.c_str()), &err);
		EXPECT_EQ(err, c.error);
		if (c.error == OK) {
			// 255 at exponent 129 is 2.0: mantissas 256, exponent 17.
			EXPECT_EQ(image_bytes(loaded), std::vector<uint8_t>({ 0x00, 0x01, 0x02, 0x8c }));
		}
	}
}

} // namespace
