// Node paths and resource handles through the C tables.

#include "core/node_path.h"
#include "core/resource.h"
#include "core/rid.h"
#include "core/ustring.h"
#include "modules/redozevi/redozevi_api.h"

// Builds and queries engine node paths and resource handles (RID) in blocks owned by C callers. A
// path is made from a string or from another path, queried through const entries, and ended with
// its destroy entry. Names and subnames are read by asking for a count and then fetching by index.
// A handle is made empty or from a live resource, and can then be compared or turned into its
// number.
extern "C" void tandu_node_path_new(tandu_node_path *r_dest, const tandu_string *p_from) {
	FAIL_IF(r_dest == nullptr);
	REDOZEVI_FAIL_MAKING_EMPTY(NodePath, r_dest, p_from == nullptr);
	memnew_placement(r_dest, NodePath(redozevi_value<String>(p_from)));
}

extern "C" void tandu_node_path_new_copy(tandu_node_path *r_dest, const tandu_node_path *p_src) {
	FAIL_IF(r_dest == nullptr);
	// Follows the r_dest test because the macro is handed r_dest too.
	REDOZEVI_FAIL_MAKING_EMPTY(NodePath, r_dest, p_src == nullptr);
	memnew_placement(r_dest, NodePath(redozevi_value<NodePath>(p_src)));
}

extern "C" void tandu_node_path_destroy(tandu_node_path *p_self) {
	FAIL_IF(p_self == nullptr);
	// Runs the destructor in place. The block itself stays with the caller and can be constructed
	// again.
	redozevi_value<NodePath>(p_self).~NodePath();
}

extern "C" tandu_string tandu_node_path_as_string(const tandu_node_path *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(String(redozevi_value<NodePath>(p_self)));
}

extern "C" tandu_bool tandu_node_path_is_absolute(const tandu_node_path *p_self) {
	FAIL_IF_V(p_self == nullptr, false);
	return redozevi_value<NodePath>(p_self).is_absolute();
}

extern "C" tandu_int tandu_node_path_get_name_count(const tandu_node_path *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<NodePath>(p_self).get_name_count();
}

extern "C" tandu_string tandu_node_path_get_name(const tandu_node_path *p_self, const tandu_int p_idx) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	// The index goes to the engine unchecked. With a name count of 3 the valid ones are 0, 1 and
	// 2.
	return redozevi_result<tandu_string>(String(redozevi_value<NodePath>(p_self).get_name(p_idx)));
}

extern "C" tandu_int tandu_node_path_get_subname_count(const tandu_node_path *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<NodePath>(p_self).get_subname_count();
}

extern "C" tandu_string tandu_node_path_get_subname(const tandu_node_path *p_self, const tandu_int p_idx) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	// Subnames are numbered apart from names, so the bound is the subname count.
	return redozevi_result<tandu_string>(String(redozevi_value<NodePath>(p_self).get_subname(p_idx)));
}

extern "C" tandu_string tandu_node_path_get_concatenated_subnames(const tandu_node_path *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_string>(String()));
	return redozevi_result<tandu_string>(String(redozevi_value<NodePath>(p_self).get_concatenated_subnames()));
}

extern "C" tandu_bool tandu_node_path_is_empty(const tandu_node_path *p_self) {
	// Null counts as empty, which fits the zero counts given for it above.
	FAIL_IF_V(p_self == nullptr, true);
	return redozevi_value<NodePath>(p_self).is_empty();
}

extern "C" tandu_bool tandu_node_path_operator_equal(const tandu_node_path *p_self, const tandu_node_path *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, false);
	return redozevi_value<NodePath>(p_self) == redozevi_value<NodePath>(p_b);
}

extern "C" tandu_node_path tandu_node_path_get_as_property_path(const tandu_node_path *p_self) {
	FAIL_IF_V(p_self == nullptr, redozevi_result<tandu_node_path>(NodePath()));
	return redozevi_result<tandu_node_path>(redozevi_value<NodePath>(p_self).get_as_property_path());
}

extern "C" void tandu_rid_new(tandu_rid *r_dest) {
	FAIL_IF(r_dest == nullptr);
	// Makes a handle that names no resource.
	memnew_placement(r_dest, RID);
}

extern "C" tandu_int tandu_rid_get_id(const tandu_rid *p_self) {
	FAIL_IF_V(p_self == nullptr, 0);
	return redozevi_value<RID>(p_self).get_id();
}

extern "C" void tandu_rid_new_with_resource(tandu_rid *r_dest, const tandu_object *p_from) {
	FAIL_IF(r_dest == nullptr);
	// Liveness is tested before the cast, which would otherwise work on an object already gone. A
	// null p_from is no error and goes on.
	if (p_from && !redozevi_object_live(p_from)) {
		REPORT_ERROR("tandu_rid_new_with_resource needs a live object or null");
		// The block is constructed on this path too, so after a refusal the caller still holds a
		// valid, empty handle.
		memnew_placement(r_dest, RID);
		return;
	}
	// The result is null when the object is not a Resource.
	const Resource *resource = Object::cast_to<Resource>(static_cast<const Object *>(p_from));
	// An object of another class therefore gives an empty handle with no report.
	memnew_placement(r_dest, RID(resource ? resource->get_rid() : RID()));
}

extern "C" tandu_bool tandu_rid_operator_equal(const tandu_rid *p_self, const tandu_rid *p_b) {
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, false);
	return redozevi_value<RID>(p_self) == redozevi_value<RID>(p_b);
}

extern "C" tandu_bool tandu_rid_operator_less(const tandu_rid *p_self, const tandu_rid *p_b) {
	// False in both directions when a handle is null, so nulls have no place in an ordering.
	FAIL_IF_V(p_self == nullptr || p_b == nullptr, false);
	return redozevi_value<RID>(p_self) < redozevi_value<RID>(p_b);
}
