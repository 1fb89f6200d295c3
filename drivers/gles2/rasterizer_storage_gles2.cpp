/*
 * Owns the GL side of textures and render targets, and frees the renderer's records by the kind of
 * their handle. A texture is created as a bare name, allocated as a size and format, then filled
 * by uploads that convert whatever the context cannot take. A render target draws straight into
 * the window when it matches it exactly, and moves to buffers of its own once something reads its
 * picture. The config flags steer most of these choices, so initialize has to run with a GL
 * context before the rest is used.
 */
#include "drivers/gles2/rasterizer_storage_gles2.h"

#include "core/project_settings.h"
#include "core/os/os.h"

#include <GLES2/gl2ext.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TANDU_PACK_AVX2
#endif

// The window's framebuffer, which targets drawn on screen use and which allocation binds again
// when done.
GLuint RasterizerStorageGLES2::system_fbo = 0;

// The window's size in the panel's own orientation: a landscape window reported as 1280 x 720
// gives 720 x 1280. _render_target_screen_turn compares targets against this.
Vector2i RasterizerStorageGLES2::window_viewport_size() {
	const Size2 window = OS::get_singleton()->get_window_size();
	Vector2i size(int(window.x), int(window.y));
	const OS::ScreenOrientation orientation = OS::get_singleton()->get_screen_orientation();
	if (orientation == OS::SCREEN_ORIENTATION_LANDSCAPE || orientation == OS::SCREEN_ORIENTATION_REVERSE_LANDSCAPE || orientation == OS::SCREEN_ORIENTATION_SENSOR_LANDSCAPE) {
		SWAP(size.x, size.y);
	}
	return size;
}

#ifndef GL_COMPRESSED_RED_RGTC1
// ES 2 headers may lack these desktop formats. The RGTC and BPTC ones are used for an upload only
// where config reports the extension; otherwise the image is decompressed.
#define GL_COMPRESSED_RED_RGTC1 0x8DBB
#endif
#ifndef GL_COMPRESSED_RED_GREEN_RGTC2
#define GL_COMPRESSED_RED_GREEN_RGTC2 0x8DBD
#endif
#ifndef GL_COMPRESSED_RGBA_BPTC_UNORM
#define GL_COMPRESSED_RGBA_BPTC_UNORM 0x8E8C
#endif
#ifndef GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT
#define GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT 0x8E8E
#endif
#ifndef GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT
#define GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT 0x8E8F
#endif
#ifndef GL_RGB5_A1
#define GL_RGB5_A1 0x8057
#endif

// Cube faces by layer: -X, +X, -Y, +Y, -Z, +Z.
static const GLenum cube_side_enum[6] = {
	GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
	GL_TEXTURE_CUBE_MAP_POSITIVE_X,
	GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
	GL_TEXTURE_CUBE_MAP_POSITIVE_Y,
	GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
	GL_TEXTURE_CUBE_MAP_POSITIVE_Z,
};

// Builds a second Image from the same size, format and data, so that in-place conversions leave
// the caller's image alone. p_image must be valid, as it is read without a check.
static Ref<Image> _copy_image(const Ref<Image> &p_image) {
	return Ref<Image>(memnew(Image(p_image->get_width(), p_image->get_height(), p_image->has_mipmaps(), p_image->get_format(), p_image->get_data())));
}

#ifdef TANDU_PACK_AVX2
// RGBA4444 repacked 32 bytes at a time where the processor has AVX2 (asked
// at run time, as the build targets plain x86-64). Answers the bytes done.
__attribute__((target("avx2"))) static int _pack_4444_avx2(const uint8_t *p_src, uint8_t *p_dst, int p_size) {
	const __m256i low_nibbles = _mm256_set1_epi8(0x0F);
	int i = 0;
	for (; i + 32 <= p_size; i += 32) {
		__m256i x = _mm256_loadu_si256((const __m256i *)(p_src + i));
		// Swaps the two bytes of each 16-bit texel: 0x1234 becomes 0x3412.
		x = _mm256_or_si256(_mm256_slli_epi16(x, 8), _mm256_srli_epi16(x, 8));
		// Swaps the nibbles within each byte: 0x3412 becomes 0x4321, the full reversal of 0x1234.
		// The masks drop bits that a 16-bit shift carries over from the neighbouring byte.
		x = _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(x, low_nibbles), 4), _mm256_and_si256(_mm256_srli_epi16(x, 4), low_nibbles));
		_mm256_storeu_si256((__m256i *)(p_dst + i), x);
	}
	// A multiple of 32, possibly 0; the caller goes on from there with narrower steps.
	return i;
}

// The same 64 bytes at a time with AVX-512 BW.
__attribute__((target("avx512bw"))) static int _pack_4444_avx512(const uint8_t *p_src, uint8_t *p_dst, int p_size) {
	const __m512i low_nibbles = _mm512_set1_epi8(0x0F);
	int i = 0;
	for (; i + 64 <= p_size; i += 64) {
		__m512i x = _mm512_loadu_si512((const void *)(p_src + i));
		// Same two steps as the AVX2 version, bytes first and then nibbles, on 32 texels at once.
		x = _mm512_or_si512(_mm512_slli_epi16(x, 8), _mm512_srli_epi16(x, 8));
		x = _mm512_or_si512(_mm512_slli_epi16(_mm512_and_si512(x, low_nibbles), 4), _mm512_and_si512(_mm512_srli_epi16(x, 4), low_nibbles));
		_mm512_storeu_si512((void *)(p_dst + i), x);
	}
	return i;
}
#endif

// The engine keeps 16-bit pixels with red in the low bits; GL's packed
// types put red in the high bits. Writes p_size bytes of texels in GL's order.
static void _pack_16bit_for_gl(const uint8_t *p_src, uint8_t *p_dst, int p_size, bool p_5551) {
	// One offset runs through all the loops, each taking over where the wider one stopped. With
	// every path present, 126 bytes go as 64, 32, 16, 8 and then three single texels.
	int i = 0;
	if (!p_5551) {
#ifdef TANDU_PACK_AVX2
		// Static, so the processor is asked on the first 4444 call and the answer kept.
		static const bool has_avx512 = __builtin_cpu_supports("avx512bw");
		static const bool has_avx2 = __builtin_cpu_supports("avx2");
		if (has_avx512) {
			i = _pack_4444_avx512(p_src, p_dst, p_size);
		}
		if (has_avx2) {
			// Takes a remaining block of 32 bytes after AVX-512, or the bulk of the work where
			// only AVX2 exists. Its result is added because it counts from the shifted pointers.
			i += _pack_4444_avx2(p_src + i, p_dst + i, p_size - i);
		}
#endif
		// 4444: the nibbles of each texel reversed, that is its bytes swapped,
		// then the nibbles of each byte.
#ifdef __SSE2__
		const __m128i low_nibbles = _mm_set1_epi8(0x0F);
		for (; i + 16 <= p_size; i += 16) {
			__m128i x = _mm_loadu_si128((const __m128i *)(p_src + i));
			x = _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
			x = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(x, low_nibbles), 4), _mm_and_si128(_mm_srli_epi16(x, 4), low_nibbles));
			_mm_storeu_si128((__m128i *)(p_dst + i), x);
		}
#endif
		// Four texels in a 64-bit word, for builds without SSE2 and for what the 16-byte loop
		// leaves. memcpy reads and writes the word without asking for aligned pointers.
		for (; i + 8 <= p_size; i += 8) {
			uint64_t x;
			memcpy(&x, p_src + i, 8);
			x = ((x & 0x00FF00FF00FF00FFull) << 8) | ((x >> 8) & 0x00FF00FF00FF00FFull);
			x = ((x & 0x0F0F0F0F0F0F0F0Full) << 4) | ((x >> 4) & 0x0F0F0F0F0F0F0F0Full);
			memcpy(p_dst + i, &x, 8);
		}
	}
	// Finishes the last 4444 texels and does the whole of a 5551 level, which has no wide path. A
	// trailing odd byte is not written.
	for (; i + 2 <= p_size; i += 2) {
		uint16_t u;
		memcpy(&u, p_src + i, 2);
		uint16_t gl;
		if (p_5551) {
			// Moves red from bits 0-4 to 11-15, green from 5-9 to 6-10, blue from 10-14 to 1-5 and
			// alpha from bit 15 to bit 0. Opaque full red, 0x801F, becomes 0xF801.
			gl = uint16_t(((u & 0x1F) << 11) | (((u >> 5) & 0x1F) << 6) | (((u >> 10) & 0x1F) << 1) | ((u >> 15) & 1));
		} else {
			const uint16_t swapped = uint16_t((u >> 8) | (u << 8));
			gl = uint16_t(((swapped & 0x0F0F) << 4) | ((swapped & 0xF0F0) >> 4));
		}
		memcpy(p_dst + i, &gl, 2);
	}
}

// A power of two has one bit set, so taking 1 away shares no bit with it: 64 & 63 is 0, while 96 &
// 95 is 64. Zero and negative values answer no.
static bool _is_po2(int p_value) {
	return p_value > 0 && (p_value & (p_value - 1)) == 0;
}

// The smallest power of two not below the value: 300 gives 512, 256 stays 256, and 0 gives 1.
static int _next_po2(int p_value) {
	int po2 = 1;
	while (po2 < p_value) {
		po2 <<= 1;
	}
	return po2;
}

// Proxy links run both ways, and both ends are undone here. Textures that showed this one fall
// back to themselves, and its own proxy forgets it, so neither side keeps a pointer to a deleted
// record.
RasterizerStorageGLES2::Texture::~Texture() {
	for (Set<Texture *>::Element *e = proxy_owners.front(); e; e = e->next()) {
		e->get()->proxy = nullptr;
	}
	if (proxy) {
		proxy->proxy_owners.erase(this);
	}
}

/* Textures */

