/*
 * Keeps one PVR loader registered between the two calls; creating it also fills Image's PVRTC
 * slots, so those codecs work only after registration.
 */
#include "modules/pvr/register_types.h"

#include "core/io/resource_loader.h"
#include "modules/pvr/texture_loader_pvr.h"

static Ref<ResourceFormatPVR> resource_loader_pvr;

void register_pvr_types() {
	resource_loader_pvr.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_pvr);
}

// Image's codec slots keep their functions.
void unregister_pvr_types() {
	ResourceLoader::remove_resource_format_loader(resource_loader_pvr);
	resource_loader_pvr.unref();
}
