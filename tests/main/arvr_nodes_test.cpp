// The AR/VR nodes in a tree: controllers follow their trackers and turn
// the mirroring joypad's buttons into signals, anchors take their size and
// plane from the tracker, the origin sets the world origin and moves its
// camera child to the head, and the camera projects through the primary
// interface's mono projection.
#include "scene/3d/visual_3d_test_util.h"

#include "main/input_default.h"
#include "scene/3d/arvr_nodes.h"
#include "servers/arvr/arvr_interface.h"
#include "servers/arvr/arvr_positional_tracker.h"
#include "servers/arvr_server.h"

#include <vector>

namespace arvr_nodes_test {

using namespace tandu_test;

// A minimal mono interface for the tests: it reports itself as initialized from the start and
// takes its head pose straight from a field, so a test decides what the server sees on the next
// step.
class HeadOnly : public ARVRInterface {
	TDCLASS(HeadOnly, ARVRInterface);

public:
	Transform head = Transform(Basis(), Vector3(0, 1.5, 0));
	StringName get_name() const override { return "Head only"; }
	int get_capabilities() const override { return ARVR_MONO; }
	bool is_initialized() const override { return true; }
	bool initialize() override { return true; }
	void uninitialize() override {}
	Size2 get_render_targetsize() override { return Size2(64, 64); }
	bool is_stereo() override { return false; }
	// The head pose is applied inside the given camera transform, so an identity p_cam_transform
	// yields the head pose itself.
	Transform get_transform_for_eye(Eyes p_eye, const Transform &p_cam_transform) override { return p_cam_transform * head; }
	CameraMatrix get_projection_for_eye(Eyes p_eye, real_t p_aspect, real_t p_z_near, real_t p_z_far) override {
		CameraMatrix m;
		m.set_perspective(90, p_aspect, p_z_near, p_z_far);
		return m;
	}
	void commit_for_eye(Eyes p_eye, RID p_render_target, const Rect2 &p_screen_rect) override {}
	void process() override {}
};

// Receives the controller's signals and keeps them in arrival order, so one comparison of lines
// checks both which signals came and their sequence.
class ButtonLog : public Object {
	TDCLASS(ButtonLog, Object);

public:
	std::vector<std::string> lines;
	void pressed(int p_button) { lines.push_back("pressed " + std::to_string(p_button)); }
	void released(int p_button) { lines.push_back("release " + std::to_string(p_button)); }
	// The controller connects to these methods by name, so they have to be bound in ClassDB.
	static void _bind_methods() {
		ClassDB::bind_method("pressed", &ButtonLog::pressed);
		ClassDB::bind_method("released", &ButtonLog::released);
	}
};

class ARVRNodesTest : public Scene3DTreeTest {
protected:
	ARVRServer *arvr = nullptr;
	InputDefault *input = nullptr;
	// As a fixture member it outlives TearDown, so the tree and the controllers connected to it
	// are gone before it is destroyed.
	ButtonLog log;

	void SetUp() override {
		// SetUp runs again for each test while class registration lasts for the whole process,
		// hence the static guard.
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<HeadOnly>();
			ClassDB::register_class<ButtonLog>();
			registered = true;
		}
		// The server and the input are created before the tree and freed after it, so nodes have
		// both from entering the tree until their removal.
		arvr = memnew(ARVRServer);
		input = memnew(InputDefault);
		Scene3DTreeTest::SetUp();
	}
	void TearDown() override {
		Scene3DTreeTest::TearDown();
		memdelete(input);
		memdelete(arvr);
	}

	// Adds a tracker to the server and returns it. The caller owns it and must memdelete it, as
	// freeing the server is not relied on for that. A joypad id of -1 means no joypad.
	ARVRPositionalTracker *tracker(ARVRServer::TrackerType p_type, int p_joy_id = -1) {
		ARVRPositionalTracker *t = memnew(ARVRPositionalTracker);
		t->set_name("pad");
		t->set_type(p_type);
		t->set_joy_id(p_joy_id);
		arvr->add_tracker(t);
		return t;
	}
};

