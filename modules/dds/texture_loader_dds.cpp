#include "modules/dds/texture_loader_dds.h"

#include "core/class_db.h"
#include "core/error_macros.h"
#include "core/image.h"
#include "core/os/file_access.h"
#include "scene/resources/texture.h"

#include <stdio.h>

#define PF_FOURCC(s) ((uint32_t)(((s)[3] << 24U) | ((s)[2] << 16U) | ((s)[1] << 8U) | ((s)[0])))

enum {
	DDS_MAGIC = 0x20534444,
	DDSD_PITCH = 0x00000008,
	DDSD_LINEARSIZE = 0x00080000,
	DDSD_MIPMAPCOUNT = 0x00020000,
	DDPF_FOURCC = 0x00000004,
	DDPF_ALPHAPIXELS = 0x00000001,
	DDPF_INDEXED = 0x00000020,
	DDPF_RGB = 0x00000040,
	DDS_HEADER_SIZE = 124,
	// The pixel data always starts here.
	DDS_DATA_OFFSET = 128,
};

enum DDSFormat {
	DDS_DXT1,
	DDS_DXT3,
	DDS_DXT5,
	DDS_ATI1,
	DDS_ATI2,
	DDS_BGRA8,
	DDS_BGR8,
	DDS_RGBA8,
	DDS_RGB8,
	DDS_BGR5A1,
	DDS_BGR565,
	DDS_BGR10A2,
	DDS_LUMINANCE,
	DDS_LUMINANCE_ALPHA,
	DDS_MAX
};

struct DDSFormatInfo {
	const char *name;
	bool compressed;
	uint32_t divisor;
	uint32_t block_size;
	Image::Format format;
};

// The one- and two-channel block formats (fourCCs ATI1 and ATI2) load as
// the RGTC formats they are.
static const DDSFormatInfo dds_format_info[DDS_MAX] = {
	{ "DXT1", true, 4, 8, Image::FORMAT_DXT1 },
	{ "DXT3", true, 4, 16, Image::FORMAT_DXT3 },
	{ "DXT5", true, 4, 16, Image::FORMAT_DXT5 },
	{ "ATI1", true, 4, 8, Image::FORMAT_RGTC_R },
	{ "ATI2", true, 4, 16, Image::FORMAT_RGTC_RG },
	{ "BGRA8", false, 1, 4, Image::FORMAT_RGBA8 },
	{ "BGR8", false, 1, 3, Image::FORMAT_RGB8 },
	{ "RGBA8", false, 1, 4, Image::FORMAT_RGBA8 },
	{ "RGB8", false, 1, 3, Image::FORMAT_RGB8 },
	{ "BGR5A1", false, 1, 2, Image::FORMAT_RGBA8 },
	{ "BGR565", false, 1, 2, Image::FORMAT_RGB8 },
	{ "BGR10A2", false, 1, 4, Image::FORMAT_RGBA8 },
	{ "GRAYSCALE", false, 1, 1, Image::FORMAT_L8 },
	{ "GRAYSCALE_ALPHA", false, 1, 2, Image::FORMAT_LA8 },
};

// Closes the file on every way out.
struct DDSFile {
	FileAccess *f;
	~DDSFile() {
		if (f) {
			memdelete(f);
		}
	}
};

static DDSFormat _classify(uint32_t p_flags, uint32_t p_fourcc, uint32_t p_bits, uint32_t p_r, uint32_t p_g, uint32_t p_b, uint32_t p_a) {
	if (p_flags & DDPF_FOURCC) {
		if (p_fourcc == PF_FOURCC("DXT1")) {
			return DDS_DXT1;
		} else if (p_fourcc == PF_FOURCC("DXT3")) {
			return DDS_DXT3;
		} else if (p_fourcc == PF_FOURCC("DXT5")) {
			return DDS_DXT5;
		} else if (p_fourcc == PF_FOURCC("ATI1")) {
			return DDS_ATI1;
		} else if (p_fourcc == PF_FOURCC("ATI2")) {
			return DDS_ATI2;
		}
	}
	if ((p_flags & DDPF_RGB) && (p_flags & DDPF_ALPHAPIXELS)) {
		if (p_bits == 32 && p_r == 0xff0000 && p_g == 0xff00 && p_b == 0xff && p_a == 0xff000000) {
			return DDS_BGRA8;
		} else if (p_bits == 32 && p_r == 0xff && p_g == 0xff00 && p_b == 0xff0000 && p_a == 0xff000000) {
			return DDS_RGBA8;
		} else if (p_bits == 32 && p_r == 0x3ff00000 && p_g == 0xffc00 && p_b == 0x3ff && p_a == 0xc0000000) {
			return DDS_BGR10A2;
		} else if (p_bits == 16 && p_r == 0x7c00 && p_g == 0x3e0 && p_b == 0x1f && p_a == 0x8000) {
			return DDS_BGR5A1;
		}
	} else if (p_flags & DDPF_RGB) {
		if (p_bits == 24 && p_r == 0xff0000 && p_g == 0xff00 && p_b == 0xff) {
			return DDS_BGR8;
		} else if (p_bits == 24 && p_r == 0xff && p_g == 0xff00 && p_b == 0xff0000) {
			return DDS_RGB8;
		} else if (p_bits == 16 && p_r == 0xf800 && p_g == 0x7e0 && p_b == 0x1f) {
			return DDS_BGR565;
		}
	}
	if (p_flags & DDPF_ALPHAPIXELS) {
		if (p_bits == 16 && p_r == 0xff && p_g == 0xff && p_b == 0xff && p_a == 0xff00) {
			return DDS_LUMINANCE_ALPHA;
		}
	} else if (p_bits == 8 && p_r == 0xff && p_g == 0xff && p_b == 0xff) {
		return DDS_LUMINANCE;
	}
	// Palette-indexed files (8 bits with the indexed flag) have no image
	// format to land in; they are unrecognised like every other layout.
	return DDS_MAX;
}

