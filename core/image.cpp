/*
 * Holds a picture as one byte buffer plus width, height, format and a mipmap flag, with the levels
 * stored one after another, largest first. Sizes and offsets all come from the per-level byte
 * count, which creation, mipmap building and level look-ups share. Pixel reads and writes go
 * through a write access opened by lock, and operations that replace the buffer refuse to run
 * while it is open. Conversion builds a second image and takes over its contents. Codecs are
 * reached through static function pointers, so loading, saving and compression depend on which
 * ones are installed.
 */
#include "core/image.h"

#include "core/class_db.h"
#include "core/error_macros.h"
#include "core/hash_map.h"
#include "core/hex_digit.h"
#include "core/io/image_loader.h"
#include "core/math/math_funcs.h"
#include "core/math/vector3.h"
#include "core/string_name.h"

#include <string.h>

// Indexed directly by Format, so the rows must stay in the order of the enum. The texts are also
// part of the stored form: _get_data writes the name and _set_data searches this table for it, so
// a changed text would make images saved under the old one fail to load.
const char *Image::format_names[Image::FORMAT_MAX] = {
	"Lum8",
	"LumAlpha8",
	"Red8",
	"RedGreen",
	"RGB8",
	"RGBA8",
	"RGBA4444",
	"RGBA5551",
	"RFloat",
	"RGFloat",
	"RGBFloat",
	"RGBAFloat",
	"RHalf",
	"RGHalf",
	"RGBHalf",
	"RGBAHalf",
	"RGBE9995",
	"DXT1 RGB8",
	"DXT3 RGBA8",
	"DXT5 RGBA8",
	"RGTC Red8",
	"RGTC RedGreen8",
	"BPTC_RGBA",
	"BPTC_RGBF",
	"BPTC_RGBFU",
	"PVRTC2",
	"PVRTC2A",
	"PVRTC4",
	"PVRTC4A",
	"ETC",
	"ETC2_R11",
	"ETC2_R11S",
	"ETC2_RG11",
	"ETC2_RG11S",
	"ETC2_RGB8",
	"ETC2_RGBA8",
	"ETC2_RGB8A1",
};

// Codec entry points, null until something installs them. A null loader makes the matching
// load_*_from_buffer call fail with ERR_INVALID_PARAMETER, and a null save_png_func makes save_png
// answer ERR_UNAVAILABLE.
Ref<Image> (*Image::_png_mem_loader_func)(const uint8_t *, int) = nullptr;
Ref<Image> (*Image::_jpg_mem_loader_func)(const uint8_t *, int) = nullptr;
Ref<Image> (*Image::_webp_mem_loader_func)(const uint8_t *, int) = nullptr;
Error (*Image::save_png_func)(const String &, const Ref<Image> &) = nullptr;
PoolVector<uint8_t> (*Image::lossless_packer)(const Ref<Image> &) = nullptr;
Ref<Image> (*Image::lossless_unpacker)(const PoolVector<uint8_t> &) = nullptr;
PoolVector<uint8_t> (*Image::lossy_packer)(const Ref<Image> &, float) = nullptr;
Ref<Image> (*Image::lossy_unpacker)(const PoolVector<uint8_t> &) = nullptr;

// Block compressors and decompressors, which work in place on the image they are handed. They
// return nothing, so compress and decompress can only tell whether a hook was there to run.
void (*Image::_image_compress_bc_func)(Image *, float, Image::CompressSource) = nullptr;
void (*Image::_image_compress_bptc_func)(Image *, float, Image::CompressSource) = nullptr;
void (*Image::_image_compress_pvrtc2_func)(Image *) = nullptr;
void (*Image::_image_compress_pvrtc4_func)(Image *) = nullptr;
void (*Image::_image_compress_etc1_func)(Image *, float) = nullptr;
void (*Image::_image_compress_etc2_func)(Image *, float, Image::CompressSource) = nullptr;
void (*Image::_image_decompress_pvrtc)(Image *) = nullptr;
void (*Image::_image_decompress_bc)(Image *) = nullptr;
void (*Image::_image_decompress_bptc)(Image *) = nullptr;
void (*Image::_image_decompress_etc1)(Image *) = nullptr;
void (*Image::_image_decompress_etc2)(Image *) = nullptr;

void Image::set_compress_bc_func(void (*p_compress_func)(Image *, float, CompressSource)) {
	_image_compress_bc_func = p_compress_func;
}

void Image::set_compress_bptc_func(void (*p_compress_func)(Image *, float, CompressSource)) {
	_image_compress_bptc_func = p_compress_func;
}

// ---------------------------------------------------------------------------
// Formats and sizes

int Image::get_format_pixel_size(Format p_format) {
	// For block formats the answer is 1, which is only half of the rule: the real size is pixels
	// times this value, shifted right by get_format_pixel_rshift. A value that names no format
	// gives 0, and so an image of no bytes.
	switch (p_format) {
		case FORMAT_L8:
		case FORMAT_R8:
			return 1;
		case FORMAT_LA8:
		case FORMAT_RG8:
		case FORMAT_RGBA4444:
		case FORMAT_RGBA5551:
		case FORMAT_RH:
			return 2;
		case FORMAT_RGB8:
			return 3;
		case FORMAT_RGBA8:
		case FORMAT_RF:
		case FORMAT_RGH:
		case FORMAT_RGBE9995:
			return 4;
		case FORMAT_RGBH:
			return 6;
		case FORMAT_RGF:
		case FORMAT_RGBAH:
			return 8;
		case FORMAT_RGBF:
			return 12;
		case FORMAT_RGBAF:
			return 16;
		default:
			// The block formats count bytes per pixel before their shift.
			return (p_format > FORMAT_RGBE9995 && p_format < FORMAT_MAX) ? 1 : 0;
	}
}

// The shift belongs on the byte count of a whole level, never on one pixel, where 1 >> 1 would
// give 0. A 4 x 4 DXT1 block is 16 pixels, 16 >> 1 = 8 bytes; a 16 x 8 PVRTC2 level is 128 >> 2 =
// 32 bytes.
int Image::get_format_pixel_rshift(Format p_format) {
	switch (p_format) {
		case FORMAT_DXT1:
		case FORMAT_RGTC_R:
		case FORMAT_PVRTC4:
		case FORMAT_PVRTC4A:
		case FORMAT_ETC:
		case FORMAT_ETC2_R11:
		case FORMAT_ETC2_R11S:
		case FORMAT_ETC2_RGB8:
		case FORMAT_ETC2_RGB8A1:
			return 1;
		case FORMAT_PVRTC2:
		case FORMAT_PVRTC2A:
			return 2;
		default:
			return 0;
	}
}

// Relies on the enum order: everything after FORMAT_RGBE9995 is a block format. A new uncompressed
// format must therefore be placed before that value, or it would be padded to blocks of 4 and
// refused by _can_modify.
int Image::get_format_block_size(Format p_format) {
	return (p_format > FORMAT_RGBE9995 && p_format < FORMAT_MAX) ? 4 : 1;
}

// The smallest dimensions a level is given when _get_mipmap_offset_and_size walks down the chain.
// Uncompressed formats go down to 1 x 1, while block formats stop at a size that still fills whole
// blocks.
void Image::get_format_min_pixel_size(Format p_format, int &r_w, int &r_h) {
	switch (p_format) {
		case FORMAT_PVRTC2:
		case FORMAT_PVRTC2A:
			r_w = 16;
			r_h = 8;
			break;
		case FORMAT_PVRTC4:
		case FORMAT_PVRTC4A:
			r_w = 8;
			r_h = 8;
			break;
		default:
			if (p_format > FORMAT_RGBE9995 && p_format < FORMAT_MAX) {
				r_w = 4;
				r_h = 4;
			} else {
				r_w = 1;
				r_h = 1;
			}
	}
}

String Image::get_format_name(Format p_format) {
	FAIL_INDEX_V(p_format, FORMAT_MAX, String());
	return format_names[p_format];
}

// One level's bytes. PVRTC levels are sized at least at the format's minimum
// (2 × 2 blocks), as the decoder reads them: the chain and the per-level
// queries then agree for every format.
int64_t Image::_get_level_size(int p_width, int p_height, Format p_format) {
	int min_w, min_h;
	get_format_min_pixel_size(p_format, min_w, min_h);
	if (p_format >= FORMAT_PVRTC2 && p_format <= FORMAT_PVRTC4A) {
		p_width = MAX(p_width, min_w);
		p_height = MAX(p_height, min_h);
	}
	const int block = get_format_block_size(p_format);
	// Both sides are rounded up to whole blocks before multiplying. A 5 x 5 DXT1 level counts as 8
	// x 8: 64 pixels >> 1 = 32 bytes, four blocks of 8. With a block of 1 the remainder is 0 and
	// nothing changes.
	if (p_width % block) {
		p_width += block - p_width % block;
	}
	if (p_height % block) {
		p_height += block - p_height % block;
	}
	// Widened before the multiplication, since the product of two large sides and 16 bytes per
	// pixel can pass the range of an int. Callers compare the result with MAX_DATA_SIZE before
	// narrowing it.
	const int64_t size = (int64_t)p_width * p_height * get_format_pixel_size(p_format);
	return size >> get_format_pixel_rshift(p_format);
}

