/*
 * Compares the String form of Variants with literal text: a table that covers the types, the order
 * of dictionary keys, and collections that hold themselves, followed by vformat and
 * construct_from_string. Results go through utf8() before they are compared. Where an error report
 * is expected, the statement runs inside EXPECT_REPORT together with the message.
 */
#include "core/variant.h"

#include "support/test_os.h"
#include "variant_test_util.h"

#include <math.h>

TEST(VariantString, DisplayText) {
	PoolVector<int> ints;
	ints.push_back(1);
	ints.push_back(2);
	PoolVector<uint8_t> bytes;
	bytes.push_back(9);
	PoolVector<Color> colors;
	colors.push_back(Color());
	PoolVector<String> strings;
	strings.push_back("a b");
	strings.push_back("");
	PoolVector<Vector2> v2;
	v2.push_back(Vector2(1, 2));
	PoolVector<Vector3> v3;
	v3.push_back(Vector3(1, 2, 3));
	PoolVector<real_t> reals;
	reals.push_back(0.5);
	Array nested;
	nested.push_back(1);
	nested.push_back("a");
	nested.push_back(Array());

	struct Case {
		Variant value;
		const char *text;
	};
	// Floats print with at most six decimals and no trailing zeros, so 0.0001234 gives 0.000123
	// and 1e-7 gives 0, while 1e20 is written out without an exponent. Punctuation differs by
	// type: Plane, AABB, Transform and Color have no outer parentheses. Strings inside arrays are
	// not quoted, so an empty one leaves nothing after the comma.
	const Case cases[] = {
		{ Variant(), "Null" },
		{ true, "True" },
		{ false, "False" },
		{ -42, "-42" },
		{ 2.0, "2" },
		{ 0.0001234, "0.000123" },
		{ 1.0 / 3.0, "0.333333" },
		{ 1e-7, "0" },
		{ 1e20, "100000000000000000000" },
		{ -0.0, "-0" },
		{ 0.1f, "0.1" },
		{ "as is", "as is" },
		{ "", "" },
		{ Vector2(1, 2.5), "(1, 2.5)" },
		{ Rect2(1, 2, 3, 4), "(1, 2, 3, 4)" },
		{ Vector3(1, 2, 3), "(1, 2, 3)" },
		{ Transform2D(), "((1, 0), (0, 1), (0, 0))" },
		{ Plane(0, 1, 0, 5), "0, 1, 0, 5" },
		{ Quat(), "(0, 0, 0, 1)" },
		{ AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)), "1, 2, 3 - 4, 5, 6" },
		{ Basis(), "((1, 0, 0), (0, 1, 0), (0, 0, 1))" },
		{ Transform(), "1, 0, 0, 0, 1, 0, 0, 0, 1 - 0, 0, 0" },
		{ Color(1, 0.5, 0, 1), "1,0.5,0,1" },
		{ Color(1, 0, 0, 1), "1,0,0,1" },
		{ NodePath("/root/a:b"), "/root/a:b" },
		{ RID(), "[RID]" },
		{ Variant((Object *)nullptr), "[Object:null]" },
		{ Dictionary(), "{}" },
		{ Array(), "[]" },
		{ nested, "[1, a, []]" },
		{ ints, "[1, 2]" },
		{ bytes, "[PoolByteArray]" },
		{ colors, "[PoolColorArray]" },
		{ strings, "[a b, ]" },
		{ v2, "[(1, 2)]" },
		{ v3, "[(1, 2, 3)]" },
		{ reals, "[0.5]" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(utf8(c.value), c.text) << Variant::get_type_name(c.value.get_type()).utf8().get_data();
	}
}

TEST(VariantString, DictionaryPrintsInKeyTextOrder) {
	Dictionary d;
	d["b"] = 2;
	d["a"] = 1;
	EXPECT_EQ(utf8(Variant(d)), "{a:1, b:2}");

	// Keys sort as text, which puts 10 before 9 because '1' comes before '9'. They are inserted in
	// another order, so printing in insertion order would fail.
	Dictionary order;
	order["b"] = 0;
	order["a"] = 0;
	order["10"] = 0;
	order["9"] = 0;
	EXPECT_EQ(utf8(Variant(order)), "{10:0, 9:0, a:0, b:0}");
}

// A collection that holds itself prints up to the nesting limit and then stops, with one
// report, instead of running out of stack.
TEST(VariantString, SelfContainingCollectionsStop) {
	Array a;
	a.push_back(1);
	// Pushing the array into itself twice makes the walk branch at each level. A depth limit alone
	// would still permit about 2^256 visits, so the walk has to end as a whole.
	a.push_back(a);
	a.push_back(a);
	String text;
	EXPECT_REPORT(text = Variant(a), "Arrays and dictionaries nest deeper than 256 levels (a collection that holds itself?): the walk stops there.");
	EXPECT_TRUE(text.begins_with("[1, [1, [1, "));
	EXPECT_NE(text.find("[...]", 0), -1);

	Dictionary d;
	d["self"] = d;
	String dtext;
	EXPECT_REPORT(dtext = Variant(d), "Arrays and dictionaries nest deeper than 256 levels (a collection that holds itself?): the walk stops there.");
	EXPECT_TRUE(dtext.begins_with("{self:{self:"));
	EXPECT_NE(dtext.find("{...}", 0), -1);

	// Clearing breaks the cycles; otherwise each body would keep a reference to itself and never
	// be freed.
	a.clear();
	d.clear();
}

TEST(VariantString, Vformat) {
	EXPECT_EQ(utf8(vformat("n=%d", 3)), "n=3");
	// A failed format returns an empty string, not the part already filled in.
	EXPECT_REPORT(EXPECT_EQ(utf8(vformat("%s %s", "a")), ""), "Condition ' error ' is true. returned: String()");
	EXPECT_REPORT(EXPECT_EQ(utf8(vformat("%s %s", "a", Variant(), "b")), ""), "Condition ' error ' is true. returned: String()");
	EXPECT_EQ(utf8(vformat("%s-%s", "a", "b")), "a-b");
}

TEST(VariantString, ConstructFromStringLeavesNil) {
	// Starting from 5 shows that the call overwrites the target with Nil instead of leaving it
	// alone.
	Variant v = 5;
	Variant::construct_from_string("123", v);
	EXPECT_EQ(v.get_type(), Variant::NIL);
}
