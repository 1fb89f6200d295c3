// Listeners: which one of a viewport is current as they come and go, the
// "current" property through the listener's own hooks, and its transform.

#include "scene/3d/visual_3d_test_util.h"

#include "scene/3d/listener.h"

namespace listener_test {

using namespace tandu_test;

using ListenerTest = Scene3DTreeTest;

TEST_F(ListenerTest, CurrentFollowsEntriesExitsAndTheProperty) {
	Listener *a = memnew(Listener);
	Listener *b = memnew(Listener);
	root()->add_child(a);
	root()->add_child(b);
	EXPECT_TRUE(a->is_current()) << "the first one, by itself";
	EXPECT_FALSE(b->is_current());

	bool valid = false;
	b->set("current", true, &valid);
	EXPECT_TRUE(valid);
	EXPECT_TRUE(b->is_current());
	EXPECT_FALSE(a->is_current());
	EXPECT_TRUE(bool(b->get("current")));

	// Leaving hands over and keeps the wish; coming back takes it again.
	root()->remove_child(b);
	EXPECT_TRUE(a->is_current());
	EXPECT_TRUE(b->is_current()) << "outside the tree: the wish";
	root()->add_child(b);
	EXPECT_TRUE(b->is_current());
	EXPECT_FALSE(a->is_current());

	// Clearing hands over to the other one.
	b->set("current", false);
	EXPECT_TRUE(a->is_current());

	// Only "current" is the listener's own.
	b->set("visible", false, &valid);
	EXPECT_TRUE(valid);
	EXPECT_FALSE(b->is_visible());
	int listed = 0;
	for (const PropertyInfo &p : properties_of(b)) {
		listed += p.name == "current";
	}
	EXPECT_EQ(listed, 1);
	a->queue_delete();
	b->queue_delete();
}

TEST_F(ListenerTest, AStoredCurrentWinsWhateverTheOrder) {
	for (int which = 0; which < 3; which++) {
		SCOPED_TRACE(which);
		Spatial *scene = memnew(Spatial);
		Listener *ls[3];
		for (int i = 0; i < 3; i++) {
			ls[i] = memnew(Listener);
			if (i == which) {
				ls[i]->set("current", true);
			}
			scene->add_child(ls[i]);
		}
		root()->add_child(scene);
		for (int i = 0; i < 3; i++) {
			EXPECT_EQ(ls[i]->is_current(), i == which) << i;
		}
		root()->remove_child(scene);
		memdelete(scene);
	}
}

TEST_F(ListenerTest, TheTransformHeardFromIsOrthonormal) {
	Spatial *parent = memnew(Spatial);
	parent->set_scale(Vector3(2, 3, 4));
	Listener *l = memnew(Listener);
	l->rotate_y(0.7);
	parent->add_child(l);
	root()->add_child(parent);
	const Basis b = l->get_listener_transform().basis;
	EXPECT_TRUE(approx(b * b.transposed(), Basis(), 1e-5f));
	parent->queue_delete();
}

} // namespace listener_test
