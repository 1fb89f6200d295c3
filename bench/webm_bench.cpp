// Two seconds of 640x360 video at 30 frames a second, VP8 and VP9, played
// through a WebM playback (parse, decode, colour conversion and texture
// upload of every frame) against ffmpeg demuxing the same file, decoding it
// with the same libvpx and converting each frame to RGBA with swscale (the
// peer; aim: within 1.2x). The textures keep no frame, as a game's storage
// keeps none of a streaming texture.
#include "bench_engine.h"
#include "bench_pair.h"
#include "bench_temp_dir.h"

#include "core/os/os.h"
#include "modules/webm/video_stream_playback_webm.h"
#include "tests/support/recording_visual_server.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const int WEBM_BENCH_FPS = 30;

// The file is made once per run by the ffmpeg program from its test pattern.
std::string webm_bench_file(bool p_vp9) {
	std::string path = bench_temp_path(p_vp9 ? "vp9.webm" : "vp8.webm");
	std::string codec = p_vp9 ? "libvpx-vp9 -deadline realtime -cpu-used 8" : "libvpx -deadline realtime -cpu-used 8";
	std::string command = "ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=640x360:rate=30:duration=2 -c:v " + codec + " -b:v 1M -pix_fmt yuv420p -f webm " + path;
	if (system(command.c_str()) != 0) {
		return std::string();
	}
	return path;
}

const std::string &webm_bench_path(bool p_vp9) {
	static const std::string vp8 = webm_bench_file(false);
	static const std::string vp9 = webm_bench_file(true);
	return p_vp9 ? vp9 : vp8;
}

int webm_bench_threads() {
	OS *os = OS::get_singleton();
	int count = os ? os->get_processor_count() : 1;
	return count < 1 ? 1 : (count > 8 ? 8 : count);
}

void webm_playback_engine(benchmark::State &state, bool p_vp9) {
	bench_ensure_gui();
	const std::string &path = webm_bench_path(p_vp9);
	if (path.empty()) {
		state.SkipWithError("ffmpeg could not make the file");
		return;
	}
	// A game's GLES2 storage keeps no image of a streaming texture: the
	// frame buffer is not held from one frame to the next.
	tandu_test::RecordingVisualServer *server = dynamic_cast<tandu_test::RecordingVisualServer *>(DodazoRuzudu::get_singleton());
	if (server) {
		server->keep_streaming_images = false;
	}
	int frames = 0;
	for (auto _ : state) {
		Ref<VideoStreamPlaybackWebm> playback;
		playback.instance();
		if (!playback->open_file(String::utf8(path.c_str()))) {
			state.SkipWithError("the playback did not open");
			return;
		}
		playback->play();
		while (playback->is_playing()) {
			playback->update(1.0f / WEBM_BENCH_FPS);
			frames++;
		}
	}
	if (server) {
		server->keep_streaming_images = true;
	}
	state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}

void webm_playback_peer(benchmark::State &state, bool p_vp9) {
	const std::string &path = webm_bench_path(p_vp9);
	if (path.empty()) {
		state.SkipWithError("ffmpeg could not make the file");
		return;
	}
	const AVCodec *codec = avcodec_find_decoder_by_name(p_vp9 ? "libvpx-vp9" : "libvpx");
	if (!codec) {
		state.SkipWithError("no libvpx decoder in libavcodec");
		return;
	}
	std::vector<uint8_t> rgba(640 * 360 * 4);
	int frames = 0;
	for (auto _ : state) {
		AVFormatContext *format = nullptr;
		if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) != 0 || avformat_find_stream_info(format, nullptr) < 0) {
			state.SkipWithError("ffmpeg did not open the file");
			return;
		}
		AVCodecContext *context = avcodec_alloc_context3(codec);
		avcodec_parameters_to_context(context, format->streams[0]->codecpar);
		context->thread_count = webm_bench_threads();
		avcodec_open2(context, codec, nullptr);
		SwsContext *scaler = nullptr;
		AVPacket *packet = av_packet_alloc();
		AVFrame *frame = av_frame_alloc();
		auto take_frames = [&]() {
			while (avcodec_receive_frame(context, frame) == 0) {
				scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format), frame->width, frame->height, AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr, nullptr);
				uint8_t *dst[1] = { rgba.data() };
				int dst_stride[1] = { frame->width * 4 };
				sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, dst, dst_stride);
				benchmark::DoNotOptimize(rgba.data());
				frames++;
			}
		};
		while (av_read_frame(format, packet) == 0) {
			avcodec_send_packet(context, packet);
			av_packet_unref(packet);
			take_frames();
		}
		avcodec_send_packet(context, nullptr);
		take_frames();
		av_frame_free(&frame);
		av_packet_free(&packet);
		sws_freeContext(scaler);
		avcodec_free_context(&context);
		avformat_close_input(&format);
	}
	state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
}

void webm_vp8_engine(benchmark::State &state) {
	webm_playback_engine(state, false);
}

void webm_vp8_peer(benchmark::State &state) {
	webm_playback_peer(state, false);
}

void webm_vp9_engine(benchmark::State &state) {
	webm_playback_engine(state, true);
}

void webm_vp9_peer(benchmark::State &state) {
	webm_playback_peer(state, true);
}

} // namespace

TANDU_BENCH_PEER(webm_vp8_playback, webm_vp8_engine, webm_vp8_peer);
TANDU_BENCH_PEER(webm_vp9_playback, webm_vp9_engine, webm_vp9_peer);
