/*
 * Checks how textures and render targets are stored: which formats go up unchanged or converted,
 * where mipmap levels come from, when GL objects are made or replaced, and which calls are
 * refused. A typical test creates a handle, allocates it with a size, format and flags, sets its
 * data, and then compares what comes back through texture_get_data or a framebuffer with an image
 * built on the CPU. Several tests change storage->config first to force a path the device would
 * not take by itself. The GL helpers put back or clear the bindings they change, because later
 * calls in the same test depend on that state.
 */
#include "gles2_test_fixture.h"

#include "drivers/gles2/gl_owners.h"

#include "support/image_test_util.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

using namespace tandu_test;

namespace {

using StorageGLES2 = GLES2Test;

// A target's depth name, a texture or a renderbuffer as the context has it.
GLuint depth_of(const RasterizerStorageGLES2::RenderTarget *p_target) {
	// Yields 0 when the target has neither kind, which the tests below read as "no depth made
	// yet".
	return p_target->depth_texture ? p_target->depth_texture.get() : p_target->depth_buffer.get();
}

// Each case builds a storage of its own and feeds it an extension string, so the flags follow from
// the text and not from the driver running the test.
TEST(StorageGLES2Capabilities, ExtensionStringsDecideTheFlags) {
	struct Case {
		const char *extensions;
		bool rgba_canvas_shadows;
		bool rgba_scene_shadows;
		bool can_shadow_cubemaps;
		// The expected value is 0 where a depth texture can serve for shadows; the other rows name
		// a renderbuffer format, 24 bits if GL_OES_depth24 is listed and 16 otherwise.
		GLenum depth_format;
	} cases[] = {
		{ "GL_OES_texture_float", true, true, false, GL_DEPTH_COMPONENT16 },
		{ "GL_OES_texture_float GL_EXT_texture_rg", false, true, false, GL_DEPTH_COMPONENT16 },
		{ "GL_OES_depth24", true, true, false, GL_DEPTH_COMPONENT24_OES },
		{ "GL_OES_depth_texture GL_EXT_frag_depth", true, false, false, 0 },
		{ "GL_OES_depth_texture GL_EXT_frag_depth GL_OES_depth_texture_cube_map", true, false, true, 0 },
		// PVRTC is probed under its one name, which no driver lists.
		{ "GL_IMG_texture_compression_pvrtc", true, true, false, GL_DEPTH_COMPONENT16 },
	};
	for (const Case &c : cases) {
		RasterizerStorageGLES2 storage;
		storage.apply_extensions(c.extensions);
		EXPECT_EQ(storage.config.rgba_canvas_shadows, c.rgba_canvas_shadows) << c.extensions;
		EXPECT_EQ(storage.config.rgba_scene_shadows, c.rgba_scene_shadows) << c.extensions;
		EXPECT_EQ(storage.config.can_shadow_cubemaps, c.can_shadow_cubemaps) << c.extensions;
		EXPECT_EQ(storage.config.depth_format, c.depth_format) << c.extensions;
		EXPECT_FALSE(storage.has_os_feature("pvrtc"));
		EXPECT_TRUE(storage.config.has_half_float_vertices);
	}
}

// The bits of the index are mirrored behind the binary point and scaled to a byte, rounding down:
// 1 gives 0.5 * 255 = 127.5, so 127; 2 gives 0.25, so 63; 3 gives 0.75, so 191.
TEST(StorageGLES2Capabilities, RadicalInverseRow) {
	EXPECT_EQ(RasterizerStorageGLES2::radical_inverse_texel(0), 0);
	EXPECT_EQ(RasterizerStorageGLES2::radical_inverse_texel(1), 127);
	EXPECT_EQ(RasterizerStorageGLES2::radical_inverse_texel(2), 63);
	EXPECT_EQ(RasterizerStorageGLES2::radical_inverse_texel(3), 191);
}

TEST_F(StorageGLES2, ContextCapabilities) {
	// More than one unit is needed because the canvas test further down binds its texture to the
	// last one, max_texture_units - 1.
	EXPECT_GT(storage->config.max_texture_units, 1);
	EXPECT_GE(storage->config.max_texture_size, 2048);
	EXPECT_TRUE(storage->config.has_npot);
	EXPECT_FALSE(storage->config.has_pvrtc);
	EXPECT_TRUE(storage->config.gl_extensions.has("GL_OES_texture_npot"));
}

std::vector<uint8_t> pattern(int p_bytes) {
	std::vector<uint8_t> bytes(p_bytes);
	for (int i = 0; i < p_bytes; i++) {
		// The step of 37 is odd, so 256 bytes in a row all differ (11, 48, 85, ...). Swapped
		// channels, shifted rows or bad padding therefore change the result.
		bytes[i] = uint8_t((i * 37 + 11) & 0xFF);
	}
	return bytes;
}

// Every uncompressed format goes up and comes back through a draw; formats
// GL ES 2 lacks come back as what they were converted to.
TEST_F(StorageGLES2, UploadAndReadBackByFormat) {
	struct Case {
		Image::Format format;
		// The format the texture is expected to be stored in, which is also what the memory count
		// is checked against.
		Image::Format read_format;
		const char *report; // Conversion report, or null.
	} cases[] = {
		{ Image::FORMAT_L8, Image::FORMAT_L8, nullptr },
		{ Image::FORMAT_LA8, Image::FORMAT_LA8, nullptr },
		{ Image::FORMAT_R8, Image::FORMAT_R8, nullptr },
		{ Image::FORMAT_RG8, Image::FORMAT_RGB8, "RG texture not supported, converting to RGB8." },
		{ Image::FORMAT_RGB8, Image::FORMAT_RGB8, nullptr },
		{ Image::FORMAT_RGBA8, Image::FORMAT_RGBA8, nullptr },
		{ Image::FORMAT_RGBA4444, Image::FORMAT_RGBA4444, nullptr },
		{ Image::FORMAT_RGBA5551, Image::FORMAT_RGBA5551, nullptr },
		{ Image::FORMAT_RGF, Image::FORMAT_RGB8, "RG float texture not supported, converting to RGB8." },
	};
	// Each format at a small size and at one whose rows take the wide
	// repacking paths of 16-bit texels, with every narrower path after them.
	const int case_count = int(sizeof(cases) / sizeof(cases[0]));
	// The table is walked twice: with nine cases, n from 0 to 8 uses 6x5 and n from 9 to 17 uses
	// 45x14, where n = 9 is the first case again.
	for (int n = 0; n < case_count * 2; n++) {
		const Case &c = cases[n % case_count];
		SCOPED_TRACE(Image::get_format_name(c.format).utf8().get_data());
		const int width = n < case_count ? 6 : 45;
		const int height = n < case_count ? 5 : 14;
		SCOPED_TRACE(width);
		Ref<Image> image = make_image(width, height, c.format, pattern(Image::get_image_data_size(width, height, c.format)));
		const std::vector<uint8_t> before = image_bytes(image);

		RID texture = storage->texture_create();
		storage->texture_allocate(texture, width, height, 0, c.format, DodazoRuzudu::TEXTURE_TYPE_2D, 0);
		{
			// The capture lives in a block of its own so that it covers the upload and nothing
			// after it. A conversion must give exactly one report, and a format kept as it is must
			// give none.
			ReportCapture capture;
			storage->texture_set_data(texture, image, 0);
			if (c.report) {
				ASSERT_EQ(capture.messages(), std::vector<std::string>{ c.report });
			} else {
				EXPECT_TRUE(capture.messages().empty());
			}
		}
		// A conversion has to work on a copy, since the caller may go on using its image in the
		// format it chose.
		EXPECT_EQ(image_bytes(image), before) << "the caller's image was changed";

		// The expected bytes come from the CPU conversion of the same input, so the comparison
		// covers upload, storage and readback together.
		Ref<Image> expected = make_image(width, height, c.format, before);
		if (c.read_format != c.format) {
			expected->convert(c.read_format);
		}
		Ref<Image> back = storage->texture_get_data(texture, 0);
		ASSERT_TRUE(back.is_valid());
		EXPECT_EQ(back->get_format(), c.read_format);
		EXPECT_EQ(back->get_width(), width);
		EXPECT_EQ(back->get_height(), height);
		if (c.format == Image::FORMAT_RGBA5551) {
			// Five bits widened to eight and cut back may lose the last bit.
			back->lock();
			expected->lock();
			for (int y = 0; y < height; y++) {
				for (int x = 0; x < width; x++) {
					const Color a = back->get_pixel(x, y);
					const Color b = expected->get_pixel(x, y);
					// One step of a five-bit channel is 1/31, and the extra hundredth absorbs
					// float error. Alpha has a single bit, which survives widening, so it must
					// match exactly.
					EXPECT_NEAR(a.r, b.r, 1.01 / 31) << x << "," << y;
					EXPECT_NEAR(a.g, b.g, 1.01 / 31) << x << "," << y;
					EXPECT_NEAR(a.b, b.b, 1.01 / 31) << x << "," << y;
					EXPECT_EQ(a.a, b.a) << x << "," << y;
				}
			}
			back->unlock();
			expected->unlock();
		} else {
			EXPECT_EQ(image_bytes(back), image_bytes(expected));
		}
		// Memory is counted in the stored format: a 6x5 RG8 image has 60 bytes but is charged 90
		// as RGB8. The exact comparison also relies on the counter being back at 0 after each
		// free.
		EXPECT_EQ(storage->info.texture_memory, uint64_t(Image::get_image_data_size(width, height, c.read_format)));
		storage->free(texture);
		EXPECT_EQ(storage->info.texture_memory, 0u);
	}
}

// The sampler state a 2D texture holds: minifying and magnifying filters,
// then the two wraps.
std::vector<GLint> builtin_test_sampler_state(GLuint p_texture) {
	// Reads through the active unit and leaves no 2D texture bound there, so a caller must bind
	// again before it draws.
	std::vector<GLint> state(4);
	glBindTexture(GL_TEXTURE_2D, p_texture);
	glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &state[0]);
	glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &state[1]);
	glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &state[2]);
	glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &state[3]);
	glBindTexture(GL_TEXTURE_2D, 0);
	return state;
}

