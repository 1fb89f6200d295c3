// Editing, analysis, halving and doubling of Image.

#include "core/image.h"

#include "core/error_macros.h"
#include "core/hq2x.h"
#include "core/math/math_funcs.h"
#include "core/math/vector3.h"
#include "core/vector.h"

#include <cmath>
#include <string.h>

// ---------------------------------------------------------------------------
// Rectangles

bool Image::_place_rect(const Ref<Image> &p_src, const Rect2 &p_src_rect, const Vector2 &p_dest, Rect2i &r_src, Rect2i &r_dest) const {
	// The window is truncated to whole pixels and cut to the source, so a window hanging over an
	// edge loses the part outside.
	Rect2i clipped_src_rect = Rect2i(0, 0, p_src->width, p_src->height).clip(Rect2i(p_src_rect.position.x, p_src_rect.position.y, p_src_rect.size.x, p_src_rect.size.y));
	// A negative destination replaces the start of the window (it does not
	// advance it): callers place pieces by this rule.
	if (p_dest.x < 0) {
		// Only the start changes here, not the size. With a 10-wide window at 0 and p_dest.x = -3,
		// reading starts at column 3, and the clip against this image below leaves 7 columns,
		// landing at 0.
		clipped_src_rect.position.x = ABS(p_dest.x);
	}
	if (p_dest.y < 0) {
		clipped_src_rect.position.y = ABS(p_dest.y);
	}
	if (clipped_src_rect.size.x <= 0 || clipped_src_rect.size.y <= 0) {
		return false;
	}
	// Clipping removed the columns and rows left of or above the source, so the landing point
	// moves by as much: a window starting at x = -2 and sent to 5 lands at 7.
	const Vector2 dest = p_dest - Vector2(MIN(0, p_src_rect.position.x), MIN(0, p_src_rect.position.y));
	Rect2i dest_rect = Rect2i(0, 0, width, height).clip(Rect2i((int)dest.x, (int)dest.y, clipped_src_rect.size.x, clipped_src_rect.size.y));
	// The replaced start may leave too few source pixels for the window:
	// never read past the source.
	dest_rect.size.x = MIN(dest_rect.size.x, p_src->width - clipped_src_rect.position.x);
	dest_rect.size.y = MIN(dest_rect.size.y, p_src->height - clipped_src_rect.position.y);
	// The size in r_src can stay larger than the area to copy, since only dest_rect is cut against
	// both images. Callers loop over the size of r_dest and take just the position from r_src.
	r_src = clipped_src_rect;
	r_dest = dest_rect;
	// A replaced start beyond the source makes the size zero or negative, which is answered as
	// nothing to do.
	return dest_rect.size.x > 0 && dest_rect.size.y > 0;
}

// Copies raw bytes without decoding colours, so both images must share one plain format; the
// public wrappers check that first. Only level 0 is written, and an existing mipmap chain keeps
// its bytes.
void Image::_blit_pixels(Ref<Image> p_src, Ref<Image> p_mask, const Rect2 &p_src_rect, const Vector2 &p_dest) {
	Rect2i src_rect, dest_rect;
	if (!_place_rect(p_src, p_src_rect, p_dest, src_rect, dest_rect)) {
		return;
	}
	PoolVector<uint8_t>::Write wp = data.write();
	uint8_t *dst_data_ptr = wp.ptr();
	PoolVector<uint8_t>::Read rp = p_src->data.read();
	const uint8_t *src_data_ptr = rp.ptr();
	const int pixel_size = get_format_pixel_size(format);

	// get_pixel works on a locked image, and the mask is the one image here read through it.
	// Source and destination go through their own byte accesses.
	if (p_mask.is_valid()) {
		p_mask->lock();
	}
	for (int i = 0; i < dest_rect.size.y; i++) {
		for (int j = 0; j < dest_rect.size.x; j++) {
			const int src_x = src_rect.position.x + j;
			const int src_y = src_rect.position.y + i;
			// The mask is looked up at the source position, not the destination, which is why its
			// size must equal the source's. Alpha is a plain switch: exactly 0 skips the pixel,
			// anything above copies it whole.
			if (p_mask.is_valid() && p_mask->get_pixel(src_x, src_y).a == 0) {
				continue;
			}
			const int dst_x = dest_rect.position.x + j;
			const int dst_y = dest_rect.position.y + i;
			// Rows are stepped by each image's own width, as the two images may differ in size.
			memcpy(&dst_data_ptr[(dst_y * width + dst_x) * pixel_size], &src_data_ptr[(src_y * p_src->width + src_x) * pixel_size], pixel_size);
		}
	}
	if (p_mask.is_valid()) {
		p_mask->unlock();
	}
}

