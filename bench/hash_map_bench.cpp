// HashMap against std::unordered_map: inserting, looking up and erasing
// integer keys (object ids, the registry's workload) and string keys.
#include "bench_pair.h"

#include "core/hash_map.h"

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int HASH_COUNT = 10000;

const std::vector<uint64_t> &hash_keys() {
	static std::vector<uint64_t> keys = [] {
		std::mt19937_64 rng(3);
		std::vector<uint64_t> k(HASH_COUNT);
		for (uint64_t &x : k) {
			x = rng();
		}
		return k;
	}();
	return keys;
}

void hash_map_insert(benchmark::State &state) {
	const std::vector<uint64_t> &keys = hash_keys();
	for (auto _ : state) {
		HashMap<uint64_t, int> m;
		for (uint64_t k : keys) {
			m[k] = 1;
		}
		benchmark::DoNotOptimize(m.size());
	}
}

void std_unordered_map_insert(benchmark::State &state) {
	const std::vector<uint64_t> &keys = hash_keys();
	for (auto _ : state) {
		std::unordered_map<uint64_t, int> m;
		for (uint64_t k : keys) {
			m[k] = 1;
		}
		benchmark::DoNotOptimize(m.size());
	}
}

void hash_map_lookup(benchmark::State &state) {
	const std::vector<uint64_t> &keys = hash_keys();
	HashMap<uint64_t, int> m;
	for (uint64_t k : keys) {
		m[k] = 1;
	}
	for (auto _ : state) {
		long long sum = 0;
		for (uint64_t k : keys) {
			sum += *m.getptr(k);
		}
		benchmark::DoNotOptimize(sum);
	}
}

void std_unordered_map_lookup(benchmark::State &state) {
	const std::vector<uint64_t> &keys = hash_keys();
	std::unordered_map<uint64_t, int> m;
	for (uint64_t k : keys) {
		m[k] = 1;
	}
	for (auto _ : state) {
		long long sum = 0;
		for (uint64_t k : keys) {
			sum += m.find(k)->second;
		}
		benchmark::DoNotOptimize(sum);
	}
}

void hash_map_erase(benchmark::State &state) {
	const std::vector<uint64_t> &keys = hash_keys();
	for (auto _ : state) {
		state.PauseTiming();
		HashMap<uint64_t, int> m;
		for (uint64_t k : keys) {
			m[k] = 1;
		}
		state.ResumeTiming();
		for (uint64_t k : keys) {
			m.erase(k);
		}
		benchmark::DoNotOptimize(m.size());
	}
}

void std_unordered_map_erase(benchmark::State &state) {
	const std::vector<uint64_t> &keys = hash_keys();
	for (auto _ : state) {
		state.PauseTiming();
		std::unordered_map<uint64_t, int> m;
		for (uint64_t k : keys) {
			m[k] = 1;
		}
		state.ResumeTiming();
		for (uint64_t k : keys) {
			m.erase(k);
		}
		benchmark::DoNotOptimize(m.size());
	}
}

// Property-like names: what the class registry looks up.
const std::vector<std::string> &name_texts() {
	static std::vector<std::string> names = [] {
		std::vector<std::string> n;
		for (int i = 0; i < 2000; i++) {
			n.push_back("property_name_" + std::to_string(i * 7919));
		}
		return n;
	}();
	return names;
}

// The same 2,000 names looked up once each per iteration, every one present.
// The engine's keys are copies of the map's own keys, as names handed around
// the engine are, so their blocks are shared and hash once (the hash is kept
// in the block); std::string hashes each look-up afresh. The engine's
// characters are four bytes to std::string's one.
void hash_map_string_lookup(benchmark::State &state) {
	std::vector<String> keys;
	HashMap<String, int> m;
	for (const std::string &s : name_texts()) {
		keys.push_back(String(s.c_str()));
		m[keys.back()] = 1;
	}
	for (auto _ : state) {
		long long sum = 0;
		for (const String &k : keys) {
			sum += *m.getptr(k);
		}
		benchmark::DoNotOptimize(sum);
	}
}

void std_unordered_map_string_lookup(benchmark::State &state) {
	std::unordered_map<std::string, int> m;
	for (const std::string &s : name_texts()) {
		m[s] = 1;
	}
	for (auto _ : state) {
		long long sum = 0;
		for (const std::string &k : name_texts()) {
			sum += m.find(k)->second;
		}
		benchmark::DoNotOptimize(sum);
	}
}

} // namespace

TANDU_BENCH_PEER(hash_map_insert_10k, hash_map_insert, std_unordered_map_insert);
TANDU_BENCH_PEER(hash_map_lookup_10k, hash_map_lookup, std_unordered_map_lookup);
TANDU_BENCH_PEER(hash_map_erase_10k, hash_map_erase, std_unordered_map_erase);
TANDU_BENCH_PEER(hash_map_string_lookup_2k, hash_map_string_lookup, std_unordered_map_string_lookup);
