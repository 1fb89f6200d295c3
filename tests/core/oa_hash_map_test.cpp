/*
 * Tests an open-addressing hash map: growth, replacement, misses, colliding hashes and probing
 * past the end of the table. A hasher that returns the key lets the tests choose which keys
 * collide, while vector keys go through the default hasher.
 */
#include "core/oa_hash_map.h"

#include "core/math/vector3.h"

#include <gtest/gtest.h>

namespace {

// Hashes chosen by the test: the key itself.
struct IdentityHasher {
	static uint32_t hash(uint32_t p_key) { return p_key; }
};

typedef OAHashMap<uint32_t, int, IdentityHasher> IdMap;

} // namespace

TEST(OAHashMap, GrowsBeforeNinetyPerCentFull) {
	OAHashMap<int, int> m;
	EXPECT_EQ(m.get_capacity(), 64u);
	// Ninety per cent of 64 is 57.6: the 58th insert finds 57 entries and still fits, the 59th
	// finds 58 and doubles the table.
	for (int i = 0; i < 58; i++) {
		m.insert(i, i);
	}
	EXPECT_EQ(m.get_capacity(), 64u);
	m.insert(58, 58);
	EXPECT_EQ(m.get_capacity(), 128u);
	EXPECT_EQ(m.get_num_elements(), 59u);
	for (int i = 0; i < 59; i++) {
		int v = -1;
		ASSERT_TRUE(m.lookup(i, v));
		ASSERT_EQ(v, i);
	}
}

TEST(OAHashMap, SetReplacesAndLookupMisses) {
	OAHashMap<int, int> m;
	m.set(1, 10);
	m.set(1, 11);
	EXPECT_EQ(m.get_num_elements(), 1u);
	int v = 0;
	EXPECT_TRUE(m.lookup(1, v));
	EXPECT_EQ(v, 11);
	v = 77;
	EXPECT_FALSE(m.lookup(2, v));
	// A miss leaves the caller's value untouched.
	EXPECT_EQ(v, 77);
}

TEST(OAHashMap, ReservedHashesAreRemapped) {
	IdMap m(8);
	m.set(0, 1); // Stored with hash 1.
	m.set(0x80000005u, 2); // Stored with hash 5.
	m.set(1, 3); // Hash 1 too: told apart by the key.
	m.set(5, 4);
	int v = 0;
	EXPECT_TRUE(m.lookup(0, v));
	EXPECT_EQ(v, 1);
	EXPECT_TRUE(m.lookup(0x80000005u, v));
	EXPECT_EQ(v, 2);
	EXPECT_TRUE(m.lookup(1, v));
	EXPECT_EQ(v, 3);
	EXPECT_TRUE(m.lookup(5, v));
	EXPECT_EQ(v, 4);
	// This key's hash is remapped to 1, like those of keys 0 and 1, so only comparing keys makes
	// it a miss.
	EXPECT_FALSE(m.lookup(0x80000001u, v));
}

TEST(OAHashMap, ProbesWrapPastTheLastSlot) {
	IdMap m(8);
	// Homes 6 and 7 overflow into slots 0 and 1; key 8 (home 0) is displaced.
	m.set(8, 80);
	// Keys 6, 14 and 22 all leave 6 when divided by 8, and 7 and 15 leave 7. Six entries stay
	// below the growth limit of 7.2, so the table keeps its eight slots.
	m.set(6, 60);
	m.set(14, 140);
	m.set(22, 220);
	m.set(7, 70);
	m.set(15, 150);
	for (uint32_t k : { 8u, 6u, 14u, 22u, 7u, 15u }) {
		int v = -1;
		ASSERT_TRUE(m.lookup(k, v)) << k;
		ASSERT_EQ(v, (int)k * 10);
	}
	int v;
	// Key 30 also starts at slot 6, so the search must follow the wrapped run and still end.
	EXPECT_FALSE(m.lookup(30, v));
	EXPECT_FALSE(m.lookup(16, v));
}

TEST(OAHashMap, ZeroCapacityIsTakenAsOne) {
	OAHashMap<int, int> m(0);
	EXPECT_EQ(m.get_capacity(), 1u);
	int v = 0;
	// Even with a single, empty slot the search must come to an end.
	EXPECT_FALSE(m.lookup(3, v));
	for (int i = 0; i < 20; i++) {
		m.set(i, i + 1);
	}
	for (int i = 0; i < 20; i++) {
		ASSERT_TRUE(m.lookup(i, v));
		ASSERT_EQ(v, i + 1);
	}
}

TEST(OAHashMap, VectorKeysFindNegativeZero) {
	// Keys are hashed through their text, where -0 and 0 differ; as keys
	// they are equal, so they must hash alike.
	EXPECT_EQ(HashMapHasherDefault::hash(Vector3(-0.0f, 0.0f, -0.0f)), HashMapHasherDefault::hash(Vector3()));
	EXPECT_EQ(HashMapHasherDefault::hash(Vector3(1.5f, -2.0f, 0.25f)), String("1.5, -2, 0.25").hash());

	OAHashMap<Vector3, Vector3> m;
	m.set(Vector3(1, -0.0f, 2), Vector3(7, 8, 9));
	Vector3 found;
	EXPECT_TRUE(m.lookup(Vector3(1, 0, 2), found));
	EXPECT_EQ(found, Vector3(7, 8, 9));
	// Equal to the key stored with -0, so this replaces its value and adds no second entry.
	m.set(Vector3(1, 0, 2), Vector3(1, 1, 1));
	EXPECT_EQ(m.get_num_elements(), 1u);

	for (int i = 0; i < 200; i++) {
		m.set(Vector3(i, -i, i * 0.5f), Vector3(i, i, i));
	}
	for (int i = 1; i < 200; i++) {
		ASSERT_TRUE(m.lookup(Vector3(i, -i, i * 0.5f), found)) << i;
		ASSERT_EQ(found, Vector3(i, i, i));
	}
}