void Image::blit_rect(const Ref<Image> &p_src, const Rect2 &p_src_rect, const Point2 &p_dest) {
	FAIL_IF(p_src.is_null());
	const int dsize = data.size();
	const int srcdsize = p_src->data.size();
	FAIL_IF(dsize == 0);
	FAIL_IF(srcdsize == 0);
	FAIL_IF(format != p_src->format);
	// The byte arithmetic counts whole pixels, which block formats lack.
	FAIL_IF(!_can_modify(format));
	FAIL_IF(is_locked());
	_blit_pixels(p_src, Ref<Image>(), p_src_rect, p_dest);
}

void Image::blit_rect_mask(const Ref<Image> &p_src, const Ref<Image> &p_mask, const Rect2 &p_src_rect, const Point2 &p_dest) {
	FAIL_IF(p_src.is_null());
	FAIL_IF(p_mask.is_null());
	const int dsize = data.size();
	const int srcdsize = p_src->data.size();
	const int maskdsize = p_mask->data.size();
	FAIL_IF(dsize == 0);
	FAIL_IF(srcdsize == 0);
	FAIL_IF(maskdsize == 0);
	FAIL_IF(p_src->width != p_mask->width);
	FAIL_IF(p_src->height != p_mask->height);
	FAIL_IF(format != p_src->format);
	FAIL_IF(!_can_modify(format));
	FAIL_IF(is_locked());
	_blit_pixels(p_src, p_mask, p_src_rect, p_dest);
}

// Composites decoded colours through get_pixel and set_pixel, unlike the byte copy of
// _blit_pixels. It takes the pixel lock itself, and since locks are not counted, a lock the caller
// held on these images is released at the end.
void Image::_blend_pixels(Ref<Image> p_src, Ref<Image> p_mask, const Rect2 &p_src_rect, const Vector2 &p_dest) {
	Rect2i src_rect, dest_rect;
	if (!_place_rect(p_src, p_src_rect, p_dest, src_rect, dest_rect)) {
		return;
	}
	lock();
	Image *src = p_src.ptr();
	// Blending an image onto itself reads through the same lock.
	if (src != this) {
		src->lock();
	}
	// A mask that is also the source or the destination already has its lock, and the matching
	// test below keeps it from being unlocked twice.
	if (p_mask.is_valid() && p_mask.ptr() != this && p_mask.ptr() != src) {
		p_mask->lock();
	}
	for (int i = 0; i < dest_rect.size.y; i++) {
		for (int j = 0; j < dest_rect.size.x; j++) {
			const int src_x = src_rect.position.x + j;
			const int src_y = src_rect.position.y + i;
			if (p_mask.is_valid() && p_mask->get_pixel(src_x, src_y).a == 0) {
				continue;
			}
			const int dst_x = dest_rect.position.x + j;
			const int dst_y = dest_rect.position.y + i;
			const Color sc = src->get_pixel(src_x, src_y);
			const Color dc = get_pixel(dst_x, dst_y);
			// k is the share of the destination that shows through the source. Half-transparent
			// white (alpha 0.5) over opaque black gives k = 0.5, each colour channel 0.5 and alpha
			// 1.
			const double k = (1.0 - (double)sc.a) * dc.a;
			Color out;
			out.r = (float)(k * dc.r + (double)sc.a * sc.r);
			out.g = (float)(k * dc.g + (double)sc.a * sc.g);
			out.b = (float)(k * dc.b + (double)sc.a * sc.b);
			out.a = (float)((double)sc.a + k);
			set_pixel(dst_x, dst_y, out);
		}
	}
	if (p_mask.is_valid() && p_mask.ptr() != this && p_mask.ptr() != src) {
		p_mask->unlock();
	}
	if (src != this) {
		src->unlock();
	}
	unlock();
}

void Image::blend_rect(const Ref<Image> &p_src, const Rect2 &p_src_rect, const Point2 &p_dest) {
	FAIL_IF(p_src.is_null());
	const int dsize = data.size();
	const int srcdsize = p_src->data.size();
	FAIL_IF(dsize == 0);
	FAIL_IF(srcdsize == 0);
	FAIL_IF(format != p_src->format);
	// Refused once here rather than by every pixel access of the blend.
	FAIL_IF(!_can_modify(format));
	_blend_pixels(p_src, Ref<Image>(), p_src_rect, p_dest);
}

void Image::blend_rect_mask(const Ref<Image> &p_src, const Ref<Image> &p_mask, const Rect2 &p_src_rect, const Point2 &p_dest) {
	FAIL_IF(p_src.is_null());
	FAIL_IF(p_mask.is_null());
	const int dsize = data.size();
	const int srcdsize = p_src->data.size();
	const int maskdsize = p_mask->data.size();
	FAIL_IF(dsize == 0);
	FAIL_IF(srcdsize == 0);
	FAIL_IF(maskdsize == 0);
	// The mask is indexed with source coordinates, so a different size would put reads outside it.
	FAIL_IF(p_src->width != p_mask->width);
	FAIL_IF(p_src->height != p_mask->height);
	FAIL_IF(format != p_src->format);
	FAIL_IF(!_can_modify(format));
	_blend_pixels(p_src, p_mask, p_src_rect, p_dest);
}