// Adds up levels from the largest down. A negative p_mipmaps runs the chain to 1 x 1; otherwise
// the sum ends after level p_mipmaps, so 0 gives the base level alone. r_mipmaps does not count
// the base: a full 4 x 4 RGBA8 chain is 64 + 16 + 4 = 84 bytes and reports 2.
int64_t Image::_get_dst_image_size(int p_width, int p_height, Format p_format, int &r_mipmaps, int p_mipmaps) {
	int64_t size = 0;
	int w = p_width;
	int h = p_height;
	int mm = 0;
	while (true) {
		size += _get_level_size(w, h, p_format);
		if (p_mipmaps >= 0 && mm == p_mipmaps) {
			break;
		}
		if (p_mipmaps < 0 && w == 1 && h == 1) {
			break;
		}
		// The shorter side stays at 1 while the longer one goes on halving, so an 8 x 2 picture
		// passes through 4 x 1 and 2 x 1 before it reaches 1 x 1.
		w = MAX(1, w >> 1);
		h = MAX(1, h >> 1);
		mm++;
	}
	r_mipmaps = mm;
	return size;
}

// Must be asked with the 64-bit size before it is cast to int. It reports the refusal itself, so
// callers just return when it answers true.
bool Image::_too_large(int p_width, int p_height, Format p_format, bool p_mipmaps, int64_t p_size) {
	if (p_size <= MAX_DATA_SIZE) {
		return false;
	}
	REPORT_ERROR("An image of " + itos(p_width) + "x" + itos(p_height) + " in format " + get_format_name(p_format) + (p_mipmaps ? " with mipmaps" : "") + " needs " + itos(p_size) + " bytes, more than the " + itos(MAX_DATA_SIZE) + " an image holds.");
	return true;
}

// Answers -1 without a report when the size is more than an image holds, so a caller has to test
// the result before using it as a length.
int Image::get_image_data_size(int p_width, int p_height, Format p_format, bool p_mipmaps) {
	int mm;
	const int64_t size = _get_dst_image_size(p_width, p_height, p_format, mm, p_mipmaps ? -1 : 0);
	return size <= MAX_DATA_SIZE ? int(size) : -1;
}

// Counts the halvings until both sides are 1, which the longer side decides: 256 x 64 needs 8. The
// loop halves exactly as _get_dst_image_size does, so both agree on the number of levels.
int Image::get_image_required_mipmaps(int p_width, int p_height, Format p_format) {
	int mm = 0;
	int w = p_width;
	int h = p_height;
	while (w > 1 || h > 1) {
		w = MAX(1, w >> 1);
		h = MAX(1, h >> 1);
		mm++;
	}
	return mm;
}

int Image::get_image_mipmap_offset(int p_width, int p_height, Format p_format, int p_mipmap) {
	if (p_mipmap <= 0) {
		return 0;
	}
	int mm;
	// A level starts where the levels before it end, so its offset is the total size of levels 0
	// to p_mipmap - 1. Level 2 of a 4 x 4 RGBA8 picture starts at 64 + 16 = 80.
	const int64_t offset = _get_dst_image_size(p_width, p_height, p_format, mm, p_mipmap - 1);
	return offset <= MAX_DATA_SIZE ? int(offset) : -1;
}

int Image::get_mipmap_count() const {
	return mipmaps ? get_image_required_mipmaps(width, height, format) : 0;
}

bool Image::is_size_po2() const {
	return uint32_t(width) == next_power_of_2(width) && uint32_t(height) == next_power_of_2(height);
}

// True for the formats whose pixels can be addressed one at a time. Pixel access and mipmap
// building depend on it; it rests on the block formats coming last in the enum.
bool Image::_can_modify(Format p_format) const {
	return p_format <= FORMAT_RGBE9995;
}

// Walks the levels before p_mipmap and adds their sizes. The dimensions handed back are clamped to
// the format's minimum, so they can be larger than the nominal ones: for an 8 x 8 DXT1 picture
// level 2 reads as 4 x 4 at offset 32 + 8 = 40. p_mipmap is not checked here.
void Image::_get_mipmap_offset_and_size(int p_mipmap, int &r_offset, int &r_width, int &r_height) const {
	int w = width;
	int h = height;
	int ofs = 0;
	int min_w, min_h;
	get_format_min_pixel_size(format, min_w, min_h);
	for (int i = 0; i < p_mipmap; i++) {
		// Within the image's own bytes, which fit an int.
		ofs += int(_get_level_size(w, h, format));
		w = MAX(min_w, w >> 1);
		h = MAX(min_h, h >> 1);
	}
	r_offset = ofs;
	r_width = w;
	r_height = h;
}

int Image::get_mipmap_offset(int p_mipmap) const {
	// Level 0 is the base and mipmaps count from 1, so the valid indices run from 0 up to and
	// including the mipmap count. An image without mipmaps accepts only 0.
	FAIL_INDEX_V(p_mipmap, get_mipmap_count() + 1, -1);
	int ofs, w, h;
	_get_mipmap_offset_and_size(p_mipmap, ofs, w, h);
	return ofs;
}

void Image::get_mipmap_offset_and_size(int p_mipmap, int &r_ofs, int &r_size) const {
	int w, h;
	get_mipmap_offset_size_and_dimensions(p_mipmap, r_ofs, r_size, w, h);
}

void Image::get_mipmap_offset_size_and_dimensions(int p_mipmap, int &r_ofs, int &r_size, int &w, int &h) const {
	int ofs;
	_get_mipmap_offset_and_size(p_mipmap, ofs, w, h);
	r_ofs = ofs;
	r_size = int(_get_level_size(w, h, format));
}

// Reports and answers true while pixel access is open. get_pixel and set_pixel index the locked
// bytes with the current width, height and format, so replacing any of these under an open lock
// would send them to the wrong place or past the end.
bool Image::_locked_refusal() const {
	FAIL_IF_V(is_locked(), true);
	return false;
}

// ---------------------------------------------------------------------------
// Creation

// FAIL_INDEX(m_size - 1, m_max), the size's check as create reports it,
// taken in 64 bits: the smallest int (2^31 read from a file) less one is no
// int, and wrapped it would be reported as the largest.
#define FAIL_SIZE(m_size, m_max)                                                                                                           \
	do {                                                                                                                                   \
		if (unlikely(_ERR_INDEX_OUT(int64_t(m_size) - 1, int64_t(m_max)))) {                                                            \
			_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, int64_t(m_size) - 1, m_max, _MKSTR(m_size) " - 1", _MKSTR(m_max)); \
			return;                                                                                                                        \
		}                                                                                                                                  \
		_ERR_PASSED();                                                                                                                     \
	} while (0)

// Makes a zero-filled image. Everything that can fail comes first and works on local values; the
// members are assigned only at the end, so a refused size, an open lock or a failed allocation
// leaves the previous picture whole.
void Image::create(int p_width, int p_height, bool p_use_mipmaps, Format p_format) {
	FAIL_SIZE(p_width, MAX_WIDTH);
	FAIL_SIZE(p_height, MAX_HEIGHT);
	// A value naming no format sizes to no bytes: the image would claim a
	// size it has no pixels for. Compared as an int, so that a negative
	// value reads as one in the report.
	FAIL_INDEX(int(p_format), FORMAT_MAX);
	if (_locked_refusal()) {
		return;
	}
	int mm = 0;
	const int64_t size64 = _get_dst_image_size(p_width, p_height, p_format, mm, p_use_mipmaps ? -1 : 0);
	if (_too_large(p_width, p_height, p_format, p_use_mipmaps, size64)) {
		return;
	}
	const int size = int(size64);
	PoolVector<uint8_t> bytes;
	FAIL_IF(bytes.resize(size) != OK);
	{
		// The write access lives in its own block so that it is closed before the vector is handed
		// to the member.
		PoolVector<uint8_t>::Write w = bytes.write();
		if (size) {
			memset(w.ptr(), 0, size);
		}
	}
	data = bytes;
	width = p_width;
	height = p_height;
	mipmaps = p_use_mipmaps;
	format = p_format;
}

void Image::create(int p_width, int p_height, bool p_use_mipmaps, Format p_format, const PoolVector<uint8_t> &p_data) {
	FAIL_SIZE(p_width, MAX_WIDTH);
	FAIL_SIZE(p_height, MAX_HEIGHT);
	FAIL_INDEX(int(p_format), FORMAT_MAX);
	int mm = 0;
	const int64_t size64 = _get_dst_image_size(p_width, p_height, p_format, mm, p_use_mipmaps ? -1 : 0);
	if (_too_large(p_width, p_height, p_format, p_use_mipmaps, size64)) {
		return;
	}
	const int size = int(size64);
	// The data must match to the byte, mipmaps included: a 4 x 4 RGBA8 picture takes 64 bytes
	// without them and 84 with them. Shorter or longer data is reported and the image keeps what
	// it had.
	FAIL_IF(p_data.size() != size);
	if (_locked_refusal()) {
		return;
	}
	height = p_height;
	width = p_width;
	format = p_format;
	data = p_data;
	mipmaps = p_use_mipmaps;
}

Image::Image(int p_width, int p_height, bool p_use_mipmaps, Format p_format) {
	create(p_width, p_height, p_use_mipmaps, p_format);
}

Image::Image(int p_width, int p_height, bool p_mipmaps, Format p_format, const PoolVector<uint8_t> &p_data) {
	create(p_width, p_height, p_mipmaps, p_format, p_data);
}

Image::Image(const uint8_t *p_mem_png_jpg, int p_len) {
	// Tries the decoders in turn: PNG first, and JPEG only if the image is still empty afterwards.
	// A decoder that hands back no image is reported by copy_internals_from and leaves this one
	// empty, which is what lets the next one have its try. If both decline, the result is an empty
	// image.
	if (_png_mem_loader_func) {
		copy_internals_from(_png_mem_loader_func(p_mem_png_jpg, p_len));
	}
	if (empty() && _jpg_mem_loader_func) {
		copy_internals_from(_jpg_mem_loader_func(p_mem_png_jpg, p_len));
	}
}

