/*
 * Turns phone sensor readings into a head orientation and supplies the camera, projection and
 * screen output of each eye. process() fetches the readings, which are filtered, smoothed and
 * fused into orientation; get_transform_for_eye() then combines that with head height and eye
 * offset. initialize() has to come first: until then process() does nothing and the eye transform
 * is the plain camera's. The lock is taken three deep on one thread, from process() through
 * set_position_from_sensors() to update_from_readings(), so it must be recursive.
 */
#include "modules/mobile_vr/mobile_vr_interface.h"

#include "core/class_db.h"
#include "core/math/quat.h"
#include "core/os/input.h"
#include "core/os/mutex.h"
#include "core/os/os.h"
#include "servers/arvr_server.h"
#include "servers/visual/rasterizer.h"
#include "servers/visual/visual_server_globals.h"

#include <cmath>

namespace {

// Extremes closer than this on an axis give no usable scale.
const float MAGNETOMETER_RANGE_MIN = 0.0001f;

// A zero vector stays zero instead of dividing by its length, which would give NaN.
Vector3 mobile_vr_normalized(const Vector3 &p_v) {
	real_t len = p_v.length();
	return len == 0 ? Vector3() : p_v / len;
}

// Readings up to this size pass; the squares in the lengths stay finite.
const float MOBILE_VR_READING_MAX = 1e15f;

Vector3 mobile_vr_finite_or_zero(const Vector3 &p_v) {
	for (int i = 0; i < 3; i++) {
		// Written as a negated comparison because every comparison with NaN is false, so NaN is
		// caught along with oversized values. One bad axis drops the whole reading.
		if (!(Math::abs(p_v[i]) <= MOBILE_VR_READING_MAX)) {
			return Vector3();
		}
	}
	return p_v;
}

} // namespace

StringName MobileVRInterface::get_name() const {
	return "Native mobile";
}

int MobileVRInterface::get_capabilities() const {
	return ARVRInterface::ARVR_STEREO;
}

// Two pairs of extremes are kept: the next pair widens with each reading, while the current pair
// does the scaling and stays fixed between takeovers. After initialize() the current pair is zero,
// so readings pass raw until the first takeover.
Vector3 MobileVRInterface::scale_magneto(const Vector3 &p_magnetometer) {
	if (mag_count > MAGNETOMETER_WINDOW) {
		mag_current_min = mag_next_min;
		mag_current_max = mag_next_max;
		mag_count = 0;
	} else {
		mag_count++;
	}

	Vector3 corrected;
	for (int i = 0; i < 3; i++) {
		if (p_magnetometer[i] > mag_next_max[i]) {
			mag_next_max[i] = p_magnetometer[i];
		}
		if (p_magnetometer[i] < mag_next_min[i]) {
			mag_next_min[i] = p_magnetometer[i];
		}
		// Only a range that can be divided by: NaN must never reach the
		// orientation.
		real_t range = mag_current_max[i] - mag_current_min[i];
		if (range > MAGNETOMETER_RANGE_MIN) {
			real_t middle = (mag_current_max[i] + mag_current_min[i]) * 0.5;
			// With extremes of -20 and 40 the middle is 10 and half the range 30, so a reading of
			// 25 becomes 0.5.
			corrected[i] = (p_magnetometer[i] - middle) / (range * 0.5);
		} else {
			corrected[i] = p_magnetometer[i];
		}
	}
	return corrected;
}

// Builds an orientation from two directions, with cross products keeping only the horizontal part
// of the magnetic field. Gravity (0, -1, 0) and field (0, 0, -1) give the identity. A field
// parallel to gravity leaves two rows zero.
Basis MobileVRInterface::combine_acc_mag(const Vector3 &p_grav, const Vector3 &p_magneto) {
	Vector3 up = -mobile_vr_normalized(p_grav);
	Vector3 magneto_east = mobile_vr_normalized(up.cross(mobile_vr_normalized(p_magneto)));
	Vector3 magneto = mobile_vr_normalized(up.cross(magneto_east));

	Basis acc_mag_m3;
	acc_mag_m3.rows[0] = -magneto_east;
	acc_mag_m3.rows[1] = up;
	acc_mag_m3.rows[2] = magneto;
	return acc_mag_m3;
}

