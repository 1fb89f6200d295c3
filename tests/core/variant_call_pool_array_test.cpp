/*
 * Runs the methods of the pool arrays by name and compares both the result and the array left in
 * the value. One template checks the rows that all seven types share, and separate tests cover
 * element conversion, byte-array slicing, text decoding, compression and string joining. A call
 * counts as successful once its arguments are accepted, so failures inside a method show up as
 * reports beside a CALL_OK. The last test compares the registered signatures with a list built for
 * each type.
 */
#include "core/color.h"
#include "core/math/vector3.h"
#include "core/pool_vector.h"
#include "core/variant_call.h"

#include "support/test_os.h"
#include "variant_call_test_util.h"

#include <initializer_list>
#include <string>
#include <vector>

// The methods of the seven pool arrays called by name.

namespace {

typedef Variant::CallError CE;

// The element type picks the pool array type held by the returned Variant. It has to be named by
// the caller, since an empty list gives nothing to deduce it from.
template <class T>
Variant pool(std::initializer_list<T> p_items) {
	PoolVector<T> array;
	for (const T &item : p_items) {
		array.push_back(item);
	}
	return array;
}

Variant bytes(std::initializer_list<uint8_t> p_items) {
	return pool<uint8_t>(p_items);
}

// Only the characters of the text are stored, with no terminating zero, so the array size equals
// p_text.size().
Variant variant_call_pool_array_bytes_of(const std::string &p_text) {
	PoolByteArray array;
	for (char c : p_text) {
		array.push_back((uint8_t)c);
	}
	return array;
}

// Calls and expects the call itself to succeed.
Variant call_ok(Variant &p_self, const char *p_method, const std::vector<Variant> &p_args = {}) {
	BuiltinCall out = call_builtin(p_self, p_method, p_args);
	EXPECT_EQ(out.error.error, CE::CALL_OK) << p_method;
	return out.result;
}

// Shared by both bad indexes of set. The text holds the condition but not the index, so it is the
// same for -1 and 2.
const char *const SET_FAILED = "Condition ' p_index < 0 || p_index >= size() ' is true.";

// The nine common rows over one element type, with three distinct elements.
template <class T>
void check_common_rows(T a, T b, T c) {
	// Names the array type in a failure message, since the same lines run for every element type.
	SCOPED_TRACE(Variant::get_type_name(Variant(PoolVector<T>()).get_type()).utf8().get_data());
	// The starting array for the steps below. The methods change v in place, so v is set from ab
	// again before a step that needs the two original elements.
	const Variant ab = pool<T>({ a, b });
	Variant v;

	v = ab;
	EXPECT_TRUE(SameVariant(call_ok(v, "size"), 2));
	v = Variant(PoolVector<T>());
	EXPECT_TRUE(SameVariant(call_ok(v, "size"), 0));

	// Rows without a result leave Nil in the result.
	v = ab;
	EXPECT_TRUE(SameVariant(call_ok(v, "set", { 1, c }), Variant()));
	EXPECT_TRUE(SameVariant(v, pool<T>({ a, c })));
	// The nearest indexes outside a two-element array, one on each side. The array must come
	// through both unchanged.
	for (int idx : { -1, 2 }) {
		v = ab;
		EXPECT_REPORT(call_ok(v, "set", { idx, c }), SET_FAILED);
		EXPECT_TRUE(SameVariant(v, ab));
	}

	for (const char *method : { "push_back", "append" }) {
		v = ab;
		EXPECT_TRUE(SameVariant(call_ok(v, method, { c }), Variant()));
		EXPECT_TRUE(SameVariant(v, pool<T>({ a, b, c }))) << method;
	}

	v = ab;
	call_ok(v, "append_array", { pool<T>({ c, a }) });
	EXPECT_TRUE(SameVariant(v, pool<T>({ a, b, c, a })));
	v = ab;
	// The argument list holds a copy of v, so the array is read as the argument while it grows as
	// the target. Only the two elements present at the start may be added.
	call_ok(v, "append_array", { v }); // itself: doubled
	EXPECT_TRUE(SameVariant(v, pool<T>({ a, b, a, b })));
	v = ab;
	call_ok(v, "append_array", { Variant(PoolVector<T>()) });
	EXPECT_TRUE(SameVariant(v, ab));

	v = ab;
	call_ok(v, "remove", { 0 });
	EXPECT_TRUE(SameVariant(v, pool<T>({ b })));
	v = ab;
	EXPECT_REPORT(call_ok(v, "remove", { -1 }), "Index p_index=-1 out of size (s=2)"); // never from the end
	EXPECT_TRUE(SameVariant(v, ab));

	v = ab;
	EXPECT_TRUE(SameVariant(call_ok(v, "insert", { 1, c }), (int)OK));
	EXPECT_TRUE(SameVariant(v, pool<T>({ a, c, b })));
	v = ab;
	EXPECT_TRUE(SameVariant(call_ok(v, "insert", { 2, c }), (int)OK)); // at the end: appends
	EXPECT_TRUE(SameVariant(v, pool<T>({ a, b, c })));
	v = ab;
	Variant result;
	// Valid positions run from 0 to the size inclusive: with two elements, 2 appends and 3 is the
	// first one refused. Unlike set and remove, insert also hands back an error code as its
	// result.
	EXPECT_REPORT(result = call_ok(v, "insert", { 3, c }), "Index p_pos=3 out of size (s + 1=3)");
	EXPECT_TRUE(SameVariant(result, (int)ERR_INVALID_PARAMETER));
	EXPECT_TRUE(SameVariant(v, ab));

	v = ab;
	call_ok(v, "resize", { 1 });
	EXPECT_TRUE(SameVariant(v, pool<T>({ a })));
	call_ok(v, "resize", { 0 });
	EXPECT_TRUE(SameVariant(call_ok(v, "size"), 0));
	v = ab;
	// The row has no result, so the error code is seen only in the report text.
	EXPECT_REPORT(call_ok(v, "resize", { -1 }), "Condition ' p_size < 0 ' is true. returned: ERR_INVALID_PARAMETER");
	EXPECT_TRUE(SameVariant(v, ab));

	v = pool<T>({ a, b, c });
	call_ok(v, "invert");
	EXPECT_TRUE(SameVariant(v, pool<T>({ c, b, a })));
	v = Variant(PoolVector<T>());
	call_ok(v, "invert");
	EXPECT_TRUE(SameVariant(call_ok(v, "size"), 0));

	// A change through one value is never seen through another that held the
	// same array.
	v = ab;
	// At this point v, other and ab hold the same contents. Each of the three changes below must
	// stay in v alone.
	Variant other = v;
	call_ok(v, "push_back", { c });
	call_ok(v, "set", { 0, c });
	call_ok(v, "invert");
	EXPECT_TRUE(SameVariant(other, ab));
}

} // namespace

