/*
 * Reads TGA pictures, raw or run-length encoded, into an RGBA8 image. load_image takes in the
 * header, refuses what the later steps cannot handle, then reads the colour table, if one is used,
 * and the remaining file. Encoded data first goes through decode_tga_rle; both kinds end in
 * convert_to_image, which reorders the channels and turns the picture upright. Those two steps
 * rely on the header checks, such as pixels being 1, 3 or 4 bytes, so support for another depth
 * has to be carried through all three methods.
 */
#include "modules/tga/image_loader_tga.h"

#include "core/error_macros.h"
#include "core/os/file_access.h"

#include <string.h>

// Colour tables hold at most this many entries: an 8-bit index reaches them all.
static const int TGA_MAX_COLOR_MAP_LENGTH = 256;

// Expands packets until exactly p_output_size bytes are written; input left over after that is
// ignored. p_pixel_size must not exceed 4, the size of the local pixel buffer.
Error ImageLoaderTGA::decode_tga_rle(const uint8_t *p_compressed_buffer, size_t p_compressed_size, size_t p_pixel_size, uint8_t *p_uncompressed_buffer, size_t p_output_size) {
	uint8_t pixels[4];
	size_t compressed_pos = 0;
	size_t output_pos = 0;
	// Every packet is checked against both buffers: data that ends early or
	// runs past the picture is corrupt.
	while (output_pos < p_output_size) {
		FAIL_IF_V(compressed_pos >= p_compressed_size, ERR_FILE_CORRUPT);
		const uint8_t c = p_compressed_buffer[compressed_pos];
		compressed_pos += 1;
		// The low seven bits hold the count less one, so a packet covers 1 to 128 pixels. 0x82
		// repeats the one pixel that follows three times; 0x02 is followed by three separate
		// pixels.
		const size_t count = (c & 0x7f) + 1;
		FAIL_IF_V(output_pos + count * p_pixel_size > p_output_size, ERR_FILE_CORRUPT);
		if (c & 0x80) {
			FAIL_IF_V(compressed_pos + p_pixel_size > p_compressed_size, ERR_FILE_CORRUPT);
			memcpy(pixels, p_compressed_buffer + compressed_pos, p_pixel_size);
			compressed_pos += p_pixel_size;
			for (size_t i = 0; i < count; i++) {
				memcpy(p_uncompressed_buffer + output_pos, pixels, p_pixel_size);
				output_pos += p_pixel_size;
			}
		} else {
			const size_t bytes = count * p_pixel_size;
			FAIL_IF_V(compressed_pos + bytes > p_compressed_size, ERR_FILE_CORRUPT);
			memcpy(p_uncompressed_buffer + output_pos, p_compressed_buffer + compressed_pos, bytes);
			compressed_pos += bytes;
			output_pos += bytes;
		}
	}
	return OK;
}

// Needs p_buffer to hold the pixels unpacked and without gaps, in the file's order. A larger
// buffer is fine, since raw files may have more data after the picture.
Error ImageLoaderTGA::convert_to_image(Ref<Image> p_image, const uint8_t *p_buffer, size_t p_buffer_size, const tga_header_s &p_header, const uint8_t *p_palette, bool p_is_monochrome) {
	const int width = p_header.image_width;
	const int height = p_header.image_height;
	const uint32_t pixel_size = p_header.pixel_depth >> 3;
	FAIL_IF_V((size_t)width * height * pixel_size > p_buffer_size, ERR_FILE_CORRUPT);
	if (pixel_size == 1 && !p_is_monochrome && (!p_palette || p_header.color_map_depth != 24)) {
		REPORT_ERROR("TGA image refused: its 8-bit pixels are neither grey nor indices into a 24-bit colour map.");
		return ERR_INVALID_DATA;
	}

	// The origin names the corner where the first stored pixel belongs. It decides the direction
	// of both loops, while the output always starts at the top left.
	const tga_origin_e origin = tga_origin_e((p_header.image_descriptor & TGA_ORIGIN_MASK) >> TGA_ORIGIN_SHIFT);
	int x_start, x_step, x_end, y_start, y_step, y_end;
	if (origin == TGA_ORIGIN_TOP_LEFT || origin == TGA_ORIGIN_TOP_RIGHT) {
		y_start = 0;
		y_step = 1;
		y_end = height;
	} else {
		// The end value is one step past the last row, and the loops compare with !=, so they work
		// in both directions: a height of 3 visits rows 2, 1, 0 and stops at -1.
		y_start = height - 1;
		y_step = -1;
		y_end = -1;
	}
	if (origin == TGA_ORIGIN_TOP_LEFT || origin == TGA_ORIGIN_BOTTOM_LEFT) {
		x_start = 0;
		x_step = 1;
		x_end = width;
	} else {
		x_start = width - 1;
		x_step = -1;
		x_end = -1;
	}

	PoolVector<uint8_t> image_data;
	// The product is int arithmetic, so the dimensions must be bounded before this call;
	// load_image runs check_decoded_size on them first.
	const Error err = image_data.resize(width * height * 4);
	if (err != OK) {
		return err;
	}
	{
		PoolVector<uint8_t>::Write w = image_data.write();
		uint8_t *data = w.ptr();
		size_t i = 0;
		for (int y = y_start; y != y_end; y += y_step) {
			for (int x = x_start; x != x_end; x += x_step) {
				// Input is read strictly in sequence through i; only the output position follows
				// the origin.
				uint8_t *out = data + (y * width + x) * 4;
				const uint8_t *px = p_buffer + i;
				switch (pixel_size) {
					case 1:
						if (p_is_monochrome) {
							out[0] = out[1] = out[2] = px[0];
						} else {
							// Indices past the table are corrupt.
							FAIL_IF_V(px[0] >= p_header.color_map_length, ERR_FILE_CORRUPT);
							// Table entries are three bytes, blue first, so index 2 starts at byte
							// 6 and its outer bytes are swapped on the way out.
							const uint8_t *entry = p_palette + px[0] * 3;
							out[0] = entry[2];
							out[1] = entry[1];
							out[2] = entry[0];
						}
						out[3] = 0xff;
						break;
					case 3:
						out[0] = px[2];
						out[1] = px[1];
						out[2] = px[0];
						out[3] = 0xff;
						break;
					// Four-byte pixels, the one size left after load_image's depth check: blue,
					// green, red, then alpha.
					default:
						out[0] = px[2];
						out[1] = px[1];
						out[2] = px[0];
						out[3] = px[3];
				}
				i += pixel_size;
			}
		}
	}
	// Reached only when every pixel converted, so a bad index leaves the caller's image as it was.
	p_image->create(width, height, false, Image::FORMAT_RGBA8, image_data);
	return OK;
}

