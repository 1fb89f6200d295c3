/*
 * Packs small node trees into a PackedScene and reads the resulting SceneState back, to pin down
 * which nodes, properties, groups and connections are stored. The fixture loads an inner scene
 * from a temporary directory and builds a tree around an instance of it; packing leaves out what
 * the state carried by that instance already holds. Tests address records by number, so the order
 * in which children are added matters: Root is 0, Other 1, Inner 2 and, when Inner is editable,
 * Leaf 3. Two script stubs supply a property whose default comes from a script instead of a class.
 */
#include "scene/resources/packed_scene.h"

#include "core/io/resource_loader.h"

#include "../scene_test_util.h"
#include "support/test_os.h"
#include "support/test_support.h"

#include <algorithm>

using namespace tandu_test;

namespace {

// "Inner": stored 7, pause mode Stop, group "g"; its child "Leaf" has stored
// 2 and its "renamed" goes to Inner's on_plain.
const char *INNER_SCENE = "[tu_scene format=2]\n\n"
                          "[node name=\"Inner\" type=\"TraceNode\" groups=[ \"g\" ]]\n"
                          "pause_mode = 1\n"
                          "stored = 7\n\n"
                          "[node name=\"Leaf\" type=\"TraceNode\" parent=\".\"]\n"
                          "stored = 2\n\n"
                          "[connection signal=\"renamed\" from=\"Leaf\" to=\".\" method=\"on_plain\"]\n";

// A tree "Root" holding an instance of the inner scene, "Inner", that carries
// the inner scene's state as its instance state, plus a plain child "Other".
class PackingTest : public SceneTest {
protected:
	TempDir dir;
	Ref<PackedScene> inner;
	// Owns the whole tree: sub, leaf and other are plain pointers into it and dangle once root is
	// freed.
	TraceNode *root = nullptr;
	TraceNode *sub = nullptr;
	TraceNode *leaf = nullptr;
	TraceNode *other = nullptr;

	void SetUp() override {
		SceneTest::SetUp();
		dir.write("inner.tscn", INNER_SCENE);
		inner = ResourceLoader::load(String::utf8(dir.file("inner.tscn").c_str()));
		ASSERT_TRUE(inner.is_valid());

		root = make_node("Root");
		other = make_node("Other");
		root->add_child(other);
		// The owner has to be above its node, so add_child comes first. Packing from root records
		// the nodes root owns, and those inside an instance marked editable.
		other->set_owner(root);
		sub = instance_sub(inner->get_state());
		ASSERT_NE(sub, nullptr);
		leaf = Object::cast_to<TraceNode>(sub->get_node_or_null(NodePath("Leaf")));
		ASSERT_NE(leaf, nullptr);
	}
	void TearDown() override {
		memdelete(root);
		SceneTest::TearDown();
	}

	// The copy is made from the inner scene whatever p_state is; p_state only decides what the
	// copy is compared with when packed. Returns null when the scene's root is not a TraceNode, so
	// callers check the result.
	TraceNode *instance_sub(const Ref<SceneState> &p_state) {
		TraceNode *n = Object::cast_to<TraceNode>(inner->instance());
		if (!n) {
			return nullptr;
		}
		// Instancing in an edit state fills the state's path lookup.
		memdelete(p_state->instance(SceneState::GEN_EDIT_STATE_INSTANCE));
		n->set_scene_instance_state(p_state);
		root->add_child(n);
		n->set_owner(root);
		return n;
	}

