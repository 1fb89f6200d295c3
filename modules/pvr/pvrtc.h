#pragma once

#include <stdint.h>

// PVRTC blocks: 8 bytes each, two little-endian words (modulation data, then
// colours A and B with the mode flag in bit 0), stored in twiddled (Morton)
// order over a power-of-two grid of blocks. A block covers 4 × 4 pixels at 4
// bits a pixel and 8 × 4 at 2 bits; every level holds at least 2 × 2 blocks.
namespace pvrtc {

// Index of block (x, y) in twiddled order over a p_width × p_height grid
// (both powers of two); 0 with a report otherwise.
uint32_t twiddle_uv(uint32_t p_height, uint32_t p_width, uint32_t p_y, uint32_t p_x);

// Unpacks colours A (index 0) and B (index 1) of a block's colour word:
// red, green and blue on a 5-bit scale, alpha on a 4-bit scale.
void unpack_colors(uint32_t p_color_word, int r_colors[2][4]);

// Block counts across and down for a level of the given size.
void block_counts(uint32_t p_width, uint32_t p_height, bool p_two_bit, uint32_t &r_across, uint32_t &r_down);

// Decodes p_width × p_height pixels of RGBA8 from the blocks. The caller has
// checked that the block counts are powers of two and that p_blocks holds
// them all.
void decompress_pvrtc(const uint8_t *p_blocks, bool p_two_bit, uint32_t p_width, uint32_t p_height, uint8_t *r_rgba);

// Encodes p_width × p_height RGBA8 pixels as 4-bit PVRTC into the blocks
// (block counts from block_counts; p_blocks must hold them all). Pixels past
// a small level's edge repeat the edge.
void encode_rgba_4bpp(const uint8_t *p_rgba, uint32_t p_width, uint32_t p_height, uint8_t *r_blocks);

} // namespace pvrtc