Error ImageLoaderTGA::load_image(Ref<Image> p_image, FileAccess *p_fileaccess, bool p_force_linear, float p_scale) {
	const uint64_t src_image_len = p_fileaccess->get_len();
	FAIL_IF_V(src_image_len == 0, ERR_FILE_CORRUPT);
	FAIL_IF_V(src_image_len < (int)sizeof(tga_header_s), ERR_FILE_CORRUPT);
	// Keeps the file length within an int, which src_size below is.
	FAIL_IF_V(src_image_len > (uint64_t)INT32_MAX, ERR_FILE_CORRUPT);

	tga_header_s tga_header;
	// The fields are read one by one in file order, 18 bytes in all, so these lines must not be
	// rearranged.
	tga_header.id_length = p_fileaccess->get_8();
	tga_header.color_map_type = p_fileaccess->get_8();
	tga_header.image_type = tga_type_e(p_fileaccess->get_8());
	tga_header.first_color_entry = p_fileaccess->get_16();
	tga_header.color_map_length = p_fileaccess->get_16();
	tga_header.color_map_depth = p_fileaccess->get_8();
	tga_header.x_origin = p_fileaccess->get_16();
	tga_header.y_origin = p_fileaccess->get_16();
	tga_header.image_width = p_fileaccess->get_16();
	tga_header.image_height = p_fileaccess->get_16();
	tga_header.pixel_depth = p_fileaccess->get_8();
	tga_header.image_descriptor = p_fileaccess->get_8();

	const bool is_encoded = tga_header.image_type == TGA_TYPE_RLE_INDEXED || tga_header.image_type == TGA_TYPE_RLE_RGB || tga_header.image_type == TGA_TYPE_RLE_MONOCHROME;
	const bool has_color_map = tga_header.image_type == TGA_TYPE_RLE_INDEXED || tga_header.image_type == TGA_TYPE_INDEXED;
	const bool is_monochrome = tga_header.image_type == TGA_TYPE_RLE_MONOCHROME || tga_header.image_type == TGA_TYPE_MONOCHROME;

	// The first reason that applies; none when the header is read.
	String refused;
	if (tga_header.image_type == TGA_TYPE_NO_DATA) {
		refused = "it holds no image data";
	} else if (has_color_map && tga_header.color_map_type != 1) {
		refused = "its image type needs a colour map, which it does not have";
	} else if (has_color_map && tga_header.color_map_length > TGA_MAX_COLOR_MAP_LENGTH) {
		refused = "its colour map has " + itos(tga_header.color_map_length) + " entries, more than " + itos(TGA_MAX_COLOR_MAP_LENGTH);
	} else if (has_color_map && tga_header.color_map_depth != 24) {
		refused = "its colour map has " + itos(tga_header.color_map_depth) + "-bit entries; only 24-bit ones are read";
	} else if (!has_color_map && tga_header.color_map_type != 0) {
		refused = "it has a colour map its image type does not use";
	} else if (tga_header.image_width == 0 || tga_header.image_height == 0) {
		refused = "it is " + itos(tga_header.image_width) + "x" + itos(tga_header.image_height) + " pixels";
	} else if (tga_header.pixel_depth != 8 && tga_header.pixel_depth != 24 && tga_header.pixel_depth != 32) {
		refused = "it has " + itos(tga_header.pixel_depth) + "-bit pixels; only 8-, 24- and 32-bit ones are read";
	}
	if (!refused.empty()) {
		REPORT_ERROR("TGA image refused: " + refused + ".");
		p_fileaccess->close();
		return FAILED;
	}
	// Comes before the memory for the palette, file data and pixels is taken, since the header
	// alone sets the picture's size.
	const Error limit = check_decoded_size("TGA", tga_header.image_width, tga_header.image_height, Image::FORMAT_RGBA8);
	if (limit != OK) {
		p_fileaccess->close();
		return limit;
	}

	// Steps over the free-form ID field, whose length is the header's first byte; the colour table
	// or the pixels start right behind it.
	p_fileaccess->seek(p_fileaccess->get_position() + tga_header.id_length);

	PoolVector<uint8_t> palette;
	if (has_color_map) {
		const Error err = palette.resize(tga_header.color_map_length * (tga_header.color_map_depth >> 3));
		if (err != OK) {
			p_fileaccess->close();
			return err;
		}
		// A table of zero entries gets this far. Its picture fails in convert_to_image if it has
		// 8-bit pixels, because no index is below a length of 0.
		if (palette.size()) {
			PoolVector<uint8_t>::Write w = palette.write();
			p_fileaccess->get_buffer(w.ptr(), palette.size());
		}
	}

	PoolVector<uint8_t> src_image;
	if (src_image.resize(src_image_len) != OK) {
		p_fileaccess->close();
		return ERR_OUT_OF_MEMORY;
	}
	const uint64_t pos = p_fileaccess->get_position();
	// What remains after the header, ID and table: a 1000-byte file with no ID and 256 table
	// entries has 1000 - 18 - 768 = 214 bytes left. The comparison keeps the unsigned subtraction
	// from wrapping when the position is past the end.
	const int src_size = pos < src_image_len ? (int)(src_image_len - pos) : 0;
	{
		PoolVector<uint8_t>::Write w = src_image.write();
		if (src_size) {
			p_fileaccess->get_buffer(w.ptr(), src_size);
		}
	}

	const size_t pixel_size = tga_header.pixel_depth >> 3;
	const size_t buffer_size = (size_t)tga_header.image_width * tga_header.image_height * pixel_size;
	PoolVector<uint8_t>::Read src_read = src_image.read();
	PoolVector<uint8_t>::Read palette_read = palette.read();
	Error err;
	if (is_encoded) {
		// A run packet (a count byte and one pixel) gives at most 128 pixels:
		// a picture larger than the data can fill is refused before its
		// memory is taken (a header may claim 65535 x 65535).
		const uint64_t pixels = uint64_t(tga_header.image_width) * tga_header.image_height;
		// Rounds up: 100 x 100 pixels need at least 79 packets, which at 24 bits is 79 * 4 = 316
		// bytes.
		const uint64_t least_packets = (pixels + 127) / 128;
		const Error claim = check_data_claim("TGA", tga_header.image_width, tga_header.image_height, pos + least_packets * (1 + pixel_size), src_image_len);
		if (claim != OK) {
			p_fileaccess->close();
			return claim;
		}
		PoolVector<uint8_t> uncompressed;
		if (uncompressed.resize(buffer_size) != OK) {
			p_fileaccess->close();
			return ERR_OUT_OF_MEMORY;
		}
		{
			PoolVector<uint8_t>::Write w = uncompressed.write();
			err = decode_tga_rle(src_read.ptr(), src_size, pixel_size, w.ptr(), buffer_size);
		}
		if (err == OK) {
			PoolVector<uint8_t>::Read r = uncompressed.read();
			err = convert_to_image(p_image, r.ptr(), buffer_size, tga_header, palette_read.ptr(), is_monochrome);
		}
	} else {
		// Raw pixels take their full size in the file, so the claim is checked against buffer_size
		// itself.
		err = check_data_claim("TGA", tga_header.image_width, tga_header.image_height, pos + buffer_size, src_image_len);
		if (err == OK) {
			err = convert_to_image(p_image, src_read.ptr(), src_size, tga_header, palette_read.ptr(), is_monochrome);
		}
	}
	// Both branches come here with their result in err, so the file is closed on success and on a
	// decoding failure alike.
	p_fileaccess->close();
	return err;
}

void ImageLoaderTGA::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("tga");
}