	static std::string connection(const Ref<SceneState> &p_state, int p_idx) {
		return utf8(String(p_state->get_connection_source(p_idx))) + "." + utf8(p_state->get_connection_signal(p_idx)) + "->" +
		       utf8(String(p_state->get_connection_target(p_idx))) + "." + utf8(p_state->get_connection_method(p_idx));
	}
	static std::vector<std::string> property_names(const Ref<SceneState> &p_state, int p_idx) {
		std::vector<std::string> names;
		for (int i = 0; i < p_state->get_node_property_count(p_idx); i++) {
			names.push_back(utf8(p_state->get_node_property_name(p_idx, i)));
		}
		return names;
	}
};

TEST_F(PackingTest, AnInstancedNodeStoresOnlyWhatDiffersFromItsScene) {
	// Same as the inner scene stores, though not the class default.
	sub->stored = 7;
	// The inner scene stores pause mode 1 (Stop), so Process is a difference. Group "g" is in that
	// scene already, so only "extra" should be recorded.
	sub->set_pause_mode(Node::PAUSE_MODE_PROCESS);
	sub->add_to_group("extra", true);
	// Leaf is owned by Inner, not by Root, so it gets a record only because Inner is marked
	// editable. That makes the four records counted below.
	root->set_editable_instance(sub, true);
	leaf->stored = 5;

	Ref<PackedScene> ps;
	ps.instance();
	ASSERT_EQ(ps->pack(root), OK);
	Ref<SceneState> st = ps->get_state();

	ASSERT_EQ(st->get_node_count(), 4);
	EXPECT_EQ(st->get_node_name(2), StringName("Inner"));
	EXPECT_EQ(st->get_node_instance(2), inner);
	EXPECT_EQ(st->get_node_type(2), StringName());
	EXPECT_EQ(property_names(st, 2), std::vector<std::string>{ "pause_mode" });
	Vector<StringName> groups = st->get_node_groups(2);
	ASSERT_EQ(groups.size(), 1);
	EXPECT_EQ(groups[0], StringName("extra"));

	EXPECT_EQ(st->get_node_name(3), StringName("Leaf"));
	EXPECT_EQ(st->get_node_type(3), StringName());
	EXPECT_EQ(property_names(st, 3), std::vector<std::string>{ "stored" });
	EXPECT_EQ(st->get_node_property_value(3, 0), Variant(5));

	// The plain child is compared with its class only.
	EXPECT_EQ(st->get_node_type(1), StringName("TraceNode"));
	EXPECT_TRUE(property_names(st, 1).empty());
	ASSERT_EQ(st->get_editable_instances().size(), 1);
	EXPECT_EQ(st->get_editable_instances()[0], NodePath("Inner"));

	// Instancing the result gives the same values back.
	Node *n = ps->instance();
	ASSERT_NE(n, nullptr);
	TraceNode *s = Object::cast_to<TraceNode>(n->get_node_or_null(NodePath("Inner")));
	ASSERT_NE(s, nullptr);
	// No record of the outer scene holds 7: it comes from the inner scene, as group "g" does,
	// while "extra" and the pause mode come from the stored differences.
	EXPECT_EQ(s->stored, 7);
	EXPECT_EQ(s->get_pause_mode(), Node::PAUSE_MODE_PROCESS);
	EXPECT_TRUE(s->is_in_group("g"));
	EXPECT_TRUE(s->is_in_group("extra"));
	TraceNode *l = Object::cast_to<TraceNode>(n->get_node_or_null(NodePath("Inner/Leaf")));
	ASSERT_NE(l, nullptr);
	EXPECT_EQ(l->stored, 5);
	memdelete(n);
}

// Without the instance state Inner is packed as an ordinary node: its class is recorded, and both
// values the inner scene gave it are written because they differ from the class defaults. Leaf,
// owned by Inner and not marked editable here, gets no record, which leaves three.
TEST_F(PackingTest, WithoutAnInstanceStateValuesAreComparedWithTheClass) {
	sub->set_scene_instance_state(Ref<SceneState>());
	Ref<PackedScene> ps;
	ps.instance();
	ASSERT_EQ(ps->pack(root), OK);
	Ref<SceneState> st = ps->get_state();
	ASSERT_EQ(st->get_node_count(), 3);
	EXPECT_EQ(st->get_node_type(2), StringName("TraceNode"));
	// The parentheses around the vector keep the comma inside its braces from splitting the
	// macro's arguments; the one-element lists elsewhere need none.
	EXPECT_EQ(property_names(st, 2), (std::vector<std::string>{ "pause_mode", "stored" }));
}

// A script with one stored property, "speed", whose default is 10.
class SpeedScriptInstance : public StubScriptInstance {
public:
	Ref<Script> script;
	int speed = 10;

