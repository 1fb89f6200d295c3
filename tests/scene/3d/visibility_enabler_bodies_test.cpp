// The visibility enabler over rigid bodies of each mode on the built-in
// server: which bodies it takes, the "freeze_bodies" switch read at entry
// only, and the bodies it hands back awake when it leaves off screen.

#include "scene/3d/physics_nodes_3d_test_util.h"

#include "scene/3d/camera.h"
#include "scene/3d/rigid_body.h"
#include "scene/3d/visibility_notifier.h"
#include "support/test_os.h"

using namespace tandu_test;

namespace visibility_enabler_bodies_test {

using VisibilityEnablerBodiesTest = PhysicsTree3DTest;

TEST_F(VisibilityEnablerBodiesTest, OnlyRigidAndCharacterBodiesAreTakenWhileFreezingIsOn) {
	struct Case {
		RigidBody::Mode mode;
		bool freeze;
		bool taken;
	};
	const Case cases[] = {
		{ RigidBody::MODE_RIGID, true, true },
		{ RigidBody::MODE_CHARACTER, true, true },
		{ RigidBody::MODE_STATIC, true, false },
		{ RigidBody::MODE_KINEMATIC, true, false },
		{ RigidBody::MODE_RIGID, false, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(int(c.mode) * 10 + c.freeze);
		Node *level = memnew(Node);
		VisibilityEnabler *enabler = memnew(VisibilityEnabler);
		enabler->set(StringName("freeze_bodies"), c.freeze);
		level->add_child(enabler);
		RigidBody *body = memnew(RigidBody);
		body->set_mode(c.mode);
		add_box(body, Vector3(0.5, 0.5, 0.5));
		level->add_child(body);
		root()->add_child(level);
		EXPECT_EQ(enabler->get_controlled_count(), c.taken ? 1 : 0);
		EXPECT_EQ(body->is_sleeping(), c.taken);
		// A flag changed in the tree takes effect only at the next entry.
		enabler->set(StringName("freeze_bodies"), !c.freeze);
		EXPECT_EQ(enabler->get_controlled_count(), c.taken ? 1 : 0);
		// Leaving while off screen hands the body back awake.
		level->remove_child(enabler);
		EXPECT_FALSE(body->is_sleeping());
		EXPECT_EQ(enabler->get_controlled_count(), 0);
		memdelete(enabler);
		level->queue_delete();
		step();
	}
}

TEST_F(VisibilityEnablerBodiesTest, ABodyLeavingOffScreenStaysAwakeAndIsNoLongerControlled) {
	Node *level = memnew(Node);
	VisibilityEnabler *enabler = memnew(VisibilityEnabler);
	level->add_child(enabler);
	RigidBody *body = memnew(RigidBody);
	add_box(body, Vector3(0.5, 0.5, 0.5));
	level->add_child(body);
	root()->add_child(level);
	ASSERT_TRUE(body->is_sleeping());
	level->remove_child(body);
	EXPECT_FALSE(body->is_sleeping());
	EXPECT_EQ(enabler->get_controlled_count(), 0);
	// Seen and unseen again: the gone body is not put back to sleep.
	Camera *camera = memnew(Camera);
	enabler->_enter_camera(camera);
	enabler->_exit_camera(camera);
	EXPECT_FALSE(body->is_sleeping());
	memdelete(camera);
	memdelete(body);
}

} // namespace visibility_enabler_bodies_test
