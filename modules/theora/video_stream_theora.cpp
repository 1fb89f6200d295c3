/*
 * Keeps a video's path and audio track, from which each instance_playback call builds a separate
 * playback with its own file and decoder state.
 */
#include "modules/theora/video_stream_theora.h"

#include "core/class_db.h"
#include "modules/theora/video_stream_playback_theora.h"

void VideoStreamTheora::set_file(const String &p_file) {
	file = p_file;
}

String VideoStreamTheora::get_file() {
	return file;
}

void VideoStreamTheora::set_audio_track(int p_track) {
	audio_track = p_track;
}

Ref<VideoStreamPlayback> VideoStreamTheora::instance_playback() {
	Ref<VideoStreamPlaybackTheora> playback;
	playback.instance();
	// Must come before set_file, which picks the Vorbis stream while reading the headers: track 1
	// skips the first one found.
	playback->set_audio_track(audio_track);
	playback->set_file(file);
	return playback;
}

void VideoStreamTheora::_bind_methods() {
	ClassDB::bind_method("set_file", &VideoStreamTheora::set_file);
	ClassDB::bind_method("get_file", &VideoStreamTheora::get_file);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "file", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "set_file", "get_file");
}
