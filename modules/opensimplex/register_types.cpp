#include "modules/opensimplex/register_types.h"

// Least form: the noise classes join with procedural noise.

void register_opensimplex_types() {
}

void unregister_opensimplex_types() {
}