Image::Image(const char **p_xpm) {
	create(p_xpm);
}

// Ends an open pixel access before the members, the pixel buffer among them, are destroyed.
Image::~Image() {
	unlock();
}

// ---------------------------------------------------------------------------
// Pixel access

void Image::lock() {
	// Opens the write access that get_pixel and set_pixel need. An image without data has nothing
	// to open, so the call is reported and later pixel calls fail on the null pointer.
	FAIL_IF(data.size() == 0);
	write_lock = data.write();
}

void Image::unlock() {
	// Assigning an empty access releases the held one. Calling this without a lock only replaces
	// one empty access with another.
	write_lock = PoolVector<uint8_t>::Write();
}

Color Image::get_pixelv(const Point2 &p_src) const {
	// The coordinates are narrowed to int, which cuts towards zero: (2.9, 1.2) reads pixel (2, 1).
	return get_pixel(p_src.x, p_src.y);
}

void Image::set_pixelv(const Point2 &p_dst, const Color &p_color) {
	set_pixel(p_dst.x, p_dst.y, p_color);
}

// Scripts reach these, so unlike the raw byte paths they check the lock and
// the coordinates on every call.
Color Image::get_pixel(int p_x, int p_y) const {
	// The pointer comes from the open lock and is null without one. Only the base level can be
	// reached, since the coordinates are held to the full width and height.
	const uint8_t *ptr = write_lock.ptr();
	FAIL_IF_V(!ptr, Color());
	FAIL_INDEX_V(p_x, width, Color());
	FAIL_INDEX_V(p_y, height, Color());
	if (!_can_modify(format)) {
		FAIL_NOW_V(Color());
	}

	// Counted in pixels, not bytes; each case multiplies by its own pixel size. In a picture 10
	// wide, pixel (3, 2) is number 23, which in RGB8 starts at byte 69.
	const uint32_t ofs = p_y * width + p_x;
	switch (format) {
		case FORMAT_L8: {
			const float l = ptr[ofs] / 255.0;
			return Color(l, l, l, 1);
		}
		case FORMAT_LA8: {
			const float l = ptr[ofs * 2 + 0] / 255.0;
			const float a = ptr[ofs * 2 + 1] / 255.0;
			return Color(l, l, l, a);
		}
		case FORMAT_R8:
			return Color(ptr[ofs] / 255.0, 0, 0, 1);
		case FORMAT_RG8:
			return Color(ptr[ofs * 2 + 0] / 255.0, ptr[ofs * 2 + 1] / 255.0, 0, 1);
		case FORMAT_RGB8:
			return Color(ptr[ofs * 3 + 0] / 255.0, ptr[ofs * 3 + 1] / 255.0, ptr[ofs * 3 + 2] / 255.0, 1);
		case FORMAT_RGBA8:
			return Color(ptr[ofs * 4 + 0] / 255.0, ptr[ofs * 4 + 1] / 255.0, ptr[ofs * 4 + 2] / 255.0, ptr[ofs * 4 + 3] / 255.0);
		case FORMAT_RGBA4444: {
			uint16_t u;
			// Copied out rather than read through a cast pointer, because the byte buffer is not
			// an array of 16-bit words. Red sits in the lowest four bits and alpha in the highest,
			// so 0xF00F is opaque red.
			memcpy(&u, ptr + ofs * 2, 2);
			return Color((u & 0xF) / 15.0, ((u >> 4) & 0xF) / 15.0, ((u >> 8) & 0xF) / 15.0, ((u >> 12) & 0xF) / 15.0);
		}
		case FORMAT_RGBA5551: {
			uint16_t u;
			memcpy(&u, ptr + ofs * 2, 2);
			return Color((u & 0x1F) / 31.0, ((u >> 5) & 0x1F) / 31.0, ((u >> 10) & 0x1F) / 31.0, (u >> 15) & 1);
		}
		case FORMAT_RF:
		case FORMAT_RGF:
		case FORMAT_RGBF:
		case FORMAT_RGBAF: {
			// The float formats follow each other in the enum from one to four channels, so the
			// distance from the first gives the count: FORMAT_RGBF is 2 further on, hence 3. The
			// preset { 0, 0, 0, 1 } supplies the channels the format lacks, which makes such
			// pixels opaque.
			const int count = format - FORMAT_RF + 1;
			float f[4] = { 0, 0, 0, 1 };
			memcpy(f, ptr + ofs * count * 4, count * 4);
			return Color(f[0], f[1], f[2], f[3]);
		}
		case FORMAT_RH:
		case FORMAT_RGH:
		case FORMAT_RGBH:
		case FORMAT_RGBAH: {
			// The same rule as for the floats, counted from FORMAT_RH. Only the channels that were
			// read are converted; the rest of h is left unset and must not be touched.
			const int count = format - FORMAT_RH + 1;
			uint16_t h[4];
			memcpy(h, ptr + ofs * count * 2, count * 2);
			float f[4] = { 0, 0, 0, 1 };
			for (int i = 0; i < count; i++) {
				f[i] = Math::half_to_float(h[i]);
			}
			return Color(f[0], f[1], f[2], f[3]);
		}
		case FORMAT_RGBE9995: {
			uint32_t word;
			memcpy(&word, ptr + ofs * 4, 4);
			return Color::from_rgbe9995(word);
		}
		default:
			FAIL_NOW_V(Color());
	}
}

// NaN compares false both ways; it must land on the low end.
static _FORCE_INLINE_ float _clampf(float p_value, float p_lo, float p_hi) {
	if (!(p_value >= p_lo)) {
		return p_lo;
	}
	return p_value > p_hi ? p_hi : p_value;
}

// Cuts the fraction off instead of rounding: 0.5 becomes 127.5 and is stored as 127. Values
// outside 0 to 1 are held at the ends first, because casting an out-of-range float to uint8_t is
// undefined.
static _FORCE_INLINE_ uint8_t _to_byte(float p_value) {
	return (uint8_t)_clampf(p_value * 255.0f, 0, 255);
}

// Packs a colour into three 9-bit mantissas that share one 5-bit exponent, chosen by the largest
// channel. Smaller channels therefore lose precision beside a bright one, and negative channels
// become 0.
static uint32_t _to_rgbe9995(const Color &p_color) {
	const float pow2to9 = 512.0f;
	const float B = 15.0f;
	const float N = 9.0f;
	const float sharedexp = 65408.000f; // (511 / 512) × 2^16, the largest value the format holds.

	// A NaN channel counts as the largest value here.
	float cRed = MAX(0.0f, MIN(sharedexp, p_color.r != p_color.r ? sharedexp : p_color.r));
	float cGreen = MAX(0.0f, MIN(sharedexp, p_color.g != p_color.g ? sharedexp : p_color.g));
	float cBlue = MAX(0.0f, MIN(sharedexp, p_color.b != p_color.b ? sharedexp : p_color.b));

	float cMax = MAX(cRed, MAX(cGreen, cBlue));

	// The exponent is floor(log2(cMax)) + 16, never below 0. For cMax = 1 that is 16, and dividing
	// by 2^(16 - 15 - 9) = 2^-8 gives the mantissa 256. For black the logarithm is minus infinity
	// and the lower bound turns it into exponent 0.
	float expp = MAX(-B - 1.0f, (float)floor(::log((double)cMax) / 0.6931471805599453)) + 1.0f + B;
	float sMax = (float)floor((cMax / Math::pow(2.0f, expp - B - N)) + 0.5f);
	float exps = expp + 1.0f;
	// Rounding can push the largest mantissa to 512, one more than 9 bits hold; then the next
	// exponent is used. For 0.9999 the exponent starts at 15 and the mantissa rounds to 512, so 16
	// is taken and the mantissa becomes 256.
	if (0.0 <= sMax && sMax < pow2to9) {
		exps = expp;
	}

	float sRed = Math::floor((cRed / pow(2.0f, exps - B - N)) + 0.5f);
	float sGreen = Math::floor((cGreen / pow(2.0f, exps - B - N)) + 0.5f);
	float sBlue = Math::floor((cBlue / pow(2.0f, exps - B - N)) + 0.5f);

	// From the low end: red in bits 0 to 8, green in 9 to 17, blue in 18 to 26 and the exponent in
	// 27 to 31.
	return (uint32_t(Math::fast_ftoi(sRed)) & 0x1FF) | ((uint32_t(Math::fast_ftoi(sGreen)) & 0x1FF) << 9) | ((uint32_t(Math::fast_ftoi(sBlue)) & 0x1FF) << 18) | ((uint32_t(Math::fast_ftoi(exps)) & 0x1F) << 27);
}