TEST_F(ARVRNodesTest, AControllerFollowsItsTrackerAndSignalsItsButtons) {
	ARVROrigin *origin = memnew(ARVROrigin);
	root()->add_child(origin);
	ARVRController *controller = memnew(ARVRController);
	EXPECT_TRUE(controller->get_is_active()) << "active until its first frame";
	origin->add_child(controller);
	controller->connect("button_pressed", &log, "pressed");
	controller->connect("button_release", &log, "released");

	// Id 0 finds nothing, with the server's report.
	EXPECT_REPORT(step(), "Condition ' p_tracker_id == 0 ' is true. returned: __null");
	EXPECT_FALSE(controller->get_is_active());
	// Asking for the name looks the tracker up again, so id 0 causes the same report a second
	// time.
	EXPECT_REPORT(EXPECT_EQ(utf8(controller->get_controller_name()), "Not connected"), "Condition ' p_tracker_id == 0 ' is true. returned: __null");

	ARVRPositionalTracker *pad = tracker(ARVRServer::TRACKER_CONTROLLER, 2);
	pad->set_rw_position(Vector3(0.5, 1, 0));
	controller->set_controller_id(pad->get_tracker_id());
	// Both buttons go down between two frames. The controller compares the joypad's state once per
	// step, so their signals arrive together during the next one, lower index first.
	input->joy_button(2, 3, true);
	input->joy_button(2, 5, true);
	step();
	EXPECT_TRUE(controller->get_is_active());
	EXPECT_EQ(controller->get_transform().origin, Vector3(0.5, 1, 0));
	EXPECT_EQ(log.lines, (std::vector<std::string>{ "pressed 3", "pressed 5" }));
	EXPECT_EQ(controller->is_button_pressed(5), 1);
	EXPECT_EQ(controller->get_joystick_id(), 2);

	input->joy_button(2, 3, false);
	step();
	EXPECT_EQ(log.lines.back(), "release 3");

	// Gone while button 5 is held: no release; back again: pressed again.
	arvr->remove_tracker(pad);
	step();
	EXPECT_FALSE(controller->get_is_active());
	// The same tracker object keeps its id, so the controller finds it again without a new
	// set_controller_id. Button 3 was already released and stays silent.
	arvr->add_tracker(pad);
	step();
	EXPECT_EQ(log.lines, (std::vector<std::string>{ "pressed 3", "pressed 5", "release 3", "pressed 5" }));

	controller->set_rumble(-1);
	EXPECT_EQ(pad->get_rumble(), 0);
	// Button 5 is still held on joypad 2, but without a joypad id the controller reads zero for
	// buttons and axes alike.
	pad->set_joy_id(-1);
	EXPECT_EQ(controller->is_button_pressed(5), 0);
	EXPECT_EQ(controller->get_joystick_axis(0), 0);
	memdelete(pad);
	step();
	EXPECT_FALSE(controller->get_is_active()) << "a freed tracker left the server";
}

TEST_F(ARVRNodesTest, AnAnchorTakesItsSizeFromTheScaleOfItsOrientation) {
	// The world scale multiplies both size and position: the axis lengths (2, 1, 3) become a size
	// of (1, 0.5, 1.5), and x = 2 becomes 1.
	arvr->set_world_scale(0.5);
	ARVRPositionalTracker *plane = tracker(ARVRServer::TRACKER_ANCHOR);
	plane->set_orientation(Basis(Vector3(2, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 3)));
	plane->set_rw_position(Vector3(2, 0, 0));
	ARVRAnchor *anchor = memnew(ARVRAnchor);
	anchor->set_anchor_id(plane->get_tracker_id());
	root()->add_child(anchor);
	step();
	EXPECT_TRUE(anchor->get_is_active());
	EXPECT_TRUE(approx(anchor->get_size(), Vector3(1, 0.5, 1.5)));
	// The scale moves into the size, leaving the anchor's own basis unscaled.
	EXPECT_TRUE(approx(anchor->get_transform().basis, Basis()));
	EXPECT_TRUE(approx(anchor->get_transform().origin, Vector3(1, 0, 0)));
	EXPECT_EQ(utf8(anchor->get_anchor_name()), "pad");

	// No step follows, so the tracker does not overwrite this position. The plane has the anchor's
	// y axis as its normal and passes through its origin: d = (0, 1, 0) · (0, 1, 0) = 1.
	anchor->set_translation(Vector3(0, 1, 0));
	const Plane p = anchor->get_plane();
	EXPECT_TRUE(approx(p.normal, Vector3(0, 1, 0)));
	EXPECT_NEAR(p.d, 1, 1e-6);
	memdelete(plane);
}

