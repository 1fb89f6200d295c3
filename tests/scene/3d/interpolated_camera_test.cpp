// Interpolated cameras: the share of the way covered per frame, held at the
// target for long frames, projection blending and enabling.

#include "scene/3d/visual_3d_test_util.h"

#include "scene/3d/interpolated_camera.h"

#include <cmath>

namespace interpolated_camera_test {

using namespace tandu_test;

using InterpolatedCameraTest = Scene3DTreeTest;

// The share is speed times delta, capped at 1: 10 * 0.05 covers half the way, while 100 * 0.05 = 5
// is held at 1 and lands exactly on the target.
TEST_F(InterpolatedCameraTest, EachFrameCoversItsShareAndNeverPassesTheTarget) {
	struct Case {
		float speed;
		float delta;
		float covered; // share of the way after one frame
	};
	const Case cases[] = {
		{ 1, 0.016f, 0.016f },
		{ 10, 0.05f, 0.5f },
		{ 100, 0.05f, 1 },
		{ 1000, 0.016f, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.speed);
		Camera *target = memnew(Camera);
		target->set_translation(Vector3(10, 0, 0));
		target->set_perspective(30, 1, 50);
		InterpolatedCamera *cam = memnew(InterpolatedCamera);
		root()->add_child(target);
		root()->add_child(cam);
		cam->set_target(target);
		cam->set_speed(c.speed);
		cam->set_interpolation_enabled(true);
		tree->idle(c.delta);
		EXPECT_NEAR(cam->get_global_transform().origin.x, 10 * c.covered, 1e-4);
		// The blend starts from the new camera's fov of 70 and far plane of 100, so half the way
		// gives 50 and 75.
		EXPECT_NEAR(cam->get_fov(), 70 + (30 - 70) * c.covered, 1e-3);
		EXPECT_NEAR(cam->get_zfar(), 100 + (50 - 100) * c.covered, 1e-3);
		target->queue_delete();
		cam->queue_delete();
		// Deletion is only queued above; this zero-length frame carries it out, so the next case
		// starts without the old pair and no distance is covered meanwhile.
		tree->idle(0);
	}
}

TEST_F(InterpolatedCameraTest, OtherProjectionsLendOnlyTheirTransform) {
	Camera *target = memnew(Camera);
	target->set_orthogonal(4, 1, 20);
	target->set_translation(Vector3(0, 4, 0));
	InterpolatedCamera *cam = memnew(InterpolatedCamera);
	root()->add_child(target);
	root()->add_child(cam);
	// The path is resolved from the camera: up to the parent both nodes share, then down by the
	// target's name.
	cam->set_target_path(NodePath("../" + String(target->get_name())));
	cam->set_speed(25);
	cam->set_interpolation_enabled(true);
	tree->idle(0.02f);
	// 25 * 0.02 is half the way, so y goes from 0 to 2 of 4.
	EXPECT_NEAR(cam->get_global_transform().origin.y, 2, 1e-4);
	EXPECT_FLOAT_EQ(cam->get_fov(), 70);

	// Disabled, it stays; a target that is gone is no failure.
	cam->set_interpolation_enabled(false);
	tree->idle(0.02f);
	EXPECT_NEAR(cam->get_global_transform().origin.y, 2, 1e-4);
	cam->set_interpolation_enabled(true);
	target->queue_delete();
	// This frame frees the target, so the next one runs with interpolation enabled and nothing
	// left to follow.
	tree->idle(0);
	EXPECT_NO_REPORT(tree->idle(0.02f));
	Node *plain = memnew(Node);
	// A plain Node is an object but no valid target, and it ends in the same report as null.
	for (Object *o : { (Object *)nullptr, (Object *)plain }) {
		EXPECT_REPORT(cam->set_target(o), "Parameter ' p_target ' is null.");
	}
	memdelete(plain);
	cam->queue_delete();
}

TEST_F(InterpolatedCameraTest, ASpeedThatIsNoNumberOrBelowZeroNeverMovesTheCameraAway) {
	Camera *target = memnew(Camera);
	target->set_translation(Vector3(10, 0, 0));
	root()->add_child(target);
	struct Case {
		float speed;
		bool refused;
	};
	const Case cases[] = {
		{ NAN, true },
		{ INFINITY, true },
		{ -INFINITY, true },
		{ -5, false }, // kept, but it holds the camera still
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.speed);
		InterpolatedCamera *cam = memnew(InterpolatedCamera);
		root()->add_child(cam);
		cam->set_target(target);
		// A valid speed comes first, so a refused one can be seen to leave it in place. At 2 *
		// 0.05 = 0.1 per frame, 40 frames leave about 10 * 0.9^40 = 0.15 of the way.
		cam->set_speed(2);
		if (c.refused) {
			EXPECT_REPORT(cam->set_speed(c.speed), "Condition ' !std::isfinite(p_speed) ' is true.");
			EXPECT_FLOAT_EQ(cam->get_speed(), 2);
		} else {
			cam->set_speed(c.speed);
			EXPECT_FLOAT_EQ(cam->get_speed(), c.speed);
		}
		cam->set_interpolation_enabled(true);
		for (int i = 0; i < 40; i++) {
			tree->idle(0.05f);
		}
		const float x = cam->get_global_transform().origin.x;
		// With -5 the raw share would be -0.25 per frame, which would push x below 0; the upper
		// bound catches overshooting.
		EXPECT_GE(x, 0);
		EXPECT_LE(x, 10);
		EXPECT_TRUE(std::isfinite(cam->get_fov()));
		cam->queue_delete();
		tree->idle(0);
	}
	target->queue_delete();
}

} // namespace interpolated_camera_test
