/*
 * Turns a legacy PVR file into an image texture, and converts images from and to PVRTC for Image's
 * codec slots. Loading goes through header, pixel data and format code in that order, and the data
 * size is held against the file length before memory is reserved. The two slot functions work on a
 * fresh buffer or a duplicate and overwrite the caller's image only near their end, so a refusal
 * leaves that image as it was. Constructing the loader is what connects them to Image.
 */
#include "modules/pvr/texture_loader_pvr.h"

#include "core/class_db.h"
#include "core/error_macros.h"
#include "core/image.h"
#include "core/os/file_access.h"
#include "modules/pvr/pvrtc.h"
#include "scene/resources/texture.h"

// Bytes of the header, which is also the first word of every valid file; a
// macro, so the report of a wrong first word shows the number.
#define PVR_HEADER_SIZE 52
// Read only for the PVRTC codes, where it picks the variant with alpha.
static const uint32_t PVR_ALPHA_FLAG = 0x8000;

// Closes the file on every way out.
struct PVRFile {
	// May be null: the destructor then has nothing to free.
	FileAccess *f;
	~PVRFile() {
		if (f) {
			memdelete(f);
		}
	}
};

// A non-null r_error tells how far loading got: ERR_CANT_OPEN until the file is open,
// ERR_FILE_CORRUPT during the checks, OK once the texture is made. Each early return can therefore
// leave it alone.
Ref<Resource> ResourceFormatPVR::load(const String &p_path, const String &p_original_path, Error *r_error) {
	if (r_error) {
		*r_error = ERR_CANT_OPEN;
	}
	Error err;
	PVRFile file = { FileAccess::open(p_path, FileAccess::READ, &err) };
	FileAccess *f = file.f;
	if (!f) {
		return RES();
	}
	FAIL_IF_V(err, RES());
	if (r_error) {
		*r_error = ERR_FILE_CORRUPT;
	}

	const uint32_t hsize = f->get_32();
	FAIL_IF_V(hsize != PVR_HEADER_SIZE, RES());
	// Height is stored before width.
	const uint32_t height = f->get_32();
	const uint32_t width = f->get_32();
	const uint32_t mipmaps = f->get_32();
	const uint32_t flags = f->get_32();
	const uint32_t surfsize = f->get_32();
	// Six words, 24 bytes, are read by now. Skipping 20 leads to byte 44, the tag ends at 48 and
	// the surface count at 52, where the pixel data starts.
	f->seek(f->get_position() + 20); // Bit count and four masks.
	// The fifth byte stays 0 and ends the string for the comparison below.
	uint8_t pvrid[5] = { 0, 0, 0, 0, 0 };
	f->get_buffer(pvrid, 4);
	FAIL_IF_V(String((char *)pvrid) != "PVR!", RES());
	f->get_32(); // Surface count.

	// The data size is checked against the file before anything is reserved.
	FAIL_IF_V(surfsize > f->get_len() - MIN(f->get_len(), (uint64_t)f->get_position()), RES());
	// In a 60-byte file read up to byte 52, a size of 8 passes the check above and 9 fails. MIN
	// keeps the unsigned subtraction from wrapping if the position lies past the end.
	PoolVector<uint8_t> data;
	FAIL_IF_V(data.resize(surfsize) != OK, RES());
	// A header that gives a size of 0 is refused here.
	FAIL_IF_V(data.size() == 0, RES());
	{
		PoolVector<uint8_t>::Write w = data.write();
		f->get_buffer(w.ptr(), surfsize);
		err = f->get_error();
		FAIL_IF_V(err != OK, RES());
	}

	Image::Format format;
	// The low byte alone selects the format, and several codes may share one. Flags of 0x8019 give
	// code 0x19 with the alpha bit set, so PVRTC4A; 0x19 alone gives PVRTC4.
	switch (flags & 0xFF) {
		case 0x18:
		case 0xC:
			format = (flags & PVR_ALPHA_FLAG) ? Image::FORMAT_PVRTC2A : Image::FORMAT_PVRTC2;
			break;
		case 0x19:
		case 0xD:
			format = (flags & PVR_ALPHA_FLAG) ? Image::FORMAT_PVRTC4A : Image::FORMAT_PVRTC4;
			break;
		case 0x16:
			format = Image::FORMAT_L8;
			break;
		case 0x17:
			format = Image::FORMAT_LA8;
			break;
		case 0x20:
		case 0x80:
		case 0x81:
			format = Image::FORMAT_DXT1;
			break;
		case 0x21:
		case 0x22:
		case 0x82:
		case 0x83:
			format = Image::FORMAT_DXT3;
			break;
		case 0x23:
		case 0x24:
		case 0x84:
		case 0x85:
			format = Image::FORMAT_DXT5;
			break;
		case 0x4:
		case 0x15:
			format = Image::FORMAT_RGB8;
			break;
		case 0x5:
		case 0x12:
			format = Image::FORMAT_RGBA8;
			break;
		case 0x36:
			format = Image::FORMAT_ETC;
			break;
		default:
			FAIL_NOW_V(RES());
	}

	Ref<Image> image;
	image.instance();
	// Sizes outside an image's limits are refused here, before the sizes
	// are multiplied out.
	if (width >= 1 && height >= 1 && width <= Image::MAX_WIDTH && height <= Image::MAX_HEIGHT) {
		image->create(width, height, mipmaps != 0, format, data);
	}
	// Catches both a size refused above, which leaves the image as instance() made it, and data
	// that create did not accept.
	FAIL_IF_V(image->empty(), RES());

	Ref<ImageTexture> texture = memnew(ImageTexture);
	// A file without mipmaps asks for repeat and filter only.
	texture->create_from_image(image, mipmaps ? ImageTexture::FLAGS_DEFAULT : ImageTexture::FLAG_REPEAT | ImageTexture::FLAG_FILTER);
	if (r_error) {
		*r_error = OK;
	}
	return texture;
}

