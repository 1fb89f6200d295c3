// A 512x512 image of 3-octave fractal noise: OpenSimplexNoise.get_image
// against stb_perlin's fractal Perlin noise over the same grid (the peer,
// a cheaper noise of the same use; aim: within 1.5x).
#include "bench_pair.h"

#include "core/image.h"
#include "modules/opensimplex/open_simplex_noise.h"

#define STB_PERLIN_IMPLEMENTATION
#include <stb/stb_perlin.h>

#include <vector>

namespace {

const int NOISE_BENCH_SIZE = 512;

void noise_image_engine(benchmark::State &state) {
	Ref<OpenSimplexNoise> noise;
	noise.instance();
	for (auto _ : state) {
		Ref<Image> image = noise->get_image(NOISE_BENCH_SIZE, NOISE_BENCH_SIZE);
		benchmark::DoNotOptimize(image.ptr());
	}
}

void noise_image_stb(benchmark::State &state) {
	std::vector<uint8_t> pixels(NOISE_BENCH_SIZE * NOISE_BENCH_SIZE * 4);
	for (auto _ : state) {
		for (int i = 0; i < NOISE_BENCH_SIZE; i++) {
			for (int j = 0; j < NOISE_BENCH_SIZE; j++) {
				float n = stb_perlin_fbm_noise3(i / 64.0f, j / 64.0f, 0.0f, 2.0f, 0.5f, 3);
				float v = ((n + 1.0f) * 0.5f) * 255.0f;
				uint8_t c = v <= 0.0f ? 0 : (v >= 255.0f ? 255 : uint8_t(v));
				uint8_t *p = &pixels[(i * NOISE_BENCH_SIZE + j) * 4];
				p[0] = c;
				p[1] = c;
				p[2] = c;
				p[3] = 255;
			}
		}
		benchmark::DoNotOptimize(pixels.data());
	}
}

} // namespace

TANDU_BENCH_PEER(noise_image_vs_stb_perlin, noise_image_engine, noise_image_stb);
