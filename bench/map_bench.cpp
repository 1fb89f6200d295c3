// Map against std::map: inserting, looking up and erasing integer keys.
#include "bench_pair.h"

#include "core/map.h"

#include <map>
#include <random>
#include <vector>

namespace {

constexpr int MAP_COUNT = 10000;

// Built once, on the first call, from a fixed seed, so both sides of each pair and every run work
// on the same keys in the same shuffled order.
const std::vector<int> &map_keys() {
	static std::vector<int> keys = [] {
		std::mt19937 rng(2);
		std::vector<int> k(MAP_COUNT);
		for (int &x : k) {
			// The generator yields 32 unsigned bits; dropping one keeps the key within a
			// non-negative int, so 0xFFFFFFFF becomes 2147483647. Repeats are not filtered out.
			x = (int)(rng() >> 1);
		}
		return k;
	}();
	return keys;
}

void map_insert(benchmark::State &state) {
	const std::vector<int> &keys = map_keys();
	for (auto _ : state) {
		// Made inside the timed loop, so freeing the filled map counts as well as the inserts.
		Map<int, int> m;
		for (int k : keys) {
			m.insert(k, k);
		}
		benchmark::DoNotOptimize(m.size());
	}
}

void std_map_insert(benchmark::State &state) {
	const std::vector<int> &keys = map_keys();
	for (auto _ : state) {
		std::map<int, int> m;
		for (int k : keys) {
			// Writes the value even when the key is already present, where std::map::insert would
			// keep the old one.
			m.insert_or_assign(k, k);
		}
		benchmark::DoNotOptimize(m.size());
	}
}

void map_lookup(benchmark::State &state) {
	const std::vector<int> &keys = map_keys();
	Map<int, int> m;
	for (int k : keys) {
		m.insert(k, k);
	}
	for (auto _ : state) {
		// Up to 10,000 keys near 2^31 add up to about 2.1e13, too much for a 32-bit int.
		long long sum = 0;
		for (int k : keys) {
			// The result is used unchecked because every key looked up was inserted above.
			sum += m.find(k)->value();
		}
		benchmark::DoNotOptimize(sum);
	}
}

void std_map_lookup(benchmark::State &state) {
	const std::vector<int> &keys = map_keys();
	std::map<int, int> m;
	for (int k : keys) {
		m[k] = k;
	}
	for (auto _ : state) {
		long long sum = 0;
		for (int k : keys) {
			sum += m.find(k)->second;
		}
		benchmark::DoNotOptimize(sum);
	}
}

void map_erase(benchmark::State &state) {
	const std::vector<int> &keys = map_keys();
	for (auto _ : state) {
		// Refilling is left out of the time; the erases then empty the map.
		state.PauseTiming();
		Map<int, int> m;
		for (int k : keys) {
			m.insert(k, k);
		}
		state.ResumeTiming();
		for (int k : keys) {
			m.erase(k);
		}
		benchmark::DoNotOptimize(m.size());
	}
}

void std_map_erase(benchmark::State &state) {
	const std::vector<int> &keys = map_keys();
	for (auto _ : state) {
		state.PauseTiming();
		std::map<int, int> m;
		for (int k : keys) {
			m[k] = k;
		}
		state.ResumeTiming();
		for (int k : keys) {
			// Erasing by key returns 0 for a repeated key that is already gone.
			m.erase(k);
		}
		benchmark::DoNotOptimize(m.size());
	}
}

} // namespace

TANDU_BENCH_PEER(map_insert_10k, map_insert, std_map_insert);
TANDU_BENCH_PEER(map_lookup_10k, map_lookup, std_map_lookup);
TANDU_BENCH_PEER(map_erase_10k, map_erase, std_map_erase);
