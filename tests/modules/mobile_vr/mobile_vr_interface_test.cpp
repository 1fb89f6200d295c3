// The mobile VR interface: registration on the server, initialising into
// the primary interface, render target size, eye transforms and
// projections, the eyes' halves of the screen and lens centres handed to
// the distortion pass, and the sensor fusion fed with readings at a fixed
// clock.
#include "modules/mobile_vr/mobile_vr_interface.h"
#include "modules/mobile_vr/register_types.h"

#include "core/checked_rid_owner.h"
#include "core/class_db.h"
#include "core/math/finite.h"
#include "servers/arvr_server.h"
#include "servers/visual/visual_server_globals.h"

#include "support/recording_rasterizer.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace mobile_vr_test {

// Keeps what each distortion pass was given.
class LensLog : public tandu_test::RecordingRasterizer {
public:
	struct Pass {
		Rect2 rect;
		Vector2 center;
		float k1, k2, oversample;
	};
	std::vector<Pass> passes;

	explicit LensLog(tandu_test::RecordingBackend *p_log) :
			RecordingRasterizer(p_log) {}
	void output_lens_distorted_to_screen(RID p_render_target, const Rect2 &p_screen_rect, float p_k1, float p_k2, const Vector2 &p_eye_center, float p_oversample) override {
		passes.push_back({ p_screen_rect, p_eye_center, p_k1, p_k2, p_oversample });
	}
};

class MobileVRTest : public ::testing::Test {
protected:
	tandu_test::ScopedOS<tandu_test::TestOS> os;
	ARVRServer *server = nullptr;
	Ref<MobileVRInterface> vr;

	void SetUp() override {
		server = memnew(ARVRServer);
		if (!ClassDB::class_exists("MobileVRInterface")) {
			register_mobile_vr_types();
		} else {
			Ref<MobileVRInterface> made;
			made.instance();
			server->add_interface(made);
		}
		vr = server->find_interface("Native mobile");
		os.os.set_window_size(Size2(1280, 720));
	}
	void TearDown() override {
		vr.unref();
		memdelete(server);
	}
};

TEST_F(MobileVRTest, ItRegistersAndInitialisesIntoThePrimary) {
	ASSERT_TRUE(vr.is_valid());
	EXPECT_EQ(vr->get_capabilities(), ARVRInterface::ARVR_STEREO);
	EXPECT_FALSE(vr->is_initialized());
	EXPECT_TRUE(server->get_primary_interface().is_null());

	// Before initialising: the camera transform is given back, and the
	// projections still work.
	const Transform cam(Basis(), Vector3(1, 2, 3));
	EXPECT_EQ(vr->get_transform_for_eye(ARVRInterface::EYE_LEFT, cam), cam);
	vr->process();
	EXPECT_EQ(vr->get_orientation(), Basis());

	EXPECT_TRUE(vr->initialize());
	EXPECT_EQ(server->get_primary_interface(), vr);
	EXPECT_TRUE(vr->initialize()) << "a second initialise changes nothing";
	EXPECT_EQ(vr->get_render_targetsize(), Size2(960, 1080));

	vr->uninitialize();
	EXPECT_TRUE(server->get_primary_interface().is_null());
	EXPECT_FALSE(vr->is_initialized());
}

TEST_F(MobileVRTest, EyesSitAHalfDistanceApartAtEyeHeight) {
	vr->initialize();
	const Transform left = vr->get_transform_for_eye(ARVRInterface::EYE_LEFT, Transform());
	const Transform right = vr->get_transform_for_eye(ARVRInterface::EYE_RIGHT, Transform());
	EXPECT_NEAR(left.origin.x, -0.03, 1e-6);
	EXPECT_NEAR(right.origin.x, 0.03, 1e-6);
	EXPECT_NEAR(left.origin.y, 1.85, 1e-6);

	server->set_world_scale(2);
	const Transform origin(Basis(), Vector3(10, 0, 0));
	EXPECT_NEAR(vr->get_transform_for_eye(ARVRInterface::EYE_RIGHT, origin).origin.x, 10.06, 1e-5);
	EXPECT_NEAR(vr->get_transform_for_eye(ARVRInterface::EYE_MONO, origin).origin.y, 3.7, 1e-5);

	// The eyes look through off-centre frustums that mirror each other; the
	// mono eye is a symmetric 60-degree view.
	CameraMatrix mono = vr->get_projection_for_eye(ARVRInterface::EYE_MONO, 1.0, 0.1, 100);
	CameraMatrix expected;
	expected.set_perspective(60, 1.0, 0.1, 100);
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++) {
			EXPECT_FLOAT_EQ(mono.matrix[i][j], expected.matrix[i][j]);
		}
	}
	CameraMatrix l = vr->get_projection_for_eye(ARVRInterface::EYE_LEFT, 0.89, 0.1, 100);
	CameraMatrix r = vr->get_projection_for_eye(ARVRInterface::EYE_RIGHT, 0.89, 0.1, 100);
	EXPECT_NE(l.matrix[2][0], 0);
	EXPECT_NEAR(l.matrix[2][0], -r.matrix[2][0], 1e-6);
}

