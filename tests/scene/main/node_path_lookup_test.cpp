/*
 * Builds one small node hierarchy and checks what can be derived from it: nodes found by path,
 * pattern or sub-name, paths between nodes, propagated calls, printed trees and argument options.
 * SetUp hangs the hierarchy under the root before each test, so expected results can be written as
 * literal paths. Trace nodes log their calls to a shared trace, which has to be cleared before the
 * action being measured. Failure cases compare the whole report text, so rewording a message in
 * the node code breaks them. Nodes a test keeps out of the tree are freed by that test.
 */
#include "scene/main/node.h"

#include "core/resource.h"
#include "scene/main/scene_tree.h"

#include "../scene_test_util.h"
#include "support/test_os.h"

using namespace tandu_test;

namespace {

// A node with a resource property, for the walks into sub-names.
class ResourceHolder : public Node {
	TDCLASS(ResourceHolder, Node);

public:
	Ref<Resource> held;
	void set_held(const Ref<Resource> &p_res) { held = p_res; }
	Ref<Resource> get_held() const { return held; }

	static void _bind_methods() {
		ClassDB::bind_method("set_held", &ResourceHolder::set_held);
		ClassDB::bind_method("get_held", &ResourceHolder::get_held);
		// The property names its setter and getter by string, so both are bound before it refers
		// to them.
		ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "held", PROPERTY_HINT_RESOURCE_TYPE, "Resource"), "set_held", "get_held");
	}
};

class NodePathLookupTest : public TreeTest {
protected:
	// root/Main(A(B(C)),D(E)), Main owning everything below it.
	TraceNode *main = nullptr, *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *e = nullptr;

	void SetUp() override {
		TreeTest::SetUp();
		// SetUp runs for each test, but class registration lasts for the whole process; the static
		// flag limits it to the first run.
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<ResourceHolder>();
			registered = true;
		}
		main = make_node("Main");
		a = make_node("A");
		b = make_node("B");
		c = make_node("C");
		d = make_node("D");
		e = make_node("E");
		main->add_child(a);
		a->add_child(b);
		b->add_child(c);
		main->add_child(d);
		d->add_child(e);
		// Owners are set after the branch is joined up, because an owner has to be an ancestor of
		// the node it owns.
		for (Node *n : { (Node *)a, (Node *)b, (Node *)c, (Node *)d, (Node *)e }) {
			n->set_owner(main);
		}
		// Added last, so the finished branch enters the tree in one pass.
		root()->add_child(main);
	}
};

TEST_F(NodePathLookupTest, RelativeAndAbsoluteResolution) {
	EXPECT_EQ(main->get_node(NodePath()), main);
	EXPECT_EQ(main->get_node(NodePath(".")), main);
	EXPECT_EQ(main->get_node(NodePath("A/B/C")), c);
	// Each ".." climbs one level: C to B, B to A, A to Main.
	EXPECT_EQ(c->get_node(NodePath("../../..")), main);
	EXPECT_EQ(c->get_node(NodePath("/root")), tree->get_root());
	EXPECT_EQ(e->get_node(NodePath("/root/Main/A/B")), b);
	EXPECT_EQ(e->get_node(NodePath("/root/Main/..")), tree->get_root());
	// Sub-names take no part in finding the node.
	EXPECT_EQ(main->get_node(NodePath("A:texture:size")), a);
	// A "." step uses up a name without moving, so this is the same walk as "A/B".
	EXPECT_EQ(main->get_node_or_null(NodePath("./A/./B")), b);

	EXPECT_EQ(root()->get_node_or_null(NodePath("..")), nullptr);
	EXPECT_NO_REPORT(EXPECT_FALSE(main->has_node(NodePath("Nope"))));
	// has_node stays quiet about a miss, while get_node reports it, quoting the path as asked and
	// the full path of the node it started from.
	EXPECT_REPORT(EXPECT_EQ(main->get_node(NodePath("Nope")), nullptr), "Condition ' !node ' is true. returned: __null Node not found: \"Nope\" (relative to \"/root/Main\").");
	EXPECT_REPORT(EXPECT_EQ(c->get_node(NodePath("../X/Y")), nullptr), "Condition ' !node ' is true. returned: __null Node not found: \"../X/Y\" (relative to \"/root/Main/A/B/C\").");
	// A name other than the top's keeps the walk above it.
	EXPECT_EQ(main->get_node_or_null(NodePath("/other/root/Main")), main);
	// Here the names run out while the walk is still above the top node, so there is nothing to
	// return; in the line before, "root" came next and brought it in.
	EXPECT_EQ(main->get_node_or_null(NodePath("/other")), nullptr);
}

