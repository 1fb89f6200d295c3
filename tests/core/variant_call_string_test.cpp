/*
 * Calls String methods by name and compares their results, mostly from one table that pairs a
 * method with its text, arguments and expected value. Later tests look at what a table of equal
 * values shows less clearly: the exact stored type of numbers, the copy-on-write of shared text,
 * reports for bad input and the registered flags and defaults. The helper expects CALL_OK from
 * each call, so an error found by the operation itself shows only as a report and a fallback
 * result. The last test uses sprintf and format directly on String.
 */
#include "core/method_info.h"
#include "core/variant_call.h"

#include "support/test_os.h"
#include "variant_test_util.h"

#include <cmath>
#include <string>
#include <vector>

// The String methods called by name: each row's defaults, argument
// conversions and result types, with the String operations' own behaviour
// taken as given.

namespace {

// p_self is a reference to a changeable value because a method such as erase alters the caller's
// Variant. The pointers lead into p_args, which outlives the call.
Variant variant_call_string_call(Variant &p_self, const char *p_method, const std::vector<Variant> &p_args, Variant::CallError *r_error = nullptr) {
	std::vector<const Variant *> ptrs;
	for (const Variant &arg : p_args) {
		ptrs.push_back(&arg);
	}
	Variant::CallError ce;
	Variant ret = p_self.call(StringName(p_method), ptrs.data(), (int)ptrs.size(), ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK) << p_method;
	if (r_error) {
		*r_error = ce;
	}
	return ret;
}

PoolStringArray variant_call_string_strings(std::initializer_list<const char *> p_items) {
	PoolStringArray a;
	for (const char *item : p_items) {
		a.push_back(item);
	}
	return a;
}

// Takes ints so that character literals and values above 127, such as 0xC3, can stand in one list.
// Each is cut to a byte here.
PoolByteArray variant_call_string_bytes(std::initializer_list<int> p_items) {
	PoolByteArray a;
	for (int item : p_items) {
		a.push_back((uint8_t)item);
	}
	return a;
}

struct VariantCallStringCase {
	const char *method;
	Variant self;
	std::vector<Variant> args;
	Variant expected;
};

} // namespace

