#include "scene/main/node.h"

#include "core/object_db.h"
#include "scene/main/instance_placeholder.h"
#include "scene/resources/packed_scene.h"

#include "../scene_test_util.h"
#include "support/test_os.h"

#include <malloc.h>

using namespace tandu_test;

namespace {

// A node that adds a child to itself while it is constructed, with an array
// property to tell deep copies from shared ones.
class BuiltInChildNode : public TraceNode {
	TDCLASS(BuiltInChildNode, TraceNode);

public:
	Array list;
	void set_list(const Array &p_list) { list = p_list; }
	Array get_list() const { return list; }

	static void _bind_methods() {
		ClassDB::bind_method("set_list", &BuiltInChildNode::set_list);
		ClassDB::bind_method("get_list", &BuiltInChildNode::get_list);
		ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "list"), "set_list", "get_list");
	}

	BuiltInChildNode() {
		Node *own = memnew(Node);
		own->set_name("BuiltIn");
		add_child(own);
	}
};

// Two resource properties: one shared with copies, one each copy owns.
class ResourceNode : public Node {
	TDCLASS(ResourceNode, Node);

public:
	Ref<Resource> shared, own;
	void set_shared(const Ref<Resource> &p_res) { shared = p_res; }
	Ref<Resource> get_shared() const { return shared; }
	void set_own(const Ref<Resource> &p_res) { own = p_res; }
	Ref<Resource> get_own() const { return own; }

	static void _bind_methods() {
		ClassDB::bind_method("set_shared", &ResourceNode::set_shared);
		ClassDB::bind_method("get_shared", &ResourceNode::get_shared);
		ClassDB::bind_method("set_own", &ResourceNode::set_own);
		ClassDB::bind_method("get_own", &ResourceNode::get_own);
		ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "shared", PROPERTY_HINT_RESOURCE_TYPE, "Resource"), "set_shared", "get_shared");
		ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "own", PROPERTY_HINT_RESOURCE_TYPE, "Resource", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_DUPLICATE_UNSHARED), "set_own", "get_own");
	}
};

// A script that never makes an instance but knows one method.
class ScriptedMethodScript : public TraceScript {
	TDCLASS(ScriptedMethodScript, TraceScript);

public:
	bool has_method(const StringName &p_method) const override { return utf8(p_method) == "scripted"; }
};

class NodeDuplicateTest : public SceneTest {
protected:
	// R(A(A1),B), all owned by R; A has group "g" (persistent) and a
	// persistent connection A.renamed -> B.on_plain, A1 one to R outside.
	TraceNode *r = nullptr, *a = nullptr, *a1 = nullptr, *b = nullptr;
	TraceNode *outside = nullptr;

	void SetUp() override {
		SceneTest::SetUp();
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<BuiltInChildNode>();
			ClassDB::register_class<ResourceNode>();
			registered = true;
		}
		r = make_node("R");
		a = make_node("A");
		a1 = make_node("A1");
		b = make_node("B");
		r->add_child(a);
		a->add_child(a1);
		r->add_child(b);
		a->set_owner(r);
		a1->set_owner(r);
		b->set_owner(r);
		a->add_to_group("g", true);
		a->stored = 7;
		a->connect("renamed", b, "on_plain", Vector<Variant>(), Object::CONNECT_PERSIST);
		a->connect("tree_entered", b, "on_plain"); // Not persistent.
		outside = make_node("Outside");
		a1->connect("renamed", outside, "on_plain", Vector<Variant>(), Object::CONNECT_PERSIST);
	}
	void TearDown() override {
		memdelete(r);
		memdelete(outside);
		SceneTest::TearDown();
	}
};

TEST_F(NodeDuplicateTest, AllFlagsCopyGroupsAndPersistentConnections) {
	Node *copy = r->duplicate();
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(copy->get_parent(), nullptr);
	EXPECT_EQ(utf8(copy->get_name()), "R");
	Node *ca = copy->get_node(NodePath("A"));
	Node *cb = copy->get_node(NodePath("B"));
	Node *ca1 = copy->get_node(NodePath("A/A1"));
	ASSERT_TRUE(ca && cb && ca1);
	EXPECT_EQ(Object::cast_to<TraceNode>(ca)->stored, 7);
	EXPECT_TRUE(ca->is_in_group("g"));
	EXPECT_TRUE(ca->has_persistent_groups());
	EXPECT_EQ(ca->get_owner(), nullptr); // Copies have no owner.

	EXPECT_TRUE(ca->is_connected("renamed", cb, "on_plain"));
	EXPECT_FALSE(ca->is_connected("renamed", b, "on_plain"));
	EXPECT_FALSE(ca->is_connected("tree_entered", cb, "on_plain"));
	// A target outside the copied subtree keeps receiving.
	EXPECT_TRUE(ca1->is_connected("renamed", outside, "on_plain"));
	memdelete(copy);
}

