// The string entries, called from a C library through their slots: each
// result equals the engine operation's own on the same samples. Generated
// from the entry list beside tests/data/redozevi/string_cases_library.c.

#include "core/array.h"
#include "core/pool_vector.h"
#include "core/ustring.h"
#include "core/variant.h"
#include "modules/redozevi/redozevi_api.h"

#include "redozevi_test_support.h"
#include "support/string_test_util.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// The recording callback takes only a name and a value, with no room for a context pointer, so it
// reaches the test's map through this global. It points at a map only while the library call runs
// and is null before and after.
std::map<std::string, Variant> *string_cases_recorded = nullptr;

// Passed to the library as a plain function pointer. The pointer above is dereferenced unchecked,
// so it must be set before the library runs. The assignment stores a Variant owned by the map, so
// the entry no longer depends on the C value. A name recorded twice keeps just the later value and
// counts once in the size check.
void string_cases_record(const char *p_name, const tandu_variant *p_value) {
	(*string_cases_recorded)[p_name] = redozevi_value<Variant>(p_value);
}

// The engine's split operations give a typed Vector, while the recorded result is a Variant
// compared by type as well as by value. Rebuilding the parts as an Array, in the same order, gives
// both sides the same Variant type. An empty Vector becomes an empty Array.
template <class T>
Array string_cases_array(const Vector<T> &p_parts) {
	Array array;
	for (int i = 0; i < p_parts.size(); i++) {
		array.push_back(p_parts[i]);
	}
	return array;
}

PoolStringArray string_cases_pool(const Vector<String> &p_parts) {
	PoolStringArray pool;
	for (int i = 0; i < p_parts.size(); i++) {
		pool.push_back(p_parts[i]);
	}
	return pool;
}

// The digest buffers come from the engine as Vector<uint8_t>. They are copied byte by byte into
// the pooled form, so that the Variant made from it has a type to compare with the recorded one.
PoolByteArray string_cases_bytes(const Vector<uint8_t> &p_bytes) {
	PoolByteArray pool;
	for (int i = 0; i < p_bytes.size(); i++) {
		pool.push_back(p_bytes[i]);
	}
	return pool;
}

// Pairs the name under which the C library records a result with the engine's own answer. The name
// is the look-up key, so it must match the recorded one to the letter.
struct StringCase {
	const char *name;
	Variant engine;
};