TEST(VariantCallPoolArray, CommonRows) {
	// The three elements differ, so a wrong order after insert or invert is noticed. For strings
	// and vectors the second one is the empty or zero value, which must still count as an element.
	// The floats are exact in 32 bits, so they compare equal after storage.
	check_common_rows<uint8_t>(1, 2, 255);
	check_common_rows<int>(-7, 1 << 20, 42);
	check_common_rows<real_t>(0.5f, -2.25f, 1e6f);
	check_common_rows<String>("a", "", "xyz");
	check_common_rows<Vector2>(Vector2(1, 2), Vector2(), Vector2(-3, 4));
	check_common_rows<Vector3>(Vector3(1, 2, 3), Vector3(), Vector3(-3, 4, 5));
	check_common_rows<Color>(Color(1, 0, 0), Color(0, 0, 0, 0), Color(0.5f, 0.25f, 1, 0.5f));
}

// Elements are read through the conversion to the element type: bytes keep
// their low 8 bits, ints their low 32, and no value is refused.
TEST(VariantCallPoolArray, ElementConversions) {
	struct Case {
		Variant self;
		Variant value;
		Variant stored;
	};
	// Worked values: 256 is 0x100, whose low byte is 0, and -1 has all bits set, which gives 255.
	// 2147483648 is 0x80000000, which read as a signed 32-bit number is the smallest int. It is
	// written as -2147483647 - 1 because 2147483648 itself does not fit an int. The colour
	// 0x00FF00FF splits into red 00, green FF, blue 00 and alpha FF.
	const Case cases[] = {
		{ bytes({}), 256, bytes({ 0 }) },
		{ bytes({}), -1, bytes({ 255 }) },
		{ bytes({}), 3.7, bytes({ 3 }) },
		{ bytes({}), true, bytes({ 1 }) },
		{ bytes({}), "12", bytes({ 12 }) },
		{ bytes({}), Vector2(5, 5), bytes({ 0 }) },
		{ pool<int>({}), (int64_t)2147483648LL, pool<int>({ -2147483647 - 1 }) },
		{ pool<int>({}), 2.9, pool<int>({ 2 }) },
		{ pool<real_t>({}), 0.1, pool<real_t>({ 0.1f }) },
		{ pool<real_t>({}), "2.5", pool<real_t>({ 2.5f }) },
		{ pool<String>({}), 12, pool<String>({ "12" }) },
		{ pool<Vector2>({}), Vector3(1, 2, 3), pool<Vector2>({ Vector2(1, 2) }) },
		{ pool<Vector3>({}), "text", pool<Vector3>({ Vector3() }) },
		{ pool<Color>({}), 0x00FF00FF, pool<Color>({ Color(0, 1, 0, 1) }) }, // packed RGBA
		{ pool<Color>({}), Vector2(1, 1), pool<Color>({ Color() }) },
	};
	for (const Case &c : cases) {
		// The cases are const and push_back changes its target, so each case works on a copy.
		Variant v = c.self;
		call_ok(v, "push_back", { c.value });
		EXPECT_TRUE(SameVariant(v, c.stored)) << variant_text(c.value);
	}

	// An Array argument of append_array converts element by element.
	Variant v = bytes({ 1 });
	// 300 keeps its low 8 bits: 300 - 256 = 44.
	Array items;
	items.push_back(2);
	items.push_back(300);
	call_ok(v, "append_array", { items });
	EXPECT_TRUE(SameVariant(v, bytes({ 1, 2, 44 })));
	// A text converts to an empty byte array, so nothing is added and the call still succeeds.
	call_ok(v, "append_array", { "text" });
	EXPECT_TRUE(SameVariant(v, bytes({ 1, 2, 44 })));

	// Growing a colour array gives opaque black.
	v = pool<Color>({});
	call_ok(v, "resize", { 3 });
	EXPECT_TRUE(SameVariant(v, pool<Color>({ Color(0, 0, 0, 1), Color(0, 0, 0, 1), Color(0, 0, 0, 1) })));
	v = pool<String>({ "a" });
	call_ok(v, "resize", { 2 });
	EXPECT_TRUE(SameVariant(v, pool<String>({ "a", "" })));
}

