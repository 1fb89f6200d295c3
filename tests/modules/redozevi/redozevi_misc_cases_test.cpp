// The text, name, path and handle entries that take raw C text, wide text,
// byte buffers or out-parameters, called from a C library through their
// slots (tests/data/redozevi/misc_cases_library.c); each outcome equals the
// engine's own.

#include "core/array.h"
#include "core/dictionary.h"
#include "core/node_path.h"
#include "core/rid.h"
#include "core/string_name.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "modules/redozevi/redozevi_api.h"

#include "redozevi_test_support.h"
#include "support/string_test_util.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// The callback signature has no room for a context pointer, so the recorder finds its map here. It
// points at a local of the test and is set only around the call into the library; calling the
// recorder at any other time would dereference null.
std::map<std::string, Variant> *misc_cases_recorded = nullptr;

// Results are keyed by name, and a second result under the same name replaces the first. The key
// is a std::string copy, so it outlives the library whose text it came from.
void misc_cases_record(const char *p_name, const tandu_variant *p_value) {
	(*misc_cases_recorded)[p_name] = redozevi_value<Variant>(p_value);
}

// Copies the parts one by one into an Array, since a typed Vector has to become a Variant to stand
// in the expected table.
template <class T>
Array misc_cases_array(const Vector<T> &p_parts) {
	Array array;
	for (int i = 0; i < p_parts.size(); i++) {
		array.push_back(p_parts[i]);
	}
	return array;
}

