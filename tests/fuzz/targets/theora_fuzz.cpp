// Ogg files of any bytes opened as Theora videos and played: headers, page
// splitting, decoding, conversion of the due frame and sound handed to a
// receiver that fills up. Nothing may crash, hang or write outside the frame.
#include "fuzz_target.h"
#include "fuzz_visual_server.h"
#include "temp_input_file.h"

#include "modules/theora/video_stream_playback_theora.h"

namespace {

int theora_fuzz_take(void *p_room, const float *p_data, int p_frames) {
	int *room = static_cast<int *>(p_room);
	int taken = p_frames < *room ? p_frames : *room;
	*room -= taken;
	return taken;
}

} // namespace

TANDU_FUZZ_TARGET(theora) {
	tandu_fuzz::visual_server();
	static tandu_fuzz::TempInputFile input("video.ogv");
	const String path = input.write(data, size);
	if (path.empty()) {
		return 0;
	}
	// Header errors go to standard error, by design.
	Ref<VideoStreamPlaybackTheora> playback;
	playback.instance();
	playback->set_audio_track(size % 3);
	playback->set_file(path);

	int room = 0;
	playback->set_mix_callback(theora_fuzz_take, &room);
	playback->play();
	for (int step = 0; step < 40 && playback->is_playing(); step++) {
		room = 700;
		playback->update(0.09f);
	}
	playback->stop();
	return 0;
}
