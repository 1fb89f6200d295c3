#include "core/math/math_funcs.h"
#include "core/math/random_number_generator.h"
#include "core/math/random_pcg.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <vector>

namespace {

const uint64_t PCG_MULT = 6364136223846793005ULL;

// The inverse of the PCG multiplier modulo 2^64 (Newton's iteration).
uint64_t inverse_mult() {
	uint64_t inv = PCG_MULT;
	for (int i = 0; i < 6; i++) {
		inv *= 2 - PCG_MULT * inv;
	}
	return inv;
}

// The state that steps to `p_state` under the default increment.
uint64_t state_before(uint64_t p_state) {
	return (p_state - RandomPCG::DEFAULT_INC) * inverse_mult();
}

TEST(RandomPCG, MatchesThePublishedDemoSequence) {
	// The demo seeds with initstate 42 and stream 54: inc = 54 * 2 + 1, and
	// its seeding (step from 0, add initstate, step) leaves the same state
	// as seeding this generator with 42 + inc.
	const uint64_t inc = (54u << 1u) | 1u;
	RandomPCG rng(42 + inc, inc);
	const uint32_t expected[] = { 0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293, 0xbfa4784b, 0xcbed606e };
	for (uint32_t e : expected) {
		EXPECT_EQ(rng.rand(), e);
	}
}

TEST(RandomPCG, DefaultsAndReportedSeed) {
	EXPECT_EQ(inverse_mult() * PCG_MULT, 1u);

	RandomPCG rng;
	EXPECT_EQ(rng.get_seed(), 12047754176567800795ULL);
	EXPECT_EQ((int64_t)rng.get_seed(), -6398989897141750821LL);

	// After seed(s): s until the next draw, then the state that draw came from.
	rng.seed(1234);
	EXPECT_EQ(rng.get_seed(), 1234u);
	const uint64_t first_state = 1234 * PCG_MULT + RandomPCG::DEFAULT_INC;
	uint32_t a = rng.rand();
	EXPECT_EQ(rng.get_seed(), first_state);
	rng.random(0.0, 1.0);
	EXPECT_EQ(rng.get_seed(), first_state * PCG_MULT + RandomPCG::DEFAULT_INC);

	// Replaying from a reported seed is not the same as seeding with it (that
	// steps once more), but a generator with that state repeats the draw.
	pcg32_random_t raw = { first_state, RandomPCG::DEFAULT_INC };
	EXPECT_EQ(pcg32_random_r(&raw), a);
}

TEST(RandomPCG, SameSeedSameSequence) {
	RandomPCG a(99), b(7);
	b.seed(99);
	for (int i = 0; i < 100; i++) {
		ASSERT_EQ(a.rand(), b.rand());
	}
	// Seeding keeps the stream: a generator on another increment differs.
	RandomPCG other(99, 12345);
	RandomPCG same(99);
	bool differs = false;
	for (int i = 0; i < 8; i++) {
		differs = differs || other.rand() != same.rand();
	}
	EXPECT_TRUE(differs);
}

TEST(RandomPCG, RangesFromOneDraw) {
	RandomPCG rng(5), copy(5);
	for (int i = 0; i < 50; i++) {
		uint32_t r = copy.rand();
		EXPECT_EQ(rng.random(2.0, 5.0), 2.0 + (5.0 - 2.0) * r * (1.0 / 4294967295.0));
		r = copy.rand();
		EXPECT_EQ(rng.random(-1.0f, 1.0f), -1.0f + 2.0f * (1.0f / 4294967296.0f) * (float)r);
		r = copy.rand();
		float f = rng.randf();
		EXPECT_EQ(f, (float)((double)r / 4294967296.0));
		EXPECT_GE(f, 0.0f);
		EXPECT_LE(f, 1.0f);
	}
	EXPECT_EQ(rng.random(3.0, 3.0), 3.0);
}

TEST(RandomPCG, RandomizeReseedsFromTheClock) {
	RandomPCG a, b;
	a.randomize();
	EXPECT_NE(a.get_seed(), RandomPCG::DEFAULT_SEED);
	b.seed(a.get_seed());
	EXPECT_EQ(a.rand(), b.rand());
}

TEST(MathRandom, EngineGeneratorAndSeedWalk) {
	Math::seed(RandomPCG::DEFAULT_SEED);
	RandomPCG fresh;
	RandomNumberGenerator rng;
	for (int i = 0; i < 20; i++) {
		uint32_t r = fresh.rand();
		EXPECT_EQ(rng.randi(), r);
		EXPECT_EQ(Math::rand(), r);
	}
	Math::seed(42);
	RandomPCG copy(42);
	EXPECT_EQ(Math::randf(), copy.randf());
	EXPECT_EQ(Math::random(1.0, 2.0), copy.random(1.0, 2.0));

	// rand_from_seed walks one sequence through the caller's seed.
	uint64_t seed = 77;
	uint64_t expected_seed = 77 * PCG_MULT + RandomPCG::DEFAULT_INC;
	pcg32_random_t raw = { expected_seed, RandomPCG::DEFAULT_INC };
	EXPECT_EQ(Math::rand_from_seed(&seed), pcg32_random_r(&raw));
	EXPECT_EQ(seed, expected_seed);
	expected_seed = expected_seed * PCG_MULT + RandomPCG::DEFAULT_INC;
	raw.state = expected_seed;
	EXPECT_EQ(Math::rand_from_seed(&seed), pcg32_random_r(&raw));
	EXPECT_EQ(seed, expected_seed);
}

TEST(RandomNumberGenerator, NewGeneratorsStartAlike) {
	RandomNumberGenerator a, b;
	EXPECT_EQ(a.get_seed(), 12047754176567800795ULL);
	for (int i = 0; i < 20; i++) {
		ASSERT_EQ(a.randi(), b.randi());
	}
	a.set_seed(5);
	EXPECT_EQ(a.get_seed(), 5u);
	b.set_seed(5);
	EXPECT_EQ(a.randf(), b.randf());
	EXPECT_EQ(a.randf_range(-3, 3), b.randf_range(-3, 3));
	EXPECT_EQ(a.randfn(1, 2), b.randfn(1, 2));
}

TEST(RandomNumberGenerator, RandiRange) {
	RandomNumberGenerator rng;
	for (int i = 0; i < 20; i++) {
		EXPECT_EQ(rng.randi_range(7, 7), 7);
		EXPECT_EQ(rng.randi_range(INT_MIN, INT_MIN), INT_MIN);
	}

	std::set<int> seen;
	for (int i = 0; i < 500; i++) {
		int v = rng.randi_range(1, 6);
		ASSERT_GE(v, 1);
		ASSERT_LE(v, 6);
		seen.insert(v);
	}
	EXPECT_EQ(seen.size(), 6u);

	// The draw modulo the span, on top of the lower bound.
	RandomPCG copy;
	RandomNumberGenerator same;
	for (int i = 0; i < 50; i++) {
		uint32_t r = copy.rand();
		EXPECT_EQ(same.randi_range(-10, 10), -10 + (int)(r % 21u));
	}
}

TEST(RandomNumberGenerator, RandiRangeWithReversedOrFullBoundsDoesNotFault) {
	RandomNumberGenerator rng, copy;
	// Bounds one apart the wrong way round made the span 0 (a division by
	// zero); they now mean the same two integers as in order.
	std::set<int> seen;
	for (int i = 0; i < 100; i++) {
		int v = rng.randi_range(5, 4);
		ASSERT_TRUE(v == 4 || v == 5) << v;
		seen.insert(v);
		EXPECT_EQ(copy.randi_range(4, 5), v);
	}
	EXPECT_EQ(seen.size(), 2u);
	for (int i = 0; i < 100; i++) {
		int v = rng.randi_range(10, -10);
		ASSERT_GE(v, -10);
		ASSERT_LE(v, 10);
	}
	// All 2^32 integers: the draw itself, offset from the lower bound.
	RandomPCG raw;
	RandomNumberGenerator full;
	for (int i = 0; i < 20; i++) {
		uint32_t r = raw.rand();
		EXPECT_EQ(full.randi_range(INT_MIN, INT_MAX), (int)((uint32_t)INT_MIN + r));
	}
}

TEST(RandomNumberGenerator, RandfnIsNormalAndAlwaysFinite) {
	RandomNumberGenerator rng;
	rng.set_seed(2024);
	double sum = 0, sum_sq = 0;
	const int n = 20000;
	for (int i = 0; i < n; i++) {
		double v = rng.randfn(3.0f, 2.0f);
		ASSERT_TRUE(std::isfinite(v));
		sum += v;
		sum_sq += v * v;
	}
	double mean = sum / n;
	double deviation = std::sqrt(sum_sq / n - mean * mean);
	EXPECT_NEAR(mean, 3.0, 0.1);
	EXPECT_NEAR(deviation, 2.0, 0.1);

	// A second draw of exactly 0 (the state 0 outputs 0) would take ln 0.
	// Seed so that the first draw leaves the state at 0.
	uint64_t before_first = state_before(0);
	rng.set_seed(state_before(before_first));
	pcg32_random_t check = { 0, RandomPCG::DEFAULT_INC };
	ASSERT_EQ(pcg32_random_r(&check), 0u);
	float v = rng.randfn(0.0f, 1.0f);
	EXPECT_TRUE(std::isfinite(v)) << v;
	EXPECT_GT(std::fabs(v), 0.0f);
	EXPECT_LT(std::fabs(v), 7.0f);
	EXPECT_EQ(rng.get_seed(), 0u);
}

} // namespace
