#include "modules/squish/register_types.h"

#include "core/image.h"
#include "modules/squish/image_decompress_squish.h"

void register_squish_types() {
	Image::_image_decompress_bc = image_decompress_squish;
}

// The slot keeps the decompressor until the process ends.
void unregister_squish_types() {
}
