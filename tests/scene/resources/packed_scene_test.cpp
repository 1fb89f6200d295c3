/*
 * Builds SceneState records in memory and checks what becomes of them when they are bundled into a
 * Dictionary and back, instanced as nodes, looked up by path or packed again. Records refer to one
 * another by index, in the order add_node made them, and to names and values by index into two
 * tables. TraceNode logs its events in a shared trace, which a test clears just before the step it
 * watches. Error reports are part of the expected results, so EXPECT_REPORT and ReportCapture
 * surround the calls that raise them. A node returned by instance() belongs to the test that asked
 * for it.
 */
#include "scene/resources/packed_scene.h"

#include "scene/main/instance_placeholder.h"

#include "../scene_test_util.h"
#include "support/test_os.h"

using namespace tandu_test;

namespace {

using PackedSceneTest = SceneTest;

// A root "Root" (TraceNode) with children "A" and "B"; A has stored = 7 and
// group "g", B has group "h"; A's "renamed" goes to B's on_method bound to 5.
static Ref<PackedScene> make_scene() {
	// Tests rely on the numbers this produces. The records are Root 0, A 1 and B 2. The name table
	// gets nine entries, starting with TraceNode 0, Root 1, A 2 and B 3, and the value table gets
	// two: 7 at index 0 and the bound 5 at index 1. Adding a name or a value here changes the
	// limits quoted in the bad-bundle messages.
	Ref<PackedScene> ps;
	ps.instance();
	Ref<SceneState> st = ps->get_state();
	int type = st->add_name("TraceNode");
	// The arguments are parent, owner, type, name, instance and index among the siblings; -1
	// stands for none.
	int root = st->add_node(-1, -1, type, st->add_name("Root"), -1, -1);
	int a = st->add_node(root, root, type, st->add_name("A"), -1, -1);
	int b = st->add_node(root, root, type, st->add_name("B"), -1, -1);
	st->add_node_property(a, st->add_name("stored"), st->add_value(7));
	st->add_node_group(a, st->add_name("g"));
	st->add_node_group(b, st->add_name("h"));
	Vector<int> binds;
	// Binds are indices into the value table, not the values themselves.
	binds.push_back(st->add_value(5));
	st->add_connection(a, b, st->add_name("renamed"), st->add_name("on_method"), 0, binds);
	return ps;
}

TEST_F(PackedSceneTest, ANewStateBundlesEmpty) {
	Ref<SceneState> st;
	st.instance();
	Dictionary d = st->get_bundled_scene();
	EXPECT_EQ(PoolVector<String>(d["names"]).size(), 0);
	EXPECT_EQ(Array(d["variants"]).size(), 0);
	EXPECT_EQ(int(d["node_count"]), 0);
	EXPECT_EQ(int(d["conn_count"]), 0);
	EXPECT_FALSE(d.has("base_scene"));
	EXPECT_EQ(int(d["version"]), 2);
	EXPECT_FALSE(st->can_instance());
	// Path indices carry a flag bit that sets them apart from record indices. The first path has
	// index 0, so the flag alone is the result; the third gives 2 with the flag.
	EXPECT_EQ(st->add_node_path(NodePath("a")), SceneState::FLAG_NODE_PATH);
	st->add_node_path(NodePath("b"));
	EXPECT_EQ(st->add_node_path(NodePath("c")), 2 | SceneState::FLAG_NODE_PATH);
}

TEST_F(PackedSceneTest, BundleRoundTripKeepsRecordsAndIndexLimits) {
	Ref<PackedScene> ps = make_scene();
	Ref<SceneState> st = ps->get_state();
	// The bundle packs the sibling index into the 14 bits that the 18-bit name index leaves of a
	// 32-bit entry. One of the 16384 values has to mean "no index", so 16382 is the highest index
	// that survives and 16383 comes back as -1.
	int n1 = st->add_node(0, 0, 0, st->add_name("C"), -1, 16382);
	int n2 = st->add_node(0, 0, 0, st->add_name("D"), -1, 16383);

	Ref<SceneState> copy;
	copy.instance();
	copy->set_bundled_scene(st->get_bundled_scene());
	ASSERT_EQ(copy->get_node_count(), st->get_node_count());
	EXPECT_EQ(copy->get_node_index(n1), 16382);
	EXPECT_EQ(copy->get_node_index(n2), -1);
	EXPECT_EQ(copy->get_node_property_value(1, 0), Variant(7));
	EXPECT_EQ(copy->get_connection_count(), 1);
	ASSERT_EQ(copy->get_connection_binds(0).size(), 1);
	EXPECT_EQ(copy->get_connection_binds(0)[0], Variant(5));
	EXPECT_EQ(copy->get_connection_source(0), NodePath("./A"));
	EXPECT_EQ(copy->get_node_path(2, true), NodePath("."));
	// The hashes agree although record n2 differs between the two states: an index of 16383 and an
	// index of -1 are bundled alike.
	EXPECT_EQ(copy->get_bundled_scene().hash(), st->get_bundled_scene().hash());
}

TEST_F(PackedSceneTest, BadBundlesAreRefusedAndLeaveTheStateAsItWas) {
	Ref<SceneState> good = make_scene()->get_state();
	// Serves as the template for each case; the deep duplicate in the loop keeps one case's damage
	// out of the next.
	Dictionary base = good->get_bundled_scene();

	struct Case {
		const char *what;
		std::function<void(Dictionary &)> change;
		std::string message;
	};
	// The array is taken out, changed and put back, because changing the local PoolVector does not
	// change the one in the dictionary. Positions count from the first record: in "nodes" 0 is the
	// parent, 2 the type and 5 the property count; in "conns" 6 is the first bind.
	auto set_int = [](Dictionary &d, const char *key, int pos, int value) {
		PoolVector<int> a = d[key];
		a.set(pos, value);
		d[key] = a;
	};
	std::vector<Case> cases = {
		{ "newer version", [](Dictionary &d) { d["version"] = 3; }, "Method/Function Failed." },
		{ "no conns", [](Dictionary &d) { d.erase("conns"); }, "Condition ' !p_dictionary.has(\"conns\") ' is true." },
		{ "node count past the data", [](Dictionary &d) { d["node_count"] = 100; }, "Scene bundle node count does not match its node data." },
		{ "negative conn count", [](Dictionary &d) { d["conn_count"] = -1; }, "Scene bundle connection count does not match its connection data." },
		{ "property count past the data", [&](Dictionary &d) { set_int(d, "nodes", 5, 1000); }, "Scene bundle node data ends early." },
		{ "type out of the name table", [&](Dictionary &d) { set_int(d, "nodes", 2, 999); }, "Index n.type=999 out of size (sname_count=9)" },
		{ "parent after itself", [&](Dictionary &d) { set_int(d, "nodes", 0, 5); }, "Scene bundle: node 0 has an invalid parent." },
		{ "bind out of the value table", [&](Dictionary &d) { set_int(d, "conns", 6, 40); }, "Index c.binds[j]=40 out of size (prop_count=2)" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Dictionary d = base.duplicate(true);
		c.change(d);
		Ref<SceneState> st;
		st.instance();
		// Gives the state something to lose. A bundle has to be checked in full before it replaces
		// anything, so after the refusal this one record must still be there.
		st->add_node(-1, -1, st->add_name("Node"), st->add_name("Keep"), -1, -1);
		EXPECT_REPORT(st->set_bundled_scene(d), c.message);
		ASSERT_EQ(st->get_node_count(), 1);
		EXPECT_EQ(String(st->get_node_name(0)), "Keep");
	}
}

TEST_F(PackedSceneTest, BundleWithoutVersionOrBaseSceneLoads) {
	Dictionary d = make_scene()->get_state()->get_bundled_scene();
	// The base scene needs no erasing: a state without one leaves the key out of its bundle.
	d.erase("version");
	Ref<SceneState> st;
	st.instance();
	EXPECT_NO_REPORT(st->set_bundled_scene(d));
	EXPECT_EQ(st->get_node_count(), 3);
	EXPECT_EQ(st->get_base_scene_index(), -1);
}

TEST_F(PackedSceneTest, InstancingAppliesPropertiesGroupsAndConnections) {
	Ref<PackedScene> ps = make_scene();
	// Set before instancing, because the root takes its filename from the scene's path.
	ps->set_path("res://scene.tscn");
	Node *root = ps->instance();
	ASSERT_NE(root, nullptr);
	EXPECT_EQ(String(root->get_name()), "Root");
	EXPECT_EQ(root->get_filename(), "res://scene.tscn");
	EXPECT_FALSE(root->get_scene_instance_state().is_valid());
	ASSERT_EQ(root->get_child_count(), 2);
	TraceNode *a = Object::cast_to<TraceNode>(root->get_child(0));
	TraceNode *b = Object::cast_to<TraceNode>(root->get_child(1));
	ASSERT_TRUE(a && b);
	EXPECT_EQ(a->stored, 7);
	EXPECT_EQ(a->get_owner(), root);
	EXPECT_TRUE(a->is_in_group("g"));
	EXPECT_TRUE(b->is_in_group("h"));
	List<Object::Connection> conns;
	a->get_signal_connection_list("renamed", &conns);
	ASSERT_EQ(conns.size(), 1);
	// The record was added with flags 0, so the persist flag was put there by instancing.
	EXPECT_EQ(conns.front()->get().flags, (uint32_t)Object::CONNECT_PERSIST);

	// Instancing has already left entries in the trace; without this the comparison below would
	// see them too.
	trace().clear();
	a->emit_signal("renamed");
	EXPECT_EQ(trace(), (std::vector<std::string>{ "B:on_method(5)" }));

	// A second instance is a tree of its own.
	Node *again = ps->instance();
	ASSERT_NE(again, nullptr);
	// The first tree is still alive here, so a different pointer proves a different node and not
	// reused memory.
	EXPECT_NE(again->get_child(0), a);
	EXPECT_EQ(String(again->get_child(0)->get_name()), "A");
	memdelete(again);
	memdelete(root);
}

TEST_F(PackedSceneTest, SubScenesAndEditableInstances) {
	Ref<PackedScene> inner = make_scene();
	Ref<PackedScene> outer;
	outer.instance();
	Ref<SceneState> st = outer->get_state();
	int root = st->add_node(-1, -1, st->add_name("Node"), st->add_name("Outer"), -1, -1);
	int sub = st->add_node(root, root, SceneState::TYPE_FROM_INSTANCE, st->add_name("Sub"), st->add_value(inner), -1);
	// The sub-scene's own child, overridden from outside.
	int a = st->add_node(st->add_node_path(NodePath("Sub")), -1, SceneState::TYPE_FROM_INSTANCE, st->add_name("A"), -1, -1);
	// Node A is not a record of the outer scene, which is why its parent is given as a path and
	// its type as coming from the instance. The value 9 has to win over the 7 that the inner scene
	// stores for it.
	st->add_node_property(a, st->add_name("stored"), st->add_value(9));
	st->add_node_property(sub, st->add_name("stored"), st->add_value(3));
	st->add_editable_instance(NodePath("Sub"));

	Node *n = outer->instance();
	ASSERT_NE(n, nullptr);
	TraceNode *s = Object::cast_to<TraceNode>(n->get_node_or_null(NodePath("Sub")));
	ASSERT_NE(s, nullptr);
	EXPECT_EQ(s->stored, 3);
	EXPECT_EQ(Object::cast_to<TraceNode>(s->get_node_or_null(NodePath("A")))->stored, 9);
	// The mark was recorded as a path in the state; instancing has to turn it into a mark on the
	// new root.
	EXPECT_TRUE(n->is_editable_instance(s));
	EXPECT_EQ(n->get_editable_instances().size(), 1);
	memdelete(n);
}

TEST_F(PackedSceneTest, ConnectionFlagsGainPersist) {
	Ref<PackedScene> ps;
	ps.instance();
	Ref<SceneState> st = ps->get_state();
	int r = st->add_node(-1, -1, st->add_name("TraceNode"), st->add_name("R"), -1, -1);
	st->add_connection(r, r, st->add_name("renamed"), st->add_name("on_plain"), Object::CONNECT_DEFERRED, Vector<int>());
	Node *n = ps->instance();
	ASSERT_NE(n, nullptr);
	List<Object::Connection> conns;
	n->get_signal_connection_list("renamed", &conns);
	ASSERT_EQ(conns.size(), 1);
	// Deferred (1) together with persist (2): instancing adds its flag to the recorded one and
	// does not replace it.
	EXPECT_EQ(conns.front()->get().flags, 3u);
	memdelete(n);
}

TEST_F(PackedSceneTest, ASceneThatInstancesItselfIsRefused) {
	Ref<PackedScene> a;
	a.instance();
	Ref<PackedScene> b;
	b.instance();
	Ref<SceneState> sa = a->get_state();
	int ra = sa->add_node(-1, -1, sa->add_name("TraceNode"), sa->add_name("A"), -1, -1);
	sa->add_node(ra, ra, SceneState::TYPE_FROM_INSTANCE, sa->add_name("B"), sa->add_value(b), -1);
	Ref<SceneState> sb = b->get_state();
	int rb = sb->add_node(-1, -1, sb->add_name("TraceNode"), sb->add_name("B"), -1, -1);
	// Closes the loop: a instances b and b instances a. The scenes now also hold references to
	// each other, so neither would be released by itself.
	sb->add_node(rb, rb, SceneState::TYPE_FROM_INSTANCE, sb->add_name("A"), sb->add_value(a), -1);

	trace().clear();
	{
		// A capture is used here because only the first report is checked; the outer levels may
		// add their own as the failure passes up.
		ReportCapture capture;
		EXPECT_EQ(a->instance(), nullptr);
		ASSERT_FALSE(capture.messages().empty());
		EXPECT_EQ(capture.messages()[0], "Scene instances itself, directly or through its sub-scenes: ");
	}
	// Every node made on the way was freed again.
	int predeletes = 0;
	for (const std::string &t : trace()) {
		predeletes += t.find(":PREDELETE") != std::string::npos;
	}
	// One root for a and one for b: the loop is noticed when a comes up for the second time,
	// before a third node is made.
	EXPECT_EQ(predeletes, 2);
	// Break the reference cycle.
	sa->clear();
	sb->clear();
}

TEST_F(PackedSceneTest, AFailedInstancingFreesWhatItMade) {
	Ref<PackedScene> ps;
	ps.instance();
	Ref<SceneState> st = ps->get_state();
	int type = st->add_name("TraceNode");
	int r = st->add_node(-1, -1, type, st->add_name("R"), -1, -1);
	st->add_node(r, r, type, st->add_name("C"), -1, -1);
	// Not a scene: instancing ends here.
	st->add_node(r, r, SceneState::TYPE_FROM_INSTANCE, st->add_name("X"), st->add_value(5), -1);
	trace().clear();
	EXPECT_REPORT(EXPECT_EQ(ps->instance(), nullptr), "Condition ' !sdata.is_valid() ' is true. returned: __null");
	// C was attached before the third record failed. Deleting R then announces R first, and
	// detaches and deletes its child after that, so nothing of the partial tree is left.
	EXPECT_EQ(trace(), (std::vector<std::string>{ "C:PARENTED", "R:PREDELETE", "C:UNPARENTED", "C:PREDELETE" }));
}

// Frees itself when told it was instanced, as a script's handler may.
class FreedWhenInstanced : public Node {
	TDCLASS(FreedWhenInstanced, Node);

protected:
	// Deletes the object from inside its own notification, so the code that sent the notification
	// must not touch the node afterwards without checking that it still exists. Nothing may follow
	// the call here either, since this is gone by then.
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_INSTANCED) {
			Variant::CallError err;
			call("free", nullptr, 0, err);
		}
	}
};