// The copy has the size of p_area truncated to whole pixels and the format of this image. Parts of
// the area outside this image leave the new pixels as the constructor made them.
Ref<Image> Image::get_rect(const Rect2 &p_area) const {
	Ref<Image> img = memnew(Image((int)p_area.size.x, (int)p_area.size.y, mipmaps, format));
	// The cast drops const because Ref holds a mutable pointer; the blit only reads from its
	// source.
	img->blit_rect(Ref<Image>((Image *)this), p_area, Point2(0, 0));
	return img;
}

// Encodes the colour once through set_pixel, then repeats the resulting bytes over the rest of
// level 0, so one loop serves every plain format.
void Image::fill(const Color &p_color) {
	FAIL_IF(!_can_modify(format));
	lock();
	// The lock may not have been taken, and without it there is no pointer to write through.
	if (!is_locked()) {
		return;
	}
	set_pixel(0, 0, p_color);
	uint8_t *ptr = write_lock.ptr();
	const int pixel_size = get_format_pixel_size(format);
	const int count = width * height;
	for (int i = 1; i < count; i++) {
		memcpy(ptr + i * pixel_size, ptr, pixel_size);
	}
	// This also ends a lock that the caller took before the call.
	unlock();
}

// ---------------------------------------------------------------------------
// Mirroring and cropping

void Image::flip_x() {
	if (!_can_modify(format)) {
		FAIL_NOW();
	}
	if (_locked_refusal()) {
		return;
	}
	// Remembered before clear_mipmaps resets the flag. Only level 0 is mirrored, and the chain is
	// rebuilt from it afterwards.
	const bool used_mipmaps = has_mipmaps();
	if (used_mipmaps) {
		clear_mipmaps();
	}
	{
		// The inner block closes the write access before generate_mipmaps has to resize the byte
		// array.
		PoolVector<uint8_t>::Write wp = data.write();
		uint8_t *w_ptr = wp.ptr();
		const int pixel_size = get_format_pixel_size(format);
		// Room for the largest plain pixel, four 32-bit floats of RGBAF.
		uint8_t tmp[16];
		for (int y = 0; y < height; y++) {
			// Swapping stops at the middle: with width 5, columns 0 and 1 trade places with 4 and
			// 3, and column 2 stays.
			for (int x = 0; x < width / 2; x++) {
				uint8_t *a = &w_ptr[(y * width + x) * pixel_size];
				uint8_t *b = &w_ptr[(y * width + width - x - 1) * pixel_size];
				memcpy(tmp, a, pixel_size);
				memcpy(a, b, pixel_size);
				memcpy(b, tmp, pixel_size);
			}
		}
	}
	if (used_mipmaps) {
		generate_mipmaps();
	}
}

void Image::flip_y() {
	if (!_can_modify(format)) {
		FAIL_NOW();
	}
	if (_locked_refusal()) {
		return;
	}
	const bool used_mipmaps = has_mipmaps();
	if (used_mipmaps) {
		clear_mipmaps();
	}
	{
		PoolVector<uint8_t>::Write wp = data.write();
		uint8_t *w_ptr = wp.ptr();
		const int row_size = get_format_pixel_size(format) * width;
		// One row of scratch space is enough, because rows are swapped in pairs from the outside
		// in. With an odd height the middle row stays put.
		Vector<uint8_t> tmp;
		FAIL_IF(tmp.resize(row_size) != OK);
		for (int y = 0; y < height / 2; y++) {
			uint8_t *a = &w_ptr[y * row_size];
			uint8_t *b = &w_ptr[(height - y - 1) * row_size];
			memcpy(tmp.ptrw(), a, row_size);
			memcpy(a, b, row_size);
			memcpy(b, tmp.ptr(), row_size);
		}
	}
	if (used_mipmaps) {
		generate_mipmaps();
	}
}