// Compiles the C library, lets it run its cases against the core table, and only then works out
// the engine's answers here. The two sets are joined by name, so the order in which the library
// records them does not matter.
TEST(RedozeviStringCases, EveryStringEntryAnswersAsTheEngine) {
	tandu_test::TempDir dir;
	// The library is built at test time, and a failed build gives an empty path. The assertion
	// stops the test there, before dlopen sees that path.
	const std::string library = redozevi_test::build_library(dir.path(), "string_cases_library.c", "libstring_cases.so");
	ASSERT_FALSE(library.empty());
	// RTLD_NOW resolves undefined functions at load, so a missing symbol fails at the assertion
	// below with dlerror's text instead of in the middle of the cases. RTLD_LOCAL keeps the
	// library's symbols from serving libraries loaded later.
	void *handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
	ASSERT_NE(handle, nullptr) << dlerror();
	// dlsym gives an untyped address and the cast checks nothing, so this type has to agree with
	// the C definition of string_cases: first the table, then the callback.
	typedef void (*CasesFunc)(const tandu_core_api_struct *, void (*)(const char *, const tandu_variant *));
	CasesFunc cases = reinterpret_cast<CasesFunc>(dlsym(handle, "string_cases"));
	ASSERT_NE(cases, nullptr);
	std::map<std::string, Variant> recorded;
	// Has to come before the call to cases, because the callback writes through this pointer at
	// once.
	string_cases_recorded = &recorded;
	{
		tandu_test::ReportCapture reports;
		cases(&api_struct, string_cases_record);
	}
	// The map is a local of this test, so the global is cleared as soon as the library call is
	// over and never outlives what it points to.
	string_cases_recorded = nullptr;
	// The library can go before the comparison: the map's keys are std::string copies of the names
	// and its values are Variants of its own, so the look-ups below need nothing from the
	// library's memory.
	dlclose(handle);

	// These samples must equal the ones the C library uses; a change on one side alone makes the
	// comparisons fail. Most cases use s0, which is 18 characters long with "o" at 4 and 14. s6
	// has four comma-separated parts, one of them empty, so splitting with and without empty parts
	// can differ.
	const String s0 = String::utf8("Hello, tandu world");
	const String s1 = String::utf8("o");
	const String s2 = String::utf8("l");
	const String s3 = String::utf8("res://a/b/../c.png");
	const String s4 = String::utf8("  padded text  ");
	const String s5 = String::utf8("0x1F");
	const String s6 = String::utf8("12,3.5,,7");
	const String s7 = String::utf8(",");
	Array keys;
	keys.push_back(s1);
	keys.push_back(s7);
	// Declared ahead of the table because the engine operations run while its initialisers are
	// evaluated; their reports land in this capture and not in the one that covered the library
	// call.
	tandu_test::ReportCapture reports;
	// Each row computes its expected value on the spot. Character and hash results are cast to
	// int64_t so that they become integer Variants. Paired rows differ in one argument, as in
	// find(s1) and find(s1, 3), to tell apart C entries that lead to one engine method.
	const StringCase expected[] = {
		{ "tandu_string_operator_index_const", Variant((int64_t)(s0[3])) },
		{ "tandu_string_operator_less", Variant(s0 < s1) },
		{ "tandu_string_casecmp_to", Variant(s0.casecmp_to(s1)) },
		{ "tandu_string_nocasecmp_to", Variant(s0.nocasecmp_to(s1)) },
		{ "tandu_string_naturalnocasecmp_to", Variant(s0.naturalnocasecmp_to(s1)) },
		{ "tandu_string_begins_with", Variant(s0.begins_with(s1)) },
		{ "tandu_string_chr", Variant(String::chr(L'a')) },
		{ "tandu_string_ends_with", Variant(s0.ends_with(s1)) },
		{ "tandu_string_hex_to_int", Variant(s5.hex_to_int(true)) },
		{ "tandu_string_hex_to_int_without_prefix", Variant(s5.hex_to_int(false)) },
		{ "tandu_string_is_numeric", Variant(s0.is_numeric()) },
		{ "tandu_string_is_subsequence_of", Variant(s0.is_subsequence_of(s1)) },
		{ "tandu_string_is_subsequence_ofi", Variant(s0.is_subsequence_ofi(s1)) },
		{ "tandu_string_match", Variant(s0.match(s1)) },
		{ "tandu_string_matchn", Variant(s0.matchn(s1)) },
		{ "tandu_string_num", Variant(String::num(2.5)) },
		{ "tandu_string_num_int64", Variant(String::num_int64(255, 3)) },
		{ "tandu_string_num_int64_capitalized", Variant(String::num_int64(255, 3, 1)) },
		{ "tandu_string_num_real", Variant(String::num_real(2.5)) },
		{ "tandu_string_num_scientific", Variant(String::num_scientific(2.5)) },
		{ "tandu_string_num_with_decimals", Variant(String::num(2.5, 3)) },
		{ "tandu_string_similarity", Variant(s0.similarity(s1)) },
		{ "tandu_string_to_double", Variant(s6.to_double()) },
		{ "tandu_string_to_float", Variant(s6.to_float()) },
		{ "tandu_string_to_int", Variant(s5.to_int()) },
		{ "tandu_string_hex_to_int64", Variant(s5.hex_to_int64(false)) },
		{ "tandu_string_hex_to_int64_with_prefix", Variant(s5.hex_to_int64(true)) },
		{ "tandu_string_to_int64", Variant(s5.to_int64()) },
		{ "tandu_string_char_lowercase", Variant((int64_t)(String::char_lowercase(L'a'))) },
		{ "tandu_string_char_uppercase", Variant((int64_t)(String::char_uppercase(L'a'))) },
		{ "tandu_string_ord_at", Variant((int64_t)(s0.ord_at(3))) },
		{ "tandu_string_hash", Variant((int64_t)(s0.hash())) },
		{ "tandu_string_hash64", Variant((int64_t)(s0.hash64())) },
		{ "tandu_string_md5_buffer", Variant(string_cases_bytes(s0.md5_buffer())) },
		{ "tandu_string_md5_text", Variant(s0.md5_text()) },
		{ "tandu_string_sha256_buffer", Variant(string_cases_bytes(s0.sha256_buffer())) },
		{ "tandu_string_sha256_text", Variant(s0.sha256_text()) },
		{ "tandu_string_empty", Variant(s0.empty()) },
		{ "tandu_string_humanize_size", Variant(String::humanize_size(123456789)) },
		{ "tandu_string_is_valid_float", Variant(s0.is_valid_float()) },
		{ "tandu_string_is_valid_hex_number", Variant(s5.is_valid_hex_number(1)) },
		{ "tandu_string_is_valid_html_color", Variant(s0.is_valid_html_color()) },
		{ "tandu_string_is_valid_identifier", Variant(s0.is_valid_identifier()) },
		{ "tandu_string_is_valid_integer", Variant(s0.is_valid_integer()) },
		{ "tandu_string_is_valid_ip_address", Variant(s0.is_valid_ip_address()) },
		{ "tandu_string_find", Variant(s0.find(s1)) },
		{ "tandu_string_find_from", Variant(s0.find(s1, 3)) },
		{ "tandu_string_findn", Variant(s0.findn(s1)) },
		{ "tandu_string_findn_from", Variant(s0.findn(s1, 3)) },
		{ "tandu_string_find_last", Variant(s0.find_last(s1)) },
		{ "tandu_string_insert", Variant(s0.insert(3, s1)) },
		{ "tandu_string_lpad", Variant(s0.lpad(3)) },
		{ "tandu_string_lpad_with_custom_character", Variant(s0.lpad(3, s1)) },
		{ "tandu_string_pad_decimals", Variant(s0.pad_decimals(3)) },
		{ "tandu_string_pad_zeros", Variant(s0.pad_zeros(3)) },
		{ "tandu_string_replace_first", Variant(s0.replace_first(s1, s2)) },
		{ "tandu_string_replace", Variant(s0.replace(s1, s2)) },
		{ "tandu_string_replacen", Variant(s0.replacen(s1, s2)) },
		{ "tandu_string_rfind", Variant(s0.rfind(s1)) },
		{ "tandu_string_rfindn", Variant(s0.rfindn(s1)) },
		{ "tandu_string_rfind_from", Variant(s0.rfind(s1, 3)) },
		{ "tandu_string_rfindn_from", Variant(s0.rfindn(s1, 3)) },
		{ "tandu_string_rpad", Variant(s0.rpad(3)) },
		{ "tandu_string_rpad_with_custom_character", Variant(s0.rpad(3, s1)) },
		{ "tandu_string_substr", Variant(s0.substr(3, 5)) },
		{ "tandu_string_camelcase_to_underscore", Variant(s0.camelcase_to_underscore(false)) },
		{ "tandu_string_camelcase_to_underscore_lowercased", Variant(s0.camelcase_to_underscore(true)) },
		{ "tandu_string_capitalize", Variant(s0.capitalize()) },
		{ "tandu_string_get_slice_count", Variant(s6.get_slice_count(s7)) },
		{ "tandu_string_get_slice", Variant(s6.get_slice(s7, 3)) },
		{ "tandu_string_get_slicec", Variant(s6.get_slicec(L'a', 3)) },
		{ "tandu_string_split", Variant(string_cases_array(s6.split(s7, false))) },
		{ "tandu_string_split_allow_empty", Variant(string_cases_array(s6.split(s7, true))) },
		{ "tandu_string_split_floats", Variant(string_cases_array(s6.split_floats(s7, false))) },
		{ "tandu_string_split_floats_allows_empty", Variant(string_cases_array(s6.split_floats(s7, true))) },
		{ "tandu_string_split_ints", Variant(string_cases_array(s6.split_ints(s7, false))) },
		{ "tandu_string_split_ints_allows_empty", Variant(string_cases_array(s6.split_ints(s7, true))) },
		{ "tandu_string_split_spaces", Variant(string_cases_array(s0.split_spaces())) },
		{ "tandu_string_to_lower", Variant(s0.to_lower()) },
		{ "tandu_string_to_upper", Variant(s0.to_upper()) },
		{ "tandu_string_get_basename", Variant(s3.get_basename()) },
		{ "tandu_string_get_extension", Variant(s3.get_extension()) },
		{ "tandu_string_left", Variant(s0.left(3)) },
		{ "tandu_string_plus_file", Variant(s0.plus_file(s2)) },
		{ "tandu_string_right", Variant(s0.right(3)) },
		{ "tandu_string_strip_edges", Variant(s4.strip_edges(1, 0)) },
		{ "tandu_string_strip_escapes", Variant(s0.strip_escapes()) },
		{ "tandu_string_get_base_dir", Variant(s3.get_base_dir()) },
		{ "tandu_string_get_file", Variant(s3.get_file()) },
		{ "tandu_string_is_abs_path", Variant(s3.is_abs_path()) },
		{ "tandu_string_is_rel_path", Variant(s3.is_rel_path()) },
		{ "tandu_string_is_resource_file", Variant(s3.is_resource_file()) },
		{ "tandu_string_path_to", Variant(s0.path_to(s3)) },
		{ "tandu_string_path_to_file", Variant(s0.path_to_file(s3)) },
		{ "tandu_string_simplify_path", Variant(s3.simplify_path()) },
		{ "tandu_string_c_escape", Variant(s0.c_escape()) },
		{ "tandu_string_c_escape_multiline", Variant(s0.c_escape_multiline()) },
		{ "tandu_string_c_unescape", Variant(s0.c_unescape()) },
		{ "tandu_string_http_escape", Variant(s0.http_escape()) },
		{ "tandu_string_http_unescape", Variant(s0.http_unescape()) },
		{ "tandu_string_json_escape", Variant(s0.json_escape()) },
		{ "tandu_string_word_wrap", Variant(s0.word_wrap(3)) },
		{ "tandu_string_xml_escape", Variant(s0.xml_escape(false)) },
		{ "tandu_string_xml_escape_with_quotes", Variant(s0.xml_escape(true)) },
		{ "tandu_string_xml_unescape", Variant(s0.xml_unescape()) },
		{ "tandu_string_percent_decode", Variant(s0.percent_decode()) },
		{ "tandu_string_percent_encode", Variant(s0.percent_encode()) },
		{ "tandu_string_dedent", Variant(s4.dedent()) },
		{ "tandu_string_trim_prefix", Variant(s0.trim_prefix(s1)) },
		{ "tandu_string_trim_suffix", Variant(s0.trim_suffix(s1)) },
		{ "tandu_string_rstrip", Variant(s4.rstrip(s4)) },
	};
	// Catches names the library recorded that the table lacks; the loop below catches the opposite
	// case, a table row with no record.
	EXPECT_EQ(recorded.size(), sizeof(expected) / sizeof(expected[0]));
	for (const StringCase &c : expected) {
		auto found = recorded.find(c.name);
		// Must be an ASSERT, since the lines below dereference the iterator. The mismatches after
		// it use EXPECT, so one wrong entry does not hide the others.
		ASSERT_NE(found, recorded.end()) << c.name;
		// Checked apart from the value because the next line also accepts equal text. Without it
		// an integer 1 would pass for the string "1".
		EXPECT_EQ(found->second.get_type(), c.engine.get_type()) << c.name;
		// Equal text is the second way to match, for values that print alike though == calls them
		// unequal.
		EXPECT_TRUE(found->second == c.engine || String(found->second) == String(c.engine)) << c.name << ": " << tandu_test::u8(String(found->second)) << " against " << tandu_test::u8(String(c.engine));
	}
}

} // namespace
