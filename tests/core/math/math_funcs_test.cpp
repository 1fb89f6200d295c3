/*
 * Checks the scalar helpers of Math against fixed answers. Where many inputs go through one
 * function they sit in a table, walked by a loop that prints the failing input. EXPECT_EQ demands
 * the exact value, while DOUBLE_EQ and NEAR leave room for rounding. The tests share no state, so
 * their order does not matter.
 */
#include "core/math/math_funcs.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

TEST(MathBuild, FloatArithmeticRoundsAtEveryStep) {
	// x87 code would keep the sum in 80 bits and give 16777218; SSE rounds
	// each float addition, so 2^24 + 1 + 1 stays 2^24 on every build.
	static_assert(FLT_EVAL_METHOD == 0, "float expressions must be evaluated in their own width");
	static_assert(sizeof(real_t) == 4, "real_t is the 32-bit float");
	// Volatile keeps the compiler from folding the sum at compile time, so the additions really
	// run.
	volatile float base = 16777216.0f;
	float a = base;
	float sum = a + 1.0f + 1.0f;
	// Floats are 2 apart from 2^24 on, so 16777217 is a tie and rounds to the even neighbour,
	// 16777216; the second addition repeats this.
	EXPECT_EQ(sum, 16777216.0f);
}

TEST(MathFuncs, StepDecimals) {
	struct Case {
		double step;
		int decimals;
	};
	// The count runs to the first nonzero decimal, not the last: 1.25 gives 1 and 0.01 gives 2. A
	// fraction as small as 1e-11 counts as none, and the sign is ignored.
	const Case cases[] = {
		{ 1.0, 0 }, { 123.0, 0 }, { 0.5, 1 }, { 1.25, 1 }, { 0.01, 2 }, { 0.001, 3 },
		{ 0.00001, 5 }, { 1e-11, 0 }, { -0.25, 1 }, { 0.1, 1 },
		// Beyond a 32-bit integer and non-finite: still a fraction of 0.
		{ 1e12, 0 }, { 4294967296.5, 1 }, { NAN, 0 }, { INFINITY, 0 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(Math::step_decimals(c.step), c.decimals) << "step " << c.step;
	}
}

TEST(MathFuncs, StepifyDectimeAndEase) {
	EXPECT_EQ(Math::stepify(7, 5), 5);
	// Halves go up, not away from zero: 7.5 gives 10, but -7.5, midway between -10 and -5, gives
	// -5.
	EXPECT_EQ(Math::stepify(7.5, 5), 10);
	EXPECT_EQ(Math::stepify(3.3, 0), 3.3);
	EXPECT_EQ(Math::stepify(-7.5, 5), -5);

	EXPECT_EQ(Math::dectime(5, 2, 1), 3);
	EXPECT_EQ(Math::dectime(-5, 2, 1), -3);
	EXPECT_EQ(Math::dectime(1, 2, 1), 0);

	for (double x : { 0.0, 0.3, 0.75, 1.0 }) {
		EXPECT_DOUBLE_EQ(Math::ease(x, 1), x);
		EXPECT_EQ(Math::ease(x, 0), 0);
	}
	// A negative curve eases in and out, each half scaled to its own 0..1: 0.25 gives 0.5 * 0.5^2
	// = 0.125, and 0.75 mirrors it as 1 - 0.125.
	EXPECT_DOUBLE_EQ(Math::ease(0.25, -2), 0.125);
	EXPECT_DOUBLE_EQ(Math::ease(0.75, -2), 0.875);
	EXPECT_DOUBLE_EQ(Math::ease(0.5, 2), 0.25);
	EXPECT_DOUBLE_EQ(Math::ease(0.5, 0.5), 0.75);
	// Clamped first.
	EXPECT_EQ(Math::ease(-3, 2), 0);
	EXPECT_EQ(Math::ease(4, 2), 1);
	EXPECT_EQ(Math::ease(4, -2), 1);
}

// The answer is strictly larger than the argument and comes from a table, so 5 gives 13, and 100
// gives 193 rather than 101. From the last entry, 1610612741, upwards the call reports and returns
// 0.
TEST(MathFuncs, LargerPrime) {
	EXPECT_EQ(Math::larger_prime(0), 5u);
	EXPECT_EQ(Math::larger_prime(5), 13u);
	EXPECT_EQ(Math::larger_prime(100), 193u);
	EXPECT_EQ(Math::larger_prime(1610612740), 1610612741u);
	EXPECT_REPORT(EXPECT_EQ(Math::larger_prime(1610612741), 0u), "Condition ' primes[idx] == 0 ' is true. returned: 0");
	EXPECT_REPORT(EXPECT_EQ(Math::larger_prime(0xffffffffu), 0u), "Condition ' primes[idx] == 0 ' is true. returned: 0");
}

TEST(MathFuncs, Wrapping) {
	EXPECT_EQ(Math::wrapi(-1, 0, 3), 2);
	EXPECT_EQ(Math::wrapi(3, 0, 3), 0);
	EXPECT_EQ(Math::wrapi(7, 2, 2), 2);
	EXPECT_EQ(Math::wrapi(-7, -3, 3), -1);
	EXPECT_EQ(Math::wrapi((int64_t)-1, (int64_t)0, (int64_t)3), 2);
	EXPECT_EQ(Math::wrapi(INT32_MIN, 0, INT32_MAX), INT32_MAX - 1);
	// With min above max the range is (3, 7]: 5 is inside and stays, while 3 is the open end and
	// becomes 7.
	EXPECT_EQ(Math::wrapi(5, 7, 3), 5);
	EXPECT_EQ(Math::wrapi(3, 7, 3), 7);

	EXPECT_EQ(Math::wrapf(5.0, 2.0, 2.0), 2.0);
	EXPECT_EQ(Math::wrapf(5.0f, 2.0f, 2.0f), 2.0f);
	EXPECT_DOUBLE_EQ(Math::wrapf(-0.5, 0.0, 2.0), 1.5);
	EXPECT_DOUBLE_EQ(Math::wrapf(370.0, 0.0, 360.0), 10.0);

	EXPECT_EQ(Math::fposmod(-1.0, 3.0), 2.0);
	EXPECT_EQ(Math::fposmod(1.0, -3.0), -2.0);
	EXPECT_EQ(Math::fposmod(4.0f, 3.0f), 1.0f);
}

TEST(MathFuncs, IntegerWrapIsExactAtTheEndsOfTheRange) {
	// max - min and value - min leave 64 bits here, and INT64_MIN % -1 traps
	// when taken directly; the answers are worked by hand, so the table holds
	// on hosts without a wider integer type.
	struct Case {
		int64_t value, min, max, wrapped;
	};
	// INT64_MAX ends in the digit 7 and INT64_MIN in 8, so over 0..10 they give 7 and 10 - 8 = 2.
	// The range 0..-1 holds just 0.
	const Case cases[] = {
		{ INT64_MIN, 0, -1, 0 },
		{ INT64_MIN, -1, 0, -1 },
		{ INT64_MAX, INT64_MIN, INT64_MAX, INT64_MIN },
		{ INT64_MIN, INT64_MIN, INT64_MAX, INT64_MIN },
		{ INT64_MAX - 1, INT64_MIN, INT64_MAX, INT64_MAX - 1 },
		// A falling range wraps into (max, min].
		{ INT64_MIN, INT64_MAX, INT64_MIN, INT64_MAX },
		{ -1, 0, INT64_MIN, -1 },
		{ 1, 0, INT64_MIN, INT64_MIN + 1 },
		{ INT64_MAX, 0, INT64_MIN, -1 },
		{ INT64_MIN, 0, INT64_MAX, INT64_MAX - 1 },
		{ INT64_MAX, 0, 10, 7 },
		{ INT64_MIN, 0, 10, 2 },
		{ INT64_MIN, 5, 5, 5 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(Math::wrapi(c.value, c.min, c.max), c.wrapped) << c.value << " in " << c.min << ".." << c.max;
	}
}

TEST(MathFuncs, RoundsHalvesAwayFromZero) {
	EXPECT_EQ(Math::round(0.5), 1.0);
	EXPECT_EQ(Math::round(-0.5), -1.0);
	EXPECT_EQ(Math::round(2.5f), 3.0f);
	EXPECT_EQ(Math::round(-2.5f), -3.0f);
	EXPECT_EQ(Math::round(-2.4), -2.0);
}

TEST(MathFuncs, Interpolation) {
	EXPECT_EQ(Math::lerp(2.0, 6.0, 0.25), 3.0);
	EXPECT_EQ(Math::inverse_lerp(2.0, 6.0, 3.0), 0.25);
	// This chains the two calls above: 3 lies 0.25 of the way from 2 to 6, and 0.25 of 100 is 25.
	EXPECT_EQ(Math::range_lerp(3.0, 2.0, 6.0, 0.0, 100.0), 25.0);
	EXPECT_DOUBLE_EQ(Math::deg2rad(180.0), Math_PI);
	EXPECT_DOUBLE_EQ(Math::rad2deg(Math_PI), 180.0);
	EXPECT_NEAR(Math::linear2db(10.0), 20.0, 1e-12);
	EXPECT_NEAR(Math::db2linear(20.0), 10.0, 1e-12);
	EXPECT_TRUE(Math::is_equal_approx(1.0, 1.000001));
	EXPECT_FALSE(Math::is_equal_approx(1.0, 1.0001));
	EXPECT_TRUE(Math::is_equal_approx(1.0, 1.05, 0.1));
}

TEST(MathFuncs, NanAndInfinityByBits) {
	const double inf = std::numeric_limits<double>::infinity();
	EXPECT_TRUE(Math::is_nan(NAN));
	EXPECT_TRUE(Math::is_nan(-std::numeric_limits<double>::quiet_NaN()));
	EXPECT_FALSE(Math::is_nan(inf));
	EXPECT_FALSE(Math::is_nan(0.0));
	EXPECT_TRUE(Math::is_inf(inf));
	EXPECT_TRUE(Math::is_inf(-inf));
	EXPECT_TRUE(Math::is_inf((double)std::numeric_limits<float>::infinity()));
	EXPECT_FALSE(Math::is_inf(NAN));
	EXPECT_FALSE(Math::is_inf(DBL_MAX));
}

} // namespace

// C++ leaves the conversion of NaN or an out-of-range double to an integer undefined, so the
// results are pinned here: the nearer end of the range, and 0 for NaN.
TEST(MathFuncs, TruncateToIntIsDefinedForEveryDouble) {
	const struct {
		double value;
		int32_t expected;
	} cases[] = {
		{ 2.9, 2 },
		{ -2.9, -2 },
		{ 0.0, 0 },
		{ 2147483646.5, 2147483646 },
		{ 1e30, INT32_MAX },
		{ -1e30, INT32_MIN },
		{ double(INFINITY), INT32_MAX },
		{ -double(INFINITY), INT32_MIN },
		{ double(NAN), 0 },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(Math::truncate_to_int(c.value), c.expected) << c.value;
	}
}
