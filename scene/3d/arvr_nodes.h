#pragma once

#include "core/math/plane.h"
#include "scene/3d/camera.h"
#include "scene/3d/spatial.h"

// Scene nodes that follow what the AR/VR server tracks, without scripts
// polling it. They work together when an ARVROrigin has the ARVRCamera,
// the controllers and the anchors as direct children: tracking data is
// relative to the origin. All four run on the main thread, in the tree's
// idle step.

// The head camera. It registers with a parent origin, and answers picking
// and projection questions with the primary interface's mono projection
// instead of its own lens settings while an interface is primary.
class ARVRCamera : public Camera {
	TDCLASS(ARVRCamera, Camera);

protected:
	void _notification(int p_what);

public:
	String get_configuration_warning() const override { return String(); }

	Vector3 project_local_ray_normal(const Point2 &p_point) const override;
	Point2 unproject_position(const Vector3 &p_pos) const override;
	Vector3 project_position(const Point2 &p_point) const override;
	Vector<Plane> get_frustum() const override;
};

// Follows the controller tracker of its id and turns the buttons of the
// joypad that mirrors the controller into signals.
class ARVRController : public Spatial {
	TDCLASS(ARVRController, Spatial);

public:
	// Buttons that make signals: the bits of the button mask.
	enum {
		BUTTON_SIGNAL_COUNT = 16,
	};

private:
	int controller_id = 0;
	bool is_active = true;
	int button_states = 0;

	void _process_frame();
	int _joypad_id() const;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_controller_id(int p_controller_id);
	int get_controller_id() const { return controller_id; }
	String get_controller_name() const;
	int get_joystick_id() const;
	int is_button_pressed(int p_button) const;
	float get_joystick_axis(int p_axis) const;
	float get_rumble() const;
	void set_rumble(float p_rumble);
	bool get_is_active() const { return is_active; }
	int get_hand() const;

	String get_configuration_warning() const override { return String(); }
};

// Follows the anchor tracker of its id: a real-world surface, its size and
// the plane through it.
class ARVRAnchor : public Spatial {
	TDCLASS(ARVRAnchor, Spatial);

	int anchor_id = 0;
	bool is_active = true;
	Vector3 size;

	void _process_frame();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_anchor_id(int p_anchor_id);
	int get_anchor_id() const { return anchor_id; }
	String get_anchor_name() const;
	bool get_is_active() const { return is_active; }
	Vector3 get_size() const { return size; }
	Plane get_plane() const;

	String get_configuration_warning() const override { return String(); }
};

// Where tracking space sits in the game world: hands its global transform
// to the server each frame and puts its camera child at the head pose.
class ARVROrigin : public Spatial {
	TDCLASS(ARVROrigin, Spatial);

	ARVRCamera *tracked_camera = nullptr;

	void _process_frame();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_tracked_camera(ARVRCamera *p_tracked_camera);
	void clear_tracked_camera_if(ARVRCamera *p_tracked_camera);
	ARVRCamera *get_tracked_camera() const { return tracked_camera; }

	float get_world_scale() const;
	void set_world_scale(float p_world_scale);

	String get_configuration_warning() const override { return String(); }
};
