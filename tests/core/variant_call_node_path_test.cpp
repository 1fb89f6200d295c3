/*
 * Calls NodePath and RID methods by name through Variant::call and compares the results with fixed
 * values. A shared helper turns the arguments into the pointer array that call takes and expects
 * the call to succeed. A bad index is therefore checked in two parts: the call still gives
 * CALL_OK, while the method reports the index and returns an empty text. The registered rows are
 * then read back for their flags, defaults and argument types.
 */
#include "core/checked_rid_owner.h"
#include "core/method_info.h"
#include "core/rid.h"
#include "core/variant_call.h"

#include "support/test_os.h"
#include "variant_test_util.h"

#include <vector>

// The NodePath and RID methods called by name.

namespace {

// The pointers lead into p_args, which must stay alive and unchanged until the call returns.
Variant variant_call_node_path_call(Variant &p_self, const char *p_method, const std::vector<Variant> &p_args = {}) {
	std::vector<const Variant *> ptrs;
	for (const Variant &arg : p_args) {
		ptrs.push_back(&arg);
	}
	Variant::CallError ce;
	Variant ret = p_self.call(StringName(p_method), ptrs.data(), (int)ptrs.size(), ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK) << p_method;
	return ret;
}

} // namespace

TEST(VariantCallNodePath, MethodTable) {
	struct Case {
		const char *method;
		std::vector<Variant> args;
		Variant expected;
	};
	// The path has the names root and Node and the subnames position and x. Both lists count from
	// 0, so get_subname of 1 gives x.
	const Case cases[] = {
		{ "is_absolute", {}, true },
		{ "get_name_count", {}, 2 },
		{ "get_name", { 0 }, "root" },
		{ "get_name", { 1 }, "Node" },
		{ "get_name", { "1" }, "Node" }, // read as an int
		{ "get_subname_count", {}, 2 },
		{ "get_subname", { 1 }, "x" },
		{ "get_concatenated_subnames", {}, "position:x" },
		{ "is_empty", {}, false },
	};
	Variant path = NodePath("/root/Node:position:x");
	for (const Case &c : cases) {
		EXPECT_TRUE(SameVariant(variant_call_node_path_call(path, c.method, c.args), c.expected)) << c.method;
	}

	// Names come back as Strings, not as names.
	EXPECT_EQ(variant_call_node_path_call(path, "get_name", { 0 }).get_type(), Variant::STRING);

	// The names are joined into one leading subname without the first slash, and the old subnames
	// follow: root/Node, position, x. That makes three subnames and no names.
	Variant property_path = variant_call_node_path_call(path, "get_as_property_path");
	ASSERT_EQ(property_path.get_type(), Variant::NODE_PATH);
	NodePath pp = property_path;
	EXPECT_FALSE(pp.is_absolute());
	EXPECT_EQ(pp.get_name_count(), 0);
	ASSERT_EQ(pp.get_subname_count(), 3);
	EXPECT_EQ(String(pp.get_subname(0)), "root/Node");
	EXPECT_EQ(String(pp.get_subname(2)), "x");
}

TEST(VariantCallNodePath, EmptyPathAndBadIndexes) {
	Variant empty = NodePath();
	EXPECT_TRUE(SameVariant(variant_call_node_path_call(empty, "is_absolute"), false));
	EXPECT_TRUE(SameVariant(variant_call_node_path_call(empty, "is_empty"), true));
	EXPECT_TRUE(SameVariant(variant_call_node_path_call(empty, "get_name_count"), 0));
	EXPECT_TRUE(SameVariant(variant_call_node_path_call(empty, "get_subname_count"), 0));
	EXPECT_TRUE(SameVariant(variant_call_node_path_call(empty, "get_as_property_path"), NodePath()));

	Variant result;
	// An empty path holds no data, so the report is about that and not about the index.
	EXPECT_REPORT(result = variant_call_node_path_call(empty, "get_name", { 0 }), "Condition ' !data ' is true. returned: StringName()");
	EXPECT_TRUE(SameVariant(result, ""));

	// Never counts from the end.
	Variant path = NodePath("a/b");
	EXPECT_REPORT(result = variant_call_node_path_call(path, "get_name", { -1 }), "Index p_idx=-1 out of size (data->path.size()=2)");
	EXPECT_TRUE(SameVariant(result, ""));
	EXPECT_REPORT(result = variant_call_node_path_call(path, "get_subname", { 0 }), "Index p_idx=0 out of size (data->subpath.size()=0)");
	EXPECT_TRUE(SameVariant(result, ""));
}

TEST(VariantCallNodePath, RowsAreConstWithResults) {
	List<MethodInfo> list;
	Variant(NodePath()).get_method_list(&list);
	ASSERT_EQ(list.size(), 8);
	for (const List<MethodInfo>::Element *E = list.front(); E; E = E->next()) {
		// Reset for each row, so a true left by the row before cannot pass for this one.
		bool has_return = false;
		Variant::get_method_return_type(Variant::NODE_PATH, StringName(E->get().name), &has_return);
		EXPECT_TRUE(has_return) << utf8(E->get().name);
		EXPECT_TRUE(E->get().flags & METHOD_FLAG_CONST) << utf8(E->get().name);
		EXPECT_TRUE(E->get().default_args.empty());
	}
	Vector<Variant::Type> types = Variant::get_method_argument_types(Variant::NODE_PATH, StringName("get_name"));
	ASSERT_EQ(types.size(), 1);
	EXPECT_EQ(types[0], Variant::INT);
}

TEST(VariantCallRID, GetId) {
	Variant empty = RID();
	EXPECT_TRUE(SameVariant(variant_call_node_path_call(empty, "get_id"), 0));

	RID_OwnerBase::init_rid();
	CheckedRIDOwner<RID_Data> owner;
	RID_Data data;
	RID rid = owner.make_rid(&data);
	Variant v = rid;
	Variant id = variant_call_node_path_call(v, "get_id");
	ASSERT_EQ(id.get_type(), Variant::INT);
	// The id is not a fixed number, so it is compared with the RID's own. Being above 0 sets it
	// apart from the empty RID.
	EXPECT_EQ(id.operator int64_t(), (int64_t)rid.get_id());
	EXPECT_GT(id.operator int64_t(), 0);
}
