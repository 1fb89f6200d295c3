#include "modules/jpg/register_types.h"

// This is the least form: the JPEG image loader joins with the image codecs.

void register_jpg_types() {
}

void unregister_jpg_types() {
}
