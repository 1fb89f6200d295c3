#include "modules/pvr/pvrtc.h"

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/typedefs.h"
#include "core/vector.h"

#include <string.h>

namespace pvrtc {

// Modulation weights in eighths of the way from colour A to colour B.
static const int rep_vals0[4] = { 0, 3, 5, 8 };
static const int rep_vals1[4] = { 0, 4, 4, 8 };

static bool _is_po2(uint32_t p_value) {
	return p_value && !(p_value & (p_value - 1));
}

uint32_t twiddle_uv(uint32_t p_height, uint32_t p_width, uint32_t p_y, uint32_t p_x) {
	FAIL_IF_V(p_y >= p_height, 0);
	FAIL_IF_V(p_x >= p_width, 0);
	FAIL_IF_V(!_is_po2(p_height), 0);
	FAIL_IF_V(!_is_po2(p_width), 0);

	uint32_t min_dimension = MIN(p_width, p_height);
	uint32_t twiddled = 0;
	uint32_t src_bit = 1;
	uint32_t dst_bit = 1;
	int shift = 0;
	while (src_bit < min_dimension) {
		if (p_y & src_bit) {
			twiddled |= dst_bit;
		}
		if (p_x & src_bit) {
			twiddled |= dst_bit << 1;
		}
		src_bit <<= 1;
		dst_bit <<= 2;
		shift++;
	}
	// The longer side's remaining bits go above the interleaved ones.
	const uint32_t rest = (p_height < p_width ? p_x : p_y) >> shift;
	return twiddled | (rest << (2 * shift));
}

void unpack_colors(uint32_t p_color_word, int r_colors[2][4]) {
	const uint32_t a = p_color_word & 0xFFFE;
	const uint32_t b = p_color_word >> 16;
	auto copy_bit4 = [](int v) { return v | ((v >> 4) & 1); };

	if (a & 0x8000) {
		r_colors[0][0] = (a >> 10) & 31;
		r_colors[0][1] = (a >> 5) & 31;
		r_colors[0][2] = copy_bit4(a & 30);
		r_colors[0][3] = 15;
	} else {
		r_colors[0][0] = copy_bit4((a >> 7) & 30);
		r_colors[0][1] = copy_bit4((a >> 3) & 30);
		int t = (a & 14) << 1;
		r_colors[0][2] = t | (t >> 3);
		r_colors[0][3] = (a >> 11) & 14;
	}
	if (b & 0x8000) {
		r_colors[1][0] = (b >> 10) & 31;
		r_colors[1][1] = (b >> 5) & 31;
		r_colors[1][2] = b & 31;
		r_colors[1][3] = 15;
	} else {
		r_colors[1][0] = copy_bit4((b >> 7) & 30);
		r_colors[1][1] = copy_bit4((b >> 3) & 30);
		r_colors[1][2] = copy_bit4((b & 15) << 1);
		r_colors[1][3] = (b >> 11) & 14;
	}
}

void block_counts(uint32_t p_width, uint32_t p_height, bool p_two_bit, uint32_t &r_across, uint32_t &r_down) {
	r_across = MAX(2u, p_width / (p_two_bit ? 8 : 4));
	r_down = MAX(2u, p_height / 4);
}

namespace {

struct Block {
	uint32_t modulation;
	uint32_t colors;
};

Block _read_block(const uint8_t *p_blocks, uint32_t p_index) {
	Block block;
	const uint8_t *p = p_blocks + p_index * 8;
	block.modulation = p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24);
	block.colors = p[4] | (p[5] << 8) | (p[6] << 16) | ((uint32_t)p[7] << 24);
	return block;
}

// The decoder's working window: modulation values and modes of the four
// blocks around a pixel, 8 rows by 16 columns.
struct Window {
	int values[8][16];
	int modes[8][16];
	int colors[4][2][4]; // P, Q, R, S; A and B.
};

void _unpack_modulations(const Block &p_block, int p_offset_x, int p_offset_y, bool p_two_bit, Window &r_window) {
	uint32_t bits = p_block.modulation;
	const int mode = p_block.colors & 1;
	if (!p_two_bit) {
		for (int y = 0; y < 4; y++) {
			for (int x = 0; x < 4; x++) {
				r_window.values[y + p_offset_y][x + p_offset_x] = bits & 3;
				r_window.modes[y + p_offset_y][x + p_offset_x] = mode;
				bits >>= 2;
			}
		}
		return;
	}
	if (!mode) {
		for (int y = 0; y < 4; y++) {
			for (int x = 0; x < 8; x++) {
				r_window.values[y + p_offset_y][x + p_offset_x] = (bits & 1) ? 3 : 0;
				r_window.modes[y + p_offset_y][x + p_offset_x] = 0;
				bits >>= 1;
			}
		}
		return;
	}
	for (int y = 0; y < 4; y++) {
		for (int x = 0; x < 8; x++) {
			r_window.modes[y + p_offset_y][x + p_offset_x] = 1;
			if (((x ^ y) & 1) == 0) {
				r_window.values[y + p_offset_y][x + p_offset_x] = bits & 3;
				bits >>= 2;
			} else {
				r_window.values[y + p_offset_y][x + p_offset_x] = 0;
			}
		}
	}
}

// Bilinear blend of one colour of the four blocks, on an 8-bit scale.
void _interpolate_colors(const int p_p[4], const int p_q[4], const int p_r[4], const int p_s[4], bool p_two_bit, int p_u, int p_v, int r_result[4]) {
	const int block_w = p_two_bit ? 8 : 4;
	for (int k = 0; k < 4; k++) {
		const int top = p_p[k] * block_w + p_u * (p_q[k] - p_p[k]);
		const int bottom = p_r[k] * block_w + p_u * (p_s[k] - p_r[k]);
		r_result[k] = top * 4 + p_v * (bottom - top);
	}
	if (p_two_bit) {
		r_result[0] >>= 2;
		r_result[1] >>= 2;
		r_result[2] >>= 2;
		r_result[3] >>= 1;
	} else {
		r_result[0] >>= 1;
		r_result[1] >>= 1;
		r_result[2] >>= 1;
	}
	for (int k = 0; k < 3; k++) {
		r_result[k] += r_result[k] >> 5;
	}
	r_result[3] += r_result[3] >> 4;
}

// The blocks around pixel (x, y): P is the block whose centre lies up and
// left of the pixel, the others its right, lower and diagonal neighbours.
// Off the edges the index is clamped, so edge pixels stay with their own
// block.
struct Neighbours {
	uint32_t bx[2];
	uint32_t by[2];
};

Neighbours _neighbours(int p_x, int p_y, int p_block_w, uint32_t p_across, uint32_t p_down) {
	Neighbours n;
	const int px = (p_x - p_block_w / 2 + p_block_w * 2) / p_block_w - 2;
	const int py = (p_y - 2 + 8) / 4 - 2;
	n.bx[0] = CLAMP(px, 0, (int)p_across - 1);
	n.bx[1] = CLAMP(px + 1, 0, (int)p_across - 1);
	n.by[0] = CLAMP(py, 0, (int)p_down - 1);
	n.by[1] = CLAMP(py + 1, 0, (int)p_down - 1);
	return n;
}

// Where the pixel's own modulation sits in the window, and its distances
// from the centres of the left and upper blocks.
void _window_position(int p_x, int p_y, int p_block_w, int &r_col, int &r_row, int &r_u, int &r_v) {
	r_u = (p_x + p_block_w / 2) % p_block_w;
	r_v = (p_y + 2) % 4;
	const int xm = p_x % p_block_w;
	const int ym = p_y % 4;
	r_col = xm < p_block_w / 2 ? xm + p_block_w : xm;
	r_row = ym < 2 ? ym + 4 : ym;
}

int _modulation(const Window &p_window, int p_row, int p_col, bool p_two_bit, bool &r_punch_through) {
	const int value = p_window.values[p_row][p_col];
	const int mode = p_window.modes[p_row][p_col];
	r_punch_through = false;
	if (mode == 0) {
		return rep_vals0[value];
	}
	if (!p_two_bit) {
		r_punch_through = value == 2;
		return rep_vals1[value];
	}
	if (((p_row ^ p_col) & 1) == 0) {
		return rep_vals0[value];
	}
	return (rep_vals0[p_window.values[p_row - 1][p_col]] + rep_vals0[p_window.values[p_row + 1][p_col]] + rep_vals0[p_window.values[p_row][p_col - 1]] + rep_vals0[p_window.values[p_row][p_col + 1]] + 2) / 4;
}

} // namespace

