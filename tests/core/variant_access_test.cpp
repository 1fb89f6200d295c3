/*
 * Exercises reading and writing the parts of a Variant by key, index or name, and the property
 * list that a value offers. Reads are table rows run through check_gets, while writes are
 * sequences on one value, so each step starts from what the step before left. Success comes back
 * through a bool pointer, and several refused writes are followed by a check that the value did
 * not change.
 */
#include "core/property_info.h"
#include "core/variant.h"

#include "variant_test_util.h"

namespace {

// For a row with valid false the result field is not consulted: the read must then give an empty
// Variant.
struct GetCase {
	Variant value;
	Variant key;
	bool valid;
	Variant result;
};

void check_gets(const std::vector<GetCase> &p_cases) {
	for (size_t i = 0; i < p_cases.size(); i++) {
		const GetCase &c = p_cases[i];
		// Starts as the opposite of the expected outcome, so a get that never wrote the flag would
		// fail the row.
		bool valid = !c.valid;
		Variant got = c.value.get(c.key, &valid);
		SCOPED_TRACE("row " + std::to_string(i) + ": " + variant_text(c.value) + "[" + variant_text(c.key) + "]");
		EXPECT_EQ(valid, c.valid);
		EXPECT_TRUE(SameVariant(got, c.valid ? c.result : Variant()));
	}
}

} // namespace

TEST(VariantAccess, KeyedRead) {
	Array arr;
	arr.push_back("first");
	arr.push_back("last");
	Dictionary d;
	d["k"] = 5;
	PoolVector<uint8_t> bytes;
	bytes.push_back(255);
	Transform t(Basis(), Vector3(7, 8, 9));
	// Negative indices count from the end: on Vector2(1, 2), -1 gives y, -2 gives x and -3 is out
	// of range. A real index is cut to an integer for Vector2 (1.9 reads element 1) but refused
	// for Color. The "end" of a Rect2 is position plus size, (1 + 3, 2 + 4), and "y" of a Basis is
	// a column, (2, 5, 8).
	check_gets({
			{ Vector2(1, 2), -1, true, 2.0f },
			{ Vector2(1, 2), -2, true, 1.0f },
			{ Vector2(1, 2), -3, false, Variant() },
			{ Vector2(1, 2), 2, false, Variant() },
			{ Vector2(1, 2), 1.9, true, 2.0f },
			{ Vector2(1, 2), "y", true, 2.0f },
			{ Color(0.25, 0.5, 0.75, 1), 1, true, 0.5f },
			{ Color(0.25, 0.5, 0.75, 1), 1.0, false, Variant() },
			{ Color(0.25, 0.5, 0.75, 1), "g", true, 0.5f },
			{ Color(0.5, 0, 0, 1), "r8", true, 128 },
			{ Rect2(1, 2, 3, 4), "end", true, Vector2(4, 6) },
			{ Rect2(1, 2, 3, 4), 0, false, Variant() },
			{ t, 3, true, Vector3(7, 8, 9) },
			{ t, -1, true, Vector3(7, 8, 9) },
			{ t, 0, true, Vector3(1, 0, 0) },
			{ t, "x", false, Variant() },
			{ t, "origin", true, Vector3(7, 8, 9) },
			{ Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), "y", true, Vector3(2, 5, 8) },
			{ Plane(1, 2, 3, 4), "d", true, 4.0f },
			{ "abc", 1, true, "b" },
			{ "abc", -1, true, "c" },
			{ "abc", 3, false, Variant() },
			{ arr, -1, true, "last" },
			{ arr, "size", false, Variant() },
			{ d, "k", true, 5 },
			{ d, "absent", false, Variant() },
			{ bytes, 0, true, 255 },
			{ PoolVector<int>(), 0, false, Variant() },
			{ 5, 0, false, Variant() },
			{ NodePath("a"), 0, false, Variant() },
			{ Variant((Object *)nullptr), "x", false, Variant() },
	});
}

