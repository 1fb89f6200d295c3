/*
 * Base behaviour shared by AR and VR interfaces: taking and leaving the primary role, switching on
 * and off through a property, and exposing both to scripts. The primary role is not stored here;
 * it belongs to whichever interface ARVRServer currently reports. The initialised state likewise
 * comes from the subclass through is_initialized().
 */
#include "servers/arvr/arvr_interface.h"

#include "core/class_db.h"
#include "core/os/mutex.h"
#include "servers/arvr_server.h"

StringName ARVRInterface::get_name() const {
	return "Unknown";
}

bool ARVRInterface::is_primary() {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	FAIL_NULL_V(arvr_server, false);
	return arvr_server->get_primary_interface() == this;
}

// Claiming the role needs an initialised interface; giving it up does not, so it can be dropped
// during or after uninitialize().
void ARVRInterface::set_is_primary(bool p_is_primary) {
	ARVRServer *arvr_server = ARVRServer::get_singleton();
	FAIL_NULL(arvr_server);
	if (p_is_primary) {
		FAIL_IF(!is_initialized());
		arvr_server->set_primary_interface(this);
	} else {
		arvr_server->clear_primary_interface_if(this);
	}
}

// Acts only on a change, so setting the present value again does nothing. The result of
// initialize() is dropped, so read is_initialized() afterwards to learn whether it worked.
void ARVRInterface::set_is_initialized(bool p_initialized) {
	if (p_initialized && !is_initialized()) {
		initialize();
	} else if (!p_initialized && is_initialized()) {
		uninitialize();
	}
}

void ARVRInterface::_bind_methods() {
	ClassDB::bind_method("get_name", &ARVRInterface::get_name);
	ClassDB::bind_method("get_capabilities", &ARVRInterface::get_capabilities);

	ClassDB::bind_method("is_primary", &ARVRInterface::is_primary);
	ClassDB::bind_method("set_is_primary", &ARVRInterface::set_is_primary);

	ClassDB::bind_method("is_initialized", &ARVRInterface::is_initialized);
	ClassDB::bind_method("set_is_initialized", &ARVRInterface::set_is_initialized);
	ClassDB::bind_method("initialize", &ARVRInterface::initialize);
	ClassDB::bind_method("uninitialize", &ARVRInterface::uninitialize);

	ClassDB::bind_method("get_tracking_status", &ARVRInterface::get_tracking_status);

	ClassDB::bind_method("get_render_targetsize", &ARVRInterface::get_render_targetsize);
	ClassDB::bind_method("is_stereo", &ARVRInterface::is_stereo);

	// Properties refer to their accessors by bound name, so those methods are bound first.
	ADD_GROUP("Interface", "interface_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "interface_is_primary"), "set_is_primary", "is_primary");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "interface_is_initialized"), "set_is_initialized", "is_initialized");

	ClassDB::bind_method("get_anchor_detection_is_enabled", &ARVRInterface::get_anchor_detection_is_enabled);
	ClassDB::bind_method("set_anchor_detection_is_enabled", &ARVRInterface::set_anchor_detection_is_enabled);

	ADD_GROUP("AR", "ar_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "ar_is_anchor_detection_enabled"), "set_anchor_detection_is_enabled", "get_anchor_detection_is_enabled");

	// Capabilities are bit flags that combine with OR: ARVR_STEREO and ARVR_EXTERNAL together give
	// 2 + 8 = 10. The eye and tracking constants are plain sequential values.
	BIND_CONSTANT(ARVR_NONE);
	BIND_CONSTANT(ARVR_MONO);
	BIND_CONSTANT(ARVR_STEREO);
	BIND_CONSTANT(ARVR_AR);
	BIND_CONSTANT(ARVR_EXTERNAL);

	BIND_CONSTANT(EYE_MONO);
	BIND_CONSTANT(EYE_LEFT);
	BIND_CONSTANT(EYE_RIGHT);

	BIND_CONSTANT(ARVR_NORMAL_TRACKING);
	BIND_CONSTANT(ARVR_EXCESSIVE_MOTION);
	BIND_CONSTANT(ARVR_INSUFFICIENT_FEATURES);
	BIND_CONSTANT(ARVR_UNKNOWN_TRACKING);
	BIND_CONSTANT(ARVR_NOT_TRACKING);
}

ARVRInterface::ARVRInterface() {
	lock = Mutex::create(true);
}

ARVRInterface::~ARVRInterface() {
	if (lock) {
		memdelete(lock);
		lock = nullptr;
	}
}
