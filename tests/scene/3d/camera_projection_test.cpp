// Camera projection: round trips between the screen and the near plane for
// both projections and keep modes, rays against glm's unprojection, the
// behind test, offsets, the near-plane points, the cull mask and what the
// server hears from the setters.

#include "scene/3d/visual_3d_test_util.h"

#include "scene/3d/camera.h"

#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace camera_projection_test {

using namespace tandu_test;

// Writes four camera setters down as text, in the order they arrive, so a test can compare whole
// lists of strings. The camera's RID is left out because the fixture has a single camera.
class CameraServer : public Scene3DRecordingServer {
public:
	// Grows until a test clears it, so clear it just before the call under test or setup messages
	// end up in the comparison.
	std::vector<std::string> sent;
	void camera_set_perspective(RID p_camera, float p_fov, float p_near, float p_far) override { sent.push_back("perspective " + str(p_fov) + " " + str(p_near) + " " + str(p_far)); }
	void camera_set_orthogonal(RID p_camera, float p_size, float p_near, float p_far) override { sent.push_back("orthogonal " + str(p_size) + " " + str(p_near) + " " + str(p_far)); }
	void camera_set_cull_mask(RID p_camera, uint32_t p_mask) override { sent.push_back("cull_mask " + std::to_string(p_mask)); }
	void camera_set_use_vertical_aspect(RID p_camera, bool p_enable) override { sent.push_back(std::string("vertical_aspect ") + (p_enable ? "true" : "false")); }
};

// Puts one tilted camera into a live tree, with the recording server beneath it. The server is
// made before the tree and deleted after it, because the camera's setters talk to it for as long
// as the camera exists.
class CameraProjectionTest : public SceneTest {
protected:
	ScopedOS<TestOS> os;
	CameraServer *server = nullptr;
	SceneTree *tree = nullptr;
	Camera *cam = nullptr;

	void SetUp() override {
		SceneTest::SetUp();
		server = memnew(CameraServer);
		tree = memnew(SceneTree);
		tree->init();
		MessageQueue::get_singleton()->flush();
		cam = memnew(Camera);
		// Turned 0.4 radians about Y and -0.3 about X, and moved off the origin. With an identity
		// transform, a mixed-up axis or a forgotten translation could go unnoticed.
		cam->set_transform(Transform(Basis(Vector3(0, 1, 0), 0.4) * Basis(Vector3(1, 0, 0), -0.3), Vector3(1, 2, 3)));
		tree->get_root()->add_child(cam);
	}
	void TearDown() override {
		// The camera is queued for deletion while the tree is still running, and the flush comes
		// before finish(). A test that takes the camera out of the tree puts it back before it
		// ends.
		cam->queue_delete();
		MessageQueue::get_singleton()->flush();
		tree->finish();
		memdelete(tree);
		MessageQueue::get_singleton()->flush();
		memdelete(server);
		SceneTest::TearDown();
	}
	Size2 visible() { return tree->get_root()->get_visible_rect().size; }
};

TEST_F(CameraProjectionTest, ScreenPointsRoundTripThroughTheNearPlane) {
	struct Case {
		bool ortho;
		Camera::KeepAspect keep;
	};
	// Both projections with both keep modes, because the kept side decides which half extent is
	// scaled by the aspect ratio.
	const Case cases[] = {
		{ false, Camera::KEEP_HEIGHT },
		{ false, Camera::KEEP_WIDTH },
		{ true, Camera::KEEP_HEIGHT },
		{ true, Camera::KEEP_WIDTH },
	};
	const Size2 vs = visible();
	// Stops here on a viewport without height, where project_position answers the camera's origin
	// and the round trip would mean nothing.
	ASSERT_GT(vs.y, 0);
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.ortho) + " " + std::to_string(c.keep));
		if (c.ortho) {
			cam->set_orthogonal(6, 0.1, 50);
		} else {
			cam->set_perspective(60, 0.1, 50);
		}
		cam->set_keep_aspect_mode(c.keep);
		// Two opposite corners, the centre, and a point at 0.8 across and 0.3 down. The last one
		// is lopsided on purpose: a flipped y axis would return 0.7 instead of 0.3, which the
		// centre cannot show.
		for (const Vector2 &p : { Vector2(0, 0), vs / 2, Vector2(vs.x * 0.8f, vs.y * 0.3f), vs }) {
			const Vector3 world = cam->project_position(p);
			// The tolerance is in pixels, a hundredth of one. The 2D points get a zero z so that
			// the Vector3 comparison can be used.
			EXPECT_TRUE(approx(Vector3(cam->unproject_position(world).x, cam->unproject_position(world).y, 0), Vector3(p.x, p.y, 0), 1e-2f));
			// A point exactly on the near plane could fall on either side through rounding, so it
			// is pushed 0.01 away from the camera first. For an orthogonal view most of that push
			// goes sideways: from 3 units up and 0.1 ahead, only about 0.0003 of it is depth,
			// which is still enough.
			EXPECT_FALSE(cam->is_position_behind(world + (world - cam->get_camera_transform().origin).normalized() * 0.01f));
		}
	}
}