// The image to upload for a format, with the GL formats that carry it. The
// caller's image is never changed: conversions work on a copy.
Ref<Image> RasterizerStorageGLES2::_get_gl_image_and_format(const Ref<Image> &p_image, Image::Format p_format, uint32_t p_flags, Image::Format &r_real_format, GLenum &r_gl_format, GLenum &r_gl_internal_format, GLenum &r_gl_type, bool &r_compressed, bool p_force_decompress) const {
	// Stays 0 when the format is unknown, and also when a null image comes with a half-float or
	// ETC2 format, whose GL format is known only once there are pixels to decode. texture_allocate
	// tests for that 0. A null p_image asks about formats alone and converts nothing.
	r_gl_format = 0;
	Ref<Image> image = p_image;
	r_compressed = false;
	r_real_format = p_format;

	bool need_decompress = false;
	// A format this context does not take goes up as 8-bit RGB or RGBA,
	// converted after the switch; the report names what was given.
	Image::Format fallback = Image::FORMAT_MAX;
	const char *fallback_report = nullptr;

	auto set_gl = [&](GLenum p_internal_format, GLenum p_gl_format, GLenum p_type) {
		r_gl_internal_format = p_internal_format;
		r_gl_format = p_gl_format;
		r_gl_type = p_type;
	};
	auto fall_back = [&](Image::Format p_to, const char *p_report) {
		fallback = p_to;
		fallback_report = p_report;
	};

	switch (p_format) {
		case Image::FORMAT_L8: {
			set_gl(GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE);
		} break;
		case Image::FORMAT_LA8: {
			set_gl(GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE);
		} break;
		case Image::FORMAT_R8: {
			// ES 2 has no red format, so the single channel travels as alpha; texture_get_data
			// moves it back to red.
			set_gl(GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE);
		} break;
		case Image::FORMAT_RG8: {
			// ES 2 has no two-channel red and green format either, whatever the extensions say
			// here.
			fall_back(Image::FORMAT_RGB8, "RG texture not supported, converting to RGB8.");
		} break;
		case Image::FORMAT_RGB8: {
			set_gl(GL_RGB, GL_RGB, GL_UNSIGNED_BYTE);
		} break;
		case Image::FORMAT_RGBA8: {
			set_gl(GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE);
		} break;
		case Image::FORMAT_RGBA4444: {
			// Repacked level by level as it is uploaded.
			set_gl(GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
		} break;
		case Image::FORMAT_RGBA5551: {
			// ES 2 takes only an unsized internal format that equals the format.
			set_gl(GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1);
		} break;
		case Image::FORMAT_RF: {
			if (!config.has_float_textures) {
				fall_back(Image::FORMAT_RGB8, "R float texture not supported, converting to RGB8.");
			} else {
				set_gl(GL_ALPHA, GL_ALPHA, GL_FLOAT);
			}
		} break;
		case Image::FORMAT_RGF: {
			fall_back(Image::FORMAT_RGB8, "RG float texture not supported, converting to RGB8.");
		} break;
		case Image::FORMAT_RGBF: {
			if (!config.has_float_textures) {
				fall_back(Image::FORMAT_RGB8, "RGB float texture not supported, converting to RGB8.");
			} else {
				set_gl(GL_RGB, GL_RGB, GL_FLOAT);
			}
		} break;
		case Image::FORMAT_RGBAF: {
			if (!config.has_float_textures) {
				fall_back(Image::FORMAT_RGBA8, "RGBA float texture not supported, converting to RGBA8.");
			} else {
				set_gl(GL_RGBA, GL_RGBA, GL_FLOAT);
			}
		} break;
		case Image::FORMAT_RH:
		case Image::FORMAT_RGH:
		case Image::FORMAT_RGBH:
		case Image::FORMAT_RGBAH: {
			// Half floats take the decompression route for its last step, which turns anything but
			// 8-bit RGB or RGBA into RGBA8.
			need_decompress = true;
		} break;
		case Image::FORMAT_RGBE9995: {
			set_gl(GL_RGB, GL_RGB, GL_UNSIGNED_BYTE);
			if (image.is_valid()) {
				image = image->rgbe_to_srgb();
			}
			// The shared-exponent pixels are unpacked to plain RGB8, so read-back has to report
			// that format and not the one given.
			r_real_format = Image::FORMAT_RGB8;
		} break;
		case Image::FORMAT_DXT1:
		case Image::FORMAT_DXT3:
		case Image::FORMAT_DXT5: {
			static const GLenum dxt[3] = { GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT };
			r_compressed = true;
			// Indexing by the distance from DXT1 relies on the three DXT formats standing together
			// in Image::Format in this order.
			set_gl(dxt[p_format - Image::FORMAT_DXT1], GL_RGBA, GL_UNSIGNED_BYTE);
			// p_force_decompress comes from resize_to_po2: compressed blocks cannot be scaled to
			// another size, plain pixels can.
			need_decompress = !config.has_s3tc || p_force_decompress;
		} break;
		case Image::FORMAT_RGTC_R:
		case Image::FORMAT_RGTC_RG: {
			r_compressed = true;
			set_gl(p_format == Image::FORMAT_RGTC_R ? GL_COMPRESSED_RED_RGTC1 : GL_COMPRESSED_RED_GREEN_RGTC2, GL_RGBA, GL_UNSIGNED_BYTE);
			need_decompress = !config.has_rgtc;
		} break;
		case Image::FORMAT_BPTC_RGBA:
		case Image::FORMAT_BPTC_RGBF:
		case Image::FORMAT_BPTC_RGBFU: {
			static const GLenum bptc[3] = { GL_COMPRESSED_RGBA_BPTC_UNORM, GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT, GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT };
			r_compressed = true;
			const bool unorm = p_format == Image::FORMAT_BPTC_RGBA;
			// The two float variants carry no alpha, hence RGB and float for them. The table index
			// again depends on the order of Image::Format.
			set_gl(bptc[p_format - Image::FORMAT_BPTC_RGBA], unorm ? GL_RGBA : GL_RGB, unorm ? GL_UNSIGNED_BYTE : GL_FLOAT);
			need_decompress = !config.has_bptc;
		} break;
		case Image::FORMAT_PVRTC2:
		case Image::FORMAT_PVRTC2A:
		case Image::FORMAT_PVRTC4:
		case Image::FORMAT_PVRTC4A: {
			static const GLenum pvrtc[4] = { GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG };
			r_compressed = true;
			// Four consecutive formats: 2 bits and 4 bits per pixel, each without and with alpha.
			set_gl(pvrtc[p_format - Image::FORMAT_PVRTC2], GL_RGBA, GL_UNSIGNED_BYTE);
			need_decompress = !config.has_pvrtc;
		} break;
		case Image::FORMAT_ETC: {
			r_compressed = true;
			set_gl(GL_ETC1_RGB8_OES, GL_RGBA, GL_UNSIGNED_BYTE);
			need_decompress = !config.has_etc1 || p_force_decompress;
		} break;
		case Image::FORMAT_ETC2_R11:
		case Image::FORMAT_ETC2_R11S:
		case Image::FORMAT_ETC2_RG11:
		case Image::FORMAT_ETC2_RG11S:
		case Image::FORMAT_ETC2_RGB8:
		case Image::FORMAT_ETC2_RGBA8:
		case Image::FORMAT_ETC2_RGB8A1: {
			// ETC2 is not part of ES 2, so these are decoded without asking for an extension.
			need_decompress = true;
		} break;
		default: {
			// The null image tells texture_set_data to stop before it touches GL.
			FAIL_NOW_V(Ref<Image>());
		}
	}

	if (fallback_report) {
		// Conversions are reported once per upload, not at allocation or read-back.
		if (image.is_valid()) {
			REPORT_ERROR(fallback_report);
			image = _copy_image(image);
			image->convert(fallback);
		}
		// Read-back converts to this format, so it names what GL really holds, not what the
		// texture was allocated as.
		r_real_format = fallback;
		const GLenum gl_format = fallback == Image::FORMAT_RGBA8 ? GL_RGBA : GL_RGB;
		set_gl(gl_format, gl_format, GL_UNSIGNED_BYTE);
	}

	if (need_decompress) {
		if (image.is_null()) {
			// Whatever the decoder gives is stored as 8-bit RGBA or RGB and
			// read back as 8-bit RGBA.
			r_real_format = Image::FORMAT_RGBA8;
			r_compressed = false;
		} else {
			image = _copy_image(image);
			image->decompress();
			// Still compressed (no decoder for the family): nothing GL takes.
			FAIL_IF_V(image->is_compressed(), Ref<Image>());
			// A decoder may answer in some other format; the set_gl below knows just these two.
			if (image->get_format() != Image::FORMAT_RGB8 && image->get_format() != Image::FORMAT_RGBA8) {
				image->convert(Image::FORMAT_RGBA8);
			}
			const GLenum gl_format = image->get_format() == Image::FORMAT_RGB8 ? GL_RGB : GL_RGBA;
			set_gl(gl_format, gl_format, GL_UNSIGNED_BYTE);
			r_compressed = false;
			r_real_format = image->get_format();
		}
	}

	// May be the caller's own image when nothing had to change. Callers compare it with p_image
	// and copy it before they alter it in place.
	return image;
}

// Makes a GL name and a handle and nothing more. The texture stays inactive, and texture_set_data
// refuses it, until texture_allocate gives it a size, format and type.
RID RasterizerStorageGLES2::texture_create() {
	Texture *texture = memnew(Texture);
	FAIL_IF_V(!texture, RID());
	// own_tex owns the name; tex_id is a plain copy of it for binding, and for a render target's
	// texture it holds a name owned elsewhere.
	texture->tex_id = texture->own_tex.make();
	texture->active = false;
	texture->total_data_size = 0;
	RID rid = texture_owner.make_rid(texture);
	return rid;
}

// Records size, format and type and decides how the texture will be stored. No GL level is made
// here: that falls to the first texture_set_data or, for a streaming texture, to
// texture_give_storage.
void RasterizerStorageGLES2::texture_allocate(RID p_texture, int p_width, int p_height, int p_depth, Image::Format p_format, DodazoRuzudu::TextureType p_type, uint32_t p_flags) {
	Texture *texture = _texture(p_texture);
	FAIL_IF(!texture);
	// Outside values would size GL storage and image slots from garbage.
	FAIL_IF(p_width < 0 || p_height < 0 || p_depth < 0);

	// A streaming texture is rewritten often and keeps a single level, so no smaller ones have to
	// be made at each update.
	if (p_flags & DodazoRuzudu::TEXTURE_FLAG_USED_FOR_STREAMING) {
		p_flags &= ~DodazoRuzudu::TEXTURE_FLAG_MIPMAPS;
	}

	texture->width = p_width;
	texture->height = p_height;
	texture->format = p_format;
	texture->flags = p_flags;
	texture->stored_cube_sides = 0;
	texture->type = p_type;

	switch (p_type) {
		case DodazoRuzudu::TEXTURE_TYPE_2D: {
			texture->target = GL_TEXTURE_2D;
			// The number of image slots is also the number of valid layers: texture_set_data
			// checks p_layer against it.
			FAIL_IF(texture->images.resize(1) != OK);
		} break;
		case DodazoRuzudu::TEXTURE_TYPE_CUBEMAP: {
			texture->target = GL_TEXTURE_CUBE_MAP;
			FAIL_IF(texture->images.resize(6) != OK);
		} break;
		case DodazoRuzudu::TEXTURE_TYPE_2D_ARRAY:
		case DodazoRuzudu::TEXTURE_TYPE_3D: {
			// GL ES 2 has no target for these: only the image slots exist.
			FAIL_IF(texture->images.resize(p_depth) != OK);
		} break;
		default: {
			REPORT_ERROR("Unknown texture type!");
			return;
		}
	}

	// width and height are the size reported to callers, the alloc pair the size of the GL level;
	// they part ways when a texture is scaled or its size overridden.
	texture->alloc_width = texture->width;
	texture->alloc_height = texture->height;
	texture->resize_to_po2 = false;

	// Plain ES 2 samples a texture with other sides only when it is clamped and has no mipmaps;
	// otherwise it counts as incomplete and reads as black.
	if (!config.has_npot && (p_type == DodazoRuzudu::TEXTURE_TYPE_2D || p_type == DodazoRuzudu::TEXTURE_TYPE_CUBEMAP)) {
		const bool npot = !_is_po2(p_width) || !_is_po2(p_height);
		if (npot && (p_flags & (DodazoRuzudu::TEXTURE_FLAG_REPEAT | DodazoRuzudu::TEXTURE_FLAG_MIPMAPS))) {
			if (p_flags & DodazoRuzudu::TEXTURE_FLAG_USED_FOR_STREAMING) {
				REPORT_ERROR("Streaming texture for non power of 2 or has mipmaps on this hardware: " + texture->path + "'. Mipmaps and repeat disabled.");
				// Data for a streaming texture is not rescaled at each update, so the flags give
				// way and the size stays.
				texture->flags &= ~(DodazoRuzudu::TEXTURE_FLAG_REPEAT | DodazoRuzudu::TEXTURE_FLAG_MIPMAPS);
			} else {
				// A 300 x 200 image will be stored as 512 x 256, while width and height still
				// answer 300 and 200.
				texture->alloc_height = _next_po2(p_height);
				texture->alloc_width = _next_po2(p_width);
				texture->resize_to_po2 = true;
			}
		}
	}

	Image::Format real_format;
	// Called without an image to fill the GL format caches. The upload asks again with the real
	// image, since decoding can change the answer.
	_get_gl_image_and_format(Ref<Image>(), texture->format, texture->flags, real_format, texture->gl_format_cache, texture->gl_internal_format_cache, texture->gl_type_cache, texture->compressed, texture->resize_to_po2);

	// 0 stands for "no data yet": read-back refuses such a texture, and texture_set_flags makes no
	// mipmaps for it.
	texture->data_size = 0;
	texture->mipmaps = 1;

	glActiveTexture(GL_TEXTURE0);
	if (texture->target) {
		glBindTexture(texture->target, texture->tex_id);
	}

	// A streaming texture's level is made with its first data (a font's
	// page is allocated and filled at once): a level made zeroed now would
	// be written twice.
	texture->storage_due = nullptr;
	if (texture->flags & DodazoRuzudu::TEXTURE_FLAG_USED_FOR_STREAMING && texture->target == GL_TEXTURE_2D && texture->gl_format_cache) {
		// A non-null pointer means the level is still to be made.
		texture->storage_due = this;
	}

	texture->active = true;
}

// Makes the level that texture_allocate or _texture_renew_name left due, without pixels. Anything
// that samples the texture or writes part of it has to call this first; when nothing is due it
// returns at once.
void RasterizerStorageGLES2::texture_give_storage(Texture *p_texture) {
	if (!p_texture->storage_due) {
		return;
	}
	p_texture->storage_due = nullptr;
	// Bound for drawing in the middle of a frame: the caller's binding of
	// the active unit stays.
	GLint bound = 0;
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
	glBindTexture(GL_TEXTURE_2D, p_texture->tex_id);
	// The 2D target is right for every caller, as storage falls due only for 2D textures.
	glTexImage2D(GL_TEXTURE_2D, 0, p_texture->gl_internal_format_cache, p_texture->alloc_width, p_texture->alloc_height, 0, p_texture->gl_format_cache, p_texture->gl_type_cache, nullptr);
	glBindTexture(GL_TEXTURE_2D, GLuint(bound));
}

// A software driver rasterises queued draws on threads of its own, and a
// write into storage they read waits until they have all ended: with the
// rasteriser a few frames behind, each frame of a video waited a tenth of a
// second and more, and a video replayed skipped its first second. A new name
// gets new storage that no queued draw reads; deleting the old name leaves
// its storage to those draws until they end.
void RasterizerStorageGLES2::_texture_renew_name(Texture *p_texture) {
	p_texture->tex_id = p_texture->own_tex.make();
	// The fresh name has no level and default sampler state. texture_set_data therefore renews
	// before it makes the level and sets filter and wrap.
	p_texture->storage_due = this;
}

// With mipmaps the choice between levels is made by a project setting, and the filter flag is not
// looked at. ignore_mipmaps marks a texture whose smaller levels are missing; a mipmap filter
// would make it incomplete.
GLenum RasterizerStorageGLES2::_texture_min_filter(const Texture *p_texture) const {
	if ((p_texture->flags & DodazoRuzudu::TEXTURE_FLAG_MIPMAPS) && !p_texture->ignore_mipmaps) {
		return config.nearest_mipmap_filter ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
	}
	return (p_texture->flags & DodazoRuzudu::TEXTURE_FLAG_FILTER) ? GL_LINEAR : GL_NEAREST;
}

// Works on whatever is bound, so the texture must be bound to the active unit first. Mirroring
// wins when both repeat flags are set, and cube maps are clamped whatever their flags.
void RasterizerStorageGLES2::_texture_set_wrap(Texture *p_texture) {
	if ((p_texture->flags & (DodazoRuzudu::TEXTURE_FLAG_REPEAT | DodazoRuzudu::TEXTURE_FLAG_MIRRORED_REPEAT)) && p_texture->target != GL_TEXTURE_CUBE_MAP) {
		const GLenum wrap = (p_texture->flags & DodazoRuzudu::TEXTURE_FLAG_MIRRORED_REPEAT) ? GL_MIRRORED_REPEAT : GL_REPEAT;
		glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
		glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
	} else if (p_texture->target) {
		glTexParameterf(p_texture->target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
		glTexParameterf(p_texture->target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	}
}

// Whether an upload's levels are made here from its image: a 2D texture that
// wants mipmaps and gets none from its image, small, uncompressed, with sides
// a power of two, not streamed. glGenerateMipmap costs little on a GPU, but a
// software driver runs it as a blit whose shader it compiles the first time:
// for the built-in font's page that was a third of start-up. The levels are
// the 2x2 box average glGenerateMipmap makes (to within rounding).
bool RasterizerStorageGLES2::_makes_levels(const Texture *p_texture, const Ref<Image> &p_image, bool p_streaming) const {
	if (!(p_texture->flags & DodazoRuzudu::TEXTURE_FLAG_MIPMAPS) || p_streaming || p_texture->type != DodazoRuzudu::TEXTURE_TYPE_2D) {
		return false;
	}
	// An image that brings its own levels is uploaded with them, and compressed blocks cannot be
	// averaged as pixels.
	if (p_texture->compressed || p_image->is_compressed() || p_image->has_mipmaps()) {
		return false;
	}
	const int width = p_image->get_width();
	const int height = p_image->get_height();
	// A side with more than one bit set is refused: 64 x 32 passes, 96 x 32 does not.
	if ((width & (width - 1)) || (height & (height - 1))) {
		return false;
	}
	// Widened before multiplying, so two large sides cannot overflow an int on the way to the
	// comparison.
	return int64_t(width) * height <= config.cpu_mipmap_max_texels;
}

// Uploads one layer. The image is converted, scaled and given levels on the CPU first; then the GL
// name and level are settled, and the pixels go up last. Copies are taken along the way whenever
// the image in hand is still the caller's.
void RasterizerStorageGLES2::texture_set_data(RID p_texture, const Ref<Image> &p_image, int p_layer) {
	Texture *texture = _texture(p_texture);
	FAIL_IF(!texture);
	FAIL_IF(!texture->active);
	// A render target's texture borrows the colour buffer of its target, whose pixels come from
	// drawing.
	FAIL_IF(texture->render_target);
	FAIL_IF(p_image.is_null());
	// Nothing to read: the upload below takes the address of its first byte.
	FAIL_IF(p_image->empty());
	// Format changes go through texture_allocate, which chose the scaling and the GL formats for
	// the old one.
	FAIL_IF(texture->format != p_image->get_format());
	// One slot per layer: a layer beyond them has no GL face either.
	FAIL_INDEX(p_layer, texture->images.size());
	// Array and 3D textures have image slots but no GL target to upload to.
	FAIL_IF(texture->target == 0);

	const bool streaming = texture->flags & DodazoRuzudu::TEXTURE_FLAG_USED_FOR_STREAMING;
	// The caller's image is kept as given, before any conversion. For a cube map this is the sole
	// source of texture_get_data later. Streaming textures change too often to be worth keeping.
	if (config.keep_images && !streaming) {
		texture->images.set(p_layer, p_image);
	}

	Image::Format real_format;
	Ref<Image> img = _get_gl_image_and_format(p_image, p_image->get_format(), texture->flags, real_format, texture->gl_format_cache, texture->gl_internal_format_cache, texture->gl_type_cache, texture->compressed, texture->resize_to_po2);
	FAIL_IF(img.is_null());

	if (texture->resize_to_po2) {
		if (p_image->is_compressed()) {
			REPORT_ERROR("Texture '" + texture->path + "' was required to be a power of 2 (because it uses either mipmaps or repeat), so it was decompressed. This will hurt performance and memory usage.");
		}
		// Nothing was converted, so this is still the caller's image, and resizing in place would
		// change it.
		if (img == p_image) {
			img = _copy_image(img);
		}
		img->resize_to_po2(false);
	}

	if (config.shrink_all_x2 && (p_image->has_mipmaps() || !p_image->is_compressed()) && !streaming) {
		texture->alloc_height = MAX(1, texture->alloc_height / 2);
		texture->alloc_width = MAX(1, texture->alloc_width / 2);

		if (img == p_image) {
			img = _copy_image(img);
		}
		if (texture->alloc_width == img->get_width() / 2 && texture->alloc_height == img->get_height() / 2) {
			img->shrink_x2();
		} else if (img->get_format() <= Image::FORMAT_RGBA8) {
			img->resize(texture->alloc_width, texture->alloc_height, Image::INTERPOLATE_BILINEAR);
		}
	}

	const GLenum blit_target = texture->target == GL_TEXTURE_CUBE_MAP ? cube_side_enum[MIN(p_layer, 5)] : GL_TEXTURE_2D;
	// Taken before levels are generated. Other methods use it mainly as a sign that the texture
	// has data.
	texture->data_size = img->get_data().size();
	bool made_levels = false;
	if (_makes_levels(texture, img, streaming)) {
		if (img == p_image) {
			img = _copy_image(img);
		}
		// If the levels cannot be made the image still has one, and glGenerateMipmap does the work
		// after the upload.
		made_levels = img->generate_mipmaps() == OK;
	}

	// Data for part of the level keeps the rest of what the name holds.
	if (streaming && texture->target == GL_TEXTURE_2D && !texture->compressed && p_layer == 0 && img->get_width() == texture->alloc_width && img->get_height() == texture->alloc_height) {
		_texture_renew_name(texture);
	}

	// The first data of a streaming texture that covers its level makes
	// that level; any other gets the zeroed level first and is written in.
	bool make_level = false;
	// After a renewal the data covers the level, so the first branch applies. The second is
	// reached when partial or compressed data arrives before any full upload.
	if (texture->storage_due) {
		if (!texture->compressed && p_layer == 0 && img->get_width() == texture->alloc_width && img->get_height() == texture->alloc_height) {
			texture->storage_due = nullptr;
			make_level = true;
		} else {
			texture_give_storage(texture);
		}
	}

	glActiveTexture(GL_TEXTURE0);
	glBindTexture(texture->target, texture->tex_id);

	// GL cannot generate levels from compressed blocks, so a compressed image that brings none is
	// sampled from its base level alone.
	texture->ignore_mipmaps = texture->compressed && !img->has_mipmaps();

	glTexParameteri(texture->target, GL_TEXTURE_MIN_FILTER, _texture_min_filter(texture));
	glTexParameteri(texture->target, GL_TEXTURE_MAG_FILTER, (texture->flags & DodazoRuzudu::TEXTURE_FLAG_FILTER) ? GL_LINEAR : GL_NEAREST);
	_texture_set_wrap(texture);

	// The smaller levels plus the base: a 256 x 256 image with mipmaps has 8 smaller ones and
	// uploads 9. Without the mipmap flag the extra levels in the image are skipped.
	int mipmaps = ((texture->flags & DodazoRuzudu::TEXTURE_FLAG_MIPMAPS) && img->has_mipmaps()) ? img->get_mipmap_count() + 1 : 1;
	int w = img->get_width();
	int h = img->get_height();

	PoolVector<uint8_t> data = img->get_data();
	// Holds the pixel data open while the loop hands pointers into it to GL.
	PoolVector<uint8_t>::Read read = data.read();
	uint64_t uploaded = 0;
	// 16-bit texels go through a buffer the storage keeps, so that the
	// caller's image stays as it was and no upload allocates.
	const bool repack = !texture->compressed && (texture->gl_type_cache == GL_UNSIGNED_SHORT_4_4_4_4 || texture->gl_type_cache == GL_UNSIGNED_SHORT_5_5_5_1);

	for (int i = 0; i < mipmaps; i++) {
		int offset, size;
		img->get_mipmap_offset_and_size(i, offset, size);
		const uint8_t *pixels = &read[offset];
		if (repack) {
			// Grows and is never shrunk here. Level 0 is the largest, so the smaller levels that
			// follow fit without another resize.
			if (upload_buffer.size() < size) {
				FAIL_IF(upload_buffer.resize(size) != OK);
			}
			_pack_16bit_for_gl(pixels, upload_buffer.ptrw(), size, texture->gl_type_cache == GL_UNSIGNED_SHORT_5_5_5_1);
			pixels = upload_buffer.ptr();
		}

		if (texture->compressed) {
			glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
			glCompressedTexImage2D(blit_target, i, texture->gl_internal_format_cache, w, h, 0, size, pixels);
		} else {
			// Image rows are packed without padding: a 3 pixel RGB8 row is 9 bytes, and an
			// alignment of 4 would make GL step 12.
			glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
			if (streaming && !(make_level && i == 0)) {
				// Writes into the level that exists, so data smaller than the level replaces its
				// lower corner and leaves the rest.
				glTexSubImage2D(blit_target, i, 0, 0, w, h, texture->gl_format_cache, texture->gl_type_cache, pixels);
			} else {
				glTexImage2D(blit_target, i, texture->gl_internal_format_cache, w, h, 0, texture->gl_format_cache, texture->gl_type_cache, pixels);
			}
		}

		// Levels made here count as glGenerateMipmap's do: not at all.
		if (i == 0 || !made_levels) {
			uploaded += size;
		}
		// Each side halves, rounding down but not below 1, as GL expects of successive levels: 8 x
		// 2, 4 x 1, 2 x 1, 1 x 1.
		w = MAX(1, w >> 1);
		h = MAX(1, h >> 1);
	}

	// The former share comes off before the new one goes on, so uploading again does not count the
	// texture twice. Freeing it takes off this same total.
	info.texture_memory -= texture->total_data_size;
	texture->total_data_size = uploaded;
	info.texture_memory += texture->total_data_size;

	// One bit per layer that has data; a cube map is complete at 63, all six bits.
	texture->stored_cube_sides |= (1 << p_layer);

	if ((texture->flags & DodazoRuzudu::TEXTURE_FLAG_MIPMAPS) && mipmaps == 1 && !texture->ignore_mipmaps && (texture->type != DodazoRuzudu::TEXTURE_TYPE_CUBEMAP || texture->stored_cube_sides == (1 << 6) - 1)) {
		// Reached when the flag asks for mipmaps but one level went up. A cube map waits for its
		// sixth face, since GL refuses to generate levels from faces that are missing.
		glGenerateMipmap(texture->target);
	}

	texture->mipmaps = mipmaps;
}

// Reports and changes nothing; a caller has to send the whole image through texture_set_data.
void RasterizerStorageGLES2::texture_set_data_partial(RID p_texture, const Ref<Image> &p_image, int p_source_x, int p_source_y, int p_source_width, int p_source_height, int p_destination_x, int p_destination_y, int p_destination_mipmap, int p_layer) {
	REPORT_ERROR("Not supported on GLES2: partial texture updates.");
}

// Draws the texture over a temporary RGBA8 framebuffer with the plain copy shader, reads that
// back, and converts to the format GL held. The image has the stored size, so a scaled texture
// comes back scaled. Cube maps answer with the kept image instead.
Ref<Image> RasterizerStorageGLES2::texture_get_data(RID p_texture, int p_layer) const {
	Texture *texture = _texture(p_texture);
	FAIL_IF_V(!texture, Ref<Image>());
	RenderTarget *on_screen = texture->render_target && texture->render_target->on_screen ? texture->render_target : nullptr;
	if (on_screen) {
		// The window held the picture and has been presented since: the
		// target gets a buffer and its viewport is drawn into it again.
		RasterizerStorageGLES2 *self = const_cast<RasterizerStorageGLES2 *>(this);
		// Gives the target buffers of its own. Outside a frame they are still blank at this point,
		// hence the redraw that follows.
		self->render_target_leave_screen(on_screen);
		if (!frame.current_rt && redraw_render_target) {
			redraw_render_target(on_screen->self);
		}
	}
	// A render target without a size has no buffer to draw from.
	FAIL_IF_V_MSG(texture->render_target && (texture->alloc_width <= 0 || texture->alloc_height <= 0), Ref<Image>(), "The texture holds no pixels: its viewport has no size, or one the GPU refused.");
	FAIL_IF_V(!texture->active, Ref<Image>());
	// Nothing was uploaded, so there is no level to draw from. Render targets are exempt, as they
	// get their pixels without an upload.
	FAIL_IF_V(texture->data_size == 0 && !texture->render_target, Ref<Image>());

	// Exists only if textures_keep_original was on when the face was uploaded.
	if (texture->type == DodazoRuzudu::TEXTURE_TYPE_CUBEMAP && p_layer >= 0 && p_layer < 6 && p_layer < texture->images.size() && texture->images[p_layer].is_valid()) {
		return texture->images[p_layer];
	}
	// GL ES 2 reads a texture back only by drawing it; a cube face cannot be
	// drawn as a 2D texture, so without a kept image there is nothing to read.
	FAIL_IF_V(texture->type == DodazoRuzudu::TEXTURE_TYPE_CUBEMAP, Ref<Image>());
	FAIL_IF_V(texture->target != GL_TEXTURE_2D, Ref<Image>());

	Image::Format real_format;
	GLenum gl_format, gl_internal_format, gl_type;
	bool compressed;
	// Asked without an image, to learn how the texture is stored: whether its channel sits in
	// alpha, and which format to convert to at the end.
	_get_gl_image_and_format(Ref<Image>(), texture->format, texture->flags, real_format, gl_format, gl_internal_format, gl_type, compressed, texture->resize_to_po2);

	const int width = texture->alloc_width;
	const int height = texture->alloc_height;
	PoolVector<uint8_t> data;
	FAIL_IF_V(data.resize(Image::get_image_data_size(width, height, Image::FORMAT_RGBA8, false)) != OK, Ref<Image>());

	RasterizerStorageGLES2 *self = const_cast<RasterizerStorageGLES2 *>(this);

	GLFramebuffer temp_framebuffer;
	temp_framebuffer.make();
	GLTexture temp_color_texture;
	temp_color_texture.make();

	glBindFramebuffer(GL_FRAMEBUFFER, temp_framebuffer.get());
	glBindTexture(GL_TEXTURE_2D, temp_color_texture.get());
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, temp_color_texture.get(), 0);

	// Drawing state for a plain copy. It is not put back afterwards, so the next drawing has to
	// set its own.
	glDepthMask(GL_FALSE);
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_CULL_FACE);
	glDisable(GL_BLEND);
	glDepthFunc(GL_LEQUAL);
	glColorMask(1, 1, 1, 1);
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, texture->tex_id);

	glViewport(0, 0, width, height);
	// The copy program keeps the modes of its last user; each one that would change the pixels is
	// switched off before binding.
	self->shaders.copy.set_conditional(CopyShaderGLES2::USE_CUBEMAP, false);
	self->shaders.copy.set_conditional(CopyShaderGLES2::USE_PANORAMA, false);
	self->shaders.copy.set_conditional(CopyShaderGLES2::USE_ASYM_PANO, false);
	self->shaders.copy.set_conditional(CopyShaderGLES2::USE_COPY_SECTION, false);
	self->shaders.copy.set_conditional(CopyShaderGLES2::USE_MULTIPLIER, false);
	self->shaders.copy.set_conditional(CopyShaderGLES2::USE_CUSTOM_ALPHA, false);
	self->shaders.copy.set_conditional(CopyShaderGLES2::USE_NO_ALPHA, false);
	self->shaders.copy.bind();

	// Transparent black under the quad, which then covers the whole framebuffer.
	glClearColor(0.0, 0.0, 0.0, 0.0);
	glClear(GL_COLOR_BUFFER_BIT);
	bind_quad_array();
	glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
	glBindBuffer(GL_ARRAY_BUFFER, 0);

	{
		PoolVector<uint8_t>::Write write = data.write();
		// RGBA rows are multiples of four bytes, so this alignment adds no padding and the buffer
		// size above is exact.
		glPixelStorei(GL_PACK_ALIGNMENT, 4);
		glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, write.ptr());
	}

	temp_color_texture.reset();
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	temp_framebuffer.reset();

	// Formats kept as GL alpha come back in the alpha channel of the copy;
	// their single channel is red in the image.
	if (!compressed && gl_format == GL_ALPHA) {
		PoolVector<uint8_t>::Write write = data.write();
		const int64_t pixels = int64_t(width) * height;
		for (int64_t i = 0; i < pixels; i++) {
			// An alpha texture samples as (0, 0, 0, a), so the value moves to red and the pixel
			// becomes opaque: (0, 0, 0, 90) turns into (90, 0, 0, 255).
			write[i * 4 + 0] = write[i * 4 + 3];
			write[i * 4 + 3] = 255;
		}
	}

	Ref<Image> image = memnew(Image(width, height, false, Image::FORMAT_RGBA8, data));
	// A texture stored compressed is returned as decoded RGBA8; it is not compressed again.
	if (!compressed && real_format != Image::FORMAT_RGBA8) {
		image->convert(real_format);
	}
	return image;
}