// The textures that stand in for missing ones (untextured canvas draws,
// material slots left empty) hold the sampler state of an image uploaded
// with the filter flag alone, so that a software driver's program for one
// serves the other, and each samples as its colour: a texture whose
// filter asks for levels it lacks would sample black.
TEST_F(StorageGLES2, BuiltinTexturesShareAFilteredImagesStateAndSampleAsTheirColour) {
	RID filtered = storage->texture_create();
	storage->texture_allocate(filtered, 8, 8, 0, Image::FORMAT_RGBA8, DodazoRuzudu::TEXTURE_TYPE_2D, DodazoRuzudu::TEXTURE_FLAG_FILTER);
	storage->texture_set_data(filtered, make_image(8, 8, Image::FORMAT_RGBA8, pattern(8 * 8 * 4)), 0);
	// The reference state is taken after the upload, when the texture is complete and its filters
	// and wraps have been set.
	const std::vector<GLint> filtered_state = builtin_test_sampler_state(storage->texture_get(filtered)->tex_id);

	struct Case {
		const char *name;
		GLuint texture;
		uint8_t rgb[3];
	} cases[] = {
		{ "white", storage->resources.white_texture.get(), { 255, 255, 255 } },
		{ "black", storage->resources.black_texture.get(), { 0, 0, 0 } },
		{ "normal", storage->resources.normal_texture.get(), { 128, 128, 255 } },
		{ "aniso", storage->resources.aniso_texture.get(), { 255, 128, 0 } },
	};
	// Each texture gets an 8x8 cell of its own in a 32x8 target, so one readback at the end serves
	// all four.
	const int cell = 8;
	const int count = sizeof(cases) / sizeof(cases[0]);
	RID rt = storage->render_target_create();
	storage->render_target_set_size(rt, cell * count, cell);
	rasterizer->begin_frame(0.016);
	rasterizer->set_current_render_target(rt);
	// The clear colour is about (128, 64, 191), which matches none of the four expected colours,
	// so a draw that left its cell untouched would be noticed.
	rasterizer->clear_render_target(Color(0.5, 0.25, 0.75, 1));
	for (int i = 0; i < count; i++) {
		SCOPED_TRACE(cases[i].name);
		EXPECT_EQ(builtin_test_sampler_state(cases[i].texture), filtered_state);
		canvas->canvas_begin();
		canvas->bind_begin_program();
		// The canvas program samples its colour texture from the last unit. The bind has to come
		// after bind_begin_program and before the rectangle is drawn.
		glActiveTexture(GL_TEXTURE0 + storage->config.max_texture_units - 1);
		glBindTexture(GL_TEXTURE_2D, cases[i].texture);
		canvas->draw_generic_textured_rect(Rect2(i * cell, 0, cell, cell), Rect2(0, 0, 1, 1));
		canvas->canvas_end();
	}
	glBindFramebuffer(GL_FRAMEBUFFER, storage->render_target_get(rt)->fbo.get());
	const Pixels pixels = GLTestContext::read_pixels(0, 0, cell * count, cell);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	for (int i = 0; i < count; i++) {
		SCOPED_TRACE(cases[i].name);
		// The middle of the cell, for example x = 12 for the second one, stays clear of the
		// neighbouring cells.
		const uint8_t *texel = pixels.at(i * cell + cell / 2, cell / 2);
		for (int channel = 0; channel < 3; channel++) {
			EXPECT_NEAR(texel[channel], cases[i].rgb[channel], 1) << "channel " << channel;
		}
	}
	EXPECT_TRUE(GLTestContext::take_errors().empty());
	storage->free(rt);
	storage->free(filtered);
}

