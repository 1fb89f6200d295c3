#pragma once

#include <stdint.h>

// The PCG32 generator (XSH RR output over a 64-bit LCG), as published.

struct pcg32_random_t {
	uint64_t state;
	// Selects the stream; only its odd form (inc | 1) is ever used.
	uint64_t inc;
};

// Advances the state once and returns the output of the state it had before.
uint32_t pcg32_random_r(pcg32_random_t *rng);
