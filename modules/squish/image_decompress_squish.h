#pragma once

class Image;

// Turns a DXT1/3/5 or RGTC image, chain included, into FORMAT_RGBA8 with
// libsquish; installed as Image's BC decompressor slot.
void image_decompress_squish(Image *p_image);