static void _convert(DDSFormat p_format, uint8_t *p_data, uint32_t p_size) {
	switch (p_format) {
		case DDS_BGRA8:
			for (uint32_t i = 0; i + 3 < p_size; i += 4) {
				SWAP(p_data[i], p_data[i + 2]);
			}
			break;
		case DDS_BGR8:
			for (uint32_t i = 0; i + 2 < p_size; i += 3) {
				SWAP(p_data[i], p_data[i + 2]);
			}
			break;
		case DDS_BGR5A1: {
			// Widened from the last pixel back, so the output overwrites only
			// source pixels already read.
			const uint32_t colcount = p_size / 4;
			for (int i = colcount - 1; i >= 0; i--) {
				const uint16_t c = p_data[i * 2] | (p_data[i * 2 + 1] << 8);
				const uint8_t b = (c & 0x1F) << 3;
				const uint8_t g = ((c >> 5) & 0x1F) << 3;
				const uint8_t r = ((c >> 10) & 0x1F) << 3;
				const uint8_t a = (c & 0x8000) ? 255 : 0;
				p_data[i * 4 + 0] = r;
				p_data[i * 4 + 1] = g;
				p_data[i * 4 + 2] = b;
				p_data[i * 4 + 3] = a;
			}
		} break;
		case DDS_BGR565: {
			const uint32_t colcount = p_size / 3;
			for (int i = colcount - 1; i >= 0; i--) {
				const uint16_t c = p_data[i * 2] | (p_data[i * 2 + 1] << 8);
				const uint8_t b = (c & 0x1F) << 3;
				const uint8_t g = ((c >> 5) & 0x3F) << 2;
				const uint8_t r = (p_data[i * 2 + 1] & 0xF8);
				p_data[i * 3 + 0] = r;
				p_data[i * 3 + 1] = g;
				p_data[i * 3 + 2] = b;
			}
		} break;
		case DDS_BGR10A2: {
			const uint32_t colcount = p_size / 4;
			for (int i = colcount - 1; i >= 0; i--) {
				const uint32_t c = p_data[i * 4] | (p_data[i * 4 + 1] << 8) | (p_data[i * 4 + 2] << 16) | ((uint32_t)p_data[i * 4 + 3] << 24);
				const uint32_t alpha_bits = c >> 30;
				p_data[i * 4 + 0] = (c >> 22) & 0xFF;
				p_data[i * 4 + 1] = (c >> 12) & 0xFF;
				p_data[i * 4 + 2] = (c >> 2) & 0xFF;
				p_data[i * 4 + 3] = alpha_bits == 3 ? 255 : alpha_bits * 64;
			}
		} break;
		default:
			break;
	}
}

