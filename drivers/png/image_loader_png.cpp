#include "drivers/png/image_loader_png.h"

#include "core/error_macros.h"
#include "core/os/file_access.h"
#include "core/os/memory.h"

#include <string.h>

// libpng reports through these; a failure then long-jumps back to the
// recovery point of the libpng phase that runs. Every such phase is a plain
// function holding no C++ object, so nothing is skipped unwinding. The jump
// is taken here: a handler that returns hands the message on to libpng's
// own, which prints it a second time, raw, on standard error.
static void _png_error_function(png_structp p_png, png_const_charp p_text) {
	REPORT_ERROR(p_text);
	png_longjmp(p_png, 1);
}

static void _png_warn_function(png_structp, png_const_charp p_text) {
	REPORT_WARNING(p_text);
}

// A reader's memory pointer, when set, is the most one allocation may take.
static png_voidp _png_malloc_fn(png_structp p_png, png_alloc_size_t p_size) {
	const uint64_t *most = (const uint64_t *)png_get_mem_ptr(p_png);
	if (most && p_size > *most) {
		return nullptr;
	}
	return Memory::alloc_static(p_size, false);
}

static void _png_free_fn(png_structp, png_voidp p_ptr) {
	Memory::free_static(p_ptr, false);
}

namespace {

struct PNGHeader {
	png_uint_32 width;
	png_uint_32 height;
	int bit_depth;
	int color_type;
	// The bytes of one row as stored, before any transformation.
	png_size_t stored_row_bytes;
};

// Deflate writes at most 258 bytes (one longest match) for two bits, so
// compressed data never grows more than 1032-fold when inflated.
const uint64_t PNG_MAX_INFLATE_RATIO = 1032;
// libpng takes a chunk's whole claimed length in memory before reading it,
// so a few bytes claiming a chunk of hundreds of megabytes cost that much.
// No chunk is longer than its file; libpng's own buffers (rows, inflate
// state, text it inflates, which it bounds itself) stay under this floor.
const uint64_t PNG_MIN_ALLOCATION_BOUND = 16 * 1024 * 1024;

// Reads the header and sets up the transformations. Returns false after a
// libpng failure.
bool _read_header(png_structp p_png, png_infop p_info, void *p_source, png_rw_ptr p_read_fn, PNGHeader *r_header) {
	if (setjmp(png_jmpbuf(p_png))) {
		return false;
	}
	png_set_read_fn(p_png, p_source, p_read_fn);
	png_read_info(p_png, p_info);
	png_get_IHDR(p_png, p_info, &r_header->width, &r_header->height, &r_header->bit_depth, &r_header->color_type, nullptr, nullptr, nullptr);
	r_header->stored_row_bytes = png_get_rowbytes(p_png, p_info);

	bool update_info = false;
	if (r_header->bit_depth < 8) {
		png_set_packing(p_png);
		update_info = true;
	}
	if (r_header->color_type == PNG_COLOR_TYPE_PALETTE) {
		png_set_palette_to_rgb(p_png);
		update_info = true;
	} else if (r_header->color_type == PNG_COLOR_TYPE_GRAY && r_header->bit_depth < 8) {
		// Samples of 1, 2 or 4 bits are scaled to the full byte range, so
		// grey levels look the same as in an 8-bit file.
		png_set_expand_gray_1_2_4_to_8(p_png);
		update_info = true;
	}
	if (r_header->bit_depth > 8) {
		png_set_strip_16(p_png);
		update_info = true;
	}
	if (png_get_valid(p_png, p_info, PNG_INFO_tRNS)) {
		png_set_tRNS_to_alpha(p_png);
		update_info = true;
	}
	if (update_info) {
		png_read_update_info(p_png, p_info);
		png_get_IHDR(p_png, p_info, &r_header->width, &r_header->height, &r_header->bit_depth, &r_header->color_type, nullptr, nullptr, nullptr);
	}
	return true;
}

// Decodes every row into p_pixels, p_stride bytes apart.
bool _read_rows(png_structp p_png, png_bytep *p_rows, uint8_t *p_pixels, png_uint_32 p_height, size_t p_stride) {
	for (png_uint_32 i = 0; i < p_height; i++) {
		p_rows[i] = p_pixels + i * p_stride;
	}
	if (setjmp(png_jmpbuf(p_png))) {
		return false;
	}
	png_read_image(p_png, p_rows);
	return true;
}

struct PNGReadCursor {
	uint32_t offset;
	uint32_t size;
	const uint8_t *data;
};

// The data ends inside what libpng asked for (a chunk claiming more bytes than
// are left): an error, as libpng's own reader makes it. Zeros in their place
// would have it read on for as long as the claim, up to 2 GiB of inflating.
// Within the signature the zeros stay: libpng then says "Not a PNG file".
void _png_short_read(png_structp p_png, uint64_t p_read_at, png_bytep p_data, png_size_t p_length, png_size_t p_count) {
	if (p_read_at + p_length <= 8) {
		memset(p_data + p_count, 0, p_length - p_count);
		return;
	}
	png_error(p_png, "Read Error");
}

void _user_read_data(png_structp p_png, png_bytep p_data, png_size_t p_length) {
	PNGReadCursor *cursor = (PNGReadCursor *)png_get_io_ptr(p_png);
	const png_size_t left = cursor->size - cursor->offset;
	const png_size_t count = MIN(left, p_length);
	memcpy(p_data, cursor->data + cursor->offset, count);
	cursor->offset += count;
	if (count < p_length) {
		_png_short_read(p_png, cursor->offset - count, p_data, p_length, count);
	}
}

void _read_png_data(png_structp p_png, png_bytep p_data, png_size_t p_length) {
	FileAccess *f = (FileAccess *)png_get_io_ptr(p_png);
	const int read = f->get_buffer(p_data, p_length);
	if (read < (int)p_length) {
		// Asked only on the way out: every chunk of the file comes through here.
		const png_size_t count = read < 0 ? 0 : read;
		_png_short_read(p_png, f->get_position() - count, p_data, p_length, count);
	}
}

void _write_png_to_array(png_structp p_png, png_bytep p_data, png_size_t p_length) {
	PoolVector<uint8_t> &v = *(PoolVector<uint8_t> *)png_get_io_ptr(p_png);
	const int ofs = v.size();
	if (v.resize(ofs + p_length) != OK) {
		png_error(p_png, "Out of memory");
	}
	PoolVector<uint8_t>::Write w = v.write();
	memcpy(&w[ofs], p_data, p_length);
}

struct PNGWriteInfo {
	png_uint_32 width;
	png_uint_32 height;
	int color_type;
	int pixel_size;
	const uint8_t *pixels;
};

bool _write_rows(png_structp p_png, png_infop p_info, void *p_target, png_rw_ptr p_write_fn, png_bytep *p_rows, const PNGWriteInfo *p_write) {
	for (png_uint_32 i = 0; i < p_write->height; i++) {
		p_rows[i] = (png_bytep)(p_write->pixels + (size_t)i * p_write->width * p_write->pixel_size);
	}
	if (setjmp(png_jmpbuf(p_png))) {
		return false;
	}
	png_set_write_fn(p_png, p_target, p_write_fn, nullptr);
	png_set_IHDR(p_png, p_info, p_write->width, p_write->height, 8, p_write->color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
	png_write_info(p_png, p_info);
	png_write_image(p_png, p_rows);
	png_write_end(p_png, nullptr);
	return true;
}

} // namespace

Error ImageLoaderPNG::_load_image(void *p_source, png_rw_ptr p_read_fn, uint64_t p_source_size, Ref<Image> p_image) {
	// Outlives the read struct, which refers to it.
	const uint64_t most_allocated = MAX(p_source_size, PNG_MIN_ALLOCATION_BOUND);
	png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, _png_error_function, _png_warn_function, (png_voidp)&most_allocated, _png_malloc_fn, _png_free_fn);
	FAIL_IF_V(!png, ERR_OUT_OF_MEMORY);
	png_infop info = png_create_info_struct(png);
	if (!info) {
		png_destroy_read_struct(&png, nullptr, nullptr);
		REPORT_ERROR("Out of Memory");
		return ERR_OUT_OF_MEMORY;
	}

