/*
 * Registers the video stream class and its loader; the loader sits in a static reference so that
 * unregistering removes the very object that was added.
 */
#include "modules/redozevi/videodecoder/register_types.h"

#include "core/class_db.h"
#include "modules/redozevi/videodecoder/video_stream_redozevi.h"

static Ref<ResourceFormatLoaderVideoStreamREDozevi> resource_loader_vsr;

void register_videodecoder_types() {
	resource_loader_vsr.instance();
	ResourceLoader::add_resource_format_loader(resource_loader_vsr, true);
	ClassDB::register_class<VideoStreamREDozevi>();
}

void unregister_videodecoder_types() {
	ResourceLoader::remove_resource_format_loader(resource_loader_vsr);
	resource_loader_vsr.unref();
}
