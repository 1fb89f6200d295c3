#include "modules/svg/register_types.h"

// This is the least form: the SVG image loader joins with the image codecs.

void register_svg_types() {
}

void unregister_svg_types() {
}