TEST_F(PackedSceneTest, ARootFreedByAHandlerOfItsInstancingGivesNoScene) {
	// The class registry lasts as long as the process, so the class is registered once even if the
	// test runs repeatedly.
	static bool registered = false;
	if (!registered) {
		ClassDB::register_class<FreedWhenInstanced>();
		registered = true;
	}
	Ref<PackedScene> ps;
	ps.instance();
	Ref<SceneState> st = ps->get_state();
	int r = st->add_node(-1, -1, st->add_name("FreedWhenInstanced"), st->add_name("R"), -1, -1);
	st->add_node(r, r, st->add_name("TraceNode"), st->add_name("C"), -1, -1);
	trace().clear();
	// A value instance() can't return, so the null check below proves that the assignment took
	// place. It is never dereferenced.
	Node *n = reinterpret_cast<Node *>(1);
	EXPECT_REPORT(n = ps->instance(), "The scene's root was freed by a handler of its instancing.");
	EXPECT_EQ(n, nullptr);
	// The root is not a TraceNode and leaves no entry of its own; its child's entries show that
	// the branch went with it.
	EXPECT_EQ(trace(), (std::vector<std::string>{ "C:PARENTED", "C:UNPARENTED", "C:PREDELETE" }));
}

TEST_F(PackedSceneTest, EmptyStatesAndOtherEditStatesGiveNothing) {
	Ref<PackedScene> ps;
	ps.instance();
	EXPECT_REPORT(EXPECT_EQ(ps->instance(), nullptr), "Condition ' nc == 0 ' is true. returned: __null");
	EXPECT_REPORT(EXPECT_EQ(ps->instance(PackedScene::GEN_EDIT_STATE_MAIN), nullptr), "Condition ' p_edit_state != GEN_EDIT_STATE_DISABLED ' is true. returned: __null");
	EXPECT_REPORT(ps->replace_state(Ref<SceneState>()), "Condition ' p_by.is_null() ' is true.");
	// The refused null replacement must leave the scene with the state it had.
	EXPECT_TRUE(ps->get_state().is_valid());
}