void MobileVRInterface::update_from_readings(const Vector3 &p_accelerometer, const Vector3 &p_gyroscope, const Vector3 &p_gravity, const Vector3 &p_magnetometer, uint64_t p_now_usec) {
	MutexLock guard(lock);

	// Microseconds to seconds: 16000 becomes 0.016. The subtraction is unsigned, so the given time
	// must not lie before last_ticks.
	float delta_time = float(double(p_now_usec - last_ticks) * 0.000001);
	// A sensor that reports something not finite reads as absent: one NaN
	// would stay in the orientation for good.
	Vector3 acc = mobile_vr_finite_or_zero(p_accelerometer);
	Vector3 gyro = mobile_vr_finite_or_zero(p_gyroscope);
	Vector3 grav = mobile_vr_finite_or_zero(p_gravity);
	Vector3 magneto = scale_magneto(mobile_vr_finite_or_zero(p_magnetometer));

	// The first update after initialize() has no earlier reading to blend with.
	if (sensor_first) {
		sensor_first = false;
	} else {
		for (int i = 0; i < 3; i++) {
			// Rounds down to hundredths, then mixes in a fifth of the previous smoothed value:
			// 9.816 after 9.70 gives 9.81, then 9.788.
			real_t a = std::floor(acc[i] * 100) * 0.01;
			acc[i] = a + (last_accerometer_data[i] - a) * 0.2;
			real_t m = std::floor(magneto[i] * 1000) * 0.001;
			magneto[i] = m + (last_magnetometer_data[i] - m) * 0.3;
		}
	}
	last_accerometer_data = acc;
	last_magnetometer_data = magneto;

	bool has_grav = true;
	if (grav.length() < 0.1) {
		// No gravity sensor: the accelerometer stands in for it.
		grav = acc;
		has_grav = acc.length() > 0.1;
	}
	bool has_magneto = magneto.length() > 0.1;
	// Stays set until the next initialize(), so a phone held still keeps using the gyroscope path.
	if (gyro.length() > 0.1) {
		has_gyro = true;
	}

	if (has_gyro) {
		Basis rotate;
		// Turns about the head's own current axes, which is why the result is multiplied on the
		// left of orientation.
		rotate.rotate(orientation.get_axis(0), gyro.x * delta_time);
		rotate.rotate(orientation.get_axis(1), gyro.y * delta_time);
		rotate.rotate(orientation.get_axis(2), gyro.z * delta_time);
		orientation = rotate * orientation;
		tracking_state = ARVRInterface::ARVR_NORMAL_TRACKING;
	}

	// The magnetometer steers only while no gyroscope has been seen, moving a tenth of the way per
	// update to hide its jitter. Otherwise gravity alone corrects the tilt and leaves the heading
	// to the gyroscope.
	if (has_magneto && has_grav && !has_gyro) {
		Quat q1(orientation);
		Quat q2(combine_acc_mag(grav, magneto));
		orientation = Basis(q1.slerp(q2, 0.1));
		tracking_state = ARVRInterface::ARVR_NORMAL_TRACKING;
	} else if (has_grav) {
		// Tilt drift: pull the orientation's view of gravity back down.
		Vector3 transformed_grav = orientation.xform(mobile_vr_normalized(grav));
		real_t dot = -transformed_grav.y;
		// dot is 1 when gravity already points straight down. Leaving out both ends keeps acos
		// within its domain and avoids the case where no rotation axis exists.
		if (dot > -1.0 && dot < 1.0) {
			Vector3 axis = mobile_vr_normalized(Vector3(transformed_grav.z, 0, -transformed_grav.x));
			// The correction is spread over time: an error of 0.2 radians at 0.016 seconds turns
			// by 0.032.
			real_t angle = std::acos(dot) * delta_time * 10.0;
			Basis drift;
			drift.set_axis_angle(axis, angle);
			orientation = drift * orientation;
		}
	}

	// Repeated products gather rounding error, and the basis must stay a pure rotation for the
	// quaternion conversion and the next update.
	orientation.orthonormalize();
	last_ticks = p_now_usec;
}

