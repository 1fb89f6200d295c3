/*
 * Makes Theora videos loadable as resources: one shared loader is held from registration to
 * unregistration, which takes it out of ResourceLoader before dropping the reference held here.
 */
#include "modules/theora/register_types.h"

#include "core/class_db.h"
#include "modules/theora/resource_format_loader_theora.h"
#include "modules/theora/video_stream_theora.h"

static Ref<ResourceFormatLoaderTheora> resource_loader_theora;

void register_theora_types() {
	resource_loader_theora.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_theora, true);
	ClassDB::register_class<VideoStreamTheora>();
}

void unregister_theora_types() {
	ResourceLoader::remove_resource_format_loader(resource_loader_theora);
	resource_loader_theora.unref();
}
