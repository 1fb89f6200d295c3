#include "core/ordered_hash_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

typedef OrderedHashMap<int, int> IntOrderedMap;

std::vector<std::pair<int, int>> pairs_of(const IntOrderedMap &p_map) {
	std::vector<std::pair<int, int>> out;
	for (IntOrderedMap::ConstElement E = p_map.front(); E; E = E.next()) {
		out.emplace_back(E.key(), E.value());
	}
	return out;
}

typedef std::vector<std::pair<int, int>> Pairs;

} // namespace

TEST(OrderedHashMap, KeepsFirstInsertionOrder) {
	IntOrderedMap m;
	EXPECT_TRUE(m.empty());
	EXPECT_FALSE(m.front());
	m.insert(30, 3);
	m.insert(10, 1);
	m.insert(20, 2);
	m.insert(10, 11); // A new value, same place.
	EXPECT_EQ(pairs_of(m), (Pairs{ { 30, 3 }, { 10, 11 }, { 20, 2 } }));

	EXPECT_TRUE(m.erase(30));
	EXPECT_FALSE(m.erase(30));
	m.insert(30, 33); // Back at the end.
	EXPECT_EQ(pairs_of(m), (Pairs{ { 10, 11 }, { 20, 2 }, { 30, 33 } }));

	m[40]; // A default value at the end.
	m[20] = 22;
	EXPECT_EQ(pairs_of(m), (Pairs{ { 10, 11 }, { 20, 22 }, { 30, 33 }, { 40, 0 } }));
	EXPECT_TRUE(m.has(40));
	EXPECT_EQ(m.size(), 4);
}

TEST(OrderedHashMap, FindGivesAWritableHandle) {
	IntOrderedMap m;
	m.insert(1, 1);
	IntOrderedMap::Element e = m.find(1);
	ASSERT_TRUE(e);
	e.value() = 5;
	EXPECT_EQ(m[1], 5);
	EXPECT_FALSE(m.find(2));
	const IntOrderedMap &cm = m;
	EXPECT_EQ(cm.find(1).get(), 5);
}

TEST(OrderedHashMap, AHandleOutlivesItsErasedPair) {
	IntOrderedMap m;
	m.insert(1, 10);
	m.insert(2, 20);
	m.insert(3, 30);
	IntOrderedMap::Element middle = m.find(2);
	m.erase(2);
	IntOrderedMap::Element after = middle.next();
	ASSERT_TRUE(after);
	EXPECT_EQ(after.key(), 3);
}

TEST(OrderedHashMap, KeysSurviveTheIndexGrowing) {
	IntOrderedMap m;
	for (int i = 0; i < 1000; i++) {
		m.insert(i * 7, i);
	}
	int expected = 0;
	for (IntOrderedMap::Element E = m.front(); E; E = E.next()) {
		ASSERT_EQ(E.key(), expected * 7);
		ASSERT_EQ(E.value(), expected);
		expected++;
	}
	EXPECT_EQ(expected, 1000);
}

TEST(OrderedHashMap, AssignmentMerges) {
	IntOrderedMap filled;
	filled.insert(1, 1);
	filled.insert(2, 2);
	IntOrderedMap empty;
	filled = empty;
	EXPECT_EQ(pairs_of(filled), (Pairs{ { 1, 1 }, { 2, 2 } }));

	IntOrderedMap other;
	other.insert(3, 3);
	other.insert(1, 10);
	filled = other;
	EXPECT_EQ(pairs_of(filled), (Pairs{ { 1, 10 }, { 2, 2 }, { 3, 3 } }));

	IntOrderedMap copy(other);
	EXPECT_EQ(pairs_of(copy), (Pairs{ { 3, 3 }, { 1, 10 } }));
	copy[3] = 0;
	EXPECT_EQ(other[3], 3);

	IntOrderedMap &same = filled;
	filled = same;
	EXPECT_EQ(pairs_of(filled), (Pairs{ { 1, 10 }, { 2, 2 }, { 3, 3 } }));
}

TEST(OrderedHashMapDeathTest, ValueOfTheEmptyHandleIsFatal) {
	IntOrderedMap m;
	IntOrderedMap::Element none = m.front();
	EXPECT_DEATH(none.value(), "FATAL: Condition ' !list_element ' is true.");
}