void MobileVRInterface::set_position_from_sensors() {
	MutexLock guard(lock);
	Input *input = Input::get_singleton();
	Vector3 acc, gyro, grav, magneto;
	if (input) {
		acc = input->get_accelerometer();
		gyro = input->get_gyroscope();
		grav = input->get_gravity();
		magneto = input->get_magnetometer();
	}
	// Without an input singleton the readings are zero, but the update still runs and moves
	// last_ticks on.
	update_from_readings(acc, gyro, grav, magneto, OS::get_singleton()->get_ticks_usec());
}

bool MobileVRInterface::initialize() {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	FAIL_NULL_V(arvr_server, false);
	if (initialized) {
		return true;
	}

	mag_count = 0;
	has_gyro = false;
	sensor_first = true;
	// Starts inside out so that the first ordinary reading replaces both extremes.
	mag_next_min = Vector3(10000, 10000, 10000);
	mag_next_max = Vector3(-10000, -10000, -10000);
	mag_current_min = Vector3();
	mag_current_max = Vector3();
	orientation = Basis();

	arvr_server->set_primary_interface(this);
	last_ticks = OS::get_singleton()->get_ticks_usec();
	initialized = true;
	return true;
}

void MobileVRInterface::uninitialize() {
	if (!initialized) {
		return;
	}
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	if (arvr_server) {
		arvr_server->clear_primary_interface_if(this);
	}
	initialized = false;
}

Size2 MobileVRInterface::get_render_targetsize() {
	MutexLock guard(lock);
	Size2 target_size = OS::get_singleton()->get_window_size();
	// Half the width per eye: a 1920 x 1080 window at oversample 1.5 gives 1440 x 1620.
	target_size.x *= 0.5 * oversample;
	target_size.y *= oversample;
	return target_size;
}

Transform MobileVRInterface::get_transform_for_eye(Eyes p_eye, const Transform &p_cam_transform) {
	MutexLock guard(lock);
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	FAIL_NULL_V(arvr_server, Transform());
	if (!initialized) {
		return p_cam_transform;
	}

	real_t world_scale = arvr_server->get_world_scale();
	Transform transform_for_eye;
	if (p_eye == ARVRInterface::EYE_LEFT) {
		// Centimetres to metres, then half to each side: 6.0 gives 0.03 at world scale 1. A mono
		// eye stays centred.
		transform_for_eye.origin.x = -(intraocular_dist * 0.01 * 0.5 * world_scale);
	} else if (p_eye == ARVRInterface::EYE_RIGHT) {
		transform_for_eye.origin.x = intraocular_dist * 0.01 * 0.5 * world_scale;
	}

	Transform hmd_transform;
	hmd_transform.basis = orientation;
	hmd_transform.origin = Vector3(0, eye_height * world_scale, 0);

	// Applied right to left: the eye offset comes first so that it turns with the head, before
	// head height, reference frame and camera.
	return p_cam_transform * arvr_server->get_reference_frame() * hmd_transform * transform_for_eye;
}

CameraMatrix MobileVRInterface::get_projection_for_eye(Eyes p_eye, real_t p_aspect, real_t p_z_near, real_t p_z_far) {
	MutexLock guard(lock);
	CameraMatrix eye;
	if (p_eye == ARVRInterface::EYE_MONO) {
		eye.set_perspective(60.0, p_aspect, p_z_near, p_z_far, false);
	} else {
		eye.set_for_hmd(p_eye == ARVRInterface::EYE_LEFT ? 1 : 2, p_aspect, intraocular_dist, display_width, display_to_lens, oversample, p_z_near, p_z_far);
	}
	return eye;
}