void decompress_pvrtc(const uint8_t *p_blocks, bool p_two_bit, uint32_t p_width, uint32_t p_height, uint8_t *r_rgba) {
	const int block_w = p_two_bit ? 8 : 4;
	uint32_t across, down;
	block_counts(p_width, p_height, p_two_bit, across, down);

	Window window;
	uint32_t current[4] = { UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX };
	for (uint32_t y = 0; y < p_height; y++) {
		for (uint32_t x = 0; x < p_width; x++) {
			const Neighbours n = _neighbours(x, y, block_w, across, down);
			const uint32_t indices[4] = {
				twiddle_uv(down, across, n.by[0], n.bx[0]),
				twiddle_uv(down, across, n.by[0], n.bx[1]),
				twiddle_uv(down, across, n.by[1], n.bx[0]),
				twiddle_uv(down, across, n.by[1], n.bx[1]),
			};
			if (memcmp(indices, current, sizeof(indices)) != 0) {
				memcpy(current, indices, sizeof(indices));
				for (int i = 0; i < 4; i++) {
					const Block block = _read_block(p_blocks, indices[i]);
					unpack_colors(block.colors, window.colors[i]);
					_unpack_modulations(block, (i & 1) * block_w, (i >> 1) * 4, p_two_bit, window);
				}
			}

			int col, row, u, v;
			_window_position(x, y, block_w, col, row, u, v);
			int a[4], b[4];
			_interpolate_colors(window.colors[0][0], window.colors[1][0], window.colors[2][0], window.colors[3][0], p_two_bit, u, v, a);
			_interpolate_colors(window.colors[0][1], window.colors[1][1], window.colors[2][1], window.colors[3][1], p_two_bit, u, v, b);
			bool punch_through;
			const int m = _modulation(window, row, col, p_two_bit, punch_through);

			uint8_t *out = r_rgba + (y * p_width + x) * 4;
			for (int k = 0; k < 3; k++) {
				out[k] = (uint8_t)CLAMP((a[k] * 8 + (b[k] - a[k]) * m) >> 3, 0, 255);
			}
			out[3] = punch_through ? 0 : (uint8_t)CLAMP((a[3] * 8 + (b[3] - a[3]) * m) >> 3, 0, 255);
		}
	}
}

