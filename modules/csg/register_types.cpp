#include "modules/csg/register_types.h"

// Least form: the CSG node classes join with constructive solid geometry.

void register_csg_types() {
}

void unregister_csg_types() {
}
