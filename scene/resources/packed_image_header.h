#pragma once

#include "core/pool_vector.h"

#include <cstdint>

// The size a packed image declares, read from its header without unpacking
// it. Packed images are what the image's lossless and lossy packers write:
// the tag "PNG " and a PNG stream, or "WEBP" and a WebP stream. The texture
// readers hold every packed level to the size their own header gives before
// they unpack it, so a few KiB that would unpack to a huge picture cost no
// more than reading them.
class PackedImageHeader {
public:
	// False when the bytes hold no header of the form (lossless: PNG, else
	// WebP); such a level is not to be unpacked at all.
	static bool read_size(const PoolVector<uint8_t> &p_packed, bool p_lossless, uint64_t &r_width, uint64_t &r_height);
};
