// How interning scales with the number of distinct names alive: a million
// (one node of a file with that many property names) against the same
// million interned 1,000 at a time, and against a floor, a std::unordered_set
// of the same texts. With a table that grows the first ratio stays near 1
// (cache misses only); a fixed table makes the million case quadratic.
#include "bench_pair.h"

#include "core/string_name.h"
#include "core/ustring.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace {

constexpr int FEW_NAMES = 1000;
constexpr int MANY_NAMES = 1000000;

std::string scale_text(int p_index) {
	return "scaled_property_" + std::to_string(p_index);
}

const std::vector<String> &engine_texts() {
	static std::vector<String> texts = [] {
		std::vector<String> t;
		t.reserve(MANY_NAMES);
		for (int i = 0; i < MANY_NAMES; i++) {
			t.push_back(String(scale_text(i).c_str()));
		}
		return t;
	}();
	return texts;
}

const std::vector<std::u32string> &floor_texts() {
	static std::vector<std::u32string> texts = [] {
		std::vector<std::u32string> t;
		t.reserve(MANY_NAMES);
		for (int i = 0; i < MANY_NAMES; i++) {
			std::string text = scale_text(i);
			t.push_back(std::u32string(text.begin(), text.end()));
		}
		return t;
	}();
	return texts;
}

// Interns the first p_count texts, then drops them, which removes their
// entries: every round interns afresh.
void intern_names(benchmark::State &state, int p_count) {
	const std::vector<String> &texts = engine_texts();
	std::vector<StringName> names(p_count);
	for (auto _ : state) {
		for (int i = 0; i < p_count; i++) {
			names[i] = StringName(texts[i]);
		}
		benchmark::DoNotOptimize(names.data());
		for (StringName &name : names) {
			name = StringName();
		}
	}
	state.SetItemsProcessed(state.iterations() * p_count);
}

// Floor: the same texts into a hash set of their own.
void insert_into_set(benchmark::State &state, int p_count) {
	const std::vector<std::u32string> &texts = floor_texts();
	for (auto _ : state) {
		std::unordered_set<std::u32string> set;
		for (int i = 0; i < p_count; i++) {
			set.insert(texts[i]);
		}
		benchmark::DoNotOptimize(set.size());
	}
	state.SetItemsProcessed(state.iterations() * p_count);
}

// The million interns of intern_many, made as 1,000 rounds of 1,000 names:
// the same work on a table that never holds more than 1,000 names.
void intern_many_in_rounds(benchmark::State &state) {
	const std::vector<String> &texts = engine_texts();
	std::vector<StringName> names(FEW_NAMES);
	for (auto _ : state) {
		for (int round = 0; round < MANY_NAMES / FEW_NAMES; round++) {
			for (int i = 0; i < FEW_NAMES; i++) {
				names[i] = StringName(texts[round * FEW_NAMES + i]);
			}
			benchmark::DoNotOptimize(names.data());
			for (StringName &name : names) {
				name = StringName();
			}
		}
	}
	state.SetItemsProcessed(state.iterations() * MANY_NAMES);
}

void intern_many(benchmark::State &state) {
	intern_names(state, MANY_NAMES);
}

void floor_many(benchmark::State &state) {
	insert_into_set(state, MANY_NAMES);
}

} // namespace

// A million names at once against the same million a thousand at a time.
TANDU_BENCH_PATHS(string_name_scale, intern_many, intern_many_in_rounds);
// Floor: the million texts into a std::unordered_set.
TANDU_BENCH_FLOOR(string_name_scale_floor, intern_many, floor_many);
