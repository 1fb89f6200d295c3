#include "core/io/json.h"

#include "core/os/memory.h"

#include "support/test_os.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string json_utf8(const String &p_text) {
	return std::string(p_text.utf8().get_data());
}

struct Parsed {
	Error error = OK;
	Variant value;
	std::string message;
	int line = -1;
};

// p_text with each "@" made a NUL, which a C string cannot carry.
String with_nuls(const char *p_text) {
	String text = p_text;
	for (int i = 0; i < text.length(); i++) {
		if (text[i] == '@') {
			text.set(i, 0);
		}
	}
	return text;
}

Parsed parse(const String &p_text) {
	Parsed p;
	String message = "(none)";
	p.value = String("untouched");
	p.error = JSON::parse(p_text, p.value, message, p.line);
	p.message = json_utf8(message);
	return p;
}

Parsed parse(const char *p_text) {
	return parse(String::utf8(p_text));
}

TEST(JSON, ParsesValues) {
	Parsed p = parse("[1, 2]");
	ASSERT_EQ(p.error, OK);
	Array a = p.value;
	ASSERT_EQ(a.size(), 2);
	EXPECT_EQ(a[0].get_type(), Variant::REAL);
	EXPECT_EQ(double(a[1]), 2.0);

	p = parse("{\"a\": 1}");
	ASSERT_EQ(p.error, OK);
	Dictionary d = p.value;
	EXPECT_EQ(d.size(), 1);
	EXPECT_EQ(d["a"].get_type(), Variant::REAL);

	struct Case {
		const char *text;
		Variant expected;
	};
	const Case cases[] = {
		{ "true", true },
		{ "false", false },
		{ "null", Variant() },
		{ "\"a\"", String("a") },
		{ "-12.5e1", -125.0 },
		{ "1 2", 1.0 }, // Text after the first value is ignored.
		{ "-", 0.0 }, // A lone minus reads as 0 and consumes nothing.
		{ "  \n\t 7", 7.0 },
		{ "\"\\u00e9\"", String::chr(233) },
		{ "\"\\q\\/\\\\\\\"\"", String("q/\\\"") },
		{ "\"\\b\\f\\n\\r\\t\"", String("\b\f\n\r\t") },
		// A surrogate pair in two escapes is one character: text from a
		// web service that escapes emoji so reads whole.
		{ "\"\\ud83d\\ude00\"", String::chr(0x1F600) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		Parsed r = parse(c.text);
		ASSERT_EQ(r.error, OK) << r.message;
		EXPECT_EQ(r.value.get_type(), c.expected.get_type());
		EXPECT_TRUE(r.value == c.expected);
	}
}

TEST(JSON, LenientForms) {
	Parsed p = parse("[1,]");
	ASSERT_EQ(p.error, OK);
	EXPECT_EQ(Array(p.value).size(), 1);

	p = parse("{\"a\":1,}");
	ASSERT_EQ(p.error, OK);
	EXPECT_EQ(Dictionary(p.value).size(), 1);

	p = parse("{} x");
	ASSERT_EQ(p.error, OK);
	EXPECT_EQ(Dictionary(p.value).size(), 0);

	// A repeated key keeps its first place and takes the last value.
	p = parse("{\"a\":1,\"b\":2,\"a\":3}");
	ASSERT_EQ(p.error, OK);
	EXPECT_EQ(JSON::print(p.value), String("{\"a\":3,\"b\":2}"));

	// A raw line feed inside a string is kept and counted.
	p = parse("[\"a\nb\", x]");
	EXPECT_EQ(p.error, ERR_PARSE_ERROR);
	EXPECT_EQ(p.line, 1);
}

TEST(JSON, ErrorsCarryTheirMessageAndLine) {
	struct Case {
		const char *text;
		const char *message;
		int line;
	};
	const Case cases[] = {
		{ "", "(none)", 0 },
		{ "[1", "(none)", 0 },
		{ "{\"a\":", "(none)", 0 },
		{ "[1 ", "Expected ','", 0 },
		{ "[-]", "Expected ','", 0 },
		{ "tru", "Expected 'true','false' or 'null', got 'tru'.", 0 },
		{ "a", "Expected 'true','false' or 'null', got 'a'.", 0 },
		{ "[,]", "Expected value, got ','.", 0 },
		{ "]", "Expected value, got ']'.", 0 },
		{ "{1:2}", "Expected key", 0 },
		{ "{\"a\" 1}", "Expected ':'", 0 },
		{ "{\"a\":1 \"b\":2}", "Expected '}' or ','", 0 },
		{ "\"abc", "Unterminated String", 0 },
		{ "\"abc\\", "Unterminated String", 0 },
		{ "\"\\u12", "Unterminated String", 0 },
		{ "\"\\u12G4\"", "Malformed hex constant in string", 0 },
		{ "[\n\n@]", "Unexpected character.", 2 },
		{ "{\n\"a\":\n1\n\n,,}", "Expected key", 4 },
		{ "[\"x\ny\"\n,tru]", "Expected 'true','false' or 'null', got 'tru'.", 2 },
		// What stands where a comma belongs is read whole first: its own
		// fault comes before the missing comma.
		{ "[1 \"abc", "Unterminated String", 0 },
		{ "[1 \"a\nb\" 2]", "Expected ','", 1 },
		{ "[true tru]", "Expected ','", 0 },
		{ "{\"a\":1 \"b", "Unterminated String", 0 },
		{ "{\"a\":[1,{\"b\":nul}]}", "Expected 'true','false' or 'null', got 'nul'.", 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		Parsed p = parse(c.text);
		EXPECT_EQ(p.error, ERR_PARSE_ERROR);
		EXPECT_EQ(p.message, c.message);
		EXPECT_EQ(p.line, c.line);
		// A failed parse leaves the result alone.
		EXPECT_TRUE(p.value == Variant(String("untouched")));
	}
}

// Arrays and objects nested in each other in every order, with repeated keys
// at each level, read to the same structure they print back as.
TEST(JSON, NestedContainersKeepTheirElementsAndOrder) {
	struct Case {
		const char *text;
		const char *printed;
	};
	const Case cases[] = {
		{ "[[1,[2,3],4],{\"k\":[5,{\"m\":6}],\"n\":7},8]", "[[1,[2,3],4],{\"k\":[5,{\"m\":6}],\"n\":7},8]" },
		{ "{\"a\":[1,{\"b\":[2],\"b\":[3,4]},[]],\"c\":{},\"a\":{\"x\":[[]]}}", "{\"a\":{\"x\":[[]]},\"c\":{}}" },
		{ "[{},[],{\"\":\"\"},[\"\"],null,[null,[null]]]", "[{},[],{\"\":\"\"},[\"\"],null,[null,[null]]]" },
		{ "{\"k\":{\"k\":{\"k\":1},\"j\":2},\"j\":[{\"k\":3}]}", "{\"k\":{\"k\":{\"k\":1},\"j\":2},\"j\":[{\"k\":3}]}" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		Parsed p = parse(c.text);
		ASSERT_EQ(p.error, OK) << p.message;
		EXPECT_EQ(json_utf8(JSON::print(p.value)), c.printed);
	}
}

// A fault deep inside nested arrays and objects leaves nothing behind: the
// values read so far at every level are freed with the parse.
TEST(JSON, AFailedParseFreesWhatItRead) {
	const char *texts[] = {
		"[1,\"two\",[3,{\"four\":[\"five\",{\"six\":tru}]}]]",
		"{\"a\":[\"b\",{\"c\":\"d\",\"e\":[1,2,\"unterminated]}]}",
		"[[[[\"x\",\"y\"],[\"z\"]],{\"k\":\"v\"}],",
	};
	for (const char *text : texts) {
		SCOPED_TRACE(text);
		std::string bytes = text;
		Variant result = String("untouched");
		String message;
		int line;
		uint64_t before = Memory::get_alloc_count();
		EXPECT_EQ(JSON::parse_utf8(bytes.data(), (int)bytes.size(), result, message, line), ERR_PARSE_ERROR);
		message = String();
		EXPECT_EQ(Memory::get_alloc_count(), before);
		EXPECT_TRUE(result == Variant(String("untouched")));
	}
}

// Every number reads as the decimal reader reads its text, to the bit, from
// both the wide text and the bytes: short and long digit runs, points,
// exponents near and past the exactly representable powers of ten, leading
// zeros, negative zero, and texts the reader stops short in.
TEST(JSON, NumbersReadAsTheDecimalReaderReadsThem) {
	std::vector<std::string> texts = { "0", "-0", "-0.0", "007", "1.5", "0.500000", "-0.250000", "123456789012345",
		"1234567890123456", "12345678901234567890", "0.000001234", "1e22", "1e23", "1.5e-22", "1.5e-23", "9007199254740993",
		"1E+05", "1e0005", "2.5e", "1.5.3", "1e-5e3", "100.", "3.14159265358979", "-12.5e1", "1e300", "4e-320" };
	uint32_t state = 12345;
	for (int i = 0; i < 3000; i++) {
		state = state * 1664525u + 1013904223u;
		int digits = 1 + (int)((state >> 8) % 17);
		int point = (int)((state >> 16) % (digits + 1));
		std::string text = (state & 1) ? "-" : "";
		for (int d = 0; d < digits; d++) {
			state = state * 1664525u + 1013904223u;
			if (d == point && d > 0) {
				text += '.';
			}
			text += (char)('0' + (state >> 24) % 10);
		}
		if ((state >> 4) % 3 == 0) {
			text += "e" + std::to_string((int)((state >> 12) % 61) - 30);
		}
		texts.push_back(text);
	}
	for (const std::string &text : texts) {
		SCOPED_TRACE(text);
		std::string array = "[" + text + "]";
		String wide = String::utf8(text.c_str());
		const double expected = String::to_double(wide.ptr());
		Parsed from_text = parse(array.c_str());
		Variant from_bytes;
		String message;
		int line;
		Error bytes_error = JSON::parse_utf8(array.data(), (int)array.size(), from_bytes, message, line);
		if (from_text.error != OK) {
			// A text the reader stops short in leaves the rest to fail.
			EXPECT_EQ(bytes_error, from_text.error);
			EXPECT_EQ(json_utf8(message), from_text.message);
			continue;
		}
		ASSERT_EQ(bytes_error, OK);
		const double read[] = { double(Array(from_text.value)[0]), double(Array(from_bytes)[0]) };
		for (double value : read) {
			EXPECT_EQ(memcmp(&value, &expected, sizeof(double)), 0) << value << " against " << expected;
		}
	}
}

// Strings of every length up to past the shared ones, repeated, and near
// twins (one byte changed at the start, across the eight-byte boundary, at
// the end) as keys and values: the bytes read the same strings as the wide
// text, each its own, also at the very end of an exactly sized buffer.
TEST(JSON, RepeatedAndNearlyEqualStringsStayApart) {
	std::vector<std::string> strings;
	for (int length = 1; length <= 40; length++) {
		std::string base;
		for (int i = 0; i < length; i++) {
			base += (char)('a' + (i * 7 + length) % 26);
		}
		strings.push_back(base);
		for (int at : { 0, 7, 8, length - 1 }) {
			if (at < length) {
				std::string twin = base;
				twin[at] = (char)(twin[at] == 'Z' ? 'Y' : 'Z');
				strings.push_back(twin);
			}
		}
	}
	std::string text = "[";
	for (int round = 0; round < 2; round++) {
		for (const std::string &s : strings) {
			text += "{\"" + s + "\":\"" + s + "\",\"k\":\"" + s + "x\"},";
		}
	}
	text.back() = ']';
	Parsed wide = parse(text.c_str());
	ASSERT_EQ(wide.error, OK) << wide.message;
	Variant bytes;
	String message;
	int line;
	ASSERT_EQ(JSON::parse_utf8(text.data(), (int)text.size(), bytes, message, line), OK);
	EXPECT_EQ(json_utf8(JSON::print(bytes)), text);
	EXPECT_EQ(JSON::print(bytes), JSON::print(wide.value));

	for (const std::string &s : strings) {
		std::string quoted = "\"" + s + "\"";
		std::unique_ptr<char[]> exact(new char[quoted.size()]);
		memcpy(exact.get(), quoted.data(), quoted.size());
		Variant value;
		ASSERT_EQ(JSON::parse_utf8(exact.get(), (int)quoted.size(), value, message, line), OK);
		EXPECT_EQ(json_utf8(value), s);
	}
}

TEST(JSON, NestingIsBounded) {
	std::string ok(JSON::JSON_MAX_DEPTH, '[');
	ok += std::string(JSON::JSON_MAX_DEPTH, ']');
	EXPECT_EQ(parse(ok.c_str()).error, OK);

	std::string deep(100000, '[');
	Parsed p = parse(deep.c_str());
	EXPECT_EQ(p.error, ERR_PARSE_ERROR);
	EXPECT_EQ(p.message, "Too many nested arrays and objects");

	std::string objects;
	for (int i = 0; i < 100000; i++) {
		objects += "{\"a\":";
	}
	EXPECT_EQ(parse(objects.c_str()).error, ERR_PARSE_ERROR);
}

TEST(JSON, Prints) {
	Dictionary d;
	d["a"] = 1;
	EXPECT_EQ(JSON::print(d), String("{\"a\":1}"));
	EXPECT_EQ(JSON::print(d, "\t"), String("{\n\t\"a\": 1\n}"));

	EXPECT_EQ(JSON::print(Dictionary()), String("{}"));
	EXPECT_EQ(JSON::print(Dictionary(), "  "), String("{\n\n}"));
	EXPECT_EQ(JSON::print(Array()), String("[]"));
	EXPECT_EQ(JSON::print(Array(), "  "), String("[\n\n]"));

	Array inner;
	inner.push_back(true);
	inner.push_back(Variant());
	Dictionary nested;
	nested["b"] = inner;
	nested["a"] = 0.25;
	EXPECT_EQ(JSON::print(nested, " "), String("{\n \"b\": [\n  true,\n  null\n ],\n \"a\": 0.25\n}"));
	EXPECT_EQ(JSON::print(nested, "", true), String("{\"a\":0.25,\"b\":[true,null]}"));

	struct Case {
		Variant value;
		const char *text;
	};
	PoolVector<uint8_t> bytes;
	bytes.push_back(1);
	bytes.push_back(2);
	PoolVector<int> ints;
	ints.push_back(3);
	PoolVector<String> strings;
	strings.push_back("s");
	Dictionary int_key;
	int_key[1] = "x";
	const Case cases[] = {
		{ 2.0, "2" },
		{ 1e20, "100000000000000000000" },
		{ 0.0000001, "0" },
		{ int64_t(-9007199254740993LL), "-9007199254740993" },
		// The string's escapes are json_escape's, but a vertical tab and a
		// NUL as \u escapes; other control characters as they are.
		{ String("say \"hi\"\\\n\t\v"), "\"say \\\"hi\\\"\\\\\\n\\t\\u000b\"" },
		{ with_nuls("a@b"), "\"a\\u0000b\"" },
		{ String("\x01"), "\"\x01\"" },
		{ Vector2(1, 2), "\"(1, 2)\"" },
		{ ints, "[3]" },
		{ strings, "[\"s\"]" },
		{ int_key, "{\"1\":\"x\"}" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(json_utf8(JSON::print(c.value)), c.text);
	}

	// A byte array is quoted text, not an array.
	EXPECT_EQ(JSON::print(bytes), "\"" + String(Variant(bytes)).json_escape() + "\"");

	// Every control character reads back as itself, a vertical tab and a NUL
	// too (the reader still takes a written \v for the letter v).
	const String controls = with_nuls("\v\x01@\x1f");
	Parsed p = parse(JSON::print(controls));
	EXPECT_EQ(p.error, OK) << p.message;
	EXPECT_TRUE(p.value == Variant(controls));
	p = parse("\"\\v\"");
	EXPECT_TRUE(p.value == Variant(String("v")));
}

TEST(JSON, PrintingSelfHoldingValuesStops) {
	Array self;
	self.push_back(1);
	self.push_back(self);
	self.push_back(self);
	String text;
	EXPECT_REPORT(text = JSON::print(self), "JSON::print: values nest deeper than the limit (or hold themselves); the rest prints as null.");
	EXPECT_TRUE(text.begins_with("[1,[1,[1,"));
	// Past the limit, every further copy of the array is cut at once.
	EXPECT_TRUE(text.ends_with("null],null],null]")) << json_utf8(text.substr(text.length() - 40, 40));
	EXPECT_LT(text.length(), 10000);
	self.clear(); // Break the cycle so the array can be freed.
}

TEST(JSON, RoundTrips) {
	const char *text = "{\"name\":\"caf\xC3\xA9\",\"list\":[1,2.5,-3,true,false,null,{\"deep\":[[]]}],\"empty\":{}}";
	Parsed p = parse(text);
	ASSERT_EQ(p.error, OK);
	EXPECT_EQ(json_utf8(JSON::print(p.value)), text);
	Parsed again = parse(JSON::print(p.value, "\t"));
	ASSERT_EQ(again.error, OK);
	EXPECT_EQ(json_utf8(JSON::print(again.value)), text);
}

// The JSON test suite's parsing files, each with the result the engine's
// lenient rules give it (decided once and kept in tests/data): "ok",
// "error", or "bad-utf8" for files whose bytes are no UTF-8 text at all.
// None may crash or hang.
TEST(JSON, TestSuiteFiles) {
	std::string dir = tandu_test::data_path("json-test-suite/test_parsing");
	DIR *d = opendir(dir.c_str());
	ASSERT_NE(d, nullptr) << "no JSON test suite at " << dir;
	std::vector<std::string> names;
	while (dirent *e = readdir(d)) {
		std::string n = e->d_name;
		if (n.size() > 5 && n.substr(n.size() - 5) == ".json") {
			names.push_back(n);
		}
	}
	closedir(d);
	std::sort(names.begin(), names.end());

	std::map<std::string, std::string> expected;
	std::ifstream table(tandu_test::data_path("json_test_suite_results.txt"));
	std::string line;
	while (std::getline(table, line)) {
		if (line.empty() || line[0] == '#') {
			continue;
		}
		std::istringstream fields(line);
		std::string name, result;
		fields >> name >> result;
		expected[name] = result;
	}
	ASSERT_FALSE(expected.empty());

	std::string report;
	int y_ok = 0, y_total = 0;
	for (const std::string &n : names) {
		std::string bytes = tandu_test::read_file(dir + "/" + n);
		std::string result;
		{
			tandu_test::ReportCapture quiet;
			String text;
			if (text.parse_utf8(bytes.data(), int(bytes.size()))) {
				result = "bad-utf8";
			} else {
				Variant v;
				String message;
				int err_line;
				result = JSON::parse(text, v, message, err_line) == OK ? "ok" : "error";
			}
		}
		report += n + " " + result + "\n";
		if (n[0] == 'y') {
			y_total++;
			y_ok += result == "ok";
		}
		auto it = expected.find(n);
		if (it == expected.end()) {
			ADD_FAILURE() << n << " is not in the table";
			continue;
		}
		EXPECT_EQ(result, it->second) << n;
	}
	EXPECT_EQ(names.size(), expected.size());
	// Every valid document reads; the lenient reader only adds to that.
	EXPECT_EQ(y_ok, y_total) << report;
}

} // namespace

namespace {

struct JsonOutcome {
	Error error = OK;
	std::string printed;
	std::string message;
	int line = -1;
};

JsonOutcome json_outcome(Error p_error, const Variant &p_value, const String &p_message, int p_line) {
	JsonOutcome o;
	o.error = p_error;
	o.printed = json_utf8(JSON::print(p_value, "", false));
	o.message = json_utf8(p_message);
	o.line = p_line;
	return o;
}

// The byte reader against the wide reader over the decoded text, its oracle.
void json_expect_same_parse(const std::string &p_bytes, int p_len) {
	tandu_test::ReportCapture quiet;
	Variant wide_value = String("untouched"), byte_value = String("untouched");
	String wide_message = "(none)", byte_message = "(none)";
	int wide_line = -1, byte_line = -1;
	Error wide = JSON::parse(String::utf8(p_bytes.data(), p_len), wide_value, wide_message, wide_line);
	Error bytes = JSON::parse_utf8(p_bytes.data(), p_len, byte_value, byte_message, byte_line);
	JsonOutcome a = json_outcome(wide, wide_value, wide_message, wide_line);
	JsonOutcome b = json_outcome(bytes, byte_value, byte_message, byte_line);
	EXPECT_EQ(a.error, b.error);
	EXPECT_EQ(a.printed, b.printed);
	EXPECT_EQ(a.message, b.message);
	EXPECT_EQ(a.line, b.line);
}

} // namespace

TEST(JSON, BytesReadAsTheirDecodedText) {
	const std::string long_number = "[" + std::string(100, '1') + "." + std::string(100, '2') + "e-50,1]";
	const std::string cases[] = {
		"{\"k\":[1,2.5e3,-0.25,true,false,null],\"k\":\"v\",\"caf\xC3\xA9\":\"\xE2\x82\xAC\xF0\x9F\x98\x80\"}",
		"\xEF\xBB\xBF[1]", // A byte-order mark.
		"\"a\\u00e9\xC3\xA9\\n\\\xC3\xA9\"", // Escapes beside wide characters, an escaped wide one.
		"\"\\ud83d\\ude00\\ud83d x\\ude00\"", // Pairs and lone halves.
		"\"\\u0000\"", "[\"\\u12\xC3\xA9\"]", "[1 \xC3\xA9]", "\xC3\xA9",
		"\"\xF8\x80\x80\x80\x80\"", "[1,\xF8\x80\x80\x80\x80]", "[\xF8\x80\x80\x80\x8A 2]", // Five-byte forms.
		"[\"\xF8\x87\xBF\xBF\xBF\"]", "\"\xFC\x80\x80\x80\x80\xA2\"", "[\xFC\x80\x80\x80\x80\x8A 2]", // Overlong five and six.
		"\"\xF8\x88\x80\x80\x80\"", "\"\xFD\xBF\xBF\xBF\xBF\xBF\"", "\"\xE0\x80\xA2\"", // Past Unicode, overlong three.
		"[\"\xC3\"]", "[\"\xC0\x80\"]", "\"\xED\xA0\x80\"", "\"\xF4\x90\x80\x80\"", "[\x80]", // No UTF-8.
		"[\"a\nb\", x]", "{\n\"a\":\n1\n\n,,}", "tru", "", "   ", "-", "[-]", "1e", "1e+",
		long_number, "{\"a\":1 \"b\":2}", "\"abc\\", "[1.5e99999]",
	};
	for (const std::string &c : cases) {
		SCOPED_TRACE(c);
		json_expect_same_parse(c, (int)c.size());
		json_expect_same_parse(c, -1);
	}
	// The length ends the text even in the middle of a number or before a NUL.
	json_expect_same_parse("[12]", 2);
	json_expect_same_parse("123", 2);
	json_expect_same_parse(std::string("[1,\0 2]", 7), 7);
	json_expect_same_parse(std::string("\"a\0b\"", 5), 5);
	// Long ASCII runs with a NUL, a wide character or a broken sequence
	// inside or just past them.
	const std::string runs[] = {
		std::string("[\"abcdefghijklm\0nopq\"]", 22),
		"[\"abcdefghijklmnop\xC3\xA9qrstuvwxyz\"]",
		"[\"abcdefghijklmnop\xC3\xA9qrstuvwxyz\xC3\"]",
		"[\"abcdefghijklmno\xE2\x82\"]",
	};
	for (const std::string &r : runs) {
		SCOPED_TRACE(r);
		json_expect_same_parse(r, (int)r.size());
		json_expect_same_parse(r, -1);
		json_expect_same_parse(r, 13);
	}

	std::string dir = tandu_test::data_path("json-test-suite/test_parsing");
	DIR *d = opendir(dir.c_str());
	ASSERT_NE(d, nullptr);
	int files = 0;
	while (dirent *e = readdir(d)) {
		std::string n = e->d_name;
		if (n.size() > 5 && n.substr(n.size() - 5) == ".json") {
			SCOPED_TRACE(n);
			std::string bytes = tandu_test::read_file(dir + "/" + n);
			json_expect_same_parse(bytes, (int)bytes.size());
			files++;
		}
	}
	closedir(d);
	EXPECT_GT(files, 100);
}

// Bytes that are no UTF-8 text never read as a document: an overlong form
// would otherwise carry a quote, a NUL or a line feed that the text hides.
TEST(JSON, BytesThatAreNotUtf8AreRefused) {
	const std::string cases[] = {
		"\"\xF8\x80\x80\x80\x80\"", "\"\xF8\x80\x80\x80\x8A\"", "\"\xFC\x80\x80\x80\x80\xA2\"",
		"\"\xF8\x87\xBF\xBF\xBF\"", "\"\xC0\xA2\"", "\"\xE0\x80\xA2\"", "\"\xF0\x80\x80\xA2\"",
		"\"\xED\xA0\x80\"", "\"\xF4\x90\x80\x80\"", "\"\xF8\x88\x80\x80\x80\"",
	};
	for (const std::string &c : cases) {
		SCOPED_TRACE(c);
		tandu_test::ReportCapture quiet;
		Variant value = String("untouched");
		String message;
		int line = -1;
		EXPECT_NE(JSON::parse_utf8(c.data(), (int)c.size(), value, message, line), OK);
		EXPECT_EQ(value, Variant(String("untouched"))); // Nothing read.
	}
}

TEST(JSON, PrintsUtf8AsTheEncodedText) {
	Array list;
	list.push_back(String::utf8("caf\xC3\xA9 \xF0\x9F\x98\x80"));
	String pair;
	pair += (CharType)0xD83D;
	pair += (CharType)0xDE00;
	String lone;
	lone += (CharType)0xD83D;
	lone += (CharType)'"';
	lone += (CharType)0xDE00;
	lone += (CharType)0x110000;
	lone += (CharType)-5;
	lone += (CharType)0xD83D;
	list.push_back(pair);
	list.push_back(lone);
	list.push_back(Vector2(0.5, -2));
	Dictionary d;
	d[pair] = lone;
	d[1.5] = list;
	d[String("\x01\t")] = int64_t(INT64_MIN);
	String odd_indent;
	odd_indent += (CharType)0xDE00;
	odd_indent += (CharType)0xD83D;
	for (const String &indent : { String(), String("\t"), odd_indent }) {
		for (bool sort : { false, true }) {
			CharString wide = JSON::print(d, indent, sort).utf8();
			CharString bytes = JSON::print_utf8(d, indent, sort);
			ASSERT_EQ(bytes.size(), wide.size());
			EXPECT_EQ(memcmp(bytes.ptr(), wide.ptr(), wide.size()), 0) << wide.get_data();
		}
	}
}

// Numbers print as itos and rtos write them; the printer's own fast forms
// are checked against those over every magnitude and near every tie.
TEST(JSON, NumbersPrintAsTheNumberFormatters) {
	std::vector<double> reals = { 0.0, -0.0, 0.5, 2.0, 100.0, 1e-7, -1e-7, 5e-7, 4.9999999e-7, 0.0000015, 0.0000025,
		1.0000005, 2.5e-7, 7999999.9999995, 8e6, 1e20, 123456.789, -3.14159265358979, 1.0 / 3.0,
		std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
		std::numeric_limits<double>::denorm_min(), 4503599627370496.5 };
	uint64_t state = 12345;
	for (int i = 0; i < 20000; i++) {
		state = state * 6364136223846793005ULL + 1442695040888963407ULL;
		double unit = (double)(state >> 11) / 9007199254740992.0;
		double magnitude = std::pow(10.0, (int)(state % 15) - 8);
		reals.push_back((i & 1 ? -1 : 1) * unit * magnitude);
		// Values a few units of the last place from a printed half.
		double tie = (double)(state % 100000000) / 1e6 + 5e-7;
		reals.push_back(std::nextafter(tie, (i & 2) ? 0.0 : 1e9));
	}
	for (double r : reals) {
		std::string expected = json_utf8(rtos(r));
		ASSERT_EQ(json_utf8(JSON::print(r)), expected) << r;
		ASSERT_EQ(std::string(JSON::print_utf8(r).get_data()), expected) << r;
	}
	for (int64_t n : { int64_t(0), int64_t(-1), int64_t(7), INT64_MIN, INT64_MAX, int64_t(-1234567890123LL) }) {
		EXPECT_EQ(json_utf8(JSON::print(n)), json_utf8(itos(n)));
	}
}
