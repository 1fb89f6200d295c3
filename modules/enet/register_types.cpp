/*
 * Starts ENet and registers its peer class; enet_ok remembers whether the start succeeded, because
 * enet_deinitialize may follow only a successful enet_initialize.
 */
#include "modules/enet/register_types.h"

#include "core/class_db.h"
#include "core/error_macros.h"
#include "modules/enet/enet_socket_layer.h"
#include "modules/enet/networked_multiplayer_enet.h"

static bool enet_ok = false;

void register_enet_types() {
	if (enet_initialize() != 0) {
		REPORT_ERROR("ENet initialization failure");
	} else {
		enet_ok = true;
	}
	ClassDB::register_class<NetworkedMultiplayerENet>();
}

void unregister_enet_types() {
	if (enet_ok) {
		enet_deinitialize();
	}
	enet_layer::release_tables();
}
