#include "modules/mobile_vr/register_types.h"

// Least form: the mobile VR interface joins with the AR/VR interfaces.

void register_mobile_vr_types() {
}

void unregister_mobile_vr_types() {
}
