#pragma once

#include <array>
#include <cstdint>

// Planar 8-bit YCbCr (BT.601 studio range) to RGBA8 pixels, as the video
// playbacks convert each shown frame. Table driven: each pixel adds three
// packed table entries that hold red, blue and green side by side in one
// 32-bit word, and only pixels that leave 0-255 take the clamping fix-up.
//
// Each packed field holds its channel value plus 512 (green in halves): bit 8
// of a field flags a value outside 0-255 and bit 9 tells its sense. The table
// keeps every sum inside -256..511 by reading luma as 16..235 (darker than
// black is black, brighter than white is white) and a Cb of 0 as 1.
namespace yuv_to_rgba {

// 768 entries: luma by Y, then red-difference by Cr, then blue-difference by Cb.
extern const std::array<uint32_t, 768> tables;

// Chroma at (x / 2, y / 2).
void yuv420_2_rgb8888(uint8_t *p_dst, const uint8_t *p_y, const uint8_t *p_cr, const uint8_t *p_cb, int p_width, int p_height, int p_y_stride, int p_chroma_stride, int p_dst_stride);
// Chroma at (x / 2, y).
void yuv422_2_rgb8888(uint8_t *p_dst, const uint8_t *p_y, const uint8_t *p_cr, const uint8_t *p_cb, int p_width, int p_height, int p_y_stride, int p_chroma_stride, int p_dst_stride);
// Chroma at (x, y).
void yuv444_2_rgb8888(uint8_t *p_dst, const uint8_t *p_y, const uint8_t *p_cr, const uint8_t *p_cb, int p_width, int p_height, int p_y_stride, int p_chroma_stride, int p_dst_stride);

} // namespace yuv_to_rgba
