// The variant entries, called from a C library through their slots: every
// type into a variant and back, scalars, copies, calls and comparisons; each
// recorded variant equals the engine's own. Generated from the entry list
// beside tests/data/redozevi/variant_cases_library.c.

#include "core/array.h"
#include "core/color.h"
#include "core/dictionary.h"
#include "core/math/aabb.h"
#include "core/math/basis.h"
#include "core/math/plane.h"
#include "core/math/quat.h"
#include "core/math/rect2.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/node_path.h"
#include "core/pool_vector.h"
#include "core/rid.h"
#include "core/variant.h"
#include "modules/redozevi/redozevi_api.h"

#include "redozevi_test_support.h"
#include "support/string_test_util.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Builds a C library in a temporary directory, loads it and hands it the engine's API table
// together with a recording callback. Each reported value goes through that callback into a map
// keyed by entry name, which the test then checks against a table of values built directly in C++.
// The callback takes no context argument, so it finds the map through this file-level pointer,
// which must be set before the library runs and is cleared once it returns.
std::map<std::string, Variant> *variant_cases_recorded = nullptr;

// Stores a copy under the reported name, so the map does not depend on the library's own variant
// after the call. A name reported twice keeps only its last value and counts once in the map's
// size.
void variant_cases_record(const char *p_name, const tandu_variant *p_value) {
	(*variant_cases_recorded)[p_name] = redozevi_value<Variant>(p_value);
}

Dictionary variant_cases_dictionary() {
	Dictionary d;
	d[5] = 5;
	return d;
}

Array variant_cases_array() {
	Array a;
	a.push_back(5);
	return a;
}

// P appears only in the return type and cannot be deduced, so callers name it, while T comes from
// the argument. That is why the byte and real cases cast their 9:
// variant_cases_pool<PoolByteArray>((uint8_t)9) gives a pool holding the single byte 9.
template <class P, class T>
P variant_cases_pool(const T &p_element) {
	P pool;
	pool.push_back(p_element);
	return pool;
}

// Pairs the name the library reports with the value expected for it; the name must match character
// for character, as it is the lookup key.
struct VariantCase {
	const char *name;
	Variant engine;
};

