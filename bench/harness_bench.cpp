// A baseline pair that shows the harness at work: the same sum written two ways.
#include "bench_pair.h"

#include <numeric>
#include <vector>

static void sum_loop(benchmark::State &state) {
	std::vector<int> values(4096, 3);
	for (auto _ : state) {
		long long total = 0;
		for (int v : values) {
			total += v;
		}
		benchmark::DoNotOptimize(total);
	}
}

static void sum_accumulate(benchmark::State &state) {
	std::vector<int> values(4096, 3);
	for (auto _ : state) {
		long long total = std::accumulate(values.begin(), values.end(), 0LL);
		benchmark::DoNotOptimize(total);
	}
}

TANDU_BENCH_PATHS(harness_sum, sum_loop, sum_accumulate);
