#include "core/math/pcg.h"

uint32_t pcg32_random_r(pcg32_random_t *rng) {
	uint64_t oldstate = rng->state;
	rng->state = oldstate * 6364136223846793005ULL + (rng->inc | 1);
	uint32_t xorshifted = (uint32_t)(((oldstate >> 18u) ^ oldstate) >> 27u);
	uint32_t rot = (uint32_t)(oldstate >> 59u);
	// Rotate right; the mask keeps the left shift defined when rot is 0.
	return (xorshifted >> rot) | (xorshifted << ((-rot) & 31));
}
