#include "drivers/register_driver_types.h"

void register_core_driver_types() {
}

void unregister_core_driver_types() {
}

// Nothing registers here on this platform; the pair stays so that start-up
// and shutdown keep one shape across builds.
void register_driver_types() {
}

void unregister_driver_types() {
}