TEST(VariantAccess, KeyedWrite) {
	bool valid;

	Variant c = Color(0.5, 0, 0, 1);
	// r8 works on a scale of 0 to 255, so 255 stores 1.0 in r.
	c.set("r8", 255, &valid);
	EXPECT_TRUE(valid);
	EXPECT_FLOAT_EQ(c.operator Color().r, 1.0f);

	Variant r = Rect2(1, 2, 0, 0);
	// Writing the end keeps the position and changes the size: (5, 5) - (1, 2) = (4, 3).
	r.set("end", Vector2(5, 5), &valid);
	EXPECT_TRUE(valid);
	EXPECT_TRUE(SameVariant(r, Rect2(1, 2, 4, 3)));
	r.set("end", 5, &valid);
	EXPECT_FALSE(valid);
	EXPECT_TRUE(SameVariant(r, Rect2(1, 2, 4, 3)));

	Variant s = "abc";
	// One character may be replaced by a longer text, so the string grows from three characters to
	// four.
	s.set(1, "XY", &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(utf8(s), "aXYc");
	s = "abc";
	// An integer is taken as a character code, here 65 for "A", and -1 addresses the last
	// character.
	s.set(-1, 65, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(utf8(s), "abA");
	s.set(0, Vector2(), &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(utf8(s), "abA");

	Variant p = Plane(0, 1, 0, 0);
	// The keyed write converts text to a number. The named write below refuses text, so d stays at
	// 2.5.
	p.set("d", "2.5", &valid);
	EXPECT_TRUE(valid);
	EXPECT_FLOAT_EQ(p.operator Plane().d, 2.5f);
	p.set_named(StringName("d"), "3.5", &valid);
	EXPECT_FALSE(valid);
	EXPECT_FLOAT_EQ(p.operator Plane().d, 2.5f);

	Variant t = Transform();
	// Index 3 is the origin, after the three basis axes at 0 to 2.
	t.set(3, Vector3(1, 2, 3), &valid);
	EXPECT_TRUE(valid);
	t.set("basis", Vector3(), &valid);
	EXPECT_FALSE(valid);
	EXPECT_TRUE(SameVariant(t, Transform(Basis(), Vector3(1, 2, 3))));

	Variant d = Dictionary();
	// Writing an absent key to a Dictionary inserts it.
	d.set("new", 1, &valid);
	EXPECT_TRUE(valid);
	EXPECT_TRUE(SameVariant(d.get_named(StringName("new"), &valid), 1));
	EXPECT_TRUE(valid);

	PoolVector<int> ints;
	ints.push_back(1);
	Variant pool = ints;
	// 2.7 is cut to 2. The write goes to the Variant's own copy of the pool, so ints still holds
	// 1.
	pool.set(0, 2.7, &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(pool.operator PoolVector<int>()[0], 2);
	EXPECT_EQ(ints[0], 1);
	pool.set(0, "3", &valid);
	EXPECT_FALSE(valid);

	Variant n = 5;
	n.set(0, 1, &valid);
	EXPECT_FALSE(valid);
}

TEST(VariantAccess, ColourHsv) {
	bool valid;
	Variant c = Color(1, 0, 0, 0.5);
	c.set_named(StringName("v"), 0.5, &valid);
	EXPECT_TRUE(valid);
	Color expected(1, 0, 0, 0.5);
	// Hue, saturation and alpha are carried over, so the only difference is the value going from 1
	// to 0.5.
	expected.set_hsv(expected.get_h(), expected.get_s(), 0.5, 0.5);
	EXPECT_TRUE(SameVariant(c, expected));
}

TEST(VariantAccess, NamedAccess) {
	bool valid;
	Variant v = Vector3(1, 2, 3);
	EXPECT_TRUE(SameVariant(v.get_named(StringName("z"), &valid), 3.0f));
	EXPECT_TRUE(valid);
	v.get_named(StringName("w"), &valid);
	EXPECT_FALSE(valid);
	v.set_named(StringName("x"), 5, &valid);
	EXPECT_TRUE(valid);
	EXPECT_TRUE(SameVariant(v, Vector3(5, 2, 3)));

	Variant t = Transform();
	t.get_named(StringName("x"), &valid);
	EXPECT_FALSE(valid);
	Variant arr = Array();
	arr.get_named(StringName("size"), &valid);
	EXPECT_FALSE(valid);
	Variant none = Variant((Object *)nullptr);
	none.get_named(StringName("anything"), &valid);
	EXPECT_FALSE(valid);
}

TEST(VariantAccess, PropertyList) {
	Dictionary d;
	d["a"] = 1;
	// The integer key has no place in the property list, which is why three entries yield two
	// properties.
	d[1] = 2;
	d["b"] = 3;
	List<PropertyInfo> list;
	Variant(d).get_property_list(&list);
	ASSERT_EQ(list.size(), 2);
	EXPECT_EQ(utf8(list.front()->get().name), "a");
	// The type listed is STRING although the value stored under "a" is the int 1.
	EXPECT_EQ(list.front()->get().type, Variant::STRING);
	EXPECT_EQ(utf8(list.back()->get().name), "b");

	List<PropertyInfo> colour;
	Variant(Color()).get_property_list(&colour);
	EXPECT_EQ(colour.size(), 11);
	EXPECT_EQ(colour.back()->get().type, Variant::INT);
}
