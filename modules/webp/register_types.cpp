#include "modules/webp/register_types.h"

// This is the least form: the WebP image loader joins with the image codecs.

void register_webp_types() {
}

void unregister_webp_types() {
}
