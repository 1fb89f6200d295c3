#include "modules/freetype/register_types.h"

// Fonts use the FreeType library directly; the module has nothing of its own to register.

void register_freetype_types() {
}

void unregister_freetype_types() {
}