// Builds the window in a separate image and then takes over its contents. The window may reach
// past this image up to the maximum size, so a crop can also enlarge.
void Image::crop_from_point(int p_x, int p_y, int p_width, int p_height) {
	if (!_can_modify(format)) {
		FAIL_NOW();
	}
	FAIL_IF(p_x < 0);
	FAIL_IF(p_y < 0);
	FAIL_IF(p_width <= 0);
	FAIL_IF(p_height <= 0);
	FAIL_IF(p_x + p_width > MAX_WIDTH);
	FAIL_IF(p_y + p_height > MAX_HEIGHT);
	// Nothing would change, so this returns ahead of the lock test and succeeds even while pixels
	// are locked.
	if (p_width == width && p_height == height && p_x == 0 && p_y == 0) {
		return;
	}
	if (_locked_refusal()) {
		return;
	}

	const bool gen_mipmaps = mipmaps;
	// Created without a chain; the levels are generated once the pixels of level 0 are in place.
	Image dst(p_width, p_height, false, format);
	{
		PoolVector<uint8_t>::Read r = data.read();
		PoolVector<uint8_t>::Write w = dst.data.write();
		const int pixel_size = get_format_pixel_size(format);
		for (int y = p_y; y < p_y + p_height; y++) {
			for (int x = p_x; x < p_x + p_width; x++) {
				// Positions outside the old image are skipped and keep the bytes the new image was
				// created with.
				if (y < height && x < width) {
					memcpy(&w[((y - p_y) * p_width + x - p_x) * pixel_size], &r[(y * width + x) * pixel_size], pixel_size);
				}
			}
		}
	}
	if (gen_mipmaps) {
		dst.generate_mipmaps();
	}
	// The replacement comes last, with the chain already built, so this image keeps its old
	// contents until the new ones are complete.
	_copy_internals_from(dst);
}

void Image::crop(int p_width, int p_height) {
	crop_from_point(0, 0, p_width, p_height);
}

// ---------------------------------------------------------------------------
// Alpha and colour spaces

void Image::premultiply_alpha() {
	// Other formats are left as they are, without a report.
	if (data.size() == 0 || format != FORMAT_RGBA8) {
		return;
	}
	PoolVector<uint8_t>::Write wp = data.write();
	uint8_t *ptr = wp.ptr();
	// Covers level 0 only. A second call would multiply by alpha again, as nothing records that
	// the image is already premultiplied.
	for (int i = 0; i < width * height; i++) {
		uint8_t *p = &ptr[i * 4];
		// The shift divides by 256: 200 at alpha 128 becomes 25600 >> 8 = 100, and 255 at alpha
		// 255 gives 254. The product is at most 65025.
		p[0] = (uint16_t(p[0]) * uint16_t(p[3])) >> 8;
		p[1] = (uint16_t(p[1]) * uint16_t(p[3])) >> 8;
		p[2] = (uint16_t(p[2]) * uint16_t(p[3])) >> 8;
	}
}

// Pixels below this alpha take the colour of the nearest one at or above it.
static const int ALPHA_EDGE_THRESHOLD = 20;
// How far (in pixels each way) the colour is looked for.
static const int ALPHA_EDGE_RADIUS = 4;

// Replaces the colour of nearly transparent pixels in level 0 and leaves their alpha alone.
// Searching the old bytes keeps a colour just filled in from spreading on to its neighbours.
void Image::fix_alpha_edges() {
	if (data.size() == 0 || format != FORMAT_RGBA8) {
		return;
	}
	const PoolVector<uint8_t> dcopy = data;
	PoolVector<uint8_t>::Read rp = dcopy.read();
	const uint8_t *srcptr = rp.ptr();
	// Writing makes data its own copy, so the searches read the old bytes.
	PoolVector<uint8_t>::Write wp = data.write();
	uint8_t *data_ptr = wp.ptr();

	for (int i = 0; i < height; i++) {
		for (int j = 0; j < width; j++) {
			uint8_t *rptr = &data_ptr[(i * width + j) * 4];
			if (rptr[3] >= ALPHA_EDGE_THRESHOLD) {
				continue;
			}
			int closest_dist = 0x7FFFFFFF;
			const uint8_t *closest = nullptr;
			// The search square is 9 × 9 pixels around the current one, cut at the image borders.
			const int from_x = MAX(0, j - ALPHA_EDGE_RADIUS);
			const int from_y = MAX(0, i - ALPHA_EDGE_RADIUS);
			const int to_x = MIN(width - 1, j + ALPHA_EDGE_RADIUS);
			const int to_y = MIN(height - 1, i + ALPHA_EDGE_RADIUS);
			for (int k = from_y; k <= to_y; k++) {
				for (int l = from_x; l <= to_x; l++) {
					const int dy = i - k;
					const int dx = j - l;
					const int dist = dy * dy + dx * dx;
					// Squared distances order the same way as real ones, so no root is needed. On
					// a tie the first candidate in row order wins.
					if (dist >= closest_dist) {
						continue;
					}
					const uint8_t *rp2 = &srcptr[(k * width + l) << 2];
					if (rp2[3] < ALPHA_EDGE_THRESHOLD) {
						continue;
					}
					closest_dist = dist;
					closest = rp2;
				}
			}
			// With no opaque enough pixel in reach, the old colour stays.
			if (closest) {
				rptr[0] = closest[0];
				rptr[1] = closest[1];
				rptr[2] = closest[2];
			}
		}
	}
}

