/*
 * Implements the C entries through which native libraries supply AR/VR interfaces, draw an eye's
 * picture and feed controllers to the engine. A controller is a tracker known to the library by
 * its id: adding returns the id, and the later entries look the tracker up by it on the server and
 * pass input on through its joypad slot, if it has one. The module also lists these trackers under
 * a lock, so that those still left can be freed at the end. The lock must be created before
 * libraries add controllers, since without it a tracker isn't listed.
 */
#include "modules/redozevi/arvr/arvr_api.h"

#include "core/error_macros.h"
#include "core/math/finite.h"
#include "core/os/input.h"
#include "core/os/mutex.h"
#include "core/os/memory.h"
#include "core/vector.h"
#include "modules/redozevi/arvr/arvr_interface_redozevi.h"
#include "modules/redozevi/redozevi_api.h"
#include "servers/arvr/arvr_positional_tracker.h"
#include "servers/arvr_server.h"
#include "servers/visual/rasterizer.h"
#include "servers/visual/visual_server_globals.h"
#include "servers/visual_server.h"

// The trackers made for libraries' controllers. A library may add and
// remove them from its process callback on the render thread while the main
// thread runs another of its entries: the list has its own lock.
static Mutex *controllers_lock = nullptr;
// Owns its trackers: one leaves the list before it is deleted by id, so the final sweep can't
// delete it again.
static Vector<ARVRPositionalTracker *> controllers;

// A second call keeps the existing lock.
void arvr_api_start_controllers() {
	if (!controllers_lock) {
		controllers_lock = Mutex::create(false);
	}
}

// Empties the list under the lock, then deletes the trackers from the copy with the lock released.
// The lock itself goes last, after the MutexLock on it has ended; later calls find it null and
// skip the list.
void arvr_api_free_controllers() {
	Vector<ARVRPositionalTracker *> left;
	if (controllers_lock) {
		MutexLock lock(controllers_lock);
		left = controllers;
		controllers.clear();
	}
	for (int i = 0; i < left.size(); i++) {
		memdelete(left[i]);
	}
	if (controllers_lock) {
		memdelete(controllers_lock);
		controllers_lock = nullptr;
	}
}

// Only takes the tracker off the list; deleting it is left to the caller.
static void arvr_api_forget_controller(ARVRPositionalTracker *p_tracker) {
	if (!controllers_lock) {
		return;
	}
	MutexLock lock(controllers_lock);
	controllers.erase(p_tracker);
}

// The version is tested before the callbacks, because the table's layout is known only for the
// accepted versions. The interface is bound before the server receives it, so the server isn't
// handed an unbound one.
extern "C" void tandu_arvr_register_interface(const tandu_arvr_interface_redozevi *p_interface) {
	FAIL_NULL(p_interface);
	// Versions 1 to 10 share this layout.
	FAIL_IF((p_interface->version.major == 0) || (p_interface->version.major > 10));
	// Refused here rather than called at render time.
	if (!ARVRInterfaceREDozevi::is_table_complete(p_interface)) {
		REPORT_ERROR("AR/VR interface refused: its table has a null entry.");
		return;
	}
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	FAIL_NULL(arvr_server);

	Ref<ARVRInterfaceREDozevi> new_interface;
	new_interface.instance();
	new_interface->set_interface(p_interface);
	arvr_server->add_interface(new_interface);
}

// Answers 1.0, a neutral scale, when there is no server.
extern "C" tandu_real tandu_arvr_get_worldscale() {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	FAIL_NULL_V(arvr_server, 1.0);
	return arvr_server->get_world_scale();
}

extern "C" tandu_transform tandu_arvr_get_reference_frame() {
	tandu_transform reference_frame;
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	// A missing server is no error here: the caller gets the identity without a report.
	if (arvr_server) {
		reference_frame = redozevi_result<tandu_transform>(arvr_server->get_reference_frame());
	} else {
		tandu_transform_new_identity(&reference_frame);
	}
	return reference_frame;
}

