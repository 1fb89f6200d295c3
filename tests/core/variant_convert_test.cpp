/*
 * Reads Variants as other types and checks the value each conversion yields. The tests go from the
 * can_convert tables through numbers, math values, names and addresses to arrays, where the same
 * element rules apply item by item. A source that doesn't fit gives a default of the target type
 * instead of an error, except that a malformed address is also reported. Sharing is tested as
 * well, since a pool array and an Array behave differently after they are read back.
 */
#include "core/variant.h"

#include "core/io/ip_address.h"

#include "support/test_os.h"
#include "variant_test_util.h"

#include <limits>
#include <math.h>

// These tables are narrower than the conversion operators. Vector2 to Vector3 and an int array to
// a real array are refused here, yet reading the value that way works in the tests below, so a
// false answer doesn't mean that the operator fails.
TEST(VariantConvert, CanConvertTables) {
	// Expected answers for one ordered pair; the reverse direction is a separate question, as NIL
	// and INT show.
	struct Case {
		Variant::Type from;
		Variant::Type to;
		bool loose;
		bool strict;
	};
	// In these rows strict is never true where loose is false. Turning an INT or a DICTIONARY into
	// text, or text into a BOOL, is loose only. A type always converts to itself, even the raw
	// value 27, while INT to 27 is refused.
	const Case cases[] = {
		{ Variant::NIL, Variant::OBJECT, true, true },
		{ Variant::NIL, Variant::INT, false, false },
		{ Variant::INT, Variant::NIL, true, true },
		{ Variant::OBJECT, Variant::STRING, false, false },
		{ Variant::DICTIONARY, Variant::STRING, true, false },
		{ Variant::INT, Variant::STRING, true, false },
		{ Variant::NODE_PATH, Variant::STRING, true, true },
		{ Variant::VECTOR2, Variant::VECTOR3, false, false },
		{ Variant::STRING, Variant::COLOR, true, true },
		{ Variant::INT, Variant::COLOR, true, true },
		{ Variant::INT, Variant::OBJECT, false, false },
		{ Variant::STRING, Variant::BOOL, true, false },
		{ Variant::REAL, Variant::INT, true, true },
		{ Variant::VECTOR3, Variant::BASIS, true, true },
		{ Variant::TRANSFORM2D, Variant::TRANSFORM, true, true },
		{ Variant::OBJECT, Variant::_RID, true, true },
		{ Variant::POOL_INT_ARRAY, Variant::ARRAY, true, true },
		{ Variant::ARRAY, Variant::POOL_COLOR_ARRAY, true, true },
		{ Variant::POOL_INT_ARRAY, Variant::POOL_REAL_ARRAY, false, false },
		{ Variant::INT, Variant::DICTIONARY, false, false },
		{ Variant::INT, (Variant::Type)27, false, false },
		{ (Variant::Type)27, (Variant::Type)27, true, true },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(Variant::can_convert(c.from, c.to), c.loose) << c.from << " -> " << c.to;
		EXPECT_EQ(Variant::can_convert_strict(c.from, c.to), c.strict) << c.from << " -> " << c.to;
	}
}

// How each source reads as a number: (value, int, 64-bit int, unsigned 64-bit int, byte,
// float, double).
TEST(VariantConvert, NumberTable) {
	// One source value with the result expected from each numeric cast.
	struct Case {
		Variant value;
		int as_int;
		int64_t as_int64;
		uint64_t as_uint64;
		uint8_t as_byte;
		float as_float;
		double as_double;
	};
	// Narrow integers keep the low bits: 300 - 256 = 44 as a byte, and 4294967297 is 2^32 + 1, so
	// it reads as 1 in 32 bits. The text "5000000000" gives 5000000000 - 4294967296 = 705032704 as
	// an int, and the unsigned cast expects that same wrapped number while the signed 64-bit cast
	// keeps the full one. A float can't hold 16777217, which is 2^24 + 1, so it becomes 16777216.
	const Case cases[] = {
		{ 2.9, 2, 2, 2, 2, 2.9f, 2.9 },
		{ -2.9, -2, -2, (uint64_t)-2, 254, -2.9f, -2.9 },
		{ true, 1, 1, 1, 1, 1, 1 },
		{ Vector2(1, 2), 0, 0, 0, 0, 0, 0 },
		{ Variant(), 0, 0, 0, 0, 0, 0 },
		{ "-12.7x", -12, -12, (uint64_t)-12, 244, -12.7f, -12.7 },
		{ (int64_t)4294967297LL, 1, 4294967297LL, 4294967297ULL, 1, 4294967296.0f, 4294967297.0 },
		{ (int64_t)16777217, 16777217, 16777217, 16777217, 1, 16777216.0f, 16777217.0 },
		{ 1.8e19, INT32_MAX, INT64_MAX, 18000000000000000000ULL, 255, 1.8e19f, 1.8e19 },
		{ "5000000000", 705032704, 5000000000LL, (uint64_t)(int64_t)705032704, 0, 5e9f, 5e9 },
		{ -1.5, -1, -1, (uint64_t)-1, 255, -1.5f, -1.5 },
		{ 300.7, 300, 300, 300, 44, 300.7f, 300.7 },
	};
	for (const Case &c : cases) {
		// Names the source value in a failure message, since the checks are the same for every
		// row.
		SCOPED_TRACE(variant_text(c.value));
		EXPECT_EQ((int)c.value, c.as_int);
		EXPECT_EQ((int64_t)c.value, c.as_int64);
		EXPECT_EQ((uint64_t)c.value, c.as_uint64);
		EXPECT_EQ((uint8_t)c.value, c.as_byte);
		EXPECT_EQ((float)c.value, c.as_float);
		EXPECT_EQ((double)c.value, c.as_double);
	}
	// An enum is read through its integer value.
	EXPECT_EQ((Margin)Variant(2), MARGIN_RIGHT);
}

