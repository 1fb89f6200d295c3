#include "modules/webp/register_types.h"

#include "core/io/image_loader.h"
#include "core/os/memory.h"
#include "modules/webp/image_loader_webp.h"

static ImageLoaderWEBP *image_loader_webp = nullptr;

void register_webp_types() {
	image_loader_webp = memnew(ImageLoaderWEBP);
	ImageLoader::add_image_format_loader(image_loader_webp);
}

void unregister_webp_types() {
	// Never leave the registry pointing at a freed loader (the failure exit
	// of start-up does not empty it first).
	ImageLoader::remove_image_format_loader(image_loader_webp);
	memdelete(image_loader_webp);
	image_loader_webp = nullptr;
}
