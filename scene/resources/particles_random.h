#ifndef PARTICLES_RANDOM_H
#define PARTICLES_RANDOM_H

// The numbers and timing rules the CPU particle nodes (2D and 3D) share, so
// a burst with one seed looks the same in either.

#include "core/typedefs.h"

#include <cstdint>

// The frame time of pre-processing without a fixed rate.
static const float CPU_PARTICLES_PREPROCESS_FRAME = 1.0 / 30.0;
// A fixed-rate frame never simulates more than this many seconds, so the
// steps per frame stay bounded after a stall.
static const float CPU_PARTICLES_MAX_FRAME_DELTA = 0.1;
static const float CPU_PARTICLES_MIN_FRAME_DELTA = 0.001;
// Processing stops this many lifetimes after emission stopped: every particle
// has died by then.
static const float CPU_PARTICLES_WIND_DOWN_LIFETIMES = 1.2;

// Seed 0 would stay 0 under the multiplication: it continues from where a
// seed of 305420679 would have gone.
static const uint32_t CPU_PARTICLES_ZERO_SEED_NEXT = 719435623;
static const int32_t CPU_PARTICLES_MODULUS = 2147483647;
static const int32_t CPU_PARTICLES_MULTIPLIER = 16807;
static const int32_t CPU_PARTICLES_QUOTIENT = 127773; // modulus / multiplier
static const int32_t CPU_PARTICLES_REMAINDER = 2836; // modulus % multiplier

// Seeds of 2^31 and above read as negative, as the generator always had them.
static inline uint32_t particles_next_seed_from_negative(uint32_t p_seed) {
	int32_t s = int32_t(p_seed);
	const int32_t k = s / CPU_PARTICLES_QUOTIENT;
	s = CPU_PARTICLES_MULTIPLIER * (s - k * CPU_PARTICLES_QUOTIENT) - CPU_PARTICLES_REMAINDER * k;
	if (s < 0) {
		s += CPU_PARTICLES_MODULUS;
	}
	return uint32_t(s);
}

// Inline in the step, which draws several numbers per particle.
static _FORCE_INLINE_ float particles_rand_from_seed(uint32_t &r_seed) {
	if (r_seed == 0) {
		r_seed = CPU_PARTICLES_ZERO_SEED_NEXT;
	} else if (likely(r_seed <= uint32_t(CPU_PARTICLES_MODULUS))) {
		// The product modulo 2^31 - 1 in 64 bits: for every seed up to the
		// modulus the same number as Schrage's 32-bit form (checked over all
		// of them), in fewer steps.
		r_seed = uint32_t(uint64_t(r_seed) * uint64_t(CPU_PARTICLES_MULTIPLIER) % uint64_t(CPU_PARTICLES_MODULUS));
	} else {
		r_seed = particles_next_seed_from_negative(r_seed);
	}
	return float(r_seed & 0xFFFF) / 65535.0f;
}

static inline uint32_t particles_emission_time_hash(uint32_t x) {
	x = ((x >> 16) ^ x) * 73244475u;
	x = ((x >> 16) ^ x) * 73244475u;
	x = (x >> 16) ^ x;
	return x;
}

// The emission rule of the CPU particle nodes: particle p_index of p_count
// restarts when the step from p_prev_time to p_time (seconds into cycle
// p_cycle of p_lifetime) covers its emission moment, spread evenly over the
// lifetime, shifted by the randomness and drawn towards the cycle's start by
// the explosiveness. With p_fractional a restarted particle lives only the
// part of the step after that moment (r_local_delta; else left as it is).
static _FORCE_INLINE_ bool particles_restarts(int p_index, int p_count, float p_lifetime, float p_randomness, float p_explosiveness, int p_cycle, float p_time, float p_prev_time, float p_delta, bool p_fractional, float &r_local_delta) {
	float restart_time = p_lifetime * (1.0f / float(p_count)) * p_index;
	if (p_randomness > 0.0) {
		uint32_t seed = p_cycle;
		if (restart_time >= p_time) {
			seed -= uint32_t(1);
		}
		seed *= uint32_t(p_count);
		seed += uint32_t(p_index);
		const float random = float(particles_emission_time_hash(seed) % uint32_t(65536)) / 65536.0f;
		restart_time += p_randomness * random * 1.0f / float(p_count);
	}
	restart_time *= (1.0f - p_explosiveness);

	if (p_time > p_prev_time) {
		// The step covers the particle's emission moment.
		if (restart_time >= p_prev_time && restart_time < p_time) {
			if (p_fractional) {
				r_local_delta = p_time - restart_time;
			}
			return true;
		}
	} else if (p_delta > 0.0) {
		// The cycle wrapped within this step.
		if (restart_time >= p_prev_time) {
			if (p_fractional) {
				r_local_delta = p_lifetime - restart_time + p_time;
			}
			return true;
		} else if (restart_time < p_time) {
			if (p_fractional) {
				r_local_delta = p_time - restart_time;
			}
			return true;
		}
	}
	return false;
}

static _FORCE_INLINE_ float particles_lerp(float p_a, float p_b, float p_t) {
	return p_a + (p_b - p_a) * p_t;
}

#endif // PARTICLES_RANDOM_H
