// StringName against a std::unordered_map from text to id: interning fresh
// texts, and looking up texts that are already interned.
#include "bench_pair.h"

#include "core/string_name.h"
#include "core/ustring.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace {

// About the number of class, method and property names a game registers.
constexpr int NAME_COUNT = 4000;

// Distinct indices give distinct texts: index 3 makes "property_23757_name". The largest product,
// 3999 * 7919 = 31,668,081, still fits an int. Copying char by char widens correctly because the
// text is plain ASCII.
std::u32string name_text(int p_index) {
	std::string text = "property_" + std::to_string(p_index * 7919) + "_name";
	return std::u32string(text.begin(), text.end());
}

// Built on the first call and kept for later ones; callers fetch it before their timed loop, so
// making the texts is not measured.
const std::vector<String> &engine_texts() {
	static std::vector<String> texts = [] {
		std::vector<String> t;
		for (int i = 0; i < NAME_COUNT; i++) {
			std::u32string text = name_text(i);
			// Only a pointer is passed, so the end of the text is found by the terminating zero
			// that c_str() guarantees.
			t.push_back(String((const CharType *)text.c_str()));
		}
		return t;
	}();
	return texts;
}

const std::vector<std::u32string> &reference_texts() {
	static std::vector<std::u32string> texts = [] {
		std::vector<std::u32string> t;
		for (int i = 0; i < NAME_COUNT; i++) {
			t.push_back(name_text(i));
		}
		return t;
	}();
	return texts;
}

void string_name_intern(benchmark::State &state) {
	const std::vector<String> &texts = engine_texts();
	std::vector<StringName> names(texts.size());
	for (auto _ : state) {
		for (size_t i = 0; i < texts.size(); i++) {
			names[i] = StringName(texts[i]);
		}
		benchmark::DoNotOptimize(names.data());
		// Dropping the last names removes their entries, so each round interns afresh.
		for (StringName &name : names) {
			name = StringName();
		}
	}
}

// The table dies at the end of each iteration, so freeing its entries is timed, as the clearing
// loop is in string_name_intern. Nothing is reserved, so rehashing while it grows counts too.
void map_intern(benchmark::State &state) {
	const std::vector<std::u32string> &texts = reference_texts();
	for (auto _ : state) {
		std::unordered_map<std::u32string, int> table;
		for (size_t i = 0; i < texts.size(); i++) {
			table.try_emplace(texts[i], (int)i);
		}
		benchmark::DoNotOptimize(table.size());
	}
}

void string_name_lookup(benchmark::State &state) {
	const std::vector<String> &texts = engine_texts();
	// Never read, but it holds a name for each text: without it, every temporary StringName below
	// would add its entry and drop it again.
	std::vector<StringName> interned(texts.begin(), texts.end());
	for (auto _ : state) {
		size_t found = 0;
		for (const String &text : texts) {
			found += StringName(text).hash() & 1;
		}
		benchmark::DoNotOptimize(found);
	}
}

void map_lookup(benchmark::State &state) {
	const std::vector<std::u32string> &texts = reference_texts();
	std::unordered_map<std::u32string, int> table;
	for (size_t i = 0; i < texts.size(); i++) {
		table.try_emplace(texts[i], (int)i);
	}
	for (auto _ : state) {
		size_t found = 0;
		for (const std::u32string &text : texts) {
			// Dereferenced without a check against end(), since the table was filled from this
			// same list.
			found += table.find(text)->second & 1;
		}
		benchmark::DoNotOptimize(found);
	}
}

} // namespace

TANDU_BENCH_PEER(string_name_intern, string_name_intern, map_intern);
TANDU_BENCH_PEER(string_name_lookup, string_name_lookup, map_lookup);
