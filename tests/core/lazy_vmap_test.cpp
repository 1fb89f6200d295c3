#include "core/lazy_vmap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

// A value that counts the live copies of itself, so that a test can tell
// an erased value was let go at the erase, not at some later squeeze.
struct LazyCounted {
	static int alive;
	int value = 0;
	bool held = false;

	LazyCounted() {}
	explicit LazyCounted(int p_value) :
			value(p_value), held(true) { alive++; }
	LazyCounted(const LazyCounted &p_other) :
			value(p_other.value), held(p_other.held) { alive += held; }
	LazyCounted &operator=(const LazyCounted &p_other) {
		alive -= held;
		value = p_other.value;
		held = p_other.held;
		alive += held;
		return *this;
	}
	~LazyCounted() { alive -= held; }
};
int LazyCounted::alive = 0;

typedef LazyVMap<int, LazyCounted> LazyCountedMap;

// The live pairs in array order, which must be the key order.
std::map<int, int> lazy_live(const LazyCountedMap &p_map) {
	std::map<int, int> live;
	const LazyCountedMap::Pair *a = p_map.get_array();
	int previous = -1;
	for (int i = 0; i < p_map.array_size(); i++) {
		EXPECT_LT(previous, a[i].key) << "keys out of order at " << i;
		previous = a[i].key;
		if (a[i].live) {
			live[a[i].key] = a[i].value.value;
		} else {
			EXPECT_FALSE(a[i].value.held) << "a gone pair still holds its value at " << i;
		}
	}
	return live;
}

void lazy_expect_same(const LazyCountedMap &p_map, const std::map<int, int> &p_expected, int p_key_limit) {
	ASSERT_EQ(p_map.size(), int(p_expected.size()));
	ASSERT_EQ(p_map.empty(), p_expected.empty());
	ASSERT_EQ(lazy_live(p_map), p_expected);
	// Gone pairs never outnumber live ones by more than the one that marks
	// the squeeze, and the last pair is always live.
	ASSERT_LE(p_map.array_size(), 2 * p_map.size() + 1);
	if (p_map.array_size()) {
		ASSERT_TRUE(p_map.get_array()[p_map.array_size() - 1].live);
	}
	for (int key = 0; key < p_key_limit; key++) {
		const LazyCounted *value = p_map.getptr(key);
		auto found = p_expected.find(key);
		ASSERT_EQ(p_map.has(key), found != p_expected.end()) << "key " << key;
		if (found == p_expected.end()) {
			ASSERT_EQ(value, nullptr) << "key " << key;
		} else {
			ASSERT_NE(value, nullptr) << "key " << key;
			ASSERT_EQ(value->value, found->second) << "key " << key;
		}
	}
}

// Random inserts, replacements and erases against std::map, the whole map
// compared after every step, with a copy taken now and then that must stay
// as it was while the map goes on changing (an emission walking its slots).
TEST(LazyVMapTest, ChurnMatchesAnOrderedMapAndCopiesKeepTheirPairs) {
	struct Row {
		const char *name;
		uint32_t seed;
		int key_limit;
		int erase_in; // One step in this many erases.
	};
	const Row rows[] = {
		{ "few keys, many erases", 1, 12, 2 },
		{ "many keys, balanced", 2, 300, 3 },
		{ "many keys, mostly inserts", 3, 300, 5 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.name);
		{
			LazyCountedMap map;
			std::map<int, int> expected;
			LazyCountedMap held;
			std::map<int, int> held_expected;
			std::mt19937 rng(row.seed);
			for (int step = 0; step < 3000; step++) {
				const int key = int(rng() % row.key_limit);
				if (rng() % row.erase_in == 0) {
					map.erase(key);
					expected.erase(key);
				} else {
					map.insert(key, LazyCounted(step));
					expected[key] = step;
				}
				ASSERT_NO_FATAL_FAILURE(lazy_expect_same(map, expected, row.key_limit)) << "step " << step;
				ASSERT_EQ(lazy_live(held), held_expected) << "step " << step;
				if (step % 97 == 0) {
					held = map;
					held_expected = expected;
				}
			}
		}
		EXPECT_EQ(LazyCounted::alive, 0);
	}
}

// The pattern of a reload: a second level's targets connect after the
// first's, then the first's leave, oldest first, then the second's, newest
// first. Every order is kept and the array never holds more than twice
// the live pairs.
TEST(LazyVMapTest, ALevelLeavingInEitherOrderKeepsTheRestInOrder) {
	const int count = 2000;
	LazyCountedMap map;
	for (int i = 0; i < 2 * count; i++) {
		EXPECT_EQ(map.insert(i, LazyCounted(i)), i);
	}
	for (int i = 0; i < count; i++) {
		map.erase(i);
		ASSERT_EQ(map.size(), 2 * count - i - 1);
		ASSERT_LE(map.array_size(), 2 * map.size() + 1);
		ASSERT_EQ(map.get_array()[map.array_size() - 1].key, 2 * count - 1);
	}
	std::map<int, int> expected;
	for (int i = count; i < 2 * count; i++) {
		expected[i] = i;
	}
	EXPECT_EQ(lazy_live(map), expected);
	for (int i = 2 * count - 1; i >= count; i--) {
		map.erase(i);
	}
	EXPECT_TRUE(map.empty());
	EXPECT_EQ(map.array_size(), 0);
	EXPECT_EQ(LazyCounted::alive, 0);
}

// An insert takes a gone pair's place where that keeps the order, and
// comes back to its own gone pair.
TEST(LazyVMapTest, InsertsReuseGonePairsOnlyWhereTheOrderHolds) {
	LazyCountedMap map;
	for (int key : { 10, 20, 30, 40 }) {
		map.insert(key, LazyCounted(key));
	}
	map.erase(20);
	EXPECT_EQ(map.array_size(), 4);
	EXPECT_EQ(map.insert(25, LazyCounted(25)), 1); // Between 10 and 30: 20's place.
	EXPECT_EQ(map.array_size(), 4);
	map.erase(30);
	EXPECT_EQ(map.insert(30, LazyCounted(31)), 2); // Its own gone pair.
	map.erase(10);
	EXPECT_EQ(map.insert(5, LazyCounted(5)), 0); // Before 10's gone pair: shifts.
	EXPECT_EQ(lazy_live(map), (std::map<int, int>{ { 5, 5 }, { 25, 25 }, { 30, 31 }, { 40, 40 } }));
}

} // namespace
