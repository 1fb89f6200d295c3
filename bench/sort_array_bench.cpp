// SortArray against std::sort on the same random integers.
#include "bench_pair.h"

#include "core/sort_array.h"

#include <algorithm>
#include <random>
#include <vector>

namespace {

constexpr int SORT_COUNT = 100000;

// Built on the first call, which the benchmarks make while timing is paused. Callers sort copies,
// so the shared input stays unsorted.
const std::vector<int> &unsorted_values() {
	static std::vector<int> values = [] {
		// The fixed seed gives the same sequence on every run.
		std::mt19937 rng(1);
		std::vector<int> v(SORT_COUNT);
		for (int &x : v) {
			// The shift drops the 32-bit draw to 31 bits, so it fits a non-negative int:
			// 4294967295 becomes 2147483647.
			x = (int)(rng() >> 1);
		}
		return v;
	}();
	return values;
}

void sort_array_sort(benchmark::State &state) {
	std::vector<int> values;
	SortArray<int> sorter;
	for (auto _ : state) {
		state.PauseTiming();
		// Sorting is in place, so without a fresh copy later iterations would time already sorted
		// input.
		values = unsorted_values();
		state.ResumeTiming();
		sorter.sort(values.data(), (int)values.size());
		benchmark::DoNotOptimize(values.data());
	}
}

void std_sort(benchmark::State &state) {
	std::vector<int> values;
	for (auto _ : state) {
		state.PauseTiming();
		values = unsorted_values();
		state.ResumeTiming();
		std::sort(values.begin(), values.end());
		benchmark::DoNotOptimize(values.data());
	}
}

void sort_array_nth_element(benchmark::State &state) {
	std::vector<int> values;
	SortArray<int> sorter;
	for (auto _ : state) {
		state.PauseTiming();
		values = unsorted_values();
		state.ResumeTiming();
		// The bounds are indices, with the target at 100000 / 2 = 50000.
		sorter.nth_element(0, (int)values.size(), (int)values.size() / 2, values.data());
		benchmark::DoNotOptimize(values.data());
	}
}

void std_nth_element(benchmark::State &state) {
	std::vector<int> values;
	for (auto _ : state) {
		state.PauseTiming();
		// The previous pass left the values partitioned, so they are restored untimed.
		values = unsorted_values();
		state.ResumeTiming();
		std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
		benchmark::DoNotOptimize(values.data());
	}
}

} // namespace

TANDU_BENCH_PEER(sort_100k_ints, sort_array_sort, std_sort);
TANDU_BENCH_PEER(nth_element_100k_ints, sort_array_nth_element, std_nth_element);
