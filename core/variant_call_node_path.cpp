/*
 * Makes the operations of RID and NodePath available to dynamic calls. Each method is a small
 * thunk of one shared signature that takes the native value out of p_self, runs the operation and
 * stores the result in r_ret. Two tables tie the method names to the thunks and describe their
 * results and arguments, and register_node_path_methods passes each table to register_rows under
 * its Variant type.
 */
#include "core/variant_call.h"

#include "core/variant_internal.h"

// The methods of RID and NodePath. All read the value and none changes it.

namespace {

void _call_RID_get_id(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = VariantInternal::get<RID>(p_self).get_id();
}

void _call_NodePath_is_absolute(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = VariantInternal::get<NodePath>(p_self).is_absolute();
}

void _call_NodePath_get_name_count(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = VariantInternal::get<NodePath>(p_self).get_name_count();
}

void _call_NodePath_get_name(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	// p_args[0] is read without a check, so the caller must supply it; the row declares idx with
	// no default to match. The index goes to NodePath as it came, with no range test here.
	r_ret = VariantInternal::get<NodePath>(p_self).get_name(variant_as<int>(*p_args[0]));
}

void _call_NodePath_get_subname_count(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = VariantInternal::get<NodePath>(p_self).get_subname_count();
}

void _call_NodePath_get_subname(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = VariantInternal::get<NodePath>(p_self).get_subname(variant_as<int>(*p_args[0]));
}

void _call_NodePath_get_concatenated_subnames(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = VariantInternal::get<NodePath>(p_self).get_concatenated_subnames();
}

void _call_NodePath_get_as_property_path(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = VariantInternal::get<NodePath>(p_self).get_as_property_path();
}

void _call_NodePath_is_empty(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = VariantInternal::get<NodePath>(p_self).is_empty();
}

} // namespace

// Rows are filled by position, so the order of the fields matters. The two empty braces stand for
// no arguments and no defaults.
static const _VariantCall::MethodRow rid_rows[] = {
	// name, thunk, result, returns a value, const, arguments, defaults of the last arguments
	{ "get_id", _call_RID_get_id, Variant::INT, true, true, {}, {} },
};

static const _VariantCall::MethodRow node_path_rows[] = {
	{ "is_absolute", _call_NodePath_is_absolute, Variant::BOOL, true, true, {}, {} },
	{ "get_name_count", _call_NodePath_get_name_count, Variant::INT, true, true, {}, {} },
	{ "get_name", _call_NodePath_get_name, Variant::STRING, true, true, { { "idx", Variant::INT } }, {} },
	{ "get_subname_count", _call_NodePath_get_subname_count, Variant::INT, true, true, {}, {} },
	{ "get_subname", _call_NodePath_get_subname, Variant::STRING, true, true, { { "idx", Variant::INT } }, {} },
	{ "get_concatenated_subnames", _call_NodePath_get_concatenated_subnames, Variant::STRING, true, true, {}, {} },
	{ "get_as_property_path", _call_NodePath_get_as_property_path, Variant::NODE_PATH, true, true, {}, {} },
	{ "is_empty", _call_NodePath_is_empty, Variant::BOOL, true, true, {}, {} },
};

void _VariantCall::register_node_path_methods() {
	// The row count comes from the array itself, so a new row needs no other change. This works
	// only while the table is a true array here; on a pointer, sizeof would give a wrong count.
	register_rows(Variant::_RID, rid_rows, sizeof(rid_rows) / sizeof(rid_rows[0]));
	register_rows(Variant::NODE_PATH, node_path_rows, sizeof(node_path_rows) / sizeof(node_path_rows[0]));
}