TEST(RedozeviMiscCases, RawTextNamePathAndHandleEntriesAnswerAsTheEngine) {
	tandu_test::TempDir dir;
	const std::string library = redozevi_test::build_library(dir.path(), "misc_cases_library.c", "libmisc_cases.so");
	ASSERT_FALSE(library.empty());
	// RTLD_NOW resolves every symbol at load, so an unresolved one fails the assertion below with
	// dlerror's text instead of stopping the run in the middle of the cases.
	void *handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
	ASSERT_NE(handle, nullptr) << dlerror();
	// dlsym returns an untyped address, so the compiler cannot check this signature against the C
	// function; the two must be changed together.
	typedef void (*CasesFunc)(const tandu_core_api_struct *, void (*)(const char *, const tandu_variant *));
	CasesFunc cases = reinterpret_cast<CasesFunc>(dlsym(handle, "misc_cases"));
	ASSERT_NE(cases, nullptr);
	std::map<std::string, Variant> recorded;
	misc_cases_recorded = &recorded;
	{
		// The capture lives only for the library's call; the engine calls that build the expected
		// values run after it has ended.
		tandu_test::ReportCapture reports;
		cases(&api_struct, misc_cases_record);
	}
	misc_cases_recorded = nullptr;
	dlclose(handle);

	// The hex row reads only the first four bytes, while md5 is given no length and needs all 16
	// of a digest.
	static const uint8_t digest[16] = { 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff };
	const double wide_value = String::to_double(L"42.5 rest");
	// The bytes c3 a9 are one character, é, so the text has 8 characters and é is at index 3, the
	// one the extended ascii row reads.
	String cafe = String::utf8("caf\xc3\xa9 bar");
	String parsed;
	const int parse_failed = parsed.parse_utf8("\xc3\xa9t\xc3\xa9");
	// The length counts bytes: 3 covers é (two bytes) and t. Both parses write the same string, so
	// the "string/parsed" row shows what the second one left.
	const int parse_with_len_failed = parsed.parse_utf8("\xc3\xa9t\xc3\xa9", 3);
	// One dictionary serves both format rows: the default pattern matches the names in braces,
	// while "<_>" matches <name>.
	Dictionary values;
	values["name"] = "tandu";
	values["count"] = 3;
	Vector<String> keys;
	keys.push_back("x");
	keys.push_back("b");
	// Starts at -1, so an index that was never written shows. Here "b" is at position 1 of "abc"
	// and is also key 1; a search from 2 has only "c" left and matches neither key.
	int key = -1;
	const int found_key = String("abc").findmk(keys, 0, &key);
	Array key_array;
	key_array.push_back("x");
	key_array.push_back("b");
	// "b" is handed to %d, which wants a number, so this pair of rows covers the failure flag as
	// well as the text.
	bool failed = false;
	const String sprintf_result = String("%s is %d").sprintf(key_array, &failed);
	// "1,2;;3" has an empty piece between the semicolons, which is what tells the rows that allow
	// empty pieces from those that don't.
	Vector<String> splitters;
	splitters.push_back(",");
	splitters.push_back(";");
	// The edit goes to a copy because the ascii rows still read cafe. Index 5 is just past the
	// space, so the erase row expects "bar".
	String edited = cafe;
	edited[0] = 'C';
	// Three names and two subnames, so index 1 picks "a" and "d", neither of them the first.
	const NodePath path("/root/a/b:c:d");

	struct Case {
		const char *name;
		Variant engine;
	} expected[] = {
		{ "string/hex_encode_buffer", String::hex_encode_buffer(digest, 4) },
		{ "string/md5", String::md5(digest) },
		{ "string/char_to_double", String::to_double("3.25x") },
		{ "string/char_to_int", String::to_int("-17 apples") },
		{ "string/wchar_to_int", String::to_int(L"99") },
		{ "string/char_to_int_with_len", String::to_int("123456", 4) },
		{ "string/char_to_int64_with_len", String::to_int(L"9876543210", 10) },
		{ "string/unicode_char_to_double", wide_value },
		{ "string/unicode_char_to_double_end", 4 }, // "42.5" read, up to the space.
		{ "string/hash_chars", (int64_t)String::hash("tandu") },
		{ "string/hash_chars_with_len", (int64_t)String::hash("tandu!", 5) },
		{ "string/hash_utf8_chars", (int64_t)String(L"tandu").hash() },
		{ "string/hash_utf8_chars_with_len", (int64_t)String(L"tandu!", 5).hash() },
		{ "string/ascii", cafe.ascii().length() },
		{ "string/ascii_extended", (uint8_t)cafe.ascii(true).get_data()[3] },
		{ "string/operator_index", edited + edited },
		{ "string/erase", edited.substr(5, edited.length() - 5) },
		{ "string/parse_utf8", parse_failed },
		{ "string/parse_utf8_with_len", parse_with_len_failed },
		{ "string/parsed", parsed },
		{ "string/format", String("{name} has {count} | <name>").format(values) },
		{ "string/format_with_custom_placeholder", String("{name} has {count} | <name>").format(values, "<_>") },
		{ "string/findmk", String("abc").findmk(keys) },
		{ "string/findmk_from", String("abc").findmk(keys, 2) },
		{ "string/findmk_from_in_place", found_key },
		{ "string/findmk_key", key },
		{ "string/bigrams", misc_cases_array(String("abc").bigrams()) },
		{ "string/sprintf", sprintf_result },
		{ "string/sprintf_failed", (int)failed },
		{ "string/split_floats_mk", misc_cases_array(String("1,2;;3").split_floats_mk(splitters, false)) },
		{ "string/split_floats_mk_allows_empty", misc_cases_array(String("1,2;;3").split_floats_mk(splitters, true)) },
		{ "string/split_ints_mk", misc_cases_array(String("1,2;;3").split_ints_mk(splitters, false)) },
		{ "string/split_ints_mk_allows_empty", misc_cases_array(String("1,2;;3").split_ints_mk(splitters, true)) },
		{ "name/operator_equal", 1 },
		{ "name/operator_less", 0 },
		{ "name/same_pointer", 1 },
		{ "name/same_hash", 1 },
		{ "name/get_name", "jump" },
		{ "path/as_string", String(path) },
		{ "path/is_absolute", (int)path.is_absolute() },
		{ "path/get_name_count", path.get_name_count() },
		{ "path/get_name", String(path.get_name(1)) },
		{ "path/get_subname_count", path.get_subname_count() },
		{ "path/get_subname", String(path.get_subname(1)) },
		{ "path/get_concatenated_subnames", String(path.get_concatenated_subnames()) },
		{ "path/is_empty", (int)path.is_empty() },
		{ "path/operator_equal", 1 },
		{ "path/get_as_property_path", String(path.get_as_property_path()) },
		{ "rid/get_id", 0 },
		{ "rid/operator_equal", 1 },
		{ "rid/operator_less", 0 },
	};
	// Catches results the library recorded beyond the table, which the loop below would never look
	// up.
	EXPECT_EQ(recorded.size(), sizeof(expected) / sizeof(expected[0]));
	for (const Case &c : expected) {
		auto found = recorded.find(c.name);
		// Must stop the test here, as the next line dereferences the iterator.
		ASSERT_NE(found, recorded.end()) << c.name;
		// Both sides are compared as text, which lets one loop cover numbers, strings and arrays;
		// this is why the flags above are cast to int.
		EXPECT_EQ(tandu_test::u8(String(found->second)), tandu_test::u8(String(c.engine))) << c.name;
	}
}

} // namespace