TEST_F(CameraProjectionTest, RayNormalsMatchGlmUnprojection) {
	cam->set_perspective(60, 0.1, 50);
	// Rays are measured against the camera rectangle, not against the visible rectangle that the
	// round trip test uses.
	const Size2 vs = tree->get_root()->get_camera_rect_size();
	const Transform t = cam->get_camera_transform();
	glm::mat4 view(1.0f);
	// A view matrix takes world space to camera space, so it is the inverse of the camera's own
	// transform.
	const Transform inv = t.affine_inverse();
	for (int c = 0; c < 3; c++) {
		for (int r = 0; r < 3; r++) {
			// glm indexes by column first and Basis by row first, hence the swapped indices.
			// Copying them straight across would transpose the rotation, which for a rotation
			// means inverting it.
			view[c][r] = inv.basis[r][c];
		}
		// The fourth column holds the translation; view[3][3] keeps the 1 from the identity
		// matrix.
		view[3][c] = inv.origin[c];
	}
	// glm::perspective takes the vertical angle, which matches a camera that keeps its height, as
	// this one does by default.
	const glm::mat4 proj = glm::perspective(glm::radians(60.0f), vs.x / vs.y, 0.1f, 50.0f);
	const glm::vec4 viewport(0, 0, vs.x, vs.y);
	for (const Vector2 &p : { Vector2(0, 0), vs / 2, Vector2(vs.x * 0.25f, vs.y * 0.75f) }) {
		// Screen y grows downwards and glm's window y upwards, so y is mirrored: a point at 0.75
		// of the height is passed as 0.25. Depth 0 is the near plane and depth 1 the far one, and
		// the line between the two results is the ray.
		const glm::vec3 near_point = glm::unProject(glm::vec3(p.x, vs.y - p.y, 0.0f), view, proj, viewport);
		const glm::vec3 far_point = glm::unProject(glm::vec3(p.x, vs.y - p.y, 1.0f), view, proj, viewport);
		const glm::vec3 dir = glm::normalize(far_point - near_point);
		EXPECT_TRUE(approx(cam->project_ray_normal(p), Vector3(dir.x, dir.y, dir.z), 1e-3f)) << p.x << "," << p.y;
		// In perspective all rays start at the camera itself, whichever pixel is asked for.
		EXPECT_TRUE(approx(cam->project_ray_origin(p), t.origin, 1e-4f));
	}
}

TEST_F(CameraProjectionTest, BehindNearPlaneOffsetsAndNearPoints) {
	// With an identity transform the camera looks down -Z from the origin, so the expected values
	// below can be read directly as depths.
	cam->set_transform(Transform());
	cam->set_perspective(70, 0.05, 100);
	struct Case {
		float z;
		bool behind;
	};
	// Behind means behind the near plane at 0.05, not behind the camera: z = -0.04 lies in front
	// of the camera but counts as behind, while -1 is past the plane.
	for (const Case &c : { Case{ -1, false }, Case{ -0.04f, true }, Case{ 2, true } }) {
		EXPECT_EQ(cam->is_position_behind(Vector3(0, 0, c.z)), c.behind) << c.z;
	}
	// Offsets move the view along the camera's axes, not the node.
	cam->set_h_offset(2);
	cam->set_v_offset(1);
	EXPECT_TRUE(approx(cam->get_camera_transform().origin, Vector3(2, 1, 0)));
	EXPECT_EQ(cam->get_transform().origin, Vector3());
	// The offsets are sideways and upwards only, so the depth of the point, and with it the
	// answer, stays the same.
	EXPECT_FALSE(cam->is_position_behind(Vector3(0, 0, -1)));

	// The points are in the camera's own space. The offsets 2 and 1 are still set here, yet the
	// first point is zero; the other four are the corners on the near plane.
	const Vector<Vector3> points = cam->get_near_plane_points();
	ASSERT_EQ(points.size(), 5);
	EXPECT_EQ(points[0], Vector3());
	for (int i = 1; i < 5; i++) {
		EXPECT_NEAR(points[i].z, -0.05, 1e-5);
	}
	EXPECT_EQ(cam->get_frustum().size(), 6);
}