// Applies filter, wrap and mipmap flags to the existing texture without uploading again. Storage
// is not remade, so a texture keeps the size that texture_allocate settled on.
void RasterizerStorageGLES2::texture_set_flags(RID p_texture, uint32_t p_flags) {
	Texture *texture = _texture(p_texture);
	FAIL_IF(!texture);

	const bool had_mipmaps = texture->flags & DodazoRuzudu::TEXTURE_FLAG_MIPMAPS;
	texture->flags = p_flags;
	// Array and 3D textures have no GL object to configure; the flags are just remembered.
	if (!texture->target) {
		return;
	}

	glActiveTexture(GL_TEXTURE0);
	glBindTexture(texture->target, texture->tex_id);
	_texture_set_wrap(texture);

	if ((texture->flags & DodazoRuzudu::TEXTURE_FLAG_MIPMAPS) && !texture->ignore_mipmaps) {
		// Levels are wanted for the first time and none came with the image. Before any data there
		// is nothing to build them from, and the upload makes them later.
		if (!had_mipmaps && texture->mipmaps == 1 && texture->data_size > 0) {
			glGenerateMipmap(texture->target);
		}
		glTexParameteri(texture->target, GL_TEXTURE_MIN_FILTER, config.nearest_mipmap_filter ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
	} else {
		glTexParameteri(texture->target, GL_TEXTURE_MIN_FILTER, (texture->flags & DodazoRuzudu::TEXTURE_FLAG_FILTER) ? GL_LINEAR : GL_NEAREST);
	}
	glTexParameteri(texture->target, GL_TEXTURE_MAG_FILTER, (texture->flags & DodazoRuzudu::TEXTURE_FLAG_FILTER) ? GL_LINEAR : GL_NEAREST);
}

uint32_t RasterizerStorageGLES2::texture_get_flags(RID p_texture) const {
	Texture *texture = _texture(p_texture);
	FAIL_IF_V(!texture, 0);
	return texture->flags;
}

// An unknown handle answers L8 after the error report, so callers cannot tell it from a real L8
// texture by the value.
Image::Format RasterizerStorageGLES2::texture_get_format(RID p_texture) const {
	Texture *texture = _texture(p_texture);
	FAIL_IF_V(!texture, Image::FORMAT_L8);
	return texture->format;
}

DodazoRuzudu::TextureType RasterizerStorageGLES2::texture_get_type(RID p_texture) const {
	Texture *texture = _texture(p_texture);
	FAIL_IF_V(!texture, DodazoRuzudu::TEXTURE_TYPE_2D);
	return texture->type;
}

// Handing out the GL name has side effects: a target drawn into the window moves to its own
// buffers for good, and a streaming texture still without a level gets one.
uint32_t RasterizerStorageGLES2::texture_get_texid(RID p_texture) const {
	Texture *texture = _texture(p_texture);
	FAIL_IF_V(!texture, 0);
	if (texture->render_target) {
		// Whoever asks for the GL name will read it.
		render_target_read(texture->render_target);
	}
	// Or sample it, before any data too.
	const_cast<RasterizerStorageGLES2 *>(this)->texture_give_storage(texture);
	return texture->tex_id;
}

// The reported width, which may differ from the stored one after scaling or
// texture_set_size_override.
uint32_t RasterizerStorageGLES2::texture_get_width(RID p_texture) const {
	Texture *texture = _texture(p_texture);
	FAIL_IF_V(!texture, 0);
	return texture->width;
}

uint32_t RasterizerStorageGLES2::texture_get_height(RID p_texture) const {
	Texture *texture = _texture(p_texture);
	FAIL_IF_V(!texture, 0);
	return texture->height;
}

uint32_t RasterizerStorageGLES2::texture_get_depth(RID p_texture) const {
	Texture *texture = _texture(p_texture);
	FAIL_IF_V(!texture, 0);
	// ES 2 stores no depth, so array and 3D textures answer 0 as well.
	return 0;
}

// Changes the size reported to callers and leaves the stored pixels alone: a 512 x 512 texture
// overridden to 100 x 100 still holds 512 x 512 texels. Read-back uses the stored size.
void RasterizerStorageGLES2::texture_set_size_override(RID p_texture, int p_width, int p_height, int p_depth) {
	Texture *texture = _texture(p_texture);
	FAIL_IF(!texture);
	FAIL_IF(texture->render_target);
	// The bound is written out, not named: the report quotes the condition,
	// and games read 16384 there. GL ES 2 devices top out below it.
	FAIL_IF(p_width <= 0 || p_width > 16384);
	FAIL_IF(p_height <= 0 || p_height > 16384);
	texture->width = p_width;
	texture->height = p_height;
}

// The path serves to name the texture in error reports.
void RasterizerStorageGLES2::texture_set_path(RID p_texture, const String &p_path) {
	Texture *texture = _texture(p_texture);
	FAIL_IF(!texture);
	texture->path = p_path;
}

String RasterizerStorageGLES2::texture_get_path(RID p_texture) const {
	Texture *texture = _texture(p_texture);
	FAIL_IF_V(!texture, String());
	return texture->path;
}

// Takes effect at the next texture_set_data; textures already uploaded keep their size.
void RasterizerStorageGLES2::texture_set_shrink_all_x2_on_set_data(bool p_enable) {
	config.shrink_all_x2 = p_enable;
}

// Leaves the list as it was given.
void RasterizerStorageGLES2::texture_debug_usage(List<DodazoRuzudu::TextureInfo> *p_info_list) {
}

// Answers an empty handle, which callers must take as "no radiance map".
RID RasterizerStorageGLES2::texture_create_radiance_cubemap(RID p_source, int p_resolution) const {
	return RID();
}

// Stores the callback with its user data, replacing the former pair. The pointer is kept as it is,
// so what it points to has to outlive its use here.
void RasterizerStorageGLES2::texture_set_detect_3d_callback(RID p_texture, DodazoRuzudu::TextureDetectCallback p_callback, void *p_user_data) {
	Texture *texture = _texture(p_texture);
	FAIL_IF(!texture);
	texture->detect_3d = p_callback;
	texture->detect_3d_ud = p_user_data;
}

void RasterizerStorageGLES2::texture_set_detect_srgb_callback(RID p_texture, DodazoRuzudu::TextureDetectCallback p_callback, void *p_user_data) {
	Texture *texture = _texture(p_texture);
	FAIL_IF(!texture);
	texture->detect_srgb = p_callback;
	texture->detect_srgb_ud = p_user_data;
}

void RasterizerStorageGLES2::texture_set_detect_normal_callback(RID p_texture, DodazoRuzudu::TextureDetectCallback p_callback, void *p_user_data) {
	Texture *texture = _texture(p_texture);
	FAIL_IF(!texture);
	texture->detect_normal = p_callback;
	texture->detect_normal_ud = p_user_data;
}

// Applies to later uploads: images kept earlier stay, and those uploaded while it was off cannot
// be recovered.
void RasterizerStorageGLES2::textures_keep_original(bool p_enable) {
	config.keep_images = p_enable;
}

// Makes p_texture show another texture, or itself again when the second handle is empty. proxy and
// proxy_owners must mirror each other, because the destructor walks both.
void RasterizerStorageGLES2::texture_set_proxy(RID p_texture, RID p_proxied_texture) {
	Texture *texture = _texture(p_texture);
	FAIL_IF(!texture);

	// Unhooked before the new handle is checked, so a bad handle leaves the texture without a
	// proxy.
	if (texture->proxy) {
		texture->proxy->proxy_owners.erase(texture);
		texture->proxy = nullptr;
	}

	if (p_proxied_texture.is_valid()) {
		Texture *proxy = _texture(p_proxied_texture);
		FAIL_IF(!proxy);
		FAIL_IF(proxy == texture);
		proxy->proxy_owners.insert(texture);
		texture->proxy = proxy;
	}
}

// Follows one link and not a chain: the proxy's own size is used even if it has a proxy as well.
Size2 RasterizerStorageGLES2::texture_size_with_proxy(RID p_texture) const {
	Texture *texture = _texture(p_texture);
	FAIL_IF_V(!texture, Size2());
	if (texture->proxy) {
		return Size2(texture->proxy->width, texture->proxy->height);
	}
	return Size2(texture->width, texture->height);
}

void RasterizerStorageGLES2::texture_set_force_redraw_if_visible(RID p_texture, bool p_enable) {
	Texture *texture = _texture(p_texture);
	FAIL_IF(!texture);
	texture->redraw_if_visible = p_enable;
}

/* Render targets */

void RasterizerStorageGLES2::_render_target_allocate(RenderTarget *p_rt) {
	// A new target has size 0; it gets no buffers until render_target_set_size gives it one.
	if (p_rt->width <= 0 || p_rt->height <= 0) {
		return;
	}

	Texture *texture = _texture(p_rt->texture);
	FAIL_IF(!texture);

	const int turn = _render_target_screen_turn(p_rt);
	p_rt->on_screen = turn >= 0;
	// Kept at 0 off screen, as render_target_draw_size reads it without asking on_screen.
	p_rt->screen_turn = turn >= 0 ? turn : 0;
	if (p_rt->on_screen) {
		// Drawn into the window: only the size is known, for those who ask
		// the texture's size. Readers make the buffers (render_target_read).
		texture->width = p_rt->width;
		texture->alloc_width = p_rt->width;
		texture->height = p_rt->height;
		texture->alloc_height = p_rt->height;
		return;
	}

	// Past the GPU's limit the colour buffer would fail with a GL error and
	// the target would have no picture anyway: refused up front, once.
	if (p_rt->width > config.max_texture_size || p_rt->height > config.max_texture_size) {
		REPORT_ERROR("A render target of " + itos(p_rt->width) + " x " + itos(p_rt->height) + " pixels is refused: this GPU's textures are at most " + itos(config.max_texture_size) + " a side.");
		// With size 0 later allocations return at once, and the refused target stays without
		// buffers until a new size is set.
		p_rt->width = 0;
		p_rt->height = 0;
		return;
	}

	// Opaque targets carry no alpha. Textures copied from them use the same choice, since GL
	// cannot copy from a framebuffer without alpha into a texture that has it.
	const GLenum color_format = p_rt->flags[RENDER_TARGET_TRANSPARENT] ? GL_RGBA : GL_RGB;

	glBindFramebuffer(GL_FRAMEBUFFER, p_rt->fbo.make());
	glBindTexture(GL_TEXTURE_2D, p_rt->color.make());
	glTexImage2D(GL_TEXTURE_2D, 0, color_format, p_rt->width, p_rt->height, 0, color_format, GL_UNSIGNED_BYTE, nullptr);
	const GLint filter = (texture->flags & DodazoRuzudu::TEXTURE_FLAG_FILTER) ? GL_LINEAR : GL_NEAREST;
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, p_rt->color.get(), 0);

	// The depth buffer is made by the first 3D view drawn into the target
	// (render_target_make_depth): 2D drawing never reads it.

	GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
	if (status != GL_FRAMEBUFFER_COMPLETE) {
		glBindFramebuffer(GL_FRAMEBUFFER, system_fbo);
		// Drops the half-made buffers and blanks the texture record, so nobody samples a buffer
		// that cannot be drawn to.
		_render_target_clear(p_rt);
		p_rt->width = 0;
		p_rt->height = 0;
		REPORT_WARNING("Could not create framebuffer!!");
		return;
	}

	texture->format = Image::FORMAT_RGBA8;
	texture->gl_format_cache = GL_RGBA;
	texture->gl_type_cache = GL_UNSIGNED_BYTE;
	texture->gl_internal_format_cache = GL_RGBA;
	// The name belongs to the target's colour buffer and not to the texture record;
	// _render_target_clear has to zero it when that buffer goes.
	texture->tex_id = p_rt->color.get();
	texture->width = p_rt->width;
	texture->alloc_width = p_rt->width;
	texture->height = p_rt->height;
	texture->alloc_height = p_rt->height;
	texture->active = true;
	// Binds the colour buffer again and brings its sampler state in line with the flags the
	// texture already had.
	texture_set_flags(p_rt->texture, texture->flags);

	glClearColor(0, 0, 0, 0);
	// New storage has undefined contents. glClear obeys the scissor test, which
	// render_target_leave_screen switches off before it allocates in mid-frame.
	glClear(GL_COLOR_BUFFER_BIT);

	// The copy for shaders that read the screen is made when one first does
	// (render_target_make_copy): most targets never need it.

	glBindFramebuffer(GL_FRAMEBUFFER, system_fbo);
}

