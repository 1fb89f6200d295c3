/*
 * Builds small bone hierarchies under one skeleton and checks the bones' numbering, their rests
 * and the matrices the test server has recorded. The fixture leaves the skeleton outside the tree,
 * so each test decides what exists before it enters. Transforms are sent when a frame runs, so
 * step() comes between a change and a look at the recorded matrices, and the call log is cleared
 * first where calls are counted.
 */
#include "scene/2d/canvas_test_util.h"

#include "scene/2d/skeleton_2d.h"

#include <cmath>

using namespace tandu_test;

namespace {

// The comparison is negated rather than reversed so that a NaN, for which every "less than" is
// false, counts as different.
bool skeleton_2d_near(const Transform2D &p_a, const Transform2D &p_b) {
	for (int i = 0; i < 3; i++) {
		if (!(std::abs(p_a.columns[i].x - p_b.columns[i].x) < 1e-4 && std::abs(p_a.columns[i].y - p_b.columns[i].y) < 1e-4)) {
			return false;
		}
	}
	return true;
}

class Skeleton2DTest : public CanvasTreeTest {
protected:
	Skeleton2D *skeleton = nullptr;

	void SetUp() override {
		CanvasTreeTest::SetUp();
		skeleton = memnew(Skeleton2D);
		skeleton->set_name("Skel");
	}

	// The rest is set before the bone joins its parent. It does not place the bone: that takes
	// apply_rest() or a setter.
	Bone2D *bone(Node *p_parent, const char *p_name, const Transform2D &p_rest = Transform2D()) {
		Bone2D *b = memnew(Bone2D);
		b->set_name(p_name);
		b->set_rest(p_rest);
		p_parent->add_child(b);
		return b;
	}
};

TEST_F(Skeleton2DTest, BonesAreNumberedInTreeOrderAtReady) {
	Bone2D *a = bone(skeleton, "A", Transform2D(0, Vector2(10, 0)));
	Bone2D *b = bone(a, "B", Transform2D(0, Vector2(5, 0)));
	Bone2D *c = bone(b, "C", Transform2D(0, Vector2(5, 0)));
	server->clear_calls();
	root()->add_child(skeleton);
	// Registration queued nothing: the ready notification does the setup.
	EXPECT_EQ(server->count_calls("skeleton_allocate"), 1u);
	EXPECT_EQ(server->skeleton_bones[skeleton->get_skeleton()], 3);
	EXPECT_EQ(skeleton->get_bone(0), a);
	EXPECT_EQ(skeleton->get_bone(2), c);
	EXPECT_EQ(c->get_index_in_skeleton(), 2);
	EXPECT_EQ(skeleton->get_bone_count(), 3);
	// Rests add up along the chain: 10 from A and 5 from B give 15.
	EXPECT_EQ(b->get_skeleton_rest(), Transform2D(0, Vector2(15, 0)));

	// Every bone at its rest sends the identity; moving one sends its motion
	// in skeleton space, once per frame however many changes.
	for (Bone2D *n : { a, b, c }) {
		n->apply_rest();
		EXPECT_EQ(n->get_transform(), n->get_rest());
	}
	step();
	// A reference, so the check after the next step reads the newly sent matrices.
	auto &sent = server->bone_transforms[skeleton->get_skeleton()];
	for (int i = 0; i < 3; i++) {
		EXPECT_TRUE(skeleton_2d_near(sent[i], Transform2D())) << i;
	}
	server->clear_calls();
	a->set_position(Vector2(11, 0));
	b->set_position(Vector2(6, 0));
	step();
	// Two bones moved, yet all three are sent, each once. C stands at 11 + 6 + 5 = 22 against a
	// rest of 10 + 5 + 5 = 20, hence its offset of 2.
	EXPECT_EQ(server->count_calls("skeleton_bone_set_transform_2d"), 3u);
	EXPECT_TRUE(skeleton_2d_near(sent[2], Transform2D(0, Vector2(2, 0))));

	// The skeleton's own movement goes into its base transform, apart from the bones.
	skeleton->set_position(Vector2(3, 4));
	step();
	EXPECT_EQ(server->skeleton_base[skeleton->get_skeleton()], Transform2D(0, Vector2(3, 4)));
}

TEST_F(Skeleton2DTest, MovingAndRemovingBonesRenumbersThem) {
	root()->add_child(skeleton);
	Bone2D *x = bone(skeleton, "X");
	Bone2D *y = bone(skeleton, "Y");
	step();
	EXPECT_EQ(x->get_index_in_skeleton(), 0);

	TestCanvasItem *watcher = make_item("W");
	// Connected after the first setup has run, so the trace holds the move's signal alone.
	skeleton->connect("bone_setup_changed", watcher, "on_signal", Node::make_binds(String("setup")));
	skeleton->move_child(y, 0);
	step();
	EXPECT_EQ(trace(), std::vector<std::string>{ "W:setup" });
	EXPECT_EQ(y->get_index_in_skeleton(), 0);
	EXPECT_EQ(x->get_index_in_skeleton(), 1);

	// No step follows: the queries must reflect the removal at once.
	skeleton->remove_child(y);
	EXPECT_EQ(skeleton->get_bone_count(), 1);
	EXPECT_EQ(x->get_index_in_skeleton(), 0);
	memdelete(y);
	memdelete(watcher);
}

TEST_F(Skeleton2DTest, BonesOutsideASkeletonAndBadQueries) {
	EXPECT_REPORT(EXPECT_EQ(skeleton->get_bone_count(), 0), "Condition ' !is_inside_tree() ' is true. returned: 0");
	EXPECT_REPORT(EXPECT_EQ(skeleton->get_bone(0), nullptr), "Condition ' !is_inside_tree() ' is true. returned: __null");
	root()->add_child(skeleton);
	// A plain node between bone and skeleton breaks the link, so the bone gets no index and is not
	// counted.
	Node2D *between = memnew(Node2D);
	skeleton->add_child(between);
	Bone2D *stray = bone(between, "Stray");
	EXPECT_REPORT(EXPECT_EQ(stray->get_index_in_skeleton(), -1), "Condition ' !skeleton ' is true. returned: -1");
	EXPECT_EQ(skeleton->get_bone_count(), 0);
	EXPECT_REPORT(EXPECT_EQ(skeleton->get_bone(0), nullptr), "Index p_idx=0 out of size (bones.size()=0)");
	// The warning texts are empty: only the separator shows.
	EXPECT_EQ(utf8(stray->get_configuration_warning()), "");
	stray->set_rest(Transform2D(0, 0, 0, 0, 0, 0));
	EXPECT_EQ(utf8(stray->get_configuration_warning()), "");

	// A zero rest has no inverse: non-finite values reach the server until a
	// proper rest is set.
	Bone2D *fresh = memnew(Bone2D);
	// Made without bone(), whose default argument would give it an identity rest. The stray bone
	// is not counted, so this one has index 0.
	skeleton->add_child(fresh);
	step();
	const Transform2D sent = server->bone_transforms[skeleton->get_skeleton()][0];
	EXPECT_FALSE(std::isfinite(sent.columns[0].x) && std::isfinite(sent.columns[2].x));
	fresh->set_rest(Transform2D());
	step();
	EXPECT_TRUE(skeleton_2d_near(server->bone_transforms[skeleton->get_skeleton()][0], Transform2D()));
}

} // namespace
