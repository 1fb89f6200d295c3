/*
 * Registers the interface class, then hands one instance to the AR/VR server if that exists by
 * then; unregistering does nothing.
 */
#include "modules/mobile_vr/register_types.h"

#include "core/class_db.h"
#include "modules/mobile_vr/mobile_vr_interface.h"
#include "servers/arvr_server.h"

void register_mobile_vr_types() {
	ClassDB::register_class<MobileVRInterface>();

	ARVRServer *arvr_server = ARVRServer::get_singleton();
	if (arvr_server) {
		Ref<MobileVRInterface> mobile_vr;
		mobile_vr.instance();
		arvr_server->add_interface(mobile_vr);
	}
}

void unregister_mobile_vr_types() {
}
