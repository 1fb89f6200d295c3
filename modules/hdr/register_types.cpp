#include "modules/hdr/register_types.h"

// This is the least form: the Radiance HDR image loader joins with the image codecs.

void register_hdr_types() {
}

void unregister_hdr_types() {
}