TEST_F(NodeDuplicateTest, NoFlagsCopyOnlyClassNamePropertiesAndChildren) {
	Node *copy = r->duplicate(0);
	Node *ca = copy->get_node(NodePath("A"));
	ASSERT_NE(ca, nullptr);
	EXPECT_EQ(ca->get_class(), "TraceNode");
	EXPECT_EQ(Object::cast_to<TraceNode>(ca)->stored, 7);
	EXPECT_FALSE(ca->is_in_group("g"));
	EXPECT_FALSE(ca->is_connected("renamed", copy->get_node(NodePath("B")), "on_plain"));
	memdelete(copy);
}

TEST_F(NodeDuplicateTest, ChildrenMadeByTheClassAreNotCopiedTwice) {
	BuiltInChildNode *src = memnew(BuiltInChildNode);
	Array list;
	list.push_back(1);
	src->list = list;
	src->set_name("Src");
	src->add_child(make_node("Extra"));
	Node *copy = src->duplicate();
	ASSERT_EQ(copy->get_child_count(), 2);
	EXPECT_EQ(utf8(copy->get_child(0)->get_name()), "BuiltIn");
	EXPECT_EQ(utf8(copy->get_child(1)->get_name()), "Extra");
	EXPECT_TRUE(copy->get_child(0)->is_owned_by_parent());

	// The array is a deep copy.
	Array copied = copy->get("list");
	copied.push_back(2);
	EXPECT_EQ(src->list.size(), 1);
	memdelete(copy);
	memdelete(src);
}

TEST_F(NodeDuplicateTest, UnsharedResourcePropertiesGetTheirOwnCopy) {
	ResourceNode *src = memnew(ResourceNode);
	src->shared.instance();
	src->own.instance();
	Node *copy = src->duplicate();
	ResourceNode *dup = Object::cast_to<ResourceNode>(copy);
	ASSERT_NE(dup, nullptr);
	EXPECT_EQ(dup->shared, src->shared);
	ASSERT_TRUE(dup->own.is_valid());
	EXPECT_NE(dup->own, src->own);
	memdelete(copy);
	memdelete(src);
}

TEST_F(NodeDuplicateTest, SceneRootsAreInstancedAgainWithTheirCurrentState) {
	// Root(A(A1)) in a scene that the resource cache holds under its path.
	Ref<PackedScene> ps;
	ps.instance();
	Ref<SceneState> st = ps->get_state();
	int type = st->add_name("TraceNode");
	int root = st->add_node(-1, -1, type, st->add_name("Root"), -1, -1);
	int sa = st->add_node(root, root, type, st->add_name("A"), -1, -1);
	st->add_node(sa, root, type, st->add_name("A1"), -1, -1);
	ps->set_path("res://duplicate_test_scene.tscn");

	Node *inst = ps->instance();
	ASSERT_NE(inst, nullptr);
	ASSERT_EQ(inst->get_filename(), "res://duplicate_test_scene.tscn");
	TraceNode *ia = Object::cast_to<TraceNode>(inst->get_node(NodePath("A")));
	ASSERT_NE(ia, nullptr);
	ia->stored = 9;
	// Added by hand below a node of the scene: a hidden root, put first.
	TraceNode *hidden = make_node("Hidden");
	ia->add_child(hidden);
	ia->move_child(hidden, 0);

	Node *copy = inst->duplicate();
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(copy->get_filename(), "res://duplicate_test_scene.tscn");
	TraceNode *ca = Object::cast_to<TraceNode>(copy->get_node(NodePath("A")));
	ASSERT_NE(ca, nullptr);
	EXPECT_EQ(ca->stored, 9);
	EXPECT_EQ(ca->get_owner(), copy); // Instancing gave it its owner.
	ASSERT_EQ(ca->get_child_count(), 2);
	EXPECT_EQ(utf8(ca->get_child(0)->get_name()), "Hidden");
	EXPECT_EQ(utf8(ca->get_child(1)->get_name()), "A1");

	// Without instancing, node by node: the same tree, no owners.
	Node *plain = inst->duplicate(Node::DUPLICATE_GROUPS);
	EXPECT_EQ(plain->get_filename(), "res://duplicate_test_scene.tscn");
	Node *pa = plain->get_node(NodePath("A"));
	ASSERT_NE(pa, nullptr);
	EXPECT_EQ(pa->get_owner(), nullptr);
	EXPECT_EQ(pa->get_child_count(), 2);

	memdelete(plain);
	memdelete(copy);
	memdelete(inst);
}

