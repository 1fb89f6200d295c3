#include "modules/tga/register_types.h"

// This is the least form: the TGA image loader joins with the image codecs.

void register_tga_types() {
}

void unregister_tga_types() {
}
