#pragma once

#include "core/math/math_defs.h"
#include "core/math/random_pcg.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

// The number functions of the whole engine: thin overloads of the C library
// for both widths, the engine-wide random generator, interpolation, wrapping
// and stepping helpers. Math values are floats, script numbers are doubles,
// so most functions come in both widths and keep the width they are given.
class Math {
public:
	Math() = delete;

	// Every Math random entry point draws from this one generator. It has no
	// lock: draws from several threads at once may interleave or repeat.
	static RandomPCG default_rand;

	static _ALWAYS_INLINE_ double sin(double p_x) { return ::sin(p_x); }
	static _ALWAYS_INLINE_ float sin(float p_x) { return ::sinf(p_x); }
	static _ALWAYS_INLINE_ double cos(double p_x) { return ::cos(p_x); }
	static _ALWAYS_INLINE_ float cos(float p_x) { return ::cosf(p_x); }
	static _ALWAYS_INLINE_ double tan(double p_x) { return ::tan(p_x); }
	static _ALWAYS_INLINE_ float tan(float p_x) { return ::tanf(p_x); }
	static _ALWAYS_INLINE_ double sinh(double p_x) { return ::sinh(p_x); }
	static _ALWAYS_INLINE_ float sinh(float p_x) { return ::sinhf(p_x); }
	static _ALWAYS_INLINE_ double cosh(double p_x) { return ::cosh(p_x); }
	static _ALWAYS_INLINE_ float cosh(float p_x) { return ::coshf(p_x); }
	static _ALWAYS_INLINE_ double tanh(double p_x) { return ::tanh(p_x); }
	static _ALWAYS_INLINE_ float tanh(float p_x) { return ::tanhf(p_x); }
	static _ALWAYS_INLINE_ double asin(double p_x) { return ::asin(p_x); }
	static _ALWAYS_INLINE_ float asin(float p_x) { return ::asinf(p_x); }
	static _ALWAYS_INLINE_ double acos(double p_x) { return ::acos(p_x); }
	static _ALWAYS_INLINE_ float acos(float p_x) { return ::acosf(p_x); }
	static _ALWAYS_INLINE_ double atan(double p_x) { return ::atan(p_x); }
	static _ALWAYS_INLINE_ float atan(float p_x) { return ::atanf(p_x); }
	static _ALWAYS_INLINE_ double atan2(double p_y, double p_x) { return ::atan2(p_y, p_x); }
	static _ALWAYS_INLINE_ float atan2(float p_y, float p_x) { return ::atan2f(p_y, p_x); }
	static _ALWAYS_INLINE_ double sqrt(double p_x) { return ::sqrt(p_x); }
	static _ALWAYS_INLINE_ float sqrt(float p_x) { return ::sqrtf(p_x); }
	static _ALWAYS_INLINE_ double fmod(double p_x, double p_y) { return ::fmod(p_x, p_y); }
	static _ALWAYS_INLINE_ float fmod(float p_x, float p_y) { return ::fmodf(p_x, p_y); }
	static _ALWAYS_INLINE_ double floor(double p_x) { return ::floor(p_x); }
	static _ALWAYS_INLINE_ float floor(float p_x) { return ::floorf(p_x); }
	static _ALWAYS_INLINE_ double ceil(double p_x) { return ::ceil(p_x); }
	static _ALWAYS_INLINE_ float ceil(float p_x) { return ::ceilf(p_x); }
	static _ALWAYS_INLINE_ double pow(double p_x, double p_y) { return ::pow(p_x, p_y); }
	static _ALWAYS_INLINE_ float pow(float p_x, float p_y) { return ::powf(p_x, p_y); }
	static _ALWAYS_INLINE_ double log(double p_x) { return ::log(p_x); }
	static _ALWAYS_INLINE_ float log(float p_x) { return ::logf(p_x); }
	static _ALWAYS_INLINE_ double exp(double p_x) { return ::exp(p_x); }
	static _ALWAYS_INLINE_ float exp(float p_x) { return ::expf(p_x); }

	static _ALWAYS_INLINE_ double abs(double p_x) { return ::fabs(p_x); }
	static _ALWAYS_INLINE_ float abs(float p_x) { return ::fabsf(p_x); }
	static _ALWAYS_INLINE_ int abs(int p_x) { return p_x < 0 ? -p_x : p_x; }
	static _ALWAYS_INLINE_ int64_t abs(int64_t p_x) { return p_x < 0 ? -p_x : p_x; }

