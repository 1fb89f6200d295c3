/*
 * Registers the Ogg Vorbis stream class and ties the "oggstr" resource extension to its name.
 */
#include "modules/stb_vorbis/register_types.h"

#include "core/class_db.h"
#include "modules/stb_vorbis/audio_stream_ogg_vorbis.h"

void register_stb_vorbis_types() {
	ClassDB::register_class<AudioStreamOGGVorbis>();
	ClassDB::add_resource_base_extension("oggstr", "AudioStreamOGGVorbis");
}

void unregister_stb_vorbis_types() {
}
