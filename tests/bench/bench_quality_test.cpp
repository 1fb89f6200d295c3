/*
 * Feeds counters to BenchQuality for two sides of a benchmark row and checks the verdict
 * compare_bench_quality gives. A counter carries its meaning in a prefix of its name: "quality:"
 * for a measured value, "quality_bound:" for the gap allowed. The first test runs a table through
 * bench_quality_of, one BenchQuality per side, and reads only the failure text. The second calls
 * take_counter directly, then checks the lines reported when both sides agree.
 */
#include "bench/bench_quality.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct QualityCounter {
	const char *name;
	double value;
};

// Ignores what take_counter returns, so a misspelt prefix in a table row shows up only as a wrong
// verdict. An empty list gives a side with no qualities.
BenchQuality bench_quality_of(const std::vector<QualityCounter> &p_counters) {
	BenchQuality quality;
	for (const QualityCounter &c : p_counters) {
		quality.take_counter(c.name, c.value);
	}
	return quality;
}

struct QualityCase {
	const char *what;
	std::vector<QualityCounter> engine;
	std::vector<QualityCounter> peer;
	bool holds;
	const char *failure_mentions; // when it does not hold
};

// A row's two sides within every bound print their ratio; a side apart by
// more than a bound, a quality one side leaves out, one with no bound and
// one that is no number fail the row.
TEST(BenchQuality, ARowWhoseSidesDidDifferentWorkFails) {
	// The gap is compared with the smaller bound given by either side. In "the smaller bound
	// counts", 9.0 and 9.5 are 0.5 apart: inside the bound of 1, outside 0.25, so the row fails.
	const std::vector<QualityCase> cases = {
		{ "equal", { { "quality:columns_standing", 100 }, { "quality_bound:columns_standing", 5 } }, { { "quality:columns_standing", 100 }, { "quality_bound:columns_standing", 5 } }, true, "" },
		{ "within the bound, either way", { { "quality:top_m", 9.3 }, { "quality_bound:top_m", 0.25 } }, { { "quality:top_m", 9.5 }, { "quality_bound:top_m", 0.25 } }, true, "" },
		{ "the bound set by one side serves both", { { "quality:top_m", 9.5 }, { "quality_bound:top_m", 0.25 } }, { { "quality:top_m", 9.4 } }, true, "" },
		{ "a pile that fell against one that stands", { { "quality:columns_standing", 3 }, { "quality_bound:columns_standing", 5 } }, { { "quality:columns_standing", 100 }, { "quality_bound:columns_standing", 5 } }, false, "columns_standing 3 against 100" },
		{ "the smaller bound counts", { { "quality:top_m", 9.0 }, { "quality_bound:top_m", 1 } }, { { "quality:top_m", 9.5 }, { "quality_bound:top_m", 0.25 } }, false, "apart by more than 0.25" },
		{ "one side only", { { "quality:overlap_m", 0.01 }, { "quality_bound:overlap_m", 0.02 } }, {}, false, "overlap_m reported by one side only" },
		{ "no bound", { { "quality:overlap_m", 0.01 } }, { { "quality:overlap_m", 0.01 } }, false, "overlap_m has no bound" },
		{ "no number", { { "quality:overlap_m", std::nan("") }, { "quality_bound:overlap_m", 0.02 } }, { { "quality:overlap_m", 0.01 }, { "quality_bound:overlap_m", 0.02 } }, false, "overlap_m" },
	};
	for (const QualityCase &qc : cases) {
		SCOPED_TRACE(qc.what);
		const BenchQualityVerdict verdict = compare_bench_quality(bench_quality_of(qc.engine), bench_quality_of(qc.peer));
		EXPECT_EQ(verdict.failure.empty(), qc.holds) << verdict.failure;
		// Rows that hold carry "" here, which find() locates at 0 in any text, so this check says
		// something only for the failing rows.
		EXPECT_NE(verdict.failure.find(qc.failure_mentions), std::string::npos) << verdict.failure;
	}
}

TEST(BenchQuality, CountersThatAreNoQualityAreLeftAndEachQualityGetsALine) {
	BenchQuality engine;
	EXPECT_FALSE(engine.take_counter("sleeping", 4));
	EXPECT_FALSE(engine.take_counter("quality:", 4)); // no name
	// A refused counter must leave nothing behind, or the comparison would later meet a quality
	// nobody reported.
	EXPECT_TRUE(engine.empty());
	EXPECT_TRUE(engine.take_counter("quality:top_m", 9.4));
	EXPECT_TRUE(engine.take_counter("quality_bound:top_m", 0.25));
	EXPECT_TRUE(engine.take_counter("quality:columns_standing", 99));
	EXPECT_TRUE(engine.take_counter("quality_bound:columns_standing", 5));
	BenchQuality peer = engine;
	// The key has no prefix. Only the value changes and the copied bound stays, so the sides are
	// 0.1 apart against 0.25.
	peer.values["top_m"] = 9.5;
	const BenchQualityVerdict verdict = compare_bench_quality(engine, peer);
	EXPECT_TRUE(verdict.failure.empty());
	ASSERT_EQ(verdict.lines.size(), 2u);
	// Lines come sorted by name, not in the order the counters were taken: top_m was taken first.
	EXPECT_EQ(verdict.lines[0].name, "columns_standing");
	EXPECT_EQ(verdict.lines[1].name, "top_m");
	EXPECT_DOUBLE_EQ(verdict.lines[1].value_a, 9.4);
	EXPECT_DOUBLE_EQ(verdict.lines[1].value_b, 9.5);
	EXPECT_DOUBLE_EQ(verdict.lines[1].bound, 0.25);
}

} // namespace
