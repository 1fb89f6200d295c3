/*
 * Reads a Windows bitmap field by field and turns its pixels into an RGBA image. load_image checks
 * the length and signature, reads the headers, and tests the claimed pixel range against the real
 * file length before it allocates a buffer and fills it. convert_to_image then checks the pixel
 * format and the sides, and rewrites the rows in top-down RGBA order. The range check has to come
 * first, since it bounds the allocation by what the file holds.
 */
#include "modules/bmp/image_loader_bmp.h"

#include "core/error_macros.h"
#include "core/os/file_access.h"

// Files up to this length are refused before the header is read: the
// loader always reads a 122-byte header and some pixel data after it.
static const uint32_t BMP_MIN_FILE_LENGTH = 124;

// The image is touched only by the create call at the end, so a refused bitmap leaves p_image as
// it was.
Error ImageLoaderBMP::convert_to_image(Ref<Image> p_image, const PoolVector<uint8_t> &p_buffer, const bmp_header_s &p_header) {
	if (p_buffer.size() == 0) {
		REPORT_ERROR("BMP image refused: it holds no pixel data.");
		return FAILED;
	}
	const uint32_t bits_per_pixel = p_header.bmp_info_header.bmp_bit_count;
	const uint32_t compression = p_header.bmp_info_header.bmp_compression;
	if ((bits_per_pixel != 24 && bits_per_pixel != 32) || compression != 0) {
		REPORT_ERROR("BMP image refused: only plain 24- and 32-bit pixels are read; this one has " + itos(bits_per_pixel) + "-bit pixels" + (compression != 0 ? " with compression " + itos(compression) : String()) + ".");
		return FAILED;
	}
	// Negative heights (top-down rows) and sizes beyond an image's limits
	// are refused, as are pixel data shorter than the rows claim.
	const int32_t width = (int32_t)p_header.bmp_info_header.bmp_width;
	// The header fields were read as unsigned; the cast brings back the sign, so 0xFFFFFFFF
	// becomes -1 and is caught as top-down.
	const int32_t height = (int32_t)p_header.bmp_info_header.bmp_height;
	if (height < 0) {
		REPORT_ERROR("BMP image refused: its rows are stored top-down (a negative height), which is not read.");
		return ERR_FILE_CORRUPT;
	}
	if (width < 1 || height < 1 || width > Image::MAX_WIDTH || height > Image::MAX_HEIGHT) {
		return check_decoded_size("BMP", width, height, Image::FORMAT_RGBA8); // Reports the sides.
	}
	// Stored rows are padded to a multiple of 4 bytes. A 24-bit row 5 pixels wide has 15 bytes of
	// pixels: 15 + 3 = 18, and clearing the low two bits gives 16.
	const uint32_t line_width = ((width * bits_per_pixel) / 8 + 3) & ~3;
	const uint64_t offset = p_header.bmp_file_header.bmp_file_offset;
	// Computed in 64 bits so that a large row size times height cannot wrap to a small claim. Both
	// sides include the offset, so they compare as positions in the file.
	Error claim = check_data_claim("BMP", width, height, offset + (uint64_t)line_width * height, offset + (uint64_t)p_buffer.size());
	if (claim == OK) {
		claim = check_decoded_size("BMP", width, height, Image::FORMAT_RGBA8);
	}
	if (claim != OK) {
		return claim;
	}

	PoolVector<uint8_t> data;
	const Error err = data.resize(width * height * 4);
	if (err != OK) {
		return err;
	}
	{
		// The inner block ends both accessors before the data is handed to the image.
		PoolVector<uint8_t>::Write w = data.write();
		PoolVector<uint8_t>::Read r = p_buffer.read();
		const int pixel_size = bits_per_pixel / 8;
		for (int y = 0; y < height; y++) {
			// The file stores the bottom row first. With a height of 3, output row 0 is taken from
			// stored row 2.
			const uint8_t *line = r.ptr() + (size_t)(height - 1 - y) * line_width;
			uint8_t *out = w.ptr() + (size_t)y * width * 4;
			for (int x = 0; x < width; x++) {
				const uint8_t *px = line + x * pixel_size;
				// Stored pixels are in blue, green, red order, so the first and third bytes change
				// places. A 24-bit pixel has no fourth byte and becomes opaque.
				out[x * 4 + 0] = px[2];
				out[x * 4 + 1] = px[1];
				out[x * 4 + 2] = px[0];
				out[x * 4 + 3] = pixel_size == 4 ? px[3] : 0xff;
			}
		}
	}
	p_image->create(width, height, false, Image::FORMAT_RGBA8, data);
	return OK;
}

