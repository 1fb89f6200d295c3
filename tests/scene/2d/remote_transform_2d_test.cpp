/*
 * Checks a node that pushes its transform onto another node found by path, in global and local
 * mode and with rotation or scale left out. The fixture builds two separate branches, the pushing
 * node in one and its target in the other; tests move the first branch, step the tree and read the
 * target. Paths that must receive nothing are tried as well, and a last test covers the marker and
 * the y-sorting node.
 */
#include "scene/2d/canvas_test_util.h"

#include "scene/2d/position_2d.h"
#include "scene/2d/remote_transform_2d.h"
#include "scene/2d/y_sort.h"

#include <cmath>

using namespace tandu_test;

namespace {

// Compares each axis within 1e-4, as global transforms pass through several float multiplications.
// A NaN on either side compares false, so it never counts as near.
bool near(const Vector2 &p_a, const Vector2 &p_b) {
	return std::abs(p_a.x - p_b.x) < 1e-4 && std::abs(p_a.y - p_b.y) < 1e-4;
}

// The target's parent is shifted and turned so that global and local values differ, and the target
// starts at scale 3 so that a pushed scale can be told from its own.
class RemoteTransform2DTest : public CanvasTreeTest {
protected:
	Node2D *holder = nullptr;
	RemoteTransform2D *remote = nullptr;
	Node2D *target_parent = nullptr;
	Node2D *target = nullptr;

	void SetUp() override {
		CanvasTreeTest::SetUp();
		holder = memnew(Node2D);
		holder->set_name("Holder");
		root()->add_child(holder);
		remote = memnew(RemoteTransform2D);
		remote->set_name("Remote");
		holder->add_child(remote);
		target_parent = memnew(Node2D);
		target_parent->set_name("TP");
		target_parent->set_position(Vector2(100, 0));
		target_parent->set_rotation(0.5);
		root()->add_child(target_parent);
		target = memnew(Node2D);
		target->set_name("Target");
		target->set_scale(Vector2(3, 3));
		target_parent->add_child(target);
		// Relative to the pushing node: up past Holder to the root, then down the other branch.
		remote->set_remote_node(NodePath("../../TP/Target"));
	}
};

TEST_F(RemoteTransform2DTest, TargetFollowsInGlobalCoordinates) {
	holder->set_position(Vector2(10, 20));
	remote->set_rotation(0.25);
	remote->set_scale(Vector2(2, 2));
	step();
	const Transform2D expected = remote->get_global_transform();
	EXPECT_TRUE(near(target->get_global_transform().get_origin(), expected.get_origin()));
	EXPECT_NEAR(target->get_global_rotation(), 0.25, 1e-4);

	// Rotation kept: the target's own global rotation, the source's global
	// position, and the source's global scale as its local scale.
	remote->set_update_rotation(false);
	// With the parent turned by 0.5, this makes a global rotation of 0.7. It is read before the
	// step, so a push that changed it would show.
	target->set_rotation(0.2);
	const real_t kept = target->get_global_rotation();
	holder->set_position(Vector2(30, 40));
	step();
	EXPECT_NEAR(target->get_global_rotation(), kept, 1e-4);
	EXPECT_TRUE(near(target->get_global_position(), remote->get_global_position()));
	EXPECT_TRUE(near(target->get_scale(), Vector2(2, 2)));

	// Scale kept, local mode.
	remote->set_update_rotation(true);
	remote->set_update_scale(false);
	remote->set_use_global_coordinates(false);
	target->set_scale(Vector2(5, 5));
	remote->set_position(Vector2(7, 8));
	step();
	// In local mode the source's own position is copied as it is; the holder's (30, 40) does not
	// enter.
	EXPECT_TRUE(near(target->get_position(), Vector2(7, 8)));
	EXPECT_TRUE(near(target->get_scale(), Vector2(5, 5)));
}

TEST_F(RemoteTransform2DTest, SelfAncestorsDescendantsAndFreedTargetsAreSkipped) {
	Node2D *child = memnew(Node2D);
	child->set_name("Child");
	remote->add_child(child);
	// In order: the node itself, its parent, its child, and a path that leads nowhere.
	for (const char *path : { ".", "..", "Child", "/root/Missing" }) {
		EXPECT_NO_REPORT(remote->set_remote_node(NodePath(path)));
		child->set_position(Vector2(1, 1));
		// Adding 1 to x gives a real move in each round, so the pushing node has a change to pass
		// on.
		holder->set_position(Vector2(holder->get_position().x + 1, 0));
		EXPECT_NO_REPORT(step());
		// The child's own position must stay as set, even in the round where it is named as the
		// target.
		EXPECT_EQ(child->get_position(), Vector2(1, 1)) << path;
	}
	EXPECT_EQ(utf8(remote->get_configuration_warning()), "");

	// A plain Node receives nothing; a freed target ends the pushes quietly.
	Node *plain = memnew(Node);
	plain->set_name("Plain");
	root()->add_child(plain);
	remote->set_remote_node(NodePath("/root/Plain"));
	EXPECT_NO_REPORT(step());
	remote->set_remote_node(NodePath("/root/TP/Target"));
	memdelete(target);
	// Moves the source once more after the target is gone, so that a push is due while the path
	// leads nowhere.
	holder->set_position(Vector2(-5, -5));
	EXPECT_NO_REPORT(step());
}

TEST_F(RemoteTransform2DTest, MarkersAndYSort) {
	Position2D *marker = memnew(Position2D);
	root()->add_child(marker);
	step();
	EXPECT_TRUE(server->commands[marker->get_canvas_item()].empty());
	EXPECT_FALSE(marker->_edit_use_rect());
	EXPECT_EQ(marker->_edit_get_rect(), Rect2(-10, -10, 20, 20));

	server->clear_calls();
	YSort *sort = memnew(YSort);
	// Creating the node is enough to turn sorting on at the server; it has not been added to any
	// tree.
	EXPECT_EQ(server->count_calls("canvas_item_set_sort_children_by_y"), 1u);
	EXPECT_TRUE(server->item_sort_by_y[sort->get_canvas_item()]);
	sort->set_sort_enabled(false);
	EXPECT_FALSE(server->item_sort_by_y[sort->get_canvas_item()]);
	sort->set_sort_enabled(false);
	// One call from creation and one for each set_sort_enabled(false): the repeated value is sent
	// again.
	EXPECT_EQ(server->count_calls("canvas_item_set_sort_children_by_y"), 3u);
	// It never entered the tree, so the tree will not free it.
	memdelete(sort);
}

} // namespace
