// Clipped cameras on the built-in 3D server: a camera behind its pivot
// whose rendered view is pulled in front of a wall, exclusions and kinds
// that let the sweep pass, the offset held while the camera is ahead of its
// pivot, the cast shape sent only when the near plane changes, and the
// process mode switching ticks.

#include "scene/3d/physics_nodes_3d_test_util.h"
#include "scene/3d/visual_3d_test_util.h"

#include "scene/3d/area.h"
#include "scene/3d/clipped_camera.h"
#include "scene/3d/physics_body.h"
#include "support/test_os.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace tandu_test;

namespace clipped_camera_test {

// Counts the data given to each shape and keeps the last camera transform.
class ClippedCameraPhysics : public PhysicsServerSW {
public:
	int shape_sets = 0;
	void shape_set_data(RID p_shape, const Variant &p_data) override {
		shape_sets++;
		PhysicsServerSW::shape_set_data(p_shape, p_data);
	}
};

class ClippedCameraRendering : public Scene3DRecordingServer {
public:
	std::vector<Transform> camera_transforms;
	void camera_set_transform(RID p_camera, const Transform &p_transform) override {
		camera_transforms.push_back(p_transform);
		Scene3DRecordingServer::camera_set_transform(p_camera, p_transform);
	}
};

class ClippedCameraTest : public SceneTest {
protected:
	ScopedOS<TestOS> os;
	Engine engine;
	ClippedCameraRendering *server = nullptr;
	ClippedCameraPhysics *physics = nullptr;
	SceneTree *tree = nullptr;
	uint64_t physics_frames = 0;
	Spatial *pivot = nullptr;
	ClippedCamera *cam = nullptr;