TEST_F(CameraProjectionTest, SettersAndWhatTheServerHears) {
	// One call on the camera and the messages it must cause, in order.
	struct Case {
		std::function<void()> call;
		std::vector<std::string> sent;
	};
	// The rows run in order on one camera and build on each other. set_perspective with the values
	// already held sends nothing, but set_fov(70) sends even though 70 is not new. An angle set in
	// orthogonal mode is kept: 40 first shows when the last row switches back. Projection 7 sends
	// nothing. The keep mode and the cull mask each send their own message first and the
	// projection after it.
	const std::vector<Case> cases = {
		{ [&] { cam->set_perspective(70, 0.05, 100); }, {} },
		{ [&] { cam->set_fov(70); }, { "perspective 70 0.05 100" } },
		{ [&] { cam->set_projection(Camera::PROJECTION_ORTHOGONAL); }, { "orthogonal 1 0.05 100" } },
		{ [&] { cam->set_fov(40); }, { "orthogonal 1 0.05 100" } },
		{ [&] { cam->set_projection(Camera::Projection(7)); }, {} },
		{ [&] { cam->set_keep_aspect_mode(Camera::KEEP_WIDTH); }, { "vertical_aspect true", "orthogonal 1 0.05 100" } },
		{ [&] { cam->set_cull_mask_bit(31, true); }, { "cull_mask 2148532223", "orthogonal 1 0.05 100" } },
		{ [&] { cam->set_projection(Camera::PROJECTION_PERSPECTIVE); }, { "perspective 40 0.05 100" } },
	};
	// The starting mask has the low twenty bits set. Adding bit 31 in the table gives 1048575 +
	// 2147483648 = 2148532223.
	EXPECT_EQ(cam->get_cull_mask(), 0xfffffu);
	for (size_t i = 0; i < cases.size(); i++) {
		SCOPED_TRACE(i);
		server->sent.clear();
		cases[i].call();
		EXPECT_EQ(server->sent, cases[i].sent);
	}
	server->sent.clear();
	// Valid layers are 0 to 31. An index outside them is reported before anything is sent, which
	// the empty list below confirms.
	EXPECT_REPORT(cam->set_cull_mask_bit(32, true), "Index p_layer=32 out of size (32=32)");
	// The inner check runs inside the report check, so both the message and the returned value are
	// tested.
	EXPECT_REPORT(EXPECT_FALSE(cam->get_cull_mask_bit(-1)), "Index p_layer=-1 out of size (32=32)");
	EXPECT_TRUE(server->sent.empty());

	// Outside the tree the queries report and give their empty values.
	tree->get_root()->remove_child(cam);
	EXPECT_REPORT(EXPECT_EQ(cam->unproject_position(Vector3()), Vector2()), "Condition ' !is_inside_tree() ' is true. returned: Vector2()");
	EXPECT_REPORT(EXPECT_EQ(cam->project_position(Vector2()), Vector3()), "Condition ' !is_inside_tree() ' is true. returned: Vector3()");
	// Back into the tree, so that TearDown finds the camera where the other tests leave it.
	tree->get_root()->add_child(cam);
}

