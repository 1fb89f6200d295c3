#pragma once

#include "core/color.h"
#include "core/dictionary.h"
#include "core/math/rect2.h"
#include "core/math/rect2i.h"
#include "core/math/vector2.h"
#include "core/pool_vector.h"
#include "core/resource.h"

// The CPU-side picture: a rectangle of pixels in one of 37 formats, with its
// mipmap chain (when it has one) packed after level 0 in the same
// copy-on-write byte array. Textures, fonts, icons and every image file pass
// through it. Codecs live in drivers and modules and plug in through the
// static slots below; an empty slot makes the operation that needs it answer
// ERR_UNAVAILABLE.
class Image : public Resource {
	TDCLASS(Image, Resource);

public:
	// Largest side of any image. Sizes are computed in 64 bits: a 16384²
	// RGBAF level is 4 GiB, more than the byte array (int-sized) holds, so
	// an image whose bytes pass MAX_DATA_SIZE is refused with a report.
	enum {
		MAX_WIDTH = 16384,
		MAX_HEIGHT = 16384
	};
	static constexpr int64_t MAX_DATA_SIZE = 0x7fffffff;

	enum Format : uint32_t {
		FORMAT_L8,
		FORMAT_LA8,
		FORMAT_R8,
		FORMAT_RG8,
		FORMAT_RGB8,
		FORMAT_RGBA8,
		FORMAT_RGBA4444,
		FORMAT_RGBA5551,
		FORMAT_RF,
		FORMAT_RGF,
		FORMAT_RGBF,
		FORMAT_RGBAF,
		FORMAT_RH,
		FORMAT_RGH,
		FORMAT_RGBH,
		FORMAT_RGBAH,
		FORMAT_RGBE9995,
		FORMAT_DXT1,
		FORMAT_DXT3,
		FORMAT_DXT5,
		FORMAT_RGTC_R,
		FORMAT_RGTC_RG,
		FORMAT_BPTC_RGBA,
		FORMAT_BPTC_RGBF,
		FORMAT_BPTC_RGBFU,
		FORMAT_PVRTC2,
		FORMAT_PVRTC2A,
		FORMAT_PVRTC4,
		FORMAT_PVRTC4A,
		FORMAT_ETC,
		FORMAT_ETC2_R11,
		FORMAT_ETC2_R11S,
		FORMAT_ETC2_RG11,
		FORMAT_ETC2_RG11S,
		FORMAT_ETC2_RGB8,
		FORMAT_ETC2_RGBA8,
		FORMAT_ETC2_RGB8A1,
		FORMAT_MAX
	};

	static const char *format_names[FORMAT_MAX];

	enum Interpolation : uint32_t {
		INTERPOLATE_NEAREST,
		INTERPOLATE_BILINEAR,
		INTERPOLATE_CUBIC,
		INTERPOLATE_TRILINEAR,
	};

	enum CompressMode : uint32_t {
		COMPRESS_S3TC,
		COMPRESS_PVRTC2,
		COMPRESS_PVRTC4,
		COMPRESS_ETC,
		COMPRESS_ETC2,
		COMPRESS_BPTC
	};

	enum CompressSource : uint32_t {
		COMPRESS_SOURCE_GENERIC,
		COMPRESS_SOURCE_SRGB,
		COMPRESS_SOURCE_NORMAL
	};

	enum AlphaMode {
		ALPHA_NONE,
		ALPHA_BIT,
		ALPHA_BLEND
	};

	// Same numbers as the 8-bit formats that hold exactly those channels.
	enum DetectedChannels {
		DETECTED_L,
		DETECTED_LA,
		DETECTED_R,
		DETECTED_RG,
		DETECTED_RGB,
		DETECTED_RGBA,
	};

	// Codec slots: empty at start-up, filled once by the modules while the
	// engine registers them on the main thread, never cleared.
	static Ref<Image> (*_png_mem_loader_func)(const uint8_t *p_png, int p_size);
	static Ref<Image> (*_jpg_mem_loader_func)(const uint8_t *p_jpg, int p_size);
	static Ref<Image> (*_webp_mem_loader_func)(const uint8_t *p_webp, int p_size);
	static Error (*save_png_func)(const String &p_path, const Ref<Image> &p_img);
	static PoolVector<uint8_t> (*lossless_packer)(const Ref<Image> &p_image);
	static Ref<Image> (*lossless_unpacker)(const PoolVector<uint8_t> &p_buffer);
	static PoolVector<uint8_t> (*lossy_packer)(const Ref<Image> &p_image, float p_quality);
	static Ref<Image> (*lossy_unpacker)(const PoolVector<uint8_t> &p_buffer);