	void SetUp() override {
		SceneTest::SetUp();
		ensure_canvas_test_types();
		server = memnew(ClippedCameraRendering);
		physics = memnew(ClippedCameraPhysics);
		physics->init();
		tree = memnew(SceneTree);
		tree->init();
		MessageQueue::get_singleton()->flush();
		// The pivot at the origin, the camera 5 behind it looking at it.
		pivot = memnew(Spatial);
		tree->get_root()->add_child(pivot);
		cam = memnew(ClippedCamera);
		cam->set_translation(Vector3(0, 0, 5));
		pivot->add_child(cam);
		trace().clear();
	}
	void TearDown() override {
		MessageQueue::get_singleton()->flush();
		tree->finish();
		memdelete(tree);
		MessageQueue::get_singleton()->flush();
		physics->finish();
		memdelete(physics);
		memdelete(server);
		SceneTest::TearDown();
	}
	void step(float p_delta = 1.0 / 60) {
		physics->sync();
		physics->flush_queries();
		physics_frames++;
		EngineFrameStepper::set(engine, physics_frames, physics_frames, true);
		tree->iteration(p_delta);
		EngineFrameStepper::set(engine, physics_frames, physics_frames, false);
		MessageQueue::get_singleton()->flush();
		physics->step(p_delta);
		MessageQueue::get_singleton()->flush();
	}
	template <class T>
	T *wall_at(real_t p_z) {
		T *wall = memnew(T);
		wall->set_translation(Vector3(0, 0, p_z));
		tree->get_root()->add_child(wall);
		Ref<BoxShape> box = memnew(BoxShape);
		box->set_extents(Vector3(5, 5, 0.1));
		CollisionShape *cs = memnew(CollisionShape);
		cs->set_shape(box);
		wall->add_child(cs);
		return wall;
	}
	// How far the rendered view stands in front of the node.
	real_t offset() const {
		return cam->get_global_transform().origin.z - cam->get_camera_transform().origin.z;
	}
};

TEST_F(ClippedCameraTest, AWallPullsTheViewInFrontOfItAndTheNodeStays) {
	step();
	step();
	EXPECT_NEAR(offset(), 0, 1e-5);
	EXPECT_TRUE(approx(cam->get_camera_transform().origin, Vector3(0, 0, 5)));

	// The wall's face towards the pivot at z = 2.4: the eye stops there,
	// within the cast's step.
	StaticBody *wall = wall_at<StaticBody>(2.5);
	step();
	step();
	EXPECT_NEAR(cam->get_camera_transform().origin.z, 2.4, 0.05);
	EXPECT_TRUE(approx(cam->get_global_transform().origin, Vector3(0, 0, 5)));
	// The server and the queries see the pulled view.
	ASSERT_FALSE(server->camera_transforms.empty());
	EXPECT_NEAR(server->camera_transforms.back().origin.z, 2.4, 0.05);
	EXPECT_NEAR(cam->project_ray_origin(Point2(10, 10)).z, 2.4, 0.05);

	// Excluded, the wall lets the sweep through; back in, it stops it again.
	cam->add_exception(wall);
	step();
	EXPECT_NEAR(offset(), 0, 1e-5);
	cam->remove_exception(wall);
	step();
	EXPECT_NEAR(offset(), 2.6, 0.05);
	cam->add_exception_rid(wall->get_rid());
	step();
	EXPECT_NEAR(offset(), 0, 1e-5);
	cam->clear_exceptions();
	// A node that is no collision object changes nothing; null is reported.
	cam->add_exception(pivot);
	EXPECT_REPORT(cam->add_exception(nullptr), "Parameter ' p_object ' is null.");
	step();
	EXPECT_NEAR(offset(), 2.6, 0.05);

	// Off the mask, the wall is not in the way.
	cam->set_collision_mask_bit(0, false);
	EXPECT_EQ(cam->get_collision_mask(), 0u);
	step();
	EXPECT_NEAR(offset(), 0, 1e-5);
	EXPECT_REPORT(cam->set_collision_mask_bit(32, true), "Index p_bit=32 out of size (32=32)");
	EXPECT_EQ(cam->get_collision_mask(), 0u);
}

TEST_F(ClippedCameraTest, AheadOfItsPivotTheCameraKeepsItsLastOffset) {
	wall_at<StaticBody>(2.5);
	step();
	step();
	ASSERT_NEAR(offset(), 2.6, 0.05);
	const real_t held = offset();
	// In front of the pivot's plane: no clipping at all.
	cam->set_translation(Vector3(0, 0, -1));
	step();
	EXPECT_FLOAT_EQ(offset(), held);
	// A parent that is no Spatial: the same.
	cam->set_translation(Vector3(0, 0, 5));
	Node *plain = memnew(Node);
	tree->get_root()->add_child(plain);
	pivot->remove_child(cam);
	plain->add_child(cam);
	step();
	EXPECT_FLOAT_EQ(offset(), held);
	plain->remove_child(cam);
	pivot->add_child(cam);
	step();
	EXPECT_NEAR(offset(), 2.6, 0.05);
}

TEST_F(ClippedCameraTest, AreasStopTheSweepOnlyWhenAsked) {
	struct Case {
		bool bodies, areas;
		real_t offset;
	};
	// A body wall from 2.4 to 2.6, an area wall from 3.4 to 3.6.
	wall_at<StaticBody>(2.5);
	wall_at<Area>(3.5);
	const Case cases[] = {
		{ true, false, 2.6 },
		{ false, true, 1.6 },
		{ true, true, 2.6 },
		{ false, false, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.bodies) + " " + std::to_string(c.areas));
		cam->set_clip_to_bodies(c.bodies);
		cam->set_clip_to_areas(c.areas);
		step();
		step();
		EXPECT_NEAR(offset(), c.offset, 0.05);
	}
}

TEST_F(ClippedCameraTest, TheCastShapeIsSentOnlyWhenTheNearPlaneChanges) {
	step();
	const int first = physics->shape_sets;
	EXPECT_GE(first, 1);
	step();
	step();
	EXPECT_EQ(physics->shape_sets, first);
	cam->set_fov(40);
	step();
	EXPECT_EQ(physics->shape_sets, first + 1);
	cam->set_znear(0.5);
	step();
	step();
	EXPECT_EQ(physics->shape_sets, first + 2);
}

