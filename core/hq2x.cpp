#include "core/hq2x.h"

#include <stdlib.h>

namespace {

struct Hq2xThresholds {
	int luma;
	int u;
	int v;
	int alpha;
};

// YUV in the usual 8-bit ranges, computed in integers (×256 coefficients).
static inline void _yuv(uint32_t p_pixel, int &r_y, int &r_u, int &r_v) {
	const int r = p_pixel & 0xFF;
	const int g = (p_pixel >> 8) & 0xFF;
	const int b = (p_pixel >> 16) & 0xFF;
	r_y = (77 * r + 150 * g + 29 * b) >> 8;
	r_u = ((-43 * r - 85 * g + 128 * b) >> 8) + 128;
	r_v = ((128 * r - 107 * g - 21 * b) >> 8) + 128;
}

static inline bool _alike(uint32_t p_a, uint32_t p_b, const Hq2xThresholds &p_t) {
	if (p_a == p_b) {
		return true;
	}
	int ya, ua, va, yb, ub, vb;
	_yuv(p_a, ya, ua, va);
	_yuv(p_b, yb, ub, vb);
	return abs(ya - yb) <= p_t.luma && abs(ua - ub) <= p_t.u && abs(va - vb) <= p_t.v && abs(int(p_a >> 24) - int(p_b >> 24)) <= p_t.alpha;
}

// Weighted mean of up to three pixels, channel by channel; the weights sum
// to a power of two so the division is a shift (rounded down).
static inline uint32_t _mix(uint32_t p_a, int p_wa, uint32_t p_b, int p_wb, uint32_t p_c, int p_wc, int p_shift) {
	uint32_t out = 0;
	for (int s = 0; s < 32; s += 8) {
		const uint32_t ca = (p_a >> s) & 0xFF;
		const uint32_t cb = (p_b >> s) & 0xFF;
		const uint32_t cc = (p_c >> s) & 0xFF;
		out |= ((ca * p_wa + cb * p_wb + cc * p_wc) >> p_shift) << s;
	}
	return out;
}

// The output pixel of centre p_e towards the corner between its neighbours
// p_b and p_d (sharing the diagonal neighbour p_a). Symmetric in p_b and p_d,
// so one rule serves every corner through rotation and mirroring.
static inline uint32_t _corner(uint32_t p_e, uint32_t p_a, uint32_t p_b, uint32_t p_d, const Hq2xThresholds &p_t) {
	const bool e_b = _alike(p_e, p_b, p_t);
	const bool e_d = _alike(p_e, p_d, p_t);
	if (!e_b && !e_d && _alike(p_b, p_d, p_t)) {
		// An edge crosses the corner: the neighbours on its other side take
		// a share of the corner, more of it where the diagonal pixel agrees
		// with them (a solid area) than where it sides with the centre (a
		// thin line passing by).
		if (_alike(p_e, p_a, p_t)) {
			return _mix(p_e, 2, p_b, 1, p_d, 1, 2);
		}
		return _mix(p_e, 2, p_b, 3, p_d, 3, 3);
	}
	if (e_b && e_d) {
		// Inside an area alike the centre.
		if (_alike(p_e, p_a, p_t)) {
			return p_e;
		}
		return _mix(p_e, 3, p_a, 1, p_a, 0, 2);
	}
	// Along an edge: lean a little towards the unlike side, keeping it sharp.
	if (!e_b && !e_d) {
		return _mix(p_e, 2, p_b, 1, p_d, 1, 2);
	}
	return _mix(p_e, 7, e_b ? p_d : p_b, 1, p_e, 0, 3);
}

} // namespace

void hq2x_resize(const uint32_t *p_src, uint32_t p_width, uint32_t p_height, uint32_t *p_dst,
		uint32_t p_luma_threshold, uint32_t p_u_threshold, uint32_t p_v_threshold, uint32_t p_alpha_threshold,
		bool p_wrap_x, bool p_wrap_y) {
	const Hq2xThresholds t = { (int)p_luma_threshold, (int)p_u_threshold, (int)p_v_threshold, (int)p_alpha_threshold };
	const int w = p_width;
	const int h = p_height;
	const uint32_t out_w = p_width * 2;

	for (int y = 0; y < h; y++) {
		const int up = y > 0 ? y - 1 : (p_wrap_y ? h - 1 : 0);
		const int down = y < h - 1 ? y + 1 : (p_wrap_y ? 0 : h - 1);
		const uint32_t *row_up = p_src + (size_t)up * w;
		const uint32_t *row = p_src + (size_t)y * w;
		const uint32_t *row_down = p_src + (size_t)down * w;
		uint32_t *out0 = p_dst + (size_t)y * 2 * out_w;
		uint32_t *out1 = out0 + out_w;

		for (int x = 0; x < w; x++) {
			const int left = x > 0 ? x - 1 : (p_wrap_x ? w - 1 : 0);
			const int right = x < w - 1 ? x + 1 : (p_wrap_x ? 0 : w - 1);
			// The 3 × 3 neighbourhood:  a b c / d e f / g h i.
			const uint32_t a = row_up[left], b = row_up[x], c = row_up[right];
			const uint32_t d = row[left], e = row[x], f = row[right];
			const uint32_t g = row_down[left], hh = row_down[x], i = row_down[right];

			out0[x * 2 + 0] = _corner(e, a, b, d, t);
			out0[x * 2 + 1] = _corner(e, c, b, f, t);
			out1[x * 2 + 0] = _corner(e, g, hh, d, t);
			out1[x * 2 + 1] = _corner(e, i, hh, f, t);
		}
	}
}