// Random inserts, overwrites and erases against a plain ordered list of
// pairs, compared whole after every step: order, values, size, look-ups,
// through many growths of the table. Each row reserves differently: not at
// all, fewer pairs than come (the rest one node at a time), more than come,
// and again after every clear; the reserved nodes of erased pairs are not
// reused, so later inserts go past the block.
TEST(OrderedHashMap, ChurnMatchesAnOrderedList) {
	struct Case {
		int reserve; // Pairs reserved at the start and after each clear; 0: none.
		int clear_every; // Steps between clears; 0: never.
	};
	const Case cases[] = { { 0, 0 }, { 40, 0 }, { 1000, 0 }, { 64, 500 }, { 0, 700 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "reserve " << c.reserve << ", clear every " << c.clear_every);
		IntOrderedMap m;
		m.reserve(c.reserve);
		Pairs reference;
		uint32_t state = 7;
		for (int step = 0; step < 4000; step++) {
			if (c.clear_every && step % c.clear_every == c.clear_every - 1) {
				m.clear();
				reference.clear();
				m.reserve(c.reserve);
			}
			state = state * 1664525u + 1013904223u;
			int key = (int)((state >> 8) % 300);
			int action = (int)((state >> 4) % 4);
			auto it = std::find_if(reference.begin(), reference.end(), [key](const std::pair<int, int> &p) { return p.first == key; });
			if (action == 0) {
				EXPECT_EQ(m.erase(key), it != reference.end());
				if (it != reference.end()) {
					reference.erase(it);
				}
			} else if (action == 1) {
				m[key] = step;
				if (it != reference.end()) {
					it->second = step;
				} else {
					reference.emplace_back(key, step);
				}
			} else {
				m.insert(key, -step);
				if (it != reference.end()) {
					it->second = -step;
				} else {
					reference.emplace_back(key, -step);
				}
			}
			ASSERT_EQ(pairs_of(m), reference) << step;
			ASSERT_EQ(m.size(), (int)reference.size());
			ASSERT_EQ(m.has(key), action != 0);
		}
		m.clear();
		EXPECT_TRUE(m.empty());
		EXPECT_FALSE(m.front());
		m[5] = 1;
		EXPECT_EQ(pairs_of(m), (Pairs{ { 5, 1 } }));
	}
}

namespace {

// A value that counts the live copies of itself and whether it was moved from.
struct OrderedMapCounted {
	static int live;
	int value = 0;
	bool moved_from = false;
	OrderedMapCounted(int p_value = 0) :
			value(p_value) { live++; }
	OrderedMapCounted(const OrderedMapCounted &p_other) :
			value(p_other.value) { live++; }
	OrderedMapCounted(OrderedMapCounted &&p_other) :
			value(p_other.value) {
		p_other.moved_from = true;
		live++;
	}
	OrderedMapCounted &operator=(const OrderedMapCounted &p_other) {
		value = p_other.value;
		return *this;
	}
	OrderedMapCounted &operator=(OrderedMapCounted &&p_other) {
		value = p_other.value;
		p_other.moved_from = true;
		return *this;
	}
	~OrderedMapCounted() { live--; }
};
int OrderedMapCounted::live = 0;

} // namespace

// Every pair's key and value is destroyed once, whether its node came from
// the reserved block or on its own, by erase, clear or the map's end; an
// insert by move takes the value and leaves a present key's own key alone.
TEST(OrderedHashMap, ReservedNodesAreDestroyedOnceAndMovesAreTaken) {
	{
		OrderedHashMap<int, OrderedMapCounted> m;
		m.reserve(4);
		for (int i = 0; i < 6; i++) { // Two past the block.
			OrderedMapCounted value(i * 10);
			m.insert(int(i), std::move(value));
			EXPECT_TRUE(value.moved_from);
		}
		EXPECT_EQ(OrderedMapCounted::live, 6);
		EXPECT_TRUE(m.erase(1)); // From the block.
		EXPECT_TRUE(m.erase(5)); // On its own.
		EXPECT_EQ(OrderedMapCounted::live, 4);
		{
			OrderedMapCounted again(99);
			m.insert(2, std::move(again)); // Present: the value is taken in place.
			EXPECT_TRUE(again.moved_from);
		}
		EXPECT_EQ(OrderedMapCounted::live, 4);
		EXPECT_EQ(m.find(2).value().value, 99);
		m.insert(1, OrderedMapCounted(11)); // Back, at the end.
		std::vector<int> keys;
		for (OrderedHashMap<int, OrderedMapCounted>::Element E = m.front(); E; E = E.next()) {
			keys.push_back(E.key());
		}
		EXPECT_EQ(keys, (std::vector<int>{ 0, 2, 3, 4, 1 }));
		m.clear();
		EXPECT_EQ(OrderedMapCounted::live, 0);
		m.reserve(3);
		m.insert(7, OrderedMapCounted(7));
		m.reserve(2); // Already room: nothing changes.
		EXPECT_EQ(OrderedMapCounted::live, 1);
	}
	EXPECT_EQ(OrderedMapCounted::live, 0);

	// In a block of the caller's: used, never freed by the map.
	typedef OrderedHashMap<int, OrderedMapCounted> CountedMap;
	std::vector<uint64_t> storage(CountedMap::reserved_bytes(3) / sizeof(uint64_t) + 1);
	{
		CountedMap m;
		m.reserve_in(storage.data(), 3);
		for (int i = 0; i < 5; i++) {
			m.insert(int(i), OrderedMapCounted(i));
		}
		EXPECT_TRUE(m.erase(0));
		EXPECT_EQ(OrderedMapCounted::live, 4);
		EXPECT_EQ(m.find(4).value().value, 4);
	}
	EXPECT_EQ(OrderedMapCounted::live, 0);
}
