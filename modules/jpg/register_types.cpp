#include "modules/jpg/register_types.h"

#include "core/io/image_loader.h"
#include "core/os/memory.h"
#include "modules/jpg/image_loader_jpg.h"

static ImageLoaderJPG *image_loader_jpg = nullptr;

void register_jpg_types() {
	image_loader_jpg = memnew(ImageLoaderJPG);
	ImageLoader::add_image_format_loader(image_loader_jpg);
}

void unregister_jpg_types() {
	// Never leave the registry pointing at a freed loader (the failure exit
	// of start-up does not empty it first).
	ImageLoader::remove_image_format_loader(image_loader_jpg);
	memdelete(image_loader_jpg);
	image_loader_jpg = nullptr;
}
