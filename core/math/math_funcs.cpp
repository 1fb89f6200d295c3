#include "core/math/math_funcs.h"

#include "core/error_macros.h"

RandomPCG Math::default_rand(RandomPCG::DEFAULT_SEED, RandomPCG::DEFAULT_INC);

uint32_t Math::rand_from_seed(uint64_t *p_seed) {
	RandomPCG rng = RandomPCG(*p_seed, RandomPCG::DEFAULT_INC);
	uint32_t r = rng.rand();
	*p_seed = rng.get_seed();
	return r;
}

int Math::step_decimals(double p_step) {
	static const int maxn = 10;
	static const double sd[maxn] = {
		// Just under 10^-i, so that a step such as 0.1, stored a hair
		// below its decimal value, still counts as one decimal.
		0.9999,
		0.09999,
		0.009999,
		0.0009999,
		0.00009999,
		0.000009999,
		0.0000009999,
		0.00000009999,
		0.000000009999,
		0.0000000009999
	};

	double abs = Math::abs(p_step);
	// The fraction of the step. trunc() agrees with a cast to a 32-bit
	// integer wherever that cast is defined, and stays defined for steps
	// beyond 2^31 and for non-finite ones.
	double decs = abs - ::trunc(abs);
	for (int i = 0; i < maxn; i++) {
		if (decs >= sd[i]) {
			return i;
		}
	}
	return 0;
}

double Math::dectime(double p_value, double p_amount, double p_step) {
	double sgn = p_value < 0 ? -1.0 : 1.0;
	double val = Math::abs(p_value);
	val -= p_amount * p_step;
	if (val < 0.0) {
		val = 0.0;
	}
	return val * sgn;
}

double Math::ease(double p_x, double p_c) {
	if (p_x < 0) {
		p_x = 0;
	} else if (p_x > 1.0) {
		p_x = 1.0;
	}
	if (p_c > 0) {
		if (p_c < 1.0) {
			return 1.0 - Math::pow(1.0 - p_x, 1.0 / p_c);
		}
		return Math::pow(p_x, p_c);
	}
	if (p_c < 0) {
		if (p_x < 0.5) {
			return Math::pow(p_x * 2.0, -p_c) * 0.5;
		}
		return (2.0 - Math::pow(2.0 - p_x * 2.0, -p_c)) * 0.5;
	}
	return 0;
}

namespace {

// (a - b) mod m in [0, m), exact for every pair: the difference is taken in
// unsigned arithmetic on the side where it is not negative.
uint64_t difference_mod(int64_t p_a, int64_t p_b, uint64_t p_m) {
	if (p_a >= p_b) {
		return (uint64_t(p_a) - uint64_t(p_b)) % p_m;
	}
	const uint64_t r = (uint64_t(p_b) - uint64_t(p_a)) % p_m;
	return r == 0 ? 0 : p_m - r;
}

} // namespace

int64_t Math::wrapi(int64_t p_value, int64_t p_min, int64_t p_max) {
	if (p_max == p_min) {
		return p_min;
	}
	// The answer lies between min and max, so it fits 64 bits even where the
	// range does not; unsigned arithmetic reaches it without overflow.
	if (p_max > p_min) {
		const uint64_t range = uint64_t(p_max) - uint64_t(p_min);
		return int64_t(uint64_t(p_min) + difference_mod(p_value, p_min, range));
	}
	const uint64_t range = uint64_t(p_min) - uint64_t(p_max);
	return int64_t(uint64_t(p_min) - difference_mod(p_min, p_value, range));
}

double Math::stepify(double p_value, double p_step) {
	if (p_step != 0) {
		p_value = Math::floor(p_value / p_step + 0.5) * p_step;
	}
	return p_value;
}

uint32_t Math::larger_prime(uint32_t p_val) {
	static const uint32_t primes[] = {
		5,
		13,
		23,
		47,
		97,
		193,
		389,
		769,
		1543,
		3079,
		6151,
		12289,
		24593,
		49157,
		98317,
		196613,
		393241,
		786433,
		1572869,
		3145739,
		6291469,
		12582917,
		25165843,
		50331653,
		100663319,
		201326611,
		402653189,
		805306457,
		1610612741,
		0,
	};

	int idx = 0;
	while (true) {
		FAIL_IF_V(primes[idx] == 0, 0);
		if (primes[idx] > p_val) {
			return primes[idx];
		}
		idx++;
	}
}
