#pragma once

#include "scene/resources/video_stream.h"

// A VP8 or VP9 video in a WebM file: keeps the path and the chosen audio
// track; each playback opens and parses the file itself.
class VideoStreamWebm : public VideoStream {
	TDCLASS(VideoStreamWebm, VideoStream);

	String file;
	int audio_track = 0;

protected:
	static void _bind_methods();

public:
	virtual void set_file(const String &p_file);
	String get_file();

	void set_audio_track(int p_track) override;
	Ref<VideoStreamPlayback> instance_playback() override;
};