Error ImageLoaderBMP::load_image(Ref<Image> p_image, FileAccess *p_fileaccess, bool p_force_linear, float p_scale) {
	bmp_header_s bmp_header;
	if (p_fileaccess->get_len() <= BMP_MIN_FILE_LENGTH) {
		REPORT_ERROR("BMP file refused: " + itos(p_fileaccess->get_len()) + " bytes, too short for its " + itos(BMP_MIN_FILE_LENGTH) + "-byte header.");
		return ERR_INVALID_DATA;
	}
	bmp_header.bmp_file_header.bmp_signature = p_fileaccess->get_16();
	// The low byte comes first in the file: 0x42 is "B" and 0x4D is "M".
	if (bmp_header.bmp_file_header.bmp_signature != 0x4D42) {
		REPORT_ERROR("BMP file refused: it does not start with \"BM\".");
		return ERR_INVALID_DATA;
	}
	bmp_header.bmp_file_header.bmp_file_size = p_fileaccess->get_32();
	bmp_header.bmp_file_header.bmp_file_padding = p_fileaccess->get_32();
	bmp_header.bmp_file_header.bmp_file_offset = p_fileaccess->get_32();

	bmp_header_s::bmp_info_header_s &info = bmp_header.bmp_info_header;
	info.bmp_header_size = p_fileaccess->get_32();
	info.bmp_width = p_fileaccess->get_32();
	info.bmp_height = p_fileaccess->get_32();
	info.bmp_planes = p_fileaccess->get_16();
	info.bmp_bit_count = p_fileaccess->get_16();
	info.bmp_compression = p_fileaccess->get_32();
	info.bmp_size_image = p_fileaccess->get_32();
	info.bmp_pixels_per_meter_x = p_fileaccess->get_32();
	info.bmp_pixels_per_meter_y = p_fileaccess->get_32();
	info.bmp_colors_used = p_fileaccess->get_32();
	info.bmp_important_colors = p_fileaccess->get_32();
	for (int i = 0; i < 4; i++) {
		info.rgba_mask[i] = p_fileaccess->get_32();
	}
	info.color_space_type = p_fileaccess->get_32();
	for (int i = 0; i < 9; i++) {
		info.color_space_endpoints[i] = p_fileaccess->get_32();
	}
	for (int i = 0; i < 3; i++) {
		info.rgb_gamma[i] = p_fileaccess->get_32();
	}

	// The pixel data runs from the offset to the file size the header
	// claims; only what the file really holds is read.
	const uint32_t offset = bmp_header.bmp_file_header.bmp_file_offset;
	const uint32_t file_size = bmp_header.bmp_file_header.bmp_file_size;
	// The order of the tests matters: the first two ensure that neither subtraction in the third
	// goes below zero. With offset 122 and a file of 200 bytes, a claimed size of 202 asks for 80
	// bytes where 78 remain and is refused. Bytes beyond the claimed size are ignored.
	if (file_size < offset || offset > p_fileaccess->get_len() || file_size - offset > p_fileaccess->get_len() - offset) {
		REPORT_ERROR("BMP file refused: its header puts the pixels from byte " + itos(offset) + " to byte " + itos(file_size) + ", but the file holds " + itos(p_fileaccess->get_len()) + ".");
		p_fileaccess->close();
		// Equal values mean that no pixels are claimed, which gives FAILED, as convert_to_image
		// does for an empty buffer.
		return file_size == offset ? FAILED : ERR_FILE_CORRUPT;
	}
	// The seek is needed because the pixels need not start at byte 122, where the header reads
	// stopped.
	p_fileaccess->seek(offset);
	PoolVector<uint8_t> bmp_buffer;
	const Error err = bmp_buffer.resize(file_size - offset);
	if (err != OK) {
		p_fileaccess->close();
		return err;
	}
	// An empty buffer skips the read and is refused by convert_to_image.
	if (bmp_buffer.size()) {
		PoolVector<uint8_t>::Write w = bmp_buffer.write();
		p_fileaccess->get_buffer(w.ptr(), bmp_buffer.size());
	}
	// The result is held so that the file is closed after success and failure alike.
	const Error result = convert_to_image(p_image, bmp_buffer, bmp_header);
	p_fileaccess->close();
	return result;
}

void ImageLoaderBMP::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("bmp");
}