TEST_F(PackedSceneTest, AnUnknownClassDropsItsBranch) {
	Ref<PackedScene> ps;
	ps.instance();
	Ref<SceneState> st = ps->get_state();
	int r = st->add_node(-1, -1, st->add_name("Node"), st->add_name("R"), -1, -1);
	int u = st->add_node(r, r, st->add_name("NoSuchClass"), st->add_name("U"), -1, -1);
	// A known class, but below the unknown one: it has to go with its parent and not be moved up
	// to the root, so only "Kept" remains.
	st->add_node(u, r, st->add_name("TraceNode"), st->add_name("Under"), -1, -1);
	st->add_node(r, r, st->add_name("Node"), st->add_name("Kept"), -1, -1);
	Node *n = nullptr;
	{
		ReportCapture capture;
		n = ps->instance();
	}
	ASSERT_NE(n, nullptr);
	ASSERT_EQ(n->get_child_count(), 1);
	EXPECT_EQ(String(n->get_child(0)->get_name()), "Kept");
	memdelete(n);
}

TEST_F(PackedSceneTest, ANodeWhoseParentIsNotInTheSceneIsReported) {
	// A scene naming a parent it does not hold (a file edited by hand, a
	// node renamed): the node goes with what is below it, and says so, where
	// it went without a word. Below a node left out with its own report (an
	// unknown class) or below one reported here, nothing more is said.
	Ref<PackedScene> ps;
	ps.instance();
	Ref<SceneState> st = ps->get_state();
	int r = st->add_node(-1, -1, st->add_name("Node"), st->add_name("R"), -1, -1);
	int lost = st->add_node(st->add_node_path(NodePath("Missing/Deep")), r, st->add_name("Node"), st->add_name("Lost"), -1, -1);
	st->add_node(lost, r, st->add_name("Node"), st->add_name("Below"), -1, -1);
	// Names its parent by a path that runs through two nodes already left out. It has to be
	// recognised as part of the lost branch, or it would raise a report of its own.
	st->add_node(st->add_node_path(NodePath("Missing/Deep/Lost/Below")), r, st->add_name("Node"), st->add_name("Further"), -1, -1);
	st->add_node(r, r, st->add_name("NoSuchClass"), st->add_name("U"), -1, -1);
	st->add_node(st->add_node_path(NodePath("U")), r, st->add_name("Node"), st->add_name("UnderU"), -1, -1);
	st->add_node(st->add_node_path(NodePath("./U/UnderU")), r, st->add_name("Node"), st->add_name("Deeper"), -1, -1);
	st->add_node(r, r, st->add_name("Node"), st->add_name("Kept"), -1, -1);
	Node *n = nullptr;
	// The seven records below the root give three reports: one for "Lost" and two for the unknown
	// class of "U". The four nodes below those two are dropped silently.
	EXPECT_REPORTS(n = ps->instance(),
			"Node \"Lost\" (an unsaved scene) has no parent \"Missing/Deep\" in the scene; it is left out with what is below it.",
			"Condition ' !ti ' is true. returned: false",
			"Node type \"NoSuchClass\" does not exist (node \"U\" in an unsaved scene); the node and its children are left out.");
	ASSERT_NE(n, nullptr);
	ASSERT_EQ(n->get_child_count(), 1);
	EXPECT_EQ(String(n->get_child(0)->get_name()), "Kept");
	memdelete(n);
}

