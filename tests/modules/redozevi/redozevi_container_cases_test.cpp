// The array and dictionary entries, called from a C library through their
// slots (tests/data/redozevi/container_cases_library.c): after each step the
// container, or the step's result, equals what the engine's Array and
// Dictionary give for the same steps.

#include "core/array.h"
#include "core/dictionary.h"
#include "core/io/json.h"
#include "core/variant.h"
#include "modules/redozevi/redozevi_api.h"

#include "redozevi_test_support.h"
#include "support/string_test_util.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Drives the engine's containers twice with the same steps, once through the C library and once
// directly, and compares the two sets of named results. The library hands each result to a
// callback, which stores it through this pointer in a map local to the test. The pointer must
// therefore be set before the library runs and is cleared right after. Matching is by name and
// text, so the order of recording does not matter.
std::map<std::string, Variant> *container_cases_recorded = nullptr;

// Containers are kept as they are now: later steps change the shared ones.
void container_cases_record(const char *p_name, const tandu_variant *p_value) {
	const Variant &value = redozevi_value<Variant>(p_value);
	if (value.get_type() == Variant::ARRAY) {
		(*container_cases_recorded)[p_name] = Array(value).duplicate(true);
	} else if (value.get_type() == Variant::DICTIONARY) {
		(*container_cases_recorded)[p_name] = Dictionary(value).duplicate(true);
	} else {
		(*container_cases_recorded)[p_name] = value;
	}
}

TEST(RedozeviContainerCases, ArrayAndDictionaryEntriesAnswerAsTheEngine) {
	tandu_test::TempDir dir;
	const std::string library = redozevi_test::build_library(dir.path(), "container_cases_library.c", "libcontainer_cases.so");
	ASSERT_FALSE(library.empty());
	void *handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
	ASSERT_NE(handle, nullptr) << dlerror();
	typedef void (*CasesFunc)(const tandu_core_api_struct *, void (*)(const char *, const tandu_variant *));
	CasesFunc cases = reinterpret_cast<CasesFunc>(dlsym(handle, "container_cases"));
	ASSERT_NE(cases, nullptr);
	std::map<std::string, Variant> recorded;
	// The callback's signature has no room for a context argument, so the map reaches it through
	// the global.
	container_cases_recorded = &recorded;
	cases(&api_struct, container_cases_record);
	container_cases_recorded = nullptr;
	// Closing here leaves the results intact: the map's keys are std::string copies of the names,
	// not pointers into the library.
	dlclose(handle);

	std::vector<std::pair<std::string, Variant>> expected;
	Array a;
	a.push_back(3);
	a.push_back(1);
	a.push_front(5);
	// Inserting 2 at index 1 turns [5, 3, 1] into [5, 2, 3, 1].
	a.insert(1, 2);
	expected.push_back({ "array/build", a.duplicate() });
	a[0] = 3;
	expected.push_back({ "array/set", a.duplicate() });
	expected.push_back({ "array/get", a[1] });
	expected.push_back({ "array/operator_index", a[2] });
	// The array is now [3, 2, 3, 1], so 3 is counted twice, and the searches from the end find it
	// at index 2.
	expected.push_back({ "array/count", a.count(3) });
	// Truth values are cast to int so that the text comparison below meets a number.
	expected.push_back({ "array/empty", (int)a.empty() });
	expected.push_back({ "array/front", a.front() });
	expected.push_back({ "array/back", a.back() });
	expected.push_back({ "array/find", a.find(1) });
	expected.push_back({ "array/find_last", a.find_last(3) });
	expected.push_back({ "array/rfind", a.rfind(3) });
	expected.push_back({ "array/has", (int)a.has(2) });
	expected.push_back({ "array/size", a.size() });
	Array b = a; // Shares: inverting b inverts a.
	b.invert();
	expected.push_back({ "array/invert", a.duplicate() });
	b.sort();
	expected.push_back({ "array/sort", b.duplicate() });
	// In the sorted [1, 2, 3, 3], asking for the position before equal elements gives 2, the first
	// of the two threes.
	expected.push_back({ "array/bsearch", b.bsearch(3, true) });
	expected.push_back({ "array/pop_back", b.pop_back() });
	expected.push_back({ "array/pop_front", b.pop_front() });
	b.erase(2);
	// The pops left [2, 3] and erase(2) left [3], so this empties the array that a still shares.
	b.remove(0);
	expected.push_back({ "array/erase_remove", b.duplicate() });
	ASSERT_EQ(b.resize(3), OK);
	expected.push_back({ "array/resize", b.duplicate() });
	// This runs on the three elements that resize just created, since a and b are one array.
	expected.push_back({ "array/max", a.max() });
	expected.push_back({ "array/min", a.min() });
	expected.push_back({ "array/duplicate_clear", a.duplicate() });
	expected.push_back({ "array/hash_same", 1 });

	Dictionary m;
	m[1] = 2;
	m[3] = 5;
	m[5] = 6;
	expected.push_back({ "dictionary/build", m.duplicate() });
	expected.push_back({ "dictionary/size", m.size() });
	expected.push_back({ "dictionary/empty", (int)m.empty() });
	expected.push_back({ "dictionary/has", (int)m.has(3) });
	// The list asked for is that resized array, whose elements are not among the keys 1, 3 and 5.
	expected.push_back({ "dictionary/has_all", (int)m.has_all(a) });
	expected.push_back({ "dictionary/get", m[1] });
	// Key 2 is absent, so the default 5 comes back.
	expected.push_back({ "dictionary/get_with_default", m.get(2, 5) });
	expected.push_back({ "dictionary/operator_index_const", m[3] });
	expected.push_back({ "dictionary/keys", m.keys() });
	expected.push_back({ "dictionary/values", m.values() });
	expected.push_back({ "dictionary/next", *m.next(nullptr) });
	expected.push_back({ "dictionary/operator_equal", 1 });
	expected.push_back({ "dictionary/hash_same", 1 });
	expected.push_back({ "dictionary/to_json", JSON::print(m, "", true) });
	m.erase(1);
	expected.push_back({ "dictionary/erase_with_return", (int)m.erase(3) });
	expected.push_back({ "dictionary/erased", m.duplicate() });
	expected.push_back({ "dictionary/clear", Dictionary() });

	// Catches a recorded name without an expectation, which the loop would not notice.
	EXPECT_EQ(recorded.size(), expected.size());
	for (const std::pair<std::string, Variant> &c : expected) {
		auto found = recorded.find(c.first);
		ASSERT_NE(found, recorded.end()) << c.first;
		EXPECT_EQ(tandu_test::u8(String(found->second)), tandu_test::u8(String(c.second))) << c.first;
	}
}

} // namespace