TEST_F(NodeDuplicateTest, PlaceholdersAreCopiedAsPlaceholders) {
	InstancePlaceholder *ip = memnew(InstancePlaceholder);
	ip->set_instance_path("res://later.tscn");
	Node *copy = ip->duplicate();
	InstancePlaceholder *cip = Object::cast_to<InstancePlaceholder>(copy);
	ASSERT_NE(cip, nullptr);
	EXPECT_EQ(cip->get_instance_path(), "res://later.tscn");
	memdelete(copy);
	memdelete(ip);
}

TEST_F(NodeDuplicateTest, AMissingSceneFileFailsTheCopy) {
	TraceNode *n = make_node("N");
	n->set_filename("res://no_such_scene_for_duplicate.tscn");
	{
		ReportCapture capture;
		EXPECT_EQ(n->duplicate(), nullptr);
		ASSERT_FALSE(capture.messages().empty());
		EXPECT_EQ(capture.messages().back(), "Condition ' res.is_null() ' is true. returned: __null");
	}
	memdelete(n);
}

TEST_F(NodeDuplicateTest, ReplaceByKeepsPlaceChildrenOwnersAndConnections) {
	TraceNode *parent = make_node("Parent");
	parent->add_child(r);
	TraceNode *sibling = make_node("Sibling");
	parent->add_child(sibling);
	TraceNode *incoming = make_node("Incoming");
	parent->add_child(incoming);
	incoming->connect("renamed", a, "on_plain", Vector<Variant>(), Object::CONNECT_PERSIST);

	TraceNode *n = make_node("New");
	a->replace_by(n, true);
	EXPECT_EQ(n->get_parent(), r);
	EXPECT_EQ(n->get_index(), 0);
	EXPECT_EQ(a->get_parent(), nullptr);
	EXPECT_EQ(a->get_child_count(), 0);
	EXPECT_EQ(a1->get_parent(), n);
	EXPECT_EQ(a1->get_owner(), r);
	EXPECT_EQ(n->get_owner(), r);
	EXPECT_TRUE(n->is_in_group("g"));
	EXPECT_EQ(n->stored, 7);
	EXPECT_EQ(utf8(n->get_name()), "New"); // The name is no stored property.
	EXPECT_TRUE(incoming->is_connected("renamed", n, "on_plain"));
	EXPECT_FALSE(incoming->is_connected("renamed", a, "on_plain"));

	EXPECT_REPORT(a->replace_by(nullptr), "Parameter ' p_node ' is null.");
	EXPECT_REPORT(a->replace_by(b), "Condition ' p_node->data.parent ' is true.");

	parent->remove_child(r);
	memdelete(parent);
	memdelete(a);
}

TEST_F(NodeDuplicateTest, ReplaceByGoesOnWithoutTheOwnedNodesAHandlerOfTheMovesFreed) {
	// A's handler of its move to the new node frees B, which R owns and which
	// was still to move: the owners are then given to the nodes left, and
	// the freed one is not read (it was, and its stale fields then made the
	// owner look invalid to it).
	mallopt(M_PERTURB, 0xA5);
	const ObjectID b_id = b->get_instance_id();
	a->action_on = Node::NOTIFICATION_PARENTED;
	a->action = [this](TraceNode *) {
		if (b) {
			TraceNode *freed = b;
			b = nullptr;
			memdelete(freed);
		}
	};
	TraceNode *n = make_node("New");
	EXPECT_REPORTS(r->replace_by(n));
	a->action = nullptr;

	EXPECT_EQ(ObjectDB::get_instance(b_id), nullptr);
	EXPECT_EQ(r->get_child_count(), 0);
	EXPECT_EQ(n->get_child_count(), 1);
	EXPECT_EQ(a->get_parent(), n);
	EXPECT_EQ(a->get_owner(), n);
	EXPECT_EQ(a1->get_owner(), n);
	memdelete(n);
	mallopt(M_PERTURB, 0);
}