	bool set(const StringName &p_name, const Variant &p_value) override {
		// False tells the object that the script has no such property, so it goes on to look among
		// its own.
		if (String(p_name) != "speed") {
			return false;
		}
		speed = p_value;
		return true;
	}
	bool get(const StringName &p_name, Variant &r_ret) const override {
		if (String(p_name) != "speed") {
			return false;
		}
		r_ret = speed;
		return true;
	}
	void get_property_list(List<PropertyInfo> *p_properties) const override { p_properties->push_back(PropertyInfo(Variant::INT, "speed")); }
	Ref<Script> get_script() const override { return script; }
};

class SpeedScript : public StubScript {
	TDCLASS(SpeedScript, StubScript);

public:
	bool can_instance() const override { return true; }
	ScriptInstance *instance_create(Object *p_this) override {
		SpeedScriptInstance *si = memnew(SpeedScriptInstance);
		si->script = Ref<Script>(this);
		return si;
	}
	// Has to agree with the initial speed of the instance: packing leaves out a speed equal to the
	// value returned here.
	bool get_property_default_value(const StringName &p_property, Variant &r_value) const override {
		if (String(p_property) != "speed") {
			return false;
		}
		r_value = 10;
		return true;
	}
};

TEST_F(PackingTest, AScriptedNodeStoresOnlyWhatDiffersFromTheScriptsDefaults) {
	Ref<SpeedScript> script = memnew(SpeedScript);
	other->set_script(script.get_ref_ptr());
	const struct {
		int speed;
		bool stored;
	} cases[] = {
		{ 10, false },
		{ 25, true },
	};
	for (const auto &c : cases) {
		other->set("speed", c.speed);
		Ref<PackedScene> ps;
		ps.instance();
		ASSERT_EQ(ps->pack(root), OK);
		// Record 1 is Other. A speed of 10 equals the script's default and is left out, 25 is
		// stored once, and the script itself is stored in both rounds.
		std::vector<std::string> names = property_names(ps->get_state(), 1);
		EXPECT_EQ(std::count(names.begin(), names.end(), "speed"), c.stored ? 1 : 0) << c.speed;
		EXPECT_EQ(std::count(names.begin(), names.end(), "script"), 1);
	}
	other->set_script(RefPtr());
}

TEST_F(PackingTest, ConnectionsAreStoredUnlessTheirSceneHoldsThemOrTheyCannotBeMade) {
	TraceNode *hidden = instance_sub(inner->get_state());
	ASSERT_NE(hidden, nullptr);
	hidden->set_name("Hidden");
	root->set_editable_instance(sub, true);
	// Never added to the tree, so it shares no parent with Other, and the test has to free it
	// itself.
	TraceNode *stranger = make_node("Stranger");
	Ref<Reference> not_a_node;
	not_a_node.instance();

	struct Case {
		const char *what;
		Object *from;
		const char *signal;
		Object *to;
		const char *method;
		uint32_t flags;
		const char *stored; // nullptr when left out
	};
	const uint32_t P = Object::CONNECT_PERSIST;
	const Case cases[] = {
		{ "into the sub-scene", other, "renamed", sub, "on_method", P, "./Other.renamed->./Inner.on_method" },
		{ "out of the sub-scene", sub, "ready", other, "on_plain", P, "./Inner.ready->./Other.on_plain" },
		{ "inside an editable sub-scene, not in its scene", leaf, "ready", sub, "on_plain", P, "Inner/Leaf.ready->./Inner.on_plain" },
		{ "inside an editable sub-scene, held by its scene", leaf, "renamed", sub, "on_plain", P, nullptr },
		{ "from a sub-scene that is not editable", hidden->get_node(NodePath("Leaf")), "ready", other, "on_plain", P, nullptr },
		{ "not persistent", other, "ready", root, "on_plain", 0, nullptr },
		{ "to an object that is not a node", other, "tree_entered", not_a_node.ptr(), "get_reference_count", P, nullptr },
	};
	for (const Case &c : cases) {
		// The inner scene made its own connection already.
		if (c.from != leaf || std::string(c.signal) != "renamed") {
			ASSERT_EQ(c.from->connect(c.signal, c.to, c.method, Vector<Variant>(), c.flags), OK) << c.what;
		}
	}
	ASSERT_EQ(other->connect("tree_exited", stranger, "on_plain", Vector<Variant>(), P), OK);

	Ref<PackedScene> ps;
	ps.instance();
	EXPECT_REPORT(ASSERT_EQ(ps->pack(root), OK), "Condition ' !common_parent ' is true. Continuing..:");
	Ref<SceneState> st = ps->get_state();
	std::set<std::string> stored;
	for (int i = 0; i < st->get_connection_count(); i++) {
		stored.insert(connection(st, i));
	}
	size_t expected = 0;
	for (const Case &c : cases) {
		if (c.stored) {
			expected++;
			EXPECT_TRUE(stored.count(c.stored)) << c.what;
		}
	}
	EXPECT_EQ(stored.size(), expected) << ::testing::PrintToString(stored);
	// Three of the seven cases are stored. The set would merge a connection stored twice, so the
	// state's own count is compared as well.
	EXPECT_EQ(size_t(st->get_connection_count()), expected);

	memdelete(stranger);
}

TEST_F(PackingTest, AnInheritedSceneStoresItsBaseAndOnlyItsChanges) {
	TraceNode *base = Object::cast_to<TraceNode>(inner->instance());
	ASSERT_NE(base, nullptr);
	Ref<SceneState> inherited = inner->get_state();
	memdelete(inherited->instance(SceneState::GEN_EDIT_STATE_INSTANCE));
	// The state is set on the packed root itself, as inherited, which makes the result extend the
	// inner scene instead of holding an instance of it.
	base->set_scene_inherited_state(inherited);
	TraceNode *base_leaf = Object::cast_to<TraceNode>(base->get_node(NodePath("Leaf")));
	base_leaf->stored = 5;
	TraceNode *extra = make_node("Extra");
	base->add_child(extra);
	extra->set_owner(base);

	Ref<PackedScene> ps;
	ps.instance();
	ASSERT_EQ(ps->pack(base), OK);
	memdelete(base);
	Ref<SceneState> st = ps->get_state();
	EXPECT_EQ(st->get_base_scene(), inner);
	ASSERT_EQ(st->get_node_count(), 3);
	EXPECT_EQ(st->get_node_type(0), StringName());
	EXPECT_TRUE(property_names(st, 0).empty());
	EXPECT_EQ(st->get_node_name(1), StringName("Leaf"));
	EXPECT_EQ(st->get_node_type(1), StringName());
	EXPECT_EQ(property_names(st, 1), std::vector<std::string>{ "stored" });
	EXPECT_EQ(st->get_node_name(2), StringName("Extra"));
	EXPECT_EQ(st->get_node_type(2), StringName("TraceNode"));
	// The base scene's own connection is made by the base scene.
	EXPECT_EQ(st->get_connection_count(), 0);

	Node *n = ps->instance();
	ASSERT_NE(n, nullptr);
	// The root record has no properties, so 7 shows that the base scene was applied; Leaf's 5 was
	// then laid over the base's 2.
	EXPECT_EQ(Object::cast_to<TraceNode>(n)->stored, 7);
	EXPECT_EQ(Object::cast_to<TraceNode>(n->get_node(NodePath("Leaf")))->stored, 5);
	EXPECT_NE(n->get_node_or_null(NodePath("Extra")), nullptr);
	memdelete(n);
}

} // namespace
