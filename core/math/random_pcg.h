#pragma once

#include "core/math/math_defs.h"
#include "core/math/pcg.h"

#include <stdint.h>

// One PCG32 generator and the seed it reports.
//
// `get_seed` answers the state from which the last draw was made (or the
// value last given to `seed` when nothing was drawn since), so a caller can
// save it and later replay the sequence from that draw on.
class RandomPCG {
	pcg32_random_t pcg;
	uint64_t current_seed;

public:
	static constexpr uint64_t DEFAULT_SEED = 12047754176567800795ULL;
	// The standard 64-bit increment of PCG32.
	static constexpr uint64_t DEFAULT_INC = 1442695040888963407ULL;

	RandomPCG(uint64_t p_seed = DEFAULT_SEED, uint64_t p_inc = DEFAULT_INC);

	// Restarts from `p_seed` (stepping once); the stream stays the same.
	void seed(uint64_t p_seed) {
		current_seed = p_seed;
		pcg.state = p_seed;
		pcg32_random_r(&pcg);
	}
	uint64_t get_seed() const { return current_seed; }
	// Reseeds from the monotonic clock mixed with the current state.
	void randomize();

	uint32_t rand() {
		current_seed = pcg.state;
		return pcg32_random_r(&pcg);
	}
	// In [0, 1]: a float cannot hold every 32-bit draw, so the top ones round to 1.
	float randf() { return (float)rand() * (1.0f / 4294967296.0f); }

	double random(double p_from, double p_to) {
		current_seed = pcg.state;
		uint32_t r = pcg32_random_r(&pcg);
		return p_from + (p_to - p_from) * r * (1.0 / 4294967295.0);
	}
	float random(float p_from, float p_to) {
		current_seed = pcg.state;
		uint32_t r = pcg32_random_r(&pcg);
		return p_from + (p_to - p_from) * (1.0f / 4294967296.0f) * (float)r;
	}
};
