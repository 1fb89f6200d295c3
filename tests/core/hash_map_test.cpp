/*
 * Pins down when HashMap allocates, grows, shrinks and frees its table, in which order it is
 * walked, and that elements keep their address. The expected numbers follow from a table of
 * 2^power buckets, 8 at first, in which colliding elements are chained. Small int keys hash to
 * themselves, so their low bits pick the bucket and a test can choose which keys collide. A random
 * run against std::map covers mixed operations.
 */
#include "core/hash_map.h"
#include "core/node_path.h"
#include "core/string_name.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Every key in one bucket: chains of any length.
struct ConstantHasher {
	// Growing cannot split the chain: 100 keys need 16 buckets, yet all of them land in bucket 42
	// & 15 = 10. Only comparing the keys themselves tells them apart.
	static uint32_t hash(int) { return 42; }
};

typedef HashMap<int, int> IntMap;

std::vector<int> keys_by_next(const IntMap &p_map) {
	std::vector<int> keys;
	// next() finds its place by the key it is given, so the map must keep that key while the walk
	// goes on.
	for (const int *k = p_map.next(nullptr); k; k = p_map.next(k)) {
		keys.push_back(*k);
	}
	return keys;
}

} // namespace

TEST(HashMap, NewMapOwnsNothingUntilTheFirstInsertion) {
	IntMap m;
	List<int> keys;
	// Read once m and keys exist, so the equality below covers the lookups, the failed erase and
	// the walk.
	uint64_t before = Memory::get_alloc_count();
	EXPECT_FALSE(m.has(1));
	EXPECT_EQ(m.getptr(1), nullptr);
	EXPECT_FALSE(m.erase(1));
	m.get_key_list(&keys);
	EXPECT_EQ(m.next(nullptr), nullptr);
	EXPECT_EQ(Memory::get_alloc_count(), before);
	EXPECT_EQ(m.get_table_power(), 0);
	EXPECT_TRUE(keys.empty());

	m[1] = 10;
	EXPECT_EQ(m.get_table_power(), 3);
	EXPECT_EQ(m.size(), 1u);
}

TEST(HashMap, GrowsPastEightPerBucketAndShrinksBelowFour) {
	IntMap m;
	for (int i = 0; i < 64; i++) {
		m[i] = i;
	}
	EXPECT_EQ(m.get_table_power(), 3); // 64 elements still fit 8 buckets.
	// The 65th element exceeds 8 * 8, so the table doubles to 16 buckets.
	m[64] = 64;
	EXPECT_EQ(m.get_table_power(), 4);
	m.erase(64);
	EXPECT_EQ(m.get_table_power(), 4); // 64 is not below 64.
	// 63 is below 4 * 16, so the table halves. Since 64 elements fit either size, adding and
	// erasing one element around that count does not resize each time.
	m.erase(63);
	EXPECT_EQ(m.get_table_power(), 3);

	for (int i = 0; i < 63; i++) {
		ASSERT_EQ(m.get(i), i);
	}
}

TEST(HashMap, GrowsSeveralStepsAtOnceWhenNeeded) {
	// Keys that all live in bucket 0 of every table up to 2^10 buckets.
	IntMap m;
	for (int i = 0; i < 2000; i++) {
		m[i] = i;
	}
	EXPECT_EQ(m.get_table_power(), 8); // 2000 > 8 * 128, <= 8 * 256.
	for (int i = 0; i < 2000; i++) {
		ASSERT_TRUE(m.has(i));
	}
}

TEST(HashMap, ErasingTheLastElementFreesTheTable) {
	IntMap m;
	uint64_t before = Memory::get_alloc_count();
	m[5] = 1;
	EXPECT_TRUE(m.erase(5));
	EXPECT_EQ(m.get_table_power(), 0);
	EXPECT_EQ(m.size(), 0u);
	// Back to the earlier count, so the element and the table have both been freed.
	EXPECT_EQ(Memory::get_alloc_count(), before);
	m[6] = 2;
	EXPECT_EQ(m.get_table_power(), 3);
}

