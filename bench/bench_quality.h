#pragma once

#include <map>
#include <string>
#include <vector>

// What a row's work left behind, read beside its time: a physics case's
// columns standing, greatest overlap and top box height. Both sides of a row
// set the same qualities as counters after their timed loop
// (tandu_bench_quality, bench_pair.h): "quality:NAME" holds the value and
// "quality_bound:NAME" the most the two sides may differ by in it. Two sides
// apart by more than that did different work (a pile that fell against one
// that stands), so their times make no ratio.
extern const char *const BENCH_QUALITY_PREFIX;
extern const char *const BENCH_QUALITY_BOUND_PREFIX;

// One side's qualities, gathered from its counters.
struct BenchQuality {
	std::map<std::string, double> values;
	std::map<std::string, double> bounds;

	// Keeps the counter if it is a quality or a bound; false if it is neither.
	bool take_counter(const std::string &p_name, double p_value);
	bool empty() const { return values.empty() && bounds.empty(); }
};

// The two sides of a row, quality by quality.
struct BenchQualityVerdict {
	struct Line {
		std::string name;
		double value_a = 0;
		double value_b = 0;
		double bound = 0;
	};
	// In name order.
	std::vector<Line> lines;
	// Empty when every quality is within its bound; otherwise each one that
	// is not, said in words.
	std::string failure;
};

// A quality that only one side reports, or without a bound on either side,
// fails too: it cannot be said to hold. The bound is the smaller of the two
// sides' bounds.
BenchQualityVerdict compare_bench_quality(const BenchQuality &p_a, const BenchQuality &p_b);