// The texels of one level of a 2D RGBA8 texture, read through a framebuffer;
// empty when the level cannot be attached.
std::vector<uint8_t> level_texels(GLuint p_texture, int p_level, int p_width, int p_height) {
	// The binding found here is put back at the end instead of 0, so the helper can be called
	// while a target is bound.
	GLint bound = 0;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
	GLFramebuffer framebuffer;
	glBindFramebuffer(GL_FRAMEBUFFER, framebuffer.make());
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, p_texture, p_level);
	std::vector<uint8_t> texels;
	if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
		// Widening to size_t before multiplying keeps the byte count from overflowing an int. The
		// pack alignment of 1 makes the rows follow each other without padding, as this size
		// assumes.
		texels.resize(size_t(p_width) * p_height * 4);
		glPixelStorei(GL_PACK_ALIGNMENT, 1);
		glReadPixels(0, 0, p_width, p_height, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
	}
	glBindFramebuffer(GL_FRAMEBUFFER, bound);
	return texels;
}

// Small power-of-two textures get the levels their image lacks from the CPU,
// the others from glGenerateMipmap (the oracle: the same upload with the CPU
// limit at 0). Every level matches the driver's to within rounding, and both
// count the same memory.
TEST_F(StorageGLES2, MipmapLevelsMadeOnTheCpuMatchTheDriversOwn) {
	const uint32_t mipmaps = DodazoRuzudu::TEXTURE_FLAG_MIPMAPS;
	struct Case {
		int width, height;
		uint32_t flags;
		// Whether the storage should build the levels itself under its normal limit; it is checked
		// through the level count in the texture's record.
		bool on_cpu;
	} cases[] = {
		{ 8, 8, DodazoRuzudu::TEXTURE_FLAGS_DEFAULT, true },
		{ 16, 4, mipmaps, true },
		{ 1, 8, mipmaps, true },
		{ 512, 512, mipmaps, true },
		{ 6, 5, mipmaps, false }, // Sides not powers of two.
		{ 1024, 512, mipmaps, false }, // Above the limit.
		{ 8, 8, DodazoRuzudu::TEXTURE_FLAG_FILTER, false }, // No levels wanted.
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " flags " + std::to_string(c.flags));
		Ref<Image> image = make_image(c.width, c.height, Image::FORMAT_RGBA8, pattern(c.width * c.height * 4));
		const std::vector<uint8_t> before = image_bytes(image);
		RID made[2];
		uint64_t memory[2];
		for (int driver = 0; driver < 2; driver++) {
			// Pass 0 runs with the normal limit and pass 1 with a limit of 0, which leaves every
			// texture to the driver. The same image goes through both, so any difference lies in
			// how the levels were made.
			storage->config.cpu_mipmap_max_texels = driver ? 0 : RasterizerStorageGLES2::CPU_MIPMAP_MAX_TEXELS;
			const uint64_t memory_before = storage->info.texture_memory;
			made[driver] = storage->texture_create();
			storage->texture_allocate(made[driver], c.width, c.height, 0, Image::FORMAT_RGBA8, DodazoRuzudu::TEXTURE_TYPE_2D, c.flags);
			EXPECT_NO_REPORT(storage->texture_set_data(made[driver], image, 0));
			memory[driver] = storage->info.texture_memory - memory_before;
		}
		// The limit is restored before the checks so that the next case does not begin with the
		// driver's setting.
		storage->config.cpu_mipmap_max_texels = RasterizerStorageGLES2::CPU_MIPMAP_MAX_TEXELS;
		EXPECT_EQ(image_bytes(image), before) << "the caller's image was changed";
		// Just the base level is counted, even where a whole chain exists: 8x8 gives 256 bytes on
		// both paths.
		EXPECT_EQ(memory[0], uint64_t(c.width) * c.height * 4);
		EXPECT_EQ(memory[1], memory[0]);
		// Levels uploaded one by one raise the record's count, while a chain made by the driver
		// leaves it at 1. This tells the two paths apart even when their texels agree.
		EXPECT_EQ(storage->texture_owner.getornull(made[0])->mipmaps > 1, c.on_cpu);
		EXPECT_EQ(storage->texture_owner.getornull(made[1])->mipmaps, 1);
		if (c.flags & mipmaps) {
			int w = c.width;
			int h = c.height;
			// The loop has no bound in its header and ends at the 1x1 level. For 16x4 the sizes
			// are 16x4, 8x2, 4x1, 2x1 and 1x1.
			for (int level = 0;; level++) {
				SCOPED_TRACE(level);
				const std::vector<uint8_t> cpu = level_texels(storage->texture_owner.getornull(made[0])->tex_id, level, w, h);
				const std::vector<uint8_t> driver = level_texels(storage->texture_owner.getornull(made[1])->tex_id, level, w, h);
				// An unreadable level comes back empty, and two empty vectors would compare as
				// equal, so this has to be checked first.
				ASSERT_FALSE(cpu.empty());
				ASSERT_EQ(cpu.size(), driver.size());
				int worst = 0;
				for (size_t i = 0; i < cpu.size(); i++) {
					worst = std::max(worst, std::abs(int(cpu[i]) - int(driver[i])));
				}
				// The two paths may round an average differently, which costs at most one step of
				// a byte.
				EXPECT_LE(worst, 1);
				if (w == 1 && h == 1) {
					break;
				}
				// A side that has reached 1 stays there while the longer one goes on halving;
				// without the clamp it would become 0.
				w = std::max(1, w / 2);
				h = std::max(1, h / 2);
			}
		}
		storage->free(made[0]);
		storage->free(made[1]);
	}
}

