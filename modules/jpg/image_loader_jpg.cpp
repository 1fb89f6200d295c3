#include "modules/jpg/image_loader_jpg.h"

#include "core/error_macros.h"
#include "core/os/file_access.h"
#include "drivers/unix/system_library.h"

#include <stdio.h>

#include <jpeglib.h>
#include <setjmp.h>
#include <string.h>

// libjpeg's default error handler exits the process. This one jumps back to
// the recovery point of the decoding phase that runs; those phases are plain
// functions holding no C++ object, so nothing needs unwinding.
namespace {

// libjpeg is opened by the first JPEG image read, not at start-up.
#define JPEG_FUNCTIONS(F)        \
	F(jpeg_std_error)            \
	F(jpeg_CreateDecompress)     \
	F(jpeg_mem_src)              \
	F(jpeg_read_header)          \
	F(jpeg_start_decompress)     \
	F(jpeg_read_scanlines)       \
	F(jpeg_finish_decompress)    \
	F(jpeg_destroy_decompress)

struct JPEGFunctions {
	JPEG_FUNCTIONS(SYSTEM_LIBRARY_FUNCTION_POINTER)
	void resolve(const SystemLibrary &p_library, bool &r_complete) { JPEG_FUNCTIONS(SYSTEM_LIBRARY_FUNCTION_RESOLVE) }
};

SystemLibraryFunctions<JPEGFunctions> jpeg_library("libjpeg.so.62");

struct JPEGErrorManager {
	struct jpeg_error_mgr pub;
	jmp_buf recovery;
	// libjpeg's words for the failure, reported once back in C++.
	char text[JMSG_LENGTH_MAX];
};

void _jpeg_error_exit(j_common_ptr p_info) {
	JPEGErrorManager *err = (JPEGErrorManager *)p_info->err;
	(*err->pub.format_message)(p_info, err->text);
	longjmp(err->recovery, 1);
}

// Warnings (corrupt data, a truncated file padded with an end marker) do not
// stop the decode; the picture decoded so far counts.
void _jpeg_output_message(j_common_ptr) {
}

struct JPEGHeader {
	JDIMENSION width;
	JDIMENSION height;
	int components;
};

bool _jpeg_start(const JPEGFunctions &p_jpeg, struct jpeg_decompress_struct *p_info, JPEGErrorManager *p_err, const uint8_t *p_buffer, int p_size, JPEGHeader *r_header) {
	p_info->err = p_jpeg.jpeg_std_error(&p_err->pub);
	p_err->pub.error_exit = _jpeg_error_exit;
	p_err->pub.output_message = _jpeg_output_message;
	if (setjmp(p_err->recovery)) {
		return false;
	}
	p_jpeg.jpeg_CreateDecompress(p_info, JPEG_LIB_VERSION, sizeof(struct jpeg_decompress_struct));
	p_jpeg.jpeg_mem_src(p_info, p_buffer, p_size);
	p_jpeg.jpeg_read_header(p_info, TRUE);
	r_header->width = p_info->image_width;
	r_header->height = p_info->image_height;
	r_header->components = p_info->num_components;
	return true;
}

bool _jpeg_decode(const JPEGFunctions &p_jpeg, struct jpeg_decompress_struct *p_info, JPEGErrorManager *p_err, uint8_t *p_pixels, size_t p_stride) {
	if (setjmp(p_err->recovery)) {
		return false;
	}
	p_info->out_color_space = p_info->num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
	p_jpeg.jpeg_start_decompress(p_info);
	if (p_info->output_components != p_info->num_components) {
		snprintf(p_err->text, sizeof(p_err->text), "its colour space does not decode to grey or RGB");
		return false;
	}
	while (p_info->output_scanline < p_info->output_height) {
		JSAMPROW row = p_pixels + p_info->output_scanline * p_stride;
		p_jpeg.jpeg_read_scanlines(p_info, &row, 1);
	}
	p_jpeg.jpeg_finish_decompress(p_info);
	return true;
}

} // namespace

// A stream refused here says so by its code alone: the memory loader and
// the image's own load report the failure for the caller.
Error ImageLoaderJPG::load_image_from_buffer(Image *p_image, const uint8_t *p_buffer, int p_size) {
	FAIL_NULL_V(p_image, ERR_INVALID_PARAMETER);
	if (!p_buffer || p_size <= 0) {
		return ERR_CANT_OPEN;
	}
	const JPEGFunctions *jpeg = jpeg_library.get("JPEG images");
	if (!jpeg) {
		return ERR_UNAVAILABLE;
	}
	struct jpeg_decompress_struct info;
	memset(&info, 0, sizeof(info));
	JPEGErrorManager err;
	err.text[0] = 0;
	JPEGHeader header;
	if (!_jpeg_start(*jpeg, &info, &err, p_buffer, p_size, &header)) {
		jpeg->jpeg_destroy_decompress(&info);
		return ERR_CANT_OPEN;
	}
	if (header.components != 1 && header.components != 3) {
		jpeg->jpeg_destroy_decompress(&info);
		return ERR_FILE_CORRUPT;
	}
	// The header may claim any size: refused before anything is allocated.
	// No least size is asked of the data: arithmetic coding and progressive
	// runs of empty blocks can code a large, plain picture in a few bytes.
	const Error claim = check_decoded_size("JPEG", header.width, header.height, header.components == 1 ? Image::FORMAT_L8 : Image::FORMAT_RGB8);
	if (claim != OK) {
		jpeg->jpeg_destroy_decompress(&info);
		return claim;
	}

	const size_t stride = (size_t)header.width * header.components;
	PoolVector<uint8_t> data;
	if (data.resize(stride * header.height) != OK) {
		jpeg->jpeg_destroy_decompress(&info);
		return ERR_OUT_OF_MEMORY;
	}
	bool decoded;
	{
		PoolVector<uint8_t>::Write w = data.write();
		decoded = _jpeg_decode(*jpeg, &info, &err, w.ptr(), stride);
	}
	jpeg->jpeg_destroy_decompress(&info);
	if (!decoded) {
		return ERR_FILE_CORRUPT;
	}
	p_image->create(header.width, header.height, false, header.components == 1 ? Image::FORMAT_L8 : Image::FORMAT_RGB8, data);
	return OK;
}

Error ImageLoaderJPG::load_image(Ref<Image> p_image, FileAccess *p_fileaccess, bool p_force_linear, float p_scale) {
	PoolVector<uint8_t> src_image;
	const Error err = _read_whole_file(p_fileaccess, src_image);
	if (err != OK) {
		return err;
	}
	PoolVector<uint8_t>::Read r = src_image.read();
	return load_image_from_buffer(p_image.ptr(), r.ptr(), src_image.size());
}

void ImageLoaderJPG::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("jpg");
	p_extensions->push_back("jpeg");
}

static Ref<Image> _jpegd_mem_loader_func(const uint8_t *p_jpg, int p_size) {
	Ref<Image> img;
	img.instance();
	const Error err = ImageLoaderJPG::load_image_from_buffer(img.ptr(), p_jpg, p_size);
	FAIL_IF_V(err, Ref<Image>());
	return img;
}

ImageLoaderJPG::ImageLoaderJPG() {
	Image::_jpg_mem_loader_func = _jpegd_mem_loader_func;
}
