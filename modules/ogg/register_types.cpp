#include "modules/ogg/register_types.h"

// The Ogg container is used by the decoders that need it; the module has nothing of its own to
// register.

void register_ogg_types() {
}

void unregister_ogg_types() {
}