TEST_F(ClippedCameraTest, TheProcessModeMovesTheClippingBetweenTicks) {
	EXPECT_EQ(cam->get_process_mode(), ClippedCamera::CLIP_PROCESS_PHYSICS);
	EXPECT_TRUE(cam->is_physics_processing_internal());
	EXPECT_FALSE(cam->is_processing_internal());
	cam->set_process_mode(ClippedCamera::CLIP_PROCESS_IDLE);
	EXPECT_EQ(int(cam->get("process_mode")), 1);
	EXPECT_FALSE(cam->is_physics_processing_internal());
	EXPECT_TRUE(cam->is_processing_internal());
	cam->set_process_mode(ClippedCamera::CLIP_PROCESS_PHYSICS);
	EXPECT_TRUE(cam->is_physics_processing_internal());
	EXPECT_FALSE(cam->is_processing_internal());
	// A value past the two modes is stored and clips on neither tick.
	EXPECT_NO_REPORT(cam->set("process_mode", 7));
	EXPECT_EQ(int(cam->get_process_mode()), 7);
	EXPECT_FALSE(cam->is_physics_processing_internal());
	EXPECT_FALSE(cam->is_processing_internal());
	cam->set_process_mode(ClippedCamera::CLIP_PROCESS_PHYSICS);
	EXPECT_TRUE(cam->is_physics_processing_internal());

	// Stored defaults and the property order.
	EXPECT_FLOAT_EQ(float(cam->get("margin")), 0);
	EXPECT_EQ(int(cam->get("collision_mask")), 1);
	EXPECT_FALSE(bool(cam->get("clip_to_areas")));
	EXPECT_TRUE(bool(cam->get("clip_to_bodies")));
	std::vector<std::string> names;
	bool after = false;
	for (const PropertyInfo &p : properties_of(cam)) {
		after = after || p.name == "ClippedCamera";
		if (after && p.name != "script") {
			names.push_back(utf8(p.name));
		}
	}
	const std::vector<std::string> expected = { "ClippedCamera", "margin", "process_mode", "collision_mask", "Clip To", "clip_to_areas", "clip_to_bodies" };
	EXPECT_EQ(names, expected);
}

} // namespace clipped_camera_test

namespace clipped_camera_test {

TEST_F(ClippedCameraTest, ViewSettingsOfEveryFloatClassNeverReachTheCastOrTheView) {
	wall_at<StaticBody>(2.5);
	step();
	step();
	ASSERT_NEAR(offset(), 2.6, 0.05);
	const float inf = std::numeric_limits<float>::infinity();
	const float nan = std::numeric_limits<float>::quiet_NaN();
	struct Case {
		const char *what;
		void (*apply)(ClippedCamera *, float);
	};
	const Case cases[] = {
		{ "fov", [](ClippedCamera *c, float v) { c->set_fov(v); } },
		{ "znear", [](ClippedCamera *c, float v) { c->set_znear(v); } },
		{ "zfar", [](ClippedCamera *c, float v) { c->set_zfar(v); } },
		{ "ortho size", [](ClippedCamera *c, float v) { c->set_orthogonal(v, 0.05f, 100); } },
		{ "margin", [](ClippedCamera *c, float v) { c->set_margin(v); } },
	};
	for (const Case &c : cases) {
		for (float v : { nan, inf, -inf, 0.0f, -1.0f, 1e30f, 180.0f }) {
			SCOPED_TRACE(std::string(c.what) + " " + std::to_string(v));
			c.apply(cam, v);
			step();
			// A view that is not finite keeps the last offset, which stays finite.
			const Transform t = cam->get_camera_transform();
			EXPECT_TRUE(std::isfinite(t.origin.x) && std::isfinite(t.origin.y) && std::isfinite(t.origin.z));
			cam->set_perspective(70, 0.05f, 100);
			cam->set_margin(0);
			step();
			EXPECT_NEAR(offset(), 2.6, 0.05);
		}
	}
}

} // namespace clipped_camera_test