void Image::set_pixel(int p_x, int p_y, const Color &p_color) {
	// Needs an open lock, like get_pixel, and writes the base level only: existing mipmaps keep
	// their old contents until generate_mipmaps runs again.
	uint8_t *ptr = write_lock.ptr();
	FAIL_IF(!ptr);
	FAIL_INDEX(p_x, width);
	FAIL_INDEX(p_y, height);
	if (!_can_modify(format)) {
		FAIL_NOW();
	}

	const uint32_t ofs = p_y * width + p_x;
	switch (format) {
		case FORMAT_L8:
			// Luminance is the largest channel here, while the byte converter takes the mean of
			// the three. Pure red is stored as 255 through this path and as 85 through
			// _convert_bytes.
			ptr[ofs] = _to_byte(MAX(p_color.r, MAX(p_color.g, p_color.b)));
			break;
		case FORMAT_LA8:
			ptr[ofs * 2 + 0] = _to_byte(MAX(p_color.r, MAX(p_color.g, p_color.b)));
			ptr[ofs * 2 + 1] = _to_byte(p_color.a);
			break;
		case FORMAT_R8:
			ptr[ofs] = _to_byte(p_color.r);
			break;
		case FORMAT_RG8:
			ptr[ofs * 2 + 0] = _to_byte(p_color.r);
			ptr[ofs * 2 + 1] = _to_byte(p_color.g);
			break;
		case FORMAT_RGB8:
			ptr[ofs * 3 + 0] = _to_byte(p_color.r);
			ptr[ofs * 3 + 1] = _to_byte(p_color.g);
			ptr[ofs * 3 + 2] = _to_byte(p_color.b);
			break;
		case FORMAT_RGBA8:
			ptr[ofs * 4 + 0] = _to_byte(p_color.r);
			ptr[ofs * 4 + 1] = _to_byte(p_color.g);
			ptr[ofs * 4 + 2] = _to_byte(p_color.b);
			ptr[ofs * 4 + 3] = _to_byte(p_color.a);
			break;
		case FORMAT_RGBA4444: {
			// Each channel is scaled to 0 to 15, clamped and cut to a whole number before it is
			// shifted into its four bits, so that no channel can spill into its neighbour.
			uint16_t rgba = (uint16_t)_clampf(p_color.r * 15.0f, 0, 15);
			rgba |= (uint16_t)_clampf(p_color.g * 15.0f, 0, 15) << 4;
			rgba |= (uint16_t)_clampf(p_color.b * 15.0f, 0, 15) << 8;
			rgba |= (uint16_t)_clampf(p_color.a * 15.0f, 0, 15) << 12;
			memcpy(ptr + ofs * 2, &rgba, 2);
		} break;
		case FORMAT_RGBA5551: {
			uint16_t rgba = (uint16_t)_clampf(p_color.r * 31.0f, 0, 31);
			rgba |= (uint16_t)_clampf(p_color.g * 31.0f, 0, 31) << 5;
			rgba |= (uint16_t)_clampf(p_color.b * 31.0f, 0, 31) << 10;
			// One bit of alpha: strictly more than 0.5 counts as opaque, and exactly 0.5 is stored
			// as transparent.
			rgba |= uint16_t(p_color.a > 0.5 ? 1 : 0) << 15;
			memcpy(ptr + ofs * 2, &rgba, 2);
		} break;
		case FORMAT_RF:
		case FORMAT_RGF:
		case FORMAT_RGBF:
		case FORMAT_RGBAF: {
			const int count = format - FORMAT_RF + 1;
			// All four channels are laid out, but only the first count of them are copied, so a
			// format with fewer channels drops the later ones.
			const float f[4] = { p_color.r, p_color.g, p_color.b, p_color.a };
			memcpy(ptr + ofs * count * 4, f, count * 4);
		} break;
		case FORMAT_RH:
		case FORMAT_RGH:
		case FORMAT_RGBH:
		case FORMAT_RGBAH: {
			const int count = format - FORMAT_RH + 1;
			const uint16_t h[4] = { Math::make_half_float(p_color.r), Math::make_half_float(p_color.g), Math::make_half_float(p_color.b), Math::make_half_float(p_color.a) };
			memcpy(ptr + ofs * count * 2, h, count * 2);
		} break;
		case FORMAT_RGBE9995: {
			const uint32_t word = _to_rgbe9995(p_color);
			memcpy(ptr + ofs * 4, &word, 4);
		} break;
		default:
			FAIL_NOW();
	}
}

// ---------------------------------------------------------------------------
// Conversion

// The byte path between the six 8-bit formats, one instance per pair so that
// the loop carries no per-pixel format test.
template <int SRC, int DST>
static void _convert_bytes(const uint8_t *p_src, uint8_t *p_dst, int p_count) {
	// The pixel sizes and both switches depend only on template arguments, so they are settled
	// when the template is compiled. Each pixel is first widened to r, g, b, a with missing
	// colours as 0 and missing alpha as 255, then narrowed to the target. The default branches
	// stand for RGBA8.
	constexpr int src_size = SRC == Image::FORMAT_L8 || SRC == Image::FORMAT_R8 ? 1 : SRC == Image::FORMAT_LA8 || SRC == Image::FORMAT_RG8 ? 2 : SRC == Image::FORMAT_RGB8 ? 3 : 4;
	constexpr int dst_size = DST == Image::FORMAT_L8 || DST == Image::FORMAT_R8 ? 1 : DST == Image::FORMAT_LA8 || DST == Image::FORMAT_RG8 ? 2 : DST == Image::FORMAT_RGB8 ? 3 : 4;
	for (int i = 0; i < p_count; i++) {
		const uint8_t *s = p_src + i * src_size;
		uint8_t *d = p_dst + i * dst_size;
		uint8_t r, g, b, a;
		switch (SRC) {
			case Image::FORMAT_L8:
				r = g = b = s[0];
				a = 255;
				break;
			case Image::FORMAT_LA8:
				r = g = b = s[0];
				a = s[1];
				break;
			case Image::FORMAT_R8:
				r = s[0];
				g = b = 0;
				a = 255;
				break;
			case Image::FORMAT_RG8:
				r = s[0];
				g = s[1];
				b = 0;
				a = 255;
				break;
			case Image::FORMAT_RGB8:
				r = s[0];
				g = s[1];
				b = s[2];
				a = 255;
				break;
			default:
				r = s[0];
				g = s[1];
				b = s[2];
				a = s[3];
		}
		switch (DST) {
			case Image::FORMAT_L8:
				// The plain mean of the three channels, summed in 32 bits so that 255 + 255 + 255
				// does not wrap before the division.
				d[0] = (uint8_t)((uint32_t(r) + g + b) / 3);
				break;
			case Image::FORMAT_LA8:
				d[0] = (uint8_t)((uint32_t(r) + g + b) / 3);
				d[1] = a;
				break;
			case Image::FORMAT_R8:
				d[0] = r;
				break;
			case Image::FORMAT_RG8:
				d[0] = r;
				d[1] = g;
				break;
			case Image::FORMAT_RGB8:
				d[0] = r;
				d[1] = g;
				d[2] = b;
				break;
			default:
				d[0] = r;
				d[1] = g;
				d[2] = b;
				d[3] = a;
		}
	}
}

typedef void (*ByteConverter)(const uint8_t *, uint8_t *, int);

template <int SRC>
static ByteConverter _byte_converter_to(int p_dst) {
	// Second half of the choice: the source format is already a template argument and the run-time
	// target picks the instance. Anything not listed is treated as RGBA8, so callers may pass only
	// the six byte formats.
	switch (p_dst) {
		case Image::FORMAT_L8:
			return _convert_bytes<SRC, Image::FORMAT_L8>;
		case Image::FORMAT_LA8:
			return _convert_bytes<SRC, Image::FORMAT_LA8>;
		case Image::FORMAT_R8:
			return _convert_bytes<SRC, Image::FORMAT_R8>;
		case Image::FORMAT_RG8:
			return _convert_bytes<SRC, Image::FORMAT_RG8>;
		case Image::FORMAT_RGB8:
			return _convert_bytes<SRC, Image::FORMAT_RGB8>;
		default:
			return _convert_bytes<SRC, Image::FORMAT_RGBA8>;
	}
}

// Turns two run-time formats into one of the 36 instances of _convert_bytes, so the choice is made
// once per picture.
static ByteConverter _byte_converter(int p_src, int p_dst) {
	switch (p_src) {
		case Image::FORMAT_L8:
			return _byte_converter_to<Image::FORMAT_L8>(p_dst);
		case Image::FORMAT_LA8:
			return _byte_converter_to<Image::FORMAT_LA8>(p_dst);
		case Image::FORMAT_R8:
			return _byte_converter_to<Image::FORMAT_R8>(p_dst);
		case Image::FORMAT_RG8:
			return _byte_converter_to<Image::FORMAT_RG8>(p_dst);
		case Image::FORMAT_RGB8:
			return _byte_converter_to<Image::FORMAT_RGB8>(p_dst);
		default:
			return _byte_converter_to<Image::FORMAT_RGBA8>(p_dst);
	}
}

void Image::convert(Format p_new_format) {
	FAIL_INDEX(int(p_new_format), FORMAT_MAX);
	// An image without data is left as it is: its format does not change either.
	if (data.size() == 0) {
		return;
	}
	if (p_new_format == format) {
		return;
	}
	if (format > FORMAT_RGBE9995 || p_new_format > FORMAT_RGBE9995) {
		FAIL_NOW();
	}
	if (_locked_refusal()) {
		return;
	}

	// Remembered now because the target is made without mipmaps and taking over its contents
	// clears the flag. The levels are rebuilt from the converted base rather than converted one by
	// one.
	const bool gen_mipmaps = mipmaps;
	Ref<Image> target = memnew(Image(width, height, false, p_new_format));
	// A wider format may not fit (creating it reported why).
	FAIL_IF(target->empty());

	// Among the 8-bit formats the bytes are converted directly. Both accesses end with this block,
	// before the target's contents are taken over. Only width * height pixels are read, which is
	// the base level at the front of the buffer.
	if (format <= FORMAT_RGBA8 && p_new_format <= FORMAT_RGBA8) {
		PoolVector<uint8_t>::Read r = data.read();
		PoolVector<uint8_t>::Write w = target->data.write();
		_byte_converter(format, p_new_format)(r.ptr(), w.ptr(), width * height);
	} else {
		// All other pairs go through Color, pixel by pixel, with both images locked as get_pixel
		// and set_pixel demand. This image must be unlocked again before _copy_internals_from,
		// which refuses a locked one.
		lock();
		target->lock();
		for (int i = 0; i < width; i++) {
			for (int j = 0; j < height; j++) {
				target->set_pixel(i, j, get_pixel(i, j));
			}
		}
		unlock();
		target->unlock();
	}

	_copy_internals_from(**target);
	if (gen_mipmaps) {
		generate_mipmaps(false);
	}
}

