#include "modules/bmp/register_types.h"

// This is the least form: the BMP image loader joins with the image codecs; until then there is
// nothing to add or delete.

void register_bmp_types() {
}

void unregister_bmp_types() {
}