TEST_F(ARVRNodesTest, TheOriginPlacesItsOwnCameraAtTheHead) {
	ARVROrigin *origin = memnew(ARVROrigin);
	origin->set_translation(Vector3(3, 0, 0));
	root()->add_child(origin);
	ARVRCamera *camera = memnew(ARVRCamera);
	origin->add_child(camera);
	Spatial *holder = memnew(Spatial);
	origin->add_child(holder);
	ARVRCamera *grandchild = memnew(ARVRCamera);
	holder->add_child(grandchild);
	EXPECT_EQ(origin->get_tracked_camera(), camera) << "a grandchild does not register";

	// Without a primary interface only the world origin follows.
	step();
	EXPECT_EQ(arvr->get_world_origin().origin, Vector3(3, 0, 0));
	EXPECT_EQ(camera->get_transform(), Transform());

	Ref<HeadOnly> head;
	head.instance();
	arvr->add_interface(head);
	arvr->set_primary_interface(head);
	step();
	// The camera's transform is local to the origin, so the origin's x = 3 does not appear in it.
	EXPECT_EQ(camera->get_transform().origin, Vector3(0, 1.5, 0));

	// A head pose that is not finite never reaches the camera.
	head->head.origin.y = NAN;
	EXPECT_REPORT(step(), "Condition ' !arvr_transform_is_finite(head) ' is true.");
	EXPECT_EQ(camera->get_transform().origin, Vector3(0, 1.5, 0));

	ARVRCamera *second = memnew(ARVRCamera);
	origin->add_child(second);
	// The camera added last takes over from the one registered before.
	EXPECT_EQ(origin->get_tracked_camera(), second);
	holder->remove_child(grandchild);
	memdelete(grandchild);
	EXPECT_EQ(origin->get_tracked_camera(), second);
	origin->remove_child(second);
	// Removing the registered camera leaves none: the first camera is still a child, but it is not
	// picked up again.
	EXPECT_EQ(origin->get_tracked_camera(), nullptr);
	memdelete(second);
	arvr->clear_primary_interface_if(head);
}

TEST_F(ARVRNodesTest, TheCameraProjectsThroughTheMonoEyeOfThePrimary) {
	// A 200 by 100 viewport gives an aspect of 2 and puts the centre at (100, 50), which the
	// expectations below build on.
	root()->set_size(Size2(200, 100));
	ARVROrigin *origin = memnew(ARVROrigin);
	root()->add_child(origin);
	ARVRCamera *camera = memnew(ARVRCamera);
	origin->add_child(camera);
	camera->set_current(true);
	step();

	// Without a primary interface: the camera's own answers.
	const Vector2 centre(100, 50);
	// The qualified call bypasses the override, so the result is compared with the plain Camera's.
	EXPECT_EQ(camera->project_local_ray_normal(Vector2(20, 30)), camera->Camera::project_local_ray_normal(Vector2(20, 30)));

	Ref<HeadOnly> head;
	head.instance();
	// An identity head leaves the default 1.5 height out of the projection checks.
	head->head = Transform();
	arvr->add_interface(head);
	arvr->set_primary_interface(head);
	step();
	EXPECT_TRUE(approx(camera->project_local_ray_normal(centre), Vector3(0, 0, -1)));
	// Unprojecting a point straight ahead returns to the centre pixel. The zero only pads the 2D
	// result for the Vector3 comparison.
	EXPECT_TRUE(approx(Vector3(camera->unproject_position(Vector3(0, 0, -5)).x, camera->unproject_position(Vector3(0, 0, -5)).y, 0), Vector3(100, 50, 0), 1e-3f));
	// A 90-degree view: the right edge at depth 1 is one unit across times the aspect.
	const Vector3 edge = camera->project_local_ray_normal(Vector2(200, 50));
	// Dividing by depth undoes the normalizing of the ray: 200 / 100 = 2.
	EXPECT_NEAR(-edge.x / edge.z, 2.0, 1e-3);
	EXPECT_EQ(camera->get_frustum().size(), 6);
	arvr->clear_primary_interface_if(head);
}

} // namespace arvr_nodes_test
