#include "modules/pvr/register_types.h"

// This is the least form: the PVR texture loader joins with the image codecs.

void register_pvr_types() {
}

void unregister_pvr_types() {
}