TEST_F(CameraProjectionTest, AViewportWithoutAreaGivesNeutralAnswers) {
	// An override of 0 by 0 takes away the visible area. The lists come back empty, a projected
	// point becomes zero, and a screen point becomes the camera's own origin.
	tree->get_root()->set_size_override(true, Size2(0, 0));
	EXPECT_TRUE(cam->get_frustum().empty());
	EXPECT_TRUE(cam->get_near_plane_points().empty());
	EXPECT_EQ(cam->unproject_position(Vector3(0, 0, -5)), Vector2());
	EXPECT_EQ(cam->project_position(Vector2(3, 3)), cam->get_camera_transform().origin);
	tree->get_root()->set_size_override(false);
	// A ray's origin alone is refused where the camera's rectangle has no
	// height, in either projection.
	const Size2 size_before = tree->get_root()->get_size();
	for (const Camera::Projection projection : { Camera::PROJECTION_PERSPECTIVE, Camera::PROJECTION_ORTHOGONAL }) {
		cam->set_projection(projection);
		// A width of 200 does not help: only the height decides whether the query is refused.
		for (const Size2 size : { Size2(0, 0), Size2(200, 0) }) {
			tree->get_root()->set_size(size);
			EXPECT_REPORT(EXPECT_EQ(cam->project_ray_origin(Vector2(3, 0)), Vector3()), "Condition ' viewport_size.y == 0 ' is true. returned: Vector3()");
		}
		// The reverse case, no width but a height of 100, is not refused and gives the camera's
		// origin in both projections.
		tree->get_root()->set_size(Size2(0, 100));
		EXPECT_EQ(cam->project_ray_origin(Vector2(0, 3)), cam->get_camera_transform().origin);
	}
	cam->set_projection(Camera::PROJECTION_PERSPECTIVE);
	tree->get_root()->set_size(size_before);
}