// Float and half-float formats: what the device keeps, read back as 8-bit.
TEST_F(StorageGLES2, FloatFormatsAreKeptOrConverted) {
	struct Case {
		Image::Format format;
		float red; // Of a texel whose red is 0.5.
	} cases[] = {
		{ Image::FORMAT_RF, 0.5f },
		{ Image::FORMAT_RGBF, 0.5f },
		{ Image::FORMAT_RGBAF, 0.5f },
		{ Image::FORMAT_RH, 0.5f },
		{ Image::FORMAT_RGH, 0.5f },
		{ Image::FORMAT_RGBH, 0.5f },
		{ Image::FORMAT_RGBAH, 0.5f },
		{ Image::FORMAT_RGBE9995, 0.7353f }, // Kept as 8-bit sRGB.
	};
	for (const Case &test : cases) {
		const Image::Format format = test.format;
		SCOPED_TRACE(Image::get_format_name(format).utf8().get_data());
		Ref<Image> image = memnew(Image(4, 4, false, Image::FORMAT_RGBA8));
		for (int y = 0; y < 4; y++) {
			for (int x = 0; x < 4; x++) {
				image->lock();
				// Red grows by a quarter per column, so column 2 holds 0.5, the value the table's
				// expectations start from. Green grows by row, which tells the axes apart.
				image->set_pixel(x, y, Color(x / 4.0, y / 4.0, 0.5, 1));
				image->unlock();
			}
		}
		image->convert(format);
		RID texture = storage->texture_create();
		storage->texture_allocate(texture, 4, 4, 0, format, DodazoRuzudu::TEXTURE_TYPE_2D, 0);
		{
			// Whether an upload reports a conversion depends on the device, so reports are
			// collected here without being checked.
			ReportCapture quiet;
			storage->texture_set_data(texture, image, 0);
		}
		Ref<Image> back = storage->texture_get_data(texture, 0);
		ASSERT_TRUE(back.is_valid());
		// The formats come back in different layouts; bringing them all to RGBA8 lets one
		// comparison serve every case.
		back->convert(Image::FORMAT_RGBA8);
		back->lock();
		const Color c = back->get_pixel(2, 1);
		back->unlock();
		// The tolerance of 0.02 is about five steps of a byte, enough for half-float and 8-bit
		// rounding but far less than the gap between 0.5 and 0.7353.
		EXPECT_NEAR(c.r, test.red, 0.02);
		storage->free(texture);
	}
}