// A handler of the moves frees the node replaced or the new one: the
// replacing ends there, the node freed goes once it is over, with the
// children it holds then, and nothing freed is read.
TEST_F(NodeDuplicateTest, ReplaceByEndsWhereAHandlerOfTheMovesFreesEitherNode) {
	mallopt(M_PERTURB, 0xA5);
	for (const bool frees_new : { false, true }) {
		SCOPED_TRACE(frees_new ? "the new node" : "the node replaced");
		// Old(A, B), each child owned by Old.
		TraceNode *old = make_node("Old");
		TraceNode *first = make_node("First");
		TraceNode *second = make_node("Second");
		old->add_child(first);
		old->add_child(second);
		first->set_owner(old);
		second->set_owner(old);
		TraceNode *n = make_node("New");
		const ObjectID ids[] = { old->get_instance_id(), n->get_instance_id(), first->get_instance_id(), second->get_instance_id() };
		const ObjectID victim = frees_new ? ids[1] : ids[0];
		first->action_on = Node::NOTIFICATION_PARENTED;
		first->action = [victim](TraceNode *p_self) {
			p_self->action = nullptr;
			memdelete(ObjectDB::get_instance(victim));
		};
		old->replace_by(n);
		// The first child moved and goes with the new node; the second was
		// still to move and goes with the old one.
		const bool gone[] = { !frees_new, frees_new, frees_new, !frees_new };
		for (int i = 0; i < 4; i++) {
			EXPECT_EQ(ObjectDB::get_instance(ids[i]) == nullptr, gone[i]) << i;
		}
		if (frees_new) {
			EXPECT_EQ(old->get_child_count(), 1);
			EXPECT_EQ(second->get_parent(), old);
			memdelete(old);
		} else {
			EXPECT_EQ(n->get_child_count(), 1);
			EXPECT_EQ(first->get_parent(), n);
			memdelete(n);
		}
	}
	mallopt(M_PERTURB, 0);
}

TEST_F(NodeDuplicateTest, ReplaceByDropsConnectionsTheNewScriptLacks) {
	TraceNode *parent = make_node("Parent");
	parent->add_child(r);
	TraceNode *incoming = make_node("Incoming");
	parent->add_child(incoming);
	incoming->connect("renamed", a, "scripted", Vector<Variant>(), Object::CONNECT_PERSIST);

	TraceNode *n = make_node("New");
	n->attach_script({});
	EXPECT_REPORT(a->replace_by(n), "Condition ' !valid ' is true. Continuing..:");
	EXPECT_FALSE(incoming->is_connected("renamed", n, "scripted"));

	parent->remove_child(r);
	memdelete(parent);
	memdelete(a);
}

