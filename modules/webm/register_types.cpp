#include "modules/webm/register_types.h"

// Least form: the WebM video loader and its class join with the video decoders.

void register_webm_types() {
}

void unregister_webm_types() {
}