Ref<Resource> ResourceFormatDDS::load(const String &p_path, const String &p_original_path, Error *r_error) {
	if (r_error) {
		*r_error = ERR_CANT_OPEN;
	}
	Error err;
	DDSFile file = { FileAccess::open(p_path, FileAccess::READ, &err) };
	FileAccess *f = file.f;
	if (!f) {
		return RES();
	}
	if (r_error) {
		*r_error = ERR_FILE_CORRUPT;
	}
	FAIL_IF_V(err != OK, RES());

	const uint32_t magic = f->get_32();
	const uint32_t hsize = f->get_32();
	const uint32_t flags = f->get_32();
	const uint32_t height = f->get_32();
	const uint32_t width = f->get_32();
	const uint32_t pitch = f->get_32();
	f->get_32(); // Depth.
	const uint32_t mipmaps_word = f->get_32();
	for (int i = 0; i < 11; i++) {
		f->get_32();
	}
	if (magic != DDS_MAGIC || hsize != DDS_HEADER_SIZE || !(flags & 0x1) || !(flags & 0x1000)) {
		FAIL_NOW_V(RES());
	}

	f->get_32(); // Pixel format size.
	const uint32_t format_flags = f->get_32();
	const uint32_t format_fourcc = f->get_32();
	const uint32_t format_rgb_bits = f->get_32();
	const uint32_t format_red_mask = f->get_32();
	const uint32_t format_green_mask = f->get_32();
	const uint32_t format_blue_mask = f->get_32();
	const uint32_t format_alpha_mask = f->get_32();
	for (int i = 0; i < 5; i++) {
		f->get_32(); // Caps and reserved.
	}
	while (f->get_position() < DDS_DATA_OFFSET && !f->eof_reached()) {
		f->get_8();
	}

	const DDSFormat dds_format = _classify(format_flags, format_fourcc, format_rgb_bits, format_red_mask, format_green_mask, format_blue_mask, format_alpha_mask);
	if (dds_format == DDS_MAX) {
		printf("unrecognized fourcc %x format_flags: %x - rgbbits %i - red_mask %x green mask %x blue mask %x alpha mask %x\n", format_fourcc, format_flags, format_rgb_bits, format_red_mask, format_green_mask, format_blue_mask, format_alpha_mask);
		FAIL_NOW_V(RES());
	}

	// Sides, level count and data are checked against the image limits and
	// the file before anything is reserved: a level count of 0, one past the
	// full chain or a chain the file does not hold is corrupt.
	FAIL_IF_V(width < 1 || height < 1 || width > Image::MAX_WIDTH || height > Image::MAX_HEIGHT, RES());
	const uint32_t mipmaps = (flags & DDSD_MIPMAPCOUNT) ? mipmaps_word : 1;
	const uint32_t full_chain = Image::get_image_required_mipmaps(width, height, Image::FORMAT_RGBA8) + 1;
	FAIL_IF_V(mipmaps == 0 || mipmaps > full_chain, RES());
	FAIL_IF_V(mipmaps != 1 && mipmaps != full_chain, RES());

	const DDSFormatInfo &info = dds_format_info[dds_format];
	uint32_t w = width;
	uint32_t h = height;
	uint64_t size;
	uint64_t output_size;
	if (info.compressed) {
		size = (uint64_t)((w + info.divisor - 1) / info.divisor) * ((h + info.divisor - 1) / info.divisor) * info.block_size;
		FAIL_IF_V(size != pitch, RES());
		FAIL_IF_V(!(flags & DDSD_LINEARSIZE), RES());
		for (uint32_t i = 1; i < mipmaps; i++) {
			w = MAX(1u, w >> 1);
			h = MAX(1u, h >> 1);
			size += (uint64_t)((w + info.divisor - 1) / info.divisor) * ((h + info.divisor - 1) / info.divisor) * info.block_size;
		}
		output_size = size;
	} else {
		size = (uint64_t)w * h * info.block_size;
		for (uint32_t i = 1; i < mipmaps; i++) {
			w = MAX(1u, w >> 1);
			h = MAX(1u, h >> 1);
			size += (uint64_t)w * h * info.block_size;
		}
		output_size = size;
		if (dds_format == DDS_BGR565) {
			output_size = size * 3 / 2;
		} else if (dds_format == DDS_BGR5A1) {
			output_size = size * 2;
		}
	}
	const uint64_t left = f->get_len() - MIN(f->get_len(), (uint64_t)f->get_position());
	FAIL_IF_V(size > left, RES());

	PoolVector<uint8_t> src_data;
	FAIL_IF_V(src_data.resize(output_size) != OK, RES());
	{
		PoolVector<uint8_t>::Write wb = src_data.write();
		FAIL_IF_V(f->get_buffer(wb.ptr(), size) != (int)size, RES());
		_convert(dds_format, wb.ptr(), output_size);
	}

	Ref<Image> img = memnew(Image(width, height, mipmaps != 1, info.format, src_data));
	FAIL_IF_V(img->empty(), RES());
	Ref<ImageTexture> texture = memnew(ImageTexture);
	texture->create_from_image(img, ImageTexture::FLAGS_DEFAULT);
	if (r_error) {
		*r_error = OK;
	}
	return texture;
}

void ResourceFormatDDS::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("dds");
}

bool ResourceFormatDDS::handles_type(const String &p_type) const {
	return ClassDB::is_parent_class(p_type, "Texture");
}

String ResourceFormatDDS::get_resource_type(const String &p_path) const {
	if (p_path.get_extension().to_lower() == "dds") {
		return "ImageTexture";
	}
	return "";
}
