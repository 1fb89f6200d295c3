/*
 * Checks Map and Set against std::map and std::set under seeded random operations, with small
 * cases for duplicate keys, missing keys, copies and self-assignment. expect_same compares a whole
 * Map in both directions, and expect_sentinel_intact checks that the static nil node is unchanged
 * after the churn. Callers may hold element pointers: inserting a present key returns its existing
 * element, and erasing other keys must not move a value. A missing key gives null or false from
 * find, has and erase, but is fatal through the const operator[].
 */
#include "core/map.h"
#include "core/set.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <string>

#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

// All links of the nil node lead back to itself. It is a static object outside any one container,
// so a value left in it by one tree's rebalancing would outlive that tree.
void expect_sentinel_intact() {
	const _GlobalNil &nil = _GlobalNilClass::_nil;
	EXPECT_EQ(nil.color, 1);
	EXPECT_EQ(nil.left, &nil);
	EXPECT_EQ(nil.right, &nil);
	EXPECT_EQ(nil.parent, &nil);
}

// Walks the map both ways and compares it with the reference.
void expect_same(const Map<int, int> &p_map, const std::map<int, int> &p_ref) {
	// An ASSERT here leaves only this helper; the calling test goes on.
	ASSERT_EQ(p_map.size(), (int)p_ref.size());
	auto it = p_ref.begin();
	int count = 0;
	for (const Map<int, int>::Element *E = p_map.front(); E; E = E->next()) {
		// Stops a map with too many elements before the reference iterator is read at its end.
		ASSERT_NE(it, p_ref.end());
		ASSERT_EQ(E->key(), it->first);
		ASSERT_EQ(E->value(), it->second);
		++it;
		count++;
	}
	ASSERT_EQ(count, p_map.size());
	auto rit = p_ref.rbegin();
	for (const Map<int, int>::Element *E = p_map.back(); E; E = E->prev()) {
		ASSERT_EQ(E->key(), rit->first);
		++rit;
	}
	// A backward walk that ended early would leave reference entries unread.
	ASSERT_EQ(rit, p_ref.rend());
}

} // namespace

TEST(Map, NewMapIsEmpty) {
	tandu_test::ReportCapture errors;
	Map<int, int> m;
	EXPECT_EQ(m.size(), 0);
	EXPECT_TRUE(m.empty());
	EXPECT_EQ(m.find(1), nullptr);
	EXPECT_EQ(m.front(), nullptr);
	EXPECT_EQ(m.back(), nullptr);
	EXPECT_FALSE(m.has(1));
	EXPECT_FALSE(m.erase(1));
	m.clear();
	EXPECT_EQ(errors.messages(), std::vector<std::string>{});
}

TEST(Map, InsertOfAnExistingKeyKeepsTheElement) {
	Map<int, int> m;
	Map<int, int>::Element *e = m.insert(3, 30);
	// The second insert writes 31 over 30 in the same element, so the pointer stays valid and the
	// size stays 1.
	EXPECT_EQ(m.insert(3, 31), e);
	EXPECT_EQ(e->value(), 31);
	EXPECT_EQ(m.size(), 1);
}

TEST(Map, IndexInsertsADefaultValue) {
	Map<int, int> m;
	m.insert(1, 10);
	// A missing key is inserted with int's default, 0, and the reference writes straight into the
	// map.
	int &v = m[2];
	EXPECT_EQ(v, 0);
	EXPECT_EQ(m.size(), 2);
	v = 20;
	EXPECT_EQ(m[2], 20);
	const Map<int, int> &cm = m;
	EXPECT_EQ(cm[1], 10);
}

TEST(MapDeathTest, ConstIndexOfAMissingKeyIsFatal) {
	const Map<int, int> never;
	// A map that never held anything has no root and stops at that check; the second map has a
	// root and fails only after the search.
	EXPECT_DEATH(never[1], "FATAL: Condition ' !_data._root ' is true.");
	Map<int, int> m;
	m.insert(1, 1);
	const Map<int, int> &cm = m;
	EXPECT_DEATH(cm[2], "FATAL: Condition ' !e ' is true.");
}

TEST(Map, RandomOperationsMatchAReference) {
	std::mt19937 rng(7);
	// 401 keys over 20000 rounds make both hits and misses common. The standard leaves the
	// distribution's algorithm open, so the keys may differ between standard libraries despite the
	// seed.
	std::uniform_int_distribution<int> key(0, 400);
	Map<int, int> m;
	std::map<int, int> ref;
	for (int round = 0; round < 20000; round++) {
		int k = key(rng);
		switch (rng() % 4) {
			case 0:
			case 1:
				m.insert(k, round);
				ref[k] = round;
				break;
			case 2:
				EXPECT_EQ(m.erase(k), ref.erase(k) == 1);
				break;
			case 3: {
				Map<int, int>::Element *e = m.find(k);
				EXPECT_EQ(e != nullptr, ref.count(k) == 1);
				if (e) {
					m.erase(e);
					ref.erase(k);
				}
			} break;
		}
		if (round % 1000 == 0) {
			expect_same(m, ref);
		}
	}
	expect_same(m, ref);
	expect_sentinel_intact();
}

