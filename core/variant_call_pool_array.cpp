#include "core/variant_call.h"

// The methods of the seven pool arrays: their rows and thunks join this file as the
// types gain their tables; until then the types answer that they have none.

void _VariantCall::register_pool_array_methods() {
}