// Treats each colour as a packed direction and scales it to length 1; alpha passes through. The
// chain is dropped first and rebuilt last, so the smaller levels derive from the corrected pixels.
void Image::normalize() {
	const bool used_mipmaps = has_mipmaps();
	if (used_mipmaps) {
		clear_mipmaps();
	}
	lock();
	if (is_locked()) {
		for (int y = 0; y < height; y++) {
			for (int x = 0; x < width; x++) {
				Color c = get_pixel(x, y);
				// Maps 0..1 to -1..1. A colour of (0.75, 0.5, 0.5) becomes (0.5, 0, 0), is
				// stretched to (1, 0, 0) and is stored as (1, 0.5, 0.5).
				Vector3 v(c.r * 2.0 - 1.0, c.g * 2.0 - 1.0, c.b * 2.0 - 1.0);
				// A zero vector has no direction to scale; it is written back as 0.5 in each
				// channel, its own packed form.
				if (v.length() == 0) {
					c.r = c.g = c.b = 0.5;
				} else {
					v.normalize();
					v += Vector3(1, 1, 1);
					v *= 0.5;
					c.r = v.x;
					c.g = v.y;
					c.b = v.z;
				}
				set_pixel(x, y, c);
			}
		}
		// Must come before generate_mipmaps, since replacing or resizing the bytes is refused
		// while the lock is held.
		unlock();
	}
	if (used_mipmaps) {
		// Averaging unit vectors shortens them, so the levels are renormalized as they are built.
		generate_mipmaps(true);
	}
}

// Packs X and Y of a normal map into two channels: green ends up as luminance and red as alpha.
// Blue is discarded.
void Image::normalmap_to_xy() {
	FAIL_IF(!_can_modify(format));
	convert(FORMAT_RGBA8);
	// The conversion may not have happened, and the byte shuffle below relies on four bytes per
	// pixel.
	if (format != FORMAT_RGBA8) {
		return;
	}
	{
		// Counted from the whole array, so the mipmap levels are rearranged along with level 0.
		const int len = data.size() / 4;
		PoolVector<uint8_t>::Write wp = data.write();
		uint8_t *data_ptr = wp.ptr();
		for (int i = 0; i < len; i++) {
			// Red has to be saved before the next line overwrites it. (10, 20, 30, 255) becomes
			// (20, 20, 20, 10), and equal colour bytes let the LA8 conversion keep 20 as luminance
			// and 10 as alpha.
			data_ptr[(i << 2) + 3] = data_ptr[(i << 2) + 0]; // Red to alpha.
			data_ptr[(i << 2) + 0] = data_ptr[(i << 2) + 1]; // Green to red.
			data_ptr[(i << 2) + 2] = data_ptr[(i << 2) + 1]; // Green to blue.
		}
	}
	convert(FORMAT_LA8);
}

// Reads the image as heights and derives each normal from the slope towards the right and lower
// neighbours. The result goes to a separate buffer, because later pixels still need the original
// heights.
void Image::bumpmap_to_normalmap(float p_bump_scale) {
	FAIL_IF(!_can_modify(format));
	// A NaN or infinite scale makes every normal NaN, which no byte holds.
	FAIL_IF(!std::isfinite(p_bump_scale));
	if (_locked_refusal()) {
		return;
	}
	// The result holds level 0 only; the chain is rebuilt from it.
	const bool used_mipmaps = mipmaps;
	clear_mipmaps();
	// One float per pixel lets the loop below index the bytes directly as heights.
	convert(FORMAT_RF);
	if (format != FORMAT_RF) {
		return;
	}

	PoolVector<uint8_t> result_image;
	FAIL_IF(result_image.resize(width * height * 4) != OK);
	{
		PoolVector<uint8_t>::Read rp = data.read();
		PoolVector<uint8_t>::Write wp = result_image.write();
		const float *read_ptr = (const float *)rp.ptr();
		uint8_t *write_ptr = wp.ptr();
		for (int ty = 0; ty < height; ty++) {
			// The last row and column take their neighbour from the opposite edge, so the normals
			// of a tiled texture continue across the seam.
			const int py = ty + 1 < height ? ty + 1 : 0;
			for (int tx = 0; tx < width; tx++) {
				const int px = tx + 1 < width ? tx + 1 : 0;
				const float here = read_ptr[ty * width + tx];
				const float to_right = read_ptr[ty * width + px];
				const float to_bottom = read_ptr[py * width + tx];
				const Vector3 up = Vector3(0, 1, (here - to_bottom) * p_bump_scale);
				const Vector3 across = Vector3(1, 0, (to_right - here) * p_bump_scale);
				// The cross product is (-rise to the right, -(here - below), 1) with both
				// differences scaled. Its z is 1 before normalizing, so the length cannot be zero.
				Vector3 normal = across.cross(up);
				normal.normalize();
				uint8_t *out = write_ptr + ((ty * width + tx) << 2);
				// Packs -1..1 into 0..255 by truncation. Flat ground gives (127, 127, 255); a rise
				// of 1 to the right at scale 1 gives (37, 127, 217).
				out[0] = (uint8_t)((normal.x + 1.0f) * 127.5f);
				out[1] = (uint8_t)((normal.y + 1.0f) * 127.5f);
				out[2] = (uint8_t)((normal.z + 1.0f) * 127.5f);
				out[3] = 255;
			}
		}
	}
	// Format and bytes change together, since the buffer is already laid out as RGBA8 and needs no
	// conversion.
	format = FORMAT_RGBA8;
	data = result_image;
	if (used_mipmaps) {
		generate_mipmaps();
	}
}