TEST_F(PackedSceneTest, PlaceholderRecordsKeepTheirValues) {
	Ref<PackedScene> ps;
	ps.instance();
	Ref<SceneState> st = ps->get_state();
	int r = st->add_node(-1, -1, st->add_name("Node"), st->add_name("R"), -1, -1);
	// The value index and the placeholder flag share one number. The value is a path string and
	// not a scene, so the scene at that path is not loaded when this one is instanced.
	int p = st->add_node(r, r, SceneState::TYPE_FROM_INSTANCE, st->add_name("P"), st->add_value("res://later.tscn") | SceneState::FLAG_PLACEHOLDER_INSTANCE, -1);
	st->add_node_property(p, st->add_name("stored"), st->add_value(1));
	st->add_node_property(p, st->add_name("stored"), st->add_value(2));
	EXPECT_TRUE(st->is_node_instance_placeholder(p));
	EXPECT_EQ(st->get_node_instance_placeholder(p), "res://later.tscn");
	// The record knows only a path, so there is no scene to hand out.
	EXPECT_TRUE(st->get_node_instance(p).is_null());

	Node *n = ps->instance();
	ASSERT_NE(n, nullptr);
	InstancePlaceholder *ip = Object::cast_to<InstancePlaceholder>(n->get_child(0));
	ASSERT_NE(ip, nullptr);
	EXPECT_EQ(ip->get_instance_path(), "res://later.tscn");
	EXPECT_TRUE(ip->get_scene_instance_load_placeholder());
	// The same property was recorded twice, and the placeholder keeps both entries. Reading it by
	// name finds the first, 1, while the dictionary is filled in order, so the later 2 overwrites
	// the 1 there. The ".order" list still names both.
	EXPECT_EQ(ip->get("stored"), Variant(1));
	Dictionary d = ip->get_stored_values(true);
	EXPECT_EQ(d["stored"], Variant(2));
	EXPECT_EQ(PoolVector<String>(d[".order"]).size(), 2);
	memdelete(n);
}