// Float to integer conversions of NaN, infinities and out-of-range values saturate instead
// of being undefined.
TEST(VariantConvert, FloatToIntegerSaturates) {
	const double inf = std::numeric_limits<double>::infinity();
	// NaN has no nearest limit, so it becomes 0, unlike the infinities, which go to the end of the
	// range.
	EXPECT_EQ((int)Variant(NAN), 0);
	EXPECT_EQ((int64_t)Variant(NAN), 0);
	EXPECT_EQ((uint64_t)Variant(NAN), 0u);
	EXPECT_EQ((int)Variant(1e300), std::numeric_limits<int32_t>::max());
	EXPECT_EQ((int)Variant(-inf), std::numeric_limits<int32_t>::min());
	EXPECT_EQ((int64_t)Variant(inf), std::numeric_limits<int64_t>::max());
	EXPECT_EQ((int64_t)Variant(-1e300), std::numeric_limits<int64_t>::min());
	EXPECT_EQ((uint64_t)Variant(1e300), std::numeric_limits<uint64_t>::max());
	// The short limit applies to the real number itself. Cutting 1e9 down to its low 16 bits would
	// give -13824 instead of 32767.
	EXPECT_EQ((short)Variant(1e9), std::numeric_limits<int16_t>::max());
	EXPECT_EQ((short)Variant(-1e9), std::numeric_limits<int16_t>::min());
}

TEST(VariantConvert, MathValues) {
	// A missing component is filled with 0, and in the opposite direction the extra one is
	// dropped.
	EXPECT_TRUE(SameVariant(Variant(Variant(Vector2(1, 2)).operator Vector3()), Vector3(1, 2, 0)));
	EXPECT_TRUE(SameVariant(Variant(Variant(Vector3(1, 2, 3)).operator Vector2()), Vector2(1, 2)));
	// The fallback color is opaque black, with alpha 1, not four zeros.
	EXPECT_TRUE(SameVariant(Variant(Variant(Variant()).operator Color()), Color(0, 0, 0, 1)));
	EXPECT_TRUE(SameVariant(Variant(Variant(Vector2()).operator Color()), Color(0, 0, 0, 1)));
	// An integer is read as packed red, green, blue and alpha bytes, from the highest to the
	// lowest.
	EXPECT_TRUE(SameVariant(Variant(Variant((int64_t)0xFF0000FF).operator Color()), Color(1, 0, 0, 1)));
	EXPECT_TRUE(SameVariant(Variant(Variant("#ff0000").operator Color()), Color(1, 0, 0, 1)));
	EXPECT_TRUE(SameVariant(Variant(Variant(Basis()).operator Quat()), Quat()));
	EXPECT_TRUE(SameVariant(Variant(Variant(Vector2()).operator Transform()), Transform()));

	// A turn about z is the kind of rotation that survives in two dimensions, so it can be
	// followed there and back.
	const float angle = 0.5f;
	Basis rot;
	rot.set_axis_angle(Vector3(0, 0, 1), angle);
	Transform t(rot, Vector3(5, 6, 7));
	Transform2D t2 = Variant(t);
	Transform2D expected(angle, Vector2(5, 6));
	// Exact comparison works because the 2D transform takes its entries straight from the basis:
	// the first column is rows[0][0] and rows[1][0].
	EXPECT_TRUE(SameVariant(t2, Transform2D(rot.rows[0][0], rot.rows[1][0], rot.rows[0][1], rot.rows[1][1], 5, 6)));
	// The expected transform computes its own sine and cosine from the angle, so the last digits
	// may differ and a tolerance is needed.
	EXPECT_NEAR(t2.columns[0].x, expected.columns[0].x, 1e-6);
	EXPECT_NEAR(t2.columns[0].y, expected.columns[0].y, 1e-6);
	// The rotation comes back whole, but the z offset of 7 was lost on the way and returns as 0.
	Transform back = Variant(t2);
	EXPECT_TRUE(SameVariant(back, Transform(rot, Vector3(5, 6, 0))));
}

