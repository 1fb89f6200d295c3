#pragma once

#include "servers/arvr/arvr_interface.h"

// A phone in a head-mounted lens viewer as a stereo headset: the scene is
// drawn once per eye into a render target of half the window (times the
// oversample) and each eye is copied to its half of the screen through a
// barrel lens-distortion pass; the head's orientation comes from the
// phone's motion sensors (orientation only: the head sits at a fixed eye
// height). Where the input layer has no sensor data the readings are zero
// and the orientation stays as initialise left it.
class MobileVRInterface : public ARVRInterface {
	TDCLASS(MobileVRInterface, ARVRInterface);

	bool initialized = false;
	Basis orientation;
	float eye_height = 1.85;
	uint64_t last_ticks = 0;

	float intraocular_dist = 6.0;
	float display_width = 14.5;
	float display_to_lens = 4.0;
	float oversample = 1.5;
	float k1 = 0.215;
	float k2 = 0.215;

	int mag_count = 0;
	bool has_gyro = false;
	bool sensor_first = false;
	Vector3 last_accerometer_data;
	Vector3 last_magnetometer_data;
	Vector3 mag_current_min;
	Vector3 mag_current_max;
	Vector3 mag_next_min;
	Vector3 mag_next_max;

	Basis combine_acc_mag(const Vector3 &p_grav, const Vector3 &p_magneto);
	void set_position_from_sensors();

protected:
	static void _bind_methods();

public:
	// Calls since the current magnetometer extremes were taken over; they
	// are refreshed on the call after this many.
	enum {
		MAGNETOMETER_WINDOW = 20,
	};

	void set_eye_height(float p_eye_height) { eye_height = p_eye_height; }
	float get_eye_height() const { return eye_height; }
	void set_iod(float p_iod) { intraocular_dist = p_iod; }
	float get_iod() const { return intraocular_dist; }
	void set_display_width(float p_display_width) { display_width = p_display_width; }
	float get_display_width() const { return display_width; }
	void set_display_to_lens(float p_display_to_lens) { display_to_lens = p_display_to_lens; }
	float get_display_to_lens() const { return display_to_lens; }
	void set_oversample(float p_oversample) { oversample = p_oversample; }
	float get_oversample() const { return oversample; }
	void set_k1(float p_k1) { k1 = p_k1; }
	float get_k1() const { return k1; }
	void set_k2(float p_k2) { k2 = p_k2; }
	float get_k2() const { return k2; }

	// The magnetometer reading mapped into the current extremes, per axis
	// from -1 to 1; an axis whose extremes are too close together to divide
	// by passes raw.
	Vector3 scale_magneto(const Vector3 &p_magnetometer);
	// One sensor update from the given readings at the given time; the
	// input layer's readings reach it through process.
	void update_from_readings(const Vector3 &p_accelerometer, const Vector3 &p_gyroscope, const Vector3 &p_gravity, const Vector3 &p_magnetometer, uint64_t p_now_usec);
	Basis get_orientation() const { return orientation; }

	StringName get_name() const override;
	int get_capabilities() const override;
	bool is_initialized() const override { return initialized; }
	bool initialize() override;
	void uninitialize() override;
	Size2 get_render_targetsize() override;
	bool is_stereo() override { return true; }
	Transform get_transform_for_eye(Eyes p_eye, const Transform &p_cam_transform) override;
	CameraMatrix get_projection_for_eye(Eyes p_eye, real_t p_aspect, real_t p_z_near, real_t p_z_far) override;
	void commit_for_eye(Eyes p_eye, RID p_render_target, const Rect2 &p_screen_rect) override;
	void process() override;

	MobileVRInterface();
	~MobileVRInterface();
};
