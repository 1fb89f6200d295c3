#include "modules/gridmap/register_types.h"

// Least form: GridMap joins with 3D navigation and grid maps.

void register_gridmap_types() {
}

void unregister_gridmap_types() {
}
