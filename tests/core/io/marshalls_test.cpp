/*
 * Pins the byte format of encoded variants from both sides: values are turned into bytes and
 * compared with hand-built ones, and bytes are decoded back and compared with the values. The
 * helpers encode and decode wrap encode_variant and decode_variant with their own expectations,
 * while u32, cat and name_bytes build the expected or malformed input. Small test classes,
 * registered by the fixture before each test, give the object encodings something to create by
 * name. Later tests turn to failures: which error and report come out, whether the target stays
 * untouched, and whether objects made halfway are freed.
 */
#include "core/io/marshalls.h"
#include "core/io/stream_peer.h"

#include "core/class_db.h"
#include "core/property_info.h"

#include "io_object_env.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> MarshallsBytes;

// A counted object with two stored properties and one that is not stored.
class MarshallsRecord : public Reference {
	TDCLASS(MarshallsRecord, Reference);

public:
	String label;
	int64_t count = 0;
	int64_t scratch = 0;

	// The names here, in _get and in _get_property_list have to agree: a full encoding follows the
	// list and takes the values by name, and a decode hands them back by name. A name missing here
	// answers false and changes nothing.
	bool _set(const StringName &p_name, const Variant &p_value) {
		if (p_name == StringName("label")) {
			// The assignment converts whatever variant arrives to a String. An object given as the
			// label therefore leaves only its text behind, which ObjectsAPropertyConvertsAreFreed
			// relies on.
			label = p_value;
		} else if (p_name == StringName("count")) {
			count = p_value;
		} else if (p_name == StringName("scratch")) {
			scratch = p_value;
		} else {
			return false;
		}
		return true;
	}
	bool _get(const StringName &p_name, Variant &r_ret) const {
		if (p_name == StringName("label")) {
			r_ret = label;
		} else if (p_name == StringName("count")) {
			r_ret = count;
		} else if (p_name == StringName("scratch")) {
			r_ret = scratch;
		} else {
			return false;
		}
		return true;
	}
	void _get_property_list(List<PropertyInfo> *p_list) const {
		p_list->push_back(PropertyInfo(Variant::STRING, "label"));
		p_list->push_back(PropertyInfo(Variant::INT, "count"));
		// Editor usage alone, without the storage flag, keeps this property out of a full
		// encoding. A decoded record thus has scratch at its initial 0, whatever the source held.
		p_list->push_back(PropertyInfo(Variant::INT, "scratch", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR));
	}
};

// A plain object, which the receiver of a decoded value owns.
class MarshallsPlain : public Object {
	TDCLASS(MarshallsPlain, Object);

public:
	// The class is not a Reference, so nothing counts its users. A test that creates one, or gets
	// one from a decode, has to memdelete it.
	int64_t value = 0;

	bool _set(const StringName &p_name, const Variant &p_value) {
		if (p_name == StringName("value")) {
			value = p_value;
			return true;
		}
		return false;
	}
	bool _get(const StringName &p_name, Variant &r_ret) const {
		if (p_name == StringName("value")) {
			r_ret = value;
			return true;
		}
		return false;
	}
	void _get_property_list(List<PropertyInfo> *p_list) const {
		p_list->push_back(PropertyInfo(Variant::INT, "value"));
	}
};

// Keeps the object it is given.
class MarshallsHolder : public Reference {
	TDCLASS(MarshallsHolder, Reference);

public:
	// A bare pointer, neither counted nor freed by the holder. The object has to be freed by
	// whoever takes it out, and the pointer dangles afterwards.
	Object *held = nullptr;

	// This class lists no properties, so "held" would not appear among the stored ones of an
	// encoded holder. Decoding still reaches it, because bytes that name the property lead to this
	// method.
	bool _set(const StringName &p_name, const Variant &p_value) {
		if (p_name == StringName("held")) {
			held = p_value;
			return true;
		}
		return false;
	}
	bool _get(const StringName &p_name, Variant &r_ret) const {
		if (p_name == StringName("held")) {
			r_ret = held;
			return true;
		}
		return false;
	}
};

class MarshallsTest : public ::testing::Test {
protected:
	// Runs anew for each test, so the setup and the registrations are repeated within one process.
	// A class that a decode is to create from its name belongs here; the name "NoSuchC" used
	// further down is deliberately absent.
	void SetUp() override {
		tandu_test::setup_io_object_model();
		ClassDB::register_class<MarshallsRecord>();
		ClassDB::register_class<MarshallsPlain>();
		ClassDB::register_class<MarshallsHolder>();
		ClassDB::register_class<EncodedObjectAsID>();
	}
};

