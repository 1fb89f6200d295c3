#pragma once

#include "scene/resources/video_stream.h"

// A Theora video in an Ogg file ("ogv"): keeps the path and the chosen Vorbis
// track; each playback opens the file itself.
class VideoStreamTheora : public VideoStream {
	TDCLASS(VideoStreamTheora, VideoStream);

	String file;
	int audio_track = 0;

protected:
	static void _bind_methods();

public:
	void set_file(const String &p_file);
	String get_file();

	void set_audio_track(int p_track) override;
	Ref<VideoStreamPlayback> instance_playback() override;
};