TEST(VariantConvert, Names) {
	StringName player("player");
	EXPECT_TRUE(Variant(NodePath("player")).operator StringName() == player);
	EXPECT_TRUE(Variant(NodePath("a/b")).operator StringName() == StringName("a/b"));
	// The leading slash of an absolute path is not part of the name.
	EXPECT_TRUE(Variant(NodePath("/root")).operator StringName() == StringName("root"));
	EXPECT_TRUE(Variant(12).operator StringName() == StringName("12"));
	EXPECT_TRUE(SameVariant(Variant(Variant("a/b:c").operator NodePath()), NodePath("a/b:c")));
}

TEST(VariantConvert, Booleans) {
	// Text is not parsed as a truth value, so the word "false" counts as true.
	EXPECT_TRUE((bool)Variant("false"));
	EXPECT_FALSE((bool)Variant(0.0));
	// Opaque black counts as zero despite its alpha of 1.
	EXPECT_FALSE((bool)Variant(Color(0, 0, 0, 1)));
	EXPECT_TRUE((bool)Variant(Vector2(0, 1)));
}

TEST(VariantConvert, Addresses) {
	// Four numbers are taken as the four parts of an IPv4 address, in order.
	PoolVector<int> four;
	four.push_back(192);
	four.push_back(168);
	four.push_back(0);
	four.push_back(1);
	EXPECT_EQ(utf8(Variant(four).operator IP_Address()), "192.168.0.1");
	EXPECT_EQ(utf8(Variant("10.0.0.7").operator IP_Address()), "10.0.0.7");

	// Three bytes don't make an address: the result is invalid and the failure is reported.
	PoolVector<uint8_t> three;
	three.push_back(1);
	three.push_back(2);
	three.push_back(3);
	EXPECT_REPORT(EXPECT_FALSE(Variant(three).operator IP_Address().is_valid()), "Invalid IP address");

	EXPECT_TRUE(SameVariant(Variant(IP_Address(127, 0, 0, 1)), "127.0.0.1"));
}

// Element-by-element conversions between the container types.
TEST(VariantConvert, ContainerTable) {
	// The values 1, -1 and 300 are an ordinary case and one below and one above the byte range.
	PoolVector<int> ints;
	ints.push_back(1);
	ints.push_back(-1);
	ints.push_back(300);
	Variant vi = ints;

	// Elements wrap one by one, as single numbers do: -1 becomes 255 and 300 becomes 44.
	PoolVector<uint8_t> bytes = vi;
	ASSERT_EQ(bytes.size(), 3);
	EXPECT_EQ(bytes[0], 1);
	EXPECT_EQ(bytes[1], 255);
	EXPECT_EQ(bytes[2], 44);

	PoolVector<real_t> reals = vi;
	ASSERT_EQ(reals.size(), 3);
	EXPECT_EQ(reals[1], -1.0f);

	PoolVector<String> strings = vi;
	ASSERT_EQ(strings.size(), 3);
	EXPECT_EQ(utf8(strings[2]), "300");

	PoolVector<real_t> fr;
	fr.push_back(2.9f);
	fr.push_back(-2.9f);
	// Fractions are cut towards zero on both sides, so -2.9 gives -2 and not -3.
	PoolVector<int> truncated = Variant(fr);
	EXPECT_EQ(truncated[0], 2);
	EXPECT_EQ(truncated[1], -2);

	PoolVector<Color> colors;
	colors.push_back(Color(1, 1, 1));
	colors.push_back(Color(1, 1, 1));
	// A color has no integer reading here, but each element still yields a 0, so the length is
	// kept.
	PoolVector<int> zeros = Variant(colors);
	ASSERT_EQ(zeros.size(), 2);
	EXPECT_EQ(zeros[0], 0);

	// The same three elements are read as two types below; which of them fall back to a default
	// depends on the target.
	Array mixed;
	mixed.push_back(Vector3(1, 2, 3));
	mixed.push_back("#00ff00");
	mixed.push_back(5);
	PoolVector<Vector2> v2 = Variant(mixed);
	ASSERT_EQ(v2.size(), 3);
	EXPECT_TRUE(SameVariant(v2[0], Vector2(1, 2)));
	EXPECT_TRUE(SameVariant(v2[1], Vector2()));
	PoolVector<Color> c = Variant(mixed);
	EXPECT_TRUE(SameVariant(c[0], Color(0, 0, 0, 1)));
	EXPECT_TRUE(SameVariant(c[1], Color(0, 1, 0, 1)));
	EXPECT_TRUE(SameVariant(c[2], Color::hex(5)));

	PoolVector<uint8_t> b255;
	b255.push_back(255);
	// Bytes become unsigned integers, so 255 must not turn into -1.
	Array as_array = Variant(b255);
	EXPECT_TRUE(SameVariant(as_array[0], 255));

	// A source that is not an array gives an empty one. The number 5 is not wrapped as a single
	// element.
	EXPECT_EQ(Variant(Dictionary()).operator PoolVector<int>().size(), 0);
	EXPECT_EQ(Variant(5).operator Array().size(), 0);
	// The element type decides the Variant type, so an empty vector keeps it too.
	EXPECT_EQ(Variant(Vector<Vector2>()).get_type(), Variant::POOL_VECTOR2_ARRAY);
}

