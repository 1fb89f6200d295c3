#pragma once

// The fuzz input read front to back: a byte at a time, or four bytes as a
// big-endian number; past the end every read gives zero.

#include <cstddef>
#include <cstdint>

namespace tandu_fuzz {

struct FuzzBytes {
	const uint8_t *data = nullptr;
	size_t size = 0;
	size_t at = 0;

	uint8_t byte() { return at < size ? data[at++] : 0; }
	int32_t number() {
		int32_t value = 0;
		for (int i = 0; i < 4; i++) {
			value = (value << 8) | byte();
		}
		return value;
	}
};

} // namespace tandu_fuzz