TEST_F(PackedSceneTest, APlaceholderPacksBackAsAPlaceholder) {
	// A scene holding a placeholder is instanced, then packed again (a game
	// saving its level): the placeholder comes back as one, with its path
	// and every value it keeps, in order.
	Ref<PackedScene> ps;
	ps.instance();
	Ref<SceneState> st = ps->get_state();
	int r = st->add_node(-1, -1, st->add_name("Node"), st->add_name("R"), -1, -1);
	int p = st->add_node(r, r, SceneState::TYPE_FROM_INSTANCE, st->add_name("P"), st->add_value("res://later.tscn") | SceneState::FLAG_PLACEHOLDER_INSTANCE, -1);
	st->add_node_property(p, st->add_name("stored"), st->add_value(1));
	st->add_node_property(p, st->add_name("stored"), st->add_value(2));
	Node *n = ps->instance();
	ASSERT_NE(n, nullptr);

	Ref<PackedScene> again;
	again.instance();
	EXPECT_NO_REPORT(EXPECT_EQ(again->pack(n), OK));
	// The packed state holds its own copy of what it needs, so the tree can be freed before the
	// records are read.
	memdelete(n);
	Ref<SceneState> packed = again->get_state();
	ASSERT_EQ(packed->get_node_count(), 2);
	EXPECT_TRUE(packed->is_node_instance_placeholder(1));
	EXPECT_EQ(packed->get_node_instance_placeholder(1), "res://later.tscn");
	// The values it keeps, and none of its node's own at their defaults.
	ASSERT_EQ(packed->get_node_property_count(1), 2);
	// Both entries have to survive under the same name; merging them would change what the
	// placeholder returns after the round trip.
	EXPECT_EQ(String(packed->get_node_property_name(1, 0)), "stored");
	EXPECT_EQ(String(packed->get_node_property_name(1, 1)), "stored");

	Node *back = nullptr;
	EXPECT_NO_REPORT(back = again->instance());
	ASSERT_NE(back, nullptr);
	ASSERT_EQ(back->get_child_count(), 1);
	InstancePlaceholder *ip = Object::cast_to<InstancePlaceholder>(back->get_child(0));
	ASSERT_NE(ip, nullptr);
	EXPECT_EQ(String(ip->get_name()), "P");
	EXPECT_EQ(ip->get_instance_path(), "res://later.tscn");
	EXPECT_TRUE(ip->get_scene_instance_load_placeholder());
	EXPECT_EQ(ip->get("stored"), Variant(1));
	Dictionary d = ip->get_stored_values(true);
	EXPECT_EQ(d["stored"], Variant(2));
	EXPECT_EQ(PoolVector<String>(d[".order"]).size(), 2);
	memdelete(back);
}

TEST_F(PackedSceneTest, EditableInstanceMarksFollowRelativePaths) {
	Node *root = make_node("R");
	Node *child = make_node("C");
	root->add_child(child);
	EXPECT_NO_REPORT(EXPECT_FALSE(root->is_editable_instance(nullptr)));
	root->set_editable_instance(child, true);
	EXPECT_TRUE(root->is_editable_instance(child));
	// The mark is kept under the path from root to child, here "C". After the renaming the child's
	// path is "Renamed", which has no mark, so it has to be set again.
	child->set_name("Renamed");
	EXPECT_FALSE(root->is_editable_instance(child));
	root->set_editable_instance(child, true);
	child->set_display_folded(true);
	// Taking the mark away also unfolds the node, which the last of the three checks shows.
	root->set_editable_instance(child, false);
	EXPECT_FALSE(root->is_editable_instance(child));
	EXPECT_FALSE(child->is_displayed_folded());
	// A node does not count as its own parent, so root can't be marked in itself.
	EXPECT_REPORT(root->set_editable_instance(root, true), "Condition ' !is_a_parent_of(p_node) ' is true.");
	memdelete(root);
}

} // namespace


