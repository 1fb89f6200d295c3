/*
 * Hooks WebM video into the engine: a loader for the files and the stream class it creates.
 */
#include "modules/webm/register_types.h"

#include "core/class_db.h"
#include "modules/webm/resource_format_loader_webm.h"
#include "modules/webm/video_stream_webm.h"

static Ref<ResourceFormatLoaderWebm> resource_loader_webm;

void register_webm_types() {
	resource_loader_webm.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_webm, true);
	ClassDB::register_class<VideoStreamWebm>();
}

void unregister_webm_types() {
	// Removal needs the same loader object that was added, so the static reference is dropped only
	// afterwards.
	ResourceLoader::remove_resource_format_loader(resource_loader_webm);
	resource_loader_webm.unref();
}