// ---------------------------------------------------------------------------
// Mipmaps

void Image::average_4_uint8(uint8_t &p_out, const uint8_t &p_a, const uint8_t &p_b, const uint8_t &p_c, const uint8_t &p_d) {
	// The sum is formed as int, so four bytes cannot overflow, and the added 2 rounds to nearest:
	// 1, 2, 2, 2 give (7 + 2) >> 2 = 2, where plain division would give 1.
	p_out = static_cast<uint8_t>((p_a + p_b + p_c + p_d + 2) >> 2);
}

void Image::average_4_float(float &p_out, const float &p_a, const float &p_b, const float &p_c, const float &p_d) {
	p_out = (p_a + p_b + p_c + p_d) * 0.25f;
}

void Image::average_4_half(uint16_t &p_out, const uint16_t &p_a, const uint16_t &p_b, const uint16_t &p_c, const uint16_t &p_d) {
	// Halves cannot be added as integers, since their bits hold an exponent, so they are averaged
	// as floats and packed again.
	p_out = Math::make_half_float((Math::half_to_float(p_a) + Math::half_to_float(p_b) + Math::half_to_float(p_c) + Math::half_to_float(p_d)) * 0.25f);
}

void Image::average_4_rgbe9995(uint32_t &p_out, const uint32_t &p_a, const uint32_t &p_b, const uint32_t &p_c, const uint32_t &p_d) {
	p_out = _to_rgbe9995((Color::from_rgbe9995(p_a) + Color::from_rgbe9995(p_b) + Color::from_rgbe9995(p_c) + Color::from_rgbe9995(p_d)) * 0.25f);
}

void Image::renormalize_uint8(uint8_t *p_rgb) {
	// Maps bytes 0 to 255 onto -1 to 1, scales the vector to length 1 and maps it back. Averaging
	// normals shortens them, and this restores the length. (255, 255, 255) is (1, 1, 1); each part
	// becomes 0.577 and is stored as 201. A fourth channel is never touched.
	const double x = p_rgb[0] * (1.0 / 255.0) * 2.0 - 1.0;
	const double y = p_rgb[1] * (1.0 / 255.0) * 2.0 - 1.0;
	const double z = p_rgb[2] * (1.0 / 255.0) * 2.0 - 1.0;
	const double length = sqrt(x * x + y * y + z * z);
	if (length == 0) {
		p_rgb[0] = p_rgb[1] = p_rgb[2] = 127;
		return;
	}
	p_rgb[0] = (uint8_t)CLAMP((int)((x / length + 1.0) * 127.5), 0, 255);
	p_rgb[1] = (uint8_t)CLAMP((int)((y / length + 1.0) * 127.5), 0, 255);
	p_rgb[2] = (uint8_t)CLAMP((int)((z / length + 1.0) * 127.5), 0, 255);
}

void Image::renormalize_float(float *p_rgb) {
	Vector3 n(p_rgb[0], p_rgb[1], p_rgb[2]);
	n.normalize();
	p_rgb[0] = n.x;
	p_rgb[1] = n.y;
	p_rgb[2] = n.z;
}

void Image::renormalize_half(uint16_t *p_rgb) {
	Vector3 n(Math::half_to_float(p_rgb[0]), Math::half_to_float(p_rgb[1]), Math::half_to_float(p_rgb[2]));
	n.normalize();
	p_rgb[0] = Math::make_half_float(n.x);
	p_rgb[1] = Math::make_half_float(n.y);
	p_rgb[2] = Math::make_half_float(n.z);
}

void Image::renormalize_rgbe9995(uint32_t *p_rgb) {
	// Shared-exponent pixels hold colours, never normals.
}

// One level from the previous one by 2 × 2 averaging. An odd last row or
// column is left out; a side of 1 counts its lone row or column twice.
template <class Component, int CC, bool renormalize,
		void (*average_func)(Component &, const Component &, const Component &, const Component &, const Component &),
		void (*renormalize_func)(Component *)>
static void _generate_po2_mipmap(const Component *p_src, Component *p_dst, uint32_t p_width, uint32_t p_height) {
	const uint32_t dst_w = MAX(p_width >> 1, 1u);
	const uint32_t dst_h = MAX(p_height >> 1, 1u);
	// A side of 1 gets a step of 0, so the second sample falls on the first one instead of beyond
	// the buffer. A 1 x 4 picture thus averages each pixel twice with the one below it.
	const int right_step = (p_width == 1) ? 0 : CC;
	const int down_step = (p_height == 1) ? 0 : (p_width * CC);

	for (uint32_t i = 0; i < dst_h; i++) {
		// Rows are found from the full source width, so an odd last column is stepped over and
		// does not shift the rows after it: a source 5 wide reads columns 0 to 3 of each row.
		const Component *rup_ptr = &p_src[i * 2 * down_step];
		const Component *rdown_ptr = rup_ptr + down_step;
		Component *dst_ptr = &p_dst[i * dst_w * CC];
		uint32_t count = dst_w;

		while (count) {
			count--;
			for (int j = 0; j < CC; j++) {
				average_func(dst_ptr[j], rup_ptr[j], rup_ptr[j + right_step], rdown_ptr[j], rdown_ptr[j + right_step]);
			}
			if (renormalize) {
				renormalize_func(dst_ptr);
			}
			dst_ptr += CC;
			rup_ptr += right_step * 2;
			rdown_ptr += right_step * 2;
		}
	}
}

// RGBA8 halving, four channels at once: each pixel's channels are spread
// into the 16-bit lanes of one 64-bit word, so that four pixels add up
// without carries between channels; the result equals the byte kernel's
// (a + b + c + d + 2) >> 2 per channel.
static _FORCE_INLINE_ uint64_t _spread_rgba8(uint32_t p_pixel) {
	// Bytes 0 and 2 stay in place; bytes 1 and 3 move up by 24 bits to positions 32 and 48. Each
	// channel then has 16 bits to itself, and the largest sum, 4 * 255 + 2 = 1022, needs only 10
	// of them.
	return (p_pixel & 0x00FF00FFu) | ((uint64_t)(p_pixel & 0xFF00FF00u) << 24);
}

static void _halve_rgba8(const uint8_t *__restrict p_src, uint8_t *__restrict p_dst, uint32_t p_width, uint32_t p_height) {
	const uint32_t dst_w = p_width >> 1;
	const uint32_t dst_h = p_height >> 1;
	for (uint32_t y = 0; y < dst_h; y++) {
		const uint8_t *top = p_src + (size_t)y * 2 * p_width * 4;
		const uint8_t *bottom = top + (size_t)p_width * 4;
		uint8_t *out = p_dst + (size_t)y * dst_w * 4;
		for (uint32_t x = 0; x < dst_w; x++) {
			uint32_t a, b, c, d;
			memcpy(&a, top + x * 8, 4);
			memcpy(&b, top + x * 8 + 4, 4);
			memcpy(&c, bottom + x * 8, 4);
			memcpy(&d, bottom + x * 8 + 4, 4);
			// The constant adds the rounding 2 in all four lanes at once. The shift moves the low
			// two bits of each lane into the top of the lane below, where the masks on the next
			// line remove them.
			const uint64_t sum = (_spread_rgba8(a) + _spread_rgba8(b) + _spread_rgba8(c) + _spread_rgba8(d) + 0x0002000200020002ull) >> 2;
			const uint32_t packed = uint32_t(sum & 0x00FF00FFu) | uint32_t((sum >> 24) & 0xFF00FF00u);
			memcpy(out + x * 4, &packed, 4);
		}
	}
}