TEST(HashMap, SetInsertsOrReplaces) {
	IntMap m;
	IntMap::Element *e = m.set(IntMap::Pair(1, 10));
	ASSERT_NE(e, nullptr);
	EXPECT_EQ(e->key(), 1);
	// Replacing writes into the existing element, so a pointer to it stays good.
	EXPECT_EQ(m.set(IntMap::Pair(1, 11)), e);
	EXPECT_EQ(m.get(1), 11);
	EXPECT_EQ(m.size(), 1u);
}

TEST(HashMap, GetOfAnAbsentKeyReportsAndGivesADefault) {
	IntMap m;
	m[1] = 5;
	// Collects the reports of the three misses below: keys 2 and 3 on the map, key 4 through the
	// const reference.
	tandu_test::ReportCapture errors;
	int &absent = m.get(2);
	EXPECT_EQ(absent, 0);
	absent = 99; // Writes nowhere that matters...
	EXPECT_EQ(m.get(3), 0); // ...and the next miss gives a default again.
	const IntMap &cm = m;
	EXPECT_EQ(cm.get(4), 0);
	EXPECT_EQ(errors.messages(), (std::vector<std::string>{ "Condition ' !res ' is true. returned: *res", "Condition ' !res ' is true. returned: *res", "Condition ' !res ' is true. returned: *res" }));
	EXPECT_EQ(errors.reports[0].function, "get");
	// Unlike operator[], a missed get() inserts nothing.
	EXPECT_FALSE(m.has(2));
	EXPECT_EQ(m.size(), 1u);
}

TEST(HashMap, RandomOperationsMatchAReference) {
	std::mt19937 rng(3);
	IntMap m;
	std::map<int, int> ref;
	for (int round = 0; round < 30000; round++) {
		// 30000 rounds over 2000 keys make keys come back often, so replacements and erasures of
		// both present and absent keys occur.
		int k = rng() % 2000;
		if (rng() % 3) {
			m[k] = round;
			ref[k] = round;
		} else {
			ASSERT_EQ(m.erase(k), ref.erase(k) == 1);
		}
	}
	ASSERT_EQ(m.size(), ref.size());
	for (const auto &kv : ref) {
		ASSERT_NE(m.getptr(kv.first), nullptr);
		ASSERT_EQ(*m.getptr(kv.first), kv.second);
	}
	std::vector<int> keys = keys_by_next(m);
	EXPECT_EQ(keys.size(), ref.size());
	// The length alone would miss a key walked twice in place of another; the set shows that they
	// are distinct.
	EXPECT_EQ(std::set<int>(keys.begin(), keys.end()).size(), ref.size());
}

TEST(HashMap, IterationRunsBucketByBucketNewestFirst) {
	IntMap m;
	// 1, 9 and 17 share bucket 1 of 8; 2 is alone in bucket 2.
	m[2] = 0;
	// Inserted after 2 but walked before it: buckets go by index, and a new element goes to the
	// front of its chain.
	m[1] = 0;
	m[9] = 0;
	m[17] = 0;
	EXPECT_EQ(keys_by_next(m), (std::vector<int>{ 17, 9, 1, 2 }));

	List<int> list;
	m.get_key_list(&list);
	std::vector<int> listed;
	for (List<int>::Element *E = list.front(); E; E = E->next()) {
		listed.push_back(E->get());
	}
	EXPECT_EQ(listed, (std::vector<int>{ 17, 9, 1, 2 }));

	// A copy reverses each chain.
	IntMap copy(m);
	EXPECT_EQ(keys_by_next(copy), (std::vector<int>{ 1, 9, 17, 2 }));
}

TEST(HashMap, NextOfAnAbsentKeyReportsAndEnds) {
	IntMap m;
	m[1] = 1;
	int absent = 7;
	// A walk that erases its current key before asking for the next one would end here too, with a
	// report.
	EXPECT_REPORT(EXPECT_EQ(m.next(&absent), nullptr), "Condition ' !e ' is true. returned: __null");
}