// Decodes the colour bytes in place through a lookup table and leaves alpha alone. Calling it
// twice darkens the image twice, as the format does not record the colour space.
void Image::srgb_to_linear() {
	if (data.size() == 0) {
		return;
	}
	FAIL_IF(format != FORMAT_RGB8 && format != FORMAT_RGBA8);

	static uint8_t srgb2lin[256];
	static bool srgb2lin_ready = false;
	if (!srgb2lin_ready) {
		// Benign if two threads fill it at once: both write the same values.
		for (int i = 0; i < 256; i++) {
			const double c = i / 255.0;
			// The standard sRGB curve, with its straight piece near black. Byte 128 is about
			// 0.502, which becomes about 0.216 and is stored as 55.
			const double l = c <= 0.04045 ? c / 12.92 : pow((c + 0.055) / 1.055, 2.4);
			srgb2lin[i] = (uint8_t)floor(255.0 * l);
		}
		// Set only after the loop, so a later call finds a filled table.
		srgb2lin_ready = true;
	}

	PoolVector<uint8_t>::Write wp = data.write();
	uint8_t *data_ptr = wp.ptr();
	const int pixel_size = format == FORMAT_RGBA8 ? 4 : 3;
	// Taken from the array size, so all mipmap levels are converted and the chain needs no
	// rebuild.
	const int count = data.size() / pixel_size;
	for (int i = 0; i < count; i++) {
		data_ptr[i * pixel_size + 0] = srgb2lin[data_ptr[i * pixel_size + 0]];
		data_ptr[i * pixel_size + 1] = srgb2lin[data_ptr[i * pixel_size + 1]];
		data_ptr[i * pixel_size + 2] = srgb2lin[data_ptr[i * pixel_size + 2]];
	}
}

// The inverse sRGB curve on floats: 0.5 becomes about 0.735. Inputs above 1 are not clamped here.
static float _linear_to_srgb(float p_value) {
	return p_value < 0.0031308f ? p_value * 12.92f : (float)(1.055 * powf(p_value, 1.0f / 2.4f) - 0.055);
}

// Returns a new RGB8 image and leaves the pixels of this one unchanged. An empty image gives a
// null reference without a report; a wrong format gives one with a report.
Ref<Image> Image::rgbe_to_srgb() {
	if (data.size() == 0) {
		return Ref<Image>();
	}
	FAIL_IF_V(format != FORMAT_RGBE9995, Ref<Image>());

	Ref<Image> new_image = memnew(Image(width, height, false, FORMAT_RGB8));
	lock();
	new_image->lock();
	for (int row = 0; row < height; row++) {
		for (int col = 0; col < width; col++) {
			const Color c = get_pixel(col, row);
			new_image->set_pixel(col, row, Color(_linear_to_srgb(c.r), _linear_to_srgb(c.g), _linear_to_srgb(c.b), c.a));
		}
	}
	unlock();
	new_image->unlock();
	// The levels are averaged anew from the converted level 0, not converted one by one.
	if (has_mipmaps()) {
		new_image->generate_mipmaps();
	}
	return new_image;
}

// ---------------------------------------------------------------------------
// Analysis

