// Blocks and accesses a library uses against the C rules
// (tests/data/redozevi/misuse_library.c): a text destroyed twice leaves the
// copies of its buffer alone, and an access ended twice, used after its end
// or ended as another kind is refused with a report, never freed again; an
// object pointer kept past the object's deletion is refused by the
// functions taking an object, a hex text no string can hold is refused
// before its buffer is read, and a constructor given no source still makes
// its block (empty), so the destroy the library owes it is safe; an element
// removed while an access is open moves nothing.

#include "core/array.h"
#include "core/pool_vector.h"
#include "core/variant.h"
#include "modules/redozevi/redozevi_api.h"

#include "redozevi_test_support.h"
#include "support/string_test_util.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace {

std::map<std::string, Variant> *misuse_recorded = nullptr;

void misuse_record(const char *p_name, const tandu_variant *p_value) {
	(*misuse_recorded)[p_name] = redozevi_value<Variant>(p_value);
}

PoolIntArray misuse_ints(std::initializer_list<int> p_values) {
	PoolIntArray ints;
	for (int value : p_values) {
		ints.push_back(value);
	}
	return ints;
}

Array misuse_array_of_nil() {
	Array array;
	array.push_back(Variant());
	return array;
}

TEST(RedozeviMisuse, BlocksAndAccessesEndOnlyOnce) {
	tandu_test::TempDir dir;
	const std::string library = redozevi_test::build_library(dir.path(), "misuse_library.c", "libmisuse.so");
	ASSERT_FALSE(library.empty());
	void *handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
	ASSERT_NE(handle, nullptr) << dlerror();
	typedef void (*CasesFunc)(const tandu_core_api_struct *, void (*)(const char *, const tandu_variant *));
	CasesFunc cases = reinterpret_cast<CasesFunc>(dlsym(handle, "misuse_cases"));
	ASSERT_NE(cases, nullptr);
	std::map<std::string, Variant> recorded;
	misuse_recorded = &recorded;
	tandu_test::ReportCapture reports;
	cases(&api_struct, misuse_record);
	misuse_recorded = nullptr;
	dlclose(handle);

	const struct {
		const char *name;
		Variant value;
	} expected[] = {
		{ "string/destroyed_length", 0 },
		{ "string/copy", "kept" },
		{ "char_string/destroyed_length", 0 },
		{ "variant/destroyed_type", 0 },
		{ "variant/copy", "kept" },
		{ "byte/ptr_after_end", 1 },
		{ "byte/copy_after_end", 1 },
		{ "byte/size_while_written", 4 },
		{ "byte/size_after_end", 8 },
		{ "byte/written", 9 },
		{ "string_array/through_access", "element" },
		{ "freed/variant_type", Variant::OBJECT },
		{ "freed/variant_object_null", 1 },
		{ "freed/bsearch", 0 },
		{ "freed/unsorted_first", 2 },
		{ "freed/rid", 0 },
		{ "ptrcall/has_meta", 0 },
		{ "ptrcall/id_given", 1 },
		{ "hex/past_the_longest_text", 0 },
		{ "hex/one_byte", "ab" },
		{ "null/string_length", 0 },
		{ "null/array_size", 0 },
		{ "null/dictionary_size", 0 },
		{ "null/ints_size", 0 },
		{ "null/variant_type", 0 },
		{ "remove/under_access", Variant(misuse_ints({ 1, 2, 3, 4 })) },
		{ "remove/after_access", Variant(misuse_ints({ 1, 3, 4 })) },
		{ "unknown/type", Variant::NIL },
		{ "unknown/as_string", "Null" },
		{ "unknown/in_array", misuse_array_of_nil() },
		{ "unknown/appended", misuse_array_of_nil() },
		{ "unknown/type_after_destroy", Variant::NIL },
	};
	EXPECT_EQ(recorded.size(), sizeof(expected) / sizeof(expected[0]));
	for (const auto &c : expected) {
		auto found = recorded.find(c.name);
		ASSERT_NE(found, recorded.end()) << c.name;
		EXPECT_EQ(tandu_test::u8(String(found->second)), tandu_test::u8(String(c.value))) << c.name;
	}

	const std::string refused = "Pooled array access refused: it is no live access of this kind (ended already, or made for another kind).";
	const std::string unknown = "A native library gave a value of unknown type 4008636142: it is taken as nil.";
	EXPECT_EQ(reports.messages(), (std::vector<std::string>{
										  refused, // ended twice
										  refused, // its pointer after the end
										  refused, // copied after the end
										  refused, // a write access ended as a read access
										  "Condition ' alloc->lock > 0 ' is true. returned: ERR_LOCKED",
										  refused, // a string array's access ended twice
										  refused, // assigned from the ended one
										  "tandu_variant_new_object needs a live object or null",
										  "tandu_array_sort_custom needs a live object",
										  "tandu_array_bsearch_custom needs a live object",
										  "tandu_rid_new_with_resource needs a live object or null",
										  "tandu_method_bind_ptrcall needs the method's arguments and a place for its result",
										  "tandu_method_bind_ptrcall needs the method's arguments and a place for its result",
										  "Condition ' !_fits_length(int64_t(p_len) * 2) ' is true. returned: String()",
										  // Constructors without their source: each block made empty.
										  "Condition ' p_src == __null ' is true.",
										  "Condition ' p_name == __null ' is true.",
										  "Condition ' p_src == __null ' is true.",
										  "Condition ' p_src == __null ' is true.",
										  "Condition ' p_src == __null ' is true.",
										  "Condition ' p_a == __null ' is true.",
										  "Condition ' p_s == __null ' is true.",
										  // The remove under an open access, refused by the array.
										  "Condition ' alloc->lock > 0 ' is true.",
										  // A block never made, taken as nil each time it is handed in.
										  unknown, unknown, unknown, unknown, unknown,
								  }));
}

} // namespace
