/*
 * Makes the AR/VR interface class known to ClassDB, then starts the controllers; unregistering
 * frees the controllers again.
 */
#include "modules/redozevi/arvr/register_types.h"

#include "core/class_db.h"
#include "modules/redozevi/arvr/arvr_api.h"
#include "modules/redozevi/arvr/arvr_interface_redozevi.h"

void register_arvr_types() {
	ClassDB::register_class<ARVRInterfaceREDozevi>();
	arvr_api_start_controllers();
}

void unregister_arvr_types() {
	arvr_api_free_controllers();
}