Rect2 Image::get_used_rect() const {
	// Only these two formats are searched for transparency; the rest count as used over their full
	// size.
	if (format != FORMAT_LA8 && format != FORMAT_RGBA8) {
		return Rect2(Point2(), Size2(width, height));
	}
	const int len = data.size();
	if (len == 0) {
		return Rect2();
	}
	PoolVector<uint8_t>::Read rp = data.read();
	const uint8_t *ptr = rp.ptr();
	const int pixel_size = get_format_pixel_size(format);
	// Both starting minimums lie above any possible coordinate, and the maximum of -1 doubles as
	// the sign that no pixel was found.
	int minx = 0xFFFFFF, miny = 0xFFFFFFF;
	int maxx = -1, maxy = -1;
	for (int j = 0; j < height; j++) {
		for (int i = 0; i < width; i++) {
			// Alpha is the last byte of the pixel in both formats. Values up to 2 count as empty.
			if (ptr[(j * width + i) * pixel_size + pixel_size - 1] <= 2) {
				continue;
			}
			minx = MIN(i, minx);
			maxx = MAX(i, maxx);
			miny = MIN(j, miny);
			maxy = MAX(j, maxy);
		}
	}
	if (maxx == -1) {
		return Rect2();
	}
	// Both ends are inclusive, hence the + 1: used columns 3 to 7 give a width of 5.
	return Rect2(minx, miny, maxx - minx + 1, maxy - miny + 1);
}

Image::AlphaMode Image::detect_alpha() const {
	const int len = data.size();
	if (len == 0) {
		return ALPHA_NONE;
	}
	// Block formats are judged by their format alone, without decoding the pixels.
	if (format == FORMAT_DXT3 || format == FORMAT_DXT5 || format == FORMAT_PVRTC2A || format == FORMAT_PVRTC4A) {
		return ALPHA_BLEND;
	}
	if (format != FORMAT_LA8 && format != FORMAT_RGBA8) {
		return ALPHA_NONE;
	}
	const int pixel_size = get_format_pixel_size(format);
	// Limited to level 0, because averaged levels would bring in intermediate alpha that the
	// picture itself lacks.
	const int count = int(_get_level_size(width, height, format) / pixel_size);
	PoolVector<uint8_t>::Read rp = data.read();
	const uint8_t *ptr = rp.ptr();
	bool bit = false;
	for (int i = 0; i < count; i++) {
		const uint8_t a = ptr[i * pixel_size + pixel_size - 1];
		// Values 0 and 1 count as clear, 254 and 255 as opaque. An image of just those is
		// ALPHA_BIT if some pixel is clear, while a single 128 settles it as ALPHA_BLEND at once.
		if (a < 2) {
			bit = true;
		} else if (a < 254) {
			return ALPHA_BLEND;
		}
	}
	return bit ? ALPHA_BIT : ALPHA_NONE;
}

bool Image::is_invisible() const {
	if (format == FORMAT_L8 || format == FORMAT_RG8 || format == FORMAT_RGB8) {
		return false;
	}
	const int len = data.size();
	if (len == 0) {
		return true;
	}
	if (format == FORMAT_LA8 || format == FORMAT_RGBA8) {
		const int pixel_size = get_format_pixel_size(format);
		const int count = int(_get_level_size(width, height, format) / pixel_size);
		PoolVector<uint8_t>::Read rp = data.read();
		const uint8_t *ptr = rp.ptr();
		for (int i = 0; i < count; i++) {
			// Stricter than get_used_rect: an alpha of 1 is enough to make the image visible.
			if (ptr[i * pixel_size + pixel_size - 1] != 0) {
				return false;
			}
		}
		return true;
	}
	// These may hold transparency but are not decoded, so they are reported as visible.
	if (format == FORMAT_DXT3 || format == FORMAT_DXT5 || format == FORMAT_PVRTC2A || format == FORMAT_PVRTC4A) {
		return false;
	}
	return true;
}

Image::DetectedChannels Image::get_detected_channels() {
	FAIL_IF_V(data.size() == 0, DETECTED_RGBA);
	FAIL_IF_V(is_compressed(), DETECTED_RGBA);
	bool r = false, g = false, b = false, a = false, c = false;
	lock();
	for (int i = 0; i < width; i++) {
		for (int j = 0; j < height; j++) {
			const Color col = get_pixel(i, j);
			// The small margins ignore rounding noise near 0 and near full alpha.
			if (col.r > 0.001) {
				r = true;
			}
			if (col.g > 0.001) {
				g = true;
			}
			if (col.b > 0.001) {
				b = true;
			}
			if (col.a < 0.999) {
				a = true;
			}
			// c records that some pixel is not grey. The comparison is exact, so a minimal
			// difference between channels counts as colour.
			if (col.r != col.b || col.r != col.g) {
				c = true;
			}
		}
	}
	unlock();

	// Grey is tested first, since a grey picture also sets r, g and b. An opaque pure red image
	// gets past both grey tests and ends as DETECTED_R.
	if (!c && !a) {
		return DETECTED_L;
	}
	if (!c && a) {
		return DETECTED_LA;
	}
	if (r && !g && !b && !a) {
		return DETECTED_R;
	}
	if (r && g && !b && !a) {
		return DETECTED_RG;
	}
	if (r && g && b && !a) {
		return DETECTED_RGB;
	}
	// Takes what no narrower layout fits: coloured pictures with alpha, and ones such as pure
	// green, where a channel before the last used one is empty.
	return DETECTED_RGBA;
}

