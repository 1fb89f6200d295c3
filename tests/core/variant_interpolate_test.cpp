/*
 * Covers the two ways of mixing a pair of variants by a weight, and the copying done by duplicate.
 * interpolate moves from the first value towards the second, whereas blend adds the weighted
 * second value to the first. Values that cannot be mixed fall back to one of the operands. The
 * local helpers seed the result with a marker string, and the tables compare the type as well as
 * the value of what comes back.
 */
#include "core/variant.h"

#include "support/test_os.h"
#include "variant_test_util.h"

namespace {

Variant interpolate(const Variant &a, const Variant &b, float w) {
	// If the call wrote nothing, this marker would come back and fail the comparison.
	Variant r = "untouched";
	Variant::interpolate(a, b, w, r);
	return r;
}

Variant blend(const Variant &a, const Variant &b, float w) {
	Variant r = "untouched";
	Variant::blend(a, b, w, r);
	return r;
}

} // namespace

TEST(VariantInterpolate, Table) {
	PoolVector<Vector2> two, three;
	ASSERT_EQ(two.resize(2), OK);
	ASSERT_EQ(three.resize(3), OK);
	struct Case {
		Variant a;
		Variant b;
		float w;
		Variant result;
	};
	// An int result drops its fraction: 0 to 10 at 0.55 is 5.5, giving 5. Reals are mixed in float
	// and then widened, hence the float literals in the expected value. For "abc" and "wxyz" at
	// 0.5 the length is 3 + 1 * 0.5, cut to 3; the first 3 * 0.5, cut to 1, characters come from
	// the first string and the rest from the same positions in the second: "a" + "xy". At weight
	// 4, "abc" and "de" give the length 3 - 4 = -1, hence no text.
	const Case cases[] = {
		{ 0, 10, 0.55f, 5 },
		{ 0, 10.0, 0.5f, 5.0f },
		{ 0.1, 0.2, 0.5f, (double)(0.1f + (0.2f - 0.1f) * 0.5f) },
		{ "abc", "wxyz", 0.5f, "axy" },
		{ "", "", 0.5f, "" },
		{ "abc", "de", 4.0f, "" },
		{ Plane(1, 0, 0, 1), Plane(0, 1, 0, 2), 0.5f, Plane(1, 0, 0, 1) },
		{ "abc", Vector2(), 0.5f, "abc" },
		{ two, three, 0.5f, two },
		{ Vector2(0, 0), Vector2(2, 4), 0.5f, Vector2(1, 2) },
		{ Color(0, 0, 0, 0), Color(1, 1, 1, 1), 0.25f, Color(0.25, 0.25, 0.25, 0.25) },
		{ Variant(), Variant(), 0.5f, Variant() },
		{ true, false, 0.9f, true },
	};
	for (const Case &c : cases) {
		EXPECT_TRUE(SameVariant(interpolate(c.a, c.b, c.w), c.result)) << variant_text(c.a) << " -> " << variant_text(c.b);
	}

	PoolVector<int> ia, ib;
	ia.push_back(0);
	ib.push_back(10);
	PoolVector<int> mid = interpolate(ia, ib, 0.5f);
	ASSERT_EQ(mid.size(), 1);
	EXPECT_EQ(mid[0], 5);
}

