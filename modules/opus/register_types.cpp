#include "modules/opus/register_types.h"

// A stub module: Opus is reached through the WebM decoder, nothing registers here.

void register_opus_types() {
}

void unregister_opus_types() {
}