TEST(VariantCallPoolByteArray, Subarray) {
	const Variant source = bytes({ 10, 20, 30, 40 });
	struct Case {
		int from;
		int to;
		Variant expected;
	};
	// Both ends are inclusive, so 0 to 0 gives one byte. A negative index has the size added: with
	// four bytes, -1 becomes 3 and -4 becomes 0.
	const Case cases[] = {
		{ 1, -1, bytes({ 20, 30, 40 }) },
		{ 0, 0, bytes({ 10 }) },
		{ -4, 3, bytes({ 10, 20, 30, 40 }) },
		{ 2, 1, bytes({}) }, // no span, no report
	};
	for (const Case &c : cases) {
		Variant v = source;
		Variant result;
		EXPECT_NO_REPORT(result = call_ok(v, "subarray", { c.from, c.to }));
		EXPECT_TRUE(SameVariant(result, c.expected)) << c.from << ", " << c.to;
		EXPECT_TRUE(SameVariant(v, source));
	}

	Variant v = source;
	Variant result;
	EXPECT_REPORT(result = call_ok(v, "subarray", { 4, 4 }), "Index p_from=4 out of size (size()=4)");
	EXPECT_TRUE(SameVariant(result, bytes({})));
	// The report shows the index after the size was added: -5 + 4 = -1. A start that is still
	// negative is refused, not moved up to 0.
	EXPECT_REPORT(result = call_ok(v, "subarray", { -5, 0 }), "Index p_from=-1 out of size (size()=4)");
	EXPECT_REPORT(result = call_ok(v, "subarray", { 0, 9 }), "Index p_to=9 out of size (size()=4)");
	EXPECT_TRUE(SameVariant(result, bytes({})));

	// No index lies in an empty array.
	Variant empty = bytes({});
	// Both ends are outside here, and the report names p_from because the start is checked first.
	EXPECT_REPORT(result = call_ok(empty, "subarray", { 0, -1 }), "Index p_from=0 out of size (size()=0)");
	EXPECT_TRUE(SameVariant(result, bytes({})));
}

