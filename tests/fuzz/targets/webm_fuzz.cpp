// WebM files of any bytes opened as videos and played: the element parse, the
// track choice, packets read into reused frames, VP8/VP9 decoding, the Vorbis
// and Opus headers and packets, conversion of the due frame and sound handed
// to a receiver that fills up. Nothing may crash, hang or read past a buffer.
#include "fuzz_target.h"
#include "fuzz_visual_server.h"
#include "temp_input_file.h"

#include "modules/webm/video_stream_webm.h"
#include "modules/webm/video_stream_playback_webm.h"

namespace {

int webm_fuzz_take(void *p_room, const float *p_data, int p_frames) {
	int *room = static_cast<int *>(p_room);
	int taken = p_frames < *room ? p_frames : *room;
	*room -= taken;
	return taken;
}

} // namespace

TANDU_FUZZ_TARGET(webm) {
	tandu_fuzz::visual_server();
	static tandu_fuzz::TempInputFile input("video.webm");
	const String path = input.write(data, size);
	if (path.empty()) {
		return 0;
	}
	Ref<VideoStreamWebm> stream;
	stream.instance();
	stream->set_file(path);
	stream->set_audio_track(size % 3);
	Ref<VideoStreamPlayback> playback = stream->instance_playback();
	if (playback.is_null()) {
		return 0;
	}
	int room = 0;
	playback->set_mix_callback(webm_fuzz_take, &room);
	playback->play();
	for (int step = 0; step < 40 && playback->is_playing(); step++) {
		room = 700;
		playback->update(0.09f);
	}
	playback->stop();
	return 0;
}