	static void (*_image_compress_bc_func)(Image *, float, CompressSource p_source);
	static void (*_image_compress_bptc_func)(Image *, float p_lossy_quality, CompressSource p_source);
	static void (*_image_compress_pvrtc2_func)(Image *);
	static void (*_image_compress_pvrtc4_func)(Image *);
	static void (*_image_compress_etc1_func)(Image *, float);
	static void (*_image_compress_etc2_func)(Image *, float, CompressSource p_source);
	static void (*_image_decompress_pvrtc)(Image *);
	static void (*_image_decompress_bc)(Image *);
	static void (*_image_decompress_bptc)(Image *);
	static void (*_image_decompress_etc1)(Image *);
	static void (*_image_decompress_etc2)(Image *);

	static void set_compress_bc_func(void (*p_compress_func)(Image *, float, CompressSource));
	static void set_compress_bptc_func(void (*p_compress_func)(Image *, float, CompressSource));

private:
	// The pixel lock: a write access kept open between lock() and unlock().
	PoolVector<uint8_t>::Write write_lock;
	Format format = FORMAT_L8;
	PoolVector<uint8_t> data;
	int width = 0;
	int height = 0;
	bool mipmaps = false;

	static int64_t _get_level_size(int p_width, int p_height, Format p_format);
	static int64_t _get_dst_image_size(int p_width, int p_height, Format p_format, int &r_mipmaps, int p_mipmaps = -1);
	// Reports and answers true when an image of this size and format would
	// hold more than MAX_DATA_SIZE bytes.
	static bool _too_large(int p_width, int p_height, Format p_format, bool p_mipmaps, int64_t p_size);
	void _get_mipmap_offset_and_size(int p_mipmap, int &r_offset, int &r_width, int &r_height) const;
	bool _can_modify(Format p_format) const;
	// One 2 × 2 averaging step from a level of p_width × p_height, shared by
	// the chain builder and the halving; false for the formats without a
	// kernel, which go through the colour decoding instead so that no level
	// ever holds stale bytes.
	static bool _generate_level(Format p_format, const uint8_t *p_src, uint8_t *p_dst, int p_width, int p_height, bool p_renormalize);
	static void _generate_level_by_pixels(Format p_format, const uint8_t *p_src, uint8_t *p_dst, int p_width, int p_height);
	// Reports and answers true while the pixel lock is held: operations that
	// replace or resize the byte array refuse then.
	bool _locked_refusal() const;

	void _copy_internals_from(const Image &p_image);
	void _set_data(const Dictionary &p_data);
	Dictionary _get_data() const;
	void _create_empty(int p_width, int p_height, bool p_use_mipmaps, Format p_format);
	void _create_from_data(int p_width, int p_height, bool p_use_mipmaps, Format p_format, const PoolVector<uint8_t> &p_data);
	Error _load_from_buffer(const PoolVector<uint8_t> &p_array, Ref<Image> (*p_loader)(const uint8_t *, int));

	// Shared by the four rectangle copies: the source window and where it lands.
	bool _place_rect(const Ref<Image> &p_src, const Rect2 &p_src_rect, const Vector2 &p_dest, Rect2i &r_src, Rect2i &r_dest) const;
	void _blend_pixels(Ref<Image> p_src, Ref<Image> p_mask, const Rect2 &p_src_rect, const Vector2 &p_dest);
	void _blit_pixels(Ref<Image> p_src, Ref<Image> p_mask, const Rect2 &p_src_rect, const Vector2 &p_dest);

protected:
	static void _bind_methods();

public:
	// Per-format parameters; each answers for any integer.
	static int get_format_pixel_size(Format p_format);
	static int get_format_pixel_rshift(Format p_format);
	static int get_format_block_size(Format p_format);
	static void get_format_min_pixel_size(Format p_format, int &r_w, int &r_h);
	static String get_format_name(Format p_format);

	// -1 when the bytes would pass MAX_DATA_SIZE.
	static int get_image_data_size(int p_width, int p_height, Format p_format, bool p_mipmaps = false);
	static int get_image_required_mipmaps(int p_width, int p_height, Format p_format);
	// -1 when the offset would pass MAX_DATA_SIZE.
	static int get_image_mipmap_offset(int p_width, int p_height, Format p_format, int p_mipmap);

	int get_width() const { return width; }
	int get_height() const { return height; }
	Vector2 get_size() const { return Vector2(width, height); }
	Format get_format() const { return format; }
	bool has_mipmaps() const { return mipmaps; }
	int get_mipmap_count() const;
	bool empty() const { return data.size() == 0; }
	bool is_compressed() const { return format > FORMAT_RGBE9995; }
	bool is_size_po2() const;
	bool is_locked() const { return write_lock.ptr() != nullptr; }