// Draws one eye's render target to its part of the screen. For a rectangle at x = 0 and 1920 wide,
// the left eye gets x = 0 and the right eye x = 960, both 960 wide; any other eye value keeps the
// whole rectangle.
extern "C" void tandu_arvr_blit(tandu_int p_eye, tandu_rid *p_render_target, tandu_rect2 *p_rect) {
	FAIL_NULL(p_render_target);
	FAIL_NULL(p_rect);
	// No rendering back end (a headless run): nothing to draw on.
	Rasterizer *rasterizer = DodazoRuzuduGlobals::rasterizer;
	FAIL_NULL(rasterizer);
	const RID &render_target = redozevi_value<RID>(p_render_target);
	// A copy, so the halving doesn't reach the caller's rectangle.
	Rect2 screen_rect = redozevi_value<Rect2>(p_rect);
	if (p_eye == ARVRInterface::EYE_LEFT) {
		screen_rect.size.x /= 2.0;
	} else if (p_eye == ARVRInterface::EYE_RIGHT) {
		// The width is halved first, since the shift to the right is one halved width.
		screen_rect.size.x /= 2.0;
		screen_rect.position.x += screen_rect.size.x;
	}
	// The empty RID deselects the current render target before the blit to the screen.
	rasterizer->set_current_render_target(RID());
	rasterizer->blit_render_target_to_screen(render_target, screen_rect, 0);
}

// Goes from render target to its texture and from there to the texture's id in the graphics
// driver. A null argument or a missing back end gives 0.
extern "C" uint32_t tandu_arvr_get_texid(tandu_rid *p_render_target) {
	FAIL_NULL_V(p_render_target, 0);
	RasterizerStorage *storage = DodazoRuzuduGlobals::storage;
	FAIL_NULL_V(storage, 0);
	DodazoRuzudu *visual_server = DodazoRuzudu::get_singleton();
	FAIL_NULL_V(visual_server, 0);
	const RID &render_target = redozevi_value<RID>(p_render_target);
	RID texture = storage->render_target_get_texture(render_target);
	return visual_server->texture_get_texid(texture);
}

// The controller tracker with that id, or null (id 0 reports).
static ARVRPositionalTracker *arvr_api_find_controller(ARVRServer *p_arvr_server, tandu_int p_controller_id) {
	return p_arvr_server->find_by_type_and_id(ARVRServer::TRACKER_CONTROLLER, p_controller_id);
}

// Creates a tracker, gives it a joypad slot if one is free and returns its id, the handle for the
// other controller entries. A return of 0 means that the server or the input singleton was missing
// and nothing was created.
extern "C" tandu_int tandu_arvr_add_controller(const char *p_device_name, tandu_int p_hand, tandu_bool p_tracks_orientation, tandu_bool p_tracks_position) {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	FAIL_NULL_V(arvr_server, 0);
	Input *input = Input::get_singleton();
	FAIL_NULL_V(input, 0);

	// A null name becomes an empty one.
	const String device_name = p_device_name ? String::utf8(p_device_name) : String();
	ARVRPositionalTracker *new_tracker = memnew(ARVRPositionalTracker);
	new_tracker->set_name(device_name);
	new_tracker->set_type(ARVRServer::TRACKER_CONTROLLER);
	// Values other than 1 and 2 leave the hand as the tracker's constructor set it.
	if (p_hand == 1) {
		new_tracker->set_hand(ARVRPositionalTracker::TRACKER_LEFT_HAND);
	} else if (p_hand == 2) {
		new_tracker->set_hand(ARVRPositionalTracker::TRACKER_RIGHT_HAND);
	}

	// With all joypad slots taken the controller is tracked but gives no
	// joypad input.
	const int joyid = input->get_unused_joy_id();
	if (joyid != -1) {
		new_tracker->set_joy_id(joyid);
		input->joy_connection_changed(joyid, true, device_name, "");
	}

	// Tracked parts start at the identity and the origin; for an untracked part the setter isn't
	// called.
	if (p_tracks_orientation) {
		new_tracker->set_orientation(Basis());
	}
	if (p_tracks_position) {
		new_tracker->set_position(Vector3());
	}

	if (controllers_lock) {
		MutexLock lock(controllers_lock);
		controllers.push_back(new_tracker);
	}
	arvr_server->add_tracker(new_tracker);
	return new_tracker->get_tracker_id();
}

