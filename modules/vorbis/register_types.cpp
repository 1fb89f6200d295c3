#include "modules/vorbis/register_types.h"

// A stub module: Vorbis streams come from stb_vorbis, nothing registers here.

void register_vorbis_types() {
}

void unregister_vorbis_types() {
}