	int get_mipmap_offset(int p_mipmap) const;
	void get_mipmap_offset_and_size(int p_mipmap, int &r_ofs, int &r_size) const;
	void get_mipmap_offset_size_and_dimensions(int p_mipmap, int &r_ofs, int &r_size, int &w, int &h) const;

	// Shared with the image; separated on the first write of either side.
	PoolVector<uint8_t> get_data() const { return data; }

	void create(int p_width, int p_height, bool p_use_mipmaps, Format p_format);
	void create(int p_width, int p_height, bool p_use_mipmaps, Format p_format, const PoolVector<uint8_t> &p_data);
	// A text picture: the body strings of an XPM image with hexadecimal colours.
	void create(const char **p_xpm);

	// Pixel access to level 0 of a plain format, between lock() and unlock().
	// Locking is not counted: one unlock releases any number of locks.
	void lock();
	void unlock();
	Color get_pixel(int p_x, int p_y) const;
	Color get_pixelv(const Point2 &p_src) const;
	void set_pixel(int p_x, int p_y, const Color &p_color);
	void set_pixelv(const Point2 &p_dst, const Color &p_color);

	void convert(Format p_new_format);

	Error generate_mipmaps(bool p_renormalize = false);
	void clear_mipmaps();

	static void average_4_uint8(uint8_t &p_out, const uint8_t &p_a, const uint8_t &p_b, const uint8_t &p_c, const uint8_t &p_d);
	static void average_4_float(float &p_out, const float &p_a, const float &p_b, const float &p_c, const float &p_d);
	static void average_4_half(uint16_t &p_out, const uint16_t &p_a, const uint16_t &p_b, const uint16_t &p_c, const uint16_t &p_d);
	static void average_4_rgbe9995(uint32_t &p_out, const uint32_t &p_a, const uint32_t &p_b, const uint32_t &p_c, const uint32_t &p_d);
	static void renormalize_uint8(uint8_t *p_rgb);
	static void renormalize_float(float *p_rgb);
	static void renormalize_half(uint16_t *p_rgb);
	static void renormalize_rgbe9995(uint32_t *p_rgb);

	Error compress(CompressMode p_mode, CompressSource p_source, float p_lossy_quality);
	Error decompress();

	void resize_to_po2(bool p_square = false);
	void resize(int p_width, int p_height, Interpolation p_interpolation = INTERPOLATE_BILINEAR);
	void shrink_x2();
	void expand_x2_hq2x();

	void crop_from_point(int p_x, int p_y, int p_width, int p_height);
	void crop(int p_width, int p_height);
	void flip_x();
	void flip_y();
	void fill(const Color &p_color);
	void blit_rect(const Ref<Image> &p_src, const Rect2 &p_src_rect, const Point2 &p_dest);
	void blit_rect_mask(const Ref<Image> &p_src, const Ref<Image> &p_mask, const Rect2 &p_src_rect, const Point2 &p_dest);
	void blend_rect(const Ref<Image> &p_src, const Rect2 &p_src_rect, const Point2 &p_dest);
	void blend_rect_mask(const Ref<Image> &p_src, const Ref<Image> &p_mask, const Rect2 &p_src_rect, const Point2 &p_dest);
	Ref<Image> get_rect(const Rect2 &p_area) const;
	void premultiply_alpha();
	void fix_alpha_edges();
	void normalize();
	void normalmap_to_xy();
	void bumpmap_to_normalmap(float p_bump_scale = 1.0);
	void srgb_to_linear();
	Ref<Image> rgbe_to_srgb();

	Rect2 get_used_rect() const;
	AlphaMode detect_alpha() const;
	bool is_invisible() const;
	DetectedChannels get_detected_channels();
	void optimize_channels();

	Error load(const String &p_path);
	Error save_png(const String &p_path) const;
	Error load_png_from_buffer(const PoolVector<uint8_t> &p_array);
	Error load_jpg_from_buffer(const PoolVector<uint8_t> &p_array);
	Error load_webp_from_buffer(const PoolVector<uint8_t> &p_array);

	void copy_internals_from(const Ref<Image> &p_image);
	Ref<Resource> duplicate(bool p_subresources = false) const override;

	Image() {}
	Image(int p_width, int p_height, bool p_use_mipmaps, Format p_format);
	Image(int p_width, int p_height, bool p_mipmaps, Format p_format, const PoolVector<uint8_t> &p_data);
	// Decodes PNG, else JPEG, bytes held in memory; empty when neither can.
	Image(const uint8_t *p_mem_png_jpg, int p_len = -1);
	Image(const char **p_xpm);
	~Image();
};