// Undoes the adding: the joypad is disconnected while its slot number is still known, then the
// tracker leaves the server and the list, and only then is it deleted. Deleting it earlier would
// leave both with a dangling pointer.
extern "C" void tandu_arvr_remove_controller(tandu_int p_controller_id) {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	FAIL_NULL(arvr_server);
	Input *input = Input::get_singleton();
	FAIL_NULL(input);

	ARVRPositionalTracker *remove_tracker = arvr_api_find_controller(arvr_server, p_controller_id);
	if (!remove_tracker) {
		return;
	}
	const int joyid = remove_tracker->get_joy_id();
	if (joyid != -1) {
		input->joy_connection_changed(joyid, false, "", "");
		remove_tracker->set_joy_id(-1);
	}
	arvr_server->remove_tracker(remove_tracker);
	arvr_api_forget_controller(remove_tracker);
	memdelete(remove_tracker);
}

// A part whose flag is false keeps its earlier value, so a device may send its orientation alone.
extern "C" void tandu_arvr_set_controller_transform(tandu_int p_controller_id, tandu_transform *p_transform, tandu_bool p_tracks_orientation, tandu_bool p_tracks_position) {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	FAIL_NULL(arvr_server);
	FAIL_NULL(p_transform);

	ARVRPositionalTracker *tracker = arvr_api_find_controller(arvr_server, p_controller_id);
	if (!tracker) {
		return;
	}
	const Transform &transform = redozevi_value<Transform>(p_transform);
	if (p_tracks_orientation) {
		tracker->set_orientation(transform.basis);
	}
	if (p_tracks_position) {
		tracker->set_rw_position(transform.origin);
	}
}

extern "C" void tandu_arvr_set_controller_button(tandu_int p_controller_id, tandu_int p_button, tandu_bool p_is_pressed) {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	FAIL_NULL(arvr_server);
	Input *input = Input::get_singleton();
	FAIL_NULL(input);

	ARVRPositionalTracker *tracker = arvr_api_find_controller(arvr_server, p_controller_id);
	// Without a joypad slot the press is dropped with no report.
	if (tracker && tracker->get_joy_id() != -1) {
		input->joy_button(tracker->get_joy_id(), p_button, p_is_pressed);
	}
}

// The value is tested before the lookup, so NaN or infinity is reported even for an unknown
// controller.
extern "C" void tandu_arvr_set_controller_axis(tandu_int p_controller_id, tandu_int p_axis, tandu_real p_value, tandu_bool p_can_be_negative) {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	FAIL_NULL(arvr_server);
	Input *input = Input::get_singleton();
	FAIL_NULL(input);

	// Games read the value as the stick's position.
	if (!is_finite(p_value)) {
		REPORT_ERROR("AR/VR controller axis value refused: it is no finite number.");
		return;
	}
	ARVRPositionalTracker *tracker = arvr_api_find_controller(arvr_server, p_controller_id);
	if (tracker && tracker->get_joy_id() != -1) {
		Input::JoyAxis jx;
		// The minimum tells input where the axis starts: -1 for a stick that goes both ways, 0 for
		// a trigger that only goes up. The value itself is passed on unclamped.
		jx.min = p_can_be_negative ? -1 : 0;
		jx.value = p_value;
		input->joy_axis(tracker->get_joy_id(), p_axis, jx);
	}
}

extern "C" tandu_real tandu_arvr_get_controller_rumble(tandu_int p_controller_id) {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	FAIL_NULL_V(arvr_server, 0.0);

	ARVRPositionalTracker *tracker = arvr_api_find_controller(arvr_server, p_controller_id);
	// An unknown controller reads as not rumbling.
	return tracker ? tracker->get_rumble() : 0.0;
}
