#include "modules/hdr/image_loader_hdr.h"

#include "core/error_macros.h"
#include "core/io/image_loader.h"
#include "core/os/file_access.h"

#include <math.h>

// Scanlines of these widths may be run-length coded; others are always flat.
static const int HDR_RLE_MIN_WIDTH = 8;
static const int HDR_RLE_MAX_WIDTH = 32767;
// The most pixels one run of a run-length channel repeats (its count byte
// less 128).
static const int HDR_RLE_MAX_RUN = 127;

// The fewest bytes a scanline of p_width pixels takes: flat, four bytes a
// pixel; run-length coded, a four-byte start and, per channel, two bytes for
// each longest run.
static uint64_t _least_scanline_bytes(int p_width) {
	if (p_width < HDR_RLE_MIN_WIDTH || p_width > HDR_RLE_MAX_WIDTH) {
		return uint64_t(p_width) * 4;
	}
	return 4 + 4 * 2 * uint64_t((p_width + HDR_RLE_MAX_RUN - 1) / HDR_RLE_MAX_RUN);
}

// One channel of a run-length scanline, written every fourth byte; false
// when a run or literal would pass the scanline's end or the file ends.
static bool _read_rle_channel(FileAccess *f, uint8_t *p_channel, int p_width) {
	int i = 0;
	while (i < p_width) {
		uint32_t count = f->get_8();
		if (f->eof_reached()) {
			return false;
		}
		if (count > 128) {
			count -= 128;
			if (i + (int)count > p_width) {
				return false;
			}
			const uint8_t value = f->get_8();
			for (uint32_t z = 0; z < count; z++) {
				p_channel[(i++) * 4] = value;
			}
		} else {
			if (count == 0 || i + (int)count > p_width) {
				return false;
			}
			for (uint32_t z = 0; z < count; z++) {
				p_channel[(i++) * 4] = f->get_8();
			}
		}
		if (f->eof_reached()) {
			return false;
		}
	}
	return true;
}

static uint32_t _pack_rgbe9995(long double p_r, long double p_g, long double p_b) {
	const long double sharedexp = 65408.0L;
	const long double r = CLAMP(p_r, 0.0L, sharedexp);
	const long double g = CLAMP(p_g, 0.0L, sharedexp);
	const long double b = CLAMP(p_b, 0.0L, sharedexp);
	const long double m = MAX(r, MAX(g, b));
	int e = 0;
	if (m > 0) {
		e = MAX(-16, (int)floorl(log2l(m))) + 1 + 15;
		const long double t = powl(2.0L, e - 24);
		if (floorl(m / t + 0.5L) >= 512) {
			e += 1;
		}
	}
	const long double scale = powl(2.0L, 24 - e);
	const uint32_t mr = (uint32_t)floorl(r * scale + 0.5L) & 0x1FF;
	const uint32_t mg = (uint32_t)floorl(g * scale + 0.5L) & 0x1FF;
	const uint32_t mb = (uint32_t)floorl(b * scale + 0.5L) & 0x1FF;
	return mr | (mg << 9) | (mb << 18) | ((uint32_t)(e & 0x1F) << 27);
}

static long double _srgb_to_linear(long double p_c) {
	return p_c < 0.04045L ? p_c * 0.07739938080495357L : powl((p_c + 0.055L) * 0.9478672985781991L, 2.4L);
}

Error ImageLoaderHDR::load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) {
	const String header = f->get_token();
	FAIL_IF_V(header != "#?RADIANCE" && header != "#?RGBE", ERR_FILE_UNRECOGNIZED);

	while (true) {
		const String line = f->get_line();
		FAIL_IF_V(f->eof_reached(), ERR_FILE_UNRECOGNIZED);
		if (line == "") {
			break;
		}
		if (line.begins_with("FORMAT=")) {
			if (line != "FORMAT=32-bit_rle_rgbe") {
				return ERR_FILE_UNRECOGNIZED;
			}
		} else if (!line.begins_with("#")) {
			REPORT_WARNING("Ignoring unsupported header information in HDR : " + line);
		}
	}

	String token = f->get_token();
	FAIL_IF_V(token != "-Y", ERR_FILE_CORRUPT);
	const int height = f->get_token().to_int();
	token = f->get_token();
	FAIL_IF_V(token != "+X", ERR_FILE_CORRUPT);
	const int width = f->get_line().to_int();
	// Sizes are checked before the array is sized: against the data the file
	// still holds, then against the decoded-size limit.
	FAIL_IF_V(width < 1 || height < 1 || width > Image::MAX_WIDTH || height > Image::MAX_HEIGHT, ERR_FILE_CORRUPT);
	const uint64_t data_at = f->get_position();
	const uint64_t file_length = f->get_len();
	Error claim = ImageFormatLoader::check_data_claim("HDR", width, height, data_at + uint64_t(height) * _least_scanline_bytes(width), file_length);
	if (claim == OK) {
		claim = ImageFormatLoader::check_decoded_size("HDR", width, height, Image::FORMAT_RGBE9995);
	}
	if (claim != OK) {
		return claim;
	}

	PoolVector<uint8_t> imgdata;
	FAIL_IF_V(imgdata.resize(height * width * 4) != OK, ERR_OUT_OF_MEMORY);
	{
		PoolVector<uint8_t>::Write w = imgdata.write();
		uint8_t *ptr = w.ptr();

		if (width < HDR_RLE_MIN_WIDTH || width > HDR_RLE_MAX_WIDTH) {
			const int size = height * width * 4;
			FAIL_IF_V(f->get_buffer(ptr, size) != size, ERR_FILE_CORRUPT);
		} else {
			for (int j = 0; j < height; ++j) {
				uint8_t *line = ptr + (size_t)j * width * 4;
				const int c1 = f->get_8();
				const int c2 = f->get_8();
				const int len = f->get_8();
				FAIL_IF_V(f->eof_reached(), ERR_FILE_CORRUPT);
				if (c1 != 2 || c2 != 2 || (len & 0x80)) {
					// A flat scanline: those three bytes start its first pixel.
					line[0] = c1;
					line[1] = c2;
					line[2] = len;
					const int rest = width * 4 - 3;
					FAIL_IF_V(f->get_buffer(&line[3], rest) != rest, ERR_FILE_CORRUPT);
					continue;
				}
				const int scanline_len = (len << 8) | f->get_8();
				if (scanline_len != width) {
					FAIL_NOW_V(ERR_FILE_CORRUPT);
				}
				for (int k = 0; k < 4; ++k) {
					FAIL_IF_V(!_read_rle_channel(f, line + k, width), ERR_FILE_CORRUPT);
				}
			}
		}

		for (int i = 0; i < width * height; i++) {
			uint8_t *px = ptr + i * 4;
			const long double exp = powl(2.0L, (int)px[3] - 128);
			long double r = px[0] * exp / 255.0L;
			long double g = px[1] * exp / 255.0L;
			long double b = px[2] * exp / 255.0L;
			if (p_force_linear) {
				r = _srgb_to_linear(r);
				g = _srgb_to_linear(g);
				b = _srgb_to_linear(b);
			}
			const uint32_t word = _pack_rgbe9995(r, g, b);
			memcpy(px, &word, 4);
		}
	}

	p_image->create(width, height, false, Image::FORMAT_RGBE9995, imgdata);
	return OK;
}

void ImageLoaderHDR::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("hdr");
}
