#include "scene/resources/yuv_to_rgba.h"

#include <array>

namespace yuv_to_rgba {

namespace {

// Rounds p_num / p_den to the nearest integer, halves up, in exact integers.
constexpr int64_t round_ratio(int64_t p_num, int64_t p_den) {
	int64_t n = 2 * p_num + p_den;
	int64_t d = 2 * p_den;
	return n >= 0 ? n / d : -((-n + d - 1) / d);
}

// The BT.601 coefficients in thousandths: R = 1.164 y + 1.596 Cr',
// G = 1.164 y - 0.813 Cr' - 0.391 Cb', B = 1.164 y + 2.018 Cb'.
constexpr int64_t LUMA = 1164;
constexpr int64_t CR_RED = 1596;
constexpr int64_t CR_GREEN = -813;
constexpr int64_t CB_GREEN = -391;
constexpr int64_t CB_BLUE = 2018;

constexpr uint32_t RED_SHIFT = 0;
constexpr uint32_t BLUE_SHIFT = 11;
constexpr uint32_t GREEN_SHIFT = 21; // In halves.

constexpr uint32_t field(int64_t p_value, uint32_t p_shift) {
	return uint32_t(uint64_t(p_value) << p_shift);
}

constexpr std::array<uint32_t, 768> make_tables() {
	std::array<uint32_t, 768> t{};
	for (int i = 0; i < 256; i++) {
		int y = (i < 16 ? 16 : (i > 235 ? 235 : i)) - 16;
		int64_t v = round_ratio(LUMA * y, 1000);
		int64_t v2 = round_ratio(2 * LUMA * y, 1000);
		t[i] = field(v, RED_SHIFT) + field(v, BLUE_SHIFT) + field(v2, GREEN_SHIFT) + (1u << 31);

		int cr = i - 128;
		t[256 + i] = field(round_ratio(CR_RED * cr, 1000), RED_SHIFT) + field(round_ratio(2 * CR_GREEN * cr, 1000), GREEN_SHIFT) + 512u;

		int cb = (i == 0 ? 1 : i) - 128;
		t[512 + i] = field(round_ratio(CB_BLUE * cb, 1000), BLUE_SHIFT) + field(round_ratio(2 * CB_GREEN * cb, 1000), GREEN_SHIFT) + (1u << 20);
	}
	return t;
}

} // namespace

constexpr std::array<uint32_t, 768> tables = make_tables();

namespace {

// The flags of the three fields.
constexpr uint32_t RANGE_FLAGS = (1u << 8) | (1u << 19) | (1u << 30);

// Writes the pixel of a packed sum.
inline void put_pixel(uint8_t *p_dst, uint32_t p_sum) {
	uint32_t t = p_sum & RANGE_FLAGS;
	if (t) {
		// Fill the value bits of every flagged field with ones, then add one
		// at the lowest value bit of those below 0: they wrap to 0, the
		// others stay at 255.
		p_sum |= t - (t >> 8);
		p_sum += (RANGE_FLAGS & ~(p_sum >> 1)) >> 8;
	}
	p_dst[0] = uint8_t(p_sum >> RED_SHIFT);
	p_dst[1] = uint8_t(p_sum >> 22);
	p_dst[2] = uint8_t(p_sum >> BLUE_SHIFT);
	p_dst[3] = 255;
}

// One routine for the three layouts: chroma columns and rows at x >> X_SHIFT
// and y >> Y_SHIFT. With shared chroma columns, pixels go in pairs that add
// one chroma sum to two luma entries.
template <int X_SHIFT, int Y_SHIFT>
void convert(uint8_t *p_dst, const uint8_t *p_y, const uint8_t *p_cr, const uint8_t *p_cb, int p_width, int p_height, int p_y_stride, int p_chroma_stride, int p_dst_stride) {
	for (int row = 0; row < p_height; row++) {
		const uint8_t *y = p_y + int64_t(row) * p_y_stride;
		int64_t chroma_row = int64_t(row >> Y_SHIFT) * p_chroma_stride;
		const uint8_t *cr = p_cr + chroma_row;
		const uint8_t *cb = p_cb + chroma_row;
		uint8_t *dst = p_dst + int64_t(row) * p_dst_stride;
		int x = 0;
		if (X_SHIFT) {
			for (; x + 1 < p_width; x += 2) {
				uint32_t chroma = tables[256 + cr[x >> 1]] + tables[512 + cb[x >> 1]];
				put_pixel(dst + 4 * x, tables[y[x]] + chroma);
				put_pixel(dst + 4 * x + 4, tables[y[x + 1]] + chroma);
			}
		}
		for (; x < p_width; x++) {
			put_pixel(dst + 4 * x, tables[y[x]] + tables[256 + cr[x >> X_SHIFT]] + tables[512 + cb[x >> X_SHIFT]]);
		}
	}
}

} // namespace

void yuv420_2_rgb8888(uint8_t *p_dst, const uint8_t *p_y, const uint8_t *p_cr, const uint8_t *p_cb, int p_width, int p_height, int p_y_stride, int p_chroma_stride, int p_dst_stride) {
	convert<1, 1>(p_dst, p_y, p_cr, p_cb, p_width, p_height, p_y_stride, p_chroma_stride, p_dst_stride);
}

void yuv422_2_rgb8888(uint8_t *p_dst, const uint8_t *p_y, const uint8_t *p_cr, const uint8_t *p_cb, int p_width, int p_height, int p_y_stride, int p_chroma_stride, int p_dst_stride) {
	convert<1, 0>(p_dst, p_y, p_cr, p_cb, p_width, p_height, p_y_stride, p_chroma_stride, p_dst_stride);
}

void yuv444_2_rgb8888(uint8_t *p_dst, const uint8_t *p_y, const uint8_t *p_cr, const uint8_t *p_cb, int p_width, int p_height, int p_y_stride, int p_chroma_stride, int p_dst_stride) {
	convert<0, 0>(p_dst, p_y, p_cr, p_cb, p_width, p_height, p_y_stride, p_chroma_stride, p_dst_stride);
}

} // namespace yuv_to_rgba
