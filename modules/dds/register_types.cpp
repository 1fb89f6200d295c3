#include "modules/dds/register_types.h"

// This is the least form: the DDS texture loader joins with the image codecs.

void register_dds_types() {
}

void unregister_dds_types() {
}