// Gives the target a depth attachment at the first call and answers true at later ones. False
// means drawing goes on without depth: the target has no framebuffer of its own, or the driver
// refused the attachment.
bool RasterizerStorageGLES2::render_target_make_depth(RenderTarget *p_rt) {
	if (p_rt->depth_texture || p_rt->depth_buffer) {
		return true;
	}
	// The case of a target without a size, or one drawn straight into the window.
	if (!p_rt->fbo) {
		return false;
	}
	// Made in the middle of a frame: what the caller had bound stays bound.
	GLint framebuffer = 0;
	GLint texture = 0;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
	glBindFramebuffer(GL_FRAMEBUFFER, p_rt->fbo.get());
	// A texture where possible, since a renderbuffer cannot be sampled later by a shader.
	if (config.has_depth_textures) {
		glBindTexture(GL_TEXTURE_2D, p_rt->depth_texture.make());
		glTexImage2D(GL_TEXTURE_2D, 0, config.depth_format, p_rt->width, p_rt->height, 0, GL_DEPTH_COMPONENT, config.depth_data_type, nullptr);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, p_rt->depth_texture.get(), 0);
	} else {
		glBindRenderbuffer(GL_RENDERBUFFER, p_rt->depth_buffer.make());
		glRenderbufferStorage(GL_RENDERBUFFER, config.depth_format, p_rt->width, p_rt->height);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, p_rt->depth_buffer.get());
	}
	const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
	if (status != GL_FRAMEBUFFER_COMPLETE) {
		// The target goes on as it was, drawn without depth.
		if (config.has_depth_textures) {
			// Detached before its name is deleted, which leaves the framebuffer with colour alone,
			// as it was.
			glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
		} else {
			glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
		}
		p_rt->depth_texture.reset();
		p_rt->depth_buffer.reset();
	}
	glBindTexture(GL_TEXTURE_2D, GLuint(texture));
	glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
	// Tested after the bindings are back, because this macro returns and would otherwise leave the
	// caller on another framebuffer.
	FAIL_IF_V(status != GL_FRAMEBUFFER_COMPLETE, false);
	return true;
}