// Picks the kernel for a format: the component type, the number of components and whether to
// renormalize become template arguments. Formats with three or four separate channels honour
// p_renormalize. False means no kernel fits, and nothing has been written.
bool Image::_generate_level(Format p_format, const uint8_t *p_src, uint8_t *p_dst, int p_width, int p_height, bool p_renormalize) {
	switch (p_format) {
		case Image::FORMAT_L8:
		case Image::FORMAT_R8:
			_generate_po2_mipmap<uint8_t, 1, false, Image::average_4_uint8, Image::renormalize_uint8>(p_src, p_dst, p_width, p_height);
			return true;
		case Image::FORMAT_LA8:
		case Image::FORMAT_RG8:
			_generate_po2_mipmap<uint8_t, 2, false, Image::average_4_uint8, Image::renormalize_uint8>(p_src, p_dst, p_width, p_height);
			return true;
		case Image::FORMAT_RGB8:
			if (p_renormalize) {
				_generate_po2_mipmap<uint8_t, 3, true, Image::average_4_uint8, Image::renormalize_uint8>(p_src, p_dst, p_width, p_height);
			} else {
				_generate_po2_mipmap<uint8_t, 3, false, Image::average_4_uint8, Image::renormalize_uint8>(p_src, p_dst, p_width, p_height);
			}
			return true;
		case Image::FORMAT_RGBA8:
			if (p_renormalize) {
				_generate_po2_mipmap<uint8_t, 4, true, Image::average_4_uint8, Image::renormalize_uint8>(p_src, p_dst, p_width, p_height);
			} else if (p_width > 1 && p_height > 1) {
				_halve_rgba8(p_src, p_dst, p_width, p_height);
			} else {
				_generate_po2_mipmap<uint8_t, 4, false, Image::average_4_uint8, Image::renormalize_uint8>(p_src, p_dst, p_width, p_height);
			}
			return true;
		case Image::FORMAT_RF:
			_generate_po2_mipmap<float, 1, false, Image::average_4_float, Image::renormalize_float>((const float *)p_src, (float *)p_dst, p_width, p_height);
			return true;
		case Image::FORMAT_RGF:
			_generate_po2_mipmap<float, 2, false, Image::average_4_float, Image::renormalize_float>((const float *)p_src, (float *)p_dst, p_width, p_height);
			return true;
		case Image::FORMAT_RGBF:
			if (p_renormalize) {
				_generate_po2_mipmap<float, 3, true, Image::average_4_float, Image::renormalize_float>((const float *)p_src, (float *)p_dst, p_width, p_height);
			} else {
				_generate_po2_mipmap<float, 3, false, Image::average_4_float, Image::renormalize_float>((const float *)p_src, (float *)p_dst, p_width, p_height);
			}
			return true;
		case Image::FORMAT_RGBAF:
			if (p_renormalize) {
				_generate_po2_mipmap<float, 4, true, Image::average_4_float, Image::renormalize_float>((const float *)p_src, (float *)p_dst, p_width, p_height);
			} else {
				_generate_po2_mipmap<float, 4, false, Image::average_4_float, Image::renormalize_float>((const float *)p_src, (float *)p_dst, p_width, p_height);
			}
			return true;
		case Image::FORMAT_RH:
			_generate_po2_mipmap<uint16_t, 1, false, Image::average_4_half, Image::renormalize_half>((const uint16_t *)p_src, (uint16_t *)p_dst, p_width, p_height);
			return true;
		case Image::FORMAT_RGH:
			_generate_po2_mipmap<uint16_t, 2, false, Image::average_4_half, Image::renormalize_half>((const uint16_t *)p_src, (uint16_t *)p_dst, p_width, p_height);
			return true;
		case Image::FORMAT_RGBH:
			if (p_renormalize) {
				_generate_po2_mipmap<uint16_t, 3, true, Image::average_4_half, Image::renormalize_half>((const uint16_t *)p_src, (uint16_t *)p_dst, p_width, p_height);
			} else {
				_generate_po2_mipmap<uint16_t, 3, false, Image::average_4_half, Image::renormalize_half>((const uint16_t *)p_src, (uint16_t *)p_dst, p_width, p_height);
			}
			return true;
		case Image::FORMAT_RGBAH:
			if (p_renormalize) {
				_generate_po2_mipmap<uint16_t, 4, true, Image::average_4_half, Image::renormalize_half>((const uint16_t *)p_src, (uint16_t *)p_dst, p_width, p_height);
			} else {
				_generate_po2_mipmap<uint16_t, 4, false, Image::average_4_half, Image::renormalize_half>((const uint16_t *)p_src, (uint16_t *)p_dst, p_width, p_height);
			}
			return true;
		case Image::FORMAT_RGBE9995:
			// A shared-exponent pixel counts as one 32-bit component, because its channels cannot
			// be averaged apart from their exponent.
			if (p_renormalize) {
				_generate_po2_mipmap<uint32_t, 1, true, Image::average_4_rgbe9995, Image::renormalize_rgbe9995>((const uint32_t *)p_src, (uint32_t *)p_dst, p_width, p_height);
			} else {
				_generate_po2_mipmap<uint32_t, 1, false, Image::average_4_rgbe9995, Image::renormalize_rgbe9995>((const uint32_t *)p_src, (uint32_t *)p_dst, p_width, p_height);
			}
			return true;
		default:
			return false;
	}
}

// The way for RGBA4444 and RGBA5551, whose channels are packed inside one word. The level is
// copied into an image of its own, so that get_pixel can unpack it and set_pixel can pack the
// averages.
void Image::_generate_level_by_pixels(Format p_format, const uint8_t *p_src, uint8_t *p_dst, int p_width, int p_height) {
	PoolVector<uint8_t> src_bytes;
	FAIL_IF(src_bytes.resize(Image::get_image_data_size(p_width, p_height, p_format)) != OK);
	memcpy(src_bytes.write().ptr(), p_src, src_bytes.size());
	Ref<Image> src = memnew(Image(p_width, p_height, false, p_format, src_bytes));
	const int dst_w = MAX(p_width >> 1, 1);
	const int dst_h = MAX(p_height >> 1, 1);
	Ref<Image> dst = memnew(Image(dst_w, dst_h, false, p_format));
	src->lock();
	dst->lock();
	// The same rule as in _generate_po2_mipmap: with a side of 1 the second sample repeats the
	// first, which keeps get_pixel inside the image.
	const int right = p_width == 1 ? 0 : 1;
	const int down = p_height == 1 ? 0 : 1;
	for (int y = 0; y < dst_h; y++) {
		for (int x = 0; x < dst_w; x++) {
			// Summed as floats and scaled afterwards, then packed by set_pixel with its own
			// cut-offs. In RGBA5551 two opaque and two clear pixels average to alpha 0.5 and come
			// out clear; three opaque ones give 0.75 and come out opaque.
			const Color c = src->get_pixel(x * 2, y * 2) + src->get_pixel(x * 2 + right, y * 2) + src->get_pixel(x * 2, y * 2 + down) + src->get_pixel(x * 2 + right, y * 2 + down);
			dst->set_pixel(x, y, c * 0.25f);
		}
	}
	src->unlock();
	dst->unlock();
	PoolVector<uint8_t> dst_bytes = dst->get_data();
	memcpy(p_dst, dst_bytes.read().ptr(), dst_bytes.size());
}

Error Image::generate_mipmaps(bool p_renormalize) {
	if (!_can_modify(format)) {
		FAIL_NOW_V(ERR_UNAVAILABLE);
	}
	FAIL_IF_V(width == 0 || height == 0, ERR_UNCONFIGURED);
	// Checked before the buffer is resized, since the open access points into the present bytes.
	FAIL_IF_V(is_locked(), ERR_LOCKED);

	int mmcount;
	const int64_t size = _get_dst_image_size(width, height, format, mmcount);
	if (_too_large(width, height, format, true, size)) {
		return ERR_OUT_OF_MEMORY;
	}
	// The base level stays at the front and the space for the other levels is added behind it. If
	// mipmaps exist already, the size is the same and they are overwritten.
	FAIL_IF_V(data.resize(int(size)) != OK, ERR_OUT_OF_MEMORY);

	PoolVector<uint8_t>::Write wp = data.write();
	uint8_t *bytes = wp.ptr();
	int prev_ofs = 0;
	int prev_h = height;
	int prev_w = width;
	// Each level is made from the one before it, not from the base, so the order matters: a level
	// must be finished before it serves as source. For 4 x 4 RGBA8 the offsets run 0, 64, 80.
	for (int i = 1; i <= mmcount; i++) {
		int ofs, w, h;
		_get_mipmap_offset_and_size(i, ofs, w, h);
		if (!_generate_level(format, bytes + prev_ofs, bytes + ofs, prev_w, prev_h, p_renormalize)) {
			_generate_level_by_pixels(format, bytes + prev_ofs, bytes + ofs, prev_w, prev_h);
		}
		prev_ofs = ofs;
		prev_w = w;
		prev_h = h;
	}
	mipmaps = true;
	return OK;
}

void Image::clear_mipmaps() {
	if (!mipmaps || data.size() == 0) {
		return;
	}
	if (_locked_refusal()) {
		return;
	}
	// The base level comes first in the buffer, so cutting the tail off removes every mipmap
	// without moving a byte.
	FAIL_IF(data.resize(int(_get_level_size(width, height, format))) != OK);
	mipmaps = false;
}

// ---------------------------------------------------------------------------
// Compression hooks

Error Image::compress(CompressMode p_mode, CompressSource p_source, float p_lossy_quality) {
	// Passes this image to the hook for the chosen family. OK means that a hook was there and ran;
	// a caller that needs to know the outcome looks at the format afterwards. The PVRTC hooks take
	// neither quality nor source.
	switch (p_mode) {
		case COMPRESS_S3TC:
			FAIL_IF_V(!_image_compress_bc_func, ERR_UNAVAILABLE);
			_image_compress_bc_func(this, p_lossy_quality, p_source);
			break;
		case COMPRESS_PVRTC2:
			FAIL_IF_V(!_image_compress_pvrtc2_func, ERR_UNAVAILABLE);
			_image_compress_pvrtc2_func(this);
			break;
		case COMPRESS_PVRTC4:
			FAIL_IF_V(!_image_compress_pvrtc4_func, ERR_UNAVAILABLE);
			_image_compress_pvrtc4_func(this);
			break;
		case COMPRESS_ETC:
			FAIL_IF_V(!_image_compress_etc1_func, ERR_UNAVAILABLE);
			_image_compress_etc1_func(this, p_lossy_quality);
			break;
		case COMPRESS_ETC2:
			FAIL_IF_V(!_image_compress_etc2_func, ERR_UNAVAILABLE);
			_image_compress_etc2_func(this, p_lossy_quality, p_source);
			break;
		case COMPRESS_BPTC:
			FAIL_IF_V(!_image_compress_bptc_func, ERR_UNAVAILABLE);
			_image_compress_bptc_func(this, p_lossy_quality, p_source);
			break;
	}
	return OK;
}