TEST_F(NodePathLookupTest, AbsolutePathsOutsideTheTreeAreRefused) {
	Node *loose = make_node("Loose");
	Node *child = make_node("Child");
	loose->add_child(child);
	// An absolute path needs a tree to start from. Without one even the two forms that are
	// otherwise quiet about a miss report an error.
	EXPECT_REPORT(EXPECT_EQ(child->get_node_or_null(NodePath("/Loose")), nullptr), "Method/Function Failed, returning: __null");
	EXPECT_REPORT(EXPECT_FALSE(child->has_node(NodePath("/Loose"))), "Method/Function Failed, returning: __null");
	// Relative lookups go through parent and child links alone, so they work outside a tree.
	EXPECT_EQ(loose->get_node(NodePath("Child")), child);
	// Out of the tree a node has no path: the report names it instead.
	EXPECT_REPORT(EXPECT_EQ(loose->get_node(NodePath("Other")), nullptr), "Condition ' !node ' is true. returned: __null Node not found: \"Other\" (relative to \"Loose\").");
	memdelete(loose);
}

TEST_F(NodePathLookupTest, NamesFromFilesWithOddCharactersDoNotUpsetLookups) {
	// Names taken as they are, as scene instancing does.
	const char *odd[] = { "a/b", "x:y", "@q@", "", "..", ".", "\"" };
	TraceNode *holder = make_node("Holder");
	main->add_child(holder);
	for (const char *name : odd) {
		TraceNode *n = make_node("tmp");
		holder->add_child(n);
		// The odd name is forced on after the child has joined its parent, so nothing that adding
		// does with names can change it.
		n->force_name(name);
	}
	for (int i = 0; i < holder->get_child_count(); i++) {
		Node *n = holder->get_child(i);
		NodePath path = n->get_path();
		EXPECT_TRUE(path.is_absolute());
		// The name is compared whole: "a/b" finds the one child called that, not a child "b" below
		// "a".
		EXPECT_EQ(holder->_get_child_by_name(n->get_name()), n);
		// The results are dropped; these calls only have to return, once down to a child and once
		// across to another branch.
		holder->get_path_to(n);
		n->get_path_to(e);
	}
	for (const char *name : odd) {
		String text = name;
		// Now the same texts are parsed as paths, so "a/b" becomes two names and "x:y" a name with
		// a sub-name.
		NodePath path(text);
		holder->get_node_or_null(path);
		holder->has_node(path);
		holder->has_node_and_resource(path);
		main->find_node(text, true, false);
		holder->get_node_or_null(holder->get_child(0)->get_path());
	}
	// "." and ".." stay the path words, whatever a child is called.
	EXPECT_EQ(holder->get_node_or_null(NodePath("..")), main);
	EXPECT_EQ(holder->get_node_or_null(NodePath(".")), holder);
	EXPECT_EQ(utf8(String(holder->get_path())), "/root/Main/Holder");
}

TEST_F(NodePathLookupTest, PathsAndTheirCache) {
	EXPECT_EQ(utf8(String(main->get_path())), "/root/Main");
	EXPECT_EQ(utf8(String(c->get_path())), "/root/Main/A/B/C");
	EXPECT_EQ(c->get_path(), c->get_path());
	// C's path has been read already, so renaming its grandparent must also drop the path cached
	// in C.
	a->set_name("Z");
	EXPECT_EQ(utf8(String(c->get_path())), "/root/Main/Z/B/C");
	main->remove_child(a);
	EXPECT_REPORT(c->get_path(), "Condition ' !is_inside_tree() ' is true. returned: NodePath()");
	// A no longer belongs to Main, so it is freed here, and B and C go with it.
	memdelete(a);
}

TEST_F(NodePathLookupTest, RelativePathsBetweenNodes) {
	// Up three levels to Main, the nearest common parent, then down through D to E.
	EXPECT_EQ(utf8(String(c->get_path_to(e))), "../../../D/E");
	EXPECT_EQ(utf8(String(c->get_path_to(a))), "../..");
	EXPECT_EQ(utf8(String(main->get_path_to(b))), "A/B");
	EXPECT_EQ(utf8(String(c->get_path_to(c))), ".");
	EXPECT_EQ(c->find_common_parent_with(e), main);
	EXPECT_EQ(c->find_common_parent_with(nullptr), nullptr);

	Node *loose = make_node("Loose");
	// The two failures have separate reports: no common parent, and a null target.
	EXPECT_REPORT(c->get_path_to(loose), "Condition ' !common_parent ' is true. returned: NodePath()");
	EXPECT_REPORT(c->get_path_to(nullptr), "Parameter ' p_node ' is null.");
	EXPECT_EQ(c->find_common_parent_with(loose), nullptr);
	memdelete(loose);
}

