/*
 * Lets a native library act as an AR/VR interface by forwarding the engine's calls to the
 * library's callback table. Binding holds the library's code, runs its constructor and keeps the
 * data pointer that the constructor returns, which then goes with each call. Engine values are
 * converted to C records on the way in and back on the way out. Unbinding runs the library's
 * destructor and lets go of the code; an initialized interface has to be uninitialized before
 * that, as the C++ destructor does.
 */
#include "modules/redozevi/arvr/arvr_interface_redozevi.h"

#include "core/error_macros.h"
#include "core/print_string.h"
#include "modules/redozevi/redozevi_api.h"
#include "servers/arvr_server.h"

// The record native libraries fill: 32-bit x86 lays it out in 68 bytes, the
// version and fifteen callbacks.
static_assert(sizeof(tandu_arvr_interface_redozevi) == sizeof(tandu_api_version) + 15 * sizeof(void *), "the AR/VR table is the version and its fifteen callbacks");
// The fifteen pointers take 60 of these bytes and the version the other 8.
static_assert(sizeof(void *) != 4 || sizeof(tandu_arvr_interface_redozevi) == 68, "the AR/VR table is 68 bytes on 32-bit x86");

// Reads through p_interface without a test, so callers rule out null first.
bool ARVRInterfaceREDozevi::is_table_complete(const tandu_arvr_interface_redozevi *p_interface) {
	const tandu_arvr_interface_redozevi *t = p_interface;
	return t->constructor && t->destructor && t->get_name && t->get_capabilities && t->get_anchor_detection_is_enabled && t->set_anchor_detection_is_enabled && t->is_stereo && t->is_initialized && t->initialize && t->uninitialize && t->get_render_targetsize && t->get_transform_for_eye && t->fill_projection_for_eye && t->commit_for_eye && t->process;
}

// The old table is unbound before the new one is examined, so a null or incomplete table leaves
// the interface unbound rather than on its former table.
void ARVRInterfaceREDozevi::set_interface(const tandu_arvr_interface_redozevi *p_interface) {
	cleanup();
	FAIL_NULL(p_interface);
	if (!is_table_complete(p_interface)) {
		REPORT_ERROR("AR/VR interface refused: its table has a null entry.");
		return;
	}
	interface = p_interface;
	// The hold is found from the constructor's address and taken before that constructor runs, so
	// the library can't be unmapped from then on.
	code_hold.hold(redozevi_code_address(interface->constructor));
	data = interface->constructor(this);
}

// The destructor callback is library code, so it must run before the hold is released. Clearing
// the table pointer makes a repeated call harmless: the destructor isn't run twice on the same
// data.
void ARVRInterfaceREDozevi::cleanup() {
	if (interface) {
		interface->destructor(data);
	}
	interface = nullptr;
	data = nullptr;
	code_hold.release();
}

StringName ARVRInterfaceREDozevi::get_name() const {
	FAIL_IF_V(interface == NULL, StringName());
	tandu_string result = interface->get_name(data);
	StringName name = redozevi_value<String>(&result);
	// The library hands its string over, so it is destroyed here, once the name has been made from
	// it.
	tandu_string_destroy(&result);
	return name;
}

int ARVRInterfaceREDozevi::get_capabilities() const {
	FAIL_IF_V(interface == NULL, 0);
	return interface->get_capabilities(data);
}

bool ARVRInterfaceREDozevi::is_initialized() const {
	FAIL_IF_V(interface == NULL, false);
	return interface->is_initialized(data);
}

// A library that fails to start returns early and can't become the primary interface.
bool ARVRInterfaceREDozevi::initialize() {
	FAIL_IF_V(interface == NULL, false);
	if (!interface->initialize(data)) {
		return false;
	}
	// The first interface up draws; a later one leaves it be.
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	if (arvr_server && arvr_server->get_primary_interface().is_null()) {
		arvr_server->set_primary_interface(this);
	}
	return true;
}

// The primary role is given up before the library shuts down, so the server doesn't keep drawing
// through an interface that is being taken down.
void ARVRInterfaceREDozevi::uninitialize() {
	FAIL_IF(interface == NULL);
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	if (arvr_server) {
		arvr_server->clear_primary_interface_if(this);
	}
	interface->uninitialize(data);
}

bool ARVRInterfaceREDozevi::get_anchor_detection_is_enabled() const {
	FAIL_IF_V(interface == NULL, false);
	return interface->get_anchor_detection_is_enabled(data);
}

void ARVRInterfaceREDozevi::set_anchor_detection_is_enabled(bool p_enable) {
	FAIL_IF(interface == NULL);
	interface->set_anchor_detection_is_enabled(data, p_enable);
}

Size2 ARVRInterfaceREDozevi::get_render_targetsize() {
	FAIL_IF_V(interface == NULL, Size2());
	// The C result is a local record, converted before it goes out of scope.
	tandu_vector2 size = interface->get_render_targetsize(data);
	return redozevi_value<Vector2>(&size);
}

bool ARVRInterfaceREDozevi::is_stereo() {
	FAIL_IF_V(interface == NULL, false);
	return interface->is_stereo(data);
}

Transform ARVRInterfaceREDozevi::get_transform_for_eye(ARVRInterface::Eyes p_eye, const Transform &p_cam_transform) {
	FAIL_IF_V(interface == NULL, Transform());
	// The library reads the camera through a pointer it must not write.
	tandu_transform camera = redozevi_result<tandu_transform>(p_cam_transform);
	// The result comes back by value, so the library keeps no claim on it.
	tandu_transform result = interface->get_transform_for_eye(data, (tandu_int)p_eye, &camera);
	return redozevi_value<Transform>(&result);
}

// The library writes straight into the matrix through a pointer to its first element. The
// assertion below ensures that the matrix is exactly the 16 floats the callback is given to fill.
CameraMatrix ARVRInterfaceREDozevi::get_projection_for_eye(ARVRInterface::Eyes p_eye, real_t p_aspect, real_t p_z_near, real_t p_z_far) {
	FAIL_IF_V(interface == NULL, CameraMatrix());
	CameraMatrix projection;
	static_assert(sizeof(projection.matrix) == 16 * sizeof(tandu_real), "a projection is 16 floats");
	interface->fill_projection_for_eye(data, &projection.matrix[0][0], (tandu_int)p_eye, p_aspect, p_z_near, p_z_far);
	return projection;
}

void ARVRInterfaceREDozevi::commit_for_eye(ARVRInterface::Eyes p_eye, RID p_render_target, const Rect2 &p_screen_rect) {
	FAIL_IF(interface == NULL);
	// Both records are locals: the pointers passed to the library are valid only during the call.
	tandu_rid render_target = redozevi_result<tandu_rid>(p_render_target);
	tandu_rect2 screen_rect = redozevi_result<tandu_rect2>(p_screen_rect);
	interface->commit_for_eye(data, (tandu_int)p_eye, &render_target, &screen_rect);
}

void ARVRInterfaceREDozevi::process() {
	FAIL_IF(interface == NULL);
	interface->process(data);
}

ARVRInterfaceREDozevi::ARVRInterfaceREDozevi() {
	print_line("Construct tunative interface");
}

ARVRInterfaceREDozevi::~ARVRInterfaceREDozevi() {
	print_line("Destruct tunative interface");
	// When unbound, is_initialized reports and answers false, so only cleanup follows. Otherwise
	// uninitialize must come first, as it needs the table and data that cleanup clears. In a
	// destructor these virtual calls stay with this class's own versions.
	if (is_initialized()) {
		uninitialize();
	}
	cleanup();
}