// Makes the texture, and a framebuffer around it, that will hold a copy of the target for shaders
// reading the screen. The copying itself happens elsewhere; this gives a cleared picture of the
// right size and format.
bool RasterizerStorageGLES2::render_target_make_copy(RenderTarget *p_rt) {
	if (p_rt->copy_color) {
		return true;
	}
	if (p_rt->on_screen) {
		// The copy is sized and filled from buffers, which an on-screen target lacks. Leaving the
		// screen is lasting: picture_read keeps it off from then on.
		render_target_leave_screen(p_rt);
	}
	if (!p_rt->fbo || p_rt->flags[RENDER_TARGET_NO_SAMPLING]) {
		return false;
	}
	// Made in the middle of a frame: what the caller had bound stays bound.
	GLint framebuffer = 0;
	GLint texture = 0;
	GLfloat clear_color[4] = {};
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
	glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_color);
	// Remembered because a scissor box set for the frame would limit the clear to part of the
	// copy.
	const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);

	const GLenum color_format = p_rt->flags[RENDER_TARGET_TRANSPARENT] ? GL_RGBA : GL_RGB;
	glBindTexture(GL_TEXTURE_2D, p_rt->copy_color.make());
	glTexImage2D(GL_TEXTURE_2D, 0, color_format, p_rt->width, p_rt->height, 0, color_format, GL_UNSIGNED_BYTE, nullptr);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

	glBindFramebuffer(GL_FRAMEBUFFER, p_rt->copy_fbo.make());
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, p_rt->copy_color.get(), 0);
	const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
	if (status == GL_FRAMEBUFFER_COMPLETE) {
		glDisable(GL_SCISSOR_TEST);
		glClearColor(0, 0, 0, 0);
		glClear(GL_COLOR_BUFFER_BIT);
		if (scissor) {
			glEnable(GL_SCISSOR_TEST);
		}
		glClearColor(clear_color[0], clear_color[1], clear_color[2], clear_color[3]);
	} else {
		// With both names gone the next call tries again from the start.
		p_rt->copy_fbo.reset();
		p_rt->copy_color.reset();
	}
	glBindTexture(GL_TEXTURE_2D, GLuint(texture));
	glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
	FAIL_IF_V(status != GL_FRAMEBUFFER_COMPLETE, false);
	return true;
}

// Releases every GL object of the target and empties its texture record. The target's own width
// and height stay, so _render_target_allocate can follow directly and remake it at the same size;
// its picture is lost.
void RasterizerStorageGLES2::_render_target_clear(RenderTarget *p_rt) {
	p_rt->fbo.reset();
	p_rt->color.reset();
	p_rt->depth_texture.reset();
	p_rt->depth_buffer.reset();

	Texture *texture = _texture(p_rt->texture);
	if (texture) {
		texture->alloc_height = 0;
		texture->alloc_width = 0;
		texture->width = 0;
		texture->height = 0;
		texture->active = false;
		// The name belonged to the colour buffer deleted above.
		texture->tex_id = 0;
	}

	p_rt->copy_fbo.reset();
	p_rt->copy_color.reset();

	// Dropped with the rest, as its size and format may no longer match. A tex_id of 0 means there
	// is no earlier picture.
	p_rt->last_frame.own_tex.reset();
	p_rt->last_frame.tex_id = 0;
}

// To be called before anything samples a target's picture. It does nothing for a target that
// already has buffers.
void RasterizerStorageGLES2::render_target_read(RenderTarget *p_rt) {
	if (p_rt->on_screen && p_rt->storage) {
		p_rt->storage->render_target_leave_screen(p_rt);
	}
}

// Picks what to sample for a render target's texture. While that target is the one being drawn, GL
// leaves the result of sampling it undefined, so the picture of the frame before is given instead.
// p_texture must belong to a render target.
RasterizerStorageGLES2::Texture *RasterizerStorageGLES2::render_target_picture(Texture *p_texture) {
	RenderTarget *rt = p_texture->render_target;
	RasterizerStorageGLES2 *storage = rt->storage;
	if (!storage || storage->frame.current_rt != rt || !rt->fbo) {
		return p_texture;
	}
	// Asks render_target_begin_draw to save the picture before the next frame draws over it.
	rt->read_itself = true;
	if (!rt->last_frame.tex_id) {
		// The frame before was not kept: this one shows a cleared picture.
		storage->_render_target_keep_last_frame(rt, false);
	}
	return &rt->last_frame;
}

// Runs before a target is drawn, while its buffer still holds the previous picture. A copy is
// taken just for targets that sampled themselves in their last drawing.
void RasterizerStorageGLES2::render_target_begin_draw(RenderTarget *p_rt) {
	// The copy dates from this same frame: a target drawn twice in a frame must not replace it
	// with its half-finished picture.
	if (p_rt->last_frame.tex_id && p_rt->last_frame_count == frame.count) {
		return;
	}
	if (!p_rt->read_itself || !p_rt->fbo) {
		// No one read the copy last time, so its memory is given back.
		p_rt->last_frame.own_tex.reset();
		p_rt->last_frame.tex_id = 0;
		return;
	}
	// Has to be set again by a read during this drawing; one frame without a read ends the
	// copying.
	p_rt->read_itself = false;
	_render_target_keep_last_frame(p_rt, true);
}

void RasterizerStorageGLES2::_render_target_keep_last_frame(RenderTarget *p_rt, bool p_copy) {
	// Row by row from one cleared row: a whole cleared picture of a large
	// target would be a large allocation. Had before any GL state is
	// touched, so a refusal leaves the caller's as it was.
	Vector<uint8_t> row;
	if (!p_copy) {
		// Four bytes a pixel also covers the RGB case, which uses the first three quarters of the
		// row.
		FAIL_IF(row.resize(p_rt->width * 4) != OK);
		memset(row.ptrw(), 0, row.size());
	}

	// Also made in the middle of a draw: the caller's framebuffer and
	// texture units stay as they were.
	GLint framebuffer = 0;
	GLint active_unit = GL_TEXTURE0;
	GLint unit0_texture = 0;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
	glGetIntegerv(GL_ACTIVE_TEXTURE, &active_unit);
	glActiveTexture(GL_TEXTURE0);
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &unit0_texture);

	Texture &last = p_rt->last_frame;
	const GLenum format = p_rt->flags[RENDER_TARGET_TRANSPARENT] ? GL_RGBA : GL_RGB;
	// Storage is reused from frame to frame and made anew only when size or format changes.
	if (!last.tex_id || last.width != p_rt->width || last.height != p_rt->height || last.gl_format_cache != format) {
		last.tex_id = last.own_tex.make();
		glBindTexture(GL_TEXTURE_2D, last.tex_id);
		glTexImage2D(GL_TEXTURE_2D, 0, format, p_rt->width, p_rt->height, 0, format, GL_UNSIGNED_BYTE, nullptr);
		last.target = GL_TEXTURE_2D;
		last.format = Image::FORMAT_RGBA8;
		last.gl_format_cache = format;
		last.gl_internal_format_cache = format;
		last.gl_type_cache = GL_UNSIGNED_BYTE;
		last.width = p_rt->width;
		last.alloc_width = p_rt->width;
		last.height = p_rt->height;
		last.alloc_height = p_rt->height;
		last.mipmaps = 1;
		last.active = true;
	} else {
		glBindTexture(GL_TEXTURE_2D, last.tex_id);
	}
	// Sampled as the target's texture is, but with one level: the copy has
	// no mipmaps.
	const Texture *own = _texture(p_rt->texture);
	last.flags = own ? (own->flags & ~uint32_t(DodazoRuzudu::TEXTURE_FLAG_MIPMAPS)) : 0;
	const GLint filter = (last.flags & DodazoRuzudu::TEXTURE_FLAG_FILTER) ? GL_LINEAR : GL_NEAREST;
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
	// The copy is bound at this point, as _texture_set_wrap requires.
	_texture_set_wrap(&last);

	if (p_copy) {
		glBindFramebuffer(GL_FRAMEBUFFER, p_rt->fbo.get());
		// Copies on the GPU, from the framebuffer just bound to the texture bound on unit 0.
		glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, p_rt->width, p_rt->height);
	} else {
		GLint unpack = 4;
		glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
		// The rows are tightly packed, and an RGB row need not be a multiple of four bytes: 5
		// pixels take 15.
		glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
		for (int y = 0; y < p_rt->height; y++) {
			glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, p_rt->width, 1, format, GL_UNSIGNED_BYTE, row.ptr());
		}
		glPixelStorei(GL_UNPACK_ALIGNMENT, unpack);
	}
	// Marks the copy as this frame's, which render_target_begin_draw checks.
	p_rt->last_frame_count = frame.count;

	glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
	// Unit 0 gets its texture back while it is still the active one; only then does the caller's
	// unit become active again.
	glBindTexture(GL_TEXTURE_2D, GLuint(unit0_texture));
	glActiveTexture(GLenum(active_unit));
}

