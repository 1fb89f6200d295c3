#include "core/flat_hash_map.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

namespace {

// Spreads keys like the engine's tables do.
struct FlatMixHasher {
	static uint32_t hash(uint64_t p_key) { return uint32_t(p_key * 0x9E3779B97F4A7C15ull >> 32); }
};

// Few homes, so runs are long, merge and wrap past the table's end.
struct FlatCrowdHasher {
	static uint32_t hash(uint64_t p_key) { return uint32_t(p_key % 3) * 7 + 13; }
};

template <class Hasher>
void flat_expect_same(const FlatHashMap<uint64_t, int, Hasher> &p_map, const std::map<uint64_t, int> &p_expected, uint64_t p_key_limit) {
	ASSERT_EQ(p_map.size(), p_expected.size());
	// Absent keys miss too, erased ones included.
	for (uint64_t key = 1; key < p_key_limit; key++) {
		const int *value = p_map.getptr(key);
		auto found = p_expected.find(key);
		if (found == p_expected.end()) {
			ASSERT_EQ(value, nullptr) << "key " << key;
		} else {
			ASSERT_NE(value, nullptr) << "key " << key;
			ASSERT_EQ(*value, found->second) << "key " << key;
		}
	}
	std::set<uint64_t> walked;
	for (const uint64_t *key = p_map.next(nullptr); key; key = p_map.next(key)) {
		ASSERT_TRUE(walked.insert(*key).second) << "key " << *key << " walked twice";
	}
	ASSERT_EQ(walked.size(), p_expected.size());
	ASSERT_LE(uint64_t(p_map.size()) * 2, uint64_t(p_map.get_capacity()));
}

// Random additions, replacements and erasures against std::map, the whole
// table compared after every step: erasing must keep every other key of a
// run reachable, wrapped runs included.
template <class Hasher>
void flat_run_churn(uint32_t p_seed, uint64_t p_key_limit, int p_steps) {
	FlatHashMap<uint64_t, int, Hasher> map;
	std::map<uint64_t, int> expected;
	std::mt19937 rng(p_seed);
	for (int step = 0; step < p_steps; step++) {
		const uint64_t key = 1 + rng() % (p_key_limit - 1);
		if (rng() % 3 == 0) {
			ASSERT_EQ(map.erase(key), expected.erase(key) == 1) << "step " << step;
		} else {
			ASSERT_TRUE(map.set(key, step));
			expected[key] = step;
		}
		flat_expect_same(map, expected, p_key_limit);
	}
}

TEST(FlatHashMap, ChurnMatchesOrderedMap) {
	struct Case {
		const char *name;
		bool crowded;
		uint64_t key_limit;
		int steps;
	};
	const Case cases[] = {
		{ "spread keys, small table", false, 40, 400 },
		{ "spread keys, growing table", false, 600, 1500 },
		{ "three homes, long wrapped runs", true, 60, 600 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		if (c.crowded) {
			flat_run_churn<FlatCrowdHasher>(7, c.key_limit, c.steps);
		} else {
			flat_run_churn<FlatMixHasher>(7, c.key_limit, c.steps);
		}
	}
}

// The life of ids in the object registry: many made, most freed, new ones
// added after; an erased id stays unknown, and the empty key is never stored.
TEST(FlatHashMap, GrowEraseReinsertAndStaleKeys) {
	FlatHashMap<uint64_t, int, FlatMixHasher> map;
	EXPECT_EQ(map.getptr(5), nullptr);
	EXPECT_FALSE(map.erase(5));

	for (uint64_t id = 1; id <= 1000; id++) {
		ASSERT_TRUE(map.set(id, int(id)));
	}
	EXPECT_EQ(map.size(), 1000u);
	EXPECT_EQ(map.get_capacity(), 2048u);

	for (uint64_t id = 1; id <= 1000; id++) {
		if (id % 4 != 0) {
			ASSERT_TRUE(map.erase(id));
		}
	}
	for (uint64_t id = 1; id <= 1000; id++) {
		const int *value = map.getptr(id);
		if (id % 4 == 0) {
			ASSERT_NE(value, nullptr);
			EXPECT_EQ(*value, int(id));
		} else {
			EXPECT_EQ(value, nullptr) << "stale id " << id;
			EXPECT_FALSE(map.erase(id)) << "stale id " << id;
		}
	}
	EXPECT_EQ(map.size(), 250u);

	// Re-inserted keys take their new values; replacing does not add.
	for (uint64_t id = 1; id <= 40; id++) {
		ASSERT_TRUE(map.set(id, -int(id)));
	}
	EXPECT_EQ(map.size(), 250u + 30u);
	EXPECT_EQ(*map.getptr(8), -8);
	EXPECT_EQ(*map.getptr(7), -7);

	// Erasing the last key gives the table's memory back.
	{
		FlatHashMap<uint64_t, int, FlatMixHasher> single;
		ASSERT_TRUE(single.set(3, 30));
		EXPECT_EQ(single.get_capacity(), 16u);
		EXPECT_TRUE(single.erase(3));
		EXPECT_EQ(single.get_capacity(), 0u);
		EXPECT_EQ(single.getptr(3), nullptr);
	}

	EXPECT_FALSE(map.set(0, 1));
	EXPECT_FALSE(map.has(0));
	EXPECT_FALSE(map.erase(0));

	map.clear();
	EXPECT_TRUE(map.is_empty());
	EXPECT_EQ(map.getptr(8), nullptr);
	EXPECT_EQ(map.next(nullptr), nullptr);
	ASSERT_TRUE(map.set(8, 80));
	EXPECT_EQ(*map.getptr(8), 80);
}

} // namespace