// Converts to the smallest 8-bit format that fits the detected channels. Images in float formats
// are brought to 8 bits per channel too.
void Image::optimize_channels() {
	switch (get_detected_channels()) {
		case DETECTED_L:
			convert(FORMAT_L8);
			break;
		case DETECTED_LA:
			convert(FORMAT_LA8);
			break;
		case DETECTED_R:
			convert(FORMAT_R8);
			break;
		case DETECTED_RG:
			convert(FORMAT_RG8);
			break;
		case DETECTED_RGB:
			convert(FORMAT_RGB8);
			break;
		case DETECTED_RGBA:
			convert(FORMAT_RGBA8);
			break;
	}
}

// ---------------------------------------------------------------------------
// Halving and doubling

void Image::shrink_x2() {
	FAIL_IF(data.size() == 0);
	if (_locked_refusal()) {
		return;
	}
	if (mipmaps) {
		// Level 1 becomes level 0: the rest of the chain is taken as it is.
		const int ofs = get_mipmap_offset(1);
		if (ofs < 0) {
			return;
		}
		// An 8 × 8 L8 image with its chain holds 64 + 16 + 4 + 1 = 85 bytes. Level 1 starts at 64,
		// so 21 bytes remain.
		const int new_size = data.size() - ofs;
		PoolVector<uint8_t> new_img;
		FAIL_IF(new_img.resize(new_size) != OK);
		{
			PoolVector<uint8_t>::Write w = new_img.write();
			PoolVector<uint8_t>::Read r = data.read();
			memcpy(w.ptr(), &r[ofs], new_size);
		}
		// Sides stop at 1, matching how a long, narrow image shrinks along its chain. The mipmap
		// flag stays set, as the kept bytes still form a chain.
		width = MAX(width / 2, 1);
		height = MAX(height / 2, 1);
		data = new_img;
		return;
	}

	FAIL_IF(!_can_modify(format));
	// The averaging kernel writes at least one pixel; a side of 1 has no half.
	FAIL_IF(width < 2 || height < 2);
	// Odd sides round down, so a width of 5 becomes 2.
	const int new_w = width / 2;
	const int new_h = height / 2;
	PoolVector<uint8_t> new_img;
	FAIL_IF(new_img.resize(new_w * new_h * get_format_pixel_size(format)) != OK);
	{
		PoolVector<uint8_t>::Read r = data.read();
		PoolVector<uint8_t>::Write w = new_img.write();
		// Both helpers expect the size of the source level, so width and height must not be halved
		// until they have run.
		if (!_generate_level(format, r.ptr(), w.ptr(), width, height, false)) {
			_generate_level_by_pixels(format, r.ptr(), w.ptr(), width, height);
		}
	}
	width = new_w;
	height = new_h;
	data = new_img;
}

// hq2x thresholds: how far apart luma, U, V and alpha may be for two pixels
// to count as alike.
static const uint32_t HQ2X_LUMA_THRESHOLD = 48;
static const uint32_t HQ2X_U_THRESHOLD = 7;
static const uint32_t HQ2X_V_THRESHOLD = 6;
static const uint32_t HQ2X_ALPHA_THRESHOLD = 80;

void Image::expand_x2_hq2x() {
	FAIL_IF(!_can_modify(format));
	// Doubled sides must stay within the largest image.
	FAIL_IF(width > MAX_WIDTH / 2 || height > MAX_HEIGHT / 2);
	if (_locked_refusal()) {
		return;
	}

	const bool used_mipmaps = mipmaps;
	if (used_mipmaps) {
		clear_mipmaps();
	}
	// The format to return to after scaling, since the scaler works on 32-bit pixels.
	const Format current = format;
	if (current != FORMAT_RGBA8) {
		convert(FORMAT_RGBA8);
	}

	PoolVector<uint8_t> dest;
	// Four times the pixels at four bytes each. With sides limited to 8192 above, the product is
	// at most 1073741824 and fits an int.
	FAIL_IF(dest.resize(width * 2 * height * 2 * 4) != OK);
	{
		PoolVector<uint8_t>::Read r = data.read();
		PoolVector<uint8_t>::Write w = dest.write();
		hq2x_resize((const uint32_t *)r.ptr(), width, height, (uint32_t *)w.ptr(), HQ2X_LUMA_THRESHOLD, HQ2X_U_THRESHOLD, HQ2X_V_THRESHOLD, HQ2X_ALPHA_THRESHOLD, false, false);
	}
	// Size and bytes must agree before convert and generate_mipmaps run, as both work from the
	// image's current dimensions.
	width *= 2;
	height *= 2;
	data = dest;

	if (current != FORMAT_RGBA8) {
		convert(current);
	}
	if (used_mipmaps) {
		generate_mipmaps();
	}
}