void ResourceFormatPVR::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("pvr");
}

bool ResourceFormatPVR::handles_type(const String &p_type) const {
	return ClassDB::is_parent_class(p_type, "Texture");
}

String ResourceFormatPVR::get_resource_type(const String &p_path) const {
	// Goes by the extension in any letter case; the file isn't opened.
	if (p_path.get_extension().to_lower() == "pvr") {
		return "Texture";
	}
	return "";
}

void _pvrtc_decompress(Image *p_img) {
	FAIL_IF(p_img->get_format() != Image::FORMAT_PVRTC2 && p_img->get_format() != Image::FORMAT_PVRTC2A && p_img->get_format() != Image::FORMAT_PVRTC4 && p_img->get_format() != Image::FORMAT_PVRTC4A);
	const bool two_bit = p_img->get_format() == Image::FORMAT_PVRTC2 || p_img->get_format() == Image::FORMAT_PVRTC2A;
	const int width = p_img->get_width();
	const int height = p_img->get_height();

	// The blocks are twiddled over a power-of-two grid and must all be there.
	uint32_t across, down;
	// A 16 × 8 image at 4 bits gives 4 × 2 blocks, so 64 bytes must be present. A width of 24
	// gives 6 blocks across, and 6 & 5 is 4, so the grid is refused.
	pvrtc::block_counts(width, height, two_bit, across, down);
	const bool po2_grid = (across & (across - 1)) == 0 && (down & (down - 1)) == 0;
	FAIL_IF(!po2_grid);
	const PoolVector<uint8_t> src = p_img->get_data();
	FAIL_IF((uint64_t)across * down * 8 > (uint64_t)src.size());

	PoolVector<uint8_t> newdata;
	FAIL_IF(newdata.resize(width * height * 4) != OK);
	{
		PoolVector<uint8_t>::Read r = src.read();
		PoolVector<uint8_t>::Write w = newdata.write();
		pvrtc::decompress_pvrtc(r.ptr(), two_bit, width, height, w.ptr());
	}
	// Read before create, which makes the image anew without a mipmap chain.
	const bool make_mipmaps = p_img->has_mipmaps();
	p_img->create(width, height, false, Image::FORMAT_RGBA8, newdata);
	if (make_mipmaps) {
		p_img->generate_mipmaps();
	}
}

void _compress_pvrtc4(Image *p_img) {
	// All work is done on a duplicate; p_img changes only in the final create.
	Ref<Image> img = p_img->duplicate();
	FAIL_IF(img->empty());

	bool make_mipmaps = false;
	if (img->get_width() % 8 || img->get_height() % 8) {
		// Remembered from before the resize, so that the chain can be rebuilt afterwards if the
		// resize dropped it.
		make_mipmaps = img->has_mipmaps();
		// Rounds each side up to a multiple of 8: 13 gains (8 - 5) % 8 = 3 and becomes 16. The
		// outer % 8 makes the gain 0 for a side that already fits.
		img->resize(img->get_width() + (8 - img->get_width() % 8) % 8, img->get_height() + (8 - img->get_height() % 8) % 8);
	}
	img->convert(Image::FORMAT_RGBA8);
	FAIL_IF(img->get_format() != Image::FORMAT_RGBA8);
	if (!img->has_mipmaps() && make_mipmaps) {
		img->generate_mipmaps();
	}

	const bool use_alpha = img->detect_alpha() != Image::ALPHA_NONE;
	Ref<Image> new_img;
	new_img.instance();
	new_img->create(img->get_width(), img->get_height(), img->has_mipmaps(), use_alpha ? Image::FORMAT_PVRTC4A : Image::FORMAT_PVRTC4);

	PoolVector<uint8_t> data = new_img->get_data();
	{
		PoolVector<uint8_t>::Write wr = data.write();
		const PoolVector<uint8_t> src = img->get_data();
		PoolVector<uint8_t>::Read r = src.read();
		// Level 0 is the base, hence <=: an image with no mipmaps still gets one pass.
		for (int i = 0; i <= new_img->get_mipmap_count(); i++) {
			int ofs, size, w, h;
			// Offsets are asked of each image separately because the level sizes differ: an 8 × 8
			// base takes 256 bytes as RGBA8 but 32 as PVRTC4.
			img->get_mipmap_offset_size_and_dimensions(i, ofs, size, w, h);
			int dst_ofs, dst_size, dst_w, dst_h;
			new_img->get_mipmap_offset_size_and_dimensions(i, dst_ofs, dst_size, dst_w, dst_h);
			pvrtc::encode_rgba_4bpp(&r[ofs], w, h, &wr[dst_ofs]);
		}
	}
	p_img->create(new_img->get_width(), new_img->get_height(), new_img->has_mipmaps(), new_img->get_format(), data);
}

ResourceFormatPVR::ResourceFormatPVR() {
	Image::_image_decompress_pvrtc = _pvrtc_decompress;
	Image::_image_compress_pvrtc4_func = _compress_pvrtc4;
	// The PVRTC2 slot gets the same encoder, so a request for it also yields PVRTC4 or PVRTC4A.
	Image::_image_compress_pvrtc2_func = _compress_pvrtc4;
}
