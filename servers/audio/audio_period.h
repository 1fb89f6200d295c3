#pragma once

#include <cstdint>

// Device periods, shared by the drivers.

// The rates a driver accepts from the settings: below telephone quality or
// above studio rates is taken for a mistyped setting.
enum {
	AUDIO_MIN_MIX_RATE = 8000,
	AUDIO_MAX_MIX_RATE = 192000,
};

// Frames in p_latency_ms at p_mix_rate. A latency under 1 ms would give
// empty periods, so it counts as 1 ms.
inline uint32_t audio_period_frames(uint32_t p_mix_rate, int p_latency_ms) {
	uint32_t latency = p_latency_ms < 1 ? 1u : uint32_t(p_latency_ms);
	return uint32_t(uint64_t(p_mix_rate) * latency / 1000);
}

// The power of two nearest to p_x, the larger one on a tie; 0 for 0.
inline uint32_t audio_closest_power_of_2(uint32_t p_x) {
	if (p_x == 0) {
		return 0;
	}
	uint32_t next = 1;
	while (next < p_x && next < 0x80000000u) {
		next <<= 1;
	}
	uint32_t prev = next == p_x ? next : next >> 1;
	return (next - p_x) > (p_x - prev) ? prev : next;
}

// The setting's rate held to what a device can be asked for.
inline uint32_t audio_clamp_mix_rate(int64_t p_rate) {
	if (p_rate < AUDIO_MIN_MIX_RATE) {
		return AUDIO_MIN_MIX_RATE;
	}
	if (p_rate > AUDIO_MAX_MIX_RATE) {
		return AUDIO_MAX_MIX_RATE;
	}
	return uint32_t(p_rate);
}