Error Image::decompress() {
	// The families are found by ranges of the enum, so a new block format has to be placed inside
	// its own family's range. An uncompressed image and a family without a hook both end in
	// ERR_UNAVAILABLE, without a report.
	if (format >= FORMAT_DXT1 && format <= FORMAT_RGTC_RG && _image_decompress_bc) {
		_image_decompress_bc(this);
	} else if (format >= FORMAT_BPTC_RGBA && format <= FORMAT_BPTC_RGBFU && _image_decompress_bptc) {
		_image_decompress_bptc(this);
	} else if (format >= FORMAT_PVRTC2 && format <= FORMAT_PVRTC4A && _image_decompress_pvrtc) {
		_image_decompress_pvrtc(this);
	} else if (format == FORMAT_ETC && _image_decompress_etc1) {
		_image_decompress_etc1(this);
	} else if (format >= FORMAT_ETC2_R11 && format <= FORMAT_ETC2_RGB8A1 && _image_decompress_etc2) {
		_image_decompress_etc2(this);
	} else {
		return ERR_UNAVAILABLE;
	}
	return OK;
}

// ---------------------------------------------------------------------------
// Copies and the stored form

void Image::_copy_internals_from(const Image &p_image) {
	// Refuses while this image is locked and then leaves all five members as they were. The source
	// may be locked.
	if (_locked_refusal()) {
		return;
	}
	format = p_image.format;
	width = p_image.width;
	height = p_image.height;
	mipmaps = p_image.mipmaps;
	data = p_image.data;
}

void Image::copy_internals_from(const Ref<Image> &p_image) {
	FAIL_IF(p_image.is_null());
	_copy_internals_from(**p_image);
}

Ref<Resource> Image::duplicate(bool p_subresources) const {
	Ref<Image> copy;
	copy.instance();
	copy->_copy_internals_from(*this);
	return copy;
}

Dictionary Image::_get_data() const {
	Dictionary d;
	d["width"] = width;
	d["height"] = height;
	// Stored by name rather than by number, so saved images do not depend on the numeric values of
	// the enum.
	d["format"] = get_format_name(format);
	d["mipmaps"] = mipmaps;
	d["data"] = data;
	return d;
}

void Image::_set_data(const Dictionary &p_data) {
	FAIL_IF(!p_data.has("width"));
	FAIL_IF(!p_data.has("height"));
	FAIL_IF(!p_data.has("format"));
	FAIL_IF(!p_data.has("mipmaps"));
	FAIL_IF(!p_data.has("data"));

	const int dwidth = p_data["width"];
	const int dheight = p_data["height"];
	const String dformat = p_data["format"];
	const bool dmipmaps = p_data["mipmaps"];
	const PoolVector<uint8_t> ddata = p_data["data"];
	// FORMAT_MAX stands for not found: a name missing from the table leaves it in place and the
	// check after the loop stops there. The sizes and the length of the data are left to create,
	// which rejects a mismatch.
	Format ddformat = FORMAT_MAX;
	for (int i = 0; i < int(FORMAT_MAX); i++) {
		if (dformat == get_format_name(Format(i))) {
			ddformat = Format(i);
			break;
		}
	}
	FAIL_IF(ddformat == FORMAT_MAX);
	create(dwidth, dheight, dmipmaps, ddformat, ddata);
}

// Under a name of its own because create is overloaded, and binding needs one unambiguous method
// address. Scripts see it as create.
void Image::_create_empty(int p_width, int p_height, bool p_use_mipmaps, Format p_format) {
	create(p_width, p_height, p_use_mipmaps, p_format);
}

void Image::_create_from_data(int p_width, int p_height, bool p_use_mipmaps, Format p_format, const PoolVector<uint8_t> &p_data) {
	create(p_width, p_height, p_use_mipmaps, p_format, p_data);
}

// ---------------------------------------------------------------------------
// Loading entry points

Error Image::load(const String &p_path) {
	return ImageLoader::load_image(p_path, this);
}

Error Image::save_png(const String &p_path) const {
	if (save_png_func == nullptr) {
		return ERR_UNAVAILABLE;
	}
	return save_png_func(p_path, Ref<Image>((Image *)this));
}

Error Image::_load_from_buffer(const PoolVector<uint8_t> &p_array, Ref<Image> (*p_loader)(const uint8_t *, int)) {
	// Shared by the three format-specific loaders. An empty buffer and a missing decoder both give
	// ERR_INVALID_PARAMETER, while a decoder that returns no image gives ERR_PARSE_ERROR; in these
	// cases the present picture is kept.
	const int buffer_size = p_array.size();
	FAIL_IF_V(buffer_size == 0, ERR_INVALID_PARAMETER);
	FAIL_IF_V(!p_loader, ERR_INVALID_PARAMETER);

	// Must stay open until the decoder returns, as it is what backs the raw pointer passed on the
	// next line.
	PoolVector<uint8_t>::Read r = p_array.read();
	Ref<Image> image = p_loader(r.ptr(), buffer_size);
	FAIL_IF_V(!image.is_valid(), ERR_PARSE_ERROR);
	copy_internals_from(image);
	return OK;
}

Error Image::load_png_from_buffer(const PoolVector<uint8_t> &p_array) {
	return _load_from_buffer(p_array, _png_mem_loader_func);
}

Error Image::load_jpg_from_buffer(const PoolVector<uint8_t> &p_array) {
	return _load_from_buffer(p_array, _jpg_mem_loader_func);
}

Error Image::load_webp_from_buffer(const PoolVector<uint8_t> &p_array) {
	return _load_from_buffer(p_array, _webp_mem_loader_func);
}

// ---------------------------------------------------------------------------
// Text pictures

static uint64_t _xpm_key(const char *p_chars, int p_count) {
	// Packs the key characters with the first one highest: "ab" becomes 0x6162. The cast to
	// uint8_t keeps a character above 127 from spreading its sign over the others. Up to 8
	// characters fit, so the 5 allowed below never collide.
	uint64_t key = 0;
	for (int i = 0; i < p_count; i++) {
		key = (key << 8) | (uint8_t)p_chars[i];
	}
	return key;
}

// The lines end with a null pointer: the reader stops there rather than
// read past what it was given.
void Image::create(const char **p_xpm) {
	FAIL_NULL(p_xpm);
	FAIL_NULL(p_xpm[0]);
	if (_locked_refusal()) {
		return;
	}

	String header = String(p_xpm[0]).replace("\t", " ");
	const int size_width = header.get_slicec(' ', 0).to_int();
	const int size_height = header.get_slicec(' ', 1).to_int();
	const int colormap_size = header.get_slicec(' ', 2).to_int();
	const int pixelchars = header.get_slicec(' ', 3).to_int();

	// The reports spell out the limits: a table of at most 32766 colours,
	// keys of at most 5 characters (they pack into one number below), sides
	// that fit 15 bits.
	FAIL_IF(colormap_size > 32766);
	FAIL_IF(pixelchars > 5);
	FAIL_IF(size_width > 32767);
	FAIL_IF(size_height > 32767);
	// Beyond what the format allows, what creation needs: a table to look
	// keys up in and a size an image can have.
	FAIL_IF(colormap_size < 1 || pixelchars < 1);
	FAIL_INDEX(size_width - 1, MAX_WIDTH);
	FAIL_INDEX(size_height - 1, MAX_HEIGHT);

	// Keys are up to 5 raw bytes, packed into one number.
	HashMap<uint64_t, Color> colormap;
	bool has_alpha = false;
	// The whole colour table is read before the image is made, because one transparent entry
	// decides between RGB8 and RGBA8.
	for (int i = 1; i <= colormap_size; i++) {
		const char *line = p_xpm[i];
		FAIL_NULL(line);
		const int line_len = strlen(line);
		FAIL_IF(line_len < pixelchars);
		const uint64_t key = _xpm_key(line, pixelchars);
		const char *cur = line + pixelchars;
		while (*cur == ' ' || *cur == '\t') {
			cur++;
		}
		// Only entries of the form key, c, # and hex digits are taken. Any other line is passed
		// over and its key stays unknown, so a pixel that uses it ends the reading with a report.
		if (*cur != 'c') {
			continue;
		}
		cur++;
		while (*cur == ' ' || *cur == '\t') {
			cur++;
		}
		if (*cur != '#') {
			continue;
		}
		cur++;
		uint8_t col[3] = { 0, 0, 0 };
		for (int n = 0; n < 6; n++) {
			const int nibble = hex_digit_value(cur[n]);
			// Stops at the first character that is not a hex digit, the closing zero included, so
			// a short line is never read past its end. Missing digits count as 0.
			if (nibble < 0) {
				break;
			}
			// Two digits make one channel, the even one the high half: in F08000 the digits 0 and
			// 1 give red 0xF0.
			col[n / 2] |= (n % 2 == 0) ? nibble << 4 : nibble;
		}
		// Pure magenta, FF00FF, is the marker for transparency and is replaced by black with alpha
		// 0.
		if (col[0] == 255 && col[1] == 0 && col[2] == 255) {
			colormap[key] = Color(0, 0, 0, 0);
			has_alpha = true;
		} else {
			colormap[key] = Color(col[0] / 255.0, col[1] / 255.0, col[2] / 255.0, 1);
		}
	}

	create(size_width, size_height, false, has_alpha ? FORMAT_RGBA8 : FORMAT_RGB8);
	mipmaps = false;
	const int pixel_size = has_alpha ? 4 : 3;
	PoolVector<uint8_t>::Write w = data.write();
	for (int y = 0; y < size_height; y++) {
		const char *line = p_xpm[colormap_size + 1 + y];
		FAIL_NULL(line);
		// Makes sure the row holds enough characters before any key is cut from it: 16 pixels with
		// 2-character keys need 32. Extra characters at the end are ignored.
		FAIL_IF((int)strlen(line) < size_width * pixelchars);
		for (int x = 0; x < size_width; x++) {
			const uint64_t key = _xpm_key(line + x * pixelchars, pixelchars);
			const Color *colorptr = colormap.getptr(key);
			// An unknown key stops the reading here. The image then keeps its new size and the
			// pixels written so far, with the rest zero as create left them.
			FAIL_IF(!colorptr);
			uint8_t *pixel = w.ptr() + (y * size_width + x) * pixel_size;
			pixel[0] = _to_byte(colorptr->r);
			pixel[1] = _to_byte(colorptr->g);
			pixel[2] = _to_byte(colorptr->b);
			if (has_alpha) {
				pixel[3] = _to_byte(colorptr->a);
			}
		}
	}
}

