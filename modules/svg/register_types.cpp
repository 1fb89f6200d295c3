#include "modules/svg/register_types.h"

#include "core/io/image_loader.h"
#include "core/os/memory.h"
#include "modules/svg/image_loader_svg.h"

static ImageLoaderSVG *image_loader_svg = nullptr;

void register_svg_types() {
	image_loader_svg = memnew(ImageLoaderSVG);
	ImageLoader::add_image_format_loader(image_loader_svg);
}

void unregister_svg_types() {
	// Never leave the registry pointing at a freed loader (the failure exit
	// of start-up does not empty it first).
	ImageLoader::remove_image_format_loader(image_loader_svg);
	memdelete(image_loader_svg);
	image_loader_svg = nullptr;
}
