#include "modules/opensimplex/register_types.h"

// This is the least form: the noise classes join with procedural noise.

void register_opensimplex_types() {
}

void unregister_opensimplex_types() {
}
