#include "modules/upnp/register_types.h"

// Least form: UPNP and UPNPDevice join with high-level multiplayer.

void register_upnp_types() {
}

void unregister_upnp_types() {
}