// ---------------------------------------------------------------------------
// Script interface

void Image::_bind_methods() {
	// Values after the method address are the defaults of its last parameters: resize interpolates
	// bilinearly and generate_mipmaps does not renormalize unless the script says otherwise.
	ClassDB::bind_method("get_width", &Image::get_width);
	ClassDB::bind_method("get_height", &Image::get_height);
	ClassDB::bind_method("get_size", &Image::get_size);
	ClassDB::bind_method("has_mipmaps", &Image::has_mipmaps);
	ClassDB::bind_method("get_format", &Image::get_format);
	ClassDB::bind_method("get_data", &Image::get_data);
	ClassDB::bind_method("convert", &Image::convert);
	ClassDB::bind_method("get_mipmap_offset", &Image::get_mipmap_offset);
	ClassDB::bind_method("resize_to_po2", &Image::resize_to_po2, false);
	ClassDB::bind_method("resize", &Image::resize, INTERPOLATE_BILINEAR);
	ClassDB::bind_method("shrink_x2", &Image::shrink_x2);
	ClassDB::bind_method("expand_x2_hq2x", &Image::expand_x2_hq2x);
	ClassDB::bind_method("crop", &Image::crop);
	ClassDB::bind_method("flip_x", &Image::flip_x);
	ClassDB::bind_method("flip_y", &Image::flip_y);
	ClassDB::bind_method("generate_mipmaps", &Image::generate_mipmaps, false);
	ClassDB::bind_method("clear_mipmaps", &Image::clear_mipmaps);
	ClassDB::bind_method("create", &Image::_create_empty);
	ClassDB::bind_method("create_from_data", &Image::_create_from_data);
	ClassDB::bind_method("is_empty", &Image::empty);
	ClassDB::bind_method("load", &Image::load);
	ClassDB::bind_method("save_png", &Image::save_png);
	ClassDB::bind_method("detect_alpha", &Image::detect_alpha);
	ClassDB::bind_method("is_invisible", &Image::is_invisible);
	ClassDB::bind_method("compress", &Image::compress);
	ClassDB::bind_method("decompress", &Image::decompress);
	ClassDB::bind_method("is_compressed", &Image::is_compressed);
	ClassDB::bind_method("fix_alpha_edges", &Image::fix_alpha_edges);
	ClassDB::bind_method("premultiply_alpha", &Image::premultiply_alpha);
	ClassDB::bind_method("srgb_to_linear", &Image::srgb_to_linear);
	ClassDB::bind_method("normalmap_to_xy", &Image::normalmap_to_xy);
	ClassDB::bind_method("rgbe_to_srgb", &Image::rgbe_to_srgb);
	ClassDB::bind_method("bumpmap_to_normalmap", &Image::bumpmap_to_normalmap, 1.0);
	ClassDB::bind_method("blit_rect", &Image::blit_rect);
	ClassDB::bind_method("blit_rect_mask", &Image::blit_rect_mask);
	ClassDB::bind_method("blend_rect", &Image::blend_rect);
	ClassDB::bind_method("blend_rect_mask", &Image::blend_rect_mask);
	ClassDB::bind_method("fill", &Image::fill);
	ClassDB::bind_method("get_used_rect", &Image::get_used_rect);
	ClassDB::bind_method("get_rect", &Image::get_rect);
	ClassDB::bind_method("copy_from", &Image::copy_internals_from);
	ClassDB::bind_method("_set_data", &Image::_set_data);
	ClassDB::bind_method("_get_data", &Image::_get_data);
	ClassDB::bind_method("lock", &Image::lock);
	ClassDB::bind_method("unlock", &Image::unlock);
	ClassDB::bind_method("get_pixelv", &Image::get_pixelv);
	ClassDB::bind_method("get_pixel", &Image::get_pixel);
	ClassDB::bind_method("set_pixelv", &Image::set_pixelv);
	ClassDB::bind_method("set_pixel", &Image::set_pixel);
	ClassDB::bind_method("load_png_from_buffer", &Image::load_png_from_buffer);
	ClassDB::bind_method("load_jpg_from_buffer", &Image::load_jpg_from_buffer);
	ClassDB::bind_method("load_webp_from_buffer", &Image::load_webp_from_buffer);

	// Gives the image its saved form through _get_data and _set_data. The usage flag is storage
	// alone, so the property is written to files but not offered for editing.
	ADD_PROPERTY(PropertyInfo(Variant::DICTIONARY, "data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_STORAGE), "_set_data", "_get_data");

	BIND_CONSTANT(MAX_WIDTH);
	BIND_CONSTANT(MAX_HEIGHT);

	BIND_ENUM_CONSTANT(FORMAT_L8);
	BIND_ENUM_CONSTANT(FORMAT_LA8);
	BIND_ENUM_CONSTANT(FORMAT_R8);
	BIND_ENUM_CONSTANT(FORMAT_RG8);
	BIND_ENUM_CONSTANT(FORMAT_RGB8);
	BIND_ENUM_CONSTANT(FORMAT_RGBA8);
	BIND_ENUM_CONSTANT(FORMAT_RGBA4444);
	BIND_ENUM_CONSTANT(FORMAT_RGBA5551);
	BIND_ENUM_CONSTANT(FORMAT_RF);
	BIND_ENUM_CONSTANT(FORMAT_RGF);
	BIND_ENUM_CONSTANT(FORMAT_RGBF);
	BIND_ENUM_CONSTANT(FORMAT_RGBAF);
	BIND_ENUM_CONSTANT(FORMAT_RH);
	BIND_ENUM_CONSTANT(FORMAT_RGH);
	BIND_ENUM_CONSTANT(FORMAT_RGBH);
	BIND_ENUM_CONSTANT(FORMAT_RGBAH);
	BIND_ENUM_CONSTANT(FORMAT_RGBE9995);
	BIND_ENUM_CONSTANT(FORMAT_DXT1);
	BIND_ENUM_CONSTANT(FORMAT_DXT3);
	BIND_ENUM_CONSTANT(FORMAT_DXT5);
	BIND_ENUM_CONSTANT(FORMAT_RGTC_R);
	BIND_ENUM_CONSTANT(FORMAT_RGTC_RG);
	BIND_ENUM_CONSTANT(FORMAT_BPTC_RGBA);
	BIND_ENUM_CONSTANT(FORMAT_BPTC_RGBF);
	BIND_ENUM_CONSTANT(FORMAT_BPTC_RGBFU);
	BIND_ENUM_CONSTANT(FORMAT_PVRTC2);
	BIND_ENUM_CONSTANT(FORMAT_PVRTC2A);
	BIND_ENUM_CONSTANT(FORMAT_PVRTC4);
	BIND_ENUM_CONSTANT(FORMAT_PVRTC4A);
	BIND_ENUM_CONSTANT(FORMAT_ETC);
	BIND_ENUM_CONSTANT(FORMAT_ETC2_R11);
	BIND_ENUM_CONSTANT(FORMAT_ETC2_R11S);
	BIND_ENUM_CONSTANT(FORMAT_ETC2_RG11);
	BIND_ENUM_CONSTANT(FORMAT_ETC2_RG11S);
	BIND_ENUM_CONSTANT(FORMAT_ETC2_RGB8);
	BIND_ENUM_CONSTANT(FORMAT_ETC2_RGBA8);
	BIND_ENUM_CONSTANT(FORMAT_ETC2_RGB8A1);
	BIND_ENUM_CONSTANT(FORMAT_MAX);

	BIND_ENUM_CONSTANT(INTERPOLATE_NEAREST);
	BIND_ENUM_CONSTANT(INTERPOLATE_BILINEAR);
	BIND_ENUM_CONSTANT(INTERPOLATE_CUBIC);
	BIND_ENUM_CONSTANT(INTERPOLATE_TRILINEAR);

	BIND_ENUM_CONSTANT(ALPHA_NONE);
	BIND_ENUM_CONSTANT(ALPHA_BIT);
	BIND_ENUM_CONSTANT(ALPHA_BLEND);

	BIND_ENUM_CONSTANT(COMPRESS_S3TC);
	BIND_ENUM_CONSTANT(COMPRESS_PVRTC2);
	BIND_ENUM_CONSTANT(COMPRESS_PVRTC4);
	BIND_ENUM_CONSTANT(COMPRESS_ETC);
	BIND_ENUM_CONSTANT(COMPRESS_ETC2);

	BIND_ENUM_CONSTANT(COMPRESS_SOURCE_GENERIC);
	BIND_ENUM_CONSTANT(COMPRESS_SOURCE_SRGB);
	BIND_ENUM_CONSTANT(COMPRESS_SOURCE_NORMAL);
}