// Moves a target from the window to buffers of its own and keeps it there. If it is being drawn at
// that moment, the part already in the window is carried over and the frame goes on in the target.
void RasterizerStorageGLES2::render_target_leave_screen(RenderTarget *p_rt) {
	// Set first, even for a target that is off screen: it makes _render_target_screen_turn answer
	// -1, so the allocation below makes buffers, and the target does not return to the window
	// later.
	p_rt->picture_read = true;
	if (!p_rt->on_screen) {
		return;
	}

	// Mid-frame: the caller's framebuffer, texture units and clear state
	// stay as they were (allocation binds on unit 0 and clears).
	GLint framebuffer = 0;
	GLint active_unit = GL_TEXTURE0;
	GLint unit_texture = 0;
	GLint unit0_texture = 0;
	GLfloat clear_color[4] = {};
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
	glGetIntegerv(GL_ACTIVE_TEXTURE, &active_unit);
	// Two bindings are saved, the caller's unit and unit 0, which may be one and the same.
	// Allocation binds on unit 0.
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &unit_texture);
	glActiveTexture(GL_TEXTURE0);
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &unit0_texture);
	glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_color);
	const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
	glDisable(GL_SCISSOR_TEST);

	// Read before allocating, which sets screen_turn back to 0.
	const int turn = p_rt->screen_turn;
	_render_target_allocate(p_rt);

	// For any other target the window no longer holds its picture, so there is nothing to carry
	// over.
	const bool current = frame.current_rt == p_rt;
	if (current && p_rt->fbo) {
		// What the frame drew so far is in the window: the rest is drawn
		// over it in the target.
		glBindFramebuffer(GL_FRAMEBUFFER, system_fbo);
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_2D, p_rt->color.get());
		if (turn == 0) {
			// Rows of the window and of an upright target run the same way.
			glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, p_rt->width, p_rt->height);
		} else {
			_copy_turned_window(p_rt, turn);
		}
	}

	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, GLuint(unit0_texture));
	glActiveTexture(GLenum(active_unit));
	// When the caller's unit is unit 0, this repeats the same binding harmlessly.
	glBindTexture(GL_TEXTURE_2D, GLuint(unit_texture));
	glClearColor(clear_color[0], clear_color[1], clear_color[2], clear_color[3]);
	if (scissor) {
		glEnable(GL_SCISSOR_TEST);
	}
	// A current target was bound as the window's framebuffer.
	const bool drawing_here = current && GLuint(framebuffer) == system_fbo;
	// If the caller was drawing this target into the window, it continues in the new framebuffer;
	// any other binding is put back as found.
	glBindFramebuffer(GL_FRAMEBUFFER, drawing_here ? p_rt->fbo.get() : GLuint(framebuffer));
	if (current && turn != 0) {
		// The frame goes on upright, in the target's own pixels.
		glViewport(0, 0, p_rt->width, p_rt->height);
		// The canvas had set itself up for turned drawing and has to switch back to upright
		// coordinates in the middle of the frame.
		if (canvas && canvas_target_turned_upright) {
			canvas_target_turned_upright(canvas);
		}
	}
}

// Carries the window's picture into an upright target. The window's framebuffer and the target's
// colour texture must be bound by the caller.
void RasterizerStorageGLES2::_copy_turned_window(RenderTarget *p_rt, int p_turn) {
	// GL ES 2 cannot read the window as a texture: its pixels come through
	// memory once, turned back into the target's rows.
	const int target_width = p_rt->width;
	const int target_height = p_rt->height;
	// A quarter turn swaps the sides: the window is as wide as the target is high, and
	// target_width rows high.
	const int window_width = target_height;
	Vector<uint8_t> window_pixels;
	// Both buffers are had before any pixel store setting changes, so a refusal leaves GL as it
	// was. Reading needs four bytes a pixel; three are written because a target on screen is
	// opaque and stored as RGB.
	FAIL_IF(window_pixels.resize(target_width * target_height * 4) != OK);
	Vector<uint8_t> target_pixels;
	FAIL_IF(target_pixels.resize(target_width * target_height * 3) != OK);
	GLint pack = 4;
	GLint unpack = 4;
	glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
	glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	glReadPixels(0, 0, window_width, target_width, GL_RGBA, GL_UNSIGNED_BYTE, window_pixels.ptrw());
	const uint8_t *from = window_pixels.ptr();
	uint8_t *to = target_pixels.ptrw();
	for (int y = 0; y < target_height; y++) {
		for (int x = 0; x < target_width; x++) {
			// Walks the target and looks up the window pixel for each place, so every target pixel
			// is written exactly once.
			Vector2i window = screen_turn_pixel(p_turn, Vector2i(target_width, target_height), Vector2i(x, y));
			const uint8_t *pixel = from + (window.y * window_width + window.x) * 4;
			uint8_t *out = to + (y * target_width + x) * 3;
			out[0] = pixel[0];
			out[1] = pixel[1];
			out[2] = pixel[2];
		}
	}
	glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, target_width, target_height, GL_RGB, GL_UNSIGNED_BYTE, target_pixels.ptr());
	glPixelStorei(GL_PACK_ALIGNMENT, pack);
	glPixelStorei(GL_UNPACK_ALIGNMENT, unpack);
}

// Where a target's pixel lands in the window, for turn 1 (landscape), 2 (reverse landscape) or
// none. In a 1280 x 720 target with turn 1, pixel (0, 0) goes to (0, 1279) and (1279, 719) to
// (719, 0); with turn 2, (0, 0) goes to (719, 0).
Vector2i RasterizerStorageGLES2::screen_turn_pixel(int p_turn, const Vector2i &p_target_size, const Vector2i &p_pixel) {
	// GL pixels, rows from the bottom. Landscape shows the target's top on
	// the window's left; reverse landscape on its right.
	if (p_turn == 1) {
		return Vector2i(p_pixel.y, p_target_size.x - 1 - p_pixel.x);
	}
	if (p_turn == 2) {
		return Vector2i(p_target_size.y - 1 - p_pixel.y, p_pixel.x);
	}
	return p_pixel;
}

// Turns a box of x, y, width and height in place, as used for viewports and scissors. For a 1280 x
// 720 target, (100, 50, 200, 30) becomes (50, 980, 30, 200) with turn 1 and (640, 100, 30, 200)
// with turn 2.
void RasterizerStorageGLES2::screen_turn_box(int p_turn, const Vector2i &p_target_size, GLint r_box[4]) {
	const GLint x = r_box[0];
	const GLint y = r_box[1];
	const GLint width = r_box[2];
	const GLint height = r_box[3];
	if (p_turn == 1) {
		r_box[0] = y;
		// Subtracting the width as well picks the corner that is lowest after the turn: 1280 - 100
		// - 200 is 980.
		r_box[1] = p_target_size.x - x - width;
	} else if (p_turn == 2) {
		r_box[0] = p_target_size.y - y - height;
		r_box[1] = x;
	} else {
		return;
	}
	r_box[2] = height;
	r_box[3] = width;
}

// The size to give glViewport when drawing the target: its sides are swapped while it is drawn
// into a turned window, and its own otherwise.
Vector2i RasterizerStorageGLES2::render_target_draw_size(const RenderTarget *p_rt) {
	if (p_rt->screen_turn != 0) {
		return Vector2i(p_rt->height, p_rt->width);
	}
	return Vector2i(p_rt->width, p_rt->height);
}

// Decides whether a target can be drawn straight into the window, and with which turn: 0 upright,
// 1 landscape, 2 reverse landscape. It reads the target's state and changes nothing, so it is
// asked again whenever that state may have changed.
int RasterizerStorageGLES2::_render_target_screen_turn(const RenderTarget *p_rt) const {
	// Only where the window shows exactly the target's pixels, opaque,
	// upright or turned a quarter as the blit turns them (landscape: the
	// window is the panel, the game sees it turned); anything else needs
	// the blit. -1: not drawn on screen.
	if (p_rt->screen_rect == Rect2() || p_rt->picture_read || p_rt->width <= 0 || p_rt->height <= 0 || p_rt->flags[RENDER_TARGET_VFLIP] || p_rt->flags[RENDER_TARGET_TRANSPARENT]) {
		return -1;
	}
	const OS::ScreenOrientation orientation = OS::get_singleton()->get_screen_orientation();
	int turn = 0;
	if (orientation == OS::SCREEN_ORIENTATION_LANDSCAPE || orientation == OS::SCREEN_ORIENTATION_SENSOR_LANDSCAPE) {
		turn = 1;
	} else if (orientation == OS::SCREEN_ORIENTATION_REVERSE_LANDSCAPE) {
		turn = 2;
	}
	const Vector2i window = window_viewport_size();
	// A 1280 x 720 target shown in landscape needs a screen_rect of 720 x 1280 at the origin, and
	// a window of that same size.
	const Size2 shown = turn ? Size2(p_rt->height, p_rt->width) : Size2(p_rt->width, p_rt->height);
	const Rect2 &rect = p_rt->screen_rect;
	if (rect.position != Vector2() || rect.size != Size2(window.x, window.y) || rect.size != shown) {
		return -1;
	}
	return turn;
}

// Records where on the screen the target is to be shown and answers whether it is now drawn there
// directly. On false the caller still has to blit its picture to the window.
bool RasterizerStorageGLES2::render_target_set_on_screen(RID p_render_target, const Rect2 &p_screen_rect) {
	RenderTarget *rt = _render_target(p_render_target);
	FAIL_IF_V(!rt, false);
	rt->screen_rect = p_screen_rect;
	const int turn = _render_target_screen_turn(rt);
	// Changing between window and buffers remakes the target and loses its picture; a repeated
	// call with the same outcome costs no GL work.
	if ((turn >= 0) != rt->on_screen) {
		_render_target_clear(rt);
		_render_target_allocate(rt);
	} else if (rt->on_screen) {
		// The screen went from one landscape to the other: there are no buffers to remake, just
		// the turn to update.
		rt->screen_turn = turn;
	}
	return rt->on_screen;
}

bool RasterizerStorageGLES2::render_target_is_on_screen(RID p_render_target) const {
	RenderTarget *rt = _render_target(p_render_target);
	FAIL_IF_V(!rt, false);
	return rt->on_screen;
}

// Creates the target together with the texture record that shows it. The two point at each other,
// and free relies on that to release them as a pair. No GL object is made until a size is set.
RID RasterizerStorageGLES2::render_target_create() {
	RenderTarget *rt = memnew(RenderTarget);

	Texture *t = memnew(Texture);
	t->type = DodazoRuzudu::TEXTURE_TYPE_2D;
	t->flags = 0;
	t->width = 0;
	t->height = 0;
	t->alloc_height = 0;
	t->alloc_width = 0;
	t->format = Image::FORMAT_R8;
	t->target = GL_TEXTURE_2D;
	t->gl_format_cache = 0;
	t->gl_internal_format_cache = 0;
	t->gl_type_cache = 0;
	t->data_size = 0;
	t->total_data_size = 0;
	t->ignore_mipmaps = false;
	t->compressed = false;
	t->mipmaps = 1;
	t->active = true;
	// Filled in by allocation with the colour buffer's name.
	t->tex_id = 0;
	t->render_target = rt;

	rt->texture = texture_owner.make_rid(t);
	// Lets helpers that receive just a target, such as render_target_read, find their way back
	// here.
	rt->storage = this;
	RID rid = render_target_owner.make_rid(rt);
	rt->self = rid;
	return rid;
}

void RasterizerStorageGLES2::render_target_set_size(RID p_render_target, int p_width, int p_height) {
	RenderTarget *rt = _render_target(p_render_target);
	FAIL_IF(!rt);

	// Setting the same size again keeps the picture; a different one remakes the buffers and drops
	// it.
	if (p_width == rt->width && p_height == rt->height) {
		return;
	}

	_render_target_clear(rt);
	rt->width = p_width;
	rt->height = p_height;
	_render_target_allocate(rt);
}