	PNGHeader header;
	if (!_read_header(png, info, p_source, p_read_fn, &header)) {
		png_destroy_read_struct(&png, &info, nullptr);
		REPORT_ERROR("PNG Corrupted");
		return ERR_FILE_CORRUPT;
	}

	Image::Format format;
	int pixel_size;
	switch (header.color_type) {
		case PNG_COLOR_TYPE_GRAY:
			format = Image::FORMAT_L8;
			pixel_size = 1;
			break;
		case PNG_COLOR_TYPE_GRAY_ALPHA:
			format = Image::FORMAT_LA8;
			pixel_size = 2;
			break;
		case PNG_COLOR_TYPE_RGB:
			format = Image::FORMAT_RGB8;
			pixel_size = 3;
			break;
		case PNG_COLOR_TYPE_RGB_ALPHA:
			format = Image::FORMAT_RGBA8;
			pixel_size = 4;
			break;
		default:
			png_destroy_read_struct(&png, &info, nullptr);
			REPORT_ERROR("INVALID PNG TYPE");
			return ERR_UNAVAILABLE;
	}

	// Refused before anything is allocated: the header may claim any size.
	if (header.width < 1 || header.height < 1 || header.width > Image::MAX_WIDTH || header.height > Image::MAX_HEIGHT) {
		png_destroy_read_struct(&png, &info, nullptr);
		REPORT_ERROR("PNG too large: " + itos(header.width) + "x" + itos(header.height) + ".");
		return ERR_FILE_CORRUPT;
	}
	// The stored rows inflate from no less than this many bytes of the file.
	const uint64_t least_compressed = uint64_t(header.stored_row_bytes) * header.height / PNG_MAX_INFLATE_RATIO;
	Error claim = check_data_claim("PNG", header.width, header.height, least_compressed, p_source_size);
	if (claim == OK) {
		claim = check_decoded_size("PNG", header.width, header.height, format);
	}
	if (claim != OK) {
		png_destroy_read_struct(&png, &info, nullptr);
		return claim;
	}
	const uint64_t stride = (uint64_t)header.width * pixel_size;
	const uint64_t size = stride * header.height;
	if (size > (uint64_t)INT32_MAX) {
		png_destroy_read_struct(&png, &info, nullptr);
		REPORT_ERROR("PNG too large: " + itos(header.width) + "x" + itos(header.height) + ".");
		return ERR_OUT_OF_MEMORY;
	}