// Encodes in two passes, as callers of encode_variant do: a null buffer only measures, then a
// second call writes. The buffer gets eight extra bytes of 0xCD, so a write beyond the measured
// length shows up as a changed byte instead of damaging the heap. The checks are EXPECT, since a
// fatal ASSERT cannot be used in a function that returns a value.
MarshallsBytes encode(const Variant &p_value, bool p_full_objects = false) {
	int len = -1;
	EXPECT_EQ(encode_variant(p_value, nullptr, len, p_full_objects), OK);
	MarshallsBytes out(len + 8, 0xCD);
	int len2 = -1;
	EXPECT_EQ(encode_variant(p_value, out.data(), len2, p_full_objects), OK);
	EXPECT_EQ(len, len2) << "measuring and writing disagree";
	// Nothing is written past the measured length.
	for (int i = len; i < len + 8; i++) {
		EXPECT_EQ(out[i], 0xCD);
	}
	out.resize(len);
	return out;
}

// On failure the returned variant is still the nil it started as, so callers expecting an error
// pass it as p_expected and ignore the result. An uncounted object inside the returned variant
// belongs to the caller.
Variant decode(const MarshallsBytes &p_bytes, int *r_len = nullptr, bool p_allow_objects = false, Error p_expected = OK) {
	Variant v;
	EXPECT_EQ(decode_variant(v, p_bytes.data(), int(p_bytes.size()), r_len, p_allow_objects), p_expected);
	return v;
}

// Dictionaries compare by identity; values read back are new ones, so
// containers are compared element by element, in order.
bool deep_equal(const Variant &p_a, const Variant &p_b) {
	if (p_a.get_type() != p_b.get_type()) {
		return false;
	}
	if (p_a.get_type() == Variant::DICTIONARY) {
		Dictionary a = p_a;
		Dictionary b = p_b;
		List<Variant> ka, kb;
		a.get_key_list(&ka);
		b.get_key_list(&kb);
		if (ka.size() != kb.size()) {
			return false;
		}
		// The two lists have equal sizes, so testing x alone also bounds y. Each value is looked
		// up with its own dictionary's key: a key that is itself a container would not be found in
		// the other dictionary, even with equal content.
		for (const List<Variant>::Element *x = ka.front(), *y = kb.front(); x; x = x->next(), y = y->next()) {
			if (!deep_equal(x->get(), y->get()) || !deep_equal(a[x->get()], b[y->get()])) {
				return false;
			}
		}
		return true;
	}
	if (p_a.get_type() == Variant::ARRAY) {
		Array a = p_a;
		Array b = p_b;
		if (a.size() != b.size()) {
			return false;
		}
		for (int i = 0; i < a.size(); i++) {
			if (!deep_equal(a[i], b[i])) {
				return false;
			}
		}
		return true;
	}
	return p_a == p_b;
}

// Lowest byte first, whatever the machine's own order: u32(0x10002) gives 2, 0, 1, 0. Negative
// ints and float bit patterns are passed in as their raw 32 bits.
MarshallsBytes u32(uint32_t v) {
	return { uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24) };
}

// Joins the parts as they are and adds no padding. Text and byte parts must carry their own zeros
// up to a multiple of four, and leaving these out is how the truncated inputs are made.
MarshallsBytes cat(std::initializer_list<MarshallsBytes> p_parts) {
	MarshallsBytes out;
	for (const MarshallsBytes &b : p_parts) {
		out.insert(out.end(), b.begin(), b.end());
	}
	return out;
}

PoolVector<uint8_t> pool_bytes(const MarshallsBytes &p_bytes) {
	PoolVector<uint8_t> p;
	for (uint8_t b : p_bytes) {
		p.push_back(b);
	}
	return p;
}

