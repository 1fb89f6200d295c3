/*
 * Checks a set and a map that keep their entries in one sorted array, so that a position is also a
 * rank. The tests read the array back whole to compare order and contents, and cover lookups of
 * absent keys, replacement, copies that share until written, and the fatal const lookup.
 */
#include "core/vmap.h"
#include "core/vset.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> vmap_values_of(const VSet<int> &p_set) {
	std::vector<int> out;
	for (int i = 0; i < p_set.size(); i++) {
		out.push_back(p_set[i]);
	}
	return out;
}

std::vector<std::pair<int, int>> vmap_pairs_of(const VMap<int, int> &p_map) {
	std::vector<std::pair<int, int>> out;
	const VMap<int, int>::Pair *a = p_map.get_array();
	for (int i = 0; i < p_map.size(); i++) {
		out.emplace_back(a[i].key, a[i].value);
	}
	return out;
}

typedef std::vector<std::pair<int, int>> Pairs;

} // namespace

TEST(VSet, EmptySet) {
	VSet<int> s;
	EXPECT_TRUE(s.empty());
	EXPECT_FALSE(s.has(1));
	EXPECT_EQ(s.find(1), -1);
	s.erase(1);
	s.insert(1);
	EXPECT_EQ(s.size(), 1);
}

TEST(VSet, KeepsValuesSortedAndUnique) {
	VSet<int> s;
	for (int v : { 9, 7, 5, 3, 1, 7, 8, 2 }) {
		s.insert(v);
	}
	EXPECT_EQ(vmap_values_of(s), (std::vector<int>{ 1, 2, 3, 5, 7, 8, 9 }));
	// Positions count in sorted order: 5 follows 1, 2 and 3.
	EXPECT_EQ(s.find(5), 3);
	EXPECT_EQ(s.find(4), -1);
	s.erase(1);
	s.erase(9);
	s.erase(4);
	EXPECT_EQ(vmap_values_of(s), (std::vector<int>{ 2, 3, 5, 7, 8 }));
	EXPECT_TRUE(s.has(8));
	EXPECT_FALSE(s.has(9));
}

TEST(VMap, InsertReplacesAnExistingKeyInPlace) {
	VMap<int, int> m;
	// Insert returns the position the key ends at. 10 goes in front of 20 and moves it to 1, which
	// is where the second insert of 20 finds and replaces it.
	EXPECT_EQ(m.insert(20, 2), 0);
	EXPECT_EQ(m.insert(10, 1), 0);
	EXPECT_EQ(m.insert(30, 3), 2);
	EXPECT_EQ(m.insert(20, 22), 1);
	EXPECT_EQ(m.size(), 3);
	EXPECT_EQ(vmap_pairs_of(m), (Pairs{ { 10, 1 }, { 20, 22 }, { 30, 3 } }));
	m.erase(10);
	m.erase(11);
	EXPECT_EQ(vmap_pairs_of(m), (Pairs{ { 20, 22 }, { 30, 3 } }));
	EXPECT_FALSE(m.has(10));
	EXPECT_TRUE(m.has(30));
}

TEST(VMap, FindNearest) {
	VMap<int, int> m;
	EXPECT_EQ(m.find_nearest(5), 0);
	for (int k : { 10, 20, 30 }) {
		m.insert(k, k);
	}
	EXPECT_EQ(m.find_nearest(5), 0);
	EXPECT_EQ(m.find_nearest(20), 1);
	// The answer is the first key not below the one asked for: 25 gives the place of 30, and 35
	// gives 3, one past the last entry.
	EXPECT_EQ(m.find_nearest(25), 2);
	EXPECT_EQ(m.find_nearest(35), 3);
}

TEST(VMap, IndexInsertsADefaultAtItsSortedPlace) {
	VMap<int, int> m;
	m.insert(1, 1);
	m.insert(3, 3);
	// Even this read inserts key 2, with the value 0, because the map is not const.
	EXPECT_EQ(m[2], 0);
	m[2] = 2;
	EXPECT_EQ(vmap_pairs_of(m), (Pairs{ { 1, 1 }, { 2, 2 }, { 3, 3 } }));
	EXPECT_EQ(m.getv(1), 2);
	const VMap<int, int> &cm = m;
	EXPECT_EQ(cm[3], 3);
}

TEST(VMap, CopiesShareUntilWritten) {
	VMap<int, int> a;
	a.insert(1, 1);
	a.insert(2, 2);
	VMap<int, int> b(a);
	VMap<int, int> c;
	c = a;
	const VMap<int, int> &ca = a;
	const VMap<int, int> &cb = b;
	EXPECT_EQ(ca.get_array(), cb.get_array()); // One shared array.
	// The key exists, so this only overwrites a value, yet b must still detach from a first.
	b[1] = 10;
	c.insert(3, 3);
	EXPECT_EQ(vmap_pairs_of(a), (Pairs{ { 1, 1 }, { 2, 2 } }));
	EXPECT_EQ(vmap_pairs_of(b), (Pairs{ { 1, 10 }, { 2, 2 } }));
	EXPECT_EQ(vmap_pairs_of(c), (Pairs{ { 1, 1 }, { 2, 2 }, { 3, 3 } }));
	EXPECT_NE(ca.get_array(), cb.get_array());
}

TEST(VMapDeathTest, ConstIndexOfAnAbsentKeyIsFatal) {
	VMap<int, int> m;
	m.insert(1, 1);
	// A const map cannot insert the missing key, so its index operator has no value to refer to.
	const VMap<int, int> &cm = m;
	EXPECT_DEATH(cm[2], "FATAL: Condition ' pos < 0 ' is true.");
}
