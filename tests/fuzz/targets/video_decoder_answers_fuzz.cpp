// A native video decoder whose every answer comes from the input: texture
// size, channel count, positions, frame lengths (or no frame), audio counts
// (any int), and a mix callback that takes any number of frames. Playback
// must never read or write outside its buffers, whatever the library says.
#include "fuzz_bytes.h"
#include "fuzz_target.h"
#include "fuzz_visual_server.h"

#include "modules/redozevi/redozevi_api.h"
#include "modules/redozevi/videodecoder/video_stream_redozevi.h"

#include <cstring>

namespace {

struct VideoAnswers : tandu_fuzz::FuzzBytes {
	PoolVector<uint8_t> frame;
};

VideoAnswers *video_answers = nullptr;

void *va_new(tandu_object *) { return video_answers; }
void va_delete(void *) {}
const char *va_name() { return "fuzz"; }
const char **va_extensions(int *r_count) {
	*r_count = 0;
	return nullptr;
}
tandu_bool va_open(void *p_data, void *) { return static_cast<VideoAnswers *>(p_data)->byte() % 8 != 0; }
float va_length(const void *) { return 1; }
float va_position(const void *p_data) {
	// Mostly behind the clock, so frames are fetched; sometimes ahead.
	VideoAnswers *in = static_cast<VideoAnswers *>(const_cast<void *>(p_data));
	return in->at >= in->size ? 1e9f : (in->byte() % 4 == 0 ? 1e9f : -1.0f);
}
void va_seek(void *, float) {}
void va_track(void *, int) {}
void va_update(void *, float) {}
tandu_pool_byte_array *va_frame(void *p_data) {
	VideoAnswers *in = static_cast<VideoAnswers *>(p_data);
	uint8_t kind = in->byte();
	if (kind % 5 == 0) {
		return nullptr;
	}
	int length = kind % 5 == 1 ? (int)(in->byte() | (in->byte() << 8)) : 4 * 4 * 4;
	FAIL_IF_V(in->frame.resize(length) != OK, nullptr);
	return reinterpret_cast<tandu_pool_byte_array *>(&in->frame);
}
int va_audio(void *p_data, float *r_buffer, int p_frames) {
	VideoAnswers *in = static_cast<VideoAnswers *>(p_data);
	memset(r_buffer, 0, sizeof(float) * 2 * (size_t)p_frames);
	return in->number();
}
int va_channels(const void *) { return 2; }
int va_rate(const void *) { return 8000; }
tandu_vector2 va_size(const void *p_data) {
	VideoAnswers *in = static_cast<VideoAnswers *>(const_cast<void *>(p_data));
	tandu_vector2 v;
	v._opaque[0] = in->byte() % 2 ? 4.0f : (float)(in->byte() % 16);
	v._opaque[1] = v._opaque[0] == 4.0f ? 4.0f : (float)(in->byte() % 16);
	return v;
}

const tandu_videodecoder_interface_redozevi video_answers_table = { { 0, 1, 0 }, va_new, va_delete, va_name, va_extensions, va_open,
	va_length, va_position, va_seek, va_track, va_update, va_frame, va_audio, va_channels, va_rate, va_size };

struct VideoTaker {
	VideoAnswers *in;
	static int take(void *p_self, const float *p_data, int p_frames) {
		VideoTaker *self = static_cast<VideoTaker *>(p_self);
		// Touch every offered sample: an over-read is a finding.
		volatile float sum = 0;
		for (int i = 0; i < 2 * p_frames; i++) {
			sum = sum + p_data[i];
		}
		(void)sum;
		return self->in->byte() % 2 ? p_frames : (int)(self->in->byte() % 1100);
	}
};

} // namespace

TANDU_FUZZ_TARGET(video_decoder_answers) {
	tandu_fuzz::visual_server();
	VideoAnswers in;
	in.data = data;
	in.size = size;
	video_answers = &in;
	{
		Ref<VideoStreamPlaybackREDozevi> playback;
		playback.instance();
		playback->set_interface(&video_answers_table);
		if (playback->open_file("/proc/self/exe")) {
			VideoTaker taker{ &in };
			if (in.byte() % 4 != 0) {
				playback->set_mix_callback(&VideoTaker::take, &taker);
			}
			playback->play();
			for (int i = 0; i < 32 && in.at < in.size; i++) {
				playback->update(0.01f * (in.byte() % 8));
			}
		}
	}
	video_answers = nullptr;
	return 0;
}