TEST_F(MobileVRTest, EachEyeGoesToItsHalfOfTheScreenThroughTheLens) {
	tandu_test::RecordingBackend backend;
	LensLog lens(&backend);
	Rasterizer *before = DodazoRuzuduGlobals::rasterizer;
	DodazoRuzuduGlobals::rasterizer = &lens;

	struct Target : RID_Data {};
	Target target_data;
	CheckedRIDOwner<Target> targets;
	const RID target = targets.make_rid(&target_data);
	vr->commit_for_eye(ARVRInterface::EYE_LEFT, target, Rect2(100, 0, 800, 600));
	vr->commit_for_eye(ARVRInterface::EYE_RIGHT, target, Rect2(100, 0, 800, 600));
	EXPECT_REPORT(vr->commit_for_eye(ARVRInterface::EYE_LEFT, RID(), Rect2(0, 0, 8, 8)), "Condition ' !p_render_target.is_valid() ' is true.");
	EXPECT_REPORT(vr->commit_for_eye(ARVRInterface::EYE_LEFT, target, Rect2()), "Condition ' p_screen_rect == Rect2() ' is true.");
	DodazoRuzuduGlobals::rasterizer = before;
	targets.free(target);

	ASSERT_EQ(lens.passes.size(), 2u);
	EXPECT_EQ(lens.passes[0].rect, Rect2(100, 0, 400, 600));
	EXPECT_EQ(lens.passes[1].rect, Rect2(500, 0, 400, 600));
	EXPECT_NEAR(lens.passes[0].center.x, 0.625 / 7.25, 1e-6);
	EXPECT_NEAR(lens.passes[1].center.x, -0.625 / 7.25, 1e-6);
	EXPECT_FLOAT_EQ(lens.passes[0].k1, 0.215);
	EXPECT_FLOAT_EQ(lens.passes[0].oversample, 1.5);
}

TEST_F(MobileVRTest, SensorReadingsTurnTheHead) {
	vr->initialize();
	const uint64_t t0 = 1000000;
	// Zero readings, as on this platform: the head stays put.
	vr->update_from_readings(Vector3(), Vector3(), Vector3(), Vector3(), t0);
	EXPECT_EQ(vr->get_orientation(), Basis());
	EXPECT_EQ(ARVRInterface::Tracking_status(vr->get_tracking_status()), ARVRInterface::ARVR_UNKNOWN_TRACKING);

	// A gyroscope turning about Y at 1 rad/s for half a second, gravity down.
	vr->update_from_readings(Vector3(0, -9.8, 0), Vector3(0, 1, 0), Vector3(0, -9.8, 0), Vector3(), t0 + 500000);
	Vector3 forward = vr->get_orientation().xform(Vector3(0, 0, -1));
	EXPECT_NEAR(std::atan2(-forward.x, -forward.z), 0.5, 1e-3);
	EXPECT_EQ(ARVRInterface::Tracking_status(vr->get_tracking_status()), ARVRInterface::ARVR_NORMAL_TRACKING);

	// The gyroscope stays latched: a reading too short to latch it still
	// turns the head once it is.
	vr->update_from_readings(Vector3(), Vector3(0, 0.05, 0), Vector3(), Vector3(), t0 + 600000);
	forward = vr->get_orientation().xform(Vector3(0, 0, -1));
	EXPECT_NEAR(std::atan2(-forward.x, -forward.z), 0.505, 1e-3);

	// A tilted head is pulled back toward gravity.
	vr->initialize();
	vr->uninitialize();
	vr->initialize();
	vr->update_from_readings(Vector3(), Vector3(1.0, 0, 0), Vector3(0, -9.8, 0), Vector3(), t0 + 100000);
	const float tilted = std::acos(CLAMP(-vr->get_orientation().xform(Vector3(0, -1, 0)).y, -1.0f, 1.0f));
	for (int i = 0; i < 30; i++) {
		vr->update_from_readings(Vector3(), Vector3(), Vector3(0, -9.8, 0), Vector3(), t0 + 100000 + (i + 1) * 10000);
	}
	const float after = std::acos(CLAMP(-vr->get_orientation().xform(Vector3(0, -1, 0)).y, -1.0f, 1.0f));
	EXPECT_LT(std::fabs(after), std::fabs(tilted));
}

TEST_F(MobileVRTest, TheMagnetometerNeverDividesByAnEmptyRange) {
	vr->initialize();
	// A stuck magnetometer: the extremes meet, the reading passes raw.
	for (int i = 0; i < 60; i++) {
		Vector3 m = vr->scale_magneto(Vector3(0.3, 0.3, 0.3));
		ASSERT_TRUE(is_finite(m)) << i;
	}
	// Readings without a gyroscope ease toward the magnetometer's heading
	// and stay finite.
	vr->initialize();
	for (int i = 0; i < 60; i++) {
		vr->update_from_readings(Vector3(0, -9.8, 0), Vector3(), Vector3(0, -9.8, 0), Vector3(std::sin(i * 0.3), 0.2, std::cos(i * 0.3)), 2000000 + i * 16000);
		ASSERT_TRUE(is_finite(vr->get_orientation())) << i;
	}
}

} // namespace mobile_vr_test