TEST_F(NodePathLookupTest, FindNodeAndFindParent) {
	// P(A(Bat),Ball): pre-order when recursive, children only when not.
	Node *p = make_node("P");
	Node *pa = make_node("A");
	Node *bat = make_node("Bat");
	Node *ball = make_node("Ball");
	p->add_child(pa);
	pa->add_child(bat);
	p->add_child(ball);
	// Bat lies under A, which is searched with its subtree before Ball is reached.
	EXPECT_EQ(p->find_node("B*", true, false), bat);
	EXPECT_EQ(p->find_node("B*", false, false), ball);
	EXPECT_EQ(p->find_node("bat", true, false), nullptr);
	// "?" stands for exactly one character. P would fit as well, but the node searched from is not
	// a candidate.
	EXPECT_EQ(p->find_node("?", true, false), pa);
	EXPECT_EQ(p->find_node("*", true, false), pa);
	EXPECT_EQ(p->find_node("", true, false), nullptr);

	// Owned only: a child without owner is skipped with its subtree.
	bat->set_owner(p);
	EXPECT_EQ(p->find_node("B*"), nullptr); // A and Ball have no owner.
	ball->set_owner(p);
	EXPECT_EQ(p->find_node("B*"), ball);

	EXPECT_EQ(bat->find_parent("P"), p);
	// The search starts at the parent, so Bat does not match its own name.
	EXPECT_EQ(bat->find_parent("Ba*"), nullptr);
	memdelete(p);
}

TEST_F(NodePathLookupTest, FollowingSubNamesToResources) {
	ResourceHolder *h = memnew(ResourceHolder);
	h->set_name("Holder");
	main->add_child(h);
	Ref<Resource> res;
	res.instance();
	h->held = res;

	Ref<Resource> out;
	Vector<StringName> left;
	// "held" leads to the resource, which comes back in out; "size" is not followed and is left
	// over.
	EXPECT_EQ(main->get_node_and_resource(NodePath("Holder:held:size"), out, left), h);
	EXPECT_EQ(out, res);
	ASSERT_EQ(left.size(), 1);
	EXPECT_EQ(left[0], StringName("size"));

	// The bound form returns an array in place of the out parameters: the node first and the
	// leftover sub-names last, as a path without node names.
	Array arr = main->call("get_node_and_resource", NodePath("Holder:held:size"));
	ASSERT_EQ(arr.size(), 3);
	EXPECT_EQ(Object::cast_to<Node>(arr[0]), h);
	EXPECT_EQ(utf8(String(NodePath(arr[2]))), ":size");

	// True only when the sub-names end at a resource; a node alone or an unknown property is not
	// enough.
	EXPECT_TRUE(main->has_node_and_resource(NodePath("Holder:held")));
	EXPECT_FALSE(main->has_node_and_resource(NodePath("Holder")));
	EXPECT_FALSE(main->has_node_and_resource(NodePath("Holder:missing")));
}

TEST_F(NodePathLookupTest, PropagateCallOrderAndBlocking) {
	trace().clear();
	Array args;
	args.push_back("x");
	// Without the third argument children are called before their parent, so Main comes last;
	// passing true, as below, puts each parent first.
	main->propagate_call("on_method", args);
	EXPECT_EQ(trace(), (std::vector<std::string>{ "C:on_method(x)", "B:on_method(x)", "A:on_method(x)", "E:on_method(x)", "D:on_method(x)", "Main:on_method(x)" }));
	trace().clear();
	main->propagate_call("on_plain", Array(), true);
	EXPECT_EQ(trace(), (std::vector<std::string>{ "Main:on_plain", "A:on_plain", "B:on_plain", "C:on_plain", "D:on_plain", "E:on_plain" }));
}

TEST_F(NodePathLookupTest, PrintTreeForms) {
	ReportCapture capture;
	main->print_tree();
	EXPECT_EQ(capture.printed, ".\nA\nA/B\nA/B/C\nD\nD/E\n");

	ReportCapture pretty;
	a->print_tree_pretty();
	Node *x = make_node("X");
	// A has a later sibling, D, yet gets the corner of a last child: the node printed from is
	// drawn as if it stood alone.
	EXPECT_EQ(pretty.printed, " ┖╴A\n    ┖╴B\n       ┖╴C\n");
	ReportCapture pretty2;
	x->add_child(make_node("B"));
	x->get_child(0)->add_child(make_node("D"));
	x->add_child(make_node("C"));
	x->set_name("A");
	x->print_tree_pretty();
	// B is followed by C, so a bar runs past B's subtree in front of D; below a last child that
	// column is blank.
	EXPECT_EQ(pretty2.printed, " ┖╴A\n    ┠╴B\n    ┃  ┖╴D\n    ┖╴C\n");
	memdelete(x);
}

TEST_F(NodePathLookupTest, ArgumentOptionsListOwnedNodes) {
	// Stray never gets an owner, so it must be missing from the options.
	Node *stray = make_node("Stray");
	main->add_child(stray);
	List<String> options;
	main->get_argument_options("get_node", 0, &options);
	std::vector<std::string> got;
	for (List<String>::Element *E = options.front(); E; E = E->next()) {
		got.push_back(utf8(E->get()));
	}
	EXPECT_EQ(got, (std::vector<std::string>{ "\".\"", "\"A\"", "\"A/B\"", "\"A/B/C\"", "\"D\"", "\"D/E\"" }));
	options.clear();
	// Only the first argument is a path, so the next position offers nothing.
	main->get_argument_options("get_node", 1, &options);
	EXPECT_EQ(options.size(), 0);
}

} // namespace
