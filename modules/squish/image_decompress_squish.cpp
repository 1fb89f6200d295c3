#include "modules/squish/image_decompress_squish.h"

#include "core/error_macros.h"
#include "core/image.h"

#include <squish.h>

void image_decompress_squish(Image *p_image) {
	const int w = p_image->get_width();
	const int h = p_image->get_height();
	const bool mipmaps = p_image->has_mipmaps();

	int squish_flags;
	switch (p_image->get_format()) {
		case Image::FORMAT_DXT1:
			squish_flags = squish::kDxt1;
			break;
		case Image::FORMAT_DXT3:
			squish_flags = squish::kDxt3;
			break;
		case Image::FORMAT_DXT5:
			squish_flags = squish::kDxt5;
			break;
		case Image::FORMAT_RGTC_R:
			squish_flags = squish::kBc4;
			break;
		case Image::FORMAT_RGTC_RG:
			squish_flags = squish::kBc5;
			break;
		default:
			FAIL_IF(true);
	}

	PoolVector<uint8_t> data;
	FAIL_IF(data.resize(Image::get_image_data_size(w, h, Image::FORMAT_RGBA8, mipmaps)) != OK);
	const int mm_count = p_image->get_mipmap_count();
	const PoolVector<uint8_t> src = p_image->get_data();
	{
		PoolVector<uint8_t>::Read r = src.read();
		PoolVector<uint8_t>::Write wr = data.write();
		for (int i = 0; i <= mm_count; i++) {
			int src_ofs, src_size, block_w, block_h;
			p_image->get_mipmap_offset_size_and_dimensions(i, src_ofs, src_size, block_w, block_h);
			// Each level decodes at the size of its place in the RGBA8 chain:
			// the reported block dimensions never go below 4 × 4.
			const int level_w = MAX(1, w >> i);
			const int level_h = MAX(1, h >> i);
			const int dst_ofs = Image::get_image_mipmap_offset(w, h, Image::FORMAT_RGBA8, i);
			squish::DecompressImage(&wr[dst_ofs], level_w, level_h, &r[src_ofs], squish_flags);
		}
	}
	p_image->create(w, h, mipmaps, Image::FORMAT_RGBA8, data);
}