// Rows without all their arguments test the defaults, and a second row for the same method often
// gives them. For example, find of c in abcabc gives 2, but 5 when it starts at 3, and rfind of a
// gives 3, but 0 when it starts at 2. With a limit of 1, rsplit cuts once, from the right, so
// a,b,c becomes a,b and c.
TEST(VariantCallString, MethodTable) {
	const VariantCallStringCase cases[] = {
		{ "casecmp_to", "b", { "a" }, 1 },
		{ "casecmp_to", "a", { "b" }, -1 },
		{ "nocasecmp_to", "A", { "a" }, 0 },
		{ "length", "abc", {}, 3 },
		{ "length", "", {}, 0 },
		{ "substr", "abcdef", { 1, 3 }, "bcd" },
		{ "find", "abcabc", { "c" }, 2 },
		{ "find", "abcabc", { "c", 3 }, 5 },
		{ "find_last", "abcabc", { "a" }, 3 },
		{ "findn", "abcABC", { "C", 3 }, 5 },
		{ "rfind", "abcabc", { "a" }, 3 },
		{ "rfind", "abcabc", { "a", 2 }, 0 },
		{ "rfindn", "abcABC", { "a" }, 3 },
		{ "match", "hello", { "h*o" }, true },
		{ "matchn", "HELLO", { "h?llo" }, true },
		{ "begins_with", "hello", { "he" }, true },
		{ "ends_with", "hello", { "he" }, false },
		{ "is_subsequence_of", "ace", { "abcde" }, true },
		{ "is_subsequence_ofi", "ACE", { "abcde" }, true },
		{ "bigrams", "abc", {}, variant_call_string_strings({ "ab", "bc" }) },
		{ "similarity", "abc", { "abc" }, 1.0f },
		{ "format", "{a}-{b}", {}, Variant() }, // filled in below
		{ "replace", "a-b-c", { "-", "+" }, "a+b+c" },
		{ "replacen", "aXbxc", { "x", "_" }, "a_b_c" },
		{ "insert", "abcd", { 1, "x" }, "axbcd" },
		{ "capitalize", "hello_world", {}, "Hello World" },
		{ "split", "a,,b", { "," }, variant_call_string_strings({ "a", "", "b" }) },
		{ "split", "a,,b", { ",", false }, variant_call_string_strings({ "a", "b" }) },
		{ "rsplit", "a,b,c", { ",", true, 1 }, variant_call_string_strings({ "a,b", "c" }) },
		{ "split_floats", "1,2.5", { "," }, PoolRealArray() }, // filled in below
		{ "to_upper", "abc", {}, "ABC" },
		{ "to_lower", "ABC", {}, "abc" },
		{ "left", "abcdef", { 3 }, "abc" },
		{ "right", "abcdef", { 3 }, "def" },
		{ "strip_edges", "  a  ", {}, "a" },
		{ "strip_edges", "  a  ", { false }, "  a" },
		{ "lstrip", "xxaxx", { "x" }, "axx" },
		{ "rstrip", "xxaxx", { "x" }, "xxa" },
		{ "get_extension", "a/b.png", {}, "png" },
		{ "get_basename", "a/b.png", {}, "a/b" },
		{ "plus_file", "a", { "b" }, "a/b" },
		{ "ord_at", "A", { 0 }, 65 },
		{ "dedent", "  a\n  b", {}, "a\nb" },
		{ "md5_text", "", {}, "d41d8cd98f00b204e9800998ecf8427e" },
		{ "sha256_text", "", {}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
		{ "empty", "", {}, true },
		{ "empty", " ", {}, false },
		{ "is_abs_path", "/a", {}, true },
		{ "is_rel_path", "a", {}, true },
		{ "get_base_dir", "a/b/c.txt", {}, "a/b" },
		{ "get_file", "a/b/c.txt", {}, "c.txt" },
		// Quotes stay as they are; the ampersand is escaped first.
		{ "xml_escape", "<&>\"'", {}, "&lt;&amp;&gt;\"'" },
		{ "xml_unescape", "&lt;&amp;", {}, "<&" },
		{ "c_escape", "a\nb", {}, "a\\nb" },
		{ "c_unescape", "a\\nb", {}, "a\nb" },
		{ "json_escape", "\"", {}, "\\\"" },
		{ "percent_encode", "a b", {}, "a%20b" },
		{ "percent_decode", "a%20b", {}, "a b" },
		{ "is_valid_identifier", "_a1", {}, true },
		{ "is_valid_integer", "-12", {}, true },
		{ "is_valid_float", "1.5e3", {}, true },
		{ "is_valid_hex_number", "0x1A", {}, false },
		{ "is_valid_hex_number", "0x1A", { true }, true },
		{ "is_valid_html_color", "#ff0000", {}, true },
		{ "is_valid_ip_address", "127.0.0.1", {}, true },
		{ "to_int", "42", {}, 42 },
		{ "to_float", "1.1", {}, 1.1f },
		// The prefix is required.
		{ "hex_to_int", "0x1A", {}, 26 },
		{ "hex_to_int", "-0x1A", {}, -26 },
		{ "hex_to_int", "1A", {}, 0 },
		{ "pad_decimals", "1.5", { 3 }, "1.500" },
		{ "pad_zeros", "7", { 3 }, "007" },
		{ "trim_prefix", "prefix_a", { "prefix_" }, "a" },
		{ "trim_suffix", "a_suffix", { "_suffix" }, "a" },
		{ "to_ascii", "abc", {}, variant_call_string_bytes({ 'a', 'b', 'c' }) },
		{ "to_utf8", String(L"\u00e9"), {}, variant_call_string_bytes({ 0xC3, 0xA9 }) },
		// Arguments are converted, never refused: a float where an int is
		// declared is truncated.
		{ "left", "abcdef", { 3.9 }, "abc" },
		{ "substr", "abcdef", { "1", "2" }, "bc" },
	};

	for (const VariantCallStringCase &c : cases) {
		// The table is const, while the helper needs a value it may change.
		Variant self = c.self;
		Variant expected = c.expected;
		// Made into a String so that the text is compared, not the pointer. The Dictionary is
		// built here, so the arguments and the expected value in the table row are not used, and
		// continue skips the comparison against them.
		if (String(c.method) == "format") {
			Dictionary d;
			d["a"] = 1;
			d["b"] = "x";
			Variant values = d;
			Variant result = variant_call_string_call(self, c.method, { values });
			EXPECT_TRUE(SameVariant(result, "1-x"));
			continue;
		}
		// Only the expected value is replaced, and the call below still takes its arguments from
		// the row. Both 1 and 2.5 are exact in 32 bits.
		if (String(c.method) == "split_floats") {
			PoolRealArray reals;
			reals.push_back(1.0f);
			reals.push_back(2.5f);
			expected = reals;
		}
		Variant result = variant_call_string_call(self, c.method, c.args);
		EXPECT_TRUE(SameVariant(result, expected)) << c.method << " on " << variant_text(c.self);
	}
}

TEST(VariantCallString, ResultTypes) {
	// A 32-bit float result is stored as the single-precision number.
	Variant s = "1.1";
	Variant f = variant_call_string_call(s, "to_float", {});
	ASSERT_EQ(f.get_type(), Variant::REAL);
	// 1.1 has no exact binary form, so the single-precision number widened to double differs from
	// the double 1.1. Comparing with plain 1.1 would fail.
	EXPECT_EQ(f.operator double(), (double)1.1f);

	// The unsigned 32-bit hash is stored zero-extended: never negative.
	for (const char *text : { "", "a", "hello world", "x", "zzzzzzzzzzzzzzzz" }) {
		Variant v = text;
		Variant h = variant_call_string_call(v, "hash", {});
		ASSERT_EQ(h.get_type(), Variant::INT);
		// Compared with String's own hash, so no hash values are fixed here. A hash with its top
		// bit set would turn negative if it were widened as a signed number.
		EXPECT_EQ(h.operator int64_t(), (int64_t)String(text).hash());
		EXPECT_GE(h.operator int64_t(), 0);
	}

	// Digests always have their full length.
	Variant empty = "";
	// An MD5 digest has 16 bytes and a SHA-256 digest 32, even for empty text. The hex forms in
	// the table are twice as long.
	EXPECT_EQ(variant_call_string_call(empty, "md5_buffer", {}).operator PoolByteArray().size(), 16);
	EXPECT_EQ(variant_call_string_call(empty, "sha256_buffer", {}).operator PoolByteArray().size(), 32);

	// One byte per character in the 8-bit form; no terminating zero in either.
	Variant accented = String(L"caf\u00e9s");
	// The text has five characters. The accented one takes a single byte in the 8-bit form and two
	// in UTF-8, hence 5 and 6.
	EXPECT_EQ(variant_call_string_call(accented, "to_ascii", {}).operator PoolByteArray().size(), 5);
	EXPECT_EQ(variant_call_string_call(accented, "to_utf8", {}).operator PoolByteArray().size(), 6);
	EXPECT_EQ(variant_call_string_call(empty, "to_utf8", {}).operator PoolByteArray().size(), 0);

	// Comparisons come back as ints.
	Variant b = "b";
	EXPECT_EQ(variant_call_string_call(b, "casecmp_to", { "a" }).get_type(), Variant::INT);
}

TEST(VariantCallString, EraseChangesOnlyItsOwnValue) {
	Variant s = "abcd";
	Variant shared = s;
	// Removes two characters starting at index 1, the b and the c. The row has no result, so the
	// change can be seen only in s.
	Variant result = variant_call_string_call(s, "erase", { 1, 2 });
	EXPECT_TRUE(SameVariant(result, Variant()));
	EXPECT_TRUE(SameVariant(s, "ad"));
	// The text was shared copy-on-write: the other value keeps it.
	EXPECT_TRUE(SameVariant(shared, "abcd"));

	// insert makes a new string and leaves the value as it was.
	Variant t = "abcd";
	EXPECT_TRUE(SameVariant(variant_call_string_call(t, "insert", { 1, "x" }), "axbcd"));
	EXPECT_TRUE(SameVariant(t, "abcd"));
}

TEST(VariantCallString, FormatTakesAnyValue) {
	Variant s = "{0}+{1}";
	// The placeholders are positions in the array: {0} takes the first value and {1} the second.
	Array values;
	values.push_back(1);
	values.push_back(2);
	EXPECT_TRUE(SameVariant(variant_call_string_call(s, "format", { values }), "1+2"));

	Variant custom = "$0 $1";
	// The second argument is the placeholder pattern, in which the underscore stands for the key.
	// With $_ the keys 0 and 1 are looked for as $0 and $1.
	EXPECT_TRUE(SameVariant(variant_call_string_call(custom, "format", { values, "$_" }), "1 2"));

	// Neither an Array nor a Dictionary: reported by format, text unchanged.
	Variant result;
	EXPECT_REPORT(result = variant_call_string_call(s, "format", { 5 }), "Invalid type: use Array or Dictionary.");
	EXPECT_TRUE(SameVariant(result, "{0}+{1}"));
}

TEST(VariantCallString, BadIndexesAreReportedByTheOperation) {
	Variant s = "abc";
	Variant result;
	::tandu_test::ReportCapture capture;
	// Index 10 lies outside a text of three characters. The call still counts as successful, with
	// one report and 0 as the result. Only the number of reports is compared, not their text.
	result = variant_call_string_call(s, "ord_at", { 10 });
	EXPECT_EQ(capture.reports.size(), 1u);
	EXPECT_TRUE(SameVariant(result, 0));
}

TEST(VariantCallString, EveryRowIsConst) {
	List<MethodInfo> list;
	Variant("").get_method_list(&list);
	// The exact counts make an added or removed row fail here, so they must be updated with the
	// table. The counts by arguments must sum to the same number: 35 + 21 + 12 + 2 = 70.
	ASSERT_EQ(list.size(), 70);
	int with_defaults = 0;
	int by_argument_count[4] = {};
	for (const List<MethodInfo>::Element *E = list.front(); E; E = E->next()) {
		// Guards the array index on the next line, which has room for 0 to 3 arguments. It has to
		// stop the test rather than only record a failure.
		ASSERT_LT(E->get().args.size(), 4);
		by_argument_count[E->get().args.size()]++;
		// The flag does not mean that the value stays the same: erase carries it too.
		EXPECT_TRUE(E->get().flags & METHOD_FLAG_CONST) << utf8(E->get().name);
		EXPECT_TRUE(Variant::is_method_const(Variant::STRING, StringName(E->get().name)));
		if (!E->get().default_args.empty()) {
			with_defaults++;
		}
	}
	EXPECT_EQ(with_defaults, 10);
	EXPECT_EQ(by_argument_count[0], 35);
	EXPECT_EQ(by_argument_count[1], 21);
	EXPECT_EQ(by_argument_count[2], 12);
	EXPECT_EQ(by_argument_count[3], 2);

	bool has_return = false;
	EXPECT_EQ(Variant::get_method_return_type(Variant::STRING, StringName("bigrams"), &has_return), Variant::POOL_STRING_ARRAY);
	EXPECT_TRUE(has_return);
	EXPECT_EQ(Variant::get_method_return_type(Variant::STRING, StringName("split_floats")), Variant::POOL_REAL_ARRAY);
	EXPECT_EQ(Variant::get_method_return_type(Variant::STRING, StringName("to_utf8")), Variant::POOL_BYTE_ARRAY);
	EXPECT_EQ(Variant::get_method_return_type(Variant::STRING, StringName("similarity")), Variant::REAL);

	// The list holds only the arguments that have a default, not one entry for each argument.
	// rfind takes a text and a start, and just the start appears, with -1 for a search from the
	// end.
	Vector<Variant> defaults = Variant::get_method_default_arguments(Variant::STRING, StringName("rfind"));
	ASSERT_EQ(defaults.size(), 1);
	EXPECT_TRUE(SameVariant(defaults[0], -1));
	defaults = Variant::get_method_default_arguments(Variant::STRING, StringName("is_valid_hex_number"));
	ASSERT_EQ(defaults.size(), 1);
	EXPECT_TRUE(SameVariant(defaults[0], false));
}

// The percent and placeholder formatters read real values.
TEST(VariantCallString, FormattersOverValues) {
	Array values;
	values.push_back(5);
	values.push_back("x");
	values.push_back(2.5);
	// Starts as true so that the false expected after a good format must have been written by
	// sprintf.
	bool error = true;
	EXPECT_EQ(utf8(String("%d-%s-%.1f").sprintf(values, &error)), "5-x-2.5");
	EXPECT_FALSE(error);

	// Four placeholders meet three values. The result is then the error message itself, not a
	// partly filled text.
	EXPECT_EQ(utf8(String("%s %s %s %s").sprintf(values, &error)), "not enough arguments for format string");
	EXPECT_TRUE(error);

	// Decimals at every digit count and both ends of the range, and
	// strings and other values beside them, as the C library prints them.
	const int64_t numbers[] = { 0, 7, -7, 10, 99, 100, -101, 999, 1000, 123456, 199999, 1000000000,
		INT64_C(12345678901234567), INT64_MAX, INT64_MIN };
	for (int64_t n : numbers) {
		Array row;
		row.push_back(n);
		row.push_back("x");
		row.push_back(Vector2(1, 2));
		row.push_back(n);
		row.push_back("x");
		char expected[128];
		// The vector's text comes from the same String conversion, so only its place in the line
		// is tested, not its format. %-3s pads x on the right to three characters. The longest
		// number has 20 characters and appears twice, which fits the buffer.
		snprintf(expected, sizeof(expected), "%lld:%s|%s|%lld|%-3s|", (long long)n, "x", utf8(String(Variant(Vector2(1, 2)))).c_str(), (long long)n, "x");
		EXPECT_EQ(utf8(String("%d:%s|%s|%d|%-3s|").sprintf(row, &error)), expected) << n;
		EXPECT_FALSE(error);
	}

	// Pairs of key and value in an array name their placeholders.
	Array pairs;
	Array pair;
	pair.push_back("who");
	pair.push_back("world");
	pairs.push_back(pair);
	EXPECT_EQ(utf8(String("hello {who}").format(pairs)), "hello world");
}