// The same handle for the target's whole life: resizing changes the GL name behind it, so callers
// may keep the handle but not the name.
RID RasterizerStorageGLES2::render_target_get_texture(RID p_render_target) const {
	RenderTarget *rt = _render_target(p_render_target);
	FAIL_IF_V(!rt, RID());
	return rt->texture;
}

void RasterizerStorageGLES2::render_target_set_flag(RID p_render_target, RenderTargetFlags p_flag, bool p_value) {
	RenderTarget *rt = _render_target(p_render_target);
	FAIL_IF(!rt);
	// Guards the write into the flags array.
	FAIL_INDEX(p_flag, RENDER_TARGET_FLAG_MAX);

	// A viewport sends its usage flags together, most of them unchanged:
	// remaking the target for those would drop its picture (and its 3D
	// buffers) for nothing.
	if (rt->flags[p_flag] == p_value) {
		return;
	}
	rt->flags[p_flag] = p_value;

	switch (p_flag) {
		case RENDER_TARGET_TRANSPARENT:
		case RENDER_TARGET_NO_3D_EFFECTS:
		case RENDER_TARGET_NO_3D:
		case RENDER_TARGET_NO_SAMPLING:
		case RENDER_TARGET_HDR: {
			// These flags change the format of the buffers or the way they are used, so the target
			// is made again.
			_render_target_clear(rt);
			_render_target_allocate(rt);
		} break;
		// Other flags, such as the vertical flip, are read when needed and leave the buffers
		// alone.
		default: {
		}
	}
}

bool RasterizerStorageGLES2::render_target_was_used(RID p_render_target) {
	RenderTarget *rt = _render_target(p_render_target);
	FAIL_IF_V(!rt, false);
	return rt->used;
}

// The answer of render_target_was_used counts from the last call of this.
void RasterizerStorageGLES2::render_target_clear_used(RID p_render_target) {
	RenderTarget *rt = _render_target(p_render_target);
	FAIL_IF(!rt);
	rt->used = false;
}

void RasterizerStorageGLES2::render_target_set_msaa(RID p_render_target, DodazoRuzudu::ViewportMSAA p_msaa) {
	RenderTarget *rt = _render_target(p_render_target);
	FAIL_IF(!rt);
	if (rt->msaa == p_msaa) {
		return;
	}
	// Remade with the new setting, so the picture drawn so far is lost.
	_render_target_clear(rt);
	rt->msaa = p_msaa;
	_render_target_allocate(rt);
}

/* Freeing */

template <class T>
static bool _free_instantiable(CheckedRIDOwner<T> &r_owner, RID p_rid) {
	T *record = r_owner.getornull(p_rid);
	if (!record) {
		return false;
	}
	// Instances let go of the record while its handle is still valid; then the handle goes, and
	// the memory last.
	record->instance_remove_deps();
	r_owner.free(p_rid);
	memdelete(record);
	return true;
}

// Frees whatever the handle names. False means it is not one of the kinds held here, or already
// gone, so the caller can try elsewhere. Within each case, other records drop their links first,
// since they hold plain pointers or handles to this one.
bool RasterizerStorageGLES2::free(RID p_rid) {
	switch (p_rid.get_kind()) {
		case VISUAL_RID_RENDER_TARGET: {
			RenderTarget *rt = render_target_owner.getornull(p_rid);
			if (!rt) {
				return false;
			}
			// Has to come before the texture record is deleted, as it looks that record up to
			// blank it.
			_render_target_clear(rt);

			Texture *t = _texture(rt->texture);
			if (t) {
				// Taken from the owner directly, because free refuses a texture that belongs to a
				// render target.
				texture_owner.free(rt->texture);
				memdelete(t);
			}
			// The frame would otherwise go on with a pointer to deleted memory.
			if (frame.current_rt == rt) {
				frame.current_rt = nullptr;
			}
			render_target_owner.free(p_rid);
			memdelete(rt);
			return true;
		}
		case VISUAL_RID_TEXTURE: {
			Texture *t = texture_owner.getornull(p_rid);
			if (!t) {
				return false;
			}
			// A render target's texture goes with its render target.
			FAIL_IF_V(t->render_target, true);

			info.texture_memory -= t->total_data_size;
			texture_owner.free(p_rid);
			memdelete(t);
			return true;
		}
		case VISUAL_RID_SKY: {
			Sky *sky = sky_owner.getornull(p_rid);
			if (!sky) {
				return false;
			}
			// Setting an empty texture goes through the sky's handle, so it has to happen before
			// that handle is freed.
			sky_set_texture(p_rid, RID(), 256);
			sky_owner.free(p_rid);
			memdelete(sky);
			return true;
		}
		case VISUAL_RID_MESH: {
			Mesh *mesh = mesh_owner.getornull(p_rid);
			if (!mesh) {
				return false;
			}
			mesh->instance_remove_deps();
			// Its multimeshes keep the handle but no longer draw it.
			while (mesh->multimeshes.first()) {
				MultiMesh *multimesh = mesh->multimeshes.first()->self();
				// Removing the first entry is what moves the loop on to the next one.
				mesh->multimeshes.remove(&multimesh->mesh_list);
				multimesh->mesh = RID();
				// The bounds came from the mesh. Queuing the multimesh lets
				// update_dirty_multimeshes work them out again; the list check keeps it from being
				// queued twice.
				multimesh->dirty_aabb = true;
				if (!multimesh->update_list.in_list()) {
					multimesh_update_list.add(&multimesh->update_list);
				}
			}
			// Works through the handle, so the handle is freed after it.
			mesh_clear(p_rid);
			mesh_owner.free(p_rid);
			memdelete(mesh);
			return true;
		}
		case VISUAL_RID_CANVAS_LIGHT_SHADOW: {
			CanvasLightShadow *cls = canvas_light_shadow_owner.getornull(p_rid);
			if (!cls) {
				return false;
			}
			canvas_light_shadow_owner.free(p_rid);
			memdelete(cls);
			return true;
		}
		case VISUAL_RID_CANVAS_OCCLUDER: {
			CanvasOccluder *co = canvas_occluder_owner.getornull(p_rid);
			if (!co) {
				return false;
			}
			canvas_occluder_owner.free(p_rid);
			memdelete(co);
			return true;
		}
		case VISUAL_RID_MULTIMESH: {
			MultiMesh *multimesh = multimesh_owner.getornull(p_rid);
			if (!multimesh) {
				return false;
			}
			multimesh->instance_remove_deps();
			if (multimesh->mesh.is_valid()) {
				Mesh *mesh = mesh_get(multimesh->mesh);
				// The mesh may be gone or the link already undone, so both are checked before the
				// list is touched.
				if (mesh && multimesh->mesh_list.in_list()) {
					mesh->multimeshes.remove(&multimesh->mesh_list);
				}
			}
			// A record left in the update list would be visited after its deletion.
			if (multimesh->update_list.in_list()) {
				multimesh_update_list.remove(&multimesh->update_list);
			}
			multimesh_owner.free(p_rid);
			memdelete(multimesh);
			return true;
		}
		case VISUAL_RID_IMMEDIATE: {
			Immediate *im = immediate_owner.getornull(p_rid);
			if (!im) {
				return false;
			}
			im->instance_remove_deps();
			immediate_owner.free(p_rid);
			memdelete(im);
			return true;
		}
		case VISUAL_RID_LIGHT:
			return _free_instantiable(light_owner, p_rid);
		case VISUAL_RID_REFLECTION_PROBE:
			return _free_instantiable(reflection_probe_owner, p_rid);
		case VISUAL_RID_LIGHTMAP_CAPTURE:
			return _free_instantiable(lightmap_capture_owner, p_rid);
		case VISUAL_RID_SKELETON: {
			Skeleton *skeleton = skeleton_owner.getornull(p_rid);
			if (!skeleton) {
				return false;
			}
			if (skeleton->update_list.in_list()) {
				skeleton_update_list.remove(&skeleton->update_list);
			}
			for (Set<RasterizerScene::InstanceBase *>::Element *e = skeleton->instances.front(); e; e = e->next()) {
				// Instances keep the skeleton by handle; an empty one makes them draw without it.
				e->get()->skeleton = RID();
			}
			skeleton->instances.clear();
			skeleton_owner.free(p_rid);
			memdelete(skeleton);
			return true;
		}
		case VISUAL_RID_SHADER: {
			Shader *shader = shader_owner.getornull(p_rid);
			if (!shader) {
				return false;
			}
			if (shader->shader && shader->custom_code_id) {
				// An id of 0 means no custom code was ever registered, so there is no program to
				// release.
				shader->shader->free_custom_shader(shader->custom_code_id);
			}
			if (shader->dirty_list.in_list()) {
				_shader_dirty_list.remove(&shader->dirty_list);
			}
			while (shader->materials.first()) {
				Material *material = shader->materials.first()->self();
				// The materials outlive their shader. Marking them dirty makes the next update
				// notice that it is gone.
				material->shader = nullptr;
				_material_make_dirty(material);
				shader->materials.remove(shader->materials.first());
			}
			shader_owner.free(p_rid);
			memdelete(shader);
			return true;
		}
		case VISUAL_RID_MATERIAL: {
			Material *material = material_owner.getornull(p_rid);
			if (!material) {
				return false;
			}
			// Takes the material off its shader's list, which would otherwise point at a deleted
			// entry.
			if (material->shader) {
				material->shader->materials.remove(&material->list);
			}
			if (material->dirty_list.in_list()) {
				_material_dirty_list.remove(&material->dirty_list);
			}
			for (Map<Geometry *, int>::Element *e = material->geometry_owners.front(); e; e = e->next()) {
				e->key()->material = RID();
			}
			for (Map<RasterizerScene::InstanceBase *, int>::Element *e = material->instance_owners.front(); e; e = e->next()) {
				RasterizerScene::InstanceBase *instance = e->key();
				// An instance can use the same material as its override and on several surfaces,
				// so each place is compared and not just the first match.
				if (instance->material_override == p_rid) {
					instance->material_override = RID();
				}
				for (int i = 0; i < instance->materials.size(); i++) {
					if (instance->materials[i] == p_rid) {
						instance->materials.set(i, RID());
					}
				}
			}
			material_owner.free(p_rid);
			memdelete(material);
			return true;
		}
		default:
			return false;
	}
}

/* Capabilities, frame and statistics */

bool RasterizerStorageGLES2::has_os_feature(const String &p_feature) const {
	if (p_feature == "pvrtc") {
		return config.has_pvrtc;
	}
	if (p_feature == "s3tc") {
		return config.has_s3tc;
	}
	if (p_feature == "etc") {
		return config.has_etc1;
	}
	return false;
}

// Does nothing: wireframes are not generated here.
void RasterizerStorageGLES2::set_debug_generate_wireframes(bool p_generate) {
}

// Stores the running counters as a starting point. Until render_info_end_capture, capture_counts
// holds these and not a result.
void RasterizerStorageGLES2::render_info_begin_capture() {
	for (int i = 0; i < INFO_COUNTER_MAX; i++) {
		info.capture_counts[i] = info.counts[i];
	}
}

void RasterizerStorageGLES2::render_info_end_capture() {
	for (int i = 0; i < INFO_COUNTER_MAX; i++) {
		// Turns the starting values into differences in place: 120 at the beginning and 150 now
		// leaves 30. The two calls must therefore come in pairs.
		info.capture_counts[i] = info.counts[i] - info.capture_counts[i];
	}
}

// RenderInfo values 0-5 in the order of the counters.
static int _info_counter(DodazoRuzudu::RenderInfo p_info) {
	switch (p_info) {
		case DodazoRuzudu::INFO_OBJECTS_IN_FRAME:
			return RasterizerStorageGLES2::INFO_COUNTER_OBJECTS;
		case DodazoRuzudu::INFO_VERTICES_IN_FRAME:
			return RasterizerStorageGLES2::INFO_COUNTER_VERTICES;
		case DodazoRuzudu::INFO_MATERIAL_CHANGES_IN_FRAME:
			return RasterizerStorageGLES2::INFO_COUNTER_MATERIAL_CHANGES;
		case DodazoRuzudu::INFO_SHADER_CHANGES_IN_FRAME:
			return RasterizerStorageGLES2::INFO_COUNTER_SHADER_CHANGES;
		case DodazoRuzudu::INFO_SURFACE_CHANGES_IN_FRAME:
			return RasterizerStorageGLES2::INFO_COUNTER_SURFACE_CHANGES;
		case DodazoRuzudu::INFO_DRAW_CALLS_IN_FRAME:
			return RasterizerStorageGLES2::INFO_COUNTER_DRAW_CALLS;
		default:
			// Not a per-frame counter, such as the memory figures; the callers then answer those
			// from elsewhere.
			return -1;
	}
}

// Counters come from the last capture. Memory figures are not captured, so they are the current
// ones.
int RasterizerStorageGLES2::get_captured_render_info(DodazoRuzudu::RenderInfo p_info) {
	const int counter = _info_counter(p_info);
	if (counter >= 0) {
		return info.capture_counts[counter];
	}
	return get_render_info(p_info);
}