// Without float textures the float formats go up as 8-bit RGB or RGBA,
// converted on a copy, with one report an upload naming what was given.
TEST_F(StorageGLES2, FloatFormatsWithoutFloatTexturesGoUpAs8Bit) {
	// Cleared before any texture is allocated, since the stored format is chosen from this flag.
	storage->config.has_float_textures = false;
	// The report is the contract: it names the given and the stored format.
	struct Case {
		const char *report;
		Image::Format format;
		Image::Format stored;
	} cases[] = {
		{ "R float texture not supported, converting to RGB8.", Image::FORMAT_RF, Image::FORMAT_RGB8 },
		{ "RG float texture not supported, converting to RGB8.", Image::FORMAT_RGF, Image::FORMAT_RGB8 },
		{ "RGB float texture not supported, converting to RGB8.", Image::FORMAT_RGBF, Image::FORMAT_RGB8 },
		{ "RGBA float texture not supported, converting to RGBA8.", Image::FORMAT_RGBAF, Image::FORMAT_RGBA8 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(Image::get_format_name(c.format).utf8().get_data());
		Ref<Image> image = memnew(Image(4, 4, false, Image::FORMAT_RGBA8));
		image->lock();
		for (int y = 0; y < 4; y++) {
			for (int x = 0; x < 4; x++) {
				// Alpha is not 1, so the RGBA case shows that it is carried over, while the RGB8
				// cases drop it.
				image->set_pixel(x, y, Color(x / 4.0, y / 4.0, 0.5, 0.75));
			}
		}
		image->unlock();
		image->convert(c.format);
		const std::vector<uint8_t> before = image_bytes(image);

		RID texture = storage->texture_create();
		// Allocation must stay silent, or one upload would lead to two reports.
		EXPECT_NO_REPORT(storage->texture_allocate(texture, 4, 4, 0, c.format, DodazoRuzudu::TEXTURE_TYPE_2D, 0));
		EXPECT_REPORT(storage->texture_set_data(texture, image, 0), c.report);
		EXPECT_EQ(image_bytes(image), before) << "the caller's image was changed";

		Ref<Image> expected = make_image(4, 4, c.format, before);
		expected->convert(c.stored);
		Ref<Image> back = storage->texture_get_data(texture, 0);
		ASSERT_TRUE(back.is_valid());
		EXPECT_EQ(back->get_format(), c.stored);
		EXPECT_EQ(image_bytes(back), image_bytes(expected));
		// The given format must not be charged: a 4x4 image of one float per texel has 64 bytes,
		// but its RGB8 form has 48.
		EXPECT_EQ(storage->info.texture_memory, uint64_t(Image::get_image_data_size(4, 4, c.stored)));
		storage->free(texture);
	}
}

// Block formats: uploaded as they are where the device has the family,
// otherwise decompressed first; both read back as RGBA8.
TEST_F(StorageGLES2, CompressedFormatsUploadOrDecompress) {
	const Image::Format formats[] = { Image::FORMAT_DXT1, Image::FORMAT_DXT5, Image::FORMAT_RGTC_R, Image::FORMAT_BPTC_RGBA, Image::FORMAT_ETC, Image::FORMAT_ETC2_RGB8, Image::FORMAT_PVRTC4 };
	for (Image::Format format : formats) {
		SCOPED_TRACE(Image::get_format_name(format).utf8().get_data());
		// Block formats are sized by blocks, not texels: 8x8 in DXT1 is four blocks of 8 bytes, 32
		// in all.
		const int size = Image::get_image_data_size(8, 8, format);
		Ref<Image> image = make_image(8, 8, format, std::vector<uint8_t>(size, 0));
		RID texture = storage->texture_create();
		storage->texture_allocate(texture, 8, 8, 0, format, DodazoRuzudu::TEXTURE_TYPE_2D, DodazoRuzudu::TEXTURE_FLAG_FILTER);
		{
			ReportCapture quiet; // Decoders missing for a family report it.
			storage->texture_set_data(texture, image, 0);
		}
		Ref<Image> back;
		{
			ReportCapture quiet; // Nothing was stored where no decoder is registered.
			back = storage->texture_get_data(texture, 0);
		}
		// No image at all is accepted, because a device without the family may also have no
		// decoder. When something was stored, it must come back as RGBA8 at the full width.
		if (back.is_valid()) {
			EXPECT_EQ(back->get_format(), Image::FORMAT_RGBA8);
			EXPECT_EQ(back->get_width(), 8);
		}
		storage->free(texture);
	}
}

TEST_F(StorageGLES2, TextureRefusals) {
	RID texture = storage->texture_create();
	storage->texture_allocate(texture, 4, 4, 0, Image::FORMAT_RGBA8, DodazoRuzudu::TEXTURE_TYPE_2D, 0);
	// The image is valid in itself, 4 * 4 * 3 = 48 bytes, so the format mismatch is the one reason
	// to refuse it.
	Ref<Image> rgb = make_image(4, 4, Image::FORMAT_RGB8, std::vector<uint8_t>(48, 1));
	EXPECT_REPORTS(storage->texture_set_data(texture, rgb, 0), "Condition ' texture->format != p_image->get_format() ' is true.");
	EXPECT_REPORTS(storage->texture_set_data(texture, Ref<Image>(), 0), "Condition ' p_image.is_null() ' is true.");
	EXPECT_REPORTS(storage->texture_set_size_override(texture, 0, 4, 0), "Condition ' p_width <= 0 || p_width > 16384 ' is true.");
	EXPECT_REPORTS(storage->texture_set_size_override(texture, 4, 16385, 0), "Condition ' p_height <= 0 || p_height > 16384 ' is true.");
	// The limit itself is allowed: 16384 passes where 16385 was refused. The override changes the
	// reported size and needs no texels of that size.
	storage->texture_set_size_override(texture, 16384, 16384, 0);
	EXPECT_EQ(storage->texture_get_width(texture), 16384u);

	EXPECT_REPORTS(storage->texture_set_proxy(texture, texture), "Condition ' proxy == texture ' is true.");
	// The refused proxy must not have been stored, or looking up the size would follow the texture
	// back to itself.
	EXPECT_EQ(storage->texture_size_with_proxy(texture), Size2(16384, 16384));

	RID unallocated = storage->texture_create();
	EXPECT_REPORTS(storage->texture_get_data(unallocated, 0), "Condition ' !texture->active ' is true. returned: Ref<Image>()");
	// This texture was allocated, but every upload above was refused, so it is active and still
	// has no data. The other handle fails earlier because it was never allocated.
	EXPECT_REPORTS(storage->texture_get_data(texture, 0), "Condition ' texture->data_size == 0 && !texture->render_target ' is true. returned: Ref<Image>()");

	RID rt = storage->render_target_create();
	// A handle of another kind is treated like an unknown one: the call reports and returns 0.
	EXPECT_REPORTS(storage->texture_get_width(rt), "Condition ' !texture ' is true. returned: 0");
	storage->free(rt);
	storage->free(unallocated);
	storage->free(texture);
}

TEST_F(StorageGLES2, ProxiesFollowTheirTexture) {
	RID a = storage->texture_create();
	RID b = storage->texture_create();
	storage->texture_allocate(b, 32, 16, 0, Image::FORMAT_RGBA8, DodazoRuzudu::TEXTURE_TYPE_2D, 0);
	// Texture a is never allocated, so the size of 32x16 can come from nowhere but b.
	storage->texture_set_proxy(a, b);
	EXPECT_EQ(storage->texture_size_with_proxy(a), Size2(32, 16));
	storage->free(b);
	// The proxy is a plain pointer in the record. Freeing b has to clear it, or a would point to a
	// record that is gone.
	EXPECT_EQ(storage->texture_get(a)->proxy, nullptr);
	storage->free(a);
}

// A cube map's mip chain is made once the sixth face is in.
TEST_F(StorageGLES2, CubeMapMipmapsAfterTheSixthFace) {
	RID cube = storage->texture_create();
	storage->texture_allocate(cube, 4, 4, 0, Image::FORMAT_RGBA8, DodazoRuzudu::TEXTURE_TYPE_CUBEMAP, DodazoRuzudu::TEXTURE_FLAG_MIPMAPS);
	// Has to be on before the faces go up, because reading a cube face back relies on the image
	// kept at upload.
	storage->textures_keep_original(true);
	for (int face = 0; face < 6; face++) {
		storage->texture_set_data(cube, make_image(4, 4, Image::FORMAT_RGBA8, std::vector<uint8_t>(64, face * 40)), face);
		// Each stored face sets one bit: after face 2 the mask is (1 << 3) - 1 = 7, and after the
		// sixth it is 63. Face n is filled with n * 40, hence the 80 expected from face 2 below.
		EXPECT_EQ(storage->texture_get(cube)->stored_cube_sides, (1 << (face + 1)) - 1);
	}
	Ref<Image> face2 = storage->texture_get_data(cube, 2);
	ASSERT_TRUE(face2.is_valid());
	EXPECT_EQ(image_bytes(face2)[0], 80);
	storage->textures_keep_original(false);

	// Without a kept image a cube face cannot be read back.
	storage->texture_set_data(cube, make_image(4, 4, Image::FORMAT_RGBA8, std::vector<uint8_t>(64, 7)), 3);
	// The kept image is removed by hand so that the refusal is reached whatever the upload before
	// it left in the slot.
	storage->texture_get(cube)->images.set(3, Ref<Image>());
	EXPECT_REPORTS(storage->texture_get_data(cube, 3), "Condition ' texture->type == DodazoRuzudu::TEXTURE_TYPE_CUBEMAP ' is true. returned: Ref<Image>()");
	// Layers run from 0 to 5, so 6 is the first index out of range.
	EXPECT_REPORTS(storage->texture_set_data(cube, make_image(4, 4, Image::FORMAT_RGBA8, std::vector<uint8_t>(64, 7)), 6), "Index p_layer=6 out of size (texture->images.size()=6)");
	storage->free(cube);
}

TEST_F(StorageGLES2, StreamingTextureWithoutNpotLosesRepeat) {
	// Makes the storage act as if the device took only power-of-two sizes with repeat, whatever
	// the real context can do.
	storage->config.has_npot = false;
	RID streaming = storage->texture_create();
	storage->texture_set_path(streaming, "res://s.png");
	EXPECT_REPORTS(storage->texture_allocate(streaming, 100, 60, 0, Image::FORMAT_RGBA8, DodazoRuzudu::TEXTURE_TYPE_2D, DodazoRuzudu::TEXTURE_FLAG_REPEAT | DodazoRuzudu::TEXTURE_FLAG_USED_FOR_STREAMING),
	               "Streaming texture for non power of 2 or has mipmaps on this hardware: res://s.png'. Mipmaps and repeat disabled.");
	// Repeat is gone and the streaming flag is all that remains. The flags change at allocation,
	// before any data arrives.
	EXPECT_EQ(storage->texture_get_flags(streaming), uint32_t(DodazoRuzudu::TEXTURE_FLAG_USED_FOR_STREAMING));

	RID repeat = storage->texture_create();
	storage->texture_allocate(repeat, 100, 60, 0, Image::FORMAT_RGBA8, DodazoRuzudu::TEXTURE_TYPE_2D, DodazoRuzudu::TEXTURE_FLAG_REPEAT);
	storage->texture_set_data(repeat, make_image(100, 60, Image::FORMAT_RGBA8, std::vector<uint8_t>(100 * 60 * 4, 200)), 0);
	Ref<Image> back = storage->texture_get_data(repeat, 0);
	ASSERT_TRUE(back.is_valid());
	// A texture that does not stream keeps repeat and is enlarged instead, each side to the next
	// power of two: 100 to 128 and 60 to 64.
	EXPECT_EQ(back->get_width(), 128);
	EXPECT_EQ(back->get_height(), 64);
	storage->free(streaming);
	storage->free(repeat);
}

// Whether a texture name has a level 0 a framebuffer can draw into, and
// the texel at its corner when it has.
bool streaming_test_level(GLuint p_texture, uint8_t r_corner[4]) {
	GLint framebuffer = 0;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
	GLFramebuffer probe;
	glBindFramebuffer(GL_FRAMEBUFFER, probe.make());
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, p_texture, 0);
	// A texture name without a level 0 cannot complete a framebuffer, so completeness tells
	// whether the level exists. On failure r_corner keeps the caller's values.
	const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
	if (complete) {
		glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, r_corner);
	}
	glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
	return complete;
}

