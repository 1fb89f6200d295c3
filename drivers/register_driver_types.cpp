#include "drivers/register_driver_types.h"

#include "core/io/image_loader.h"
#include "core/os/memory.h"
#include "drivers/png/image_loader_png.h"
#include "drivers/png/resource_saver_png.h"

static ImageLoaderPNG *image_loader_png = nullptr;
static Ref<ResourceSaverPNG> resource_saver_png;

void register_core_driver_types() {
	image_loader_png = memnew(ImageLoaderPNG);
	ImageLoader::add_image_format_loader(image_loader_png);

	resource_saver_png.instance();
	ResourceSaver::add_resource_format_saver(resource_saver_png);
}

void unregister_core_driver_types() {
	if (image_loader_png) {
		// The shutdown has emptied the loader list by now, but the failure exit
		// of start-up has not: never leave the list pointing at a freed loader.
		ImageLoader::remove_image_format_loader(image_loader_png);
		memdelete(image_loader_png);
		image_loader_png = nullptr;
	}

	if (resource_saver_png.is_valid()) {
		ResourceSaver::remove_resource_format_saver(resource_saver_png);
		resource_saver_png.unref();
	}
}

// Nothing registers here on this platform; the pair stays so that start-up
// and shutdown keep one shape across builds.
void register_driver_types() {
}

void unregister_driver_types() {
}