TEST(VariantCallPoolByteArray, TextDecoding) {
	// Decoding stops at the zero byte, so the C after it is lost in both forms.
	Variant v = bytes({ 'A', 'B', 0, 'C' });
	EXPECT_TRUE(SameVariant(call_ok(v, "get_string_from_ascii"), "AB"));
	EXPECT_TRUE(SameVariant(call_ok(v, "get_string_from_utf8"), "AB"));
	v = bytes({});
	EXPECT_TRUE(SameVariant(call_ok(v, "get_string_from_ascii"), ""));
	EXPECT_TRUE(SameVariant(call_ok(v, "get_string_from_utf8"), ""));

	v = bytes({ 0xEF, 0xBB, 0xBF, 0x41 }); // a byte-order mark, then A
	EXPECT_TRUE(SameVariant(call_ok(v, "get_string_from_utf8"), "A"));
	// C3 A9 is the two-byte UTF-8 form of one character, so three bytes decode to two characters.
	v = bytes({ 'x', 0xC3, 0xA9 });
	Variant text = call_ok(v, "get_string_from_utf8");
	EXPECT_TRUE(SameVariant(text, String(L"x\u00e9")));

	// C0 has the form of a lead byte that needs another byte after it, and none follows. Only the
	// start of the message is compared: rfind with position 0 matches nowhere but at the
	// beginning.
	v = bytes({ 0xC0 });
	tandu_test::ReportCapture capture;
	EXPECT_TRUE(SameVariant(call_ok(v, "get_string_from_utf8"), ""));
	EXPECT_EQ(capture.printed.rfind("Unicode error: ", 0), 0u) << capture.printed;
}

TEST(VariantCallPoolByteArray, CompressionRoundTrips) {
	const std::string text = "the quick brown fox, the quick brown fox, the quick brown fox";
	// Every mode must give back the exact text, and compress must leave its source unchanged. The
	// packed bytes are unpacked with the same mode number, which the caller has to pass again
	// along with the size.
	for (int mode = 0; mode < 4; mode++) {
		Variant v = variant_call_pool_array_bytes_of(text);
		Variant packed = call_ok(v, "compress", { mode });
		ASSERT_EQ(packed.get_type(), Variant::POOL_BYTE_ARRAY);
		EXPECT_GT(PoolByteArray(packed).size(), 0) << mode;
		EXPECT_TRUE(SameVariant(v, variant_call_pool_array_bytes_of(text))) << mode;

		Variant unpacked = call_ok(packed, "decompress", { (int)text.size(), mode });
		EXPECT_TRUE(SameVariant(unpacked, variant_call_pool_array_bytes_of(text))) << mode;
		// A larger buffer is cut to what came out.
		unpacked = call_ok(packed, "decompress", { (int)text.size() + 100, mode });
		EXPECT_TRUE(SameVariant(unpacked, variant_call_pool_array_bytes_of(text))) << mode;
	}

	// The mode defaults to FastLZ both ways; input under 16 bytes still
	// comes back exactly.
	Variant small = bytes({ 1, 2, 3 });
	// The default is checked by comparing the packed bytes with those of an explicit mode 0, not
	// only by a round trip.
	Variant packed = call_ok(small, "compress");
	Variant fastlz = call_ok(small, "compress", { 0 });
	EXPECT_TRUE(SameVariant(packed, fastlz));
	EXPECT_TRUE(SameVariant(call_ok(packed, "decompress", { 3 }), small));
	EXPECT_TRUE(SameVariant(call_ok(packed, "decompress", { 3, 0 }), small));
}

