/*
 * Pins the hash of a Variant for a table of values and checks that hash_compare, the equality
 * meant for keys, agrees with it. A value goes through hash() and the result is matched against a
 * fixed number, while pairs go through hash_compare, which treats NaN as equal to itself and keeps
 * int and real apart. The last test feeds collections that contain themselves to hash, == and
 * hash_compare, and breaks those cycles by hand at the end.
 */
#include "core/variant.h"

#include "support/test_os.h"
#include "variant_test_util.h"

#include <math.h>

// Hash values are part of a stored format: these vectors must never change.
TEST(VariantHash, Vectors) {
	PoolVector<uint8_t> bytes;
	bytes.push_back(1);
	bytes.push_back(2);
	bytes.push_back(3);
	PoolVector<int> ints;
	ints.push_back(1);
	ints.push_back(-1);
	PoolVector<real_t> reals;
	reals.push_back(1.0);
	PoolVector<String> strings;
	strings.push_back("a");
	strings.push_back("bc");
	PoolVector<Vector2> v2;
	v2.push_back(Vector2(1, 2));
	Array one;
	one.push_back(1);
	Array two;
	two.push_back(1);
	two.push_back("abc");
	Dictionary d;
	d["k"] = 2;

	struct Case {
		Variant value;
		uint32_t hash;
	};
	// An array folds in one element hash at a time, multiplying by 33 in between. The empty array
	// gives 177573, so {1} gives 177573 * 33 + 1 = 5859910, and {1, "abc"} gives 5859910 * 33 +
	// 193485963 = 386862993. A change to the hash of a plain value therefore also changes every
	// array that holds it. Both zeros share one hash because they compare equal as keys.
	const Case cases[] = {
		{ Variant(), 0 },
		{ false, 0 },
		{ true, 1 },
		{ (int64_t)-1, 4294967295u },
		{ 0.0, 720197712u },
		{ -0.0, 720197712u },
		{ 1.0, 3895462170u },
		{ -2.5, 3198988981u },
		{ NAN, 891729828u },
		{ "abc", 193485963u },
		{ "", 5381u },
		{ Vector2(1, 2), 239150682u },
		{ Rect2(1, 2, 3, 4), 2726970714u },
		{ Vector3(1, 2, 3), 2929672911u },
		{ Transform2D(), 276519677u },
		{ Plane(0, 1, 0, 5), 1900840805u },
		{ Quat(), 281312059u },
		{ AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)), 1183223312u },
		{ Basis(), 147415432u },
		{ Transform(Basis(), Vector3(7, 8, 9)), 954891121u },
		{ Color(1, 0, 0, 1), 1069019077u },
		{ NodePath(), 0u },
		{ RID(), 177573u },
		{ Variant((Object *)nullptr), 177573u },
		{ Array(), 177573u },
		{ one, 5859910u },
		{ two, 386862993u },
		{ Dictionary(), 177591u },
		{ d, 199260041u },
		{ PoolVector<uint8_t>(), 177573u },
		{ PoolVector<int>(), 177573u },
		{ PoolVector<real_t>(), 720197712u },
		{ PoolVector<String>(), 5831u },
		{ PoolVector<Vector2>(), 5831u },
		{ PoolVector<Vector3>(), 5831u },
		{ PoolVector<Color>(), 5831u },
		{ bytes, 193378155u },
		{ ints, 1753567778u },
		{ reals, 2086477892u },
		{ strings, 18076311u },
		{ v2, 239640732u },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.value.hash(), c.hash) << variant_text(c.value);
	}
}

TEST(VariantHash, KeyEquality) {
	EXPECT_TRUE(Variant(0.0).hash_compare(-0.0));
	EXPECT_TRUE(Variant(NAN).hash_compare(NAN));
	EXPECT_FALSE(Variant(NAN).hash_compare(0.0));
	EXPECT_NE(Variant(NAN).hash(), Variant(0.0).hash());
	EXPECT_FALSE(Variant(1).hash_compare(1.0));
	// The NaN rule also holds for a component inside a vector.
	EXPECT_TRUE(Variant(Vector2(NAN, 1)).hash_compare(Vector2(NAN, 1)));
	EXPECT_FALSE(Variant(Vector2(0, 1)).hash_compare(Vector2(0, 2)));

	PoolVector<Vector2> a, b;
	a.push_back(Vector2(1, 2));
	b.push_back(Vector2(1, 3));
	EXPECT_FALSE(Variant(a).hash_compare(b));
	EXPECT_FALSE(Variant(a).hash_compare(PoolVector<Vector2>()));
	EXPECT_TRUE(Variant(PoolVector<Vector2>()).hash_compare(PoolVector<Vector2>()));

	// Two separate arrays, so the match has to come from comparing elements and not from shared
	// storage.
	Array na, nb;
	na.push_back(NAN);
	nb.push_back(NAN);
	EXPECT_TRUE(Variant(na).hash_compare(nb));
}

// A collection that holds itself hashes and compares in bounded time, with one report.
TEST(VariantHash, SelfContainingCollectionsStop) {
	Array a;
	a.push_back(a);
	// Holding itself twice makes the walk branch at each level. A depth limit alone would still
	// allow about 2^256 visits, so the whole walk has to end once the limit is met.
	a.push_back(a);
	uint32_t h = 0;
	EXPECT_REPORT(h = Variant(a).hash(), "Arrays and dictionaries nest deeper than 256 levels (a collection that holds itself?): the walk stops there.");
	// The cut-off hash must be repeatable, and the report comes again on each walk.
	EXPECT_REPORT(EXPECT_EQ(Variant(a).hash(), h), "Arrays and dictionaries nest deeper than 256 levels (a collection that holds itself?): the walk stops there.");

	Array b;
	b.push_back(b);
	b.push_back(b);
	// Both arrays have the same shape, yet a comparison that hits the limit answers false.
	EXPECT_REPORT(EXPECT_FALSE(Variant(a) == Variant(b)), "Arrays and dictionaries nest deeper than 256 levels (a collection that holds itself?): the walk stops there.");
	// The same array on both sides is settled by identity before the nesting limit is reached.
	EXPECT_NO_REPORT(EXPECT_TRUE(Variant(a).hash_compare(a)));

	Dictionary d;
	d["self"] = d;
	uint32_t dh = 0;
	EXPECT_REPORT(dh = Variant(d).hash(), "Arrays and dictionaries nest deeper than 256 levels (a collection that holds itself?): the walk stops there.");
	EXPECT_REPORT(EXPECT_EQ(Variant(d).hash(), dh), "Arrays and dictionaries nest deeper than 256 levels (a collection that holds itself?): the walk stops there.");

	// Emptying the collections drops the references they hold to themselves, which would otherwise
	// keep their storage alive.
	a.clear();
	b.clear();
	d.clear();
}