	PoolVector<uint8_t> bytes;
	png_bytep *rows = (png_bytep *)Memory::alloc_static(sizeof(png_bytep) * header.height, false);
	if (!rows || bytes.resize_for_overwrite((int)size) != OK) {
		Memory::free_static(rows, false);
		png_destroy_read_struct(&png, &info, nullptr);
		FAIL_NOW_V(ERR_OUT_OF_MEMORY);
	}
	bool read_ok;
	{
		PoolVector<uint8_t>::Write w = bytes.write();
		read_ok = _read_rows(png, rows, w.ptr(), header.height, stride);
	}
	Memory::free_static(rows, false);
	png_destroy_read_struct(&png, &info, nullptr);
	if (!read_ok) {
		REPORT_ERROR("PNG Corrupted");
		return ERR_FILE_CORRUPT;
	}

	p_image->create(header.width, header.height, false, format, bytes);
	return OK;
}

Error ImageLoaderPNG::_write_image(const Ref<Image> &p_image, void *p_target, png_rw_ptr p_write_fn) {
	Ref<Image> img = p_image->duplicate();
	if (img->is_compressed()) {
		img->decompress();
	}
	FAIL_IF_V(img->is_compressed(), ERR_INVALID_PARAMETER);
	FAIL_IF_V(img->empty(), ERR_INVALID_PARAMETER);

	PNGWriteInfo write;
	switch (img->get_format()) {
		case Image::FORMAT_L8:
			write.color_type = PNG_COLOR_TYPE_GRAY;
			write.pixel_size = 1;
			break;
		case Image::FORMAT_LA8:
			write.color_type = PNG_COLOR_TYPE_GRAY_ALPHA;
			write.pixel_size = 2;
			break;
		case Image::FORMAT_RGB8:
			write.color_type = PNG_COLOR_TYPE_RGB;
			write.pixel_size = 3;
			break;
		case Image::FORMAT_RGBA8:
			write.color_type = PNG_COLOR_TYPE_RGB_ALPHA;
			write.pixel_size = 4;
			break;
		default:
			if (img->detect_alpha() != Image::ALPHA_NONE) {
				img->convert(Image::FORMAT_RGBA8);
				write.color_type = PNG_COLOR_TYPE_RGB_ALPHA;
				write.pixel_size = 4;
			} else {
				img->convert(Image::FORMAT_RGB8);
				write.color_type = PNG_COLOR_TYPE_RGB;
				write.pixel_size = 3;
			}
	}

	png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, _png_error_function, _png_warn_function, nullptr, _png_malloc_fn, _png_free_fn);
	FAIL_IF_V(!png, ERR_CANT_CREATE);
	png_infop info = png_create_info_struct(png);
	if (!info) {
		png_destroy_write_struct(&png, nullptr);
		FAIL_IF_V(!info, ERR_CANT_CREATE);
	}

	PoolVector<uint8_t> pixels = img->get_data();
	png_bytep *rows = (png_bytep *)Memory::alloc_static(sizeof(png_bytep) * img->get_height(), false);
	bool ok = false;
	if (rows) {
		PoolVector<uint8_t>::Read r = pixels.read();
		write.width = img->get_width();
		write.height = img->get_height();
		write.pixels = r.ptr();
		ok = _write_rows(png, info, p_target, p_write_fn, rows, &write);
	}
	Memory::free_static(rows, false);
	png_destroy_write_struct(&png, &info);
	if (!ok) {
		FAIL_NOW_V(ERR_CANT_CREATE);
	}
	return OK;
}

