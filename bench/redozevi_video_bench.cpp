// Native video decoders: a 640x360 frame a decoder hands over, shown by one
// playback `update`, against the floor of the same bytes put into an
// `ImageTexture` directly (aim: within 1.2x). The decoder is compiled into
// the benchmark, with one frame ready, so decoding is not measured; both
// sides upload through the same recording rendering server.
#include "bench_engine.h"
#include "bench_pair.h"

#include "core/image.h"
#include "modules/redozevi/redozevi_api.h"
#include "modules/redozevi/videodecoder/video_stream_redozevi.h"
#include "scene/resources/texture.h"

namespace {

const int video_bench_width = 640;
const int video_bench_height = 360;

struct VideoBenchDecoder {
	PoolVector<uint8_t> frame;
	float position = 0;
};

VideoBenchDecoder *video_bench_decoder() {
	static VideoBenchDecoder *decoder = nullptr;
	if (!decoder) {
		decoder = new VideoBenchDecoder;
		FAIL_IF_V(decoder->frame.resize(video_bench_width * video_bench_height * 4) != OK, decoder);
		PoolVector<uint8_t>::Write w = decoder->frame.write();
		for (int i = 0; i < decoder->frame.size(); i++) {
			w[i] = (uint8_t)(i * 7);
		}
	}
	return decoder;
}

void *vb_new(tandu_object *) { return video_bench_decoder(); }
void vb_delete(void *) {}
const char *vb_name() { return "bench"; }
const char **vb_extensions(int *r_count) {
	*r_count = 0;
	return nullptr;
}
tandu_bool vb_open(void *, void *) { return 1; }
float vb_length(const void *) { return 1e9f; }
float vb_position(const void *p_data) { return static_cast<const VideoBenchDecoder *>(p_data)->position; }
void vb_seek(void *, float) {}
void vb_track(void *, int) {}
void vb_update(void *, float) {}
// One frame per 1/30 s, always the same bytes.
tandu_pool_byte_array *vb_frame(void *p_data) {
	VideoBenchDecoder *d = static_cast<VideoBenchDecoder *>(p_data);
	d->position += 1.0f / 30.0f;
	return reinterpret_cast<tandu_pool_byte_array *>(&d->frame);
}
int vb_audio(void *, float *, int) { return 0; }
int vb_channels(const void *) { return 0; }
int vb_rate(const void *) { return 0; }
tandu_vector2 vb_size(const void *) {
	tandu_vector2 v;
	v._opaque[0] = video_bench_width;
	v._opaque[1] = video_bench_height;
	return v;
}

const tandu_videodecoder_interface_redozevi video_bench_table = { { 0, 1, 0 }, vb_new, vb_delete, vb_name, vb_extensions, vb_open,
	vb_length, vb_position, vb_seek, vb_track, vb_update, vb_frame, vb_audio, vb_channels, vb_rate, vb_size };

void BM_RedozeviVideoFrame(benchmark::State &state) {
	bench_ensure_gui();
	Ref<VideoStreamPlaybackREDozevi> playback;
	playback.instance();
	playback->set_interface(&video_bench_table);
	// Any readable file: the decoder reads nothing.
	if (!playback->open_file("/proc/self/exe")) {
		state.SkipWithError("the playback did not open");
		return;
	}
	playback->play();
	for (auto _ : state) {
		playback->update(1.0f / 30.0f);
	}
	benchmark::DoNotOptimize(playback->get_texture().ptr());
}

void BM_RedozeviVideoFrameFloor(benchmark::State &state) {
	bench_ensure_gui();
	Ref<ImageTexture> texture;
	texture.instance();
	texture->create(video_bench_width, video_bench_height, Image::FORMAT_RGBA8, Texture::FLAG_FILTER | Texture::FLAG_VIDEO_SURFACE);
	const PoolVector<uint8_t> &bytes = video_bench_decoder()->frame;
	for (auto _ : state) {
		Ref<Image> image = memnew(Image(video_bench_width, video_bench_height, false, Image::FORMAT_RGBA8, bytes));
		texture->set_data(image);
	}
	benchmark::DoNotOptimize(texture.ptr());
}

} // namespace

TANDU_BENCH_FLOOR(redozevi_video_frame, BM_RedozeviVideoFrame, BM_RedozeviVideoFrameFloor);