// Each case is checked in both directions against bytes written by hand, so a mistake made alike
// in the encoder and the decoder is still caught.
TEST_F(MarshallsTest, ExactBytes) {
	PoolVector<String> abc;
	abc.push_back("abc");
	PoolVector<String> empty_string;
	empty_string.push_back("");
	Dictionary d;
	d["a"] = 1;
	Array arr;
	arr.push_back(7);
	arr.push_back(Variant());

	struct Case {
		const char *name;
		Variant value;
		MarshallsBytes bytes;
	};
	// The low byte of the first word is the type, and 0x10000 marks the wide form of a number or
	// an object sent by id. 2147483647 fits the short int, while 2147483648 takes two words, low
	// one first. Likewise 0.5 is exact as a 32-bit float and 0.1 is not, so it goes as a double. A
	// lone string's length leaves out the terminator (3 for "abc"), but inside a string array it
	// is counted: 4 for "abc" and 1 for the empty string.
	const Case cases[] = {
		{ "nil", Variant(), u32(0) },
		{ "true", true, { 1, 0, 0, 0, 1, 0, 0, 0 } },
		{ "int max 32", int64_t(2147483647), cat({ u32(2), u32(0x7FFFFFFF) }) },
		{ "int min 32", int64_t(-2147483647 - 1), cat({ u32(2), u32(0x80000000) }) },
		{ "int above 32", int64_t(2147483648LL), cat({ u32(0x10002), u32(0x80000000), u32(0) }) },
		{ "int below 32", int64_t(-2147483649LL), cat({ u32(0x10002), u32(0x7FFFFFFF), u32(0xFFFFFFFF) }) },
		{ "float 0.5", 0.5, cat({ u32(3), u32(0x3F000000) }) },
		{ "float 0.1", 0.1, cat({ u32(0x10003), u32(0x9999999A), u32(0x3FB99999) }) },
		{ "empty string", String(), cat({ u32(4), u32(0) }) },
		{ "abc", String("abc"), cat({ u32(4), u32(3), { 'a', 'b', 'c', 0 } }) },
		{ "utf-8", String::utf8("\xC3\xA9"), cat({ u32(4), u32(2), { 0xC3, 0xA9, 0, 0 } }) },
		{ "vector2", Vector2(1, 2), cat({ u32(5), u32(0x3F800000), u32(0x40000000) }) },
		{ "color", Color(1, 0, 0, 1), cat({ u32(14), u32(0x3F800000), u32(0), u32(0), u32(0x3F800000) }) },
		{ "rid", RID(), u32(16) },
		{ "node path", NodePath("a/b:c"), cat({ u32(15), u32(0x80000002), u32(1), u32(0), u32(1), { 'a', 0, 0, 0 }, u32(1), { 'b', 0, 0, 0 }, u32(1), { 'c', 0, 0, 0 } }) },
		{ "absolute node path", NodePath("/root"), cat({ u32(15), u32(0x80000001), u32(0), u32(1), u32(4), { 'r', 'o', 'o', 't' } }) },
		{ "null object by id", Variant((Object *)nullptr), cat({ u32(0x10011), u32(0), u32(0) }) },
		{ "dictionary", d, cat({ u32(18), u32(1), u32(4), u32(1), { 'a', 0, 0, 0 }, u32(2), u32(1) }) },
		{ "array", arr, cat({ u32(19), u32(2), u32(2), u32(7), u32(0) }) },
		{ "byte array", pool_bytes({ 1, 2, 3, 4, 5 }), cat({ u32(20), u32(5), { 1, 2, 3, 4, 5, 0, 0, 0 } }) },
		{ "string array", abc, cat({ u32(23), u32(1), u32(4), { 'a', 'b', 'c', 0 } }) },
		{ "string array with the empty string", empty_string, cat({ u32(23), u32(1), u32(1), { 0, 0, 0, 0 } }) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		MarshallsBytes bytes = encode(c.value);
		EXPECT_EQ(bytes, c.bytes);
		int used = -1;
		Variant back = decode(c.bytes, &used);
		EXPECT_EQ(used, int(c.bytes.size()));
		// The null object sent by id is checked only for its bytes and the length consumed.
		if (c.value.get_type() != Variant::OBJECT) {
			EXPECT_EQ(back.get_type(), c.value.get_type());
			EXPECT_TRUE(deep_equal(back, c.value)) << std::string(String(back).utf8().get_data());
		}
	}
	// A null object in full is the empty class name alone.
	EXPECT_EQ(encode(Variant((Object *)nullptr), true), cat({ u32(17), u32(0) }));
}

TEST_F(MarshallsTest, EveryTypeRoundTrips) {
	PoolVector<int> ints;
	ints.push_back(-5);
	ints.push_back(1 << 30);
	PoolVector<real_t> reals;
	reals.push_back(0.25f);
	PoolVector<Vector2> v2s;
	v2s.push_back(Vector2(1, -1));
	PoolVector<Vector3> v3s;
	v3s.push_back(Vector3(1, 2, 3));
	PoolVector<Color> colors;
	colors.push_back(Color(0.5, 0.25, 1, 0));
	PoolVector<String> strings;
	strings.push_back("x");
	strings.push_back("");
	strings.push_back("four");
	// Puts containers inside a dictionary, one of them under a key that is not a string, and the
	// whole into an array, so that the recursion is exercised for keys and values alike.
	Dictionary nested;
	nested[Vector2(1, 2)] = Array();
	nested["list"] = Array();
	Array inner;
	inner.push_back(nested);
	inner.push_back(strings);

	const Variant values[] = {
		int64_t(-1), int64_t(1) << 40, 3.5, -1e300, String::utf8("h\xC3\xA9llo"),
		Rect2(1, 2, 3, 4), Vector3(1, 2, 3), Transform2D(1, 2, 3, 4, 5, 6), Plane(1, 2, 3, 4),
		Quat(0.5, 0.5, 0.5, 0.5), ::AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)),
		Basis(Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9)),
		Transform(Basis(Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)), Vector3(7, 8, 9)),
		NodePath("../a/b:c:d"), ints, reals, v2s, v3s, colors, strings, inner, nested,
		pool_bytes({}), pool_bytes({ 9 }), pool_bytes({ 1, 2, 3, 4 }),
	};
	for (const Variant &v : values) {
		SCOPED_TRACE(std::string(String(v).utf8().get_data()));
		MarshallsBytes bytes = encode(v);
		// Padding keeps each encoding a multiple of four, so that values can follow one another
		// directly. The byte array holding a single 9 takes 4 + 4 + 1 bytes and 3 of padding, 12
		// in all.
		EXPECT_EQ(bytes.size() % 4, 0u);
		int used = -1;
		Variant back = decode(bytes, &used);
		EXPECT_EQ(used, int(bytes.size()));
		EXPECT_EQ(back.get_type(), v.get_type());
		EXPECT_TRUE(deep_equal(back, v));
	}
}