void MobileVRInterface::commit_for_eye(Eyes p_eye, RID p_render_target, const Rect2 &p_screen_rect) {
	MutexLock guard(lock);
	FAIL_IF(!p_render_target.is_valid());
	FAIL_IF(p_screen_rect == Rect2());

	Rect2 dest = p_screen_rect;
	dest.size.x *= 0.5;
	Vector2 eye_center;
	if (p_eye == ARVRInterface::EYE_LEFT) {
		// The lens centre's offset from the middle of this eye's half, as a fraction of that half.
		// The defaults give (-3 + 3.625) / 7.25, about 0.086, and the right eye mirrors it.
		eye_center.x = ((-intraocular_dist / 2.0) + (display_width / 4.0)) / (display_width / 2.0);
	} else if (p_eye == ARVRInterface::EYE_RIGHT) {
		dest.position.x += dest.size.x;
		eye_center.x = ((intraocular_dist / 2.0) - (display_width / 4.0)) / (display_width / 2.0);
	}

	Rasterizer *rasterizer = DodazoRuzuduGlobals::rasterizer;
	FAIL_NULL(rasterizer);
	rasterizer->set_current_render_target(RID());
	rasterizer->output_lens_distorted_to_screen(p_render_target, dest, k1, k2, eye_center, oversample);
}

void MobileVRInterface::process() {
	MutexLock guard(lock);
	if (initialized) {
		set_position_from_sensors();
	}
}

void MobileVRInterface::_bind_methods() {
	ClassDB::bind_method("set_eye_height", &MobileVRInterface::set_eye_height);
	ClassDB::bind_method("get_eye_height", &MobileVRInterface::get_eye_height);
	ClassDB::bind_method("set_iod", &MobileVRInterface::set_iod);
	ClassDB::bind_method("get_iod", &MobileVRInterface::get_iod);
	ClassDB::bind_method("set_display_width", &MobileVRInterface::set_display_width);
	ClassDB::bind_method("get_display_width", &MobileVRInterface::get_display_width);
	ClassDB::bind_method("set_display_to_lens", &MobileVRInterface::set_display_to_lens);
	ClassDB::bind_method("get_display_to_lens", &MobileVRInterface::get_display_to_lens);
	ClassDB::bind_method("set_oversample", &MobileVRInterface::set_oversample);
	ClassDB::bind_method("get_oversample", &MobileVRInterface::get_oversample);
	ClassDB::bind_method("set_k1", &MobileVRInterface::set_k1);
	ClassDB::bind_method("get_k1", &MobileVRInterface::get_k1);
	ClassDB::bind_method("set_k2", &MobileVRInterface::set_k2);
	ClassDB::bind_method("get_k2", &MobileVRInterface::get_k2);

	// The ranges are editor hints; the setters store whatever value they are given.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "eye_height", PROPERTY_HINT_RANGE, "0.0,3.0,0.1"), "set_eye_height", "get_eye_height");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "iod", PROPERTY_HINT_RANGE, "4.0,10.0,0.1"), "set_iod", "get_iod");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "display_width", PROPERTY_HINT_RANGE, "5.0,25.0,0.1"), "set_display_width", "get_display_width");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "display_to_lens", PROPERTY_HINT_RANGE, "5.0,25.0,0.1"), "set_display_to_lens", "get_display_to_lens");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "oversample", PROPERTY_HINT_RANGE, "1.0,2.0,0.1"), "set_oversample", "get_oversample");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "k1", PROPERTY_HINT_RANGE, "0.1,10.0,0.0001"), "set_k1", "get_k1");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "k2", PROPERTY_HINT_RANGE, "0.1,10.0,0.0001"), "set_k2", "get_k2");
}

MobileVRInterface::MobileVRInterface() {
}

MobileVRInterface::~MobileVRInterface() {
	// Stops being the primary interface before it goes.
	if (initialized) {
		// In a destructor this virtual call resolves to this class's own version.
		uninitialize();
	}
}
