/*
 * Keeps a path and a track number and builds a new playback from them on request; later changes
 * reach only playbacks made afterwards.
 */
#include "modules/webm/video_stream_webm.h"

#include "core/class_db.h"
#include "modules/webm/video_stream_playback_webm.h"

void VideoStreamWebm::set_file(const String &p_file) {
	file = p_file;
}

String VideoStreamWebm::get_file() {
	return file;
}

void VideoStreamWebm::set_audio_track(int p_track) {
	audio_track = p_track;
}

Ref<VideoStreamPlayback> VideoStreamWebm::instance_playback() {
	Ref<VideoStreamPlaybackWebm> playback;
	playback.instance();
	// The demuxer picks its tracks while it is constructed, so the track number must be set before
	// the file is opened.
	playback->set_audio_track(audio_track);
	if (!playback->open_file(file)) {
		return Ref<VideoStreamPlayback>();
	}
	return playback;
}

void VideoStreamWebm::_bind_methods() {
	ClassDB::bind_method("set_file", &VideoStreamWebm::set_file);
	ClassDB::bind_method("get_file", &VideoStreamWebm::get_file);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "file", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "set_file", "get_file");
}