// Values that are no number (or infinite) are refused where they are given:
// the camera keeps what it had, the server hears nothing, and the queries
// stay finite (they were stored, sent, and turned every ray, projected point
// and the drawn frame into NaN). Modes no constant names are stored.
TEST_F(CameraProjectionTest, NonFiniteValuesAreRefusedAndUnknownModesStored) {
	struct Case {
		std::function<void()> call;
		const char *report;
	};
	// Each report quotes the failed condition, so it shows which setter refused. The setters that
	// take three values test them in a single condition, so one bad value refuses all three and
	// the message is the same whichever it was.
	const std::vector<Case> cases = {
		{ [&] { cam->set_fov(NAN); }, "Condition ' !std::isfinite(p_fov) ' is true." },
		{ [&] { cam->set_fov(INFINITY); }, "Condition ' !std::isfinite(p_fov) ' is true." },
		{ [&] { cam->set_size(NAN); }, "Condition ' !std::isfinite(p_size) ' is true." },
		{ [&] { cam->set_znear(NAN); }, "Condition ' !std::isfinite(p_near) ' is true." },
		{ [&] { cam->set_zfar(INFINITY); }, "Condition ' !std::isfinite(p_far) ' is true." },
		{ [&] { cam->set_zfar(-INFINITY); }, "Condition ' !std::isfinite(p_far) ' is true." },
		{ [&] { cam->set_h_offset(NAN); }, "Condition ' !std::isfinite(p_offset) ' is true." },
		{ [&] { cam->set_v_offset(INFINITY); }, "Condition ' !std::isfinite(p_offset) ' is true." },
		{ [&] { cam->set_perspective(NAN, 0.05, 100); }, "Condition ' !std::isfinite(p_fovy_degrees) || !std::isfinite(p_z_near) || !std::isfinite(p_z_far) ' is true." },
		{ [&] { cam->set_perspective(70, 0.05, INFINITY); }, "Condition ' !std::isfinite(p_fovy_degrees) || !std::isfinite(p_z_near) || !std::isfinite(p_z_far) ' is true." },
		{ [&] { cam->set_orthogonal(NAN, 0.05, 100); }, "Condition ' !std::isfinite(p_size) || !std::isfinite(p_z_near) || !std::isfinite(p_z_far) ' is true." },
		{ [&] { cam->set_orthogonal(1, NAN, 100); }, "Condition ' !std::isfinite(p_size) || !std::isfinite(p_z_near) || !std::isfinite(p_z_far) ' is true." },
	};
	// Compared exactly after each row, so even a tiny drift from a refused offset would show.
	const Transform before_transform = cam->get_camera_transform();
	for (size_t i = 0; i < cases.size(); i++) {
		SCOPED_TRACE(i);
		server->sent.clear();
		EXPECT_REPORT(cases[i].call(), cases[i].report);
		EXPECT_TRUE(server->sent.empty());
		// SetUp never sets a projection, so these are the values a new camera starts with.
		// Changing a default in Camera means changing them here too.
		EXPECT_EQ(cam->get_fov(), 70);
		EXPECT_EQ(cam->get_size(), 1);
		// 0.05 has no exact binary form, and its float and double versions differ, so the f
		// matters in an exact comparison. 70 and 100 are exact in both.
		EXPECT_EQ(cam->get_znear(), 0.05f);
		EXPECT_EQ(cam->get_zfar(), 100);
		EXPECT_EQ(cam->get_h_offset(), 0);
		EXPECT_EQ(cam->get_v_offset(), 0);
		EXPECT_EQ(cam->get_projection(), Camera::PROJECTION_PERSPECTIVE);
		EXPECT_EQ(cam->get_keep_aspect_mode(), Camera::KEEP_HEIGHT);
		EXPECT_EQ(cam->get_doppler_tracking(), Camera::DOPPLER_TRACKING_DISABLED);
		EXPECT_EQ(cam->get_camera_transform(), before_transform);
		// The getters show what is stored; these two queries show that what is calculated from it
		// is still finite.
		const Vector3 ray = cam->project_ray_normal(Vector2(10, 20));
		EXPECT_TRUE(std::isfinite(ray.x) && std::isfinite(ray.y) && std::isfinite(ray.z));
		const Vector2 at = cam->unproject_position(Vector3(0, 0, -5));
		EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y));
	}
	// A keep-aspect or Doppler mode no constant names is no bad value: it
	// is stored as given (the camera keeps the height, tracks on idle steps).
	const struct {
		const char *property;
		int value;
	} rows[] = {
		{ "keep_aspect", 2 },
		{ "keep_aspect", -1 },
		{ "doppler_tracking", 3 },
		{ "doppler_tracking", -1 },
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(std::string(row.property) + " " + std::to_string(row.value));
		server->sent.clear();
		// Set by property name with a plain integer, which is how a value without an enum constant
		// gets in.
		EXPECT_NO_REPORT(cam->set(row.property, row.value));
		EXPECT_EQ(cam->get(row.property), Variant(row.value));
		if (std::string(row.property) == "keep_aspect") {
			// An assertion, because the next line reads the first element. Doppler rows skip this
			// part: they are checked only for being stored.
			ASSERT_FALSE(server->sent.empty());
			EXPECT_EQ(server->sent[0], "vertical_aspect false");
		}
	}
}