TEST(Map, ElementsNeverMove) {
	Map<int, int> m;
	std::map<int, const int *> addresses;
	for (int i = 0; i < 200; i++) {
		// 37 and 200 share no factor, so each key from 0 to 199 comes up once, in scattered order:
		// 0, 37, 74, 111, 148, 185, 22.
		int k = (i * 37) % 200;
		addresses[k] = &m.insert(k, k)->value();
	}
	// Erasing elements with two children relinks their successors.
	for (int k = 0; k < 200; k += 3) {
		m.erase(k);
		addresses.erase(k);
	}
	for (const auto &kv : addresses) {
		ASSERT_EQ(&m.find(kv.first)->value(), kv.second) << kv.first;
		ASSERT_EQ(*kv.second, kv.first);
	}
}

TEST(Map, ErasingTheLastElementStartsOver) {
	Map<int, int> m;
	m.insert(1, 1);
	EXPECT_TRUE(m.erase(1));
	EXPECT_TRUE(m.empty());
	EXPECT_EQ(m.front(), nullptr);
	m.insert(2, 2);
	EXPECT_EQ(m.front()->key(), 2);
	m.erase(m.front());
	EXPECT_EQ(m.size(), 0);
	// The cast picks the overload that takes an element, which has to cope with null.
	m.erase((Map<int, int>::Element *)nullptr);
}

TEST(Map, CopiesAreIndependent) {
	Map<int, int> a;
	for (int i = 0; i < 10; i++) {
		a.insert(i, i * i);
	}
	Map<int, int> b(a);
	Map<int, int> c;
	// Key 100 must be gone after the assignment.
	c.insert(100, 1);
	c = a;
	b[3] = -1;
	c.erase(4);
	EXPECT_EQ(a[3], 9);
	EXPECT_TRUE(a.has(4));
	EXPECT_EQ(c.size(), 9);
	EXPECT_FALSE(c.has(100));
	EXPECT_EQ(b.size(), 10);
}

TEST(Map, SelfAssignmentKeepsTheContents) {
	Map<int, int> a;
	a.insert(1, 10);
	a.insert(2, 20);
	Map<int, int> &same = a;
	a = same;
	EXPECT_EQ(a.size(), 2);
	EXPECT_EQ(a[1], 10);
	EXPECT_EQ(a[2], 20);
}

TEST(Set, InsertFindEraseInOrder) {
	Set<int> s;
	std::set<int> ref;
	std::mt19937 rng(11);
	for (int round = 0; round < 10000; round++) {
		int v = rng() % 300;
		// Two of three rounds insert, so the set stays well filled while erasures keep rebalancing
		// it.
		if (rng() % 3) {
			s.insert(v);
			ref.insert(v);
		} else {
			EXPECT_EQ(s.erase(v), ref.erase(v) == 1);
		}
	}
	// Checked first because the walk below reads the reference without testing for its end.
	ASSERT_EQ(s.size(), (int)ref.size());
	auto it = ref.begin();
	for (Set<int>::Element *E = s.front(); E; E = E->next()) {
		ASSERT_EQ(E->get(), *it);
		++it;
	}
	expect_sentinel_intact();
}

TEST(Set, InsertOfAnExistingValueGivesTheExistingElement) {
	Set<int> s;
	Set<int>::Element *e = s.insert(5);
	EXPECT_EQ(s.insert(5), e);
	EXPECT_EQ(s.size(), 1);
}

TEST(Set, LowerBound) {
	Set<int> s;
	EXPECT_EQ(s.lower_bound(3), nullptr);
	for (int v : { 10, 20, 30, 40 }) {
		s.insert(v);
	}
	EXPECT_EQ(s.lower_bound(20)->get(), 20);
	// The result is the first element not below the argument: 21 gives 30, and 41, above them all,
	// gives null.
	EXPECT_EQ(s.lower_bound(21)->get(), 30);
	EXPECT_EQ(s.lower_bound(19)->get(), 20);
	EXPECT_EQ(s.lower_bound(1), s.front());
	EXPECT_EQ(s.lower_bound(41), nullptr);
}

TEST(Set, CopyAndSelfAssignment) {
	Set<int> a;
	a.insert(1);
	a.insert(2);
	Set<int> b;
	b = a;
	b.erase(1);
	EXPECT_TRUE(a.has(1));
	Set<int> &same = a;
	a = same;
	EXPECT_EQ(a.size(), 2);
	EXPECT_TRUE(a.has(2));
}