TEST_F(MarshallsTest, DecodingIgnoresOtherTypeWordBits) {
	Variant v = decode(cat({ u32(2 | (1 << 24)), u32(5) }));
	EXPECT_EQ(v.get_type(), Variant::INT);
	EXPECT_EQ(int64_t(v), 5);
}

TEST_F(MarshallsTest, PaddingOfTheLastByteArrayMayBeMissing) {
	MarshallsBytes bytes = cat({ u32(20), u32(5), { 1, 2, 3, 4, 5 } });
	int used = 0;
	PoolVector<uint8_t> back = decode(bytes, &used);
	// Only 13 bytes go in, but the three absent padding bytes are counted as used. The reported
	// length can therefore exceed the size of the input.
	EXPECT_EQ(used, 16);
	EXPECT_EQ(back.size(), 5);
}

TEST_F(MarshallsTest, DictionaryKeepsTheLastOfARepeatedKey) {
	// The count of 2 is the number of pairs in the data, not the size of the result: 1 maps to 10,
	// then 1 maps to 20, and one entry remains.
	MarshallsBytes bytes = cat({ u32(18), u32(2), u32(2), u32(1), u32(2), u32(10), u32(2), u32(1), u32(2), u32(20) });
	Dictionary d = decode(bytes);
	EXPECT_EQ(d.size(), 1);
	EXPECT_EQ(int64_t(d[1]), 20);
}

TEST_F(MarshallsTest, NodePathExtraSubnameFlag) {
	// The header gives one name, no subnames and the flag value 2. The flag makes the decoder read
	// one string more than the counts say, so "n" becomes the name and "s" the subname.
	MarshallsBytes bytes = cat({ u32(15), u32(0x80000001), u32(0), u32(2), u32(1), { 'n', 0, 0, 0 }, u32(1), { 's', 0, 0, 0 } });
	NodePath np = decode(bytes);
	EXPECT_EQ(np.get_name_count(), 1);
	ASSERT_EQ(np.get_subname_count(), 1);
	EXPECT_EQ(String(np.get_subname(0)), String("s"));
}

