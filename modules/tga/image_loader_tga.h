#pragma once

#include "core/io/image_loader.h"

// Truevision TGA files: colour-mapped, true-colour and greyscale pictures of
// 8, 24 or 32 bits a pixel, plain or run-length coded, in any of the four
// origins; always loaded as FORMAT_RGBA8.
class ImageLoaderTGA : public ImageFormatLoader {
public:
	// A byte of the file, held in 32 bits: any value reads (the type is
	// fixed), and the header below keeps its in-memory size of 24 bytes, the
	// shortest file the loader takes.
	enum tga_type_e : uint32_t {
		TGA_TYPE_NO_DATA = 0,
		TGA_TYPE_INDEXED = 1,
		TGA_TYPE_RGB = 2,
		TGA_TYPE_MONOCHROME = 3,
		TGA_TYPE_RLE_INDEXED = 9,
		TGA_TYPE_RLE_RGB = 10,
		TGA_TYPE_RLE_MONOCHROME = 11
	};

	enum tga_origin_e {
		TGA_ORIGIN_BOTTOM_LEFT = 0x00,
		TGA_ORIGIN_BOTTOM_RIGHT = 0x01,
		TGA_ORIGIN_TOP_LEFT = 0x02,
		TGA_ORIGIN_TOP_RIGHT = 0x03,
		TGA_ORIGIN_SHIFT = 0x04,
		TGA_ORIGIN_MASK = 0x30
	};

	struct tga_header_s {
		uint8_t id_length;
		uint8_t color_map_type;
		tga_type_e image_type;
		uint16_t first_color_entry;
		uint16_t color_map_length;
		uint8_t color_map_depth;
		uint16_t x_origin;
		uint16_t y_origin;
		uint16_t image_width;
		uint16_t image_height;
		uint8_t pixel_depth;
		uint8_t image_descriptor;
	};
	static_assert(sizeof(tga_header_s) == 24, "a TGA file shorter than the header in memory is refused");

protected:
	static Error decode_tga_rle(const uint8_t *p_compressed_buffer, size_t p_compressed_size, size_t p_pixel_size, uint8_t *p_uncompressed_buffer, size_t p_output_size);
	static Error convert_to_image(Ref<Image> p_image, const uint8_t *p_buffer, size_t p_buffer_size, const tga_header_s &p_header, const uint8_t *p_palette, bool p_is_monochrome);

	Error load_image(Ref<Image> p_image, FileAccess *p_fileaccess, bool p_force_linear, float p_scale) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
};
