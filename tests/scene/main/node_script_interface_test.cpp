/*
 * Checks what Node offers to scripts and scene packing by name: constants, signals, stored
 * properties, and methods with their default arguments. The checks query ClassDB or use call, set
 * and get on an instance, so a missing or misspelt binding fails here even though the C++ code
 * compiles. No node enters a scene tree, and each test frees the nodes it makes.
 */
#include "scene/main/node.h"

#include "core/class_db.h"

#include "../scene_test_util.h"
#include "support/test_os.h"

using namespace tandu_test;

namespace {

using NodeScriptInterfaceTest = SceneTest;

TEST_F(NodeScriptInterfaceTest, ConstantsSignalsAndStoredProperties) {
	const std::pair<const char *, int> constants[] = {
		{ "NOTIFICATION_ENTER_TREE", 10 }, { "NOTIFICATION_READY", 13 }, { "NOTIFICATION_INTERNAL_PHYSICS_PROCESS", 26 },
		{ "PAUSE_MODE_PROCESS", 2 }, { "DUPLICATE_USE_INSTANCING", 8 }, { "DUPLICATE_SIGNALS", 1 }
	};
	for (const auto &c : constants) {
		// The flag starts at the opposite of the expected answer, here and in the unpublished case
		// below, so a lookup that never writes it fails.
		bool ok = false;
		EXPECT_EQ(ClassDB::get_integer_constant("Node", c.first, &ok), c.second) << c.first;
		EXPECT_TRUE(ok);
	}
	bool ok = true;
	ClassDB::get_integer_constant("Node", "NOTIFICATION_AFTER_ENTER_TREE", &ok);
	EXPECT_FALSE(ok); // Not published.

	for (const char *s : { "ready", "renamed", "tree_entered", "tree_exiting", "tree_exited" }) {
		EXPECT_TRUE(ClassDB::has_signal("Node", s)) << s;
	}

	// What scene packing sees: only these carry the storage flag.
	Node *n = memnew(Node);
	List<PropertyInfo> plist;
	n->get_property_list(&plist);
	std::vector<std::string> stored;
	for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		// Usage is a set of bits, so the storage bit is tested on its own; the order of the list
		// is compared too.
		if (E->get().usage & PROPERTY_USAGE_STORAGE) {
			stored.push_back(utf8(E->get().name));
		}
	}
	EXPECT_EQ(stored, (std::vector<std::string>{ "_import_path", "pause_mode", "editor/display_folded", "script" }));

	n->set("editor/display_folded", true);
	EXPECT_TRUE(n->is_displayed_folded());
	// The property can be set, but the value is not kept: reading it back gives an empty path.
	n->set("_import_path", NodePath("a/b"));
	EXPECT_TRUE(NodePath(n->get("_import_path")).is_empty());
	n->set("pause_mode", 2);
	EXPECT_EQ(n->get_pause_mode(), Node::PAUSE_MODE_PROCESS);
	memdelete(n);
}

TEST_F(NodeScriptInterfaceTest, ScriptCallsUseTheBoundDefaults) {
	Node *p = make_node("P");
	Node *c = make_node("Child");
	p->add_child(c);
	// Without an owner the child would be passed over below, since find_node looks only at owned
	// nodes by default.
	c->set_owner(p);

	EXPECT_EQ(Object::cast_to<Node>(p->call("find_node", "Ch*")), c);
	Variant copy = p->call("duplicate");
	Node *dup = Object::cast_to<Node>(copy);
	// Stops the test on a failed cast, because dup is dereferenced next.
	ASSERT_NE(dup, nullptr);
	EXPECT_EQ(dup->get_child_count(), 1);
	// The copy has no parent, so freeing P would not free it.
	memdelete(dup);

	Array children = p->call("get_children");
	EXPECT_EQ(children.size(), 1);
	p->call("add_to_group", "grp");
	EXPECT_TRUE(p->is_in_group("grp"));
	Array groups = p->call("get_groups");
	ASSERT_EQ(groups.size(), 1);
	// Scripts receive group names as plain strings.
	EXPECT_EQ(groups[0].get_type(), Variant::STRING);
	EXPECT_EQ(String(p->call("get_path_to", c)), "Child");
	memdelete(p);
}

TEST_F(NodeScriptInterfaceTest, NetworkingIsPublished) {
	for (const char *m : { "set_network_master", "get_network_master", "is_network_master", "get_multiplayer", "rpc_config", "rset_config",
				 "rpc", "rpc_unreliable", "rpc_id", "rpc_unreliable_id", "rset", "rset_id", "rset_unreliable", "rset_unreliable_id" }) {
		EXPECT_TRUE(ClassDB::has_method("Node", m)) << m;
	}
	MethodBind *rpc_id = ClassDB::get_method("Node", "rpc_id");
	ASSERT_NE(rpc_id, nullptr);
	// Remote calls forward however many arguments the script passes, so the binding must be
	// variadic.
	EXPECT_TRUE(rpc_id->is_vararg());

	// An empty setter name makes the property read-only for scripts.
	EXPECT_EQ(ClassDB::get_property_setter("Node", "multiplayer"), StringName());
	EXPECT_EQ(ClassDB::get_property_getter("Node", "multiplayer"), StringName("get_multiplayer"));

	Node *n = memnew(Node);
	n->call("set_network_master", 5);
	EXPECT_EQ(n->get_network_master(), 5);
	memdelete(n);
}

TEST_F(NodeScriptInterfaceTest, ConfigurationWarningComesFromTheScript) {
	TraceNode *n = make_node("N");
	EXPECT_EQ(n->get_configuration_warning(), String());
	// The warning is empty until a script that has this callback is attached; then the script's
	// answer is returned.
	n->attach_script({ "_get_configuration_warning" });
	EXPECT_EQ(n->get_configuration_warning(), String("warned"));
	memdelete(n);
}

} // namespace