namespace {

TEST_F(PackedSceneTest, LookupsReachIntoTheBaseScene) {
	Ref<PackedScene> base = make_scene();
	Ref<SceneState> bs = base->get_state();
	// Instancing in an edit state fills the path lookup.
	Node *n = bs->instance(SceneState::GEN_EDIT_STATE_INSTANCE);
	ASSERT_NE(n, nullptr);
	memdelete(n);

	Ref<SceneState> derived;
	derived.instance();
	derived->set_base_scene(derived->add_value(base));
	// The derived scene's only record is its root, taken from the base scene; A and B exist in the
	// base alone.
	derived->add_node(-1, -1, SceneState::TYPE_FROM_INSTANCE, derived->add_name("Root"), -1, -1);

	EXPECT_EQ(bs->find_node_by_path(NodePath("A")), 1);
	// A node only the base scene has gets a key past the records.
	int key = derived->find_node_by_path(NodePath("A"));
	// With one record the first such key is 1. That it equals A's record number in the base is a
	// coincidence, so a key is only good for the state that gave it.
	EXPECT_EQ(key, derived->get_node_count());
	// Asking again has to return the same key and not hand out a new one.
	EXPECT_EQ(derived->find_node_by_path(NodePath("A")), key);
	EXPECT_EQ(derived->find_node_by_path(NodePath("Nowhere")), -1);
	EXPECT_TRUE(derived->is_node_in_group(key, "g"));
	EXPECT_FALSE(derived->is_node_in_group(key, "h"));
	bool found = false;
	EXPECT_EQ(derived->get_property_value(key, "stored", found), Variant(7));
	EXPECT_TRUE(found);
	int b = derived->find_node_by_path(NodePath("B"));
	// Both ends are keys of the derived state, which has to translate them back to nodes of the
	// base before it can find the connection there.
	EXPECT_TRUE(derived->is_connection(key, "renamed", b, "on_method"));
	EXPECT_TRUE(derived->has_connection(NodePath("./A"), "renamed", NodePath("./B"), "on_method"));
	// The same two nodes the other way round: direction counts.
	EXPECT_FALSE(derived->has_connection(NodePath("./B"), "renamed", NodePath("./A"), "on_method"));
	EXPECT_REPORT(EXPECT_FALSE(derived->is_node_in_group(-1, "g")), "Condition ' p_node < 0 ' is true. returned: false");
	EXPECT_EQ(bs->find_name("A"), 2);
}

TEST_F(PackedSceneTest, TooDeepAStateFailsCleanly) {
	Ref<PackedScene> ps;
	ps.instance();
	Ref<SceneState> st = ps->get_state();
	int type = st->add_name("TraceNode");
	int name = st->add_name("N");
	int parent = st->add_node(-1, -1, type, name, -1, -1);
	// Each record hangs below the one before it, so the chain ends ten levels past the limit.
	// Instancing has to stop with a report and give no tree at all, not one cut off at the limit.
	for (int i = 0; i < Node::MAX_DEPTH + 10; i++) {
		parent = st->add_node(parent, 0, type, name, -1, -1);
	}
	Node *n = nullptr;
	{
		ReportCapture capture;
		n = ps->instance();
		EXPECT_FALSE(capture.messages().empty());
	}
	EXPECT_EQ(n, nullptr);
}

} // namespace

namespace {

// A record whose class is registered but cannot be made (abstract) gets a
// substitute of its parent's kind, so what hangs below keeps working.
TEST_F(PackedSceneTest, AnAbstractClassGetsASubstituteOfItsParentsKind) {
	struct Case {
		const char *parent_class; // nullptr: the abstract record is the root
		bool parent_by_path;
		const char *substitute;
	};
	const Case cases[] = {
		{ "Spatial", false, "Spatial" },
		{ "Control", false, "Control" },
		{ "Node2D", false, "Node2D" },
		{ "Node", false, "Node" },
		// Only a parent given by record index picks the kind.
		{ "Spatial", true, "Node" },
		{ nullptr, false, "Node" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.parent_class ? c.parent_class : "(root)");
		Ref<PackedScene> ps;
		ps.instance();
		Ref<SceneState> st = ps->get_state();
		// Registered, so the name is found, but without a creation function, so no node of that
		// class can be made.
		int abstract_type = st->add_name("CanvasItem");
		int root = -1;
		if (c.parent_class) {
			root = st->add_node(-1, -1, st->add_name(c.parent_class), st->add_name("R"), -1, -1);
		}
		int parent = root;
		if (c.parent_by_path) {
			// Leads to the same root node as the index would. Only the way the parent is written
			// differs, and that alone turns the substitute from a Spatial into a plain Node.
			parent = st->add_node_path(NodePath("."));
		}
		// When the abstract record is itself the root it has neither parent nor owner; otherwise
		// its owner is record 0.
		st->add_node(parent, root < 0 ? -1 : 0, abstract_type, st->add_name("X"), -1, -1);
		Node *n = nullptr;
		std::vector<std::string> messages;
		{
			ReportCapture capture;
			n = ps->instance();
			messages = capture.messages();
		}
		ASSERT_NE(n, nullptr);
		Node *x = c.parent_class ? n->get_child(0) : n;
		ASSERT_NE(x, nullptr);
		EXPECT_EQ(String(x->get_name()), "X");
		EXPECT_EQ(x->get_class(), String(c.substitute));
		// Exactly two reports: the class that can't be created, then the warning that names it.
		// Choosing the substitute adds none.
		ASSERT_EQ(messages.size(), 2u);
		EXPECT_EQ(messages[0], "Condition ' !ti->creation_func ' is true. returned: __null");
		EXPECT_EQ(messages[1], "Warning node of type CanvasItem does not exist.");
		memdelete(n);
	}
}

} // namespace

