#pragma once

#include <cstdint>

// The exponent of the power of two at or above a limit: one plus the index
// of the highest set bit among bits 30 to 0 of p_value - 1, or 0. Limits
// below 1 count as 1; the result never passes 30.
inline unsigned int websocket_nearest_shift(int p_value) {
	uint32_t x = p_value < 1 ? 0u : uint32_t(p_value - 1);
	for (int i = 30; i >= 0; i--) {
		if (x & (1u << i)) {
			return unsigned(i + 1) > 30u ? 30u : unsigned(i + 1);
		}
	}
	return 0;
}

// The exponent a limit setting gives (p_kib: a payload size in KiB, turned
// into bytes), or its default's when no settings store has it.
unsigned int websocket_setting_shift(const char *p_setting, int p_default, bool p_kib);