// A streaming texture (a font's page) gets its level with its first data
// instead of a zeroed one that data overwrites; bound before any data, or
// given data that covers only part of it, it has the zeroed level as before.
TEST_F(StorageGLES2, StreamingTextureGetsItsLevelWithItsFirstData) {
	enum Use {
		DATA,
		BOUND, // Bound for drawing before any data.
		NAME, // Its GL name asked for before any data.
	};
	struct Case {
		const char *name;
		Use use;
		int data_width, data_height;
		// 90 where the data reaches the first texel, and 0 where no data came and the zeroed level
		// shows.
		uint8_t corner; // The first texel's channels afterwards.
	} cases[] = {
		{ "data covering the level", DATA, 8, 4, 90 },
		{ "data for a corner", DATA, 2, 2, 90 },
		{ "bound before any data", BOUND, 0, 0, 0 },
		{ "its name asked for before any data", NAME, 0, 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		RID texture = storage->texture_create();
		storage->texture_allocate(texture, 8, 4, 0, Image::FORMAT_RGBA8, DodazoRuzudu::TEXTURE_TYPE_2D, DodazoRuzudu::TEXTURE_FLAG_USED_FOR_STREAMING);
		RasterizerStorageGLES2::Texture *record = storage->texture_get(texture);
		// Starts at 1, a value no case expects, so an untouched array cannot pass for a level that
		// was read.
		uint8_t corner[4] = { 1, 1, 1, 1 };
		EXPECT_FALSE(streaming_test_level(record->tex_id, corner)) << "no zeroed level made ahead of the data";

		if (c.use == DATA) {
			storage->texture_set_data(texture, make_image(c.data_width, c.data_height, Image::FORMAT_RGBA8, std::vector<uint8_t>(c.data_width * c.data_height * 4, 90)), 0);
		} else if (c.use == NAME) {
			// Code outside the storage may attach or sample the name it gets, so asking for it has
			// to create the level as well.
			EXPECT_EQ(storage->texture_get_texid(texture), record->tex_id);
		} else {
			GLint bound = -1;
			// Binding a known texture first shows whether get_ptr, which makes the level here,
			// puts the binding back. The name created by allocation alone is not enough to draw
			// with.
			glBindTexture(GL_TEXTURE_2D, storage->resources.white_texture.get());
			EXPECT_EQ(record->get_ptr(), record);
			glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
			EXPECT_EQ(GLuint(bound), storage->resources.white_texture.get()) << "the caller's binding stays";
		}
		ASSERT_TRUE(streaming_test_level(record->tex_id, corner));
		EXPECT_EQ(std::vector<uint8_t>(corner, corner + 4), std::vector<uint8_t>(4, c.corner));
		if (c.data_width == 8) {
			Ref<Image> back = storage->texture_get_data(texture, 0);
			ASSERT_TRUE(back.is_valid());
			EXPECT_EQ(image_bytes(back), std::vector<uint8_t>(8 * 4 * 4, 90));
			// Later data goes into the level made.
			storage->texture_set_data(texture, make_image(8, 4, Image::FORMAT_RGBA8, std::vector<uint8_t>(8 * 4 * 4, 30)), 0);
			EXPECT_EQ(image_bytes(storage->texture_get_data(texture, 0)), std::vector<uint8_t>(8 * 4 * 4, 30));
		} else if (c.data_width) {
			// The rest of the level reads as the zeroed level it was given.
			Ref<Image> back = storage->texture_get_data(texture, 0);
			ASSERT_TRUE(back.is_valid());
			back->lock();
			// The 2x2 data starts at the origin, so (7, 3) lies outside it and (1, 1) inside. The
			// value 90 is 0x5a in each channel.
			EXPECT_EQ(back->get_pixel(7, 3), Color(0, 0, 0, 0));
			EXPECT_EQ(back->get_pixel(1, 1).to_rgba32(), 0x5a5a5a5au);
			back->unlock();
		}
		EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
		storage->free(texture);
	}
}

// Each whole frame of a streaming texture (a video's) goes into a GL name no
// draw has used, and the name drawn with until then is deleted: a software
// driver still rasterising those draws would hold the write until they end.
// Data for part of the level, and a texture that does not stream, keep their
// name, and with it what the rest of the level holds.
TEST_F(StorageGLES2, StreamingFramesGoIntoANameNoDrawUses) {
	struct Case {
		const char *name;
		uint32_t flags;
		int data_width, data_height;
		// Whether each upload is expected to leave the texture under a new GL name.
		bool renamed;
	} cases[] = {
		{ "whole frames of a streaming texture", DodazoRuzudu::TEXTURE_FLAG_USED_FOR_STREAMING | DodazoRuzudu::TEXTURE_FLAG_FILTER, 8, 4, true },
		{ "a corner of a streaming texture", DodazoRuzudu::TEXTURE_FLAG_USED_FOR_STREAMING, 2, 2, false },
		{ "a texture that does not stream", DodazoRuzudu::TEXTURE_FLAG_FILTER, 8, 4, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		RID texture = storage->texture_create();
		storage->texture_allocate(texture, 8, 4, 0, Image::FORMAT_RGBA8, DodazoRuzudu::TEXTURE_TYPE_2D, c.flags);
		// This first upload creates the level. The frames that follow can then be tested as
		// replacements, and 10 is the value that must survive outside a partial one.
		storage->texture_set_data(texture, make_image(8, 4, Image::FORMAT_RGBA8, std::vector<uint8_t>(8 * 4 * 4, 10)), 0);
		const uint64_t memory = storage->info.texture_memory;
		for (uint8_t value : { uint8_t(40), uint8_t(70), uint8_t(100) }) {
			// Asked for again on every turn, since the previous upload may have replaced it.
			const GLuint drawn = storage->texture_get_texid(texture);
			// The name is drawn with, as a frame's draws would.
			glActiveTexture(GL_TEXTURE0);
			glBindTexture(GL_TEXTURE_2D, drawn);
			storage->bind_quad_array();
			storage->shaders.copy.bind();
			glDrawArrays(GL_TRIANGLE_FAN, 0, 4);

			storage->texture_set_data(texture, make_image(c.data_width, c.data_height, Image::FORMAT_RGBA8, std::vector<uint8_t>(c.data_width * c.data_height * 4, value)), 0);
			const GLuint written = storage->texture_get_texid(texture);
			// The new name has to be made before the old one is deleted; in the other order GL
			// could hand the same number out again.
			EXPECT_EQ(written != drawn, c.renamed);
			EXPECT_EQ(storage->texture_get(texture)->tex_id, written);
			EXPECT_TRUE(glIsTexture(written));
			if (c.renamed) {
				EXPECT_FALSE(glIsTexture(drawn)) << "the name drawn before stays behind";
			}
			Ref<Image> back = storage->texture_get_data(texture, 0);
			ASSERT_TRUE(back.is_valid());
			back->lock();
			// Multiplying by 0x01010101 repeats the value in all four channels: 40 becomes
			// 0x28282828.
			EXPECT_EQ(back->get_pixel(1, 1).to_rgba32(), 0x01010101u * value);
			// Outside a corner's data the frame before stays.
			EXPECT_EQ(back->get_pixel(7, 3).to_rgba32(), 0x01010101u * (c.data_width == 8 ? value : 10));
			back->unlock();
			// The count follows the latest upload: a whole frame stays at 8 * 4 * 4 = 128 bytes,
			// while the 2x2 corner brings it down to 16.
			EXPECT_EQ(storage->info.texture_memory, memory - (c.data_width == 8 ? 0 : 8 * 4 * 4 - c.data_width * c.data_height * 4));
		}
		EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
		storage->free(texture);
	}
}

// A flag set to the value it has leaves the target as it is: its picture,
// its colour buffer and its depth buffer. A changed value remakes it.
TEST_F(StorageGLES2, RenderTargetKeepsItsPictureWhenAFlagKeepsItsValue) {
	const RasterizerStorage::RenderTargetFlags flags[] = {
		RasterizerStorage::RENDER_TARGET_TRANSPARENT,
		RasterizerStorage::RENDER_TARGET_NO_3D_EFFECTS,
		RasterizerStorage::RENDER_TARGET_NO_3D,
		RasterizerStorage::RENDER_TARGET_NO_SAMPLING,
		RasterizerStorage::RENDER_TARGET_HDR,
	};
	RID rt = storage->render_target_create();
	RasterizerStorageGLES2::RenderTarget *record = storage->render_target_get(rt);
	storage->render_target_set_size(rt, 8, 8);
	auto paint = [&]() {
		glBindFramebuffer(GL_FRAMEBUFFER, record->fbo.get());
		glClearColor(1, 0, 0, 1);
		glClear(GL_COLOR_BUFFER_BIT);
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
	};
	// Reads a single pixel and returns its red channel: 255 after paint, and 0 once the target has
	// been remade and cleared.
	auto red = [&]() {
		uint8_t pixel[4] = {};
		glBindFramebuffer(GL_FRAMEBUFFER, record->fbo.get());
		glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		return pixel[0];
	};
	for (const RasterizerStorage::RenderTargetFlags flag : flags) {
		SCOPED_TRACE(int(flag));
		// Every turn first sets the flag to the value it has and then flips it. Two turns
		// therefore try both values and leave the flag as it was for the next one.
		for (const bool value : { false, true }) {
			SCOPED_TRACE(value);
			ASSERT_NE(record->fbo.get(), 0u);
			// Depth is made on request and is lost whenever the target is remade, so each turn has
			// to ask for it again before it can check that it is kept.
			ASSERT_TRUE(storage->render_target_make_depth(record));
			paint();
			const GLuint depth = depth_of(record);
			const GLuint color = record->color.get();
			storage->render_target_set_flag(rt, flag, record->flags[flag]);
			EXPECT_EQ(red(), 255) << "the picture is kept";
			EXPECT_EQ(depth_of(record), depth);
			EXPECT_EQ(record->color.get(), color);
			// The texture handle must lead to the same colour buffer as the record, or a user of
			// the handle would sample another picture.
			EXPECT_EQ(storage->texture_get_texid(storage->render_target_get_texture(rt)), color);

			// The flipped value forces a remake. The missing depth and the black pixel show it;
			// comparing colour names would not, since GL may reuse a number.
			storage->render_target_set_flag(rt, flag, !record->flags[flag]);
			EXPECT_EQ(depth_of(record), 0u) << "remade";
			EXPECT_EQ(red(), 0) << "remade cleared";
		}
	}
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
	storage->free(rt);
}

TEST_F(StorageGLES2, RenderTargetsFollowSizeAndFlags) {
	RID rt = storage->render_target_create();
	// Taken while the target has no size. The handle must stay the same through every resize and
	// flag change, because users hold on to it.
	RID texture = storage->render_target_get_texture(rt);
	RasterizerStorageGLES2::RenderTarget *record = storage->render_target_get(rt);

	storage->render_target_set_size(rt, 0, 100);
	// A side of 0 leaves the target without a framebuffer, and the depth request has to fail
	// quietly instead of attaching to nothing.
	EXPECT_EQ(record->fbo.get(), 0u);
	EXPECT_EQ(storage->render_target_get_texture(rt), texture);
	EXPECT_FALSE(storage->render_target_make_depth(record)) << "no framebuffer to attach it to";
	EXPECT_EQ(depth_of(record), 0u);

	storage->render_target_set_size(rt, 32, 16);
	ASSERT_NE(record->fbo.get(), 0u);
	EXPECT_EQ(record->copy_fbo.get(), 0u) << "the screen copy waits for a shader that reads it";
	// Starts at -1, which GL never returns as a binding, so a failed query would not look like
	// framebuffer 0.
	GLint framebuffer_before = -1;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer_before);
	ASSERT_TRUE(storage->render_target_make_copy(record));
	EXPECT_NE(record->copy_fbo.get(), 0u);
	EXPECT_NE(record->copy_color.get(), 0u);
	GLint framebuffer_after = -1;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer_after);
	EXPECT_EQ(framebuffer_after, framebuffer_before) << "the caller's framebuffer stays bound";
	{
		// Made cleared.
		glBindFramebuffer(GL_FRAMEBUFFER, record->copy_fbo.get());
		// Filled with 9 so that zeros can only come from the read. Alpha is left out of the sum,
		// as only the colour is checked here.
		uint8_t pixel[4] = { 9, 9, 9, 9 };
		glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
		glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer_before));
		EXPECT_EQ(pixel[0] + pixel[1] + pixel[2], 0);
	}
	const GLuint copy_fbo = record->copy_fbo.get();
	EXPECT_TRUE(storage->render_target_make_copy(record));
	EXPECT_EQ(record->copy_fbo.get(), copy_fbo) << "made once";

	// Depth likewise waits for the first 3D view, and is made complete.
	EXPECT_EQ(depth_of(record), 0u) << "2D drawing needs no depth buffer";
	ASSERT_TRUE(storage->render_target_make_depth(record));
	ASSERT_NE(depth_of(record), 0u);
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer_after);
	EXPECT_EQ(framebuffer_after, framebuffer_before) << "the caller's framebuffer stays bound";
	// Completeness can be asked only of a bound framebuffer; it shows that the depth buffer fits
	// the colour buffer in size and format.
	glBindFramebuffer(GL_FRAMEBUFFER, record->fbo.get());
	EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
	glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer_before));
	const GLuint depth = depth_of(record);
	EXPECT_TRUE(storage->render_target_make_depth(record));
	EXPECT_EQ(depth_of(record), depth) << "made once";
	EXPECT_EQ(storage->texture_get_texid(texture), record->color.get());
	EXPECT_EQ(storage->texture_get_format(texture), Image::FORMAT_RGBA8);
	EXPECT_EQ(storage->texture_get_width(texture), 32u);

	const GLuint fbo = record->fbo.get();
	storage->render_target_set_flag(rt, RasterizerStorage::RENDER_TARGET_VFLIP, true);
	// Flipping does not affect the buffers, so this flag is kept out of the remake that the next
	// one causes.
	EXPECT_EQ(record->fbo.get(), fbo); // Kept.

	storage->render_target_set_flag(rt, RasterizerStorage::RENDER_TARGET_NO_SAMPLING, true);
	// A remake drops both extras, the screen copy and the depth buffer, and neither returns until
	// it is asked for.
	EXPECT_EQ(record->copy_fbo.get(), 0u);
	EXPECT_EQ(depth_of(record), 0u) << "a remade target waits for its next 3D view";
	EXPECT_FALSE(storage->render_target_make_copy(record)) << "a target that samples nothing gets no copy";
	EXPECT_EQ(record->copy_fbo.get(), 0u);
	storage->render_target_set_flag(rt, RasterizerStorage::RENDER_TARGET_NO_SAMPLING, false);
	EXPECT_TRUE(storage->render_target_make_copy(record));
	EXPECT_NE(record->copy_fbo.get(), 0u);
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

	// Freshly allocated targets read back cleared.
	Ref<Image> back = storage->texture_get_data(texture, 0);
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(back->get_width(), 32);
	EXPECT_EQ(image_bytes(back)[0], 0);

	EXPECT_FALSE(storage->render_target_was_used(rt));
	// Set by hand in place of a draw. Asking does not reset it; render_target_clear_used does.
	record->used = true;
	EXPECT_TRUE(storage->render_target_was_used(rt));
	storage->render_target_clear_used(rt);
	EXPECT_FALSE(storage->render_target_was_used(rt));

	// The texture belongs to its target, so its pixels change through drawing and not through an
	// upload.
	EXPECT_REPORTS(storage->texture_set_data(texture, make_image(1, 1, Image::FORMAT_RGBA8, { 1, 2, 3, 4 }), 0), "Condition ' texture->render_target ' is true.");
	EXPECT_REPORTS(storage->render_target_was_used(texture), "Condition ' !rt ' is true. returned: false");

	EXPECT_TRUE(storage->free(rt));
	// Freeing the target also frees its texture, so the handle must not be freed separately.
	EXPECT_FALSE(storage->texture_owner.owns(texture));
}

} // namespace
