#include "scene/main/node.h"

#include "scene/main/scene_tree.h"
#include "scene/resources/packed_scene.h"

#include "../scene_test_util.h"
#include "support/test_os.h"

using namespace tandu_test;

namespace {

using NodeDepthTest = TreeTest;

// A chain of p_levels nodes, each the only child of the one before.
static Node *make_chain(int p_levels, Node **r_deepest) {
	Node *top = memnew(Node);
	top->set_name("L0");
	Node *last = top;
	for (int i = 1; i < p_levels; i++) {
		Node *n = memnew(Node);
		n->set_name("L" + itos(i));
		last->add_child(n);
		last = n;
	}
	*r_deepest = last;
	return top;
}

TEST_F(NodeDepthTest, TheDeepestAllowedTreeRunsEveryPass) {
	// The root viewport is level 1: the chain fills every level below it.
	Node *deepest = nullptr;
	Node *chain = make_chain(Node::MAX_DEPTH - 1, &deepest);
	root()->add_child(chain);
	ASSERT_EQ(chain->get_parent(), root());
	EXPECT_TRUE(deepest->is_inside_tree());

	deepest->add_to_group("deep");
	chain->add_to_group("deep");
	List<Node *> members;
	tree->get_nodes_in_group("deep", &members);
	ASSERT_EQ(members.size(), 2);
	EXPECT_EQ(members.front()->get(), chain);

	NodePath path = deepest->get_path();
	EXPECT_EQ(path.get_name_count(), Node::MAX_DEPTH);
	EXPECT_EQ(root()->get_node(path), deepest);
	EXPECT_EQ(chain->get_path_to(deepest).get_name_count(), Node::MAX_DEPTH - 2);
	EXPECT_EQ(chain->find_node("L" + itos(Node::MAX_DEPTH - 2), true, false), deepest);

	chain->propagate_notification(1000);
	chain->propagate_call("no_such_method");
	root()->remove_child(chain);
	EXPECT_FALSE(deepest->is_inside_tree());
	memdelete(chain);
}

TEST_F(NodeDepthTest, DeeperHierarchiesAreRefused) {
	Node *deepest = nullptr;
	Node *chain = make_chain(Node::MAX_DEPTH, &deepest);
	ASSERT_EQ(deepest->get_parent() != nullptr, true);

	// One level too many below the root viewport.
	EXPECT_REPORT(root()->add_child(chain), "Can't add child 'L0': the hierarchy would be deeper than 1024 levels.");
	EXPECT_EQ(chain->get_parent(), nullptr);
	EXPECT_FALSE(chain->is_inside_tree());

	// And a child below the deepest allowed node.
	Node *extra = memnew(Node);
	extra->set_name("Extra");
	EXPECT_REPORT(deepest->add_child(extra), "Can't add child 'Extra': the hierarchy would be deeper than 1024 levels.");
	EXPECT_EQ(extra->get_parent(), nullptr);
	memdelete(extra);

	// Freeing the deepest allowed chain needs no deep stack either.
	memdelete(chain);
}

// The deepest branch counts wherever it stands among its siblings: here
// between two leaves, below a leaf sibling of its own.
TEST_F(NodeDepthTest, TheDeepestBranchCountsWhereverItStands) {
	Node *wide = memnew(Node);
	wide->set_name("W");
	Node *b = memnew(Node);
	wide->add_child(memnew(Node));
	wide->add_child(b);
	wide->add_child(memnew(Node));
	b->add_child(memnew(Node));
	Node *deepest = nullptr;
	// W, B and the chain: as deep as the limit, one level too many below the
	// root viewport.
	b->add_child(make_chain(Node::MAX_DEPTH - 2, &deepest));
	EXPECT_REPORT(root()->add_child(wide), "Can't add child 'W': the hierarchy would be deeper than 1024 levels.");
	EXPECT_EQ(wide->get_parent(), nullptr);

	Node *above = deepest->get_parent();
	above->remove_child(deepest);
	memdelete(deepest);
	EXPECT_NO_REPORT(root()->add_child(wide));
	EXPECT_EQ(wide->get_parent(), root());
	root()->remove_child(wide);
	memdelete(wide);
}

// A scene deeper than the limit is refused when instanced, and the report
// names the child it would have added, whether by add_child or by the
// instancing, which names children as it adds them.
TEST_F(NodeDepthTest, TheRefusalNamesTheChildWhenInstancing) {
	Ref<PackedScene> scene;
	scene.instance();
	Ref<SceneState> st = scene->get_state();
	const int type = st->add_name("Node");
	for (int i = 0; i <= Node::MAX_DEPTH; i++) {
		const int name = st->add_name("N" + itos(i));
		st->add_node(i == 0 ? -1 : i - 1, i == 0 ? -1 : 0, type, name, -1, -1);
	}
	ReportCapture capture;
	Node *n = scene->instance();
	EXPECT_EQ(n, nullptr);
	const std::vector<std::string> messages = capture.messages();
	ASSERT_FALSE(messages.empty());
	EXPECT_EQ(messages[0], "Can't add child 'N1024': the hierarchy would be deeper than 1024 levels.");
}

} // namespace