TEST(RedozeviVariantCases, EveryVariantEntryAnswersAsTheEngine) {
	tandu_test::TempDir dir;
	const std::string library = redozevi_test::build_library(dir.path(), "variant_cases_library.c", "libvariant_cases.so");
	ASSERT_FALSE(library.empty());
	// RTLD_NOW resolves undefined functions at load, so an unresolved one fails here with a
	// dlerror message and not midway through the cases. RTLD_LOCAL keeps the library's symbols out
	// of later lookups.
	void *handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
	ASSERT_NE(handle, nullptr) << dlerror();
	// dlsym returns an untyped pointer, so nothing checks this signature against the C definition;
	// the two must be changed together.
	typedef void (*CasesFunc)(const tandu_core_api_struct *, void (*)(const char *, const tandu_variant *));
	CasesFunc cases = reinterpret_cast<CasesFunc>(dlsym(handle, "variant_cases"));
	ASSERT_NE(cases, nullptr);
	std::map<std::string, Variant> recorded;
	variant_cases_recorded = &recorded;
	cases(&api_struct, variant_cases_record);
	variant_cases_recorded = nullptr;
	// The function pointer in cases is invalid from here on; the checks below use only the
	// recorded copies.
	dlclose(handle);

	// Expected values follow what is recorded, which is not always the type in the entry's name.
	// The unsigned entries expect -1, the signed reading of 64 set bits, and
	// tandu_variant_as_object expects a bool.
	const VariantCase expected[] = {
		{ "tandu_variant_new_vector2", Variant(Vector2(1, 2)) },
		{ "tandu_variant_as_vector2", Variant(Vector2(1, 2)) },
		{ "tandu_variant_new_rect2", Variant(Rect2(1, 2, 3, 4)) },
		{ "tandu_variant_as_rect2", Variant(Rect2(1, 2, 3, 4)) },
		{ "tandu_variant_new_vector3", Variant(Vector3(1, 2, 3)) },
		{ "tandu_variant_as_vector3", Variant(Vector3(1, 2, 3)) },
		{ "tandu_variant_new_transform2d", Variant(Transform2D()) },
		{ "tandu_variant_as_transform2d", Variant(Transform2D()) },
		{ "tandu_variant_new_plane", Variant(Plane(0, 1, 0, 2)) },
		{ "tandu_variant_as_plane", Variant(Plane(0, 1, 0, 2)) },
		{ "tandu_variant_new_quat", Variant(Quat(0, 0, 0, 1)) },
		{ "tandu_variant_as_quat", Variant(Quat(0, 0, 0, 1)) },
		{ "tandu_variant_new_aabb", Variant(AABB(Vector3(1, 2, 3), Vector3(4, 5, 6))) },
		{ "tandu_variant_as_aabb", Variant(AABB(Vector3(1, 2, 3), Vector3(4, 5, 6))) },
		{ "tandu_variant_new_basis", Variant(Basis()) },
		{ "tandu_variant_as_basis", Variant(Basis()) },
		{ "tandu_variant_new_transform", Variant(Transform()) },
		{ "tandu_variant_as_transform", Variant(Transform()) },
		{ "tandu_variant_new_color", Variant(Color(1, 0.5f, 0, 1)) },
		{ "tandu_variant_as_color", Variant(Color(1, 0.5f, 0, 1)) },
		{ "tandu_variant_new_node_path", Variant(NodePath("a/b:c")) },
		{ "tandu_variant_as_node_path", Variant(NodePath("a/b:c")) },
		{ "tandu_variant_new_rid", Variant(RID()) },
		{ "tandu_variant_as_rid", Variant(RID()) },
		{ "tandu_variant_new_dictionary", Variant(variant_cases_dictionary()) },
		{ "tandu_variant_as_dictionary", Variant(variant_cases_dictionary()) },
		{ "tandu_variant_new_array", Variant(variant_cases_array()) },
		{ "tandu_variant_as_array", Variant(variant_cases_array()) },
		{ "tandu_variant_new_pool_byte_array", Variant(variant_cases_pool<PoolByteArray>((uint8_t)9)) },
		{ "tandu_variant_as_pool_byte_array", Variant(variant_cases_pool<PoolByteArray>((uint8_t)9)) },
		{ "tandu_variant_new_pool_int_array", Variant(variant_cases_pool<PoolIntArray>(9)) },
		{ "tandu_variant_as_pool_int_array", Variant(variant_cases_pool<PoolIntArray>(9)) },
		{ "tandu_variant_new_pool_real_array", Variant(variant_cases_pool<PoolRealArray>((real_t)9)) },
		{ "tandu_variant_as_pool_real_array", Variant(variant_cases_pool<PoolRealArray>((real_t)9)) },
		{ "tandu_variant_new_pool_string_array", Variant(variant_cases_pool<PoolStringArray>(String("nine"))) },
		{ "tandu_variant_as_pool_string_array", Variant(variant_cases_pool<PoolStringArray>(String("nine"))) },
		{ "tandu_variant_new_pool_vector2_array", Variant(variant_cases_pool<PoolVector2Array>(Vector2(9, 8))) },
		{ "tandu_variant_as_pool_vector2_array", Variant(variant_cases_pool<PoolVector2Array>(Vector2(9, 8))) },
		{ "tandu_variant_new_pool_vector3_array", Variant(variant_cases_pool<PoolVector3Array>(Vector3(9, 8, 7))) },
		{ "tandu_variant_as_pool_vector3_array", Variant(variant_cases_pool<PoolVector3Array>(Vector3(9, 8, 7))) },
		{ "tandu_variant_new_pool_color_array", Variant(variant_cases_pool<PoolColorArray>(Color(0, 1, 0, 1))) },
		{ "tandu_variant_as_pool_color_array", Variant(variant_cases_pool<PoolColorArray>(Color(0, 1, 0, 1))) },
		{ "tandu_variant_new_nil", Variant() },
		{ "tandu_variant_new_bool", Variant(true) },
		{ "tandu_variant_as_bool", Variant(true) },
		{ "tandu_variant_new_uint", Variant((int64_t)-1) },
		{ "tandu_variant_as_uint", Variant((int64_t)-1) },
		{ "tandu_variant_new_int", Variant(-42) },
		{ "tandu_variant_as_int", Variant(-42) },
		{ "tandu_variant_get_type", Variant((int)Variant::INT) },
		{ "tandu_variant_new_real", Variant(2.5) },
		{ "tandu_variant_as_real", Variant(2.5) },
		{ "tandu_variant_booleanize", Variant(true) },
		{ "tandu_variant_new_string", Variant("text") },
		{ "tandu_variant_as_string", Variant("text") },
		{ "tandu_variant_new_copy", Variant("text") },
		{ "tandu_variant_operator_equal", Variant(true) },
		{ "tandu_variant_hash_compare", Variant(true) },
		{ "tandu_variant_operator_less", Variant(false) },
		{ "tandu_variant_call", Variant("TEXT") },
		{ "tandu_variant_has_method", Variant(true) },
		{ "tandu_variant_get_operator_name", Variant(Variant::get_operator_name(Variant::OP_ADD)) },
		{ "tandu_variant_evaluate", Variant("texttext") },
		{ "tandu_variant_new_object", Variant((Object *)nullptr) },
		{ "tandu_variant_as_object", Variant(true) },
	};
	// Catches names that were recorded but are absent from the table. With the lookups below, and
	// table names being distinct, equal sizes mean both sides hold the same names.
	EXPECT_EQ(recorded.size(), sizeof(expected) / sizeof(expected[0]));
	for (const VariantCase &c : expected) {
		// find leaves the map unchanged, where operator[] would insert a nil for a missing name
		// and hide the gap.
		auto found = recorded.find(c.name);
		ASSERT_NE(found, recorded.end()) << c.name;
		// Checked separately because the text comparison below ignores type: an int 5 and a string
		// "5" both read as "5".
		EXPECT_EQ(found->second.get_type(), c.engine.get_type()) << c.name;
		// Either match is enough, so a value that hash_compare does not treat as equal can still
		// pass when both sides convert to the same text.
		EXPECT_TRUE(found->second.hash_compare(c.engine) || String(found->second) == String(c.engine)) << c.name << ": " << tandu_test::u8(String(found->second));
	}
}

} // namespace
