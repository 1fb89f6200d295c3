// String names through the C tables.

#include "core/string_name.h"
#include "modules/redozevi/redozevi_api.h"

// Builds, reads, compares and destroys engine StringName values held in C blocks. Both
// constructors write into storage the caller supplies without destroying what it held, so the
// block must be raw or already destroyed. r_dest is tested first because the null-name path still
// builds an empty name there.
extern "C" void tandu_string_name_new(tandu_string_name *r_dest, const tandu_string *p_name) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(StringName, r_dest, p_name == nullptr);
	memnew_placement(r_dest, StringName(redozevi_value<String>(p_name)));
}

extern "C" void tandu_string_name_new_data(tandu_string_name *r_dest, const char *p_name) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(StringName, r_dest, p_name == nullptr);
	memnew_placement(r_dest, StringName(p_name));
}

extern "C" tandu_string tandu_string_name_get_name(const tandu_string_name *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(String(redozevi_value<StringName>(p_self)));
}

extern "C" void tandu_string_name_destroy(tandu_string_name *p_self) {
	FAIL_IF(p_self == nullptr);
	// Only the value ends here: the block stays the caller's memory and may be built into again.
	redozevi_value<StringName>(p_self).~StringName();
}

extern "C" uint32_t tandu_string_name_get_hash(const tandu_string_name *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<StringName>(p_self).hash();
}

extern "C" const void *tandu_string_name_get_data_unique_pointer(const tandu_string_name *p_self) {
	FAIL_IF_V(p_self == nullptr, nullptr);
	return redozevi_value<StringName>(p_self).data_unique_pointer();
}

extern "C" tandu_bool tandu_string_name_operator_equal(const tandu_string_name *p_self, const tandu_string_name *p_other) {
	FAIL_IF_V(p_self == nullptr || p_other == nullptr, false);
	return redozevi_value<StringName>(p_self) == redozevi_value<StringName>(p_other);
}

// The order is the one StringName itself defines; for alphabetical order, compare the texts from
// tandu_string_name_get_name instead.
extern "C" tandu_bool tandu_string_name_operator_less(const tandu_string_name *p_self, const tandu_string_name *p_other) {
	FAIL_IF_V(p_self == nullptr || p_other == nullptr, false);
	return redozevi_value<StringName>(p_self) < redozevi_value<StringName>(p_other);
}