// Values that make no projection (a singular matrix, reported later by
// every query and every frame) are refused where they are given, naming
// the value; the camera keeps what it had and the server hears nothing.
TEST_F(CameraProjectionTest, ValuesThatMakeNoProjectionAreRefused) {
	// The flag picks the projection the camera has before the call, because some limits depend on
	// it.
	struct Case {
		bool ortho;
		std::function<void()> call;
		const char *report;
	};
	// The limits are exclusive: 0 and 180 degrees are both refused, and so are equal near and far
	// planes. The angle is checked in orthogonal mode too, and size 0 in perspective mode too.
	// set_perspective is judged by the projection it asks for, so a far plane of -2 is refused
	// even when the camera is orthogonal at the time.
	const std::vector<Case> cases = {
		{ false, [&] { cam->set_fov(0); }, "Field of view 0 is refused: it must lie between 0 and 180 degrees." },
		{ false, [&] { cam->set_fov(180); }, "Field of view 180 is refused: it must lie between 0 and 180 degrees." },
		{ true, [&] { cam->set_fov(-30); }, "Field of view -30 is refused: it must lie between 0 and 180 degrees." },
		{ false, [&] { cam->set_znear(0); }, "Perspective near plane 0 is refused: it must lie in front of the camera (above 0)." },
		{ false, [&] { cam->set_znear(-1); }, "Perspective near plane -1 is refused: it must lie in front of the camera (above 0)." },
		{ false, [&] { cam->set_zfar(0); }, "Perspective far plane 0 is refused: it must lie in front of the camera (above 0)." },
		{ false, [&] { cam->set_size(0); }, "Orthogonal size 0 is refused: it makes no projection." },
		{ true, [&] { cam->set_size(0); }, "Orthogonal size 0 is refused: it makes no projection." },
		{ false, [&] { cam->set_perspective(0, 0.05, 100); }, "Field of view 0 is refused: it must lie between 0 and 180 degrees." },
		{ false, [&] { cam->set_perspective(70, 0, 100); }, "Perspective near plane 0 is refused: it must lie in front of the camera (above 0)." },
		{ true, [&] { cam->set_perspective(70, 0.05, -2); }, "Perspective far plane -2 is refused: it must lie in front of the camera (above 0)." },
		{ false, [&] { cam->set_perspective(70, 5, 5); }, "Clip planes near 5 and far 5 are refused: the near plane must come before the far one." },
		{ false, [&] { cam->set_perspective(70, 50, 5); }, "Clip planes near 50 and far 5 are refused: the near plane must come before the far one." },
		{ false, [&] { cam->set_orthogonal(0, 0.05, 100); }, "Orthogonal size 0 is refused: it makes no projection." },
		{ true, [&] { cam->set_orthogonal(2, 3, 3); }, "Clip planes near 3 and far 3 are refused: the near plane must come before the far one." },
		{ true, [&] { cam->set_orthogonal(2, 10, -10); }, "Clip planes near 10 and far -10 are refused: the near plane must come before the far one." },
	};
	for (size_t i = 0; i < cases.size(); i++) {
		SCOPED_TRACE(i);
		if (cases[i].ortho) {
			cam->set_orthogonal(1, 0.05, 100);
		} else {
			cam->set_perspective(70, 0.05, 100);
		}
		// Cleared after the baseline is set, because that setup may send messages of its own.
		server->sent.clear();
		EXPECT_REPORT(cases[i].call(), cases[i].report);
		EXPECT_TRUE(server->sent.empty());
		// A refused set_perspective or set_orthogonal must not leave the projection half switched.
		EXPECT_EQ(cam->get_projection(), cases[i].ortho ? Camera::PROJECTION_ORTHOGONAL : Camera::PROJECTION_PERSPECTIVE);
		EXPECT_EQ(cam->get_fov(), 70);
		EXPECT_EQ(cam->get_size(), 1);
		EXPECT_EQ(cam->get_znear(), 0.05f);
		EXPECT_EQ(cam->get_zfar(), 100);
	}

	// An orthogonal camera's planes may lie behind it, a perspective one's
	// not: the switch is refused and the orthogonal view kept.
	cam->set_orthogonal(2, -4, 100);
	server->sent.clear();
	// The switch checks the planes already stored against the rules of the new projection, so -4,
	// accepted a moment ago, is what gets reported.
	EXPECT_REPORT(cam->set_projection(Camera::PROJECTION_PERSPECTIVE), "Perspective near plane -4 is refused: it must lie in front of the camera (above 0).");
	EXPECT_TRUE(server->sent.empty());
	EXPECT_EQ(cam->get_projection(), Camera::PROJECTION_ORTHOGONAL);

	// Taken: an orthogonal camera's near plane at or behind it, a negative
	// (mirrored) size, and the planes one at a time, which a scene sets near
	// first, so they may cross for a moment on the way.
	cam->set_orthogonal(1, 0.05, 100);
	EXPECT_NO_REPORT(cam->set_znear(0));
	EXPECT_NO_REPORT(cam->set_znear(-10));
	EXPECT_NO_REPORT(cam->set_size(-2));
	cam->set_perspective(70, 0.05, 100);
	// Near 150 is accepted while far is still 100. Only the setters that take both planes compare
	// them; the next line puts them in order again with 200.
	EXPECT_NO_REPORT(cam->set_znear(150));
	EXPECT_NO_REPORT(cam->set_zfar(200));
	// Just inside the open range that ends at 180.
	EXPECT_NO_REPORT(cam->set_fov(179.5));
	EXPECT_EQ(cam->get_znear(), 150);
	EXPECT_EQ(cam->get_zfar(), 200);
}

} // namespace camera_projection_test
