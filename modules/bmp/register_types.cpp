#include "modules/bmp/register_types.h"

#include "core/io/image_loader.h"
#include "core/os/memory.h"
#include "modules/bmp/image_loader_bmp.h"

static ImageLoaderBMP *image_loader_bmp = nullptr;

void register_bmp_types() {
	image_loader_bmp = memnew(ImageLoaderBMP);
	ImageLoader::add_image_format_loader(image_loader_bmp);
}

void unregister_bmp_types() {
	// Never leave the registry pointing at a freed loader (the failure exit
	// of start-up does not empty it first).
	ImageLoader::remove_image_format_loader(image_loader_bmp);
	memdelete(image_loader_bmp);
	image_loader_bmp = nullptr;
}
