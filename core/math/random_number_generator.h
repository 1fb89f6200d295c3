#pragma once

#include "core/math/random_pcg.h"
#include "core/reference.h"

#include <stdint.h>

// The random generator that scripts create, each with its own PCG32 stream
// started from the engine's default seed.
class RandomNumberGenerator : public Reference {
	TDCLASS(RandomNumberGenerator, Reference);

	RandomPCG randbase;

protected:
	static void _bind_methods();

public:
	RandomNumberGenerator() {}

	void set_seed(uint64_t p_seed) { randbase.seed(p_seed); }
	uint64_t get_seed() { return randbase.get_seed(); }
	void randomize() { randbase.randomize(); }

	uint32_t randi() { return randbase.rand(); }
	float randf() { return randbase.randf(); }
	float randf_range(float p_from, float p_to) { return randbase.random(p_from, p_to); }
	// A normally distributed draw (Box-Muller); always finite.
	float randfn(float p_mean = 0.0f, float p_deviation = 1.0f);
	// Uniform over the integers between the two bounds, both included, in
	// whichever order they come.
	int randi_range(int p_from, int p_to);
};