TEST_F(NodeDuplicateTest, ReplaceByRefusalsLeaveTheHierarchyAsItWas) {
	// Each case asks for a replacement in the fixture R(A(A1),B) that can't
	// be carried out whole; A1 must stay under A, owned by R.
	struct Case {
		const char *what;
		std::function<void(Node *)> ask;
		const char *report;
	} cases[] = {
		{ "by an ancestor", [this](Node *) { a1->replace_by(r); },
				"Condition ' p_node->is_a_parent_of(this) ' is true." },
		{ "while the parent's children are walked",
				[this](Node *n) {
					b->action_on = 1000;
					b->action = [this, n](TraceNode *) { a->replace_by(n); };
					r->propagate_notification(1000);
					b->action = nullptr;
				},
				"Condition ' data.parent && data.parent->data.blocked > 0 ' is true." },
		{ "while its own children are walked",
				[this](Node *n) {
					a1->action_on = 1000;
					a1->action = [this, n](TraceNode *) { a->replace_by(n); };
					a->propagate_notification(1000);
					a1->action = nullptr;
				},
				"Condition ' data.blocked > 0 ' is true." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Node *n = make_node("New");
		EXPECT_REPORT(c.ask(n), c.report);
		EXPECT_EQ(a->get_parent(), r);
		EXPECT_EQ(a->get_index(), 0);
		EXPECT_EQ(a1->get_parent(), a);
		EXPECT_EQ(a1->get_owner(), r);
		EXPECT_EQ(n->get_child_count(), 0);
		if (n->get_parent()) {
			n->get_parent()->remove_child(n);
		}
		memdelete(n);
	}
}

TEST_F(NodeDuplicateTest, ReplaceByItselfIsRefused) {
	TraceNode *x = make_node("X");
	TraceNode *y = make_node("Y");
	x->add_child(y);
	// Bounds the loop a replacement by itself would run: the child leaves
	// for good after a few rounds of being taken back.
	int rounds = 0;
	y->action_on = Node::NOTIFICATION_PARENTED;
	y->action = [&rounds](TraceNode *n) {
		if (++rounds > 3) {
			n->get_parent()->remove_child(n);
		}
	};
	EXPECT_REPORT(x->replace_by(x), "Condition ' p_node == this ' is true.");
	EXPECT_EQ(rounds, 0);
	EXPECT_EQ(y->get_parent(), x);
	y->action = nullptr;
	memdelete(x);
}

TEST_F(NodeDuplicateTest, RemoveAndSkipIsRefusedWhileTheParentsChildrenAreWalked) {
	b->action_on = 1000;
	b->action = [this](TraceNode *) { a->remove_and_skip(); };
	EXPECT_REPORT(r->propagate_notification(1000), "Condition ' data.parent->data.blocked > 0 ' is true.");
	b->action = nullptr;
	EXPECT_EQ(a->get_parent(), r);
	EXPECT_EQ(a1->get_parent(), a);
	EXPECT_EQ(a1->get_owner(), r);
}

TEST_F(NodeDuplicateTest, ReplaceByKeepsConnectionsToMethodsOfAScriptWithoutInstance) {
	TraceNode *parent = make_node("Parent");
	parent->add_child(r);
	TraceNode *incoming = make_node("Incoming");
	parent->add_child(incoming);
	incoming->connect("renamed", a, "scripted", Vector<Variant>(), Object::CONNECT_PERSIST);

	TraceNode *n = make_node("New");
	Ref<ScriptedMethodScript> script;
	script.instance();
	n->set_script(script.get_ref_ptr());
	ASSERT_EQ(n->get_script_instance(), nullptr);
	a->replace_by(n);
	EXPECT_TRUE(incoming->is_connected("renamed", n, "scripted"));
	EXPECT_FALSE(incoming->is_connected("renamed", a, "scripted"));

	parent->remove_child(r);
	memdelete(parent);
	memdelete(a);
}

TEST_F(NodeDuplicateTest, DuplicateAndReownCarriesScriptsAndSharesResources) {
	// Src(Child), neither owned: reowning copies both.
	ResourceNode *src = memnew(ResourceNode);
	src->set_name("Src");
	ResourceNode *child = memnew(ResourceNode);
	child->set_name("Child");
	src->add_child(child);
	Ref<ScriptedMethodScript> script;
	script.instance();
	for (ResourceNode *n : { src, child }) {
		n->set_script(script.get_ref_ptr());
		n->shared.instance();
		n->own.instance();
	}

	Node *copy = src->duplicate_and_reown(Map<Node *, Node *>());
	ASSERT_NE(copy, nullptr);
	ASSERT_EQ(copy->get_child_count(), 1);
	struct Case {
		const char *what;
		const ResourceNode *from;
		const ResourceNode *to;
	} cases[] = {
		{ "root", src, Object::cast_to<ResourceNode>(copy) },
		{ "child", child, Object::cast_to<ResourceNode>(copy->get_child(0)) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		ASSERT_NE(c.to, nullptr);
		EXPECT_EQ(Ref<Script>(c.to->get_script()), script);
		// Reowning copies values, unshared or not: resources stay shared.
		EXPECT_EQ(c.to->shared, c.from->shared);
		EXPECT_EQ(c.to->own, c.from->own);
	}
	memdelete(copy);
	memdelete(src);
}

TEST_F(NodeDuplicateTest, RemoveAndSkipMovesOwnedChildrenUp) {
	// R(N(A,B,C)): N owned by R, A by N, B by R, C without owner.
	TraceNode *nn = make_node("N");
	TraceNode *ca = make_node("CA");
	TraceNode *cb = make_node("CB");
	TraceNode *cc = make_node("CC");
	TraceNode *deep = make_node("Deep");
	b->add_child(nn);
	nn->set_owner(r);
	nn->add_child(ca);
	nn->add_child(cb);
	nn->add_child(cc);
	ca->add_child(deep);
	ca->set_owner(nn);
	cb->set_owner(r);
	deep->set_owner(nn);

	nn->remove_and_skip();
	EXPECT_EQ(nn->get_parent(), nullptr);
	ASSERT_EQ(b->get_child_count(), 2);
	EXPECT_EQ(b->get_child(0), ca);
	EXPECT_EQ(b->get_child(1), cb);
	EXPECT_EQ(cc->get_parent(), nn);
	EXPECT_EQ(ca->get_owner(), r);
	EXPECT_EQ(cb->get_owner(), r);
	EXPECT_EQ(deep->get_owner(), r);
	memdelete(nn);

	Node *loose = make_node("Loose");
	EXPECT_REPORT(loose->remove_and_skip(), "Condition ' !data.parent ' is true.");
	memdelete(loose);
}

TEST_F(NodeDuplicateTest, MakeBindsStopsAtTheFirstNil) {
	Vector<Variant> binds = Node::make_binds(1, Variant(), 3);
	ASSERT_EQ(binds.size(), 1);
	EXPECT_EQ(int(binds[0]), 1);
}

} // namespace
