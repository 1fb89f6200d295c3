#include "core/io/image_loader.h"

void ResourceFormatLoaderImage::_bind_methods() {
}