// ---------------------------------------------------------------------------
// Encoding: each block takes the darkest and brightest corners of its
// pixels' box as colours A and B; then every pixel picks the modulation that
// brings the colours the decoder interpolates for it closest to its own.

static uint32_t _pack_colors(const int p_low[4], const int p_high[4], bool p_opaque) {
	uint32_t a, b;
	if (p_opaque) {
		// A: red 5, green 5, blue 4 bits; B: red, green, blue 5 bits.
		a = 0x8000 | ((p_low[0] >> 3) << 10) | ((p_low[1] >> 3) << 5) | ((p_low[2] >> 4) << 1);
		b = 0x8000 | ((p_high[0] >> 3) << 10) | ((p_high[1] >> 3) << 5) | (p_high[2] >> 3);
	} else {
		// Alpha 3, red 4, green 4, blue 3 (A) or 4 (B) bits.
		a = ((p_low[3] >> 5) << 12) | ((p_low[0] >> 4) << 8) | ((p_low[1] >> 4) << 4) | ((p_low[2] >> 5) << 1);
		b = ((p_high[3] >> 5) << 12) | ((p_high[0] >> 4) << 8) | ((p_high[1] >> 4) << 4) | (p_high[2] >> 4);
	}
	return (a & 0xFFFE) | (b << 16);
}