TEST(HashMap, CollidingKeysAreToldApart) {
	HashMap<int, int, ConstantHasher> same_hash;
	for (int i = 0; i < 100; i++) {
		same_hash[i] = i * 2;
	}
	for (int i = 0; i < 100; i++) {
		ASSERT_EQ(same_hash.get(i), i * 2);
	}
	EXPECT_TRUE(same_hash.erase(50));
	EXPECT_FALSE(same_hash.has(50));
	EXPECT_EQ(same_hash.size(), 99u);

	// Hashes that differ only above the mask share a bucket.
	IntMap m;
	// 3, 11 and 1027 all give 3 under the mask 7, and three elements leave the table at 8 buckets.
	m[3] = 30;
	m[3 + 8] = 110;
	m[3 + 1024] = 10270;
	EXPECT_EQ(m.get(3), 30);
	EXPECT_EQ(m.get(11), 110);
	EXPECT_EQ(m.get(1027), 10270);
}

TEST(HashMap, ValuesKeepTheirAddressAcrossResizes) {
	IntMap m;
	int *first = &m[0];
	*first = 123;
	// 5000 elements exceed 8 * 512, so the table grows to 1024 buckets while the pointer is held.
	for (int i = 1; i < 5000; i++) {
		m[i] = i;
	}
	EXPECT_EQ(&m[0], first);
	// Leaves 0 and 4990 to 4999, 11 elements, so the table shrinks again. Resizing must relink
	// elements, not move them.
	for (int i = 1; i < 4990; i++) {
		m.erase(i);
	}
	EXPECT_EQ(m.getptr(0), first);
	EXPECT_EQ(*first, 123);
}

TEST(HashMap, CopiesAreIndependent) {
	IntMap a;
	for (int i = 0; i < 100; i++) {
		a[i] = i;
	}
	IntMap b;
	// A key that a lacks, to show that assignment replaces the old contents and does not merge.
	b[1000] = 1;
	b = a;
	b[5] = -5;
	b.erase(6);
	EXPECT_EQ(a.get(5), 5);
	EXPECT_TRUE(a.has(6));
	EXPECT_FALSE(b.has(1000));
	EXPECT_EQ(b.size(), 99u);

	IntMap &same = a;
	// Self-assignment must leave the map alone: clearing the target before copying would lose the
	// source as well.
	a = same;
	EXPECT_EQ(a.size(), 100u);
	EXPECT_EQ(a.get(99), 99);

	IntMap empty;
	a = empty;
	EXPECT_EQ(a.size(), 0u);
	EXPECT_EQ(a.get_table_power(), 0);
}

TEST(HashMap, DefaultHashers) {
	EXPECT_EQ(HashMapHasherDefault::hash((uint64_t)0), 720020139u);
	EXPECT_EQ(HashMapHasherDefault::hash((uint64_t)1), 357654460u);
	// The low 32 bits are zero, as for key 0, yet the hash differs, so the upper half of the key
	// counts.
	EXPECT_EQ(HashMapHasherDefault::hash((uint64_t)1 << 40), 1776532303u);
	EXPECT_EQ(HashMapHasherDefault::hash(UINT64_MAX), 532412650u);
	EXPECT_EQ(HashMapHasherDefault::hash((uint32_t)77), 77u);
	EXPECT_EQ(HashMapHasherDefault::hash(L'x'), (uint32_t)L'x');
	EXPECT_EQ(HashMapHasherDefault::hash(String("ab")), String("ab").hash());
}

TEST(HashMap, StringKeys) {
	HashMap<String, int> m;
	m["one"] = 1;
	m[String("two")] = 2;
	EXPECT_EQ(m.get("one"), 1);
	EXPECT_TRUE(m.has(String("two")));
	EXPECT_FALSE(m.has(String("three")));
}

TEST(HashMap, NameAndPathKeysUseTheirStoredHashes) {
	StringName name("position");
	NodePath path("Player/Sprite:modulate");
	EXPECT_EQ(HashMapHasherDefault::hash(name), name.hash());
	EXPECT_EQ(HashMapHasherDefault::hash(path), path.hash());

	HashMap<StringName, int> by_name;
	by_name[name] = 1;
	by_name[StringName("rotation")] = 2;
	// A separately made StringName with the same text finds the entry.
	EXPECT_EQ(by_name.get(StringName("position")), 1);
	EXPECT_FALSE(by_name.has(StringName("scale")));

	HashMap<NodePath, int> by_path;
	by_path[path] = 7;
	EXPECT_EQ(by_path.get(NodePath("Player/Sprite:modulate")), 7);
	// Without ":modulate" the path is a different key.
	EXPECT_FALSE(by_path.has(NodePath("Player/Sprite")));
}