TEST_F(MarshallsTest, MalformedInputIsRefusedWithItsReport) {
	struct Case {
		const char *name;
		MarshallsBytes bytes;
		Error error;
		// Expected reports in the order they are raised, innermost first: an array adds a report
		// of its own after the one from its failed element. The texts quote the conditions in the
		// decoder, so rewording a check there means changing them here.
		std::vector<std::string> reports;
	};
	// Several cases sit right at a limit. An int array of 2^29 elements would need 2^31 bytes; the
	// largest count allowed is 2147483647 / 4 = 536870911, one fewer, so it is refused before the
	// multiplication can overflow. The string with its padding missing has 3 + 1 bytes to read and
	// 3 present. Type 26 is the color array, so 27 is the first number refused as a type.
	const Case cases[] = {
		{ "short type word", { 1, 0, 0 }, ERR_INVALID_DATA, { "Condition ' len < 4 ' is true. returned: ERR_INVALID_DATA" } },
		{ "type 27", u32(27), ERR_INVALID_DATA, { "Condition ' (type & 0xFF) >= Variant::VARIANT_MAX ' is true. returned: ERR_INVALID_DATA" } },
		{ "bool short", cat({ u32(1), { 1, 0 } }), ERR_INVALID_DATA, { "Condition ' len < 4 ' is true. returned: ERR_INVALID_DATA" } },
		{ "int64 short", cat({ u32(0x10002), u32(1) }), ERR_INVALID_DATA, { "Condition ' len < 8 ' is true. returned: ERR_INVALID_DATA" } },
		{ "double short", cat({ u32(0x10003), u32(1) }), ERR_INVALID_DATA, { "Condition ' len < 8 ' is true. returned: ERR_INVALID_DATA" } },
		{ "vector2 short", cat({ u32(5), u32(1) }), ERR_INVALID_DATA, { "Condition ' len < 4 * 2 ' is true. returned: ERR_INVALID_DATA" } },
		{ "vector3 short", cat({ u32(7), u32(1), u32(1) }), ERR_INVALID_DATA, { "Condition ' len < 4 * 3 ' is true. returned: ERR_INVALID_DATA" } },
		{ "color short", cat({ u32(14), u32(1) }), ERR_INVALID_DATA, { "Condition ' len < 4 * 4 ' is true. returned: ERR_INVALID_DATA" } },
		{ "aabb short", cat({ u32(11), u32(1) }), ERR_INVALID_DATA, { "Condition ' len < 4 * 6 ' is true. returned: ERR_INVALID_DATA" } },
		{ "basis short", cat({ u32(12), u32(1) }), ERR_INVALID_DATA, { "Condition ' len < 4 * 9 ' is true. returned: ERR_INVALID_DATA" } },
		{ "transform short", cat({ u32(13), u32(1) }), ERR_INVALID_DATA, { "Condition ' len < 4 * 12 ' is true. returned: ERR_INVALID_DATA" } },
		{ "node path old form", cat({ u32(15), u32(1), u32(0), u32(0) }), ERR_INVALID_DATA, { "Method/Function Failed, returning: ERR_INVALID_DATA" } },
		{ "node path header short", cat({ u32(15), u32(0x80000001), u32(0) }), ERR_INVALID_DATA, { "Condition ' len < 12 ' is true. returned: ERR_INVALID_DATA" } },
		{ "node path missing names", cat({ u32(15), u32(0xFFFFFFFF), u32(0xFFFFFFFF), u32(2) }), ERR_INVALID_DATA, { "Condition ' len < 4 ' is true. returned: ERR_INVALID_DATA" } },
		{ "object id short", cat({ u32(0x10011), u32(1) }), ERR_INVALID_DATA, { "Condition ' len < 8 ' is true. returned: ERR_INVALID_DATA" } },
		{ "full object not allowed", cat({ u32(17), u32(0) }), ERR_UNAUTHORIZED, { "Condition ' !p_allow_objects ' is true. returned: ERR_UNAUTHORIZED" } },
		{ "string all ones", cat({ u32(4), u32(0xFFFFFFFF) }), ERR_FILE_EOF, { "Condition ' ((int32_t)pad) < 0 || ((int32_t)strlen) < 0 || ((int32_t)strlen) > 2147483647 - ((int32_t)pad) ' is true. returned: ERR_FILE_EOF" } },
		{ "string longer than the data", cat({ u32(4), u32(5), { 'a', 'b' } }), ERR_FILE_EOF, { "Condition ' strlen < 0 || strlen + pad > len ' is true. returned: ERR_FILE_EOF" } },
		{ "string padding missing", cat({ u32(4), u32(3), { 'a', 'b', 'c' } }), ERR_FILE_EOF, { "Condition ' strlen < 0 || strlen + pad > len ' is true. returned: ERR_FILE_EOF" } },
		{ "string bad utf-8", cat({ u32(4), u32(2), { 0xC3, 0x28, 0, 0 } }), ERR_INVALID_DATA, { "Condition ' str.parse_utf8((const char *)buf, strlen) ' is true. returned: ERR_INVALID_DATA" } },
		{ "byte array too long", cat({ u32(20), u32(9), u32(0) }), ERR_INVALID_DATA, { "Condition ' count < 0 || count > len ' is true. returned: ERR_INVALID_DATA" } },
		{ "byte array negative", cat({ u32(20), u32(0x80000000) }), ERR_INVALID_DATA, { "Condition ' count < 0 || count > len ' is true. returned: ERR_INVALID_DATA" } },
		{ "int array of 2^29", cat({ u32(21), u32(1 << 29) }), ERR_INVALID_DATA, { "Condition ' ((int32_t)count) < 0 || ((int32_t)4) <= 0 || ((int32_t)count) > 2147483647 / ((int32_t)4) ' is true. returned: ERR_INVALID_DATA" } },
		{ "real array too long", cat({ u32(22), u32(3), u32(0) }), ERR_INVALID_DATA, { "Condition ' count < 0 || count * 4 > len ' is true. returned: ERR_INVALID_DATA" } },
		{ "vector2 array too long", cat({ u32(24), u32(1), u32(0) }), ERR_INVALID_DATA, { "Condition ' count < 0 || count * 4 * 2 > len ' is true. returned: ERR_INVALID_DATA" } },
		{ "vector3 array huge", cat({ u32(25), u32(0x7FFFFFFF) }), ERR_INVALID_DATA, { "Condition ' ((int32_t)count) < 0 || ((int32_t)4 * 3) <= 0 || ((int32_t)count) > 2147483647 / ((int32_t)4 * 3) ' is true. returned: ERR_INVALID_DATA" } },
		{ "color array too long", cat({ u32(26), u32(1), u32(0) }), ERR_INVALID_DATA, { "Condition ' count < 0 || count * 4 * 4 > len ' is true. returned: ERR_INVALID_DATA" } },
		{ "string array short", cat({ u32(23), u32(2), u32(2), { 'a', 0, 0, 0 } }), ERR_INVALID_DATA, { "Condition ' len < 4 ' is true. returned: ERR_INVALID_DATA" } },
		{ "array element short", cat({ u32(19), u32(3), u32(0) }), ERR_INVALID_DATA, { "Condition ' len < 4 ' is true. returned: ERR_INVALID_DATA", "Condition ' err ' is true. returned: err" } },
		{ "dictionary without value", cat({ u32(18), u32(1), u32(0) }), ERR_INVALID_DATA, { "Condition ' len < 4 ' is true. returned: ERR_INVALID_DATA", "Condition ' err ' is true. returned: err" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		tandu_test::ReportCapture capture;
		// Starts with a recognizable value, so that a decoder writing to its target before it
		// fails would be noticed.
		Variant v = String("unchanged");
		EXPECT_EQ(decode_variant(v, c.bytes.data(), int(c.bytes.size()), nullptr, false), c.error);
		EXPECT_EQ(capture.messages(), c.reports);
		EXPECT_TRUE(v == Variant(String("unchanged")));
	}
}

TEST_F(MarshallsTest, ObjectsById) {
	Ref<MarshallsRecord> record;
	record.instance();
	MarshallsBytes bytes = encode(Variant(record.ptr()));
	// Four bytes of type and eight of id. This is an ASSERT because the next line reads eight
	// bytes at offset 4.
	ASSERT_EQ(bytes.size(), 12u);
	EXPECT_EQ(decode_uint64(bytes.data() + 4), record->get_instance_id());

	// An id creates no object of the sender's class, so the permission makes no difference: both
	// passes give an EncodedObjectAsID carrying the id, not the record itself.
	for (bool allow : { false, true }) {
		Variant v = decode(bytes, nullptr, allow);
		// The variant v keeps the decoded object alive, so both pointers are good only until the
		// end of this pass.
		Object *obj = v;
		EncodedObjectAsID *as_id = Object::cast_to<EncodedObjectAsID>(obj);
		ASSERT_NE(as_id, nullptr);
		EXPECT_EQ(as_id->get_object_id(), record->get_instance_id());
	}

	// A plain object freed since it was stored is sent as null.
	MarshallsPlain *plain = memnew(MarshallsPlain);
	Variant stale = plain;
	memdelete(plain);
	EXPECT_EQ(encode(stale), cat({ u32(0x10011), u32(0), u32(0) }));
}

TEST_F(MarshallsTest, ObjectsInFull) {
	Ref<MarshallsRecord> record;
	record.instance();
	record->label = "chest";
	record->count = 3;
	record->scratch = 99;
	MarshallsBytes bytes = encode(Variant(record), true);

	// Class, then the stored properties in list order (the base's script
	// property last); the editor-only one is left out.
	MarshallsBytes expected = cat({ u32(17), u32(15), { 'M', 'a', 'r', 's', 'h', 'a', 'l', 'l', 's', 'R', 'e', 'c', 'o', 'r', 'd', 0 }, u32(3),
			u32(5), { 'l', 'a', 'b', 'e', 'l', 0, 0, 0 }, u32(4), u32(5), { 'c', 'h', 'e', 's', 't', 0, 0, 0 },
			u32(5), { 'c', 'o', 'u', 'n', 't', 0, 0, 0 }, u32(2), u32(3),
			u32(6), { 's', 'c', 'r', 'i', 'p', 't', 0, 0 }, u32(17), u32(0) });
	// Property names stand bare as length and text, whereas each value is a complete variant with
	// its own type word. The label is 5, "label" and 3 zeros, then type 4, 5, "chest" and 3 zeros.
	// The script value is a null object in full: 17 and an empty class name.
	EXPECT_EQ(bytes, expected);

	EXPECT_REPORT(decode(bytes, nullptr, false, ERR_UNAUTHORIZED), "Condition ' !p_allow_objects ' is true. returned: ERR_UNAUTHORIZED");

	int used = 0;
	Variant v = decode(bytes, &used, true);
	EXPECT_EQ(used, int(bytes.size()));
	Ref<MarshallsRecord> back = v;
	ASSERT_TRUE(back.is_valid());
	EXPECT_NE(back.ptr(), record.ptr());
	EXPECT_EQ(back->label, String("chest"));
	EXPECT_EQ(back->count, 3);
	EXPECT_EQ(back->scratch, 0);

	// A plain object comes back for the receiver to own.
	MarshallsPlain *plain = memnew(MarshallsPlain);
	plain->value = 42;
	MarshallsBytes plain_bytes = encode(Variant(plain), true);
	// Freed before the decode, so the 42 found later can only have come from the bytes.
	memdelete(plain);
	// The variant returned is gone after this statement. The bare pointer outlives it because a
	// plain object is not counted; a Reference has to be caught in a Ref or a variant instead.
	Object *obj = decode(plain_bytes, nullptr, true);
	MarshallsPlain *plain_back = Object::cast_to<MarshallsPlain>(obj);
	ASSERT_NE(plain_back, nullptr);
	EXPECT_EQ(plain_back->value, 42);
	memdelete(plain_back);
}

TEST_F(MarshallsTest, FullObjectsThatCannotBeMadeOrFilled) {
	MarshallsBytes unknown = cat({ u32(17), u32(7), { 'N', 'o', 'S', 'u', 'c', 'h', 'C', 0 } });
	// The registry reports the unknown class first.
	EXPECT_REPORTS(decode(unknown, nullptr, true, ERR_UNAVAILABLE), "Condition ' !ti ' is true. returned: __null", "Condition ' !obj ' is true. returned: ERR_UNAVAILABLE");

	// A property value that fails: the half-made object is freed, not leaked.
	int before = ObjectDB::get_object_count();
	// The class exists and the property name is whole, but the value ends after its type word. The
	// failure therefore comes after the object has been created, which is the moment the count
	// below is about.
	MarshallsBytes broken = cat({ u32(17), u32(14), { 'M', 'a', 'r', 's', 'h', 'a', 'l', 'l', 's', 'P', 'l', 'a', 'i', 'n', 0, 0 }, u32(1), u32(5), { 'v', 'a', 'l', 'u', 'e', 0, 0, 0 }, u32(2) });
	EXPECT_REPORT(decode(broken, nullptr, true, ERR_INVALID_DATA), "Condition ' len < 4 ' is true. returned: ERR_INVALID_DATA");
	EXPECT_EQ(ObjectDB::get_object_count(), before);
}

// The length and the text of a string value, padded to four bytes.
MarshallsBytes name_bytes(const std::string &p_text) {
	MarshallsBytes out = u32(uint32_t(p_text.size()));
	out.insert(out.end(), p_text.begin(), p_text.end());
	// Rounds up the whole size, not just the text's; the length word takes four bytes, so the
	// result is the same. "MarshallsPlain" has 14 letters: 4 + 14 = 18 becomes 20, while a
	// four-letter name stays at 8.
	out.resize((out.size() + 3) & ~size_t(3), 0);
	return out;
}

// An object given as the value of a property that turns it into text (the
// property takes the value, but keeps only its text): nothing holds the
// object any more, and the decode frees it.
TEST_F(MarshallsTest, ObjectsAPropertyConvertsAreFreed) {
	// A complete encoded object, used below as the property value inside another one. Decoding the
	// outer object thus creates two.
	const MarshallsBytes plain = cat({ u32(17), name_bytes("MarshallsPlain"), u32(1), name_bytes("value"), u32(2), u32(42) });
	const struct {
		const char *type;
		const char *property;
	} cases[] = {
		{ "MarshallsRecord", "label" },
		{ "Resource", "resource_name" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.type);
		const MarshallsBytes bytes = cat({ u32(17), name_bytes(c.type), u32(1), name_bytes(c.property), plain });
		const int before = ObjectDB::get_object_count();
		// Each decode tells of the conversion.
		tandu_test::ReportCapture capture;
		// Each made object goes when v leaves scope, so the count should be back where it began.
		// Ten rounds would leave ten objects over if the inner one were not freed.
		for (int i = 0; i < 10; i++) {
			Variant v = decode(bytes, nullptr, true);
			Object *made = v;
			ASSERT_NE(made, nullptr);
			// Text in the property shows that the object really was offered and converted; without
			// this, a decode that skipped the value would pass too.
			EXPECT_NE(String(made->get(c.property)), String());
		}
		EXPECT_EQ(ObjectDB::get_object_count(), before);
	}

	// A property that keeps the object still has it, whole.
	const MarshallsBytes kept = cat({ u32(17), name_bytes("MarshallsHolder"), u32(1), name_bytes("held"), plain });
	Ref<MarshallsHolder> holder = decode(kept, nullptr, true);
	ASSERT_TRUE(holder.is_valid());
	MarshallsPlain *held = Object::cast_to<MarshallsPlain>(holder->held);
	ASSERT_NE(held, nullptr);
	EXPECT_EQ(held->value, 42);
	// The holder does not free what it points to, so the test does.
	memdelete(held);
}

TEST_F(MarshallsTest, NestingIsBounded) {
	// Deep but legal nesting goes through.
	Array deep;
	// Wraps the array in a new one 100 times, which gives 101 levels of 8 bytes each, 808 bytes in
	// all.
	for (int i = 0; i < 100; i++) {
		Array outer;
		outer.push_back(deep);
		deep = outer;
	}
	MarshallsBytes bytes = encode(deep);
	EXPECT_TRUE(deep_equal(decode(bytes), deep));

	// An array that holds itself cannot be written.
	Array self;
	self.push_back(1);
	// Arrays share their content when copied, so this element is the array itself and not a
	// snapshot of it.
	self.push_back(self);
	int len = 0;
	EXPECT_REPORT(EXPECT_EQ(encode_variant(self, nullptr, len, false), ERR_INVALID_DATA), "Condition ' p_depth > ENCODE_MAX_DEPTH ' is true. returned: ERR_INVALID_DATA");
	self.clear(); // Break the cycle so the array can be freed.

	// Input nesting thousands of arrays is refused before the stack runs out.
	MarshallsBytes hostile;
	// Each level is only a type and a count of 1, so 100,000 levels take just 800,000 bytes. The
	// data ends without an innermost value, but the depth limit is met long before that.
	for (int i = 0; i < 100000; i++) {
		MarshallsBytes level = cat({ u32(19), u32(1) });
		hostile.insert(hostile.end(), level.begin(), level.end());
	}
	tandu_test::ReportCapture capture;
	Variant v;
	EXPECT_EQ(decode_variant(v, hostile.data(), int(hostile.size()), nullptr, false), ERR_INVALID_DATA);
	ASSERT_FALSE(capture.messages().empty());
	// Only the first report is compared, since the enclosing arrays add their own as the error
	// passes outward.
	EXPECT_EQ(capture.messages()[0], "Condition ' p_depth > ENCODE_MAX_DEPTH ' is true. returned: ERR_INVALID_DATA");
}

// Containers that share one array add up past the int range in little
// memory: the measured length wrapped, and the writing pass ran past the
// buffer sized by it.
TEST_F(MarshallsTest, EncodingsPastTheIntRangeAreRefused) {
	PoolVector<uint8_t> block;
	ASSERT_EQ(block.resize(65536), OK);
	// 8 bytes of type and count before each copy's 64 KiB: 32,764 copies
	// and the array's own 8 bytes end 23 bytes short of the limit.
	const int copies = 32765;
	Array shared;
	Dictionary keyed;
	for (int i = 0; i < copies; i++) {
		shared.push_back(block);
		keyed[i] = block;
	}
	// The report gives the full size, so the expected text is computed in 64 bits: 8 + 32765 *
	// 65544 = 2147549168, already past the int range. In the dictionary each pair has 8 bytes
	// more, for its int key.
	const std::string text_array = "Can't encode a value of " + std::to_string(8 + int64_t(copies) * (8 + 65536)) + " bytes: an encoded value holds at most 2147483647 bytes.";
	const std::string text_dictionary = "Can't encode a value of " + std::to_string(8 + int64_t(copies) * (8 + 8 + 65536)) + " bytes: an encoded value holds at most 2147483647 bytes.";
	const struct {
		Variant value;
		std::string report;
	} cases[] = { { shared, text_array }, { keyed, text_dictionary } };
	for (const auto &c : cases) {
		int len = -1;
		// Only the measuring pass is run. The refusal has to come here, because this is the length
		// from which a caller sizes its buffer.
		EXPECT_REPORT(EXPECT_EQ(encode_variant(c.value, nullptr, len, false), ERR_OUT_OF_MEMORY), c.report);
		// The length is set to 0 on refusal, replacing the -1 from above, so no wrapped or partial
		// size reaches the caller.
		EXPECT_EQ(len, 0);

		// A stream sends nothing for it.
		Ref<StreamPeerBuffer> stream;
		stream.instance();
		tandu_test::ReportCapture capture;
		stream->put_var(c.value);
		EXPECT_EQ(stream->get_size(), 0);
		EXPECT_FALSE(capture.messages().empty());
	}

	// One copy fewer still fits.
	Array fits;
	for (int i = 0; i < copies - 1; i++) {
		fits.push_back(block);
	}
	int len = 0;
	EXPECT_EQ(encode_variant(fits, nullptr, len, false), OK);
	// 8 + 32764 * 65544 = 2147483624, the largest size this construction reaches within the limit
	// of 2147483647.
	EXPECT_EQ(int64_t(len), 8 + int64_t(copies - 1) * (8 + 65536));
}

TEST_F(MarshallsTest, EncodedObjectAsIDIsBoundForScripts) {
	EXPECT_TRUE(ClassDB::has_method("EncodedObjectAsID", "set_object_id"));
	EXPECT_TRUE(ClassDB::has_method("EncodedObjectAsID", "get_object_id"));
	Ref<EncodedObjectAsID> id;
	id.instance();
	Variant v = id;
	// Goes through the variant by method name, the way a script does, so the bound methods are run
	// and not merely found in the registry.
	v.call("set_object_id", int64_t(1234));
	EXPECT_EQ(int64_t(v.call("get_object_id")), 1234);
}

} // namespace