	// Decided on the bits of the double, so that fast-math flags cannot fold
	// the test away. A float widens to a double of the same class.
	static _ALWAYS_INLINE_ bool is_nan(double p_x) {
		uint64_t bits;
		memcpy(&bits, &p_x, sizeof(bits));
		return (bits & 0x7ff0000000000000ULL) == 0x7ff0000000000000ULL && (bits & 0x000fffffffffffffULL) != 0;
	}
	static _ALWAYS_INLINE_ bool is_inf(double p_x) {
		uint64_t bits;
		memcpy(&bits, &p_x, sizeof(bits));
		return (bits & 0x7ff0000000000000ULL) == 0x7ff0000000000000ULL && (bits & 0x000fffffffffffffULL) == 0;
	}

	// Truncates toward zero like a plain conversion to int, which is
	// undefined for NaN and for values past the 32-bit range (a size or
	// offset read from a file may be either): NaN gives 0, the rest is
	// clamped to the range.
	static _ALWAYS_INLINE_ int32_t truncate_to_int(double p_x) {
		if (p_x != p_x) {
			return 0;
		}
		if (p_x >= 2147483647.0) {
			return INT32_MAX;
		}
		if (p_x <= -2147483648.0) {
			return INT32_MIN;
		}
		return int32_t(p_x);
	}

	// Halves go away from zero, unlike the C library's rint.
	static _ALWAYS_INLINE_ double round(double p_x) { return p_x >= 0 ? Math::floor(p_x + 0.5) : -Math::floor(0.5 - p_x); }
	static _ALWAYS_INLINE_ float round(float p_x) { return p_x >= 0 ? Math::floor(p_x + 0.5f) : -Math::floor(0.5f - p_x); }

	// The remainder that takes the sign of the divisor.
	static _ALWAYS_INLINE_ double fposmod(double p_x, double p_y) {
		double value = Math::fmod(p_x, p_y);
		if ((value < 0 && p_y > 0) || (value > 0 && p_y < 0)) {
			value += p_y;
		}
		return value;
	}
	static _ALWAYS_INLINE_ float fposmod(float p_x, float p_y) {
		float value = Math::fmod(p_x, p_y);
		if ((value < 0 && p_y > 0) || (value > 0 && p_y < 0)) {
			value += p_y;
		}
		return value;
	}

	static _ALWAYS_INLINE_ double lerp(double p_from, double p_to, double p_weight) { return p_from + (p_to - p_from) * p_weight; }
	static _ALWAYS_INLINE_ float lerp(float p_from, float p_to, float p_weight) { return p_from + (p_to - p_from) * p_weight; }
	static _ALWAYS_INLINE_ double inverse_lerp(double p_from, double p_to, double p_value) { return (p_value - p_from) / (p_to - p_from); }
	static _ALWAYS_INLINE_ float inverse_lerp(float p_from, float p_to, float p_value) { return (p_value - p_from) / (p_to - p_from); }
	static _ALWAYS_INLINE_ double range_lerp(double p_value, double p_istart, double p_istop, double p_ostart, double p_ostop) { return Math::lerp(p_ostart, p_ostop, Math::inverse_lerp(p_istart, p_istop, p_value)); }
	static _ALWAYS_INLINE_ float range_lerp(float p_value, float p_istart, float p_istop, float p_ostart, float p_ostop) { return Math::lerp(p_ostart, p_ostop, Math::inverse_lerp(p_istart, p_istop, p_value)); }

	static _ALWAYS_INLINE_ double deg2rad(double p_y) { return p_y * 0.017453292519943295; }
	static _ALWAYS_INLINE_ float deg2rad(float p_y) { return p_y * (float)0.017453292519943295; }
	static _ALWAYS_INLINE_ double rad2deg(double p_y) { return p_y * 57.29577951308232; }
	static _ALWAYS_INLINE_ float rad2deg(float p_y) { return p_y * (float)57.29577951308232; }

	// 20 / ln 10 and ln 10 / 20.
	static _ALWAYS_INLINE_ double linear2db(double p_linear) { return Math::log(p_linear) * 8.685889638065037; }
	static _ALWAYS_INLINE_ float linear2db(float p_linear) { return Math::log(p_linear) * (float)8.685889638065037; }
	static _ALWAYS_INLINE_ double db2linear(double p_db) { return Math::exp(p_db * 0.11512925464970228); }
	static _ALWAYS_INLINE_ float db2linear(float p_db) { return Math::exp(p_db * (float)0.11512925464970228); }

	// Wraps into [min, max), or into (max, min] when max < min; an empty range
	// answers min. Exact over the whole integer range: max - min and
	// value - min may not fit 64 bits, and INT64_MIN % -1 would trap.
	static int64_t wrapi(int64_t p_value, int64_t p_min, int64_t p_max);
	static int wrapi(int p_value, int p_min, int p_max) { return int(wrapi(int64_t(p_value), int64_t(p_min), int64_t(p_max))); }
	static _ALWAYS_INLINE_ double wrapf(double p_value, double p_min, double p_max) {
		double range = p_max - p_min;
		return Math::abs(range) < CMP_EPSILON ? p_min : p_value - (range * Math::floor((p_value - p_min) / range));
	}
	static _ALWAYS_INLINE_ float wrapf(float p_value, float p_min, float p_max) {
		float range = p_max - p_min;
		return Math::abs(range) < (float)CMP_EPSILON ? p_min : p_value - (range * Math::floor((p_value - p_min) / range));
	}

