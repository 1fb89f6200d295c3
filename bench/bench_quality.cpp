/*
 * Sorts a side's counters into values and bounds by name prefix, then compares two sides over the
 * union of their quality names. The verdict collects a printable line for each comparable quality
 * and joins the failures into one text, which stays empty when the sides agree.
 */
#include "bench_quality.h"

#include <cmath>
#include <cstdio>
#include <set>

const char *const BENCH_QUALITY_PREFIX = "quality:";
const char *const BENCH_QUALITY_BOUND_PREFIX = "quality_bound:";

static bool bench_quality_strip(const std::string &p_name, const char *p_prefix, std::string &r_rest) {
	const std::string prefix = p_prefix;
	// A bare prefix with no name after it is refused. The colon keeps the prefixes apart:
	// "quality_bound:top" does not start with "quality:".
	if (p_name.size() <= prefix.size() || p_name.compare(0, prefix.size(), prefix) != 0) {
		return false;
	}
	r_rest = p_name.substr(prefix.size());
	return true;
}

bool BenchQuality::take_counter(const std::string &p_name, double p_value) {
	std::string name;
	if (bench_quality_strip(p_name, BENCH_QUALITY_PREFIX, name)) {
		values[name] = p_value;
		return true;
	}
	if (bench_quality_strip(p_name, BENCH_QUALITY_BOUND_PREFIX, name)) {
		bounds[name] = p_value;
		return true;
	}
	return false;
}

static std::string bench_quality_number(double p_value) {
	char buffer[32];
	snprintf(buffer, sizeof(buffer), "%.4g", p_value);
	return buffer;
}

BenchQualityVerdict compare_bench_quality(const BenchQuality &p_a, const BenchQuality &p_b) {
	BenchQualityVerdict verdict;
	// Names found only among the bounds count too, so a bound without values is reported as a
	// failure. The set also gives the lines their name order.
	std::set<std::string> names;
	for (const auto &entry : p_a.values) {
		names.insert(entry.first);
	}
	for (const auto &entry : p_b.values) {
		names.insert(entry.first);
	}
	for (const auto &entry : p_a.bounds) {
		names.insert(entry.first);
	}
	for (const auto &entry : p_b.bounds) {
		names.insert(entry.first);
	}
	const auto add_failure = [&](const std::string &p_text) {
		verdict.failure += (verdict.failure.empty() ? "" : "; ") + p_text;
	};
	for (const std::string &name : names) {
		const auto a = p_a.values.find(name);
		const auto b = p_b.values.find(name);
		if (a == p_a.values.end() || b == p_b.values.end()) {
			add_failure(name + " reported by one side only");
			continue;
		}
		const auto bound_a = p_a.bounds.find(name);
		const auto bound_b = p_b.bounds.find(name);
		if (bound_a == p_a.bounds.end() && bound_b == p_b.bounds.end()) {
			add_failure(name + " has no bound");
			continue;
		}
		BenchQualityVerdict::Line line;
		line.name = name;
		line.value_a = a->second;
		line.value_b = b->second;
		// With bounds 0.5 and 0.2 the stricter 0.2 holds; values 10 and 10.3 then fail, being 0.3
		// apart.
		line.bound = bound_a == p_a.bounds.end() ? bound_b->second : (bound_b == p_b.bounds.end() ? bound_a->second : std::fmin(bound_a->second, bound_b->second));
		// Added before the check, so a quality that is out of bounds still gets its line in the
		// table.
		verdict.lines.push_back(line);
		// Written so that a value that is no number fails as well.
		if (!(std::fabs(line.value_a - line.value_b) <= line.bound)) {
			add_failure(name + " " + bench_quality_number(line.value_a) + " against " + bench_quality_number(line.value_b) + ", apart by more than " + bench_quality_number(line.bound));
		}
	}
	return verdict;
}