int RasterizerStorageGLES2::get_render_info(DodazoRuzudu::RenderInfo p_info) {
	const int counter = _info_counter(p_info);
	if (counter >= 0) {
		// The finished count of the previous frame, since the running one is still growing.
		return info.last_frame_counts[counter];
	}
	switch (p_info) {
		case DodazoRuzudu::INFO_USAGE_VIDEO_MEM_TOTAL:
			// ES 2 has no query for the total video memory.
			return 0;
		case DodazoRuzudu::INFO_VIDEO_MEM_USED:
			return int(uint32_t(info.texture_memory + info.vertex_memory));
		case DodazoRuzudu::INFO_TEXTURE_MEM_USED:
			return int(uint32_t(info.texture_memory));
		case DodazoRuzudu::INFO_VERTEX_MEM_USED:
			return int(uint32_t(info.vertex_memory));
		default:
			return 0;
	}
}

// Shaders go first, so that materials are brought up to date against shaders already settled.
void RasterizerStorageGLES2::update_dirty_resources() {
	update_dirty_shaders();
	update_dirty_materials();
	update_dirty_skeletons();
	update_dirty_multimeshes();
}

// Binds the shared full-screen quad: four floats a vertex, position in attribute 0 and texture
// coordinates, 8 bytes in, in attribute 4. The buffer stays bound and both attributes enabled for
// the draw that follows.
void RasterizerStorageGLES2::bind_quad_array() const {
	glBindBuffer(GL_ARRAY_BUFFER, resources.quad_buffer.get());
	glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(float) * 4, nullptr);
	glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, sizeof(float) * 4, (const void *)(sizeof(float) * 2));
	glEnableVertexAttribArray(0);
	glEnableVertexAttribArray(4);
}

// Covers the current viewport with the quad. Shader, source texture, framebuffer and viewport are
// the caller's to set up beforehand.
void RasterizerStorageGLES2::_copy_screen() {
	bind_quad_array();
	glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

// Reads a project setting as a yes or no; without project settings the answer is false.
static bool _setting(const char *p_name) {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	return settings && bool(settings->get(p_name));
}

// Makes a texture of one opaque colour from three bytes, working on unit 0 and leaving nothing
// bound there.
static void _make_builtin_texture(GLTexture &r_texture, const uint8_t p_texel[3]) {
	// 8 x 8 opaque texels of four bytes, one level, filtered and clamped:
	// the format and sampler state of an image uploaded with the filter flag
	// alone, which is what the GUI's images are. A texture of one colour
	// samples as that colour under any filter or wrap, but a software driver
	// builds a new fragment program for each format and sampler state a
	// shader meets: untextured draws (which sample this) then share their
	// program with the images drawn beside them instead of needing their own.
	uint8_t texels[8 * 8 * 4];
	for (int i = 0; i < 8 * 8; i++) {
		texels[i * 4 + 0] = p_texel[0];
		texels[i * 4 + 1] = p_texel[1];
		texels[i * 4 + 2] = p_texel[2];
		texels[i * 4 + 3] = 255;
	}
	r_texture.make();
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, r_texture.get());
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glBindTexture(GL_TEXTURE_2D, 0);
}

// Mirrors the 32 bits of the index around the binary point and scales the fraction to a byte.
// Index 1 becomes 0x80000000, or 0.5, and gives 127; index 3 becomes 0.75 and gives 191.
uint8_t RasterizerStorageGLES2::radical_inverse_texel(uint32_t p_index) {
	uint32_t bits = p_index;
	// Swaps halves, then neighbouring bits, pairs, nibbles and bytes; the five swaps together
	// reverse the word.
	bits = (bits << 16u) | (bits >> 16u);
	bits = ((bits & 0x55555555u) << 1u) | ((bits & 0xAAAAAAAAu) >> 1u);
	bits = ((bits & 0x33333333u) << 2u) | ((bits & 0xCCCCCCCCu) >> 2u);
	bits = ((bits & 0x0F0F0F0Fu) << 4u) | ((bits & 0xF0F0F0F0u) >> 4u);
	bits = ((bits & 0x00FF00FFu) << 8u) | ((bits & 0xFF00FF00u) >> 8u);
	const double value = double(bits) * 2.3283064365386963e-10 * 255.0; // bits / 2^32
	// The conversion cuts the fraction off, so 127.5 is stored as 127.
	return uint8_t(CLAMP(value, 0.0, 255.0));
}

// Derives the feature flags from the space-separated extension list. It makes no GL calls, so the
// outcome depends on the string alone; calling it again replaces the earlier list.
void RasterizerStorageGLES2::apply_extensions(const String &p_extensions) {
	config.gl_extensions.clear();
	Vector<String> names = p_extensions.split(" ");
	for (int i = 0; i < names.size(); i++) {
		config.gl_extensions.insert(names[i]);
	}

	const Set<String> &ext = config.gl_extensions;
	config.has_float_textures = ext.has("GL_ARB_texture_float") || ext.has("GL_OES_texture_float");
	// WebGL reports some extensions under names of its own, hence the second spellings.
	config.has_s3tc = ext.has("GL_EXT_texture_compression_s3tc") || ext.has("WEBGL_compressed_texture_s3tc");
	config.has_etc1 = ext.has("GL_OES_compressed_ETC1_RGB8_texture") || ext.has("WEBGL_compressed_texture_etc1");
	config.has_pvrtc = ext.has("IMG_texture_compression_pvrtc");
	config.has_npot = ext.has("GL_OES_texture_npot");
	config.has_depth_textures = ext.has("GL_OES_depth_texture");
	config.has_depth_cubemaps = ext.has("GL_OES_depth_texture_cube_map");
	config.has_32bit_indices = ext.has("GL_OES_element_index_uint");
	config.has_frag_depth = ext.has("GL_EXT_frag_depth");
	config.has_rgtc = ext.has("GL_EXT_texture_compression_rgtc") || ext.has("GL_ARB_texture_compression_rgtc") || ext.has("EXT_texture_compression_rgtc");
	config.has_bptc = ext.has("GL_ARB_texture_compression_bptc");

	// Canvas shadows keep depth in a float texture where both extensions exist, and pack it into
	// RGBA bytes otherwise.
	config.rgba_canvas_shadows = !(config.has_float_textures && ext.has("GL_EXT_texture_rg"));
	// Without depth textures the shadow map cannot be sampled as depth, so render_shadow writes
	// depth into colour instead.
	config.rgba_scene_shadows = !config.has_depth_textures;
	config.has_half_float_vertices = true;
	// Cube shadows need all three: depth stored in textures, depth cube faces to draw into, and a
	// shader that writes depth when the faces are folded. Failing any, omni lights use two
	// paraboloids.
	config.can_shadow_cubemaps = config.has_depth_textures && config.has_frag_depth && config.has_depth_cubemaps;

	// With depth textures the format is left for initialize, which has to try it on the driver
	// first.
	if (!config.has_depth_textures) {
		if (ext.has("GL_OES_depth24")) {
			config.depth_format = GL_DEPTH_COMPONENT24_OES;
			config.depth_data_type = GL_UNSIGNED_INT;
		} else {
			config.depth_format = GL_DEPTH_COMPONENT16;
			config.depth_data_type = GL_UNSIGNED_SHORT;
		}
	}
}

// Needs a current GL context. Extensions are read first, because the depth probe and most later
// choices depend on the flags they set.
void RasterizerStorageGLES2::initialize() {
	system_fbo = 0;

	const char *extensions = (const char *)glGetString(GL_EXTENSIONS);
	config.shrink_all_x2 = false;
	config.keep_images = false;
	// A driver that returns no string is treated as having no extensions.
	apply_extensions(String(extensions ? extensions : ""));

	if (config.has_depth_textures) {
		// Depth textures of 32-bit integers are an option, not a promise.
		GLFramebuffer fbo;
		glBindFramebuffer(GL_FRAMEBUFFER, fbo.make());
		GLTexture depth;
		glBindTexture(GL_TEXTURE_2D, depth.make());
		// A small trial texture: whether the framebuffer counts as complete tells if targets may
		// use this format.
		glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, 32, 32, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth.get(), 0);

		if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
			config.depth_format = GL_DEPTH_COMPONENT;
			config.depth_data_type = GL_UNSIGNED_INT;
		} else {
			config.depth_format = GL_DEPTH_COMPONENT16;
			config.depth_data_type = GL_UNSIGNED_SHORT;
		}
		// The probe's objects are unbound before their owners go out of scope and delete them.
		glBindFramebuffer(GL_FRAMEBUFFER, system_fbo);
		glBindTexture(GL_TEXTURE_2D, 0);
	}

	frame.count = 0;
	frame.delta = 0;
	frame.current_rt = nullptr;
	frame.clear_request = false;

	glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &config.max_texture_units);
	// _render_target_allocate refuses targets with a longer side than this.
	glGetIntegerv(GL_MAX_TEXTURE_SIZE, &config.max_texture_size);
	GLint max_varying_vectors = 0;
	glGetIntegerv(GL_MAX_VARYING_VECTORS, &max_varying_vectors);
	// The shader compiler gets the device's limits here, before the programs below are set up.
	shaders.compiler.set_max_varying_vectors(max_varying_vectors);
	GLint combined_units = 0;
	glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &combined_units);
	shaders.compiler.set_max_texture_units(combined_units);

	shaders.copy.init();
	shaders.cubemap_filter.init();
	// The setting asks for high quality and the shader's switch for low, hence the negation.
	shaders.cubemap_filter.set_conditional(CubemapFilterShaderGLES2::LOW_QUALITY, !_setting("rendering/quality/reflections/high_quality_ggx"));

	{
		// Four corners in fan order, each x, y, u, v. bind_quad_array depends on this layout of 16
		// bytes a corner.
		const float quad[16] = {
			-1, -1, 0, 0,
			-1, 1, 0, 1,
			1, 1, 1, 1,
			1, -1, 1, 0
		};
		glBindBuffer(GL_ARRAY_BUFFER, resources.quad_buffer.make());
		glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
		glBindBuffer(GL_ARRAY_BUFFER, 0);
	}

	{
		static const uint8_t white[3] = { 255, 255, 255 };
		static const uint8_t black[3] = { 0, 0, 0 };
		static const uint8_t normal[3] = { 128, 128, 255 };
		static const uint8_t aniso[3] = { 255, 128, 0 };
		_make_builtin_texture(resources.white_texture, white);
		_make_builtin_texture(resources.black_texture, black);
		_make_builtin_texture(resources.normal_texture, normal);
		_make_builtin_texture(resources.aniso_texture, aniso);
	}

	// Just a name so far; size 0 tells the first user to give the buffer storage.
	resources.skinning_buffer_size = 0;
	resources.skinning_buffer.make();

	{
		uint8_t radical_inverse[RADICAL_INVERSE_TEXELS];
		// One byte per index, computed here once, so that shaders look the value up instead of
		// reversing bits themselves.
		for (uint32_t i = 0; i < RADICAL_INVERSE_TEXELS; i++) {
			radical_inverse[i] = radical_inverse_texel(i);
		}
		resources.radical_inverse_texture.make();
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_2D, resources.radical_inverse_texture.get());
		glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
		glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, RADICAL_INVERSE_TEXELS, 1, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, radical_inverse);
		glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
		glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
		// Neighbouring texels are unrelated values, so filtering between them would give
		// meaningless ones.
		glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
		glBindTexture(GL_TEXTURE_2D, 0);
	}

	// Names alone; their storage depends on the size of what is blurred.
	resources.blur_framebuffer.make();
	resources.blur_color.make();

	// Read once, so a change of these settings shows after the next start.
	config.vertex_shading_forced = _setting("rendering/quality/shading/force_vertex_shading");
	config.nearest_mipmap_filter = _setting("rendering/quality/filters/use_nearest_mipmap_filter");
}

// Registers the storage for the rest of the renderer and makes no GL call; that waits for
// initialize.
RasterizerStorageGLES2::RasterizerStorageGLES2() {
	RasterizerStorage::base_singleton = this;
	frame.clear_request_color = Color(0, 0, 0, 1);
	system_fbo = 0;
}

// Frees whatever its users left behind, walking the owners so that most records go before what
// they refer to: multimeshes before meshes, materials before shaders.
RasterizerStorageGLES2::~RasterizerStorageGLES2() {
	// Render targets before textures: each owns a texture record.
	light_owner.free_left(this);
	reflection_probe_owner.free_left(this);
	lightmap_capture_owner.free_left(this);
	multimesh_owner.free_left(this);
	immediate_owner.free_left(this);
	canvas_light_shadow_owner.free_left(this);
	canvas_occluder_owner.free_left(this);
	sky_owner.free_left(this);
	skeleton_owner.free_left(this);
	mesh_owner.free_left(this);
	material_owner.free_left(this);
	shader_owner.free_left(this);
	render_target_owner.free_left(this);
	texture_owner.free_left(this);
	// Another storage may have registered since, and its entry must stay.
	if (RasterizerStorage::base_singleton == this) {
		RasterizerStorage::base_singleton = nullptr;
	}
}