	static _ALWAYS_INLINE_ bool is_equal_approx(double p_a, double p_b, double p_tolerance = CMP_EPSILON) { return Math::abs(p_a - p_b) < p_tolerance; }
	static _ALWAYS_INLINE_ bool is_equal_approx(float p_a, float p_b, float p_tolerance = (float)CMP_EPSILON) { return Math::abs(p_a - p_b) < p_tolerance; }

	static void seed(uint64_t p_seed) { default_rand.seed(p_seed); }
	static void randomize() { default_rand.randomize(); }
	static uint32_t rand() { return default_rand.rand(); }
	static float randf() { return (float)Math::rand() * (1.0f / 4294967296.0f); }
	static double random(double p_from, double p_to) { return default_rand.random(p_from, p_to); }
	static float random(float p_from, float p_to) { return default_rand.random(p_from, p_to); }
	// Draws from a sequence kept by the caller in `*p_seed`, which advances.
	static uint32_t rand_from_seed(uint64_t *p_seed);

	// How many decimals a step needs (0 to 9), from its fractional part.
	static int step_decimals(double p_step);
	// Moves `p_value` towards zero by `p_amount * p_step`, stopping at zero.
	static double dectime(double p_value, double p_amount, double p_step);
	// The easing curve: positive curves ease in (> 1) or out (< 1), negative
	// ones ease in and out; 0 gives 0. `p_x` is clamped to [0, 1].
	static double ease(double p_x, double p_c);
	// The nearest multiple of `p_step`; a zero step leaves the value alone.
	static double stepify(double p_value, double p_step);
	// The first prime of the table above `p_val`, for sizing hash tables; 0
	// (with a report) past the largest.
	static uint32_t larger_prime(uint32_t p_val);

	// Rounds halves away from zero: 212.5 gives 213, -0.5 gives -1.
	static _ALWAYS_INLINE_ int fast_ftoi(float p_value) {
		return (int)(p_value > 0 ? p_value + 0.5f : p_value - 0.5f);
	}

	// The exact binary16 to binary32 conversion: signed zeros, subnormals,
	// infinities and NaNs all come through.
	static _ALWAYS_INLINE_ uint32_t halfbits_to_floatbits(uint16_t p_half) {
		uint16_t h_exp = (p_half & 0x7c00u);
		uint32_t f_sgn = ((uint32_t)p_half & 0x8000u) << 16;
		switch (h_exp) {
			case 0x0000u: { // Zero or subnormal.
				uint16_t h_sig = (p_half & 0x03ffu);
				if (h_sig == 0) {
					return f_sgn;
				}
				h_sig <<= 1;
				while ((h_sig & 0x0400u) == 0) {
					h_sig <<= 1;
					h_exp++;
				}
				uint32_t f_exp = ((uint32_t)(127 - 15 - h_exp)) << 23;
				uint32_t f_sig = ((uint32_t)(h_sig & 0x03ffu)) << 13;
				return f_sgn + f_exp + f_sig;
			}
			case 0x7c00u: // Infinity or NaN.
				return f_sgn + 0x7f800000u + (((uint32_t)(p_half & 0x03ffu)) << 13);
			default: // Normal: rebias the exponent.
				return f_sgn + (((uint32_t)(p_half & 0x7fffu) + 0x1c000u) << 13);
		}
	}

	static _ALWAYS_INLINE_ float half_to_float(uint16_t p_half) {
		uint32_t bits = halfbits_to_floatbits(p_half);
		float result;
		memcpy(&result, &bits, sizeof(result));
		return result;
	}

	// Float to binary16 bits, truncating: no rounding and no subnormal
	// results, so anything below 2^-14 in magnitude becomes +0 and anything
	// from 65536 up an infinity; NaN stays NaN.
	static _ALWAYS_INLINE_ uint16_t make_half_float(float p_value) {
		uint32_t x;
		memcpy(&x, &p_value, sizeof(x));
		uint32_t sign = (x >> 31);
		uint32_t mantissa = x & ((1 << 23) - 1);
		uint32_t exp = x & (0xffu << 23);
		if (exp >= 0x47800000) {
			if (mantissa && (exp == (0xffu << 23))) {
				return (uint16_t)((sign << 15) | 0x7c00 | 0x3ff);
			}
			return (uint16_t)((sign << 15) | 0x7c00);
		}
		if (exp <= 0x38000000) {
			return 0;
		}
		return (uint16_t)((sign << 15) | ((exp - 0x38000000) >> 13) | (mantissa >> 13));
	}
};
