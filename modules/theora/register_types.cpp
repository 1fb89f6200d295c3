#include "modules/theora/register_types.h"

// Least form: the Theora video loader and its class join with the video decoders.

void register_theora_types() {
}

void unregister_theora_types() {
}
