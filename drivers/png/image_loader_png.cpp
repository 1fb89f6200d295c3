#include "drivers/png/image_loader_png.h"

#include "core/error_macros.h"
#include "core/os/file_access.h"

#include <png.h>

#include <cstring>

Error ImageLoaderPNG::load_png_from_buffer(Ref<Image> p_image, const uint8_t *p_png, int p_size) {
	FAIL_IF_V(p_image.is_null(), ERR_INVALID_PARAMETER);
	FAIL_IF_V(!p_png || p_size <= 0, ERR_INVALID_PARAMETER);

	png_image png;
	memset(&png, 0, sizeof(png));
	png.version = PNG_IMAGE_VERSION;
	if (!png_image_begin_read_from_memory(&png, p_png, p_size)) {
		REPORT_ERROR(String("PNG not valid: ") + png.message);
		return ERR_FILE_CORRUPT;
	}

	const bool color = png.format & PNG_FORMAT_FLAG_COLOR;
	const bool alpha = png.format & PNG_FORMAT_FLAG_ALPHA;
	Image::Format format;
	if (color) {
		png.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
		format = alpha ? Image::FORMAT_RGBA8 : Image::FORMAT_RGB8;
	} else {
		png.format = alpha ? PNG_FORMAT_GA : PNG_FORMAT_GRAY;
		format = alpha ? Image::FORMAT_LA8 : Image::FORMAT_L8;
	}

	// The pixels are sized with int: a header may claim far more.
	const uint64_t size = (uint64_t)png.width * png.height * Image::get_format_pixel_size(format);
	if (size > (uint64_t)INT32_MAX) {
		png_image_free(&png);
		REPORT_ERROR("PNG too large: " + itos(png.width) + "x" + itos(png.height) + ".");
		return ERR_OUT_OF_MEMORY;
	}

	PoolVector<uint8_t> data;
	if (data.resize((int)size) != OK) {
		png_image_free(&png);
		FAIL_NOW_V(ERR_OUT_OF_MEMORY);
	}
	{
		PoolVector<uint8_t>::Write w = data.write();
		if (!png_image_finish_read(&png, nullptr, w.ptr(), 0, nullptr)) {
			REPORT_ERROR(String("PNG not valid: ") + png.message);
			png_image_free(&png);
			return ERR_FILE_CORRUPT;
		}
	}
	p_image->create(png.width, png.height, format, data);
	return OK;
}

Ref<Image> ImageLoaderPNG::_load_mem_png(const uint8_t *p_png, int p_size) {
	Ref<Image> image;
	image.instance();
	if (load_png_from_buffer(image, p_png, p_size) != OK) {
		return Ref<Image>();
	}
	return image;
}

Error ImageLoaderPNG::load_image(Ref<Image> p_image, FileAccess *p_fileaccess, bool p_force_linear, float p_scale) {
	const uint32_t len = p_fileaccess->get_len();
	FAIL_IF_V(len == 0 || len > (uint32_t)INT32_MAX, ERR_FILE_CORRUPT);
	PoolVector<uint8_t> bytes;
	FAIL_IF_V(bytes.resize(len) != OK, ERR_OUT_OF_MEMORY);
	{
		PoolVector<uint8_t>::Write w = bytes.write();
		if (p_fileaccess->get_buffer(w.ptr(), len) != (int)len) {
			return ERR_FILE_CORRUPT;
		}
	}
	PoolVector<uint8_t>::Read r = bytes.read();
	return load_png_from_buffer(p_image, r.ptr(), len);
}

void ImageLoaderPNG::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("png");
}

ImageLoaderPNG::ImageLoaderPNG() {
	Image::_png_mem_loader_func = _load_mem_png;
}
