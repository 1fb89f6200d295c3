// Variant operator evaluation against std::variant with std::visit, and Dictionary
// get/set against std::unordered_map, both on keys and values of mixed number types.
#include "bench_pair.h"

#include "core/dictionary.h"
#include "core/variant.h"

#include <unordered_map>
#include <variant>
#include <vector>

namespace {

const int VALUE_COUNT = 1024;

typedef std::variant<int64_t, double> StdNumber;

struct StdAdd {
	StdNumber operator()(int64_t a, int64_t b) const { return a + b; }
	StdNumber operator()(int64_t a, double b) const { return (double)a + b; }
	StdNumber operator()(double a, int64_t b) const { return a + (double)b; }
	StdNumber operator()(double a, double b) const { return a + b; }
};

void variant_evaluate(benchmark::State &state) {
	std::vector<Variant> values;
	for (int i = 0; i < VALUE_COUNT; i++) {
		values.push_back(i % 3 ? Variant((int64_t)i) : Variant(i * 0.5));
	}
	for (auto _ : state) {
		Variant sum = (int64_t)0;
		bool valid;
		for (const Variant &v : values) {
			Variant::evaluate(Variant::OP_ADD, sum, v, sum, valid);
		}
		benchmark::DoNotOptimize(sum);
	}
}

void std_variant_visit(benchmark::State &state) {
	std::vector<StdNumber> values;
	for (int i = 0; i < VALUE_COUNT; i++) {
		values.push_back(i % 3 ? StdNumber((int64_t)i) : StdNumber(i * 0.5));
	}
	for (auto _ : state) {
		StdNumber sum = (int64_t)0;
		for (const StdNumber &v : values) {
			sum = std::visit(StdAdd(), sum, v);
		}
		benchmark::DoNotOptimize(sum);
	}
}

// Both start empty each iteration: VALUE_COUNT integer keys set to integer
// values, then each read back once. The Dictionary stores both as Variants;
// the peer stores plain int64_t.
void dictionary_set_get(benchmark::State &state) {
	for (auto _ : state) {
		Dictionary d;
		for (int i = 0; i < VALUE_COUNT; i++) {
			d[(int64_t)i] = i;
		}
		int64_t total = 0;
		for (int i = 0; i < VALUE_COUNT; i++) {
			total += (int64_t)d.get_valid((int64_t)i);
		}
		benchmark::DoNotOptimize(total);
	}
}

void unordered_map_set_get(benchmark::State &state) {
	for (auto _ : state) {
		std::unordered_map<int64_t, int64_t> d;
		for (int i = 0; i < VALUE_COUNT; i++) {
			d[i] = i;
		}
		int64_t total = 0;
		for (int i = 0; i < VALUE_COUNT; i++) {
			auto it = d.find(i);
			total += it == d.end() ? 0 : it->second;
		}
		benchmark::DoNotOptimize(total);
	}
}

} // namespace

TANDU_BENCH_PEER(variant_add_numbers, variant_evaluate, std_variant_visit);
TANDU_BENCH_PEER(dictionary_set_get, dictionary_set_get, unordered_map_set_get);
