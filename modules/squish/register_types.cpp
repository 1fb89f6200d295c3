#include "modules/squish/register_types.h"

// This is the least form: the block-compression decompressor joins with the image codecs.

void register_squish_types() {
}

void unregister_squish_types() {
}
