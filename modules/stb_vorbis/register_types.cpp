#include "modules/stb_vorbis/register_types.h"

// Least form: the Ogg Vorbis stream class joins with the stream decoders.

void register_stb_vorbis_types() {
}

void unregister_stb_vorbis_types() {
}
