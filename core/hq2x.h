#pragma once

#include <stdint.h>

// Doubles a picture with the hq2x pixel-art filter: each source pixel
// becomes 2 × 2, every output pixel blending its source pixel with the
// neighbours towards its corner only where they form an edge, so hard edges
// stay sharp and diagonals are smoothed. Pixels are RGBA8 words (red in the
// low byte). Two pixels count as alike when their luma, U and V chroma and
// alpha differ by no more than the thresholds. Off the picture's edges the
// neighbours repeat the edge pixel, or wrap around when asked.
//
// p_dst receives 2·p_width × 2·p_height words, row by row; p_src is only read.
void hq2x_resize(const uint32_t *p_src, uint32_t p_width, uint32_t p_height, uint32_t *p_dst,
		uint32_t p_luma_threshold, uint32_t p_u_threshold, uint32_t p_v_threshold, uint32_t p_alpha_threshold,
		bool p_wrap_x, bool p_wrap_y);