// Arrays of numbers, vectors and colours mix element by element; a pair
// that differs in size, or is empty, gives the first.
TEST(VariantInterpolate, PoolArraysMixElementByElement) {
	struct Case {
		Variant a;
		Variant b;
		float w;
		Variant result;
	};
	// Each element follows the rule for its own type: (0, 0, 0) to (4, 8, 0) at 0.75 gives (3, 6,
	// 0). The row with two ints against one expects both original ints, not a partly mixed array.
	const Case cases[] = {
		{ pool_of<int>({ 0, 10 }), pool_of<int>({ 10, 20 }), 0.5f, pool_of<int>({ 5, 15 }) },
		{ pool_of<real_t>({ 0, 1 }), pool_of<real_t>({ 2, 3 }), 0.25f, pool_of<real_t>({ 0.5, 1.5 }) },
		{ pool_of<Vector2>({ Vector2(0, 0) }), pool_of<Vector2>({ Vector2(2, 4) }), 0.25f, pool_of<Vector2>({ Vector2(0.5, 1) }) },
		{ pool_of<Vector3>({ Vector3(0, 0, 0), Vector3(1, 1, 1) }), pool_of<Vector3>({ Vector3(4, 8, 0), Vector3(1, 1, 1) }), 0.75f, pool_of<Vector3>({ Vector3(3, 6, 0), Vector3(1, 1, 1) }) },
		{ pool_of<Color>({ Color(0, 0, 0, 0) }), pool_of<Color>({ Color(1, 1, 1, 1) }), 0.25f, pool_of<Color>({ Color(0.25, 0.25, 0.25, 0.25) }) },
		{ pool_of<int>({ 0, 10 }), pool_of<int>({ 10 }), 0.5f, pool_of<int>({ 0, 10 }) },
		{ pool_of<Color>({ Color(1, 0, 0, 1) }), pool_of<Color>({}), 0.5f, pool_of<Color>({ Color(1, 0, 0, 1) }) },
		{ pool_of<Vector2>({}), pool_of<Vector2>({}), 0.5f, pool_of<Vector2>({}) },
	};
	for (const Case &c : cases) {
		EXPECT_TRUE(SameVariant(interpolate(c.a, c.b, c.w), c.result)) << variant_text(c.a) << " -> " << variant_text(c.b);
	}
}

TEST(VariantInterpolate, Blend) {
	// Ints and strings are not added here: the first value is kept below a weight of 0.5 and the
	// second is taken from 0.5 on.
	EXPECT_TRUE(SameVariant(blend(1, 2, 0.5f), 2));
	EXPECT_TRUE(SameVariant(blend("a", "b", 0.49f), "a"));
	EXPECT_TRUE(SameVariant(blend("a", "b", 0.5f), "b"));
	// Unlike interpolate, this sum is done in double: 0.1 + 0.2 * 0.5 is about 0.2, not the
	// midpoint 0.15.
	EXPECT_TRUE(SameVariant(blend(0.1, 0.2, 0.5f), 0.1 + 0.2 * (double)0.5f));
	// Red would be 0.8 + 0.5 = 1.3, so the result has to be clamped to 1.
	EXPECT_FLOAT_EQ(blend(Color(0.8, 0, 0, 1), Color(0.5, 0, 0, 0), 1).operator Color().r, 1.0f);
	EXPECT_TRUE(SameVariant(blend(Quat(0, 0, 0, 1), Quat(1, 0, 0, 0), 0), Quat(0, 0, 0, 1)));
}

TEST(VariantInterpolate, Duplicate) {
	Array inner;
	inner.push_back(1);
	Array outer;
	outer.push_back(inner);

	Variant shallow = Variant(outer).duplicate(false);
	// A shallow copy has its own outer list but shares the nested array, so this push shows up in
	// inner, while the push of 3 below leaves outer at one element.
	shallow.operator Array()[0].operator Array().push_back(2);
	EXPECT_EQ(inner.size(), 2);
	shallow.operator Array().push_back(3);
	EXPECT_EQ(outer.size(), 1);

	Variant deep = Variant(outer).duplicate(true);
	// The deep copy has its own nested array, so inner stays at the two elements it already had.
	deep.operator Array()[0].operator Array().push_back(4);
	EXPECT_EQ(inner.size(), 2);

	Variant s = "text";
	EXPECT_TRUE(SameVariant(s.duplicate(true), "text"));
}

// A deep copy of a collection that holds itself stops at the nesting limit.
TEST(VariantInterpolate, DeepDuplicateOfSelfContainingArrayStops) {
	Array a;
	a.push_back(a);
	a.push_back(a);
	Array copy;
	EXPECT_REPORT(copy = Variant(a).duplicate(true), "Arrays and dictionaries nest deeper than 256 levels (a collection that holds itself?): the walk stops there.");
	// Stopping at the limit still hands back a copy with its top level complete.
	EXPECT_EQ(copy.size(), 2);
	a.clear();
	copy.clear();

	Dictionary d;
	d["self"] = d;
	Dictionary dcopy;
	EXPECT_REPORT(dcopy = Variant(d).duplicate(true), "Arrays and dictionaries nest deeper than 256 levels (a collection that holds itself?): the walk stops there.");
	EXPECT_EQ(dcopy.size(), 1);
	d.clear();
	dcopy.clear();
}