static uint32_t _block_index(uint32_t p_across, uint32_t p_down, uint32_t p_bx, uint32_t p_by) {
	// A grid that is not a power of two each way has no twiddled order: its
	// blocks go row by row (the decoder refuses such grids).
	if (_is_po2(p_across) && _is_po2(p_down)) {
		return twiddle_uv(p_down, p_across, p_by, p_bx);
	}
	return p_by * p_across + p_bx;
}

void encode_rgba_4bpp(const uint8_t *p_rgba, uint32_t p_width, uint32_t p_height, uint8_t *r_blocks) {
	uint32_t across, down;
	block_counts(p_width, p_height, false, across, down);
	auto pixel = [&](int x, int y) {
		x = CLAMP(x, 0, (int)p_width - 1);
		y = CLAMP(y, 0, (int)p_height - 1);
		return p_rgba + (y * p_width + x) * 4;
	};

	// Colours first: the modulation of a pixel depends on its neighbours'.
	const uint32_t count = across * down;
	Vector<uint32_t> color_words;
	FAIL_IF(color_words.resize(count) != OK);
	uint32_t *colors = color_words.ptrw();
	for (uint32_t by = 0; by < down; by++) {
		for (uint32_t bx = 0; bx < across; bx++) {
			int low[4] = { 255, 255, 255, 255 };
			int high[4] = { 0, 0, 0, 0 };
			for (int y = 0; y < 4; y++) {
				for (int x = 0; x < 4; x++) {
					const uint8_t *px = pixel(bx * 4 + x, by * 4 + y);
					for (int k = 0; k < 4; k++) {
						low[k] = MIN(low[k], (int)px[k]);
						high[k] = MAX(high[k], (int)px[k]);
					}
				}
			}
			colors[by * across + bx] = _pack_colors(low, high, low[3] == 255);
		}
	}

	for (uint32_t by = 0; by < down; by++) {
		for (uint32_t bx = 0; bx < across; bx++) {
			uint32_t modulation = 0;
			for (int y = 0; y < 4; y++) {
				for (int x = 0; x < 4; x++) {
					const int px_x = bx * 4 + x;
					const int px_y = by * 4 + y;
					const Neighbours n = _neighbours(px_x, px_y, 4, across, down);
					int unpacked[4][2][4];
					unpack_colors(colors[n.by[0] * across + n.bx[0]], unpacked[0]);
					unpack_colors(colors[n.by[0] * across + n.bx[1]], unpacked[1]);
					unpack_colors(colors[n.by[1] * across + n.bx[0]], unpacked[2]);
					unpack_colors(colors[n.by[1] * across + n.bx[1]], unpacked[3]);
					int col, row, u, v;
					_window_position(px_x, px_y, 4, col, row, u, v);
					int a[4], b[4];
					_interpolate_colors(unpacked[0][0], unpacked[1][0], unpacked[2][0], unpacked[3][0], false, u, v, a);
					_interpolate_colors(unpacked[0][1], unpacked[1][1], unpacked[2][1], unpacked[3][1], false, u, v, b);

					const uint8_t *target = pixel(px_x, px_y);
					int best = 0;
					int64_t best_error = INT64_MAX;
					for (int value = 0; value < 4; value++) {
						int64_t error = 0;
						for (int k = 0; k < 4; k++) {
							const int decoded = (a[k] * 8 + (b[k] - a[k]) * rep_vals0[value]) >> 3;
							const int d = decoded - target[k];
							error += d * d;
						}
						if (error < best_error) {
							best_error = error;
							best = value;
						}
					}
					modulation |= (uint32_t)best << (2 * (y * 4 + x));
				}
			}
			uint8_t *out = r_blocks + _block_index(across, down, bx, by) * 8;
			const uint32_t words[2] = { modulation, colors[by * across + bx] };
			for (int w = 0; w < 2; w++) {
				for (int i = 0; i < 4; i++) {
					out[w * 4 + i] = (words[w] >> (8 * i)) & 0xFF;
				}
			}
		}
	}
}

} // namespace pvrtc