namespace {

// An owner must be above its node: the node itself, a sibling or a node of
// another branch would give owner chains that never reach the root (and
// walks along them, as packing does, that never end).
TEST_F(PackedSceneTest, AnOwnerThatIsNotAboveItsNodeIsRefused) {
	struct Case {
		const char *what;
		std::function<void(SceneState *, int)> add; // state, class name index
		const char *node;                           // the node that must stay without that owner
		const char *expected_owner;                 // nullptr: none, "": the root
	};
	const Case cases[] = {
		{ "the root owning itself", [](SceneState *st, int type) { st->add_node(-1, 0, type, st->add_name("R"), -1, -1); }, ".", nullptr },
		{ "a path that finds the node itself",
		  [](SceneState *st, int type) {
					// The owner is a path to the very node being added, so it can only be found
					// once the node is in the tree, and then it is the node itself.
					int root = st->add_node(-1, -1, type, st->add_name("R"), -1, -1); st->add_node(root, st->add_node_path(NodePath("A")), type, st->add_name("A"), -1, -1); },
		  "A", nullptr },
		{ "a sibling",
		  [](SceneState *st, int type) {
		      int root = st->add_node(-1, -1, type, st->add_name("R"), -1, -1);
		      int a = st->add_node(root, -1, type, st->add_name("A"), -1, -1);
		      st->add_node(root, a, type, st->add_name("B"), -1, -1);
		  },
		  "B", nullptr },
		{ "a node taken again and given itself",
		  [](SceneState *st, int type) {
		      int root = st->add_node(-1, -1, type, st->add_name("R"), -1, -1);
		      int a = st->add_node(root, -1, type, st->add_name("A"), -1, -1);
		      // The second record makes no new node: it takes the existing child "A" again and
		      // names record a, the same node, as owner.
		      st->add_node(root, a, SceneState::TYPE_FROM_INSTANCE, st->add_name("A"), -1, -1);
		  },
		  "A", nullptr },
		{ "an owner above, kept",
		  [](SceneState *st, int type) {
		      int root = st->add_node(-1, -1, type, st->add_name("R"), -1, -1);
		      int a = st->add_node(root, root, type, st->add_name("A"), -1, -1);
		      // The control case: the root is two levels above B, which shows that an owner need
		      // not be the direct parent.
		      st->add_node(a, root, type, st->add_name("B"), -1, -1);
		  },
		  "A/B", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Ref<PackedScene> ps;
		ps.instance();
		Ref<SceneState> st = ps->get_state();
		int type = st->add_name("TraceNode");
		c.add(st.ptr(), type);
		Node *n = nullptr;
		std::vector<std::string> messages;
		{
			ReportCapture capture;
			n = ps->instance();
			messages = capture.messages();
		}
		ASSERT_NE(n, nullptr);
		Node *x = n->get_node_or_null(NodePath(c.node));
		ASSERT_NE(x, nullptr);
		if (c.expected_owner) {
			// The field only tells null from non-null here: any string, the empty one included,
			// means that the root is expected.
			EXPECT_EQ(x->get_owner(), n);
			EXPECT_TRUE(messages.empty());
		} else {
			EXPECT_EQ(x->get_owner(), nullptr);
			ASSERT_EQ(messages.size(), 1u);
			EXPECT_NE(messages[0].find("is given an owner that is not above it"), std::string::npos) << messages[0];
		}
		// Packing walks owner chains: it ends, and keeps the root.
		Ref<PackedScene> again;
		again.instance();
		EXPECT_EQ(again->pack(n), OK);
		// Nodes without an owner are left out of the packed scene, so the count varies between
		// cases; only the root is sure to be there.
		EXPECT_GE(again->get_state()->get_node_count(), 1);
		memdelete(n);
	}
}

} // namespace

namespace {

// A few small scenes that each instance the next twice would make 2^depth
// nodes: instancing stops at its node budget and frees what it made.
TEST_F(PackedSceneTest, ScenesThatMultiplyPastTheNodeBudgetAreRefused) {
	// Depth 19 asks for 2^19 - 1 nodes, past the budget of 2^18.
	const int depth = 19;
	std::vector<Ref<PackedScene>> scenes(depth);
	// Runs from the innermost scene outwards, because a scene can only store its successor as a
	// value once that one exists. A scene has one root and two copies of the next, so n levels
	// make 2^n - 1 nodes: 1, 3, 7 and so on.
	for (int k = depth - 1; k >= 0; k--) {
		scenes[k].instance();
		Ref<SceneState> st = scenes[k]->get_state();
		int root = st->add_node(-1, -1, st->add_name("Node"), st->add_name("N"), -1, -1);
		if (k + 1 < depth) {
			int sub = st->add_value(scenes[k + 1]);
			st->add_node(root, root, SceneState::TYPE_FROM_INSTANCE, st->add_name("A"), sub, -1);
			st->add_node(root, root, SceneState::TYPE_FROM_INSTANCE, st->add_name("B"), sub, -1);
		}
	}
	std::vector<std::string> messages;
	Node *n = nullptr;
	{
		ReportCapture capture;
		n = scenes[0]->instance();
		messages = capture.messages();
	}
	EXPECT_EQ(n, nullptr);
	ASSERT_FALSE(messages.empty());
	// Only the first report is fixed; the levels above the one that ran out may report as well.
	EXPECT_EQ(messages[0], "Scene makes more than " + std::to_string(SceneState::MAX_INSTANCE_NODES) + " nodes in one instancing, its sub-scenes included: ");

	// A scene within the budget still instances.
	Node *small = scenes[depth - 4]->instance();
	// Starts four levels from the end, at scene 15 of 0 to 18, which makes 2^4 - 1 = 15 nodes.
	ASSERT_NE(small, nullptr);
	EXPECT_EQ(small->get_child_count(), 2);
	memdelete(small);
}

} // namespace

namespace {

// A record's path walks up its parents, each an earlier record: a parent
// that is the record itself, a later record or a loop, and a chain deeper
// than a tree can be, give an empty path with a report instead of a path
// made of whatever the walk met.
TEST_F(PackedSceneTest, PathsOfRecordsWhoseParentsDoNotLeadUpAreRefused) {
	struct Case {
		const char *what;
		std::function<int(SceneState *, int, int)> add; // state, type, name; the record to ask for
		std::string message;
	};
	const Case cases[] = {
		{ "its own parent", [](SceneState *st, int type, int name) { return st->add_node(1, 0, type, name, -1, -1); },
				"Scene record 1 has a parent that is not an earlier record; the path of record 1 is unknown." },
		{ "a later parent",
				[](SceneState *st, int type, int name) {
					int a = st->add_node(2, 0, type, name, -1, -1);
					st->add_node(0, 0, type, name, -1, -1);
					return a;
				},
				"Scene record 1 has a parent that is not an earlier record; the path of record 1 is unknown." },
		{ "a loop below an earlier record",
				[](SceneState *st, int type, int name) {
					st->add_node(2, 0, type, name, -1, -1);
					st->add_node(1, 0, type, name, -1, -1);
					// Asked for record 3, the walk goes to 2 and then to 1, each step to an
					// earlier record. Record 1 names 2 as its parent, which is not earlier, so the
					// report names 1 as the culprit and 3 as the path that is lost.
					return st->add_node(2, 0, type, name, -1, -1);
				},
				"Scene record 1 has a parent that is not an earlier record; the path of record 3 is unknown." },
		{ "deeper than a tree",
				[](SceneState *st, int type, int name) {
					int parent = 0;
					// One step more than the limit, so the last record has the number MAX_DEPTH +
					// 1 and lies just one level too deep.
					for (int i = 0; i < Node::MAX_DEPTH + 1; i++) {
						parent = st->add_node(parent, 0, type, name, -1, -1);
					}
					return parent;
				},
				"Scene record " + std::to_string(Node::MAX_DEPTH + 1) + " lies deeper than " + std::to_string(Node::MAX_DEPTH) + " nodes; its path is unknown." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Ref<SceneState> st;
		st.instance();
		int type = st->add_name("Node");
		int name = st->add_name("N");
		st->add_node(-1, -1, type, st->add_name("R"), -1, -1);
		int asked = c.add(st.ptr(), type, name);
		EXPECT_REPORT(EXPECT_EQ(st->get_node_path(asked), NodePath()), c.message);
	}

	// A chain as deep as a tree may be still has its path.
	Ref<SceneState> st;
	st.instance();
	int type = st->add_name("Node");
	int name = st->add_name("N");
	int parent = st->add_node(-1, -1, type, st->add_name("R"), -1, -1);
	for (int i = 0; i < Node::MAX_DEPTH; i++) {
		parent = st->add_node(parent, 0, type, name, -1, -1);
	}
	NodePath deepest;
	EXPECT_NO_REPORT(deepest = st->get_node_path(parent));
	// The path begins with ".", which counts as a name, so MAX_DEPTH levels below the root give
	// one name more than that.
	EXPECT_EQ(deepest.get_name_count(), Node::MAX_DEPTH + 1);
	EXPECT_EQ(st->get_node_path(2), NodePath("./N/N"));
	// With true the path of the parent is returned, one name shorter than the record's own.
	EXPECT_EQ(st->get_node_path(2, true), NodePath("./N"));
}

} // namespace

namespace {

// A node's name index has 18 bits in the bundle: one past them is said, once,
// rather than saved silently as another name; the index beside it is kept.
TEST_F(PackedSceneTest, ANameIndexPastTheBundlesBitsIsReported) {
	Ref<SceneState> st;
	st.instance();
	int type = st->add_name("Node");
	int root = st->add_node(-1, -1, type, st->add_name("R"), -1, -1);
	const int limit = 1 << 18;
	// Fills the table to exactly 2^18 = 262144 names, indices 0 to 262143, so that the next name
	// added gets the first index that no longer fits in 18 bits.
	while (st->get_names().size() < limit) {
		st->add_name(StringName("n" + itos(st->get_names().size())));
	}
	int far = st->add_name("far");
	ASSERT_EQ(far, limit);
	st->add_node(root, root, type, far, -1, 3);
	// A second record with the same oversized index: the bundle must still give one report, for
	// record 1 only.
	st->add_node(root, root, type, far, -1, -1);
	Dictionary d;
	EXPECT_REPORT(d = st->get_bundled_scene(), "Scene record 1 has name index 262144, past the 262144 names a bundle holds; it is saved under another name.");
	Ref<SceneState> copy;
	copy.instance();
	copy->set_bundled_scene(d);
	ASSERT_EQ(copy->get_node_count(), 3);
	// Sibling index 3 shares its entry with the name. An oversized name index that was not cut to
	// its own bits would spill over and change it.
	EXPECT_EQ(copy->get_node_index(1), 3);
}

} // namespace

// A scene's state takes the path the scene ends with, once the cache has
// decided: a path another scene holds leaves both without it, a path taken
// over or free gives it to both, and a copy a loader leaves uncached names
// no path it does not hold.
TEST_F(PackedSceneTest, TheStateKeepsThePathTheSceneEndsWith) {
	Ref<PackedScene> holder = memnew(PackedScene);
	holder->set_path("res://held.tscn");
	Ref<PackedScene> scene = memnew(PackedScene);
	scene->set_path("res://mine.tscn");
	EXPECT_EQ(scene->get_state()->get_path(), "res://mine.tscn");

	EXPECT_REPORT(scene->set_path("res://held.tscn"), "Condition ' exists ' is true.");
	// The scene had "mine" before, so the refused change costs it its old path as well. The state
	// has to follow and must not keep a path that the scene has lost.
	EXPECT_EQ(scene->get_path(), "");
	EXPECT_EQ(scene->get_state()->get_path(), "");

	Ref<PackedScene> copy = memnew(PackedScene);
	// The quiet variant: it returns the scene that already holds the path and raises no report,
	// and the copy stays without a path.
	EXPECT_NO_REPORT(EXPECT_EQ(copy->_set_path_or_holder("res://held.tscn"), Ref<Resource>(holder)));
	EXPECT_EQ(copy->get_path(), "");
	EXPECT_EQ(copy->get_state()->get_path(), "");

	scene->set_path("res://held.tscn", true);
	EXPECT_EQ(scene->get_state()->get_path(), "res://held.tscn");
	// Passing true takes the path from its holder. The former holder's state still reports the
	// path it was given.
	EXPECT_EQ(holder->get_state()->get_path(), "res://held.tscn");
	scene->set_path("");
	EXPECT_EQ(scene->get_state()->get_path(), "");
}
