#include "modules/enet/register_types.h"

// Least form: the ENet library and its multiplayer peer join with high-level
// multiplayer.

void register_enet_types() {
}

void unregister_enet_types() {
}
