#include "core/variant_call.h"

// The methods of Vector2, Rect2, Vector3, Plane and AABB: their rows and thunks join this file as the
// types gain their tables; until then the types answer that they have none.

void _VariantCall::register_vector_methods() {
}
