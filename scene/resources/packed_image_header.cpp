#include "scene/resources/packed_image_header.h"

#include <cstring>

static uint32_t _read_be32(const uint8_t *p_at) {
	return uint32_t(p_at[0]) << 24 | uint32_t(p_at[1]) << 16 | uint32_t(p_at[2]) << 8 | uint32_t(p_at[3]);
}

static uint32_t _read_le(const uint8_t *p_at, int p_bytes) {
	uint32_t value = 0;
	for (int i = p_bytes - 1; i >= 0; i--) {
		value = value << 8 | p_at[i];
	}
	return value;
}

// A PNG stream's first chunk is always IHDR: width and height, big-endian.
static bool _png_size(const uint8_t *p_bytes, uint64_t p_size, uint64_t &r_width, uint64_t &r_height) {
	static const uint8_t signature[] = { 'P', 'N', 'G', ' ', 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
	// The tag and signature, the chunk's length and type, width and height.
	if (p_size < sizeof(signature) + 16 || memcmp(p_bytes, signature, sizeof(signature)) != 0 || memcmp(p_bytes + sizeof(signature) + 4, "IHDR", 4) != 0) {
		return false;
	}
	r_width = _read_be32(p_bytes + sizeof(signature) + 8);
	r_height = _read_be32(p_bytes + sizeof(signature) + 12);
	return true;
}

// A WebP stream gives its size in the first chunk (VP8X for the extended
// form, else the VP8 or VP8L frame), with or without the RIFF container
// around it.
static bool _webp_size(const uint8_t *p_bytes, uint64_t p_size, uint64_t &r_width, uint64_t &r_height) {
	if (p_size < 4 || memcmp(p_bytes, "WEBP", 4) != 0) {
		return false;
	}
	const uint8_t *at = p_bytes + 4;
	uint64_t left = p_size - 4;
	// The container names the first chunk's form; a bare frame says it by
	// its own first bytes.
	const uint8_t *form = nullptr;
	if (left >= 20 && memcmp(at, "RIFF", 4) == 0 && memcmp(at + 8, "WEBP", 4) == 0) {
		form = at + 12;
		at += 20;
		left -= 20;
		if (memcmp(form, "VP8X", 4) == 0) {
			if (left < 10) {
				return false;
			}
			r_width = uint64_t(_read_le(at + 4, 3)) + 1;
			r_height = uint64_t(_read_le(at + 7, 3)) + 1;
			return true;
		}
	}
	if ((!form || memcmp(form, "VP8L", 4) == 0) && left >= 5 && at[0] == 0x2f) {
		const uint32_t bits = _read_le(at + 1, 4);
		r_width = (bits & 0x3fff) + 1;
		r_height = ((bits >> 14) & 0x3fff) + 1;
		return true;
	}
	if ((!form || memcmp(form, "VP8 ", 4) == 0) && left >= 10 && at[3] == 0x9d && at[4] == 0x01 && at[5] == 0x2a) {
		r_width = _read_le(at + 6, 2) & 0x3fff;
		r_height = _read_le(at + 8, 2) & 0x3fff;
		return true;
	}
	return false;
}

bool PackedImageHeader::read_size(const PoolVector<uint8_t> &p_packed, bool p_lossless, uint64_t &r_width, uint64_t &r_height) {
	const uint64_t size = uint64_t(p_packed.size());
	if (size == 0) {
		return false;
	}
	PoolVector<uint8_t>::Read r = p_packed.read();
	return p_lossless ? _png_size(r.ptr(), size, r_width, r_height) : _webp_size(r.ptr(), size, r_width, r_height);
}
