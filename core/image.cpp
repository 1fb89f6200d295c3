#include "core/image.h"

#include "core/error_macros.h"

Ref<Image> (*Image::_png_mem_loader_func)(const uint8_t *, int) = nullptr;

Image::Image(const uint8_t *p_png, int p_size) {
	FAIL_NULL(_png_mem_loader_func);
	Ref<Image> decoded = _png_mem_loader_func(p_png, p_size);
	if (decoded.is_valid()) {
		create(decoded->width, decoded->height, decoded->format, decoded->data);
	}
}

int Image::get_format_pixel_size(Format p_format) {
	switch (p_format) {
		case FORMAT_L8:
		case FORMAT_R8:
			return 1;
		case FORMAT_LA8:
		case FORMAT_RG8:
			return 2;
		case FORMAT_RGB8:
			return 3;
		case FORMAT_RGBA8:
			return 4;
		default:
			return 0;
	}
}

void Image::create(int p_width, int p_height, Format p_format, const PoolVector<uint8_t> &p_data) {
	FAIL_INDEX(p_format, FORMAT_MAX_STANDIN);
	FAIL_IF(p_width < 0 || p_height < 0);
	FAIL_IF((int64_t)p_width * p_height * get_format_pixel_size(p_format) != p_data.size());
	width = p_width;
	height = p_height;
	format = p_format;
	data = p_data;
}

void Image::convert(Format p_new_format) {
	if (p_new_format == format) {
		return;
	}
	FAIL_IF(p_new_format != FORMAT_RGBA8);
	const int pixel_size = get_format_pixel_size(format);
	const int count = width * height;
	PoolVector<uint8_t> converted;
	FAIL_IF(converted.resize(count * 4) != OK);
	{
		PoolVector<uint8_t>::Read r = data.read();
		PoolVector<uint8_t>::Write w = converted.write();
		for (int i = 0; i < count; i++) {
			const uint8_t *src = r.ptr() + i * pixel_size;
			uint8_t *dst = w.ptr() + i * 4;
			switch (format) {
				case FORMAT_L8:
					dst[0] = dst[1] = dst[2] = src[0];
					dst[3] = 255;
					break;
				case FORMAT_LA8:
					dst[0] = dst[1] = dst[2] = src[0];
					dst[3] = src[1];
					break;
				case FORMAT_R8:
					dst[0] = src[0];
					dst[1] = dst[2] = 0;
					dst[3] = 255;
					break;
				case FORMAT_RG8:
					dst[0] = src[0];
					dst[1] = src[1];
					dst[2] = 0;
					dst[3] = 255;
					break;
				case FORMAT_RGB8:
					dst[0] = src[0];
					dst[1] = src[1];
					dst[2] = src[2];
					dst[3] = 255;
					break;
				default:
					break;
			}
		}
	}
	data = converted;
	format = p_new_format;
}

Ref<Image> Image::duplicate() const {
	Ref<Image> copy;
	copy.instance();
	copy->width = width;
	copy->height = height;
	copy->format = format;
	copy->data = data;
	return copy;
}
