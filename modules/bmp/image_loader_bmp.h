#pragma once

#include "core/io/image_loader.h"

// Windows bitmaps: uncompressed 24- and 32-bit files load as FORMAT_RGBA8;
// every other variant is refused.
class ImageLoaderBMP : public ImageFormatLoader {
public:
	// The file header and the info header, as read (122 bytes).
	struct bmp_header_s {
		struct bmp_file_header_s {
			uint16_t bmp_signature = 0;
			uint32_t bmp_file_size = 0;
			uint32_t bmp_file_padding = 0;
			uint32_t bmp_file_offset = 0;
		} bmp_file_header;

		struct bmp_info_header_s {
			uint32_t bmp_header_size = 0;
			uint32_t bmp_width = 0;
			uint32_t bmp_height = 0;
			uint16_t bmp_planes = 0;
			uint16_t bmp_bit_count = 0;
			uint32_t bmp_compression = 0;
			uint32_t bmp_size_image = 0;
			uint32_t bmp_pixels_per_meter_x = 0;
			uint32_t bmp_pixels_per_meter_y = 0;
			uint32_t bmp_colors_used = 0;
			uint32_t bmp_important_colors = 0;
			uint32_t rgba_mask[4] = {};
			uint32_t color_space_type = 0;
			uint32_t color_space_endpoints[9] = {};
			uint32_t rgb_gamma[3] = {};
		} bmp_info_header;
	};

protected:
	static Error convert_to_image(Ref<Image> p_image, const PoolVector<uint8_t> &p_buffer, const bmp_header_s &p_header);

	Error load_image(Ref<Image> p_image, FileAccess *p_fileaccess, bool p_force_linear, float p_scale) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
};
