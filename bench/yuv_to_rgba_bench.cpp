// A 1280x720 4:2:0 picture to RGBA, as a video playback converts each shown
// frame: the packed-table converter against ffmpeg's swscale doing the same
// BT.601 studio-range conversion (the peer; aim: within 2x).
#include "bench_pair.h"

#include "scene/resources/yuv_to_rgba.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <vector>

namespace {

const int YUV_BENCH_W = 1280;
const int YUV_BENCH_H = 720;

struct YuvBenchPicture {
	std::vector<uint8_t> y, cb, cr;
	std::vector<uint8_t> rgba = std::vector<uint8_t>(size_t(YUV_BENCH_W) * YUV_BENCH_H * 4);

	// A smooth picture inside the colour gamut, as video mostly is: RGB
	// gradients taken to BT.601 studio range.
	YuvBenchPicture() {
		y.resize(size_t(YUV_BENCH_W) * YUV_BENCH_H);
		cb.resize(size_t(YUV_BENCH_W / 2) * (YUV_BENCH_H / 2));
		cr.resize(cb.size());
		for (int row = 0; row < YUV_BENCH_H; row++) {
			for (int col = 0; col < YUV_BENCH_W; col++) {
				double r = 255.0 * col / YUV_BENCH_W;
				double g = 255.0 * row / YUV_BENCH_H;
				double b = 255.0 * ((col + row) % 256) / 255.0;
				y[size_t(row) * YUV_BENCH_W + col] = uint8_t(16.5 + 0.257 * r + 0.504 * g + 0.098 * b);
				if (row % 2 == 0 && col % 2 == 0) {
					size_t c = size_t(row / 2) * (YUV_BENCH_W / 2) + col / 2;
					cb[c] = uint8_t(128.5 - 0.148 * r - 0.291 * g + 0.439 * b);
					cr[c] = uint8_t(128.5 + 0.439 * r - 0.368 * g - 0.071 * b);
				}
			}
		}
	}
};

void yuv420_engine(benchmark::State &state) {
	YuvBenchPicture p;
	for (auto _ : state) {
		yuv_to_rgba::yuv420_2_rgb8888(p.rgba.data(), p.y.data(), p.cr.data(), p.cb.data(), YUV_BENCH_W, YUV_BENCH_H, YUV_BENCH_W, YUV_BENCH_W / 2, YUV_BENCH_W * 4);
		benchmark::DoNotOptimize(p.rgba.data());
	}
}

void yuv420_swscale(benchmark::State &state) {
	YuvBenchPicture p;
	SwsContext *context = sws_getContext(YUV_BENCH_W, YUV_BENCH_H, AV_PIX_FMT_YUV420P, YUV_BENCH_W, YUV_BENCH_H, AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr, nullptr);
	const uint8_t *src[3] = { p.y.data(), p.cb.data(), p.cr.data() };
	const int src_stride[3] = { YUV_BENCH_W, YUV_BENCH_W / 2, YUV_BENCH_W / 2 };
	uint8_t *dst[1] = { p.rgba.data() };
	const int dst_stride[1] = { YUV_BENCH_W * 4 };
	for (auto _ : state) {
		sws_scale(context, src, src_stride, 0, YUV_BENCH_H, dst, dst_stride);
		benchmark::DoNotOptimize(p.rgba.data());
	}
	sws_freeContext(context);
}

} // namespace

TANDU_BENCH_PEER(yuv420_to_rgba_720p_vs_swscale, yuv420_engine, yuv420_swscale);