TEST(VariantConvert, SameTypeShares) {
	PoolVector<int> ints;
	ints.push_back(1);
	Variant v = ints;
	// Pool arrays copy on write: both share the data until set() changes the copy, and the Variant
	// keeps its 1.
	PoolVector<int> copy = v;
	copy.set(0, 2);
	EXPECT_EQ(v.operator PoolVector<int>()[0], 1);

	// An Array is a shared reference instead, so a push through one handle is seen through the
	// Variant.
	Variant a = Array();
	Array shared = a;
	shared.push_back(1);
	EXPECT_EQ(a.operator Array().size(), 1);
}

TEST(VariantConvert, Faces) {
	PoolVector<Face3> faces;
	ASSERT_EQ(faces.resize(2), OK);
	{
		// The enclosing block ends the write access before the array is handed to a Variant.
		PoolVector<Face3>::Write w = faces.write();
		for (int i = 0; i < 6; i++) {
			// Six points fill two faces: i = 5 goes to face 5 / 3 = 1, corner 5 % 3 = 2, which is
			// the corner read back below.
			w[i / 3].vertex[i % 3] = Vector3(i, i, i);
		}
	}
	Variant v = faces;
	EXPECT_EQ(v.get_type(), Variant::POOL_VECTOR3_ARRAY);
	EXPECT_EQ(v.operator PoolVector<Vector3>().size(), 6);
	PoolVector<Face3> back = v;
	ASSERT_EQ(back.size(), 2);
	EXPECT_TRUE(SameVariant(back[1].vertex[2], Vector3(5, 5, 5)));

	// Three points make a face, so 7 / 3 gives 2 faces and the last point is dropped; 2 points
	// give none.
	PoolVector<Vector3> seven;
	ASSERT_EQ(seven.resize(7), OK);
	EXPECT_EQ(Variant(seven).operator PoolVector<Face3>().size(), 2);
	PoolVector<Vector3> two;
	ASSERT_EQ(two.resize(2), OK);
	EXPECT_EQ(Variant(two).operator PoolVector<Face3>().size(), 0);
}

TEST(VariantConvert, TypedVectors) {
	Array a;
	a.push_back(Plane(0, 1, 0, 2));
	// The number 5 is no plane and becomes the default one, keeping its place in the list.
	a.push_back(5);
	Vector<Plane> planes = Variant(a);
	ASSERT_EQ(planes.size(), 2);
	EXPECT_TRUE(SameVariant(planes[0], Plane(0, 1, 0, 2)));
	EXPECT_TRUE(SameVariant(planes[1], Plane()));

	PoolVector<String> texts;
	texts.push_back("one");
	texts.push_back("two");
	Vector<StringName> names = Variant(texts);
	ASSERT_EQ(names.size(), 2);
	EXPECT_TRUE(names[1] == StringName("two"));

	Vector<StringName> from;
	from.push_back(StringName("x"));
	// An empty name stays as an element of its own, so the text form shows nothing after the
	// comma.
	from.push_back(StringName());
	Variant v = from;
	EXPECT_EQ(v.get_type(), Variant::POOL_STRING_ARRAY);
	EXPECT_EQ(utf8(v), "[x, ]");
}