TEST(VariantCallPoolByteArray, CompressionFailures) {
	// An unknown mode is named by the sizing and then by the packing call.
	Variant v = variant_call_pool_array_bytes_of("some bytes to compress");
	Variant result;
	// Two reports are expected for one call, in order. Decompress makes no sizing call, so an
	// unknown mode is reported there once.
	EXPECT_REPORTS(result = call_ok(v, "compress", { 4 }), "Method/Function Failed, returning: -1", "Method/Function Failed, returning: -1");
	EXPECT_TRUE(SameVariant(result, bytes({})));
	EXPECT_REPORTS(result = call_ok(v, "compress", { -1 }), "Method/Function Failed, returning: -1", "Method/Function Failed, returning: -1");
	EXPECT_TRUE(SameVariant(result, bytes({})));
	EXPECT_REPORT(result = call_ok(v, "decompress", { 10, 9 }), "Method/Function Failed, returning: -1");
	EXPECT_TRUE(SameVariant(result, bytes({})));

	// A negative buffer size is refused with a report of its own, and the result is again an empty
	// byte array, not Nil.
	EXPECT_REPORT(result = call_ok(v, "decompress", { -1 }), "Method/Function Failed.");
	EXPECT_TRUE(SameVariant(result, bytes({})));

	// Data that is not in the format gives the empty array, whatever the codec
	// says about it.
	for (int mode = 1; mode < 4; mode++) {
		// Takes in whatever each codec reports, since neither the number nor the wording of the
		// reports is checked here.
		tandu_test::ReportCapture capture;
		result = call_ok(v, "decompress", { 100, mode });
		EXPECT_TRUE(SameVariant(result, bytes({}))) << mode;
	}

	// buffer_size has no default.
	BuiltinCall out = call_builtin(v, "decompress");
	EXPECT_EQ(out.error.error, CE::CALL_ERROR_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(out.error.argument, 1);
}

TEST(VariantCallPoolStringArray, Join) {
	struct Case {
		Variant self;
		Variant delimiter;
		Variant expected;
	};
	// The delimiter stands only between elements: two empty strings give a single delimiter, and
	// one element gives none. The number 0 becomes the text 0, so 1 and 2 join to 102.
	const Case cases[] = {
		{ pool<String>({ "a", "b", "c" }), ", ", "a, b, c" },
		{ pool<String>({ "a" }), ", ", "a" },
		{ pool<String>({}), ", ", "" },
		{ pool<String>({ "a", "b" }), "", "ab" },
		{ pool<String>({ "", "" }), "-", "-" },
		{ pool<String>({ "1", "2" }), 0, "102" }, // the delimiter read as text
	};
	for (const Case &c : cases) {
		Variant v = c.self;
		EXPECT_TRUE(SameVariant(call_ok(v, "join", { c.delimiter }), c.expected)) << variant_text(c.self);
	}
}

TEST(VariantCallPoolArray, RegisteredRows) {
	const Variant::Type I = Variant::INT, N = Variant::NIL;
	struct PoolType {
		Variant sample;
		Variant::Type element;
	};
	// Bytes and ints are both listed as INT because Variant has a single integer type. The
	// narrower storage shows only in the conversions tested above.
	const PoolType types[] = {
		{ bytes({}), I },
		{ pool<int>({}), I },
		{ pool<real_t>({}), Variant::REAL },
		{ pool<String>({}), Variant::STRING },
		{ pool<Vector2>({}), Variant::VECTOR2 },
		{ pool<Vector3>({}), Variant::VECTOR3 },
		{ pool<Color>({}), Variant::COLOR },
	};
	for (const PoolType &t : types) {
		const Variant::Type P = t.sample.get_type();
		const Variant::Type E = t.element;
		// Each row gives the name, argument types, default values, result type and a flag. In
		// these lists the flag is true exactly for the rows with a result, so insert has it
		// although it changes the array.
		std::vector<BuiltinSignature> rows = {
			{ "size", {}, {}, I, true },
			{ "set", { I, E }, {}, N, false },
			{ "push_back", { E }, {}, N, false },
			{ "append", { E }, {}, N, false },
			{ "append_array", { P }, {}, N, false },
			{ "remove", { I }, {}, N, false },
			{ "insert", { I, E }, {}, I, true },
			{ "resize", { I }, {}, N, false },
			{ "invert", {}, {}, N, false },
		};
		// The extra rows must be added before the comparison below, which covers the type's whole
		// list.
		if (P == Variant::POOL_BYTE_ARRAY) {
			rows.push_back({ "subarray", { I, I }, {}, P, true });
			rows.push_back({ "get_string_from_ascii", {}, {}, Variant::STRING, true });
			rows.push_back({ "get_string_from_utf8", {}, {}, Variant::STRING, true });
			rows.push_back({ "compress", { I }, { 0 }, P, true });
			rows.push_back({ "decompress", { I, I }, { 0 }, P, true });
		}
		if (P == Variant::POOL_STRING_ARRAY) {
			rows.push_back({ "join", { Variant::STRING }, {}, Variant::STRING, true });
		}
		expect_builtin_signatures(P, t.sample, rows);
	}
}