Error ImageLoaderPNG::load_png_from_buffer(Ref<Image> p_image, const uint8_t *p_png, int p_size) {
	FAIL_IF_V(p_image.is_null(), ERR_INVALID_PARAMETER);
	FAIL_IF_V(!p_png || p_size <= 0, ERR_INVALID_PARAMETER);
	PNGReadCursor cursor = { 0, (uint32_t)p_size, p_png };
	return _load_image(&cursor, _user_read_data, uint64_t(p_size), p_image);
}

Ref<Image> ImageLoaderPNG::_load_mem_png(const uint8_t *p_png, int p_size) {
	Ref<Image> image;
	image.instance();
	PNGReadCursor cursor = { 0, (uint32_t)MAX(p_size, 0), p_png };
	const Error err = _load_image(&cursor, _user_read_data, cursor.size, image);
	FAIL_IF_V(err, Ref<Image>());
	return image;
}

Ref<Image> ImageLoaderPNG::_lossless_unpack_png(const PoolVector<uint8_t> &p_data) {
	const int len = p_data.size();
	FAIL_IF_V(len < 4, Ref<Image>());
	PoolVector<uint8_t>::Read r = p_data.read();
	FAIL_IF_V(r[0] != 'P' || r[1] != 'N' || r[2] != 'G' || r[3] != ' ', Ref<Image>());
	return _load_mem_png(&r[4], len - 4);
}

PoolVector<uint8_t> ImageLoaderPNG::_lossless_pack_png(const Ref<Image> &p_image) {
	FAIL_IF_V(p_image.is_null(), PoolVector<uint8_t>());
	PoolVector<uint8_t> out;
	FAIL_IF_V(out.resize(4) != OK, PoolVector<uint8_t>());
	{
		PoolVector<uint8_t>::Write w = out.write();
		memcpy(w.ptr(), "PNG ", 4);
	}
	if (_write_image(p_image, &out, _write_png_to_array) != OK) {
		return PoolVector<uint8_t>();
	}
	return out;
}

Error ImageLoaderPNG::load_image(Ref<Image> p_image, FileAccess *p_fileaccess, bool p_force_linear, float p_scale) {
	const Error err = _load_image(p_fileaccess, _read_png_data, p_fileaccess->get_len(), p_image);
	p_fileaccess->close();
	return err;
}

void ImageLoaderPNG::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("png");
}

ImageLoaderPNG::ImageLoaderPNG() {
	Image::_png_mem_loader_func = _load_mem_png;
	Image::lossless_unpacker = _lossless_unpack_png;
	Image::lossless_packer = _lossless_pack_png;
}
